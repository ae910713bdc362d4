// Stand-in: hit testing tells the client area from the rest of the window;
// everything else answers as if nothing happened. The windows part replaces it.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

LRESULT DefNcCalcSize(TWindow&, WPARAM, LPARAM) { return {}; }
LRESULT DefNcHitTest(TWindow& window, POINT screen) {
    RECT r;
    GetWindowRect(window.Handle, &r);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return HTNOWHERE;
    POINT p = screen;
    ScreenToClient(window.Handle, &p);
    GetClientRect(window.Handle, &r);
    return p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom ? HTCLIENT : HTBORDER;
}
void DefNcPaint(TWindow&, HRGN) {}
LRESULT DefNcActivate(TWindow&, WPARAM) { return {}; }
LRESULT DefNcButtonDown(TWindow&, WPARAM, LPARAM) { return {}; }
LRESULT DefSysCommand(TWindow&, WPARAM, LPARAM) { return {}; }
}  // namespace vlx::platform::user
