// Filling a text box with the lines of a paragraph range: the space before
// and after each paragraph, formatting around the drop caps of the box,
// placing each line at the box's running height while the box can grow,
// widow and orphan control, keep lines together, page, column and section
// breaks, line numbers and the footnotes referenced by the lines. The
// callers (pagination) decide about backtracking from the result bits.

#include "document/layout/box_fill.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/layout/paragraph_spacing.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/value_scope.h"

namespace vlx {

namespace {

// A page's note text that waits for room is forced to start in the
// footnote box beside the first line of its page, as that line was.
thread_local bool gForceNoteStart = false;

// No further floating shape joins a page (TShapePlacementHold).
thread_local bool gHoldShapes = false;

// A draft view moves a shape down below the page's shapes it overlaps at
// most this often.
constexpr int32_t kMaxDraftMoves = 64;

// Moves [lo, hi) into [0, extent): right (down) until lo is 0 but no
// further than hi reaching the extent, or left (up) until hi is at the
// extent but no further than lo reaching 0.
int64_t ClampShift(int64_t lo, int64_t hi, int64_t extent) {
    if (lo < 0) return std::max<int64_t>(0, std::min(-lo, extent - hi));
    if (hi > extent) return -std::max<int64_t>(0, std::min(hi - extent, lo));
    return 0;
}

bool Before(const TDocPos& a, const TDocPos& b) { return a.Par < b.Par || (a.Par == b.Par && a.Offset < b.Offset); }

// The last line of the box's list that is still there; none when empty.
TLine* LastBoxLine(const TBox& box) {
    for (int32_t i = box.Lines.Count - 1; i >= 0; --i)
        if (TLine* line = box.LineAt(i)) return line;
    return nullptr;
}

// The page's shapes by address, each with its place in the page's list, so
// that a cell finds its few anchored shapes among the hundreds a page may
// hold. The index of the list seen last serves again while the list's items
// are the same: they are compared whole, which costs far less than a look
// at each shape, and needs no word from the many places that edit a page's
// shapes.
using TShapePlaces = std::vector<std::pair<intptr_t, int32_t>>;
const TShapePlaces& PlacesOfShapes(const TList& shapes) {
    thread_local std::vector<intptr_t> seen;
    thread_local TShapePlaces places;
    const std::span<const intptr_t> items(shapes.Items, size_t(std::max(shapes.Count, 0)));
    if (items.size() == seen.size() &&
        (items.empty() || std::memcmp(items.data(), seen.data(), items.size_bytes()) == 0))
        return places;
    seen.assign(items.begin(), items.end());
    places.clear();
    for (size_t k = 0; k < items.size(); ++k) places.emplace_back(items[k], int32_t(k));
    std::sort(places.begin(), places.end());
    return places;
}

// The shape is in the page's list: a look through a short list, else the
// index of the list (a row of cells may place a shape in each).
bool HoldsShape(const TList& shapes, const TShape* shape) {
    if (shapes.Count <= 16) return shapes.IndexOf(shape) >= 0;
    const TShapePlaces& index = PlacesOfShapes(shapes);
    const auto item = reinterpret_cast<intptr_t>(shape);
    const auto at = std::lower_bound(index.begin(), index.end(), std::pair<intptr_t, int32_t>(item, INT32_MIN));
    return at != index.end() && at->first == item;
}

}  // namespace

TRect ShapeRectOnPage(const TShape& shape, const TPage& page) {
    if (!shape.PlacedAgainst) return shape.Rect;
    const TPoint at = shape.PlacedAgainst->OffsetToAncestor({0, 0}, &page);
    return Shifted(shape.Rect, at.X, at.Y);
}

TShapePlacementHold::TShapePlacementHold() : Was(gHoldShapes) { gHoldShapes = true; }
TShapePlacementHold::~TShapePlacementHold() { gHoldShapes = Was; }

// ---- one call ----

TBoxFiller::TBoxFiller(TBox& box, TDocRange& range)
    : Box(box),
      Doc(*box.Doc),
      Page(box.Page && box.Page->Kind == kKindPage ? static_cast<TPage*>(box.Page) : nullptr),
      Range(range),
      Given(range) {}

TBoxFiller::~TBoxFiller() {
    // Nothing of a call outlives it: every snapshot it pushed goes.
    if (Page)
        while (Page->Snapshots.size() > SnapshotDepth) Page->PopSnapshot();
}

uint8_t TBoxFiller::Run() {
    if (Page) SnapshotDepth = Page->Snapshots.size();
    Draft = Doc.ViewMode != kViewPrintLayout;
    HeaderFooter = Box.Story == kStoryHeaderFooter;
    // The end-of-row mark and covered cells always take their lines.
    if (const TBox* cell = Box.EnclosingCell())
        InRowEndOrCoveredCell = (cell->Flags & (kBoxRowEnd | kBoxCoveredCell)) != 0;
    Balancing = Doc.LineLayout.BalancingColumns != 0;
    if (Box.IsAtTopOfPage() || (gForceNoteStart && Box.Story == kStoryFootnotes && Box.IsEmpty()))
        Flags |= kFillTopOfPage;
    const int32_t lastPar = std::clamp(Range.End.Par, 0, Doc.Pars.Count - 1);
    Width = Box.TextWidth(lastPar);
    if (Range.Start.Par >= 0 && Range.Start.Par < Doc.Pars.Count && IsTablePar(Doc, Range.Start.Par)) {
        Flags |= kFillInCell;
        CellPar = Range.Start.Par;
    }
    Numbering = NumberingApplies();

    // Shapes placed in a cell that reach below the box make it grow.
    if (Page && Page->Shapes.Count > 0) Exclusions();
    // At the top of the page the text goes in even when the box cannot
    // grow that far (the shape then reaches out of the cell): growing past
    // the page by force would leave the row no page at all.
    if (ShapeBottom > InnerHeight()) {
        const bool atTop = (Flags & kFillTopOfPage) != 0;
        if (!Grow(ShapeBottom - InnerHeight(), false) && !HeaderFooter && !atTop) Flags |= kFillStop;
    }

    while (!(Flags & kFillStop) && Before(Range.Start, Range.End) && Range.Start.Par >= 0 &&
           Range.Start.Par < Doc.Pars.Count) {
        const TDocPos at = Range.Start;
        LayOutPar();
        // Each round places something or ends the call.
        if (!Before(at, Range.Start)) Flags |= kFillStop;
    }

    uint8_t result = Result;
    // A placed shape asks for the page again: nothing of the call counts.
    if (result & kLayoutShapeRestart) return uint8_t(result | kLayoutNothing);
    if (!Before(Given.Start, Range.Start) && !Before(Range.Start, Given.Start))
        result |= kLayoutNothing;
    else
        result |= Before(Range.Start, Range.End) ? kLayoutPart : kLayoutAll;
    return result;
}

bool TBoxFiller::NumberingApplies() {
    if (Draft || Box.Story != kStoryMain) return false;
    const TSection* section = Doc.SectionOfPar(std::clamp(Range.Start.Par, 0, Doc.Pars.Count - 1));
    return section && section->PageParams[kLineNumberStep] > 0;
}

bool TBoxFiller::Grow(int32_t amount, bool force) {
    if (amount <= 0) return true;
    if (!Box.Parent) return false;
    int32_t granted = 0;
    return Box.Parent->GrowChild(Box, amount, force, granted);
}

int32_t TBoxFiller::InnerHeight() const { return Box.Height() - Box.Insets.Top - Box.Insets.Bottom; }

void TBoxFiller::PushSnapshot(TBoxSnapshot*& slot) {
    if (!Page || slot) return;
    Page->PushSnapshot();
    slot = Page->TopSnapshot();
}

void TBoxFiller::DropSnapshot(TBoxSnapshot*& slot) {
    if (!Page || !slot) return;
    Page->DropSnapshot(slot);
    slot = nullptr;
}

void TBoxFiller::RestoreSnapshot(TBoxSnapshot*& slot) {
    if (!Page || !slot) return;
    // Newer snapshots of the call go first, so that the slot's is the top one.
    while (Page->Snapshots.size() > SnapshotDepth && Page->TopSnapshot() != slot) Page->PopSnapshot();
    if (Page->TopSnapshot() == slot) {
        Page->RestoreSnapshot();
        Page->PopSnapshot();
    }
    slot = nullptr;
}

// ---- one paragraph ----

void TBoxFiller::LayOutPar() {
    const int32_t p = Range.Start.Par;
    TPar& par = *Doc.Par(p);
    const bool atParStart = Range.Start.Offset <= 0;

    // 1. A page break before the paragraph ends the page first.
    if (!Draft && Box.Story == kStoryMain && atParStart && par.Format.PageBreakBefore &&
        p > Doc.StoryFirstPar(kStoryMain) && Page && Page->FirstLine(StoryBit(kStoryMain)) &&
        !(Flags & kFillInCell && Box.Lines.Count == 0 && PageLinesWithinRow(p))) {
        Result |= kLayoutPageBreak;
        Flags |= kFillStop;
        return;
    }

    // 3. The line width and the runs.
    int32_t right = par.Format.RightIndent;
    if (Draft && right < 0) right = 0;
    LineWidth = Width - right;
    if (!(par.Flags & kParRunsResolved)) par.ResolveRuns();

    // 4. Spacing, when the range starts at the paragraph's start.
    int32_t before = par.LayoutSpaceBefore;
    int32_t after = par.LayoutSpaceAfter;
    if (atParStart) ResolveSpacing(p, before, after);

    // 5. A range that ends inside the paragraph cuts its line there.
    const bool cut = Range.End.Par == p && Range.End.Offset < par.Length - 1;
    const TValueScope<const TPar*> cutPar(Doc.LineLayout.CutPar, cut ? &par : nullptr);
    const TValueScope<int32_t> cutOffset(Doc.LineLayout.CutOffset, cut ? Range.End.Offset : 0);

    // 6. Formatting.
    bool formatted = false;
    const bool dropCap = (par.Flags & kParHasDropCap) != 0;
    if (before != par.LayoutSpaceBefore || after != par.LayoutSpaceAfter || !(par.Flags & kParLaidOut) ||
        par.LineCount() == 0 || (dropCap && atParStart)) {
        par.LayoutSpaceBefore = int16_t(std::clamp(before, 0, 0x7FFF));
        par.LayoutSpaceAfter = int16_t(std::clamp(after, 0, 0x7FFF));
        // The note marks of a paragraph that starts here are numbered
        // first, so that its lines are filled once, with the numbers'
        // widths (a new mark has none yet).
        if (Page && atParStart) {
            int32_t footnote = Page->NextFootnote;
            int32_t endnote = Page->NextEndnote;
            par.NumberNoteMarks(0, footnote, endnote);
        }
        FormatPar(par, 0);
        if (par.LineCount() > 0 && Page && (par.LineAt(0)->LastFootnoteMark() || par.LineAt(0)->LastEndnoteMark())) {
            int32_t footnote = Page->NextFootnote;
            int32_t endnote = Page->NextEndnote;
            if (par.NumberNoteMarks(0, footnote, endnote)) FormatPar(par, 0);
        }
        if (dropCap && par.LineCount() > 0 && (par.LineAt(0)->Flags & kLineDropCap)) {
            if (!MakeDropCapBox(par)) {
                Flags |= kFillStop;
                return;
            }
        }
        par.Flags |= kParLaidOut;
        formatted = true;
        Flags |= kFillFormatted;
    }
    const int32_t n = par.LineCount();
    if (n == 0) {
        // Nothing to place: the paragraph is passed over.
        MakeParStartPos(p + 1, Range.Start);
        return;
    }

    // 7. A list label knows its paragraph.
    if (par.Label()) par.Label()->CachedIndex = p;

    // 8. The first line to place.
    const bool hasDropLine = (par.LineAt(0)->Flags & kLineDropCap) != 0;
    int32_t first = hasDropLine ? 1 : 0;
    while (first < n && par.LineAt(first)->First < Range.Start.Offset) ++first;
    if (first >= n) {
        // No line starts in the range: the paragraph is done.
        MakeParStartPos(p + 1, Range.Start);
        return;
    }

    // 9. Lines formatted earlier are checked before they are placed.
    RefreshLines(par, first, formatted);
    const int32_t count = par.LineCount();
    if (count == 0 || first >= count) {
        MakeParStartPos(p + 1, Range.Start);
        return;
    }

    // 10. The last line to place.
    int32_t last = count - 1;
    if (Range.End.Par == p) {
        for (int32_t i = first; i < count; ++i) {
            const TLine& line = *par.LineAt(i);
            if (line.First + line.Count >= Range.End.Offset) {
                last = i;
                break;
            }
        }
    }

    PlaceLines(par, p, hasDropLine ? 0 : first, first, last);
}

void TBoxFiller::ResolveSpacing(int32_t p, int32_t& before, int32_t& after) {
    TSpacingPlace place;
    place.Draft = Draft;
    place.InCell = (Flags & kFillInCell) != 0;
    place.FollowsTable = !place.InCell && Box.FollowsTable();
    if (const TLine* above = LastBoxLine(Box)) {
        place.BoxHasLines = true;
        place.AboveSpaceAfter = above->Par ? above->Par->LayoutSpaceAfter : 0;
    }
    place.PageTop = !Draft && (Flags & kFillTopOfPage) && !place.InCell && Box.Story == kStoryMain;
    ResolveParSpacing(Doc, p, &place, before, after);
}

TWrapContext* TBoxFiller::Exclusions() {
    if (!WrapGathered) {
        WrapGathered = true;
        TWrapContext gathered;
        AddShapeExclusions(gathered);
        // Drop caps of the box push the text beside them.
        for (int32_t i = 0; i < Box.ChildCount(); ++i) {
            const TBox& child = *Box.Child(i);
            if (child.Flags & kBoxDropCap) gathered.Exclusions.push_back(InnerRect(child.Bounds));
        }
        // Most boxes, a table's cells among them, have nothing to keep
        // clear of: a context is kept only for those that have.
        if (!gathered.Exclusions.empty()) Wrap = std::make_unique<TWrapContext>(std::move(gathered));
    }
    if (!Wrap) return nullptr;
    Wrap->Y = Box.ContentHeight;
    return Wrap->Exclusions.empty() ? nullptr : Wrap.get();
}

void TBoxFiller::AddShapeExclusions(TWrapContext& wrap) {
    if (!Page || Page->Shapes.Count == 0 || (Box.Story != kStoryMain && Box.Story != kStoryHeaderFooter)) return;
    // The story boxes above this one take their current places first.
    TBox* container = Box.Story == kStoryMain ? Box.ColumnBox() : Box.StoryContainer();
    if (container) container->StackStoryChildren();
    const bool inCell = (Flags & kFillInCell) != 0;
    if (inCell && !CellRangeFound) {
        GetCellRange(Doc, CellPar, CellRange);
        CellRangeFound = true;
    }
    // A cell's text keeps clear only of the shapes anchored in the cell: a
    // cell without any needs no look at the page's shapes (a page may hold
    // a thousand of them and a table a thousand cells).
    if (inCell && !CellAnchorsShapes()) return;
    // The paragraphs of a cell, when they are few, are told by pointer: an
    // anchor's index costs more than a look at a handful of pointers.
    std::array<const TPar*, 8> cellPars{};
    int32_t cellParCount = -1;
    if (inCell && CellRange.Start.Par >= 0 && CellRange.End.Par < Doc.Pars.Count &&
        CellRange.End.Par - CellRange.Start.Par < int32_t(cellPars.size())) {
        cellParCount = 0;
        for (int32_t p = CellRange.Start.Par; p <= CellRange.End.Par; ++p)
            cellPars[size_t(cellParCount++)] = Doc.Par(p);
    }
    // The places on the page of the shapes the runs of those paragraphs
    // anchor: a covered cell of a merge asks this of a page that may hold
    // hundreds of shapes, and a row as many cells. (Kept between calls.)
    thread_local std::vector<int32_t> places;
    places.clear();
    if (cellParCount >= 0) {
        CellShapePlaces(std::span<const TPar* const>(cellPars.data(), size_t(cellParCount)), places);
        if (places.empty()) return;
    }
    const TPoint origin = Box.OffsetToAncestor({0, 0}, Page);
    const TList& shapes = Page->Shapes;
    const int32_t visits = cellParCount >= 0 ? int32_t(places.size()) : shapes.Count;
    for (int32_t v = 0; v < visits; ++v) {
        const int32_t k = cellParCount >= 0 ? places[size_t(v)] : v;
        auto* shape = shapes.ItemAs<TShape>(k);
        if (!shape || !shape->AnchorPar) continue;
        bool ofCell = false;
        int32_t anchor = -1;  // found only outside cells told by pointer
        if (cellParCount >= 0) {
            ofCell = std::find(cellPars.begin(), cellPars.begin() + cellParCount, shape->AnchorPar) !=
                     cellPars.begin() + cellParCount;
            if (!ofCell) continue;
        } else {
            anchor = shape->AnchorPar->Index();
            if (anchor < 0) continue;
            ofCell = inCell && anchor >= CellRange.Start.Par && anchor <= CellRange.End.Par;
        }
        // Shapes of the cell stand relative to the box that holds its text
        // (the box made again after a restart takes them over).
        if (ofCell) shape->PlacedAgainst = &Box;
        if (shape->WrapType() == kWrapNone || shape->WrapType() == kWrapInLine) continue;
        if (inCell && !ofCell) continue;
        if (!inCell && IsTablePar(Doc, anchor)) continue;
        AddShapeArea(wrap, *shape, origin);
    }
}

void TBoxFiller::CellShapePlaces(std::span<const TPar* const> pars, std::vector<int32_t>& places) const {
    thread_local std::vector<intptr_t> anchored;
    anchored.clear();
    for (const TPar* par : pars)
        if (const TParExtras* extras = par->ExtrasIfAny())
            anchored.insert(anchored.end(), extras->AnchoredShapes.begin(), extras->AnchoredShapes.end());
    if (anchored.empty()) return;
    // (Most cells anchor one shape: nothing to sort.)
    if (anchored.size() > 1) {
        std::sort(anchored.begin(), anchored.end());
        anchored.erase(std::unique(anchored.begin(), anchored.end()), anchored.end());
    }
    const TShapePlaces& index = PlacesOfShapes(Page->Shapes);
    for (const intptr_t item : anchored) {
        auto at = std::lower_bound(index.begin(), index.end(), std::pair<intptr_t, int32_t>(item, INT32_MIN));
        for (; at != index.end() && at->first == item; ++at) places.push_back(at->second);
    }
    if (places.size() > 1) std::sort(places.begin(), places.end());
}

void TBoxFiller::AddShapeArea(TWrapContext& wrap, TShape& shape, TPoint origin) {
    const TRect area{0, 0, Box.Width(), INT32_MAX};
    TRect rect;
    TRect bounds;
    if (Flags & kFillInCell) {
        rect = shape.Rect;
        bounds = shape.WrapBounds();
        ShapeBottom = std::max(ShapeBottom, rect.Bottom - Box.Insets.Top);
    } else {
        const TRect onPage = ShapeRectOnPage(shape, *Page);
        const TPoint at = shape.PlacedAgainst ? shape.PlacedAgainst->OffsetToAncestor({0, 0}, Page) : TPoint{};
        rect = Shifted(onPage, -int64_t(origin.X), -int64_t(origin.Y));
        bounds = Shifted(shape.WrapBounds(), int64_t(at.X) - origin.X, int64_t(at.Y) - origin.Y);
    }
    const int32_t kind = shape.WrapType();
    if ((kind == kWrapTight || kind == kWrapThrough) && shape.Props.HasWrapPolygon()) {
        // The polygon's rectangles come in units of 8 twips from the
        // shape's top-left (rounded, so they may pass its bounds a
        // little): each that meets the box keeps the text clear.
        for (const TRect& r : shape.WrapRects()) {
            const TRect clear = shape.ExclusionRect(WrapRectToTwips(r, rect), Box);
            if (Meets(clear, area)) wrap.Exclusions.push_back(InnerRect(clear));
        }
    } else {
        if (!Meets(shape.ExclusionRect(bounds, Box), area)) return;
        wrap.Exclusions.push_back(InnerRect(shape.ExclusionRect(rect, Box)));
    }
}

bool TBoxFiller::CellAnchorsShapes() const {
    const int32_t last = std::min(CellRange.End.Par, Doc.Pars.Count - 1);
    for (int32_t p = std::max(CellRange.Start.Par, 0); p <= last; ++p) {
        TPar& par = *Doc.Par(p);
        // The runs record the paragraph's anchors; the cell is laid out from
        // them anyway.
        if (!(par.Flags & kParRunsResolved)) par.ResolveRuns();
        if (par.Flags & (kParHasFloatingShapes | kParHasInlineObject | kParHasHorizontalRule)) return true;
    }
    return false;
}

TRect TBoxFiller::InnerRect(const TRect& r) const {
    return Shifted(r, -int64_t(Box.Insets.Left), -int64_t(Box.Insets.Top));
}

bool TBoxFiller::PlaceAnchoredShapes(TPar& par, const TLine& line, bool lastLine) {
    if (!Page || gHoldShapes || !(par.Flags & kParHasFloatingShapes)) return false;
    if (Box.Story != kStoryMain && Box.Story != kStoryHeaderFooter) return false;
    const TList& anchored = par.Extra().AnchoredShapes;
    bool placed = false;
    for (int32_t k = 0; k < anchored.Count; ++k) {
        auto* shape = anchored.ItemAs<TShape>(k);
        if (!shape || shape->AnchorPar != &par || shape->Props.WrapType == kWrapInLine) continue;
        const int32_t at = shape->AnchorOffset;
        if (at < line.First || (at >= line.First + line.Count && !lastLine)) continue;
        if (HoldsShape(Page->Shapes, shape)) continue;
        PlaceShape(*shape, line);
        placed = true;
    }
    return placed;
}

void TBoxFiller::PlaceShape(TShape& shape, const TLine& line) {
    const bool inCell = (Flags & kFillInCell) != 0;
    // The anchor's y in the box: the line's for shapes that follow their
    // line, else that of the paragraph's first line in the box (this line
    // when it is the first).
    const int32_t lineY = (line.Flags & kLineMovedDown) ? line.Top : Box.ContentHeight;
    int32_t anchorY = lineY;
    if (shape.Props.GetValue(kSpPosRelV) != 3 || inCell || Draft) {
        // FirstLineOfPar gives the paragraph's own line index; only a line
        // of this box has a y that means something here.
        const int32_t p = line.Par ? line.Par->Index() : -1;
        const int32_t first = p >= 0 ? Box.FirstLineOfPar(p) : kUnlimitedHeight;
        if (first != kUnlimitedHeight && first < line.Par->LineCount())
            if (const TLine* top = line.Par->LineAt(first); top && top->Box == &Box) anchorY = top->Top;
    }
    const TPoint origin = Box.OffsetToAncestor({0, 0}, Page);
    TRect rect;
    shape.PlaceInPage(shape.Props.Bounds, Box, rect, anchorY, shape.Props);

    // A rectangle the user asked for by moving the shape decides the axes
    // it defines; the shape's position is recomputed from it there.
    TRect asked = shape.RequestedRect;
    const bool askedX = asked.Left != asked.Right;
    const bool askedY = asked.Top != asked.Bottom;
    if (askedX || askedY) {
        if (inCell) asked = Shifted(asked, -int64_t(origin.X), -int64_t(origin.Y));
        if (askedX) rect.Left = asked.Left, rect.Right = asked.Right;
        if (askedY) rect.Top = asked.Top, rect.Bottom = asked.Bottom;
        TShapeProps props = shape.Props;
        TRect relative;
        shape.PageRectToAnchor(rect, Box, relative, anchorY, props);
        if (askedX) {
            shape.Props.Bounds.Left = relative.Left;
            shape.Props.Bounds.Right = relative.Right;
            shape.Props.SetValue(kSpPosH, 0);
            shape.Props.SetValue(kSpPosRelH, props.GetValue(kSpPosRelH));
        }
        if (askedY) {
            shape.Props.Bounds.Top = relative.Top;
            shape.Props.Bounds.Bottom = relative.Bottom;
            shape.Props.SetValue(kSpPosV, 0);
            shape.Props.SetValue(kSpPosRelV, props.GetValue(kSpPosRelV));
        }
    }

    // In draft views a shape goes down below the page's shapes it meets.
    if (Draft) {
        for (int32_t moves = 0; moves < kMaxDraftMoves; ++moves) {
            bool moved = false;
            for (int32_t k = 0; k < Page->Shapes.Count; ++k) {
                const auto* other = Page->Shapes.ItemAs<TShape>(k);
                if (!other || other == &shape) continue;
                TRect mine = inCell ? Shifted(rect, origin.X, origin.Y) : rect;
                const TRect theirs = ShapeRectOnPage(*other, *Page);
                if (!Meets(mine, theirs)) continue;
                rect = Shifted(rect, 0, int64_t(theirs.Bottom) - mine.Top);
                moved = true;
            }
            if (!moved) break;
        }
    }

    // Inside the cell's width or the page's; within the page's height
    // except in a cell or a footer.
    const int64_t width = inCell ? Box.Width() : Page->Width();
    rect = Shifted(rect, ClampShift(rect.Left, rect.Right, width), 0);
    if (!inCell && !Box.InFooter()) rect = Shifted(rect, 0, ClampShift(rect.Top, rect.Bottom, Page->Height()));

    if (rect.Width() != shape.Rect.Width() || rect.Height() != shape.Rect.Height())
        shape.Flags &= uint8_t(~kShapeWrapCacheValid);
    shape.Rect = rect;
    shape.PlacedAgainst = inCell ? &Box : nullptr;
    shape.Page = Page;
    Page->Shapes.Add(&shape);
}

void TBoxFiller::FormatPar(TPar& par, int32_t fromLine) { par.FormatLines(fromLine, LineWidth, Exclusions()); }

void TBoxFiller::RefreshLines(TPar& par, int32_t first, bool formatted) {
    const int32_t n = par.LineCount();
    if (first >= n) return;
    if (Box.Story == kStoryFootnotes || Box.Story == kStoryEndnotes) {
        if (par.SyncNoteTextMark()) {
            FormatPar(par, first);
            return;
        }
    } else if (Page && HasNotes()) {
        int32_t footnote = Page->NextFootnote;
        int32_t endnote = Page->NextEndnote;
        if (par.NumberNoteMarks(first, footnote, endnote)) {
            FormatPar(par, first);
            return;
        }
    }
    TWrapContext* wrap = Exclusions();
    if (wrap) {
        if (!formatted) FormatPar(par, first);
        return;
    }
    // Lines that still have their width keep their layout; the first that
    // differs is filled again with the rest.
    const bool cutHere = Doc.LineLayout.CutPar == &par;
    for (int32_t i = first; i < n; ++i) {
        TLine& line = *par.LineAt(i);
        const bool stale =
                line.Right != LineWidth || (line.Flags & (kLineWrapSegment | kLineFitsPage)) ||
                ((line.Flags & kLineCut) && !(cutHere && line.First + line.Count == Doc.LineLayout.CutOffset)) ||
                (cutHere && line.First + line.Count > Doc.LineLayout.CutOffset &&
                 line.First < Doc.LineLayout.CutOffset);
        if (stale) {
            par.FormatLines(i, LineWidth, nullptr);
            return;
        }
        line.Flags &= ~uint32_t(kLineMovedDown);
    }
}

bool TBoxFiller::HasNotes() const {
    return Doc.StoryParCounts[kStoryFootnotes] > 0 || Doc.StoryParCounts[kStoryEndnotes] > 0;
}

bool TBoxFiller::PageLinesWithinRow(int32_t p) {
    if (!Page) return false;
    TDocRange row;
    GetRowRange(Doc, p, row);
    return Page->LinesWithinRows(StoryBit(kStoryMain), row);
}

// ---- the lines ----

bool TBoxFiller::IsPageEndingLine(const TLine& line) const {
    if (!(line.Flags & kLineFitsPage) || Box.Story != kStoryMain || (Flags & kFillInCell)) return false;
    const TBox* column = Box.ColumnBox();
    return !column || column->Column == kNoStory;
}

void TBoxFiller::PlaceLines(TPar& par, int32_t p, int32_t from, int32_t first, int32_t last) {
    const int32_t n = par.LineCount();
    const bool widowControl = par.Format.WidowControl != 0;
    const bool keepTogether = par.Format.KeepTogether != 0;
    const bool lone = IsLoneSectionBreak(par);
    int32_t placed = 0;
    bool stopped = false;
    TBoxSnapshot* orphan = nullptr;
    TBoxSnapshot* widow = nullptr;

    for (int32_t i = from; i <= last && i < n; ++i) {
        TLine& line = *par.LineAt(i);
        if (i < first) continue;  // the drop cap's line stands in its own box

        // Floating shapes anchored in the line take their places on the
        // page first; the page is then laid out again around them.
        if (PlaceAnchoredShapes(par, line, i == n - 1)) {
            Result |= kLayoutShapeRestart | kLayoutNothing;
            stopped = true;
            break;
        }

        if (!Draft && IsPageEndingLine(line) && LastBoxLine(Box)) {
            Result |= kLayoutPageBreak;
            stopped = true;
            break;
        }
        // Check points of widow and orphan control.
        if (!HeaderFooter && n > 1 && !Balancing) {
            if (i == 0 && !(Flags & kFillTopOfPage) && (widowControl || keepTogether)) {
                PushSnapshot(orphan);
                Flags |= kFillOrphanCheck;
            }
            if (i == n - 2 && widowControl && !keepTogether && n >= 4 && placed > 0 && last == n - 1) {
                PushSnapshot(widow);
                Flags |= kFillWidowCheck;
            }
        }

        // A line with note references can be taken back with its notes.
        TBoxSnapshot* noteSnapshot = nullptr;
        if (line.LastFootnoteMark() || line.LastEndnoteMark()) PushSnapshot(noteSnapshot);

        // Room for the line.
        bool placeAndStop = false;
        const bool loneHere = lone && !Draft && LastBoxLine(Box);
        if (!loneHere) {
            const int64_t top = (line.Flags & kLineMovedDown) ? line.Top : Box.ContentHeight;
            const int64_t bottom = top + line.Height;
            const int32_t inner = InnerHeight();
            if (bottom > inner) {
                const bool breakOnly = line.IsBreakOnly();
                const bool force = !Balancing && ((Flags & kFillTopOfPage) || breakOnly || HeaderFooter);
                const bool grown = Grow(int32_t(std::min<int64_t>(bottom - inner, INT32_MAX)), force);
                if (!grown && !HeaderFooter && !InRowEndOrCoveredCell && (Balancing || !breakOnly)) {
                    // The last line whose space after does not fit at the
                    // bottom of the page goes there without it.
                    const int32_t spaceAfter = par.LayoutSpaceAfter;
                    const int64_t without = bottom - spaceAfter;
                    if (!Draft && Box.Story == kStoryMain && i == n - 1 && spaceAfter != 0 && !(Flags & kFillInCell) &&
                        !Balancing && Box.IsLastOnPage() &&
                        (without <= InnerHeight() ||
                         Grow(int32_t(std::min<int64_t>(without - InnerHeight(), INT32_MAX)), false))) {
                        placeAndStop = true;
                        Flags |= kFillPlaceAnyway;
                    } else {
                        DropSnapshot(noteSnapshot);
                        stopped = true;
                        break;
                    }
                }
            }
        }

        // Placing.
        if (loneHere) {
            PlaceLoneSectionBreak(par, line);
        } else {
            Box.AddLine(&line);
            line.Flags |= kLineShadedFields;
            // A line keeps its y when it is a segment of a row flowing
            // around a shape; a later segment of a row may be shorter than
            // the first (which carries the paragraph's space before), so the
            // content never ends above a line already placed.
            if (!(line.Flags & kLineMovedDown)) line.Top = Box.ContentHeight;
            Box.WillChange();
            Box.ContentHeight = std::max(Box.ContentHeight, line.Top + line.Height);
        }
        line.LineNumber = LineNumberOf(par, p, line);
        const bool lineAtTop = (Flags & kFillTopOfPage) != 0;
        ++placed;
        Flags &= ~uint32_t(kFillTopOfPage);

        // The notes referenced by the line go on the same page.
        if (line.LastFootnoteMark() && Page) {
            if (Draft) {
                Page->NextFootnote = line.LastFootnoteMark()->Number + 1;
            } else if (!PlaceFootnotes(line, lineAtTop, noteSnapshot)) {
                // Not even the start of a note fitted: the line and its
                // notes move on together (at the top of the page the line
                // stays and its notes wait for the next page).
                if (!lineAtTop) --placed;
                stopped = true;
                if (lineAtTop) AdvancePast(par, p, line);
                break;
            }
        }
        if (line.LastEndnoteMark() && Page) Page->NextEndnote = line.LastEndnoteMark()->Number + 1;
        DropSnapshot(noteSnapshot);
        AdvancePast(par, p, line);

        // Breaks.
        uint8_t breaks = 0;
        if (!Draft && (line.Flags & kLinePageBreakInside)) {
            breaks |= kLayoutPageBreak;
        } else if (line.Count > 0) {
            const char16_t c = line.CharFromEnd(0);
            if (c == kPlainSectionBreak) breaks |= kLayoutSectionBreak;
            if (!Draft && c == kCharColumnBreak) breaks |= kLayoutColumnBreak;
            if (!Draft && c == kCharPageBreak) breaks |= kLayoutPageBreak;
        }
        if (IsPageEndingLine(line)) breaks |= kLayoutPageBreak;
        Result |= breaks;
        // A line whose footnotes are not all placed ends the text here; the
        // note text itself, which is pending while it is laid out, goes on.
        const bool notesLeft = Page && Box.Story != kStoryFootnotes && Box.Story != kStoryEndnotes &&
                               HasPendingNotes(Page->PendingFootnotes.get());
        if (breaks || placeAndStop || notesLeft) {
            stopped = true;
            break;
        }
    }
    if (stopped) Flags |= kFillStop;

    // Widow and orphan resolution.
    const bool allPlaced = Range.Start.Par > p;
    if (!(Result & (kLayoutBreaks | kLayoutShapeRestart))) {
        if (widow && !allPlaced && n >= 2) {
            const int32_t start = par.LineAt(n - 2)->First;
            RestoreSnapshot(widow);
            MakeDocPos(p, start, Range.Start);
            Flags |= kFillStop;
            placed = std::max(n - 2 - first, 0);
        }
        if (orphan && !allPlaced && (placed == 1 || keepTogether)) {
            RestoreSnapshot(orphan);
            MakeParStartPos(p, Range.Start);
            Flags |= kFillStop;
        }
    }
    DropSnapshot(widow);
    DropSnapshot(orphan);
    Flags &= ~uint32_t(kFillOrphanCheck | kFillWidowCheck);
}

void TBoxFiller::AdvancePast(const TPar& par, int32_t p, const TLine& line) {
    if (line.First + line.Count >= par.Length)
        MakeParStartPos(p + 1, Range.Start);
    else
        MakeDocPos(p, line.First + line.Count, Range.Start);
}

bool TBoxFiller::IsLoneSectionBreak(const TPar& par) const {
    return par.Length == 1 && par.LastChar() == kPlainSectionBreak;
}

void TBoxFiller::PlaceLoneSectionBreak(TPar& par, TLine& line) {
    TLine& above = *LastBoxLine(Box);
    above.Flags |= kLineBeforeSectionMark;
    line.Flags |= kLineLoneSectionBreak | kLineShadedFields;
    Box.AddLine(&line);
    line.Top = above.Top;
    par.LayoutSpaceBefore = above.Index == 0 && above.Par ? above.Par->LayoutSpaceBefore : 0;
    par.LayoutSpaceAfter = 0;
    // The mark stands at the end of the line above.
    constexpr int32_t kMinMarkWidth = 150;
    if (line.Positions.size() >= 2 && !above.Positions.empty()) {
        const int32_t x = above.Positions[size_t(std::clamp(above.Count, 0, int32_t(above.Positions.size()) - 1))];
        const int32_t width = std::max(line.Positions[1] - line.Positions[0], kMinMarkWidth);
        line.Positions[0] = x;
        line.Positions[1] = x + width;
    }
}

// ---- line numbers ----

namespace {

// The first segment of the visual row that ends with line i of the paragraph.
const TLine* RowStart(const TPar& par, int32_t i) {
    const int32_t row = par.LineAt(i)->Row;
    while (i > 0 && par.LineAt(i - 1)->Row == row) --i;
    return par.LineAt(i);
}

}  // namespace

const TLine* TBoxFiller::PreviousNumberedLine(const TPar& par, int32_t p, const TLine& line) const {
    // Within the paragraph: the row above, unless that is the drop cap.
    if (line.Index > 0) {
        const TLine* above = RowStart(par, line.Index - 1);
        if (!(above->Flags & kLineDropCap)) return above;
    }
    // Else the last row of the nearest earlier paragraph that is numbered;
    // tables and hidden paragraphs are passed over whole.
    const int32_t first = Doc.StoryFirstPar(kStoryMain);
    constexpr int32_t kSearchLimit = 256;
    for (int32_t q = p - 1, seen = 0; q >= first && seen < kSearchLimit; --q, ++seen) {
        if (IsTablePar(Doc, q)) {
            q = std::min(q, TableFirstPar(Doc, q));
            continue;
        }
        if (Doc.IsParHidden(q)) continue;
        const TPar& earlier = *Doc.Par(q);
        const int32_t n = earlier.LineCount();
        if (n == 0) return nullptr;
        const TLine* last = RowStart(earlier, n - 1);
        if (!last->Box) return nullptr;  // not laid out before this one
        if (last->LineNumber > 0) return last;
    }
    return nullptr;
}

int32_t TBoxFiller::LineNumberOf(const TPar& par, int32_t p, const TLine& line) const {
    if (!Numbering || (Flags & kFillInCell) || par.Format.NoLineNumbers || IsLoneSectionBreak(par)) return 0;
    if ((line.Flags & kLineWrapSegment) && !(line.Flags & kLineRowStart)) return 0;
    const TSection* section = Doc.SectionOfPar(p);
    if (!section) return 0;
    const int32_t start = std::max(section->PageParams[kLineNumberStart], 1);
    const int32_t restart = section->PageParams[kLineNumberRestart];
    const TLine* previous = PreviousNumberedLine(par, p, line);
    if (!previous || previous->LineNumber <= 0) return start;
    if (restart == 0 && PageOfLine(previous) != Box.Page) return start;
    if (restart == 1 && previous->Par && previous->Par->Index() < section->FirstPar) return start;
    return previous->LineNumber + 1;
}

// ---- footnotes ----

bool HasPendingNotes(const TCompoundFragment* notes) {
    if (!notes) return false;
    for (const TDocRange& range : notes->Ranges())
        if (!IsCollapsedRange(range)) return true;
    return false;
}

bool TPage::NotesPending() const {
    return HasPendingNotes(PendingFootnotes.get()) || HasPendingNotes(PendingEndnotes.get());
}

void CollectLineNoteTexts(const TDoc& doc, const TLine& line, uint8_t noteKind, std::vector<TDocRange>& texts) {
    if (!line.Par) return;
    const TPar& par = *line.Par;
    const TMemory& t = *par.Text;
    int32_t at = std::clamp(line.StreamOffset, 0, t.Size);
    const int32_t end = int32_t(std::clamp<int64_t>(int64_t(at) + std::max(line.StreamLength, 0), 0, t.Size));
    // A mark inside a drop cap belongs to the line beside it.
    if (line.Index == 1 && par.LineCount() > 1 && (par.LineAt(0)->Flags & kLineDropCap)) at = 0;
    while (at < end) {
        at = SkipCharacters(t, at, end);
        if (at >= end) break;
        const int32_t size = ItemSizeAt(t, at);
        if (size <= 0) break;
        if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldEnd) {
            const TField* mark = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
            const TField* text = mark && mark->Class == kFieldNoteMark ? mark->Linked : nullptr;
            if (text && text->NoteKind == noteKind) {
                const TDocRange& range = doc.FieldRange(*text);
                if (!IsCollapsedRange(range) && range.Start.Par >= 0 && range.End.Par < doc.Pars.Count)
                    texts.push_back(range);
            }
        }
        at += size;
    }
}

