// The built-in id-to-text tables: look-ups by binary search with every
// offset checked, the language pack's override lists, filling a list.

#include "ui/framework/text_tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/strings.h"

namespace vlx::testing {
namespace {

// Checks look-ups in tables made by BuildTextTable and in damaged blocks, some put together from
// Le32, which writes a number as four bytes, lowest first. LocalizedText prefers an override to
// the table's text. The override list is shared state, so the test that changes it reloads it at
// its end.
std::string Le32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

TEST(TextTables, LookUpsPastTheLastIdAndDamagedTablesFindNothing) {
    const std::string table = BuildTextTable("120~Open\n3340~Copy\n3360~Paste\n");
    ASSERT_EQ(TextTableCount(table), 3);
    EXPECT_EQ(LocalizedText(table, 3340, kNoTextOverrides), "Copy");
    EXPECT_EQ(LocalizedText(table, 120, kNoTextOverrides), "Open");
    EXPECT_EQ(LocalizedText(table, 99999, kNoTextOverrides), "");  // above every id
    EXPECT_EQ(LocalizedText(table, 0, kNoTextOverrides), "");
    // A count larger than the block: only the entries that fit are searched.
    std::string cut = table.substr(0, 4 + 8 * 2);
    EXPECT_EQ(TextTableCount(cut), 2);
    EXPECT_EQ(LocalizedText(cut, 3360, kNoTextOverrides), "");
    EXPECT_EQ(LocalizedText(cut, 120, kNoTextOverrides), "");  // its text lies beyond the end
    // The count claims 0x7FFFFFFF entries, but the 12 bytes hold one, whose text would lie far
    // past the end.
    const std::string hostile = Le32(0x7FFFFFFF) + Le32(5) + Le32((1000u << 10) | 4);
    EXPECT_EQ(TextTableCount(hostile), 1);
    EXPECT_EQ(LocalizedText(hostile, 5, kNoTextOverrides), "");
    EXPECT_EQ(TextTableCount(""), 0);
    EXPECT_EQ(LocalizedText("", 5, kNoTextOverrides), "");
}

TEST(TextTables, AnOverrideWinsAndAnInvalidFileIsIgnoredWhole) {
    const std::string table = BuildTextTable("120~Open\n3340~Copy\n");
    TTextOverrides& overrides = LocalizedTextOverrides(kEventTexts);
    EXPECT_TRUE(overrides.Assign("120 ~ Open ; the open command\n"));
    EXPECT_EQ(*overrides.Find(120), "Open");
    EXPECT_TRUE(overrides.Assign("3340~Duplicate\n"));
    EXPECT_EQ(LocalizedText(table, 3340, kEventTexts), "Duplicate");
    EXPECT_EQ(LocalizedText(table, 3340, kNoTextOverrides), "Copy");
    // The bad second line rejects the good first one too, and the list assigned earlier is
    // emptied.
    EXPECT_FALSE(overrides.Assign("3340~Duplicate\nabc~Open\n"));
    EXPECT_TRUE(overrides.Ids.empty());
    EXPECT_EQ(LocalizedText(table, 3340, kEventTexts), "Copy");

    overrides.Assign("3340~Duplicate\n");
    std::unique_ptr<TStringList> list(new TStringList);
    list->Add("old");
    // Filling replaces "old", and each row keeps its id in the object slot.
    FillFromTextTable(table, *list, kEventTexts);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Get(0), "Open");
    EXPECT_EQ(list->Get(1), "Duplicate");
    EXPECT_EQ(reinterpret_cast<intptr_t>(list->GetObject(1)), 3340);
    ReloadLocalizedTextOverrides();
}

}  // namespace
}  // namespace vlx::testing
