// The "ScrollBar" class: a horizontal or vertical bar filling the control,
// set through the SBM_* messages (what SetScrollInfo and its kin send for
// SB_CTL), with a 32-bit track position. Clicks, a held button and keys
// send WM_HSCROLL or WM_VSCROLL to the parent with the control in LParam,
// ending with SB_ENDSCROLL.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// Runs a scroll bar as a window of its own: it keeps range, page and position, works out where the
// parts lie, and turns presses, drags and keys into messages to the parent. Input does not change
// Pos; the parent answers a message by setting a new position, which arrives through SetInfo.
// LayoutOf is the common base of painting, hit testing and dragging, so what is seen and what is
// hit agree. A press goes through ButtonDown, then Repeat or Follow, and ends in EndPress. Any
// message to the parent may destroy the control, so s.Dead is tested before going on.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 400;  // ms before a held arrow or page repeats
constexpr UINT kRepeat = 50;

// The parts stand in their order along the bar; None also means that nothing is held.
enum class TPart { None, ArrowBack, PageBack, Thumb, PageForward, ArrowForward };

// SetInfo keeps Min no greater than Max, Page no larger than the range, and Pos between Min and
// MaxPos. TrackPos counts only while Tracking is set.
struct TScrollControl final : TControlState {
    int Min = 0;
    int Max = 100;
    UINT Page = 0;
    int Pos = 0;
    int TrackPos = 0;
    UINT Disabled = ESB_ENABLE_BOTH;
    bool Tracking = false;  // the thumb is being dragged
    TPart Held = TPart::None;
    // The last pointer position seen during a press, in client coordinates; Repeat and Follow work
    // from it.
    POINT Pointer{};
    int Grab = 0;  // where on the thumb it was taken
};

bool Vertical(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// The highest position still showing a full page: a range of 0 to 99 with a page of 10 gives 90. A
// page of 0 or 1 leaves Max itself. 64-bit arithmetic keeps extreme ranges from overflowing.
int64_t MaxPos(const TScrollControl& s) { return int64_t(s.Max) - std::max<int64_t>(int64_t(s.Page) - 1, 0); }
bool Scrollable(const TScrollControl& s) { return MaxPos(s) > s.Min; }
int Clamp(const TScrollControl& s, int64_t pos) {
    return int(std::max<int64_t>(s.Min, std::min<int64_t>(pos, MaxPos(s))));
}

// Offsets run along the bar's length, and each end is exclusive. Equal ThumbStart and ThumbEnd
// mean that there is no thumb.
struct TLayout {
    RECT Bar{};
    bool Vertical = true;
    int Start = 0, End = 0, TrackStart = 0, TrackEnd = 0, ThumbStart = 0, ThumbEnd = 0;
};

// `pos` is a parameter so that painting can place the thumb at the drag position while other
// callers use s.Pos.
TLayout LayoutOf(const TScrollControl& s, int pos) {
    TLayout l;
    GetClientRect(s.Hwnd, &l.Bar);
    l.Vertical = Vertical(s.Hwnd);
    l.Start = 0;
    l.End = l.Vertical ? l.Bar.bottom : l.Bar.right;
    const int thickness = l.Vertical ? l.Bar.right : l.Bar.bottom;
    // Arrows are square unless the bar is too short, when each takes half: a bar 20 long and 16
    // thick has two arrows of 10 and no track.
    const int arrow = std::min(thickness, l.End / 2);
    l.TrackStart = arrow;
    l.TrackEnd = l.End - arrow;
    const int track = l.TrackEnd - l.TrackStart;
    int thumb = thickness;
    if (s.Page) {
        const int64_t range = int64_t(s.Max) - s.Min + 1;
        // The thumb takes the page's share of the track. A bar 200 long and 16 thick has a track
        // of 168, so a page of 25 in 0 to 99 gives 42. The lower limit, here 8, keeps a thumb for
        // a tiny page large enough to grab. With no page set, the thumb is as long as the bar is
        // thick.
        thumb = std::max(int(int64_t(track) * s.Page / std::max<int64_t>(range, 1)), std::max(thickness / 2, 6));
    }
    l.ThumbStart = l.ThumbEnd = l.TrackStart;
    // Returning here leaves the thumb empty; it also guarantees that the span divided by below is
    // above zero.
    if (!Scrollable(s) || s.Disabled == ESB_DISABLE_BOTH || thumb > track) return l;
    const int64_t span = MaxPos(s) - s.Min;
    const int64_t at = std::clamp<int64_t>(int64_t(pos) - s.Min, 0, span);
    // Continuing the example, the thumb can travel 126 pixels over positions 0 to 75, so position
    // 25 puts it 42 pixels into the track, at 58.
    l.ThumbStart = l.TrackStart + int(int64_t(track - thumb) * at / span);
    l.ThumbEnd = l.ThumbStart + thumb;
    return l;
}

TPart PartAt(const TLayout& l, POINT p) {
    if (!PtInRect(&l.Bar, p)) return TPart::None;
    const int v = l.Vertical ? p.y : p.x;
    if (v < l.TrackStart) return TPart::ArrowBack;
    if (v >= l.TrackEnd) return TPart::ArrowForward;
    // Without a thumb the track has no page areas, and a press there does nothing.
    if (l.ThumbEnd <= l.ThumbStart) return TPart::None;
    if (v < l.ThumbStart) return TPart::PageBack;
    if (v >= l.ThumbEnd) return TPart::PageForward;
    return TPart::Thumb;
}

RECT Span(const TLayout& l, int from, int to) {
    return l.Vertical ? RECT{l.Bar.left, from, l.Bar.right, to} : RECT{from, l.Bar.top, to, l.Bar.bottom};
}

// The message has room for only 16 bits of `pos`; a parent with a larger range reads nTrackPos
// through GetInfo instead.
void Tell(TScrollControl& s, int code, int pos = 0) {
    const HWND parent = GetParent(s.Hwnd);
    if (!parent) return;
    SendMessageW(parent, Vertical(s.Hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)),
                 reinterpret_cast<LPARAM>(s.Hwnd));
}

