// The derived data of a table's rows that layout and painting read: the
// links between neighbouring rows, cell edges fitted to the available width,
// and the resolved width of every grid line, so that two touching borders
// draw as one line of the wider width.

#include <algorithm>
#include <array>
#include <deque>
#include <map>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/table_row.h"
#include "document/table_geometry.h"

namespace vlx {

namespace {

// The width a border draws with: none for the styles that mean no border
// (and for an undefined one).
int32_t EffectiveWidth(const TBorder& border) {
    if (border.Style == 0 || border.Style == kNoBorderStyle || border.Style == kUndefined32) return 0;
    return std::max(border.Width, 0);
}

int32_t LeftEdgeOf(const TTableRow& row, int32_t c) { return c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge; }

// The widest effective width meeting on each distinct vertical grid line;
// an edge within 3 twips of a line's edge is on that line, the line found
// first where it is near two. The lines are kept by edge, so that a table
// of many rows with edges of their own is not searched line by line for
// each cell.
class TGridLines {
public:
    int32_t& At(int32_t x) {
        TLine* found = nullptr;
        for (auto it = ByEdge.lower_bound(int64_t(x) - 3); it != ByEdge.end() && it->first <= int64_t(x) + 3; ++it)
            if (!found || it->second < found->Order) found = &Lines[it->second];
        if (found) return found->Width;
        const auto order = int32_t(Lines.size());
        Lines.push_back({order, 0});
        ByEdge.emplace(x, order);
        return Lines.back().Width;
    }

    // At for an edge of a cell (its left edge with side 0, its right edge
    // with 1). The rows of a table mostly repeat their edges: the line each
    // cell edge found last serves the same edge of the next row. An edge
    // finds the same line whenever it is asked, as lines found later come
    // after it in order.
    int32_t& AtCellEdge(int32_t c, int32_t side, int32_t x) {
        TRecent& recent = Recent[size_t(c) * 2 + size_t(side)];
        if (!recent.Width || recent.Edge != x) recent = {x, &At(x)};
        return *recent.Width;
    }

private:
    struct TRecent {
        int32_t Edge = 0;
        int32_t* Width = nullptr;  // in Lines, whose elements stay in place
    };
    std::array<TRecent, size_t(kMaxRowCells) * 2> Recent{};

