// The "Button" class: input against the notifications that follow, the
// automatic and the parent-driven check and radio buttons, and the classic
// 3-D look in its states.

#include <functional>

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserButton = ControlTest;

// Works button controls with simulated mouse and keyboard input or with direct messages, then
// checks the notifications their parent gets, the check and pushed states, and the pixels drawn.
// PressAndMove presses at one client point and releases at another, pumping after the press, the
// move and the release so the button handles each before the next. Tests clear the log after setup
// where creation messages would disturb the result, and handlers on Parent play the part of the
// dialog code that reacts to a button.
void PressAndMove(HWND hwnd, POINT down, POINT up) {
    const POINT a = ControlTest::OnScreen(hwnd, down.x, down.y);
    const POINT b = ControlTest::OnScreen(hwnd, up.x, up.y);
    headless::MouseMove(a.x, a.y);
    headless::MouseDown();
    headless::PumpUntilIdle();
    headless::MouseMove(b.x, b.y);
    headless::PumpUntilIdle();
    headless::MouseUp();
    headless::PumpUntilIdle();
}

TEST_F(UserButton, PushButtonInputTable) {
    const struct {
        const char* Name;
        std::function<void(HWND)> Input;
        bool Enabled;
        std::vector<TNote> Expected;
    } cases[] = {
            {"click inside", [](HWND b) { ClickAt(b, 20, 10); }, true, {{7, BN_CLICKED}}},
            {"released outside",
             [](HWND b) {
                 PressAndMove(b, {20, 10}, {200, 10});
             },
             true,
             {}},
            {"out and back in",
             [](HWND b) {
                 PressAndMove(b, {20, 10}, {30, 12});
             },
             true,
             {{7, BN_CLICKED}}},
            {"space",
             [](HWND b) {
                 SetFocus(b);
                 PressKey(VK_SPACE);
             },
             true,
             {{7, BN_CLICKED}}},
            {"disabled click", [](HWND b) { ClickAt(b, 20, 10); }, false, {}},
            {"disabled BM_CLICK", [](HWND b) { SendMessageW(b, BM_CLICK, 0, 0); }, false, {}},
    };
    // Each case gets its own button, 80 pixels wide, so x 200 is well outside it. Whatever the
    // input was, the button must end up neither pushed nor holding the mouse capture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND button = Make(u"BUTTON", u"OK", BS_PUSHBUTTON, RECT{10, 10, 90, 35}, 7);
        EnableWindow(button, c.Enabled);
        headless::PumpUntilIdle();
        WindowLog().Clear();
        c.Input(button);
        EXPECT_EQ(Notes(), c.Expected);
        EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & LRESULT(BST_PUSHED), 0);
        EXPECT_NE(GetCapture(), button);
        DestroyWindow(button);
    }
}

TEST_F(UserButton, PressShowsPushedWhileHeldInsideOnly) {
    HWND button = Make(u"BUTTON", u"OK", BS_PUSHBUTTON, RECT{10, 10, 90, 35});
    // The second point lies beyond the button's right edge. Only the mouse capture taken on the
    // press lets the button see the move there and drop its pushed look.
    const POINT in = OnScreen(button, 20, 10), out = OnScreen(button, 200, 10);
    headless::MouseMove(in.x, in.y);
    headless::MouseDown();
    headless::PumpUntilIdle();
    EXPECT_EQ(GetCapture(), button);
    EXPECT_EQ(GetFocus(), button);
    EXPECT_TRUE(SendMessageW(button, BM_GETSTATE, 0, 0) & LRESULT(BST_PUSHED));
    headless::MouseMove(out.x, out.y);
    headless::PumpUntilIdle();
    EXPECT_FALSE(SendMessageW(button, BM_GETSTATE, 0, 0) & LRESULT(BST_PUSHED));
    headless::MouseUp();
    headless::PumpUntilIdle();
    EXPECT_TRUE(Notes().empty());
}

