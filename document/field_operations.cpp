// Field operations: inserting a field at the caret or around a typed
// placeholder, changing a field's text, kind and switches, removing a table
// of contents with the references inside it. Each change is one recorded
// step of the open operation, so undo puts every marker back in its order.

#include "document/field_operations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "foundation/char_classes.h"
#include "foundation/unicode.h"

namespace vlx {

TRunUiCommand& RunUiCommandHook() {
    static TRunUiCommand hook;
    return hook;
}

TIsCommandChecked& IsCommandCheckedHook() {
    static TIsCommandChecked hook;
    return hook;
}

bool IsCommandChecked(TDoc& doc, int32_t command) {
    if (const TIsCommandChecked& hook = IsCommandCheckedHook()) return hook(doc, command);
    return command == kUiCmdSameAsPrevious && doc.HeaderFooterSameAsPrevious();
}

void RunUiCommand(TDoc& doc, int32_t command) {
    if (const TRunUiCommand& hook = RunUiCommandHook()) {
        hook(doc, command);
        return;
    }
    // Without a window, leaving header and footer editing forgets the
    // edited text, its selection and its selected shapes: the caret goes
    // back to the main text with its next placement.
    if (command == kUiCmdLeaveHeaderFooter && doc.HeaderFooterText) {
        doc.HeaderFooterText = nullptr;
        doc.Selection->Clear();
        doc.SelectedShapes.Clear();
        doc.RestartSpellCheck();
    }
}

bool IsInsertableFieldKind(uint8_t kind) { return kind <= 95 && FieldTypeName(kind) != "?"; }

std::u16string TDoc::FieldInstruction(uint8_t kind, std::u16string_view switches) {
    std::u16string text = Utf8ToUtf16(FieldTypeName(kind));
    if (!switches.empty()) {
        text += u' ';
        text += switches;
    }
    return text;
}

TField* TDoc::InsertFieldAtCaret(std::unique_ptr<TField> field) {
    if (!field) return nullptr;
    const TDocPos caret{Caret.Par, Caret.Offset, 0, 0};
    CheckPos(caret);
    // Both markers go behind every marker standing at the caret, the end
    // right behind the start: an end put in front of all of them would
    // stand before the field's own start.
    auto step = std::make_unique<TInsDelFieldOperation>(*this, field->Handle);
    step->State = 0;
    step->StartPos = caret;
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = caret;
    step->EndBefore = TInsDelFieldOperation::kBehindAll;
    TField* f = AdoptField(std::move(field));
    TSubOperation::Do(std::move(step));
    CurrentPostActions().Caret = Caret;
    return f;
}

TField* TDoc::InsertFieldOfKind(uint8_t kind, std::u16string_view switches) {
    const char16_t placeholder = kind == kFieldTypeNumWords ? u'a' : u'?';
    TypeText(std::span(reinterpret_cast<const uint8_t*>(&placeholder), 2), 0);
    Selection->Clear();
    CurrentPostActions().Selection->Clear();
    const TDocPos end{Caret.Par, Caret.Offset, 0, 0};
    // The placeholder stands just before the caret.
    if (end.Offset < 1) throw EEditRefused("The field's placeholder could not be typed");

    std::unique_ptr<TField> field = CreateFieldOfType(kind);
    field->Text = FieldInstruction(kind, switches);
    auto step = std::make_unique<TInsDelFieldOperation>(*this, field->Handle);
    step->State = 0;
    step->StartPos = TDocPos{end.Par, end.Offset - 1, 0, 0};
    step->StartBefore = TInsDelFieldOperation::kBehindAll;
    step->EndPos = end;
    step->EndBefore = 0;
    TField* f = AdoptField(std::move(field));
    TSubOperation::Do(std::move(step));
    Caret = end;
    CurrentPostActions().Caret = end;
    return f;
}

void TDoc::EditFieldText(TField& field, std::u16string_view text) {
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
                std::make_unique<TChangeFieldPropsOperation>(*this, field.Handle, uint8_t(kind), std::u16string(text)));
    else
        TSubOperation::Do(std::make_unique<TEditFieldOperation>(*this, field.Handle, std::u16string(text)));
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
}

void TDoc::RemoveTocField(TField& toc) {
    const TDocRange range = FieldRange(toc);
    RemoveField(&toc);
    // The page references and hyperlinks of its entries go too; their
    // text stays.
    std::vector<TField*> inside;
    RebuildFieldIndex();
    for (int32_t i = 0; i < FieldIndex().IndexedCount; ++i) {
        TField* f = Fields.Item(i);
        if (f->Class != kFieldInstruction || (f->Type != kFieldTypePageRef && f->Type != kFieldTypeHyperlink)) continue;
        const TDocRange& r = FieldRange(*f);
        if (CompareDocPos(range.Start, r.Start) <= 0 && CompareDocPos(r.Start, range.End) < 0) inside.push_back(f);
    }
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) RemoveField(*it);
    // The cache named the removed table of contents.
    StateFlags[kStateSelectionFieldsValid] = 0;
}

void TDoc::SetFieldProps(const std::vector<TFieldPropsChange>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        TField& field = *it->Field;
        // A field inside one changed before it went with that one's old
        // result when it was updated.
        RebuildFieldIndex();
        const int32_t slot = FieldIndex().SlotOf(field);
        if (slot < 0 || slot >= FieldIndex().IndexedCount) continue;
        TSubOperation::Do(std::make_unique<TChangeFieldPropsOperation>(*this, field.Handle, it->Kind,
                                                                       FieldInstruction(it->Kind, it->Switches)));
        StateFlags[kStateSelectionFieldsValid] = 0;
        UpdateFields(nullptr, FieldRange(field), TFieldKindSet{it->Kind});
    }
}

}  // namespace vlx
