// Two common controls: the progress bar ("msctls_progress32": a sunken
// well filled with blocks of the highlight colour) and the up-down control
// ("msctls_updown32": two arrow buttons; each click, and each repeat while
// one is held, moves the position by one and tells the parent with
// WM_VSCROLL or WM_HSCROLL SB_THUMBPOSITION; nothing at the range's end).

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// Holds the state, painting and window procedures of two separate controls that share only small
// helpers. Messages to the progress bar end in SetProgress, which limits the position and repaints
// when it changes. In the up-down control a press, the repeat timer and the arrow keys all lead to
// StepUpDown, which first lets the parent alter or refuse the step, then stores the position and
// reports it. The parent may destroy the control during these calls, so s.Dead is tested before
// the window is used again.
constexpr UINT_PTR kRepeatTimer = 1;
// In milliseconds: the wait before a held button first repeats, then the time between repeats.
constexpr UINT kFirstRepeat = 400, kRepeat = 80;

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}
DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Low never exceeds High, and Pos lies between them; the messages that set the range keep this
// true.
struct TProgressState final : TControlState {
    int Low = 0, High = 100, Pos = 0, Step = 10;
};

// Takes a 64-bit value so that a sum such as Pos plus a delta cannot overflow before it is
// limited. The old position is returned because the PBM messages answer with it.
int SetProgress(TProgressState& s, long long pos) {
    const int old = s.Pos;
    s.Pos = int(std::clamp<long long>(pos, s.Low, s.High));
    if (s.Pos != old) InvalidateRect(s.Hwnd, nullptr, FALSE);
    return old;
}

void PaintProgress(TProgressState& s, HDC hdc) {
    const RECT client = Client(s.Hwnd);
    RECT well = client;
    DrawEdge(hdc, &well, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FillRect(hdc, &well, GetSysColorBrush(COLOR_BTNFACE));
    const bool vertical = (StyleOf(s.Hwnd) & PBS_VERTICAL) != 0;
    const long long span = (long long)s.High - s.Low;
    const int length = vertical ? well.bottom - well.top : well.right - well.left;
    // The filled length is proportional and rounded down: position 30 of 0 to 100 in a well 200
    // pixels long gives 60. An empty range fills nothing, which also avoids a division by zero.
    const int filled = span > 0 ? int((long long)(s.Pos - s.Low) * length / span) : 0;
    const HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
    if (StyleOf(s.Hwnd) & PBS_SMOOTH) {
        // A vertical bar grows from the bottom up, a horizontal one from the left.
        RECT r = well;
        if (vertical)
            r.top = r.bottom - filled;
        else
            r.right = r.left + filled;
        FillRect(hdc, &r, bar);
        return;
    }
    // Blocks two thirds as wide as the bar is high, a pixel apart.
    const int thick = vertical ? well.right - well.left : well.bottom - well.top;
    // A bar 18 pixels thick has blocks of 12. With 60 pixels filled they start at 0, 13, 26, 39
    // and 52, and the last is drawn whole, up to 64. The minimum of 2 keeps the blocks visible in
    // a very thin bar.
    const int block = std::max(2, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 1) {
        // The last block may pass the filled length but not the end of the well.
        const int end = std::min(at + block, length);
        RECT r = well;
        if (vertical) {
            r.bottom = well.bottom - at;
            r.top = well.bottom - end;
        } else {
            r.left = well.left + at;
            r.right = well.left + end;
        }
        FillRect(hdc, &r, bar);
    }
}

// Low may be greater than High here, which turns the direction round; Pos lies between the two
// either way.
struct TUpDownState final : TControlState {
    int Low = 0, High = 100, Pos = 0;
    int Pressed = 0;  // +1 the up (or right) button, -1 the down (or left) one
};

bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }

// The two rectangles meet in the middle without overlapping. When the size is odd, the lower or
// right button gets the extra pixel.
RECT ArrowRect(HWND hwnd, int which) {
    RECT r = Client(hwnd);
    if (Horizontal(hwnd)) {
        const int mid = r.right / 2;
        if (which > 0)
            r.left = mid;
        else
            r.right = mid;
    } else {
        const int mid = r.bottom / 2;
        if (which > 0)
            r.bottom = mid;
        else
            r.top = mid;
    }
    return r;
}

// One step: the parent may change the step through UDN_DELTAPOS (nonzero
// answer: no step); a position at the end of the range stays, unless the
// control wraps.
void StepUpDown(TUpDownState& s, int direction) {
    const HWND hwnd = s.Hwnd;
    // The up button moves towards High. With Low 10 and High 0 its step is therefore -1.
    const bool ascending = s.High >= s.Low;
    const int lo = std::min(s.Low, s.High), hi = std::max(s.Low, s.High);
    const int delta = ascending ? direction : -direction;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = ControlId(hwnd);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = s.Pos;
    nm.iDelta = delta;
    const HWND parent = GetParent(hwnd);
    // The parent may write another value into nm.iDelta, which is read again below.
    if (parent && SendMessageW(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm))) return;
    if (s.Dead) return;
    long long next = (long long)s.Pos + nm.iDelta;
    // Wrapping goes to the opposite end and drops any excess: from 100 in 0 to 100, a step of 1 or
    // of 5 leads to 0. Without wrapping, a step of 5 from 98 stops at 100, and the next one
    // returns without telling the parent.
    if (next < lo || next > hi) {
        if (!(StyleOf(hwnd) & UDS_WRAP)) {
            next = std::clamp<long long>(next, lo, hi);
            if (next == s.Pos) return;
        } else {
            next = next < lo ? hi : lo;
        }
    }
    // Stored before the message, so a parent that asks for the position in its handler gets the
    // new one. The message itself carries only the low 16 bits; UDM_GETPOS32 gives the full value.
    s.Pos = int(next);
    if (parent)
        SendMessageW(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(s.Pos)),
                     reinterpret_cast<LPARAM>(hwnd));
}

