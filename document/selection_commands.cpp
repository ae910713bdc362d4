// "Select all", "Invert selection", "Show more selections", the visibility
// of the selection and the highlight slots.

#include "document/selection_commands.h"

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

namespace {

// A selected floating shape's rectangle in view pixels; empty when it is
// in line or not placed on a page.
TRect ShapeViewRect(const TShape& shape) {
    if (shape.Props.WrapType == kWrapInLine || !shape.Page) return TRect{};
    const TPoint origin = shape.Page->DocOrigin();
    return Shifted(shape.DeviceRect(), origin.X, origin.Y);
}

}  // namespace

void TDoc::ShowMoreSelections() {
    TStateFlag keepShapes(*this, kStateKeepSelectedShapes);
    PaginateToEnd();
    const TDocPos saved = Caret;
    const TRect view = ViewRect();
    const auto bringIntoView = [&](const TDocPos& start, const TRect* shape) {
        if (shape) {
            ScrollRectIntoView(*shape, 0, false);
        } else {
            TStateFlag intoView(*this, kStateScrollStoreOnly);
            PlaceCaret(start, kCaretNoDisplay);
            ScrollCaretIntoView(0);
        }
        StateFlags[kStateSpotlightUpdate] = 0;
        Repaint();
    };
    // Where a range starts: the view y of the top of the line that holds
    // its start.
    const auto topOf = [&](TDocPos pos) {
        PaginateToPos(pos, 0);
        const TPar& par = *Par(pos.Par);
        if (pos.Line < 0 || pos.Line >= par.LineCount() || !par.LineAt(pos.Line)->Box) return INT32_MAX;
        const TLine& line = *par.LineAt(pos.Line);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        return box.PointToDoc(0, box.DeviceInsets.Top + TwipsToPixelsY(line.Top)).Y;
    };
    const auto scrollDown = [&] {
        const TPoint before = Scroll;
        ScrollTo({Scroll.X, Scroll.Y + MulDiv(view.Height(), 90, 100)});
        return Scroll != before;
    };

    // 1. Visible and hidden ranges and shapes.
    std::vector<TDocRange> hidden;
    bool partly = false;
    for (const TDocRange& r : Selection->Ranges()) {
        if (IsCollapsedRange(r)) continue;
        if (!IsRangeVisible(r)) {
            hidden.push_back(r);
            continue;
        }
        TDocPos last = r.End;
        if (PrevCharPos(last) && !IsRangeVisible(TDocRange{last, r.End})) partly = true;
    }
    std::vector<TRect> hiddenShapes;
    bool shapeBelow = false;
    for (int32_t i = 0; i < SelectedShapes.Count; ++i) {
        const TRect rect = ShapeViewRect(*SelectedShapes.Item(i));
        if (rect.Width() <= 0 || rect.Height() <= 0) continue;
        if (!Meets(rect, view))
            hiddenShapes.push_back(rect);
        else if (rect.Bottom > view.Bottom)
            shapeBelow = true;
    }

    // 2. A visible range or shape that goes on below the window.
    if ((partly || shapeBelow) && scrollDown()) {
        PlaceCaret(saved, kCaretNoDisplay);
        return;
    }

    // 3. The hidden range or shape that starts nearest below the window,
    // else (the search wraps) the topmost one.
    const TDocRange* range = nullptr;
    const TRect* shape = nullptr;
    int32_t best = 0;
    for (int32_t pass = 0; pass < 2 && !range && !shape; ++pass) {
        for (const TDocRange& r : hidden) {
            const int32_t top = topOf(r.Start);
            if (pass == 0 && top < view.Bottom) continue;
            if ((!range && !shape) || top < best) {
                best = top;
                range = &r;
                shape = nullptr;
            }
        }
        for (const TRect& rect : hiddenShapes) {
            if (pass == 0 && rect.Top < view.Bottom) continue;
            if ((!range && !shape) || rect.Top < best) {
                best = rect.Top;
                shape = &rect;
                range = nullptr;
            }
        }
    }
    // Everything at least partly in view: the range whose start lies above
    // the window, the topmost first.
    if (!range && !shape && hidden.empty() && hiddenShapes.empty()) {
        for (const TDocRange& r : Selection->Ranges()) {
            if (IsCollapsedRange(r)) continue;
            TDocPos next = r.Start;
            ++next.Offset;
            if (IsRangeVisible(TDocRange{r.Start, next})) continue;
            const int32_t top = topOf(r.Start);
            if (top < view.Top && (!range || top < best)) {
                best = top;
                range = &r;
            }
        }
    }
    if (range || shape) bringIntoView(range ? range->Start : saved, shape);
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
