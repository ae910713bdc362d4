/*
 * Checks the questions asked of a document's tables by paragraph index: which cell, row or table a
 * paragraph belongs to, what range that covers, and which cells a selection or a column span takes
 * in. Each test gets a fresh document from the fixture, and the expected numbers follow from its
 * paragraph layout, so a change to the constructor shifts them all.
 */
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
    EXPECT_TRUE(IsTablePar(d, 4));
    EXPECT_FALSE(IsTablePar(d, 9));
    // An index past the last paragraph gives false and does not throw.
    EXPECT_FALSE(IsTablePar(d, 99));
    EXPECT_TRUE(IsRowEndPar(d, 5));
    EXPECT_EQ(CellIndexOfPar(d, 4), 1);
    EXPECT_EQ(CellIndexOfPar(d, 5), 2);  // a row's end: the cell count
    int32_t left = 0, right = 0;
    // A row end has no edges of its own; both come back as the same large value, so callers must
    // not use them as positions.
    GetCellEdges(d, 5, left, right);
    EXPECT_EQ(left, 0x3FFFFFFF);
    EXPECT_EQ(right, 0x3FFFFFFF);
    GetCellEdges(d, 4, left, right);
    EXPECT_EQ(left, 1440);
    EXPECT_EQ(right, 2880);
    TDocRange r;
    GetCellRange(d, 5, r);
    EXPECT_EQ(r, R(5, 0, 5, 1));
    GetRowRange(d, 4, r);
    EXPECT_EQ(r, R(3, 0, 5, 1));
    GetTableRange(d, 4, r);
    EXPECT_EQ(r, R(0, 0, 8, 1));
    EXPECT_EQ(TableRowOf(d, 7), &T.Row(2));
    EXPECT_TRUE(SameTable(d, 0, 8));
    EXPECT_FALSE(SameTable(d, 8, 10));  // one paragraph between: two tables
    EXPECT_TRUE(SameCell(d, 3, 3));
    EXPECT_FALSE(SameCell(d, 3, 4));
}

TEST_F(TableQueriesTest, SplittingAtRowsLeavesTheRowEndsOut) {
    TCompoundFragment f;
    // The selection runs from inside paragraph 0 to inside paragraph 7. Row ends 2 and 5 cut it
    // into three pieces, and the partial first and last cells stay partial.
    f.SetRange(0, 2, 7, 2);
    TPooledFragment cut(SplitRangesAtRows(T.Doc, f));
    EXPECT_EQ(RangesOf(*cut), (std::vector<TDocRange>{R(0, 2, 1, 5), R(3, 0, 4, 5), R(6, 0, 7, 2)}));
}

TEST_F(TableQueriesTest, CoveredCellsAndColumnSpans) {
    // The merge starts in paragraph 1 and covers paragraph 4 below it; paragraph 7 in the last row
    // stays unmerged.
    T.Row(0).Cells[1].Merged = T.Row(0).Cells[1].MergeFirst = 1;
    T.Row(1).Cells[1].Merged = 1;
    EXPECT_FALSE(IsVMergeContinuation(T.Doc, 1));
    EXPECT_TRUE(IsVMergeContinuation(T.Doc, 4));
    EXPECT_TRUE(T.Doc.IsParHidden(4));
    EXPECT_FALSE(IsVMergeContinuation(T.Doc, 9));
    TDocRange table;
    GetTableRange(T.Doc, 0, table);
    // Paragraph 1 has the same edges but is not returned, while the covered paragraph 4 is.
    TPooledFragment cells(CellsInColumnSpan(T.Doc, table, 1, 1440, 2880, 2));
    EXPECT_EQ(RangesOf(*cells), (std::vector<TDocRange>{R(4, 0, 4, 5), R(7, 0, 7, 5)}));
    TPooledFragment none(CellsInColumnSpan(T.Doc, table, kUndefined32, 5000, 6000, 0));
    EXPECT_TRUE(IsEmptyFragment(none.get()));
}

}  // namespace
}  // namespace vlx
