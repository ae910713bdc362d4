// Converting text to tables and back, drop caps that cannot stand, and a
// section taking another's formatting.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "editing/section_operations.h"
#include "editing/table_convert.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/value_scope.h"
#include "graphics/format_attributes.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

using test::Esc;
using test::Fill;
using test::Txt;

// The edit as one operation, laid out after it as a document in a window
// is (layout places the cells of a new row that has no edges yet): undo
// gives the dump from before and redo the dump after.
void EditLaidOut(TTableDoc& t, const std::function<void()>& edit) {
    // This dump is taken without laying out first, so a caller whose document needs layout must do
    // that beforehand. Undo is compared with it directly, again without a layout pass.
    const std::string before = t.Dump();
    test::InOperation(t.D, edit);
    t.D.PaginateToEnd();
    const std::string after = t.Dump();
    // An ASSERT here leaves only this helper, not the test that called it. The caller's own checks
    // still run afterwards, on the edited document.
    ASSERT_TRUE(t.D.CanUndo());
    t.D.Undo(false);
    EXPECT_EQ(t.Dump(), before);
    t.D.Redo();
    // The dump in after was taken from a laid out document, so the redone document must be laid
    // out too before the two can be compared.
    t.D.PaginateToEnd();
    EXPECT_EQ(t.Dump(), after);
}

// The selection the last command left for the view.
TDocRange PostSelection(TDoc& doc) { return *doc.CurrentPostActions().Selection->GetRange(0); }

// The paragraphs as text: each paragraph's characters, then its mark: "|"
// a cell end, "#" a row end, "/" a paragraph mark, "$" a section break. A
// paragraph in a table that ends in "/" shows "~/".
std::string Shape(TDoc& doc) {
    std::string s;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        TPlainText plain(par);
        // The last character of a paragraph is its mark. The loop stops one short of it, and the
        // mark is read separately below to choose the symbol.
        for (int32_t k = 0; k + 1 < par.Length; ++k) {
            const char16_t u = plain.Text[k];
            // A tab shows as ">", other control characters as "^", and anything from 128 up as
            // "?". A line break between b and c therefore reads "b^c", as does a page break, so a
            // test that cares which one it is must look at the character itself.
            s += u == u'\t' ? '>' : u < 32 ? '^' : u < 128 ? char(u) : '?';
        }
        const char16_t mark = plain.Text[par.Length - 1];
        const bool inTable = par.Format.InTable != 0;
        // The mark and the paragraph's InTable format are checked against each other: a cell end
        // outside a table gives "!|" and a paragraph mark inside one gives "~/". A paragraph whose
        // format and mark disagree thus spoils the expected string instead of passing unnoticed.
        if (mark == kPlainCellEnd)
            s += inTable ? "|" : "!|";
        else if (mark == kPlainRowEnd)
            s += "#";
        else if (mark == kPlainSectionBreak)
            s += "$";
        else
            s += inTable ? "~/" : "/";
    }
    return s;
}

// The fixture is itself a TTableDoc, so test bodies call Dump, AddRow and ExpectNormalized
// directly. Tests that loop over cases build a local TTableDoc in each pass instead, so that no
// case starts from the result of the one before.
class TableConvertTest : public ::testing::Test, public TTableDoc {
protected:
    // Offsets count characters within a paragraph, and the end offset is the position after the
    // last selected character. For "a,b" the range 0 to 3 takes all the text but not the paragraph
    // mark. The caret goes to the start of the range.
    void Select(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
        D.Selection->SetRange(startPar, startOffset, endPar, endOffset);
        D.Caret = TDocPos{startPar, startOffset, 0, 0};
    }
    void Texts(const std::vector<std::u16string>& texts) {
        for (const std::u16string& t : texts) T.Text(t);
    }
};

struct TTextCase {
    const char* Name;
    std::vector<std::u16string> Texts;  // the selected paragraphs, then "tail"
    int32_t Columns;
    // The number of rows asked for. It may be more than the text can fill, in which case fewer
    // rows are expected.
    int32_t Rows;
    // A character code such as 44 for the comma or 9 for the tab, or 2 when each paragraph is to
    // fill one cell.
    uint16_t Separator;
    const char* Expected;
};

