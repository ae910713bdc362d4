/*
 * Checks the arithmetic that decides where table cells end and whose border is drawn: comparing
 * positions with a tolerance, snapping to known edges, spreading and ranking borders, and filling
 * in or scaling cell widths. The tests build bare cells, borders and rows, so no document is
 * needed. FillAutoCellWidths writes its results back into the rows it is given, so in that test
 * each call starts from the edges the call before it left.
 */
#include "document/table_geometry.h"

#include <gtest/gtest.h>

#include "document/layout/table_row.h"
#include "foundation/list.h"

namespace vlx {
namespace {

TEST(TableGeometry, Tolerances) {
    // Positions up to 3 apart count as equal.
    EXPECT_TRUE(AlmostEqual(100, 103));
    EXPECT_FALSE(AlmostEqual(100, 104));
    EXPECT_TRUE(AlmostEqual(INT32_MIN, INT32_MIN + 3));
    // The true distance is 2^32 - 1, which does not fit in 32 bits; a difference that wrapped to
    // -1 would make the two extremes look like neighbours.
    EXPECT_FALSE(AlmostEqual(INT32_MIN, INT32_MAX));
    // Beyond the tolerance the whole signed difference comes back, 10 and not 7.
    EXPECT_EQ(DeltaBeyondTolerance(110, 100), 10);
    EXPECT_EQ(DeltaBeyondTolerance(103, 100), 0);
    EXPECT_EQ(DeltaBeyondTolerance(96, 100), -4);

    TList edges;
    edges.Add(1440);
    edges.Add(2880);
    EXPECT_EQ(SnapToEdges(2877, edges), 2880);
    EXPECT_EQ(SnapToEdges(2876, edges), 2876);
    EXPECT_EQ(SnapToEdges(1443, edges), 1440);
    // Searched from the last item: the later of two near edges wins.
    edges.Add(1442);
    EXPECT_EQ(SnapToEdges(1441, edges), 1442);
}

TEST(TableGeometry, CellBorders) {
    TTableCell cell;
    cell.Borders[0].Width = 15;
    cell.Borders[0].Style = 1;
    // Borders[0] is the source that the other sides are filled from.
    SetAllCellBorders(cell);
    for (const TBorder& b : cell.Borders) EXPECT_EQ(b.Width, 15);
    TTableCell other;
    CopyCellBorders(cell, other);
    EXPECT_EQ(other.Borders[3].Style, 1);
}

TBorder MakeBorder(int32_t style, int32_t width, int32_t color) {
    TBorder b;
    b.Style = style;
    b.Width = width;
    b.Color = color;
    return b;
}

TEST(TableGeometry, BorderConflicts) {
    TTableCell first;
    first.MergeFirst = 1;
    TTableCell plain;
    // A result of 1 means a wins, -1 that b wins, 0 a tie. Width decides between two borders of
    // style 1, but not between two of style 255. The merge case has the darker colour on the
    // losing side, so merging is weighed before colour.
    const struct {
        TBorder a, b;
        const TTableCell* cellA;
        const TTableCell* cellB;
        int32_t result;
    } cases[] = {
            {MakeBorder(kUndefined32, 10, 0), MakeBorder(kUndefined32, 20, 0), nullptr, nullptr, 0},
            {MakeBorder(kUndefined32, 10, 0), MakeBorder(1, 20, 0), nullptr, nullptr, -1},
            {MakeBorder(3, 10, 0), MakeBorder(kUndefined32, 20, 0), nullptr, nullptr, 1},
            {MakeBorder(255, 10, 0), MakeBorder(255, 20, 0), nullptr, nullptr, 0},
            {MakeBorder(1, 30, 0), MakeBorder(1, 20, 0), nullptr, nullptr, 1},
            {MakeBorder(1, 20, 0), MakeBorder(1, 30, 0), nullptr, nullptr, -1},
            {MakeBorder(1, 20, 0), MakeBorder(1, 20, 0xFF), &first, &plain, -1},  // the unmerged cell wins
            {MakeBorder(1, 20, 0xFF), MakeBorder(1, 20, 0xFF), nullptr, nullptr, 0},
            {MakeBorder(1, 20, 0), MakeBorder(1, 20, 0xFFFFFF), nullptr, nullptr, 1},           // the darker wins
            {MakeBorder(1, 20, kAutoColor), MakeBorder(1, 20, 0x808080), nullptr, nullptr, 1},  // automatic is black
            {MakeBorder(1, 20, 0xFFFFFF), MakeBorder(1, 20, 0), nullptr, nullptr, -1},
            {MakeBorder(1, 5, 0), MakeBorder(2, 50, 0), nullptr, nullptr, 1},  // style 1 wins over others
            {MakeBorder(2, 50, 0), MakeBorder(1, 5, 0), nullptr, nullptr, -1},
    };
    int32_t i = 0;
    for (const auto& c : cases) EXPECT_EQ(CompareCellBorders(c.a, c.b, c.cellA, c.cellB), c.result) << i++;
}

TEST(TableGeometry, FillAutoCellWidths) {
    auto a = std::make_unique<TTableRow>();
    a->LeftEdge = 100;
    a->CellCount = 3;
    a->Cells[0].RightEdge = kUndefined32;
    a->Changed = 1;
    auto b = std::make_unique<TTableRow>();
    b->LeftEdge = 100;
    b->CellCount = 2;
    b->Cells[0].RightEdge = 1000;
    b->Cells[1].RightEdge = 2000;
    TList rows;
    rows.Add(a.get());
    rows.Add(b.get());

    // Three cells share 3000, 1000 each, counted from the left edge at 100.
    FillAutoCellWidths(rows, 3000, false);
    EXPECT_EQ(a->Cells[0].RightEdge, 1100);
    EXPECT_EQ(a->Cells[1].RightEdge, 2100);
    EXPECT_EQ(a->Cells[2].RightEdge, 3100);
    EXPECT_EQ(b->Cells[1].RightEdge, 2000);  // placed cells keep their edges
    EXPECT_EQ(a->FittedWidth, 3000);
    EXPECT_EQ(b->FittedWidth, 3000);
    EXPECT_EQ(a->Changed, 0);

    // A preferred width of 50 % scales the rows of relative width.
    a->TableWidth = 2500;
    b->RelativeWidth = 1;
    FillAutoCellWidths(rows, 3000, false);
    // a = 1500, b = 100, c = 3000 (a's last edge 3100 - 100).
    EXPECT_EQ(b->Cells[0].RightEdge, 100 + 450);
    EXPECT_EQ(b->Cells[1].RightEdge, 100 + 950);
    EXPECT_EQ(b->PercentWidth, 1500);
    EXPECT_EQ(a->Cells[2].RightEdge, 3100);  // not of relative width
    // Applied once: the same width again changes nothing.
    FillAutoCellWidths(rows, 3000, false);
    // Scaling by the same ratio a second time would have moved this edge to 100 + 475 = 575.
    EXPECT_EQ(b->Cells[1].RightEdge, 1050);
}

}  // namespace
}  // namespace vlx
