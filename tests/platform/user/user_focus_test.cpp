// Focus, activation and enabling on the headless display, and key input to
// the focus window.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;

constexpr UINT kFocusMessages[] = {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS};

class UserFocus : public ::testing::Test {
protected:
    void SetUp() override { WindowLog() = TWindowLog{}; }
    // IsWindow is asked since tests destroy windows themselves and an owner takes its owned
    // windows along. The log is replaced last, so handlers a test installed are still in place
    // while the windows go.
    void TearDown() override {
        for (HWND w : Made)
            if (IsWindow(w)) DestroyWindow(w);
        headless::PumpUntilIdle();
        WindowLog() = TWindowLog{};
    }
    // Creating a visible window here also activates it, so the window made last is the active one
    // unless a test asks for another style. The handles are kept so that TearDown can destroy what
    // a test leaves.
    HWND Top(const RECT& r, HWND owner = nullptr, DWORD style = WS_POPUP | WS_VISIBLE) {
        Made.push_back(CreateWindowExW(0, RecordingClass(), u"Top", style, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, owner, nullptr, nullptr, nullptr));
        return Made.back();
    }
    // The focus and activation messages in the order they came: window,
    // message, wParam, lParam.
    static std::vector<TSeenMessage> FocusTrail() {
        std::vector<TSeenMessage> out;
        for (const auto& m : WindowLog().Seen)
            if (std::find(std::begin(kFocusMessages), std::end(kFocusMessages), m.Msg) != std::end(kFocusMessages))
                out.push_back(m);
        return out;
    }
    std::vector<HWND> Made;
};

WPARAM W(HWND h) { return reinterpret_cast<WPARAM>(h); }
LPARAM L(HWND h) { return reinterpret_cast<LPARAM>(h); }

TEST_F(UserFocus, ActivationMovesBetweenTopLevelWindowsInWindowsOrder) {
    HWND a = Top(RECT{0, 0, 100, 100});
    // Hidden at first and then shown without activation, so a is still active when SetActiveWindow
    // is tried.
    HWND b = Top(RECT{200, 0, 300, 100}, nullptr, WS_POPUP);
    ShowWindow(b, SW_SHOWNA);
    ASSERT_EQ(GetActiveWindow(), a);
    ASSERT_EQ(GetFocus(), a);
    WindowLog().Clear();
    EXPECT_EQ(SetActiveWindow(b), a);
    // The old window is told of its loss before the new one hears of its gain, and the focus moves
    // after both activations. WM_ACTIVATEAPP is absent because the activation stays within the
    // program.
    const std::vector<TSeenMessage> expected = {
            {a, WM_NCACTIVATE, FALSE, 0},      {a, WM_ACTIVATE, WA_INACTIVE, L(b)}, {b, WM_NCACTIVATE, TRUE, 0},
            {b, WM_ACTIVATE, WA_ACTIVE, L(a)}, {a, WM_KILLFOCUS, W(b), 0},          {b, WM_SETFOCUS, W(a), 0},
    };
    EXPECT_EQ(FocusTrail(), expected);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetForegroundWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    // Activating the active window again says nothing.
    WindowLog().Clear();
    SetActiveWindow(b);
    EXPECT_TRUE(FocusTrail().empty());
}

