// Stand-in: every function answers as if nothing happened, until this part
// is built; only the focus is kept, for keyboard input.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace {
// May still hold the handle of a window that is gone. GetFocus looks the handle up on each read
// and answers nullptr then, so read the focus through GetFocus.
thread_local HWND tFocus = nullptr;
}  // namespace

HWND GetFocus() { return vlx::platform::user::WindowOf(tFocus) ? tFocus : nullptr; }
// A null hwnd clears the focus, so only WM_KILLFOCUS goes out. Setting the window that already has
// the focus sends nothing.
HWND SetFocus(HWND hwnd) {
    if (hwnd && !vlx::platform::user::WindowOf(hwnd)) return nullptr;
    HWND old = GetFocus();
    if (old == hwnd) return old;
    // Stored before either message is sent, so a WM_KILLFOCUS handler that calls GetFocus already
    // sees the new window.
    tFocus = hwnd;
    if (old) SendMessageW(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}
HWND SetActiveWindow(HWND) { return {}; }
HWND GetActiveWindow() { return {}; }
BOOL SetForegroundWindow(HWND) { return {}; }
HWND GetForegroundWindow() { return {}; }
HWND GetLastActivePopup(HWND) { return {}; }
BOOL EnableWindow(HWND, BOOL) { return {}; }
BOOL IsWindowEnabled(HWND) { return {}; }
BOOL FlashWindow(HWND, BOOL) { return {}; }
namespace vlx::platform::user {

bool ActivateByClick(TWindow&, LRESULT, UINT) { return {}; }
void ActivationAfterShow(TWindow&, bool, bool) {}
void ForgetFocus(TWindow&) {}
HWND FocusWindow() { return GetFocus(); }
void DesktopActivated(HWND, bool) {}
void DesktopCloseRequested(HWND) {}
}  // namespace vlx::platform::user
