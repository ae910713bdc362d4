/*
 * Runs the mouse drags of objects in a document window: resizing in-line pictures, moving table
 * borders and whole tables, moving and resizing floating shapes, and dragging anchors and wrap
 * points. Except for wrap points, an arming call fills the window's TObjectDrags record on the
 * press, a step call turns pointer positions into snapped values, and an end call builds new
 * formats and hands them to the document's Perform. Frames and border lines are drawn by inverting
 * pixels, so a second drawing with the same values erases the first. For that reason the steps
 * erase before they change the record, and FeedbackShown must match what is on screen. Rows and
 * shapes are kept as handles or positions and looked up again at each use, so a drag whose object
 * has gone ends without a change.
 */
#include "ui/docwindow/doc_object_drag.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/table_geometry.h"
#include "document/undo_steps.h"
#include "editing/shape_operations.h"
#include "editing/table_editing.h"
#include "foundation/format.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/ruler.h"

namespace vlx {

// The shape and anchor steps pass the stored press point first and the present pointer, turned
// into screen coordinates, second. Until this reports true, the drag has not begun and its record
// keeps its undefined values.
bool MovedPastDragDistance(TPoint from, TPoint to);
TPoint ScreenPointOf(HWND window, int32_t x, int32_t y);

namespace {

// An eighth of an inch. Besides the narrowest cell, it is the least table height when the resize
// handle is dragged and the floor for the page room used as a height limit.
constexpr int32_t kMinCellWidth = 180;  // twips
// Goes with the text that shows the picture's size; EndInlineResize sends mode 0 with an empty
// text to clear it.
constexpr uint8_t kStatusMessageMode = 2;
// Set while the feedback is erased before a paint: nothing is flushed then.
bool gErasing = false;

// Half the 32-bit range is kept, not the whole, so that the sum or difference of two clamped
// values still fits an int32_t: 1073741823 - (-1073741824) is exactly 2147483647.
int32_t Clamp64(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

// Handles are numbered row by row: 1 2 3 along the top, 4 and 5 at the left and right middle, 6 7
// 8 along the bottom. Handle 7 thus moves the bottom edge alone and 8 moves bottom and right. A
// number outside 1 to 8 moves nothing.
bool MovesLeft(uint8_t h) { return h == 1 || h == 4 || h == 6; }
bool MovesRight(uint8_t h) { return h == 3 || h == 5 || h == 8; }
bool MovesTop(uint8_t h) { return h >= 1 && h <= 3; }
bool MovesBottom(uint8_t h) { return h >= 6 && h <= 8; }
bool IsCorner(uint8_t h) { return h == 1 || h == 3 || h == 6 || h == 8; }

// The window's DC for drawing over its pixels, after what is due to paint
// has been painted (a paint erases the feedback first).
class TFeedbackDC {
public:
    // Without a window, or when GetDC fails, the DC stays null. Callers test Get() before drawing.
    explicit TFeedbackDC(TDocForm& form) : window(form.WindowHandle) {
        if (window) {
            // UpdateWindow runs a pending paint at once, inside this call. During
            // ClearObjectFeedback, which comes ahead of a paint, that would start a paint from
            // within the erasing, so gErasing holds it back.
            if (!gErasing) UpdateWindow(window);
            dc = GetDC(window);
        }
    }
    // A DC from GetDC must go back with the same window, so the object has to be gone before the
    // window is.
    ~TFeedbackDC() {
        if (dc) ReleaseDC(window, dc);
    }
    HDC Get() const { return dc; }

private:
    HWND window = nullptr;
    HDC dc = nullptr;
};

// Handles that no longer lead to a row are left out, so the result can be shorter than the input.
// EndTableDrag compares the two sizes to notice a row that vanished during the drag.
std::vector<TTableRow*> RowsOf(const std::vector<THandle>& handles) {
    std::vector<TTableRow*> rows;
    for (THandle h : handles)
        if (TTableRow* row = HandleTo<TTableRow>(h)) rows.push_back(row);
    return rows;
}

// A row without cells counts as having no width: its right edge is its left edge.
int32_t RowRightEdge(const TTableRow& row) {
    const int32_t n = CellCountOf(row);
    return n > 0 ? row.Cells[n - 1].RightEdge : row.LeftEdge;
}

// Edge i of a row: its left edge for 0, else the right edge of cell i - 1.
int32_t EdgeOf(const TTableRow& row, int32_t i) { return i == 0 ? row.LeftEdge : row.Cells[i - 1].RightEdge; }

// Paragraph ranges are compared with both ends included, so a selection touching just the row's
// first or last paragraph counts.
bool RowHoldsSelection(const TDoc& doc, const TTableRow& row) {
    for (int32_t i = 0; i < doc.Selection->Count(); ++i) {
        const TDocRange& r = *doc.Selection->GetRange(i);
        if (r.Start.Par <= row.Range.End.Par && r.End.Par >= row.Range.Start.Par) return true;
    }
    return false;
}

// Every vertically merged cell among cells [first, last] of the row has all
// the rows of its group in the set.
bool MergedGroupsInside(const TTableRow& row, int32_t first, int32_t last, const std::vector<TTableRow*>& rows) {
    auto inSet = [&](const TTableRow* r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); };
    // Starting at 0 at the least lets callers pass the -1 that CellsBesideBorder gives for a
    // missing cell.
    for (int32_t k = std::max(0, first); k <= last && k < CellCountOf(row); ++k) {
        const TTableCell& cell = row.Cells[k];
        // MergeFirst marks the top cell of a vertical merge and Merged a cell that continues one;
        // other cells have no group to check.
        if (!cell.Merged && !cell.MergeFirst) continue;
        // The group is followed through the rows by its right edge, not by cell index, since rows
        // of one table may have different numbers of cells. A row with no cell ending at that edge
        // ends the search in that direction.
        const int32_t edge = cell.RightEdge;
        auto cellAtEdge = [edge](const TTableRow& r) -> const TTableCell* {
            for (int32_t j = 0; j < CellCountOf(r); ++j)
                if (AlmostEqual(r.Cells[j].RightEdge, edge)) return &r.Cells[j];
            return nullptr;
        };
        // Up while this row continues a merge, down while the next continues it.
        const TTableRow* r = &row;
        // Going up, the present cell decides: while it is a continuation, the row above belongs to
        // the group too. With a merge over rows 0 to 2 and a set of rows 0 and 1, starting from
        // row 1 accepts row 0 here and then fails on row 2 below.
        for (const TTableCell* c = &cell; c && c->Merged && r->Previous; c = cellAtEdge(*r)) {
            r = r->Previous;
            if (!inSet(r)) return false;
        }
        // Going down, the next row's cell has to be looked at before stepping, as only its Merged
        // flag tells whether the group goes on.
        r = &row;
        while (r->Next) {
            const TTableCell* c = cellAtEdge(*r->Next);
            if (!c || !c->Merged) break;
            r = r->Next;
            if (!inSet(r)) return false;
        }
    }
    return true;
}

}  // namespace

namespace {
// One record per window, made on first use.
std::map<const TDocForm*, std::unique_ptr<TObjectDrags>>& AllDrags() {
    // The form's address is the key, so a record must be erased when its window goes; otherwise a
    // later form at the same address would take over the old drag.
    static std::map<const TDocForm*, std::unique_ptr<TObjectDrags>> drags;
    return drags;
}
}  // namespace

// Creates the record when there is none. The reference stays valid while other windows come and
// go, and ends with ForgetObjectDrags for this form.
TObjectDrags& ObjectDragsOf(TDocForm& form) {
    auto& slot = AllDrags()[&form];
    if (!slot) slot = std::make_unique<TObjectDrags>();
    return *slot;
}

// Harmless for a form without a record. References taken earlier from ObjectDragsOf for this form
// must not be used afterwards.
void ForgetObjectDrags(const TDocForm& form) { AllDrags().erase(&form); }

// ---------------------------------------------------------------- in-line objects

int32_t InlineScalePercent(int32_t twips, int32_t unscaledTwips) {
    // With no natural size there is nothing to take a percentage of. EndInlineResize puts the old
    // scale back in that case.
    if (unscaledTwips <= 0) return 100;
    // The product is taken in 64 bits and the division drops fractions: 3000 twips of 2000 gives
    // 150, while 50 of 2000 gives 2 and is raised to 5. A negative extent counts as 0.
    return int32_t(std::clamp<int64_t>(int64_t(std::max(twips, 0)) * 100 / unscaledTwips, 5, 1000));
}

// Takes a hit on one of the eight handles of an in-line shape; otherwise it returns false and
// leaves the record alone. TrackInlineResize and EndInlineResize rely on the limits, start
// rectangle and grab offsets set here.
bool ArmInlineResize(TDocForm& form, const TDocHit& hit, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TShape* shape = hit.InlineShape;
    if (!shape || hit.InlineHandle < 1 || hit.InlineHandle > 8) return false;
    TInlineResize& r = ObjectDragsOf(form).Inline;
    // Values of an earlier drag must not leak into this one.
    r = TInlineResize{};
    // The character position is kept instead of the shape pointer. The later calls look the shape
    // up there again and stop when none is found.
    r.CharPos = hit.CharPos;
    r.Handle = hit.InlineHandle;
    const int64_t w = std::max(shape->Props.NaturalWidth, 0);
    const int64_t h = std::max(shape->Props.NaturalHeight, 0);
    // The limits are the same 5 and 1000 percent that InlineScalePercent applies, turned into
    // pixels: a natural width of 1440 twips allows 72 to 14400 twips. At least one pixel keeps the
    // frame from collapsing.
    r.MinWidth = std::max(1, doc.TwipsToPixelsX(Clamp64(w * 5 / 100)));
    r.MinHeight = std::max(1, doc.TwipsToPixelsY(Clamp64(h * 5 / 100)));
    r.MaxWidth = std::max(r.MinWidth, doc.TwipsToPixelsX(Clamp64(w * 10)));
    r.MaxHeight = std::max(r.MinHeight, doc.TwipsToPixelsY(Clamp64(h * 10)));
    r.Start = r.New = hit.InlineShapeRect;
    const TPoint p = form.ClientToDoc(x, y);
    const uint8_t k = r.Handle;
    // The distance from the pointer to the edge it took hold of, so that the edge does not jump at
    // the first move. Pressed at 197 with the right edge at 200, it is 3, and a pointer at 250
    // later means an edge at 253. An axis the handle does not move gets 0.
    r.GrabX = MovesLeft(k) ? r.Start.Left - p.X : MovesRight(k) ? r.Start.Right - p.X : 0;
    r.GrabY = MovesTop(k) ? r.Start.Top - p.Y : MovesBottom(k) ? r.Start.Bottom - p.Y : 0;
    form.HideCaretIfShown();
    // The table arming functions set no such bit; there the true result alone reports the start.
    form.StateBits |= dsInlineResize;
    return true;
}

// DrawFocusRect inverts, so a second call with the same r.New takes the frame away. Whoever
// changes r.New has to call this first while the frame is shown.
void ToggleInlineResizeFrame(TDocForm& form) {
    TInlineResize& r = ObjectDragsOf(form).Inline;
    TFeedbackDC dc(form);
    if (dc.Get()) {
        const TPoint a = form.DocToClient(r.New.Left, r.New.Top);
        const TPoint b = form.DocToClient(r.New.Right, r.New.Bottom);
        const RECT rc{a.X, a.Y, b.X, b.Y};
        DrawFocusRect(dc.Get(), &rc);
    }
    r.FeedbackShown = !r.FeedbackShown;
}

// Each step works from the rectangle at the press, not from the previous step, so rounding does
// not add up over a long drag.
void TrackInlineResize(TDocForm& form, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TInlineResize& r = ObjectDragsOf(form).Inline;
    TShape* shape = ShapeAt(doc, r.CharPos);
    if (!shape) return;
    // Erased with the old r.New, before the new one is worked out and stored.
    if (r.FeedbackShown) ToggleInlineResizeFrame(form);
    TPoint p = form.ClientToDoc(Clamp64(int64_t(x) + r.GrabX), Clamp64(int64_t(y) + r.GrabY));
    const TRect& s = r.Start;
    const uint8_t h = r.Handle;
    // Holds the moving edge v between lo and hi away from the fixed edge; sign tells on which side
    // of it v lies. With the left edge at 100, a least width of 10 and the pointer at 104, the
    // extent is 4 and v becomes 110.
    auto limit = [](int32_t& v, int64_t extent, int32_t from, int32_t sign, int32_t lo, int32_t hi) {
        if (extent < lo) v = Clamp64(int64_t(from) + int64_t(sign) * lo);
        if (extent > hi) v = Clamp64(int64_t(from) + int64_t(sign) * hi);
    };
    // The extents are signed: a pointer dragged past the opposite edge gives a negative one, which
    // is below the minimum, so the frame stops at its smallest size instead of turning over.
    if (MovesLeft(h)) limit(p.X, int64_t(s.Right) - p.X, s.Right, -1, r.MinWidth, r.MaxWidth);
    if (MovesRight(h)) limit(p.X, int64_t(p.X) - s.Left, s.Left, 1, r.MinWidth, r.MaxWidth);
    if (MovesTop(h)) limit(p.Y, int64_t(s.Bottom) - p.Y, s.Bottom, -1, r.MinHeight, r.MaxHeight);
    if (MovesBottom(h)) limit(p.Y, int64_t(p.Y) - s.Top, s.Top, 1, r.MinHeight, r.MaxHeight);
    TRect n = s;
    if (MovesLeft(h)) n.Left = p.X;
    if (MovesRight(h)) n.Right = p.X;
    if (MovesTop(h)) n.Top = p.Y;
    if (MovesBottom(h)) n.Bottom = p.Y;
    const TShapeProps& props = shape->Props;
    // Proportions are held for corner handles alone; a side handle may distort a picture even when
    // its ratio is locked. Heights of zero are shut out because they are divided by below.
    if (IsCorner(h) && props.GetValue(kSpLockAspectRatio) == 1 && props.NaturalHeight > 0 && props.ScaleY > 0 &&
        n.Height() > 0) {
        // The ratio of the displayed size, with the present scales in it, so a picture that was
        // already stretched keeps its stretched proportions.
        const double a = (double(props.NaturalWidth) * props.ScaleX) / (double(props.NaturalHeight) * props.ScaleY);
        const double ratio = double(n.Width()) / n.Height();
        // The frame is made to fit by growing the side that is too short, not by shrinking the
        // other. With a ratio of 2, a frame of 100 by 80 becomes 160 by 80, and one of 300 by 100
        // becomes 300 by 150.
        if (a > 0 && ratio < a) {
            const int32_t width = Clamp64(std::llround(n.Height() * a));
            // The grown side extends at the dragged corner, so the opposite corner stays where it
            // was.
            if (MovesLeft(h))
                n.Left = Clamp64(int64_t(n.Right) - width);
            else
                n.Right = Clamp64(int64_t(n.Left) + width);
        } else if (a > 0 && ratio > a) {
            const int32_t height = Clamp64(std::llround(n.Width() / a));
            if (MovesTop(h))
                n.Top = Clamp64(int64_t(n.Bottom) - height);
            else
                n.Bottom = Clamp64(int64_t(n.Top) + height);
        }
    }
    r.New = n;
    ToggleInlineResizeFrame(form);
    // The percentages are of the natural size, not of the size before the drag. MulDiv rounds to
    // the nearest whole number and keeps the product in 64 bits; without a natural size, 100 is
    // shown.
    const int32_t wx = props.NaturalWidth > 0 ? MulDiv(doc.PixelsToTwipsX(n.Width()), 100, props.NaturalWidth) : 100;
    const int32_t hy = props.NaturalHeight > 0 ? MulDiv(doc.PixelsToTwipsY(n.Height()), 100, props.NaturalHeight) : 100;
    if (auto& status = DragStatusHook())
        status(kStatusMessageMode, Utf8ToUtf16(Format("Picture size: %d%% on width, %d%% on height", {wx, hy})));
}

// The frame and the status text are cleared before the tests that may return early, so they go
// away whether or not the document changes.
void EndInlineResize(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TInlineResize& r = ObjectDragsOf(form).Inline;
    if (r.FeedbackShown) ToggleInlineResizeFrame(form);
    if (auto& status = DragStatusHook()) status(0, u"");
    TShape* shape = ShapeAt(doc, r.CharPos);
    // Refusal is asked for last, once there is a shape to change.
    if (!shape || doc.RefuseIfReadOnly()) return;
    TShapeProps copy = shape->Props;
    copy.ScaleX = InlineScalePercent(doc.PixelsToTwipsX(r.New.Width()), copy.NaturalWidth);
    copy.ScaleY = InlineScalePercent(doc.PixelsToTwipsY(r.New.Height()), copy.NaturalHeight);
    // InlineScalePercent answered 100 for a missing natural size; the scale the picture had is
    // kept instead.
    if (copy.NaturalWidth <= 0) copy.ScaleX = shape->Props.ScaleX;
    if (copy.NaturalHeight <= 0) copy.ScaleY = shape->Props.ScaleY;
    // No command is issued when the scales come out as they were.
    if (copy.Equals(shape->Props)) return;
    std::vector<TShape*> shapes{shape};
    std::vector<TShapeProps> props{std::move(copy)};
    // The command gets pointers to two local vectors that run in parallel, one set of properties
    // for each shape. They live only until this function returns.
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
}

// ---------------------------------------------------------------- table borders

bool CellsBesideBorder(const TTableRow& row, int32_t borderX, int32_t& left, int32_t& right) {
    // left and right are the cells on the two sides, with -1 for a side that has none. In a row
    // with edges 0, 1000, 2000 and 3000, border 1000 gives 0 and 1, border 0 gives -1 and 0, and
    // border 3000 gives 2 and -1. When no edge matches, both are -1 and the result is false.
    left = right = -1;
    const int32_t n = CellCountOf(row);
    for (int32_t i = 0; i <= n; ++i) {
        if (!AlmostEqual(EdgeOf(row, i), borderX)) continue;
        left = i - 1;
        right = i < n ? i : -1;
        return true;
    }
    return false;
}

namespace {

// The move (kind 0) or resize (kind 1) handle of a table.
bool ArmTableHandle(TDocForm& form, const TDocHit& hit, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    const TBox* table = hit.TableBox;
    // The limits are measured against the page, so a table box that is on no page cannot be
    // dragged.
    if (!table || table->Kind != kKindTableBox || !table->Page) return false;
    const auto& part = static_cast<const TTableBox&>(*table);
    TTableDrag& d = ObjectDragsOf(form).Table;
    d = TTableDrag{};
    // Should a hit report both handles, moving wins.
    d.Kind = hit.OnTableMoveHandle ? 0 : 1;
    d.TablePar = table->Index;
    TList list;
    TDocRange range;
    GetTableRows(doc, d.TablePar, &list, range);
    std::vector<TTableRow*> rows;
    for (int32_t i = 0; i < list.Count; ++i)
        if (TTableRow* row = list.ItemAs<TTableRow>(i)) {
            rows.push_back(row);
            // The row pointers serve within this call; the record keeps handles, because rows may
            // go before the drag ends.
            d.Rows.push_back(row->Handle);
        }
    if (rows.empty()) return false;
    const TPoint o = table->DocOrigin();
    const TRect& cells = part.DeviceCellBounds;
    d.TableRect = {o.X + cells.Left, o.Y + cells.Top, o.X + cells.Right, o.Y + cells.Bottom};
    const TPoint p = form.ClientToDoc(x, y);
    // The grabbed point: the table's top-left, or its bottom-right corner.
    d.Grab = hit.GrabOffset;
    d.Start = {Clamp64(int64_t(p.X) + d.Grab.X), Clamp64(int64_t(p.Y) + d.Grab.Y)};
    // Both axes start out with no freedom. What is not widened below stays fixed, which is why
    // moving a table leaves its vertical position alone.
    d.MinX = d.MaxX = d.Start.X;
    d.MinY = d.MaxY = d.Start.Y;
    // Start values that the first row replaces; there is at least one row at this point.
    d.Left0 = INT32_MAX;
    d.Right0 = INT32_MIN;
    int32_t cellsInRow = 1;
    for (const TTableRow* row : rows) {
        d.Left0 = std::min(d.Left0, row->LeftEdge);
        d.Right0 = std::max(d.Right0, RowRightEdge(*row));
        cellsInRow = std::max(cellsInRow, CellCountOf(*row));
    }
    d.Height0 = doc.PixelsToTwipsY(d.TableRect.Height());
    d.EndPos = TDocPos{d.TablePar, 0, -1, 0};
    const TPoint page = table->Page->DocOrigin();
    const int32_t pageWidth = table->Page->DeviceBounds.Width();
    // The table may reach the page's left and right edges.
    d.MaxX = std::max(d.Start.X, Clamp64(int64_t(d.Start.X) + pageWidth - (int64_t(d.TableRect.Right) - page.X)));
    // The table may go left by its distance from the page's left edge: at 150 on a page starting
    // at 50, that is 100 pixels. For a table already beyond the edge, min keeps the start itself
    // within the range.
    if (d.Kind == 0) {
        d.MinX = std::min(d.Start.X, Clamp64(int64_t(d.Start.X) - (int64_t(d.TableRect.Left) - page.X)));
    } else {
        // Holds how far the right edge may travel to the left, not a width. Every cell of the
        // fullest row keeps 180 twips, so a table 6000 wide with at most 4 cells in a row can give
        // up 6000 - 720 = 5280 twips.
        const int64_t narrowest = int64_t(d.Right0) - d.Left0 - int64_t(cellsInRow) * kMinCellWidth;
        d.MinX = std::min(d.Start.X, Clamp64(int64_t(d.Start.X) - doc.TwipsToPixelsX(Clamp64(narrowest))));
        // Upwards, the bottom edge may go until 180 twips of height are left.
        d.MinY = std::min(d.Start.Y, Clamp64(int64_t(d.Start.Y) -
                                             doc.TwipsToPixelsY(Clamp64(int64_t(d.Height0) - kMinCellWidth))));
        // The height limit when the paragraph has no section; otherwise the page height less its
        // top and bottom margins is used.
        int32_t room = 31680;
        if (const TSection* section = doc.SectionOfPar(d.TablePar))
            room = std::max(kMinCellWidth, section->PageParams[kPageHeight] - section->PageParams[kMarginTop] -
                                                   section->PageParams[kMarginBottom]);
        // Measured from the highest allowed position, not from the start, so the limit does not
        // depend on how tall the table is now.
        d.MaxY = std::max(d.Start.Y, Clamp64(int64_t(d.MinY) + doc.TwipsToPixelsY(room)));
    }
    return true;
}

}  // namespace

// Handles of the whole table go to ArmTableHandle. For a cell border it collects the rows the drag
// affects and the range the border may cover. The key states are taken at the press, so pressing
// or releasing Shift or Ctrl later does not alter the drag.
bool ArmTableDrag(TDocForm& form, const TDocHit& hit, int32_t x, int32_t y, bool shift, bool ctrl) {
    if (hit.OnTableMoveHandle || hit.OnTableResizeHandle) return ArmTableHandle(form, hit, x, y);
    TDoc& doc = *form.Doc;
    if (!hit.BorderCell || hit.BorderCell->Kind != kKindCellBox) return false;
    const auto& cellBox = static_cast<const TCellBox&>(*hit.BorderCell);
    if (!cellBox.Row) return false;
    TTableDrag& d = ObjectDragsOf(form).Table;
    d = TTableDrag{};
    d.BorderKind = hit.CellBorder;
    d.Grab = hit.GrabOffset;
    d.Shift = shift;
    d.Ctrl = ctrl;
    d.TablePar = cellBox.Range.Start.Par;
    d.EndPos = cellBox.Range.End;
    if (d.TablePar < 0) return false;
    const TPoint p = form.ClientToDoc(x, y);
    // The border's own position, not the pointer's. TrackTableDrag adds the same Grab to later
    // positions, so the two can be compared.
    d.Start = {Clamp64(int64_t(p.X) + d.Grab.X), Clamp64(int64_t(p.Y) + d.Grab.Y)};
    d.MinX = d.MaxX = d.Start.X;
    d.MinY = d.MaxY = d.Start.Y;
    TList list;
    TDocRange range;
    GetTableRows(doc, d.TablePar, &list, range);
    std::vector<TTableRow*> all;
    for (int32_t i = 0; i < list.Count; ++i)
        if (TTableRow* row = list.ItemAs<TTableRow>(i)) all.push_back(row);
    if (d.BorderKind == 7) {
        // The row that ends at the border: for a cell merged over rows that
        // of its last part, above rows made only of merged continuations.
        TTableRow* row = cellBox.Row;
        while (row->Next && row->RowIndex < cellBox.MergeLastRow) row = row->Next;
        // A row without cells does not count as continued, which stops the walk upwards there.
        auto allContinued = [](const TTableRow& r) {
            bool all = CellCountOf(r) > 0;
            for (int32_t k = 0; k < CellCountOf(r); ++k) all = all && r.Cells[k].Merged;
            return all;
        };
        while (row->Previous && allContinued(*row)) row = row->Previous;
        d.Rows = {row->Handle};
        // Its top: the top of its cells' boxes.
        int32_t top = INT32_MAX;
        // Cell boxes of one row need not start at the same height, so the smallest top is taken.
        // When no box belongs to the row, top keeps its start value and the drag is refused.
        if (const TBox* table = cellBox.Parent)
            for (int32_t i = 0; i < table->ChildCount(); ++i)
                if (const TBox* child = table->Child(i);
                    child && child->Kind == kKindCellBox && static_cast<const TCellBox*>(child)->Row == row)
                    top = std::min(top, child->DocOrigin().Y);
        if (top == INT32_MAX) return false;
        // From here on MinY stands for the row's top: TrackTableDrag takes the row's height as the
        // distance from MinY to the pointer.
        d.MinY = std::min(top, d.Start.Y);
        int32_t room = 31680;
        if (const TSection* section = doc.SectionOfPar(d.TablePar))
            room = std::max(kMinCellWidth, section->PageParams[kPageHeight] - section->PageParams[kMarginTop] -
                                                   section->PageParams[kMarginBottom]);
        d.MaxY = Clamp64(int64_t(d.MinY) + doc.TwipsToPixelsY(room));
        return true;
    }
    int32_t left = 0, right = 0;
    cellBox.CellEdges(left, right);
    // Kind 5 is the cell's right border; the other kinds that get this far are treated as its left
    // border. BorderX is in twips, while Start and the limits are in document pixels.
    d.BorderX = d.BorderKind == 5 ? right : left;
    if (d.BorderX == kNoCellEdge) return false;
    const bool cells = IsCellSelection(doc);
    int32_t largestLeft = INT32_MIN, smallestRight = INT32_MAX;
    bool anyLeft = false, anyRight = false;
    // A border drag acts on the rows that have an edge at this x, and while cells are selected,
    // only on those the selection touches. The neighbouring edges nearest to the border over these
    // rows set the limits.
    for (TTableRow* row : all) {
        int32_t l = -1, r = -1;
        if (!CellsBesideBorder(*row, d.BorderX, l, r)) continue;
        if (cells && !RowHoldsSelection(doc, *row)) continue;
        d.Rows.push_back(row->Handle);
        // l is -1 when the border is this row's left edge. Such a row has no cell to squeeze on
        // that side and sets no limit there.
        if (l >= 0) {
            anyLeft = true;
            largestLeft = std::max(largestLeft, EdgeOf(*row, l));
        }
        if (r >= 0) {
            anyRight = true;
            smallestRight = std::min(smallestRight, row->Cells[r].RightEdge);
        }
    }
    if (d.Rows.empty()) return false;
    const int32_t width = std::max(doc.Extent.X, d.Start.X);
    // The tightest row decides. With the border at 3000 and the nearest left edge at 1000, the
    // border may go 3000 - 1000 - 180 = 1820 twips left. A neighbour already narrower than 180
    // gives no room rather than a negative one.
    d.LeftLimit = anyLeft ? Clamp64(int64_t(d.Start.X) - doc.TwipsToPixelsX(Clamp64(std::max<int64_t>(
                                                                 0, int64_t(d.BorderX) - largestLeft - kMinCellWidth))))
                          : 0;
    d.RightLimit =
            anyRight ? Clamp64(int64_t(d.Start.X) + doc.TwipsToPixelsX(Clamp64(std::max<int64_t>(
                                                            0, int64_t(smallestRight) - d.BorderX - kMinCellWidth))))
                     : width;
    // Ctrl lifts both limits, because its own limit is worked out in MoveColumnBorder. Shift lifts
    // the right one, since the cells to the right move along and are not squeezed.
    d.MinX = d.Ctrl ? 0 : d.LeftLimit;
    d.MaxX = d.Shift || d.Ctrl ? width : d.RightLimit;
    // The start must lie within the range: std::clamp in TrackTableDrag needs a lower bound that
    // is not above the upper one.
    d.MinX = std::min(d.MinX, d.Start.X);
    d.MaxX = std::max(d.MaxX, d.Start.X);
    std::vector<TTableRow*> rows = RowsOf(d.Rows);
    // Kept for the whole drag; TrackTableDrag passes it to the ruler snapping as extra positions
    // for the border.
    d.Grid = GetTableGrid(doc, d.TablePar, &rows, true);
    return true;
}

// Both the frame and the dots invert pixels, so calling this twice with the same Current leaves
// the picture as it was. Current must not change while the feedback is shown.
void ToggleTableDragFeedback(TDocForm& form) {
    TTableDrag& d = ObjectDragsOf(form).Table;
    TFeedbackDC dc(form);
    if (dc.Get() && d.Kind != 2) {
        // The table's frame, moved or resized.
        TRect r = d.TableRect;
        // The movement of the grabbed point, in document pixels. TrackTableDrag sets Current
        // before it calls for a drawing.
        const int32_t dx = d.Current.X - d.Start.X, dy = d.Current.Y - d.Start.Y;
        if (d.Kind == 0) {
            r = {r.Left + dx, r.Top, r.Right + dx, r.Bottom};
        } else {
            r.Right += dx;
            r.Bottom += dy;
        }
        const TPoint a = form.DocToClient(r.Left, r.Top), b = form.DocToClient(r.Right, r.Bottom);
        // Two pixels outside the cells, so the frame does not lie on the table's own border lines.
        const RECT rc{a.X - 2, a.Y - 2, b.X + 2, b.Y + 2};
        DrawFocusRect(dc.Get(), &rc);
    } else if (dc.Get()) {
        const TRect view = form.ClientRect;
        // A dotted line over the whole view: three dots in every 8 pixels.
        const TPoint at = form.DocToClient(d.Current.X, d.Current.Y);
        // Kind 7 is the border below a row, drawn as a line across the view; the other borders
        // give a line from top to bottom.
        const bool horizontal = d.BorderKind == 7;
        const int32_t from = horizontal ? view.Left : view.Top;
        const int32_t to = horizontal ? view.Right : view.Bottom;
        for (int32_t v = from; v < to; v += 8)
            for (int32_t k = 0; k <= 4; k += 2) {
                if (v + k >= to) break;
                const RECT dot =
                        horizontal ? RECT{v + k, at.Y, v + k + 1, at.Y + 1} : RECT{at.X, v + k, at.X + 1, v + k + 1};
                InvertRect(dc.Get(), &dot);
            }
    }
    d.FeedbackShown = !d.FeedbackShown;
}

// Snapping is done on the edge or height in twips, and the drawn position is worked back from the
// snapped value. The feedback therefore shows what EndTableDrag will apply, not where the pointer
// is.
void TrackTableDrag(TDocForm& form, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TTableDrag& d = ObjectDragsOf(form).Table;
    TPoint p = form.ClientToDoc(Clamp64(int64_t(x) + d.Grab.X), Clamp64(int64_t(y) + d.Grab.Y));
    p.X = std::clamp(p.X, d.MinX, d.MaxX);
    p.Y = std::clamp(p.Y, d.MinY, d.MaxY);
    if (d.Kind == 0) {
        // SnappedX is the table's new left edge in twips, with the present left edge passed as the
        // reference for the snap.
        d.SnappedX = SnapToRulerGrid(Clamp64(int64_t(d.Left0) + doc.PixelsToTwipsX(p.X - d.Start.X)), d.Left0, nullptr,
                                     0, true);
        // The two edges are converted separately and then subtracted, so an unchanged edge gives
        // exactly Start.X, which EndTableDrag takes as no move.
        p.X = Clamp64(int64_t(d.Start.X) + doc.TwipsToPixelsX(d.SnappedX) - doc.TwipsToPixelsX(d.Left0));
        p.Y = d.Start.Y;
    } else if (d.Kind == 1) {
        // Here SnappedX is the new right edge and SnappedY the new height of the whole table.
        d.SnappedX = SnapToRulerGrid(Clamp64(int64_t(d.Right0) + doc.PixelsToTwipsX(p.X - d.Start.X)), d.Right0,
                                     nullptr, 0, true);
        d.SnappedY = SnapToRulerGrid(Clamp64(int64_t(d.Height0) + doc.PixelsToTwipsY(p.Y - d.Start.Y)), d.Height0,
                                     nullptr, 0, true);
        p.X = Clamp64(int64_t(d.Start.X) + doc.TwipsToPixelsX(Clamp64(int64_t(d.SnappedX) - d.Right0)));
        p.Y = Clamp64(int64_t(d.Start.Y) + doc.TwipsToPixelsY(Clamp64(int64_t(d.SnappedY) - d.Height0)));
    } else if (d.BorderKind == 7) {
        // The row's height at the press, taken from its laid-out pixels, not from the height
        // stored in the row.
        const int32_t h0 = doc.PixelsToTwipsY(d.Start.Y - d.MinY);
        d.SnappedY = SnapToRulerGrid(doc.PixelsToTwipsY(p.Y - d.MinY), h0, nullptr, 0, true);
        // An unchanged height goes straight back to Start.Y. Converting it to twips and back could
        // end a pixel away, and EndTableDrag would take that for a movement.
        p.Y = d.SnappedY == h0 ? d.Start.Y : Clamp64(int64_t(d.MinY) + doc.TwipsToPixelsY(d.SnappedY));
        p.X = d.Start.X;
    } else {
        // The border snaps to the table's grid from ArmTableDrag as well as to the ruler.
        d.SnappedX = SnapToRulerGrid(Clamp64(int64_t(d.BorderX) + doc.PixelsToTwipsX(p.X - d.Start.X)), d.BorderX,
                                     d.Grid.data(), int32_t(d.Grid.size()), true);
        p.X = Clamp64(int64_t(d.Start.X) + doc.TwipsToPixelsX(d.SnappedX) - doc.TwipsToPixelsX(d.BorderX));
        p.Y = d.Start.Y;
    }
    // Pointer moves that end at the same snapped place draw nothing, which keeps the feedback from
    // flickering.
    if (p.X == d.Current.X && p.Y == d.Current.Y) return;
    if (d.FeedbackShown) ToggleTableDragFeedback(form);
    d.Current = p;
    ToggleTableDragFeedback(form);
}

namespace {

// The cells of each row that the cell selection holds.
std::vector<std::vector<bool>> SelectedCellsOf(const TDoc& doc, const std::vector<TTableRow*>& rows) {
    // The result runs parallel to rows, with one flag per cell.
    std::vector<std::vector<bool>> selected;
    for (const TTableRow* row : rows) {
        std::vector<bool> cells(size_t(std::max(0, CellCountOf(*row))), false);
        for (int32_t i = 0; i < doc.Selection->Count(); ++i) {
            const TDocRange& r = *doc.Selection->GetRange(i);
            int32_t last = r.End.Par;
            // A range that ends at the very start of a paragraph does not take that paragraph in:
            // from paragraph 4 to offset 0 of paragraph 7 covers 4 to 6. A range within a single
            // paragraph keeps it.
            if (r.End.Offset == 0 && last > r.Start.Par) --last;
            const int32_t from = std::max(r.Start.Par, row->Range.Start.Par);
            const int32_t to = std::min(last, row->Range.End.Par);
            for (int32_t p = from; p <= to; ++p) {
                // Row-end paragraphs lie in the row's range but belong to no cell.
                if (IsRowEndPar(doc, p)) continue;
                const int32_t k = CellIndexOfPar(doc, p);
                if (k >= 0 && size_t(k) < cells.size()) cells[size_t(k)] = true;
            }
        }
        selected.push_back(std::move(cells));
    }
    return selected;
}

// The left and right edges of each run of selected cells of a row.
std::vector<TPoint> SpansOf(const TTableRow& row, const std::vector<bool>& selected) {
    // A TPoint serves as a pair here, X for the left edge and Y for the right edge of a run. With
    // edges 0, 1000, 2000 and 3000, selected cells 0 and 1 give one pair, 0 and 2000; cells 0 and
    // 2 give 0 and 1000, then 2000 and 3000.
    std::vector<TPoint> spans;
    for (int32_t k = 0; k < CellCountOf(row); ++k) {
        if (!selected[size_t(k)]) continue;
        if (k > 0 && selected[size_t(k) - 1])
            spans.back().Y = EdgeOf(row, k + 1);
        else
            spans.push_back({EdgeOf(row, k), EdgeOf(row, k + 1)});
    }
    return spans;
}

// Edges are compared with AlmostEqual, so runs in different rows that differ by a rounding amount
// still count as the same columns.
bool SameSpans(const std::vector<TPoint>& a, const std::vector<TPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!AlmostEqual(a[k].X, b[k].X) || !AlmostEqual(a[k].Y, b[k].Y)) return false;
    return true;
}

// The rows' new column edges for a border moved by delta twips; false when
// the keys' mode cannot apply (the caller falls back to the plain move).
bool MoveColumnBorder(const TDoc& doc, std::vector<TTableRow*>& rows, const TTableDrag& d, int32_t delta, int mode,
                      const std::vector<TTableRow*>& affected) {
    if (mode == 2) {
        // Ctrl: every row starts and ends at the same x; the cells of each
        // side change in proportion, the narrowest cell of the shrinking
        // side keeping 180 twips. In a cell selection whose column spans
        // agree in every row only the selected cells of a side take part
        // (all of them when none of that side is selected).
        for (const TTableRow* row : rows)
            if (!AlmostEqual(row->LeftEdge, rows[0]->LeftEdge) ||
                !AlmostEqual(RowRightEdge(*row), RowRightEdge(*rows[0])))
                return false;
        // chosen[i] belongs to rows[i], because affected holds the document's rows in the same
        // order as their copies in rows. Left empty, it means that the selection does not restrict
        // which cells change.
        std::vector<std::vector<bool>> chosen;
        if (IsCellSelection(doc)) {
            chosen = SelectedCellsOf(doc, affected);
            const std::vector<TPoint> spans = SpansOf(*affected[0], chosen[0]);
            bool same = !spans.empty();
            for (size_t i = 1; i < affected.size() && same; ++i)
                same = SameSpans(SpansOf(*affected[i], chosen[i]), spans);
            if (!same) chosen.clear();
        }
        // Per row: whether each cell takes part.
        std::vector<std::vector<bool>> taking;
        // This pass tests the rows and narrows delta without writing to them, so a false result
        // leaves the copies as they were.
        for (size_t i = 0; i < rows.size(); ++i) {
            const TTableRow& row = *rows[i];
            int32_t l = -1, r = -1;
            // Sharing out the change needs a cell on both sides of the border in each row.
            if (!CellsBesideBorder(row, d.BorderX, l, r) || l < 0 || r < 0) return false;
            const int32_t n = CellCountOf(row);
            std::vector<bool> takes(size_t(n), true);
            if (!chosen.empty() && chosen[i].size() == size_t(n)) {
                // Narrows one side to its selected cells. A side without any keeps all its cells,
                // as otherwise nothing there could absorb the change.
                auto side = [&](int32_t from, int32_t to) {
                    bool any = false;
                    for (int32_t k = from; k <= to; ++k) any = any || chosen[i][size_t(k)];
                    if (any)
                        for (int32_t k = from; k <= to; ++k) takes[size_t(k)] = chosen[i][size_t(k)];
                };
                side(0, l);
                side(r, n - 1);
            }
            // The shrinking side: the cells right of the border when it moves right, those left of
            // it otherwise.
            const int32_t first = delta > 0 ? r : 0, last = delta > 0 ? n - 1 : l;
            int64_t total = 0;
            int32_t narrowest = INT32_MAX;
            for (int32_t k = first; k <= last; ++k) {
                if (!takes[size_t(k)]) continue;
                const int32_t w = EdgeOf(row, k + 1) - EdgeOf(row, k);
                total += w;
                narrowest = std::min(narrowest, w);
            }
            if (narrowest <= 0 || total <= 0) return false;
            // Scaling the side until its narrowest cell is 180 wide gives the smallest total. For
            // cells of 1000 and 500 that is 1500 * 180 / 500 = 540, so 960 may go, and the 500
            // cell loses 320 and keeps 180. A cell already below 180 leaves no room.
            const int32_t room = std::max(0, Clamp64(total - MulDiv(Clamp64(total), kMinCellWidth, narrowest)));
            // delta is carried on from row to row, so after the last row it suits the tightest
            // one. The rows have to move by one common amount or the border would no longer be
            // straight.
            delta = std::clamp(delta, -room, room);
            // The set passed is affected, not rows: the copies' Previous and Next lead to the
            // document's own rows, and membership is tested by pointer. A merged cell whose group
            // reaches outside the set would get a different edge from the rest of the group.
            for (int32_t k = first; k <= last; ++k)
                if (takes[size_t(k)] && !MergedGroupsInside(row, k, k, affected)) return false;
            taking.push_back(std::move(takes));
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            TTableRow& row = *rows[i];
            int32_t l = -1, r = -1;
            CellsBesideBorder(row, d.BorderX, l, r);
            const int32_t n = CellCountOf(row);
            std::vector<int64_t> widths;
            // Taken before anything is written, since each cell's left edge is the right edge of
            // the one before it.
            for (int32_t k = 0; k < n; ++k) widths.push_back(int64_t(EdgeOf(row, k + 1)) - EdgeOf(row, k));
            // A side's taking part cells share the change in proportion;
            // the last of them takes what rounding left.
            auto scale = [&](int32_t from, int32_t to, int64_t change) {
                int64_t total = 0;
                int32_t lastTaking = -1;
                for (int32_t k = from; k <= to; ++k)
                    if (taking[i][size_t(k)]) total += widths[size_t(k)], lastTaking = k;
                if (total <= 0) return;
                int64_t given = 0;
                for (int32_t k = from; k <= to; ++k) {
                    if (!taking[i][size_t(k)]) continue;
                    // A change of -300 over widths of 1000 and 500 gives -200 to the first and the
                    // remaining -100 to the last. The last cell takes change - given, so the
                    // shares add up to the change exactly.
                    const int64_t part = k == lastTaking ? change - given : widths[size_t(k)] * change / total;
                    widths[size_t(k)] += part;
                    given += part;
                }
            };
            // What the left side gains the right side loses, so the outer edges of the row stay in
            // place.
            scale(0, l, delta);
            scale(r, n - 1, -int64_t(delta));
            // The right edges are rebuilt by adding up the widths from the unchanged left edge.
            int64_t edge = row.LeftEdge;
            for (int32_t k = 0; k < n; ++k) {
                edge += widths[size_t(k)];
                row.Cells[k].RightEdge = Clamp64(edge);
            }
            row.Changed = 1;
        }
        return true;
    }
    // The plain and Shift moves also test the rows before writing to them, so false again means
    // untouched copies.
    for (const TTableRow* row : rows) {
        int32_t l = -1, r = -1;
        if (!CellsBesideBorder(*row, d.BorderX, l, r)) return false;
        // Shift shifts every cell from the border to the row's end, so the vertical merges among
        // these must lie wholly within the affected rows.
        if (mode == 1 && !MergedGroupsInside(*row, std::max(l, 0), CellCountOf(*row) - 1, affected)) return false;
    }
    for (TTableRow* row : rows) {
        int32_t l = -1, r = -1;
        CellsBesideBorder(*row, d.BorderX, l, r);
        const int32_t n = CellCountOf(*row);
        // The border is this row's own left edge. A plain move then changes the first cell's
        // width, while with Shift the whole row moves.
        if (l < 0) row->LeftEdge = Clamp64(int64_t(row->LeftEdge) + delta);
        if (mode == 1) {
            // With edges 0, 1000 and 2000, the border at 1000 and a delta of 200, the result is 0,
            // 1200 and 2200: the left cell grows and the cells after it keep their widths.
            for (int32_t k = std::max(l, 0); k < n; ++k)
                row->Cells[k].RightEdge = Clamp64(int64_t(row->Cells[k].RightEdge) + delta);
        } else if (l >= 0) {
            // The plain move changes the one shared edge: from 0, 1000 and 2000 to 0, 1200 and
            // 2000, so the right neighbour loses what the left one gains.
            row->Cells[l].RightEdge = Clamp64(int64_t(row->Cells[l].RightEdge) + delta);
        }
        row->Changed = 1;
    }
    return true;
}

}  // namespace

