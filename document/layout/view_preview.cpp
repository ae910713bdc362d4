// View state of a document that is not part of its text and is never
// undone: the preview of a location that side panels show while the
// pointer rests on an item, the search for other instances of the selected
// text, the range the spotlight keeps bright and the origin of the current
// find sequence.

#include "document/layout/view_preview.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "document/caret.h"
#include "document/collapsed_headings.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/settings.h"
#include "platform/kernel/clock.h"
#include "platform/locale/chartype.h"

namespace vlx {

namespace {

// The command that shows or hides the formatting marks.
constexpr int32_t kCmdSpecialSymbols = 6000;
// The edit option that turns instance highlighting off.
constexpr int32_t kEditNoInstanceHighlighting = 0x10000;
// The spotlight option: the caret's paragraph instead of its line.
constexpr uint16_t kSpotlightParagraph = 0x20;
// The longest selection whose other instances are searched.
constexpr int32_t kMaxInstanceLength = 1024;

bool SymbolsShown() { return (PaintOptions & kPaintSpecialSymbols) != 0; }

// A fragment without any range (a cleared one keeps one zeroed range).
void MakeEmpty(TCompoundFragment& f) {
    f.Clear();
    // Clear alone would leave a Count of 1, and SelectAllInstances would take the zeroed range for
    // a found instance.
    f.Delete(0);
}

// A position kept inside the document: text may have gone since it was
// saved.
TDocPos InsideDocument(const TDoc& doc, TDocPos pos) {
    // Without a paragraph there is nothing to measure, so the last-paragraph step below must not
    // be reached: it would give index -1.
    if (doc.Pars.Count == 0) return TDocPos{};
    // In a document of 5 paragraphs, a position in paragraph 9 becomes the end of paragraph 4. The
    // Line of the position is left as it was, here and below.
    if (pos.Par >= doc.Pars.Count) {
        pos.Par = doc.Pars.Count - 1;
        pos.Offset = doc.ParLength(pos.Par);
    }
    pos.Par = std::max(pos.Par, 0);
    pos.Offset = std::clamp(pos.Offset, 0, doc.ParLength(pos.Par));
    return pos;
}

// A range starting or ending in a block hidden under a collapsed heading
// goes to the heading instead: it starts at the end of the heading's text,
// or ends after its paragraph.
void OutOfCollapsedBlocks(const TDoc& doc, TDocRange& r) {
    // A negative index means the paragraph is in no collapsed block. Otherwise the heading is the
    // paragraph just before the block's first one, so a block starting at paragraph 8 belongs to
    // heading 7.
    const int32_t a = CollapsedBlockOf(doc, r.Start.Par);
    if (a >= 0) {
        const int32_t heading = CollapsedBlocks(doc)[size_t(a)].First - 1;
        MakeDocPos(heading, std::max(0, doc.Par(heading)->Length - 1), r.Start);
    }
    const int32_t b = CollapsedBlockOf(doc, r.End.Par);
    if (b >= 0) {
        const int32_t heading = CollapsedBlocks(doc)[size_t(b)].First - 1;
        // The end takes the full ParLength while the start takes Length - 1, so a range wholly
        // inside one block becomes a short stretch at the end of its heading.
        MakeDocPos(heading, doc.ParLength(heading), r.End);
    }
    if (CompareDocPos(r.End, r.Start) < 0) r.End = r.Start;
}

// Whether the text holds a letter or a digit; "^" escapes the character
// after it.
bool HasLetterOrDigit(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'^') {
            // Together with the loop's own increment this steps over the escaped character, so
            // "^p" alone counts as having no letter, while "^pa" has one.
            ++i;
            continue;
        }
        if (IsCharAlphaNumericW(text[i])) return true;
    }
    return false;
}

// The lock guards the map of states, not the contents of a state, which callers read and write
// after it is released.
std::mutex& StatesLock() {
    static std::mutex lock;
    return lock;
}

// The key is the document's address, so an entry left behind would be picked up by a later
// document at the same address. Holding the states by pointer keeps them in place when the map
// grows.
std::unordered_map<const TDoc*, std::unique_ptr<TViewPreviewState>>& States() {
    static std::unordered_map<const TDoc*, std::unique_ptr<TViewPreviewState>> states;
    return states;
}

}  // namespace

