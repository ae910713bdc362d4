// The band of command bars on the headless display: bars in a row that
// overlap by one line, the Help bar at the right end, scrolling when they
// do not fit, and the toolbar settings the bars are built from.

#include "ui/shell/band.h"

#include <gtest/gtest.h>

#include "platform/display/headless.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

class BandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadToolbarImages(true, 1, 96));
        ModernToolbarSettings().ResetToDefaults();
        ModernToolbarSettings().IconSizeIndex = 1;
        Host = MakeHostWindow(0, 0, 1200, 300);
        Band = new TCommandBarBand(nullptr);
        Band->SetParentWindow(Host);
        Band->SetBounds(0, 0, 1000, 98);
        const TToolbarSettings& settings = ModernToolbarSettings();
        for (int32_t id = 0; id < kCommandBarCount; ++id) {
            auto* bar = new TCommandBar(nullptr);
            bar->Tag = id;
            bar->HasOverflow = id != kHelpBar;
            bar->HintMode = 0;
            bar->SetParent(Band);
            Band->Bars[size_t(id)] = bar;
            BuildCommandBar(bar, settings.BarList(id), 0, 0, id, settings.Rows, settings.BarWidth(id));
        }
        // Bars 0 to 6 and Help (134, 111, 143, 134, 143, 68, 79 and 47
        // pixels wide): 852 pixels with the overlaps.
        Band->VisibleMask = 0x7Fu | 1u << kHelpBar;
    }
    void TearDown() override {
        delete Band;
        FreeCommandBarWindows();
        DestroyWindow(Host);
        hl::PumpUntilIdle();
    }
    TCommandBar* Bar(int32_t id) { return Band->Bars[size_t(id)]; }
    HWND Host = nullptr;
    TCommandBarBand* Band = nullptr;
};

TEST_F(BandTest, BarsOverlapByALineAndHelpKeepsToTheRightEnd) {
    Band->LayoutBars(false);
    EXPECT_FALSE(Band->Scrolling);
    EXPECT_FALSE(Band->BackButton->Visible);
    EXPECT_EQ(Bar(0)->Left, 0);
    EXPECT_EQ(Bar(0)->Width, 134);
    EXPECT_EQ(Bar(1)->Left, 133);
    EXPECT_EQ(Bar(2)->Left, 133 + 110);
    EXPECT_TRUE(Bar(6)->Visible);
    EXPECT_FALSE(Bar(7)->Visible);
    EXPECT_EQ(Bar(kHelpBar)->Left + Bar(kHelpBar)->Width, 1000);
    EXPECT_TRUE(Bar(kHelpBar)->IsLast);
    // Its buttons moved along to the right end.
    TControl* last = Bar(kHelpBar)->GetControl(Bar(kHelpBar)->GetControlCount() - 1);
    EXPECT_GT(last->Left + last->Width, Bar(kHelpBar)->Width - 40);
}

TEST_F(BandTest, BarsThatDoNotFitScrollAndWideningLeavesNoRoomEmpty) {
    Band->SetBounds(0, 0, 500, 98);
    Band->LayoutBars(false);
    ASSERT_TRUE(Band->Scrolling);
    EXPECT_TRUE(Band->BackButton->Visible);
    EXPECT_FALSE(Band->BackButton->Enabled);
    EXPECT_TRUE(Band->ForwardButton->Enabled);
    EXPECT_EQ(Bar(0)->Left, 24);  // after the back button
    EXPECT_TRUE(Bar(2)->Visible);
    EXPECT_FALSE(Bar(3)->Visible);
    // Paging forward stops where the last bars fill the room: from bar 4
    // (334 of 452 pixels); bar 3 would not fit as well.
    for (int i = 0; i < 8; ++i) Band->ScrollClick(Band->ForwardButton);
    EXPECT_EQ(Band->FirstShown, 4);
    EXPECT_FALSE(Band->ForwardButton->Enabled);
    EXPECT_TRUE(Band->BackButton->Enabled);
    EXPECT_FALSE(Bar(3)->Visible);
    // Wider: bar 3 comes back in.
    Band->SetBounds(0, 0, 600, 98);
    Band->LayoutBars(false);
    EXPECT_EQ(Band->FirstShown, 3);
    EXPECT_TRUE(Bar(3)->Visible);
    // Wide enough for all: no scrolling.
    Band->SetBounds(0, 0, 900, 98);
    Band->LayoutBars(false);
    EXPECT_FALSE(Band->Scrolling);
    EXPECT_TRUE(Bar(0)->Visible);
}

TEST_F(BandTest, OneBarTooLongIsCutWithoutScrollButtons) {
    Band->VisibleMask = 1u << 2;
    Band->SetBounds(0, 0, 100, 98);
    Band->LayoutBars(false);
    EXPECT_FALSE(Band->Scrolling);
    EXPECT_FALSE(Band->ForwardButton->Visible);
    EXPECT_TRUE(Bar(2)->Visible);
    EXPECT_EQ(Bar(2)->Width, 143);
}

TEST_F(BandTest, FindsACommandOnABarOrInItsOverflow) {
    Band->LayoutBars(false);
    EXPECT_EQ(FindCommandControl(Bar(0), 180)->Tag, 180);
    EXPECT_EQ(FindCommandControl(Bar(0), 3840), nullptr);
    // The File bar's later buttons sit in its overflow bar.
    ASSERT_NE(Bar(0)->OverflowBar(), nullptr);
    EXPECT_NE(FindCommandControl(Bar(0)->OverflowBar(), 233), nullptr);
}

}  // namespace
}  // namespace vlx::testing
