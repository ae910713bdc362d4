// Focus, activation and enabling: which window of a thread takes the keys,
// which top-level window is active, and the messages that tell windows so.
//
// Each thread has its own focus and active window. The program's windows are
// the whole desktop for it: the foreground window is the active window of the
// thread that was activated last, and the program counts as active while one
// of its windows is (WM_ACTIVATEAPP).

#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

struct TFocusState {
    HWND Focus = nullptr;
    HWND Active = nullptr;
    bool AppActive = false;  // WM_ACTIVATEAPP TRUE was sent and FALSE not yet
};

TFocusState& State() {
    thread_local TFocusState state;
    return state;
}

// Owner chains are short; the bound keeps a corrupt chain from looping.
constexpr int kMaxOwnerDepth = 64;

bool Within(const TWindow* window, const TWindow& root) {
    for (const TWindow* w = window; w && w != &Desktop(); w = w->Parent)
        if (w == &root) return true;
    return false;
}

bool IsMinimized(const TWindow& window) { return (window.Style & WS_MINIMIZE) != 0; }

bool OwnedBy(const TWindow& window, HWND owner) {
    HWND o = window.Owner;
    for (int i = 0; o && i < kMaxOwnerDepth; ++i) {
        if (o == owner) return true;
        const TWindow* w = WindowOf(o);
        if (!w) return false;
        o = w->Owner;
    }
    return false;
}

// A window of this thread that may take the focus or be activated.
TWindow* Usable(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    return w && !w->Destroying && w->ThreadId == GetCurrentThreadId() ? w : nullptr;
}

// Moves the focus: the window losing it gets WM_KILLFOCUS, then the window
// gaining it WM_SETFOCUS, each naming the other. A handler that moves the
// focus again wins. Answers the window that had the focus.
HWND ChangeFocus(HWND to) {
    auto& s = State();
    const HWND old = s.Focus;
    if (old == to) return old;
    s.Focus = to;
    const HWND oldLive = WindowOf(old) ? old : nullptr;
    if (oldLive) SendMessageW(oldLive, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (to && s.Focus == to && WindowOf(to)) SendMessageW(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldLive), 0);
    return oldLive;
}

void SendActivateApp(bool active) {
    // Handles first: a window may destroy others while it hears the message.
    std::vector<HWND> tops;
    for (TWindow* top : TopLevelWindows())
        if (top->ThreadId == GetCurrentThreadId()) tops.push_back(top->Handle);
    for (HWND top : tops)
        if (WindowOf(top)) SendMessageW(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Makes `to` (a top-level window, or none) the active window: the old one
// hears WM_NCACTIVATE and WM_ACTIVATE (WA_INACTIVE), the program
// WM_ACTIVATEAPP when it gains or loses its last active window, the new one
// WM_NCACTIVATE and WM_ACTIVATE (`how`), and the focus follows.
void Activate(HWND to, WORD how) {
    auto& s = State();
    const HWND old = s.Active;
    if (old == to && (to || !s.AppActive)) return;
    if (TWindow* oldWindow = WindowOf(old)) {
        if (TWindow* focus = WindowOf(s.Focus); focus && Within(focus, *oldWindow)) oldWindow->LastFocus = s.Focus;
        const WPARAM minimized = IsMinimized(*oldWindow) ? 1 : 0;
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        if (WindowOf(old))
            SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, int(minimized)), reinterpret_cast<LPARAM>(to));
        // A handler activated another window meanwhile (a window that went
        // away and left none active does not stop this activation).
        if (s.Active != old && s.Active) return;
    }
    TWindow* window = Usable(to);
    s.Active = window ? to : nullptr;
    if (!window) {
        if (s.AppActive) {
            s.AppActive = false;
            SendActivateApp(false);
        }
        if (!s.Active) ChangeFocus(nullptr);
        return;
    }
    SetWindowPos(to, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!s.AppActive) {
        s.AppActive = true;
        SendActivateApp(true);
    }
    if (s.Active != to || !(window = WindowOf(to))) return;
    // The popup that GetLastActivePopup gives for this window and its owners.
    window->LastActivePopup = to;
    HWND o = window->Owner;
    for (int i = 0; o && i < kMaxOwnerDepth; ++i) {
        TWindow* owner = WindowOf(o);
        if (!owner) break;
        owner->LastActivePopup = to;
        o = owner->Owner;
    }
    const HWND oldLive = WindowOf(old) ? old : nullptr;
    SendMessageW(to, WM_NCACTIVATE, TRUE, 0);
    if (s.Active != to || !WindowOf(to)) return;
    SendMessageW(to, WM_ACTIVATE, MAKEWPARAM(how, IsMinimized(*window) ? 1 : 0), reinterpret_cast<LPARAM>(oldLive));
    if (s.Active != to || !(window = WindowOf(to))) return;
    // The default handling of WM_ACTIVATE gives the window the focus; when
    // its procedure did not, the focus goes back where it was when the
    // window was last deactivated (a minimised window takes no focus).
    TWindow* focus = WindowOf(s.Focus);
    if (focus && Within(focus, *window)) return;
    if (IsMinimized(*window)) {
        ChangeFocus(nullptr);
        return;
    }
    TWindow* last = Usable(window->LastFocus);
    ChangeFocus(last && Within(last, *window) && IsShowing(*last) ? last->Handle : to);
}

