/*
 * Checks the insertion of tables, rows, columns and cells. TInsertDoc::Command maps a command code
 * to the editing function, runs it with the undo and redo check, and then requires a normalised
 * table. Grid turns a table into one line of text, so expected layouts are written as strings, and
 * TMessages collects the message boxes a refused command would show. Most tests loop over cases
 * with a new document each. The final test edits tables from real documents, saves them and
 * compares the reopened result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/editing_state.h"
#include "editing/table_insert.h"
#include "formats/default_table.h"
#include "foundation/list.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/format_records.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The text of a paragraph without its marks and codes.
std::string PlainText(const TPar& par) {
    std::string text;
    const TMemory& t = *par.Text;
    // The text mixes items of different sizes, so the loop must step by each item's own size.
    // Two-byte items are taken as characters and the others are skipped as codes.
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at))
        if (ItemSizeAt(t, at) == 2) AppendUtf8(text, ReadUnit(t.Data + at));
    return text;
}

// The table at paragraph i, row by row: the left edge, then each cell's
// right edge and text ("0|1000 a|2000 |3000 b"); rows end with " / ".
std::string Grid(TDoc& doc, int32_t i) {
    // Tests change row records directly, so cached ranges may be out of date by the time a table
    // is printed.
    doc.ClearTableCaches();
    std::string out;
    TDocRange table;
    GetTableRange(doc, i, table);
    // The loop advances by a whole row: the step at its end jumps past the row end paragraph.
    for (int32_t p = table.Start.Par; p <= table.End.Par;) {
        const TTableRow* row = TableRowOf(doc, p);
        const int32_t end = RowEndPar(doc, p);
        out += row ? std::to_string(row->LeftEdge) : "?";
        int32_t c = 0;
        // Jumps from cell to cell, so c counts the cells that really exist as paragraphs, whatever
        // the record says.
        for (int32_t q = p; q < end; q = CellLastPar(doc, q) + 1, ++c) {
            std::string text;
            // The texts of a cell with several paragraphs run together without a separator.
            for (int32_t k = q; k <= CellLastPar(doc, q); ++k) text += PlainText(*doc.Par(k));
            // A cell the record doesn't know prints as -1, while an edge that has not been set yet
            // prints as "u".
            const int32_t edge = row && c < row->CellCount ? row->Cells[c].RightEdge : -1;
            out += "|" + (edge == kUndefined32 ? std::string("u") : std::to_string(edge)) + " " + text;
        }
        // A disagreement between record and paragraphs is made visible: three cells under a record
        // of four add " count 4", which no expected string contains.
        if (row && row->CellCount != c) out += " count " + std::to_string(row->CellCount);
        out += " / ";
        p = end + 1;
    }
    return out;
}

// The information messages shown while the object lives.
class TMessages {
public:
    TMessages() {
        // The hook keeps a pointer to this object, so the object must stay where it is while
        // installed. It answers OK at once, so no box waits for a user.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Shown.emplace_back(text);
            return kResultOK;
        };
    }
    // The hook is cleared, not restored to an earlier one, so two of these must not be alive at
    // the same time.
    ~TMessages() { MessageBoxHook = nullptr; }
    std::vector<std::string> Shown;
};

// A table document with the commands' checks.
class TInsertDoc : public TTableDoc {
public:
    // Performs the command and checks the tables, then that undo gives the
    // dump from before and redo the one after.
    // (A document without a window keeps no history of its commands: the
    // operation is opened here, around what the command runs.)
    void Command(uint8_t code, intptr_t data = 0, int32_t flags = 0, intptr_t value = 0) {
        EditAndCheckUndo([&] {
            switch (code) {
                // For a new table, data is the number of rows, value the number of columns, and
                // nonzero flags join it to a table above: (2, 1, 3) means two rows of three
                // columns, joined.
                case kCmdInsertTable: InsertTable(D, int32_t(data), int32_t(value), flags != 0, nullptr); break;
                case kCmdInsertRowOrColumnAt: InsertRowOrColumnAt(D); break;
                // The two codes share one function, and the comparison tells it which side to
                // insert on.
                case kCmdInsertRowsAbove:
                case kCmdInsertRowsBelow: InsertRows(D, code == kCmdInsertRowsAbove); break;
                case kCmdInsertColumnsLeft:
                case kCmdInsertColumnsRight: InsertColumns(D, code == kCmdInsertColumnsLeft, nullptr, false); break;
                case kCmdInsertCells: InsertCells(D, data != 0); break;
                // A code without a branch fails the test instead of passing as an edit that did
                // nothing.
                default: FAIL() << int(code);
            }
        });
        ExpectNormalized();
    }
    void Caret(int32_t par, int32_t offset = 0) {
        // The old selection is dropped first, because the commands prefer a selection to the
        // caret.
        D.Selection->Clear();
        D.Caret = TDocPos{par, offset, 0, 0};
        D.SelectionChanged();
    }
    // Selects whole cells first..last (paragraph indexes of one-paragraph cells).
    void SelectCells(int32_t first, int32_t last) {
        // The range ends at the full length of the last paragraph, so the cell end mark is inside
        // it and the cell counts as wholly selected.
        D.Selection->SetRange(first, 0, last, D.Par(last)->Length);
        D.Caret = TDocPos{last, D.Par(last)->Length, 0, 0};
        D.SelectionChanged();
    }
};

class TableInsertTest : public testing::Test, public TInsertDoc {
protected:
    // The installed template outlives a test's document, so it is removed here to keep later tests
    // on the built-in defaults.
    void TearDown() override { InstallDefaultTable(nullptr); }
};

// ---- new tables ----

TEST_F(TableInsertTest, ANewTableIsNeverGluedToTextOrATableAbove) {
    struct TCase {
        const char* Name;
        std::function<void(TInsertDoc&)> Build;
        // Passed as the join flag. It matters when the caret stands directly under a table.
        bool Join;
        const char* Texts;  // the plain paragraphs' texts, in order, "T" for a table's first paragraph
        int32_t Tables;
    };
    const TCase cases[] = {
            {"the middle of a paragraph splits it",
             [](TInsertDoc& t) {
                 t.T.Text(u"abcdef");
                 t.Caret(0, 3);
             },
             false, "abc,T,def", 1},
            {"the end of the last paragraph keeps an empty paragraph after the table",
             [](TInsertDoc& t) {
                 t.T.Text(u"abc");
                 t.Caret(0, 3);
             },
             false, "abc,T,", 1},
            {"an empty last paragraph stays after the table",
             [](TInsertDoc& t) {
                 t.T.Text(u"");
                 t.Caret(0, 0);
             },
             false, "T,", 1},
            {"under a table an empty paragraph separates the tables",
             [](TInsertDoc& t) {
                 // One row of three cells takes paragraphs 0 to 3, row end included, so paragraph
                 // 4 is the text right below the table.
                 t.Build(1, 3);
                 t.Caret(4, 0);
             },
             false, "T,,T,after", 2},
            {"under a table with join the rows join it",
             [](TInsertDoc& t) {
                 // Same place as in the case before, but the new rows become part of the old
                 // table, so a single "T" is expected and no empty paragraph.
                 t.Build(1, 3);
                 t.Caret(4, 0);
             },
             true, "T,after", 1},
            {"a selection's end is the place",
             [](TInsertDoc& t) {
                 t.T.Text(u"abc");
                 t.T.Text(u"def");
                 // The selected text is not replaced. The table goes to the selection's end, after
                 // "de", and splits the second paragraph there.
                 t.D.Selection->SetRange(0, 1, 1, 2);
                 t.D.Caret = TDocPos{1, 2, 0, 0};
             },
             false, "abc,de,T,f", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertDoc t;
        c.Build(t);
        t.Command(kCmdInsertTable, 2, c.Join ? 1 : 0, 3);
        std::string texts;
        int32_t tables = 0;
        for (int32_t p = 0; p < t.D.Pars.Count; ++p) {
            if (IsTablePar(t.D, p)) {
                // A table is counted where a table paragraph follows a plain one or opens the
                // document. Two tables stuck together would count as one, which is how wrong
                // gluing shows up.
                if (p == 0 || !IsTablePar(t.D, p - 1)) {
                    texts += "T,";
                    ++tables;
                }
                continue;
            }
            texts += PlainText(*t.D.Par(p)) + ",";
        }
        // Drops just the final comma. An empty last paragraph still shows: "abc,T,," becomes
        // "abc,T,".
        texts.pop_back();
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(tables, c.Tables);
        // The caret is in the new table's first cell, nothing selected.
        EXPECT_TRUE(IsTablePar(t.D, t.D.Caret.Par));
        EXPECT_EQ(CellIndexOfPar(t.D, t.D.Caret.Par), 0);
    }
}

TEST_F(TableInsertTest, ANewTableHasEmptyCellsAndTheDefaultRowBlock) {
    T.Text(u"x");
    Caret(0, 1);
    Command(kCmdInsertTable, 2, 0, 3);
    // Paragraph 0 holds the "x", so the table begins at 1. The edges are still undefined, because
    // a new table is sized by its relative width.
    EXPECT_EQ(Grid(D, 1), "0|u |u |u  / 0|u |u |u  / ");
    const TTableRow& row = *TableRowOf(D, 1);
    EXPECT_EQ(row.TableWidth, 5000);
    EXPECT_EQ(row.DefaultMargins[0], 108);
    EXPECT_EQ(row.DefaultMargins[2], 108);
    EXPECT_EQ(row.Cells[1].Borders[kBorderTop].Width, 10);
    EXPECT_EQ(row.Cells[1].Borders[kBorderTop].Style, 1);
    // Cell paragraphs never keep with the next or break a page.
    EXPECT_EQ(D.Par(1)->Format.InTable, 1);
    EXPECT_EQ(D.Par(1)->Format.KeepWithNext, 0);
}

TEST_F(TableInsertTest, BadTableSizesAreRefusedWithTheDocumentUnchanged) {
    T.Text(u"x");
    Caret(0, 0);
    const std::string before = Dump();
    // Pairs of rows and columns: zero, negative and too large values for either one.
    const int32_t sizes[][2] = {{1, 0}, {1, 64}, {0, 3}, {16385, 3}, {-1, 3}, {1, -5}};
    for (const auto& [rows, columns] : sizes) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        // The command is called directly, since a throw is expected here and not an edit to undo.
        // The rows are the first argument and the columns the last.
        EXPECT_THROW(D.Perform(kCmdInsertTable, rows, 0, 0, 0, columns), EEditRefused);
        EXPECT_EQ(Dump(), before);
    }
    // 63 columns is the most a row holds.
    Command(kCmdInsertTable, 1, 0, 63);
    EXPECT_EQ(TableRowOf(D, 1)->CellCount, 63);
}

TEST_F(TableInsertTest, TemplateRowsAreTakenFirstMiddleLast) {
    // Three template rows told apart by their heights; their cells by
    // padding; the first template cell is bold and centred.
    auto tmpl = std::make_shared<TDefaultTableTemplate>();
    tmpl->Rows = std::make_unique<TOwnedList<TTableRow>>();
    for (int32_t r = 0; r < 3; ++r) {
        TTableRow* row = tmpl->Rows->Add(std::make_unique<TTableRow>());
        // Distinct values let the result reveal its source: heights 100 to 102, left edges 50 to
        // 52, and paddings of 10 * row + cell, so 21 can only be row 2, cell 1.
        row->HeightRule = 100 + r;
        row->LeftEdge = 50 + r;
        row->CellCount = 3;
        for (int32_t c = 0; c < 3; ++c) {
            row->Cells[c].Margins[0] = 10 * r + c;
            // The first cell of a row refers to format pair 0. The other cells have -1, meaning no
            // pair.
            row->Cells[c].FormatPair = c == 0 ? 0 : -1;
        }
    }
    TParFormat par = TableCellParFormat();
    par.Alignment = 1;
    // The style here and the size below are set so the test can show that they are not carried
    // over, unlike alignment and bold.
    par.Style = 7;
    TCharFormat chars = DefaultCharFormat();
    chars[kCharBold] = 1;
    chars[kCharSize] = 40;
    // A pair is stored as the paragraph format followed directly by the character format, so the
    // order of these two calls matters.
    tmpl->Formats.Append(&par, kParFormatSize);
    tmpl->Formats.Append(&chars, int32_t(sizeof chars));
    InstallDefaultTable(tmpl);

    T.Text(u"");
    Caret(0, 0);
    Command(kCmdInsertTable, 5, 0, 4);
    // Five rows from three: the first and last template rows are used once, and the middle one
    // fills the three rows between.
    const int32_t heights[] = {100, 101, 101, 101, 102};
    for (int32_t r = 0; r < 5; ++r) {
        // Four cells and a row end make five paragraphs, so row r starts at paragraph r * 5.
        const TTableRow& row = *TableRowOf(D, r * 5);
        EXPECT_EQ(row.HeightRule, heights[r]) << r;
        EXPECT_EQ(row.LeftEdge, 50) << r;  // the first template row's
        // Gets the template row back from the height. For the last row 102 gives 2, and its cells
        // 0, 1, 1, 2 must have paddings 20, 21, 21, 22.
        const int32_t t = heights[r] - 100;
        // Cells first, middle, middle, last of the chosen row.
        const int32_t cells[] = {0, 1, 1, 2};
        for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(row.Cells[c].Margins[0], 10 * t + cells[c]) << r << c;
    }
    // The first cell takes the template's bold and alignment, not its size
    // or style.
    TCharFormat first;
    D.CharFormatInPar(0, 0, first);
    EXPECT_EQ(first[kCharBold], 1);
    EXPECT_EQ(first[kCharSize], DefaultCharFormat()[kCharSize]);
    EXPECT_EQ(D.Par(0)->Format.Alignment, 1);
    EXPECT_NE(D.Par(0)->Format.Style, 7);
}

TEST_F(TableInsertTest, NewTableRowIsTheDefaultBlockWithoutATemplate) {
    const auto row = NewTableRow(D, 0, 1, 3);
    EXPECT_EQ(row->CellCount, 3);
    EXPECT_EQ(row->TableWidth, 5000);
    EXPECT_EQ(row->Cells[2].RightEdge, kUndefined32);
    EXPECT_EQ(row->Cells[2].Margins[1], kUndefined32);
    EXPECT_EQ(row->Cells[2].Shading, kAutoColor);
    // Here an excessive count is cut down to the limit, whereas the insert command refuses 64
    // columns with an exception.
    EXPECT_EQ(NewTableRow(D, 0, 1, 500)->CellCount, kMaxRowCells);
}

// ---- rows ----

TEST_F(TableInsertTest, RowsGoAboveOrBelowTheSelectedRowsAsCopies) {
    struct TCase {
        const char* Name;
        bool Above;
        int32_t FirstRow, LastRow;  // the selected rows
        // Heights of the rows after the insertion, top to bottom. As many rows are added as were
        // selected, so two selected rows give two copies of the same edge row.
        std::vector<int32_t> Heights;
    };
    // The rows are told apart by their heights 10, 20, 30.
    const TCase cases[] = {
            {"above one row", true, 1, 1, {10, 20, 20, 30}},
            {"below one row", false, 1, 1, {10, 20, 20, 30}},
            {"above two rows: two copies of the first", true, 0, 1, {10, 10, 10, 20, 30}},
            {"below two rows: two copies of the last", false, 0, 1, {10, 20, 20, 20, 30}},
            {"below the last row", false, 2, 2, {10, 20, 30, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertDoc t;
        // Text index 4 is row 1, cell 1, in the very row that several cases copy.
        t.Build(3, 3, 4);
        for (int32_t r = 0; r < 3; ++r) t.Row(r).HeightRule = 10 * (r + 1);
        // A single row is chosen by the caret alone, several rows by a selection of cells, so both
        // ways of naming rows are tested.
        if (c.FirstRow == c.LastRow)
            t.Caret(t.CellPar(c.FirstRow, 1));
        else
            t.SelectCells(t.CellPar(c.FirstRow, 0), t.CellPar(c.LastRow, 2));
        t.Command(c.Above ? kCmdInsertRowsAbove : kCmdInsertRowsBelow);
        std::vector<int32_t> heights;
        TList rows;
        TDocRange range;
        GetTableRows(t.D, 0, &rows, range);
        for (int32_t r = 0; r < rows.Count; ++r) heights.push_back(rows.ItemAs<TTableRow>(r)->HeightRule);
        EXPECT_EQ(heights, c.Heights);
        // The new rows are empty; the text of cell 4 (row 1) stays once.
        int32_t texts = 0;
        // Adds 1 for a paragraph holding exactly the text. A copy that took the row's content
        // along would raise the total to 2.
        for (int32_t p = 0; p < t.D.Pars.Count; ++p) texts += PlainText(*t.D.Par(p)) == "pasted";
        EXPECT_EQ(texts, 1);
    }
}

TEST_F(TableInsertTest, ARowAfterTheLastRowHasNoMerges) {
    Build(2, 3);
    // Column 1 is merged down to the last row. A plain copy of that row would carry Merged along
    // and stretch the merge into the new row.
    Row(0).Cells[1].MergeFirst = Row(0).Cells[1].Merged = 1;
    Row(1).Cells[1].Merged = 1;
    Caret(CellPar(1, 0));
    Command(kCmdInsertRowsBelow);
    const TTableRow& added = *TableRowOf(D, RowStart(2));
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(added.Cells[c].Merged, 0) << c;
    EXPECT_EQ(Row(1).Cells[1].Merged, 1);
    // The caret moves into the first cell of the new row.
    EXPECT_EQ(D.Caret.Par, RowStart(2));
}

// ---- columns ----

TEST_F(TableInsertTest, ColumnsGoLeftOrRightOfTheSelectedCells) {
    struct TCase {
        const char* Name;
        uint8_t Code;
        std::function<void(TInsertDoc&)> Select;
        const char* Grid;
    };
    // The caret or selection is in row 0, while the text sits in row 1, cell 1, so row 1 shows
    // that the column goes through the whole table. Inserting left moves the text's right edge
    // from 2000 to 3000, and inserting right leaves it at 2000.
    const TCase cases[] = {
            {"left of the caret's cell", kCmdInsertColumnsLeft, [](TInsertDoc& t) { t.Caret(t.CellPar(0, 1)); },
             "0|1000 |2000 |3000 |4000  / 0|1000 |2000 |3000 pasted|4000  / "},
            {"right of the caret's cell", kCmdInsertColumnsRight, [](TInsertDoc& t) { t.Caret(t.CellPar(0, 1)); },
             "0|1000 |2000 |3000 |4000  / 0|1000 |2000 pasted|3000 |4000  / "},
            {"two selected cells give two columns", kCmdInsertColumnsLeft,
             [](TInsertDoc& t) { t.SelectCells(t.CellPar(0, 1), t.CellPar(0, 2)); },
             "0|1000 |2000 |3000 |4000 |5000  / 0|1000 |2000 |3000 |4000 pasted|5000  / "},
            {"on a row's end mark: after the last cell", kCmdInsertColumnsRight,
             [](TInsertDoc& t) { t.Caret(t.RowStart(1) + 3); },
             "0|1000 |2000 |3000 |4000  / 0|1000 |2000 pasted|3000 |4000  / "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertDoc t;
        t.Build(2, 3, 4);
        c.Select(t);
        t.Command(c.Code);
        EXPECT_EQ(Grid(t.D, 0), c.Grid);
    }
}

TEST_F(TableInsertTest, ColumnsBeyondTheCellLimitAreRefusedWithTheMessage) {
    // A row of 62 cells: one more column fits, two do not.
    for (const int32_t selected : {2, 1}) {
        SCOPED_TRACE(selected);
        TInsertDoc t;
        t.Build(1, 62);
        // The number of selected cells is the number of columns to insert, so two would make 64
        // cells and one makes 63.
        t.SelectCells(t.CellPar(0, 0), t.CellPar(0, selected - 1));
        TMessages messages;
        const std::string before = t.Dump();
        t.Command(kCmdInsertColumnsLeft);
        // Unlike a bad table size, this refusal throws nothing: it shows the message, leaves the
        // document as it was and records no undo step.
        if (selected == 2) {
            EXPECT_EQ(t.Dump(), before);
            EXPECT_EQ(messages.Shown, std::vector<std::string>{kRowCellLimitMessage});
            EXPECT_FALSE(t.D.CanUndo());
        } else {
            EXPECT_EQ(t.Row(0).CellCount, 63);
            EXPECT_TRUE(messages.Shown.empty());
        }
    }
}

TEST_F(TableInsertTest, AColumnAtABorderWidensOrAddsCells) {
    struct TCase {
        const char* Name;
        // The horizontal place of the border. With 1500, row 1 has a border there and gets a new
        // cell 1500 wide. In row 0 it falls inside the cell from 1000 to 2000, which grows by 1500
        // to end at 3500, so both rows end at 4500.
        int32_t X;
        const char* Grid;
    };
    // Row 0 has edges 1000 2000 3000, row 1 has 1500 3000.
    const TCase cases[] = {
            {"inside a cell of one row, on a border of the other", 1500,
             "0|1000 |3500 |4500  / 0|1500 |3000 |4500  / "},
            {"at the left edge: a first cell everywhere", 0, "0|1000 |2000 |3000 |4000  / 0|1000 |2500 |4000  / "},
            {"at the right edge: a last cell everywhere", 3000, "0|1000 |2000 |3000 |4000  / 0|1500 |3000 |4000  / "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertDoc t;
        t.Cells = 3;
        t.AddRow(0, {1000, 2000, 3000});
        t.AddRow(0, {1500, 3000});
        t.T.Text(u"after");
        t.D.ClearTableCaches();
        t.Caret(0);
        // The command reads its place from this state, which is filled in by hand here. The caret
        // is the same in the three cases, and only X differs.
        EditingState(t.D).TableInsertState = TTableInsertState{0, 0, c.X, kNoHandle, kNoHandle};
        t.Command(kCmdInsertRowOrColumnAt);
        EXPECT_EQ(Grid(t.D, 0), c.Grid);
    }
}

TEST_F(TableInsertTest, CanAddColumnAsksAboutTheTableUnderThePointer) {
    for (const int32_t cells : {62, 63}) {
        TInsertDoc t;
        t.Build(1, cells);
        EditingState(t.D).TableInsertState = TTableInsertState{0, 0, 0, kNoHandle, kNoHandle};
        TMessages messages;
        // At 62 cells one more fits and nothing is shown. At 63 the question itself brings up the
        // message, without any attempt to insert.
        EXPECT_EQ(CanAddColumn(t.D), cells == 62);
        EXPECT_EQ(messages.Shown.size(), cells == 62 ? 0u : 1u);
    }
}

// ---- cells ----

TEST_F(TableInsertTest, CellsPushTheSelectedCellsRightOrDown) {
    struct TCase {
        const char* Name;
        // Handed to Command as data, where any nonzero value means pushing down.
        int32_t Down;
        // Pushing right lengthens only the caret's row, so rows may end up with different cell
        // counts. Pushing down keeps three cells per row and adds a fourth row to take the cell
        // pushed out of the last one.
        const char* Grid;
    };
    // A 3x3 table with text in the middle cell; the caret there.
    const TCase cases[] = {
            {"right: a cell before it in its row", 0,
             "0|1000 |2000 |3000  / 0|1000 |2000 |3000 pasted|4000  / "
             "0|1000 |2000 |3000  / "},
            {"down: its column moves one row down, a row is added", 1,
             "0|1000 |2000 |3000  / 0|1000 |2000 |3000  / 0|1000 |2000 pasted|3000  / 0|1000 |2000 |3000  / "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertDoc t;
        t.Build(3, 3, 4);
        t.Caret(t.CellPar(1, 1));
        t.Command(kCmdInsertCells, c.Down);
        EXPECT_EQ(Grid(t.D, 0), c.Grid);
    }
}

TEST_F(TableInsertTest, PushingDownTwoRowsMovesTheColumnTwoRows) {
    // Cells 0 of rows 0 and 1 hold "a" and "b"; both are pushed down.
    T.Table(2, 2, 1000);
    T.Text(u"after");
    SelectCells(0, 3);
    // Two separate ranges pick out just column 0. One range from paragraph 0 to 3 would also take
    // in the second cell of row 0.
    D.Selection->SetRange(0, 0, 0, D.Par(0)->Length);
    D.Selection->Add(TDocRange{TDocPos{3, 0, 0, 0}, TDocPos{3, D.Par(3)->Length, 0, 0}});
    D.SelectionChanged();
    Command(kCmdInsertCells, 1);
    // Each text in column 0 drops by two rows, r0c0 from row 0 to 2 and r1c0 from row 1 to 3,
    // while column 1 stays put. Two rows are added to make room.
    EXPECT_EQ(Grid(D, 0), "0|1000 |2000 r0c1 / 0|1000 |2000 r1c1 / 0|1000 r0c0|2000  / 0|1000 r1c0|2000  / ");
}

// ---- corpus tables ----

// The tables of corpus documents take a row, a column and pushed-down
// cells, stay normalised, and save and reopen as they are.
TEST(TableInsertCorpus, EditedTablesSaveAndReopenEqual) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
    // Saving names the user as the last one to save.
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    const char* const files[] = {"pandoc__table_simple.rtf", "jsword__doc_apachepoi_table-merges.doc.rtf",
                                 "jsword__docx_pandoc_tables.docx.rtf"};
    // With only a caret set, these insert one row below, one column to the right and one cell
    // pushed down.
    const std::function<void(TDoc&)> edits[] = {
            [](TDoc& d) { InsertRows(d, false); },
            [](TDoc& d) { InsertColumns(d, false, nullptr, false); },
            [](TDoc& d) { InsertCells(d, true); },
    };
    for (const char* file : files)
        for (size_t e = 0; e < std::size(edits); ++e) {
            SCOPED_TRACE(std::string(file) + " edit " + std::to_string(e));
            // A new document for each pair of file and edit, so edits don't build on one another.
            TDoc doc(false);
            ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / file).string())), 0);
            doc.PaginateToEnd();
            int32_t cell = 0;
            while (cell < doc.Pars.Count && !IsTablePar(doc, cell)) ++cell;
            // Stops here if the file has no table, since the caret would otherwise be placed past
            // the last paragraph.
            ASSERT_LT(cell, doc.Pars.Count);
            doc.Selection->Clear();
            doc.Caret = TDocPos{cell, 0, 0, 0};
            doc.SelectionChanged();
            test::InOperation(doc, [&] { edits[e](doc); });
            EXPECT_EQ(TableFaults(doc), "");
            doc.PaginateToEnd();
            TDoc reopened(false);
            ASSERT_NE(ReadRtfText(reopened, SavedRtf(doc)), 0);
            reopened.PaginateToEnd();
            // Both documents are laid out to the end before they are dumped, so the comparison is
            // between equal states.
            EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
        }
}

}  // namespace
}  // namespace vlx
