#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/editing_state.h"
#include "editing/table_moves.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/table_test_support.h"

namespace vlx {
namespace {

using test::Esc;
using test::Fill;
using test::Txt;

// The ranges become the selection, the caret at the first one's start.
void SelectRanges(TDoc& doc, const std::vector<TDocRange>& ranges) {
    doc.Selection->Clear();
    for (const TDocRange& r : ranges) doc.Selection->Add(r);
    doc.Caret = ranges.front().Start;
    doc.SelectionChanged();
}

// Cells c0..c1 of row r, their end marks included.
TDocRange CellsOf(TTableDoc& t, int32_t r, int32_t c0, int32_t c1) {
    const int32_t last = t.CellPar(r, c1);
    return {TDocPos{t.CellPar(r, c0), 0, 0, 0}, TDocPos{last, t.D.Par(last)->Length, 0, 0}};
}

// The paragraph's text replaced by the items.
void Refill(TPar& par, const std::vector<test::TItem>& items) {
    par.Text->SetSize(0);
    par.Length = 0;
    Fill(par, items);
}

// Runs the command with a window on the document, so that it is recorded;
// when it changed the document it is one history entry that undo takes
// back to the dump before and redo gives again. The tables stay sound.
// Returns whether the document changed.
bool RunRecorded(TTableDoc& t, const std::function<void()>& command) {
    TDocFormBase window{t.D};
    struct TAttach {
        TDoc& Doc;
        ~TAttach() { Doc.Form = nullptr; }
    } attach{t.D};
    t.D.Form = &window;
    const std::string before = t.Dump();
    const int32_t undoIndex = t.D.UndoIndex;
    command();
    EXPECT_EQ(TableFaults(t.D), "");
    if (t.D.UndoIndex == undoIndex) {
        EXPECT_EQ(t.Dump(), before) << "a change without a history entry";
        return false;
    }
    const std::string after = t.Dump();
    t.D.Undo();
    EXPECT_EQ(t.Dump(), before);
    EXPECT_EQ(TableFaults(t.D), "");
    t.D.Redo();
    EXPECT_EQ(t.Dump(), after);
    return true;
}

class TableCommandTest : public testing::Test, public TTableDoc {
protected:
    bool Run(const std::function<void()>& command) { return RunRecorded(*this, command); }
    // The selection as "par:offset-par:offset" ranges, or "caret par:offset".
    std::string Where() {
        if (!D.HasSelection()) return "caret " + std::to_string(D.Caret.Par) + ":" + std::to_string(D.Caret.Offset);
        std::string out;
        for (const TDocRange& r : D.Selection->Ranges())
            out += (out.empty() ? "" : " ") + std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
                   std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset);
        return out + " caret " + std::to_string(D.Caret.Par) + ":" + std::to_string(D.Caret.Offset);
    }
    void Select(const std::vector<TDocRange>& ranges) { SelectRanges(D, ranges); }
    TDocRange Cells(int32_t r, int32_t c0, int32_t c1) { return CellsOf(*this, r, c0, c1); }
    // Column c of rows r0..r2 merged vertically.
    void MergeColumn(int32_t c, int32_t r0, int32_t r1) {
        Row(r0).Cells[c].MergeFirst = 1;
        for (int32_t r = r0; r <= r1; ++r) Row(r).Cells[c].Merged = 1;
        D.ClearTableCaches();
    }
};

TEST_F(TableCommandTest, TabMovesFromCellToCellAndSelectsTheText) {
    // A 3 x 3 table; cell (1, 1) holds "pasted". Row r starts at 4r.
    struct TCase {
        int32_t From;
        bool Forward;
        const char* Expected;
    };
    const TCase cases[] = {
            {0, true, "caret 1:0"},           // an empty cell: the caret alone
            {1, false, "caret 0:0"},          //
            {2, true, "caret 4:0"},           // the last cell: the next row's first
            {3, true, "caret 4:0"},           // a row's end: the next row's first
            {4, true, "5:0-5:6 caret 5:0"},   // a cell with text: its text selected
            {4, false, "caret 2:0"},          // a row's first cell: the previous row's last
            {6, false, "5:0-5:6 caret 5:0"},  //
            {0, false, "caret 0:0"},          // the table's first cell: nothing moves
            {7, false, "caret 6:0"},          // a row's end: its last cell
    };
    Build(3, 3, 4);
    for (const TCase& c : cases) {
        D.Selection->Clear();
        D.Caret = TDocPos{c.From, 0, 0, 0};
        if (c.Forward)
            EXPECT_FALSE(Run([&] { D.PerformCmdData(kCmdNextCellOrNewRow, c.From); })) << c.From;
        else
            SelectPreviousCell(D, c.From);
        EXPECT_EQ(Where(), c.Expected) << c.From << (c.Forward ? " forward" : " back");
    }
}

TEST_F(TableCommandTest, TabIntoACoveredCellEntersTheMergeAndGoesOnFromItsRow) {
    Build(3, 3);
    MergeColumn(1, 0, 2);
    // Forward from (1, 0): the covered (1, 1) is entered at (0, 1); the next
    // move goes on from row 1.
    D.PerformCmdData(kCmdNextCellOrNewRow, CellPar(1, 0));
    EXPECT_EQ(Where(), "caret 1:0");
    EXPECT_EQ(EditingState(D).MergedCellEntry, CellPar(0, 1));
    EXPECT_EQ(EditingState(D).CoveredCellPar, CellPar(1, 1));
    D.PerformCmdData(kCmdNextCellOrNewRow, CellPar(0, 1));
    EXPECT_EQ(D.Caret.Par, CellPar(1, 2));
    // Back from (2, 2) likewise, and on from row 2.
    EXPECT_EQ(SelectPreviousCell(D, CellPar(2, 2)), CellPar(0, 1));
    EXPECT_EQ(EditingState(D).CoveredCellPar, CellPar(2, 1));
    EXPECT_EQ(SelectPreviousCell(D, CellPar(0, 1)), CellPar(2, 0));
    // Without the entry the merged cell's own row counts.
    EditingState(D).MergedCellEntry = EditingState(D).CoveredCellPar = -1;
    D.PerformCmdData(kCmdNextCellOrNewRow, CellPar(0, 1));
    EXPECT_EQ(D.Caret.Par, CellPar(0, 2));
    // Stale values that do not fit the merge are ignored.
    EditingState(D).MergedCellEntry = CellPar(0, 1);
    EditingState(D).CoveredCellPar = CellPar(2, 2);
    D.PerformCmdData(kCmdNextCellOrNewRow, CellPar(0, 1));
    EXPECT_EQ(D.Caret.Par, CellPar(0, 2));
}

TEST_F(TableCommandTest, TabInTheLastCellAddsARowLikeTheLastWithoutMerges) {
    Build(3, 3);
    MergeColumn(0, 1, 2);
    Row(2).HeightRule = 400;
    Row(2).Cells[2].Shading = 0x00FF00;
    // The cell's text starts bold.
    TPar& last = *D.Par(CellPar(2, 2));
    Refill(last, {Esc(kCharBold, 1), Txt(u"x"), Esc(kEscCellEnd, 0)});
    D.ClearTableCaches();
    for (const int32_t from : {CellPar(2, 2), RowStart(3) - 1}) {
        D.Caret = TDocPos{from, 0, 0, 0};
        const int32_t first = RowStart(3);
        ASSERT_TRUE(Run([&] {
            D.PerformCmdData(kCmdNextCellOrNewRow, from);
            EXPECT_EQ(D.Caret.Par, first);
            EXPECT_FALSE(D.HasSelection());
        }));
        ASSERT_TRUE(IsRowEndPar(D, first + 3));
        const TTableRow& added = *TableRowOf(D, first);
        EXPECT_EQ(added.CellCount, 3);
        EXPECT_EQ(added.HeightRule, 400);
        EXPECT_EQ(added.Cells[2].Shading, 0x00FF00);
        EXPECT_EQ(added.Cells[2].RightEdge, 3000);
        EXPECT_EQ(added.Cells[0].Merged + added.Cells[0].MergeFirst, 0);
        for (int32_t c = 0; c < 3; ++c) {
            const TPar& par = *D.Par(first + c);
            EXPECT_EQ(par.Length, 1);
            EXPECT_EQ(par.LastChar(), kPlainCellEnd);
            TCharFormat format;
            CharFormatAtOffset(*par.Text, par.Text->Size, format);
            EXPECT_EQ(format[kCharBold], 1) << c;
        }
        EXPECT_EQ(D.Par(first + 4)->LastChar(), kCharParEnd);  // "after" stays after the table
        D.Undo();
    }
}

TEST_F(TableCommandTest, TabIsRefusedOutsideATableAndWhereNoRowFits) {
    Build(2, 2);
    const std::string before = Dump();
    EXPECT_THROW(D.PerformCmdData(kCmdNextCellOrNewRow, RowStart(2)), EEditRefused);  // "after"
    EXPECT_THROW(D.PerformCmdData(kCmdNextCellOrNewRow, 999), EEditRefused);
    EXPECT_EQ(Dump(), before);
    // A table that ends its story gets no row.
    TTableDoc bare;
    bare.AddRow(0, {1000, 2000});
    bare.D.ClearTableCaches();
    EXPECT_THROW(NextCellOrNewRow(bare.D, 1), EEditRefused);
}

TEST_F(TableCommandTest, TypingOnARowEndStepsOffItPastCoveredCells) {
    Build(3, 2);
    MergeColumn(0, 0, 1);
    // From row 0's end: row 1's first cell is covered, so its second.
    D.Caret = TDocPos{RowStart(1) - 1, 0, 0, 0};
    EXPECT_FALSE(StepOffRowEnd(D));
    EXPECT_EQ(D.Caret.Par, CellPar(1, 1));
    // The last row's end goes to the paragraph after the table.
    D.Caret = TDocPos{RowStart(3) - 1, 0, 0, 0};
    StepOffRowEnd(D);
    EXPECT_EQ(D.Caret.Par, RowStart(3));
    // Typing there inserts into the next paragraph.
    D.Caret = TDocPos{RowStart(2) - 1, 0, 0, 0};
    D.SelectionChanged();
    Run([&] {
        const std::u16string text = u"a";
        TMemory bytes;
        bytes.AssignData(text.data(), 2);
        D.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&bytes));
    });
    EXPECT_EQ(D.Par(CellPar(2, 0))->Length, 2);
    EXPECT_TRUE(IsRowEndPar(D, RowStart(2) - 1));
}

