// The progress bar and the up-down control: ranges, positions, the classic
// look, and the up-down's one report per click up to the end of its range.

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserProgressUpDown = ControlTest;

TEST_F(UserProgressUpDown, ProgressRangeAndPosition) {
    HWND bar = Make(PROGRESS_CLASSW, u"", 0, RECT{10, 10, 210, 30});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE32, 0, 1000), MAKELRESULT(0, 100));
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 250, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 250);
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 5000, 0), 250);  // held to the range
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1000);
    SendMessageW(bar, PBM_SETPOS, WPARAM(-7), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    SendMessageW(bar, PBM_SETRANGE32, 50, WPARAM(-50));  // reversed limits are swapped
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), -50);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 50);
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar, PBM_SETPOS, 50, 0);
    // Half filled with the highlight colour inside a sunken well.
    EXPECT_EQ(Pixel(bar, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(bar, 20, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(bar, 180, 10), GetSysColor(COLOR_BTNFACE));
}

TEST_F(UserProgressUpDown, EachClickReportsOnceUpToTheEnd) {
    HWND spin = Make(UPDOWN_CLASSW, u"", 0, RECT{10, 10, 30, 50}, 5);
    ASSERT_NE(spin, nullptr);
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(32767, 32760));
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(32765, 0));
    WindowLog().Clear();
    for (int i = 0; i < 4; ++i) ClickAt(spin, 10, 5);  // up
    std::vector<int> reported;
    for (const auto& m : WindowLog().Of(Parent, {WM_VSCROLL})) {
        EXPECT_EQ(LOWORD(m.WParam), SB_THUMBPOSITION);
        EXPECT_EQ(m.LParam, reinterpret_cast<LPARAM>(spin));
        reported.push_back(HIWORD(m.WParam));
    }
    EXPECT_EQ(reported, (std::vector<int>{32766, 32767}));  // nothing at the end
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 32767);
    ClickAt(spin, 10, 35);  // down
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 32766);
    // Held down, it repeats.
    WindowLog().Clear();
    const POINT p = OnScreen(spin, 10, 35);
    headless::MouseMove(p.x, p.y);
    headless::MouseDown();
    for (int i = 0; i < 4; ++i) headless::AdvanceTime(i == 0 ? 410 : 90);
    headless::MouseUp();
    const size_t reports = WindowLog().Of(Parent, {WM_VSCROLL}).size();
    EXPECT_GE(reports, 3u);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 32766 - int(reports));
}

}  // namespace
}  // namespace vlx::testing
