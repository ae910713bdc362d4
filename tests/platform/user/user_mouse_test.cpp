// Mouse input on the headless display: hit testing and WM_SETCURSOR, client
// and frame messages, double clicks, capture, the Esc hot key of a capture,
// disabled windows, the wheel, pointer confinement, leave tracking and drag
// detection.

#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;

// Drives simulated mouse and keyboard input into recording windows and checks what each window
// received. The tests share the headless pointer, clock, key states, capture and the window log,
// so SetUp starts from an empty log and TearDown undoes what a test left behind. Most tests create
// windows, clear the log, send input through the headless calls and compare the recorded messages;
// clearing matters because creation and activation leave messages too. A few queue raw input first
// and pump afterwards, to check the moment at which input is routed.
class UserMouse : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigning a new log also drops the handlers a test installed; Clear() empties the
        // messages but keeps the handlers.
        WindowLog() = TWindowLog{};
        // 0 selects the default double-click time of 500 ms.
        SetDoubleClickTime(0);
    }
    // The order matters: held buttons go up first, then capture and clipping end, then the windows
    // go. The pump delivers what is still queued before the log and its handlers are dropped.
    void TearDown() override {
        for (int b = 0; b < 3; ++b)
            if (GetKeyState(b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON) < 0) headless::MouseUp(b);
        ReleaseCapture();
        ClipCursor(nullptr);
        for (HWND w : Made)
            if (IsWindow(w)) DestroyWindow(w);
        headless::PumpUntilIdle();
        WindowLog() = TWindowLog{};
    }
    // By default the window is a bare popup without a frame, so its client area starts at the
    // corner of the rectangle: screen (150, 150) in a window at (100, 100) is client (50, 50). It
    // is remembered for TearDown.
    HWND Top(const RECT& r, UINT classStyle = 0, DWORD style = WS_POPUP | WS_VISIBLE) {
        Made.push_back(MakeTopLevel(r, style, 0, classStyle));
        return Made.back();
    }
    // Button messages (client and frame) that reached a window.
    static std::vector<UINT> Buttons(HWND hwnd) {
        std::vector<UINT> out;
        // The button messages form one run right after the move message, in the client and in the
        // frame range. The bounds leave out the moves and the wheel, so callers can compare the
        // whole list.
        for (const auto& m : WindowLog().Of(hwnd))
            if ((m.Msg > WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK) ||
                (m.Msg > WM_NCMOUSEMOVE && m.Msg <= WM_NCMBUTTONDBLCLK))
                out.push_back(m.Msg);
        return out;
    }
    std::vector<HWND> Made;
};

TEST_F(UserMouse, DoubleClickNeedsTheClassStyleTheSameButtonAndTimeAndPlace) {
    struct TCase {
        UINT ClassStyle;
        int Button;
        uint64_t Delay;
        int Dx;
        UINT Second;
    };
    // The tolerance is half of the 4 pixel wide double-click rectangle: a shift of 2 still pairs,
    // 3 does not. A delay of 600 ms is past the default time. Without CS_DBLCLKS even a quick
    // second press in place stays a plain down.
    const TCase cases[] = {
            {CS_DBLCLKS, 0, 100, 0, WM_LBUTTONDBLCLK},
            {CS_DBLCLKS, 1, 100, 0, WM_RBUTTONDBLCLK},
            {CS_DBLCLKS, 2, 100, 2, WM_MBUTTONDBLCLK},
            {CS_DBLCLKS, 0, 100, 3, WM_LBUTTONDOWN},
            {CS_DBLCLKS, 0, 600, 0, WM_LBUTTONDOWN},
            {0, 0, 100, 0, WM_LBUTTONDOWN},
            {0, 1, 10, 0, WM_RBUTTONDOWN},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "style " << c.ClassStyle << " button " << c.Button << " delay " << c.Delay << " dx " << c.Dx);
        HWND hwnd = Top(RECT{100, 100, 300, 200}, c.ClassStyle);
        // Lets the double-click time run out, so the last press of the previous case cannot pair
        // with the first one here.
        headless::AdvanceTime(1000);
        WindowLog().Clear();
        headless::Click(150, 150, c.Button);
        headless::AdvanceTime(c.Delay);
        headless::Click(150 + c.Dx, 150, c.Button);
        const UINT down = c.Button == 0 ? WM_LBUTTONDOWN : c.Button == 1 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        // In each button's group the up message is the down message plus one, which is how one
        // expression covers all three buttons.
        EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{down, down + 1, c.Second, down + 1}));
        // The next case opens its window at the same place, so this one must not stay there to
        // take the clicks.
        DestroyWindow(hwnd);
    }
}

