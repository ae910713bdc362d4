// The menu loop: one modal loop per thread that pumps the thread's queue
// while a menu bar or popup menus are in use. It keeps the input to itself
// (no other window gets a key or a click), shows popups as top-level
// windows in the topmost band that never take the activation, and ends with
// a chosen command, Esc, a click outside, WM_CANCELMODE, a lost activation
// or a menu or owner that went away. The owner hears, in order:
// WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP before each popup shows,
// WM_MENUSELECT as the selection moves, WM_MENUCHAR for a letter no item
// claims, WM_EXITMENULOOP, and then a posted WM_COMMAND (WM_SYSCOMMAND for
// the system menu) for the chosen item.

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/beep.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Keeps the open menus as a stack of levels in a TLoop, a local object of the function that starts
// the menu, with tLoop pointing at it for the thread. That function calls Begin, adds the first
// level, then calls Run and Finish, and TLoopGuard cleans up if this order is cut short. Run gives
// input to Handle, and the key and pointer functions change the stack through Select, OpenSubMenu,
// CloseFrom and Choose. Messages to the owner can destroy menus or end the loop, so levels and
// menus are looked up again after them. Ending is a flag: code that wants to stop sets End, and
// Run notices it.
constexpr UINT_PTR kOpenTimer = 0xF100;
// Both timers are set on popup windows, and IsOurTimer recognises them by this id together with
// the window.
constexpr UINT_PTR kScrollTimer = 0xF101;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
// Right and bottom edges are outside, so a point on the border between two items belongs to one of
// them.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// One open menu on the path from the root to the deepest popup. It keeps handles instead of
// pointers, so a menu or window destroyed by the owner is noticed at the next lookup.
struct TLevel {
    HMENU Menu = nullptr;
    HWND Window = nullptr;  // the popup window; nullptr for the bar
    int Selected = -1;
    // How many pixels of content are hidden above the view, from 0 up to the extent less the
    // view's height.
    int Scroll = 0;
    bool Scrolling = false;
};

// The state of one menu session. End without Chosen means cancelled; Chosen comes with Command and
// ChosenAt and is set together with End.
struct TLoop {
    HWND Owner = nullptr;
    // The active window when the loop began. Run cancels as soon as another one is active.
    HWND Active = nullptr;
    bool TrackPopup = false;  // TrackPopupMenu(Ex)
    bool System = false;      // the root popup is the system menu
    bool Bar = false;         // level 0 is the window's bar
    UINT Flags = 0;
    std::vector<TLevel> Levels;
    bool End = false;
    bool Chosen = false;
    UINT Command = 0;
    POINT ChosenAt{};
    bool HasExclude = false;
    RECT Exclude{};
    // While ScrollDirection is set, this names instead the popup that the scroll timer moves.
    int PendingLevel = -1;  // the popup item whose sub-menu opens when the delay ends
    int ScrollDirection = 0;
    bool Notify() const { return !(Flags & TPM_NONOTIFY); }
};

// Points into the stack frame of the function running the menu, so it must be cleared before that
// function returns.
thread_local TLoop* tLoop = nullptr;

// ---- talking to the owner

LRESULT Tell(TLoop& loop, UINT msg, WPARAM wParam, LPARAM lParam) {
    // TPM_NONOTIFY silences what is sent through here, but not the command Finish posts. The 0
    // answered then looks like an owner that did not handle the message.
    if (!loop.Notify() || !IsWindow(loop.Owner)) return 0;
    return SendMessageW(loop.Owner, msg, wParam, lParam);
}

// Ask this after anything that may have run the owner's code, before using levels again. It is
// false after a choice as well as a cancel, because both set End.
bool Alive(TLoop& loop) {
    if (loop.End) return false;
    if (!IsWindow(loop.Owner)) return false;
    for (const TLevel& l : loop.Levels)
        if (!MenuOf(l.Menu) || (l.Window && !IsWindow(l.Window))) return false;
    return true;
}

UINT SelectFlags(const TLoop& loop, const TLevel& level, const TMenuItem& item, bool mouse) {
    UINT flags = MF_HILITE | (item.State & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT)) |
                 (item.Type & (MFT_OWNERDRAW | MFT_SEPARATOR));
    if (item.SubMenu) flags |= MF_POPUP;
    if (mouse) flags |= MF_MOUSESELECT;
    // The level is recognised by its address, so callers must pass a reference into loop.Levels
    // and not a copy.
    if (loop.System && &level == &loop.Levels.front()) flags |= MF_SYSMENU;
    return flags;
}

// ---- places

