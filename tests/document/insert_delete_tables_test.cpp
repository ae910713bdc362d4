// Deleting ranges that meet tables: rows go whole, cut rows keep their
// cells, and the document stays sound whatever the range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/text_support.h"
#include "foundation/unicode.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/model_check.h"
#include "tests/document/table_test_support.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::InOperation;

// "Before text", a table of 2 x 2 cells (paragraphs 1 to 6), "Between", a
// second table (8 to 13) and "After text" (14).
class TTwoTables {
public:
    // The calls append in document order, which fixes the paragraph numbers the tests use. A row
    // takes three paragraphs, two cells and a row end, so the first table's rows are 1 to 3 and 4
    // to 6, and the second's 8 to 10 and 11 to 13.
    TTwoTables() {
        T.Text(u"Before text");
        T.Table(2, 2);
        T.Text(u"Between");
        T.Table(2, 2);
        T.Text(u"After text");
        D.ClearTableCaches();
    }

    // The paragraphs' text: a cell mark as "|", a row end as "/", a
    // paragraph mark as "¶"; a cell or row mark outside a table as "!".
    std::string Outline() {
        std::string out;
        for (int32_t i = 0; i < D.Pars.Count; ++i) {
            TPar& par = *D.Par(i);
            const TPlainText plain(par);
            // Length counts the closing mark, so one unit is left off here and the mark is added
            // below in its readable form.
            std::u16string text(plain.Text, size_t(par.Length - 1));
            out += Utf16ToUtf8(text);
            const char16_t mark = par.LastChar();
            const bool tableMark = mark == kPlainCellEnd || mark == kPlainRowEnd;
            if (tableMark && !IsTablePar(D, i))
                out += "!";
            else
                out += mark == kPlainCellEnd ? "|" : mark == kPlainRowEnd ? "/ " : "¶ ";
        }
        return out;
    }

    std::string Dump() { return DumpDocument(D, kDumpNoTimes); }

    // D is bound to a member of T, so T has to be declared before it.
    test::TCaretDoc T;
    TDoc& D = T.Doc;
};

TEST(DeleteAcrossTables, RowsGoWholeAndCutRowsKeepTheirCells) {
    // Start and End are paragraph and offset, with End not included. Deleting from {4, 2} to {14,
    // 6} keeps "r1" of cell r1c0, empties r1c1 but leaves its mark, removes "Between" and the
    // second table whole, and cuts "After " from the last paragraph. A row that holds the start of
    // the range keeps all its cells, while {7, 0} to {13, 0} removes the second table although its
    // last row end mark lies outside the range.
    struct TCase {
        const char* What;
        TDocPos Start, End;
        const char* Result;
    } cases[] = {
            {"a whole table with parts of the paragraphs around it", {0, 2}, {14, 6}, "Betext¶ "},
            {"both tables and the text between", {0, 6}, {14, 5}, "Before text¶ "},
            {"rows from their start into the paragraph after",
             {8, 0},
             {14, 6},
             "Before text¶ r0c0|r0c1|/ r1c0|r1c1|/ Between¶ text¶ "},
            {"from inside the paragraph before to the table's end",
             {7, 3},
             {14, 0},
             "Before text¶ r0c0|r0c1|/ r1c0|r1c1|/ BetAfter text¶ "},
            {"the end of a row's end paragraph",
             {7, 3},
             {13, 1},
             "Before text¶ r0c0|r0c1|/ r1c0|r1c1|/ BetAfter text¶ "},
            {"from a cell out of the table into the text after",
             {4, 2},
             {14, 6},
             "Before text¶ r0c0|r0c1|/ r1||/ text¶ "},
            {"from a cell of one table into a cell of the next",
             {2, 1},
             {12, 2},
             "Before text¶ r0c0|r|/ |c1|/ After text¶ "},
            {"within one row from a cell into the next",
             {1, 2},
             {2, 2},
             "Before text¶ r0|c1|/ r1c0|r1c1|/ Between¶ r0c0|r0c1|/ r1c0|r1c1|/ After text¶ "},
            {"from a cell up to its row's end",
             {1, 2},
             {3, 0},
             "Before text¶ r0||/ r1c0|r1c1|/ Between¶ r0c0|r0c1|/ r1c0|r1c1|/ After text¶ "},
            {"from the start of the paragraph before into a cell",
             {0, 0},
             {5, 2},
             "|c1|/ Between¶ r0c0|r0c1|/ r1c0|r1c1|/ After text¶ "},
            {"up to the end mark of a table's last row",
             {7, 0},
             {13, 0},
             "Before text¶ r0c0|r0c1|/ r1c0|r1c1|/ After text¶ "},
            {"from a row's end mark into the text after",
             {6, 0},
             {7, 3},
             "Before text¶ r0c0|r0c1|/ r1c0|r1c1|/ ween¶ r0c0|r0c1|/ r1c0|r1c1|/ After text¶ "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTwoTables t;
        TDoc& D = t.D;
        const std::string before = t.Dump();
        InOperation(D, [&] { DeleteRange(D, c.Start, 0, c.End); });
        EXPECT_EQ(t.Outline(), c.Result);
        // The outline shows only text and marks, so the model and its tables are checked
        // separately; an empty string means no faults.
        EXPECT_EQ(ModelFaults(D), "");
        EXPECT_EQ(TableFaults(D), "");
        const std::string after = t.Dump();
        D.Undo(false);
        EXPECT_EQ(t.Dump(), before);
        D.Redo();
        EXPECT_EQ(t.Dump(), after);
    }
}

TEST(DeleteAcrossTables, EveryRangeIsRefusedUnchangedOrLeavesASoundDocument) {
    TTwoTables t;
    TDoc& D = t.D;
    // Each paragraph gives its start, offset 1, the place before its mark and the place behind it.
    // A row end paragraph is just its mark, so its positions come twice, which only repeats some
    // ranges.
    std::vector<TDocPos> positions;
    for (int32_t i = 0; i < D.Pars.Count; ++i)
        for (const int32_t offset : {0, 1, D.Par(i)->Length - 1, D.Par(i)->Length})
            if (offset >= 0 && offset <= D.Par(i)->Length) positions.push_back(TDocPos{i, offset, 0, 0});
    const std::string before = t.Dump();
    int32_t deleted = 0;
    for (const TDocPos& start : positions)
        for (const TDocPos& end : positions) {
            // A start behind the paragraph's mark and a range that runs backwards are left out.
            // Start and end may be equal, so empty ranges are tried too.
            if (start.Offset >= D.Par(start.Par)->Length || PosBefore(end, start)) continue;
            SCOPED_TRACE(std::to_string(start.Par) + "," + std::to_string(start.Offset) + " .. " +
                         std::to_string(end.Par) + "," + std::to_string(end.Offset));
            try {
                InOperation(D, [&] { DeleteRange(D, start, 0, end); });
            } catch (const EEditRefused&) {
                // All ranges share one document, so a refusal that changed something would spoil
                // every later range. That is why the checks in this loop stop the test at the
                // first failure.
                ASSERT_EQ(t.Dump(), before);
                continue;
            }
            ASSERT_EQ(ModelFaults(D), "");
            ASSERT_EQ(TableFaults(D), "");
            ASSERT_EQ(t.Outline().find('!'), std::string::npos);
            // A range that recorded nothing has nothing to undo and does not count as a deletion.
            if (!D.CanUndo()) continue;
            ++deleted;
            D.Undo(false);
            ASSERT_EQ(t.Dump(), before);
        }
    // Without this bound the test would also pass if DeleteRange refused every range.
    EXPECT_GT(deleted, 500);
}

}  // namespace
}  // namespace vlx