    struct TLine {
        int32_t Order;  // in the order the lines were found
        int32_t Width;
    };
    std::deque<TLine> Lines;
    std::multimap<int64_t, int32_t> ByEdge;  // edge -> index in Lines
};

void SetEffectiveWidths(TDoc& doc, TTableRow& row) {
    for (int32_t c = 0; c < CellCountOf(row); ++c) {
        TTableCell& cell = row.Cells[c];
        for (int32_t side = 0; side < 4; ++side) {
            const int32_t w = EffectiveWidth(cell.Borders[side]);
            cell.SetBorderValue(side, kBorderEffectiveWidth, w);
            // (Most cells have no border: nothing to convert.)
            int32_t pixels = 0;
            if (w > 0)
                pixels = std::max(
                        side == kBorderLeft || side == kBorderRight ? doc.TwipsToPixelsX(w) : doc.TwipsToPixelsY(w), 1);
            cell.SetBorderValue(side, kBorderDeviceWidth, pixels);
            cell.SetBorderValue(side, kBorderGridWidth, w);
        }
    }
}

// The widest effective width of one side among the row's cells.
int32_t WidestSide(const TTableRow& row, int32_t side) {
    int32_t w = 0;
    for (int32_t c = 0; c < CellCountOf(row); ++c) w = std::max(w, row.Cells[c].EffectiveWidth(side));
    return w;
}

void SetSide(TTableRow& row, int32_t side, int32_t width) {
    for (int32_t c = 0; c < CellCountOf(row); ++c) row.Cells[c].SetBorderValue(side, kBorderGridWidth, width);
}

// The continuation cell of a vertical merge in the row below the edge, or
// none.
TTableCell* ContinuationAt(TTableRow& row, int32_t rightEdge) {
    for (int32_t c = 0; c < CellCountOf(row); ++c) {
        TTableCell& cell = row.Cells[c];
        if (AlmostEqual(cell.RightEdge, rightEdge)) return cell.Merged && !cell.MergeFirst ? &cell : nullptr;
    }
    return nullptr;
}

// A merge draws its top border on its first cell and its bottom border on
// its last one; no horizontal border is drawn inside it. The merges that
// start in row r change only the rows below it.
void ResolveVerticalMergesFrom(TList& rows, int32_t r) {
    TTableRow& row = *rows.ItemAs<TTableRow>(r);
    for (int32_t c = 0; c < CellCountOf(row); ++c) {
        TTableCell& origin = row.Cells[c];
        if (!origin.MergeFirst) continue;
        TTableCell* last = nullptr;
        for (int32_t below = r + 1; below < rows.Count; ++below) {
            TTableCell* next = ContinuationAt(*rows.ItemAs<TTableRow>(below), origin.RightEdge);
            if (!next) break;
            next->SetBorderValue(kBorderTop, kBorderEffectiveWidth, 0);
            next->SetBorderValue(kBorderBottom, kBorderEffectiveWidth, 0);
            last = next;
        }
        if (last) last->SetBorderValue(kBorderBottom, kBorderEffectiveWidth, origin.EffectiveWidth(kBorderBottom));
    }
}

// The grid lines of the table, in two walks over its rows: a table of many
// rows is large, and each walk reads all of its cells. The first sets each
// row's effective widths and gathers the vertical lines. The second, row by
// row, gives the cells the widths of their vertical lines, applies the
// merges that start in the row, and then, the row's top and bottom widths
// being final (merges change only rows below their start), settles the
// line above the row: as wide as the widest bottom border above it and top
// border below it (the table's outer lines see one side only).
void ResolveGridLines(TDoc& doc, TList& rows) {
    TGridLines grid;
    for (int32_t r = 0; r < rows.Count; ++r) {
        TTableRow& row = *rows.ItemAs<TTableRow>(r);
        SetEffectiveWidths(doc, row);
        for (int32_t c = 0; c < CellCountOf(row); ++c) {
            const TTableCell& cell = row.Cells[c];
            int32_t& left = grid.AtCellEdge(c, 0, LeftEdgeOf(row, c));
            left = std::max(left, cell.EffectiveWidth(kBorderLeft));
            int32_t& right = grid.AtCellEdge(c, 1, cell.RightEdge);
            right = std::max(right, cell.EffectiveWidth(kBorderRight));
        }
    }
    int32_t bottomAbove = 0;  // the widest bottom border of the row above
    for (int32_t r = 0; r < rows.Count; ++r) {
        TTableRow& row = *rows.ItemAs<TTableRow>(r);
        for (int32_t c = 0; c < CellCountOf(row); ++c) {
            TTableCell& cell = row.Cells[c];
            cell.SetBorderValue(kBorderLeft, kBorderGridWidth, grid.AtCellEdge(c, 0, LeftEdgeOf(row, c)));
            cell.SetBorderValue(kBorderRight, kBorderGridWidth, grid.AtCellEdge(c, 1, cell.RightEdge));
        }
        ResolveVerticalMergesFrom(rows, r);
        const int32_t line = std::max(bottomAbove, WidestSide(row, kBorderTop));
        SetSide(row, kBorderTop, line);
        if (r > 0) SetSide(*rows.ItemAs<TTableRow>(r - 1), kBorderBottom, line);
        bottomAbove = WidestSide(row, kBorderBottom);
    }
    if (rows.Count > 0) SetSide(*rows.ItemAs<TTableRow>(rows.Count - 1), kBorderBottom, bottomAbove);
}

}  // namespace

void TBox::DistributeRowWidths(TDoc& doc, TList& rows, int32_t width, bool keepWidths) {
    (void)doc;  // no document option switches percentage fitting off yet
    FillAutoCellWidths(rows, width, keepWidths);
}

void TBox::PrepareTableRows(TDoc& doc, int32_t width, TList& rows) {
    bool changed = false;
    for (int32_t r = 0; r < rows.Count; ++r) {
        TTableRow& row = *rows.ItemAs<TTableRow>(r);
        TTableRow* previous = r > 0 ? rows.ItemAs<TTableRow>(r - 1) : nullptr;
        TTableRow* next = r + 1 < rows.Count ? rows.ItemAs<TTableRow>(r + 1) : nullptr;
        if (row.Previous != previous || row.Next != next) {
            row.Previous = previous;
            row.Next = next;
            changed = true;
        }
        if (row.FittedWidth != width || row.Changed) changed = true;
    }
    if (!changed) return;

    DistributeRowWidths(doc, rows, width, false);
    ResolveGridLines(doc, rows);
}

}  // namespace vlx
