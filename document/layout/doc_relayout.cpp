// Keeping the laid-out pages current after edits: which page an edit must
// repaginate from, and re-laying an edited paragraph in place when its line
// structure stays the same (typing inside a line).

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/handles.h"

namespace vlx {

namespace {

// The laid-out page that holds the line, or none. A line's box is live
// while the line points to it (a released box detaches its lines).
TPage* PageOfLine(const TDoc& doc, const TLine* line) {
    TPage* page = PageOfLine(line);
    if (!page || page->Index < 0 || page->Index >= doc.PageCount() || doc.PageAt(page->Index) != page) return nullptr;
    return page;
}

// The page of the paragraph's first line. An edited paragraph keeps its
// old lines in their boxes (marked not laid out) until it is formatted
// again, so this answers for it too.
int32_t PageOfFirstLine(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    if (par.LineCount() == 0) return -1;
    const TPage* page = PageOfLine(doc, par.LineAt(0));
    return page ? page->Index : -1;
}

// For a main-text paragraph within the laid-out pages that has lost its
// lines: the page of the last placed line before it, where its text would
// follow. -1 when the paragraph lies beyond the pages built so far.
int32_t PageAfterEarlierText(const TDoc& doc, int32_t p) {
    if (doc.PageCount() == 0) return -1;
    const TLine* last = doc.PageAt(doc.PageCount() - 1)->LastLine(StoryBit(kStoryMain));
    const int32_t lastPlaced = last && last->Par ? last->Par->Index() : -1;
    if (!doc.PaginationComplete && p > lastPlaced) return -1;
    for (int32_t q = p - 1; q >= 0; --q) {
        const TPar& par = *doc.Par(q);
        if (par.LineCount() == 0) continue;
        if (const TPage* page = PageOfLine(doc, par.LineAt(par.LineCount() - 1))) return page->Index;
    }
    return 0;
}

// The header/footer text that holds paragraph i: the last block start in
// the story up to that paragraph. Read from the markers themselves, as an
// edit may be half done: rebuilding the field index now would resolve the
// runs under the undo step's feet.
TField* HeaderFooterOfPar(const TDoc& doc, int32_t i) {
    const int32_t first = doc.StoryFirstPar(kStoryHeaderFooter);
    for (int32_t p = i; p >= first && p >= 0; --p) {
        const TMemory& t = *doc.Par(p)->Text;
        TField* found = nullptr;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size <= 0) break;
            if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldStart)
                if (TField* field = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
                    field && field->Class == kFieldHeaderFooter)
                    found = field;
            at += size;
        }
        if (found) return found;
    }
    return nullptr;
}

// The first page whose header or footer is the header/footer text holding
// paragraph i; -1 when none.
int32_t PageOfHeaderFooterPar(const TDoc& doc, int32_t i) {
    const TField* block = HeaderFooterOfPar(doc, i);
    if (!block) return -1;
    for (int32_t k = 0; k < doc.PageCount(); ++k) {
        const TPage& page = *doc.PageAt(k);
        if (page.HeaderField == block || page.FooterField == block) return k;
    }
    return -1;
}

// All the paragraph's lines stand on one page: its note marks stay there
// however its text wraps, and their notes with them.
bool LinesOnOnePage(const TDoc& doc, const TPar& par) {
    const int32_t n = par.LineCount();
    const TPage* page = n > 0 ? PageOfLine(doc, par.LineAt(0)) : nullptr;
    return page && PageOfLine(doc, par.LineAt(n - 1)) == page;
}