// Works out the new row formats on copies and gives them to the document in one command; the rows
// themselves are not written to here. SnappedX and SnappedY mean different things for each kind,
// as TrackTableDrag set them.
void EndTableDrag(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TTableDrag& d = ObjectDragsOf(form).Table;
    if (d.FeedbackShown) ToggleTableDragFeedback(form);
    // Either no step took place, or the border or table is back where it started.
    if (d.Current.X == kUndefined32 || (d.Current.X == d.Start.X && d.Current.Y == d.Start.Y)) return;
    std::vector<TTableRow*> rows = RowsOf(d.Rows);
    // If even one row has gone since the press, the whole change is dropped rather than applied to
    // part of the table.
    if (rows.empty() || rows.size() != d.Rows.size() || doc.RefuseIfReadOnly()) return;
    std::vector<std::unique_ptr<TTableRow>> blocks;
    std::vector<TTableRow*> copies;
    auto copyRows = [&] {
        blocks.clear();
        copies.clear();
        for (const TTableRow* row : rows) {
            blocks.push_back(CopyOfRow(*row));
            // The copies point at the document's rows above and below, which lets
            // MergedGroupsInside follow a vertical merge from a copy through the real table.
            blocks.back()->Previous = row->Previous;
            blocks.back()->Next = row->Next;
            copies.push_back(blocks.back().get());
        }
    };
    copyRows();
    if (d.Kind == 0) {
        // Moved: every row left-aligned at the new left edge.
        const int64_t delta = int64_t(d.SnappedX) - d.Left0;
        if (delta == 0) return;
        for (TTableRow* row : copies) {
            row->Alignment = 0;
            // The left edge and the right edges shift by the same amount, so the cell widths stay.
            row->LeftEdge = Clamp64(row->LeftEdge + delta);
            for (int32_t k = 0; k < CellCountOf(*row); ++k)
                row->Cells[k].RightEdge = Clamp64(row->Cells[k].RightEdge + delta);
        }
    } else if (d.Kind == 1) {
        // Resized: the edges in proportion from the left edge (none when the
        // table has no width), the rows' heights in proportion to their
        // laid-out heights (none when they sum to nothing).
        const int64_t width = int64_t(d.Right0) - d.Left0;
        if (width > 0 && d.SnappedX != d.Right0) {
            // Each edge keeps its share of the distance from the table's left edge: from 0 to 6000
            // resized to 4500 gives 0.75, and an edge at 2000 goes to 1500. Rows indented by
            // different amounts keep their indents in proportion.
            const double factor = double(int64_t(d.SnappedX) - d.Left0) / double(width);
            for (TTableRow* row : copies) {
                auto scale = [&](int32_t e) {
                    return Clamp64(std::llround((int64_t(e) - d.Left0) * factor) + int64_t(d.Left0));
                };
                row->LeftEdge = scale(row->LeftEdge);
                for (int32_t k = 0; k < CellCountOf(*row); ++k)
                    row->Cells[k].RightEdge = scale(row->Cells[k].RightEdge);
            }
        }
        // Measured on the document's rows, since a stored height can differ from the height a row
        // is laid out with.
        const std::vector<TRowHeights> heights = MeasureRowHeights(doc, rows);
        int64_t total = 0;
        for (const TRowHeights& h : heights) total += std::max(0, h.Height);
        const int64_t grown = int64_t(doc.PixelsToTwipsY(d.Current.Y - d.Start.Y));
        if (total > 0 && grown != 0 && heights.size() == copies.size()) {
            // Rows totalling 2000 twips dragged 500 taller are multiplied by 1.25. A drag up by
            // more than the total stops at 0, and the clamp below then gives each row 1 twip.
            const double factor = double(std::max<int64_t>(0, total + grown)) / double(total);
            int32_t most = 31680;
            if (const TSection* section = doc.SectionOfPar(d.TablePar))
                most = std::max(kMinCellWidth, section->PageParams[kPageHeight] - section->PageParams[kMarginTop] -
                                                       section->PageParams[kMarginBottom]);
            for (size_t k = 0; k < copies.size(); ++k) {
                if (heights[k].Height <= 0) continue;
                const int32_t h = int32_t(std::clamp<int64_t>(std::llround(heights[k].Height * factor), 1, most));
                // The size of HeightRule is the height in twips and its sign is separate
                // information, so a negative value stays negative. A stored 0 becomes a positive
                // height.
                copies[k]->HeightRule = copies[k]->HeightRule < 0 ? -h : h;
            }
        }
    } else if (d.BorderKind == 7) {
        // ArmTableDrag stores exactly one row for this kind of border.
        TTableRow& row = *copies[0];
        const int32_t stored = row.HeightRule;
        int32_t height = std::max(0, d.SnappedY);
        bool allMerged = CellCountOf(row) > 0;
        for (int32_t k = 0; k < CellCountOf(row); ++k)
            allMerged = allMerged && (row.Cells[k].Merged || row.Cells[k].MergeFirst);
        // A row made up wholly of vertically merged cells keeps at least 180 twips when it is made
        // lower than its stored height: stored 600 and dragged to 100, it gets 180.
        if (allMerged && height < std::abs(stored)) height = std::max(height, kMinCellWidth);
        // The sign is kept as in the table resize. A row with no stored height gets one only when
        // the border was dragged down; dragging up leaves it without.
        if (stored < 0)
            row.HeightRule = -height;
        else if (stored > 0 || d.Current.Y > d.Start.Y)
            row.HeightRule = height;
    } else {
        const int32_t delta = d.SnappedX - d.BorderX;
        if (delta == 0) return;
        // Ctrl wins when both keys were down at the press.
        const int mode = d.Ctrl ? 2 : d.Shift ? 1 : 0;
        // The Shift and Ctrl moves can be refused by merged cells or uneven rows, and the drag
        // then ends as a plain move.
        if (mode == 0 || !MoveColumnBorder(doc, copies, d, delta, mode, rows)) {
            // The plain move, within the room that keeps both neighbours.
            copyRows();
            // The limits of ArmTableDrag may have been lifted for Shift or Ctrl, so the plain move
            // works out its own room here. A side with no neighbouring cell keeps the large start
            // value and does not limit the move.
            int64_t leftRoom = INT32_MAX, rightRoom = INT32_MAX;
            for (const TTableRow* row : copies) {
                int32_t l = -1, r = -1;
                CellsBesideBorder(*row, d.BorderX, l, r);
                if (l >= 0)
                    leftRoom = std::min<int64_t>(leftRoom, int64_t(d.BorderX) - EdgeOf(*row, l) - kMinCellWidth);
                if (r >= 0)
                    rightRoom =
                            std::min<int64_t>(rightRoom, int64_t(row->Cells[r].RightEdge) - d.BorderX - kMinCellWidth);
            }
            const int32_t plain = Clamp64(
                    std::clamp<int64_t>(delta, -std::max<int64_t>(0, leftRoom), std::max<int64_t>(0, rightRoom)));
            // With no room in the direction of the drag, no command is issued.
            if (plain == 0) return;
            MoveColumnBorder(doc, copies, d, plain, 0, rows);
        }
    }
    // The parameters hold bare pointers to the copies, which blocks owns, so blocks has to outlive
    // the Perform call.
    TFormatRowsParams params;
    for (size_t k = 0; k < rows.size(); ++k) {
        params.Rows.push_back(rows[k]->Handle);
        params.NewFormats.push_back(copies[k]);
    }
    params.TablePar = d.TablePar;
    params.Pos = d.EndPos;
    doc.Perform(kCmdFormatRows, reinterpret_cast<intptr_t>(&params), 0, 0, 0, 0);
}

