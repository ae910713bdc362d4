// Where windows are: positions and sizes, the z-order with the topmost band,
// showing, minimising and maximising with the placement memory, and the
// mapping of coordinates between windows and the screen.

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

#include "platform/display/display.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

constexpr DWORD kMonitorDefaultToNearest = 2;
// Parking place for minimised top-level windows with no remembered position. It lies inside the
// 16-bit range below, so Position() passes it through unchanged.
constexpr int kMinimizedPosition = -32000;
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Points the caller gives move with wrap-around, as 32-bit numbers do on
// the original system, never with undefined overflow.
int Wrapped(int a, int b) { return int(uint32_t(a) + uint32_t(b)); }

// Window positions and sizes keep to 16 bits, as WM_MOVE and WM_SIZE carry them.
int Position(int v) { return std::clamp(v, kMinCoordinate, kMaxCoordinate); }
// A negative size becomes 0 rather than an error, so a window rectangle built from it is empty but
// not inverted.
int Extent(int v) { return std::clamp(v, 0, kMaxCoordinate); }

// The right and bottom edges are outside, so two rectangles that share an edge do not both claim a
// point, and an empty rectangle holds none.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The monitor's rectangle and work area that hold most of a window.
void MonitorAreas(const TWindow& w, RECT& area, RECT& work) {
    MONITORINFO info;
    if (GetMonitorInfoW(MonitorFromWindow(w.Handle, kMonitorDefaultToNearest), &info)) {
        area = info.rcMonitor;
        work = info.rcWork;
    } else {
        // With no monitor data the whole area and the work area are the same, which makes
        // WorkspaceOffset give 0, 0.
        area = work = RECT{0, 0, 1024, 768};
    }
}

// The offset of workspace coordinates (the work area's corner is 0, 0) from
// screen coordinates, which window placements use for top-level windows.
POINT WorkspaceOffset(const TWindow& w) {
    // Child windows and tool windows have placements without a workspace shift, so their offset is
    // zero.
    if (!IsTopLevel(w) || (w.ExStyle & WS_EX_TOOLWINDOW)) return POINT{0, 0};
    RECT area, work;
    MonitorAreas(w, area, work);
    // With a monitor at 0, 0 and a 40 pixel bar along its top, the work area starts at 0, 40. The
    // offset is then 0, 40, and a placement top of 10 means screen row 50.
    return POINT{work.left - area.left, work.top - area.top};
}

// The parent's client area in its own coordinates (the monitor's work area
// for top-level windows, in screen coordinates).
RECT ParentArea(const TWindow& w, bool work) {
    if (IsTopLevel(w)) {
        RECT area, workArea;
        MonitorAreas(w, area, workArea);
        return work ? workArea : area;
    }
    // A window that is not top-level must have a parent here. Its children's rectangles are
    // relative to this client area, so the corner is 0, 0 and only the size is taken.
    const RECT& c = w.Parent->Client;
    return RECT{0, 0, Width(c), Height(c)};
}

// The frame outside the client area that maximising puts beyond the work area.
SIZE MaximizedBorder(const TWindow& w) {
    // The bottom inset gives the vertical border, because the top one also includes the caption.
    const RECT insets = NonClientInsets(w.Style, w.ExStyle, false);
    return SIZE{insets.left, insets.bottom};
}