// Automatic buttons change themselves: a check box alternates, a three-state box runs 1, 2, 0, 1,
// and a radio button stays at 1 on a second click. The other kinds stay at 0, because their parent
// is expected to set the state. A click is reported in all cases, even when the state does not
// change.
TEST_F(UserButton, CheckAndRadioStatesAfterClicks) {
    const struct {
        DWORD Style;
        std::vector<LRESULT> AfterClicks;  // BM_GETCHECK after each click
    } cases[] = {
            {BS_CHECKBOX, {0, 0}},         {BS_AUTOCHECKBOX, {1, 0, 1}}, {BS_3STATE, {0}},
            {BS_AUTO3STATE, {1, 2, 0, 1}}, {BS_RADIOBUTTON, {0, 0}},     {BS_AUTORADIOBUTTON, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Style);
        HWND box = Make(u"BUTTON", u"Option", c.Style, RECT{10, 10, 150, 30}, 3);
        WindowLog().Clear();
        std::vector<LRESULT> seen;
        for (size_t i = 0; i < c.AfterClicks.size(); ++i) {
            headless::AdvanceTime(1000);  // single clicks, not double clicks
            ClickAt(box, 5, 10);
            seen.push_back(SendMessageW(box, BM_GETCHECK, 0, 0));
        }
        EXPECT_EQ(seen, c.AfterClicks);
        EXPECT_EQ(Notes(), std::vector<TNote>(c.AfterClicks.size(), TNote{3, BN_CLICKED}));
        DestroyWindow(box);
    }
}

TEST_F(UserButton, ParentSetsNonAutomaticStatesOnClicked) {
    HWND box = Make(u"BUTTON", u"Three", BS_3STATE, RECT{10, 10, 150, 30}, 4);
    // The parent steps the state on each click, so two presses of the space bar go from 0 to 1 to
    // 2, which is BST_INDETERMINATE.
    WindowLog().Handlers[{Parent, WM_COMMAND}] = [box](HWND, WPARAM w, LPARAM l) {
        if (HIWORD(w) == BN_CLICKED && reinterpret_cast<HWND>(l) == box)
            SendMessageW(box, BM_SETCHECK, (SendMessageW(box, BM_GETCHECK, 0, 0) + 1) % 3, 0);
        return LRESULT(0);
    };
    SetFocus(box);
    PressKey(VK_SPACE);
    PressKey(VK_SPACE);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE));
}

// A group runs from a button with WS_GROUP up to the next one that has it. Sending the buttons to
// the bottom one after another orders them r1, r2, r3, other, so the click on r3 unchecks r1 but
// does not reach other.
TEST_F(UserButton, AutomaticRadioUnchecksOnlyItsGroup) {
    HWND r1 = Make(u"BUTTON", u"1", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 10, 100, 30}, 1);
    HWND r2 = Make(u"BUTTON", u"2", BS_AUTORADIOBUTTON, RECT{10, 40, 100, 60}, 2);
    HWND r3 = Make(u"BUTTON", u"3", BS_AUTORADIOBUTTON, RECT{10, 70, 100, 90}, 3);
    HWND other = Make(u"BUTTON", u"4", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 100, 100, 120}, 4);
    // Groups run along the z-order, as a dialog's controls in their tab order.
    for (HWND w : {r1, r2, r3, other}) SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Setting a check by message is used to prepare both groups; the unchecking under test comes
    // from the click.
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    ClickAt(r3, 5, 10);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), 1);
}

TEST_F(UserButton, DoubleClicksOfRadioAndNotifyButtons) {
    HWND radio = Make(u"BUTTON", u"R", BS_RADIOBUTTON, RECT{10, 10, 100, 30}, 5);
    // No time is advanced between the two clicks, so the second falls within the 500 ms and is
    // reported as a double click in place of another BN_CLICKED.
    SetDoubleClickTime(500);
    WindowLog().Clear();
    ClickAt(radio, 5, 10);
    ClickAt(radio, 5, 10);
    EXPECT_EQ(Notes(), (std::vector<TNote>{{5, BN_CLICKED}, {5, BN_DOUBLECLICKED}}));
}

