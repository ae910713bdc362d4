// The default window procedure: what a window does with a message its own
// procedure leaves alone. Each part of the window layer supplies its share.

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/user/help.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// The brush of a WM_CTLCOLOR* answer: the dialog face for dialogs and
// static text, the window colour for edits and list boxes.
LRESULT DefControlColor(UINT msg, WPARAM wParam) {
    // The WM_CTLCOLOR* messages carry the device context in wParam, so the control's own handle in
    // lParam is not needed here.
    const HDC hdc = reinterpret_cast<HDC>(wParam);
    const bool face = msg == WM_CTLCOLORMSGBOX || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC ||
                      msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORSCROLLBAR;
    // Buttons, scroll bars and message boxes take the face colour too; of the messages sent here,
    // only WM_CTLCOLOREDIT and WM_CTLCOLORLISTBOX get COLOR_WINDOW.
    const int index = face ? COLOR_BTNFACE : COLOR_WINDOW;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // The text background uses the same index as the returned brush, so the boxes behind the
    // characters blend with the area the brush fills.
    SetBkColor(hdc, GetSysColor(index));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(index));
}

// Hands the message unchanged to the parent and returns its answer, or 0 for a window that is no
// child or sits directly on the desktop. When the parent's procedure also falls back to
// DefWindowProcW, the same step repeats there, so a message climbs one level at a time until some
// window answers.
LRESULT ToParent(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!window.IsChild() || !window.Parent || window.Parent == &Desktop()) return 0;
    return SendMessageW(window.Parent->Handle, msg, wParam, lParam);
}

// The keyboard-cue flags after a UIS_SET, UIS_CLEAR or UIS_INITIALIZE
// action; initialising hides the cues, as after mouse input.
WORD NextUiState(WORD state, WPARAM wParam) {
    // The action is in the low word and the flags in the high word; the mask keeps unknown bits
    // out of UiState. Setting UISF_HIDEFOCUS (1) and UISF_HIDEACCEL (2) on state 0 gives 3, and
    // clearing UISF_HIDEACCEL then leaves 1.
    const WORD flags = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE);
    switch (LOWORD(wParam)) {
        case UIS_SET:
        case UIS_INITIALIZE: return state | flags;
        case UIS_CLEAR: return state & WORD(~flags);
        default: return state;
    }
}

// A change of the cues climbs to the top-level window, which sends the new
// state down to itself and every descendant.
LRESULT DefChangeUiState(TWindow& window, WPARAM wParam, LPARAM lParam) {
    // A child only forwards the request; the checks below run in the top-level window, against
    // that window's state.
    if (window.IsChild() && window.Parent && window.Parent != &Desktop())
        return SendMessageW(window.Parent->Handle, WM_CHANGEUISTATE, wParam, lParam);
    const WORD action = LOWORD(wParam);
    // The range test relies on UIS_SET, UIS_CLEAR and UIS_INITIALIZE being the consecutive values
    // 1 to 3.
    if (action < UIS_SET || action > UIS_INITIALIZE) return 0;
    // A request that changes nothing ends here and spares the whole tree a round of messages.
    // Initialising goes through regardless, because descendants may hold a state that differs from
    // the top-level window's.
    if (NextUiState(window.UiState, wParam) == window.UiState && action != UIS_INITIALIZE) return 0;
    SendMessageW(window.Handle, WM_UPDATEUISTATE, wParam, lParam);
    return 0;
}

}  // namespace