void DrawArrow(HDC dc, const RECT& r, bool vertical, bool forward, COLORREF color) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    HBRUSH brush = CreateSolidBrush(color);
    for (int i = 0; i < size; ++i) {
        const int along = forward ? (size / 2) - i : i - (size / 2);
        RECT row = vertical ? RECT{cx - i, cy + along, cx + i + 1, cy + along + 1}
                            : RECT{cx + along, cy - i, cx + along + 1, cy + i + 1};
        FillRect(dc, &row, brush);
    }
    // This brush was created here, unlike those from GetSysColorBrush, and has to be deleted.
    DeleteObject(brush);
}

void Paint(TScrollControl& s, HDC hdc) {
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, WM_CTLCOLORSCROLLBAR);
    if (s.Dead) return;
    // During a drag the thumb follows TrackPos, even if the parent leaves Pos alone until the
    // button is released.
    const TLayout l = LayoutOf(s, s.Tracking ? s.TrackPos : s.Pos);
    const RECT track = Span(l, l.TrackStart, l.TrackEnd);
    FillRect(hdc, &track, brush);
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    for (const bool forward : {false, true}) {
        RECT r = forward ? Span(l, l.TrackEnd, l.End) : Span(l, l.Start, l.TrackStart);
        if (IsRectEmpty(&r)) continue;
        const bool pushed = s.Held == (forward ? TPart::ArrowForward : TPart::ArrowBack);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = r;
        DrawEdge(hdc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const bool off = !enabled || !Scrollable(s) || (s.Disabled & (forward ? ESB_DISABLE_DOWN : ESB_DISABLE_UP));
        // Moves only the arrow by a pixel, as the button itself is already drawn; this makes it
        // look pressed.
        if (pushed) OffsetRect(&r, 1, 1);
        DrawArrow(hdc, r, l.Vertical, forward, GetSysColor(off ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    if (l.ThumbEnd > l.ThumbStart && enabled) {
        RECT thumb = Span(l, l.ThumbStart, l.ThumbEnd);
        FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

// Changes just the fields named in the mask, but limits page and position every time, since a new
// range can put the old values out of bounds. The order matters: range, then page, then position,
// each being limited by the ones before. Returns the position that resulted, which may differ from
// the one asked for.
LRESULT SetInfo(TScrollControl& s, BOOL redraw, const SCROLLINFO* info) {
    if (!info) return s.Pos;
    const UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        s.Min = info->nMin;
        s.Max = std::max(info->nMin, info->nMax);
    }
    if (mask & SIF_PAGE) s.Page = info->nPage;
    // A page larger than the range would push MaxPos below Min. With 0 to 9 and a page of 50 the
    // page becomes 10, MaxPos is 0 and the bar cannot scroll.
    s.Page = UINT(std::min<int64_t>(s.Page, int64_t(s.Max) - s.Min + 1));
    s.Pos = Clamp(s, (mask & SIF_POS) ? int64_t(info->nPos) : int64_t(s.Pos));
    // A new range or page that can scroll switches both arrows back on, even after
    // SBM_ENABLE_ARROWS. One that cannot scroll disables the bar only if the caller asked for
    // that.
    if (mask & (SIF_RANGE | SIF_PAGE)) {
        if (Scrollable(s))
            s.Disabled = ESB_ENABLE_BOTH;
        else if (mask & SIF_DISABLENOSCROLL)
            s.Disabled = ESB_DISABLE_BOTH;
    }
    if (redraw) InvalidateRect(s.Hwnd, nullptr, TRUE);
    return s.Pos;
}

LRESULT GetInfo(const TScrollControl& s, SCROLLINFO* info) {
    if (!info) return FALSE;
    if (info->fMask & SIF_RANGE) info->nMin = s.Min, info->nMax = s.Max;
    if (info->fMask & SIF_PAGE) info->nPage = s.Page;
    if (info->fMask & SIF_POS) info->nPos = s.Pos;
    // The size is checked because a shorter form of the structure ends before nTrackPos, and
    // writing there would overrun it. Outside a drag the normal position is given.
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s.Tracking ? s.TrackPos : s.Pos;
    return TRUE;
}

// The code a held part sends, while the pointer stays over it.
void Repeat(TScrollControl& s) {
    // The layout is taken afresh from s.Pos, so paging stops once the thumb has arrived under the
    // pointer. It also stops while the pointer is off the part.
    if (PartAt(LayoutOf(s, s.Pos), s.Pointer) != s.Held) return;
    switch (s.Held) {
        case TPart::ArrowBack: Tell(s, SB_LINEUP); break;
        case TPart::ArrowForward: Tell(s, SB_LINEDOWN); break;
        case TPart::PageBack: Tell(s, SB_PAGEUP); break;
        case TPart::PageForward: Tell(s, SB_PAGEDOWN); break;
        default: break;
    }
}

void Follow(TScrollControl& s) {
    const TLayout l = LayoutOf(s, s.Pos);
    const int thumb = l.ThumbEnd - l.ThumbStart, travel = l.TrackEnd - l.TrackStart - thumb;
    // A thumb that fills the track cannot move, and `travel` is divided by below.
    if (travel <= 0) return;
    // Taking off Grab keeps the point where the thumb was taken under the pointer.
    const int v = (l.Vertical ? s.Pointer.y : s.Pointer.x) - s.Grab - l.TrackStart;
    const int64_t span = MaxPos(s) - s.Min;
    // Reverses the calculation in LayoutOf, and adding half of `travel` rounds to the nearest
    // position. With 126 pixels of travel over 75 positions, 42 pixels give (3150 + 63) / 126 =
    // 25.
    const int pos = Clamp(s, s.Min + (int64_t(std::clamp(v, 0, travel)) * span + travel / 2) / travel);
    // Movement too small to reach another position sends nothing.
    if (pos == s.TrackPos) return;
    s.TrackPos = pos;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    Tell(s, SB_THUMBTRACK, pos);
}

LRESULT ButtonDown(TScrollControl& s, POINT p) {
    const HWND hwnd = s.Hwnd;
    if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
    // SetFocus runs other handlers, which may have destroyed the control. With both arrows
    // disabled the thumb and track do not respond either.
    if (s.Dead || s.Disabled == ESB_DISABLE_BOTH) return 0;
    const TLayout l = LayoutOf(s, s.Pos);
    const TPart part = PartAt(l, p);
    if (part == TPart::None) return 0;
    if ((part == TPart::ArrowBack && (s.Disabled & ESB_DISABLE_UP)) ||
        (part == TPart::ArrowForward && (s.Disabled & ESB_DISABLE_DOWN)))
        return 0;
    s.Held = part;
    s.Pointer = p;
    SetCapture(hwnd);
    // Taking the thumb sends nothing yet; messages start in Follow once the position changes.
    if (part == TPart::Thumb) {
        s.Tracking = true;
        s.TrackPos = s.Pos;
        s.Grab = (l.Vertical ? p.y : p.x) - l.ThumbStart;
        return 0;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    // The first message goes out at once and the timer brings the rest. Held and Pointer are
    // already set, as Repeat reads both.
    Repeat(s);
    if (!s.Dead) SetTimer(hwnd, kRepeatTimer, kFirstRepeat, nullptr);
    return 0;
}

// Ends a press: the thumb's final place, then SB_ENDSCROLL.
void EndPress(TScrollControl& s) {
    if (s.Held == TPart::None) return;
    const TPart part = s.Held;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, which calls
    // this again and must find nothing held. `part` keeps what was held.
    s.Held = TPart::None;
    KillTimer(s.Hwnd, kRepeatTimer);
    if (GetCapture() == s.Hwnd) ReleaseCapture();
    if (s.Dead) return;
    if (part == TPart::Thumb) {
        // Tracking stays set during this message so that a parent asking for SIF_TRACKPOS still
        // gets the full drop position. Afterwards the thumb is drawn at Pos, so it jumps back if
        // the parent has not taken the new place.
        Tell(s, SB_THUMBPOSITION, s.TrackPos);
        s.Tracking = false;
        if (s.Dead) return;
    }
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    Tell(s, SB_ENDSCROLL);
}

LRESULT KeyDown(TScrollControl& s, WPARAM vk) {
    int code;
    switch (vk) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
    }
    // A key sends a complete action, the move and then its end, just as a short click does.
    Tell(s, code);
    if (!s.Dead) Tell(s, SB_ENDSCROLL);
    return 0;
}

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TScrollControl>(hwnd);
    TScrollControl& s = *state;
    LRESULT result = 0;
    if (HandleFontMessage(s, msg, wParam, lParam, result)) return result;
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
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
        case WM_LBUTTONDBLCLK: return ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_MOUSEMOVE:
            if (s.Held == TPart::None) return 0;
            // Recorded for every held part, since Repeat compares it with the layout when the
            // timer fires.
            s.Pointer = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (s.Held == TPart::Thumb) Follow(s);
            return 0;
        case WM_TIMER:
            if (wParam != kRepeatTimer) return DefWindowProcW(hwnd, msg, wParam, lParam);
            // A timer message may still arrive after the press has ended; there is nothing to
            // repeat then, so the timer is stopped.
            if (s.Held == TPart::None || s.Held == TPart::Thumb) {
                KillTimer(hwnd, kRepeatTimer);
                return 0;
            }
            // Replaces the long first wait with the short interval, and does so before Repeat,
            // whose message may destroy the window.
            SetTimer(hwnd, kRepeatTimer, kRepeat, nullptr);
            Repeat(s);
            return 0;
        case WM_LBUTTONUP: EndPress(s); return 0;
        case WM_CAPTURECHANGED:
            // lParam names the window gaining the capture. Losing it to another one ends the press
            // as a release would, so the parent still gets SB_ENDSCROLL.
            if (reinterpret_cast<HWND>(lParam) != hwnd) EndPress(s);
            return 0;
        case WM_KEYDOWN: return KeyDown(s, wParam);
        case SBM_SETSCROLLINFO: return SetInfo(s, BOOL(wParam), reinterpret_cast<const SCROLLINFO*>(lParam));
        case SBM_GETSCROLLINFO: return GetInfo(s, reinterpret_cast<SCROLLINFO*>(lParam));
        case SBM_SETPOS: {
            const int old = s.Pos;
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_POS;
            si.nPos = int(wParam);
            // Going through SetInfo limits the position like any other. The answer is the old
            // position, not the new one.
            SetInfo(s, BOOL(lParam), &si);
            return old;
        }
        case SBM_GETPOS: return s.Pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int old = s.Pos;
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE;
            si.nMin = int(wParam);
            si.nMax = int(lParam);
            // Only the REDRAW form repaints here. Neither touches the page unless it exceeds the
            // new range.
            SetInfo(s, msg == SBM_SETRANGEREDRAW, &si);
            return old;
        }
        case SBM_GETRANGE:
            if (auto* lo = reinterpret_cast<int*>(wParam)) *lo = s.Min;
            if (auto* hi = reinterpret_cast<int*>(lParam)) *hi = s.Max;
            return 0;
        case SBM_ENABLE_ARROWS:
            // Other bits are masked off, because the code compares Disabled with ESB_DISABLE_BOTH
            // for equality.
            s.Disabled = UINT(wParam) & ESB_DISABLE_BOTH;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
