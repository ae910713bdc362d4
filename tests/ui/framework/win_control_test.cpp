// Windowed controls: the window style from the properties, minimised
// windows, erasing, the binding of new windows, and hint windows.

#include <gtest/gtest.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/modules.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/themes.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Creates real windows for controls and compares the control's properties with what the window
// system reports. A control gets its window when it is given a host as parent, or through
// HandleNeeded when it is top-level. Child controls live on the stack, so tests detach them before
// destroying the host. Small subclasses change one step, such as window creation or painting, to
// make it fail or to count it. Hint windows and the theme tables are checked in the same way, by
// their results.
TEST(FrameworkWinControl, TabStopBeforeTheWindowExistsAndAfter) {
    HWND host = MakeHostWindow(0, 0, 100, 100);
    TWinControl control(nullptr);
    control.SetTabStop(true);
    control.SetParentWindow(host);
    ASSERT_TRUE(control.HandleAllocated());
    EXPECT_TRUE(GetWindowLongW(control.WindowHandle, GWL_STYLE) & LONG(WS_TABSTOP));
    control.SetTabStop(false);
    EXPECT_FALSE(GetWindowLongW(control.WindowHandle, GWL_STYLE) & LONG(WS_TABSTOP));
    control.SetParentWindow(nullptr);
    DestroyWindow(host);
}

// A top-level window with a caption.
class TTopLevel : public TFilled {
public:
    using TFilled::TFilled;
    void CreateParams(TCreateParams& params) override {
        // The base fills in the parameters first; what follows then overrides its style and
        // parent.
        TFilled::CreateParams(params);
        params.Style = WS_OVERLAPPEDWINDOW;
        params.WndParent = nullptr;
    }
};

TEST(FrameworkWinControl, AMinimisedWindowKeepsTheNewBoundsAsItsNormalPosition) {
    TTopLevel top(nullptr);
    top.SetBounds(50, 60, 300, 200);
    // There is no parent to trigger creation, so the window is asked for directly.
    top.HandleNeeded();
    ShowWindow(top.WindowHandle, SW_SHOWMINIMIZED);
    hl::PumpUntilIdle();
    ASSERT_TRUE(IsIconic(top.WindowHandle));
    top.SetBounds(70, 80, 320, 240);
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(top.WindowHandle, &placement);
    EXPECT_EQ(placement.rcNormalPosition.left, 70);
    // The new top of 80 plus the height of 240 gives 320, so the placement took the new bounds
    // while the window stayed minimised.
    EXPECT_EQ(placement.rcNormalPosition.bottom, 320);
    EXPECT_TRUE(IsIconic(top.WindowHandle));
    // The control reports the bounds it was given, not those of the icon.
    EXPECT_EQ(top.Width, 320);
}

