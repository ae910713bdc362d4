// "Select all", "Invert selection" and the visibility of the selection.

#include "editing/selection_commands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/exception.h"
#include "foundation/numeric.h"

namespace vlx {

void SelectAll(TDoc& doc) {
    const TDocRange story = CurrentStoryRange(doc);
    // A story range that does not fit the paragraph list leaves the selection as it was.
    if (story.Start.Par < 0 || story.End.Par >= doc.Pars.Count) return;
    doc.SelectRange(story.Start.Par, 0, 0, kParEndOffset, story.End.Par);
}

// Sweeps the ranges in text order, with from marking the end of what is covered so far: each range
// closes a gap at its start, and the tail closes the last one. With an enclosing range of offsets
// 0 to 20 in one paragraph and ranges 5-8 and 12-15, the gaps are 0-5, 8-12 and 15-20.
void ComplementFragment(const TDoc& doc, TCompoundFragment& fragment, const TDocRange& enclosing) {
    doc.CheckRange(enclosing, false);
    // Only what lies inside the enclosing range counts.
    TPooledFragment inside(CloneFragment(fragment));
    inside->Normalize();
    TPooledFragment gaps(AcquireFragment());
    gaps->SetCount(0);
    TDocPos from = enclosing.Start;
    for (const TDocRange& r : inside->Ranges()) {
        if (!PosBefore(r.Start, r.End) || !PosBefore(r.Start, enclosing.End) || !PosAfter(r.End, enclosing.Start))
            continue;
        TDocRange gap;
        MakeRangeFromPositions(from, PosAfter(r.Start, from) ? r.Start : from, gap);
        gaps->Add(gap);
        // Moves only forward, so a range ending inside covered text cannot reopen it.
        if (PosAfter(r.End, from)) from = r.End;
    }
    TDocRange tail;
    MakeRangeFromPositions(from, PosAfter(enclosing.End, from) ? enclosing.End : from, tail);
    gaps->Add(tail);

    // Runs backwards because Delete shifts the later indexes.
    for (int32_t i = gaps->Count() - 1; i >= 0; --i) {
        TDocRange& g = *gaps->GetRange(i);
        // No gap begins behind an end mark or ends at a paragraph's start.
        if (g.Start.Par < enclosing.End.Par && g.Start.Offset >= doc.Par(g.Start.Par)->Length)
            MakeDocPos(g.Start.Par + 1, 0, g.Start);
        if (g.End.Offset == 0 && g.End.Par > enclosing.Start.Par) PosAtParEnd(doc, g.End, g.End.Par - 1);
        // The two moves can cross: a gap holding just the end mark of paragraph 2 now starts in
        // paragraph 3 and ends in 2, so it is collapsed here.
        if (PosBefore(g.End, g.Start)) g.End = g.Start;
        // The last gap stays even when collapsed, so the result has at least one range when
        // everything was covered.
        if (IsCollapsedRange(g) && gaps->Count() > 1) gaps->Delete(i);
    }
    fragment.Assign(*gaps);
    doc.SplitRangesAtCells(fragment);
    doc.NormalizeSelection(fragment);
}

void InvertSelection(TDoc& doc) {
    const TDocRange story = CurrentStoryRange(doc);
    if (story.Start.Par < 0 || story.End.Par >= doc.Pars.Count) return;
    // Rewrites the selection in place, hence the notifications afterwards.
    ComplementFragment(doc, *doc.Selection, story);
    doc.SelectionChanged();
    doc.RequestUiRefresh();
    doc.Repaint();
}

bool AllSelectionsVisible(TDoc& doc) {
    if (!doc.HasSelection()) return true;
    // The ranges are searched for the furthest end so that pagination reaches all of them before
    // visibility is asked.
    int32_t furthest = 0;
    for (const TDocRange& r : doc.Selection->Ranges()) furthest = std::max(furthest, r.End.Par);
    doc.PaginateToPar(furthest);
    for (const TDocRange& r : doc.Selection->Ranges())
        if (!doc.IsRangeVisible(r)) return false;
    return true;
}

bool NoSelectionVisible(TDoc& doc) {
    if (!doc.HasSelection()) return true;
    doc.PaginateToEnd();
    for (const TDocRange& r : doc.Selection->Ranges())
        if (doc.IsRangeVisible(r)) return false;
    return true;
}

}  // namespace vlx
