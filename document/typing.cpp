// Text input of the model: content inserted at the caret, ranges replaced
// by text or content, and the language of new text. Each runs inside the
// operation that TDoc::Perform opened.

#include "document/typing.h"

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
#include "document/undo_steps.h"
#include "foundation/encoding.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/global_memory.h"
#include "platform/locale/codepages.h"
#include "platform/locale/languages.h"
#include "platform/user/user_api.h"

namespace vlx {

TTypingWindowState TypingWindowState;

TDocPos CheckedCaret(const TDoc& doc) {
    const TDocPos caret = doc.Caret;
    if (caret.Par < 0 || caret.Par >= doc.Pars.Count || caret.Offset < 0 || caret.Offset >= doc.Par(caret.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    return caret;
}

TDocPos TDoc::InsertContentAtCaret(const TMemory& content, int32_t parBreaks, uint8_t flags) {
    PrepareCellSelectionForTyping();
    if (HasSelection()) {
        const TDocRange r = *Selection->GetRange(0);
        ReplaceRangeWithContent(r.Start, r.End, flags, parBreaks, content);
        return Caret;
    }
    StepOffRowEnd();
    const TDocPos caret = CheckedCaret(*this);
    return InsertContent(content, caret, flags, uint8_t(StoryOfPar(caret.Par)), parBreaks);
}

void TDoc::KeepStoryEndMark(const TDocPos& start, TDocPos& end, int32_t flags) const {
    if (end.Par < 0 || end.Par >= Pars.Count) return;
    const int32_t story = StoryOfPar(end.Par);
    if (end.Par != StoryLastPar(story) || end.Offset < Par(end.Par)->Length) return;
    const bool sectionStart = start.Offset == 0 && start.Par > StoryFirstPar(story) && Sections.Count > 1 &&
                              start.Par > 0 && Par(start.Par - 1)->SectionBreak() != nullptr;
    if ((flags & kDeleteKey) && sectionStart) return;
    end.Offset = Par(end.Par)->Length - 1;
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

void TDoc::ReplaceRangeWithContent(const TDocPos& start, const TDocPos& endIn, int32_t flags, int32_t parBreaks,
                                   const TMemory& content) {
    TDocPos end = endIn;
    CheckPos(start);
    CheckPos(end);
    KeepStoryEndMark(start, end, flags);
    // Content pasted over a drop cap's letters: the drop cap is taken out
    // and put back over as many letters, as for typed text.
    SuspendDropCap(start);
    {
        TStateFlag replacing(*this, kStateReplacing);
        const std::vector<TField*> noteMarks = NoteMarksWhollyIn(*this, start, end);
        TCrossingFields crossing = CrossingReplacement(*this, start, end);
        DeleteForReplace(*this, start, end, flags);
        TStateFlag fieldsOut(*this, kStateFieldsTakenOut);
        InsertContent(content, start, uint8_t(flags), uint8_t(StoryOfPar(start.Par)), parBreaks);
        crossing.PutBack(MarkersAtStartGoTo(*this, start, end), Caret);
        DeleteReplacedNoteTexts(*this, noteMarks, flags);
    }
    RestoreDropCap();
    ValidateReplacedDropCaps(*this, start);
    if (!(flags & kInsertSelect)) CurrentPostActions().Selection->Clear();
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

void TDoc::ReplaceWithText(const TDocPos& start, const TDocPos& endIn, int32_t flags, std::span<const uint8_t> text) {
    TDocPos end = endIn;
    CheckPos(start);
    CheckPos(end);
    KeepStoryEndMark(start, end, flags);
    const std::vector<std::pair<TParFormat, TCharFormat>> kept = KeptParFormats(*this, start, end, text);
    // A hyperlink that is exactly the replaced text goes first, its text
    // staying: the new text is no link.
    if (!State(kStateHyperlinksLeftAlone))
        if (TField* link = HyperlinkCovering(*this, start, end)) DeactivateHyperlink(*link);
    UpdateTypingFormat(start, true);
    const int32_t highlight = TypingFormat[kCharHighlight];
    // Text typed into a drop cap's letters: the drop cap is taken out for
    // the edit and put back over as many letters afterwards.
    SuspendDropCap(start);
    {
        TStateFlag replacing(*this, kStateReplacing);
        const std::vector<TField*> noteMarks = NoteMarksWhollyIn(*this, start, end);
        TCrossingFields crossing = CrossingReplacement(*this, start, end);
        DeleteForReplace(*this, start, end, flags);
        if (!State(kStateTypingFormatLocked) && CompareDocPos(start, end) < 0) {
            TypingFormat = RangeEdgeFormats[0];
            TypingFormat[kCharHighlight] = highlight;
            int32_t language = TypingFormat[kCharLanguage];
            LanguageForNewText(language);
            TypingFormat[kCharLanguage] = language;
        }
        TStateFlag fieldsOut(*this, kStateFieldsTakenOut);
        InsertText(text, start, uint8_t(flags));
        crossing.PutBack(MarkersAtStartGoTo(*this, start, end), Caret);
        DeleteReplacedNoteTexts(*this, noteMarks, flags);
    }
    if (!kept.empty()) RestoreParFormats(*this, start.Par, kept);
    RestoreDropCap();
    ValidateReplacedDropCaps(*this, start);
    if (!(flags & kInsertSelect)) CurrentPostActions().Selection->Clear();
}

void TDoc::PrepareCellSelectionForTyping() {
    if (State(kStateTableEditRunning) || Selection->Count() != 1 || !HasSelection() || !IsCellSelection()) return;
    TDocRange r = *Selection->GetRange(0);
    TDocRange cell;
    GetCellRange(r.Start.Par, cell);
    if (!SameDocPos(r.Start, cell.Start) || CompareDocPos(r.End, cell.End) < 0) return;  // not a whole cell
    if (SameCell(r.Start.Par, r.End.Par) ||
        (r.End.Offset == 0 && r.End.Par > 0 && SameCell(r.Start.Par, r.End.Par - 1))) {
        // Inside the cell of its start: the cell mark stays out.
        if (r.End.Offset > 0) {
            --r.End.Offset;
        } else if (r.End.Par > r.Start.Par) {
            --r.End.Par;
            r.End.Offset = Par(r.End.Par)->Length - 1;
        }
        if (!SameDocPos(r.Start, r.End) && r.End.Offset == 0 && r.End.Par > r.Start.Par)
            MakeDocPos(r.End.Par - 1, Par(r.End.Par - 1)->Length - 1, r.End);
        if (SameDocPos(r.Start, r.End)) {
            Selection->Clear();
            Caret = TDocPos{r.Start.Par, r.Start.Offset, 0, 0};
        } else {
            *Selection->GetRange(0) = r;
        }
        return;
    }
    // A whole-cell range reaching out of its cell: the caret goes to its end.
    Selection->Clear();
    Caret = TDocPos{r.End.Par, std::min(r.End.Offset, Par(r.End.Par)->Length - 1), 0, 0};
}

namespace {

// The locale of the clipboard's text, 0 when it gives none. The clipboard is
// opened for the query when this thread does not hold it open already. A
// bare primary language gets its default sublanguage.
int32_t ClipboardLocale() {
    SetLastError(ERROR_SUCCESS);
    HANDLE data = GetClipboardData(CF_LOCALE);
    bool opened = false;
    if (!data && GetLastError() == ERROR_CLIPBOARD_NOT_OPEN && OpenClipboard(nullptr)) {
        opened = true;
        data = GetClipboardData(CF_LOCALE);
    }
    LCID locale = 0;
    if (data && GlobalSize(data) >= sizeof locale) {
        if (const void* p = GlobalLock(data)) std::memcpy(&locale, p, sizeof locale);
        GlobalUnlock(data);
    }
    if (opened) CloseClipboard();
    if (locale != 0 && locale <= 1023) locale |= 0x400;
    return int32_t(locale & 0xFFFF);
}

}  // namespace

void TDoc::LanguageForNewText(int32_t& language) const {
    if (State(kStateLanguageUnchanged)) return;
    // Text from the clipboard takes the clipboard's locale when it has one.
    int32_t found = State(kStateClipboardText) ? ClipboardLocale() : 0;
    if (found == 0 && State(kStateFixedLanguage)) {
        found = FixedNewTextLanguage;
    } else if (found == 0) {
        found = TypingLanguage;
        if (found == kNoTypingLanguage || State(kStateUntouched) || AnsiCodePageOfLanguage(uint32_t(found)) != 1252 ||
            GetACP() != 1252)
            found = KeyboardLanguage();
    }
    language = DefaultLanguage != 0 ? DefaultLanguage : found;
}

int32_t KeyboardLanguage() { return int32_t(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)))); }

}  // namespace vlx
