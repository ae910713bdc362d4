// The non-client area: the frame, the caption with its buttons, the menu
// bar's place and the window scroll bars. What a window leaves to
// DefWindowProcW: computing the client area, hit testing, painting the
// frame, the active look, clicks on the frame and the system commands
// (moving and sizing in a modal loop).

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/help.h"
#include "platform/user/input.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
// Right and bottom lie just outside the rectangle, so one from 0 to 10 has width 10 and holds x
// from 0 to 9. Neighbouring parts can therefore share an edge value without both claiming the same
// pixel.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Inverted rectangles count as empty too, so a part squeezed to a negative size is skipped just
// like an absent one.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// In a child window Id is the control's number rather than a menu, so a nonzero value there must
// not reserve room for a bar.
bool HasMenuBar(const TWindow& w) { return !w.IsChild() && w.Id != 0; }
// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present. A plain nonzero test
// would give a merely bordered window a caption.
bool HasCaption(const TWindow& w) { return (w.Style & WS_CAPTION) == WS_CAPTION; }

// The parts of the non-client area in window coordinates.
struct TNcLayout {
    // The parts start out empty and stay so when the window lacks them. Inside() is false for an
    // empty rectangle and the painting helpers skip it, so no separate presence flags are needed.
    RECT Whole{};
    SIZE Frame{};      // the outer border, dialog frame or sizing frame
    RECT Caption{};    // empty without a caption
    RECT SysMenu{};    // the icon at the caption's left
    RECT MinButton{};  // empty when absent
    RECT MaxButton{};
    RECT CloseButton{};
    RECT HelpButton{};  // WS_EX_CONTEXTHELP without minimise and maximise boxes
    RECT Menu{};        // the menu bar's place
    RECT EdgeOuter{};   // the outside of the client edge (or the client area without one)
    RECT ClientArea{};  // the client area
};

// Hit testing, painting and MenuBarRect all take their geometry from here, which keeps what is
// drawn and what is clicked in step. It works downwards: `top` starts below the frame and grows by
// the height of the caption and then of the menu bar.
TNcLayout LayoutOf(const TWindow& w) {
    TNcLayout l;
    l.Whole = RECT{0, 0, Width(w.Window), Height(w.Window)};
    // Client and static edges are masked out and no menu is counted, so the insets describe the
    // outer frame alone. The frame height comes from the bottom inset because the caption's height
    // is added separately below.
    const RECT frame = NonClientInsets(w.Style, w.ExStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), false);
    l.Frame = SIZE{frame.left, frame.bottom};
    int top = l.Frame.cy;
    if (HasCaption(w) && !(w.Style & WS_MINIMIZE)) {
        const bool tool = (w.ExStyle & WS_EX_TOOLWINDOW) != 0;
        const int height = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
        l.Caption = RECT{l.Frame.cx, top, l.Whole.right - l.Frame.cx, top + height};
        top += height;
        if (w.Style & WS_SYSMENU) {
            const int bw = tool ? height : GetSystemMetrics(SM_CXSIZE);
            // Buttons are laid out from the right edge leftwards. With the caption ending at 300
            // and a width of 18, close takes 282 to 300, maximise 264 to 282 and minimise 246 to
            // 264.
            RECT b{l.Caption.right - bw, l.Caption.top, l.Caption.right, l.Caption.bottom};
            l.CloseButton = b;
            // Either box style reserves both places. The help button is considered only when
            // neither style is set, so it can take the place next to close without a clash.
            if (!tool && (w.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
                b.left -= bw, b.right -= bw;
                l.MaxButton = b;
                b.left -= bw, b.right -= bw;
                l.MinButton = b;
            } else if (!tool && (w.ExStyle & WS_EX_CONTEXTHELP)) {
                b.left -= bw, b.right -= bw;
                l.HelpButton = b;
            }
            if (!tool) l.SysMenu = RECT{l.Caption.left, l.Caption.top, l.Caption.left + height, l.Caption.bottom};
        }
    } else if (HasCaption(w)) {
        // Minimised, the caption fills everything inside the frame and the button rectangles stay
        // empty.
        l.Caption = RECT{l.Frame.cx, top, l.Whole.right - l.Frame.cx, l.Whole.bottom - l.Frame.cy};
    }
    if (HasMenuBar(w) && !(w.Style & WS_MINIMIZE)) {
        const int height = GetSystemMetrics(SM_CYMENU);
        l.Menu = RECT{l.Frame.cx, top, l.Whole.right - l.Frame.cx, top + height};
        top += height;
    }
    // This is what remains below the caption and the menu bar, with the client edges and the
    // scroll bars still inside it.
    l.EdgeOuter = RECT{l.Frame.cx, top, l.Whole.right - l.Frame.cx, l.Whole.bottom - l.Frame.cy};
    // The client area comes from the window's stored rectangles instead of being computed again
    // from the styles, so painting and hit testing follow the area the window really has.
    const POINT o{w.Client.left - w.Window.left, w.Client.top - w.Window.top};
    l.ClientArea = RECT{o.x, o.y, o.x + Width(w.Client), o.y + Height(w.Client)};
    return l;
}