void PaintUpDown(TUpDownState& s, HDC hdc) {
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    const bool horz = Horizontal(s.Hwnd);
    // Both halves are drawn in full on each paint, so nothing needs erasing beforehand.
    for (int which : {1, -1}) {
        RECT r = ArrowRect(s.Hwnd, which);
        UINT kind =
                horz ? (which > 0 ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT) : (which > 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        if (s.Pressed == which) kind |= DFCS_PUSHED;
        if (!enabled) kind |= DFCS_INACTIVE;
        DrawFrameControl(hdc, &r, DFC_SCROLL, kind);
    }
}

}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TProgressState>(hwnd);
    // `s` refers to the object that `state` gives access to, so `state` has to stay in scope for
    // as long as `s` is used.
    TProgressState& s = *state;
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) PaintProgress(s, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // The answer packs the old limits into 16 bits each, so larger limits are cut off
            // there.
            const LRESULT old = MAKELRESULT(WORD(s.Low), WORD(s.High));
            // PBM_SETRANGE carries two unsigned 16-bit limits in lParam, PBM_SETRANGE32 one full
            // int in each parameter.
            int low = msg == PBM_SETRANGE ? int(LOWORD(lParam)) : int(wParam);
            int high = msg == PBM_SETRANGE ? int(HIWORD(lParam)) : int(lParam);
            // Reversed limits are swapped, because std::clamp requires the lower bound not to
            // exceed the upper one.
            if (high < low) std::swap(low, high);
            s.Low = low;
            s.High = high;
            SetProgress(s, s.Pos);
            // Needed even if the position stayed the same, since its share of the new range may
            // differ.
            InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case PBM_GETRANGE: return wParam ? s.Low : s.High;
        case PBM_SETPOS: return SetProgress(s, int(wParam));
        // The cast to int lets a negative delta through and so moves the bar back.
        case PBM_DELTAPOS: return SetProgress(s, (long long)s.Pos + int(wParam));
        case PBM_SETSTEP: {
            const int old = s.Step;
            s.Step = int(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Stepping past the end starts again at the beginning.
            long long next = (long long)s.Pos + s.Step;
            // The excess carries over: in 0 to 100, position 95 with a step of 10 reaches 105 and
            // becomes 5. A negative step works the other way, so 5 with -10 becomes 95.
            // SetProgress limits whatever is still out of range.
            if (next > s.High) next = s.Low + (next - s.High);
            if (next < s.Low) next = s.High - (s.Low - next);
            return SetProgress(s, next);
        }
        case PBM_GETPOS: return s.Pos;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TUpDownState>(hwnd);
    TUpDownState& s = *state;
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) PaintUpDown(s, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // Without this answer a dialog would use the arrow keys to move the focus.
        case WM_GETDLGCODE: return (StyleOf(hwnd) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const RECT up = ArrowRect(hwnd, 1);
            s.Pressed = PtInRect(&up, p) ? 1 : -1;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            StepUpDown(s, s.Pressed);
            // The first step has already been made at once; the timer adds the repeats. StepUpDown
            // may have destroyed the window, so the timer is set only if it is still there.
            if (!s.Dead) SetTimer(hwnd, kRepeatTimer, kFirstRepeat, nullptr);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kRepeatTimer || !s.Pressed) return 0;
            // Setting the same timer again replaces the long first wait with the short one. It is
            // done before the step, after which the window may be gone.
            SetTimer(hwnd, kRepeatTimer, kRepeat, nullptr);
            {
                // Repeats only while the pointer stays on the pressed button.
                POINT p;
                // A timer message has no pointer position, so the present one is fetched. If the
                // pointer is off the button the step is skipped, but the timer runs on and
                // stepping resumes when it returns.
                GetCursorPos(&p);
                ScreenToClient(hwnd, &p);
                const RECT r = ArrowRect(hwnd, s.Pressed);
                if (PtInRect(&r, p)) StepUpDown(s, s.Pressed);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (!s.Pressed) return 0;
            // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it sends finds nothing
            // pressed and returns at once.
            s.Pressed = 0;
            KillTimer(hwnd, kRepeatTimer);
            if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN:
            if (!(StyleOf(hwnd) & UDS_ARROWKEYS)) return 0;
            // Both pairs of keys work whichever way the control lies.
            if (wParam == VK_UP || wParam == VK_RIGHT) StepUpDown(s, 1);
            if (wParam == VK_DOWN || wParam == VK_LEFT) StepUpDown(s, -1);
            return 0;
        case UDM_SETRANGE:
            // The upper word holds Low and the lower word High, both signed 16-bit values;
            // UDM_GETRANGE packs them the same way.
            s.Low = short(HIWORD(lParam));
            s.High = short(LOWORD(lParam));
            // The bounds are put in order first, since a reversed range is allowed. A position
            // outside the new range moves to its nearer end, and the parent is not told.
            s.Pos = std::clamp(s.Pos, std::min(s.Low, s.High), std::max(s.Low, s.High));
            return 0;
        case UDM_SETRANGE32:
            s.Low = int(wParam);
            s.High = int(lParam);
            s.Pos = std::clamp(s.Pos, std::min(s.Low, s.High), std::max(s.Low, s.High));
            return 0;
        case UDM_GETRANGE: return MAKELRESULT(WORD(s.High), WORD(s.Low));
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = s.Low;
            if (lParam) *reinterpret_cast<int*>(lParam) = s.High;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int old = s.Pos;
            // The short form carries a signed 16-bit position, so 0xFFFF means -1 and not 65535.
            const long long want = msg == UDM_SETPOS ? (long long)short(LOWORD(lParam)) : (long long)int(lParam);
            s.Pos = int(std::clamp<long long>(want, std::min(s.Low, s.High), std::max(s.Low, s.High)));
            return old;
        }
        case UDM_GETPOS: return MAKELRESULT(WORD(s.Pos), 0);
        case UDM_GETPOS32:
            // The BOOL is an error flag; FALSE means that the position returned is good.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
            return s.Pos;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
