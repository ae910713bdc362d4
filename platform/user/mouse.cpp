// The mouse: the pointer, capture, turning pointer input into window
// messages (hit testing, WM_SETCURSOR, activation by click, double clicks,
// the wheel), pointer confinement, leave and hover tracking, drag detection.
//
// Input is handled on the user-interface thread, which owns the state here;
// the capture belongs to that thread's windows.

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/display/display.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

constexpr UINT kDefaultDoubleClickTime = 500;
constexpr UINT kMaxDoubleClickTime = 5000;
constexpr UINT kDefaultHoverTime = 400;
constexpr int kDefaultHoverSize = 4;
constexpr uint64_t kDragPollMs = 50;

// The button-down that a next click of the same button may complete into a
// double click.
struct TLastClick {
    bool Valid = false;
    HWND Hwnd = nullptr;
    int Button = 0;
    bool NonClient = false;
    POINT Screen{};
    uint64_t Time = 0;
};

// TrackMouseEvent's request for one window.
struct TTracking {
    HWND Hwnd = nullptr;
    bool Leave = false;
    bool Hover = false;
    UINT HoverTime = kDefaultHoverTime;
    POINT HoverOrigin{};
    uint64_t HoverStart = 0;
    UINT_PTR HoverTimer = 0;
};

// Input as the display delivered it, waiting for its thread to take the
// input before it.
struct TRawInput {
    DWORD Thread = 0;
    bool IsKey = false;
    TMouseInput Mouse;
    TKeyInput Key;
    DWORD Time = 0;
};

struct TRawQueue {
    std::mutex Lock;
    std::deque<TRawInput> Pending;
};

TRawQueue& RawQueue() {
    static TRawQueue queue;
    return queue;
}

struct TMouseState {
    POINT Pointer{};  // where the pointer is (GetCursorPos)
    POINT Routed{};   // where the last routed pointer input was
    bool Clipped = false;
    RECT Clip{};
    HWND Capture = nullptr;
    UINT DoubleClickTime = kDefaultDoubleClickTime;
    bool Swapped = false;
    TLastClick LastClick;
    TTracking Tracking;
};

TMouseState& State() {
    static TMouseState state;
    return state;
}

POINT Clamp(POINT p) {
    const auto& s = State();
    if (!s.Clipped) return p;
    p.x = std::clamp(p.x, s.Clip.left, std::max(s.Clip.left, s.Clip.right - 1));
    p.y = std::clamp(p.y, s.Clip.top, std::max(s.Clip.top, s.Clip.bottom - 1));
    return p;
}

RECT ScreenBounds() {
    RECT r{0, 0, 0, 0};
    bool first = true;
    for (const auto& m : display::Display().Monitors()) {
        if (first) {
            r = m.Area;
            first = false;
            continue;
        }
        r.left = std::min(r.left, m.Area.left);
        r.top = std::min(r.top, m.Area.top);
        r.right = std::max(r.right, m.Area.right);
        r.bottom = std::max(r.bottom, m.Area.bottom);
    }
    return r;
}

LPARAM ClientPoint(const TWindow& window, POINT screen) {
    const POINT o = ClientOriginOnScreen(window);
    return MAKELPARAM(screen.x - o.x, screen.y - o.y);
}

constexpr int kButtonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr UINT kButtonDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
// Button messages come in threes: down, up, double click.
constexpr UINT kUpOffset = 1;
constexpr UINT kDoubleOffset = 2;
// A client mouse message less this is its non-client twin.
constexpr UINT kNonClientOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;