TEST_F(UserMouse, ThirdClickIsAPlainDownAndAnotherButtonBreaksThePair) {
    HWND hwnd = Top(RECT{0, 0, 100, 100}, CS_DBLCLKS);
    WindowLog().Clear();
    // No time passes between the four clicks. A double click uses up its pair, so the third press
    // starts a new one and the fourth completes it.
    for (int i = 0; i < 4; ++i) headless::Click(10, 10);
    EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                                WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    WindowLog().Clear();
    headless::AdvanceTime(1000);
    headless::Click(10, 10);
    // The right click comes at the same place and time, so only the change of button can keep the
    // third click from being a double one.
    headless::Click(10, 10, 1);
    headless::Click(10, 10);
    EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                                WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(UserMouse, ClientMessagesCarryClientPointAndKeyFlagsAfterSetCursor) {
    HWND top = Top(RECT{100, 100, 400, 300});
    // The child's client area starts at screen (150, 140), so the pointer at (160, 150) is (10,
    // 10) for the child and (60, 50) for the parent.
    HWND child = MakeChild(top, RECT{50, 40, 150, 140});
    WindowLog().Clear();
    headless::MouseMove(160, 150);
    headless::Key(VK_SHIFT, true);
    headless::MouseDown();
    headless::Key(VK_SHIFT, false);
    headless::MouseUp();
    // Each of the three mouse events gives a pair: WM_SETCURSOR first, then the message itself.
    const auto seen = WindowLog().Of(child, {WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].Msg, UINT(WM_SETCURSOR));
    EXPECT_EQ(seen[0].WParam, reinterpret_cast<WPARAM>(child));
    // The low word is the hit code, the high word the mouse message that caused the question.
    EXPECT_EQ(seen[0].LParam, MAKELPARAM(int(HTCLIENT), int(WM_MOUSEMOVE)));
    EXPECT_EQ(seen[1].Msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(seen[1].LParam, MAKELPARAM(10, 10));
    EXPECT_EQ(seen[2].LParam, MAKELPARAM(int(HTCLIENT), int(WM_LBUTTONDOWN)));
    EXPECT_EQ(seen[3].Msg, UINT(WM_LBUTTONDOWN));
    // The flags of a press include the button just pressed. On the release both Shift and the
    // button are already up, so 0 is expected there.
    EXPECT_EQ(seen[3].WParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(seen[5].Msg, UINT(WM_LBUTTONUP));
    EXPECT_EQ(seen[5].WParam, WPARAM(0));
    // The parent hears WM_SETCURSOR through the child's default handling and
    // WM_PARENTNOTIFY of the press (in its own client coordinates), but no mouse message.
    EXPECT_TRUE(WindowLog().Of(top, {WM_MOUSEMOVE, WM_LBUTTONDOWN}).empty());
    EXPECT_FALSE(WindowLog().Of(top, {WM_SETCURSOR}).empty());
    const auto notify = WindowLog().Of(top, {WM_PARENTNOTIFY});
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].WParam, WPARAM(WM_LBUTTONDOWN));
    EXPECT_EQ(notify[0].LParam, MAKELPARAM(60, 50));
}

TEST_F(UserMouse, FrameHitsGiveNonClientMessagesWithScreenPointAndAlwaysDoubleClick) {
    HWND hwnd = Top(RECT{100, 100, 300, 300});
    auto& log = WindowLog();
    // Makes the top 20 rows a caption, although the popup has no frame of its own.
    log.Handlers[{hwnd, WM_NCHITTEST}] = [](HWND, WPARAM, LPARAM lp) -> LRESULT {
        return GET_Y_LPARAM(lp) < 120 ? HTCAPTION : HTCLIENT;
    };
    // The frame presses are answered here because the default handling of a caption press would
    // start a modal move loop.
    for (UINT m : {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK})
        log.Handlers[{hwnd, m}] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
    log.Clear();
    headless::Click(150, 110);
    headless::Click(150, 110);
    // The class lacks CS_DBLCLKS, yet the second press is a double click: frame messages do not
    // depend on that style.
    EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP}));
    const auto down = log.Of(hwnd, {WM_NCLBUTTONDOWN});
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].WParam, WPARAM(HTCAPTION));
    // Frame messages carry the screen point; in client coordinates it would be (50, 10).
    EXPECT_EQ(down[0].LParam, MAKELPARAM(150, 110));
    // A click in the client area next is no double click of the frame's.
    log.Clear();
    headless::Click(150, 150);
    EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(UserMouse, CaptureKeepsMouseMessagesUntilReleased) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND b = Top(RECT{200, 0, 300, 100});
    headless::MouseMove(50, 50);
    // SetCapture returns the previous holder, and there was none.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    WindowLog().Clear();
    headless::MouseMove(250, 40);
    headless::Click(260, 40);
    EXPECT_TRUE(WindowLog().Of(b).empty());
    const auto moves = WindowLog().Of(a, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETCURSOR});
    // The first move, then move, down and up of the click. No WM_SETCURSOR is among them: it is
    // not sent while a window holds the capture.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].Msg, UINT(WM_MOUSEMOVE));
    // The capturing window sits at the screen origin, so its client point equals the screen point,
    // even far outside the window.
    EXPECT_EQ(moves[0].LParam, MAKELPARAM(250, 40));
    EXPECT_EQ(moves[2].Msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(moves[2].LParam, MAKELPARAM(260, 40));

    // Moving the capture tells the window losing it who has it now; the
    // release tells the last holder with no successor.
    WindowLog().Clear();
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_TRUE(ReleaseCapture());
    // A null window asks for the messages of all windows, in the order they came.
    const auto changed = WindowLog().Of(nullptr, {WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].Hwnd, a);
    EXPECT_EQ(changed[0].LParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(changed[1].Hwnd, b);
    EXPECT_EQ(changed[1].LParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    WindowLog().Clear();
    headless::MouseMove(50, 60);
    // With the capture gone hit testing decides again, and WM_SETCURSOR is back in front of the
    // move.
    EXPECT_EQ(WindowLog().Numbers(a, {WM_SETCURSOR, WM_MOUSEMOVE}), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
}

TEST_F(UserMouse, EscDuringCaptureArrivesAsTheRegisteredHotKey) {
    HWND hwnd = Top(RECT{0, 0, 100, 100});
    SetFocus(hwnd);
    SetCapture(hwnd);
    ASSERT_TRUE(RegisterHotKey(hwnd, 50, 0, VK_ESCAPE));
    WindowLog().Clear();
    headless::Key(VK_ESCAPE, true);
    headless::Key(VK_ESCAPE, false);
    const auto hot = WindowLog().Of(hwnd, {WM_HOTKEY, WM_KEYDOWN});
    // The hot key swallows the press: the focus window gets WM_HOTKEY and no WM_KEYDOWN.
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0].Msg, UINT(WM_HOTKEY));
    EXPECT_EQ(hot[0].WParam, WPARAM(50));
    // The low word holds the modifiers, none here, and the high word the virtual key.
    EXPECT_EQ(hot[0].LParam, MAKELPARAM(0, VK_ESCAPE));

    // Once the capture ends and the hot key is dropped, Esc is a key again.
    ReleaseCapture();
    ASSERT_TRUE(UnregisterHotKey(hwnd, 50));
    WindowLog().Clear();
    headless::Key(VK_ESCAPE, true);
    headless::Key(VK_ESCAPE, false);
    EXPECT_EQ(WindowLog().Numbers(hwnd, {WM_HOTKEY, WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

// A held key repeats its key-down: a hot key registered with MOD_NOREPEAT
// fires once per press, one without it on every repeat; neither lets the
// key through as a key message.
TEST_F(UserMouse, HeldHotKeyRepeatsOnlyWithoutNoRepeat) {
    HWND hwnd = Top(RECT{0, 0, 100, 100});
    SetFocus(hwnd);
    ASSERT_TRUE(RegisterHotKey(hwnd, 7, MOD_NOREPEAT, VK_ESCAPE));
    ASSERT_TRUE(RegisterHotKey(hwnd, 8, 0, VK_SPACE));
    WindowLog().Clear();
    for (int vk : {VK_ESCAPE, VK_SPACE}) {
        // Key-downs without a release between them are what a held key produces.
        headless::Key(vk, true);
        headless::Key(vk, true);  // auto-repeat
        headless::Key(vk, true);
        headless::Key(vk, false);
    }
    std::vector<WPARAM> ids;
    for (const auto& m : WindowLog().Of(hwnd, {WM_HOTKEY})) ids.push_back(m.WParam);
    // Esc has the no-repeat flag and fires once; Space fires for the press and for both repeats.
    EXPECT_EQ(ids, (std::vector<WPARAM>{7, 8, 8, 8}));
    EXPECT_TRUE(WindowLog().Of(hwnd, {WM_KEYDOWN}).empty());
    UnregisterHotKey(hwnd, 7);
    UnregisterHotKey(hwnd, 8);
}

TEST_F(UserMouse, WindowDestroyedWhileHoldingTheCaptureLosesItFirst) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND b = Top(RECT{200, 0, 300, 100});
    HWND child = MakeChild(a, RECT{10, 10, 50, 50});
    SetCapture(child);
    WindowLog().Clear();
    // The capture is held by the child, so tearing down its parent has to reach it as well.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
    // The loss is reported before WM_DESTROY, while the child can still react to it.
    EXPECT_EQ(WindowLog().Numbers(child, {WM_CAPTURECHANGED, WM_DESTROY}),
              (std::vector<UINT>{WM_CAPTURECHANGED, WM_DESTROY}));
    // A leftover capture would keep this move from the other window.
    headless::MouseMove(250, 50);
    EXPECT_FALSE(WindowLog().Of(b, {WM_MOUSEMOVE}).empty());
}

TEST_F(UserMouse, WindowDestroyingItselfInItsOwnMouseHandlersLeavesInputWorking) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND b = Top(RECT{200, 0, 300, 100});
    auto& log = WindowLog();
    // Takes the capture on the press and destroys itself when it loses it.
    log.Handlers[{a, WM_LBUTTONDOWN}] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        SetCapture(hwnd);
        return 0;
    };
    // Runs nested: the release handler below calls ReleaseCapture, which sends this message, so
    // the window is gone before its own button-up handler returns.
    log.Handlers[{a, WM_CAPTURECHANGED}] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        DestroyWindow(hwnd);
        return 0;
    };
    log.Handlers[{a, WM_LBUTTONUP}] = [](HWND, WPARAM, LPARAM) -> LRESULT {
        ReleaseCapture();
        return 0;
    };
    headless::Click(50, 50);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(GetCapture(), nullptr);
    log.Clear();
    headless::Click(250, 50);
    // The next click must reach the other window as a plain pair, with no capture or button state
    // left over.
    EXPECT_EQ(Buttons(b), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // Destroyed straight inside the button-down handler, holding the capture.
    HWND c = Top(RECT{0, 0, 100, 100});
    // Here the window dies during the press, so the release half of the click arrives when its
    // target no longer exists.
    log.Handlers[{c, WM_LBUTTONDOWN}] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        SetCapture(hwnd);
        DestroyWindow(hwnd);
        return 0;
    };
    headless::Click(50, 50);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserMouse, QueuedInputIsRoutedWhenTakenSoACaptureTakenOnThePressGetsWhatFollows) {
    HWND hwnd = Top(RECT{0, 0, 100, 100});
    headless::MouseMove(50, 50);
    auto& log = WindowLog();
    log.Handlers[{hwnd, WM_LBUTTONDOWN}] = [](HWND h, WPARAM, LPARAM) -> LRESULT {
        SetCapture(h);
        return 0;
    };
    log.Handlers[{hwnd, WM_LBUTTONUP}] = [](HWND, WPARAM, LPARAM) -> LRESULT {
        ReleaseCapture();
        return 0;
    };
    log.Clear();
    // The whole drag arrives before the program takes the press; the
    // release lands outside every window.
    using platform::user::InjectMouse;
    using TKind = platform::user::TMouseInput::TKind;
    // InjectMouse only queues. Had the targets been chosen at this point, the move and the release
    // at (400, 300) would miss the window, which ends at 100; chosen when each event is taken,
    // they find the capture set by the press.
    InjectMouse({TKind::ButtonDown, 0, POINT{50, 50}, 0});
    InjectMouse({TKind::Move, 0, POINT{400, 300}, 0});
    InjectMouse({TKind::ButtonUp, 0, POINT{400, 300}, 0});
    headless::PumpUntilIdle();
    const auto seen = log.Of(hwnd, {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].Msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(seen[1].LParam, MAKELPARAM(400, 300));
    EXPECT_EQ(seen[2].Msg, UINT(WM_LBUTTONUP));
    EXPECT_EQ(GetCapture(), nullptr);
    // The key state must show the button as up, although the release happened outside the window.
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(UserMouse, AModalLoopRunByAnActivationHandlerTakesTheInputThatFollows) {
    HWND a = Top(RECT{0, 0, 100, 100});
    Top(RECT{200, 0, 300, 100});
    // Activated by the click, the window asks something and waits for Esc.
    static bool sawEsc;
    // A static keeps its value when the tests are repeated in one process, so it is reset for each
    // run.
    sawEsc = false;
    WindowLog().Handlers[{a, WM_ACTIVATE}] = [](HWND hwnd, WPARAM wp, LPARAM lp) -> LRESULT {
        // The message also comes when the window is deactivated; only the activation may wait for
        // Esc.
        if (LOWORD(wp) == WA_INACTIVE) return DefWindowProcW(hwnd, WM_ACTIVATE, wp, lp);
        MSG m;
        // The loop ends at Esc or when GetMessageW returns 0 for WM_QUIT. Messages are taken but
        // not dispatched, so what it removes does not reach a window procedure.
        while (!sawEsc && GetMessageW(&m, nullptr, 0, 0))
            sawEsc = m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE);
        return DefWindowProcW(hwnd, WM_ACTIVATE, wp, lp);
    };
    headless::MouseMove(50, 50);
    WindowLog().Clear();
    // A move waits to be taken, so the rest queues behind it.
    using TKind = platform::user::TMouseInput::TKind;
    platform::user::InjectMouse({TKind::Move, 0, POINT{51, 50}, 0});
    // This press activates the first window, because the one created later is in front. The
    // handler's loop therefore runs before the press itself is delivered and has to find Esc in
    // the queue.
    platform::user::InjectMouse({TKind::ButtonDown, 0, POINT{51, 50}, 0});
    platform::user::InjectKey({VK_ESCAPE, 0, true, false});
    platform::user::InjectKey({VK_ESCAPE, 0, false, false});
    platform::user::InjectMouse({TKind::ButtonUp, 0, POINT{51, 50}, 0});
    headless::PumpUntilIdle();
    EXPECT_TRUE(sawEsc);
    EXPECT_EQ(GetActiveWindow(), a);
    // The press is delivered once the handler returns, and the release, queued behind Esc, still
    // follows it.
    EXPECT_EQ(Buttons(a), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(UserMouse, DisabledWindowsGetNoMouseInput) {
    HWND top = Top(RECT{0, 0, 200, 200});
    HWND child = MakeChild(top, RECT{10, 10, 60, 60});
    EnableWindow(child, FALSE);
    WindowLog().Clear();
    // The point is over the disabled child, so the click falls through to the enabled parent.
    headless::Click(20, 20);
    EXPECT_TRUE(Buttons(child).empty());
    EXPECT_EQ(Buttons(top), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // A disabled top-level window: only WM_SETCURSOR with HTERROR.
    EnableWindow(top, FALSE);
    WindowLog().Clear();
    headless::Click(100, 100);
    headless::Wheel(WHEEL_DELTA);
    EXPECT_TRUE(Buttons(top).empty());
    EXPECT_TRUE(WindowLog().Of(top, {WM_MOUSEMOVE, WM_MOUSEWHEEL}).empty());
    const auto cursor = WindowLog().Of(top, {WM_SETCURSOR});
    ASSERT_FALSE(cursor.empty());
    // HTERROR is negative, so both sides go through SHORT; the bare low word would compare as a
    // large positive number.
    EXPECT_EQ(SHORT(LOWORD(cursor.back().LParam)), SHORT(HTERROR));
}

TEST_F(UserMouse, ClickOnAWindowDisabledByItsModalPopupActivatesThePopup) {
    HWND owner = Top(RECT{0, 0, 300, 300});
    // Created directly because Top() has no way to pass an owner. For a popup the parent argument
    // names the owner, which ties the dialog to it for GetLastActivePopup.
    HWND dialog = CreateWindowExW(0, RecordingClass(), u"Dialog", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, owner,
                                  nullptr, nullptr, nullptr);
    Made.push_back(dialog);
    ASSERT_EQ(GetActiveWindow(), dialog);
    // A modal dialog disables its owner in this way.
    EnableWindow(owner, FALSE);
    Top(RECT{400, 0, 500, 100});  // another window comes forward
    ASSERT_NE(GetActiveWindow(), dialog);
    EXPECT_EQ(GetLastActivePopup(owner), dialog);
    WindowLog().Clear();
    // The point lies on the owner but outside the dialog, which ends at (150, 150). The click
    // brings the dialog forward and is not delivered to the owner.
    headless::Click(250, 250);
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_TRUE(Buttons(owner).empty());
}

TEST_F(UserMouse, WheelGoesToTheFocusWindowWithDeltaFlagsAndScreenPoint) {
    HWND top = Top(RECT{0, 0, 200, 200});
    HWND child = MakeChild(top, RECT{10, 10, 60, 60});
    SetFocus(child);
    headless::MouseMove(150, 150);  // over the parent: the wheel still goes to the focus
    WindowLog().Clear();
    headless::Wheel(-WHEEL_DELTA);
    headless::Key(VK_CONTROL, true);
    // The second argument asks for the horizontal wheel.
    headless::Wheel(2 * WHEEL_DELTA, true);
    headless::Key(VK_CONTROL, false);
    const auto wheel = WindowLog().Of(child, {WM_MOUSEWHEEL, WM_MOUSEHWHEEL});
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].Msg, UINT(WM_MOUSEWHEEL));
    // The delta is the signed high word of wParam and the key flags are the low word, so a
    // negative delta must not disturb the flags.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].WParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel[0].WParam), 0);
    // Wheel messages carry the screen point; the child's client point would be (140, 140).
    EXPECT_EQ(wheel[0].LParam, MAKELPARAM(150, 150));
    EXPECT_EQ(wheel[1].Msg, UINT(WM_MOUSEHWHEEL));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].WParam), 2 * WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel[1].WParam), MK_CONTROL);
}