// ---------------------------------------------------------------- floating shapes

namespace {

// Lower limit for both sides in ShapeResizeStep, which also turns negative sizes into this one.
constexpr int32_t kMinShapeSize = 72;  // twips

// Looked up by handle on each call; callers must be ready for null, as the shape may have been
// deleted during the drag.
TShape* PressedShape(TDocForm& form) { return HandleTo<TShape>(ObjectDragsOf(form).Shape.Shape); }

// The selected floating shapes.
std::vector<TShape*> SelectedFloatingShapes(TDoc& doc) {
    // Gathered afresh at each call. The same shapes have to be selected when outlines are erased
    // as when they were drawn, or some frames would remain on screen.
    TList list;
    CollectSelectedShapes(doc, &list, nullptr, kShapesSelectedToo | kShapesPictures);
    std::vector<TShape*> shapes;
    for (int32_t i = 0; i < list.Count; ++i)
        if (TShape* s = list.ItemAs<TShape>(i); s && s->Props.WrapType != kWrapInLine) shapes.push_back(s);
    return shapes;
}

// The page's top-left in client pixels.
TPoint PageClientOrigin(TDocForm& form, int32_t page) {
    // A page that no longer exists gives an empty point, not an error.
    const TPage* p = form.Doc->PageAt(page);
    if (!p) return {};
    const TPoint o = p->DocOrigin();
    return form.DocToClient(o.X, o.Y);
}

void DrawFrame(HDC dc, const TRect& r) {
    if (!dc) return;
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    DrawFocusRect(dc, &rc);
}

}  // namespace

