// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) { return {}; }
BOOL MoveWindow(HWND, int, int, int, int, BOOL) { return {}; }
BOOL BringWindowToTop(HWND) { return {}; }
HDWP BeginDeferWindowPos(int) { return {}; }
HDWP DeferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) { return {}; }
BOOL EndDeferWindowPos(HDWP) { return {}; }
BOOL ShowWindow(HWND, int) { return {}; }
BOOL IsWindowVisible(HWND) { return {}; }
BOOL IsIconic(HWND) { return {}; }
BOOL IsZoomed(HWND) { return {}; }
BOOL GetWindowPlacement(HWND, WINDOWPLACEMENT*) { return {}; }
BOOL SetWindowPlacement(HWND, const WINDOWPLACEMENT*) { return {}; }
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    using namespace vlx::platform::user;
    TWindow* w = WindowOf(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->Window;
    for (TWindow* p = w->Parent; p && p != &Desktop(); p = p->Parent) {
        rect->left += p->Client.left, rect->right += p->Client.left;
        rect->top += p->Client.top, rect->bottom += p->Client.top;
    }
    return TRUE;
}
BOOL GetClientRect(HWND, RECT*) { return {}; }
BOOL ClientToScreen(HWND, POINT*) { return {}; }
BOOL ScreenToClient(HWND, POINT*) { return {}; }
int MapWindowPoints(HWND, HWND, POINT*, UINT) { return {}; }
HWND WindowFromPoint(POINT) { return {}; }
HWND ChildWindowFromPoint(HWND, POINT) { return {}; }
HWND ChildWindowFromPointEx(HWND, POINT, UINT) { return {}; }
BOOL AdjustWindowRect(RECT*, DWORD, BOOL) { return {}; }
BOOL AdjustWindowRectEx(RECT*, DWORD, BOOL, DWORD) { return {}; }
BOOL OpenIcon(HWND) { return {}; }
BOOL CloseWindow(HWND) { return {}; }
namespace vlx::platform::user {

POINT ClientOriginOnScreen(const TWindow&) { return {}; }
POINT WindowOriginOnScreen(const TWindow&) { return {}; }
POINT ClientOriginInImage(const TWindow&) { return {}; }
POINT WindowOriginInImage(const TWindow&) { return {}; }
TWindow* HitTestWindow(POINT, LRESULT&) { return {}; }
RECT NonClientInsets(DWORD, DWORD, bool) { return {}; }
void RecalcClientRect(TWindow&) {}
void DesktopPlaced(HWND, const RECT&) {}
}  // namespace vlx::platform::user