bool CanActivate(const TWindow& window, const TWindow& leaving) {
    return &window != &leaving && !window.Destroying && window.IsVisibleFlag() && window.IsEnabledFlag() &&
           !(window.ExStyle & WS_EX_NOACTIVATE) && window.ThreadId == GetCurrentThreadId() &&
           !OwnedBy(window, leaving.Handle);
}

// The active window goes away (hidden or destroyed): its owner takes over,
// else the topmost window that can be activated, else none.
void ActivateNext(TWindow& leaving) {
    TWindow* next = WindowOf(leaving.Owner);
    if (next && !CanActivate(*next, leaving)) next = nullptr;
    if (!next) {
        for (TWindow* top : TopLevelWindows()) {
            if (CanActivate(*top, leaving)) {
                next = top;
                break;
            }
        }
    }
    Activate(next ? next->Handle : nullptr, WA_ACTIVE);
}

// A window (and its children) stop taking input: the capture ends and the
// focus leaves for `focusTo`.
void LeaveWindow(TWindow& window, HWND focusTo) {
    if (TWindow* capture = WindowOf(GetCapture()); capture && Within(capture, window)) ReleaseCapture();
    if (TWindow* focus = WindowOf(State().Focus); focus && Within(focus, window)) ChangeFocus(focusTo);
}

HWND ParentForFocus(const TWindow& window) {
    if (IsTopLevel(window) || !window.Parent || window.Parent->Destroying) return nullptr;
    return window.Parent->Handle;
}

}  // namespace

bool ActivateByClick(TWindow& target, LRESULT hit, UINT msg) {
    auto keep = RefOf(target.Handle);
    if (!keep) return false;
    TWindow& top = TopLevelOf(target);
    const bool active = State().Active == top.Handle && State().AppActive;
    if (active && &top == &target) return true;
    const LRESULT answer = SendMessageW(target.Handle, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top.Handle),
                                        MAKELPARAM(int(hit), int(msg)));
    const bool eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
    const bool activate = answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT;
    if (activate && !active && WindowOf(top.Handle) && !(top.ExStyle & WS_EX_NOACTIVATE))
        Activate(top.Handle, WA_CLICKACTIVE);
    return !eat && WindowOf(target.Handle) != nullptr;
}

void ActivationAfterShow(TWindow& window, bool shown, bool activate) {
    auto keep = RefOf(window.Handle);
    if (!keep) return;
    if (!IsTopLevel(window)) {
        if (!shown) LeaveWindow(window, ParentForFocus(window));
        return;
    }
    if (shown) {
        if (activate && !(window.ExStyle & WS_EX_NOACTIVATE) && window.ThreadId == GetCurrentThreadId())
            Activate(window.Handle, WA_ACTIVE);
        return;
    }
    if (State().Active == window.Handle) ActivateNext(window);
    LeaveWindow(window, nullptr);
}

void ForgetFocus(TWindow& window) {
    auto keep = RefOf(window.Handle);
    if (!keep) return;
    if (TWindow* capture = WindowOf(GetCapture()); capture && Within(capture, window)) ReleaseCapture();
    if (IsTopLevel(window) && State().Active == window.Handle) ActivateNext(window);
    LeaveWindow(window, ParentForFocus(window));
    if (State().Active == window.Handle) State().Active = nullptr;
}

HWND FocusWindow() { return GetFocus(); }

