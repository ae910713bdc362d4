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

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/typing.h"
#include "document/undo_steps.h"
#include "editing/drop_caps.h"
#include "editing/editing_state.h"
#include "editing/hyperlinks.h"
#include "editing/list_commands.h"
#include "editing/table_moves.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "platform/user/ime.h"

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
    PrepareCellSelectionForTyping(doc);
    if (doc.State(kStateOvertypeMultiSelection)) {
        TypeAtMarkers(doc, text, flags);
        return;
    }
    if (doc.HasSelection()) {
        const TDocRange r = *doc.Selection->GetRange(0);
        ReplaceWithText(doc, r.Start, r.End, flags, text);
        return;
    }
    StepOffRowEnd(doc);
    const TDocPos caret = CheckedCaret(doc);
    doc.UpdateTypingFormat(caret, false);
    SuspendDropCap(doc, caret);
    const TDocPos end = doc.InsertText(text, caret, uint8_t(flags));
    RestoreDropCap(doc);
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
    if (IsCellSelection(doc)) {
        // The cells' contents without their cell marks.
        for (TDocRange& r : ranges->Ranges())
            if (r.End.Offset > 0 && IsTablePar(doc, r.End.Par)) --r.End.Offset;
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

// ---- content and text replacing ranges ----

TDocPos InsertContentAtCaret(TDoc& doc, const TMemory& content, int32_t parBreaks, uint8_t flags) {
    PrepareCellSelectionForTyping(doc);
    if (doc.HasSelection()) {
        const TDocRange r = *doc.Selection->GetRange(0);
        ReplaceRangeWithContent(doc, r.Start, r.End, flags, parBreaks, content);
        return doc.Caret;
    }
    StepOffRowEnd(doc);
    const TDocPos caret = CheckedCaret(doc);
    return doc.InsertContent(content, caret, flags, uint8_t(doc.StoryOfPar(caret.Par)), parBreaks);
}

void KeepStoryEndMark(const TDoc& doc, const TDocPos& start, TDocPos& end, int32_t flags) {
    if (end.Par < 0 || end.Par >= doc.Pars.Count) return;
    const int32_t story = doc.StoryOfPar(end.Par);
    if (end.Par != doc.StoryLastPar(story) || end.Offset < doc.Par(end.Par)->Length) return;
    const bool sectionStart = start.Offset == 0 && start.Par > doc.StoryFirstPar(story) && doc.Sections.Count > 1 &&
                              start.Par > 0 && doc.Par(start.Par - 1)->SectionBreak() != nullptr;
    if ((flags & kDeleteKey) && sectionStart) return;
    end.Offset = doc.Par(end.Par)->Length - 1;
}

namespace {

// Deletes start..end for a replacement and gives the insertion point the
// format that followed the deleted range.
void DeleteForReplace(TDoc& doc, const TDocPos& start, const TDocPos& end, int32_t flags) {
    TDocRange range;
    MakeRangeFromPositions(start, end, range);
    doc.StoreRangeEdgeFormats(range);
    if (CompareDocPos(start, end) < 0) doc.DeleteRange(start, flags & ~kDeleteSmartSpaces, end);
    doc.FormatAfterCaret = doc.RangeEdgeFormats[1];
    if (start.Offset == 0) doc.FormatBeforeCaret = doc.RangeEdgeFormats[1];
}

// Takes out the field markers crossing a range that is replaced, unless
// state flag kStateFieldsLeftAlone is set: by the rules of deleting a
// range, or of typing at a point when the range is empty. They go back
// behind the new text.
TCrossingFields CrossingReplacement(TDoc& doc, const TDocPos& start, const TDocPos& end) {
    TStateFlag typing(doc, kStateTypingText);
    return TCrossingFields(doc, start, end, CompareDocPos(start, end) >= 0, !doc.State(kStateFieldsLeftAlone));
}

// Where the markers that stood at the start of a replaced range go back:
// there, so that a field ending just before the range does not take in the
// new text; when nothing is replaced they follow the typing rules, behind
// the new text.
TDocPos MarkersAtStartGoTo(const TDoc& doc, const TDocPos& start, const TDocPos& end) {
    return CompareDocPos(start, end) < 0 ? TDocPos{start.Par, start.Offset, 0, 0} : doc.Caret;
}

// The deletion of a replaced range leaves the note texts alone: the marks
// at its edges have left with the crossing fields before it. The texts of
// the note marks that stood in the range go once the new text is in.
void DeleteReplacedNoteTexts(TDoc& doc, const std::vector<TField*>& marks, int32_t flags) {
    const int32_t story = doc.StoryOfPar(doc.Caret.Par);
    if (marks.empty() || ((flags & kDeleteKeepNotes) && story == kStoryMain)) return;
    DeleteNoteTexts(doc, marks);
}

// After a replacement, with its crossing fields back: the drop caps of the
// start and caret paragraphs that no longer stand go.
void ValidateReplacedDropCaps(TDoc& doc, const TDocPos& start) {
    doc.ValidateDropCaps(start.Par);
    if (doc.Caret.Par != start.Par) doc.ValidateDropCaps(doc.Caret.Par);
}

}  // namespace

void ReplaceRangeWithContent(TDoc& doc, const TDocPos& start, const TDocPos& endIn, int32_t flags, int32_t parBreaks,
                             const TMemory& content) {
    TDocPos end = endIn;
    doc.CheckPos(start);
    doc.CheckPos(end);
    KeepStoryEndMark(doc, start, end, flags);
    // Content pasted over a drop cap's letters: the drop cap is taken out
    // and put back over as many letters, as for typed text.
    SuspendDropCap(doc, start);
    {
        TStateFlag replacing(doc, kStateReplacing);
        const std::vector<TField*> noteMarks = NoteMarksWhollyIn(doc, start, end);
        TCrossingFields crossing = CrossingReplacement(doc, start, end);
        DeleteForReplace(doc, start, end, flags);
        TStateFlag fieldsOut(doc, kStateFieldsTakenOut);
        doc.InsertContent(content, start, uint8_t(flags), uint8_t(doc.StoryOfPar(start.Par)), parBreaks);
        crossing.PutBack(MarkersAtStartGoTo(doc, start, end), doc.Caret);
        DeleteReplacedNoteTexts(doc, noteMarks, flags);
    }
    RestoreDropCap(doc);
    ValidateReplacedDropCaps(doc, start);
    if (!(flags & kInsertSelect)) doc.CurrentPostActions().Selection->Clear();
}

namespace {

// The hyperlink whose text is exactly start..end; none when there is none.
TField* HyperlinkCovering(TDoc& doc, const TDocPos& start, const TDocPos& end) {
    if (!PosBefore(start, end)) return nullptr;
    const TMemory& text = *doc.Par(start.Par)->Text;
    for (int32_t at = PosBoundary(text, start.Offset); at < text.Size && ItemSizeAt(text, at) == kEscapeSize;
         at += kEscapeSize) {
        if (EscapeCode(text.Data + at) != kEscFieldStart) continue;
        TField* f = HandleTo<TField>(THandle(EscapeValue(text.Data + at)));
        if (!f || f->Class != kFieldInstruction || f->Type != kFieldTypeHyperlink) continue;
        TDocRange range;
        doc.GetFieldRange(*f, range);
        if (SameDocPos(range.Start, start) && SameDocPos(range.End, end)) return f;
    }
    return nullptr;
}

// The paragraph and character formats (the latter at the paragraph's end)
// of the paragraphs a replacement takes, when it keeps them: the range
// reaches beyond its first paragraph (an end behind a paragraph mark counts
// the next one) and the new text holds a paragraph break.
std::vector<std::pair<TParFormat, TCharFormat>> KeptParFormats(TDoc& doc, const TDocPos& start, const TDocPos& end,
                                                               std::span<const uint8_t> text) {
    std::vector<std::pair<TParFormat, TCharFormat>> kept;
    if (!doc.State(kStateKeepParFormatsOnReplace)) return kept;
    bool breaks = false;
    for (size_t i = 0; i + 1 < text.size() && !breaks; i += 2) {
        char16_t unit;
        std::memcpy(&unit, text.data() + i, 2);
        breaks = unit == 13;
    }
    int32_t last = end.Par;
    if (end.Offset >= doc.ParLength(end.Par) && last < doc.StoryLastPar(doc.StoryOfPar(start.Par))) ++last;
    if (!breaks || last <= start.Par) return kept;
    for (int32_t p = start.Par; p <= last; ++p) {
        TCharFormat chars;
        doc.CharFormatInPar(p, doc.ParLength(p) - 1, chars);
        kept.emplace_back(doc.Par(p)->Format, chars);
    }
    return kept;
}

// Paragraphs first..caret's take the kept formats in order, the last kept
// ones once they run out; the caret's paragraph the last ones.
void RestoreParFormats(TDoc& doc, int32_t first, const std::vector<std::pair<TParFormat, TCharFormat>>& kept) {
    const int32_t caretPar = doc.Caret.Par;
    for (int32_t p = first; p <= caretPar && p < doc.Pars.Count; ++p) {
        const size_t k = p == caretPar ? kept.size() - 1 : std::min(size_t(p - first), kept.size() - 1);
        TDocRange range;
        MakeDocRange(p, 0, p, doc.ParLength(p) - 1, range);
        doc.FormatParagraphs(nullptr, &range, kept[k].first);
        if (range.End.Offset > 0) doc.FormatFont(nullptr, &range, kept[k].second);
    }
}

}  // namespace

void ReplaceWithText(TDoc& doc, const TDocPos& start, const TDocPos& endIn, int32_t flags,
                     std::span<const uint8_t> text) {
    TDocPos end = endIn;
    doc.CheckPos(start);
    doc.CheckPos(end);
    KeepStoryEndMark(doc, start, end, flags);
    const std::vector<std::pair<TParFormat, TCharFormat>> kept = KeptParFormats(doc, start, end, text);
    // A hyperlink that is exactly the replaced text goes first, its text
    // staying: the new text is no link.
    if (!doc.State(kStateHyperlinksLeftAlone))
        if (TField* link = HyperlinkCovering(doc, start, end)) DeactivateHyperlink(doc, *link);
    doc.UpdateTypingFormat(start, true);
    const int32_t highlight = doc.TypingFormat[kCharHighlight];
    // Text typed into a drop cap's letters: the drop cap is taken out for
    // the edit and put back over as many letters afterwards.
    SuspendDropCap(doc, start);
    {
        TStateFlag replacing(doc, kStateReplacing);
        const std::vector<TField*> noteMarks = NoteMarksWhollyIn(doc, start, end);
        TCrossingFields crossing = CrossingReplacement(doc, start, end);
        DeleteForReplace(doc, start, end, flags);
        if (!doc.State(kStateTypingFormatLocked) && CompareDocPos(start, end) < 0) {
            doc.TypingFormat = doc.RangeEdgeFormats[0];
            doc.TypingFormat[kCharHighlight] = highlight;
            int32_t language = doc.TypingFormat[kCharLanguage];
            doc.LanguageForNewText(language);
            doc.TypingFormat[kCharLanguage] = language;
        }
        TStateFlag fieldsOut(doc, kStateFieldsTakenOut);
        doc.InsertText(text, start, uint8_t(flags));
        crossing.PutBack(MarkersAtStartGoTo(doc, start, end), doc.Caret);
        DeleteReplacedNoteTexts(doc, noteMarks, flags);
    }
    if (!kept.empty()) RestoreParFormats(doc, start.Par, kept);
    RestoreDropCap(doc);
    ValidateReplacedDropCaps(doc, start);
    if (!(flags & kInsertSelect)) doc.CurrentPostActions().Selection->Clear();
}

void PrepareCellSelectionForTyping(TDoc& doc) {
    if (doc.State(kStateTableEditRunning) || doc.Selection->Count() != 1 || !doc.HasSelection() ||
        !IsCellSelection(doc))
        return;
    TDocRange r = *doc.Selection->GetRange(0);
    TDocRange cell;
    GetCellRange(doc, r.Start.Par, cell);
    if (!SameDocPos(r.Start, cell.Start) || CompareDocPos(r.End, cell.End) < 0) return;  // not a whole cell
    if (SameCell(doc, r.Start.Par, r.End.Par) ||
        (r.End.Offset == 0 && r.End.Par > 0 && SameCell(doc, r.Start.Par, r.End.Par - 1))) {
        // Inside the cell of its start: the cell mark stays out.
        if (r.End.Offset > 0) {
            --r.End.Offset;
        } else if (r.End.Par > r.Start.Par) {
            --r.End.Par;
            r.End.Offset = doc.Par(r.End.Par)->Length - 1;
        }
        if (!SameDocPos(r.Start, r.End) && r.End.Offset == 0 && r.End.Par > r.Start.Par)
            MakeDocPos(r.End.Par - 1, doc.Par(r.End.Par - 1)->Length - 1, r.End);
        if (SameDocPos(r.Start, r.End)) {
            doc.Selection->Clear();
            doc.Caret = TDocPos{r.Start.Par, r.Start.Offset, 0, 0};
        } else {
            *doc.Selection->GetRange(0) = r;
        }
        return;
    }
    // A whole-cell range reaching out of its cell: the caret goes to its end.
    doc.Selection->Clear();
    doc.Caret = TDocPos{r.End.Par, std::min(r.End.Offset, doc.Par(r.End.Par)->Length - 1), 0, 0};
}

// ---- input-method composition ----

void SetCompositionText(TDoc& doc, const std::u16string* text, bool commit) {
    TStateFlag composing(doc, kStateComposingText);
    const bool shown = Composing(doc);
    const bool given = text && !text->empty();
    if (given && *text != EditingState(doc).CompositionText) {
        if (shown) {
            // The earlier composition string goes.
            TStateFlag keepView(doc, kStateKeepView);
            doc.Undo();
            doc.DiscardRedo();
        } else {
            EditingState(doc).CompositionBase = doc.UndoIndex;
            EditingState(doc).CompositionStart = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
            if (doc.HasSelection()) {
                doc.PendingUndoKind = kUndoTextInput;
                doc.PerformCmdData(kCmdDeleteText, reinterpret_cast<intptr_t>(doc.Selection.get()));
            }
        }
        EditingState(doc).CompositionText = *text;
        TMemory typed;
        typed.AppendWideString(*text);
        doc.PendingUndoKind = kUndoTextInput;
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&typed), 0);
    }
    if (given && commit && *text == EditingState(doc).CompositionText) {
        // The result stays; with the selection it replaced it undoes as one step.
        EditingState(doc).CompositionText.clear();
        if (doc.UndoIndex > EditingState(doc).CompositionBase + 1)
            if (TOperation* op = doc.OperationAt(doc.UndoIndex)) op->Flags |= kOpJoined;
    }
    if (!given && shown) {
        EditingState(doc).CompositionText.clear();
        while (doc.UndoIndex > EditingState(doc).CompositionBase && doc.UndoIndex >= 0) {
            const int32_t was = doc.UndoIndex;
            doc.Undo();
            if (doc.UndoIndex >= was) break;
        }
        doc.DiscardRedo();
    }
    if (!Composing(doc)) EditingState(doc).CompositionBase = -1;
    doc.Repaint();
}

void CancelComposition(TDoc& doc) {
    if (!Composing(doc)) return;
    if (doc.Form && doc.Form->Window) {
        if (HIMC context = ImmGetContext(doc.Form->Window)) {
            ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
            ImmReleaseContext(doc.Form->Window, context);
        }
    }
    SetCompositionText(doc, nullptr, false);
}

bool Composing(const TDoc& doc) { return !EditingState(doc).CompositionText.empty(); }

}  // namespace vlx