// The reference stays valid until ForgetViewPreviewState is called for the document, even when
// states of other documents are added meanwhile.
TViewPreviewState& ViewPreviewState(const TDoc& doc) {
    const std::lock_guard<std::mutex> hold(StatesLock());
    // For a new document the lookup inserts a null pointer, which is what the next test finds.
    std::unique_ptr<TViewPreviewState>& state = States()[&doc];
    if (!state) {
        state = std::make_unique<TViewPreviewState>();
        MakeEmpty(*state->Instances);
        state->SearchOrigin.Start.Par = state->SearchOrigin.End.Par = kNoSearchOrigin;
    }
    return *state;
}

void ForgetViewPreviewState(const TDoc& doc) {
    // Declared outside the locked block so that the state is destroyed after the lock is released,
    // and its destructor does not run while the lock is held.
    std::unique_ptr<TViewPreviewState> gone;
    {
        const std::lock_guard<std::mutex> hold(StatesLock());
        const auto it = States().find(&doc);
        if (it == States().end()) return;
        gone = std::move(it->second);
        States().erase(it);
    }
}

// ---- the location preview ----

void PreviewLocation(TDoc& doc, const TCompoundFragment& ranges, bool showSymbols) {
    // This stores the request and leaves the view as it is; AdvanceLocationPreview moves it at its
    // next step.
    TViewPreviewState& v = ViewPreviewState(doc);
    TPooledFragment fragment(CloneFragment(ranges));
    for (TDocRange& r : fragment->Ranges()) {
        r.Start = InsideDocument(doc, r.Start);
        r.End = InsideDocument(doc, r.End);
        OutOfCollapsedBlocks(doc, r);
    }
    doc.NormalizeSelection(*fragment);
    // The same location asked for again leaves the running step count alone. The new showSymbols
    // is then not taken over either.
    if (v.PreviewState != 0 && doc.SameSelection(*fragment, *v.PreviewFragment)) return;
    v.PreviewFragment->Assign(*fragment);
    // When a preview is already active, the caret, selection and scroll position may be those of
    // that preview. Saving them would lose the view to return to, so they are saved at the first
    // request only.
    if (v.PreviewState == 0) {
        v.SavedCaret = doc.Caret;
        v.SavedSelection->Assign(*doc.Selection);
        v.SavedScroll = doc.Scroll;
        v.SavedSymbols = SymbolsShown();
    }
    v.WantsSymbols = showSymbols;
    v.PreviewState = 1;
    v.StepTime = GetTickCount();
}

// State 1 applies the request and becomes 2. Later steps count 3, 4, 5, 6 and then go back to 2, a
// cycle of five steps, each with a repaint or a call of ShowMoreSelections.
void AdvanceLocationPreview(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    if (v.PreviewState == 0) return;
    if (v.PreviewState == 1) {
        v.PreviewState = 2;
        // A request without ranges skips the move but still sets the formatting marks and
        // PreviewShown, so ending it restores the view as well.
        if (v.PreviewFragment->Count() > 0) {
            doc.Selection->Assign(*v.PreviewFragment);
            doc.AdjustSelectionToTables();
            doc.SelectionChanged();
            // The position was brought inside the document at the request, but text may have gone
            // between then and this step.
            TDocPos at = InsideDocument(doc, v.PreviewFragment->GetRange(0)->Start);
            doc.PaginateToPos(at, kLineLater);
            {
                // The flag covers the caret placement alone; whether to scroll is decided below
                // from the visibility of the whole extent.
                const TStateFlag storeOnly(doc, kStateScrollStoreOnly);
                doc.PlaceCaret(at, 0);
            }
            TDocRange extent;
            v.PreviewFragment->GetExtent(extent);
            if (!doc.IsRangeVisible(extent)) doc.ScrollSelectionIntoView();
            doc.InvalidateSpotlight();
        }
        doc.Repaint();
        doc.RequestUiRefresh();
        const bool shown = SymbolsShown();
        // The command toggles, so it runs only when a change is due. Marks are turned off for a
        // preview without them only if an earlier preview turned them on; marks shown before the
        // first preview stay.
        if ((v.WantsSymbols && !shown) || (!v.WantsSymbols && shown && !v.SavedSymbols))
            RunUiCommand(doc, kCmdSpecialSymbols);
        v.PreviewShown = true;
    } else if (v.PreviewState >= 6) {
        v.PreviewState = 2;
        doc.ShowMoreSelections();
    } else {
        ++v.PreviewState;
        doc.Repaint();
    }
    v.StepTime = GetTickCount();
}