// Answers from the window's own fields, through the Def* helpers or by asking the parent,
// depending on the message. An unknown handle and an unlisted message both give 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindow* window = WindowOf(hwnd);
    if (!window) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // A name that is really a resource number is not a pointer, and reading it as a string
            // would touch a bad address. Without a usable name, Text stays as it was.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) window->Text = cs->lpszName;
            // By the Win32 convention, FALSE from WM_NCCREATE would abandon the creation of the
            // window.
            return TRUE;
        }
        case WM_NCCALCSIZE: return DefNcCalcSize(*window, wParam, lParam);
        // The coordinates are taken as signed 16-bit values, so a point left of or above the
        // primary screen stays negative: 0xFFFB is read as -5, not 65531.
        case WM_NCHITTEST: return DefNcHitTest(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_NCPAINT: DefNcPaint(*window, reinterpret_cast<HRGN>(wParam)); return 0;
        case WM_NCACTIVATE: return DefNcActivate(*window, wParam);
        case WM_NCLBUTTONDOWN: return DefNcButtonDown(*window, wParam, lParam);
        case WM_NCLBUTTONDBLCLK: return DefNcButtonDblClk(*window, wParam, lParam);
        case WM_SYSCOMMAND: return DefSysCommand(*window, wParam, lParam);

        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<LPCWSTR>(lParam);
            // The text is copied, so the caller's buffer may go away afterwards; a null pointer
            // clears the text.
            window->Text = text ? std::u16string(text) : std::u16string();
            if (IsTopLevel(*window)) {
                // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the
                // full value keeps a window that has only a border from counting as captioned.
                if ((window->Style & WS_CAPTION) == WS_CAPTION)
                    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            const size_t size = wParam;
            if (!buffer || size == 0) return 0;
            // The size counts the terminating NUL, and the zero check above keeps size - 1 from
            // wrapping. With "Hello" and a size of 4, n is 3: the buffer gets "Hel" and a NUL, and
            // the answer is 3.
            const size_t n = std::min(window->Text.size(), size - 1);
            std::copy_n(window->Text.data(), n, buffer);
            buffer[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(window->Text.size());
        case WM_SETFONT: window->Font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(window->Font);
        case WM_SETICON:
        case WM_GETICON: return DefIconMessage(*window, msg, wParam, lParam);

        // A procedure that wants to keep its window open must handle WM_CLOSE itself and not pass
        // it on.
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_QUERYENDSESSION: return TRUE;

        case WM_ERASEBKGND: {
            HBRUSH brush = window->Class ? window->Class->Background : nullptr;
            if (!brush) return 0;
            // A class may give a system colour index plus one in place of a brush handle; the one
            // added keeps index 0 apart from "no brush". COLOR_WINDOW (5) is stored as 6 and
            // becomes GetSysColorBrush(5) here.
            if (reinterpret_cast<uintptr_t>(brush) <= COLOR_MENUBAR + 1)
                brush = GetSysColorBrush(int(reinterpret_cast<uintptr_t>(brush) - 1));
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The BeginPaint and EndPaint pair validates the update region even though nothing is
            // drawn; without it WM_PAINT would keep coming back.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETREDRAW:
            window->RedrawOff = wParam == 0;
            // Turning redraw on also sets WS_VISIBLE directly in the style, so a window that was
            // hidden counts as visible from then on.
            if (!window->RedrawOff) window->Style |= WS_VISIBLE;
            return 0;

        case WM_MOUSEACTIVATE: {
            // The parent decides first; only a zero answer, or having no parent to ask, leads to
            // MA_ACTIVATE.
            const LRESULT r = ToParent(*window, msg, wParam, lParam);
            return r ? r : MA_ACTIVATE;
        }
        case WM_SETCURSOR: {
            if (ToParent(*window, msg, wParam, lParam)) return TRUE;
            // The hit code goes through SHORT because some codes are negative: 0xFFFE must arrive
            // as HTERROR (-2). The high word is the mouse message that caused the request.
            SetCursorForHit(*window, LRESULT(SHORT(LOWORD(lParam))), HIWORD(lParam));
            return TRUE;
        }
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: return ToParent(*window, msg, wParam, lParam);
        case WM_ACTIVATE:
            // Focus follows activation, but not into a minimized window.
            if (LOWORD(wParam) != WA_INACTIVE && !(window->Style & WS_MINIMIZE)) SetFocus(hwnd);
            return 0;
        case WM_CANCELMODE:
            MenuWindowGoing(hwnd);
            // Capture is released only when this window holds it, so another window's mouse
            // tracking is left alone.
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_RBUTTONUP: return DefMenuKey(*window, msg, wParam, lParam);
        case WM_SHOWWINDOW: return DefShowWindow(*window, wParam, lParam);
        case WM_KEYF1: {
            POINT mouse{};
            GetCursorPos(&mouse);
            SendHelp(hwnd, mouse);
            return 0;
        }
        case WM_HELP: return DefHelp(hwnd, wParam, lParam);
        // WM_MOVE and WM_SIZE are born here. A procedure that handles WM_WINDOWPOSCHANGED without
        // passing it on receives neither of them from this path.
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            RECT client;
            // The client rectangle starts at 0,0, so right and bottom serve below as width and
            // height. They are taken before WM_MOVE goes out.
            GetClientRect(hwnd, &client);
            if (!(pos->flags & SWP_NOMOVE)) {
                const RECT& c = window->Client;
                SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
            }
            if (!(pos->flags & SWP_NOSIZE)) {
                // The minimized bit is tested first, so a window with both bits set reports
                // SIZE_MINIMIZED.
                const WPARAM kind = (window->Style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                                    : (window->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                                    : SIZE_RESTORED;
                SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
            }
            return 0;
        }
        case WM_GETMINMAXINFO: return 0;  // the sender fills in the defaults before asking
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: return DefControlColor(msg, wParam);
        case WM_CHANGEUISTATE: return DefChangeUiState(*window, wParam, lParam);
        case WM_UPDATEUISTATE: {
            window->UiState = NextUiState(window->UiState, wParam);
            // The handles are copied before anything is sent, because a child's handler may create
            // or destroy windows and so change Children during the loop. Each child that falls
            // back to this case passes the message on to its own children.
            std::vector<HWND> children;
            for (const TWindow* c : window->Children) children.push_back(c->Handle);
            for (HWND c : children) SendMessageW(c, WM_UPDATEUISTATE, wParam, lParam);
            return 0;
        }
        case WM_QUERYUISTATE: return window->UiState;
        case WM_PRINT:
        case WM_PRINTCLIENT: return 0;
        case WM_CONTEXTMENU: return ToParent(*window, msg, wParam, lParam);
        case WM_IME_COMPOSITION:
        case WM_IME_CHAR: return DefImeMessage(*window, msg, wParam, lParam);
        default: return 0;
    }
}