void DesktopActivated(HWND top, bool active) {
    TWindow* window = Usable(top);
    if (!window) return;
    if (active) {
        // A window disabled by a modal popup hands the activation to it.
        HWND top = TopLevelOf(*window).Handle;
        if (!window->IsEnabledFlag()) top = GetLastActivePopup(top);
        Activate(top, WA_ACTIVE);
    } else if (State().Active == TopLevelOf(*window).Handle) {
        // The desktop took the pointer elsewhere: a mode held with the
        // capture ends, or it would wait for a button release it never sees.
        if (const HWND capture = GetCapture()) {
            SendMessageW(capture, WM_CANCELMODE, 0, 0);
            if (GetCapture() == capture) ReleaseCapture();
        }
        Activate(nullptr, WA_INACTIVE);
    }
}

void DesktopCloseRequested(HWND top) {
    TWindow* window = Usable(top);
    if (!window) return;
    // A window disabled by a modal dialog does not close: its dialog comes forward.
    if (!window->IsEnabledFlag()) {
        const HWND popup = GetLastActivePopup(top);
        if (popup != top) SetActiveWindow(popup);
        return;
    }
    PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HWND SetFocus(HWND hwnd) {
    auto& s = State();
    if (!hwnd) return ChangeFocus(nullptr);
    TWindow* window = WindowOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!Usable(hwnd)) return nullptr;
    // A window inside a minimised window takes no focus.
    for (const TWindow* w = window->Parent; w && w != &Desktop(); w = w->Parent)
        if (IsMinimized(*w)) return nullptr;
    const HWND before = WindowOf(s.Focus) ? s.Focus : nullptr;
    if (before == hwnd) return hwnd;
    TWindow& top = TopLevelOf(*window);
    if (s.Active != top.Handle || !s.AppActive) {
        Activate(top.Handle, WA_ACTIVE);
        if (!Usable(hwnd)) return nullptr;
    }
    ChangeFocus(hwnd);
    return WindowOf(before) ? before : nullptr;
}

HWND GetFocus() {
    const HWND focus = State().Focus;
    return WindowOf(focus) ? focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    auto& s = State();
    const HWND before = WindowOf(s.Active) ? s.Active : nullptr;
    if (!hwnd) {
        Activate(nullptr, WA_INACTIVE);
        return before;
    }
    TWindow* window = WindowOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!Usable(hwnd)) return nullptr;
    Activate(TopLevelOf(*window).Handle, WA_ACTIVE);
    return before;
}

HWND GetActiveWindow() {
    const HWND active = State().Active;
    return WindowOf(active) ? active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    TWindow* window = Usable(hwnd);
    if (!window) {
        if (!WindowOf(hwnd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Activate(TopLevelOf(*window).Handle, WA_ACTIVE);
    return State().Active == TopLevelOf(*window).Handle ? TRUE : FALSE;
}

HWND GetForegroundWindow() { return State().AppActive ? GetActiveWindow() : nullptr; }

HWND GetLastActivePopup(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    TWindow* popup = WindowOf(window->LastActivePopup);
    if (popup && popup != window && !popup->Destroying && popup->IsVisibleFlag() && OwnedBy(*popup, hwnd))
        return popup->Handle;
    return hwnd;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    TWindow* window = WindowOf(hwnd);
    if (!window || window == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto keep = RefOf(hwnd);
    const BOOL wasDisabled = window->IsEnabledFlag() ? FALSE : TRUE;
    if ((enable != FALSE) == !wasDisabled) return wasDisabled;
    if (enable) {
        window->Style &= ~WS_DISABLED;
    } else {
        // A mode held in the window ends first (WM_CANCELMODE to the window
        // holding the capture), then the window takes no more input.
        window->Style |= WS_DISABLED;
        if (TWindow* capture = WindowOf(GetCapture()); capture && Within(capture, *window)) {
            SendMessageW(capture->Handle, WM_CANCELMODE, 0, 0);
            if ((capture = WindowOf(GetCapture())) && Within(capture, *window)) ReleaseCapture();
        }
        if (TWindow* focus = WindowOf(State().Focus); focus && Within(focus, *window)) ChangeFocus(nullptr);
    }
    if (WindowOf(hwnd)) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    return window && window->IsEnabledFlag() ? TRUE : FALSE;
}

BOOL FlashWindow(HWND hwnd, BOOL) {
    TWindow* window = WindowOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The program's windows have no taskbar button to flash; the answer is
    // whether the caption shows active.
    return State().AppActive && State().Active == TopLevelOf(*window).Handle ? TRUE : FALSE;
}