void EndLocationPreview(TDoc& doc) {
    // The preview state is kept during an operation, so a later call can still end the preview.
    if (doc.CurrentOperation) return;
    TViewPreviewState& v = ViewPreviewState(doc);
    // State 1 alone means nothing was moved yet, and the request is simply dropped. State 1 with
    // PreviewShown is a new request made over a shown preview, and the view must still be
    // restored.
    if (v.PreviewState > 1 || v.PreviewShown) {
        if (SymbolsShown() != v.SavedSymbols) RunUiCommand(doc, kCmdSpecialSymbols);
        // What was saved may lie past an edit made meanwhile: it is kept
        // inside the document.
        TPooledFragment selection(CloneFragment(*v.SavedSelection));
        for (TDocRange& r : selection->Ranges()) {
            r.Start = InsideDocument(doc, r.Start);
            r.End = InsideDocument(doc, r.End);
        }
        doc.NormalizeSelection(*selection);
        doc.Selection->Assign(*selection);
        doc.AdjustSelectionToTables();
        doc.SelectionChanged();
        TDocPos at = InsideDocument(doc, v.SavedCaret);
        doc.PaginateToPos(at, at.Line);
        {
            const TStateFlag storeOnly(doc, kStateScrollStoreOnly);
            doc.PlaceCaret(at, 0);
        }
        // The scroll position comes after the caret, so that the saved position decides what is
        // finally in view.
        doc.ScrollTo(v.SavedScroll);
        doc.RequestUiRefresh();
        doc.Repaint();
    }
    v.PreviewState = 0;
    v.PreviewShown = false;
}

// Selection, caret and scroll position stay as the preview left them; only the formatting marks go
// back to their saved state.
void KeepLocationPreview(TDoc& doc, bool dropSelection) {
    if (doc.CurrentOperation) return;
    TViewPreviewState& v = ViewPreviewState(doc);
    if ((v.PreviewState > 1 || v.PreviewShown) && SymbolsShown() != v.SavedSymbols)
        RunUiCommand(doc, kCmdSpecialSymbols);
    if (dropSelection && doc.HasSelection()) {
        // The position is copied because PlaceCaret collapses the selection it is read from.
        const TDocPos at = doc.Selection->GetRange(0)->Start;
        doc.PlaceCaret(at, kCaretCollapse);
    }
    doc.Repaint();
    v.PreviewState = 0;
    v.PreviewShown = false;
}

// ---- instances of the selection ----

void StartSelectionInstances(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    // The search is set to idle before any test, so each early return below leaves no search and
    // no highlights.
    v.InstancesPar = -1;
    v.InstancesCounter = 0;
    v.InstancesStartTick = GetTickCount();
    MakeEmpty(*v.Instances);
    v.InstancesText.clear();
    if ((EditOptions.Flags & kEditNoInstanceHighlighting) || doc.IsSpotlightOn()) return;
    if (doc.Selection->Count() != 1) return;
    const TDocRange r = *doc.Selection->GetRange(0);
    if (IsCollapsedRange(r) || r.Start.Par != r.End.Par || r.Start.Par < 0 || r.Start.Par >= doc.Pars.Count) return;
    const int32_t length = r.End.Offset - r.Start.Offset;
    if (length <= 0 || length > kMaxInstanceLength || !IsWholeWordFragment(doc, *doc.Selection)) return;
    TPar& par = *doc.Par(r.Start.Par);
    if (length == 1 && r.Start.Offset < par.Length && par.CharAt(r.Start.Offset) == kPlainObject) return;
    std::u16string text;
    // The bound on Length matters when the selection ends beyond the characters CharAt can give.
    for (int32_t i = r.Start.Offset; i < r.End.Offset && i < par.Length; ++i) text += par.CharAt(i);
    // With the end mark of a cell or row left in, a word selected to the end of its cell would
    // match only where such a mark follows it.
    if (!text.empty() && (text.back() == kPlainCellEnd || text.back() == kPlainRowEnd)) text.pop_back();
    if (!HasLetterOrDigit(text)) return;
    v.InstancesText = std::move(text);
    // The searchable text: the header or footer being edited, else the
    // main text and the notes.
    if (doc.HeaderFooterText && doc.StoryOfPar(r.Start.Par) == kStoryHeaderFooter) {
        v.InstancesPar = doc.StoryFirstPar(kStoryHeaderFooter);
        v.InstancesLastPar = doc.StoryLastPar(kStoryHeaderFooter);
    } else {
        v.InstancesPar = doc.StoryFirstPar(kStoryMain);
        v.InstancesLastPar = 0;
        // The search runs to whichever story ends last: with last paragraphs 40, 52 and 47 it goes
        // on to 52.
        for (const int32_t s : {int32_t(kStoryMain), int32_t(kStoryFootnotes), int32_t(kStoryEndnotes)})
            v.InstancesLastPar = std::max(v.InstancesLastPar, doc.StoryLastPar(s));
    }
    // Negative values stand for an idle or finished search, so a start paragraph must be at least
    // 0.
    v.InstancesPar = std::max(v.InstancesPar, 0);
    v.InstancesLastPar = std::min(v.InstancesLastPar, doc.Pars.Count - 1);
    doc.RequestUiRefresh();
}