// Screen points must pass through here before they are compared with a TNcLayout, whose origin is
// the window's top left corner.
POINT ToWindow(const TWindow& w, POINT screen) {
    const POINT o = WindowOriginOnScreen(w);
    return POINT{screen.x - o.x, screen.y - o.y};
}

// ---- painting

COLORREF Color(int index) { return GetSysColor(index); }

void Fill(HDC hdc, const RECT& r, int colorIndex) {
    if (IsEmpty(r)) return;
    // System colour brushes belong to the system, so this one is not deleted, unlike the brushes
    // made with CreateSolidBrush elsewhere in this file.
    FillRect(hdc, &r, GetSysColorBrush(colorIndex));
}

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they want
// drawn.
void Line(HDC hdc, int x0, int y0, int x1, int y1) {
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
}

enum class TGlyph { Close, Minimize, Maximize, Restore, Help };

// An empty rectangle draws nothing, which lets PaintCaption call this for all four buttons without
// checking which exist.
void DrawCaptionButton(HDC hdc, RECT r, TGlyph glyph) {
    if (IsEmpty(r)) return;
    InflateRect(&r, -1, -2);
    Fill(hdc, r, COLOR_BTNFACE);
    RECT edge = r;
    DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
    HPEN pen = CreatePen(PS_SOLID, 1, Color(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    // The glyph is a centred square a little under half the shorter side, and at least 3 pixels.
    // An 18 by 18 button shrinks to 16 by 14, which gives a size of 6 placed 5 pixels in and 4
    // down.
    const int size = std::max(std::min(Width(r), Height(r)) / 2 - 1, 3);
    const int x = r.left + (Width(r) - size) / 2;
    const int y = r.top + (Height(r) - size) / 2;
    switch (glyph) {
        case TGlyph::Close:
            Line(hdc, x, y, x + size, y + size);
            // This diagonal runs leftwards, so its end is x - 1 to make the pixel at x the last
            // one drawn.
            Line(hdc, x + size - 1, y, x - 1, y + size);
            break;
        case TGlyph::Minimize: Line(hdc, x, y + size - 1, x + size, y + size - 1); break;
        case TGlyph::Maximize: {
            RECT box{x, y, x + size, y + size};
            HBRUSH frame = CreateSolidBrush(Color(COLOR_BTNTEXT));
            FrameRect(hdc, &box, frame);
            // A second row under the top border thickens it into a miniature title bar.
            Line(hdc, x, y + 1, x + size, y + 1);
            DeleteObject(frame);
            break;
        }
        case TGlyph::Help: {
            // A question mark: the hook, the stem and the dot.
            const int u = std::max(size / 4, 1);
            // For size 6 the unit is 1: the hook rises from y + 1 to y, crosses to x + 5, drops to
            // y + 2 and returns to x + 3. The stem then covers y + 2 and y + 3, row y + 4 stays
            // blank, and the dot sits at y + 5.
            Line(hdc, x + u, y + u, x + u, y);
            Line(hdc, x + u, y, x + size - u, y);
            Line(hdc, x + size - u, y, x + size - u, y + 2 * u);
            Line(hdc, x + size - u, y + 2 * u, x + size / 2, y + 2 * u);
            Line(hdc, x + size / 2, y + 2 * u, x + size / 2, y + size - 2 * u);
            Line(hdc, x + size / 2, y + size - 1, x + size / 2, y + size);
            break;
        }
        case TGlyph::Restore: {
            HBRUSH frame = CreateSolidBrush(Color(COLOR_BTNTEXT));
            const int d = std::max(size / 4, 2);
            RECT back{x + d, y, x + size, y + size - d};
            RECT front{x, y + d, x + size - d, y + size};
            // The back box goes first, because filling the front one with the button colour is
            // what hides the overlapped lines. At size 6 the offset is 2 and each box is 4 pixels
            // square.
            FrameRect(hdc, &back, frame);
            Fill(hdc, front, COLOR_BTNFACE);
            FrameRect(hdc, &front, frame);
            DeleteObject(frame);
            break;
        }
    }
    // The pen has to leave the device context before it is deleted, since GDI does not free an
    // object that is still selected.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

// The caller owns the font returned and must delete it. On nullptr PaintCaption falls back to a
// stock font.
HFONT CaptionFont(bool small) {
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return CreateFontIndirectW(small ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
    return nullptr;
}

// Asking for the icon runs the window's own procedure, so the window may be destroyed on return.
// The caller must hold a reference to it and test Destroyed afterwards, as DefNcPaint does.
void PaintCaption(TWindow& w, HDC hdc, const TNcLayout& l) {
    if (IsEmpty(l.Caption)) return;
    const bool active = w.NcActive;
    Fill(hdc, l.Caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    RECT text = l.Caption;
    text.left += 4;
    if (!IsEmpty(l.SysMenu)) {
        const auto icon = reinterpret_cast<HICON>(SendMessageW(w.Handle, WM_GETICON, ICON_SMALL2, 0));
        // The handler of WM_GETICON may have destroyed the window, in which case nothing more is
        // drawn.
        if (w.Destroyed) return;
        const int size = GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16;
        if (icon)
            DrawIconEx(hdc, l.SysMenu.left + (Width(l.SysMenu) - size) / 2,
                       l.SysMenu.top + (Height(l.SysMenu) - size) / 2, icon, size, size, 0, nullptr, DI_NORMAL);
        text.left = l.SysMenu.right + 2;
    }
    // Picks the leftmost button present, which is where the title has to stop. If there are none,
    // the text runs to the caption's right edge.
    const RECT& firstButton = !IsEmpty(l.MinButton)    ? l.MinButton
                              : !IsEmpty(l.HelpButton) ? l.HelpButton
                                                       : l.CloseButton;
    if (!IsEmpty(firstButton)) text.right = firstButton.left - 2;
    // The text is drawn only if some width is left between icon and buttons. A long title ends in
    // an ellipsis, and DT_NOPREFIX shows an ampersand as it is instead of underlining the next
    // letter.
    if (!w.Text.empty() && text.right > text.left) {
        HFONT font = CaptionFont((w.ExStyle & WS_EX_TOOLWINDOW) != 0);
        HGDIOBJ oldFont = SelectObject(hdc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(hdc, Color(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextW(hdc, w.Text.c_str(), int(w.Text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SetTextColor(hdc, oldColor);
        SetBkMode(hdc, oldMode);
        // The old font goes back before the new one is deleted. Only a font created here is
        // deleted, not the stock one.
        SelectObject(hdc, oldFont);
        if (font) DeleteObject(font);
    }
    DrawCaptionButton(hdc, l.CloseButton, TGlyph::Close);
    DrawCaptionButton(hdc, l.MaxButton, (w.Style & WS_MAXIMIZE) ? TGlyph::Restore : TGlyph::Maximize);
    DrawCaptionButton(hdc, l.MinButton, (w.Style & WS_MINIMIZE) ? TGlyph::Restore : TGlyph::Minimize);
    DrawCaptionButton(hdc, l.HelpButton, TGlyph::Help);
}

// ---- modal tracking on the frame

// Runs the thread's messages while the left button is held on the frame;
// `step` sees each pointer move (screen coordinates) and the release, and
// answers false to stop. Ends when the window goes, the capture is lost or
// Esc is pressed (then `cancelled`).
template <typename TStep>
void TrackPointer(TWindow& w, TStep step, bool& cancelled) {
    cancelled = false;
    // Messages dispatched in the loop can destroy the window. The reference keeps the object
    // readable, so that Destroyed can still be tested.
    auto keep = RefOf(w.Handle);
    const HWND hwnd = w.Handle;
    // With the capture held, mouse messages keep arriving while the pointer is outside the window.
    SetCapture(hwnd);
    MSG m;
    while (!keep->Destroyed && GetCapture() == hwnd) {
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            // GetMessageW returns zero for WM_QUIT and has then removed it. Posting it again with
            // the same exit code lets the outer message loop end as well.
            PostQuitMessage(int(m.wParam));
            break;
        }
        // The pointer's screen position comes with each message, whichever
        // window or part of it the pointer is over.
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE || m.message == WM_LBUTTONUP ||
            m.message == WM_NCLBUTTONUP) {
            const bool up = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP;
            // The step also sees the release, before the loop ends, so the final pointer position
            // counts. These mouse messages are not dispatched to any window procedure.
            if (!step(m.pt, up) || up) break;
            continue;
        }
        if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
            cancelled = true;
            break;
        }
        if (m.message == WM_RBUTTONDOWN || m.message == WM_CANCELMODE) {
            cancelled = true;
            break;
        }
        // Everything else is handled as usual, so painting and timers go on during the drag.
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Released only if this window still holds the capture, so a capture another window has taken
    // meanwhile is left alone.
    if (!keep->Destroyed && GetCapture() == hwnd) ReleaseCapture();
}

// Moves (edge 0) or sizes (edge WMSZ_*) a window by the pointer.
void MoveSizeLoop(TWindow& w, WPARAM edge, POINT start) {
    // A minimised or maximised window is neither moved nor sized by the pointer.
    if (w.Style & (WS_MINIMIZE | WS_MAXIMIZE)) return;
    auto keep = RefOf(w.Handle);
    const HWND hwnd = w.Handle;
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (keep->Destroyed) return;
    // Read after WM_ENTERSIZEMOVE, whose handler may have moved the window. It is both the base
    // for each step and the place to go back to on cancel.
    const RECT original = w.Window;  // parent coordinates
    const POINT parentOrigin = w.Parent ? ClientOriginOnScreen(*w.Parent) : POINT{0, 0};
    auto step = [&](POINT p, bool) {
        const int dx = p.x - start.x;
        const int dy = p.y - start.y;
        // Each step starts again from the original rectangle and the total pointer distance, so
        // rounding or changes by a handler do not add up. The rectangle is in screen coordinates
        // for the messages: with the parent at 100, left 10 and dx 5 it is 115, and goes back to
        // SetWindowPos as 15.
        RECT r{original.left + parentOrigin.x, original.top + parentOrigin.y, original.right + parentOrigin.x,
               original.bottom + parentOrigin.y};
        if (edge == 0) {
            r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
            // The window receives a pointer to the rectangle and may alter it, for instance to
            // snap to a grid. What it leaves there is what SetWindowPos applies.
            SendMessageW(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
            if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
            if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
            if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
            // Dragging one edge past the opposite one would give a negative size, so the size
            // stops at zero before the window sees the rectangle.
            r.right = std::max(r.right, r.left);
            r.bottom = std::max(r.bottom, r.top);
            SendMessageW(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
        }
        if (keep->Destroyed) return false;
        // SWP_NOSIZE on a move means that only the position is taken from the rectangle, even if
        // the WM_MOVING handler changed its size.
        SetWindowPos(hwnd, nullptr, r.left - parentOrigin.x, r.top - parentOrigin.y, Width(r), Height(r),
                     SWP_NOZORDER | SWP_NOACTIVATE | (edge == 0 ? UINT(SWP_NOSIZE) : 0u));
        return !keep->Destroyed;
    };
    bool cancelled = false;
    TrackPointer(w, step, cancelled);
    // Cancelling puts back the original position and size. WM_EXITSIZEMOVE follows in either case,
    // to pair with WM_ENTERSIZEMOVE, unless the window is gone.
    if (cancelled && !keep->Destroyed)
        SetWindowPos(hwnd, nullptr, original.left, original.top, Width(original), Height(original),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (!keep->Destroyed) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Holds a caption button down until the button is released; true when it
// was released over the same button.
bool TrackCaptionButton(TWindow& w, LRESULT hit) {
    bool over = true;
    auto step = [&](POINT p, bool) {
        // Runs the real hit test at each pointer position, so sliding off the button and back on
        // again is followed.
        over = DefNcHitTest(w, p) == hit;
        return true;
    };
    bool cancelled = false;
    TrackPointer(w, step, cancelled);
    return over && !cancelled && !w.Destroyed;
}

// The GET_X and GET_Y macros keep the sign, which matters for screens left of or above the primary
// one, where coordinates are negative.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// In window coordinates, and empty when the window has no menu bar or is minimised.
RECT MenuBarRect(const TWindow& window) { return LayoutOf(window).Menu; }

LRESULT DefNcCalcSize(TWindow& window, WPARAM wParam, LPARAM lParam) {
    // With wParam set, lParam points to NCCALCSIZE_PARAMS, otherwise to a bare RECT. Either way
    // the rectangle comes in as the window's and goes out as the client area.
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    // A minimised window has no client area, so the rectangle collapses to its top left corner.
    if (window.Style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return 0;
    }
    const RECT insets = NonClientInsets(window.Style, window.ExStyle, HasMenuBar(window));
    r->left += insets.left;
    r->top += insets.top;
    r->right -= insets.right;
    r->bottom -= insets.bottom;
    // Scroll bars take their room from the client area while it has some.
    if (window.Style & WS_VSCROLL) {
        const int cx = GetSystemMetrics(SM_CXVSCROLL);
        // With a bar 17 wide, a client area of 100 shrinks to 83, while one of 10 keeps its width
        // and gives the bar no room.
        if (r->right - r->left >= cx) {
            if (window.ExStyle & WS_EX_LEFTSCROLLBAR)
                r->left += cx;
            else
                r->right -= cx;
        }
    }
    if (window.Style & WS_HSCROLL) {
        const int cy = GetSystemMetrics(SM_CYHSCROLL);
        if (r->bottom - r->top >= cy) r->bottom -= cy;
    }
    // A window smaller than its own insets would end up inverted, so the size is held at zero or
    // more.
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    return 0;
}

// The order of the tests decides overlaps: the client area wins over the frame, the frame over the
// caption, and the buttons over the caption that contains them.
LRESULT DefNcHitTest(TWindow& window, POINT screen) {
    const TNcLayout l = LayoutOf(window);
    const POINT p = ToWindow(window, screen);
    if (!Inside(l.Whole, p)) return HTNOWHERE;
    if (window.Style & WS_MINIMIZE) return HTCAPTION;
    if (Inside(l.ClientArea, p)) return HTCLIENT;
    const RECT inner{l.Frame.cx, l.Frame.cy, l.Whole.right - l.Frame.cx, l.Whole.bottom - l.Frame.cy};
    if (!Inside(inner, p)) {
        if (!(window.Style & WS_THICKFRAME) || (window.Style & WS_MAXIMIZE)) return HTBORDER;
        // The sizing frame, with corners reaching along each edge.
        const int corner = l.Frame.cx + GetSystemMetrics(SM_CYSIZE);
        // A corner reaches past the frame's thickness along both edges. With a frame of 4 and a
        // reach of 18 the limit is 22: in a large window (2, 10) is top left, (2, 100) is left and
        // (100, 2) is top. In a window too narrow for both corners, the left one wins.
        const bool left = p.x < corner, right = p.x >= l.Whole.right - corner;
        const bool top = p.y < corner, bottom = p.y >= l.Whole.bottom - corner;
        if (p.y < l.Frame.cy || (p.x < l.Frame.cx && top) || (p.x >= inner.right && top))
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= inner.bottom || (p.x < l.Frame.cx && bottom) || (p.x >= inner.right && bottom))
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        return p.x < l.Frame.cx ? HTLEFT : HTRIGHT;
    }
    if (Inside(l.Caption, p)) {
        if (Inside(l.CloseButton, p)) return HTCLOSE;
        if (Inside(l.MaxButton, p)) return HTMAXBUTTON;
        if (Inside(l.MinButton, p)) return HTMINBUTTON;
        if (Inside(l.HelpButton, p)) return HTHELP;
        if (Inside(l.SysMenu, p)) return HTSYSMENU;
        return HTCAPTION;
    }
    if (Inside(l.Menu, p)) return HTMENU;
    const RECT vbar = ScrollBarRect(window, SB_VERT);
    const RECT hbar = ScrollBarRect(window, SB_HORZ);
    if (Inside(vbar, p)) return HTVSCROLL;
    if (Inside(hbar, p)) return HTHSCROLL;
    // The square where both bars meet belongs to neither. It acts as a size grip only when the
    // window has a sizing frame.
    if (!IsEmpty(vbar) && !IsEmpty(hbar) && Inside(RECT{vbar.left, hbar.top, vbar.right, hbar.bottom}, p))
        return (window.Style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    // What remains, such as the client edge, counts as a border.
    return HTBORDER;
}

// The update region is ignored and the whole frame is repainted on each call.
void DefNcPaint(TWindow& window, HRGN) {
    if (!IsShowing(window) || window.RedrawOff) return;
    const TNcLayout l = LayoutOf(window);
    if (l.ClientArea.left == 0 && l.ClientArea.top == 0 && l.ClientArea.right == l.Whole.right &&
        l.ClientArea.bottom == l.Whole.bottom)
        return;  // no frame at all
    auto keep = RefOf(window.Handle);
    HDC hdc = GetWindowDC(window.Handle);
    if (!hdc) return;
    // With the client area clipped out, the fills and edges below cannot overwrite the window's
    // own content.
    ExcludeClipRect(hdc, l.ClientArea.left, l.ClientArea.top, l.ClientArea.right, l.ClientArea.bottom);

    // The frame band, then its edges.
    if (l.Frame.cx > 0 || l.Frame.cy > 0) {
        const int face = (window.Style & WS_THICKFRAME) ? (window.NcActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                                        : COLOR_BTNFACE;
        // The four bands overlap at the corners, which is harmless because they share one colour.
        // The edge is drawn afterwards on top of them.
        Fill(hdc, RECT{0, 0, l.Whole.right, l.Frame.cy}, face);
        Fill(hdc, RECT{0, l.Whole.bottom - l.Frame.cy, l.Whole.right, l.Whole.bottom}, face);
        Fill(hdc, RECT{0, 0, l.Frame.cx, l.Whole.bottom}, face);
        Fill(hdc, RECT{l.Whole.right - l.Frame.cx, 0, l.Whole.right, l.Whole.bottom}, face);
        RECT outer = l.Whole;
        if ((window.Style & (WS_THICKFRAME | WS_DLGFRAME)) || (window.ExStyle & WS_EX_DLGMODALFRAME)) {
            DrawEdge(hdc, &outer, EDGE_RAISED, BF_RECT);
        } else {
            HBRUSH frame = CreateSolidBrush(Color(COLOR_WINDOWFRAME));
            FrameRect(hdc, &outer, frame);
            DeleteObject(frame);
        }
    }
    PaintCaption(window, hdc, l);
    // PaintCaption sends a message, so the window may be gone by now. The device context still has
    // to be released on this way out.
    if (keep->Destroyed) {
        ReleaseDC(window.Handle, hdc);
        return;
    }
    if (!IsEmpty(l.Menu)) PaintMenuBar(window, hdc, l.Menu);
    if (keep->Destroyed) {
        ReleaseDC(window.Handle, hdc);
        return;
    }
    RECT edge = l.EdgeOuter;
    // BF_ADJUST shrinks the rectangle after drawing, so a static edge lands inside a client edge
    // when a window has both.
    if (window.ExStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (window.ExStyle & WS_EX_STATICEDGE) DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    PaintWindowScrollBars(window, hdc);
    const RECT vbar = ScrollBarRect(window, SB_VERT);
    const RECT hbar = ScrollBarRect(window, SB_HORZ);
    if (!IsEmpty(vbar) && !IsEmpty(hbar)) Fill(hdc, RECT{vbar.left, hbar.top, vbar.right, hbar.bottom}, COLOR_BTNFACE);
    ReleaseDC(window.Handle, hdc);
}

LRESULT DefNcActivate(TWindow& window, WPARAM wParam) {
    // Stored before painting, because DefNcPaint and PaintCaption choose their colours from it.
    window.NcActive = wParam != 0;
    // The value 1 is WM_NCPAINT's way of saying the whole frame. TRUE is returned so that the
    // change of activation goes ahead.
    if (HasCaption(window) || (window.Style & WS_THICKFRAME)) DefNcPaint(window, reinterpret_cast<HRGN>(1));
    return TRUE;
}

// Clicks turn into WM_SYSCOMMAND sent to the window instead of direct calls, so its procedure can
// intercept a move, a size or a close before DefSysCommand acts. Scroll bars are the exception and
// are tracked right here.
LRESULT DefNcButtonDown(TWindow& window, WPARAM hit, LPARAM screenPoint) {
    const HWND hwnd = window.Handle;
    const auto code = LRESULT(hit);
    switch (code) {
        case HTCAPTION: SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | WPARAM(HTCAPTION), screenPoint); break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
            // The HT codes from HTLEFT to HTBOTTOMRIGHT run in the same order as the WMSZ codes,
            // so a shift converts them. HTTOPLEFT is 13 and HTLEFT 10, giving 3 + 1 = 4, which is
            // WMSZ_TOPLEFT, in the low bits of the command.
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(code - HTLEFT) + WMSZ_LEFT, screenPoint);
            break;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTHELP: {
            if (!TrackCaptionButton(window, code)) break;
            WPARAM command = code == HTHELP ? SC_CONTEXTHELP : SC_CLOSE;
            // The same button restores a window that is already in the state it would set. The
            // style is read after tracking, so it reflects the state at that moment.
            if (code == HTMINBUTTON) command = (window.Style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
            if (code == HTMAXBUTTON) command = (window.Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
            SendMessageW(hwnd, WM_SYSCOMMAND, command, screenPoint);
            break;
        }
        case HTHSCROLL: TrackWindowScrollBar(window, SB_HORZ, PointOf(screenPoint)); break;
        case HTMENU: SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, screenPoint); break;
        case HTSYSMENU:
            if (window.Style & WS_SYSMENU)
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | WPARAM(HTSYSMENU), screenPoint);
            break;
        case HTVSCROLL: TrackWindowScrollBar(window, SB_VERT, PointOf(screenPoint)); break;
        default: break;
    }
    return 0;
}

LRESULT DefNcButtonDblClk(TWindow& window, WPARAM hit, LPARAM screenPoint) {
    const HWND hwnd = window.Handle;
    switch (LRESULT(hit)) {
        case HTCAPTION:
            // Restoring comes first, so a double click on a maximised window's caption brings it
            // back. Otherwise it maximises, but only if the window has a maximise box.
            if (window.Style & (WS_MINIMIZE | WS_MAXIMIZE))
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, screenPoint);
            else if (window.Style & WS_MAXIMIZEBOX)
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, screenPoint);
            return 0;
        case HTSYSMENU:
            if (window.Style & WS_SYSMENU) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, screenPoint);
            return 0;
        // Elsewhere the second click of a quick pair counts as an ordinary press, so fast clicking
        // on a scroll bar or a button loses none.
        default: return DefNcButtonDown(window, hit, screenPoint);
    }
}

LRESULT DefSysCommand(TWindow& window, WPARAM command, LPARAM lParam) {
    const HWND hwnd = window.Handle;
    // The low four bits carry extra data and are masked off to find the command. SC_MOVE with
    // HTCAPTION is 0xF012 and still matches SC_MOVE, 0xF010.
    switch (command & 0xFFF0) {
        // Sent as a message, so the window can ask the user or refuse to close.
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CONTEXTHELP: ContextHelpLoop(hwnd); break;
        case SC_KEYMENU:
        // The command is passed on unmasked, since its low bits may hold the hit code that
        // DefNcButtonDown put there for the system menu.
        case SC_MOUSEMENU: MenuLoopFromSysCommand(window, command, lParam); break;
        case SC_MOVE:
        case SC_SIZE: {
            POINT start = PointOf(lParam);
            // A zero lParam is taken as no point given, so the drag is measured from the current
            // pointer position.
            if (!lParam) GetCursorPos(&start);
            // Edge 0 tells MoveSizeLoop to move, so the HTCAPTION bits of SC_MOVE are dropped
            // here. For SC_SIZE the low bits are the WMSZ edge.
            MoveSizeLoop(window, (command & 0xFFF0) == SC_MOVE ? 0 : (command & 0x000F), start);
            break;
        }
        default: break;
    }
    return 0;
}

}  // namespace vlx::platform::user
