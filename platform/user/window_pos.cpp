// Stand-in: showing and hiding, rectangles, coordinates and hit testing in
// their smallest form, enough for input to find its windows; the rest
// answers as if nothing happened. The windows part replaces it.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform::user;

BOOL MoveWindow(HWND, int, int, int, int, BOOL) { return {}; }
BOOL BringWindowToTop(HWND) { return {}; }
HDWP BeginDeferWindowPos(int) { return {}; }
HDWP DeferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) { return {}; }
BOOL EndDeferWindowPos(HDWP) { return {}; }
BOOL IsIconic(HWND) { return {}; }
BOOL IsZoomed(HWND) { return {}; }
BOOL GetWindowPlacement(HWND, WINDOWPLACEMENT*) { return {}; }
BOOL SetWindowPlacement(HWND, const WINDOWPLACEMENT*) { return {}; }
int MapWindowPoints(HWND, HWND, POINT*, UINT) { return {}; }
HWND ChildWindowFromPoint(HWND, POINT) { return {}; }
HWND ChildWindowFromPointEx(HWND, POINT, UINT) { return {}; }
BOOL AdjustWindowRect(RECT*, DWORD, BOOL) { return {}; }
BOOL AdjustWindowRectEx(RECT*, DWORD, BOOL, DWORD) { return {}; }
BOOL OpenIcon(HWND) { return {}; }
BOOL CloseWindow(HWND) { return {}; }
namespace vlx::platform::user {

POINT ClientOriginInImage(const TWindow&) { return {}; }
POINT WindowOriginInImage(const TWindow&) { return {}; }
RECT NonClientInsets(DWORD, DWORD, bool) { return {}; }
void RecalcClientRect(TWindow&) {}
void DesktopPlaced(HWND, const RECT&) {}
}  // namespace vlx::platform::user

namespace vlx::platform::user {

POINT ClientOriginOnScreen(const TWindow& window) {
    POINT p{window.Client.left, window.Client.top};
    if (window.Parent && !IsTopLevel(window) && window.Parent != &Desktop()) {
        const POINT parent = ClientOriginOnScreen(*window.Parent);
        p.x += parent.x;
        p.y += parent.y;
    }
    return p;
}

POINT WindowOriginOnScreen(const TWindow& window) {
    POINT p{window.Window.left, window.Window.top};
    if (window.Parent && !IsTopLevel(window) && window.Parent != &Desktop()) {
        const POINT parent = ClientOriginOnScreen(*window.Parent);
        p.x += parent.x;
        p.y += parent.y;
    }
    return p;
}

namespace {

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A rectangle in the window's parent's client coordinates, on the screen.
RECT ScreenRect(const TWindow& window, const RECT& r) {
    POINT o{0, 0};
    if (window.Parent && !IsTopLevel(window)) o = ClientOriginOnScreen(*window.Parent);
    return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

}  // namespace

TWindow* HitTestWindow(POINT screen, LRESULT& hit) {
    hit = HTNOWHERE;
    TWindow* found = nullptr;
    for (TWindow* top : TopLevelWindows()) {
        if (top->IsVisibleFlag() && Contains(top->Window, screen)) {
            found = top;
            break;
        }
    }
    if (!found) return nullptr;
    if (!found->IsEnabledFlag()) {
        hit = HTERROR;
        return found;
    }
    for (;;) {
        if (!Contains(ScreenRect(*found, found->Client), screen)) break;
        TWindow* next = nullptr;
        for (TWindow* child : found->Children) {
            if (child->IsVisibleFlag() && Contains(ScreenRect(*child, child->Window), screen)) {
                next = child;
                break;
            }
        }
        if (!next || !next->IsEnabledFlag()) break;
        found = next;
    }
    for (TWindow* w = found; w && w != &Desktop(); w = w->Parent) {
        hit = SendToWindow(*w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit != HTTRANSPARENT || IsTopLevel(*w)) return w;
    }
    return found;
}

}  // namespace vlx::platform::user

BOOL SetWindowPos(HWND hwnd, HWND, int, int, int, int, UINT flags) {
    TWindow* window = WindowOf(hwnd);
    if (!window) return FALSE;
    const bool was = window->IsVisibleFlag();
    if (flags & SWP_SHOWWINDOW) window->Style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) window->Style &= ~WS_VISIBLE;
    const bool now = window->IsVisibleFlag();
    if (was != now && IsTopLevel(*window))
        ActivationAfterShow(*window, now, !(flags & SWP_NOACTIVATE));
    else if (was != now)
        ActivationAfterShow(*window, now, false);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    TWindow* window = WindowOf(hwnd);
    if (!window) return FALSE;
    const BOOL was = window->IsVisibleFlag();
    const bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
    UINT flags = cmd == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
    if (!activate) flags |= SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    return window && IsShowing(*window);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    TWindow* window = WindowOf(hwnd);
    if (!window || !rect) return FALSE;
    const POINT o = WindowOriginOnScreen(*window);
    *rect = RECT{o.x, o.y, o.x + window->Window.right - window->Window.left,
                 o.y + window->Window.bottom - window->Window.top};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    TWindow* window = WindowOf(hwnd);
    if (!window || !rect) return FALSE;
    *rect = RECT{0, 0, window->Client.right - window->Client.left, window->Client.bottom - window->Client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    TWindow* window = WindowOf(hwnd);
    if (!window || !point) return FALSE;
    const POINT o = ClientOriginOnScreen(*window);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    TWindow* window = WindowOf(hwnd);
    if (!window || !point) return FALSE;
    const POINT o = ClientOriginOnScreen(*window);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    LRESULT hit;
    TWindow* window = HitTestWindow(point, hit);
    return window ? window->Handle : nullptr;
}
