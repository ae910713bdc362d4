// Questions about layout boxes and pages: where a box stands on its page,
// which lines and section it holds, the widths its lines get, cell values,
// hit testing and the device rectangles of a tree.

#include <algorithm>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "graphics/drawing_helpers.h"

namespace vlx {

int32_t LineNumberDigitWidth = 8;

namespace {

inline TBox* BoxOf(const TLine& line) { return static_cast<TBox*>(line.Box); }

int32_t ParOf(const TLine& line) { return line.Par ? line.Par->Index() : -1; }

// Distance of a coordinate to the span [0, extent): 0 inside.
int32_t Distance(int32_t v, int32_t extent) {
    if (v < 0) return v == INT32_MIN ? INT32_MAX : -v;
    return v >= extent ? v - extent + 1 : 0;
}

// The device width of a cell border: its width where it is drawn (a style
// other than 0 and none), at least one pixel.
int32_t BorderDeviceWidth(const TDoc& doc, const TBorder& border, bool horizontal) {
    if (border.Style == 0 || border.Style == kNoBorderStyle || border.Width <= 0) return 0;
    const int32_t pixels = horizontal ? doc.TwipsToPixelsY(border.Width) : doc.TwipsToPixelsX(border.Width);
    return std::max(pixels, 1);
}

// Moves the rectangle right and down, then left and up, so that it lies
// inside [left, top, right, bottom] as far as it can.
void KeepInside(TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t dx = r.Right > right ? right - r.Right : 0;
    const int32_t dy = r.Bottom > bottom ? bottom - r.Bottom : 0;
    r.Left += dx, r.Right += dx, r.Top += dy, r.Bottom += dy;
    const int32_t ux = r.Left < left ? left - r.Left : 0;
    const int32_t uy = r.Top < top ? top - r.Top : 0;
    r.Left += ux, r.Right += ux, r.Top += uy, r.Bottom += uy;
}

}  // namespace

// ---- where a box stands ----

bool TBox::IsAtTopOfPage() const {
    if (!IsEmpty()) return false;
    // The cheap conditions first: each box up to the column is its parent's
    // first child, and the column's region is the page's first region. The
    // cells are asked last, as a table box may hold a thousand of them.
    const TBox* b = this;
    for (; b->Parent && !(b->Flags & kBoxColumn); b = b->Parent) {
        const TBox& parent = *b->Parent;
        if (!(b->Flags & kBoxCell) && (parent.ChildCount() == 0 || parent.Child(0) != b)) return false;
    }
    // Up at the column (or the root when there is none): the column's region
    // must be the first region of the page.
    const TBox* region = b->Parent;
    if (region && (region->Flags & kBoxRegion) && region->Parent) {
        const TBox& page = *region->Parent;
        for (int32_t i = 0; i < page.ChildCount() && page.Child(i) != region; ++i)
            if (page.Child(i)->Flags & kBoxRegion) return false;
    }
    // Cells of a row stand side by side: each cell on the way must start no
    // lower than any other cell of its table box.
    for (b = this; b->Parent && !(b->Flags & kBoxColumn); b = b->Parent) {
        if (!(b->Flags & kBoxCell)) continue;
        const TBox& parent = *b->Parent;
        for (int32_t i = 0; i < parent.ChildCount(); ++i) {
            const TBox* other = parent.Child(i);
            if ((other->Flags & kBoxCell) && other->Bounds.Top < b->Bounds.Top) return false;
        }
    }
    return true;
}

// ---- the lines of a box ----

bool TBox::LinesWithinRows(TStorySet stories, const TDocRange& range) const {
    if (!InStories(stories)) return true;
    for (int32_t i = 0; i < Lines.Count; ++i) {
        const TLine* line = LineAt(i);
        if (!line) continue;
        const int32_t par = ParOf(*line);
        if (par < range.Start.Par || par > range.End.Par) return false;
    }
    for (int32_t i = 0; i < Count; ++i)
        if (!Child(i)->LinesWithinRows(stories, range)) return false;
    return true;
}

int32_t TBox::FirstLineOfPar(int32_t i) const {
    if (!Doc || i < 0 || i >= Doc->Pars.Count) return kUnlimitedHeight;
    const TPar* par = Doc->Par(i);
    const int32_t story = Doc->StoryOfPar(i);
    const TStorySet stories = story >= 0 ? StoryBit(uint8_t(story)) : 0;
    int32_t first = kUnlimitedHeight;
    // The lines of the tree that belong to the story, visited without a list.
    auto visit = [&](auto&& self, const TBox& box) -> void {
        if (!box.InStories(stories)) return;
        for (int32_t k = 0; k < box.Lines.Count; ++k)
            if (const TLine* line = box.LineAt(k); line && line->Par == par) first = std::min(first, line->Index);
        for (int32_t k = 0; k < box.Count; ++k) self(self, *box.Child(k));
    };
    visit(visit, *this);
    return first;
}

TSection* TBox::SectionOfBox() const {
    const TLine* line = FirstLine();
    const int32_t par = line ? ParOf(*line) : -1;
    if (!Doc || par < 0) return nullptr;
    return Doc->SectionOfPar(par);
}

// ---- widths ----

int32_t TBox::LineNumberWidth() const { return std::min(DeviceInsets.Left, LineNumberDigitWidth * 3 / 2); }

int32_t TBox::TextWidth(int32_t i) const {
    const int32_t inner = Width() - Insets.Left - Insets.Right;
    if (!Doc || Doc->ViewMode == kViewPrintLayout || IsTablePar(*Doc, i)) return inner;
    if (Doc->ViewMode == kViewDraftWrapped && Doc->Form) return Doc->Form->TextWidth;
    if (i < 0 || i >= Doc->Pars.Count) return inner;
    const TSection* section = Doc->SectionOfPar(i);
    return section ? section->PageParams[kTextWidth] : inner;
}

// ---- cells ----

int32_t TBox::CellShading() const {
    const TBox* cell = const_cast<TBox*>(this)->EnclosingCell();
    if (!cell || cell->Kind != kKindCellBox || (cell->Flags & kBoxRowEnd)) return kAutoColor;
    const TTableCell* record = static_cast<const TCellBox*>(cell)->Cell;
    if (!record) return kAutoColor;
    const int32_t shading = record->Shading;
    if (shading == kAutoColor) return shading;
    const TLine* line = cell->FirstLine();
    const int32_t par = line ? ParOf(*line) : -1;
    return par >= 0 && Doc && Doc->IsParInactive(par) ? int32_t(LightenColor(COLORREF(shading))) : shading;
}

bool TBox::CellSelected() const {
    if (!Doc || !IsCellSelection(*Doc)) return false;
    const TBox* cell = const_cast<TBox*>(this)->EnclosingCell();
    const TLine* line = cell ? cell->FirstLine() : nullptr;
    const int32_t par = line ? ParOf(*line) : -1;
    if (par < 0) return false;
    // The cell's end: the cell-end mark that closes its last paragraph.
    const int32_t last = CellLastPar(*Doc, par);
    if (last < 0 || last >= Doc->Pars.Count) return false;
    TDocPos end;
    MakeDocPos(last, std::max(Doc->Par(last)->Length - 1, 0), end);
    return PosInFragment(end, *Doc->Selection);
}

// ---- hit testing ----

TBox* TBox::BoxAtPoint(int32_t x, int32_t y, TStorySet stories, bool anyBox) {
    struct TBest {
        TBox* Box = nullptr;
        int32_t Depth = -1;
        int64_t Distance = int64_t(0x3FFFFFFF) * 2;
    } best;
    // x and y are relative to the box; depth counts from this box.
    auto visit = [&](auto&& self, TBox& box, int64_t px, int64_t py, int32_t depth) -> void {
        const int32_t dx = Distance(int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)), box.DeviceBounds.Width());
        const int32_t dy = Distance(int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX)), box.DeviceBounds.Height());
        const bool inside = dx == 0 && dy == 0;
        box.Depth = inside ? uint8_t(std::min<int32_t>(depth, kOutsideHit - 1)) : kOutsideHit;
        if (anyBox || box.Lines.Count > 0) {
            // The depth of the nearest box from here up to this one that
            // holds the point (boxes above this one were not hit now).
            int32_t around = -1;
            for (const TBox* b = &box; b; b = b == this ? nullptr : b->Parent)
                if (b->Depth != kOutsideHit) {
                    around = b->Depth;
                    break;
                }
            const int64_t distance = int64_t(dx) + dy;
            if (inside || !best.Box || around > best.Depth || (around == best.Depth && distance <= best.Distance))
                best = {&box, around, distance};
        }
        for (int32_t i = 0; i < box.Count; ++i) {
            TBox& child = *box.Child(i);
            if ((child.Flags & kBoxCoveredCell) || !child.InStories(stories)) continue;
            self(self, child, px - child.DeviceBounds.Left, py - child.DeviceBounds.Top, depth + 1);
        }
    };
    visit(visit, *this, x, y, 0);
    return best.Box;
}