bool WithinDoubleClick(const TLastClick& last, HWND hwnd, int button, bool nonClient, POINT p, uint64_t now) {
    if (!last.Valid || last.Hwnd != hwnd || last.Button != button || last.NonClient != nonClient) return false;
    if (now - last.Time > State().DoubleClickTime) return false;
    return std::abs(p.x - last.Screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(p.y - last.Screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

UINT HoverSetting(UINT action, UINT fallback) {
    UINT value = 0;
    return SystemParametersInfoW(action, 0, &value, 0) && value ? value : fallback;
}

void StopHover(TTracking& t) {
    if (t.HoverTimer) KillTimer(nullptr, t.HoverTimer);
    t.HoverTimer = 0;
    t.Hover = false;
}

void HoverTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    auto& t = State().Tracking;
    TWindow* window = WindowOf(t.Hwnd);
    if (!t.Hover || !window) {
        StopHover(t);
        return;
    }
    if (Now() - t.HoverStart < t.HoverTime) return;
    StopHover(t);
    PostMessageW(t.Hwnd, WM_MOUSEHOVER, MouseKeyFlags(), ClientPoint(*window, State().Routed));
}

// Leave and hover tracking after the pointer moved; `under` is the window
// under the pointer (nullptr when none) and `client` whether the pointer is
// in its client area.
void TrackPointer(TWindow* under, bool client) {
    auto& t = State().Tracking;
    if (!t.Hwnd) return;
    if (t.Leave && (!under || under->Handle != t.Hwnd || !client)) {
        t.Leave = false;
        StopHover(t);
        PostMessageW(t.Hwnd, WM_MOUSELEAVE, 0, 0);
    }
    if (t.Hover) {
        const POINT p = State().Routed;
        const int w = int(HoverSetting(SPI_GETMOUSEHOVERWIDTH, kDefaultHoverSize));
        const int h = int(HoverSetting(SPI_GETMOUSEHOVERHEIGHT, kDefaultHoverSize));
        if (std::abs(p.x - t.HoverOrigin.x) > w / 2 || std::abs(p.y - t.HoverOrigin.y) > h / 2) {
            t.HoverOrigin = p;
            t.HoverStart = Now();
        }
    }
    if (!t.Leave && !t.Hover) t = TTracking{};
}

// A button went down on a disabled window: a window disabled by a modal
// dialog brings that dialog forward instead.
void ClickOnDisabled(TWindow& window) {
    TWindow& top = TopLevelOf(window);
    const HWND popup = GetLastActivePopup(top.Handle);
    if (popup != top.Handle && IsWindowEnabled(popup)) SetActiveWindow(popup);
}

// A button went down over a child window: its ancestors hear of it
// (WM_PARENTNOTIFY with the point in each one's client area), up to the
// first window that asks not to tell its parent.
void NotifyParents(TWindow& child, UINT down, POINT screen) {
    HWND from = child.Handle;
    for (int depth = 0; depth < 256; ++depth) {
        TWindow* w = WindowOf(from);
        if (!w || !w->IsChild() || (w->ExStyle & WS_EX_NOPARENTNOTIFY) || !w->Parent || IsTopLevel(*w)) return;
        auto parent = RefOf(w->Parent->Handle);
        if (!parent) return;
        SendMessageW(parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(int(down), 0), ClientPoint(*parent, screen));
        from = parent->Handle;
    }
}

void DeliverWheel(const TMouseInput& input, DWORD time) {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    TWindow* window = WindowOf(target);
    if (!window || !IsEnabledDeep(*window)) return;
    const UINT msg = input.Kind == TMouseInput::TKind::HWheel ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    const POINT p = input.Screen;
    PostInput(*window, msg, MAKEWPARAM(int(MouseKeyFlags()), input.WheelDelta), MAKELPARAM(p.x, p.y), p, time);
}

}  // namespace

POINT PointerPosition() { return State().Pointer; }

bool MouseButtonsSwapped() { return State().Swapped; }

WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (GetKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
    if (GetKeyState(VK_XBUTTON1) < 0) flags |= MK_XBUTTON1;
    if (GetKeyState(VK_XBUTTON2) < 0) flags |= MK_XBUTTON2;
    if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    return flags;
}

namespace {

// Turns one pointer input into messages, for the windows as they stand now.
void RouteMouse(const TMouseInput& input, DWORD time) {
    auto& s = State();
    const POINT before = s.Routed;
    s.Routed = input.Screen;
    const POINT p = input.Screen;
    using TKind = TMouseInput::TKind;
    if (input.Kind == TKind::Wheel || input.Kind == TKind::HWheel) {
        DeliverWheel(input, time);
        return;
    }
    const bool button = input.Kind == TKind::ButtonDown || input.Kind == TKind::ButtonUp;
    const int index = std::clamp(input.Button, 0, 2);
    // Swapped buttons: the physical left button acts as the right one.
    const int logical = s.Swapped && index < 2 ? 1 - index : index;
    if (button) SetKeyDown(kButtonKeys[logical], input.Kind == TKind::ButtonDown);
    if (!button && p.x == before.x && p.y == before.y) return;

    UINT msg = WM_MOUSEMOVE;
    if (input.Kind == TKind::ButtonDown) msg = kButtonDown[logical];
    if (input.Kind == TKind::ButtonUp) msg = kButtonDown[logical] + kUpOffset;

    LRESULT hit = HTCLIENT;
    std::shared_ptr<TWindow> target = RefOf(s.Capture);
    if (!target) {
        s.Capture = nullptr;
        TWindow* under = HitTestWindow(p, hit);
        TrackPointer(under, hit == HTCLIENT);
        if (!under) return;
        target = RefOf(under->Handle);
        if (!target) return;
        if (!IsEnabledDeep(*target)) hit = HTERROR;
        SendMessageW(target->Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->Handle),
                     MAKELPARAM(int(hit), int(msg)));
        if (hit == HTERROR) {
            if (input.Kind == TKind::ButtonDown && WindowOf(target->Handle)) ClickOnDisabled(*target);
            return;
        }
    } else if (s.Tracking.Hwnd) {
        LRESULT underHit = HTNOWHERE;
        TWindow* under = HitTestWindow(p, underHit);
        TrackPointer(under, underHit == HTCLIENT);
    }
    if (target->Destroyed) return;

    const bool captured = s.Capture == target->Handle;
    const bool nonClient = hit != HTCLIENT && !captured;
    if (input.Kind == TKind::ButtonDown) {
        NotifyParents(*target, kButtonDown[logical], p);
        if (target->Destroyed) return;
        // A click activates where it lands; a window holding the capture
        // takes the click as it is.
        if (!captured && (!ActivateByClick(*target, hit, msg) || target->Destroyed)) return;
        // Double clicks: the same button again on the same window, soon
        // enough and near enough; the frame always has them, the client
        // area when the class asks (CS_DBLCLKS). A third click starts over.
        const bool wantsDouble = nonClient || (target->Class && (target->Class->Style & CS_DBLCLKS));
        const uint64_t now = Now();
        if (wantsDouble && WithinDoubleClick(s.LastClick, target->Handle, logical, nonClient, p, now)) {
            msg = kButtonDown[logical] + kDoubleOffset;
            s.LastClick = TLastClick{};
        } else {
            s.LastClick = TLastClick{true, target->Handle, logical, nonClient, p, now};
        }
    }
    if (nonClient) {
        PostInput(*target, msg - kNonClientOffset, WPARAM(hit), MAKELPARAM(p.x, p.y), p, time);
    } else {
        PostInput(*target, msg, MouseKeyFlags(), ClientPoint(*target, p), p, time);
    }
}

void QueueInput(const TRawInput& raw) {
    {
        auto& q = RawQueue();
        std::lock_guard lock(q.Lock);
        q.Pending.push_back(raw);
    }
    DeliverPendingInput();
    WakeThread(raw.Thread);
}

}  // namespace

