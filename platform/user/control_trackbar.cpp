// The track bar ("msctls_trackbar32"): a thumb sliding along a sunken
// channel over a range, with tick marks (TBS_AUTOTICKS, one every
// TBM_SETTICFREQ values) and a highlighted selection range
// (TBS_ENABLESELRANGE). Keys, clicks beside the thumb (repeating while held,
// until the thumb reaches the pointer) and thumb drags move the position and
// tell the parent with WM_HSCROLL or WM_VSCROLL (TBS_VERT) TB_ codes, the
// position in the high word of the thumb codes; TB_ENDTRACK closes each
// action.

#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// Maps an integer range to pixels along one axis, and mouse and keyboard input back to values in
// the range. Geometry is computed afresh from the client size and style whenever it is needed, so
// nothing has to be updated after a resize. User input goes through MoveTo, which changes the
// position, and then Tell, which informs the parent; the TBM_ setters write the fields directly
// and tell nobody. A mouse press sets either Dragging or Held and takes the capture, and EndPress
// closes both kinds. Range arithmetic runs in 64 bits because the limits may span all of int.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 400, kRepeat = 100;
constexpr int kInset = 4;        // client edge to channel end and to thumb side
constexpr int kThumbAlong = 11;  // the thumb's size along the channel
constexpr int kTickLength = 3;

// Max is stored as given and may lie below Min, so code that needs an upper limit uses High
// instead. Dragging and Held describe the current press and are both clear when there is none.
struct TTrackState final : TControlState {
    int Min = 0, Max = 100, Pos = 0;
    int Line = 1, Page = 20, Freq = 1;
    int SelStart = 0, SelEnd = 0;
    int Held = 0;  // -1 paging back, +1 paging forward
    bool Dragging = false;
    int Grab = 0;  // pointer to thumb centre when the drag began
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// A Max below Min gives an empty range at Min: Min 50 and Max 10 yield 50. This also keeps the
// bounds in order, which std::clamp requires.
int High(const TTrackState& s) { return std::max(s.Min, s.Max); }
// Takes 64 bits so that a position plus a large page cannot overflow before it is limited.
int Clamp(const TTrackState& s, int64_t v) { return int(std::clamp<int64_t>(v, s.Min, High(s))); }

// The geometry along the channel ("along") and across it.
struct TGeometry {
    bool Vertical = false;
    int Length = 0, Thickness = 0;
    int Start = 0, Travel = 0;  // thumb centre at the minimum, and its travel
    int ThumbAcross = 0;        // thumb from kInset to kInset + ThumbAcross
};

// For a horizontal bar of 200 by 30, Start is 4 + 5 = 9, Travel is 200 - 18 = 182 and ThumbAcross
// is 30 - 8 - 3 - 2 = 17. In a tiny window Travel drops to 0, which PixelOf and ValueAt handle
// separately.
TGeometry GeometryOf(const TTrackState& s) {
    RECT client;
    GetClientRect(s.Hwnd, &client);
    TGeometry g;
    g.Vertical = Vertical(s.Hwnd);
    g.Length = g.Vertical ? client.bottom : client.right;
    g.Thickness = g.Vertical ? client.right : client.bottom;
    g.Start = kInset + kThumbAlong / 2;
    g.Travel = std::max(0, g.Length - 2 * g.Start);
    g.ThumbAcross = std::clamp(g.Thickness - 2 * kInset - kTickLength - 2, 6, 21);
    return g;
}

// Where a value lies along the channel; with no travel or an empty range
// everything lies at the start.
int PixelOf(const TTrackState& s, const TGeometry& g, int value) {
    const int64_t span = int64_t(High(s)) - s.Min;
    if (span <= 0 || g.Travel <= 0) return g.Start;
    // With Start 9, Travel 182 and a range of 0 to 100, value 50 lies at 9 + 91 = 100.
    return g.Start + int((int64_t(value) - s.Min) * g.Travel / span);
}

int ValueAt(const TTrackState& s, const TGeometry& g, int along) {
    const int64_t span = int64_t(High(s)) - s.Min;
    // With nowhere to go the current position is the answer, so a drag changes nothing.
    if (span <= 0 || g.Travel <= 0) return s.Pos;
    const int64_t offset = std::clamp<int64_t>(along - g.Start, 0, g.Travel);
    // The reverse of PixelOf, rounded to the nearest value by adding half the travel. Pixel 100
    // gives offset 91 and (9100 + 91) / 182 = 50.
    return Clamp(s, s.Min + (offset * span + g.Travel / 2) / g.Travel);
}

RECT Oriented(const TGeometry& g, int alongFrom, int alongTo, int acrossFrom, int acrossTo) {
    return g.Vertical ? RECT{acrossFrom, alongFrom, acrossTo, alongTo} : RECT{alongFrom, acrossFrom, alongTo, acrossTo};
}

RECT ThumbRect(const TTrackState& s, const TGeometry& g) {
    const int at = PixelOf(s, g, s.Pos);
    // The far edge is counted from the near one to get the full odd size: a centre at 100 covers
    // 95 up to but not including 106.
    return Oriented(g, at - kThumbAlong / 2, at - kThumbAlong / 2 + kThumbAlong, kInset, kInset + g.ThumbAcross);
}

RECT ChannelRect(const TGeometry& g) {
    const int mid = kInset + g.ThumbAcross / 2;
    // The channel is six pixels thick around the thumb's middle. The max keeps its far end from
    // falling before its start in a very short window.
    return Oriented(g, kInset, std::max(kInset, g.Length - kInset), mid - 3, mid + 3);
}

// The values that get a tick: both ends, and every Freq-th value between
// them when TBS_AUTOTICKS is set and Freq is positive. None with TBS_NOTICKS.
int64_t TickCount(const TTrackState& s) {
    if (StyleOf(s.Hwnd) & TBS_NOTICKS) return 0;
    const int64_t span = int64_t(High(s)) - s.Min;
    if (span <= 0) return 1;
    int64_t inner = 0;
    // Taking 1 off the span leaves out the top end, which is already counted. For 0 to 100 with
    // Freq 10 that is 99 / 10 = 9 inner ticks, 11 in total.
    if ((StyleOf(s.Hwnd) & TBS_AUTOTICKS) && s.Freq > 0) inner = (span - 1) / s.Freq;
    return 2 + inner;
}

void Tell(TTrackState& s, int code) {
    const HWND parent = ControlParent(s.Hwnd);
    if (!parent) return;
    // Only the low 16 bits of the position fit here; TBM_GETPOS returns the whole value.
    const WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? WORD(s.Pos) : 0;
    SendMessageW(parent, Vertical(s.Hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), pos),
                 reinterpret_cast<LPARAM>(s.Hwnd));
}