namespace {

// The guide edges of the page's boxes, for the shape's near and far edges.
void CollectGuides(TShapeDrag& d, const TPage& page, const TShape& shape) {
    // The guides are in the page's twips and suit one shape size and one page, so ShapeMoveStep
    // collects them again when the shape goes to another page.
    d.GuidesX.clear();
    d.GuidesY.clear();
    const int32_t width = shape.Rect.Width(), height = shape.Rect.Height();
    // The lambda gets itself as an argument because it cannot call itself by name; this lets it go
    // down through the child boxes.
    auto visit = [&](auto&& self, const TBox& box) -> void {
        const TPoint o = box.PointToPage({0, 0});
        const int32_t l = o.X, r = Clamp64(int64_t(o.X) + box.Bounds.Width());
        const int32_t t = o.Y, b = Clamp64(int64_t(o.Y) + box.Bounds.Height());
        // The snapping compares only the shape's left edge, so each guide is entered twice: as it
        // is, and less the shape's width for the right edge. A guide at 5000 and a shape 1200 wide
        // add 5000 and 3800.
        for (int32_t e : {l, r, Clamp64(int64_t(l) + box.Insets.Left), Clamp64(int64_t(r) - box.Insets.Right)}) {
            d.GuidesX.push_back(e);
            d.GuidesX.push_back(Clamp64(int64_t(e) - width));
        }
        for (int32_t e : {t, b, Clamp64(int64_t(t) + box.Insets.Top), Clamp64(int64_t(b) - box.Insets.Bottom)}) {
            d.GuidesY.push_back(e);
            d.GuidesY.push_back(Clamp64(int64_t(e) - height));
        }
        for (int32_t i = 0; i < box.ChildCount(); ++i)
            if (const TBox* child = box.Child(i)) self(self, *child);
    };
    visit(visit, page);
    for (auto* guides : {&d.GuidesX, &d.GuidesY}) {
        // std::unique removes equal neighbours only, so the sort has to come first.
        std::sort(guides->begin(), guides->end());
        guides->erase(std::unique(guides->begin(), guides->end()), guides->end());
    }
}

// The paragraph and offset the shape is anchored at; -1 when none.
TDocPos CurrentAnchor(const TShape& shape) {
    TDocPos pos{-1, 0, 0, 0};
    if (shape.AnchorPar) pos = {shape.AnchorPar->Index(), shape.AnchorOffset, 0, 0};
    return pos;
}

bool InRowEnd(const TDoc& doc, const TLine& line) { return line.Par && IsRowEndPar(doc, line.Par->Index()); }

// The first page in view (print layout: containing the point, document
// pixels) that holds a main-text line outside row ends; -1 none.
int32_t PageUnderPoint(TDoc& doc, TPoint p) {
    // The bounds are cut to existing pages, so with no pages the loop does not run.
    const int32_t last = std::min(doc.LastVisiblePage(), doc.PageCount() - 1);
    for (int32_t i = std::max(0, doc.FirstVisiblePage()); i <= last; ++i) {
        TPage* page = doc.PageAt(i);
        if (!page) continue;
        const TRect& r = page->DeviceBounds;
        // Left and top edges belong to the page, right and bottom edges do not, so a point on a
        // shared edge falls to one page.
        if (p.X < r.Left || p.X >= r.Right || p.Y < r.Top || p.Y >= r.Bottom) continue;
        TList lines;
        // Footer and header lines are not collected, so a page that has no others is passed over.
        page->CollectLines(StoryBit(kStoryMain), lines);
        for (int32_t k = 0; k < lines.Count; ++k)
            if (const TLine* line = lines.ItemAs<TLine>(k); line && !InRowEnd(doc, *line)) return i;
    }
    return -1;
}

// Whether the distance v from the point down to a line beats the best b:
// a line above the point (v < 0) beats one below it, the nearer one of two
// on the same side wins; a line level with the point and one above it keep
// whichever came first, except that with aboveWins the one above wins.
bool Nearer(int64_t v, int64_t b, bool aboveWins) {
    // Seen with numbers: -5 beats 3 and also -10, while 4 beats 9 but not -10. Against 0, a value
    // of -5 wins only with aboveWins.
    if (v < 0) return b > 0 || (aboveWins && b == 0) || (b < 0 && v > b);
    return v < b;
}

// The anchor offset of a line found: in print layout its start when the
// paragraph begins on another page; in the draft views the shape's own
// offset when the paragraph stays.
int32_t AnchorOffsetOf(const TDoc& doc, const TPage& page, const TLine& line, const TShape& shape) {
    if (!line.Par) return 0;
    if (doc.ViewMode != kViewPrintLayout) return line.Par == shape.AnchorPar ? shape.AnchorOffset : 0;
    const TLine* first = line.Par->LineAt(0);
    const auto* box = first ? static_cast<const TBox*>(first->Box) : nullptr;
    // A first line that has no box counts as being on another page, so the offset is then that of
    // the line found.
    return box && box->Page == &page ? 0 : line.First;
}

}  // namespace