bool TBoxFiller::PlaceFootnotes(const TLine& line, bool atTop, TBoxSnapshot*& lineSnapshot) {
    std::vector<TDocRange> texts;
    CollectLineNoteTexts(Doc, line, 0, texts);
    if (texts.empty()) {
        Page->NextFootnote = line.LastFootnoteMark()->Number + 1;
        return true;
    }
    if (!HasPendingNotes(Page->PendingFootnotes.get())) Page->PendingFootnotes.reset();
    for (const TDocRange& text : texts) {
        if (!Page->PendingFootnotes) {
            Page->PendingFootnotes = std::make_unique<TCompoundFragment>();
            *Page->PendingFootnotes->GetRange(0) = text;
        } else {
            Page->PendingFootnotes->Add(text);
        }
    }
    TBoxSnapshot* attempt = nullptr;
    if (atTop) PushSnapshot(attempt);

    bool placed = false;
    TBox* column = Box.ColumnBox();
    if (column) {
        TBox* notes = column->StoryBox(kStoryFootnotes);
        bool room = true;
        if (notes->IsEmpty() && notes->Insets.Top == 0) {
            // The separator above the notes. Beside the first line of a
            // page it is forced, so that the notes of that line always find
            // a place; elsewhere the line moves on with its notes.
            int32_t granted = 0;
            room = column->GrowChild(*notes, kSeparatorHeight, false, granted) ||
                   (atTop && column->GrowChild(*notes, kSeparatorHeight, true, granted));
            if (room) notes->Insets.Top = kSeparatorHeight;
            // Without even the forced separator the note text goes alone.
            if (atTop) room = true;
        }
        if (room) {
            const TValueScope forcing(gForceNoteStart, atTop);
            placed = LayOutPendingNotes(*notes);
        }
    }
    if (!placed) {
        Flags |= kFillNoSeparatorRoom;
        if (atTop) {
            RestoreSnapshot(attempt);
        } else {
            RestoreSnapshot(lineSnapshot);
        }
        DropSnapshot(attempt);
        return false;
    }
    DropSnapshot(attempt);
    Page->NextFootnote = line.LastFootnoteMark()->Number + 1;
    return true;
}