// The default limits and maximised place, then what the window says.
MINMAXINFO MinMaxInfo(TWindow& w) {
    MINMAXINFO info;
    const RECT area = ParentArea(w, true);
    const SIZE border = MaximizedBorder(w);
    // The frame is pushed outside the work area on all sides. For a work area of 1920 x 1040 at 0,
    // 0 and a border of 8, the size is 1936 x 1056 and the position is -8, -8, so the client area
    // reaches the screen edges.
    info.ptMaxSize = POINT{Width(area) + 2 * border.cx, Height(area) + 2 * border.cy};
    info.ptMaxPosition = POINT{area.left - border.cx, area.top - border.cy};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // A metric of zero or less counts as no upper limit, and a very large number stands in for it.
    if (info.ptMaxTrackSize.x <= 0) info.ptMaxTrackSize.x = INT_MAX / 4;
    if (info.ptMaxTrackSize.y <= 0) info.ptMaxTrackSize.y = INT_MAX / 4;
    // The window may overwrite these values, and its handler may also destroy it. SetWindowPos and
    // SetMinMaxState therefore look at Destroyed before they go on.
    SendMessageW(w.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// Top-level windows that the user could size: their size keeps within the
// tracking limits.
bool KeepsTrackingLimits(const TWindow& w) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a window
    // with a plain border alone does not qualify.
    return IsTopLevel(w) && !(w.Style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
           ((w.Style & WS_THICKFRAME) || (w.Style & WS_CAPTION) == WS_CAPTION);
}

// ---- the z-order

std::vector<TWindow*> OwnedWindows(const TWindow& owner) {
    std::vector<TWindow*> out;
    // This list grows while the loop below walks it by index, which is how owned windows of owned
    // windows are reached. The index stays valid when push_back reallocates, and the check for
    // duplicates ends the walk even if ownership forms a ring.
    std::vector<HWND> owners{owner.Handle};
    // Windows owned by owned windows too, in z-order.
    for (size_t i = 0; i < owners.size(); ++i)
        for (TWindow* top : Desktop().Children)
            if (top->Owner == owners[i] && top != &owner && std::find(out.begin(), out.end(), top) == out.end()) {
                out.push_back(top);
                owners.push_back(top->Handle);
            }
    // The first pass collects by depth of ownership, so a second pass restores z-order. If A and B
    // belong to the owner, A1 belongs to A, and the z-order is A1, A, B, then the first pass gives
    // A, B, A1 and this one gives A1, A, B.
    std::vector<TWindow*> ordered;
    for (TWindow* top : Desktop().Children)
        if (std::find(out.begin(), out.end(), top) != out.end()) ordered.push_back(top);
    return ordered;
}

// The first place of the non-topmost band among top-level windows.
size_t BandStart(const std::vector<TWindow*>& list) {
    // Relies on topmost windows standing together at the front of the list. The result is the
    // list's size when there are no others.
    size_t i = 0;
    while (i < list.size() && (list[i]->ExStyle & WS_EX_TOPMOST)) ++i;
    return i;
}

// Takes the window out, settles which band it belongs to, and puts it back inside that band, so
// that topmost windows stay ahead of the rest.
void PlaceTopLevel(TWindow& w, HWND after) {
    auto& list = Desktop().Children;
    // Removed first, so that the indexes worked out below refer to the list without this window.
    list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    if (after == HWND_TOPMOST) {
        w.ExStyle |= WS_EX_TOPMOST;
    } else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM) {
        // Going to the bottom also ends topmost status; otherwise a topmost window would land
        // behind the ordinary ones. HWND_TOP and a sibling's handle leave the status as it is.
        w.ExStyle &= ~WS_EX_TOPMOST;
    }
    const bool topmost = (w.ExStyle & WS_EX_TOPMOST) != 0;
    const size_t bandStart = BandStart(list);
    const size_t first = topmost ? 0 : bandStart;
    const size_t last = topmost ? bandStart : list.size();  // one past the band
    size_t at = first;
    if (after == HWND_BOTTOM) {
        at = list.size();
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find_if(list.begin(), list.end(), [after](TWindow* t) { return t->Handle == after; });
        // The place after a sibling is kept inside the window's own band. In T1, T2, N1 with two
        // topmost windows, an ordinary window placed after T1 would get index 1 and is moved to 2.
        // An unknown handle leaves the window at the front of its band.
        if (it != list.end()) at = std::clamp(size_t(it - list.begin()) + 1, first, last);
    }
    list.insert(list.begin() + ptrdiff_t(at), &w);
}

// Owned windows stay above their owner and share its band.
void LiftOwnedWindows(TWindow& owner) {
    // Gathered before the erasing starts, since OwnedWindows reads the order from the same list.
    auto owned = OwnedWindows(owner);
    if (owned.empty()) return;
    auto& list = Desktop().Children;
    for (TWindow* o : owned) {
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
        // The owner's band is copied, so making an owner topmost takes its owned windows along,
        // and ending that status brings them back.
        o->ExStyle = (o->ExStyle & ~WS_EX_TOPMOST) | (owner.ExStyle & WS_EX_TOPMOST);
    }
    // The owner is looked up only now, because the erasing above shifted its index. Inserting just
    // before it keeps the owned windows' order among themselves and keeps the bands whole.
    auto at = std::find(list.begin(), list.end(), &owner);
    list.insert(at, owned.begin(), owned.end());
}

// Moves a window in its siblings' z-order; true when the order changed.
bool ApplyZOrder(TWindow& w, HWND after, UINT flags) {
    if (!w.Parent) return false;
    auto& list = w.Parent->Children;
    // This copy serves to detect a change at the end, and to find a child's old place when the
    // sibling it should follow does not exist.
    const auto before = list;
    const DWORD exBefore = w.ExStyle;
    if (IsTopLevel(w)) {
        PlaceTopLevel(w, after);
        if (!(flags & SWP_NOOWNERZORDER)) LiftOwnedWindows(w);
    } else {
        // Child windows have no bands, so HWND_TOPMOST and HWND_NOTOPMOST put a child at the front
        // just as HWND_TOP does.
        list.erase(std::remove(list.begin(), list.end(), &w), list.end());
        size_t at = 0;
        if (after == HWND_BOTTOM) {
            at = list.size();
        } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
            auto it = std::find_if(list.begin(), list.end(), [after](TWindow* t) { return t->Handle == after; });
            at = it != list.end() ? size_t(it - list.begin()) + 1 : 0;
            // An unknown sibling leaves the child where it was. Only this window is gone from the
            // list, so its old index still points to the same gap.
            if (it == list.end()) at = size_t(std::find(before.begin(), before.end(), &w) - before.begin());
        }
        list.insert(list.begin() + ptrdiff_t(std::min(at, list.size())), &w);
    }
    // The style is compared too: a lone window that becomes topmost changes bands without a change
    // in the order.
    return list != before || w.ExStyle != exBefore;
}

// The next top-level window to take activation from one going away.
HWND NextToActivate(const TWindow& leaving) {
    // The list runs front to back, so the window nearest the top wins. With no candidate the
    // result is null and ShowWindow leaves activation alone.
    for (TWindow* top : Desktop().Children)
        if (top != &leaving && top->IsVisibleFlag() && top->IsEnabledFlag() && !(top->Style & WS_MINIMIZE) &&
            top->ThreadId == leaving.ThreadId)
            return top->Handle;
    return nullptr;
}

bool gPlacedByDesktop = false;            // DesktopPlaced is moving a window: the display knows already
thread_local HWND gActivating = nullptr;  // SetWindowPos is activating this window

}  // namespace

// ---- coordinates

POINT ClientOriginOnScreen(const TWindow& window) {
    // A client rectangle is stored relative to the parent's client area, so the corners add up
    // along the parent chain. A top-level client at 108, 130 with a child's client at 10, 20 gives
    // 118, 150.
    POINT p{0, 0};
    for (const TWindow* w = &window; w && w != &Desktop(); w = w->Parent) {
        p.x += w->Client.left;
        p.y += w->Client.top;
    }
    return p;
}

