/*
 * Builds small tables, edits or damages their row records directly, and checks what the table
 * operations make of them: repairing, formatting rows, spreading columns and rows, fitting pasted
 * rows, and answering range and merge questions. Most edits run through EditAndCheckUndo, so undo
 * and redo are tested along with the result. Where a test writes into records after the table has
 * been queried, it clears the table caches before asking again. The last test normalises the
 * tables of real RTF documents and compares whole dumps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/model_dump.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/undo_steps.h"
#include "editing/table_editing.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/table_test_support.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::Esc;
using test::Fill;
using test::InOperation;
using test::Txt;
using testing_support::R;

// Inheriting the table document lets a test body use D, Build and Row directly. Tests that need a
// fresh table for each case create a local TTableDoc instead, so one case cannot affect the next.
class TableEditingTest : public testing::Test, public TTableDoc {};

TEST_F(TableEditingTest, NormalizingRepairsTheTableAndUndoes) {
    struct TCase {
        const char* Name;
        // Damages a sound 3x3 table by writing into its records, before the repair runs.
        std::function<void(TTableDoc&)> Break;
        int32_t Text;  // the cell holding text (row * 3 + cell), -1 none
        // What NormalizeTable must return: 0 for the repairs that keep the rows, 1 for the case in
        // which one row is removed.
        int32_t Result;
        std::function<void(TTableDoc&)> Check;
    };
    const TCase cases[] = {
            {"an edge 2 twips off the others snaps to them", [](TTableDoc& t) { t.Row(1).Cells[0].RightEdge = 1002; },
             -1, 0, [](TTableDoc& t) { EXPECT_EQ(t.Row(1).Cells[0].RightEdge, 1000); }},
            {"a merge without covered cells below ends",
             [](TTableDoc& t) { t.Row(2).Cells[1].MergeFirst = t.Row(2).Cells[1].Merged = 1; }, -1, 0,
             [](TTableDoc& t) {
                 // Row 2 is the last row, so a merge beginning there has nothing to cover. Both
                 // flags must go, since the first cell of a merge carries Merged as well as
                 // MergeFirst.
                 EXPECT_EQ(t.Row(2).Cells[1].MergeFirst, 0);
                 EXPECT_EQ(t.Row(2).Cells[1].Merged, 0);
             }},
            {"a covered cell with text starts a merge of its own",
             [](TTableDoc& t) {
                 // Column 0 becomes one merge over the three rows. The text goes into cell 3,
                 // which is row 1, cell 0, where the merge would hide it.
                 t.Row(0).Cells[0].MergeFirst = t.Row(0).Cells[0].Merged = 1;
                 t.Row(1).Cells[0].Merged = 1;
                 t.Row(2).Cells[0].Merged = 1;
             },
             3, 0,
             [](TTableDoc& t) {
                 // The merge is split at the text: row 1 becomes the first cell of a merge that
                 // still covers row 2, and row 0 is left alone.
                 EXPECT_EQ(t.Row(0).Cells[0].MergeFirst, 0);  // nothing covered below it now
                 EXPECT_EQ(t.Row(1).Cells[0].MergeFirst, 1);
                 EXPECT_EQ(t.Row(2).Cells[0].Merged, 1);
                 EXPECT_EQ(t.Row(2).Cells[0].MergeFirst, 0);
             }},
            {"a merge takes the bottom border of its last cell",
             [](TTableDoc& t) {
                 // The merge spans rows 0 and 1 only. The wide border is set on the covered cell
                 // in row 1, and the first cell, in row 0, has to take it over.
                 t.Row(0).Cells[2].MergeFirst = t.Row(0).Cells[2].Merged = 1;
                 t.Row(1).Cells[2].Merged = 1;
                 t.Row(1).Cells[2].Borders[kBorderBottom].Width = 30;
                 t.Row(1).Cells[2].Borders[kBorderBottom].Style = 1;
             },
             -1, 0,
             [](TTableDoc& t) {
                 EXPECT_EQ(t.Row(0).Cells[2].Borders[kBorderBottom].Width, 30);
                 EXPECT_EQ(t.Row(1).Cells[2].Merged, 1);
             }},
            {"a header row below a body row is a body row", [](TTableDoc& t) { t.Row(2).HeaderRow = 1; }, -1, 0,
             [](TTableDoc& t) { EXPECT_EQ(t.Row(2).HeaderRow, 0); }},
            {"a fully covered row goes",
             [](TTableDoc& t) {
                 // With its three cells covered, row 1 shows nothing of its own, so the repair
                 // deletes it. That leaves two rows, and row 0's merges end because nothing is
                 // left beneath them.
                 for (int32_t c = 0; c < 3; ++c) {
                     t.Row(0).Cells[c].MergeFirst = t.Row(0).Cells[c].Merged = 1;
                     t.Row(1).Cells[c].Merged = 1;
                 }
             },
             -1, 1,
             [](TTableDoc& t) {
                 EXPECT_EQ(t.D.TableRows.Count, 2);
                 EXPECT_EQ(t.Row(0).Cells[0].MergeFirst, 0);
             }},
            {"a covered cell the row has no paragraph for ends its merge",
             [](TTableDoc& t) {
                 // The record claims four cells while the row has paragraphs for three, so index 3
                 // is a cell without a paragraph.
                 t.Row(1).CellCount = 4;
                 t.Row(1).Cells[3].RightEdge = 4000;
                 t.Row(1).Cells[3].Merged = 1;
             },
             -1, 0, [](TTableDoc& t) { EXPECT_EQ(t.Row(1).Cells[3].Merged, 0); }},
            {"paddings follow the first row", [](TTableDoc& t) { t.Row(2).DefaultMargins[0] = 200; }, -1, 0,
             [](TTableDoc& t) { EXPECT_EQ(t.Row(2).DefaultMargins[0], 0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDoc t;
        t.Build(3, 3, c.Text);
        c.Break(t);
        // Break wrote into the records behind the document's back, so anything cached about the
        // table has to be dropped before the repair reads it.
        t.D.ClearTableCaches();
        int32_t result = -1;
        // The paragraph passed lies in the middle row, yet cases expect repairs in rows 0 and 2 as
        // well: it picks the table, not a row.
        t.EditAndCheckUndo([&] { result = t.D.NormalizeTable(t.CellPar(1, 1)); });
        EXPECT_EQ(result, c.Result);
        c.Check(t);
        t.ExpectNormalized();
    }
}

TEST_F(TableEditingTest, NormalizingASoundTableOrUnderTheFlagChangesNothing) {
    Build(3, 3);
    // Header rows are sound as long as they run unbroken from the top, so rows 0 and 1 may both be
    // headers.
    Row(0).HeaderRow = Row(1).HeaderRow = 1;
    InOperation(D, [&] { EXPECT_EQ(D.NormalizeTable(0), 0); });
    // A repair that finds nothing to do must not leave an empty step in the undo history.
    EXPECT_FALSE(D.CanUndo());
    Row(2).HeaderRow = 0;
    // One twip off the other rows' 1000. The repair would normally snap this, as it does a
    // difference of 2, so an unchanged 1001 shows that the flag held it back.
    Row(1).Cells[0].RightEdge = 1001;
    InOperation(D, [&] {
        // The flag is held by a local object, so it covers just this call and ends with the
        // lambda.
        TStateFlag held(D, kStateNoTableNormalize);
        D.NormalizeTable(0);
    });
    EXPECT_EQ(Row(1).Cells[0].RightEdge, 1001);
}

TEST_F(TableEditingTest, FormatRowsSnapsRecordsOnceAndRecomputesRelativeWidths) {
    Build(2, 3);
    for (int32_t r = 0; r < 2; ++r) {
        Row(r).FittedWidth = 6000;
        Row(r).TableWidth = 2500;  // half of 6000
    }
    TTableRow block;
    // The block is a copy, so changing it leaves the live row alone until FormatRows applies it.
    CopyRowRecord(block, Row(1));
    block.Cells[2].RightEdge = 3002;  // snaps to row 0's 3000: nothing changes
    TFormatRowsParams request;
    // Rows and NewFormats are parallel lists: the block at an index holds the new format of the
    // row whose handle is at the same index. The request keeps plain pointers, so the blocks must
    // outlive the call.
    request.Rows = {Row(1).Handle};
    request.NewFormats = {&block};
    request.TablePar = 0;
    InOperation(D, [&] { D.FormatRows(request); });
    EXPECT_FALSE(D.CanUndo());

    // Both rows 1500 wider: the table takes three quarters of 6000.
    std::vector<std::unique_ptr<TTableRow>> blocks;
    request.Rows.clear();
    request.NewFormats.clear();
    for (int32_t r = 0; r < 2; ++r) {
        // The blocks are allocated one by one, so the pointers stored in the request stay valid
        // when the vector grows.
        blocks.push_back(std::make_unique<TTableRow>());
        CopyRowRecord(*blocks.back(), Row(r));
        blocks.back()->Cells[2].RightEdge = 4500;
        request.Rows.push_back(Row(r).Handle);
        request.NewFormats.push_back(blocks.back().get());
    }
    EditAndCheckUndo([&] { D.FormatRows(request); });
    EXPECT_EQ(Row(0).Cells[2].RightEdge, 4500);
    // A relative width of 5000 stands for the full fitted width, so 4500 of 6000 gives 4500 * 5000
    // / 6000 = 3750. The earlier 2500 was 3000 of 6000.
    EXPECT_EQ(Row(1).TableWidth, 3750);
    // EditAndCheckUndo ends with the edit redone, so one more undo brings back the old widths, the
    // relative one included.
    D.Undo(false);
    EXPECT_EQ(Row(1).TableWidth, 2500);
}

TEST_F(TableEditingTest, CoveredCellsWearTheLookOfTheirMerge) {
    // Cell 1 merged over three rows. Formatting the middle row alone, or
    // the merge's first row alone, leaves every covered cell looking like
    // the merge's first cell, as reading the table back from a file makes
    // them.
    Build(3, 3);
    Row(0).Cells[1].MergeFirst = Row(0).Cells[1].Merged = 1;
    Row(1).Cells[1].Merged = Row(2).Cells[1].Merged = 1;
    D.ClearTableCaches();
    struct TCase {
        int32_t Row;
        uint8_t Alignment;
        int32_t Shading;
    };
    // The cases run in this order on the same table. The first formats only covered row 1, and its
    // values must give way to the first cell's. The second formats row 0, and the covered cells
    // must follow it.
    for (const TCase c : {TCase{1, 2, 0x0000FF}, TCase{0, 1, 0x00FF00}}) {
        SCOPED_TRACE(c.Row);
        TTableRow block;
        CopyRowRecord(block, Row(c.Row));
        block.Cells[1].VerticalAlignment = c.Alignment;
        block.Cells[1].Shading = c.Shading;
        block.Cells[1].Margins[0] = 90;
        TFormatRowsParams request;
        request.Rows = {Row(c.Row).Handle};
        request.NewFormats = {&block};
        request.TablePar = 0;
        EditAndCheckUndo([&] { D.FormatRows(request); });
        const TTableCell& head = Row(0).Cells[1];
        // Both covered rows are compared with the first cell, whichever row the request named.
        for (int32_t r = 1; r < 3; ++r) {
            EXPECT_EQ(Row(r).Cells[1].VerticalAlignment, head.VerticalAlignment) << r;
            EXPECT_EQ(Row(r).Cells[1].Shading, head.Shading) << r;
            EXPECT_EQ(Row(r).Cells[1].Margins[0], head.Margins[0]) << r;
        }
        // Formatting a covered row must not reach up into the first cell, so after the first case
        // its shading is still automatic. Only formatting row 0 changes it.
        EXPECT_EQ(head.Shading, c.Row == 0 ? c.Shading : kAutoColor);
    }
}

TEST_F(TableEditingTest, FormatRowsAlignsTheSelectedCellsAndRefusesForeignRows) {
    Build(2, 2);
    // The selection runs from the last cell of row 0 over that row's end mark into the first cell
    // of row 1. In paragraphs that is 1 to 3, with the row end at 2.
    D.Selection->SetRange(CellPar(0, 1), 0, CellPar(1, 0), 1);
    TTableRow block;
    CopyRowRecord(block, Row(0));
    block.Cells[0].VerticalAlignment = 1;
    TFormatRowsParams request;
    request.Rows = {Row(0).Handle};
    request.NewFormats = {&block};
    // Paragraph alignment follows the selection and not the list of rows: the request names row 0
    // only, yet the selected cell of row 1 is aligned too.
    request.CellAlignment = 2;
    request.TablePar = 0;
    // The command takes the request as an address in an integer argument, so the request has to
    // stay alive until the call returns.
    D.PerformCmdData(kCmdFormatRows, reinterpret_cast<intptr_t>(&request));
    EXPECT_EQ(D.Par(CellPar(0, 0))->Format.Alignment, 0);
    EXPECT_EQ(D.Par(CellPar(0, 1))->Format.Alignment, 2);
    EXPECT_EQ(D.Par(CellPar(1, 0))->Format.Alignment, 2);
    EXPECT_EQ(D.Par(RowStart(1) - 1)->Format.Alignment, 0);  // the row end keeps its format
    EXPECT_EQ(Row(0).Cells[0].VerticalAlignment, 1);

    // Taken after the successful edit. The three refusals below must leave the document exactly
    // like this.
    const std::string before = Dump();
    TTableRow stranger;
    // This row was never added to the document, so its handle names no row there.
    request.Rows = {stranger.Handle};
    EXPECT_THROW(D.PerformCmdData(kCmdFormatRows, reinterpret_cast<intptr_t>(&request)), EEditRefused);
    // The request still points at this block, so changing the block changes the request. The count
    // is one above the limit.
    block.CellCount = kMaxRowCells + 1;
    request.Rows = {Row(0).Handle};
    EXPECT_THROW(D.PerformCmdData(kCmdFormatRows, reinterpret_cast<intptr_t>(&request)), EEditRefused);
    // The count is made valid again so that the left edge alone causes the next refusal.
    block.CellCount = 2;
    block.LeftEdge = -40000;  // beyond any page
    EXPECT_THROW(D.PerformCmdData(kCmdFormatRows, reinterpret_cast<intptr_t>(&request)), EEditRefused);
    EXPECT_EQ(Dump(), before);
}

TEST_F(TableEditingTest, DistributingColumnsSpreadsTheCellsAndUndoes) {
    Build(2, 3);
    // Row 0 now has edges 100, 200, 3000 and row 1 has 1000, 2500, 3000. Both still reach from 0
    // to 3000, so an even spread gives 1000 per cell in either row.
    Row(0).Cells[0].RightEdge = 100;
    Row(0).Cells[1].RightEdge = 200;
    Row(1).Cells[1].RightEdge = 2500;
    D.Caret = TDocPos{CellPar(0, 0), 0, 0, 0};
    EXPECT_EQ(DistributeColumnsBlocker(D), u"");
    EditAndCheckUndo([&] { DistributeColumnsEvenly(D); });
    for (int32_t r = 0; r < 2; ++r) {
        EXPECT_EQ(Row(r).Cells[0].RightEdge, 1000);
        EXPECT_EQ(Row(r).Cells[1].RightEdge, 2000);
        EXPECT_EQ(Row(r).Cells[2].RightEdge, 3000);
    }
    // A row 0 to 1000 of three cells.
    TTableDoc t;
    t.Build(1, 3);
    t.Row(0).Cells[2].RightEdge = 1000;
    t.D.PerformCmd(kCmdDistributeColumnsEvenly);
    // Each edge is rounded from the exact position, not added up from rounded widths: 1000 / 3
    // gives 333 and 2000 / 3 gives 667. The middle cell is therefore 334 wide and the last edge
    // stays exactly at 1000.
    EXPECT_EQ(t.Row(0).Cells[0].RightEdge, 333);
    EXPECT_EQ(t.Row(0).Cells[1].RightEdge, 667);
    EXPECT_EQ(t.Row(0).Cells[2].RightEdge, 1000);
}

TEST_F(TableEditingTest, DistributingRowsGivesThemOneHeight) {
    Build(2, 2);
    // The sign of HeightRule carries its kind: negative is an exact height, positive a minimum.
    Row(0).HeightRule = -400;  // exactly 400
    D.Caret = TDocPos{CellPar(1, 0), 0, 0, 0};
    const std::vector<TRowHeights> measured = MeasureRowHeights(D, {&Row(0), &Row(1)});
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].Parts, 1);
    EXPECT_EQ(measured[0].Height, 400);
    EXPECT_GT(measured[1].Height, 0);
    EditAndCheckUndo([&] { DistributeRowsEvenly(D); });
    // The rows get the same height but keep their kinds: row 0 stays exact, and row 1, which had
    // no exact height, receives a minimum.
    EXPECT_LT(Row(0).HeightRule, 0);
    EXPECT_GT(Row(1).HeightRule, 0);
    EXPECT_EQ(-Row(0).HeightRule, Row(1).HeightRule);
    // The shared height is no less than the average. If row 1 measured 300, for instance, it would
    // be at least (400 + 300) / 2 = 350.
    EXPECT_GE(Row(1).HeightRule, (400 + measured[1].Height) / 2);
}

TEST_F(TableEditingTest, DistributingIsRefusedWithItsReason) {
    Build(1, 1);
    D.Caret = TDocPos{0, 0, 0, 0};
    EXPECT_EQ(DistributeColumnsBlocker(D), u"all the table rows have a single cell");
    EXPECT_EQ(DistributeRowsBlocker(D), u"the table contains a single row");
    // Caught by hand because the wording matters: the command wraps the blocker's reason in a full
    // sentence. FAIL covers the case where nothing is thrown.
    try {
        D.PerformCmd(kCmdDistributeRowsEvenly);
        FAIL();
    } catch (const EEditRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "This command is currently unavailable because the table contains a single row.");
    }
    TTableDoc t;
    t.Build(3, 2);
    // Two obstacles at once: a merge in column 0, and an edge at 2100 where the other rows have
    // 2000. The reasons must come back joined in one text.
    t.Row(0).Cells[0].MergeFirst = t.Row(0).Cells[0].Merged = 1;
    t.Row(1).Cells[0].Merged = 1;
    t.Row(1).Cells[1].RightEdge = 2100;
    t.D.Caret = TDocPos{0, 0, 0, 0};
    EXPECT_EQ(DistributeColumnsBlocker(t.D),
              u"the table contains vertically merged cells, and cell edges aren't identical in all rows");
    // Rows 0 and 2 are not adjacent.
    t.D.Selection->SetRange(t.RowStart(0), 0, t.CellPar(0, 1), 1);
    TDocRange third;
    MakeDocRange(t.RowStart(2), 0, t.CellPar(2, 1), 1, third);
    // The second range selects row 2 beside row 0, leaving row 1 between them unselected.
    t.D.Selection->Add(third);
    EXPECT_EQ(DistributeRowsBlocker(t.D), u"nonadjacent rows selected");
}

TEST_F(TableEditingTest, PastedRowsAlignToTheRowAbove) {
    struct TCase {
        int32_t Cells;  // of the pasted rows
        int32_t Width;  // of the pasted rows; the row above is 3000 wide
        bool Aligned;
        // Right edges expected for a row starting at 0. Rows left unaligned keep their start at
        // 50, and the check below adds it.
        std::vector<int32_t> Edges;
    };
    const TCase cases[] = {
            {3, 9000, true, {1000, 2000, 3000}},  // same cells: any width
            {2, 2800, true, {1500, 3000}},        // within 10 %: scaled
            {2, 2400, false, {1200, 2400}},       // 20 %: left alone
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        TTableDoc t;
        t.Cells = 3;
        t.AddRow(0, {1000, 2000, 3000});
        // Two pasted rows under it.
        std::vector<int32_t> edges;
        // The pasted rows start at 50, so two cells over 2800 have edges 1450 and 2850. Being 200
        // short of 3000 is within 10 %, and they scale to 1500 and 3000. A width of 2400 is 600
        // short, or 20 %.
        for (int32_t k = 0; k < c.Cells; ++k) edges.push_back(50 + c.Width * (k + 1) / c.Cells);
        t.AddRow(50, edges);
        t.AddRow(50, edges);
        t.T.Text(u"after");
        t.D.ClearTableCaches();
        const int32_t first = t.RowStart(1);
        // Only the first pasted row is passed, but both rows beneath the original one are expected
        // to be fitted.
        t.EditAndCheckUndo([&] { AlignRowsToRowAbove(t.D, first); });
        for (int32_t r = 1; r < 3; ++r) {
            EXPECT_EQ(t.Row(r).LeftEdge, c.Aligned ? 0 : 50);
            for (int32_t k = 0; k < c.Cells; ++k)
                EXPECT_EQ(t.Row(r).Cells[k].RightEdge, c.Edges[size_t(k)] + (c.Aligned ? 0 : 50)) << k;
        }
    }
}

TEST_F(TableEditingTest, TheGridKeepsTheMoreFrequentOfCloseEdges) {
    Build(4, 1);
    // Edge 100 occurs once and 102 three times. With close edges joined, the grid keeps 102.
    // Without joining, both stay. The leading 0 is the rows' left edge.
    Row(0).Cells[0].RightEdge = 100;
    for (int32_t r = 1; r < 4; ++r) Row(r).Cells[0].RightEdge = 102;
    EXPECT_EQ(GetTableGrid(D, 0, nullptr, true), (std::vector<int32_t>{0, 102}));
    EXPECT_EQ(GetTableGrid(D, 0, nullptr, false), (std::vector<int32_t>{0, 100, 102}));
    // Now 100 occurs in three rows and 102 only in row 1, so the choice must turn round. This
    // rules out a rule that simply takes the larger edge.
    Row(2).Cells[0].RightEdge = Row(3).Cells[0].RightEdge = 100;
    D.ClearTableCaches();
    EXPECT_EQ(GetTableGrid(D, 0, nullptr, true), (std::vector<int32_t>{0, 100}));
}

TEST_F(TableEditingTest, ALongCellIsAnsweredRightBeforeAndAfterEdits) {
    // One row: a cell of 70 paragraphs, then a short cell.
    TTableRow* row = D.TableRows.Add(std::make_unique<TTableRow>());
    // The row is put together by hand. Paragraphs 0 to 70 form the first cell, 71 is the second
    // cell, 72 the row end and 73 the text after the table.
    row->CellCount = 2;
    row->Cells[0].RightEdge = 1000;
    row->Cells[1].RightEdge = 2000;
    for (int32_t k = 0; k < 70; ++k) {
        TPar& par = T.Text(u"line");
        par.Format.InTable = 1;
    }
    TPar* last = D.AddPar(kStoryMain);
    Fill(*last, {Txt(u"end"), Esc(kEscCellEnd, 0)});
    last->Format.InTable = 1;
    TPar* second = D.AddPar(kStoryMain);
    Fill(*second, {Esc(kEscCellEnd, 0)});
    second->Format.InTable = 1;
    TPar* end = D.AddPar(kStoryMain);
    // The row end mark carries the handle of the row record, which is what ties these paragraphs
    // to it.
    Fill(*end, {Esc(kEscRowEnd, row->Handle)});
    end->Format.InTable = 1;
    T.Text(u"after");
    D.ClearTableCaches();

    TDocRange r;
    // The same questions are asked twice, so an answer kept from the first pass has to agree with
    // one worked out afresh.
    for (int32_t pass = 0; pass < 2; ++pass) {
        GetCellRange(D, 35, r);
        EXPECT_EQ(r, R(0, 0, 70, 4));
        EXPECT_EQ(CellIndexOfPar(D, 71), 1);
        EXPECT_EQ(CellIndexOfPar(D, 40), 0);
        GetRowRange(D, 10, r);
        EXPECT_EQ(r, R(0, 0, 72, 1));
    }
    // Deleting from the start of paragraph 2 to the start of 12 removes ten paragraphs: the cell
    // now ends at 60, the second cell is 61 and the row end 62. The caches aren't cleared here, so
    // the deletion itself must keep the answers right.
    InOperation(D, [&] { DeleteRange(D, TDocPos{2, 0, 0, 0}, 0, TDocPos{12, 0, 0, 0}); });
    GetCellRange(D, 35, r);
    EXPECT_EQ(r, R(0, 0, 60, 4));
    EXPECT_EQ(CellIndexOfPar(D, 61), 1);
    GetTableRange(D, 5, r);
    EXPECT_EQ(r, R(0, 0, 62, 1));
}

TEST_F(TableEditingTest, BlocksOfCellsAndTheirMerges) {
    Build(3, 3);
    // Cells 1..2 of rows 0 and 1: a block.
    D.Selection->SetRange(CellPar(0, 1), 0, CellPar(0, 2), 1);
    TDocRange second;
    MakeDocRange(CellPar(1, 1), 0, CellPar(1, 2), 1, second);
    D.Selection->Add(second);
    TPooledFragment block(SelectedCellBlock(D));
    EXPECT_EQ(test::RangesOf(*block),
              (std::vector<TDocRange>{R(CellPar(0, 1), 0, CellPar(0, 2), 1), R(CellPar(1, 1), 0, CellPar(1, 2), 1)}));
    // One cell per row is no block.
    D.Selection->SetRange(CellPar(0, 1), 0, CellPar(0, 1), 1);
    TDocRange below;
    MakeDocRange(CellPar(1, 1), 0, CellPar(1, 1), 1, below);
    D.Selection->Add(below);
    TPooledFragment none(SelectedCellBlock(D));
    EXPECT_TRUE(IsEmptyFragment(none.get()));

    Row(0).Cells[0].MergeFirst = Row(0).Cells[0].Merged = 1;
    Row(1).Cells[0].Merged = Row(2).Cells[0].Merged = 1;
    std::vector<int32_t> covered;
    VMergeContinuationCells(D, CellPar(0, 0), covered);
    // One entry for each covered row, rows 1 and 2, giving the index of the covered cell in that
    // row.
    EXPECT_EQ(covered, (std::vector<int32_t>{0, 0}));
    // A covered cell leads back to the first cell of its merge, and a cell outside any merge is
    // its own origin.
    EXPECT_EQ(VMergeOriginPar(D, CellPar(2, 0)), CellPar(0, 0));
    EXPECT_EQ(VMergeOriginPar(D, CellPar(2, 1)), CellPar(2, 1));
    Row(0).HeaderRow = 1;
    D.Caret = TDocPos{CellPar(1, 2), 0, 0, 0};
    // With nothing selected, the caret's row counts as the selected one. The header row above it
    // isn't drawn in.
    D.Selection->Clear();
    const std::vector<TTableRow*> rows = SelectedRows(D);
    ASSERT_EQ(rows.size(), 1u);
    // The list holds the document's own records, not copies, with Range filled in from the row's
    // first paragraph to its end mark.
    EXPECT_EQ(rows[0], &Row(1));
    EXPECT_EQ(rows[0]->Range, R(RowStart(1), 0, RowStart(2) - 1, 1));
}

// Tables of real documents: normalising each one leaves a sound table, and
// undo and redo give back the dumps from before and after.
TEST(TableEditingCorpus, NormalizingCorpusTablesUndoesExactly) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    const char* const names[] = {"jsword__doc_apachepoi_simple-table.doc.rtf",
                                 "jsword__doc_apachepoi_table-merges.doc.rtf",
                                 "jsword__docx_pandoc_tables.docx.rtf",
                                 "pandoc__table_nested.rtf",
                                 "rtfpipe__RtfTestDocument.rtf",
                                 "tika__testRTFVarious.rtf"};
    int32_t tables = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::ifstream in(corpus / name, std::ios::binary);
        const std::string rtf((std::istreambuf_iterator<char>(in)), {});
        // A missing file reads as an empty string, so this stops the test instead of letting it
        // pass on nothing.
        ASSERT_FALSE(rtf.empty());
        auto doc = CreateHiddenDoc();
        TDocOpeningOptions options;
        InitOpenRtfFromMemory(options, reinterpret_cast<const uint8_t*>(rtf.data()), int32_t(rtf.size()));
        ASSERT_NE(Open(*doc, options), 0);
        for (int32_t i = 0; i < doc->Pars.Count; ++i) {
            // Only the first paragraph of a table gets past this, so each table is handled once.
            // The loop reads the paragraph count anew each time because a repair may delete rows.
            if (!IsTablePar(*doc, i) || (i > 0 && SameTable(*doc, i - 1, i))) continue;
            ++tables;
            const std::string before = DumpDocument(*doc, kDumpNoTimes);
            InOperation(*doc, [&] { doc->NormalizeTable(i); });
            const std::string after = DumpDocument(*doc, kDumpNoTimes);
            if (doc->CanUndo()) {
                doc->Undo(false);
                EXPECT_EQ(DumpDocument(*doc, kDumpNoTimes), before);
                doc->Redo();
                EXPECT_EQ(DumpDocument(*doc, kDumpNoTimes), after);
            }
            // Normalising again finds nothing to do.
            const int32_t operations = doc->Operations.Count;
            // The repair may have removed paragraphs, so the index is checked again before it is
            // used.
            if (i < doc->Pars.Count && IsTablePar(*doc, i)) InOperation(*doc, [&] { doc->NormalizeTable(i); });
            EXPECT_EQ(doc->Operations.Count, operations);
        }
    }
    // Guards against a run that passes because the files opened without the expected tables.
    EXPECT_GT(tables, 6);
}

}  // namespace
}  // namespace vlx
