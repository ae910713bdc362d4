// The "Static" class: text aligned left, right or centred (word-wrapped,
// with or without mnemonic marks), an icon, and clicks reported to the
// parent with SS_NOTIFY. Without SS_NOTIFY the control lets the mouse
// through to its parent.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// Draws a label or an icon and answers the messages that change it. StaticProc fetches the
// window's state for each message, offers the message to the shared font handling first, and then
// switches on it. Painting reads style, text and enabled state from the window itself, so the
// state struct adds just the icon handle. WM_PAINT and WM_PRINTCLIENT share Paint, which lets
// ControlColors set up the DC before the text or icon goes on top. Changes invalidate the window
// and leave the drawing to the next paint.
struct TStaticState final : TControlState {
    HICON Icon = nullptr;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

void PaintText(TStaticState& s, HDC hdc, const RECT& client, DWORD style, bool enabled) {
    const std::u16string text = WindowText(s.Hwnd);
    if (text.empty()) return;
    const DWORD type = style & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS;
    switch (type) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
        default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DT_VCENTER works only together with DT_SINGLELINE, so vertical centring gives up word
    // wrapping.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // SS_NOPREFIX wins: ampersands are then drawn as plain characters. DT_HIDEPREFIX still
    // consumes them and just leaves out the underline.
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    else if (UiStateOf(s.Hwnd) & UISF_HIDEACCEL)
        format |= DT_HIDEPREFIX;
    if (s.Dead) return;
    SetBkMode(hdc, TRANSPARENT);
    // Comes after ControlColors has run in Paint, so the grey replaces whatever text colour was
    // set there.
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT r = client;
    DrawTextW(hdc, text.c_str(), int(text.size()), &r, format);
}

void PaintIcon(TStaticState& s, HDC hdc, const RECT& client, DWORD style) {
    if (!s.Icon) return;
    ICONINFO info{};
    int width = GetSystemMetrics(SM_CXICON), height = GetSystemMetrics(SM_CYICON);
    if (GetIconInfo(s.Icon, &info)) {
        BITMAP bm{};
        // A monochrome icon has no colour bitmap and keeps the system icon size set above.
        if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) {
            width = bm.bmWidth;
            height = bm.bmHeight;
        }
        // GetIconInfo creates both bitmaps for the caller, so each paint must delete them or leak
        // GDI objects.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    int x = client.left, y = client.top;
    if (style & SS_CENTERIMAGE) {
        // A 32 pixel icon in a client 100 wide starts at 34; in one 20 wide it starts at -6 and is
        // cut on both sides.
        x += (client.right - client.left - width) / 2;
        y += (client.bottom - client.top - height) / 2;
    }
    DrawIconEx(hdc, x, y, s.Icon, width, height, 0, nullptr, DI_NORMAL);
}

void Paint(TStaticState& s, HDC hdc) {
    RECT client;
    GetClientRect(s.Hwnd, &client);
    const DWORD style = StyleOf(s.Hwnd);
    // The DC may belong to a WM_PRINTCLIENT sender, so font, colours and background mode are put
    // back at the end, even when Dead skips the drawing.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, ControlFont(s));
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, WM_CTLCOLORSTATIC);
    if (!s.Dead) {
        FillRect(hdc, &client, brush);
        if ((style & SS_TYPEMASK) == SS_ICON)
            PaintIcon(s, hdc, client, style);
        else
            PaintText(s, hdc, client, style, IsWindowEnabled(s.Hwnd) != FALSE);
    }
    RestoreDC(hdc, saved);
}

// Swaps the handle and hands the old one back; neither icon is destroyed here.
HICON SetIcon(TStaticState& s, HICON icon) {
    const HICON old = s.Icon;
    s.Icon = icon;
    InvalidateRect(s.Hwnd, nullptr, TRUE);
    return old;
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TStaticState>(hwnd);
    TStaticState& s = *state;
    LRESULT result = 0;
    if (HandleFontMessage(s, msg, wParam, lParam, result)) return result;
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_NCHITTEST:
            // HTTRANSPARENT makes the system offer the mouse to the window beneath, so clicks
            // normally reach the cases below only with SS_NOTIFY.
            if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_SETTEXT:
            if ((StyleOf(hwnd) & SS_TYPEMASK) == SS_ICON) return TRUE;  // an icon's name; icons come by STM_SETICON
            result = DefWindowProcW(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            return 0;
        case WM_UPDATEUISTATE:
            // The default handling updates the cue flags first, so the repaint reads the new ones.
            result = DefWindowProcW(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return result;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) Paint(s, hdc);
            if (!s.Dead) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (wParam) Paint(s, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
            return 0;
        case STM_SETICON: return reinterpret_cast<LRESULT>(SetIcon(s, reinterpret_cast<HICON>(wParam)));
        case STM_GETICON: return reinterpret_cast<LRESULT>(s.Icon);
        case STM_SETIMAGE:
            if (wParam != IMAGE_ICON) return 0;
            // Here the handle comes in lParam and wParam holds the image type; STM_SETICON carries
            // the handle in wParam.
            return reinterpret_cast<LRESULT>(SetIcon(s, reinterpret_cast<HICON>(lParam)));
        case STM_GETIMAGE: return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(s.Icon) : 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
