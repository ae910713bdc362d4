/*
 * Merges, splits and deletes table cells, first in small tables built in memory and at the end in
 * tables read from RTF files. BuildCells turns nested lists of texts into paragraphs and row
 * records, the caret or SelectCells picks the target, Run applies the edit with its undo check,
 * and Shape writes the result as a short string to compare. Merge flags that a test sets directly
 * in the row records need ClearTableCaches before the table is looked up again. SplitCells takes
 * its column and row counts from the shared SplitDimensions, which has to be set before the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/table_cells.h"
#include "formats/save.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

using test::Esc;
using test::Fill;
using test::Txt;

// A table given as rows of cells of paragraph texts ("" an empty
// paragraph); cell c of every row ends at (c + 1) * 1000. A plain paragraph
// follows the table.
using TCells = std::vector<std::vector<std::vector<std::u16string>>>;

// Serves both as a base of the fixture and as a local object, which gives each case of a
// table-driven test its own fresh document.
class TCellsDoc : public TTableDoc {
public:
    // A row is written as the paragraphs of its cells followed by one row end paragraph, so a row
    // of three single-paragraph cells takes four paragraphs. A cell needs at least one text, since
    // its last paragraph carries the cell end; an empty cell is therefore {u""} and not {}.
    void BuildCells(const TCells& rows) {
        for (const auto& cells : rows) {
            TTableRow* row = D.TableRows.Add(std::make_unique<TTableRow>());
            row->CellCount = int32_t(cells.size());
            for (size_t c = 0; c < cells.size(); ++c) {
                row->Cells[int32_t(c)].RightEdge = int32_t(c + 1) * 1000;
                for (size_t k = 0; k < cells[c].size(); ++k) {
                    TPar* par = D.AddPar(kStoryMain);
                    // Only the last paragraph of a cell closes it. The texts "1" and "2" in one
                    // cell become "1" with a paragraph end and "2" with a cell end.
                    const bool last = k + 1 == cells[c].size();
                    Fill(*par, {Txt(cells[c][k]), last ? Esc(kEscCellEnd, 0) : Esc(kEscSpecialChar, kCharParEnd)});
                    par->Format.InTable = 1;
                }
            }
            TPar* end = D.AddPar(kStoryMain);
            // The handle in the row end ties the paragraphs to the record that holds the row's
            // edges and merge flags.
            Fill(*end, {Esc(kEscRowEnd, row->Handle)});
            end->Format.InTable = 1;
        }
        T.Text(u"after");
        D.ClearTableCaches();
    }

    // The first paragraph of cell c of row r.
    int32_t Cell(int32_t r, int32_t c) {
        TDocRange table;
        GetTableRange(D, 0, table);
        int32_t p = 0;
        // Steps over whole rows by going one past each row end, counting from paragraph 0, where
        // the built table starts. In a 3 x 3 table of single paragraphs Cell(1, 1) goes from 0 to
        // 4 and returns 5.
        for (int32_t k = 0; k < r; ++k) p = RowEndPar(D, p) + 1;
        TDocRange cell;
        NthCellRange(D, p, c, cell);
        return cell.Start.Par;
    }

    // Selects the block of cells from (r0, c0) to (r1, c1): one range per
    // row.
    void SelectCells(int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
        D.Selection->SetCount(0);
        for (int32_t r = r0; r <= r1; ++r) {
            // A cell may hold several paragraphs, so the row's range has to run to the end of the
            // last one in column c1.
            const int32_t last = CellLastPar(D, Cell(r, c1));
            D.Selection->Add(TDocRange{TDocPos{Cell(r, c0), 0, 0, 0}, TDocPos{last, D.ParLength(last), 0, 0}});
        }
        // The ranges were added straight to the selection object, so the document is told once,
        // when all rows are in.
        D.SelectionChanged();
    }

    // The tables of the document: rows by "/", cells by "|", paragraphs of
    // a cell by ","; a merge start is marked "^", a covered cell "v"; a
    // paragraph between tables "#".
    std::string Shape() {
        // The caller may have just edited the table or its row records.
        D.ClearTableCaches();
        std::string out;
        for (int32_t p = 0; p < D.Pars.Count && D.StoryOfPar(p) == kStoryMain;) {
            if (!IsTablePar(D, p)) {
                // The last paragraph of the main text gets no mark, so the "after" that BuildCells
                // appends does not show up in the expected strings.
                if (p + 1 < D.Pars.Count && D.StoryOfPar(p + 1) == kStoryMain) out += "#";
                ++p;
                continue;
            }
            const TTableRow* row = TableRowOf(D, p);
            const int32_t end = RowEndPar(D, p);
            std::string cells;
            int32_t count = 0;
            // Cells are walked by their paragraphs and not by the record's CellCount, which lets
            // the two counts be compared below.
            for (int32_t c = 0; p < end; ++c, ++count) {
                TDocRange cell;
                GetCellRange(D, p, cell);
                std::string text;
                for (int32_t q = cell.Start.Par; q <= cell.End.Par; ++q) {
                    TDocRange r = ParRange(D, q);
                    // Leaves the paragraph's or the cell's end mark out of the text.
                    --r.End.Offset;
                    text += (q > cell.Start.Par ? "," : "") + Utf16ToUtf8(TextBetween(D, r, 0));
                }
                if (row && c < row->CellCount && row->Cells[c].MergeFirst) text += "^";
                // A merge start has Merged set as well as MergeFirst, so only a cell without
                // MergeFirst counts as covered.
                if (row && c < row->CellCount && row->Cells[c].Merged && !row->Cells[c].MergeFirst) text += "v";
                cells += (c > 0 ? "|" : "") + text;
                p = cell.End.Par + 1;
            }
            // The first row of a table takes no "/": nothing precedes it, or the "#" already
            // separates it from the table before.
            out += (out.empty() || out.back() == '#' ? "" : "/") + cells;
            // The record holds as many cells as the row has.
            EXPECT_EQ(row ? row->CellCount : -1, count) << out;
            p = end + 1;
        }
        return out;
    }

    // Gives an empty list when the row has no record, so callers check the size before they index.
    std::vector<int32_t> Edges(int32_t r) {
        std::vector<int32_t> edges;
        const TTableRow* row = TableRowOf(D, Cell(r, 0));
        for (int32_t c = 0; row && c < row->CellCount; ++c) edges.push_back(row->Cells[c].RightEdge);
        return edges;
    }

    // Runs the edit with the undo check, then checks the table's invariants.
    void Run(const std::function<void()>& edit) {
        // The document is left in its edited state after the undo check: the tests read Shape()
        // from it afterwards.
        EditAndCheckUndo(edit);
        ExpectNormalized();
    }
};

class TableCellsTest : public testing::Test, public TCellsDoc {};

// Rows start at paragraphs 0, 4 and 8, and the right edges of the columns are 1000, 2000 and 3000.
const TCells k3x3 = {{{u"a"}, {u"b"}, {u"c"}}, {{u"d"}, {u"e"}, {u"f"}}, {{u"g"}, {u"h"}, {u"i"}}};

TEST_F(TableCellsTest, MergingJoinsTheBlockAndItsTexts) {
    struct TCase {
        const char* Name;
        TCells Table;
        int32_t R0, C0, R1, C1;
        std::string Shape;
    };
    // Texts are joined row by row, and empty cells add no paragraph unless all are empty, when one
    // empty paragraph remains. In the 2 x 2 block b, c, e and f gather in the top cell, which
    // becomes the merge start "^", while the second row keeps one covered cell "v". Where whole
    // rows are merged no covered row is left: "a,b,c,d" is a single row.
    const TCase cases[] = {
            {"two cells of a row", {{{u"a"}, {u"b"}, {u"c"}}}, 0, 0, 0, 1, "a,b|c"},
            {"an empty cell and a cell with text", {{{u""}, {u"b"}, {u"c"}}}, 0, 0, 0, 1, "b|c"},
            {"the empty cells go", {{{u"a"}, {u""}, {u""}}}, 0, 0, 0, 2, "a"},
            {"all empty", {{{u""}, {u""}, {u"c"}}}, 0, 0, 0, 1, "|c"},
            {"a 2 x 2 block", TCells{k3x3}, 0, 1, 1, 2, "a|b,c,e,f^/d|v/g|h|i"},
            {"a 2 x 2 block with an empty top",
             {{{u"a"}, {u""}, {u""}}, {{u"d"}, {u"e"}, {u""}}, {{u"g"}, {u"h"}, {u"i"}}},
             0,
             1,
             1,
             2,
             "a|e^/d|v/g|h|i"},
            {"whole rows", {{{u"a"}, {u"b"}}, {{u"c"}, {u"d"}}}, 0, 0, 1, 1, "a,b,c,d"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellsDoc t;
        t.BuildCells(c.Table);
        t.SelectCells(c.R0, c.C0, c.R1, c.C1);
        // The check runs on the same selection first, so that a refused merge stops the test here
        // with its case named.
        TMergeRegion region;
        CheckMergeCells(t.D, region);
        ASSERT_EQ(region.Ok, 1);
        t.Run([&] { MergeCells(t.D); });
        EXPECT_EQ(t.Shape(), c.Shape);
    }
}

TEST_F(TableCellsTest, MergingTellsWhyItCannot) {
    BuildCells(k3x3);
    TMergeRegion region;
    struct TCase {
        const char* Name;
        std::function<void()> Select;
        int32_t Reason;
    };
    // The L shape lacks cell (1, 1) and the pair with a gap lacks cell (0, 1). Neither fills a
    // rectangle, and both give the same reason.
    const TCase cases[] = {
            {"one cell", [&] { D.Selection->SetRange(Cell(0, 0), 0, Cell(0, 0), 1); }, 45},
            {"the row ends only",
             [&] {
                 // Paragraph 3 is the row end of the first row; offsets 0 to 1 cover its mark and
                 // no cell.
                 const int32_t end = RowEndPar(D, 0);
                 D.Selection->SetRange(end, 0, end, 1);
             },
             8},
            {"an L shape",
             [&] {
                 // SelectCells empties the selection before it adds its ranges, so nothing is
                 // carried over from the case before; the extra cell must be added after it.
                 SelectCells(0, 0, 0, 1);
                 D.Selection->Add(ParRange(D, Cell(1, 0)));
             },
             46},
            {"two cells with a gap",
             [&] {
                 SelectCells(0, 0, 0, 0);
                 D.Selection->Add(ParRange(D, Cell(0, 2)));
             },
             46},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Select();
        D.SelectionChanged();
        CheckMergeCells(D, region);
        EXPECT_EQ(region.Ok, 0);
        EXPECT_EQ(region.Reason, c.Reason);
    }
    // The two cells with a gap from the last case are still selected, so the command has to refuse
    // them and leave the document as it was.
    const std::string before = Dump();
    try {
        D.PerformCmd(kCmdMergeCells);
        // Reached only if the command was accepted. An exception of another type is not caught
        // here and fails the test too.
        FAIL();
    } catch (const EEditRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "This command is currently unavailable because selected cells cannot be merged.");
    }
    EXPECT_EQ(Dump(), before);

    // Rows count from 0, and Left and Right are edges, not column numbers: columns 0 and 1 span 0
    // to 2000.
    SelectCells(1, 0, 2, 1);
    CheckMergeCells(D, region);
    EXPECT_EQ(region.Ok, 1);
    EXPECT_EQ(region.Left, 0);
    EXPECT_EQ(region.Right, 2000);
    EXPECT_EQ(region.FirstRow, 1);
    EXPECT_EQ(region.LastRow, 2);
}

TEST_F(TableCellsTest, SplittingIntoColumnsSharesTheParagraphsAndTheWidth) {
    struct TCase {
        const char* Name;
        std::vector<std::u16string> Pars;
        int32_t Columns;
        std::string Shape;
    };
    // Paragraphs stay in order and the earlier pieces take the larger share: 5 into 2 gives 3 and
    // 2, 5 into 3 gives 2, 2 and 1. Pieces that get none, as with 1 into 3, are left as empty
    // cells.
    const TCase cases[] = {
            {"5 paragraphs into 2", {u"1", u"2", u"3", u"4", u"5"}, 2, "x|1,2,3|4,5|y"},
            {"5 paragraphs into 3", {u"1", u"2", u"3", u"4", u"5"}, 3, "x|1,2|3,4|5|y"},
            {"1 paragraph into 3", {u"1"}, 3, "x|1|||y"},
            {"2 paragraphs into 4", {u"1", u"2"}, 4, "x|1|2|||y"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellsDoc t;
        // The neighbours x and y show that the cells on both sides keep their text.
        t.BuildCells({{{u"x"}, c.Pars, {u"y"}}});
        t.D.Caret = TDocPos{t.Cell(0, 1), 0, 0, 0};
        // Columns first, then rows. The value outlives the call, so each case sets its own.
        SplitDimensions() = {c.Columns, 1};
        t.Run([&] { EXPECT_TRUE(SplitCells(t.D)); });
        EXPECT_EQ(t.Shape(), c.Shape);
        // The pieces share the cell's 1000 twips; the last keeps its edge.
        const std::vector<int32_t> edges = t.Edges(0);
        // The pieces plus the neighbours x and y. The loop below indexes the edges, so a wrong
        // count must stop the test here.
        ASSERT_EQ(int32_t(edges.size()), c.Columns + 2);
        // Integer division leaves the remainder to the first piece. For 3 columns w is 333 and the
        // edges are 1334, 1667 and 2000, so the pieces are 334, 333 and 333 wide.
        const int32_t w = 1000 / c.Columns;
        for (int32_t k = 0; k < c.Columns; ++k) EXPECT_EQ(edges[size_t(1 + k)], 2000 - (c.Columns - 1 - k) * w);
        EXPECT_EQ(edges.back(), 3000);
    }
}

TEST_F(TableCellsTest, SplittingIntoRowsAddsRowsOrCutsTheMerge) {
    struct TCase {
        const char* Name;
        TCells Table;
        // Sets merge flags that BuildCells cannot express; null when the table needs none.
        std::function<void(TCellsDoc&)> Prepare;
        int32_t Cell;  // the cell of the first row to split
        int32_t Columns, Rows;
        std::string Shape;
    };
    // Splitting a single-row cell adds a row below: its neighbours a and c become merges over both
    // rows, and the new row reads "v||||v", three empty pieces between two covered cells. Three
    // paragraphs over 2 rows are shared as 2 and 1. A cell that already spans 4 rows needs no new
    // row: its merge is cut into two merges of 2 rows each.
    const TCase cases[] = {
            {"one cell into 3 columns and 2 rows", TCells{k3x3}, nullptr, 1, 3, 2, "a^|b|||c^/v||||v/d|e|f/g|h|i"},
            {"a cell of three paragraphs into 2 rows",
             {{{u"a"}, {u"1", u"2", u"3"}}, {{u"c"}, {u"d"}}},
             nullptr,
             1,
             1,
             2,
             "a^|1,2/v|3/c|d"},
            {"a cell over 4 rows into 2 rows",
             {{{u"a"}, {u"1"}}, {{u""}, {u"2"}}, {{u""}, {u"3"}}, {{u""}, {u"4"}}},
             [](TCellsDoc& t) {
                 // The top cell carries both flags and the cells below only Merged, the same
                 // encoding that Shape reads.
                 t.Row(0).Cells[0].MergeFirst = t.Row(0).Cells[0].Merged = 1;
                 for (int32_t r = 1; r < 4; ++r) t.Row(r).Cells[0].Merged = 1;
             },
             0,
             1,
             2,
             "a^|1/v|2/^|3/v|4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellsDoc t;
        t.BuildCells(c.Table);
        if (c.Prepare) c.Prepare(t);
        // Prepare changed the row records after BuildCells had cleared the caches, and Cell looks
        // the table up next.
        t.D.ClearTableCaches();
        t.D.Caret = TDocPos{t.Cell(0, c.Cell), 0, 0, 0};
        SplitDimensions() = {c.Columns, c.Rows};
        t.Run([&] { EXPECT_TRUE(SplitCells(t.D)); });
        EXPECT_EQ(t.Shape(), c.Shape);
    }
}

TEST_F(TableCellsTest, SplittingBeyondTheCellLimitIsRefusedBeforeAnyChange) {
    // One cell short of the limit, so that splitting a cell into two columns would still fit in
    // the first row.
    std::vector<std::vector<std::u16string>> cells(kMaxRowCells - 1, std::vector<std::u16string>{u""});
    BuildCells({cells, cells});
    // The first cell of the first row starts a merge over the second row:
    // both rows get the new cells.
    Row(0).Cells[0].MergeFirst = Row(0).Cells[0].Merged = 1;
    Row(1).Cells[0].Merged = 1;
    // Only the record's count is raised, no cell is added to the text. The split would now exceed
    // the limit in the second row alone, so checking just the caret's row would miss it.
    Row(1).CellCount = kMaxRowCells;
    D.ClearTableCaches();
    D.Caret = TDocPos{Cell(0, 0), 0, 0, 0};
    std::string shown;
    // Takes the place of the message box: it keeps the text for the comparison below and answers
    // OK, so the test does not wait for a user.
    TValueScope hook(MessageBoxHook, [&](std::string_view text, uint8_t, uint16_t) {
        shown = std::string(text);
        return int32_t(kResultOK);
    });
    const std::string before = Dump();
    // Reaching the cell limit is reported by a message and not by an exception.
    EXPECT_NO_THROW(D.Perform(kCmdSplitCells, 2, 0, 0, 0, 1));
    EXPECT_EQ(shown, "This operation would exceed the maximum number of columns in a table row.");
    EXPECT_EQ(Dump(), before);
    // Arguments that are out of range throw instead: here 64 as the first one, and below 0 as the
    // last.
    EXPECT_THROW(D.Perform(kCmdSplitCells, 64, 0, 0, 0, 1), EEditRefused);
    EXPECT_THROW(D.Perform(kCmdSplitCells, 2, 0, 0, 0, 0), EEditRefused);
    EXPECT_EQ(Dump(), before);
}

TEST_F(TableCellsTest, SplittingTheTableEndsItBeforeTheRow) {
    struct TCase {
        const char* Name;
        int32_t Row;
        bool Merged;
        std::string Shape;
    };
    // Cells that a merge covers hold no text, so column 0 is empty below its first row.
    const TCells emptyBelow = {{{u"a"}, {u"b"}}, {{u""}, {u"d"}}, {{u""}, {u"f"}}};
    // The "#" is the paragraph that now stands before the caret's row; at the first row it comes
    // before the whole table. In the merged case rows 0 and 1 keep their merge, and the first cell
    // of row 2 becomes a plain empty cell of the second table.
    const TCase cases[] = {
            {"at the first row", 0, false, "#a|b/c|d/e|f"},
            {"at the second row", 1, false, "a|b#c|d/e|f"},
            {"through a merge", 2, true, "a^|b/v|d#|f"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellsDoc t;
        t.BuildCells(c.Merged ? emptyBelow : TCells{{{u"a"}, {u"b"}}, {{u"c"}, {u"d"}}, {{u"e"}, {u"f"}}});
        if (c.Merged) {
            // Cell 0 merged over all three rows.
            t.Row(0).Cells[0].MergeFirst = t.Row(0).Cells[0].Merged = 1;
            t.Row(1).Cells[0].Merged = t.Row(2).Cells[0].Merged = 1;
        }
        // Column 1 is never merged here, so the caret is in a cell of its own in each case.
        t.D.Caret = TDocPos{t.Cell(c.Row, 1), 0, 0, 0};
        t.Run([&] { SplitTable(t.D); });
        EXPECT_EQ(t.Shape(), c.Shape);
        // The caret has left the row it was in and stands in a paragraph outside both tables.
        EXPECT_FALSE(IsTablePar(t.D, t.D.Caret.Par));
    }
}

TEST_F(TableCellsTest, DeletingCellsRowsAndTheTable) {
    struct TCase {
        const char* Name;
        // 0 shifts the cells below up, 1 shifts the cells to the right left, 2 deletes rows and 3
        // the whole table.
        int32_t Kind;
        std::function<void(TCellsDoc&)> Select;
        std::string Shape;
    };
    // Shifting up after b is deleted moves e and h up one row and leaves the last cell of the
    // column empty. Shifting left removes the row when no cell of it remains. For rows, one
    // selected cell in each is enough. With the table gone only "after" remains, which Shape
    // writes as an empty string.
    const TCase cases[] = {
            {"a middle cell shifting left", 1, [](TCellsDoc& t) { t.SelectCells(0, 1, 0, 1); }, "a|c/d|e|f/g|h|i"},
            {"a middle cell shifting up", 0, [](TCellsDoc& t) { t.SelectCells(0, 1, 0, 1); }, "a|e|c/d|h|f/g||i"},
            {"the caret's cell shifting up", 0,
             [](TCellsDoc& t) {
                 // Nothing is selected in this fresh document, so the cell is taken from the
                 // caret.
                 t.D.Caret = TDocPos{t.Cell(2, 2), 0, 0, 0};
             },
             "a|b|c/d|e|f/g|h|"},
            {"cells filling a row", 1, [](TCellsDoc& t) { t.SelectCells(1, 0, 1, 2); }, "a|b|c/g|h|i"},
            {"rows", 2, [](TCellsDoc& t) { t.SelectCells(0, 0, 1, 0); }, "g|h|i"},
            {"the caret's row", 2,
             [](TCellsDoc& t) {
                 t.D.Caret = TDocPos{t.Cell(2, 0), 0, 0, 0};
             },
             "a|b|c/d|e|f"},
            {"the table", 3,
             [](TCellsDoc& t) {
                 t.D.Caret = TDocPos{t.Cell(1, 1), 0, 0, 0};
             },
             ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellsDoc t;
        t.BuildCells(k3x3);
        c.Select(t);
        t.Run([&] { DeleteCells(t.D, c.Kind); });
        EXPECT_EQ(t.Shape(), c.Shape);
        // The shape is compared too because the case that deletes a full row has the same kind but
        // keeps three columns. Here c moves from 2000..3000 to 1000..2000 and keeps its width of
        // 1000.
        if (c.Kind == 1 && c.Shape == "a|c/d|e|f/g|h|i") {
            EXPECT_EQ(t.Edges(0), (std::vector<int32_t>{1000, 2000}));
        }
    }
}

TEST_F(TableCellsTest, TheCommandsRefuseBadArgumentsAndRunThroughPerform) {
    BuildCells(k3x3);
    D.Caret = TDocPos{D.Pars.Count - 1, 0, 0, 0};  // outside the table
    const std::string before = Dump();
    // The arguments would be acceptable inside a table; the caret's place is what makes the
    // commands refuse.
    for (const uint8_t code : {kCmdSplitCells, kCmdSplitTable, kCmdDeleteCells})
        EXPECT_THROW(D.Perform(code, 1, 0, 0, 0, 1), EEditRefused) << int(code);
    D.Caret = TDocPos{Cell(1, 1), 0, 0, 0};
    // One past 3, the largest kind. The caret is in the table now, so the argument alone is
    // refused.
    EXPECT_THROW(D.PerformCmdData(kCmdDeleteCells, 4), EEditRefused);
    EXPECT_EQ(Dump(), before);
    // With the caret in the cell of e, kind 2 removes the row d, e, f.
    D.PerformCmdData(kCmdDeleteCells, 2);
    EXPECT_EQ(Shape(), "a|b|c/g|h|i");
    EXPECT_EQ(TableFaults(D), "");
}

// Tables of real documents: merging the first two cells of the first row,
// splitting the first cell into two columns and deleting the first cell
// leave sound tables, undo and redo give back the dumps, and the document
// saved as RTF reads back the same.
TEST(TableCellsCorpus, CorpusTablesTakeTheCommandsAndSaveTheSame) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    // The files are optional test data, so their absence skips the test and does not fail it.
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
    const char* const names[] = {"jsword__doc_apachepoi_simple-table.doc.rtf",
                                 "jsword__doc_apachepoi_table-merges.doc.rtf", "jsword__docx_pandoc_tables.docx.rtf",
                                 "pandoc__table_simple.rtf", "rtfpipe__RtfTestDocument.rtf"};
    // Each command gets the first paragraph of a table and sets the selection or the caret it
    // needs itself.
    const std::function<void(TDoc&, int32_t)> commands[] = {
            [](TDoc& doc, int32_t first) {
                TDocRange second;
                NthCellRange(doc, first, 1, second);
                doc.Selection->SetRange(first, 0, second.End.Par, doc.ParLength(second.End.Par));
                doc.SelectionChanged();
                TMergeRegion region;
                CheckMergeCells(doc, region);
                // Real tables may have first cells that cannot be merged; these are left as they
                // are.
                if (region.Ok) MergeCells(doc);
            },
            [](TDoc& doc, int32_t first) {
                doc.Caret = TDocPos{first, 0, 0, 0};
                SplitDimensions() = {2, 1};
                SplitCells(doc);
            },
            [](TDoc& doc, int32_t first) {
                doc.Caret = TDocPos{first, 0, 0, 0};
                DeleteCells(doc, 1);
            },
    };
    // Saving names the user as the last one to save.
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    int32_t edits = 0;
    for (const char* name : names) {
        for (const auto& command : commands) {
            SCOPED_TRACE(name);
            // Every pair of file and command starts from a newly read document, so the commands do
            // not build on each other's results.
            TDoc doc(false);
            ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / name).string())), 0);
            doc.PaginateToEnd();
            std::vector<int32_t> tables;
            // Collects the first paragraph of each table of the main text: a table paragraph whose
            // predecessor is not in the same table.
            for (int32_t i = 0; i < doc.Pars.Count; ++i)
                if (IsTablePar(doc, i) && (i == 0 || !SameTable(doc, i - 1, i)) && doc.StoryOfPar(i) == kStoryMain)
                    tables.push_back(i);
            // Goes from the last table to the first, because an edit can add or remove paragraphs,
            // which would shift the indices collected for the tables behind it.
            for (size_t k = tables.size(); k-- > 0;) {
                const TTableRow* row = TableRowOf(doc, tables[k]);
                // Merging needs a second cell in the row, so tables whose first row has fewer than
                // two are passed over for all three commands.
                if (!row || row->CellCount < 2 || IsVMergeContinuation(doc, tables[k])) continue;
                const std::string before = DumpDocument(doc, kDumpNoTimes);
                test::InOperation(doc, [&] { command(doc, tables[k]); });
                EXPECT_EQ(TableFaults(doc), "");
                const std::string after = DumpDocument(doc, kDumpNoTimes);
                // With nothing to undo there is nothing to compare, and the edit is not counted.
                if (!doc.CanUndo()) continue;
                ++edits;
                doc.Undo(false);
                EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), before);
                // Redone, so that the document saved below contains the edits.
                doc.Redo();
                EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), after);
            }
            // The document is saved once, after all its tables have been edited. The memory block
            // receives the file and has to outlive the read below.
            TMemory out;
            TDocSavingOptions options;
            options.ToMemory = 1;
            options.Dest = &out;
            options.Format = kFormatRtf;
            options.Range = MainTextRange(doc);
            ASSERT_EQ(Save(doc, options), kSaveDone);
            TDoc reopened(false);
            ASSERT_NE(
                    ReadRtfText(reopened, std::string_view(reinterpret_cast<const char*>(out.Data), size_t(out.Size))),
                    0);
            reopened.PaginateToEnd();
            // Both documents are dumped in the same round-trip mode, which differs from the one
            // used for undo.
            EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
        }
    }
    // Guards against a test that passes because its tables were all skipped: 5 files with 3
    // commands each must give at least 11 edits.
    EXPECT_GT(edits, 10);
}

}  // namespace
}  // namespace vlx