TEST_F(UserFocus, TheProgramHearsActivateAppWhenTheDesktopSwitchesAwayAndBack) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND b = Top(RECT{200, 0, 300, 100});
    ASSERT_EQ(GetActiveWindow(), b);
    SetCapture(b);
    WindowLog().Clear();
    platform::user::DesktopActivated(b, false);
    // A capture does not outlive the program's activation.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(WindowLog().Numbers(b, {WM_CANCELMODE, WM_CAPTURECHANGED, WM_NCACTIVATE}),
              (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED, WM_NCACTIVATE}));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    const std::vector<TSeenMessage> away = {
            {b, WM_NCACTIVATE, FALSE, 0},  {b, WM_ACTIVATE, WA_INACTIVE, 0}, {a, WM_ACTIVATEAPP, FALSE, 0},
            {b, WM_ACTIVATEAPP, FALSE, 0}, {b, WM_KILLFOCUS, 0, 0},
    };
    // Entries 2 and 3 are the WM_ACTIVATEAPP pair. Sorting them by handle takes the z-order out of
    // the comparison; the expected list names a first, which counts on the earlier window having
    // the lower handle.
    auto trail = FocusTrail();
    // Top-level windows hear WM_ACTIVATEAPP in z-order; compare as a set there.
    std::sort(trail.begin() + 2, trail.begin() + 4, [](auto& x, auto& y) { return x.Hwnd < y.Hwnd; });
    EXPECT_EQ(trail, away);

    WindowLog().Clear();
    platform::user::DesktopActivated(a, true);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(WindowLog().Of(nullptr, {WM_ACTIVATEAPP}).size(), 2u);
    EXPECT_EQ(WindowLog().Numbers(a, {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
}

TEST_F(UserFocus, SetFocusActivatesTheTopLevelWindowFirstAndNamesTheOtherWindow) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND edit = MakeChild(a, RECT{10, 10, 50, 30});
    HWND b = Top(RECT{200, 0, 300, 100});
    ASSERT_EQ(GetFocus(), b);
    WindowLog().Clear();
    EXPECT_EQ(SetFocus(edit), b);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), edit);
    const auto trail = FocusTrail();
    ASSERT_GE(trail.size(), 2u);
    // Activating a first gives a the focus by default, and then it moves on to the child. That is
    // why the last pair names a, not b, as the window losing it, though SetFocus itself answered
    // b.
    EXPECT_EQ(trail[trail.size() - 2], (TSeenMessage{a, WM_KILLFOCUS, W(edit), 0}));
    EXPECT_EQ(trail.back(), (TSeenMessage{edit, WM_SETFOCUS, W(a), 0}));
    EXPECT_EQ(WindowLog().Numbers(a, {WM_ACTIVATE, WM_SETFOCUS}), (std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS}));
    // Focus on the focus window again: no messages; on a stale handle: refused.
    WindowLog().Clear();
    EXPECT_EQ(SetFocus(edit), edit);
    EXPECT_TRUE(FocusTrail().empty());
    HWND gone = MakeChild(a, RECT{0, 0, 5, 5});
    DestroyWindow(gone);
    EXPECT_EQ(SetFocus(gone), nullptr);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(UserFocus, AWindowThatKeepsItsOwnActivationGetsItsFocusBack) {
    HWND a = Top(RECT{0, 0, 100, 100});
    HWND edit = MakeChild(a, RECT{10, 10, 50, 30});
    // The window's procedure handles WM_ACTIVATE itself, without the default focus.
    WindowLog().Handlers[{a, WM_ACTIVATE}] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
    // This is the focus a has to get back after b takes over. As the handler swallows WM_ACTIVATE,
    // no default handling can set it on the way back, so the activation code itself must restore
    // it.
    SetFocus(edit);
    HWND b = Top(RECT{200, 0, 300, 100});
    ASSERT_EQ(GetFocus(), b);
    SetActiveWindow(a);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(UserFocus, HidingOrDestroyingTheActiveWindowActivatesItsOwnerAndFocusFallsToTheParent) {
    HWND main = Top(RECT{0, 0, 300, 300});
    // Made after main, so it lies above it in z-order: without the owner rule it would be the one
    // activated when the popup hides.
    HWND other = Top(RECT{400, 0, 500, 100});
    HWND popup = Top(RECT{50, 50, 150, 150}, main);
    HWND child = MakeChild(popup, RECT{0, 0, 20, 20});
    SetFocus(child);
    ASSERT_EQ(GetActiveWindow(), popup);
    // The focused child goes: its parent takes the focus.
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), popup);
    // The active popup is hidden: its owner, not the topmost other window, takes over.
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    ShowWindow(popup, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), main);
    DestroyWindow(main);
    EXPECT_EQ(GetActiveWindow(), other);
    DestroyWindow(other);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserFocus, DisablingEndsTheCaptureAndTakesTheFocus) {
    HWND top = Top(RECT{0, 0, 200, 200});
    HWND child = MakeChild(top, RECT{10, 10, 60, 60});
    SetFocus(child);
    SetCapture(child);
    WindowLog().Clear();
    EXPECT_FALSE(EnableWindow(top, FALSE));  // it was enabled
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(top));
    // Disabling the parent does not change the child's own flag, yet the child loses capture and
    // focus because it lies inside a disabled window.
    EXPECT_TRUE(IsWindowEnabled(child));
    EXPECT_EQ(WindowLog().Numbers(child, {WM_CANCELMODE, WM_CAPTURECHANGED, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED, WM_KILLFOCUS}));
    const auto enable = WindowLog().Of(top, {WM_ENABLE});
    ASSERT_EQ(enable.size(), 1u);
    EXPECT_EQ(enable[0].WParam, WPARAM(FALSE));
    // Keys find no window to go to.
    WindowLog().Clear();
    // With no focus and the window disabled, keys are dropped; the key state test below shows an
    // enabled active window receiving them as system keys.
    headless::Key('A', true);
    headless::Key('A', false);
    EXPECT_TRUE(WindowLog().Of(nullptr, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP}).empty());
    // No change, no message; enabling again answers that it was disabled.
    WindowLog().Clear();
    EXPECT_TRUE(EnableWindow(top, FALSE));
    EXPECT_TRUE(WindowLog().Of(top, {WM_ENABLE}).empty());
    EXPECT_TRUE(EnableWindow(top, TRUE));
    EXPECT_EQ(WindowLog().Of(top, {WM_ENABLE}).size(), 1u);
    EXPECT_FALSE(EnableWindow(reinterpret_cast<HWND>(0x12345), TRUE));
}