// An edit of paragraph p, whose first line stands on the page, leaves the
// page before as it is: where that page ends was decided by what precedes
// p. So it is when no floating shape stands on either page and
// - p is main text, out of tables, and the page's main text starts with an
//   earlier paragraph (also out of tables), or
// - p is footnote text and the page before left no note text to this one:
//   the notes on this page were referenced here, and a reference whose
//   note did not start on its page would have left its note pending.
bool EditLeavesPageBefore(const TDoc& doc, int32_t page, int32_t p) {
    if (page <= 0 || page >= doc.PageCount()) return false;
    for (const int32_t k : {page - 1, page}) {
        const TPage& at = *doc.PageAt(k);
        if (at.Shapes.Count > 0 || at.DeferredShapes.Count > 0) return false;
    }
    const int32_t story = doc.StoryOfPar(p);
    if (story == kStoryFootnotes) return !doc.PageAt(page - 1)->NotesPending();
    if (story != kStoryMain || IsTablePar(doc, p)) return false;
    const TLine* first = doc.PageAt(page)->FirstLine(StoryBit(kStoryMain));
    if (!first || !first->Par || PageOfLine(doc, first) != doc.PageAt(page)) return false;
    const int32_t q = first->Par->Index();
    return q >= 0 && q < p && !IsTablePar(doc, q);
}

// Line flags that keep a paragraph from being re-laid in place: a section
// mark beside the line, a lone section break, a cut where a range ended.
constexpr uint32_t kNotUniformFlags = kLineSectionBreak | kLineBeforeSectionMark | kLineLoneSectionBreak | kLineCut;

}  // namespace

void TDoc::InvalidateFromPar(int32_t i) {
    if (i < 0 || i >= Pars.Count) return;
    ++InvalidationStamp;
    TPostActions& post = CurrentPostActions();
    // Text of another story may show above the main text it goes with (a
    // header, a text box): nothing is known to stay then.
    if (StoryOfPar(i) != kStoryMain)
        post.FirstChangedPar = TPostActions::kUnknownPar;
    else if (post.FirstChangedPar == TPostActions::kNone || (post.FirstChangedPar >= 0 && i < post.FirstChangedPar))
        post.FirstChangedPar = i;
    const bool headerFooter = StoryOfPar(i) == kStoryHeaderFooter;
    int32_t page = -1;
    bool pageBeforeKept = false;
    if (PageCount() == 0 || post.FirstPage == 0) {
        // Nothing is laid out, or pages are rebuilt from the start anyway.
    } else if (headerFooter) {
        page = PageOfHeaderFooterPar(*this, i);
    } else {
        // Text above that keeps with this paragraph moves with it.
        const int32_t story = StoryOfPar(i);
        int32_t p = std::clamp(NearestVisiblePar(i), 0, Pars.Count - 1);
        const int32_t first = StoryFirstPar(story);
        // A chain of such paragraphs longer than a page is broken anyway, so
        // the walk stops on the page before the paragraph's own: formatting
        // a long run of headings stays linear.
        const int32_t own = PageOfFirstLine(*this, p);
        for (int32_t steps = 1; p > first && StoryOfPar(p - 1) == story && Par(p - 1)->Format.KeepWithNext; ++steps) {
            --p;
            if (own > 0 && steps % 64 == 0) {
                const int32_t at = PageOfFirstLine(*this, p);
                if (at >= 0 && at < own - 1) break;
            }
        }
        // A table row is laid out whole, after the row above it.
        if (IsTablePar(*this, p)) {
            int32_t end = RowEndPar(*this, p);
            const int32_t rowFirst = RowFirstPar(*this, p);
            if (rowFirst > 0 && IsTablePar(*this, rowFirst - 1)) end = rowFirst - 1;
            if (end >= 0 && end < Pars.Count && PageOfFirstLine(*this, end) >= 0)
                p = end;
            else
                p = std::clamp(end == rowFirst - 1 ? RowFirstPar(*this, end) : rowFirst, 0, Pars.Count - 1);
        }
        page = PageOfFirstLine(*this, p);
        if (page < 0 && story == kStoryMain) page = PageAfterEarlierText(*this, p);
        pageBeforeKept = EditLeavesPageBefore(*this, page, p);
    }
    if (page >= 0) {
        // Else the paragraph may move back onto the page before.
        if (page > 0 && !pageBeforeKept) --page;
        if (post.FirstPage == TPostActions::kNone || post.FirstPage > page) {
            // Note text carried over from the page before continues here.
            while (!pageBeforeKept && page > 0 && PageAt(page - 1)->NotesPending()) --page;
            post.FirstPage = page;
        }
    }
    ClearRange(post.RepaintRange);
    if (CurrentOperation) {
        StateFlags[kStateAutoFieldsStale] = 1;
        if (headerFooter) StateFlags[kStateHeaderFooterFieldsStale] = 1;
    }
}

