// Typing: text typed at the caret or over the selection, overtyping,
// typing into several selections at once, the language at the caret and
// the marking of typed operations for undo. Each runs inside the operation
// that TDoc::Perform opened.

#include "editing/typing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/typing.h"
#include "document/undo_steps.h"
#include "editing/list_commands.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// The marker bookmarks of typing into several selections, by number.
std::vector<TField*> TypingMarkers(const TDoc& doc) {
    std::vector<std::pair<int32_t, TField*>> found;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        TField* f = doc.Fields.Item(i);
        if (f->Class == kFieldBookmark && f->Type == kTypingMarkerKind && !f->Text.empty() && f->Text[0] == 1)
            found.emplace_back(int32_t(std::stol(std::string(f->Text.begin() + 1, f->Text.end()))), f);
    }
    std::sort(found.begin(), found.end());
    std::vector<TField*> out;
    for (auto& p : found) out.push_back(p.second);
    return out;
}

// Where a field's marker stands.
bool MarkerPos(const TDoc& doc, const TField& field, uint8_t code, TDocPos& pos) {
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        const TMemory& t = *doc.Par(p)->Text;
        int32_t position = 0;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t n = ItemSizeAt(t, at);
            if (n == kEscapeSize) {
                const uint8_t c = EscapeCode(t.Data + at);
                if (c == code && THandle(EscapeValue(t.Data + at)) == field.Handle) {
                    pos = TDocPos{p, position, 0, 0};
                    return true;
                }
                if (IsPositionCode(c)) ++position;
            } else {
                ++position;
            }
            at += n;
        }
    }
    return false;
}

// Moves a marker (code 28 or 29) of a field to another position, behind
// the escapes standing there.
void MoveMarker(TDoc& doc, TField& field, uint8_t code, const TDocPos& from, const TDocPos& to) {
    const uint8_t which = code == kEscFieldStart ? 0 : 1;
    doc.MoveFieldMarker(field, from.Par, 0, 1, which, from.Offset);
    doc.MoveFieldMarker(field, to.Par, TInsDelFieldOperation::kBehindAll, 0, which, to.Offset);
}

// Typed text goes to every marker, the last first; each marker's end
// follows the text typed there, so that the next text goes behind it.
void TypeAtMarkers(TDoc& doc, std::span<const uint8_t> text, int32_t flags) {
    const std::vector<TField*> markers = TypingMarkers(doc);
    // Text typed into several selections goes back with the ranges it
    // replaced: one undo restores them all.
    if (doc.CurrentOperation) doc.CurrentOperation->Flags |= kOpJoined;
    TDocPos caret = doc.Caret;
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        TField& marker = **it;
        TDocPos at;
        if (!MarkerPos(doc, marker, kEscFieldEnd, at)) continue;
        doc.UpdateTypingFormat(at, true);
        const TDocPos end = doc.InsertText(text, at, uint8_t(flags));
        if (SameDocPos(end, at)) continue;
        MoveMarker(doc, marker, kEscFieldEnd, at, end);
        caret = end;  // the first marker's, which no later insertion moves
    }
    doc.Caret = caret;
    doc.CurrentPostActions().Caret = caret;
}

}  // namespace

void TypeText(TDoc& doc, std::span<const uint8_t> text, int32_t flags) {
    doc.PrepareCellSelectionForTyping();
    if (doc.State(kStateOvertypeMultiSelection)) {
        TypeAtMarkers(doc, text, flags);
        return;
    }
    if (doc.HasSelection()) {
        const TDocRange r = *doc.Selection->GetRange(0);
        doc.ReplaceWithText(r.Start, r.End, flags, text);
        return;
    }
    doc.StepOffRowEnd();
    const TDocPos caret = CheckedCaret(doc);
    doc.UpdateTypingFormat(caret, false);
    doc.SuspendDropCap(caret);
    const TDocPos end = doc.InsertText(text, caret, uint8_t(flags));
    doc.RestoreDropCap();
    const size_t units = text.size() / 2;
    char16_t first = 0;
    if (units > 0) std::memcpy(&first, text.data(), 2);

    // Overtype: the typed character replaces the one behind it, never a
    // paragraph mark.
    if (TypingWindowState.Overtype && units == 1 && (first >= 32 || first == 9) &&
        !doc.State(kStateClipCollectionPaste) && end.Offset < doc.Par(end.Par)->Length - 1)
        doc.DeleteRange(end, flags, TDocPos{end.Par, end.Offset + 1, 0, 0});

    if (units == 1 && first == 13 && end.Offset == doc.Par(end.Par)->Length - 1 && end.Par > 0) {
        // Enter at a paragraph's end: the new paragraph takes the following
        // style the style names.
        const int32_t styleIndex = doc.Par(end.Par)->Format.Style;
        if (const TStyle* style = doc.StyleAt(styleIndex);
            style && style->NextStyle != styleIndex && doc.StyleAt(style->NextStyle)) {
            TParFormat format = UndefinedParFormat();
            format.Style = int16_t(style->NextStyle);
            auto step = std::make_unique<TFormatParsOperation>(doc);
            if (step->AddPar(end.Par, format)) TSubOperation::Do(std::move(step));
        }
        // Enter on an empty list item ends the list: both paragraphs leave
        // it with the indents of a plain neighbour.
        const TPar& before = *doc.Par(end.Par - 1);
        if (before.Length == 1 && before.Format.List != 0 && doc.StoryOfPar(end.Par - 1) == doc.StoryOfPar(end.Par)) {
            RemoveListFormatOfPars(doc, end.Par - 1, end.Par);
            doc.Selection->Clear();
            doc.CurrentPostActions().Selection->Clear();
        }
    }
}