TEST_F(UserFocus, TheDesktopsCloseRequestAsksTheWindowUnlessAModalPopupHoldsIt) {
    HWND main = Top(RECT{0, 0, 300, 300});
    // Swallowing WM_SYSCOMMAND keeps the default handling from closing main, which the second half
    // still needs.
    WindowLog().Handlers[{main, WM_SYSCOMMAND}] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
    WindowLog().Clear();
    platform::user::DesktopCloseRequested(main);
    headless::PumpUntilIdle();
    const auto asked = WindowLog().Of(main, {WM_SYSCOMMAND});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].WParam, SC_CLOSE);

    HWND dialog = Top(RECT{50, 50, 150, 150}, main);
    EnableWindow(main, FALSE);
    // Takes the activation away from the dialog, so that the check below proves the close request
    // brought it back.
    Top(RECT{400, 0, 500, 100});
    WindowLog().Clear();
    platform::user::DesktopCloseRequested(main);
    headless::PumpUntilIdle();
    EXPECT_TRUE(WindowLog().Of(main, {WM_SYSCOMMAND}).empty());
    EXPECT_EQ(GetActiveWindow(), dialog);
    // The desktop activating the disabled window activates its dialog too.
    SetActiveWindow(Made.back());
    platform::user::DesktopActivated(main, true);
    EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(UserFocus, WindowsDestroyedInsideFocusMessagesLeaveAConsistentState) {
    for (UINT msg : {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS}) {
        SCOPED_TRACE(msg);
        HWND a = Top(RECT{0, 0, 100, 100});
        HWND b = Top(RECT{200, 0, 300, 100});
        HWND c = Top(RECT{400, 0, 500, 100}, b);
        // b takes its owned window c along when it goes.
        WindowLog().Handlers[{b, msg}] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
            DestroyWindow(hwnd);
            return 0;
        };
        // Which step destroys b depends on the message: gaining activation covers WM_NCACTIVATE,
        // WM_ACTIVATE and WM_SETFOCUS, losing it to a covers WM_KILLFOCUS, and WM_ACTIVATEAPP
        // needs the whole program to lose the activation. The checks in between keep the later
        // steps from running once b is gone.
        SetActiveWindow(b);
        if (IsWindow(b)) SetActiveWindow(a);
        if (IsWindow(b)) {
            platform::user::DesktopActivated(a, false);
            platform::user::DesktopActivated(a, true);
        }
        EXPECT_FALSE(IsWindow(b));
        EXPECT_FALSE(IsWindow(c));
        EXPECT_EQ(GetActiveWindow(), a);
        EXPECT_EQ(GetFocus(), a);
        DestroyWindow(a);
        EXPECT_EQ(GetActiveWindow(), nullptr);
    }
}

TEST_F(UserFocus, ClickActivationFollowsTheMouseActivateAnswer) {
    struct TCase {
        LRESULT Answer;
        bool Activated;
        bool Delivered;
    };
    // The ANDEAT part decides whether the press is delivered and the NOACTIVATE part whether the
    // window is activated, so the four answers give the four combinations.
    const TCase cases[] = {{MA_ACTIVATE, true, true},
                           {MA_ACTIVATEANDEAT, true, false},
                           {MA_NOACTIVATE, false, true},
                           {MA_NOACTIVATEANDEAT, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        HWND a = Top(RECT{0, 0, 100, 100});
        // Covers the whole client area, so the click at (50, 50) hits the child while the answer
        // comes from a.
        HWND child = MakeChild(a, RECT{0, 0, 100, 100});
        HWND b = Top(RECT{200, 0, 300, 100});
        ASSERT_EQ(GetActiveWindow(), b);
        WindowLog().Handlers[{a, WM_MOUSEACTIVATE}] = [answer = c.Answer](HWND, WPARAM, LPARAM) { return answer; };
        // Clear must leave the handlers in place, or the answer set just above would be lost.
        WindowLog().Clear();
        headless::Click(50, 50);
        // The child is asked first and passes the question to its parent.
        const auto asked = WindowLog().Of(child, {WM_MOUSEACTIVATE});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].WParam, W(a));
        EXPECT_EQ(asked[0].LParam, MAKELPARAM(int(HTCLIENT), int(WM_LBUTTONDOWN)));
        EXPECT_EQ(GetActiveWindow() == a, c.Activated);
        if (c.Activated) {
            EXPECT_EQ(WindowLog().Of(a, {WM_ACTIVATE})[0].WParam, WPARAM(WA_CLICKACTIVE));
        }
        EXPECT_EQ(WindowLog().Of(child, {WM_LBUTTONDOWN}).size(), c.Delivered ? 1u : 0u);
        EXPECT_EQ(WindowLog().Of(child, {WM_LBUTTONUP}).size(), 1u);  // the release always comes
        DestroyWindow(a);
        DestroyWindow(b);
    }
}