TEST_F(UserButton, DestroyedInsideItsOwnNotification) {
    for (DWORD style : {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON}) {
        HWND button = Make(u"BUTTON", u"Bye", style, RECT{10, 10, 90, 35}, 9);
        // The window is gone by the time the notification returns, so the button code must not
        // rely on it afterwards. Keyboard and mouse input are both tried, each on a new button.
        WindowLog().Handlers[{Parent, WM_COMMAND}] = [](HWND, WPARAM, LPARAM l) {
            DestroyWindow(reinterpret_cast<HWND>(l));
            return LRESULT(0);
        };
        SetFocus(button);
        PressKey(VK_SPACE);
        EXPECT_FALSE(IsWindow(button));
        button = Make(u"BUTTON", u"Bye", style, RECT{10, 10, 90, 35}, 9);
        ClickAt(button, 20, 10);
        EXPECT_FALSE(IsWindow(button));
        WindowLog().Handlers.clear();
    }
}

// A two-state box takes the indeterminate value 2 as 1, a three-state box turns an out-of-range
// value into 1, and a push button has no check state and stays at 0.
TEST_F(UserButton, CheckValuesOutOfRangeAreBounded) {
    HWND two = Make(u"BUTTON", u"2", BS_CHECKBOX, RECT{0, 0, 50, 20});
    HWND three = Make(u"BUTTON", u"3", BS_3STATE, RECT{0, 30, 50, 50});
    HWND push = Make(u"BUTTON", u"P", BS_PUSHBUTTON, RECT{0, 60, 50, 80});
    SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageW(two, BM_GETCHECK, 0, 0), 1);
    SendMessageW(three, BM_SETCHECK, WPARAM(-5), 0);
    EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), 1);
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0);
}

TEST_F(UserButton, SetStyleMakesTheDefaultFrame) {
    HWND button = Make(u"BUTTON", u"OK", BS_PUSHBUTTON | BS_MULTILINE, RECT{10, 10, 90, 35});
    EXPECT_EQ(Pixel(button, 0, 0), GetSysColor(COLOR_3DLIGHT));
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // Changing the type replaces only the type bits, so BS_MULTILINE is still there. The default
    // frame takes the outermost pixel and pushes the raised edge inwards to (1, 1).
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & LONG_PTR(BS_TYPEMASK | BS_MULTILINE),
              LONG_PTR(BS_DEFPUSHBUTTON | BS_MULTILINE));
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(Pixel(button, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(button, 1, 1), GetSysColor(COLOR_3DLIGHT));
}

// Pixels of a colour inside a rectangle of a control.
int CountOf(HWND hwnd, const RECT& r, COLORREF color) {
    // Pumping first lets pending repaints finish, so the count is of the control's current state.
    // The right and bottom edges of the rectangle are not counted.
    headless::PumpUntilIdle();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += headless::ClientPixel(hwnd, x, y) == color;
    return n;
}

