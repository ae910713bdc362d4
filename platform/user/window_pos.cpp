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
BOOL GetWindowRect(HWND, RECT*) { return {}; }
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

POINT ClientOriginOnScreen(const TWindow& window) {
    POINT p{window.Client.left, window.Client.top};
    for (const TWindow* w = window.Parent; w && w != &Desktop(); w = w->Parent) {
        p.x += w->Client.left;
        p.y += w->Client.top;
    }
    return p;
}
POINT WindowOriginOnScreen(const TWindow&) { return {}; }
POINT ClientOriginInImage(const TWindow&) { return {}; }
POINT WindowOriginInImage(const TWindow&) { return {}; }
namespace {
TWindow* DeepestAt(TWindow& parent, POINT p) {
    for (TWindow* w : parent.Children) {
        if (!w->IsVisibleFlag() && w->ShownOnce) continue;
        const RECT& r = w->Window;
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
        const POINT inner{p.x - w->Client.left, p.y - w->Client.top};
        TWindow* child = DeepestAt(*w, inner);
        return child ? child : w;
    }
    return nullptr;
}
}  // namespace

TWindow* HitTestWindow(POINT screen, LRESULT& hit) {
    hit = HTCLIENT;
    return DeepestAt(Desktop(), screen);
}
RECT NonClientInsets(DWORD, DWORD, bool) { return {}; }
void RecalcClientRect(TWindow&) {}
void DesktopPlaced(HWND, const RECT&) {}
}  // namespace vlx::platform::user
