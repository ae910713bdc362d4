#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/table_row.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

TBorder Border(int32_t width, int32_t style = 1) {
    TBorder b;
    b.Width = width;
    b.Style = style;
    return b;
}

// A table of 3 rows x 2 cells of 1440 twips (paragraphs: row r has cells
// 3r, 3r + 1 and its end 3r + 2) and a paragraph after it.
class TableRowsTest : public testing::Test {
protected:
    TableRowsTest() {
        T.Table(3, 2);
        T.Text(u"after");
    }
    void Prepare(int32_t width) {
        TList rows;
        TDocRange range;
        GetTableRows(T.Doc, 4, &rows, range);
        TBox::PrepareTableRows(T.Doc, width, rows);
    }
    test::TCaretDoc T;
};

TEST_F(TableRowsTest, GetTableRowsGivesTheRangeAndTheRecordsInRowOrder) {
    TList rows;
    TDocRange range;
    GetTableRows(T.Doc, 4, &rows, range);
    EXPECT_EQ(range, testing_support::R(0, 0, 8, 1));
    ASSERT_EQ(rows.Count, 3);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(rows.ItemAs<TTableRow>(r), &T.Row(r));
    GetTableRows(T.Doc, 4, nullptr, range);  // the range alone
    EXPECT_EQ(range.End.Par, 8);
}

TEST_F(TableRowsTest, PreparingLinksTheRowsAndResolvesEveryGridLineToItsWidestBorder) {
    // Row 0: cell 0 has a right border of 30, cell 1 a left border of 10:
    // they meet on one grid line (edges 1440 and 1442 are one line).
    T.Row(0).Cells[0].Borders[kBorderRight] = Border(30);
    T.Row(0).Cells[1].Borders[kBorderLeft] = Border(10);
    T.Row(1).Cells[0].RightEdge = 1442;
    // Between rows 0 and 1: a bottom of 15 above and a top of 45 below; a
    // border of style 255 draws nothing however wide it says it is.
    T.Row(0).Cells[1].Borders[kBorderBottom] = Border(15);
    T.Row(1).Cells[0].Borders[kBorderTop] = Border(45);
    T.Row(2).Cells[1].Borders[kBorderBottom] = Border(90, kNoBorderStyle);
    T.Row(0).Cells[0].Borders[kBorderTop] = Border(5);

    Prepare(2880);

    EXPECT_EQ(T.Row(0).Previous, nullptr);
    EXPECT_EQ(T.Row(0).Next, &T.Row(1));
    EXPECT_EQ(T.Row(2).Previous, &T.Row(1));
    EXPECT_EQ(T.Row(2).Next, nullptr);

    EXPECT_EQ(T.Row(0).Cells[0].GridWidth(kBorderRight), 30);
    EXPECT_EQ(T.Row(0).Cells[1].GridWidth(kBorderLeft), 30);
    EXPECT_EQ(T.Row(1).Cells[1].GridWidth(kBorderLeft), 30);  // the same line one row down
    EXPECT_EQ(T.Row(0).Cells[1].EffectiveWidth(kBorderLeft), 10);
    EXPECT_EQ(T.Row(0).Cells[0].GridWidth(kBorderTop), 5);  // the table's top: one side only
    EXPECT_EQ(T.Row(0).Cells[0].GridWidth(kBorderBottom), 45);
    EXPECT_EQ(T.Row(1).Cells[1].GridWidth(kBorderTop), 45);
    EXPECT_EQ(T.Row(2).Cells[1].EffectiveWidth(kBorderBottom), 0);
    EXPECT_EQ(T.Row(2).Cells[1].GridWidth(kBorderBottom), 0);
    EXPECT_GE(T.Row(0).Cells[1].DeviceWidth(kBorderLeft), 1);
    EXPECT_EQ(T.Row(0).Cells[1].DeviceWidth(kBorderTop), 0);
    EXPECT_EQ(T.Row(0).FittedWidth, 2880);
}

TEST_F(TableRowsTest, AVerticalMergeDrawsItsTopOnTheFirstCellAndItsBottomOnTheLast) {
    for (int32_t r = 0; r < 3; ++r) {
        TTableCell& cell = T.Row(r).Cells[1];
        cell.Merged = 1;
        cell.MergeFirst = r == 0;
        cell.Borders[kBorderTop] = Border(20);
        cell.Borders[kBorderBottom] = Border(r == 0 ? 60 : 20);
    }
    Prepare(2880);
    EXPECT_EQ(T.Row(0).Cells[1].EffectiveWidth(kBorderTop), 20);
    EXPECT_EQ(T.Row(0).Cells[1].EffectiveWidth(kBorderBottom), 60);
    EXPECT_EQ(T.Row(1).Cells[1].EffectiveWidth(kBorderTop), 0);
    EXPECT_EQ(T.Row(1).Cells[1].EffectiveWidth(kBorderBottom), 0);
    EXPECT_EQ(T.Row(2).Cells[1].EffectiveWidth(kBorderTop), 0);
    EXPECT_EQ(T.Row(2).Cells[1].EffectiveWidth(kBorderBottom), 60);
    EXPECT_EQ(T.Row(2).Cells[1].GridWidth(kBorderBottom), 60);
}

TEST_F(TableRowsTest, DerivedDataIsRecomputedOnlyWhenTheWidthLinksOrChangedFlagSaySo) {
    Prepare(2880);
    T.Row(1).Cells[0].Borders[kBorderLeft] = Border(40);
    Prepare(2880);
    EXPECT_EQ(T.Row(1).Cells[0].GridWidth(kBorderLeft), 0);  // nothing said it changed
    T.Row(1).Changed = 1;
    Prepare(2880);
    EXPECT_EQ(T.Row(1).Cells[0].GridWidth(kBorderLeft), 40);
    EXPECT_EQ(T.Row(1).Changed, 0);
    EXPECT_EQ(T.Row(0).Cells[0].GridWidth(kBorderLeft), 40);  // the whole table's left line
}

TEST_F(TableRowsTest, AHalfWidthTableIsScaledToHalfOfTheAvailableWidth) {
    for (int32_t r = 0; r < 3; ++r) {
        T.Row(r).TableWidth = 2500;
        T.Row(r).RelativeWidth = 1;
    }
    Prepare(9000);
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(T.Row(r).LeftEdge, 0);
        EXPECT_EQ(T.Row(r).Cells[0].RightEdge, 2250);
        EXPECT_EQ(T.Row(r).Cells[1].RightEdge, 4500);
    }
}

TEST_F(TableRowsTest, CellsWithoutEdgesShareTheWidthEqually) {
    T.Row(0).Cells[0].RightEdge = kUndefined32;
    Prepare(5000);
    EXPECT_EQ(T.Row(0).Cells[0].RightEdge, 2500);
    EXPECT_EQ(T.Row(0).Cells[1].RightEdge, 5000);
    EXPECT_EQ(T.Row(1).Cells[1].RightEdge, 2880);  // rows with edges keep them
}

}  // namespace
}  // namespace vlx
