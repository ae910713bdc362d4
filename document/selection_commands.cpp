// "Select all", "Invert selection", "Show more selections", the visibility
// of the selection and the highlight slots.

#include "document/selection_commands.h"

#include <algorithm>
#include <utility>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/exception.h"

namespace vlx {

void TDoc::SelectAll() {
    const TDocRange story = CurrentStoryRange();
    if (story.Start.Par < 0 || story.End.Par >= Pars.Count) return;
    SelectRange(story.Start.Par, 0, 0, kParEndOffset, story.End.Par);
}

void TDoc::ComplementFragment(TCompoundFragment& fragment, const TDocRange& enclosing) const {
    CheckRange(enclosing, false);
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
        if (PosAfter(r.End, from)) from = r.End;
    }
    TDocRange tail;
    MakeRangeFromPositions(from, PosAfter(enclosing.End, from) ? enclosing.End : from, tail);
    gaps->Add(tail);

    for (int32_t i = gaps->Count() - 1; i >= 0; --i) {
        TDocRange& g = *gaps->GetRange(i);
        // No gap begins behind an end mark or ends at a paragraph's start.
        if (g.Start.Par < enclosing.End.Par && g.Start.Offset >= Par(g.Start.Par)->Length)
            MakeDocPos(g.Start.Par + 1, 0, g.Start);
        if (g.End.Offset == 0 && g.End.Par > enclosing.Start.Par) PosAtParEnd(g.End, g.End.Par - 1);
        if (PosBefore(g.End, g.Start)) g.End = g.Start;
        if (IsCollapsedRange(g) && gaps->Count() > 1) gaps->Delete(i);
    }
    fragment.Assign(*gaps);
    SplitRangesAtCells(fragment);
    NormalizeSelection(fragment);
}

void TDoc::InvertSelection() {
    const TDocRange story = CurrentStoryRange();
    if (story.Start.Par < 0 || story.End.Par >= Pars.Count) return;
    ComplementFragment(*Selection, story);
    SelectionChanged();
    RequestUiRefresh();
    Repaint();
}

void TDoc::ShowMoreSelections() {
    TStateFlag keepShapes(*this, kStateKeepSelectedShapes);
    PaginateToEnd();
    const TDocPos saved = Caret;
    // Until layout measures where ranges stand, a hidden range is brought
    // into view in text order: the first one after the caret, else the
    // first one of all.
    const TDocRange* choice = nullptr;
    for (const TDocRange& r : Selection->Ranges()) {
        if (IsCollapsedRange(r) || IsRangeVisible(r)) continue;
        if (!choice || (PosBefore(choice->Start, saved) && !PosBefore(r.Start, saved))) choice = &r;
    }
    if (!choice) return;
    const TDocRange target = *choice;
    {
        TStateFlag intoView(*this, kStateScrollStoreOnly);
        PlaceCaret(target.Start, kCaretNoDisplay);
        ScrollCaretIntoView(0);
    }
    StateFlags[kStateSpotlightUpdate] = 0;
    Repaint();
    PlaceCaret(saved, kCaretNoDisplay);
}

bool TDoc::AllSelectionsVisible() {
    if (!HasSelection()) return true;
    int32_t furthest = 0;
    for (const TDocRange& r : Selection->Ranges()) furthest = std::max(furthest, r.End.Par);
    PaginateToPar(furthest);
    for (const TDocRange& r : Selection->Ranges())
        if (!IsRangeVisible(r)) return false;
    return true;
}

bool TDoc::NoSelectionVisible() {
    if (!HasSelection()) return true;
    PaginateToEnd();
    for (const TDocRange& r : Selection->Ranges())
        if (IsRangeVisible(r)) return false;
    return true;
}

bool TDoc::SelectionSlotShown(int32_t slot) {
    bool shown = false;
    switch (slot) {
        case 0: return true;
        case 1: shown = RememberedRanges.Count > 0 && !State(kStateOffScreen) && !PrintPreview; break;
        case 2:
            shown = RememberedRangeMode == kRememberedRangeMode && !PrintPreview &&
                    SelectionSlots[1].Fragment->Count() != 1 && Selection->Count() == 1 && !SelectionPanelShowsDoc();
            break;
        case 3: shown = SelectionPanelShowsDoc(); break;
        default: throw Exception("There is no selection slot of that number.");
    }
    if (shown) SwapSelectionSlot(slot);
    return shown;
}

void TDoc::SwapSelectionSlot(int32_t slot) {
    if (slot < 1 || slot > 3) throw Exception("There is no selection slot of that number.");
    TSelectionSlot& s = SelectionSlots[slot - 1];
    if (slot == 2) {
        // Whether the slot is in is kept apart from its range: an empty
        // last range must swap back as well as any other.
        if (!s.SwappedIn) {
            // In: the remembered fragment without the range selected last.
            s.SwappedIn = true;
            s.Range = *Selection->GetRange(Selection->Count() - 1);
            TPooledFragment shown(CloneFragment(*s.Fragment));
            TPooledFragment last(FragmentFromRange(s.Range));
            shown->Subtract(*last);
            Selection->Assign(*shown);
        } else {
            // Out: the selection is that one range again.
            Selection->SetRange(0, 0, 0, 0);
            *Selection->GetRange(0) = s.Range;
            ClearRange(s.Range);
            s.SwappedIn = false;
        }
    } else {
        std::swap(s.Fragment, Selection);
    }
    StateFlags[kStateSlotSwapped] ^= 1;
}

}  // namespace vlx
