#include <gtest/gtest.h>

#include "document/document.h"
#include "document/selection.h"
#include "tests/document/caret_test_support.h"

namespace vlx {
namespace {

using test::RangesOf;
using testing_support::R;

// A table of 3 rows x 2 cells (row r: cells 3r, 3r + 1, row end 3r + 2),
// a paragraph, and a second table of 1 x 1 (cell 10, row end 11).
class TableQueriesTest : public testing::Test {
protected:
    TableQueriesTest() {
        T.Table(3, 2);
        T.Text(u"between");
        T.Table(1, 1);
    }
    test::TCaretDoc T;
};

TEST_F(TableQueriesTest, CellsRowsAndTables) {
    TDoc& d = T.Doc;
    EXPECT_TRUE(d.IsTablePar(4));
    EXPECT_FALSE(d.IsTablePar(9));
    EXPECT_FALSE(d.IsTablePar(99));
    EXPECT_TRUE(d.IsRowEndPar(5));
    EXPECT_EQ(d.CellIndexOfPar(4), 1);
    EXPECT_EQ(d.CellIndexOfPar(5), 2);  // a row's end: the cell count
    int32_t left = 0, right = 0;
    d.GetCellEdges(5, left, right);
    EXPECT_EQ(left, 0x3FFFFFFF);
    EXPECT_EQ(right, 0x3FFFFFFF);
    d.GetCellEdges(4, left, right);
    EXPECT_EQ(left, 1440);
    EXPECT_EQ(right, 2880);
    TDocRange r;
    d.GetCellRange(5, r);
    EXPECT_EQ(r, R(5, 0, 5, 1));
    d.GetRowRange(4, r);
    EXPECT_EQ(r, R(3, 0, 5, 1));
    d.GetTableRange(4, r);
    EXPECT_EQ(r, R(0, 0, 8, 1));
    EXPECT_EQ(d.TableRowOf(7), &T.Row(2));
    EXPECT_TRUE(d.SameTable(0, 8));
    EXPECT_FALSE(d.SameTable(8, 10));  // one paragraph between: two tables
    EXPECT_TRUE(d.SameCell(3, 3));
    EXPECT_FALSE(d.SameCell(3, 4));
}

TEST_F(TableQueriesTest, SplittingAtRowsLeavesTheRowEndsOut) {
    TCompoundFragment f;
    f.SetRange(0, 2, 7, 2);
    TPooledFragment cut(T.Doc.SplitRangesAtRows(f));
    EXPECT_EQ(RangesOf(*cut), (std::vector<TDocRange>{R(0, 2, 1, 5), R(3, 0, 4, 5), R(6, 0, 7, 2)}));
}

TEST_F(TableQueriesTest, CoveredCellsAndColumnSpans) {
    T.Row(0).Cells[1].Merged = T.Row(0).Cells[1].MergeFirst = 1;
    T.Row(1).Cells[1].Merged = 1;
    EXPECT_FALSE(T.Doc.IsVMergeContinuation(1));
    EXPECT_TRUE(T.Doc.IsVMergeContinuation(4));
    EXPECT_TRUE(T.Doc.IsParHidden(4));
    EXPECT_FALSE(T.Doc.IsVMergeContinuation(9));
    TDocRange table;
    T.Doc.GetTableRange(0, table);
    TPooledFragment cells(T.Doc.CellsInColumnSpan(table, 1, 1440, 2880, 2));
    EXPECT_EQ(RangesOf(*cells), (std::vector<TDocRange>{R(4, 0, 4, 5), R(7, 0, 7, 5)}));
    TPooledFragment none(T.Doc.CellsInColumnSpan(table, kUndefined32, 5000, 6000, 0));
    EXPECT_TRUE(IsEmptyFragment(none.get()));
}

}  // namespace
}  // namespace vlx