// Short rows are filled up with empty cells: "c" in three columns gives "c|||#". Surplus pieces
// stay together in the last cell, so "a,b,c,d" in two columns is cut once, into "a" and "b,c,d".
// With tabs, "p", three tabs and "q" in three columns give "p", an empty cell, and then a tab and
// "q", whose leading tab is dropped.
TEST_F(TableConvertTest, TextBecomesRowsOfCells) {
    const TTextCase cases[] = {
            {"commas into three columns", {u"a,b", u"c", u"d,e,f"}, 3, 3, 44, "a|b||#c|||#d|e|f|#tail/"},
            {"extra separators stay in the last cell", {u"a,b,c,d"}, 2, 1, 44, "a|b,c,d|#tail/"},
            {"tabs: an empty first cell stays, leading tabs of the last go",
             {u"\tx\ty", u"p\t\t\tq"},
             3,
             2,
             9,
             "|x|y|#p||q|#tail/"},
            {"paragraphs make the cells", {u"a", u"b", u"c"}, 2, 2, 2, "a|b|#c||#tail/"},
            {"the row count is kept within the text", {u"a;b", u"c"}, 2, 40, u';', "a|b|#c||#tail/"},
            {"paragraph rows are kept within the text", {u"a", u"b", u"c"}, 2, 9, 2, "a|b|#c||#tail/"},
            {"every dash counts as a dash", {u"a\u2013b-c"}, 3, 1, u'-', "a|b|c|#tail/"},
            {"a single column", {u"a,b", u"c"}, 1, 2, 44, "a,b|#c|#tail/"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDoc t;
        for (const std::u16string& s : c.Texts) t.T.Text(s);
        t.T.Text(u"tail");
        // The paragraph "tail" is added apart from Texts, so this is the index of the last
        // paragraph to convert, and "tail" stays outside the selection.
        const int32_t last = int32_t(c.Texts.size()) - 1;
        t.D.Selection->SetRange(0, 0, last, t.D.Par(last)->Length - 1);
        TDocRange selected;
        EditLaidOut(t, [&] {
            TextToTable(t.D, c.Columns, c.Rows, c.Separator);
            // The selection is read inside the edit, before EditLaidOut goes on to undo and redo
            // it.
            selected = PostSelection(t.D);
        });
        EXPECT_EQ(Shape(t.D), c.Expected);
        t.ExpectNormalized();
        // Every row holds as many cells as its record says, and the whole
        // table is selected.
        for (int32_t p = 0; IsTablePar(t.D, p); p = RowEndPar(t.D, p) + 1) {
            EXPECT_EQ(TableRowOf(t.D, p)->CellCount, c.Columns);
            // Cells count from 0, so the row end paragraph has the index after the last cell: 3 in
            // a row of three columns.
            EXPECT_EQ(CellIndexOfPar(t.D, RowEndPar(t.D, p)), c.Columns);
        }
        EXPECT_EQ(selected.Start.Par, 0);
        EXPECT_EQ(selected.End.Par, TableLastPar(t.D, 0));
    }
}

TEST_F(TableConvertTest, TheTableStandsOnParagraphsOfItsOwn) {
    // The text starts and ends inside paragraphs; the story ends with it.
    Texts({u"xxa,b", u"c,dyy"});
    // This takes "a,b" from the end of the first paragraph and "c,d" from the start of the second.
    // The unselected "xx" and "yy" must be split off into paragraphs before and after the table.
    Select(0, 2, 1, 3);
    EditLaidOut(*this, [&] { TextToTable(D, 2, 2, 44); });
    EXPECT_EQ(Shape(D), "xx/a|b|#c|d|#yy/");
    ExpectNormalized();

    // Here no paragraph follows the text, and an empty one, the final "/", is expected after the
    // table. Without it the table would end its story, and TableToText refuses such a table, as
    // the corpus test shows.
    TTableDoc end;
    end.T.Text(u"a,b");
    end.D.Selection->SetRange(0, 0, 0, 3);
    EditLaidOut(end, [&] { TextToTable(end.D, 2, 1, 44); });
    EXPECT_EQ(Shape(end.D), "a|b|#/");
}

TEST_F(TableConvertTest, RowsBelowATableTakeItsRowSpreadOverTheirColumns) {
    AddRow(100, {1100, 2100, 3100});
    Row(0).HeightRule = 400;
    Texts({u"x,y", u"tail"});
    // The row above takes paragraphs 0 to 3, three cells and the row end, so "x,y" is paragraph 4.
    // After the edit its cells are 4 and 5 and the new row end is 6.
    Select(4, 0, 4, 3);
    // The new row gets its edges from the row above during the edit, so undo and redo are checked
    // here without the layout pass of EditLaidOut.
    EditAndCheckUndo([&] { TextToTable(D, 2, 1, 44); });
    EXPECT_EQ(Shape(D), "|||#x|y|#tail/");
    const TTableRow& row = *TableRowOf(D, 6);
    EXPECT_EQ(row.CellCount, 2);
    EXPECT_EQ(row.LeftEdge, 100);
    EXPECT_EQ(row.HeightRule, 400);
    // The row above runs from 100 to 3100. Its width of 3000 shared by two columns gives 1500
    // each, hence edges at 1600 and 3100.
    EXPECT_EQ(row.Cells[0].RightEdge, 1600);
    EXPECT_EQ(row.Cells[1].RightEdge, 3100);
    // The first paragraph of the new row's table is 0, so the new row has joined the table above
    // rather than starting a second one.
    EXPECT_EQ(TableFirstPar(D, 6), 0);
    ExpectNormalized();
}

TEST_F(TableConvertTest, OddRowsAboveStillGiveSoundRows) {
    std::vector<int32_t> wide;
    for (int32_t c = 0; c < kMaxRowCells; ++c) wide.push_back((c + 1) * 100);
    // The rows above are the widest one allowed, one with two cells of no width, one whose second
    // edge lies left of its first, and one that ends left of its own start. Dividing such widths
    // must still give a normalized table; the resulting edges themselves are not compared.
    const std::vector<std::vector<int32_t>> aboves = {wide, {1000, 1000, 1000}, {500, 200}, {-300}};
    for (const std::vector<int32_t>& edges : aboves) {
        SCOPED_TRACE(edges.size());
        TTableDoc t;
        t.AddRow(0, edges);
        t.T.Text(u"x,y");
        t.T.Text(u"tail");
        // One paragraph per cell plus the row end come before the text. After the edit "x" is at
        // this index, "y" at the next, and the new row end at text + 2.
        const int32_t text = int32_t(edges.size()) + 1;
        t.D.Selection->SetRange(text, 0, text, 3);
        EditLaidOut(t, [&] { TextToTable(t.D, 2, 1, 44); });
        const TTableRow& row = *TableRowOf(t.D, text + 2);
        EXPECT_EQ(row.CellCount, 2);
        EXPECT_EQ(CellIndexOfPar(t.D, text + 2), 2);
        t.ExpectNormalized();
    }
}

TEST_F(TableConvertTest, BreaksBecomeLineBreaksAndSectionBreaksGo) {
    TSection* first = D.NewSection(0);
    first->PageNumberStart = 7;
    TPar* a = D.AddPar(kStoryMain);
    Fill(*a, {Txt(u"a,b")});
    a->AppendSpecialChar(kCharPageBreak);
    a->AppendText(u"c");
    // The section break stands in place of a paragraph mark and names the section that ends here.
    // The text after it belongs to the other section.
    a->AppendCode(kEscSectionBreak, int32_t(first->Handle));
    T.Text(u"d,e");
    T.Text(u"tail");
    // The break was appended straight to the paragraph, so the document is told of it before its
    // sections are counted.
    D.SectionsChanged();
    ASSERT_EQ(D.Sections.Count, 2);
    Select(0, 0, 1, 3);
    EditLaidOut(*this, [&] { TextToTable(D, 2, 2, 44); });
    EXPECT_EQ(Shape(D), "a|b^c|#d|e|#tail/");
    // Shape shows every control character but the tab as "^", so the character is read here to
    // prove that the page break became a line break. Paragraph 1 is the cell "b^c".
    TPlainText plain(*D.Par(1));
    EXPECT_EQ(plain.Text[1], char16_t(kCharLineBreak));
    EXPECT_EQ(D.Sections.Count, 1);
    // The one section left has the start number of the first section, though it was that section's
    // break that went.
    EXPECT_EQ(D.Sections.Item(0)->PageNumberStart, 7);
    ExpectNormalized();
}

TEST_F(TableConvertTest, ADropCapDoesNotGoIntoATable) {
    TField* cap = D.AdoptField(std::make_unique<TField>(kFieldDropCap, 0));
    TPar* par = D.AddPar(kStoryMain);
    Fill(*par, {Esc(kEscFieldStart, cap->Handle), Txt(u"W"), Esc(kEscFieldEnd, cap->Handle), Txt(u"ord,x")});
    par->AppendSpecialChar(kCharParEnd);
    T.Text(u"tail");
    Select(0, 0, 0, 6);
    EditLaidOut(*this, [&] { TextToTable(D, 2, 1, 44); });
    // Only the drop cap field goes. Its letter W stays and joins "ord" in the first cell.
    EXPECT_EQ(Shape(D), "Word|x|#tail/");
    EXPECT_LT(D.Fields.IndexOf(cap), 0);
    ExpectNormalized();
}

TEST_F(TableConvertTest, BadArgumentsAreRefusedWithNothingChanged) {
    Texts({u"a,b", u"tail"});
    Select(0, 0, 0, 3);
    const std::string before = Dump();
    // Each entry is columns, rows, separator, while the command takes columns, separator, rows;
    // hence the order a[0], a[2], a[1] below. The value 0xD800 is half of a surrogate pair and so
    // no character by itself.
    const intptr_t refused[][3] = {{0, 1, 44}, {64, 1, 44}, {-1, 1, 44}, {2, 0, 44}, {2, 1, 5}, {2, 1, 0xD800}};
    for (const auto& a : refused) {
        SCOPED_TRACE(a[0]);
        EXPECT_THROW(D.PerformCmdArgs(kCmdTextToTable, a[0], a[2], a[1]), EEditRefused);
        EXPECT_EQ(Dump(), before);
    }
    // Text in a table does not become a table again.
    TTableDoc t;
    t.Build(1, 2);
    t.D.Selection->SetRange(0, 0, 1, 0);
    EXPECT_THROW(t.D.PerformCmdArgs(kCmdTextToTable, 2, 44, 1), EEditRefused);
    // The widest row a table has works.
    std::u16string wide;
    // This builds "x,x,x" and so on, with kMaxRowCells letters and one comma fewer, so that each
    // column gets exactly one piece.
    for (int32_t k = 0; k < kMaxRowCells; ++k) wide += k ? u",x" : u"x";
    TTableDoc w;
    w.T.Text(wide);
    w.T.Text(u"tail");
    w.D.Selection->SetRange(0, 0, 0, int32_t(wide.size()));
    w.D.PerformCmdArgs(kCmdTextToTable, kMaxRowCells, 44, 1);
    EXPECT_EQ(TableRowOf(w.D, 0)->CellCount, kMaxRowCells);
    w.ExpectNormalized();
}

// ---- a table to text ----

struct TTableTextCase {
    const char* Name;
    uint16_t Separator;
    const char* Expected;
};

TEST_F(TableConvertTest, ATableBecomesText) {
    const TTableTextCase cases[] = {
            {"one paragraph per cell", 2, "r0c0/r0c1/r0c2/r1c0/r1c1/r1c2/after/"},
            {"one paragraph per row, tabs between", 9, "r0c0>r0c1>r0c2/r1c0>r1c1>r1c2/after/"},
            {"commas between", 44, "r0c0,r0c1,r0c2/r1c0,r1c1,r1c2/after/"},
    };
    for (const TTableTextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDoc t;
        t.T.Table(2, 3);
        t.T.Text(u"after");
        // Nothing is selected. The caret alone, in paragraph 4, which is cell r1c0, is enough to
        // convert the whole table, including the row above it.
        t.D.Caret = TDocPos{4, 1, 0, 0};
        TDocRange selected;
        t.EditAndCheckUndo([&] {
            TableToText(t.D, c.Separator);
            selected = PostSelection(t.D);
        });
        EXPECT_EQ(Shape(t.D), c.Expected);
        // Six cells as paragraphs end at index 5, and two rows as paragraphs end at index 1. In
        // both cases "after" must stay out of the selection.
        const int32_t lastText = c.Separator == 2 ? 5 : 1;
        EXPECT_EQ(selected.Start, (TDocPos{0, 0, 0, 0}));
        EXPECT_EQ(selected.End.Par, lastText);
        if (c.Separator != 9) continue;
        // Tab stops stand where the cells ended.
        const TTabTable* stops = TabManager().Table(t.D.Par(0)->Format.TabTable);
        ASSERT_NE(stops, nullptr);
        ASSERT_EQ(stops->Count, 3);
        for (int32_t k = 0; k < 3; ++k) {
            // The cells are 1440 wide, so the stops stand at 1440, 2880 and 4320. The last cell
            // has one too, though only two tabs occur in each line.
            EXPECT_EQ(TabStopPosition(stops->Stop(k)), (k + 1) * 1440);
            EXPECT_EQ(TabStopAlignment(stops->Stop(k)), kTabLeft);
        }
    }
}

TEST_F(TableConvertTest, TextToTableAndBackGivesTheText) {
    Texts({u"a\tb\tc", u"d\te\tf", u"tail"});
    Select(0, 0, 1, 5);
    D.PerformCmdArgs(kCmdTextToTable, 3, 9, 2);
    ASSERT_EQ(Shape(D), "a|b|c|#d|e|f|#tail/");
    ExpectNormalized();
    // With the selection cleared, the caret decides which table is converted. Paragraph 5 is the
    // cell "e", as the first row takes paragraphs 0 to 3.
    D.Selection->Clear();
    D.Caret = TDocPos{5, 0, 0, 0};
    // The command takes no separator argument and uses this setting instead. It is shared by all
    // documents, so it is set to 9 again right after the command.
    TableTextSeparator = 44;
    D.PerformCmd(kCmdTableToText);
    TableTextSeparator = 9;
    EXPECT_EQ(Shape(D), "a,b,c/d,e,f/tail/");
}

TEST_F(TableConvertTest, ConvertingMiddleRowsLeavesTwoTables) {
    T.Table(4, 2);
    T.Text(u"after");
    // Rows 1 and 2, whole: up to the end of row 2's end mark.
    Select(3, 0, 8, 1);
    D.SelectionChanged();  // the formats at the selection say it is in a table
    // The edit below depends on the selection counting as whole rows. Each row is three
    // paragraphs, so row 1 starts at 3 and row 2 ends with the mark of paragraph 8.
    ASSERT_EQ(TableSelectionKind(D), 2);
    EditAndCheckUndo([&] { TableToText(D, 2); });
    EXPECT_EQ(Shape(D), "r0c0|r0c1|#r1c0/r1c1/r2c0/r2c1/r3c0|r3c1|#after/");
    ExpectNormalized();
}

// The first table of corpus documents becomes text and a table again; each
// state saves and reads back equal, and undo gives the document back.
TEST(TableConvertCorpus, TablesBecomeTextAndTablesAgainAndSurviveSaving) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
    // Saving names the user as the last one to save.
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    // Both documents must be laid out when their dumps are compared: the copy is laid out here,
    // and callers do the same for doc before the call. A failed ASSERT leaves only the lambda, so
    // the loop goes on.
    auto roundTrip = [](TDoc& doc) {
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(doc)), 0);
        reopened.PaginateToEnd();
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(doc, kDumpRtfRoundTrip));
    };
    for (const char* name : {"pandoc__table_simple.rtf", "jsword__doc_apachepoi_simple-table.doc.rtf",
                             "jsword__doc_apachepoi_table-merges.doc.rtf", "pandoc__table_error_codes.rtf"}) {
        SCOPED_TRACE(name);
        TDoc doc(false);
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes((corpus / name).string())), 0);
        doc.PaginateToEnd();
        const std::string original = DumpDocument(doc, kDumpNoTimes);
        const std::u16string kept = doc.Props.LastSavedBy;
        int32_t first = 0;
        while (first < doc.Pars.Count && !IsTablePar(doc, first)) ++first;
        ASSERT_LT(first, doc.Pars.Count);
        const TTableRow& row = *TableRowOf(doc, first);
        // The column and row counts are taken before the conversion, because they are needed to
        // rebuild the table and its rows are gone by then.
        const int32_t columns = row.CellCount;
        int32_t rows = 0;
        for (int32_t p = first; IsTablePar(doc, p); p = RowEndPar(doc, p) + 1) ++rows;

        doc.Caret = TDocPos{first, 0, 0, 0};
        if (TableLastPar(doc, first) == doc.StoryLastPar(kStoryMain)) {
            // A table that ends its story has no paragraph to become the
            // last one: the conversion is refused, the document unchanged.
            EXPECT_THROW(test::InOperation(doc, [&] { TableToText(doc, 9); }), EEditRefused);
            EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), original);
            continue;
        }
        test::InOperation(doc, [&] { TableToText(doc, 9); });
        EXPECT_FALSE(IsTablePar(doc, first));
        doc.PaginateToEnd();
        roundTrip(doc);

        // With tabs as separator each row became one paragraph, so the text to turn back runs from
        // first over as many paragraphs as there were rows, without the last one's mark.
        doc.Selection->SetRange(first, 0, first + rows - 1, doc.Par(first + rows - 1)->Length - 1);
        test::InOperation(doc, [&] { TextToTable(doc, columns, rows, 9); });
        EXPECT_EQ(TableFaults(doc), "");
        EXPECT_EQ(TableRowOf(doc, first)->CellCount, columns);
        doc.PaginateToEnd();
        roundTrip(doc);

        // This takes back both conversions, so the comparison below covers the way from table to
        // text and to table again as a whole.
        doc.UndoAll();
        doc.PaginateToEnd();
        // Saving named the last one to save, which undo leaves.
        doc.Props.LastSavedBy = kept;
        EXPECT_EQ(DumpDocument(doc, kDumpNoTimes), original);
    }
}