// The outer rectangle is relative to the parent's client area, not to the parent's outer frame, so
// the sum starts from the parent's client origin.
POINT WindowOriginOnScreen(const TWindow& window) {
    if (&window == &Desktop()) return POINT{0, 0};
    POINT p = window.Parent ? ClientOriginOnScreen(*window.Parent) : POINT{0, 0};
    p.x += window.Window.left;
    p.y += window.Window.top;
    return p;
}

// The result is measured from the outer corner of the top-level window, frame and caption
// included. A top-level client at 108, 130 in a window at 100, 100 gives 8, 30. The cast is needed
// only because TopLevelOf takes a non-const reference.
POINT ClientOriginInImage(const TWindow& window) {
    const POINT c = ClientOriginOnScreen(window);
    const POINT t = WindowOriginOnScreen(TopLevelOf(const_cast<TWindow&>(window)));
    return POINT{c.x - t.x, c.y - t.y};
}

// For a top-level window itself both origins are the same and the result is 0, 0.
POINT WindowOriginInImage(const TWindow& window) {
    const POINT w = WindowOriginOnScreen(window);
    const POINT t = WindowOriginOnScreen(TopLevelOf(const_cast<TWindow&>(window)));
    return POINT{w.x - t.x, w.y - t.y};
}

namespace {

// Asks a window where a point is; windows of other threads answer by the
// default rules, since they cannot be sent to.
LRESULT AskHitTest(TWindow& w, POINT screen) {
    if (w.ThreadId != GetCurrentThreadId()) return DefNcHitTest(w, screen);
    return SendMessageW(w.Handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

// Searches depth first: the children from front to back, then the window itself. A null result
// means that the point falls through to whatever lies behind, and hit is meaningful only with a
// window returned.
TWindow* HitIn(TWindow& w, POINT screen, LRESULT& hit) {
    const POINT origin = ClientOriginOnScreen(w);
    const RECT client = Offset(RECT{0, 0, Width(w.Client), Height(w.Client)}, origin.x, origin.y);
    // A minimised window's children are left out of the search, and the window itself is asked
    // directly.
    if (!(w.Style & WS_MINIMIZE) && Inside(client, screen)) {
        const POINT local{screen.x - origin.x, screen.y - origin.y};
        // Handles are copied and looked up again one at a time, because the message sent to one
        // child may reorder, add or destroy others while this loop runs.
        for (HWND h : [&] {
                 std::vector<HWND> v;
                 for (TWindow* c : w.Children) v.push_back(c->Handle);
                 return v;
             }()) {
            TWindow* child = WindowOf(h);
            // A child's rectangle is in this window's client coordinates, so it is tested against
            // the local point, while the recursion below still passes the screen point.
            if (!child || !child->IsVisibleFlag() || !Inside(child->Window, local)) continue;
            if (!child->IsEnabledFlag()) break;  // the parent takes the point
            if (TWindow* found = HitIn(*child, screen, hit)) return found;
        }
    }
    // The reference keeps the object readable after the message, even when the handler destroys
    // the window.
    auto keep = RefOf(w.Handle);
    hit = AskHitTest(w, screen);
    // HTTRANSPARENT passes the point on: the caller tries the next sibling behind, and in the end
    // the parent.
    if (!keep || keep->Destroyed || hit == HTTRANSPARENT) return nullptr;
    return &w;
}

}  // namespace

// Returns the window that takes the point together with its hit code. Messages may be sent on the
// way, so callers should expect window code to have run.
TWindow* HitTestWindow(POINT screen, LRESULT& hit) {
    hit = HTNOWHERE;
    std::vector<HWND> tops;
    // Copied as handles for the same reason as in HitIn: a hit-test handler may change the list.
    for (TWindow* t : TopLevelWindows()) tops.push_back(t->Handle);
    for (HWND h : tops) {
        TWindow* top = WindowOf(h);
        if (!top || !top->IsVisibleFlag() || !Inside(top->Window, screen)) continue;
        // A disabled top-level window stops the search, so the point does not reach windows behind
        // it; the error code tells the caller why.
        if (!top->IsEnabledFlag()) {
            hit = HTERROR;
            return top;
        }
        if (TWindow* found = HitIn(*top, screen, hit)) return found;
    }
    // Windows that answered HTTRANSPARENT may have left that code in hit, so it is set back before
    // reporting no window.
    hit = HTNOWHERE;
    return nullptr;
}

// The four fields are thicknesses, not a place. With a frame of 4, padding of 4 and a caption of
// 23, a sizable captioned window gets left 8, top 31, right 8 and bottom 8.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    RECT r{0, 0, 0, 0};
    auto add = [&r](int x, int y) {
        r.left += x;
        r.right += x;
        r.top += y;
        r.bottom += y;
    };
    // Only one kind of frame counts, the sizing one first. WS_CAPTION contains the WS_DLGFRAME
    // bit, so a captioned window that cannot be sized takes the second branch and not the plain
    // border.
    if (style & WS_THICKFRAME) {
        const int pad = GetSystemMetrics(SM_CXPADDEDBORDER);
        add(GetSystemMetrics(SM_CXFRAME) + pad, GetSystemMetrics(SM_CYFRAME) + pad);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        add(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    } else if (style & WS_BORDER) {
        add(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    }
    // The edge styles come on top of the frame chosen above, and both may apply at once.
    if (exStyle & WS_EX_CLIENTEDGE) add(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    if (exStyle & WS_EX_STATICEDGE) add(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) r.top += GetSystemMetrics(SM_CYMENU);
    return r;
}

// Asks the window for its client area without moving it. In this FALSE form the message carries a
// single rectangle, the outer one going in and the client one coming out. The caller must keep the
// object alive, since Destroyed is read after the handler has run.
void RecalcClientRect(TWindow& window) {
    RECT r = window.Window;
    SendMessageW(window.Handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if (window.Destroyed) return;
    // A frame thicker than the window would turn the rectangle inside out; it collapses to an
    // empty one instead.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    window.Client = r;
}

// The sizes are 64-bit so that a caller can subtract two extreme 32-bit edges without overflow:
// 2147483647 minus -2147483648 is 4294967295, which is cut to 32767 here. The far edges reach
// 65534 at most, so the int sums hold.
RECT ClampedWindowRect(int x, int y, int64_t width, int64_t height) {
    const int left = Position(x), top = Position(y);
    return RECT{left, top, left + int(std::clamp<int64_t>(width, 0, kMaxCoordinate)),
                top + int(std::clamp<int64_t>(height, 0, kMaxCoordinate))};
}

// May send WM_GETMINMAXINFO, so a caller must check afterwards that the window still exists.
SIZE FitTrackingLimits(TWindow& window, SIZE size) {
    if (!KeepsTrackingLimits(window)) return size;
    const MINMAXINFO info = MinMaxInfo(window);
    // std::clamp needs its lower bound not above its upper one, and a window may answer with
    // limits that cross. The minimum then wins: a minimum of 200 and a maximum of 100 give 200.
    const int maxX = std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
    const int maxY = std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
    return SIZE{std::clamp(int(size.cx), int(info.ptMinTrackSize.x), maxX),
                std::clamp(int(size.cy), int(info.ptMinTrackSize.y), maxY)};
}

void DesktopPlaced(HWND top, const RECT& window) {
    TWindow* w = WindowOf(top);
    if (!w || !IsTopLevel(*w) || w->ThreadId != GetCurrentThreadId()) return;
    // Stops SetWindowPos from reporting the move back to the display it came from. The call is
    // synchronous, so the flag covers it from start to end.
    gPlacedByDesktop = true;
    SetWindowPos(top, nullptr, window.left, window.top, Width(window), Height(window), SWP_NOZORDER | SWP_NOACTIVATE);
    gPlacedByDesktop = false;
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

// ---- SetWindowPos

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The order is fixed: clean up the request, let the window amend it, hide, restack, compute
    // the new client area, show, activate, then report the result. Messages go out between these
    // steps and may destroy the window or re-enter this function, hence the repeated checks of
    // Destroyed.
    TWindow* target = OwnWindow(hwnd);
    if (!target) return FALSE;
    // Holds the object for the whole call, so that w stays readable after a handler destroys the
    // window.
    auto keep = RefOf(hwnd);
    TWindow& w = *keep;
    // Drops the request that is already met, so a visible window can only be hidden and a hidden
    // one only shown.
    if (w.IsVisibleFlag())
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    if ((flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_SHOWWINDOW;
    // A window cannot follow itself, so such a call leaves the z-order alone.
    if (insertAfter == hwnd) flags |= SWP_NOZORDER;
    x = Position(x);
    y = Position(y);
    if (!(flags & SWP_NOSIZE)) {
        cx = Extent(cx);
        cy = Extent(cy);
        // Done before the comparison with the current size, so a request that the limits bring
        // back to the present size counts as no change.
        const SIZE fit = FitTrackingLimits(w, SIZE{cx, cy});
        if (w.Destroyed) return FALSE;
        cx = fit.cx;
        cy = fit.cy;
    }

    // What does not change is not announced as a change.
    if (!(flags & SWP_NOSIZE) && cx == Width(w.Window) && cy == Height(w.Window)) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && x == w.Window.left && y == w.Window.top) flags |= SWP_NOMOVE;

    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (w.Destroyed) return FALSE;
        // The handler may change the place, the size and the z-order, not the window.
        pos.hwnd = hwnd;
        flags = pos.flags;
        // The handler can write whatever it likes, so the 16-bit range is enforced again. The
        // tracking limits are not, which lets a handler go beyond them on purpose.
        pos.x = Position(pos.x);
        pos.y = Position(pos.y);
        pos.cx = Extent(pos.cx);
        pos.cy = Extent(pos.cy);
    }

    // Read only after WM_WINDOWPOSCHANGING, since its handler may itself have moved or sized the
    // window.
    const RECT oldWindow = w.Window;
    const RECT oldClient = w.Client;
    const bool hiding = (flags & SWP_HIDEWINDOW) && w.IsVisibleFlag();
    const bool showing = (flags & SWP_SHOWWINDOW) && !w.IsVisibleFlag();
    // Hiding happens before the geometry changes and showing after it, so the window disappears
    // from its old place and appears at its new one.
    if (hiding) {
        w.Style &= ~WS_VISIBLE;
        WindowShowChanged(w, false);
    }

    RECT newWindow = oldWindow;
    // Shifts the whole rectangle, which keeps the size; a new size is then measured from the new
    // corner. Either step works without the other.
    if (!(flags & SWP_NOMOVE)) newWindow = Offset(newWindow, pos.x - oldWindow.left, pos.y - oldWindow.top);
    if (!(flags & SWP_NOSIZE)) {
        newWindow.right = newWindow.left + pos.cx;
        newWindow.bottom = newWindow.top + pos.cy;
    }
    const bool zChanged = !(flags & SWP_NOZORDER) && ApplyZOrder(w, pos.hwndInsertAfter, flags);
    const bool sized = Width(newWindow) != Width(oldWindow) || Height(newWindow) != Height(oldWindow);
    const bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;

    // Stored before WM_NCCALCSIZE, so a handler that asks for the window's rectangle gets the new
    // one.
    w.Window = newWindow;
    if (sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        // The three rectangles go in as new window, old window and old client area; the first
        // comes back as the new client area.
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        // The handler gets a copy, so whatever it writes there does not reach the WINDOWPOS
        // reported at the end.
        WINDOWPOS calc = pos;
        calc.x = newWindow.left;
        calc.y = newWindow.top;
        calc.cx = Width(newWindow);
        calc.cy = Height(newWindow);
        params.lppos = &calc;
        SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (w.Destroyed) return FALSE;
        RECT c = params.rgrc[0];
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        w.Client = c;
    } else if (moved) {
        // A plain move carries the client area along by the same distance, without asking the
        // window.
        w.Client = Offset(oldClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    }
    // The restore rectangle follows the window only in its normal state. SetMinMaxState sets the
    // style bits before it calls here, so the minimised and maximised rectangles do not overwrite
    // it.
    if (!(w.Style & (WS_MINIMIZE | WS_MAXIMIZE))) w.NormalRect = w.Window;

    const bool clientSized = Width(w.Client) != Width(oldClient) || Height(w.Client) != Height(oldClient);
    const bool clientMoved = w.Client.left != oldClient.left || w.Client.top != oldClient.top;
    // These flags describe what really happened, not what was asked. A client area that changed
    // inside an unchanged frame still counts as a move or a size.
    UINT done = flags;
    if (!sized && !clientSized) done |= SWP_NOSIZE;
    if (!moved && !clientMoved) done |= SWP_NOMOVE;
    if (!zChanged) done |= SWP_NOZORDER;
    if (sized || moved || zChanged || clientSized || clientMoved || (flags & SWP_FRAMECHANGED))
        WindowGeometryChanged(w, oldWindow, oldClient, done);
    if (showing) {
        w.Style |= WS_VISIBLE;
        w.ShownOnce = true;
        WindowShowChanged(w, true);
    }
    const bool top = IsTopLevel(w);
    if (top && !gPlacedByDesktop && (showing || hiding || sized || moved || zChanged))
        display::Display().WindowChanged(hwnd);

    // Activation: a top-level window shown, hidden or placed without
    // SWP_NOACTIVATE; a child window so placed is told WM_CHILDACTIVATE.
    const bool activate = !(flags & SWP_NOACTIVATE);
    if (top) {
        // A window hidden while active always hands activation on.
        if (showing || hiding) {
            // The outer value is saved and put back because activation can lead to SetWindowPos on
            // another window before this call has finished.
            const HWND outer = gActivating;
            gActivating = hwnd;
            ActivationAfterShow(w, showing, showing ? activate : true);
            gActivating = outer;
        } else if (activate && w.IsVisibleFlag() && w.IsEnabledFlag() && GetActiveWindow() != hwnd &&
                   gActivating != hwnd) {
            // Activation may place the window itself: no second round.
            const HWND outer = gActivating;
            gActivating = hwnd;
            SetActiveWindow(hwnd);
            gActivating = outer;
        }
    } else if (activate && w.IsVisibleFlag()) {
        SendMessageW(hwnd, WM_CHILDACTIVATE, 0, 0);
    }
    // The placement has already been carried out, so this counts as success; only the final
    // message is left out.
    if (w.Destroyed) return TRUE;

    pos.hwnd = hwnd;
    // Read again from the window, since activation may have moved it in the meantime.
    pos.x = w.Window.left;
    pos.y = w.Window.top;
    pos.cx = Width(w.Window);
    pos.cy = Height(w.Window);
    pos.flags = done;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not given, so a visible, enabled top-level window is also made active.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- deferred positions: gathered, then applied one after another.

namespace {

struct TDeferredPositions {
    std::vector<WINDOWPOS> Items;
};

// Holds the deferrals that are waiting between calls. The set owns what its raw pointers refer to
// until TakeDeferred hands an object over, and Lock guards the set.
struct TDeferredTable {
    std::mutex Lock;
    std::set<TDeferredPositions*> Live;
};

TDeferredTable& Deferred() {
    static TDeferredTable table;
    return table;
}

// Takes a deferral out of the table; nullptr for an unknown handle.
std::unique_ptr<TDeferredPositions> TakeDeferred(HDWP info) {
    auto* p = reinterpret_cast<TDeferredPositions*>(info);
    auto& table = Deferred();
    std::lock_guard lock(table.Lock);
    // The handle is looked up as a bare address before anything is read through it, so a stale or
    // made-up one is refused. Erasing under the lock lets just one caller take a given deferral.
    if (!table.Live.erase(p)) return nullptr;
    return std::unique_ptr<TDeferredPositions>(p);
}

}  // namespace

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_unique<TDeferredPositions>();
    // The count is only a hint: the reserve is capped at 1024, and the vector grows beyond it when
    // needed.
    p->Items.reserve(size_t(std::min(count, 1024)));
    auto& table = Deferred();
    std::lock_guard lock(table.Lock);
    table.Live.insert(p.get());
    return reinterpret_cast<HDWP>(p.release());
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The deferral is out of the table while it is being changed. On an early return the
    // unique_ptr frees it and the handle is dead, so the caller must not go on to
    // EndDeferWindowPos with it.
    auto p = TakeDeferred(info);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!OwnWindow(hwnd)) return nullptr;  // the whole deferral is abandoned
    WINDOWPOS item{hwnd, insertAfter, x, y, cx, cy, flags};
    auto it = std::find_if(p->Items.begin(), p->Items.end(), [hwnd](const WINDOWPOS& i) { return i.hwnd == hwnd; });
    if (it != p->Items.end()) {
        // A later call for the same window adds to the earlier one.
        if (!(flags & SWP_NOMOVE)) it->x = x, it->y = y, it->flags &= ~SWP_NOMOVE;
        // A "no" flag survives only if every call for the window gave it. A move to 10, 10 with
        // SWP_NOSIZE followed by a size of 300 x 200 with SWP_NOMOVE ends as one item that does
        // both.
        if (!(flags & SWP_NOSIZE)) it->cx = cx, it->cy = cy, it->flags &= ~SWP_NOSIZE;
        if (!(flags & SWP_NOZORDER)) it->hwndInsertAfter = insertAfter, it->flags &= ~SWP_NOZORDER;
        it->flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED | SWP_NOREDRAW);
        if (!(flags & SWP_NOACTIVATE)) it->flags &= ~SWP_NOACTIVATE;
    } else {
        p->Items.push_back(item);
    }
    auto& table = Deferred();
    std::lock_guard lock(table.Lock);
    // The same object goes back, so the handle returned equals the one passed in.
    table.Live.insert(p.get());
    return reinterpret_cast<HDWP>(p.release());
}

BOOL EndDeferWindowPos(HDWP info) {
    auto p = TakeDeferred(info);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A failure is remembered but does not stop the remaining items. Windows that vanished in the
    // meantime, perhaps through messages from earlier items, are skipped and do not count as
    // failures.
    BOOL all = TRUE;
    for (const auto& i : p->Items)
        if (IsWindow(i.hwnd) && !SetWindowPos(i.hwnd, i.hwndInsertAfter, i.x, i.y, i.cx, i.cy, i.flags)) all = FALSE;
    return all;
}

// ---- showing, minimising, maximising

namespace {

RECT MinimizedRect(const TWindow& w) {
    const int cx = GetSystemMetrics(SM_CXMINIMIZED);
    const int cy = GetSystemMetrics(SM_CYMINIMIZED);
    // The pair -1, -1 means that no position is remembered; if either number differs, the position
    // is used as it stands.
    if (w.MinPosition.x != -1 || w.MinPosition.y != -1)
        return RECT{w.MinPosition.x, w.MinPosition.y, w.MinPosition.x + cx, w.MinPosition.y + cy};
    if (IsTopLevel(w))
        return RECT{kMinimizedPosition, kMinimizedPosition, kMinimizedPosition + cx, kMinimizedPosition + cy};
    // A minimised child goes to the bottom left of its parent's client area: with a height of 600
    // and an icon height of 30, its top is 570.
    const RECT area = ParentArea(w, false);
    return RECT{0, area.bottom - cy, cx, area.bottom};
}

// Asks the window afresh through WM_GETMINMAXINFO, so the caller must check Destroyed before using
// the result.
RECT MaximizedRect(TWindow& w) {
    const MINMAXINFO info = MinMaxInfo(w);
    return RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                info.ptMaxPosition.y + info.ptMaxSize.y};
}

// Keep leaves the minimised or maximised state alone, so ShowWindow changes only visibility,
// z-order and activation.
enum class TShowState { Keep, Minimized, Maximized, Normal };

}  // namespace

namespace {

// Tells the popups a top-level window owns that it is being minimised
// (they hide) or restored (they come back).
void NotifyOwnedPopups(const TWindow& owner, bool opening) {
    // Handles are gathered before the first message, as a handler may alter the window list. Only
    // popups owned directly by this window are told, and on opening only those marked
    // HiddenWithOwner, so popups the program hid itself stay hidden.
    std::vector<HWND> popups;
    for (TWindow* top : TopLevelWindows())
        if (top->Owner == owner.Handle && (top->Style & WS_POPUP)) popups.push_back(top->Handle);
    for (HWND h : popups) {
        TWindow* popup = WindowOf(h);
        if (!popup) continue;
        if (!opening && popup->IsVisibleFlag())
            SendMessageW(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
        else if (opening && popup->HiddenWithOwner)
            SendMessageW(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    }
}

}  // namespace

namespace vlx::platform::user {

// A state of 0 means normal. The style changes before the window is placed, because both the
// tracking limits and the restore rectangle in SetWindowPos depend on it.
void SetMinMaxState(TWindow& w, DWORD state, UINT swpFlags) {
    auto keep = RefOf(w.Handle);
    if (!keep) return;
    RECT target;
    if (state == WS_MINIMIZE) {
        // Must be read before the next line clears WS_MAXIMIZE.
        w.RestoreToMaximized = (w.Style & WS_MAXIMIZE) != 0;
        w.Style = (w.Style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        target = MinimizedRect(w);
    } else if (state == WS_MAXIMIZE) {
        w.Style = (w.Style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        target = MaximizedRect(w);
        if (w.Destroyed) return;
    } else {
        w.Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        w.RestoreToMaximized = false;
        target = w.NormalRect;
    }
    // SWP_FRAMECHANGED has the client area computed anew even if the size happens to stay the
    // same, since the state bits have changed. HWND_TOP has no effect when the caller passes
    // SWP_NOZORDER.
    SetWindowPos(w.Handle, HWND_TOP, target.left, target.top, Width(target), Height(target),
                 swpFlags | SWP_FRAMECHANGED);
}

}  // namespace vlx::platform::user

// The result says whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!OwnWindow(hwnd)) return FALSE;
    auto keep = RefOf(hwnd);
    TWindow& w = *keep;
    const bool wasVisible = w.IsVisibleFlag();
    w.HiddenWithOwner = false;  // the program decides from now on
    bool show = true;
    bool activate = true;
    TShowState state = TShowState::Keep;
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            show = false;
            activate = false;
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_MINIMIZE:
        case 11:  // SW_FORCEMINIMIZE
            state = TShowState::Minimized;
            activate = false;
            break;
        case SW_SHOWMINIMIZED: state = TShowState::Minimized; break;
        case SW_SHOWMAXIMIZED: state = TShowState::Maximized; break;
        case SW_SHOWNA: activate = false; break;
        case SW_SHOW: break;
        case SW_SHOWNOACTIVATE:
            state = TShowState::Normal;
            activate = false;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT: state = TShowState::Normal; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // Ordinary child windows are shown without activation whatever the command says; MDI children
    // are the exception.
    if (w.IsChild() && !(w.ExStyle & WS_EX_MDICHILD)) activate = false;

    const DWORD minMax = w.Style & (WS_MINIMIZE | WS_MAXIMIZE);
    // Minimising twice must not reach SetMinMaxState: WS_MAXIMIZE is gone by then, and
    // RestoreToMaximized would be lost.
    if (state == TShowState::Minimized && minMax == WS_MINIMIZE) state = TShowState::Keep;
    if (state == TShowState::Maximized && minMax == WS_MAXIMIZE) state = TShowState::Keep;
    if (state == TShowState::Normal && minMax == 0) state = TShowState::Keep;
    // A window minimised from the maximised state goes back to maximised on SW_RESTORE. A second
    // SW_RESTORE then finds WS_MAXIMIZE set and brings it to its normal rectangle.
    if (state == TShowState::Normal && minMax == WS_MINIMIZE && w.RestoreToMaximized) state = TShowState::Maximized;

    if (show != wasVisible) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
        if (w.Destroyed) return wasVisible;
    }
    // Both are noted before the placement, which changes the style and may move activation.
    const bool wasActive = IsTopLevel(w) && GetActiveWindow() == hwnd;
    const bool wasMinimized = (w.Style & WS_MINIMIZE) != 0;
    if (state == TShowState::Minimized && IsTopLevel(w)) {
        // Owned popups hide before their owner is minimised, and further down they return only
        // once it has been restored.
        NotifyOwnedPopups(w, false);
        if (w.Destroyed) return wasVisible;
    }

    UINT flags = show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    // Showing without activation also leaves the z-order alone, so the window does not jump in
    // front of the one in use.
    if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    switch (state) {
        case TShowState::Keep: SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE); break;
        case TShowState::Minimized: SetMinMaxState(w, WS_MINIMIZE, flags); break;
        case TShowState::Maximized: SetMinMaxState(w, WS_MAXIMIZE, flags); break;
        case TShowState::Normal: SetMinMaxState(w, 0, flags); break;
    }
    if (!w.Destroyed && wasMinimized && !(w.Style & WS_MINIMIZE) && IsTopLevel(w)) NotifyOwnedPopups(w, true);
    // A window minimised away from activation hands it to the next window.
    if (!w.Destroyed && state == TShowState::Minimized && wasActive && (cmd != SW_SHOWMINIMIZED))
        if (HWND next = NextToActivate(w)) SetActiveWindow(next);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    return w && IsShowing(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    return w && (w->Style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    return w && (w->Style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    TWindow* w = WindowOf(hwnd);
    if (!w || w == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!placement) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = (w->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    // The flag is reported only while the window is minimised; the remembered value has no meaning
    // for a placement in other states.
    placement->flags = ((w->Style & WS_MINIMIZE) && w->RestoreToMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    const POINT offset = WorkspaceOffset(*w);
    // Turns screen coordinates into workspace coordinates; SetWindowPlacement adds the same offset
    // back.
    placement->rcNormalPosition = Offset(w->NormalRect, -offset.x, -offset.y);
    placement->ptMinPosition = w->MinPosition;
    placement->ptMaxPosition = w->MaxPosition;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto keep = RefOf(hwnd);
    const POINT offset = WorkspaceOffset(*w);
    const RECT& asked = placement->rcNormalPosition;
    // With an offset of 0, 40, an asked rectangle of 10, 10, 410, 310 becomes 10, 50, 410, 350.
    // The size is taken from the asked edges in 64 bits, so extreme values are cut and do not
    // overflow.
    const RECT normal =
            ClampedWindowRect(Wrapped(Position(asked.left), offset.x), Wrapped(Position(asked.top), offset.y),
                              int64_t(asked.right) - asked.left, int64_t(asked.bottom) - asked.top);
    // Stored even when the window is minimised or maximised, in which case it takes effect at the
    // next restore.
    w->NormalRect = normal;
    if (placement->flags & WPF_SETMINPOSITION) w->MinPosition = placement->ptMinPosition;
    w->MaxPosition = placement->ptMaxPosition;
    const UINT cmd = placement->showCmd;
    // A window in its normal state moves to the normal rectangle now.
    if (!(w->Style & (WS_MINIMIZE | WS_MAXIMIZE)))
        SetWindowPos(hwnd, nullptr, normal.left, normal.top, Width(normal), Height(normal),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (keep->Destroyed) return FALSE;
    if (cmd == SW_HIDE) {
        ShowWindow(hwnd, SW_HIDE);
    } else if (cmd == UINT(SW_SHOWMINIMIZED) || cmd == UINT(SW_MINIMIZE) || cmd == UINT(SW_SHOWMINNOACTIVE)) {
        ShowWindow(hwnd, int(cmd));
        // Set after ShowWindow, because minimising writes this field from the current style and
        // would overwrite the caller's choice.
        if (!keep->Destroyed) keep->RestoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    } else if (cmd == UINT(SW_SHOWMAXIMIZED)) {
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    } else {
        // Commands above 11 fall back to a normal show, so ShowWindow does not reject them.
        ShowWindow(hwnd, cmd <= 11 ? int(cmd) : SW_SHOWNORMAL);
    }
    return keep->Destroyed ? FALSE : TRUE;
}

BOOL OpenIcon(HWND hwnd) {
    if (!OwnWindow(hwnd)) return FALSE;
    // This goes through the restore rules of ShowWindow, so a window minimised from the maximised
    // state comes back maximised.
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
    return TRUE;
}

BOOL CloseWindow(HWND hwnd) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Minimises the window; it is not destroyed.
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

// ---- rectangles and coordinates

namespace {

// The desktop stands for the primary monitor, the one holding the point 0, 0, and not for the span
// of several monitors.
RECT DesktopRect() {
    MONITORINFO info;
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, 1 /* MONITOR_DEFAULTTOPRIMARY */), &info)) return info.rcMonitor;
    return RECT{0, 0, 1024, 768};
}

// The screen position of a window's client origin; false for a bad handle
// (null is the screen itself).
bool ClientOrigin(HWND hwnd, POINT& origin) {
    if (!hwnd) {
        origin = POINT{0, 0};
        return true;
    }
    TWindow* w = WindowOf(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    origin = ClientOriginOnScreen(*w);
    return true;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    TWindow* w = WindowOf(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!rect) return FALSE;
    if (w == &Desktop()) {
        *rect = DesktopRect();
        return TRUE;
    }
    // The stored rectangle is relative to the parent's client area, so a child's position is
    // converted to the screen here while its size is taken directly.
    const POINT o = WindowOriginOnScreen(*w);
    *rect = RECT{o.x, o.y, o.x + Width(w->Window), o.y + Height(w->Window)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    TWindow* w = WindowOf(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!rect) return FALSE;
    if (w == &Desktop()) {
        const RECT d = DesktopRect();
        *rect = RECT{0, 0, Width(d), Height(d)};
        return TRUE;
    }
    *rect = RECT{0, 0, Width(w->Client), Height(w->Client)};
    return TRUE;
}

namespace {

// Moves the point by the window's client origin, towards the screen (sign 1)
// or towards the client area (sign -1).
BOOL OffsetByClientOrigin(HWND hwnd, POINT* point, int32_t sign) {
    POINT o;
    // Null is refused here, although ClientOrigin accepts it as the screen for MapWindowPoints.
    if (!hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!ClientOrigin(hwnd, o) || !point) return FALSE;
    // Negated in unsigned arithmetic, so that no origin overflows.
    const auto along = [sign](int v) { return sign > 0 ? v : int(0u - uint32_t(v)); };
    point->x = Wrapped(point->x, along(o.x));
    point->y = Wrapped(point->y, along(o.y));
    return TRUE;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) { return OffsetByClientOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, POINT* point) { return OffsetByClientOrigin(hwnd, point, -1); }

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a, b;
    if (!ClientOrigin(from, a) || !ClientOrigin(to, b)) return 0;
    // Going to the screen adds the source's origin and leaving it subtracts the target's. From a
    // client at 118, 150 to one at 100, 100, the points move by 18, 50.
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    if (points)
        for (UINT i = 0; i < count; ++i) {
            points[i].x = Wrapped(points[i].x, dx);
            points[i].y = Wrapped(points[i].y, dy);
        }
    // A zero result can mean either failure or two equal origins. Clearing the last error lets the
    // caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    // The offsets are packed as 16-bit halves, x in the low one and y in the high one.
    return int(MAKELPARAM(dx, dy));
}

HWND WindowFromPoint(POINT point) {
    LRESULT hit;
    // The hit code is dropped, so a disabled top-level window is returned like an enabled one.
    TWindow* w = HitTestWindow(point, hit);
    return w ? w->Handle : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    TWindow* p = WindowOf(parent);
    if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The point is in the parent's client coordinates, and outside that area the result is null
    // rather than the parent. The desktop is not bounded this way.
    if (p != &Desktop() && !Inside(RECT{0, 0, Width(p->Client), Height(p->Client)}, point)) return nullptr;
    // Looks only at direct children, front to back, and sends no messages. Hidden and disabled
    // children count unless the flags skip them.
    for (TWindow* c : p->Children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->IsVisibleFlag()) continue;
        if ((flags & CWP_SKIPDISABLED) && !c->IsEnabledFlag()) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
        if (Inside(c->Window, point)) return c->Handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Grows a wanted client area to the window around it. With insets of 8, 31, 8, 8, a rectangle
    // of 0, 0, 400, 300 becomes -8, -31, 408, 308.
    const RECT insets = NonClientInsets(style, exStyle, menu != FALSE);
    rect->left = Wrapped(rect->left, -insets.left);
    rect->top = Wrapped(rect->top, -insets.top);
    rect->right = Wrapped(rect->right, insets.right);
    rect->bottom = Wrapped(rect->bottom, insets.bottom);
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace vlx::platform::user {

LRESULT DefShowWindow(TWindow& window, WPARAM show, LPARAM status) {
    constexpr UINT kQuiet = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Only a popup that is visible now gets the mark, so one already hidden stays hidden when the
    // owner returns. ShowWindow sends a status of 0, which matches neither branch, and it clears
    // the mark itself.
    if (status == SW_PARENTCLOSING && !show && window.IsVisibleFlag() && (window.Style & WS_POPUP)) {
        window.HiddenWithOwner = true;
        SetWindowPos(window.Handle, nullptr, 0, 0, 0, 0, kQuiet | SWP_HIDEWINDOW);
    } else if (status == SW_PARENTOPENING && show && window.HiddenWithOwner) {
        window.HiddenWithOwner = false;
        SetWindowPos(window.Handle, nullptr, 0, 0, 0, 0, kQuiet | SWP_SHOWWINDOW);
    }
    return 0;
}

}  // namespace vlx::platform::user