bool TBoxFiller::LayOutPendingNotes(TBox& notes) {
    bool placed = false;
    while (HasPendingNotes(Page->PendingFootnotes.get())) {
        TDocRange range = *Page->PendingFootnotes->GetRange(0);
        if (IsCollapsedRange(range)) {
            Page->PendingFootnotes->Delete(0);
            continue;
        }
        const TDocPos before = range.Start;
        const uint8_t result = notes.Paginate(range);
        if (CompareDocPos(range.Start, before) > 0) placed = true;
        // A rollback inside may have put a saved copy of the list back.
        if (!HasPendingNotes(Page->PendingFootnotes.get())) break;
        if (!IsCollapsedRange(range) && CompareDocPos(range.Start, range.End) < 0) {
            *Page->PendingFootnotes->GetRange(0) = range;
            break;
        }
        Page->PendingFootnotes->Delete(0);
        if (result & kLayoutNothing) break;
    }
    if (!HasPendingNotes(Page->PendingFootnotes.get())) Page->PendingFootnotes.reset();
    return placed;
}

// ---- the drop cap ----

bool TBoxFiller::MakeDropCapBox(TPar& par) {
    TLine& capLine = *par.LineAt(0);
    // The drop cap's line keeps its exact height as a negative value.
    const int32_t capHeight = std::abs(capLine.Height);
    if (InnerHeight() < Box.ContentHeight + capHeight) {
        const bool force = !Balancing && ((Flags & kFillTopOfPage) || HeaderFooter);
        if (!Grow(Box.ContentHeight + capHeight - InnerHeight(), force)) return false;
    }
    const TField* field = Doc.FieldIndex().DropCapOfPar(Range.Start.Par);
    const auto* data = field ? dynamic_cast<const TDropCapData*>(field->Object) : nullptr;
    const int32_t distance = data ? data->Distance : 0;
    const bool inMargin = data && data->Kind == 2;

    constexpr int32_t kDropCapLeft = 280;
    TBox* cap = TBox::Acquire(Box, kKindBox);
    cap->Flags = kBoxText | kBoxDropCap;
    cap->Story = kStoryMain;
    const int32_t units =
            capLine.Positions.empty()
                    ? 0
                    : capLine.Positions[size_t(std::clamp(capLine.Count, 0, int32_t(capLine.Positions.size()) - 1))] -
                              capLine.Positions[0];
    const int32_t lineTwips = LayoutUnitsToTwips(&Doc, std::max(units, 0), ScreenPixelsPerInch());
    const int32_t width = lineTwips + std::max<int32_t>(distance, 0) + kDropCapLeft;
    int32_t left = Box.Insets.Left - kDropCapLeft;
    left += inMargin ? par.Format.LeftIndent - width : par.Format.LeftIndent;
    // Not left of the story's container (print layout lets it reach into
    // the margin by the drop cap's own allowance).
    if (TBox* container = Box.StoryContainer()) {
        const int32_t allowance = Draft ? 0 : kDropCapLeft;
        const int32_t leftInContainer = Box.OffsetToAncestor({left, 0}, container).X;
        if (leftInContainer < -allowance) left += -allowance - leftInContainer;
    }
    const int32_t top = Box.Insets.Top + Box.ContentHeight;
    cap->Bounds = TRect{left, top, left + width, top + capHeight};
    cap->Insets.Left = kDropCapLeft;
    capLine.LineNumber = 0;
    capLine.Top = 0;
    cap->AddLine(&capLine);
    cap->ContentHeight = capHeight;
    Box.AddChild(cap);

    Exclusions();
    if (!Wrap) Wrap = std::make_unique<TWrapContext>();
    Wrap->Exclusions.push_back(InnerRect(cap->Bounds));
    FormatPar(par, 1);
    return true;
}

}  // namespace vlx

