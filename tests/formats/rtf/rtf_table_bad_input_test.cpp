// Hostile tables in RTF: every one is read without a crash into well-formed
// rows, and normalising the tables leaves them sound.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "tests/document/table_test_support.h"
#include "tests/document/undo_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// One row: its properties, then per cell the cell's words and right edge.
std::string Row(const std::string& props, const std::vector<std::pair<std::string, int32_t>>& cells) {
    // The row is built in two passes, the definition first and the contents after it. A cell's
    // words stand before its own \cellx, since RTF applies cell properties to the next edge:
    // {"\\clvmrg", 1000}, {"", 2000} gives \trowd\clvmrg\cellx1000\cellx2000, then the texts c0
    // and c1.
    std::string row = "\\trowd" + props;
    for (const auto& [words, edge] : cells) row += words + "\\cellx" + std::to_string(edge);
    for (size_t c = 0; c < cells.size(); ++c) row += "\\pard\\intbl c" + std::to_string(c) + "\\cell ";
    return row + "\\row ";
}

// The callback gets the row number, so rows may differ; the largest case uses it to put \trhdr on
// row 0, 7, 14 and so on.
std::string Rows(int32_t n, const std::function<std::string(int32_t)>& row) {
    std::string out;
    for (int32_t r = 0; r < n; ++r) out += row(r);
    return out;
}

std::vector<std::pair<std::string, int32_t>> Plain(int32_t cells, int32_t width = 200) {
    std::vector<std::pair<std::string, int32_t>> out;
    // Edges are positions from the left, not widths, so they have to grow: Plain(3) gives 200, 400
    // and 600.
    for (int32_t c = 0; c < cells; ++c) out.push_back({"", (c + 1) * width});
    return out;
}

TEST(RtfTableBadInput, TablesAreReadWellFormedAndNormaliseSoundly) {
    struct TCase {
        const char* Name;
        std::string Body;
    };
    const TCase cases[] = {
            {"63 cells a row", Rows(2, [](int32_t) { return Row("", Plain(63)); })},
            {"70 cells a row", Rows(2, [](int32_t) { return Row("", Plain(70)); })},
            {"zero and negative widths", Row("", {{"", 0}, {"", -500}, {"", 1000}, {"", 1000}}) + Row("", Plain(2))},
            {"a vertical merge starting in the middle", Row("", {{"\\clvmrg", 1000}, {"", 2000}}) +
                                                                Row("", {{"\\clvmrg", 1000}, {"", 2000}}) +
                                                                Row("", Plain(2, 1000))},
            {"a vertical merge that never ends", Row("", {{"\\clvmgf", 1000}, {"", 2000}}) +
                                                         Row("", {{"\\clvmrg", 1000}, {"", 2000}}) +
                                                         Row("", {{"\\clvmrg", 1000}, {"\\clvmgf", 2000}})},
            {"a row that is all covered",
             Row("", {{"\\clvmgf", 1000}, {"\\clvmgf", 2000}}) + Row("", {{"\\clvmrg", 1000}, {"\\clvmrg", 2000}})},
            {"a header row below a body row", Row("", Plain(2)) + Row("\\trhdr", Plain(2)) + Row("\\trhdr", Plain(2))},
            {"10,000 rows", Rows(10000, [](int32_t r) { return Row(r % 7 == 0 ? "\\trhdr" : "", Plain(2, 1000)); })},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc doc(false);
        // The closing paragraph starts with \pard and has no \intbl, so ordinary text follows the
        // last row.
        ASSERT_NE(ReadRtfText(doc, "{\\rtf1 " + c.Body + "\\pard after\\par}"), 0);
        // Well formed as read: every row closed, at most 63 cells.
        for (int32_t r = 0; r < doc.TableRows.Count; ++r) EXPECT_LE(doc.TableRows.Item(r)->CellCount, kMaxRowCells);
        // Normalised, the tables are sound.
        test::InOperation(doc, [&] {
            // Tables are taken from the end upwards, so paragraphs that a call adds or removes
            // inside its table do not renumber the tables still to come. The table's first
            // paragraph is looked up before the call; setting i to it lets the loop step to the
            // paragraph above, and the table is not normalised once per paragraph.
            for (int32_t i = doc.Pars.Count - 1; i >= 0; --i)
                if (IsTablePar(doc, i)) {
                    const int32_t first = TableFirstPar(doc, i);
                    doc.NormalizeTable(i);
                    i = std::min(i, first);
                }
        });
        // The faults come back as text, so a failure prints what is wrong.
        EXPECT_EQ(TableFaults(doc), "");
    }
}

}  // namespace
}  // namespace vlx