// Looks first in the box under the point and falls back on the whole page when that box yields no
// line. The point is in pixels from the page's top-left. The result is null when the page has no
// usable line in the story.
const TLine* FindAnchorLine(TDoc& doc, TPage& page, uint8_t story, TPoint at, bool aboveWins) {
    auto search = [&](const TList& lines) -> const TLine* {
        const TLine* best = nullptr;
        // Large positive start values, so a first candidate above, level with or below the point
        // is accepted.
        int64_t bestDy = 0x3FFFFFFF, bestDx = 0x3FFFFFFF;
        // Runs from the last line to the first. A line has to be strictly better to replace the
        // best so far, so of two equally placed lines the later one is kept.
        for (int32_t k = lines.Count - 1; k >= 0; --k) {
            const TLine* line = lines.ItemAs<TLine>(k);
            const auto* box = line ? static_cast<const TBox*>(line->Box) : nullptr;
            if (!box || InRowEnd(doc, *line)) continue;
            // A line is measured at its top and at the right end of its box's text area, converted
            // to pixels from the page.
            const TPoint ref = box->DeviceOffsetToAncestor(
                    {box->DeviceBounds.Width() - box->DeviceInsets.Right,
                     Clamp64(int64_t(doc.TwipsToPixelsY(line->Top)) + box->DeviceInsets.Top)},
                    &page);
            const int64_t dy = int64_t(ref.Y) - at.Y, dx = int64_t(ref.X) - at.X;
            // Vertical distance decides; the horizontal one counts only between lines at the same
            // height, as in cells side by side.
            if (Nearer(dy, bestDy, aboveWins) || (dy == bestDy && Nearer(dx, bestDx, aboveWins))) {
                best = line;
                bestDy = dy;
                bestDx = dx;
            }
        }
        return best;
    };
    const TStorySet stories = StoryBit(story);
    TList lines;
    if (TBox* box = page.BoxAtPoint(at.X, at.Y, stories, false)) box->CollectLines(stories, lines);
    if (const TLine* line = search(lines)) return line;
    lines.Clear();
    page.CollectLines(stories, lines);
    return search(lines);
}

