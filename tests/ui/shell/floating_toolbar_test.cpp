// The floating "Select object" toolbar and the full-list preview: sizes,
// places, no activation, closing on a key.

#include "ui/shell/floating_toolbar.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/ui_services.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/toolbar_images.h"

namespace vlx::test {
namespace {

// Checks the floating toolbar, the hover button and the full preview it opens. Each placement
// function is first given plain rectangles with known answers; then the window itself is opened
// and driven by messages through Perform. PreviewWorkAreaHook supplies a fixed work area, so the
// expected places do not depend on the display. The windows and hooks are shared by the whole
// process and therefore have to be released after each test.
class FloatingWindows : public ::testing::Test {
protected:
    // The windows are freed while the application object still exists; the queue is emptied last,
    // once nothing is left to post to it.
    void TearDown() override {
        FreeFloatingToolbar();
        FreeFullListPreviews();
        PreviewWorkAreaHook = nullptr;
        app.reset();
        platform::headless::PumpUntilIdle();
    }
    std::unique_ptr<TApp> app = std::make_unique<TApp>();
};

TEST_F(FloatingWindows, TheSelectObjectToolbarHasTwoRowsAsWideAsTheSevenButtonRow) {
    const TToolbarMetrics m = ToolbarMetrics();
    const std::vector<int32_t> ids = FloatingToolbarCommands(0);
    ASSERT_EQ(ids.size(), 14u);
    // The -1 splits the list into rows: seven commands, the break, then six more. That is why 14
    // ids give 13 items on the bar.
    EXPECT_EQ(ids[7], -1);
    const SIZE size = FloatingToolbarClientSize(0, m);
    // Each button brings one gap, and one more gap plus 2 pixels is added once. With buttons of 24
    // and gaps of 2, the width is 2 + 2 + 7 * 26 = 186 and the height 2 * 26 + 2 + 2 = 56.
    EXPECT_EQ(size.cx, m.ButtonGap + 2 + 7 * (m.ButtonSize + m.ButtonGap));
    EXPECT_EQ(size.cy, 2 * (m.ButtonSize + m.ButtonGap) + m.ButtonGap + 2);

    TFloatingToolbar* toolbar = FloatingToolbar(true);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->GetCaption(), "Select object");
    EXPECT_EQ(toolbar->HelpContext, 37900);
    EXPECT_EQ(toolbar->FormStyle, fsStayOnTop);
    EXPECT_EQ(toolbar->Bar->RowsUsed, 2);
    EXPECT_EQ(toolbar->Bar->Items().size(), 13u);
    EXPECT_EQ(FloatingToolbar(true), toolbar);  // one instance
}

TEST_F(FloatingWindows, TheToolbarStandsAtTheBrowseButtonAndStaysInTheWorkArea) {
    const RECT work{0, 0, 1920, 1040};
    const SIZE size{260, 90};
    struct TCase {
        RECT Button;
        POINT At;
    };
    // The right edges line up: 1897 - 260 = 1637. In the second case a top of 1000 would put the
    // bottom at 1090, below 1040, so the top becomes 1040 - 90 = 950.
    const TCase cases[] = {{{1880, 500, 1897, 517}, {1637, 500}},     // beside the button
                           {{1880, 1000, 1897, 1017}, {1637, 950}}};  // raised above the work area's bottom
    for (const TCase& c : cases) {
        const POINT at = FloatingToolbarPosition(c.Button, size, work);
        EXPECT_EQ(at.x, c.At.x);
        EXPECT_EQ(at.y, c.At.y);
    }
    PreviewWorkAreaHook = [work] { return work; };
    ShowBrowseObjectToolbar(cases[1].Button);
    TFloatingToolbar* toolbar = FloatingToolbar(false);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->Visible);
    // The real toolbar has its own size, not the 260 x 90 above, so its edges are compared instead
    // of fixed coordinates.
    EXPECT_EQ(toolbar->Left + toolbar->Width, cases[1].Button.right);
    EXPECT_LE(toolbar->Top + toolbar->Height, work.bottom);
    EXPECT_EQ(toolbar->StoredTop, toolbar->Top);
    // A click does not activate it; its caption draws active.
    EXPECT_EQ(toolbar->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    // While a document is active it cannot be moved away.
    TFloatingToolbar::DocumentActive = [] { return true; };
    toolbar->SetBounds(10, 10, toolbar->Width, toolbar->Height);
    // The position is compared with the stored one only after the queue has been emptied.
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(toolbar->Left, toolbar->StoredLeft);
    TFloatingToolbar::DocumentActive = nullptr;
    // Any key closes it and tells the scroll bar.
    bool told = false;
    // Captures a local by reference, so the hook has to be cleared before the test returns.
    TFloatingToolbar::Hidden = [&told] { told = true; };
    toolbar->Perform(WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(toolbar->Visible);
    EXPECT_TRUE(told);
    TFloatingToolbar::Hidden = nullptr;
}

TEST_F(FloatingWindows, TheFullPreviewStaysInTheWorkAreaAndClosesOnAKey) {
    const RECT work{0, 0, 1000, 700};
    // Item rectangle 300 x 200, a row of 20 above the anchor.
    const std::array<int32_t, 7> data{0, 0, 300, 200, 20, 0, 0};
    struct TCase {
        POINT Anchor;
        RECT Expected;
    };
    // The window is the item plus one pixel on each side, 302 x 202. Its left is 100 - 1 = 99 and
    // its top 100 - 20 - 1 = 79. Past the right edge it shifts to 1000 - 302 = 698, past the
    // bottom to 700 - 202 = 498, and negative places become 0.
    const TCase cases[] = {{{100, 100}, {99, 79, 401, 281}},
                           {{900, 100}, {698, 79, 1000, 281}},  // near the right edge
                           {{100, 690}, {99, 498, 401, 700}},   // near the bottom
                           {{-50, 5}, {0, 0, 302, 202}}};       // past the top left corner
    for (const TCase& c : cases) {
        const RECT r = FullPreviewRect(c.Anchor, data, work);
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }

    PreviewWorkAreaHook = [work] { return work; };
    int paints = 0;
    THoverPreview registration;
    registration.Test = [&](POINT mouse, THoverPreviewItem& item) {
        // Stands for the mouse being off the item: x = 100 finds it, x = 600 does not and hides
        // the button.
        if (mouse.x > 500) return false;
        // So far to the right that a preview 302 wide starting here would cross the work area's
        // edge at 1000.
        item.ButtonPosition = POINT{900, 100};
        item.Data = data;
        return true;
    };
    registration.Paint = [&](TFullListPreviewForm&, const std::array<int32_t, 7>&) { ++paints; };
    AddHoverPreview(&registration);
    UpdateHoverPreviews(POINT{100, 100});
    TFullListPreviewButtonForm* button = FullListPreviewButton(false);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->Visible);
    EXPECT_EQ(button->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    EXPECT_EQ(button->Button->Hint, "Full preview");
    // The full-preview glyph in the bars' button look (its cell once painted).
    EXPECT_TRUE(button->Button->ImageId == kFullPreviewGlyph ||
                button->Button->ImageId == -IconIndexOf(kFullPreviewGlyph));
    EXPECT_EQ(button->Button->IconWidth, GlyphHeight());
    EXPECT_EQ(button->Width, button->Height);
    UpdateHoverPreviews(POINT{600, 100});
    EXPECT_FALSE(button->Visible);
    UpdateHoverPreviews(POINT{100, 100});
    button->ShowFullPreview();
    EXPECT_FALSE(button->Visible);
    TFullListPreviewForm* preview = OpenFullListPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->Left, work.left);
    EXPECT_LE(preview->Left + preview->Width, work.right);
    EXPECT_EQ(preview->Width, 302);
    platform::headless::PumpUntilIdle();
    // Painted directly, so the count does not depend on a paint message having arrived.
    preview->Paint();
    EXPECT_GT(paints, 0);
    preview->Perform(WM_KEYDOWN, VK_SPACE, 0);
    // The key closes the preview, so the pointer held above must not be used from here on.
    EXPECT_EQ(OpenFullListPreview(), nullptr);
    platform::headless::PumpUntilIdle();
    // The list was given the address of a local whose callbacks refer to other locals; it has to
    // be taken out before they go.
    RemoveHoverPreview(&registration);
}

}  // namespace
}  // namespace vlx::test
