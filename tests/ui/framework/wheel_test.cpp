// The wheel scrolls what lies under the cursor: a scroll bar without the
// focus, pages with Shift, nothing with Ctrl, notches of a distance, one
// screen per notch, and forwarding that never bounces back.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Turns a simulated wheel over a scroll bar while another control keeps the focus, and checks
// where the message ends up and how far it scrolls. The fixture fixes the system setting at three
// lines per notch, and TearDown restores it for later tests. TurnOver moves the cursor, turns the
// wheel and pumps messages, so the position can be read straight afterwards. A plain window
// procedure plays a window outside the framework that can throw the message back.
struct TWheelLog final : TObject {
    std::vector<std::string> Events;
    void Wheel(uint32_t shift, int32_t distance, int32_t direction, int32_t lines) {
        Events.push_back(std::to_string(shift) + " " + std::to_string(distance) + " " + std::to_string(direction) +
                         " " + std::to_string(lines));
    }
};

// A window procedure has no object to keep state in, so the counter and the target are globals
// that the test sets.
int foreignWheels = 0;
HWND bounceTo = nullptr;
LRESULT ForeignProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEWHEEL) {
        ++foreignWheels;
        // Sent, not posted, so it arrives while the first forwarding is still under way.
        if (bounceTo) SendMessageW(bounceTo, WM_MOUSEWHEEL, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Wheel : public ::testing::Test {
protected:
    void SetUp() override {
        // The user's setting is saved before SetLines replaces it.
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &savedLines, 0);
        SetLines(3);
        host = MakeHostWindow(100, 100, 400, 300);
        form = new TTestForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        scope.Host.Form = form;
        edit = new TFilled(nullptr);
        edit->SetBounds(10, 10, 100, 20);
        edit->SetTabStop(true);
        edit->SetParent(form);
        bar = new TScrollBarEx(nullptr);
        bar->Vertical = true;
        bar->SetBounds(300, 10, 17, 200);
        bar->SetParent(form);
        // A page of 100 in a range up to 1000 makes 1000 - 100 + 1 = 901 the highest position.
        bar->Max = 1000;
        bar->PageSize = 100;
        bar->SmallChange = 10;
        bar->LargeChange = 90;
        bar->UpdateLayout(0);
        form->SetParentWindow(host);
        hl::PumpUntilIdle();
        edit->SetFocus();
        hl::PumpUntilIdle();
        ASSERT_EQ(GetFocus(), edit->WindowHandle);
    }
    void TearDown() override {
        // A key left down would change how the wheel acts in the next test.
        for (int vk : {VK_SHIFT, VK_CONTROL})
            if (GetAsyncKeyState(vk) < 0) hl::Key(vk, false);
        SetLines(savedLines);
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    static void SetLines(UINT lines) { SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0); }
    // Turns the wheel over a control's client point (the focus stays).
    static void TurnOver(TControl* c, int delta) {
        // The point lies inside the bar, which is 17 wide and 200 high.
        const POINT p = c->ClientToScreen(POINT{5, 50});
        hl::MouseMove(p.x, p.y);
        hl::Wheel(delta);
        hl::PumpUntilIdle();
    }

    THostScope scope;
    UINT savedLines = 3;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TFilled* edit = nullptr;
    TScrollBarEx* bar = nullptr;
};

TEST_F(Wheel, NotchesOverAnUnfocusedScrollBarScrollIt) {
    struct Case {
        int delta;
        bool shift;
        int32_t expected;
    };
    // Three lines of 10 per notch; a page of 90 with Shift; 240 is two
    // notches, 60 is one; towards the user the bar goes down.
    for (const Case& c : {Case{-120, false, 30}, Case{-240, false, 60}, Case{-60, false, 30}, Case{120, false, -30},
                          Case{-120, true, 90}, Case{-360, true, 270}}) {
        // Starting at 300 leaves room both ways, so no case is cut off by an end of the range.
        bar->SetPosition(300);
        if (c.shift) hl::Key(VK_SHIFT, true);
        TurnOver(bar, c.delta);
        if (c.shift) hl::Key(VK_SHIFT, false);
        EXPECT_EQ(bar->Position, 300 + c.expected) << c.delta << " shift " << c.shift;
        EXPECT_EQ(GetFocus(), edit->WindowHandle);
    }
    // The end of the range holds.
    bar->SetPosition(880);
    // Five notches of 30 would lead to 1030, so the bar stops at 901.
    TurnOver(bar, -120 * 5);
    EXPECT_EQ(bar->Position, 901);
}

TEST_F(Wheel, CtrlScrollsNothingButTheControlsOwnWheelEventHearsIt) {
    bar->SetPosition(300);
    hl::Key(VK_CONTROL, true);
    TurnOver(bar, -120);
    EXPECT_EQ(bar->Position, 300);
    TWheelLog log;
    bar->OnWheel = {static_cast<TWheelEvent::TCode>(&TWheelLog::Wheel), &log};
    TurnOver(bar, -240);
    hl::Key(VK_CONTROL, false);
    // The fields are shift state, distance, direction and lines: 4 while Ctrl is held, 240 without
    // its sign, 1 for towards the user, and the 3 lines set by the fixture.
    EXPECT_EQ(log.Events, std::vector<std::string>{"4 240 1 3"});
    EXPECT_EQ(bar->Position, 300);
}

TEST_F(Wheel, AScreenPerNotchOrASmallPageMovesByTheLargeChange) {
    // This setting means a screen per notch, so the bar moves by LargeChange, from 300 to 390.
    SetLines(WHEEL_PAGESCROLL);
    bar->SetPosition(300);
    TurnOver(bar, -120);
    EXPECT_EQ(bar->Position, 390);
    SetLines(9);  // 9 × 10 reaches the large change of 90
    TurnOver(bar, 120);
    EXPECT_EQ(bar->Position, 300);
}

TEST_F(Wheel, AForeignWindowUnderTheCursorGetsTheMessageOnce) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ForeignProc;
    wc.lpszClassName = u"VlxWheelForeign";
    RegisterClassW(&wc);
    // The window lies clear of the 400 wide host, so the point 650, 150 is over it alone.
    HWND foreign = CreateWindowExW(0, u"VlxWheelForeign", u"", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    foreignWheels = 0;
    bounceTo = edit->WindowHandle;  // it sends the message back
    hl::MouseMove(650, 150);
    // The delta travels in the high word. Going through uint16_t first turns -120 into 0xFF88
    // without sign bits spilling further up.
    SendMessageW(edit->WindowHandle, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(-120)) << 16), PointToLParam(650, 150));
    // A second count would mean that the returned message had been forwarded again.
    EXPECT_EQ(foreignWheels, 1);
    EXPECT_FALSE(WheelForwarding);
    bounceTo = nullptr;
    // A window class can be unregistered only once its last window is gone.
    DestroyWindow(foreign);
    UnregisterClassW(u"VlxWheelForeign", nullptr);
}

}  // namespace
}  // namespace vlx::testing