// Arms the move without starting it: the new position stays undefined until ShapeMoveStep finds
// the pointer far enough from the press.
bool ArmShapeMove(TDocForm& form, TShape& shape, int32_t x, int32_t y) {
    if (!shape.Page) return false;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    d = TShapeDrag{};
    d.Shape = shape.Handle;
    d.Page = shape.Page->Index;
    const TPoint origin = shape.Page->DocOrigin();
    const TPoint p = form.ClientToDoc(x, y);
    const TRect r = shape.DeviceRect();
    // The pointer's position inside the shape, to be subtracted later. ArmShapeResize stores the
    // opposite sense, an offset that is added to the pointer.
    d.Grab = {Clamp64(int64_t(p.X) - origin.X - r.Left), Clamp64(int64_t(p.Y) - origin.Y - r.Top)};
    CollectGuides(d, *shape.Page, shape);
    form.Mouse.DragStartPoint = form.Mouse.MouseDownPoint;
    // The bit for the played sound is cleared so that a new drag starts without the mark of the
    // last one.
    form.StateBits = (form.StateBits & ~dsDragSoundPlayed) | dsShapeMove;
    return true;
}

bool ArmShapeResize(TDocForm& form, TShape& shape, uint8_t handle, int32_t x, int32_t y) {
    if (!shape.Page || handle < 1 || handle > 8) return false;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    d = TShapeDrag{};
    d.Shape = shape.Handle;
    d.Page = shape.Page->Index;
    d.Handle = handle;
    const TPoint origin = PageClientOrigin(form, d.Page);
    const TRect r = shape.DeviceRect();
    // Taken in client pixels, unlike the offset for a move, because ShapeResizeStep works from
    // client coordinates.
    d.Grab.X = MovesLeft(handle)    ? Clamp64(int64_t(origin.X) + r.Left - x)
               : MovesRight(handle) ? Clamp64(int64_t(origin.X) + r.Right - x)
                                    : 0;
    d.Grab.Y = MovesTop(handle)      ? Clamp64(int64_t(origin.Y) + r.Top - y)
               : MovesBottom(handle) ? Clamp64(int64_t(origin.Y) + r.Bottom - y)
                                     : 0;
    form.Mouse.DragStartPoint = form.Mouse.MouseDownPoint;
    form.StateBits |= dsShapeResize;
    return true;
}

// The outlines depend on d.Page, d.NewLeft and d.NewTop as well as on the selection, so none of
// these may change between drawing and erasing.
void ToggleShapeMoveOutlines(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    TShape* pressed = PressedShape(form);
    TFeedbackDC dc(form);
    if (pressed && dc.Get()) {
        const TPoint origin = PageClientOrigin(form, d.Page);
        // Both positions are converted before subtracting, so an unmoved shape gives exactly 0.
        // The other selected shapes are drawn shifted by the same amount as the pressed one.
        const int32_t dx = doc.TwipsToPixelsX(d.NewLeft) - doc.TwipsToPixelsX(pressed->Rect.Left);
        const int32_t dy = doc.TwipsToPixelsY(d.NewTop) - doc.TwipsToPixelsY(pressed->Rect.Top);
        for (TShape* s : SelectedFloatingShapes(doc)) {
            const TRect r = s->DeviceRect();
            DrawFrame(dc.Get(), {origin.X + r.Left + dx, origin.Y + r.Top + dy, origin.X + r.Right + dx,
                                 origin.Y + r.Bottom + dy});
        }
    }
    d.FeedbackShown = !d.FeedbackShown;
}