// Does not tell the parent: callers send their own code afterwards, so the parent finds the new
// position already stored.
void MoveTo(TTrackState& s, int64_t value) {
    const int next = Clamp(s, value);
    if (next == s.Pos) return;
    s.Pos = next;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
}

// One page step toward the held side, unless the thumb has reached the pointer.
void PageStep(TTrackState& s) {
    const TGeometry g = GeometryOf(s);
    POINT p;
    // The timer brings no mouse position, so the pointer is read here for the first step and the
    // repeats alike.
    GetCursorPos(&p);
    ScreenToClient(s.Hwnd, &p);
    const int along = g.Vertical ? p.y : p.x;
    const int thumb = PixelOf(s, g, s.Pos);
    const int half = kThumbAlong / 2;
    // With the thumb centred at 100, paging back stops once the pointer is at 95 or beyond, and
    // paging forward once it is at 105 or before. Held stays set, so paging goes on if the pointer
    // moves further away during the press.
    if (s.Held < 0 && along >= thumb - half) return;
    if (s.Held > 0 && along <= thumb + half) return;
    MoveTo(s, int64_t(s.Pos) + int64_t(s.Held) * s.Page);
    Tell(s, s.Held < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

void Paint(TTrackState& s, HDC hdc) {
    RECT client;
    GetClientRect(s.Hwnd, &client);
    const HBRUSH background = ControlColors(s.Hwnd, hdc, WM_CTLCOLORSTATIC);
    if (s.Dead) return;
    FillRect(hdc, &client, background);
    const TGeometry g = GeometryOf(s);
    RECT channel = ChannelRect(g);
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill and the selection
    // below do not paint over the border.
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &channel, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    const DWORD style = StyleOf(s.Hwnd);
    if ((style & TBS_ENABLESELRANGE) && s.SelEnd > s.SelStart) {
        RECT sel = channel;
        // The selection is stored unclamped, so it is limited to the present range here.
        const int from = PixelOf(s, g, Clamp(s, s.SelStart)), to = PixelOf(s, g, Clamp(s, s.SelEnd));
        if (g.Vertical) {
            sel.top = from;
            sel.bottom = to;
        } else {
            sel.left = from;
            sel.right = to;
        }
        FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // A count above 2 also means that Freq is positive, so the inner loop ends. With a travel of
    // 182, a range of 0 to 100 at Freq 1 has 101 ticks, needs 200 pixels and shows just the two
    // ends.
    const int64_t ticks = TickCount(s);
    if (ticks > 0) {
        const HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
        const int across = kInset + g.ThumbAcross + 2;
        auto tick = [&](int value) {
            const int at = PixelOf(s, g, value);
            RECT r = Oriented(g, at, at + 1, across, across + kTickLength);
            FillRect(hdc, &r, ink);
        };
        tick(s.Min);
        tick(High(s));
        // Inner ticks only while they stay at least two pixels apart.
        if (ticks > 2 && (ticks - 1) * 2 <= g.Travel)
            for (int64_t v = int64_t(s.Min) + s.Freq; v < High(s); v += s.Freq) tick(int(v));
    }
    if (!(style & TBS_NOTHUMB)) {
        RECT thumb = ThumbRect(s, g);
        FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
    }
    if (GetFocus() == s.Hwnd && !(UiStateOf(s.Hwnd) & UISF_HIDEFOCUS)) DrawFocusRect(hdc, &client);
}

void EndPress(TTrackState& s) {
    // The press is noted and cleared before the capture is released. ReleaseCapture sends
    // WM_CAPTURECHANGED, which would otherwise find the press still active and end it a second
    // time.
    const bool dragging = s.Dragging, held = s.Held != 0;
    s.Dragging = false;
    s.Held = 0;
    KillTimer(s.Hwnd, kRepeatTimer);
    if (GetCapture() == s.Hwnd) ReleaseCapture();
    if (dragging) Tell(s, TB_THUMBPOSITION);
    // The message before this one runs the parent's code, so Dead is checked before the closing
    // code is sent.
    if ((dragging || held) && !s.Dead) Tell(s, TB_ENDTRACK);
}

}  // namespace

LRESULT TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TTrackState>(hwnd);
    TTrackState& s = *state;
    auto redraw = [&](WPARAM flag) {
        if (flag) InvalidateRect(hwnd, nullptr, FALSE);
    };
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) Paint(s, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            if (s.Dead) return 0;
            const TGeometry g = GeometryOf(s);
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const int along = g.Vertical ? p.y : p.x;
            const RECT thumb = ThumbRect(s, g);
            // With the capture, moves and the button release arrive even when the pointer has left
            // the window.
            SetCapture(hwnd);
            if (PtInRect(&thumb, p) && !(StyleOf(hwnd) & TBS_NOTHUMB)) {
                s.Dragging = true;
                // Keeps the thumb from jumping to the pointer: a press at 103 on a thumb centred
                // at 100 stores 3, and a later move to 113 is read as 110.
                s.Grab = along - PixelOf(s, g, s.Pos);
                return 0;
            }
            s.Held = along < PixelOf(s, g, s.Pos) ? -1 : 1;
            PageStep(s);
            // The first step has already told the parent, and the press may have ended meanwhile;
            // then no timer is started.
            if (!s.Dead && s.Held) SetTimer(hwnd, kRepeatTimer, kFirstRepeat, nullptr);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!s.Dragging) return 0;
            const TGeometry g = GeometryOf(s);
            const int along = g.Vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            const int value = ValueAt(s, g, along - s.Grab);
            // Pointer moves that round to the same value send nothing.
            if (value == s.Pos) return 0;
            MoveTo(s, value);
            Tell(s, TB_THUMBTRACK);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kRepeatTimer || !s.Held) return 0;
            // Setting the same timer again replaces the long first delay with the short one. It is
            // done before the step, so if the step's message ends the press, EndPress kills the
            // timer for good.
            SetTimer(hwnd, kRepeatTimer, kRepeat, nullptr);
            PageStep(s);
            return 0;
        case WM_LBUTTONUP: EndPress(s); return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window ends the press in the same way as releasing the
            // button.
            if (s.Dragging || s.Held) EndPress(s);
            return 0;
        case WM_KEYDOWN: {
            int code = -1;
            int64_t next = s.Pos;
            switch (wParam) {
                case VK_LEFT:
                case VK_UP: code = TB_LINEUP, next -= s.Line; break;
                case VK_RIGHT:
                case VK_DOWN: code = TB_LINEDOWN, next += s.Line; break;
                case VK_PRIOR: code = TB_PAGEUP, next -= s.Page; break;
                case VK_NEXT: code = TB_PAGEDOWN, next += s.Page; break;
                case VK_HOME: code = TB_TOP, next = s.Min; break;
                case VK_END: code = TB_BOTTOM, next = High(s); break;
                default: return 0;
            }
            ShowFocusCues(hwnd);
            MoveTo(s, next);
            // Sent even when the position was already at its limit and did not move.
            Tell(s, code);
            return 0;
        }
        case WM_KEYUP:
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                // Closes the action that the key press began, once per release however often the
                // key repeated.
                case VK_END: Tell(s, TB_ENDTRACK); break;
                default: break;
            }
            return 0;
        case TBM_GETPOS: return s.Pos;
        case TBM_GETRANGEMIN: return s.Min;
        case TBM_GETRANGEMAX: return s.Max;
        case TBM_SETPOS:
            s.Pos = Clamp(s, int(lParam));
            redraw(wParam);
            return 0;
        case TBM_SETRANGE:
            // The SHORT casts keep the sign, so a low word of 0xFFF6 becomes -10. Limits outside
            // 16 bits need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            s.Min = SHORT(LOWORD(lParam));
            s.Max = SHORT(HIWORD(lParam));
            s.Pos = Clamp(s, s.Pos);
            redraw(wParam);
            return 0;
        case TBM_SETRANGEMIN:
            s.Min = int(lParam);
            // The position follows the range at once. Moving from 0 to 100 up to 200 to 300, a new
            // minimum of 200 puts it at 200 even before the maximum is raised.
            s.Pos = Clamp(s, s.Pos);
            redraw(wParam);
            return 0;
        case TBM_SETRANGEMAX:
            s.Max = int(lParam);
            s.Pos = Clamp(s, s.Pos);
            redraw(wParam);
            return 0;
        case TBM_SETTICFREQ:
            s.Freq = int(wParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        // A range across all of int with Freq 1 counts 2^32 ticks, more than the result may hold,
        // so the answer is capped.
        case TBM_GETNUMTICS: return LRESULT(std::min<int64_t>(TickCount(s), INT32_MAX));
        case TBM_SETPAGESIZE: {
            const int old = s.Page;
            s.Page = int(lParam);
            return old;
        }
        case TBM_GETPAGESIZE: return s.Page;
        case TBM_SETLINESIZE: {
            const int old = s.Line;
            s.Line = int(lParam);
            return old;
        }
        case TBM_GETLINESIZE: return s.Line;
        case TBM_SETSEL:
            // Kept as given, even outside the range; Paint limits it, so a later change of range
            // can bring the hidden part into view.
            s.SelStart = SHORT(LOWORD(lParam));
            s.SelEnd = SHORT(HIWORD(lParam));
            redraw(wParam);
            return 0;
        case TBM_SETSELSTART:
            s.SelStart = int(lParam);
            redraw(wParam);
            return 0;
        case TBM_SETSELEND:
            s.SelEnd = int(lParam);
            redraw(wParam);
            return 0;
        case TBM_GETSELSTART: return s.SelStart;
        case TBM_GETSELEND: return s.SelEnd;
        case TBM_CLEARSEL:
            s.SelStart = s.SelEnd = 0;
            redraw(wParam);
            return 0;
        case TBM_GETTHUMBRECT:
            // Computed from the present size and position, so it is right even before the next
            // paint. A null pointer is ignored.
            if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ThumbRect(s, GeometryOf(s));
            return 0;
        case TBM_GETCHANNELRECT:
            if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = ChannelRect(GeometryOf(s));
            return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
