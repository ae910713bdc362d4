// The multiple-document interface: the "MDICLIENT" window that holds the
// document windows of a frame, the default handling of frames and of their
// children, and the keys that move between children.
//
// The client keeps its children in creation order for the window menu and
// in z-order for activation. A maximised child fills the client area; its
// title joins the frame's ("Frame - [Child]") and its system menu, minimise,
// restore and close buttons sit in the frame's menu bar. Minimised children
// line the client's bottom; the client shows scroll bars when children lie
// outside it.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// The window menu lists this many children, then "&More Windows...".
constexpr int kListedChildren = 9;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// State of one MDICLIENT window, made in its WM_CREATE and erased in WM_NCDESTROY. It stores plain
// handles, and a window can go away while its handle is still here, so the code asks IsWindow or
// WindowOf before it uses one.
struct TMdiClient {
    HWND Frame = nullptr;
    HMENU WindowMenu = nullptr;
    UINT FirstId = 0;
    // Changed by Activate, which sets it before it sends messages; nullptr when no child is
    // active.
    HWND Active = nullptr;
    // Follows the children's WM_SIZE in DefMDIChildProcW. While it is set, the client hides its
    // scroll bars and new children open maximised.
    HWND Maximized = nullptr;
    // A child's index here plus FirstId is its window id and its command in the window menu;
    // Renumber restores this after a removal.
    std::vector<HWND> Children;  // creation order
    std::u16string FrameTitle;   // the frame's own title, without the child's
    bool AllChildStyles = false;
    // True while SetFrameTitle writes the composed title, so that a WM_SETTEXT reaching
    // DefFrameProcW meanwhile is not taken for the frame's own title.
    bool Updating = false;
};

// One map per thread: a client is found only on the thread that handled its WM_CREATE. Adding
// another client leaves references to existing entries valid; erasing an entry ends those to it.
std::unordered_map<HWND, TMdiClient>& Clients() {
    thread_local std::unordered_map<HWND, TMdiClient> clients;
    return clients;
}

// The pointer lasts until the client's WM_NCDESTROY. Callers that create, destroy or show windows
// in between look it up again, because window procedures run during those calls and may destroy
// the client.
TMdiClient* ClientOf(HWND client) {
    auto& c = Clients();
    auto it = c.find(client);
    return it == c.end() ? nullptr : &it->second;
}

// Gives the parent of a child window without asking whether it is an MDI client; ClientOf answers
// that with nullptr.
HWND ClientOfChild(HWND child) {
    TWindow* w = WindowOf(child);
    return w && w->IsChild() && w->Parent ? w->Parent->Handle : nullptr;
}

// Live children that are showing, top of the z-order first.
std::vector<HWND> ZOrder(HWND client, bool skipDisabled = false) {
    // The result is a copy, so callers can move and restack the windows while they walk it. Hidden
    // children are left out and so take no part in switching, arranging or the scroll range.
    std::vector<HWND> out;
    TWindow* c = WindowOf(client);
    TMdiClient* mdi = ClientOf(client);
    if (!c || !mdi) return out;
    for (TWindow* w : c->Children) {
        if (!(w->ExStyle & WS_EX_MDICHILD) || !w->IsVisibleFlag()) continue;
        if (skipDisabled && !w->IsEnabledFlag()) continue;
        out.push_back(w->Handle);
    }
    return out;
}

// ---- the frame's title and menu bar while a child is maximised