void InjectMouse(const TMouseInput& input) {
    TRawInput raw;
    raw.Thread = GetCurrentThreadId();
    raw.Mouse = input;
    raw.Mouse.Screen = Clamp(input.Screen);
    raw.Time = DWORD(Now());
    State().Pointer = raw.Mouse.Screen;
    QueueInput(raw);
}

void QueueKeyInput(const TKeyInput& input) {
    TRawInput raw;
    raw.Thread = GetCurrentThreadId();
    raw.IsKey = true;
    raw.Key = input;
    raw.Time = DWORD(Now());
    QueueInput(raw);
}

// Input waits until the thread has taken every input message before it, so
// that it finds the capture, focus and windows that those messages made:
// the moves after a button press that starts a modal loop reach the window
// the loop gave the capture.
bool DeliverPendingInput() {
    auto& q = RawQueue();
    const DWORD thread = GetCurrentThreadId();
    bool delivered = false;
    for (;;) {
        TRawInput raw;
        {
            std::lock_guard lock(q.Lock);
            if (q.Pending.empty() || q.Pending.front().Thread != thread) return delivered;
            auto queue = CurrentThreadQueue();
            {
                std::lock_guard inputLock(queue->Lock);
                if (!queue->Input.empty()) return delivered;
            }
            raw = q.Pending.front();
            q.Pending.pop_front();
        }
        // Routing sends messages (hit testing, activation); a handler that
        // runs a modal loop meanwhile takes the input after this one, as it
        // would when retrieving it.
        if (raw.IsKey) {
            RouteKey(raw.Key, raw.Time);
        } else {
            RouteMouse(raw.Mouse, raw.Time);
        }
        delivered = true;
    }
}