// ---- drop caps ----

struct TDropCapCase {
    const char* Name;
    std::vector<int32_t> Layout;  // items: -1 start, -2 end, -3 a line break, else that many letters
    int32_t Story;
    bool Stays;
};

TEST_F(TableConvertTest, DropCapsThatCannotStandAreRemoved) {
    const TDropCapCase cases[] = {
            {"a first letter stays", {-1, 1, -2, 4}, kStoryMain, true},
            {"not at the start", {1, -1, 1, -2, 3}, kStoryMain, false},
            {"the whole paragraph", {-1, 5, -2}, kStoryMain, false},
            {"a break inside", {-1, 1, -3, -2, 3}, kStoryMain, false},
            {"outside the main text", {-1, 1, -2, 4}, kStoryHeaderFooter, false},
    };
    for (const TDropCapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTableDoc t;
        TField* cap = t.D.AdoptField(std::make_unique<TField>(kFieldDropCap, 0));
        TPar* par = t.D.AddPar(c.Story);
        std::vector<test::TItem> items;
        // The layout {-1, 1, -2, 4} becomes field start, "W", field end, "WWWW": a drop cap of one
        // letter followed by the rest of the word.
        for (const int32_t k : c.Layout) {
            if (k == -1)
                items.push_back(Esc(kEscFieldStart, cap->Handle));
            else if (k == -2)
                items.push_back(Esc(kEscFieldEnd, cap->Handle));
            else if (k == -3)
                items.push_back(Esc(kEscSpecialChar, kCharLineBreak));
            else
                items.push_back(Txt(std::u16string(size_t(k), u'W')));
        }
        Fill(*par, items);
        par->AppendSpecialChar(kCharParEnd);
        // The following paragraph goes into the same story as the one under test, so that one is
        // not the last of its story.
        t.T.Text(u"next", c.Story);
        // The index is asked for rather than taken as 0, since one case puts the paragraph into
        // the header and footer story.
        const int32_t i = par->Index();
        t.EditAndCheckUndo([&] { t.D.ValidateDropCaps(i); });
        EXPECT_EQ(t.D.Fields.IndexOf(cap) >= 0, c.Stays);
    }

    // Of two drop caps starting in a paragraph, the second goes.
    TField* one = D.AdoptField(std::make_unique<TField>(kFieldDropCap, 0));
    TField* two = D.AdoptField(std::make_unique<TField>(kFieldDropCap, 0));
    TPar* par = D.AddPar(kStoryMain);
    // The paragraph reads "ABcd", with A in the first field and B in the second. The first field
    // stands at the very start and is kept; the second begins after a letter.
    Fill(*par, {Esc(kEscFieldStart, one->Handle), Txt(u"A"), Esc(kEscFieldEnd, one->Handle),
                Esc(kEscFieldStart, two->Handle), Txt(u"B"), Esc(kEscFieldEnd, two->Handle), Txt(u"cd")});
    par->AppendSpecialChar(kCharParEnd);
    T.Text(u"next");
    test::InOperation(D, [&] { D.ValidateDropCaps(0); });
    EXPECT_GE(D.Fields.IndexOf(one), 0);
    EXPECT_LT(D.Fields.IndexOf(two), 0);
}

