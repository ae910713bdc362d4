/*
 * Works out where the vertical edges of table cells lie, decides which of two touching borders
 * prevails, and copies row records. Edges are matched through AlmostEqual, not by equality, so
 * values up to 3 twips apart count as one edge. FillAutoCellWidths depends on the order of its
 * steps: it places unplaced cells, then rescales the relative rows from those edges, then marks
 * the rows as fitted. Nothing is kept between calls; results go into the rows and cells passed in.
 */
#include "document/table_geometry.h"

#include <algorithm>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "foundation/list.h"
#include "foundation/numeric.h"

namespace vlx {

namespace {

// Brightness for choosing between two borders; the automatic colour draws
// black.
int32_t Brightness(int32_t color) {
    if (color == kAutoColor) return 0;
    const auto c = uint32_t(color);
    // The sum of the three low bytes, 0 to 765; the top byte is ignored.
    return int32_t(c & 0xFF) + int32_t((c >> 8) & 0xFF) + int32_t((c >> 16) & 0xFF);
}

}  // namespace

// The last match wins, not the nearest: with edges 1000 and 1003, x = 1000 gives 1003.
int32_t SnapToEdges(int32_t x, const TList& edges) {
    for (int32_t i = edges.Count - 1; i >= 0; --i) {
        const auto e = edges.Get<int32_t>(i);
        if (AlmostEqual(e, x)) return e;
    }
    return x;
}

int32_t SnapToEdges(int32_t x, std::span<const int32_t> edges) {
    for (size_t i = edges.size(); i-- > 0;)
        if (AlmostEqual(edges[i], x)) return edges[i];
    return x;
}

void CopyCellBorders(const TTableCell& cell, TTableCell& target) {
    std::copy(std::begin(cell.Borders), std::end(cell.Borders), std::begin(target.Borders));
}

// Borders[0] is the model for the other sides, so it must be set before the call.
void SetAllCellBorders(TTableCell& cell) {
    std::fill(std::begin(cell.Borders) + 1, std::end(cell.Borders), cell.Borders[0]);
}

void FillAutoCellWidths(TList& rows, int32_t width, bool keepWidths) {
    for (int32_t r = 0; r < rows.Count; ++r) {
        TTableRow& row = *rows.ItemAs<TTableRow>(r);
        const int32_t n = CellCountOf(row);
        bool unplaced = false;
        // One unplaced cell is enough to lay out the whole row anew, placed cells included. A row
        // without cells stays out, so n is not 0 in the division below.
        for (int32_t j = 0; j < n && !unplaced; ++j) unplaced = row.Cells[j].RightEdge == kUndefined32;
        if (!unplaced) continue;
        // Edges are computed from the row's left, so rounding does not add up. Width 9000 with
        // three cells and LeftEdge 0 gives 3000, 6000 and 9000.
        for (int32_t j = 0; j < n; ++j) row.Cells[j].RightEdge = row.LeftEdge + MulDiv(width, j + 1, n);
        row.FittedWidth = width;
        row.PercentWidth = width;
    }

    if (!keepWidths && rows.Count > 0 && rows.ItemAs<TTableRow>(0)->TableWidth > 0) {
        // TableWidth counts in 5000ths of the width: 2500 of a width of 9000 gives a target of
        // 4500.
        const int32_t target = MulDiv(width, rows.ItemAs<TTableRow>(0)->TableWidth, 5000);
        // Rows are scaled about one common left edge and by one common extent, so they keep their
        // places relative to each other.
        int32_t left = INT32_MAX;
        for (int32_t r = 0; r < rows.Count; ++r) left = std::min(left, rows.ItemAs<TTableRow>(r)->LeftEdge);
        int64_t extent = 0;
        for (int32_t r = 0; r < rows.Count; ++r) {
            const TTableRow& row = *rows.ItemAs<TTableRow>(r);
            const int32_t n = CellCountOf(row);
            if (n > 0) extent = std::max(extent, int64_t(row.Cells[n - 1].RightEdge) - left);
        }
        // Rows without any extent have nothing to scale.
        if (extent > 0 && target > 0) {
            auto scale = [&](int32_t& x) {
                // With left 0, extent 9000 and target 4500, an edge at 3000 moves to 1500. A move
                // within the tolerance is dropped, so edges do not creep.
                const auto scaled = int32_t(left + Round(double(int64_t(x) - left) * target / double(extent)));
                if (!AlmostEqual(scaled, x)) x = scaled;
            };
            for (int32_t r = 0; r < rows.Count; ++r) {
                TTableRow& row = *rows.ItemAs<TTableRow>(r);
                // PercentWidth holds the target a row was last scaled to; without this test a
                // second call would scale it again.
                if (!row.RelativeWidth || row.PercentWidth == target) continue;
                scale(row.LeftEdge);
                for (int32_t j = 0; j < CellCountOf(row); ++j) scale(row.Cells[j].RightEdge);
                row.PercentWidth = target;
            }
        }
    }

    for (int32_t r = 0; r < rows.Count; ++r) {
        TTableRow& row = *rows.ItemAs<TTableRow>(r);
        row.FittedWidth = width;
        row.Changed = 0;
    }
}

int32_t CompareCellBorders(const TBorder& a, const TBorder& b, const TTableCell* cellA, const TTableCell* cellB) {
    const bool aUndefined = a.Style == kUndefined32;
    const bool bUndefined = b.Style == kUndefined32;
    // An undefined border loses to a defined one and two undefined ones tie, so the tests below
    // see defined borders only.
    if (aUndefined || bUndefined) {
        if (aUndefined && bUndefined) return 0;
        return aUndefined ? -1 : 1;
    }
    if (a.Style != b.Style) return a.Style == 1 ? 1 : -1;
    if (a.Style == kNoBorderStyle) return 0;
    if (a.Width != b.Width) return a.Width > b.Width ? 1 : -1;
    if (cellA && cellB && cellA->MergeFirst != cellB->MergeFirst) return cellA->MergeFirst == 0 ? 1 : -1;
    if (a.Color == b.Color) return 0;
    // The darker border prevails.
    return Brightness(b.Color) > Brightness(a.Color) ? 1 : -1;
}

std::unique_ptr<TTableRow> CopyOfRow(const TTableRow& source) {
    auto copy = std::make_unique<TTableRow>();
    CopyRowRecord(*copy, source);
    return copy;
}

// A value field added to TTableRow needs a line here too, or CopyOfRow loses it.
void CopyRowRecord(TTableRow& dest, const TTableRow& source) {
    dest.RowIndex = source.RowIndex;
    dest.Range = source.Range;
    dest.Alignment = source.Alignment;
    dest.LeftEdge = source.LeftEdge;
    dest.HeightRule = source.HeightRule;
    dest.TableWidth = source.TableWidth;
    std::copy(std::begin(source.DefaultMargins), std::end(source.DefaultMargins), std::begin(dest.DefaultMargins));
    dest.CellCount = source.CellCount;
    dest.FittedWidth = source.FittedWidth;
    dest.PercentWidth = source.PercentWidth;
    dest.RelativeWidth = source.RelativeWidth;
    dest.NoBreak = source.NoBreak;
    dest.HeaderRow = source.HeaderRow;
    dest.Changed = source.Changed;
    dest.Cells = source.Cells;
    dest.WidthType = source.WidthType;
    dest.PreferredWidth = source.PreferredWidth;
    dest.BackgroundColor = source.BackgroundColor;
    dest.PatternColor = source.PatternColor;
    dest.ShadingPercent = source.ShadingPercent;
    std::copy(std::begin(source.Borders), std::end(source.Borders), std::begin(dest.Borders));
}

bool IsCovered(const TTableCell& cell) { return cell.Merged && !cell.MergeFirst; }

// The index of the row's cell whose right edge is the same as x; -1.
int32_t CellAtEdge(const TTableRow& row, int32_t x) {
    for (int32_t c = 0; c < CellCountOf(row); ++c)
        if (AlmostEqual(row.Cells[c].RightEdge, x)) return c;
    return -1;
}

std::vector<TTableRow*> RowsOfTable(const TDoc& doc, int32_t i) {
    TList list;
    TDocRange range;
    GetTableRows(doc, i, &list, range);
    std::vector<TTableRow*> rows;
    rows.reserve(size_t(list.Count));
    for (int32_t k = 0; k < list.Count; ++k)
        if (TTableRow* row = list.ItemAs<TTableRow>(k)) rows.push_back(row);
    return rows;
}

}  // namespace vlx