void SetFrameTitle(TMdiClient& mdi) {
    // The title is built from FrameTitle each time, not from the text the frame shows, so suffixes
    // do not pile up: "Editor" with child "a.txt" gives "Editor - [a.txt]", and "Editor" again
    // once nothing is maximised.
    if (!IsWindow(mdi.Frame)) return;
    std::u16string title = mdi.FrameTitle;
    if (TWindow* child = WindowOf(mdi.Maximized); child && !child->Text.empty()) title += u" - [" + child->Text + u"]";
    mdi.Updating = true;
    // Goes straight to the default procedure, past the frame's own, which would store the composed
    // text as the frame's title.
    DefWindowProcW(mdi.Frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
    mdi.Updating = false;
}

// The predefined HBMMENU_ handles are small integers and not real bitmaps: 1 is the system menu, 2
// restore, 3 minimise and 5 close, the four that AddBarControls puts in the bar.
bool IsChildControl(const TMenuItem& item) {
    const auto b = reinterpret_cast<intptr_t>(item.Bitmap);
    return (item.Type & MFT_BITMAP) && (b == 1 || b == 2 || b == 3 || b == 5);
}

void RemoveBarControls(HMENU bar) {
    TMenu* m = MenuOf(bar);
    if (!m) return;
    // Runs from the end, because a removal shifts the items after it. RemoveMenu detaches a
    // submenu without destroying it, so the child keeps its system menu; DeleteMenu would destroy
    // it.
    for (int i = int(m->Items.size()) - 1; i >= 0; --i)
        if (IsChildControl(m->Items[size_t(i)])) RemoveMenu(bar, UINT(i), MF_BYPOSITION);
}

void AddBarControls(HMENU bar, HWND child) {
    // Clearing first lets this run again for another child without doubling the controls.
    RemoveBarControls(bar);
    if (!MenuOf(bar)) return;
    MENUITEMINFOW mii;
    mii.fMask = MIIM_FTYPE | MIIM_BITMAP | MIIM_SUBMENU | MIIM_DATA | MIIM_ID;
    mii.fType = MFT_BITMAP;
    mii.hbmpItem = HBMMENU_SYSTEM;
    // FALSE asks for the child's own menu and not for a reset to the default one. The bar borrows
    // the handle; the child still owns it.
    mii.hSubMenu = GetSystemMenu(child, FALSE);
    mii.dwItemData = reinterpret_cast<ULONG_PTR>(child);
    // The item shows the bitmap alone: its type carries it.
    MENUITEMINFOW type;
    InsertMenuItemW(bar, 0, TRUE, &mii);
    type.fMask = MIIM_TYPE;
    type.fType = MFT_BITMAP;
    type.dwTypeData = reinterpret_cast<LPWSTR>(HBMMENU_SYSTEM);
    SetMenuItemInfoW(bar, 0, TRUE, &type);
    const struct {
        HBITMAP Bitmap;
        UINT Command;
        UINT Type;
    } buttons[] = {{HBMMENU_MBAR_MINIMIZE, UINT(SC_MINIMIZE), MFT_RIGHTJUSTIFY},
                   {HBMMENU_MBAR_RESTORE, UINT(SC_RESTORE), 0},
                   {HBMMENU_MBAR_CLOSE, UINT(SC_CLOSE), 0}};
    // Position -1 appends, so the three stand at the bar's end in this order; right-justifying the
    // first takes the following ones along. Their ids are SC_ commands: a click reaches the frame
    // as WM_COMMAND, and DefFrameProcW hands it to the active child as WM_SYSCOMMAND.
    for (const auto& b : buttons) {
        MENUITEMINFOW item;
        item.fMask = MIIM_TYPE | MIIM_ID;
        item.fType = MFT_BITMAP | b.Type;
        item.dwTypeData = reinterpret_cast<LPWSTR>(b.Bitmap);
        item.wID = b.Command;
        InsertMenuItemW(bar, UINT(-1), TRUE, &item);
    }
}

// Makes the bar agree with mdi.Maximized, so callers change that field first. A frame without a
// menu bar gets no controls.
void UpdateFrameBar(TMdiClient& mdi) {
    const HMENU bar = GetMenu(mdi.Frame);
    if (!bar) return;
    if (IsWindow(mdi.Maximized))
        AddBarControls(bar, mdi.Maximized);
    else
        RemoveBarControls(bar);
    // A changed bar is not repainted by itself.
    DrawMenuBar(mdi.Frame);
}

// ---- the window menu

void RefreshWindowMenu(TMdiClient& mdi) {
    // Rebuilds the list from Children and Active, so it is called after either changes and after a
    // child's title does. A client without a window menu has nothing to do here.
    TMenu* m = MenuOf(mdi.WindowMenu);
    if (!m) return;
    // Entries in the id range belong to the list; rebuild them.
    for (int i = int(m->Items.size()) - 1; i >= 0; --i) {
        // The range has one id more than the listed children: with FirstId 100, ids 100 to 108 are
        // children and 109 is the "More Windows" entry. Submenus are passed over, as they are not
        // commands of the list.
        const UINT id = m->Items[size_t(i)].Id;
        if (!m->Items[size_t(i)].SubMenu && id >= mdi.FirstId && id <= mdi.FirstId + kListedChildren)
            RemoveMenu(mdi.WindowMenu, UINT(i), MF_BYPOSITION);
    }
    // A separator before the list, once.
    if (!mdi.Children.empty() && (m->Items.empty() || !m->Items.back().IsSeparator()))
        AppendMenuW(mdi.WindowMenu, MF_SEPARATOR, 0, nullptr);
    // With no children left, the separator that ends the menu goes too. Both separator tests look
    // at the last item, so they count on the list standing at the menu's end.
    if (mdi.Children.empty() && !m->Items.empty() && m->Items.back().IsSeparator())
        RemoveMenu(mdi.WindowMenu, UINT(m->Items.size() - 1), MF_BYPOSITION);
    // The digit and the id both come from the index: with FirstId 100, the third child shows as
    // "&3 title" and has command 102, which DefFrameProcW turns back into index 2. A window that
    // is gone is skipped and the others keep their numbers. One digit per entry limits the list to
    // nine.
    for (size_t i = 0; i < mdi.Children.size() && i < size_t(kListedChildren); ++i) {
        TWindow* w = WindowOf(mdi.Children[i]);
        if (!w) continue;
        std::u16string text = u"&" + std::u16string(1, char16_t(u'1' + i)) + u" " + w->Text;
        const UINT flags = MF_STRING | (mdi.Children[i] == mdi.Active ? MF_CHECKED : 0);
        AppendMenuW(mdi.WindowMenu, flags, mdi.FirstId + UINT(i), text.c_str());
    }
    if (mdi.Children.size() > size_t(kListedChildren))
        AppendMenuW(mdi.WindowMenu, MF_STRING, mdi.FirstId + kListedChildren, u"&More Windows...");
}

// Closes the gap in the ids after a removal: with FirstId 100 and children 100, 101 and 102,
// destroying the second turns 102 into 101. CreateChild relies on this when it takes FirstId plus
// the count as the next free id.
void Renumber(TMdiClient& mdi) {
    for (size_t i = 0; i < mdi.Children.size(); ++i)
        if (TWindow* w = WindowOf(mdi.Children[i])) w->Id = mdi.FirstId + UINT(i);
    RefreshWindowMenu(mdi);
}

// ---- scroll bars of the client

void UpdateScrollBars(HWND client) {
    TWindow* c = WindowOf(client);
    TMdiClient* mdi = ClientOf(client);
    if (!c || !mdi || mdi->Maximized) {
        if (c) ShowScrollBar(client, SB_BOTH, FALSE);
        return;
    }
    RECT area;
    GetClientRect(client, &area);
    // The range covers the visible area and all showing children. With an area 800 wide and
    // children reaching from -50 to 900, it is -50 to 899 with page 800. When everything lies
    // inside, page and range are equal, and SetScrollInfo hides the bar.
    RECT all = area;
    for (HWND h : ZOrder(client)) {
        TWindow* w = WindowOf(h);
        if (!w) continue;
        all.left = std::min(all.left, w->Window.left);
        all.top = std::min(all.top, w->Window.top);
        all.right = std::max(all.right, w->Window.right);
        all.bottom = std::max(all.bottom, w->Window.bottom);
    }
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = all.left;
    si.nMax = all.right - 1;
    si.nPage = UINT(Width(area));
    // The position is 0 after each update, since scrolling moves the children themselves and the
    // present view is the new origin.
    si.nPos = 0;
    SetScrollInfo(client, SB_HORZ, &si, TRUE);
    si.nMin = all.top;
    si.nMax = all.bottom - 1;
    si.nPage = UINT(Height(area));
    SetScrollInfo(client, SB_VERT, &si, TRUE);
}

void ScrollClient(HWND client, int bar, WPARAM code) {
    // Scrolls by moving the children against the change of position, then has the range worked out
    // anew. With position 0 and a line of 20, SB_LINEDOWN asks for 20, so delta is -20 and the
    // children move 20 up. The horizontal codes have the same values as the vertical ones.
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(client, bar, &si)) return;
    int pos = si.nPos;
    const int line = GetSystemMetrics(SM_CYMENU);
    switch (LOWORD(code)) {
        case SB_LINEUP: pos -= line; break;
        case SB_LINEDOWN: pos += line; break;
        case SB_PAGEUP: pos -= int(si.nPage); break;
        case SB_PAGEDOWN: pos += int(si.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_TOP: pos = si.nMin; break;
        case SB_BOTTOM: pos = si.nMax; break;
        default: return;
    }
    // The last position shows the final page: range -50 to 899 with page 800 allows -50 to 100.
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax - int(si.nPage) + 1));
    const int delta = si.nPos - pos;
    if (!delta) return;
    for (HWND h : ZOrder(client)) {
        TWindow* w = WindowOf(h);
        if (!w) continue;
        SetWindowPos(h, nullptr, w->Window.left + (bar == SB_HORZ ? delta : 0),
                     w->Window.top + (bar == SB_VERT ? delta : 0), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateScrollBars(client);
}

// ---- activation

void Activate(HWND client, HWND child) {
    // Makes `child` the active one, or none for nullptr; a child of another client is refused. The
    // old child hears of it first, then the new one is raised, told and given the focus.
    TMdiClient* mdi = ClientOf(client);
    if (!mdi || (child && ClientOfChild(child) != client)) return;
    const HWND old = mdi->Active;
    if (old == child) return;
    // A maximised child hands its state on.
    const bool wasMaximized = old && old == mdi->Maximized;
    // Set before any message goes out: the focus and activation messages sent below can lead back
    // here through DefMDIChildProcW, and such a call then finds the child already active and
    // returns.
    mdi->Active = child;
    if (IsWindow(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // Covers nullptr as well as a child that was destroyed while the old one handled its messages.
    if (!IsWindow(child)) {
        mdi->Active = nullptr;
        RefreshWindowMenu(*mdi);
        return;
    }
    // The order matters: the new child's WM_SIZE makes it mdi->Maximized, so when the old one is
    // restored after it, its WM_SIZE no longer matches and the frame keeps its buttons and title
    // instead of losing and regaining them.
    if (wasMaximized && !(GetWindowLongW(child, GWL_STYLE) & WS_MAXIMIZE)) {
        ShowWindow(child, SW_SHOWMAXIMIZED);
        if (IsWindow(old)) ShowWindow(old, SW_SHOWNOACTIVATE);
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(child, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The focus moves only when the frame is the active window, so activating a child in a
    // background frame does not take the keyboard from another window.
    if (IsWindow(child) && GetActiveWindow() == GetAncestor(client, GA_ROOT)) SetFocus(child);
    RefreshWindowMenu(*mdi);
}

void ActivateNext(HWND client, HWND from, bool previous) {
    // With the order A, B, C and A in front, next gives B, C, A and previous gives C, A, B, so
    // repeated steps pass through all children. Fewer than two showing children leave nothing to
    // do.
    std::vector<HWND> order = ZOrder(client);
    if (order.size() < 2) return;
    if (!from) from = order.front();
    const auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end()) return;
    if (previous) {
        // The bottom window comes to the top.
        Activate(client, order.back());
    } else {
        // The top window goes to the bottom; the next one is active.
        const size_t at = size_t(it - order.begin());
        // The remainder wraps round: from the bottom child, the next one is the top child.
        const HWND next = order[(at + 1) % order.size()];
        Activate(client, next);
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// ---- arranging

void ArrangeIcons(HWND client) {
    // Fills rows from the bottom left upwards, in z-order. With an area 500 wide and icons 160
    // wide, three fit in a row, and the fourth (i = 3) starts the second row at the left. Each max
    // avoids a division by zero.
    RECT area;
    GetClientRect(client, &area);
    const int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
    const int perRow = std::max(1, Width(area) / std::max(cx, 1));
    int i = 0;
    for (HWND h : ZOrder(client)) {
        if (!IsIconic(h)) continue;
        const int row = i / perRow, col = i % perRow;
        SetWindowPos(h, nullptr, col * cx, area.bottom - (row + 1) * cy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++i;
    }
}

// The children to arrange (not minimised), bottom of the z-order first so
// that the active one ends in front.
std::vector<HWND> Arrangeable(HWND client, UINT how) {
    std::vector<HWND> out;
    for (HWND h : ZOrder(client, (how & MDITILE_SKIPDISABLED) != 0))
        if (!IsIconic(h)) out.push_back(h);
    std::reverse(out.begin(), out.end());
    return out;
}

// Keeps one row at the bottom free when a child is minimised, however many icons there are, and
// leaves a height of at least 1.
RECT ArrangeArea(HWND client) {
    RECT area;
    GetClientRect(client, &area);
    for (HWND h : ZOrder(client))
        if (IsIconic(h)) {
            area.bottom -= GetSystemMetrics(SM_CYMINIMIZED);
            break;
        }
    area.bottom = std::max(area.bottom, area.top + 1);
    return area;
}

// The child's WM_SIZE clears mdi->Maximized during this call, so code after it sees the client
// without a maximised child.
void RestoreMaximized(HWND client) {
    if (TMdiClient* mdi = ClientOf(client); mdi && IsWindow(mdi->Maximized)) ShowWindow(mdi->Maximized, SW_RESTORE);
}

}  // namespace

// The rectangles of a cascade of `count` windows in `area`: each a caption's
// height below and right of the last, starting over when half the area is
// used, all of one size.
std::vector<RECT> CascadeRects(const RECT& area, int count) {
    std::vector<RECT> out;
    if (count <= 0) return out;
    // Example: an area of 800 by 600 with step 30 gives runs of 600 / 2 / 30 = 10. Twelve windows
    // use 9 * 30 = 270 for the offsets, so each is 530 by 330; the tenth ends exactly at the
    // area's corner and the eleventh starts at the top left again.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    const int perRun = std::max(1, std::min(Height(area), Width(area)) / 2 / std::max(step, 1));
    const int used = (std::min(count, perRun) - 1) * step;
    const int w = std::max(Width(area) - used, 1), h = std::max(Height(area) - used, 1);
    for (int i = 0; i < count; ++i) {
        const int d = (i % perRun) * step;
        out.push_back(RECT{area.left + d, area.top + d, area.left + d + w, area.top + d + h});
    }
    return out;
}

// The rectangles of `count` tiled windows: a grid of ceil(sqrt(count))
// columns (vertical) or rows (horizontal); the last ones hold one more
// window when the count does not divide.
std::vector<RECT> TileRects(const RECT& area, int count, bool horizontal) {
    std::vector<RECT> out;
    if (count <= 0) return out;
    // Five windows give 3 lines with base 1 and extra 2, so the lines hold 1, 2 and 2 windows. The
    // number of lines never exceeds the count, so base is at least 1 and the division by n below
    // holds.
    const int lines = int(std::ceil(std::sqrt(double(count))));
    const int base = count / lines, extra = count % lines;
    const int across = horizontal ? Height(area) : Width(area);
    const int along = horizontal ? Width(area) : Height(area);
    for (int line = 0; line < lines; ++line) {
        const int n = base + (line >= lines - extra ? 1 : 0);
        // Both edges come from the same formula, so neighbours share an edge and rounding leaves
        // no gap: 100 pixels in 3 lines split at 0, 33, 66 and 100.
        const int a0 = line * across / lines, a1 = (line + 1) * across / lines;
        for (int k = 0; k < n; ++k) {
            const int b0 = k * along / n, b1 = (k + 1) * along / n;
            out.push_back(horizontal ? RECT{area.left + b0, area.top + a0, area.left + b1, area.top + a1}
                                     : RECT{area.left + a0, area.top + b0, area.left + a1, area.top + b1});
        }
    }
    return out;
}

namespace {

LRESULT CascadeOrTile(HWND client, UINT msg, UINT how) {
    // Comes first, since a maximised child has neither a normal size nor a place beside the
    // others.
    RestoreMaximized(client);
    const std::vector<HWND> windows = Arrangeable(client, how);
    const RECT area = ArrangeArea(client);
    const std::vector<RECT> rects = msg == WM_MDICASCADE
                                            ? CascadeRects(area, int(windows.size()))
                                            : TileRects(area, int(windows.size()), (how & MDITILE_HORIZONTAL) != 0);
    // The client repaints once, after every child has moved.
    SendMessageW(client, WM_SETREDRAW, FALSE, 0);
    HDWP defer = BeginDeferWindowPos(int(windows.size()));
    for (size_t i = 0; i < windows.size(); ++i) {
        // rects[i] belongs to windows[i], which run from the bottom of the z-order up. In a
        // cascade each goes to the top in turn, so the child that was in front ends in front, at
        // the last step. Tiling leaves the z-order alone.
        const RECT& r = rects[i];
        defer = DeferWindowPos(defer, windows[i], msg == WM_MDICASCADE ? HWND_TOP : nullptr, r.left, r.top, Width(r),
                               Height(r), SWP_NOACTIVATE | (msg == WM_MDICASCADE ? 0 : SWP_NOZORDER));
    }
    EndDeferWindowPos(defer);
    SendMessageW(client, WM_SETREDRAW, TRUE, 0);
    // With redrawing switched off, the moves left nothing to repaint, so the client, its frame and
    // all its children are invalidated here.
    RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    UpdateScrollBars(client);
    return windows.empty() ? FALSE : TRUE;
}

HWND CreateChild(HWND client, const MDICREATESTRUCTW& cs) {
    TMdiClient* mdi = ClientOf(client);
    if (!mdi) return nullptr;
    DWORD style = cs.style | WS_CHILD | WS_CLIPSIBLINGS;
    if (!mdi->AllChildStyles) style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // A new child opens maximised when asked to or when another child is maximised now.
    const bool maximize = (style & WS_MAXIMIZE) || IsWindow(mdi->Maximized);
    // The window is created hidden and in its normal state. ShowWindow shows or maximises it
    // further down, once it is in Children, so the menu and title updates that its WM_SIZE sets
    // off already find it.
    style &= ~(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE);
    int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
    if (x == CW_USEDEFAULT || cx == CW_USEDEFAULT) {
        RECT area;
        GetClientRect(client, &area);
        // Asking for one rectangle more than there are children makes the last one the new
        // child's, and the vector is never empty. With three children and step 30, the fourth
        // opens at 90, 90 and is 90 smaller than the area each way.
        const std::vector<RECT> spots = CascadeRects(area, int(mdi->Children.size()) + 1);
        const RECT& spot = spots.back();
        // A default x or cx decides for its partner as well: the given y or cy is then ignored.
        if (x == CW_USEDEFAULT) x = spot.left, y = spot.top;
        if (cx == CW_USEDEFAULT) cx = Width(spot), cy = Height(spot);
    }
    // The child gets a pointer to this copy as its creation parameter; it is gone when CreateChild
    // returns.
    MDICREATESTRUCTW copy = cs;
    const UINT id = mdi->FirstId + UINT(mdi->Children.size());
    HWND child = CreateWindowExW(WS_EX_MDICHILD, cs.szClass, cs.szTitle, style, x, y, cx, cy, client,
                                 reinterpret_cast<HMENU>(uintptr_t(id)), static_cast<HINSTANCE>(cs.hOwner), &copy);
    // The child's procedure ran during the creation and may have destroyed the client.
    mdi = ClientOf(client);
    if (!child || !mdi) return nullptr;
    mdi->Children.push_back(child);
    ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
    if (!IsWindow(child)) return nullptr;
    Activate(client, child);
    RefreshWindowMenu(*ClientOf(client));
    UpdateScrollBars(client);
    return child;
}

void DestroyChild(HWND client, HWND child) {
    TMdiClient* mdi = ClientOf(client);
    if (!mdi || ClientOfChild(child) != client) return;
    const bool wasMaximized = mdi->Maximized == child;
    if (mdi->Active == child) {
        // The topmost other child that is showing takes over.
        std::vector<HWND> order = ZOrder(client);
        order.erase(std::remove(order.begin(), order.end(), child), order.end());
        const HWND next = order.empty() ? nullptr : order.front();
        if (next && wasMaximized) {
            // The successor is maximised before Activate runs. Activate then finds that the old
            // child is not the maximised one and skips its own handover, which would show the
            // dying child restored.
            mdi->Maximized = nullptr;
            ShowWindow(next, SW_SHOWMAXIMIZED);
            if (!(mdi = ClientOf(client))) return;
        }
        Activate(client, next);
        if (!(mdi = ClientOf(client))) return;
        if (!next) mdi->Active = nullptr;
    }
    // The child leaves the list before its window is destroyed, so a menu refresh during the
    // destruction does not list it.
    mdi->Children.erase(std::remove(mdi->Children.begin(), mdi->Children.end(), child), mdi->Children.end());
    DestroyWindow(child);
    if (!(mdi = ClientOf(client))) return;
    // Still set when no successor took the state over; the frame then loses the child's buttons
    // and title.
    if (mdi->Maximized == child) {
        mdi->Maximized = nullptr;
        UpdateFrameBar(*mdi);
        SetFrameTitle(*mdi);
    }
    Renumber(*mdi);
    UpdateScrollBars(client);
}

// mdi is nullptr for messages that come before WM_CREATE or after WM_NCDESTROY, so the cases that
// use it test it.
LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMdiClient* mdi = ClientOf(hwnd);
    switch (msg) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            TMdiClient& c = Clients()[hwnd];
            c.Frame = GetParent(hwnd);
            c.AllChildStyles = (cs->style & MDIS_ALLCHILDSTYLES) != 0;
            // The creation parameter is optional; without it there is no window menu and the ids
            // start at 0.
            if (const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams)) {
                c.WindowMenu = ccs->hWindowMenu;
                c.FirstId = ccs->idFirstChild;
            }
            if (TWindow* f = WindowOf(c.Frame)) c.FrameTitle = f->Text;
            return 0;
        }
        case WM_NCDESTROY: Clients().erase(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_MDICREATE: {
            const auto* cs = reinterpret_cast<const MDICREATESTRUCTW*>(lParam);
            return cs ? reinterpret_cast<LRESULT>(CreateChild(hwnd, *cs)) : 0;
        }
        case WM_MDIDESTROY: DestroyChild(hwnd, reinterpret_cast<HWND>(wParam)); return 0;
        case WM_MDIACTIVATE: Activate(hwnd, reinterpret_cast<HWND>(wParam)); return 0;
        case WM_MDIGETACTIVE:
            // The BOOL is optional; it becomes TRUE when the active child is also the maximised
            // one.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = mdi && mdi->Maximized && mdi->Maximized == mdi->Active;
            return mdi ? reinterpret_cast<LRESULT>(mdi->Active) : 0;
        case WM_MDINEXT: ActivateNext(hwnd, reinterpret_cast<HWND>(wParam), lParam != 0); return 0;
        case WM_MDIMAXIMIZE: ShowWindow(reinterpret_cast<HWND>(wParam), SW_MAXIMIZE); return 0;
        case WM_MDIRESTORE: ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE); return 0;
        case WM_MDICASCADE:
        case WM_MDITILE: return CascadeOrTile(hwnd, msg, UINT(wParam));
        case WM_MDIICONARRANGE: ArrangeIcons(hwnd); return 0;
        case WM_MDISETMENU: {
            if (!mdi) return 0;
            const HMENU old = GetMenu(mdi->Frame);
            const auto frameMenu = reinterpret_cast<HMENU>(wParam);
            const auto windowMenu = reinterpret_cast<HMENU>(lParam);
            if (windowMenu && windowMenu != mdi->WindowMenu) {
                // The list leaves the old window menu.
                std::vector<HWND> keep = std::move(mdi->Children);
                // A vector that was moved from has unspecified contents; it must be empty here, so
                // that the refresh takes the entries and their separator out of the old menu and
                // adds none.
                mdi->Children.clear();
                RefreshWindowMenu(*mdi);
                mdi->Children = std::move(keep);
                mdi->WindowMenu = windowMenu;
            }
            if (frameMenu && frameMenu != old) {
                // The child's controls leave the old bar before the exchange, as that menu may be
                // shown again later; UpdateFrameBar puts them in the new one.
                RemoveBarControls(old);
                SetMenu(mdi->Frame, frameMenu);
                UpdateFrameBar(*mdi);
            }
            RefreshWindowMenu(*mdi);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_MDIREFRESHMENU:
            if (mdi) RefreshWindowMenu(*mdi);
            return mdi ? reinterpret_cast<LRESULT>(GetMenu(mdi->Frame)) : 0;
        case WM_SIZE:
            if (mdi && IsWindow(mdi->Maximized)) {
                // The maximised child fills the new client area (showing it
                // maximised once more would keep its old size).
                MINMAXINFO info{};
                // DefMDIChildProcW answers with the position and size for the client's new area,
                // unless the child's own procedure changes them.
                SendMessageW(mdi->Maximized, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
                SetWindowPos(mdi->Maximized, nullptr, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x,
                             info.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            ArrangeIcons(hwnd);
            UpdateScrollBars(hwnd);
            return 0;
        case WM_HSCROLL: ScrollClient(hwnd, SB_HORZ, wParam); return 0;
        case WM_VSCROLL: ScrollClient(hwnd, SB_VERT, wParam); return 0;
        case WM_SETFOCUS:
            if (mdi && IsWindow(mdi->Active)) SetFocus(mdi->Active);
            return 0;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            // The brush is a system one and is not deleted; returning 1 says that the background
            // is done.
            FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_APPWORKSPACE));
            return 1;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LPCWSTR ClientClass() {
    // The static runs the registration once, at the first call, also when several threads get here
    // together.
    static const bool registered = [] {
        WNDCLASSEXW wc;
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = u"MDICLIENT";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return u"MDICLIENT";
}

}  // namespace

void RegisterMenuClasses() {
    ClientClass();
    PopupMenuClass();
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

LRESULT DefFrameProcW(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMdiClient* mdi = ClientOf(mdiClient);
    switch (msg) {
        case WM_COMMAND: {
            // A non-zero lParam means the command came from a control and not from a menu.
            if (!mdi || lParam) break;
            const UINT id = LOWORD(wParam);
            // Both limits are needed, the nine listed entries and the children there are: with
            // FirstId 100 and three children, 100 to 102 pass. This test comes before the SC_
            // range, so a child's id wins where they overlap.
            if (id >= mdi->FirstId && id < mdi->FirstId + UINT(kListedChildren) &&
                id - mdi->FirstId < mdi->Children.size()) {
                const HWND child = mdi->Children[id - mdi->FirstId];
                if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
                Activate(mdiClient, child);
                return 0;
            }
            if (id >= 0xF000 && id < 0xF200 && IsWindow(mdi->Active)) {
                // Commands of the maximised child's system menu and buttons.
                SendMessageW(mdi->Active, WM_SYSCOMMAND, id, 0);
                return 0;
            }
            break;
        }
        case WM_SIZE:
            // The client fills the frame's client area; lParam holds the new width in its low word
            // and the height in its high word.
            if (IsWindow(mdiClient)) MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_SETFOCUS:
            if (IsWindow(mdiClient)) SetFocus(mdiClient);
            return 0;
        case WM_SETTEXT:
            if (mdi && !mdi->Updating) {
                const auto* text = reinterpret_cast<LPCWSTR>(lParam);
                // Stores the new title as the frame's own, then shows it with the maximised
                // child's suffix; a null text counts as empty.
                mdi->FrameTitle = text ? std::u16string(text) : std::u16string();
                SetFrameTitle(*mdi);
                return TRUE;
            }
            break;
        case WM_NEXTMENU: break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND client = ClientOfChild(hwnd);
    TMdiClient* mdi = ClientOf(client);
    if (!mdi) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_CHILDACTIVATE: Activate(client, hwnd); return 0;
        case WM_MOUSEACTIVATE: Activate(client, hwnd); return MA_ACTIVATE;
        case WM_SETFOCUS:
            // The focus can come by other ways than Activate, such as a direct SetFocus; the
            // active child follows it.
            if (mdi->Active != hwnd) Activate(client, hwnd);
            return 0;
        // Closing goes through the client, so DestroyChild can pick a successor and renumber
        // before and after the window goes.
        case WM_CLOSE: SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
        case WM_GETMINMAXINFO: {
            // Maximised, the child's client area fills the MDI client.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            TWindow* w = WindowOf(hwnd);
            if (!info || !w) return 0;
            RECT area;
            GetClientRect(client, &area);
            // The insets are those of the normal window, hence the masked styles. With 4 at the
            // sides and bottom and 24 at the top, a client of 800 by 600 gives position -4, -24
            // and size 808 by 628: the child's frame lies outside the client and is clipped.
            const RECT in = NonClientInsets(w->Style & ~(WS_MINIMIZE | WS_MAXIMIZE), w->ExStyle, false);
            info->ptMaxPosition = POINT{-in.left, -in.top};
            info->ptMaxSize = POINT{Width(area) + in.left + in.right, Height(area) + in.top + in.bottom};
            // The tracking limit is raised along, or it could cap the maximised size.
            info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
            info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
            return 0;
        }
        case WM_SIZE: {
            const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
            if (!(mdi = ClientOf(client))) return r;
            if (wParam == SIZE_MAXIMIZED) {
                const HWND previous = mdi->Maximized;
                mdi->Maximized = hwnd;
                // Further sizes of the same maximised child, as when the frame is resized, change
                // neither the bar nor the title.
                if (previous != hwnd) {
                    ShowScrollBar(client, SB_BOTH, FALSE);
                    UpdateFrameBar(*mdi);
                    SetFrameTitle(*mdi);
                }
            } else if (mdi->Maximized == hwnd) {
                // Restoring or minimising the maximised child ends the state. A child that has
                // already handed it on does not get here.
                mdi->Maximized = nullptr;
                UpdateFrameBar(*mdi);
                SetFrameTitle(*mdi);
            }
            if (wParam == SIZE_MINIMIZED) ArrangeIcons(client);
            if (!mdi->Maximized) UpdateScrollBars(client);
            return r;
        }
        case WM_SETTEXT: {
            // The default procedure stores the text first; the frame title and the window menu
            // then read it from the window.
            const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
            if ((mdi = ClientOf(client))) {
                if (mdi->Maximized == hwnd) SetFrameTitle(*mdi);
                RefreshWindowMenu(*mdi);
            }
            return r;
        }
        case WM_SYSCOMMAND:
            // The low four bits of a WM_SYSCOMMAND are used by the system itself and are masked
            // off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_NEXTWINDOW: ActivateNext(client, hwnd, false); return 0;
                case SC_PREVWINDOW: ActivateNext(client, hwnd, true); return 0;
                case SC_KEYMENU:
                    // Alt+- opens the child's own system menu; other keys go to the frame's bar.
                    if (lParam != LPARAM(u'-') && IsWindow(mdi->Frame))
                        return SendMessageW(mdi->Frame, WM_SYSCOMMAND, wParam, lParam);
                    break;
                default: break;
            }
            break;
        case WM_MENUCHAR:
            if (IsWindow(mdi->Frame)) return SendMessageW(mdi->Frame, WM_MENUCHAR, wParam, lParam);
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Meant for the message loop, before a message is dispatched: TRUE says that the key was used up.
// It needs an active child that is enabled.
BOOL TranslateMDISysAccel(HWND mdiClient, LPMSG msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    TMdiClient* mdi = ClientOf(mdiClient);
    if (!mdi || !IsWindow(mdi->Active) || !IsWindowEnabled(mdi->Active)) return FALSE;
    const int vk = int(msg->wParam);
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Alt comes from the message's context bit, which RouteKey sets also while Ctrl is held, so
    // Ctrl+Alt+F4 does not close a child.
    const bool alt = (msg->lParam & (LPARAM(1) << 29)) != 0;
    WPARAM command = 0;
    LPARAM param = 0;
    // VK_F1 + 3 is F4 and VK_F1 + 5 is F6; 0x6D and 0xBD are the minus keys of the numeric pad and
    // the main block.
    if (ctrl && !alt && vk == VK_F1 + 3)
        command = SC_CLOSE;
    else if (ctrl && !alt && vk == VK_F1 + 5)
        command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
    else if (alt && !ctrl && (vk == 0x6D || vk == 0xBD))
        command = SC_KEYMENU, param = LPARAM(u'-');
    if (!command) return FALSE;
    SendMessageW(mdi->Active, WM_SYSCOMMAND, command, param);
    return TRUE;
}

HWND CreateMDIWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                      HWND parent, HINSTANCE instance, LPARAM lParam) {
    // The structure lives on the stack, which is enough because SendMessageW returns after the
    // child is made. CW_USEDEFAULT passes through to CreateChild, and the result is nullptr when
    // no child came about.
    MDICREATESTRUCTW cs;
    cs.szClass = className;
    cs.szTitle = windowName;
    cs.hOwner = instance;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.lParam = lParam;
    return reinterpret_cast<HWND>(SendMessageW(parent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&cs)));
}