int32_t TBox::HitDepth() const {
    for (const TBox* b = this; b; b = b->Parent)
        if (b->Depth != kOutsideHit) return b->Depth;
    return -1;
}

// ---- device rectangles ----

void TBox::UpdateDeviceRects() {
    if (!Doc) return;
    const TDoc& doc = *Doc;
    const TRect device = doc.TwipsRectToPixels(Bounds);
    if (!Parent) {
        // A page keeps its place in the view; its size follows the zoom.
        DeviceBounds.Right = DeviceBounds.Left + device.Width();
        DeviceBounds.Bottom = DeviceBounds.Top + device.Height();
    } else {
        DeviceBounds = device;
        DeviceBounds.Right = std::max(DeviceBounds.Left, std::min(DeviceBounds.Right, Parent->DeviceBounds.Width()));
        DeviceBounds.Bottom = std::max(DeviceBounds.Top, std::min(DeviceBounds.Bottom, Parent->DeviceBounds.Height()));
    }
    DeviceInsets = doc.TwipsRectToPixels(Insets);

    if (Kind == kKindTableBox) {
        auto& table = static_cast<TTableBox&>(*this);
        table.DeviceCellBounds = doc.TwipsRectToPixels(table.CellBounds);
        const TRect& cells = table.DeviceCellBounds;
        // The page area in this box's coordinates, where the handles stay.
        const TPoint origin = DeviceOffsetToAncestor({0, 0}, Page);
        const int32_t pageWidth = Page ? Page->DeviceBounds.Width() : DeviceBounds.Width();
        const int32_t pageHeight = Page ? Page->DeviceBounds.Height() : DeviceBounds.Height();
        if (Flags & kBoxTableFirstPart) {
            const int32_t s = kTableHandleSize;
            table.MoveHandle = {cells.Left - s, cells.Top - s, cells.Left, cells.Top};
            // Where the page's top margin is not shown (hidden white space,
            // draft views), the handle stays below it.
            int32_t visibleTop = 0;
            const auto* page = Page && Page->Kind == kKindPage ? static_cast<const TPage*>(Page) : nullptr;
            if (page && (page->HiddenTop > 0 || doc.ViewMode != kViewPrintLayout)) visibleTop = page->DeviceInsets.Top;
            KeepInside(table.MoveHandle, -origin.X, visibleTop - origin.Y, pageWidth - origin.X, pageHeight - origin.Y);
        }
        if (Flags & kBoxTableLastPart) {
            const int32_t s = kTableHandleSize / 2 + 1;
            table.SizeHandle = {cells.Right, cells.Bottom, cells.Right + s, cells.Bottom + s};
            KeepInside(table.SizeHandle, -origin.X, -origin.Y, pageWidth - origin.X, pageHeight - origin.Y);
        }
    } else if (Kind == kKindCellBox && !(Flags & (kBoxRowEnd | kBoxCoveredCell))) {
        // The border's device width goes in its third derived slot.
        if (TTableCell* cell = static_cast<TCellBox&>(*this).Cell)
            for (int32_t side = 0; side < 4; ++side)
                cell->Borders[side].Extra[2] = BorderDeviceWidth(doc, cell->Borders[side], side == 1 || side == 3);
    }
    for (int32_t i = 0; i < Count; ++i) Child(i)->UpdateDeviceRects();
}