RECT WorkAreaAt(POINT p) {
    // A point outside the screens still gets the nearest monitor, so a popup asked for off-screen
    // ends up in view.
    MONITORINFO mi;
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The size of a popup's window, its height held to the work area and the
// menu's maximum height (then it scrolls).
SIZE PopupSize(TMenu& menu, const RECT& work, int cap, bool& scrolling) {
    // The width is cut to the work area, but scrolling covers the height alone. `cap` is a further
    // height limit, where 0 or less means none.
    const int width = std::min<int>(menu.Extent.cx + 2 * kPopupFrame, Width(work));
    int height = menu.Extent.cy + 2 * kPopupFrame;
    int limit = Height(work);
    if (menu.MaxHeight) limit = std::min<int>(limit, int(menu.MaxHeight));
    if (cap > 0) limit = std::min(limit, cap);
    // However small the limit is, both scroll strips and one row of pixels between them must fit.
    limit = std::max(limit, 2 * kPopupFrame + 2 * PopupScrollStrip() + 1);
    scrolling = height > limit;
    if (scrolling) height = limit;
    return SIZE{std::max(width, 2 * kPopupFrame + 1), height};
}

// When `hi` is below `lo`, `lo` wins: Clamp(50, 0, -20) is 0. A popup larger than the work area
// therefore starts at its left or top edge.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Rectangles that merely touch do not overlap, so a popup may sit directly against the excluded
// area.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The root popup's rectangle for TrackPopupMenuEx: aligned to the point,
// flipped at the work area's edges, and clear of the exclusion rectangle.
RECT PlaceRoot(TLoop& loop, TMenu& menu, POINT at, bool& scrolling) {
    const RECT work = WorkAreaAt(at);
    SIZE s = PopupSize(menu, work, 0, scrolling);
    int x = at.x, y = at.y;
    // Left and top alignment are the zero values of these flags, so they need no branch and leave
    // the point as it is.
    if (loop.Flags & TPM_CENTERALIGN)
        x -= s.cx / 2;
    else if (loop.Flags & TPM_RIGHTALIGN)
        x -= s.cx;
    if (loop.Flags & TPM_VCENTERALIGN)
        y -= s.cy / 2;
    else if (loop.Flags & TPM_BOTTOMALIGN)
        y -= s.cy;
    // With a right edge of 1000, a popup 100 wide at 950 flips to 850. If flipping would pass the
    // left edge, it is pushed back against the right edge instead.
    if (x + s.cx > work.right) x = (x - s.cx >= work.left) ? x - s.cx : work.right - s.cx;
    if (y + s.cy > work.bottom) y = (y - s.cy >= work.top) ? y - s.cy : work.bottom - s.cy;
    x = Clamp(x, work.left, work.right - s.cx);
    y = Clamp(y, work.top, work.bottom - s.cy);
    if (!loop.HasExclude) return RECT{x, y, x + s.cx, y + s.cy};
    const RECT& ex = loop.Exclude;
    RECT r{x, y, x + s.cx, y + s.cy};
    if (!Overlaps(r, ex)) return r;
    // Tries below the excluded area, then above it. `s` is captured by reference because the last
    // case shrinks the height and may turn scrolling on.
    auto vertical = [&]() {
        const int below = work.bottom - ex.bottom, above = ex.top - work.top;
        if (s.cy <= below) return RECT{x, ex.bottom, x + s.cx, ex.bottom + s.cy};
        if (s.cy <= above) return RECT{x, ex.top - s.cy, x + s.cx, ex.top};
        // Neither side holds it: the larger side gets a scrolling menu.
        const int room = std::max(below, above);
        // With 300 free below, 200 above and a popup 400 high, it goes below at a height of 300
        // and scrolls.
        s = PopupSize(menu, work, room, scrolling);
        if (below >= above) return RECT{x, ex.bottom, x + s.cx, ex.bottom + s.cy};
        return RECT{x, ex.top - s.cy, x + s.cx, ex.top};
    };
    // TPM_VERTICAL keeps the horizontal position and moves up or down. Without it the sides are
    // tried first, right before left, and the vertical places serve as the fallback.
    if (loop.Flags & TPM_VERTICAL) return vertical();
    if (ex.right + s.cx <= work.right) return RECT{ex.right, y, ex.right + s.cx, y + s.cy};
    if (ex.left - s.cx >= work.left) return RECT{ex.left - s.cx, y, ex.left, y + s.cy};
    return vertical();
}

// A sub-menu beside its item, flipped to the other side of its parent
// when the work area ends.
RECT PlaceSub(TMenu& menu, const RECT& item, const RECT& parent, bool& scrolling) {
    const RECT work = WorkAreaAt(POINT{item.left, item.top});
    const SIZE s = PopupSize(menu, work, 0, scrolling);
    // Overlaps the parent by the frame's width so that the two borders join; the flipped position
    // on the left overlaps by the same amount.
    int x = parent.right - kPopupFrame;
    if (x + s.cx > work.right) x = parent.left - s.cx + kPopupFrame;
    // Raised by the frame, so that the sub-menu's first item lines up with the item it belongs to.
    int y = item.top - kPopupFrame;
    if (y + s.cy > work.bottom) y = work.bottom - s.cy;
    x = Clamp(x, work.left, work.right - s.cx);
    y = Clamp(y, work.top, work.bottom - s.cy);
    return RECT{x, y, x + s.cx, y + s.cy};
}

// A bar item's popup below the item, or above it when there is no room.
RECT PlaceBelow(TMenu& menu, const RECT& item, bool& scrolling) {
    const RECT work = WorkAreaAt(POINT{item.left, item.bottom});
    SIZE s = PopupSize(menu, work, 0, scrolling);
    int x = Clamp(item.left, work.left, work.right - s.cx);
    int y = item.bottom;
    if (y + s.cy > work.bottom) {
        // For an item from 680 to 700 and a work area ending at 1000, a popup of 400 does not fit
        // below, so it starts at 280. If it fits neither way, it stays below with a shorter,
        // scrolling height.
        if (item.top - s.cy >= work.top) {
            y = item.top - s.cy;
        } else {
            s = PopupSize(menu, work, work.bottom - item.bottom, scrolling);
        }
    }
    // If no room at all is left under the item, the height cap is 0 or less and has no effect;
    // this line then moves the popup up into the work area.
    y = Clamp(y, work.top, work.bottom - s.cy);
    return RECT{x, y, x + s.cx, y + s.cy};
}

// Bar items are stored relative to the window, not its client area, so the window's origin is
// added. A bad index or a lost menu gives an empty rectangle, which no point is inside.
RECT BarItemOnScreen(TLoop& loop, int index) {
    TMenu* bar = MenuOf(loop.Levels.front().Menu);
    TWindow* w = WindowOf(loop.Owner);
    if (!bar || !w || index < 0 || size_t(index) >= bar->Items.size()) return RECT{};
    RECT r = bar->Items[size_t(index)].Rect;
    const POINT o = WindowOriginOnScreen(*w);
    OffsetRect(&r, o.x, o.y);
    return r;
}

RECT PopupItemOnScreen(const TLevel& level, int index) {
    TMenu* m = MenuOf(level.Menu);
    if (!m || index < 0 || size_t(index) >= m->Items.size()) return RECT{};
    RECT r = m->Items[size_t(index)].Rect;
    // The same shift PaintPopup uses, so that a sub-menu opens beside the row as it is seen after
    // scrolling.
    OffsetRect(&r, 0, level.Scrolling ? PopupScrollStrip() - level.Scroll : 0);
    POINT o{0, 0};
    ClientToScreen(level.Window, &o);
    OffsetRect(&r, o.x, o.y);
    return r;
}

// ---- popups

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Begun and ended even when no level owns the window, so its update region is cleared
            // and WM_PAINT does not keep coming.
            HDC hdc = BeginPaint(hwnd, &ps);
            if (tLoop) {
                for (const TLevel& l : tLoop->Levels) {
                    if (l.Window != hwnd) continue;
                    TMenu* m = MenuOf(l.Menu);
                    if (!m) break;
                    RECT client;
                    GetClientRect(hwnd, &client);
                    PaintPopup(*m, tLoop->Owner, hdc, client, l.Selected, l.Scroll, l.Scrolling);
                    break;
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        // PaintPopup fills the whole client area itself, so erasing first would just flicker.
        case WM_ERASEBKGND: return 1;
        // A click must not activate the popup, because Run takes a change of the active window as
        // a reason to cancel.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void Repaint(const TLevel& level) {
    if (level.Window) InvalidateRect(level.Window, nullptr, FALSE);
}

void RepaintBar(TLoop& loop) {
    // The bar belongs to the window's frame, which is repainted through RDW_FRAME, and that flag
    // works only together with RDW_INVALIDATE.
    if (loop.Bar && IsWindow(loop.Owner)) RedrawWindow(loop.Owner, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Closes from the deepest level up until `level` levels remain, so 1 keeps just the bar or the
// root and 0 closes everything.
void CloseFrom(TLoop& loop, size_t level) {
    while (loop.Levels.size() > level) {
        TLevel l = loop.Levels.back();
        // Taken off the stack before its window is destroyed, so code running during DestroyWindow
        // no longer finds this level.
        loop.Levels.pop_back();
        if (TMenu* m = MenuOf(l.Menu); m && m->Popup == l.Window) m->Popup = nullptr;
        if (l.Window && IsWindow(l.Window)) {
            KillTimer(l.Window, kOpenTimer);
            KillTimer(l.Window, kScrollTimer);
            DestroyWindow(l.Window);
        }
    }
    // A delay waiting on a closed level is dropped; otherwise it could act on another popup opened
    // later at the same depth.
    if (loop.PendingLevel >= int(loop.Levels.size())) loop.PendingLevel = -1;
    if (loop.Bar && level <= 1) RepaintBar(loop);
}

void Select(TLoop& loop, size_t level, int index, bool mouse);

// Shows `menu` as the popup of level `level` at `place` (a function of the
// menu giving its rectangle).
template <typename TPlace>
bool OpenPopup(TLoop& loop, HMENU menu, int position, TPlace place) {
    // The new popup always goes on top of the stack, so its level is the present depth. Callers
    // close deeper levels first.
    const size_t level = loop.Levels.size();
    // The owner may fill or change the menu in answer to this, so the menu is looked up and laid
    // out afterwards.
    Tell(loop, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
         MAKELPARAM(position, loop.System && level == 0 ? 1 : 0));
    if (!Alive(loop)) return false;
    TMenu* m = MenuOf(menu);
    if (!m) return false;
    if (TWindow* of = m->System ? WindowOf(m->SystemOf) : nullptr) UpdateSystemMenu(*of, menu);
    LayoutPopup(*m, loop.Owner);
    // Layout can send WM_MEASUREITEM, so the loop and the menu are checked again before the items
    // are used.
    if (!Alive(loop) || !(m = MenuOf(menu))) return false;
    if (m->Items.empty()) return false;
    bool scrolling = false;
    // The placing functions read the menu's extent, which LayoutPopup has to set first.
    const RECT r = place(*m, scrolling);
    TWindow* owner = WindowOf(loop.Owner);
    const HWND top = owner ? TopLevelOf(*owner).Handle : nullptr;
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, PopupMenuClass(), u"",
                                 WS_POPUP | WS_CLIPSIBLINGS, r.left, r.top, Width(r), Height(r), top, nullptr, nullptr,
                                 nullptr);
    if (!popup) return false;
    m->Popup = popup;
    TLevel l;
    l.Menu = menu;
    l.Window = popup;
    l.Scrolling = scrolling;
    // The level is added while the window is still hidden, because PopupProc finds what to paint
    // through the levels. Showing comes last, without activation.
    loop.Levels.push_back(l);
    SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

bool OpenSubMenu(TLoop& loop, size_t level, bool selectFirst);

// Disabled items count as selectable, so the keys can stop on them; Choose is what refuses to run
// them.
bool Selectable(const TMenuItem& item) { return !item.IsSeparator(); }

// Goes round in a circle from `from`, where a negative value means just outside the end that
// `step` comes from. Of 5 items, a step of 1 from 4 gives 0 and a step of -1 from 0 gives 4. After
// n tries it answers -1, so a menu of separators cannot hang it.
int NextSelectable(const TMenu& m, int from, int step) {
    const int n = int(m.Items.size());
    if (n == 0) return -1;
    int i = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (Selectable(m.Items[size_t(i)])) return i;
    }
    return -1;
}

void KeepVisible(TLevel& l, TMenu& m) {
    if (!l.Scrolling || l.Selected < 0) return;
    RECT client;
    GetClientRect(l.Window, &client);
    const int view = Height(client) - 2 * kPopupFrame - 2 * PopupScrollStrip();
    const RECT& r = m.Items[size_t(l.Selected)].Rect;
    const int top = r.top - kPopupFrame, bottom = r.bottom - kPopupFrame;
    // Scrolls no further than needed: with a view of 200 and a scroll of 0, an item from 210 to
    // 229 gives a scroll of 29.
    if (top < l.Scroll) l.Scroll = top;
    if (bottom > l.Scroll + view) l.Scroll = bottom - view;
    l.Scroll = Clamp(l.Scroll, 0, std::max(0, int(m.Extent.cy) - view));
}

void Select(TLoop& loop, size_t level, int index, bool mouse) {
    if (level >= loop.Levels.size()) return;
    TLevel& l = loop.Levels[level];
    TMenu* m = MenuOf(l.Menu);
    if (!m) return;
    // Selecting the same item again sends nothing, so small pointer moves within an item do not
    // repeat WM_MENUSELECT.
    if (l.Selected == index) return;
    l.Selected = index;
    KeepVisible(l, *m);
    if (l.Window)
        Repaint(l);
    else
        RepaintBar(loop);
    if (index >= 0 && size_t(index) < m->Items.size()) {
        const TMenuItem& item = m->Items[size_t(index)];
        // WM_MENUSELECT names an item with a sub-menu by its position and other items by their id.
        const UINT id = item.SubMenu ? UINT(index) : item.Id;
        // Sent after the new state is in place. The owner can destroy the menu here, so callers
        // check Alive before going on.
        Tell(loop, WM_MENUSELECT, MAKEWPARAM(int(id), int(SelectFlags(loop, l, item, mouse))),
             reinterpret_cast<LPARAM>(l.Menu));
    }
}

// Opens the sub-menu of the item selected at `level`.
bool OpenSubMenu(TLoop& loop, size_t level, bool selectFirst) {
    if (level >= loop.Levels.size()) return false;
    // Deeper popups must close first, because OpenPopup adds to the end and the sub-menu has to
    // land at level + 1.
    CloseFrom(loop, level + 1);
    TLevel& l = loop.Levels[level];
    TMenu* m = MenuOf(l.Menu);
    if (!m || l.Selected < 0 || size_t(l.Selected) >= m->Items.size()) return false;
    const TMenuItem& item = m->Items[size_t(l.Selected)];
    if (!item.SubMenu || item.IsDisabled() || loop.Levels.size() >= size_t(kMaxMenuDepth)) return false;
    // The handle and position are copied out because OpenPopup runs the owner's code and adds a
    // level, which can move the vector and leave `l` and `item` dangling.
    const HMENU sub = item.SubMenu;
    const int position = l.Selected;
    bool opened = false;
    if (!l.Window) {
        const RECT anchor = BarItemOnScreen(loop, position);
        opened = OpenPopup(loop, sub, position, [&](TMenu& mm, bool& s) { return PlaceBelow(mm, anchor, s); });
        // The bar item changes from raised to sunken once its popup is open.
        RepaintBar(loop);
    } else {
        const RECT anchor = PopupItemOnScreen(l, position);
        RECT parent;
        GetWindowRect(l.Window, &parent);
        opened = OpenPopup(loop, sub, position, [&](TMenu& mm, bool& s) { return PlaceSub(mm, anchor, parent, s); });
    }
    // Keyboard openings select the first item; pointer openings leave the popup without a
    // selection.
    if (opened && selectFirst) {
        if (TMenu* sm = MenuOf(sub)) Select(loop, loop.Levels.size() - 1, NextSelectable(*sm, -1, 1), false);
    }
    return opened;
}

void Choose(TLoop& loop, const TMenuItem& item) {
    // A disabled item, a separator or the parent of a sub-menu is ignored, and the menu simply
    // stays open.
    if (item.IsDisabled() || item.IsSeparator() || item.SubMenu) return;
    loop.Chosen = true;
    loop.Command = item.Id;
    GetCursorPos(&loop.ChosenAt);
    loop.End = true;
}

void Cancel(TLoop& loop) { loop.End = true; }

// Opens or runs the item at `index` of the deepest level.
void Activate(TLoop& loop, size_t level, int index) {
    // Selecting first lets the owner hear WM_MENUSELECT before the item opens or runs, and
    // OpenSubMenu works from the level's selection.
    Select(loop, level, index, false);
    if (!Alive(loop)) return;
    TMenu* m = MenuOf(loop.Levels[level].Menu);
    if (!m || index < 0 || size_t(index) >= m->Items.size()) return;
    if (m->Items[size_t(index)].SubMenu) {
        OpenSubMenu(loop, level, true);
        return;
    }
    Choose(loop, m->Items[size_t(index)]);
}

// ---- keys

void Mnemonic(TLoop& loop, char16_t ch) {
    const size_t level = loop.Levels.size() - 1;
    TLevel& l = loop.Levels[level];
    TMenu* m = MenuOf(l.Menu);
    if (!m) return;
    const std::u16string folded = FoldedName(std::u16string_view(&ch, 1));
    const char16_t key = folded.size() == 1 ? folded[0] : ch;
    std::vector<int> matches;
    for (size_t i = 0; i < m->Items.size(); ++i) {
        const TMenuItem& item = m->Items[i];
        // Owner-drawn items are left out here, so their letters reach the owner through
        // WM_MENUCHAR below.
        if (!item.IsOwnerDraw() && !item.IsSeparator() && MnemonicOf(item.Text) == key) matches.push_back(int(i));
    }
    if (matches.size() == 1) return Activate(loop, level, matches.front());
    if (matches.size() > 1) {
        // Several items with the same letter are stepped through without running any. For matches
        // 1, 4 and 6, a selection of 4 moves to 6, and 6 wraps round to 1.
        auto next = std::upper_bound(matches.begin(), matches.end(), l.Selected);
        Select(loop, level, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    UINT flags = l.Window ? MF_POPUP : 0;
    if (loop.System && level == 0) flags |= MF_SYSMENU;
    const HMENU menu = l.Menu;
    const LRESULT answer = Tell(loop, WM_MENUCHAR, MAKEWPARAM(ch, int(flags)), reinterpret_cast<LPARAM>(menu));
    // The owner has just handled WM_MENUCHAR and may have closed or changed anything, so the loop,
    // the menu and the depth are all checked.
    if (!Alive(loop) || !(m = MenuOf(menu)) || level >= loop.Levels.size()) return;
    // The low word of the answer is the item's position. It cannot be negative, so the upper bound
    // is the one test needed.
    const int index = LOWORD(uintptr_t(answer));
    switch (HIWORD(uintptr_t(answer))) {
        case MNC_EXECUTE:
            if (size_t(index) < m->Items.size()) Activate(loop, level, index);
            break;
        case MNC_SELECT:
            if (size_t(index) < m->Items.size()) Select(loop, level, index, false);
            break;
        case MNC_CLOSE: Cancel(loop); break;
        default:
            MessageBeep(0);
            // A bar entered by a letter that nobody claims would otherwise stay in the loop with
            // nothing selected.
            if (loop.Bar && loop.Levels.size() == 1 && !loop.TrackPopup && l.Selected < 0) Cancel(loop);
            break;
    }
}

void MoveAcrossBar(TLoop& loop, int step) {
    if (!loop.Bar) return;
    TMenu* bar = MenuOf(loop.Levels.front().Menu);
    if (!bar) return;
    // Noted before closing, since it decides whether the neighbouring item opens its popup too or
    // is just selected.
    const bool wasOpen = loop.Levels.size() > 1;
    CloseFrom(loop, 1);
    Select(loop, 0, NextSelectable(*bar, loop.Levels.front().Selected, step), false);
    if (wasOpen && Alive(loop)) OpenSubMenu(loop, 0, true);
}

// Keys go to the deepest level. Choosing, moving and closing all start from there.
void Key(TLoop& loop, int vk) {
    const size_t level = loop.Levels.size() - 1;
    TLevel& l = loop.Levels[level];
    TMenu* m = MenuOf(l.Menu);
    if (!m) return Cancel(loop);
    const bool onBar = loop.Bar && level == 0;
    switch (vk) {
        case VK_ESCAPE:
            // Esc goes back one level at a time: from a bar's popup to the bar, and from the bar
            // out of the menu.
            if (level == 0) return Cancel(loop);
            CloseFrom(loop, level);
            return;
        case VK_MENU:
        case VK_F10: return Cancel(loop);
        case VK_UP:
        case VK_DOWN:
            // The bar is horizontal, so Up and Down both open the selected item's popup at its
            // first item.
            if (onBar) {
                OpenSubMenu(loop, 0, true);
                return;
            }
            Select(loop, level, NextSelectable(*m, l.Selected, vk == VK_DOWN ? 1 : -1), false);
            return;
        case VK_HOME: Select(loop, level, NextSelectable(*m, -1, 1), false); return;
        // Starting outside the list and stepping back gives the last item that is not a separator.
        case VK_END: Select(loop, level, NextSelectable(*m, -1, -1), false); return;
        case VK_LEFT:
            if (onBar) return MoveAcrossBar(loop, -1);
            // From a popup directly under the bar, Left goes to the neighbouring bar item; deeper
            // down it closes one sub-menu.
            if (loop.Bar && level == 1) return MoveAcrossBar(loop, -1);
            if (level > 0) CloseFrom(loop, level);
            return;
        case VK_RIGHT:
            if (onBar) return MoveAcrossBar(loop, 1);
            if (l.Selected >= 0 && m->Items[size_t(l.Selected)].SubMenu) {
                OpenSubMenu(loop, level, true);
                return;
            }
            // On an item without a sub-menu, Right moves to the next bar item from any depth,
            // closing all popups on the way.
            if (loop.Bar) MoveAcrossBar(loop, 1);
            return;
        case VK_RETURN:
            if (l.Selected >= 0) Activate(loop, level, l.Selected);
            return;
        default: return;
    }
}

// ---- the pointer

struct THit {
    int Level = -1;  // -1: outside every menu
    // -1 together with a valid level means the point is on a menu but on no item, such as its
    // frame, a scroll strip or the free part of the bar.
    int Item = -1;
    int Scroll = 0;  // -1 up strip, 1 down strip
};

THit HitTest(TLoop& loop, POINT p) {
    // The deepest level is tried first because a sub-menu lies over the edge of its parent.
    for (int i = int(loop.Levels.size()) - 1; i >= 0; --i) {
        const TLevel& l = loop.Levels[size_t(i)];
        TMenu* m = MenuOf(l.Menu);
        if (!m) continue;
        if (!l.Window) {
            for (size_t k = 0; k < m->Items.size(); ++k)
                if (Inside(BarItemOnScreen(loop, int(k)), p)) return THit{i, int(k), 0};
            TWindow* w = WindowOf(loop.Owner);
            RECT bar = w ? MenuBarRect(*w) : RECT{};
            if (w) {
                const POINT o = WindowOriginOnScreen(*w);
                OffsetRect(&bar, o.x, o.y);
            }
            if (Inside(bar, p)) return THit{i, -1, 0};
            continue;
        }
        RECT r;
        GetWindowRect(l.Window, &r);
        if (!Inside(r, p)) continue;
        // The popup has no border outside its client area, so subtracting the window's corner is
        // enough to get client coordinates.
        POINT c{p.x - r.left, p.y - r.top};
        if (l.Scrolling) {
            const int strip = PopupScrollStrip();
            // The strips are tested before the items, since rows scrolled out of view have
            // rectangles that lie under them.
            if (c.y < kPopupFrame + strip) return THit{i, -1, -1};
            if (c.y >= Height(r) - kPopupFrame - strip) return THit{i, -1, 1};
        }
        return THit{i, PopupItemAt(*m, c, l.Scroll, l.Scrolling), 0};
    }
    return THit{};
}

void StartTimer(TLoop& loop, UINT_PTR id, UINT delay) {
    // The bar has no window of its own to carry a timer, so the deepest popup does. Setting a
    // timer again under the same id restarts its delay.
    for (auto it = loop.Levels.rbegin(); it != loop.Levels.rend(); ++it)
        if (it->Window) {
            SetTimer(it->Window, id, delay, nullptr);
            return;
        }
}

void MouseMoved(TLoop& loop, POINT p) {
    const THit hit = HitTest(loop, p);
    // Cleared at each move, so leaving a strip stops the scrolling at the next tick of its timer.
    loop.ScrollDirection = 0;
    if (hit.Level < 0) return;
    const size_t level = size_t(hit.Level);
    if (hit.Scroll) {
        loop.ScrollDirection = hit.Scroll;
        loop.PendingLevel = int(level);
        StartTimer(loop, kScrollTimer, 50);
        return;
    }
    if (hit.Item < 0) return;
    if (!loop.Levels[level].Window) {
        // Across the bar: the popup follows the pointer while one is open.
        if (loop.Levels.size() > 1 && loop.Levels[0].Selected != hit.Item) {
            // The old popup closes before the new item is selected, so the new one takes its place
            // at level 1. With no popup open, moving along the bar changes nothing.
            CloseFrom(loop, 1);
            Select(loop, 0, hit.Item, true);
            if (Alive(loop)) OpenSubMenu(loop, 0, false);
        }
        return;
    }
    TMenu* m = MenuOf(loop.Levels[level].Menu);
    if (!m) return;
    // Resting on the same item does not restart the delay, and coming back to a sub-menu's own
    // parent item leaves that sub-menu open.
    if (loop.Levels[level].Selected != hit.Item) {
        CloseFrom(loop, level + 1);
        Select(loop, level, hit.Item, true);
        if (!Alive(loop)) return;
        if (m->Items[size_t(hit.Item)].SubMenu) {
            loop.PendingLevel = int(level);
            // Stays in force if the system setting cannot be read.
            UINT delay = 400;
            SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
            StartTimer(loop, kOpenTimer, std::max(delay, 1u));
        }
    }
}

void ButtonDown(TLoop& loop, POINT p) {
    const THit hit = HitTest(loop, p);
    // A click outside every menu ends the loop, and the click itself is not passed on to the
    // window under it.
    if (hit.Level < 0) return Cancel(loop);
    const size_t level = size_t(hit.Level);
    if (!loop.Levels[level].Window) {
        if (hit.Item < 0) return;
        // A second press on the bar item whose popup is open closes the menu.
        if (loop.Levels[0].Selected == hit.Item && loop.Levels.size() > 1) return Cancel(loop);
        CloseFrom(loop, 1);
        Select(loop, 0, hit.Item, true);
        if (Alive(loop)) OpenSubMenu(loop, 0, false);
        return;
    }
    // Pressing just selects; ButtonUp opens or runs the item. That allows pressing, dragging to
    // another item and letting go there.
    if (hit.Item >= 0) Select(loop, level, hit.Item, true);
}

void ButtonUp(TLoop& loop, POINT p) {
    const THit hit = HitTest(loop, p);
    // Letting go outside the menus or between items does nothing, so the menu stays open after the
    // click that opened it.
    if (hit.Level < 0 || hit.Item < 0) return;
    const size_t level = size_t(hit.Level);
    TMenu* m = MenuOf(loop.Levels[level].Menu);
    if (!m) return;
    if (!loop.Levels[level].Window) {
        // A bar item without a popup runs when the button comes up on it.
        const TMenuItem& item = m->Items[size_t(hit.Item)];
        // The item must still be the selected one, so a button released over some other bar item
        // runs nothing.
        if (!item.SubMenu && loop.Levels[0].Selected == hit.Item) Choose(loop, item);
        return;
    }
    Select(loop, level, hit.Item, true);
    if (!Alive(loop)) return;
    const TMenuItem& item = m->Items[size_t(hit.Item)];
    if (item.SubMenu) {
        // When a deeper level is already open, the sub-menu is left as it is.
        if (loop.Levels.size() == level + 1) OpenSubMenu(loop, level, false);
        return;
    }
    Choose(loop, item);
}

void Timer(TLoop& loop, UINT_PTR id, HWND hwnd) {
    // Windows timers repeat, so each is stopped at its first tick; scrolling sets its own again
    // below.
    KillTimer(hwnd, id);
    if (id == kOpenTimer) {
        // Opens only while the waiting level is still the deepest, so a sub-menu opened meanwhile
        // by a click or key is not closed and opened again.
        if (loop.PendingLevel >= 0 && size_t(loop.PendingLevel) < loop.Levels.size() &&
            loop.Levels.size() == size_t(loop.PendingLevel) + 1)
            OpenSubMenu(loop, size_t(loop.PendingLevel), false);
        loop.PendingLevel = -1;
        return;
    }
    if (id == kScrollTimer && loop.ScrollDirection && loop.PendingLevel >= 0 &&
        size_t(loop.PendingLevel) < loop.Levels.size()) {
        TLevel& l = loop.Levels[size_t(loop.PendingLevel)];
        TMenu* m = MenuOf(l.Menu);
        if (!m || !l.Scrolling) return;
        RECT client;
        GetClientRect(l.Window, &client);
        const int view = Height(client) - 2 * kPopupFrame - 2 * PopupScrollStrip();
        // One row per tick, held between the top and the last full view: with an extent of 500 and
        // a view of 300 the scroll stops at 200.
        l.Scroll = Clamp(l.Scroll + loop.ScrollDirection * GetSystemMetrics(SM_CYMENUSIZE), 0,
                         std::max(0, int(m->Extent.cy) - view));
        Repaint(l);
        SetTimer(hwnd, kScrollTimer, 50, nullptr);
    }
}

bool IsInput(UINT msg) {
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// Timers of other windows must still be dispatched, so an id that happens to match is not enough;
// the window has to be one of the popups.
bool IsOurTimer(const TLoop& loop, const MSG& m) {
    if (m.message != WM_TIMER || (m.wParam != kOpenTimer && m.wParam != kScrollTimer)) return false;
    for (const TLevel& l : loop.Levels)
        if (l.Window && l.Window == m.hwnd) return true;
    return false;
}

void Handle(TLoop& loop, const MSG& m) {
    // The right button chooses items only in a tracked popup that asked for it with
    // TPM_RIGHTBUTTON.
    const bool rightToo = loop.TrackPopup && (loop.Flags & TPM_RIGHTBUTTON);
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Puts the matching WM_CHAR or WM_SYSCHAR in the queue, which later comes back to this
            // function and reaches Mnemonic.
            TranslateMessage(&m);
            Key(loop, int(m.wParam));
            return;
        case WM_CHAR:
        case WM_SYSCHAR:
            // Control characters such as Enter and Esc have already been handled as keys and must
            // not be looked up as letters.
            if (m.wParam >= 0x20) Mnemonic(loop, char16_t(m.wParam));
            return;
        case WM_MOUSEMOVE:
        // `pt` is in screen coordinates for client and frame messages alike, so both kinds can
        // share one path.
        case WM_NCMOUSEMOVE: MouseMoved(loop, m.pt); return;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK: ButtonDown(loop, m.pt); return;
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            if (rightToo && (m.message == WM_RBUTTONDOWN || m.message == WM_NCRBUTTONDOWN))
                return ButtonDown(loop, m.pt);
            // Other buttons do nothing over a menu, but a press outside still closes it.
            if (HitTest(loop, m.pt).Level < 0) Cancel(loop);
            return;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP: ButtonUp(loop, m.pt); return;
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            if (rightToo) ButtonUp(loop, m.pt);
            return;
        default: return;  // other input is eaten while the menu runs
    }
}

// Runs the loop until it ends; answers the chosen command (0: none).
UINT Run(TLoop& loop) {
    MSG m;
    bool idleSent = false;
    while (Alive(loop)) {
        // The owner's capture is what brings mouse input here, so the menu cannot go on once
        // another window has taken it.
        if (GetCapture() != loop.Owner) return Cancel(loop), 0;
        if (GetActiveWindow() != loop.Active) return Cancel(loop), 0;
        // Peeking leaves the message in the queue. An empty queue sends WM_ENTERIDLE once per
        // lull, then goes round again so that Alive is checked before GetMessageW waits.
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!idleSent) {
                idleSent = true;
                const HWND shown = loop.Levels.back().Window;
                Tell(loop, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(shown));
                continue;
            }
        }
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            // WM_QUIT was meant for the loop outside, so it is posted again before this one ends.
            PostQuitMessage(int(m.wParam));
            Cancel(loop);
            break;
        }
        idleSent = false;
        if (IsInput(m.message)) {
            Handle(loop, m);
            continue;
        }
        if (IsOurTimer(loop, m)) {
            Timer(loop, m.wParam, m.hwnd);
            continue;
        }
        // Everything that is not input still reaches its window, so painting and other timers go
        // on while the menu is open.
        DispatchMessageW(&m);
    }
    return loop.Chosen ? loop.Command : 0;
}

// Enters the loop for `owner`: capture, the first messages. False when the
// loop cannot start.
bool Begin(TLoop& loop, HWND owner, bool trackPopup) {
    // A thread can run one menu at a time. A second attempt fails here, before the running loop's
    // state or capture is touched.
    if (tLoop) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return false;
    }
    loop.Owner = owner;
    loop.TrackPopup = trackPopup;
    loop.Active = GetActiveWindow();
    // Set before the capture and the first message, because the owner's handlers may ask
    // MenuLoopRunning or call EndMenu.
    tLoop = &loop;
    SetCapture(owner);
    Tell(loop, WM_ENTERMENULOOP, trackPopup ? TRUE : FALSE, 0);
    return true;
}

// Ends the loop: popups close, the owner hears WM_EXITMENULOOP, and the
// chosen command is posted unless the caller returns it.
UINT Finish(TLoop& loop, UINT command, bool returnCommand) {
    const bool chosen = loop.Chosen;
    CloseFrom(loop, 0);
    // Cleared before the bar is repainted, so SelectedBarItem answers -1 and the highlight goes.
    // The owner can also start a new menu from the messages below.
    tLoop = nullptr;
    RepaintBar(loop);
    // If someone else holds the capture by now, it must not be taken from them.
    if (GetCapture() == loop.Owner) ReleaseCapture();
    if (IsWindow(loop.Owner)) {
        // Flags of 0xFFFF with no menu are the usual sign that the menu has closed.
        Tell(loop, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        Tell(loop, WM_EXITMENULOOP, loop.TrackPopup ? TRUE : FALSE, 0);
    }
    if (!chosen || !IsWindow(loop.Owner)) return 0;
    if (returnCommand) return command;
    // Posted, not sent, so the command runs after the menu has fully ended. A system command
    // carries the pointer's position at the moment of choice.
    if (loop.System)
        PostMessageW(loop.Owner, WM_SYSCOMMAND, command, MAKELPARAM(loop.ChosenAt.x, loop.ChosenAt.y));
    else
        PostMessageW(loop.Owner, WM_COMMAND, MAKEWPARAM(int(command), 0), 0);
    return command;
}

// Covers an exit that skips Finish. Once Finish has cleared tLoop the destructor does nothing;
// otherwise tLoop would be left pointing at a dead local object.
struct TLoopGuard {
    TLoop& Loop;
    ~TLoopGuard() {
        if (tLoop == &Loop) {
            CloseFrom(Loop, 0);
            tLoop = nullptr;
            if (GetCapture() == Loop.Owner) ReleaseCapture();
        }
    }
};

// The system menu as a popup under the caption's icon.
void RunSystemMenu(TWindow& window, bool fromMouse) {
    const HWND hwnd = window.Handle;
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    if (!sys) return;
    TLoop loop;
    loop.System = true;
    if (!Begin(loop, hwnd, false)) return;
    TLoopGuard guard{loop};
    Tell(loop, WM_INITMENU, reinterpret_cast<WPARAM>(sys), 0);
    if (!Alive(loop)) return (void)Finish(loop, 0, false);
    const POINT o = WindowOriginOnScreen(window);
    // Leaving the caption out of the style gives the thickness of the border alone; the caption's
    // height is then added to find the popup's top.
    const RECT frame = NonClientInsets(window.Style & ~WS_CAPTION, window.ExStyle, false);
    const int captionBottom = o.y + frame.top + GetSystemMetrics(SM_CYCAPTION);
    const POINT at{o.x + frame.left, captionBottom};
    loop.Flags = 0;
    const bool opened = OpenPopup(loop, sys, 0, [&](TMenu& mm, bool& s) { return PlaceRoot(loop, mm, at, s); });
    // Opened from the keyboard, the first item is selected; opened with the mouse, none is.
    if (opened && !fromMouse)
        if (TMenu* m = MenuOf(sys)) Select(loop, 0, NextSelectable(*m, -1, 1), false);
    const UINT command = opened ? Run(loop) : 0;
    Finish(loop, command, false);
}

}  // namespace

LPCWSTR PopupMenuClass() {
    // The static initialiser registers the class once for the process, even when several threads
    // open their first menu together.
    static const bool registered = [] {
        WNDCLASSEXW wc;
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = PopupProc;
        wc.lpszClassName = u"#32768";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return u"#32768";
}

// Lets PaintMenuBar ask for the bar's state. It answers -1 unless this very window is running a
// bar loop; more than one level means that a popup is open.
int SelectedBarItem(HWND hwnd, bool* open) {
    if (open) *open = false;
    if (!tLoop || !tLoop->Bar || tLoop->Owner != hwnd || tLoop->Levels.empty()) return -1;
    if (open) *open = tLoop->Levels.size() > 1;
    return tLoop->Levels.front().Selected;
}

bool MenuLoopRunning() { return tLoop != nullptr; }

void MenuWindowGoing(HWND hwnd) {
    // Just sets the flag. The loop may be deep in a call for this window, and Run closes the
    // popups once control returns to it.
    if (tLoop && tLoop->Owner == hwnd) tLoop->End = true;
}

void MenuGoing(HMENU menu) {
    if (!tLoop) return;
    // The loop ends only if the menu is one of the open levels; destroying some other menu does
    // not disturb it.
    for (const TLevel& l : tLoop->Levels)
        if (l.Menu == menu) tLoop->End = true;
}

void MenuLoopFromSysCommand(TWindow& window, WPARAM command, LPARAM lParam) {
    const HWND hwnd = window.Handle;
    if (tLoop || window.IsChild()) return;
    // The low four bits of the command carry a hit-test code: 0xF093 is SC_MOUSEMENU, 0xF090, with
    // HTSYSMENU, 3.
    const WPARAM kind = command & 0xFFF0;
    if (kind == SC_MOUSEMENU && (command & 0x000F) == WPARAM(HTSYSMENU)) return RunSystemMenu(window, true);
    if (kind == SC_KEYMENU && lParam == LPARAM(u' ')) {
        if (window.Style & WS_SYSMENU) RunSystemMenu(window, false);
        return;
    }
    const HMENU bar = GetMenu(hwnd);
    TMenu* m = MenuOf(bar);
    if (!m || m->Items.empty()) {
        if (kind == SC_KEYMENU && lParam) MessageBeep(0);
        return;
    }
    TLoop loop;
    loop.Bar = true;
    if (!Begin(loop, hwnd, false)) return;
    TLoopGuard guard{loop};
    TLevel barLevel;
    barLevel.Menu = bar;
    // The bar becomes level 0 without a window. It is added before WM_INITMENU so that Alive
    // notices if the owner destroys it there.
    loop.Levels.push_back(barLevel);
    Tell(loop, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (!Alive(loop)) return (void)Finish(loop, 0, false);
    // Hit tests and popup placement read the items' rectangles, so these must exist before the
    // first press or letter is handled.
    if (!m->LayoutValid) LayoutMenuBar(*m, window, MenuBarRect(window));
    if (!Alive(loop)) return (void)Finish(loop, 0, false);
    if (kind == SC_MOUSEMENU) {
        // The click that started the loop is replayed as a button press, which opens the popup of
        // the item under it.
        ButtonDown(loop, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    } else if (lParam) {
        Mnemonic(loop, char16_t(lParam));
    } else if (TMenu* mm = MenuOf(bar)) {
        // A tap of Alt or F10 brings no letter, so the first item is selected without opening its
        // popup.
        Select(loop, 0, NextSelectable(*mm, -1, 1), false);
    }
    // A letter may already have chosen an item, which makes Alive false. Run then skips its loop
    // and answers the command at once.
    const UINT chosen = Alive(loop) || loop.Chosen ? Run(loop) : 0;
    Finish(loop, chosen, false);
}

LRESULT DefMenuKey(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    thread_local int tTapKey = 0;  // Alt or F10 went down with no other key since
    const HWND hwnd = window.Handle;
    TWindow& top = TopLevelOf(window);
    const int vk = int(wParam);
    switch (msg) {
        case WM_SYSKEYDOWN:
            if (vk == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
                tTapKey = 0;
                SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
                return 0;
            }
            // Bit 30 tells that the key was already down, so the repeats of a held Alt or F10 do
            // not start a new tap.
            if ((vk == VK_MENU || vk == VK_F10) && !(lParam & (LPARAM(1) << 30))) {
                tTapKey = vk;
                return 0;
            }
            // Another key pressed during Alt ends the tap, so letting Alt go after Alt+X does not
            // enter the menu.
            if (vk != VK_MENU) tTapKey = 0;
            // This is F4 with Alt down, as bit 29 tells, and without Ctrl; it closes the top-level
            // window even when a child has the focus.
            if (vk == VK_F1 + 3 && (lParam & (LPARAM(1) << 29)) && !(GetKeyState(VK_CONTROL) & 0x8000))
                SendMessageW(top.Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_KEYDOWN:
            tTapKey = 0;
            // The position -1, -1 tells the window that the context menu was asked for with the
            // keyboard.
            if (vk == VK_APPS) SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
            return 0;
        case WM_SYSKEYUP:
        case WM_KEYUP:
            // The key going up must be the one that went down, with nothing in between, for it to
            // count as a tap.
            if ((vk == VK_MENU || vk == VK_F10) && tTapKey == vk) {
                tTapKey = 0;
                SendMessageW(top.Handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCHAR:
            tTapKey = 0;
            // Without bit 29 Alt was not held, so the character does not name a menu item.
            if (!(lParam & (LPARAM(1) << 29))) return 0;
            if (wParam == WPARAM(u'\r') || wParam == WPARAM(0x1B)) return 0;
            // The letter goes to the top-level window, which owns the bar. A space arrives the
            // same way and opens the system menu there.
            SendMessageW(top.Handle, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
            return 0;
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // WM_CONTEXTMENU carries screen coordinates, while the button message has client ones.
            ClientToScreen(hwnd, &p);
            SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
            return 0;
        }
        default: return 0;
    }
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    if (!MenuOf(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!OwnWindow(owner)) return FALSE;
    TLoop loop;
    loop.Flags = flags;
    // An empty exclusion rectangle or a structure that is too small counts as no exclusion.
    if (params && params->cbSize >= sizeof(TPMPARAMS) && params->rcExclude.right > params->rcExclude.left &&
        params->rcExclude.bottom > params->rcExclude.top) {
        loop.HasExclude = true;
        loop.Exclude = params->rcExclude;
    }
    if (!Begin(loop, owner, true)) return FALSE;
    TLoopGuard guard{loop};
    Tell(loop, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const POINT at{x, y};
    const bool opened =
            Alive(loop) && OpenPopup(loop, menu, 0, [&](TMenu& mm, bool& s) { return PlaceRoot(loop, mm, at, s); });
    const UINT command = opened ? Run(loop) : 0;
    const UINT result = Finish(loop, command, (flags & TPM_RETURNCMD) != 0);
    // With TPM_RETURNCMD the result is the chosen id, or 0 for none. Otherwise TRUE means that the
    // popup was shown, even if the user then cancelled it.
    if (flags & TPM_RETURNCMD) return BOOL(result);
    return opened ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    if (!tLoop) return FALSE;
    // Popups are not closed here. The running loop sees the flag at its next check and closes them
    // itself in Finish.
    tLoop->End = true;
    return TRUE;
}
