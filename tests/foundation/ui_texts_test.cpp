/*
 * Checks the ids of the user-interface texts and the replaceable cells behind them. A string
 * stored through a cell found by id is what later lookups return, until ResetTextCells restores
 * the built-in texts.
 */
#include "foundation/ui_texts.h"

#include <gtest/gtest.h>

#include <set>

namespace vlx {
namespace {

TEST(UiTexts, IdsAreUniqueAndInRange) {
    std::set<uint16_t> seen;
    for (int32_t i = 0; i < kTextCount; ++i) {
        const uint16_t id = TextIdOf(static_cast<TText>(i));
        // Id 0 may occur more than once.
        if (id == 0) continue;
        EXPECT_GE(id, 100);
        EXPECT_TRUE(seen.insert(id).second) << "duplicate text id " << id;
    }
}

TEST(UiTexts, CellsArePointedAtByIdAndReset) {
    EXPECT_STREQ(Txt(TText::CannotOpenFile), "Cannot open file \"%s\".");
    const char** cell = FindTextCell(TextIdOf(TText::CannotOpenFile));
    ASSERT_NE(cell, nullptr);
    *cell = "Datei \"%s\" kann nicht ge\xC3\xB6"
            "ffnet werden.";
    // The cell holds UTF-8: bytes C3 B6 become U+00F6.
    EXPECT_EQ(TxtW(TText::CannotOpenFile), u"Datei \"%s\" kann nicht ge\u00f6ffnet werden.");
    ResetTextCells();
    EXPECT_STREQ(Txt(TText::CannotOpenFile), "Cannot open file \"%s\".");
    EXPECT_EQ(FindTextCell(1), nullptr);
    EXPECT_EQ(FindTextCell(65535), nullptr);
}

}  // namespace
}  // namespace vlx