TEST(TableSelectionKind, BlocksRowsAndTables) {
    struct TCase {
        const char* Name;
        std::function<std::vector<TDocRange>(TTableDoc&)> Ranges;
        int32_t Kind;
    };
    auto at = [](int32_t p, int32_t o) { return TDocPos{p, o, 0, 0}; };
    // A 3 x 3 table; cell (1, 1) holds "pasted".
    const TCase cases[] = {
            {"a 2 x 2 block",
             [](TTableDoc& t) {
                 return std::vector{CellsOf(t, 0, 0, 1), CellsOf(t, 1, 0, 1)};
             },
             1},
            {"one whole cell", [](TTableDoc& t) { return std::vector{CellsOf(t, 1, 2, 2)}; }, 1},
            {"cells of different columns",
             [](TTableDoc& t) {
                 return std::vector{CellsOf(t, 0, 0, 0), CellsOf(t, 1, 1, 1)};
             },
             0},
            {"two of three rows",
             [&](TTableDoc& t) {
                 return std::vector{TDocRange{at(0, 0), at(t.RowStart(2), 0)}};
             },
             2},
            {"every row",
             [&](TTableDoc& t) {
                 return std::vector{TDocRange{at(0, 0), at(t.RowStart(3) - 1, 1)}};
             },
             3},
            {"the cells of two rows",
             [](TTableDoc& t) {
                 return std::vector{CellsOf(t, 0, 0, 2), CellsOf(t, 1, 0, 2)};
             },
             2},
            {"text in a cell",
             [&](TTableDoc& t) {
                 return std::vector{TDocRange{at(t.CellPar(1, 1), 0), at(t.CellPar(1, 1), 3)}};
             },
             0},
            {"from a cell into the next row",
             [&](TTableDoc& t) {
                 return std::vector{TDocRange{at(t.CellPar(0, 1), 0), at(t.CellPar(1, 1), 0)}};
             },
             0},
    };
    for (const TCase& c : cases) {
        TTableDoc t;
        t.Build(3, 3, 4);
        SelectRanges(t.D, c.Ranges(t));
        EXPECT_EQ(TableSelectionKind(t.D), c.Kind) << c.Name;
    }
}