bool InstancesHighlighted(const TDoc& doc) {
    const TViewPreviewState& v = ViewPreviewState(doc);
    // An idle search gives false even with ranges in Instances, since StopSelectionInstances does
    // not empty them.
    return (v.InstancesPar >= 0 && v.Instances->Count() > 0) || (v.InstancesPar == -2 && v.Instances->Count() > 1);
}

void SelectAllInstances(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    // If the preview stayed active, a later EndLocationPreview would put the saved selection back
    // over the instances.
    if (v.PreviewState != 0) KeepLocationPreview(doc, false);
    if (v.Instances->Count() > 0) {
        doc.Selection->Assign(*v.Instances);
        doc.NormalizeSelection(*doc.Selection);
        TDocPos at = doc.Selection->GetRange(0)->Start;
        doc.Anchor = at;
        doc.SelectionChanged();
        doc.PaginateToPos(at, at.Line);
        doc.PlaceCaret(at, 0);
    }
    StopSelectionInstances(doc);
    doc.Repaint();
}

void StopSelectionInstances(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    // The highlights of a finished search go with the next paint.
    if (v.InstancesPar == -2 && v.Instances->Count() > 1) doc.ScheduleRepaint(100);
    // This must follow the test above, which needs the finished state -2. The text and the ranges
    // found stay until the next StartSelectionInstances.
    v.InstancesPar = -1;
}

// ---- the spotlight ----

void TDoc::SpotlightRect(TDocRange& range) const {
    const bool paragraphs = (ViewOptions.Spotlight & kSpotlightParagraph) != 0;
    if (HasSelection()) {
        Selection->GetExtent(range);
        if (paragraphs) {
            range.Start.Offset = 0;
            range.End.Offset = ParLength(range.End.Par);
        }
        const bool startInTable = IsTablePar(*this, range.Start.Par);
        const bool endInTable = IsTablePar(*this, range.End.Par);
        // A selection inside one cell stays as it is. One that crosses cells, or has one end
        // outside a table, is widened to whole rows at each end that lies in a table.
        if ((startInTable || endInTable) &&
            (startInTable != endInTable ||
             CellFirstPar(*this, range.Start.Par) != CellFirstPar(*this, range.End.Par))) {
            TDocRange row;
            if (startInTable) {
                GetRowRange(*this, range.Start.Par, row);
                range.Start = row.Start;
            }
            if (endInTable) {
                GetRowRange(*this, range.End.Par, row);
                range.End = row.End;
            }
        }
        return;
    }
    if (Caret.Par < 0 || Caret.Par >= Pars.Count) {
        ClearRange(range);
        return;
    }
    // The whole paragraph is also the fallback when the caret's line cannot be used: the paragraph
    // is not laid out, the line index is out of range, or the offset is not on that line.
    range = ParRange(*this, Caret.Par);
    if (paragraphs) return;
    const TPar& par = *Par(Caret.Par);
    if (!(par.Flags & kParLaidOut) || Caret.Line < 0 || Caret.Line >= par.LineCount()) return;
    const TLine& line = *par.LineAt(Caret.Line);
    // The offset just after the line is accepted too: a line with First 20 and Count 15 takes
    // carets from 20 to 35.
    if (Caret.Offset < line.First || Caret.Offset > line.First + line.Count) return;
    MakeDocPos(Caret.Par, line.First, range.Start);
    // The line may count more than the paragraph's Length: with that line and a Length of 34 the
    // range ends at 34, not 35.
    MakeDocPos(Caret.Par, std::min(line.First + line.Count, par.Length), range.End);
}

// ---- the find origin ----

void ClearSearchOrigin(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    v.SearchOrigin.Start.Par = v.SearchOrigin.End.Par = kNoSearchOrigin;
}

void RecordSearchOrigin(TDoc& doc) {
    TViewPreviewState& v = ViewPreviewState(doc);
    // Later calls in the same find sequence keep the first origin, until ClearSearchOrigin resets
    // it.
    if (v.SearchOrigin.Start.Par != kNoSearchOrigin) return;
    v.SearchOrigin.Start = v.SearchOrigin.End = doc.Caret;
}

}  // namespace vlx