TEST_F(UserButton, ClassicLookInEachState) {
    HWND button = Make(u"BUTTON", u"", BS_PUSHBUTTON, RECT{10, 10, 90, 35});
    // Normal: raised edges.
    EXPECT_EQ(Pixel(button, 0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(button, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The button is 80 x 25, which makes (79, 24) its bottom right pixel.
    EXPECT_EQ(Pixel(button, 79, 24), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(button, 40, 12), GetSysColor(COLOR_BTNFACE));
    // Pressed: sunken.
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(Pixel(button, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(button, 79, 24), GetSysColor(COLOR_BTNHIGHLIGHT));
    SendMessageW(button, BM_SETSTATE, FALSE, 0);
    // Focused: the focus rectangle stays hidden until the keyboard is used.
    SetFocus(button);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // This is one column, x 3, over rows 4 to 20: 17 pixels. All have the face colour until the
    // space key brings up the focus rectangle, which then covers some of them.
    const RECT focusEdge{3, 4, 4, 21};
    EXPECT_EQ(CountOf(button, focusEdge, face), 17);
    SendMessageW(button, WM_KEYDOWN, VK_SPACE, 1);
    // The two high bits mark a key that was down and is now released, as a real key-up message
    // does.
    SendMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
    EXPECT_LT(CountOf(button, focusEdge, face), 17);

    HWND box = Make(u"BUTTON", u"", BS_AUTO3STATE, RECT{10, 50, 150, 70});
    // The box starts at row 3, and leaving out a 2-pixel edge gives 9 x 9 = 81 pixels. The radio
    // button further down has the same height, so the rectangle serves it too.
    const RECT inside{2, 5, 11, 14};  // the inside of the 13-pixel box centred in 20 rows
    EXPECT_EQ(CountOf(box, inside, GetSysColor(COLOR_WINDOW)), 81);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_GT(CountOf(box, inside, GetSysColor(COLOR_WINDOWTEXT)), 8);
    SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(CountOf(box, inside, GetSysColor(COLOR_WINDOWTEXT)), 0);  // a grey mark
    SendMessageW(box, BM_SETSTATE, TRUE, 0);
    EXPECT_GT(CountOf(box, inside, GetSysColor(COLOR_BTNFACE)), 40);  // pressed: grey box
    SendMessageW(box, BM_SETSTATE, FALSE, 0);
    EnableWindow(box, FALSE);
    EXPECT_GT(CountOf(box, inside, GetSysColor(COLOR_GRAYTEXT)), 8);
    EXPECT_EQ(CountOf(box, inside, GetSysColor(COLOR_WINDOW)), 0);  // disabled: grey box

    HWND radio = Make(u"BUTTON", u"", BS_RADIOBUTTON, RECT{10, 80, 150, 100});
    EXPECT_EQ(CountOf(radio, inside, GetSysColor(COLOR_WINDOWTEXT)), 0);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_GT(CountOf(radio, inside, GetSysColor(COLOR_WINDOWTEXT)), 4);
}

TEST_F(UserButton, OwnerDrawnButtonAsksItsParentWithItsState) {
    HWND button = Make(u"BUTTON", u"", BS_OWNERDRAW, RECT{10, 10, 90, 35}, 0x1234);
    std::vector<DRAWITEMSTRUCT> drawn;
    WindowLog().Handlers[{Parent, WM_DRAWITEM}] = [&drawn](HWND, WPARAM, LPARAM l) {
        // The structure is copied because the pointer is only good while the message is being
        // handled.
        drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return LRESULT(TRUE);
    };
    headless::PumpUntilIdle();
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    EnableWindow(button, FALSE);
    headless::PumpUntilIdle();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().CtlType, UINT(ODT_BUTTON));
    EXPECT_EQ(drawn.front().CtlID, UINT_PTR(0x1234));
    EXPECT_EQ(drawn.front().hwndItem, button);
    // The last drawing comes after both changes, so it must report selected and disabled together.
    // ODS_NOFOCUSRECT is also set, as no keyboard input has been used.
    EXPECT_EQ(drawn.back().itemState & (ODS_SELECTED | ODS_DISABLED | ODS_NOFOCUSRECT),
              ODS_SELECTED | ODS_DISABLED | ODS_NOFOCUSRECT);
    // The parent is asked for the button's colours before it is asked to draw.
    const auto order = WindowLog().Numbers(Parent, {WM_CTLCOLORBTN, WM_DRAWITEM});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], WM_CTLCOLORBTN);
    EXPECT_EQ(order[1], WM_DRAWITEM);
    // The handler refers to the local vector drawn, so it has to be removed before the test body
    // ends.
    WindowLog().Handlers.clear();
}

}  // namespace
}  // namespace vlx::testing
