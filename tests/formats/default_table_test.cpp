#include "formats/default_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/table_row.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "foundation/config_manager.h"
#include "foundation/folders.h"
#include "foundation/memory.h"
#include "graphics/format_records.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace vlx::test {
namespace {

// A table after a paragraph: a row of two cells (the first centred and
// bold in 14 points, holding two paragraphs), a row of three cells, then a
// paragraph and a second table that is not taken.
const std::string kTableRtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain before\\par"
        "\\trowd\\trleft100\\cellx1100\\cellx2100"
        "\\pard\\intbl\\qc\\plain\\b\\fs28 a1\\par\\pard\\intbl\\plain second\\cell"
        "\\pard\\intbl\\plain\\i b1\\cell\\row"
        "\\trowd\\trleft100\\cellx700\\cellx1400\\cellx2100"
        "\\pard\\intbl\\qr\\plain\\fs18 a2\\cell\\pard\\intbl\\plain b2\\cell\\pard\\intbl\\plain c2\\cell\\row"
        "\\pard\\plain between\\par"
        "\\trowd\\cellx5000\\pard\\intbl\\plain other\\cell\\row\\pard\\plain after\\par}";

// The home folder of each test is its own folder; "Default Table.rtf" is
// written there when a test wants it.
class TDefaultTableTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
    }
    void TearDown() override {
        OpenDocumentOfFile = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
};

TParFormat ParFormatAt(const TMemory& formats, int32_t offset) {
    TParFormat f;
    std::memcpy(&f, formats.Data + offset, sizeof f);
    return f;
}

TCharFormat CharFormatAt(const TMemory& formats, int32_t offset) {
    TCharFormat f;
    std::memcpy(&f, formats.Data + offset + kParFormatSize, sizeof f);
    return f;
}

// The rows and cell formats of kTableRtf, however they were loaded.
void ExpectTheFirstTable(const TOwnedList<TTableRow>& rows, const TMemory& formats) {
    ASSERT_EQ(rows.Count, 2);
    const TTableRow& first = *rows.Item(0);
    const TTableRow& second = *rows.Item(1);
    EXPECT_EQ(first.CellCount, 2);
    EXPECT_EQ(second.CellCount, 3);
    EXPECT_EQ(first.LeftEdge, 100);
    EXPECT_EQ(first.Cells[1].RightEdge, 2100);
    EXPECT_EQ(second.Cells[0].RightEdge, 700);
    EXPECT_NE(first.Handle, kNoHandle);
    EXPECT_NE(first.Handle, second.Handle);

    // One pair per cell, in order; each cell record names its own.
    ASSERT_EQ(formats.Size, 5 * kCellFormatPairSize);
    const int32_t expected[2][3] = {{0, 1, -1}, {2, 3, 4}};
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < rows.Item(r)->CellCount; ++c)
            EXPECT_EQ(rows.Item(r)->Cells[c].FormatPair, expected[r][c] * kCellFormatPairSize) << r << c;

    // The first paragraph of a cell gives the pair, not the cell's later ones.
    EXPECT_EQ(ParFormatAt(formats, 0).Alignment, 1);
    EXPECT_EQ(ParFormatAt(formats, 0).InTable, 1);
    EXPECT_EQ(CharFormatAt(formats, 0)[kCharBold], 1);
    EXPECT_EQ(CharFormatAt(formats, 0)[kCharSize], 28);
    EXPECT_EQ(CharFormatAt(formats, kCellFormatPairSize)[kCharItalic], 1);
    EXPECT_EQ(CharFormatAt(formats, kCellFormatPairSize)[kCharBold], 0);
    EXPECT_EQ(ParFormatAt(formats, 2 * kCellFormatPairSize).Alignment, 2);
    EXPECT_EQ(CharFormatAt(formats, 2 * kCellFormatPairSize)[kCharSize], 18);
}

