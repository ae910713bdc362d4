// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

HWND SetFocus(HWND) { return {}; }
HWND GetFocus() { return {}; }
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
HWND FocusWindow() { return {}; }
void DesktopActivated(HWND, bool) {}
void DesktopCloseRequested(HWND) {}
}  // namespace vlx::platform::user