// ---- the box's entry points ----

namespace vlx {

uint8_t TBox::LayOut(TDocRange& range) {
    if (!Doc) return kLayoutNothing;
    TBoxFiller filler(*this, range);
    return filler.Run();
}

bool TBox::IsLastOnPage() const {
    const TBox* story = Parent;
    if (!story || story->ChildCount() == 0 || story->Child(story->ChildCount() - 1) != this) return false;
    const TBox* column = story->Parent;
    if (!column || !(column->Flags & kBoxColumn) || column->Child(column->ChildCount() - 1) != story) return false;
    const TBox* region = column->Parent;
    const TBox* page = region ? region->Parent : nullptr;
    if (!page) return false;
    int32_t at = -1;
    for (int32_t i = page->ChildCount() - 1; i >= 0; --i)
        if (page->Child(i) == region) {
            at = i;
            break;
        }
    if (at < 0) return false;
    if (at == page->ChildCount() - 1) return true;
    return at == page->ChildCount() - 2 && (page->Child(at + 1)->Flags & kBoxFooter);
}

bool TBox::FollowsTable() const {
    TBox* self = const_cast<TBox*>(this);
    const TBox* container = self->StoryContainer();
    if (!container) container = this;
    const TLine* line = container->LastLine(Story == kNoStory ? 0 : StoryBit(Story));
    if (!line || !line->Par || !Doc) return false;
    const int32_t i = line->Par->Index();
    return i >= 0 && IsTablePar(*Doc, i);
}

}  // namespace vlx