// Each shape is drawn on its own page, so the selection may span pages. The rectangles come from
// ResizedRect, the same call EndShapeResize uses, so the frames match the result.
void ToggleShapeResizeFrames(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    TFeedbackDC dc(form);
    if (dc.Get()) {
        for (TShape* s : SelectedFloatingShapes(doc)) {
            if (!s->Page) continue;
            const TPoint origin = PageClientOrigin(form, s->Page->Index);
            const TRect r = doc.TwipsRectToPixels(s->ResizedRect(d.Handle, d.NewWidth, d.NewHeight));
            DrawFrame(dc.Get(), {origin.X + r.Left, origin.Y + r.Top, origin.X + r.Right, origin.Y + r.Bottom});
        }
    }
    d.FeedbackShown = !d.FeedbackShown;
}

namespace {

// The draft views place a moved shape left (1), centred (2) or right (3) in
// the text column of its new anchor paragraph's first line, whichever edge
// or centre is nearest, at the top of that line.
void AlignInDraftColumn(TDoc& doc, TPage& page, const TPar& par, const TShape& shape, int32_t& left, int32_t& top,
                        uint8_t& align) {
    const TLine* first = par.LineAt(0);
    const auto* box = first ? static_cast<const TBox*>(first->Box) : nullptr;
    // Without a first line on this page, left, top and align stay as the caller passed them.
    if (!box || box->Page != &page) return;
    const TPoint column = box->DeviceOffsetToAncestor(
            {box->DeviceInsets.Left, Clamp64(int64_t(doc.TwipsToPixelsY(first->Top)) + box->DeviceInsets.Top)}, &page);
    const int64_t width = std::max(0, box->DeviceBounds.Width() - box->DeviceInsets.Left - box->DeviceInsets.Right);
    const int64_t extent = shape.DeviceRect().Width();
    const int64_t at = doc.TwipsToPixelsX(left);
    // The shape's left edge, centre and right edge are each compared with those of the column. For
    // a column at 100, 600 wide, and a shape 200 wide at 480, the distances are 380, 180 and 20,
    // so it goes to the right, at 500.
    const int64_t toLeft = std::abs(at - column.X);
    const int64_t toCentre = std::abs(at + extent / 2 - (column.X + width / 2));
    const int64_t toRight = std::abs(at + extent - (column.X + width));
    int64_t x = column.X;
    // Right must be strictly nearer than both others and centre strictly nearer than left, so a
    // tie between left and another place goes to left.
    if (toRight < toLeft && toRight < toCentre) {
        align = 3;
        x += width - extent;
    } else if (toCentre < toLeft) {
        align = 2;
        // A shape wider than the column starts at the column's left edge instead of sticking out
        // on both sides.
        x += std::max<int64_t>(0, width - extent) / 2;
    } else {
        align = 1;
    }
    left = doc.PixelsToTwipsX(Clamp64(x));
    top = doc.PixelsToTwipsY(column.Y);
}

}  // namespace

// Takes the pointer to a page, a snapped position and an anchor, then redraws the outlines if
// something changed. The document is not altered until EndShapeMove.
void ShapeMoveStep(TDocForm& form, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    TShape* shape = PressedShape(form);
    if (!shape || !doc.PageAt(d.Page)) return;
    // An undefined NewLeft means that the drag has not begun. A press with a small tremor stays a
    // click, and EndShapeMove then does nothing.
    if (d.NewLeft == kUndefined32) {
        if (!MovedPastDragDistance(form.Mouse.DragStartPoint, ScreenPointOf(form.WindowHandle, x, y))) return;
        d.NewLeft = shape->Rect.Left;
        d.NewTop = shape->Rect.Top;
        // The anchor mark stays until the search finds another anchor.
        const TDocPos anchor = CurrentAnchor(*shape);
        d.AnchorPar = anchor.Par;
        d.AnchorOffset = anchor.Offset;
    } else {
        form.CheckAutoScroll(x, y, false);
        // The document is tested again because scrolling can run other code before it returns.
        if (!form.Doc) return;
    }
    const TPoint p = form.ClientToDoc(x, y);
    // The page under the pointer that holds text takes the shape.
    if (!doc.HeaderFooterText)
        if (const int32_t page = PageUnderPoint(doc, p); page >= 0 && page != d.Page) {
            // The outlines are placed from the origin of d.Page, so they must be gone before the
            // page changes.
            form.ClearFeedback();
            d.Page = page;
            CollectGuides(d, *doc.PageAt(page), *shape);
        }
    TPage& page = *doc.PageAt(d.Page);
    const TPoint o = page.DocOrigin();
    // The pointer less its grab offset gives the shape's left edge in page pixels; it is snapped
    // in twips, to the ruler grid and the guides.
    int32_t left = SnapToRulerGrid(doc.PixelsToTwipsX(Clamp64(int64_t(p.X) - o.X - d.Grab.X)), shape->Rect.Left,
                                   d.GuidesX.data(), int32_t(d.GuidesX.size()), true);
    int32_t top = SnapToRulerGrid(doc.PixelsToTwipsY(Clamp64(int64_t(p.Y) - o.Y - d.Grab.Y)), shape->Rect.Top,
                                  d.GuidesY.data(), int32_t(d.GuidesY.size()), true);
    // The anchor: the line nearest the shape's new top-left.
    int32_t anchorPar = d.AnchorPar, anchorOffset = d.AnchorOffset;
    uint8_t align = d.DraftAlign;
    // The search stays in the text the shape is anchored in, so dragging does not take an anchor
    // from the body into a header. Without an anchor paragraph there is no search.
    const int32_t storyPar = shape->AnchorPar ? shape->AnchorPar->Index() : -1;
    const TLine* line = storyPar >= 0 ? FindAnchorLine(doc, page, uint8_t(doc.StoryOfPar(storyPar)),
                                                       {doc.TwipsToPixelsX(left), doc.TwipsToPixelsY(top)}, false)
                                      : nullptr;
    if (line && line->Par) {
        anchorPar = line->Par->Index();
        anchorOffset = AnchorOffsetOf(doc, page, *line, *shape);
        if (doc.ViewMode != kViewPrintLayout) {
            AlignInDraftColumn(doc, page, *line->Par, *shape, left, top, align);
            // Its own paragraph keeps the shape's height.
            if (anchorPar == storyPar) top = shape->Rect.Top;
        }
    }
    const bool anchorMoved = anchorPar != d.AnchorPar || anchorOffset != d.AnchorOffset;
    if (left == d.NewLeft && top == d.NewTop && !anchorMoved && align == d.DraftAlign && d.FeedbackShown) return;
    // Erased while the old values are still in the record; the new ones follow, and the outlines
    // are drawn again at the end.
    if (d.FeedbackShown) ToggleShapeMoveOutlines(form);
    d.NewLeft = left;
    d.NewTop = top;
    d.AnchorPar = anchorPar;
    d.AnchorOffset = anchorOffset;
    d.DraftAlign = align;
    if (anchorMoved && anchorPar >= 0) {
        // The anchor mark moves with it.
        form.DragShapeAnchorPar = anchorPar;
        // Requested while the outlines are off. The next toggle lets the window paint before it
        // draws, so the new outlines land on the finished picture.
        doc.Repaint();
    }
    ToggleShapeMoveOutlines(form);
}

// Sizes are measured from the edge opposite the handle as it stands in the layout, so each step is
// independent of the one before.
void ShapeResizeStep(TDocForm& form, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    TShape* shape = PressedShape(form);
    if (!shape) return;
    // An undefined width marks a drag that has not passed the drag distance yet; EndShapeResize
    // does nothing in that case.
    if (d.NewWidth == kUndefined32) {
        if (!MovedPastDragDistance(form.Mouse.DragStartPoint, ScreenPointOf(form.WindowHandle, x, y))) return;
        d.NewWidth = shape->Rect.Width();
        d.NewHeight = shape->Rect.Height();
    } else {
        form.CheckAutoScroll(x, y, false);
    }
    const TPoint origin = PageClientOrigin(form, d.Page);
    const int32_t px = Clamp64(int64_t(x) + d.Grab.X - origin.X);
    const int32_t py = Clamp64(int64_t(y) + d.Grab.Y - origin.Y);
    const TRect r = shape->DeviceRect();
    const uint8_t h = d.Handle;
    // An axis the handle does not move keeps the size set when the drag began.
    int32_t width = d.NewWidth, height = d.NewHeight;
    if (MovesLeft(h) || MovesRight(h)) {
        // A pointer beyond the fixed edge gives a negative size, which the lower limit turns into
        // 72 twips, so the shape is not mirrored.
        const int32_t pixels = MovesLeft(h) ? r.Right - px : px - r.Left;
        width = std::max(kMinShapeSize,
                         SnapToRulerGrid(doc.PixelsToTwipsX(pixels), shape->Rect.Width(), nullptr, 0, true));
    }
    if (MovesTop(h) || MovesBottom(h)) {
        const int32_t pixels = MovesTop(h) ? r.Bottom - py : py - r.Top;
        height = std::max(kMinShapeSize,
                          SnapToRulerGrid(doc.PixelsToTwipsY(pixels), shape->Rect.Height(), nullptr, 0, true));
    }
    if (width == d.NewWidth && height == d.NewHeight && d.FeedbackShown) return;
    // The frames are erased with the old sizes before the new ones are stored.
    if (d.FeedbackShown) ToggleShapeResizeFrames(form);
    d.NewWidth = width;
    d.NewHeight = height;
    ToggleShapeResizeFrames(form);
}

namespace {

// The selected floating shapes go to their requested rectangles (page
// coordinates), anchored at the drag's anchor when given, in one step.
void PerformShapeMove(TDoc& doc, const std::vector<TShape*>& shapes, int32_t mode, int32_t anchorPar,
                      int32_t anchorOffset) {
    if (shapes.empty()) return;
    // A paragraph of -1 stands for leaving the anchors as they are; EndShapeMove passes it when
    // the anchor did not change. Callers set RequestedRect on the shapes beforehand if they are to
    // go somewhere.
    TShapeAnchorMove anchor{anchorPar, anchorOffset};
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&anchor), mode);
    // A request the layout did not take (the page was not laid out) is
    // dropped: the next layout would move the shape again.
    for (TShape* s : shapes)
        if (doc.Shapes.Contains(s)) s->RequestedRect = {};
}

}  // namespace