TEST_F(UserFocus, KeysGoToTheFocusWindowWithKeyData) {
    HWND top = Top(RECT{0, 0, 100, 100});
    HWND edit = MakeChild(top, RECT{0, 0, 50, 20});
    SetFocus(edit);
    struct TCase {
        std::vector<int> Held;  // pressed before, released after
        int Vk;
        UINT Msg;
        LPARAM Data;
    };
    // The scan code sits in bits 16 to 23, above a repeat count of 1, and bit 29 says that Alt is
    // down. A plain A gives 0x001E0001, and with Alt 0x201E0001.
    const LPARAM kScanA = LPARAM(0x1E) << 16;
    const LPARAM kAltBit = LPARAM(1) << 29;
    // Alt turns a key into a system key unless Ctrl is held too, in which case bit 29 still stays
    // set. F10 is a system key without Alt and so without bit 29, and the left arrow is an
    // extended key, marked by bit 24.
    const TCase cases[] = {
            {{}, 'A', WM_KEYDOWN, 1 | kScanA},
            {{VK_SHIFT}, 'A', WM_KEYDOWN, 1 | kScanA},
            {{VK_MENU}, 'A', WM_SYSKEYDOWN, 1 | kScanA | kAltBit},
            {{VK_CONTROL, VK_MENU}, 'A', WM_KEYDOWN, 1 | kScanA | kAltBit},
            {{}, VK_F10, WM_SYSKEYDOWN, 1 | (LPARAM(0x44) << 16)},
            {{}, VK_LEFT, WM_KEYDOWN, 1 | (LPARAM(0x4B) << 16) | (LPARAM(1) << 24)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Vk);
        for (int k : c.Held) headless::Key(k, true);
        // Cleared after the held keys go down, so the log starts with the key under test.
        WindowLog().Clear();
        headless::Key(c.Vk, true);
        headless::Key(c.Vk, true);  // held: a repeat
        headless::Key(c.Vk, false);
        for (int k : c.Held) headless::Key(k, false);
        const auto keys = WindowLog().Of(edit, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP});
        // At least three, since releasing the held keys adds their own messages after the ones
        // checked.
        ASSERT_GE(keys.size(), 3u);
        EXPECT_EQ(keys[0].Msg, c.Msg);
        EXPECT_EQ(keys[0].WParam, WPARAM(c.Vk));
        EXPECT_EQ(keys[0].LParam, c.Data);
        // Bit 30 says the key was already down, and bit 31 that it is going up: for a plain A the
        // repeat is 0x401E0001 and the release 0xC01E0001. Adding 1 turns either down message into
        // its up message.
        EXPECT_EQ(keys[1].LParam, c.Data | (LPARAM(1) << 30));
        EXPECT_EQ(keys[2].Msg, c.Msg + 1);
        EXPECT_EQ(keys[2].LParam, c.Data | (LPARAM(1) << 30) | (LPARAM(1) << 31));
        EXPECT_TRUE(WindowLog().Of(top, {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());
    }
}

TEST_F(UserFocus, KeyStateFollowsInputAndNoFocusMeansSystemKeysToTheActiveWindow) {
    HWND top = Top(RECT{0, 0, 100, 100});
    // The low bit is the toggle and may start either way, so the later checks compare with it
    // instead of a fixed value. It flips on the press and stays through the release; the sign bit
    // follows the key itself.
    const SHORT caps = GetKeyState(VK_CAPITAL);
    headless::Key(VK_CAPITAL, true);
    EXPECT_LT(GetKeyState(VK_CAPITAL), 0);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, caps & 1);
    headless::Key(VK_CAPITAL, false);
    EXPECT_GE(GetKeyState(VK_CAPITAL), 0);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, caps & 1);
    // The right key must set its own entry and the shared VK_CONTROL entry as well.
    headless::Key(VK_RCONTROL, true);
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_TRUE(state[VK_CONTROL] & 0x80);
    EXPECT_TRUE(state[VK_RCONTROL] & 0x80);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    headless::Key(VK_RCONTROL, false);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);

    // The window stays active without a focus. Keys then reach it as system messages although Alt
    // is not held.
    SetFocus(nullptr);
    WindowLog().Clear();
    headless::Key('B', true);
    headless::Key('B', false);
    EXPECT_EQ(WindowLog().Numbers(top, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP, WM_SYSKEYUP}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

}  // namespace
}  // namespace vlx::testing
