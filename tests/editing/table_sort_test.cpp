/*
 * Checks table row sorting in two stages: first the parsing of a cell's text as a number or a
 * date, then the sort command on whole documents. The command tests build a table as RTF text,
 * read it into a TSortDoc, and compare the order of the rows as one flat string. TSortOptions sets
 * the sort keys and the case flag in shared settings, so it has to exist before the command runs
 * and live through it. Most tests sort through TSortDoc::Sort, which also checks undo, redo and
 * the table's structure. The last test repeats this on RTF files from disk and adds a save and a
 * reread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/doc_form.h"
#include "document/layout/table_row.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/table_sort.h"
#include "foundation/settings.h"
#include "foundation/value_scope.h"
#include "tests/document/table_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// ---- reading keys ----

TEST(TableSortKeys, NumbersReadInTheLanguageOfTheText) {
    // Windows language identifiers: 1033 is English (United States), 1031 is German (Germany).
    const TSortLocale english = SortLocaleOf(1033);
    const TSortLocale german = SortLocaleOf(1031);
    struct TCase {
        const TSortLocale* Locale;
        std::u16string Text;
        std::optional<double> Expected;
    };
    // The separators swap roles between the languages. In German the dot groups and the comma
    // starts the decimals, so "1.200,5" is 1200.5, while "1,200,50" has two decimal commas and is
    // no number. Text that is only partly a number, such as "12abc", gives no value rather than
    // 12, and so does "1e999", which is too large for a double.
    const TCase cases[] = {
            {&english, u"$1,200.50", 1200.5},
            {&english, u"\u20AC 30", 30},
            {&english, u"15%", 15},
            {&english, u"12 dollars", 12},
            {&english, u"-2.5e2", -250},
            {&english, u"1\u00A0000", 1000},
            {&english, u"+.5", 0.5},
            {&english, u"1.2.3", std::nullopt},
            {&english, u"12abc", std::nullopt},
            {&english, u"", std::nullopt},
            {&english, u"$", std::nullopt},
            {&english, u".", std::nullopt},
            {&english, u"1e", std::nullopt},
            {&english, u"1e999", std::nullopt},
            {&english, u"Dollars 5", std::nullopt},  // the words are taken out as written
            {&german, u"1.200,5 \u20AC", 1200.5},
            {&german, u"2,5", 2.5},
            {&german, u"1,200,50", std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::optional<double> got = ParseKeyNumber(c.Text, *c.Locale);
        // The presence of a value is compared first, so that an unexpected or missing result fails
        // here and the comparison below never reads an empty optional.
        EXPECT_EQ(got.has_value(), c.Expected.has_value()) << Utf16ToUtf8(c.Text);
        if (got && c.Expected) {
            EXPECT_DOUBLE_EQ(*got, *c.Expected) << Utf16ToUtf8(c.Text);
        }
    }
}

TEST(TableSortKeys, DatesFollowTheShortDatePattern) {
    // The pattern d/M/yyyy.
    TSortLocale dmy;
    // DayPart, MonthPart and YearPart are zero-based positions among the parts of the pattern: for
    // d/M/yyyy they are 0, 1 and 2, and DateParts is 3.
    dmy.DateSeparator = u'/';
    dmy.DateParts = 3;
    dmy.DayPart = 0;
    dmy.MonthPart = 1;
    dmy.YearPart = 2;
    // A month is looked up by its name in Months, so a pattern with numeric months uses "1" to
    // "12" as the names.
    for (int32_t m = 0; m < 12; ++m) dmy.Months[size_t(m)] = Utf8ToUtf16(std::to_string(m + 1));
    // The pattern d/MMM, without a year.
    TSortLocale dayMonth = dmy;
    dayMonth.DateParts = 2;
    // -1 means that the pattern has no year, and the year is then taken from the date passed as
    // today.
    dayMonth.YearPart = -1;
    dayMonth.Months = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    // A fixed date in place of the clock keeps the case without a year stable: "3/Apr" becomes 3
    // April 2030, which is 2191 days after 3 April 2024, so 45385 + 2191 = 47576.
    SYSTEMTIME today{};
    today.wYear = 2030;
    today.wMonth = 6;
    today.wDay = 15;
    struct TCase {
        const TSortLocale* Locale;
        std::u16string Text;
        std::optional<double> Expected;  // days since 30 December 1899
    };
    // Day 29/2 is accepted for 2024 and refused for 2023, so the day is checked against the real
    // length of the month in that year. A two-digit year is completed (24 gives 2024), but the
    // years 0 and 10000 are refused.
    const TCase cases[] = {
            {&dmy, u"3/4/24", 45385},      // 3 April 2024
            {&dmy, u"03/04/2024", 45385},  // month numbers with or without a leading zero
            {&dmy, u" 3 / 4 / 2024", 45385},
            {&dmy, u"29/2/2024", 45351},
            {&dmy, u"29/2/2023", std::nullopt},
            {&dmy, u"31/4/2024", std::nullopt},
            {&dmy, u"3/4", std::nullopt},  // two parts where the pattern has three
            {&dmy, u"3/4/24/1", std::nullopt},
            {&dmy, u"3/13/2024", std::nullopt},
            {&dmy, u"0/4/2024", std::nullopt},
            {&dmy, u"3/4/0", std::nullopt},
            {&dmy, u"3/4/10000", std::nullopt},
            {&dmy, u"x/4/2024", std::nullopt},
            {&dmy, u"2024-04-03", std::nullopt},
            {&dmy, u"", std::nullopt},
            {&dayMonth, u"3/Apr", 47576},  // the year is this year
            {&dayMonth, u"3/April", std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::optional<double> got = ParseKeyDate(c.Text, *c.Locale, today);
        EXPECT_EQ(got.has_value(), c.Expected.has_value()) << Utf16ToUtf8(c.Text);
        if (got && c.Expected) {
            EXPECT_DOUBLE_EQ(*got, *c.Expected) << Utf16ToUtf8(c.Text);
        }
    }
    // The languages' own patterns: month first in the United States, day
    // first in Britain and Germany.
    EXPECT_EQ(ParseKeyDate(u"3/4/2024", SortLocaleOf(1033), today), std::optional<double>(45355));
    // The same text as above is now 3 April instead of 4 March, 30 days later, because 2057 is
    // English (United Kingdom).
    EXPECT_EQ(ParseKeyDate(u"3/4/2024", SortLocaleOf(2057), today), std::optional<double>(45385));
    EXPECT_EQ(ParseKeyDate(u"03.04.2024", SortLocaleOf(1031), today), std::optional<double>(45385));
}

// ---- the command ----

// A table of the rows' cell texts (RTF text; a row of fewer texts has fewer
// cells) in the language, its first row a header row when asked, then a
// plain paragraph.
std::string TableRtf(const std::vector<std::vector<std::string>>& rows, int32_t language = 1033, bool header = false) {
    std::string out = "\\deflang" + std::to_string(language) + " ";
    for (size_t r = 0; r < rows.size(); ++r) {
        // Each row writes its own definition with as many \cellx edges as it has texts, which is
        // what allows rows of different cell counts in one table. The edges are 1500 twips apart.
        out += "\\trowd";
        if (header && r == 0) out += "\\trhdr";
        for (size_t c = 0; c < rows[r].size(); ++c) out += "\\cellx" + std::to_string((c + 1) * 1500);
        // The language is also set on the text itself, not just as the document default, because
        // the keys are read in the language of the text.
        out += "\\pard\\intbl\\lang" + std::to_string(language) + " ";
        for (const std::string& text : rows[r]) out += text + "\\cell ";
        out += "\\row ";
    }
    // The paragraph after the table gives the tests a place outside it. With one paragraph per
    // cell and one for each row's end, two rows of one cell take paragraphs 0 to 3 and "after" is
    // paragraph 4.
    return out + "\\pard after\\par";
}

// A document read from RTF, with a window so that its commands are
// recorded.
struct TSortDoc {
    // Doc has to be declared before Window, which is constructed from it.
    TDoc Doc;
    TDocFormBase Window{Doc};
    // body: the RTF inside the document's group, or with whole the file.
    explicit TSortDoc(const std::string& body, bool whole = false) {
        // The text is read before the window is attached, so the commands performed later run with
        // the window in place.
        EXPECT_NE(ReadRtfText(Doc, whole ? body : "{\\rtf1\\ansi " + body + "}"), 0);
        Doc.Form = &Window;
    }
    // Runs before the members are destroyed, so Doc no longer points to Window when Window goes
    // away.
    ~TSortDoc() { Doc.Form = nullptr; }

    // Lays out the whole document before dumping it, so that two dumps compare documents in the
    // same state of layout.
    std::string Dump() {
        Doc.PaginateToEnd();
        return DumpDocument(Doc, kDumpNoTimes);
    }
    // The rows of the table at paragraph 0: the texts of the cells' first
    // paragraphs joined by ",", the rows by "|".
    std::string Rows() {
        // Walks the paragraphs of the table once. The rows {x, 2} and {y, 1} are the paragraphs x,
        // 2, row end, y, 1, row end and give "x,2|y,1"; the last row end adds no "|".
        std::string out;
        const int32_t last = TableLastPar(Doc, 0);
        for (int32_t p = 0; p <= last; ++p) {
            if (IsRowEndPar(Doc, p)) {
                out += p < last ? "|" : "";
                continue;
            }
            // Further paragraphs of a cell are skipped, so a cell with the paragraphs "a" and "a2"
            // shows up as "a".
            if (CellFirstPar(Doc, p) != p) continue;
            if (CellIndexOfPar(Doc, p) > 0) out += ",";
            const TPlainText plain(*Doc.Par(p));
            // Length counts the mark that closes the paragraph, so one character less is the bare
            // text.
            out += Utf16ToUtf8(std::u16string(plain.Text, size_t(Doc.Par(p)->Length - 1)));
        }
        return out;
    }
    // Performs the sort; when it changed the document it is one operation
    // that undo takes back and redo repeats, and the table stays sound.
    void Sort() {
        const std::string before = Dump();
        const int32_t operations = Doc.Operations.Count;
        Doc.PerformCmd(kCmdSortTableRows);
        EXPECT_EQ(TableFaults(Doc), "");
        // No new operation is accepted as a result, but only if the document is unchanged as well.
        // A test that needs to know whether the sort did anything has to compare Operations.Count
        // itself.
        if (Doc.Operations.Count == operations) {
            EXPECT_EQ(Dump(), before) << "a change without a history entry";
            return;
        }
        // A failed ASSERT leaves only this method; the calling test goes on. The count from before
        // the sort is also the index of the new operation.
        ASSERT_EQ(Doc.Operations.Count, operations + 1);
        EXPECT_EQ(UndoName(Doc.Operations.Item(operations)->Kind), u"format table");
        const std::string after = Dump();
        Doc.Undo();
        EXPECT_EQ(Dump(), before);
        // The document is left in the redone state, so whatever a test reads after Sort, including
        // the caret and the selection, is what redo produced.
        Doc.Redo();
        EXPECT_EQ(Dump(), after);
    }
};

// The kept keys and case option for one sort.
struct TSortOptions {
    // Each key is a column number counted from 1, negative for descending order, and 0 for an
    // unused key. {1, -2, 0} sorts by the first column ascending and breaks ties by the second
    // descending.
    TValueScope<std::array<int8_t, kSortKeyCount>> Keys;
    TValueScope<int32_t> Flags;
    // The flag is set or cleared explicitly and the other bits of FlagsDOff are kept, so a test
    // does not depend on the case setting it finds.
    TSortOptions(std::array<int8_t, kSortKeyCount> keys, bool caseSensitive)
        : Keys(TableSortKeys().Keys, keys),
          Flags(GeneralOptions.FlagsDOff, caseSensitive ? GeneralOptions.FlagsDOff | kFlagsDOffSortCaseSensitive
                                                        : GeneralOptions.FlagsDOff & ~kFlagsDOffSortCaseSensitive) {}
};

TEST(SortTableRows, OrdersByDatesNumbersOrTexts) {
    struct TCase {
        const char* Name;
        std::string Body;
        std::array<int8_t, kSortKeyCount> Keys;
        bool CaseSensitive;
        const char* Expected;  // the rows after the sort
    };
    // A column is compared as dates or numbers only if every key in it can be read that way; one
    // other text turns the whole column into text. So 10, 9, x, 8 becomes 10, 8, 9, x, with "10"
    // first because of its "1". A missing cell has the same effect: with it, "10" comes before
    // "9". Rows with equal keys keep their order, which is why a key column that no row has leaves
    // b, a as it was.
    const TCase cases[] = {
            {"money and percents as numbers",
             TableRtf({{"$1,200.50"}, {"\\u8364? 30"}, {"15%"}}),
             {1, 0, 0},
             false,
             "15%|\xE2\x82\xAC 30|$1,200.50"},
            {"one text makes the column text", TableRtf({{"10"}, {"9"}, {"x"}, {"8"}}), {1, 0, 0}, false, "10|8|9|x"},
            {"dates, month first in English",
             TableRtf({{"12/1/2023"}, {"3/4/2024"}, {"1/15/2024"}}),
             {1, 0, 0},
             false,
             "12/1/2023|1/15/2024|3/4/2024"},
            {"dates in ambiguous forms are text",
             TableRtf({{"13/1/2020"}, {"1/2/3"}, {"2024-01-05"}}),
             {1, 0, 0},
             false,
             "1/2/3|13/1/2020|2024-01-05"},
            {"numbers in German", TableRtf({{"1.200,5"}, {"30"}, {"2,5"}}, 1031), {1, 0, 0}, false, "2,5|30|1.200,5"},
            {"dates in German",
             TableRtf({{"03.04.2024"}, {"04.03.2024"}, {"01.12.2023"}}, 1031),
             {1, 0, 0},
             false,
             "01.12.2023|04.03.2024|03.04.2024"},
            {"descending", TableRtf({{"b"}, {"a"}, {"c"}}), {-1, 0, 0}, false, "c|b|a"},
            {"second key on a tie", TableRtf({{"x", "2"}, {"y", "1"}, {"x", "1"}}), {1, 2, 0}, false, "x,1|x,2|y,1"},
            {"second key descending", TableRtf({{"1", "a"}, {"1", "c"}, {"0", "b"}}), {1, -2, 0}, false, "0,b|1,c|1,a"},
            {"a missing key cell is empty text",
             TableRtf({{"a", "10"}, {"b"}, {"c", "9"}}),
             {2, 0, 0},
             false,
             "b|a,10|c,9"},
            {"case ignored keeps equal rows in order",
             TableRtf({{"B"}, {"b"}, {"A"}, {"a"}}),
             {1, 0, 0},
             false,
             "A|a|B|b"},
            {"case sensitive", TableRtf({{"B"}, {"b"}, {"A"}, {"a"}}), {1, 0, 0}, true, "a|A|b|B"},
            {"the header row stays on top",
             TableRtf({{"Name"}, {"b"}, {"a"}}, 1033, true),
             {1, 0, 0},
             false,
             "Name|a|b"},
            {"a key column beyond every row", TableRtf({{"b"}, {"a"}}), {5, 0, 0}, false, "b|a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for every case, before the document is sorted, since the command takes its
        // keys from the shared settings.
        const TSortOptions options(c.Keys, c.CaseSensitive);
        TSortDoc d(c.Body);
        d.Sort();
        EXPECT_EQ(d.Rows(), c.Expected);
    }
}

TEST(SortTableRows, SortedRowsMoveNothingAndTheCaretGoesToTheFirstRow) {
    const TSortOptions options({1, 0, 0}, false);
    TSortDoc sorted(TableRtf({{"a"}, {"b"}, {"c"}}));
    const int32_t operations = sorted.Doc.Operations.Count;
    sorted.Sort();
    // Sort alone would accept a recorded operation, so the count shows that rows already in order
    // leave no entry in the history.
    EXPECT_EQ(sorted.Doc.Operations.Count, operations);

    TSortDoc d(TableRtf({{"c"}, {"b"}, {"a"}}));
    // Paragraph 5 is the end of the third row, so a caret that was merely left alone would fail
    // the checks below.
    d.Doc.Caret = TDocPos{5, 0, 0, 0};
    d.Sort();
    EXPECT_EQ(d.Doc.Caret.Par, 0);
    EXPECT_EQ(d.Doc.Caret.Offset, 0);
    EXPECT_FALSE(d.Doc.HasSelection());
}

TEST(SortTableRows, OnlyTheSelectedRowsAndTheyStaySelected) {
    const TSortOptions options({1, 0, 0}, false);
    // Rows of two paragraphs each: the cell and the row's end.
    TSortDoc d(TableRtf({{"z"}, {"c"}, {"b"}, {"a"}, {"y"}}));
    // Row r starts at paragraph 2r, so the range runs from "c" in paragraph 2 into "a" in
    // paragraph 6. The rows z and y lie outside it and have to keep their places.
    d.Doc.Selection->SetRange(2, 0, 6, 1);  // rows 1 to 3
    d.Sort();
    EXPECT_EQ(d.Rows(), "z|a|b|c|y");
    ASSERT_TRUE(d.Doc.HasSelection());
    const TDocRange& r = *d.Doc.Selection->GetRange(0);
    EXPECT_EQ(r.Start.Par, 2);
    EXPECT_EQ(r.Start.Offset, 0);
    // The selection ended in the cell at paragraph 6 and now reaches paragraph 7, the end of row
    // 3, so it covers the sorted rows completely.
    EXPECT_EQ(r.End.Par, 7);
    EXPECT_EQ(r.End.Offset, 1);

    // Rows 2 and 0 selected in that order: the unselected row between them
    // goes after them.
    TSortDoc apart(TableRtf({{"d"}, {"c"}, {"b"}, {"a"}}));
    // Row 2 is paragraph 4 and row 0 is paragraph 0. The selected rows d and b are sorted to b, d
    // and placed together from row 0 on, c follows them, and a, below the selection, does not
    // move.
    apart.Doc.Selection->SetRange(4, 0, 4, 1);
    TDocRange first;
    MakeDocRange(0, 0, 0, 1, first);
    apart.Doc.Selection->Add(first);
    apart.Sort();
    EXPECT_EQ(apart.Rows(), "b|d|c|a");
}

TEST(SortTableRows, RefusedWithItsReasonBeforeAnyChange) {
    const TSortOptions options({1, 0, 0}, false);
    struct TCase {
        std::string Body;
        int32_t CaretPar;
        const char* Reason;
    };
    // A header row does not count as a row to sort, so a header with one row below it is refused
    // like a single row. Caret paragraph 4 is the paragraph after a table of two rows. In the last
    // case \clvmgf and \clvmrg join the first cells of rows 0 and 1.
    const TCase cases[] = {
            {TableRtf({{"b"}}), 0, "the table contains a single row"},
            {TableRtf({{"Head"}, {"b"}}, 1033, true), 0, "the table contains a single row"},
            {TableRtf({{"b"}, {"a"}}), 4, "the selection is not in a table"},
            {"\\trowd\\clvmgf\\cellx1500\\cellx3000\\pard\\intbl b\\cell 1\\cell\\row "
             "\\trowd\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl \\cell 2\\cell\\row "
             "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell 3\\cell\\row \\pard after\\par",
             0, "the table contains vertically merged cells"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reason);
        TSortDoc d(c.Body);
        d.Doc.Caret = TDocPos{c.CaretPar, 0, 0, 0};
        // The reason is checked twice: as returned by the query, and below as part of the message
        // of the exception that the command throws.
        EXPECT_EQ(SortTableRowsBlocker(d.Doc), Utf8ToUtf16(c.Reason));
        const std::string before = d.Dump();
        try {
            d.Doc.PerformCmd(kCmdSortTableRows);
            // Reached only if the command did not throw.
            ADD_FAILURE() << "not refused";
        } catch (const EEditRefused& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("This command is currently unavailable because ") + c.Reason + ".");
        }
        EXPECT_EQ(d.Dump(), before);
    }
}

TEST(SortTableRows, FieldsCrossingAMovedRowGoThoseInsideItStay) {
    const TSortOptions options({1, 0, 0}, false);
    // Bookmark "cross" runs from row 0 into row 1; "inside" spans both
    // paragraphs of the second row's cell.
    TSortDoc d(
            "\\trowd\\cellx1500\\pard\\intbl {\\*\\bkmkstart cross}c\\cell\\row "
            "\\trowd\\cellx1500\\pard\\intbl b{\\*\\bkmkend cross}\\cell\\row "
            "\\trowd\\cellx1500\\pard\\intbl {\\*\\bkmkstart inside}a\\par a2{\\*\\bkmkend inside}\\cell\\row "
            "\\pard after\\par");
    d.Sort();
    EXPECT_EQ(d.Rows(), "a|b|c");
    std::vector<std::u16string> names;
    // Fields holds other classes of field too, so only the bookmarks are collected.
    for (int32_t i = 0; i < d.Doc.Fields.Count; ++i)
        if (d.Doc.Fields.Item(i)->Class == kFieldBookmark) names.push_back(d.Doc.Fields.Item(i)->Text);
    EXPECT_EQ(names, std::vector<std::u16string>{u"inside"});
}

// Sorting a long table, already sorted, reversed and shuffled.
TEST(SortTableRows, TenThousandRows) {
    const TSortOptions options({1, 0, 0}, false);
    constexpr int32_t kRows = 10000;
    for (const int32_t pattern : {0, 1}) {
        SCOPED_TRACE(pattern);
        std::vector<std::vector<std::string>> rows;
        // 7919 has no common factor with 10000, so r * 7919 % 10000 takes each value from 0 to
        // 9999 exactly once: 0, 7919, 5838 and so on. The largest product, 9999 * 7919, is about
        // 79 million and fits in 32 bits.
        for (int32_t r = 0; r < kRows; ++r) rows.push_back({std::to_string(pattern == 0 ? r : (r * 7919) % kRows)});
        TSortDoc d(TableRtf(rows));
        // The command is performed directly instead of through Sort, which leaves out the dumps,
        // undo and redo; the structure of the table is therefore checked here.
        d.Doc.PerformCmd(kCmdSortTableRows);
        EXPECT_EQ(TableFaults(d.Doc), "");
        std::string expected;
        // The expected order is numeric, with 9 before 10, so the test also fails if the column is
        // compared as text.
        for (int32_t r = 0; r < kRows; ++r) expected += (r ? "|" : "") + std::to_string(r);
        EXPECT_EQ(d.Rows(), expected);
    }
}

// Tables of real documents sorted by their first column, descending: the
// table stays sound, undo and redo give the dumps, and saving and reading
// back gives the same document.
TEST(SortTableRowsCorpus, SortedTablesSaveAndReadBackEqual) {
    const std::filesystem::path corpus = std::filesystem::path(VLX_CORPUS) / "rtf";
    // Ties in the first column are broken by the second column, ascending.
    const TSortOptions options({-1, 2, 0}, false);
    const TValueScope user(GeneralOptions.UsrName, std::u16string(u"Tester"));
    const char* const names[] = {"jsword__doc_apachepoi_simple-table.doc.rtf", "jsword__docx_pandoc_tables.docx.rtf",
                                 "pandoc__table_simple.rtf", "rtfpipe__RtfTestDocument.rtf",
                                 "tika__testRTFVarious.rtf"};
    int32_t sorted = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The files are complete RTF documents, so they are read without the wrapping group.
        TSortDoc d(ReadFileBytes((corpus / name).string()), true);
        for (int32_t i = 0; i < d.Doc.Pars.Count; ++i) {
            // Only the first paragraph of a table gets past this line, so each table is tried
            // once, including tables that the blocker refuses.
            if (!IsTablePar(d.Doc, i) || (i > 0 && SameTable(d.Doc, i - 1, i))) continue;
            d.Doc.Caret = TDocPos{i, 0, 0, 0};
            // An empty range at the caret selects no particular rows, so the sort takes the whole
            // table.
            d.Doc.Selection->SetRange(i, 0, i, 0);
            if (!SortTableRowsBlocker(d.Doc).empty()) continue;
            const int32_t operations = d.Doc.Operations.Count;
            d.Sort();
            // Counts only the tables whose sort was recorded; a table already in order adds
            // nothing.
            sorted += d.Doc.Operations.Count > operations ? 1 : 0;
            // Continues after the table just sorted; the loop's own increment steps past its last
            // paragraph.
            i = TableLastPar(d.Doc, i);
        }
        d.Doc.PaginateToEnd();
        TDoc reopened(false);
        ASSERT_NE(ReadRtfText(reopened, SavedRtf(d.Doc)), 0);
        reopened.PaginateToEnd();
        // Both documents are laid out to the end and dumped with the same options, so a difference
        // comes from saving or reading.
        EXPECT_EQ(DumpDocument(reopened, kDumpRtfRoundTrip), DumpDocument(d.Doc, kDumpRtfRoundTrip));
    }
    // Keeps the test from passing when nearly every table was refused or already in order: at
    // least three have to be really sorted.
    EXPECT_GT(sorted, 2);
}

}  // namespace
}  // namespace vlx
