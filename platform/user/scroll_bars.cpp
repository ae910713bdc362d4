// Window scroll bars (WS_HSCROLL, WS_VSCROLL): their range, page and
// position, showing and hiding them with the frame, painting them in the
// non-client area and tracking a click on them. SB_CTL calls go to the
// scroll-bar control itself as its SBM_* messages.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// Holds a window's two scroll-bar states to their rules and turns them into painting and mouse
// tracking. SetScrollInfo brings range, page and position into agreement; SetScrollPos and
// SetScrollRange go through it, and the getters through GetScrollInfo. The style bits decide
// whether a bar is on the frame. LayoutOf derives arrows, track and thumb for both painting and
// hit testing, so what is drawn and what is clicked agree. TrackWindowScrollBar runs its own
// message loop, in which the window's handlers may change the state or destroy the window.
constexpr DWORD StyleOf(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

TScrollBarState* StateOf(TWindow& window, int bar) {
    if (bar == SB_HORZ) return &window.HScroll;
    if (bar == SB_VERT) return &window.VScroll;
    return nullptr;
}

bool IsShown(const TWindow& window, int bar) { return (window.Style & StyleOf(bar)) != 0; }

// The highest position the thumb reaches: the page's last item stops at Max.
int64_t MaxPosOf(const TScrollBarState& s) { return int64_t(s.Max) - std::max<int64_t>(int64_t(s.Page) - 1, 0); }

// False when the page covers the whole range: 0 to 9 with a page of 10 puts the highest position
// at 0, which is Min.
bool IsScrollable(const TScrollBarState& s) { return MaxPosOf(s) > s.Min; }

// Min is applied last, so it wins if the highest position lies below it. With a range of 0 to 99
// and a page of 10, a request for 95 gives 90.
int ClampPos(const TScrollBarState& s, int64_t pos) {
    return int(std::max<int64_t>(s.Min, std::min<int64_t>(pos, MaxPosOf(s))));
}

// The desktop is refused like an unknown handle, so callers need a single null check and the error
// is already set for them.
TWindow* Target(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    if (!window || window == &Desktop()) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window == &Desktop() ? nullptr : window;
}

// ---- geometry

enum class TPart { None, ArrowBack, PageBack, Thumb, PageForward, ArrowForward };

// A bar's rectangle and, along its length, where the arrows, the track and
// the thumb lie (window coordinates).
struct TBarLayout {
    RECT Bar{};
    bool Vertical = true;
    int Start = 0, End = 0;            // the bar along its length
    int TrackStart = 0, TrackEnd = 0;  // between the arrows
    int ThumbStart = 0, ThumbEnd = 0;  // empty when no thumb shows
};

// With a page, the thumb takes the page's share of the track: range 0 to 99, page 10 and a track
// of 200 give 200 * 10 / 100 = 20 pixels. A lower limit keeps it large enough to grab. Page 0
// means no page was given, and the thumb has a fixed length.
int ThumbLength(const TScrollBarState& s, int track) {
    const int minimum = std::max(GetSystemMetrics(SM_CYVTHUMB) / 2, 6);
    int length;
    if (s.Page == 0) {
        length = GetSystemMetrics(SM_CYVTHUMB);
    } else {
        const int64_t range = int64_t(s.Max) - s.Min + 1;
        length = int(int64_t(track) * s.Page / std::max<int64_t>(range, 1));
        length = std::max(length, minimum);
    }
    return length;
}

// The position is a parameter because a thumb being dragged is drawn at TrackPos while hit testing
// uses Pos. With a track of 200, a thumb of 20 and positions 0 to 90, position 45 puts the thumb
// 180 * 45 / 90 = 90 pixels into the track.
TBarLayout LayoutOf(const TWindow& window, int bar, int pos) {
    TBarLayout l;
    l.Bar = ScrollBarRect(window, bar);
    l.Vertical = bar == SB_VERT;
    l.Start = l.Vertical ? l.Bar.top : l.Bar.left;
    l.End = l.Vertical ? l.Bar.bottom : l.Bar.right;
    const int length = l.End - l.Start;
    // On a short bar the arrows shrink to half the length each, so they never overlap: a length of
    // 20 leaves two arrows of at most 10.
    const int arrow = std::min(GetSystemMetrics(l.Vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    l.TrackStart = l.Start + arrow;
    l.TrackEnd = l.End - arrow;
    const TScrollBarState& s = bar == SB_HORZ ? window.HScroll : window.VScroll;
    const int track = l.TrackEnd - l.TrackStart;
    const int thumb = ThumbLength(s, track);
    // A thumb longer than the track is dropped, not squeezed. A hidden bar ends here too, as its
    // rectangle is empty and its track is 0.
    if (!IsScrollable(s) || s.Disabled == ESB_DISABLE_BOTH || thumb > track) {
        l.ThumbStart = l.ThumbEnd = l.TrackStart;
        return l;
    }
    // The span is above zero because IsScrollable held, which the division below depends on.
    const int64_t span = MaxPosOf(s) - s.Min;
    const int64_t at = std::clamp<int64_t>(int64_t(pos) - s.Min, 0, span);
    l.ThumbStart = l.TrackStart + int(int64_t(track - thumb) * at / span);
    l.ThumbEnd = l.ThumbStart + thumb;
    return l;
}

// Each part includes its first pixel and excludes its last boundary, as PtInRect does, so
// neighbouring parts never both claim a point.
TPart PartAt(const TBarLayout& l, POINT p) {
    if (!PtInRect(&l.Bar, p)) return TPart::None;
    const int v = l.Vertical ? p.y : p.x;
    if (v < l.TrackStart) return TPart::ArrowBack;
    if (v >= l.TrackEnd) return TPart::ArrowForward;
    if (l.ThumbEnd > l.ThumbStart) {
        if (v < l.ThumbStart) return TPart::PageBack;
        if (v >= l.ThumbEnd) return TPart::PageForward;
        return TPart::Thumb;
    }
    return TPart::None;  // a track without a thumb does nothing
}

RECT Span(const TBarLayout& l, int from, int to) {
    return l.Vertical ? RECT{l.Bar.left, from, l.Bar.right, to} : RECT{from, l.Bar.top, to, l.Bar.bottom};
}

// ---- painting

// A small solid triangle pointing back (up or left) or forward.
void DrawArrowGlyph(HDC dc, const RECT& r, bool vertical, bool forward, COLORREF color) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A button of 17 by 17 gives 17 / 4 = 4 rows, which are 1, 3, 5 and 7 pixels wide from the
    // tip.
    const int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    HBRUSH brush = CreateSolidBrush(color);
    for (int i = 0; i < size; ++i) {
        // Row i of the triangle, counted from its tip.
        const int along = forward ? (size / 2) - i : i - (size / 2);
        RECT row = vertical ? RECT{cx - i, cy + along, cx + i + 1, cy + along + 1}
                            : RECT{cx + along, cy - i, cx + along + 1, cy + i + 1};
        FillRect(dc, &row, brush);
    }
    // This brush was created here and must be freed; the brushes from GetSysColorBrush belong to
    // the system and are not deleted.
    DeleteObject(brush);
}

void PaintButton(HDC dc, RECT r) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

void PaintBar(const TWindow& window, int bar, HDC dc) {
    const TScrollBarState& s = bar == SB_HORZ ? window.HScroll : window.VScroll;
    // During a drag the thumb is drawn where the pointer holds it, even if the window has not yet
    // moved Pos.
    const TBarLayout l = LayoutOf(window, bar, s.Tracking ? s.TrackPos : s.Pos);
    if (IsRectEmpty(&l.Bar)) return;
    const RECT track = Span(l, l.TrackStart, l.TrackEnd);
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    const bool none = !IsScrollable(s) && s.Disabled == ESB_DISABLE_BOTH;
    for (const bool forward : {false, true}) {
        const RECT r = forward ? Span(l, l.TrackEnd, l.End) : Span(l, l.Start, l.TrackStart);
        if (IsRectEmpty(&r)) continue;
        PaintButton(dc, r);
        const UINT off = forward ? ESB_DISABLE_DOWN : ESB_DISABLE_UP;
        const bool disabled = none || (s.Disabled & off) || !IsScrollable(s);
        DrawArrowGlyph(dc, r, l.Vertical, forward, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    if (l.ThumbEnd > l.ThumbStart) PaintButton(dc, Span(l, l.ThumbStart, l.ThumbEnd));
}

// Paints a bar now, when the window shows.
void RedrawBar(TWindow& window, int bar) {
    // A hidden bar has nothing to draw, so callers may change its state and call this without
    // checking first.
    if (!IsShowing(window) || !IsShown(window, bar)) return;
    // The bars lie outside the client area, so this needs the window's DC, whose origin matches
    // the window coordinates of LayoutOf.
    HDC dc = GetWindowDC(window.Handle);
    if (!dc) return;
    PaintBar(window, bar, dc);
    ReleaseDC(window.Handle, dc);
}

// ---- showing

// Sets or clears the bars' styles; a change recalculates the frame.
void ShowBars(TWindow& window, DWORD styles, bool show) {
    const DWORD before = window.Style;
    if (show)
        window.Style |= styles;
    else
        window.Style &= ~styles;
    // Both flags follow the style before SetWindowPos runs, since the frame change can call window
    // code that asks about the bars.
    window.HScroll.Shown = (window.Style & WS_HSCROLL) != 0;
    window.VScroll.Shown = (window.Style & WS_VSCROLL) != 0;
    if (window.Style != before)
        SetWindowPos(window.Handle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Accepts the structure with or without its last field, nTrackPos. GetScrollInfo must therefore
// check the size again before it writes that field.
bool ValidInfoSize(UINT size) { return size == sizeof(SCROLLINFO) || size == sizeof(SCROLLINFO) - sizeof(int); }

}  // namespace

// ---- the calls

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // Held to the end because SendMessageW and ShowBars can run window code that destroys the
    // window, while the state is still read afterwards.
    auto ref = RefOf(hwnd);
    TWindow* window = Target(hwnd);
    if (!window) return 0;
    if (!info || !ValidInfoSize(info->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bar == SB_CTL)  // the control answers its position
        return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(info)));
    TScrollBarState* s = StateOf(*window, bar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    s->Made = true;
    const UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        s->Min = info->nMin;
        s->Max = std::max(info->nMin, info->nMax);  // a reversed range is empty
    }
    if (mask & SIF_PAGE) s->Page = info->nPage;
    // The page never exceeds the range.
    s->Page = UINT(std::min<int64_t>(s->Page, int64_t(s->Max) - s->Min + 1));
    // Without SIF_POS the old position is clamped again, as a smaller range or larger page may
    // have left it out of reach. Range and page must be settled before this.
    const int64_t pos = (mask & SIF_POS) ? info->nPos : s->Pos;
    s->Pos = ClampPos(*s, pos);
    bool frameChanged = false;
    // Setting the position alone never shows, hides or enables a bar. A range of 0 to 9 with a
    // page of 10 hides it, or with SIF_DISABLENOSCROLL leaves its visibility alone and disables
    // both arrows.
    if (mask & (SIF_RANGE | SIF_PAGE)) {
        if (IsScrollable(*s)) {
            // Becoming scrollable also drops any arrow disabling set earlier through
            // EnableScrollBar.
            s->Disabled = ESB_ENABLE_BOTH;
            if (!IsShown(*window, bar)) {
                ShowBars(*window, StyleOf(bar), true);
                frameChanged = true;
            }
        } else if (mask & SIF_DISABLENOSCROLL) {
            s->Disabled = ESB_DISABLE_BOTH;
        } else if (IsShown(*window, bar)) {
            ShowBars(*window, StyleOf(bar), false);
            frameChanged = true;
        }
    }
    // When the bar was just shown or hidden, the frame change has already been requested and a
    // separate repaint is left out.
    if (redraw && !frameChanged && IsWindow(hwnd)) RedrawBar(*window, bar);
    return s->Pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    TWindow* window = Target(hwnd);
    if (!window) return FALSE;
    if (!info || !ValidInfoSize(info->cbSize) || !(info->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    TScrollBarState* s = StateOf(*window, bar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A bar that was set up once keeps answering while hidden; the error is for one that was
    // neither set up nor shown.
    if (!s->Made && !IsShown(*window, bar)) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) info->nMin = s->Min, info->nMax = s->Max;
    if (info->fMask & SIF_PAGE) info->nPage = s->Page;
    if (info->fMask & SIF_POS) info->nPos = s->Pos;
    // Outside a drag the tracking position is simply the current position. The size test keeps the
    // write inside the shorter structure.
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s->Tracking ? s->TrackPos : s->Pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO before;
    before.fMask = SIF_POS;
    // The old position must be read before it is overwritten, as it is the return value. A bar
    // that was never set up counts as 0.
    if (!GetScrollInfo(hwnd, bar, &before)) before.nPos = 0;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    if (!Target(hwnd)) return 0;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return before.nPos;
}

// Zero is both a real position and the answer on failure; the last error tells them apart.
int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    // The difference is taken in 64 bits because it can overflow an int: -1 to INT_MAX spans
    // 2147483648 and is refused.
    if (int64_t(maxPos) - minPos > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Target(hwnd)) return FALSE;
    // Page and position are not in the mask, so SetScrollInfo keeps them and fits them to the new
    // range, and may show or hide the bar as a result.
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    if (!minPos || !maxPos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    if (!GetScrollInfo(hwnd, bar, &info)) {
        *minPos = *maxPos = 0;
        return FALSE;
    }
    *minPos = info.nMin;
    *maxPos = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    auto ref = RefOf(hwnd);
    TWindow* window = Target(hwnd);
    if (!window) return FALSE;
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    // SB_BOTH becomes one combined mask, so both bars change with a single recalculation of the
    // frame.
    const DWORD styles = bar == SB_HORZ   ? WS_HSCROLL
                         : bar == SB_VERT ? WS_VSCROLL
                         : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL
                                          : 0;
    if (!styles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (styles & WS_HSCROLL) window->HScroll.Made = true;
    if (styles & WS_VSCROLL) window->VScroll.Made = true;
    ShowBars(*window, styles, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    auto ref = RefOf(hwnd);
    TWindow* window = Target(hwnd);
    if (!window) return FALSE;
    if (bar == UINT(SB_CTL)) return SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    if (bar != UINT(SB_HORZ) && bar != UINT(SB_VERT) && bar != UINT(SB_BOTH)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool changed = false;
    for (const int b : {SB_HORZ, SB_VERT}) {
        if (bar != UINT(SB_BOTH) && bar != UINT(b)) continue;
        TScrollBarState& s = *StateOf(*window, b);
        s.Made = true;
        // A bar already in the requested state is skipped and not repainted. With SB_BOTH, one
        // differing bar is enough for the call to return TRUE.
        if (s.Disabled == (arrows & ESB_DISABLE_BOTH)) continue;
        s.Disabled = arrows & ESB_DISABLE_BOTH;
        changed = true;
        RedrawBar(*window, b);
    }
    return changed ? TRUE : FALSE;  // FALSE: the arrows were already so
}

namespace vlx::platform::user {

RECT ScrollBarRect(const TWindow& window, int bar) {
    if ((bar != SB_HORZ && bar != SB_VERT) || !IsShown(window, bar)) return {};
    // The client rectangle in window coordinates; the bars lie just outside it.
    RECT c = window.Client;
    // Window and client rectangles share one origin, so subtracting the window's corner is enough:
    // window left 100 and client right 379 put the vertical bar's left edge at 279.
    OffsetRect(&c, -window.Window.left, -window.Window.top);
    RECT r;
    if (bar == SB_VERT) {
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        r = (window.ExStyle & WS_EX_LEFTSCROLLBAR) ? RECT{c.left - width, c.top, c.left, c.bottom}
                                                   : RECT{c.right, c.top, c.right + width, c.bottom};
    } else {
        r = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    // Clipping to the window matters when it is too small for its bars; a bar entirely outside
    // comes back empty, and painting and hit testing then ignore it.
    const RECT whole{0, 0, window.Window.right - window.Window.left, window.Window.bottom - window.Window.top};
    RECT inside;
    return IntersectRect(&inside, &r, &whole) ? inside : RECT{};
}

void PaintWindowScrollBars(TWindow& window, HDC windowDC) {
    if (!windowDC) return;
    for (const int bar : {SB_HORZ, SB_VERT})
        if (IsShown(window, bar)) PaintBar(window, bar, windowDC);
    // The corner between two bars.
    const RECT h = ScrollBarRect(window, SB_HORZ), v = ScrollBarRect(window, SB_VERT);
    // The corner takes its width from the vertical bar and its height from the horizontal one, so
    // it is also right when the vertical bar is on the left.
    if (!IsRectEmpty(&h) && !IsRectEmpty(&v)) {
        const RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// A click on a window scroll bar, held until the button goes up: arrows
// scroll by lines and the track by pages, repeating while the button stays
// down over them; the thumb follows the pointer with SB_THUMBTRACK (back to
// where it was while the pointer strays far from the bar) and is let go
// with SB_THUMBPOSITION. SB_ENDSCROLL ends every click.
void TrackWindowScrollBar(TWindow& window, int bar, POINT screen) {
    // Keeps the window's state valid through the nested loop: the thumb branch at the end still
    // writes to it after sending a message that may destroy the window.
    auto ref = RefOf(window.Handle);
    TScrollBarState* s = StateOf(window, bar);
    if (!ref || !s || !IsShown(window, bar) || s->Tracking) return;
    const HWND hwnd = window.Handle;
    const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    const POINT origin = WindowOriginOnScreen(window);
    const POINT down{screen.x - origin.x, screen.y - origin.y};
    const TBarLayout start = LayoutOf(window, bar, s->Pos);
    const TPart part = PartAt(start, down);
    // A fully disabled bar still has arrows in its layout, so the hit test alone would let a click
    // on them through.
    if (part == TPart::None || s->Disabled == ESB_DISABLE_BOTH) return;
    if ((part == TPart::ArrowBack && (s->Disabled & ESB_DISABLE_UP)) ||
        (part == TPart::ArrowForward && (s->Disabled & ESB_DISABLE_DOWN)))
        return;

    auto send = [&](int code, int pos) {
        // MAKEWPARAM keeps 16 bits of the position, so 70000 arrives as 4464. A handler with a
        // larger range reads nTrackPos through GetScrollInfo.
        if (IsWindow(hwnd)) SendMessageW(hwnd, msg, MAKEWPARAM(code, pos), 0);
    };
    // A repeated part sends again only while the pointer stays over it.
    auto repeat = [&](POINT at) {
        // The layout is taken afresh because each message may move the thumb. Paging thus stops
        // once the thumb arrives under the pointer, as the part there is no longer the one
        // clicked.
        if (PartAt(LayoutOf(window, bar, s->Pos), at) != part) return;
        switch (part) {
            case TPart::ArrowBack: send(SB_LINEUP, 0); break;
            case TPart::ArrowForward: send(SB_LINEDOWN, 0); break;
            case TPart::PageBack: send(SB_PAGEUP, 0); break;
            case TPart::PageForward: send(SB_PAGEDOWN, 0); break;
            default: break;
        }
    };

    // With the capture, moves and the button release reach this window even when the pointer
    // leaves it.
    SetCapture(hwnd);
    POINT pointer = down;
    // The distance from the thumb's start to the pointer is kept through the drag, so the thumb
    // doesn't jump to put its edge under the pointer.
    const int grab = (start.Vertical ? down.y : down.x) - start.ThumbStart;
    UINT_PTR timer = 0;
    if (part == TPart::Thumb) {
        s->Tracking = true;
        s->TrackPos = s->Pos;
    } else {
        repeat(down);
        timer = SetTimer(nullptr, 0, 400, nullptr);  // the first repeat waits longer
    }
    bool repeating = false;

    // Client coordinates of mouse messages to window coordinates.
    auto toWindow = [&](LPARAM lParam) {
        // Captured mouse messages carry client coordinates, while the layout is in window
        // coordinates: client left 108, window left 100 and x 305 give 313.
        return POINT{GET_X_LPARAM(lParam) + window.Client.left - window.Window.left,
                     GET_Y_LPARAM(lParam) + window.Client.top - window.Window.top};
    };
    auto follow = [&](POINT at) {
        const TBarLayout l = LayoutOf(window, bar, s->Pos);
        // Across the bar the pointer may stray this far; along it, any distance.
        const int reach = 8 * GetSystemMetrics(l.Vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
        const int across = l.Vertical ? at.x : at.y;
        const int low = l.Vertical ? l.Bar.left : l.Bar.top, high = l.Vertical ? l.Bar.right : l.Bar.bottom;
        int pos = s->Pos;
        const int thumb = l.ThumbEnd - l.ThumbStart, travel = l.TrackEnd - l.TrackStart - thumb;
        if (across >= low - reach && across < high + reach && travel > 0) {
            const int v = (l.Vertical ? at.y : at.x) - grab - l.TrackStart;
            const int64_t span = MaxPosOf(*s) - s->Min;
            // The inverse of LayoutOf, rounded to the nearest position: with a travel of 180 and a
            // span of 90, 91 pixels give (91 * 90 + 90) / 180 = 46.
            pos = ClampPos(*s, s->Min + (int64_t(std::clamp(v, 0, travel)) * span + travel / 2) / travel);
        }
        // Moves that land on the same position send nothing, so the window hears about changes and
        // not about each pixel.
        if (pos == s->TrackPos) return;
        s->TrackPos = pos;
        send(SB_THUMBTRACK, pos);
        if (IsWindow(hwnd)) RedrawBar(window, bar);
    };

    MSG m;
    for (;;) {
        // A handler may destroy the window or take the capture away; losing the capture ends the
        // click like a release does.
        if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));  // the outer loop still has to see it
            break;
        }
        if (m.message == WM_LBUTTONUP && m.hwnd == hwnd) break;
        if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
            pointer = toWindow(m.lParam);
            if (part == TPart::Thumb) follow(pointer);
            continue;
        }
        // The timer has no window, so it is recognised by a null handle and its id. Other timers
        // go on to be dispatched.
        if (m.message == WM_TIMER && !m.hwnd && timer && m.wParam == timer) {
            repeat(pointer);
            if (!repeating) {
                repeating = true;
                // Passing the existing id replaces that timer in place, changing the delay from
                // 400 to 50 milliseconds.
                timer = SetTimer(nullptr, timer, 50, nullptr);
            }
            continue;
        }
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;  // the bar has the mouse
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (timer) KillTimer(nullptr, timer);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!IsWindow(hwnd)) return;
    if (part == TPart::Thumb) {
        // Sent while Tracking is still set, so a handler asking for nTrackPos gets the dropped
        // position. After that the bar is drawn at Pos, and the thumb springs back if the handler
        // did not store the new position.
        send(SB_THUMBPOSITION, s->TrackPos);
        s->Tracking = false;
    }
    send(SB_ENDSCROLL, 0);
    if (IsWindow(hwnd)) RedrawBar(window, bar);
}

}  // namespace vlx::platform::user