TEST_F(UserMouse, SwappedButtonsTurnTheLeftButtonIntoTheRightOne) {
    HWND hwnd = Top(RECT{0, 0, 100, 100});
    // The result is the previous setting, so FALSE here also shows that the buttons were not
    // swapped before.
    EXPECT_FALSE(SwapMouseButton(TRUE));
    WindowLog().Clear();
    headless::MouseMove(10, 10);
    headless::MouseDown(0);
    // GetKeyState follows the swapped meaning of the button, whereas GetAsyncKeyState below
    // reports the physical one.
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);  // the physical button
    headless::MouseUp(0);
    // Swapped back only after the release, so press and release are translated alike.
    EXPECT_TRUE(SwapMouseButton(FALSE));
    EXPECT_EQ(Buttons(hwnd), (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST_F(UserMouse, ClipCursorConfinesThePointer) {
    HWND hwnd = Top(RECT{0, 0, 200, 200});
    RECT clip{10, 20, 110, 120};
    ClipCursor(&clip);
    WindowLog().Clear();
    headless::MouseMove(500, 5);
    POINT p;
    GetCursorPos(&p);
    // The right edge is exclusive: x = 500 is held to 110 - 1 = 109, and y = 5 is raised to the
    // top edge at 20. The move message carries the confined point too.
    EXPECT_EQ(p.x, 109);
    EXPECT_EQ(p.y, 20);
    const auto moves = WindowLog().Of(hwnd, {WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].LParam, MAKELPARAM(109, 20));
    RECT got;
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 110);
    ClipCursor(nullptr);
    headless::MouseMove(150, 5);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 150);
}

