// Help requests: F1 (WM_KEYF1, posted by TranslateMessage) and a click in
// context-help mode (the caption's help button, SC_CONTEXTHELP) send
// WM_HELP to the window concerned; DefWindowProcW passes WM_HELP up to the
// parent of a child window and to the owner of a top-level one.

#include "platform/user/help.h"

#include "platform/user/input.h"
#include "platform/user/user_api.h"

namespace vlx::platform::user {

void SendHelp(HWND hwnd, POINT mouse) {
    if (!IsWindow(hwnd)) return;
    HELPINFO info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(hwnd) : 0;
    info.hItemHandle = hwnd;
    info.MousePos = mouse;
    SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT DefHelp(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const bool child = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    const HWND up = child ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER);
    if (!up || up == hwnd || !IsWindow(up)) return 0;
    return SendMessageW(up, WM_HELP, wParam, lParam);
}

void ContextHelpLoop(HWND hwnd) {
    if (!IsWindow(hwnd)) return;
    SetCapture(hwnd);
    const HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_HELP));
    MSG m;
    for (;;) {
        if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN) {
            // The deepest visible child under the click, within the window.
            POINT screen = m.pt;
            HWND target = WindowFromPoint(screen);
            if (target && (target == hwnd || IsChild(hwnd, target))) {
                // A disabled control takes no clicks but still has help.
                for (HWND under = target; under;) {
                    POINT p = screen;
                    ScreenToClient(under, &p);
                    const HWND deeper = ChildWindowFromPointEx(under, p, CWP_SKIPINVISIBLE);
                    if (!deeper || deeper == under) break;
                    target = under = deeper;
                }
                ReleaseCapture();
                SendHelp(target, screen);
            }
            break;
        }
        if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE) break;
        if (m.message == WM_RBUTTONDOWN || m.message == WM_NCRBUTTONDOWN || m.message == WM_CANCELMODE) break;
        // Other input is dropped while the mode lasts; the rest is delivered.
        if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
            (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
            continue;
        DispatchMessageW(&m);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    SetCursor(old);
}

}  // namespace vlx::platform::user
