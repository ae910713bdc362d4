// Stand-in: placing and showing windows with the least that painting needs
// (moving, sizing, showing and hiding through SetWindowPos and ShowWindow,
// the rectangles and origins), until this part is built.

#include "platform/gdi/gdi_api.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform::user;

namespace {

POINT ClientOrigin(const TWindow& w) {
    POINT p{w.Client.left, w.Client.top};
    for (const TWindow* a = w.Parent; a && a != &Desktop(); a = a->Parent) {
        p.x += a->Client.left;
        p.y += a->Client.top;
    }
    return p;
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    TWindow* w = WindowOf(hwnd);
    if (!w) return FALSE;
    const RECT oldWindow = w->Window, oldClient = w->Client;
    RECT r = w->Window;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + (cx > 0 ? cx : 0);
        r.bottom = r.top + (cy > 0 ? cy : 0);
    }
    if (!EqualRect(&r, &oldWindow) || (flags & SWP_FRAMECHANGED)) {
        w->Window = r;
        RecalcClientRect(*w);
        WindowGeometryChanged(*w, oldWindow, oldClient, flags);
    }
    if ((flags & SWP_SHOWWINDOW) && !w->IsVisibleFlag()) {
        w->Style |= WS_VISIBLE;
        WindowShowChanged(*w, true);
    } else if ((flags & SWP_HIDEWINDOW) && w->IsVisibleFlag()) {
        w->Style &= ~WS_VISIBLE;
        WindowShowChanged(*w, false);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    TWindow* w = WindowOf(hwnd);
    if (!w) return FALSE;
    const BOOL was = w->IsVisibleFlag();
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (cmd == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    return w && IsShowing(*w);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    TWindow* w = WindowOf(hwnd);
    if (!w || !rect) return FALSE;
    const POINT o = WindowOriginOnScreen(*w);
    *rect = RECT{o.x, o.y, o.x + w->Window.right - w->Window.left, o.y + w->Window.bottom - w->Window.top};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    TWindow* w = WindowOf(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    TWindow* w = WindowOf(hwnd);
    if (!w || !point) return FALSE;
    const POINT o = ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    TWindow* w = WindowOf(hwnd);
    if (!w || !point) return FALSE;
    const POINT o = ClientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL BringWindowToTop(HWND) { return {}; }
HDWP BeginDeferWindowPos(int) { return {}; }
HDWP DeferWindowPos(HDWP, HWND, HWND, int, int, int, int, UINT) { return {}; }
BOOL EndDeferWindowPos(HDWP) { return {}; }
BOOL IsIconic(HWND) { return {}; }
BOOL IsZoomed(HWND) { return {}; }
BOOL GetWindowPlacement(HWND, WINDOWPLACEMENT*) { return {}; }
BOOL SetWindowPlacement(HWND, const WINDOWPLACEMENT*) { return {}; }
int MapWindowPoints(HWND, HWND, POINT*, UINT) { return {}; }
HWND WindowFromPoint(POINT) { return {}; }
HWND ChildWindowFromPoint(HWND, POINT) { return {}; }
HWND ChildWindowFromPointEx(HWND, POINT, UINT) { return {}; }
BOOL AdjustWindowRect(RECT*, DWORD, BOOL) { return {}; }
BOOL AdjustWindowRectEx(RECT*, DWORD, BOOL, DWORD) { return {}; }
BOOL OpenIcon(HWND) { return {}; }
BOOL CloseWindow(HWND) { return {}; }
namespace vlx::platform::user {

POINT ClientOriginOnScreen(const TWindow& w) { return ClientOrigin(w); }

POINT WindowOriginOnScreen(const TWindow& w) {
    POINT p{w.Window.left, w.Window.top};
    if (w.Parent && w.Parent != &Desktop()) {
        const POINT o = ClientOrigin(*w.Parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

POINT ClientOriginInImage(const TWindow& w) {
    const POINT c = ClientOriginOnScreen(w), t = WindowOriginOnScreen(TopLevelOf(const_cast<TWindow&>(w)));
    return POINT{c.x - t.x, c.y - t.y};
}

POINT WindowOriginInImage(const TWindow& w) {
    const POINT c = WindowOriginOnScreen(w), t = WindowOriginOnScreen(TopLevelOf(const_cast<TWindow&>(w)));
    return POINT{c.x - t.x, c.y - t.y};
}

TWindow* HitTestWindow(POINT, LRESULT&) { return {}; }
RECT NonClientInsets(DWORD, DWORD, bool) { return {}; }

// The client area is what WM_NCCALCSIZE leaves of the window rectangle.
void RecalcClientRect(TWindow& w) {
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = w.Window;
    SendToWindow(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params));
    RECT c = params.rgrc[0];
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w.Client = c;
}

void DesktopPlaced(HWND, const RECT&) {}
}  // namespace vlx::platform::user