TEST(FrameworkWinControl, NoEraseBackgroundLeavesThePixelsButAnswersOne) {
    HWND host = MakeHostWindow(0, 0, 100, 100);
    TWinControl control(nullptr);
    control.SetColor(0x0000FF);
    control.SetBounds(0, 0, 50, 50);
    control.SetParentWindow(host);
    hl::PumpUntilIdle();
    HDC dc = GetDC(control.WindowHandle);
    EXPECT_EQ(SendMessageW(control.WindowHandle, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    // A COLORREF keeps red in its low byte, so 0x0000FF is red.
    EXPECT_EQ(Pixel(&control, 10, 10), COLORREF(0x0000FF));
    RECT r{0, 0, 50, 50};
    // Black paint makes a second erase detectable, as it would turn the pixel red again.
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    control.NoEraseBackground = true;
    // The answer stays 1, which tells the system that the background has been dealt with.
    EXPECT_EQ(SendMessageW(control.WindowHandle, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    EXPECT_EQ(Pixel(&control, 10, 10), COLORREF(0));
    ReleaseDC(control.WindowHandle, dc);
    control.SetParentWindow(nullptr);
    DestroyWindow(host);
}

// A control whose window cannot be made.
class TFailing : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Doing nothing leaves the control without a handle, as a failed creation would.
    void CreateWindowHandle(const TCreateParams&) override {}
};

TEST(FrameworkWinControl, AFailedCreationBindsNoLaterWindowToTheControl) {
    HWND host = MakeHostWindow(0, 0, 100, 100);
    TFailing failing(nullptr);
    failing.SetParentWindow(host);
    EXPECT_FALSE(failing.HandleAllocated());
    // A window of the registered class made some other way is no control's.
    HWND stray = CreateWindowExW(0, u"TWinControl", u"", WS_CHILD, 0, 0, 5, 5, host, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    ASSERT_TRUE(stray);
    // If the failed control were still waiting for its window, this one would be bound to it.
    EXPECT_EQ(FindControl(stray), nullptr);
    EXPECT_FALSE(failing.HandleAllocated());
    DestroyWindow(stray);
    failing.SetParentWindow(nullptr);
    DestroyWindow(host);
}

TEST(FrameworkWinControl, AControlCanvasHoldsNoDeviceContextAcrossMessages) {
    struct TDrawing : TCustomControl {
        using TCustomControl::TCustomControl;
        // WM_USER serves as a probe: drawing makes the canvas take a device context, and the count
        // is read before the message ends.
        void WndProc(TMessage& m) override {
            if (m.Msg == WM_USER) {
                Canvas->FillRectWithColor(0x00FF00, RECT{0, 0, 5, 5});
                m.Result = HeldDeviceContextCount();
                return;
            }
            TCustomControl::WndProc(m);
        }
    };
    HWND host = MakeHostWindow(0, 0, 100, 100);
    TDrawing control(nullptr);
    control.SetBounds(0, 0, 20, 20);
    control.SetParentWindow(host);
    // One context is held inside the message and none once it has returned, while the drawn pixels
    // stay.
    EXPECT_EQ(SendMessageW(control.WindowHandle, WM_USER, 0, 0), 1);
    EXPECT_EQ(HeldDeviceContextCount(), 0);
    EXPECT_EQ(control.Canvas->DeviceContext, nullptr);
    EXPECT_EQ(Pixel(&control, 2, 2), COLORREF(0x00FF00));
    control.SetParentWindow(nullptr);
    DestroyWindow(host);
}

// ---------------------------------------------------------------- hints

class TCountingHint : public THintWindow {
public:
    using THintWindow::THintWindow;
    void Paint() override {
        // Counted before the real painting, so a test can tell whether a hint was drawn again.
        ++Paints;
        THintWindow::Paint();
    }
    int Paints = 0;
};

TEST(FrameworkHint, RectanglesMoveOntoTheMonitorAndTheSameHintIsNotShownAgain) {
    TCountingHint hint(nullptr);
    hint.SetColor(clInfoBk);
    // The rectangle ends at 1100, below the 1080 high screen, so the hint has to move up.
    hint.ActivateHint(RECT{100, 1070, 200, 1100}, "below");
    hl::PumpUntilIdle();
    EXPECT_EQ(hint.GetBoundsRect().bottom, 1080 - 2);
    // The hint is two pixels larger than the rectangle each way: 30 becomes 32 here, and the width
    // of 50 becomes 52 below.
    EXPECT_EQ(hint.Height, 32);
    hint.ActivateHint(RECT{-30, 10, 20, 30}, "left");
    hl::PumpUntilIdle();
    EXPECT_EQ(hint.Left, 0);
    EXPECT_EQ(hint.Width, 52);
    int paints = hint.Paints;
    EXPECT_GT(paints, 0);
    // Same rectangle and same text, so the hint must stay as it is without another paint.
    hint.ActivateHint(RECT{-30, 10, 20, 30}, "left");
    hl::PumpUntilIdle();
    EXPECT_EQ(hint.Paints, paints);
    // The hint lets the mouse through to whatever lies beneath it.
    EXPECT_EQ(hint.Perform(WM_NCHITTEST, 0, PointToLParam(5, 5)), HTTRANSPARENT);
    EXPECT_TRUE(hint.IsHintMsg(TMessage{WM_LBUTTONDOWN}));
    EXPECT_FALSE(hint.IsHintMsg(TMessage{WM_MOUSEMOVE}));
}

TEST(FrameworkHint, LongWordsAreBrokenAndAWideCharacterStandsAlone) {
    TCountingHint hint(nullptr);
    // Eighty letters without a space offer no place to wrap, so the word itself has to be broken
    // to fit.
    RECT r = hint.CalcHintRect(60, std::string(80, 'W'));
    EXPECT_LE(r.right, 60 + HintMargin());
    EXPECT_GT(r.bottom, 3 * HintMargin());
    // Every character wider than the line: each gets a line of its own.
    auto tenEach = [](std::u16string_view piece) { return int32_t(piece.size() * 10); };
    // No character fits into 5, yet each piece takes at least one; otherwise the breaking would
    // make no progress.
    EXPECT_EQ(BreakLongWords(u"abc", 5, tenEach), u"a b c ");
    // At 10 per character two fit into 25, so "abcde" splits into "ab", "cd" and "e", and the
    // existing space still separates "fg".
    EXPECT_EQ(BreakLongWords(u"abcde fg", 25, tenEach), u"ab cd e fg");
    r = hint.CalcHintRect(1, "WWW");
    EXPECT_GT(r.bottom, 0);
}

// ---------------------------------------------------------------- themes

TEST(FrameworkThemes, WithoutTheThemeLibraryEveryControlDrawsClassic) {
    // Cleared first, so the error read below can only come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("uxtheme.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(nullptr, "IsThemeActive"), nullptr);
    // Run with the library absent, this must leave themes off and every handle null instead of
    // failing.
    UpdateThemes();
    EXPECT_FALSE(ThemesActive);
    EXPECT_FALSE(ThemeServices().ThemesAvailable);
    EXPECT_EQ(ThemeServices().Theme(teButton), nullptr);
}

TEST(FrameworkThemes, ElementTables) {
    struct TCase {
        int32_t N;
        TThemedDetails Expected;
    };
    // Numbers run through consecutive groups: 1 to 5 belong to part 1, 6 to 13 to part 2, 14 to 21
    // to part 3, then 22 and 23 to part 4. The last figure counts from 1 within the group, so 13
    // gives 13 - 6 + 1 = 8. Zero gives part 0 with state 1, and 24, past the last group, comes
    // back unchanged with part 0.
    const TCase buttons[] = {{0, {0, 0, 1}},  {1, {0, 1, 1}},  {5, {0, 1, 5}},  {6, {0, 2, 1}},
                             {7, {0, 2, 2}},  {13, {0, 2, 8}}, {14, {0, 3, 1}}, {21, {0, 3, 8}},
                             {22, {0, 4, 1}}, {23, {0, 4, 2}}, {24, {0, 0, 24}}};
    for (const TCase& c : buttons) EXPECT_EQ(ButtonDetails(c.N), c.Expected) << c.N;
    EXPECT_EQ(ToolbarDetails(3), (TThemedDetails{2, 1, 3}));
    EXPECT_EQ(ToolbarDetails(0), (TThemedDetails{2, 0, 1}));
}

}  // namespace
}  // namespace vlx::testing