bool TDoc::LinesUniform(int32_t i) const {
    if (i < 0 || i >= Pars.Count) return false;
    const TPar& par = *Par(i);
    const int32_t n = par.LineCount();
    if (n == 0) return false;
    const int32_t width = par.LineAt(0)->Right;
    for (int32_t k = 0; k < n; ++k) {
        const TLine& line = *par.LineAt(k);
        if (line.Right != width || (line.Flags & kNotUniformFlags)) return false;
    }
    return true;
}

void TDoc::RelayoutParInPlace(int32_t i) {
    if (i < 0 || i >= Pars.Count) return;
    TPostActions& post = CurrentPostActions();
    if (post.FirstPage != TPostActions::kNone) {
        InvalidateFromPar(i);
        return;
    }
    TPar& par = *Par(i);
    const bool placed = par.LineCount() > 0 && PageOfLine(*this, par.LineAt(0));
    const TDocRange saved = post.RepaintRange;
    InvalidateFromPar(i);
    // The paragraph keeps its old lines in their places until the edit is
    // complete; then FinishRelayoutInPlace tries to lay it out in place.
    if (placed && IsCollapsedRange(saved) && &post == PostActions.get() && StoryOfPar(i) != kStoryHeaderFooter) {
        InPlacePar = i;
        InPlaceLast = i;
        InPlaceStamp = InvalidationStamp;
        return;
    }
    par.Reformat(false, 0);
}

void TDoc::RelayoutParsInPlace(const std::vector<int32_t>& pars) {
    if (pars.empty()) return;
    const auto [low, high] = std::minmax_element(pars.begin(), pars.end());
    const int32_t first = *low;
    const int32_t last = *high;
    if (first < 0 || last >= Pars.Count) return;
    TPostActions& post = CurrentPostActions();
    const bool placed = Par(first)->LineCount() > 0 && PageOfLine(*this, Par(first)->LineAt(0));
    const bool alone = post.FirstPage == TPostActions::kNone && IsCollapsedRange(post.RepaintRange);
    for (const int32_t i : pars) InvalidateFromPar(i);
    // Main text only: a note's or a header's paragraphs move with what
    // refers to them.
    if (alone && placed && &post == PostActions.get() && StoryOfPar(first) == kStoryMain &&
        StoryOfPar(last) == kStoryMain) {
        InPlacePar = first;
        InPlaceLast = last;
        InPlaceStamp = InvalidationStamp;
    }
}

bool TDoc::NoteRelabelledInPlace(int32_t i) {
    if (InPlacePar < 0 || InPlaceStamp != InvalidationStamp || i < InPlacePar || StoryOfPar(i) != kStoryMain)
        return false;
    InPlaceLast = std::max(InPlaceLast, i);
    return true;
}

