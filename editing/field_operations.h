#pragma once
// Field operations: inserting a field at the caret or around a typed
// placeholder, changing a field's text, kind and switches, and removing a
// table of contents with the references inside it. Each works inside the
// open operation and adds one recorded step per change, so that undo puts
// every marker back in its order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TCompoundFragment;
class TDoc;
class TField;
struct TDocRange;

// One entry of SetFieldProps: the field (an instruction field of the
// document), its new kind and the switches of its new instruction (empty
// for none).
struct TFieldPropsChange {
    TField* Field = nullptr;
    uint8_t Kind = 0;
    std::u16string Switches;
};

// Paginates to the end, runs the update-fields command over the selection
// or range with the automatic kinds and paginates again; nothing when the
// document has no fields.
void UpdateAutomaticFields(TDoc& doc, const TCompoundFragment* selection, const TDocRange& range);

// A kind that fields are made of: 0..95 with a keyword of its own.
bool IsInsertableFieldKind(uint8_t kind);

// The instruction of a new field: the kind's keyword, then a blank and the
// switches when there are any.
std::u16string FieldInstruction(uint8_t kind, std::u16string_view switches);

// Puts a field of the document's own making (class and text set) into the
// text at the caret as one step, empty, behind every marker standing
// there. Returns it.
TField* InsertFieldAtCaret(TDoc& doc, std::unique_ptr<TField> field);
// Types the placeholder ("a" for a word count, "?" for every other kind)
// at the caret and makes a field of the kind around it, its instruction
// the kind's keyword and the switches (when any). The caret goes behind
// the field. Returns it.
TField* InsertFieldOfKind(TDoc& doc, uint8_t kind, std::u16string_view switches);
// Gives the field (instruction or bookmark name) a new text as one step.
void EditFieldText(TDoc& doc, TField& field, std::u16string_view text);
// Removes the table of contents and the page references and hyperlinks
// that start inside it; the text stays.
void RemoveTocField(TDoc& doc, TField& toc);
// Gives each field its kind and an instruction of the kind's keyword and
// its switches, last first, each then updated.
void SetFieldProps(TDoc& doc, const std::vector<TFieldPropsChange>& changes);

}  // namespace vlx