TEST_F(UserMouse, TrackMouseEventPostsLeaveOnceWhenThePointerLeaves) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND b = Top(RECT{200, 0, 300, 100});
    headless::MouseMove(50, 50);
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&track));
    WindowLog().Clear();
    headless::MouseMove(60, 50);
    // A move within the window keeps the tracking alive.
    EXPECT_TRUE(WindowLog().Of(a, {WM_MOUSELEAVE}).empty());
    headless::MouseMove(250, 50);
    headless::MouseMove(50, 50);
    // The pointer leaves a second time, but the request was used up by the first leave, so the
    // count stays at one.
    headless::MouseMove(250, 50);
    EXPECT_EQ(WindowLog().Of(a, {WM_MOUSELEAVE}).size(), 1u);
    EXPECT_TRUE(WindowLog().Of(b, {WM_MOUSELEAVE}).empty());
}

TEST_F(UserMouse, HoverComesOnceThePointerRestsThere) {
    // Hovering is timed, so a probe timer finds out whether timers work here at all; if not, the
    // test is skipped.
    const UINT_PTR probe = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {});
    if (!probe) GTEST_SKIP() << "no timers";
    KillTimer(nullptr, probe);
    HWND a = Top(RECT{0, 0, 100, 100});
    Top(RECT{200, 0, 300, 100});
    headless::MouseMove(50, 50);
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = a;
    track.dwHoverTime = 100;
    ASSERT_TRUE(TrackMouseEvent(&track));
    WindowLog().Clear();
    headless::AdvanceTime(50);
    headless::MouseMove(51, 50);  // within the hover rectangle: still resting
    EXPECT_TRUE(WindowLog().Of(a, {WM_MOUSEHOVER}).empty());
    // 50 + 60 = 110 ms have passed since the request, beyond the hover time of 100. The further
    // 500 ms would bring out a second hover if tracking had gone on.
    headless::AdvanceTime(60);
    headless::AdvanceTime(500);
    const auto hover = WindowLog().Of(a, {WM_MOUSEHOVER});
    ASSERT_EQ(hover.size(), 1u);
    // The point is where the pointer rests now, not where it was when tracking began.
    EXPECT_EQ(hover[0].LParam, MAKELPARAM(51, 50));
    // Hover tracking ends with the hover; leave tracking goes on.
    headless::MouseMove(250, 50);
    EXPECT_EQ(WindowLog().Of(a, {WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(UserMouse, DragDetectAnswersWhetherThePointerLeftTheDragRectangle) {
    HWND hwnd = Top(RECT{0, 0, 200, 200});
    struct TCase {
        POINT To;
        bool Release;
        BOOL Dragged;
    };
    // With a drag size of 4 the pointer may stray 2 pixels: 52 stays inside and the release ends
    // the wait with FALSE, 53 leaves the rectangle. The third case leaves it vertically, by 6
    // pixels.
    const TCase cases[] = {{{52, 50}, true, FALSE}, {{53, 50}, false, TRUE}, {{50, 44}, false, TRUE}};
    for (const TCase& c : cases) {
        headless::MouseMove(50, 50);
        headless::MouseDown();
        // Input queued for the loop to read.
        platform::user::TMouseInput input;
        input.Screen = c.To;
        // DragDetect reads input in a loop of its own and returns only on a release or a drag, so
        // its input must be queued before the call.
        platform::user::InjectMouse(input);
        if (c.Release) {
            input.Kind = platform::user::TMouseInput::TKind::ButtonUp;
            platform::user::InjectMouse(input);
        }
        EXPECT_EQ(DragDetect(hwnd, POINT{50, 50}), c.Dragged);
        EXPECT_EQ(GetCapture(), nullptr);
        // The two drag cases queue no release, so the button is still down and must go up before
        // the next case presses it again.
        if (GetKeyState(VK_LBUTTON) < 0) headless::MouseUp();
        headless::PumpUntilIdle();
    }
}

}  // namespace
}  // namespace vlx::testing