namespace {

// Lays paragraph i out again in its old lines' places when they come out as
// many and as tall as before (typing inside a line): each new line takes its
// predecessor's place and no page moves. False, with the paragraph's
// layout dropped, otherwise.
bool RelayoutInPlace(TDoc& doc, int32_t i) {
    TPar& par = *doc.Par(i);
    if (par.LineCount() == 0 || !PageOfLine(doc, par.LineAt(0))) {
        par.Reformat(false, 0);
        return false;
    }
    bool inPlace = !(par.Flags & (kParFlowsAround | kParHasDropCap)) && !par.HasHardBreak(false) &&
                   doc.LinesUniform(i) && (!par.HasNoteNumberChar() || LinesOnOnePage(doc, par));
    const int32_t n = par.LineCount();
    std::vector<TPaginatedLineInfo> places;
    if (inPlace) {
        places.reserve(size_t(n));
        for (int32_t k = 0; k < n; ++k) {
            const TLine& line = *par.LineAt(k);
            if (line.Flags & kLineFitsPage) inPlace = false;
            places.emplace_back(line);
        }
    }
    if (inPlace) {
        const auto* box = static_cast<const TBox*>(par.LineAt(0)->Box);
        int32_t right = par.Format.RightIndent;
        if (doc.ViewMode != kViewPrintLayout && right < 0) right = 0;
        if (!(par.Flags & kParRunsResolved)) par.ResolveRuns();
        // Formatting gives the old lines back, which empties their slots in
        // the boxes; the new ones fill the same slots.
        par.FormatLines(0, box->TextWidth(i) - right, nullptr);
        inPlace = par.LineCount() == n;
        for (int32_t k = 0; inPlace && k < n; ++k) {
            const TLine& line = *par.LineAt(k);
            inPlace = line.Height == places[size_t(k)].Height && !(line.Flags & (kLineFitsPage | kNotUniformFlags));
        }
    }
    if (!inPlace) {
        par.Reformat(false, 0);
        return false;
    }
    for (int32_t k = 0; k < n; ++k) {
        TLine& line = *par.LineAt(k);
        places[size_t(k)].Restore(line);
        auto* into = static_cast<TBox*>(line.Box);
        if (into && line.BoxIndex >= 0 && line.BoxIndex < into->Lines.Count)
            into->Lines.SetItem(line.BoxIndex, &line);
        else
            line.Box = nullptr;
    }
    par.Flags |= kParLaidOut;
    if (par.Label()) par.Label()->CachedIndex = i;
    // A cell box knows the range of its cell's text.
    for (TBox* up = static_cast<TBox*>(par.LineAt(0)->Box); up; up = up->Parent)
        if (up->Kind == kKindCellBox) {
            auto* cell = static_cast<TCellBox*>(up);
            TDocRange range = cell->Range;
            GetCellRange(doc, i, range);
            cell->Range = range;
            if (cell->Row) {
                TDocRange row = cell->RowRange;
                GetRowRange(doc, i, row);
                cell->RowRange = row;
            }
            break;
        }
    return true;
}

// The last main-text paragraph with a line on the pages built so far; -1
// when none.
int32_t LastPlacedPar(const TDoc& doc) {
    for (int32_t k = doc.PageCount() - 1; k >= 0; --k)
        if (const TLine* last = doc.PageAt(k)->LastLine(StoryBit(kStoryMain)); last && last->Par)
            return last->Par->Index();
    return -1;
}

}  // namespace

void TDoc::FinishRelayoutInPlace() {
    const int32_t first = InPlacePar;
    TPostActions& post = *PostActions;
    if (first < 0 || first >= Pars.Count || InPlaceStamp != InvalidationStamp ||
        post.FirstPage == TPostActions::kNone) {
        InPlacePar = -1;
        return;
    }
    // Labels the edit changed are built first: numbering notes the
    // paragraphs it relabels, keeping their lines in place.
    if (ListLabelsStale) RenumberLists();
    const int32_t until = std::min(InPlaceLast, Pars.Count - 1);
    InPlacePar = -1;
    if (first == until) {
        const TPar& par = *Par(first);
        if (par.LineCount() == 0 || !PageOfLine(*this, par.LineAt(0))) return;
        if (!RelayoutInPlace(*this, first)) return;
        post.RepaintRange = TDocRange{TDocPos{first, 0, 0, 0}, TDocPos{first, par.Length, 0, 0}};
        post.FirstPage = TPostActions::kNone;
        return;
    }
    // Several paragraphs: those beyond the pages built so far are laid out
    // when their pages are built (so are the lines of the last one that do
    // not fit on them); any that cannot be re-laid in place has the pages
    // built again from the first change, as without this.
    const int32_t placed = std::min(until, LastPlacedPar(*this));
    for (int32_t i = first; i <= placed; ++i) {
        TPar& par = *Par(i);
        if (par.Flags & kParLaidOut) continue;
        if (!RelayoutInPlace(*this, i)) return;
    }
    post.FirstPage = TPostActions::kNone;
}

}  // namespace vlx