void ForgetMouse(TWindow& window) {
    auto& s = State();
    if (s.Capture == window.Handle) s.Capture = nullptr;
    if (s.LastClick.Hwnd == window.Handle) s.LastClick = TLastClick{};
    if (s.Tracking.Hwnd == window.Handle) {
        StopHover(s.Tracking);
        s.Tracking = TTracking{};
    }
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HWND SetCapture(HWND hwnd) {
    auto& s = State();
    const HWND old = WindowOf(s.Capture) ? s.Capture : nullptr;
    if (!hwnd) {
        ReleaseCapture();
        return old;
    }
    if (!OwnWindow(hwnd, ERROR_WINDOW_OF_OTHER_THREAD)) return nullptr;
    if (old == hwnd) return old;
    s.Capture = hwnd;
    display::Display().CaptureChanged(hwnd);
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    auto& s = State();
    const HWND old = s.Capture;
    s.Capture = nullptr;
    if (old) display::Display().CaptureChanged(nullptr);
    if (WindowOf(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    const HWND capture = State().Capture;
    TWindow* window = WindowOf(capture);
    return window && window->ThreadId == GetCurrentThreadId() ? capture : nullptr;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = State().Pointer;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    const POINT p = Clamp(POINT{x, y});
    display::Display().WarpPointer(p);
    TMouseInput move;
    move.Screen = p;
    InjectMouse(move);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    auto& s = State();
    if (!rect) {
        s.Clipped = false;
        return TRUE;
    }
    RECT r = *rect;
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    s.Clip = r;
    s.Clipped = true;
    s.Pointer = Clamp(s.Pointer);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = State().Clipped ? State().Clip : ScreenBounds();
    return TRUE;
}

UINT GetDoubleClickTime() { return State().DoubleClickTime; }

BOOL SetDoubleClickTime(UINT milliseconds) {
    State().DoubleClickTime = milliseconds == 0 ? kDefaultDoubleClickTime : std::min(milliseconds, kMaxDoubleClickTime);
    return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
    const BOOL was = State().Swapped ? TRUE : FALSE;
    State().Swapped = swap != FALSE;
    return was;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& t = State().Tracking;
    if (track->dwFlags & TME_CANCEL) {
        if (t.Hwnd == track->hwndTrack) {
            if (track->dwFlags & TME_LEAVE) t.Leave = false;
            if (track->dwFlags & TME_HOVER) StopHover(t);
            if (!t.Leave && !t.Hover) t = TTracking{};
        }
        return TRUE;
    }
    TWindow* window = WindowOf(track->hwndTrack);
    if (!window || window == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t.Hwnd != track->hwndTrack) {
        StopHover(t);
        t = TTracking{};
        t.Hwnd = track->hwndTrack;
    }
    if (track->dwFlags & TME_LEAVE) {
        // Asked while the pointer is already elsewhere: the leave comes at once.
        LRESULT hit = HTNOWHERE;
        TWindow* under = HitTestWindow(State().Pointer, hit);
        if (under != window || hit != HTCLIENT) {
            PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        } else {
            t.Leave = true;
        }
    }
    if (track->dwFlags & TME_HOVER) {
        const UINT time = track->dwHoverTime == HOVER_DEFAULT ? HoverSetting(SPI_GETMOUSEHOVERTIME, kDefaultHoverTime)
                                                              : std::max<UINT>(track->dwHoverTime, USER_TIMER_MINIMUM);
        StopHover(t);
        t.Hover = true;
        t.HoverTime = time;
        t.HoverOrigin = State().Pointer;
        t.HoverStart = Now();
        t.HoverTimer = SetTimer(nullptr, 0, time, HoverTimerProc);
    }
    if (!t.Leave && !t.Hover) t = TTracking{};
    return TRUE;
}

BOOL DragDetect(HWND hwnd, POINT point) {
    TWindow* window = WindowOf(hwnd);
    if (!window || window == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const int halfWidth = GetSystemMetrics(SM_CXDRAG) / 2;
    const int halfHeight = GetSystemMetrics(SM_CYDRAG) / 2;
    auto outside = [&](POINT p) { return std::abs(p.x - point.x) > halfWidth || std::abs(p.y - point.y) > halfHeight; };
    SetCapture(hwnd);
    BOOL dragged = FALSE;
    while (IsWindow(hwnd) && GetCapture() == hwnd) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (msg.message == WM_LBUTTONUP) break;
            if (msg.message == WM_MOUSEMOVE && outside(msg.pt)) {
                dragged = TRUE;
                break;
            }
            continue;
        }
        if (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_ESCAPE)) break;
            continue;
        }
        // The button went up where no message tells (another window took the input).
        if (GetKeyState(VK_LBUTTON) >= 0) break;
        // Only input ends the loop: wait for the display rather than with
        // WaitMessage, which returns at once while other messages are queued.
        display::Display().WaitForEvents(Now() + kDragPollMs);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    return dragged;
}