// ---- a section taking another's formatting ----

TEST_F(TableConvertTest, ASectionTakesAnothersFormatting) {
    TSection* first = D.NewSection(0);
    first->PageNumberStart = 3;
    first->PageParams[kPageWidth] = 15000;
    TPar* a = D.AddPar(kStoryMain);
    Fill(*a, {Txt(u"one")});
    a->AppendCode(kEscSectionBreak, int32_t(first->Handle));
    T.Text(u"two");
    D.SectionsChanged();
    ASSERT_EQ(D.Sections.Count, 2);
    TSection* second = D.Sections.Item(1);
    // The two sections must differ beforehand, or the check for 3 after the edit would prove
    // nothing.
    ASSERT_NE(second->PageNumberStart, 3);
    const std::string before = Dump();
    EditAndCheckUndo([&] { AssignSectionFormat(D, *second, *first); });
    // Neighbours become one section of that formatting; the text keeps its
    // two paragraphs.
    ASSERT_EQ(D.Sections.Count, 1);
    // The section that took the formatting is the one that survives. The other goes together with
    // its break, which is why paragraph 0 must no longer hold one.
    EXPECT_EQ(D.Sections.Item(0), second);
    EXPECT_EQ(second->PageNumberStart, 3);
    EXPECT_EQ(second->PageParams[kPageWidth], 15000);
    EXPECT_EQ(D.Pars.Count, 2);
    EXPECT_EQ(D.Par(0)->SectionBreak(), nullptr);
    EXPECT_NE(Dump(), before);
    // EditAndCheckUndo leaves the edit done, so it is undone once more here to bring back both
    // sections for the command checks.
    D.Undo(false);
    EXPECT_EQ(Dump(), before);
    // Through the command: sections named by index, others refused.
    EXPECT_THROW(D.PerformCmdValue(kCmdAssignSectionFormat, 0, 2), EEditRefused);
    EXPECT_THROW(D.PerformCmdValue(kCmdAssignSectionFormat, -1, 0), EEditRefused);
    EXPECT_EQ(Dump(), before);
    // The first index is the section that changes and the second the one it copies. This is the
    // reverse of the direct call above, so the remaining section must not have the start number 3.
    // With two sections, index 2 and index -1 were out of range.
    EXPECT_NO_THROW(D.PerformCmdValue(kCmdAssignSectionFormat, 0, 1));
    ASSERT_EQ(D.Sections.Count, 1);
    EXPECT_NE(D.Sections.Item(0)->PageNumberStart, 3);
}

}  // namespace
}  // namespace vlx