// The outlines and the anchor mark are removed first, so they disappear even when the move is
// dropped or refused.
void EndShapeMove(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    if (d.FeedbackShown) ToggleShapeMoveOutlines(form);
    ForgetDraggedAnchor(form);
    TShape* pressed = PressedShape(form);
    if (!pressed || d.NewLeft == kUndefined32 || !pressed->Page) return;
    const TDocPos anchor = CurrentAnchor(*pressed);
    // The anchor is passed on only if the drag found a different paragraph or offset.
    const bool reanchor = d.AnchorPar >= 0 && (d.AnchorPar != anchor.Par || d.AnchorOffset != anchor.Offset);
    const bool samePage = d.Page == pressed->Page->Index;
    // The pressed shape's movement, applied to every selected floating shape, so the group keeps
    // its arrangement.
    const int32_t dx = Clamp64(int64_t(d.NewLeft) - pressed->Rect.Left);
    const int32_t dy = Clamp64(int64_t(d.NewTop) - pressed->Rect.Top);
    // Dropped where it was, the shape keeps its anchor too, whatever line
    // the search found.
    if ((dx == 0 && dy == 0 && samePage) || doc.RefuseIfReadOnly()) return;
    const std::vector<TShape*> shapes = SelectedFloatingShapes(doc);
    for (TShape* s : shapes) {
        const TRect& r = s->Rect;
        s->RequestedRect = {Clamp64(int64_t(r.Left) + dx), Clamp64(int64_t(r.Top) + dy), Clamp64(int64_t(r.Right) + dx),
                            Clamp64(int64_t(r.Bottom) + dy)};
    }
    PerformShapeMove(doc, shapes, kFormatShapesMove, reanchor ? d.AnchorPar : -1, d.AnchorOffset);
}

// Gives each selected floating shape its own new rectangle for the same handle and size, in one
// command.
void EndShapeResize(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    if (d.FeedbackShown) ToggleShapeResizeFrames(form);
    TShape* pressed = PressedShape(form);
    if (!pressed || d.NewWidth == kUndefined32) return;
    // Snapped back to the original size, the shape is left alone.
    if ((d.NewWidth == pressed->Rect.Width() && d.NewHeight == pressed->Rect.Height()) || doc.RefuseIfReadOnly())
        return;
    std::vector<TShape*> shapes;
    std::vector<TShapeProps> props;
    for (TShape* s : SelectedFloatingShapes(doc)) {
        const TRect r = s->ResizedRect(d.Handle, d.NewWidth, d.NewHeight);
        TShapeProps copy = s->Props;
        TRect& b = copy.Bounds;
        // The change of each edge is added to the stored bounds instead of copying r over them,
        // because Bounds and the page rectangle need not share an origin. A page rectangle whose
        // right edge goes from 3000 to 3500 adds 500 to Bounds.Right.
        b = {Clamp64(int64_t(b.Left) + r.Left - s->Rect.Left), Clamp64(int64_t(b.Top) + r.Top - s->Rect.Top),
             Clamp64(int64_t(b.Right) + r.Right - s->Rect.Right),
             Clamp64(int64_t(b.Bottom) + r.Bottom - s->Rect.Bottom)};
        shapes.push_back(s);
        props.push_back(std::move(copy));
    }
    if (shapes.empty()) return;
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
}

// ---------------------------------------------------------------- the anchor

bool ArmAnchorDrag(TDocForm& form) {
    // The first selected shape stands for the selection and must be anchored to a paragraph.
    // AnchorPar in the fresh record stays below 0 until the pointer has moved far enough.
    TDoc& doc = *form.Doc;
    TShape* first = doc.SelectedShapes.Count > 0 ? doc.SelectedShapes.Item(0) : nullptr;
    if (!first || !first->AnchorPar) return false;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    d = TShapeDrag{};
    d.Shape = first->Handle;
    d.Page = first->Page ? first->Page->Index : -1;
    form.Mouse.DragStartPoint = form.Mouse.MouseDownPoint;
    form.StateBits |= dsAnchorDrag;
    return true;
}

// There is no outline here: the feedback is the anchor mark, which moves through
// DragShapeAnchorPar and a repaint.
void AnchorDragStep(TDocForm& form, int32_t x, int32_t y) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    TShape* shape = PressedShape(form);
    if (!shape || !shape->AnchorPar) return;
    if (d.AnchorPar < 0) {
        if (!MovedPastDragDistance(form.Mouse.DragStartPoint, ScreenPointOf(form.WindowHandle, x, y))) return;
        d.AnchorPar = shape->AnchorPar->Index();
        d.AnchorOffset = shape->AnchorOffset;
    } else {
        form.CheckAutoScroll(x, y, false);
        if (!form.Doc) return;
    }
    const TPoint p = form.ClientToDoc(x, y);
    // While a header or footer is edited, the anchor stays on that page; otherwise the page under
    // the pointer is used. When there is none, the step is ignored and the last anchor found
    // remains.
    const int32_t pageIndex = doc.HeaderFooterText ? doc.HeaderFooterPage : PageUnderPoint(doc, p);
    TPage* page = doc.PageAt(pageIndex);
    if (!page) return;
    const TPoint o = page->DocOrigin();
    // Passes true for aboveWins, unlike the shape move, so a line just above the pointer is
    // preferred to one level with it.
    const TLine* line = FindAnchorLine(doc, *page, uint8_t(doc.StoryOfPar(shape->AnchorPar->Index())),
                                       {Clamp64(int64_t(p.X) - o.X), Clamp64(int64_t(p.Y) - o.Y)}, true);
    if (!line || !line->Par) return;
    const int32_t par = line->Par->Index();
    const int32_t offset = AnchorOffsetOf(doc, *page, *line, *shape);
    // The last test lets the first step through even when the anchor is unchanged, so that the
    // mark appears.
    if (pageIndex == d.Page && par == d.AnchorPar && offset == d.AnchorOffset && form.DragShapeAnchorPar >= 0) return;
    d.Page = pageIndex;
    d.AnchorPar = par;
    d.AnchorOffset = offset;
    form.DragShapeAnchorPar = par;
    doc.Repaint();
}

// Moves the anchors of the selected floating shapes, if the drag ended at another place than the
// pressed shape's anchor.
void EndAnchorDrag(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShapeDrag& d = ObjectDragsOf(form).Shape;
    ForgetDraggedAnchor(form);
    TShape* shape = PressedShape(form);
    if (!shape || d.AnchorPar < 0) return;
    const TDocPos anchor = CurrentAnchor(*shape);
    if ((d.AnchorPar == anchor.Par && d.AnchorOffset == anchor.Offset) || doc.RefuseIfReadOnly()) return;
    const std::vector<TShape*> shapes = SelectedFloatingShapes(doc);
    // In print layout the shapes stay where they are on the page.
    if (doc.ViewMode == kViewPrintLayout)
        for (TShape* s : shapes) s->RequestedRect = s->Rect;
    // In the draft views no rectangle was requested, so the command gets the new anchor alone.
    PerformShapeMove(doc, shapes, kFormatShapesAnchor, d.AnchorPar, d.AnchorOffset);
}

// A value of -1 means that no mark is shown, and nothing is repainted then. It also works after
// the form has lost its document.
void ForgetDraggedAnchor(TDocForm& form) {
    if (form.DragShapeAnchorPar < 0) return;
    form.DragShapeAnchorPar = -1;
    if (form.Doc) form.Doc->Repaint();
}

// ---------------------------------------------------------------- wrap points

void ArmVertexDrag(TDocForm& form, int32_t index, TPoint point) {
    // An index of 0 or more names an existing point to move; a negative one asks for a new point,
    // as EndVertexDrag reads it.
    form.VertexDrag = {index, point};
    form.StateBits |= dsVertexDrag;
}

// The point is kept in the shape's own coordinates and shown by a repaint, not by inverted
// drawing, so there is nothing to erase.
void VertexDragStep(TDocForm& form, int32_t x, int32_t y) {
    const TPoint p = form.ShapePointFromClient(x, y);
    if (p.X == form.VertexDrag.Point.X && p.Y == form.VertexDrag.Point.Y) return;
    form.VertexDrag.Point = p;
    form.Doc->ScheduleRepaint(0);
}

void EndVertexDrag(TDocForm& form) {
    TDoc& doc = *form.Doc;
    TShape* shape = doc.ActiveShape;
    // Comes before the early returns, so the dragged point is repainted away even if the change is
    // refused.
    doc.ScheduleRepaint(0);
    if (!shape || doc.RefuseIfReadOnly()) return;
    TShapeProps copy = shape->Props;
    // A shape without its own wrap polygon starts from the default square, and the index then
    // counts the points of that square.
    if (!copy.HasWrapPolygon()) copy.WrapPolygon = DefaultWrapSquare();
    std::vector<TWrapPoint>& polygon = copy.WrapPolygon;
    const TWrapPoint point{form.VertexDrag.Point.X, form.VertexDrag.Point.Y};
    // With four points, 2 replaces the third one, -2 puts a new point between the second and
    // third, and -4 adds one after the last. Since 0 means moving the first point, nothing can be
    // inserted ahead of it. Indexes outside the polygon change nothing.
    const int32_t index = form.VertexDrag.Index;
    if (index >= 0 && size_t(index) < polygon.size())
        polygon[size_t(index)] = point;
    else if (index < 0 && index != INT32_MIN && size_t(-int64_t(index)) <= polygon.size())
        polygon.insert(polygon.begin() + ptrdiff_t(-int64_t(index)), point);
    else
        return;
    if (copy.Equals(shape->Props)) return;
    std::vector<TShape*> shapes{shape};
    std::vector<TShapeProps> props{std::move(copy)};
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
}

void DeleteWrapVertex(TDocForm& form, int32_t index) {
    TDoc& doc = *form.Doc;
    TShape* shape = doc.ActiveShape;
    // A negative index stands for a point still to be inserted, so there is none to delete.
    if (!shape || index < 0 || doc.RefuseIfReadOnly()) return;
    TShapeProps copy = shape->Props;
    // Deleting a corner of the default square turns it into the shape's own polygon with three
    // points.
    if (!copy.HasWrapPolygon()) copy.WrapPolygon = DefaultWrapSquare();
    std::vector<TWrapPoint>& polygon = copy.WrapPolygon;
    // At least three points stay.
    if (polygon.size() < 4 || size_t(index) >= polygon.size()) return;
    polygon.erase(polygon.begin() + index);
    std::vector<TShape*> shapes{shape};
    std::vector<TShapeProps> props{std::move(copy)};
    doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
}

// Removes whatever drag feedback is on the screen without ending the drag; the records keep their
// positions, so the next step can draw again.
void ClearObjectFeedback(TDocForm& form) {
    // A window that never dragged, or whose record went with it, shows none.
    const auto found = AllDrags().find(&form);
    if (found == AllDrags().end() || !form.Doc) return;
    TObjectDrags& drags = *found->second;
    // Keeps the toggles from flushing a paint while this runs, and has to be reset on the way out,
    // or later drawings would no longer wait for pending paints.
    gErasing = true;
    if (drags.Inline.FeedbackShown) ToggleInlineResizeFrame(form);
    if (drags.Table.FeedbackShown) ToggleTableDragFeedback(form);
    if (drags.Shape.FeedbackShown) {
        // Move and resize share the Shape record and its flag, so the state bit tells which
        // drawing to take away. It must therefore still be set while resize frames are shown.
        if (form.StateBits & dsShapeResize)
            ToggleShapeResizeFrames(form);
        else
            ToggleShapeMoveOutlines(form);
    }
    gErasing = false;
}

}  // namespace vlx
