// The toolbar pictures drawn at build time from the icon theme: the alias
// table, the cell of a command, the metrics of each size and spacing at
// 100, 125 and 150 %, and strips without blank cells.

#include "ui/shell/toolbar_images.h"

#include <gtest/gtest.h>

#include "graphics/pictures/bitmaps.h"

namespace vlx::test {
namespace {

TEST(ToolbarImages, AliasesShareTheirTargetsIcon) {
    // The third column of aliases as corrected: each takes the target of
    // its own row.
    const std::pair<int32_t, int32_t> cases[] = {
            {291, 7410},    {4230, 3640},  {9560, 9334},   {9562, 9330},   {9609, 9310},
            {12002, 12000}, {15825, 9508}, {90402, 90020}, {150238, 3640}, {100, 100},
    };
    for (auto [alias, target] : cases) EXPECT_EQ(IconAliasTarget(alias), target) << alias;
}

TEST(ToolbarImages, EveryCommandOfTheTableHasItsCell) {
    const std::span<const int32_t> ids = ToolbarImageCommands();
    ASSERT_GT(ids.size(), 100u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(IconIndexOf(ids[i]), int32_t(i));
    EXPECT_GT(IconIndexOf(7410), 0);
    EXPECT_EQ(IconIndexOf(291), IconIndexOf(7410));
    EXPECT_EQ(IconIndexOf(123456), -1);
}

TEST(ToolbarImages, MetricsFollowSizeSpacingAndResolution) {
    struct TCase {
        bool Compact;
        int32_t Index, Dpi;
        TToolbarMetrics Want;
    };
    const TCase cases[] = {
            {false, 0, 96, {20, 28, 4, 7, 10, 6}},   {false, 1, 96, {24, 32, 4, 9, 13, 6}},
            {true, 2, 96, {28, 34, 2, 10, 12, 6}},   {false, 1, 120, {30, 40, 5, 11, 16, 8}},
            {false, 1, 144, {36, 48, 6, 13, 19, 9}}, {true, 0, 144, {30, 39, 3, 11, 13, 9}},
    };
    for (const TCase& c : cases) {
        const TToolbarMetrics m = ComputeToolbarMetrics(c.Compact, c.Index, c.Dpi);
        SCOPED_TRACE(testing::Message() << c.Compact << " " << c.Index << " " << c.Dpi);
        EXPECT_EQ(m.IconSize, c.Want.IconSize);
        EXPECT_EQ(m.ButtonSize, c.Want.ButtonSize);
        EXPECT_EQ(m.ButtonGap, c.Want.ButtonGap);
        EXPECT_EQ(m.ArrowGlyphWidth, c.Want.ArrowGlyphWidth);
        EXPECT_EQ(m.ArrowPartWidth, c.Want.ArrowPartWidth);
        EXPECT_EQ(m.FrameRingWidth, c.Want.FrameRingWidth);
    }
}

// Whether a cell of the strip holds anything darker than the background.
bool CellDrawn(TBitmap* strip, int32_t cell, int32_t size) {
    for (int32_t y = 0; y < size; ++y) {
        const uint8_t* row = strip->GetScanLine(y);
        for (int32_t x = cell * size; x < (cell + 1) * size; ++x)
            if (row[3 * x] < 160 || row[3 * x + 1] < 160 || row[3 * x + 2] < 160) return true;
    }
    return false;
}

// Drawn strips are used as they are, other sizes resampled from the next
// larger one; cell 0 is blank and no other cell is (a command without an
// icon in the theme gets its drawn initials).
TEST(ToolbarImages, StripsOfEverySizeHaveNoBlankCell) {
    const int32_t count = int32_t(ToolbarImageCommands().size());
    const std::pair<int32_t, int32_t> cases[] = {{0, 96}, {1, 96}, {2, 96}, {0, 120}, {1, 144}};
    for (auto [index, dpi] : cases) {
        SCOPED_TRACE(testing::Message() << index << " " << dpi);
        ASSERT_TRUE(LoadToolbarImages(false, index, dpi));
        const int32_t size = ToolbarMetrics().IconSize;
        TBitmap* strip = ToolbarStrip();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetWidth(), count * size);
        EXPECT_EQ(strip->GetHeight(), size);
        strip->SetPixelFormat(pf24bit);
        EXPECT_FALSE(CellDrawn(strip, 0, size));
        for (int32_t cell = 1; cell < count; ++cell) EXPECT_TRUE(CellDrawn(strip, cell, size)) << cell;
    }
    // "marker" (Highlight, 704) is not in the theme: its cell is drawn.
    EXPECT_GT(IconIndexOf(704), 0);
}

}  // namespace
}  // namespace vlx::test
