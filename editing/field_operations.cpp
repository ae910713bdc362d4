// Field operations: inserting a field at the caret or around a typed
// placeholder, changing a field's text, kind and switches, removing a table
// of contents with the references inside it. Each change is one recorded
// step of the open operation, so undo puts every marker back in its order.

#include "editing/field_operations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/typing.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"

namespace vlx {

bool IsInsertableFieldKind(uint8_t kind) { return kind <= 95 && FieldTypeName(kind) != "?"; }

std::u16string FieldInstruction(uint8_t kind, std::u16string_view switches) {
    std::u16string text = Utf8ToUtf16(FieldTypeName(kind));
    if (!switches.empty()) {
        text += u' ';
        text += switches;
    }
    return text;
}

TField* InsertFieldAtCaret(TDoc& doc, std::unique_ptr<TField> field) {
    if (!field) return nullptr;
    const TDocPos caret{doc.Caret.Par, doc.Caret.Offset, 0, 0};
    doc.CheckPos(caret);
    // Both markers go behind every marker standing at the caret, the end
    // right behind the start: an end put in front of all of them would
    // stand before the field's own start.
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field->Handle);
    step->State = 0;
    step->StartPos = caret;
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = caret;
    step->EndBefore = TInsDelFieldOperation::kBehindAll;
    TField* f = doc.AdoptField(std::move(field));
    TSubOperation::Do(std::move(step));
    doc.CurrentPostActions().Caret = doc.Caret;
    return f;
}

TField* InsertFieldOfKind(TDoc& doc, uint8_t kind, std::u16string_view switches) {
    const char16_t placeholder = kind == kFieldTypeNumWords ? u'a' : u'?';
    TypeText(doc, std::span(reinterpret_cast<const uint8_t*>(&placeholder), 2), 0);
    doc.Selection->Clear();
    doc.CurrentPostActions().Selection->Clear();
    const TDocPos end{doc.Caret.Par, doc.Caret.Offset, 0, 0};
    // The placeholder stands just before the caret.
    if (end.Offset < 1) throw EEditRefused("The field's placeholder could not be typed");

    std::unique_ptr<TField> field = CreateFieldOfType(kind);
    field->Text = FieldInstruction(kind, switches);
    auto step = std::make_unique<TInsDelFieldOperation>(doc, field->Handle);
    step->State = 0;
    step->StartPos = TDocPos{end.Par, end.Offset - 1, 0, 0};
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = end;
    step->EndBefore = 0;
    TField* f = doc.AdoptField(std::move(field));
    TSubOperation::Do(std::move(step));
    doc.Caret = end;
    doc.CurrentPostActions().Caret = end;
    return f;
}

void EditFieldText(TDoc& doc, TField& field, std::u16string_view text) {
    // An instruction whose keyword names another kind makes the field one
    // of that kind: the kind always follows the keyword, as reading the
    // field back from a file finds it.
    int32_t kind = -1;
    if (field.Class == kFieldInstruction) {
        const size_t start = text.find_first_not_of(u" \t");
        if (start != std::u16string_view::npos) {
            const std::u16string_view rest = text.substr(start);
            const size_t end = rest[0] == u'=' ? 1 : rest.find_first_of(u" \t");
            kind = FieldTypeOfKeyword(Utf16ToUtf8(rest.substr(0, end)));
        }
    }
    if (kind >= 0 && kind != field.Type)
        TSubOperation::Do(
                std::make_unique<TChangeFieldPropsOperation>(doc, field.Handle, uint8_t(kind), std::u16string(text)));
    else
        TSubOperation::Do(std::make_unique<TEditFieldOperation>(doc, field.Handle, std::u16string(text)));
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*doc.Selection);
}

void RemoveTocField(TDoc& doc, TField& toc) {
    const TDocRange range = doc.FieldRange(toc);
    doc.RemoveField(&toc);
    // The page references and hyperlinks of its entries go too; their
    // text stays.
    std::vector<TField*> inside;
    doc.RebuildFieldIndex();
    for (int32_t i = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        TField* f = doc.Fields.Item(i);
        if (f->Class != kFieldInstruction || (f->Type != kFieldTypePageRef && f->Type != kFieldTypeHyperlink)) continue;
        const TDocRange& r = doc.FieldRange(*f);
        if (CompareDocPos(range.Start, r.Start) <= 0 && CompareDocPos(r.Start, range.End) < 0) inside.push_back(f);
    }
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) doc.RemoveField(*it);
    // The cache named the removed table of contents.
    doc.StateFlags[kStateSelectionFieldsValid] = 0;
}

void SetFieldProps(TDoc& doc, const std::vector<TFieldPropsChange>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        TField& field = *it->Field;
        // A field inside one changed before it went with that one's old
        // result when it was updated.
        doc.RebuildFieldIndex();
        const int32_t slot = doc.FieldIndex().SlotOf(field);
        if (slot < 0 || slot >= doc.FieldIndex().IndexedCount) continue;
        TSubOperation::Do(std::make_unique<TChangeFieldPropsOperation>(doc, field.Handle, it->Kind,
                                                                       FieldInstruction(it->Kind, it->Switches)));
        doc.StateFlags[kStateSelectionFieldsValid] = 0;
        doc.UpdateFields(nullptr, doc.FieldRange(field), TFieldKindSet{it->Kind});
    }
}

void UpdateAutomaticFields(TDoc& doc, const TCompoundFragment* selection, const TDocRange& range) {
    if (doc.Fields.Count == 0) return;
    doc.PaginateToEnd();
    TPooledFragment ranges(AcquireFragment());
    if (selection && !IsEmptyFragment(selection))
        ranges->Assign(*selection);
    else
        *ranges->GetRange(0) = range;
    doc.Perform(kCmdUpdateFields, 0, 0, 0, reinterpret_cast<intptr_t>(ranges.get()), 0);
    doc.PaginateToEnd();
}

}  // namespace vlx