TEST_F(TableCommandTest, SelectionKindsOfTheCaretAndOfCoveredCells) {
    // A one-cell row: the row, or the table when it is the only row.
    for (const int32_t rows : {1, 2}) {
        TTableDoc one;
        one.Build(rows, 1);
        one.D.Caret = TDocPos{0, 0, 0, 0};
        one.D.SelectionChanged();
        EXPECT_EQ(TableSelectionKind(one.D), rows == 1 ? 3 : 2) << rows;
    }
    Build(3, 3);
    D.Caret = TDocPos{CellPar(1, 1), 0, 0, 0};
    D.SelectionChanged();
    EXPECT_EQ(TableSelectionKind(D), 0);
    // Column 0 merged over rows 0 and 1: the cells right of the covered one
    // are widened over it, and the block is whole.
    MergeColumn(0, 0, 1);
    Select({Cells(0, 0, 1), Cells(1, 1, 1)});
    EXPECT_EQ(TableSelectionKind(D), 1);
}

// ---- deleting in tables ----

TEST_F(TableCommandTest, TheDeleteCommandEmptiesWholeCellsAndKeepsThem) {
    struct TCase {
        const char* Name;
        int32_t FromCell;  // row * 3 + cell
        int32_t ToCell;
        std::vector<int32_t> Emptied;  // cells that held text and are empty after
    };
    const TCase cases[] = {
            {"one cell", 4, 4, {4}},
            {"two cells of a row", 3, 5, {3, 4, 5}},
            {"from a row into the next", 2, 7, {2, 3, 4, 5, 6, 7}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDoc t;
        t.Build(3, 3);
        for (int32_t k = 0; k < 9; ++k)
            Refill(*t.D.Par(t.CellPar(k / 3, k % 3)),
                   {Txt(u"c" + std::u16string(1, char16_t(u'0' + k))), Esc(kEscCellEnd, 0)});
        t.D.ClearTableCaches();
        TPooledFragment range(AcquireFragment());
        range->Clear();
        *range->GetRange(0) = {CellsOf(t, c.FromCell / 3, c.FromCell % 3, c.FromCell % 3).Start,
                               CellsOf(t, c.ToCell / 3, c.ToCell % 3, c.ToCell % 3).End};
        const int32_t pars = t.D.Pars.Count;
        EXPECT_TRUE(
                RunRecorded(t, [&] { t.D.PerformCmdData(kCmdDeleteText, reinterpret_cast<intptr_t>(range.get())); }));
        EXPECT_EQ(t.D.Pars.Count, pars);
        for (int32_t k = 0; k < 9; ++k) {
            const bool emptied = std::find(c.Emptied.begin(), c.Emptied.end(), k) != c.Emptied.end();
            EXPECT_EQ(t.D.Par(t.CellPar(k / 3, k % 3))->Length, emptied ? 1 : 3) << k;
        }
        // Outside the delete command such a range cuts rows: it is deleted
        // so that every row stays whole.
        t.D.Undo();
        test::InOperation(t.D, [&] { DeleteRanges(t.D, *range, 0); });
        t.ExpectNormalized();
    }
}

TEST_F(TableCommandTest, DeletingRowsRepairsWhatTheyLeaveBehind) {
    // A merge that starts in a deleted row leaves covered cells with no
    // start above them: they become plain cells.
    Build(3, 3);
    MergeColumn(1, 0, 2);
    EXPECT_TRUE(Run([&] {
        test::InOperation(D, [&] { DeleteRange(D, TDocPos{0, 0, 0, 0}, 0, TDocPos{RowStart(1), 0, 0, 0}); });
    }));
    EXPECT_EQ(TableRowOf(D, 0)->Cells[1].MergeFirst, 1);
    EXPECT_EQ(TableRowOf(D, RowStart(1))->Cells[1].Merged, 1);
}

TEST_F(TableCommandTest, TablesJoinedByADeletionAreRepaired) {
    // Two tables with a paragraph between them; the second one's first row
    // is a header row and its edges lie 2 twips off the first one's.
    AddRow(0, {1000, 2000});
    T.Text(u"between");
    AddRow(0, {1002, 2000});
    AddRow(0, {1002, 2000});
    T.Text(u"after");
    D.TableRows.Item(1)->HeaderRow = 1;
    D.ClearTableCaches();
    const TDocPos start{3, 0, 0, 0};
    const TDocPos end{4, 0, 0, 0};
    EXPECT_TRUE(Run([&] {
        D.Perform(kCmdDeleteText, 0, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    }));
    EXPECT_TRUE(SameTable(D, 0, 3));
    EXPECT_EQ(D.TableRows.Item(1)->HeaderRow, 0);
    for (const int32_t r : {1, 2})
        EXPECT_EQ(D.TableRows.Item(r)->Cells[0].RightEdge, D.TableRows.Item(0)->Cells[0].RightEdge);
}

}  // namespace
}  // namespace vlx