int32_t LanguageAtCaret(TDoc& doc) {
    if (doc.TypingLanguage != kNoTypingLanguage) return doc.TypingLanguage;
    const TDocPos at = doc.Selection->GetRange(0)->Start;
    if (at.Par < 0 || at.Par >= doc.Pars.Count) return doc.CharAttrAt(doc.Caret, kCharLanguage);
    return doc.CharAttrAt(at, kCharLanguage);
}

void StartOvertypeMultiSelection(TDoc& doc) {
    TPooledFragment ranges(CloneFragment(*doc.Selection));
    if (doc.IsCellSelection()) {
        // The cells' contents without their cell marks.
        for (TDocRange& r : ranges->Ranges())
            if (r.End.Offset > 0 && doc.IsTablePar(r.End.Par)) --r.End.Offset;
    }
    doc.NormalizeSelection(*ranges);
    if (IsEmptyFragment(ranges.get())) return;
    // Every range is checked before anything changes.
    for (const TDocRange& r : ranges->Ranges()) doc.CheckRange(r, true);
    // Markers left from earlier typing into several selections go.
    for (TField* old : TypingMarkers(doc)) {
        auto step = std::make_unique<TInsDelFieldOperation>(doc, old->Handle);
        if (!MarkerPos(doc, *old, kEscFieldStart, step->StartPos) || !MarkerPos(doc, *old, kEscFieldEnd, step->EndPos))
            continue;
        TSubOperation::Do(std::move(step));
    }
    // From the last range to the first: the range goes, then an empty
    // marker takes its place (the ranges before it keep their positions).
    const int32_t n = ranges->Count();
    for (int32_t k = n - 1; k >= 0; --k) {
        const TDocRange r = *ranges->GetRange(k);
        if (!IsCollapsedRange(r)) doc.DeleteRange(r.Start, 0, r.End);
        std::u16string name = Utf8ToUtf16(std::to_string(k + 1));
        name.insert(name.begin(), char16_t(1));
        auto marker = CreateBookmark(name);
        marker->Type = kTypingMarkerKind;
        marker->FieldFlags |= kFieldHiddenBookmark;
        auto step = std::make_unique<TInsDelFieldOperation>(doc, marker->Handle);
        (void)marker.release();  // the step frees it when it leaves the text for good
        step->State = 0;
        step->StartPos = r.Start;
        step->EndPos = r.Start;
        step->StartBefore = TInsDelFieldOperation::kBehindAll;
        step->EndBefore = TInsDelFieldOperation::kBehindAll;
        TSubOperation::Do(std::move(step));
    }
    doc.AddSubOperation(std::make_unique<TDeactivate_OvertypeMulSelection_Operation>(doc));
    doc.Selection->Clear();
    doc.Caret = TDocPos{ranges->GetRange(n - 1)->Start.Par, ranges->GetRange(n - 1)->Start.Offset, 0, 0};
    TPostActions& post = doc.CurrentPostActions();
    post.Selection->Clear();
    post.Caret = doc.Caret;
}

void EndOvertypeMultiSelection(TDoc& doc) {
    if (!doc.State(kStateOvertypeMultiSelection)) return;
    doc.StateFlags[kStateOvertypeMultiSelection] = 0;
    doc.ScheduleRepaint(0);
}

void MarkTypedOperation(TDoc& doc, uint32_t lastIdBefore, char16_t ch, bool deletionKey) {
    if (doc.LastOperationId() == lastIdBefore || doc.UndoIndex < 0) return;
    TOperation* op = doc.OperationAt(doc.UndoIndex);
    if (!op) return;
    op->Flags |= ch == u' ' ? kOpSeparator : kOpWordChar;
    if (deletionKey) op->Flags |= kOpDeletionKey;
}

}  // namespace vlx