// ---- page questions ----

int32_t TPage::HeaderBottom() const {
    const int32_t margin = Section ? Section->PageParams[kMarginTop] : 0;
    return HeaderBox ? std::max(margin, HeaderBox->Bounds.Bottom) : margin;
}

int32_t TPage::FooterSpace() const {
    const int32_t margin = Section ? Section->PageParams[kMarginBottom] : 0;
    return FooterBox ? std::max(margin, Height() - FooterBox->Bounds.Top) : margin;
}

namespace {

// The box is in the page's tree: each box up to the page is among its
// parent's children.
bool InTree(const TBox* box, const TPage& page) {
    for (int32_t depth = 0; box && depth < 1024; ++depth) {
        if (box == &page) return true;
        if (!box->Parent || box->Parent->IndexOf(const_cast<TBox*>(box)) < 0) return false;
        box = box->Parent;
    }
    return false;
}

}  // namespace

void TPage::MakeShapeRectsPageRelative() {
    // A shape whose box left the page in a rollback was not placed again:
    // it is not on the page.
    for (int32_t k = Shapes.Count - 1; k >= 0; --k) {
        auto* shape = Shapes.ItemAs<TShape>(k);
        if (shape && shape->PlacedAgainst && !InTree(shape->PlacedAgainst, *this)) {
            shape->PlacedAgainst = nullptr;
            if (shape->Page == this) shape->Page = nullptr;
            Shapes.Delete(k);
        }
    }
    ShapeRects.resize(size_t(Shapes.Count));
    for (int32_t k = 0; k < Shapes.Count; ++k) {
        auto* shape = Shapes.ItemAs<TShape>(k);
        if (!shape) continue;
        if (shape->PlacedAgainst) {
            const TPoint offset = shape->PlacedAgainst->OffsetToAncestor({0, 0}, this);
            const auto move = [](int32_t v, int32_t d) {
                return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN / 2, INT32_MAX / 2));
            };
            TRect& r = shape->Rect;
            r = TRect{move(r.Left, offset.X), move(r.Top, offset.Y), move(r.Right, offset.X), move(r.Bottom, offset.Y)};
            shape->PlacedAgainst = nullptr;
        }
        ShapeRects[size_t(k)] = shape->Rect;
    }
}

int32_t TPage::LineOrdinal(const TLine& line) const {
    const TBox* own = BoxOf(line);
    if (!own) return -1;
    const bool headerFooter = own->Story == kStoryHeaderFooter;
    int32_t before = 0;
    bool found = false;
    auto visit = [&](auto&& self, const TBox& box) -> void {
        if ((box.Story == kStoryHeaderFooter) == headerFooter) {
            for (int32_t i = 0; i < box.Lines.Count && !found; ++i) {
                const TLine* l = box.LineAt(i);
                if (l == &line)
                    found = true;
                else if (l)
                    ++before;
            }
        }
        for (int32_t i = 0; i < box.Count && !found; ++i) self(self, *box.Child(i));
    };
    visit(visit, *this);
    return found ? before : -1;
}

TPage* PageOfLine(const TLine* line) {
    if (!line || !line->Box) return nullptr;
    auto* box = static_cast<TBox*>(line->Box);
    TBox* root = box->Kind == kKindPage ? box : box->Page;
    return root && root->Kind == kKindPage ? static_cast<TPage*>(root) : nullptr;
}

}  // namespace vlx