TEST_F(TDefaultTableTest, RowsAndCellFormatsOfTheFirstTable) {
    EXPECT_EQ(DefaultTablePath(), Path("Default Table.rtf"));
    Put("Default Table.rtf", kTableRtf);
    TMemory formats;
    formats.AppendInt(7);  // replaced, not appended to
    auto rows = LoadDefaultTableRows(&formats);
    ExpectTheFirstTable(*rows, formats);

    // Without a block the rows are the same and name no pair.
    auto bare = LoadDefaultTableRows(nullptr);
    ASSERT_EQ(bare->Count, 2);
    EXPECT_EQ(bare->Item(1)->CellCount, 3);
    EXPECT_EQ(bare->Item(1)->Cells[2].FormatPair, -1);
}

// The open document of the file is used as it is and stays open.
TEST_F(TDefaultTableTest, TheOpenDocumentIsUsedAndKept) {
    auto open = CreateHiddenDoc();
    TDocOpeningOptions options;
    InitOpenRtfFromMemory(options, reinterpret_cast<const uint8_t*>(kTableRtf.data()), int32_t(kTableRtf.size()));
    ASSERT_NE(vlx::Open(*open, options), 0);
    const int32_t rowsBefore = open->TableRows.Count;
    std::u16string asked;
    OpenDocumentOfFile = [&](std::u16string_view name) {
        asked = name;
        return open.get();
    };
    TMemory formats;
    auto rows = LoadDefaultTableRows(&formats);  // no file: only the open document has it
    EXPECT_EQ(asked, DefaultTablePath());
    ExpectTheFirstTable(*rows, formats);
    EXPECT_EQ(open->TableRows.Count, rowsBefore);
    EXPECT_NE(rows->Item(0)->Handle, open->TableRows.Item(0)->Handle);
}

TEST_F(TDefaultTableTest, WithoutATableInTheFileTheListIsEmpty) {
    const std::string noTable[] = {"", "{\\rtf1 just text\\par}", "plain text"};
    for (const std::string& content : noTable) {
        SCOPED_TRACE(content);
        Put("Default Table.rtf", content);
        TMemory formats;
        formats.AppendInt(1);
        EXPECT_EQ(LoadDefaultTableRows(&formats)->Count, 0);
        EXPECT_EQ(formats.Size, 0);
    }
}

// Without a file of the user's own the program's shipped table is read:
// one row of three cells framed by single borders.
TEST_F(TDefaultTableTest, WithoutTheFileTheShippedTableIsRead) {
    TMemory formats;
    auto rows = LoadDefaultTableRows(&formats);
    ASSERT_EQ(rows->Count, 1);
    const TTableRow& row = *rows->Item(0);
    ASSERT_EQ(row.CellCount, 3);
    EXPECT_EQ(row.LeftEdge, -108);
    EXPECT_EQ(row.Cells[2].RightEdge, 9231);
    EXPECT_EQ(formats.Size, 3 * kCellFormatPairSize);
    for (int32_t c = 0; c < 3; ++c)
        for (const TBorder& b : row.Cells[c].Borders) {
            EXPECT_EQ(b.Style, 1) << c;
            EXPECT_EQ(b.Width, 10) << c;
        }
    EXPECT_EQ(ParFormatAt(formats, 0).InTable, 1);
    EXPECT_EQ(CharFormatAt(formats, 0)[kCharSize], 24);
}

// New tables reach the default table through the hook: the shipped one
// without a file, the file once it is there, and the file again when it
// changes.
TEST_F(TDefaultTableTest, NewTablesTakeTheDefaultTablesRows) {
    InstallDefaultTable();
    auto leftEdgeOfNewTable = [] {
        auto doc = CreateHiddenDoc();
        doc->InitNewDocument();
        doc->Caret = TDocPos{0, 0, 0, 0};
        doc->Perform(kCmdInsertTable, 1, 0, 0, 0, 2);
        doc->ClearTableCaches();
        const TTableRow* row = TableRowOf(*doc, 0);
        return row ? row->LeftEdge : -1;
    };
    EXPECT_EQ(leftEdgeOfNewTable(), -108);
    Put("Default Table.rtf", kTableRtf);
    EXPECT_EQ(leftEdgeOfNewTable(), 100);
    Put("Default Table.rtf", "{\\rtf1\\trowd\\trleft300\\cellx5000\\pard\\intbl x\\cell\\row\\pard\\par}");
    EXPECT_EQ(leftEdgeOfNewTable(), 300);
    InstallDefaultTable(nullptr);
}

}  // namespace
}  // namespace vlx::test
