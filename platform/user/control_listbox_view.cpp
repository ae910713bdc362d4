// The view and input of a list box: item rectangles (fixed, variable or in
// columns), scrolling, painting (owner-drawn items through WM_DRAWITEM),
// keys with Shift and Ctrl, type-ahead through LB_FINDSTRING to itself,
// mouse selection with drags, double clicks and the wheel.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/control_listbox.h"

namespace vlx::platform::user {

namespace {

// Turns key, character and mouse messages into changes of a TListBoxState and paints the result.
// The input handlers work out an item index and pass it to Choose, which moves the caret, scrolls
// the item into view, updates the selection and tells the parent. Geometry is measured from s.Top,
// the first item shown: ListItemRect maps an index to client pixels, ListItemAt goes the other
// way, and ListSetTop limits scrolling. A message to the parent can destroy the control in the
// middle of a handler, so code that goes on working with the list tests s.Dead first.
constexpr LONG kTypeAheadPause = 1000;  // ms after which typing starts a new prefix

// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative.
bool Held(int vk) { return GetKeyState(vk) < 0; }

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Heights per item live in s.Items, which a list with a VirtualCount does not use, so such a list
// falls back to one common height.
bool Variable(const TListBoxState& s) { return (ListStyle(s.Hwnd) & LBS_OWNERDRAWVARIABLE) && !s.VirtualCount; }
bool Columns(const TListBoxState& s) { return (ListStyle(s.Hwnd) & LBS_MULTICOLUMN) != 0; }

// With no width set, one column fills the client area. The result is at least 1 because callers
// divide by it.
int ColumnWidth(TListBoxState& s) {
    if (s.ColumnWidth > 0) return s.ColumnWidth;
    return std::max(1, int(Client(s.Hwnd).right));
}

// Counts whole rows: a client 100 pixels high with items of 16 gives 6. It is at least 1, even for
// a window with no height, because callers divide by it and take remainders.
int FixedRows(TListBoxState& s) { return std::max(1, int(Client(s.Hwnd).bottom) / ListItemHeight(s, -1)); }

// The notification goes last because the parent's handler may destroy the control.
void SelectionChanged(TListBoxState& s) {
    ListInvalidate(s);
    if (ListStyle(s.Hwnd) & LBS_NOTIFY) NotifyParent(s.Hwnd, LBN_SELCHANGE);
}

// Moves the caret to `i` and selects as the keys or a click do.
void Choose(TListBoxState& s, int i, bool shift, bool ctrl, bool toggle) {
    const int count = s.Count();
    if (count == 0) return;
    // Callers may pass an index past either end, such as Caret - 1 at the top; it stops at the
    // first or last item.
    i = std::clamp(i, 0, count - 1);
    const DWORD style = ListStyle(s.Hwnd);
    // The caret moves and the item scrolls into view before any style is looked at, so a list with
    // LBS_NOSEL can still be browsed with the keys.
    s.Caret = i;
    ListShowItem(s, i);
    if (style & LBS_NOSEL) {
        ListInvalidate(s);
        return;
    }
    if (!IsMultiSelect(style)) {
        s.Anchor = i;
        // Choosing the current item again repaints but sends no LBN_SELCHANGE.
        if (s.Current == i) {
            ListInvalidate(s);
            return;
        }
        s.Current = i;
        SelectionChanged(s);
        return;
    }
    // In this style only a toggle changes the selection; a plain move takes just the caret along.
    if (style & LBS_MULTIPLESEL) {
        if (toggle) {
            ListSelect(s, i, i, !ListIsSelected(s, i));
            SelectionChanged(s);
        } else {
            ListInvalidate(s);
        }
        return;
    }
    // Extended selection.
    if (toggle) {
        // A toggled item becomes the anchor, so a later Shift range starts from it.
        ListSelect(s, i, i, !ListIsSelected(s, i));
        s.Anchor = i;
    } else if (shift) {
        // Shift selects from the anchor to `i`, and without Ctrl the old range is dropped first.
        // With the anchor at 3, going to 7 selects 3 to 7, and then going back to 5 leaves 3 to 5.
        // With Ctrl the items already selected stay. The anchor itself does not move.
        if (!ctrl) ListSelectOnly(s, s.Anchor);
        ListSelect(s, std::min(s.Anchor, i), std::max(s.Anchor, i), true);
    } else if (ctrl) {
        // Ctrl alone moves the caret and leaves both selection and anchor as they were.
        ListInvalidate(s);
        return;
    } else {
        ListSelectOnly(s, i);
        s.Anchor = i;
    }
    SelectionChanged(s);
}

// Draws one item into `r`. An owner-drawn item is handed to the parent through a synchronous
// WM_DRAWITEM, so `dis` can live on the stack; the parent may destroy the list there, which is why
// the loop in ListPaint tests s.Dead for each item.
void DrawItem(TListBoxState& s, HDC hdc, int i, const RECT& r, bool enabled, WORD cues) {
    const DWORD style = ListStyle(s.Hwnd);
    const bool selected = ListIsSelected(s, i);
    const bool focus = s.Focused && i == s.Caret;
    if (IsOwnerDrawn(style)) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = ControlId(s.Hwnd);
        dis.itemID = UINT(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                        ((cues & UISF_HIDEFOCUS) ? ODS_NOFOCUSRECT : 0);
        dis.hwndItem = s.Hwnd;
        dis.hDC = hdc;
        dis.rcItem = r;
        // A virtual list has no entry in s.Items to read, so the parent gets 0 and must go by
        // itemID.
        dis.itemData = s.VirtualCount ? 0 : s.Items[size_t(i)].Data;
        if (const HWND parent = ControlParent(s.Hwnd))
            SendMessageW(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // Kept so that the highlight or grey colour set for this item does not carry over to the next
    // one.
    const COLORREF text = GetTextColor(hdc);
    if (selected) {
        FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (!s.VirtualCount) {
        const std::u16string& caption = s.Items[size_t(i)].Text;
        RECT t = r;
        t.left += 2;
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if (style & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
        // At most 4096 characters are drawn; the explicit length also means that DrawTextW does
        // not look for a terminator.
        DrawTextW(hdc, caption.c_str(), int(std::min<size_t>(caption.size(), 4096)), &t, format);
    }
    SetTextColor(hdc, text);
    if (focus && !(cues & UISF_HIDEFOCUS)) DrawFocusRect(hdc, &r);
}

}  // namespace

// Passing -1 asks for the common height. The common height is measured from the control's font on
// first use and kept in s.ItemHeight, where a value of 0 or less means not measured yet. The
// result is always positive, which the divisions in this code rely on.
int ListItemHeight(TListBoxState& s, int i) {
    if (Variable(s) && i >= 0 && i < s.Count() && s.Items[size_t(i)].Height > 0) return s.Items[size_t(i)].Height;
    if (s.ItemHeight <= 0) {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, ControlFont(s));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        s.ItemHeight = std::clamp(int(tm.tmHeight), 1, 255);
    }
    return s.ItemHeight;
}

// Gives the rectangle in client coordinates, also for items scrolled out of view, which then lie
// above, below or beside the client area.
RECT ListItemRect(TListBoxState& s, int i) {
    const RECT client = Client(s.Hwnd);
    if (Columns(s)) {
        const int rows = FixedRows(s), h = ListItemHeight(s, -1), w = ColumnWidth(s);
        const long long offset = (long long)i - s.Top;
        // Division rounds towards minus infinity so that items before Top land in columns to the
        // left. With 6 rows, offset 8 is column 1, row 2, while offset -1 is column -1, row 5;
        // plain integer division would give column 0 and a negative row.
        const long long col = offset >= 0 ? offset / rows : -((-offset + rows - 1) / rows);
        const long long row = offset - col * rows;
        // The limit of 2^28 keeps far-off items within int, with room to add the item's width.
        const int x = int(std::clamp<long long>(col * w, -(1 << 28), 1 << 28));
        return RECT{x, int(row) * h, x + w, int(row + 1) * h};
    }
    if (!Variable(s)) {
        const int h = ListItemHeight(s, -1);
        const long long y = std::clamp<long long>(((long long)i - s.Top) * h, -(1 << 28), 1 << 28);
        return RECT{0, int(y), client.right, int(y) + h};
    }
    int y = 0;
    // Variable heights have to be added up item by item between Top and `i`, so the cost grows
    // with the distance; the sum stops growing once it passes 2^28.
    if (i >= s.Top) {
        for (int k = s.Top; k < i && y < (1 << 28); ++k) y += ListItemHeight(s, k);
    } else {
        for (int k = i; k < s.Top && y > -(1 << 28); ++k) y -= ListItemHeight(s, k);
    }
    return RECT{0, y, client.right, y + ListItemHeight(s, i)};
}

// Returns a valid index whenever the list has items, even for a point beside them, and reports
// through `outside` whether the point really hit one. During a drag the caller can thus use the
// nearest item. For an empty list the result is 0 with `outside` set, so the caller must check the
// count before using it.
int ListItemAt(TListBoxState& s, POINT p, bool& outside) {
    const RECT client = Client(s.Hwnd);
    const int count = s.Count();
    outside = !PtInRect(&client, p) || count == 0;
    if (count == 0) return 0;
    long long i;
    if (Columns(s)) {
        const int rows = FixedRows(s), h = ListItemHeight(s, -1);
        // A point left of the client area counts as the column before the first shown, which lets
        // a drag scroll back.
        const long long col = p.x < 0 ? -1 : p.x / ColumnWidth(s);
        const long long row = std::clamp<long long>(p.y < 0 ? 0 : p.y / h, 0, rows - 1);
        i = s.Top + col * rows + row;
    } else if (!Variable(s)) {
        const int h = ListItemHeight(s, -1);
        // Above the client area the count goes backwards from Top - 1. With a height of 16, y from
        // -1 to -16 is one item before Top and -17 is two before; a plain division would give 0
        // for y = -1 and so hit Top itself.
        i = s.Top + (p.y < 0 ? -1 - (long long)(-p.y - 1) / h : (long long)p.y / h);
    } else {
        i = s.Top;
        if (p.y < 0) {
            // With variable heights any point above the client area means just one item before
            // Top, however far up it is.
            i = s.Top - 1;
        } else {
            int y = 0;
            while (i < count && y + ListItemHeight(s, int(i)) <= p.y) y += ListItemHeight(s, int(i++));
        }
    }
    // The blank space after the last item is inside the client area but hits nothing.
    if (i >= count) outside = true;
    return int(std::clamp<long long>(i, 0, count - 1));
}

// Counts items that fit completely, and at least 1. With variable heights the count starts at Top,
// so it changes as the list scrolls.
int ListRowsShown(TListBoxState& s) {
    if (!Variable(s))
        return Columns(s) ? FixedRows(s) * std::max(1, int(Client(s.Hwnd).right) / ColumnWidth(s)) : FixedRows(s);
    const int height = Client(s.Hwnd).bottom;
    int rows = 0, y = 0;
    for (int i = s.Top; i < s.Count() && y + ListItemHeight(s, i) <= height; ++i, ++rows) y += ListItemHeight(s, i);
    return std::max(1, rows);
}

// The single place that limits a requested top, so callers may pass values past either end. With
// one fixed height the last page stays full: 20 items with 6 rows shown stop at top 14. With
// variable heights any item may be the top one.
void ListSetTop(TListBoxState& s, int top) {
    const int count = s.Count();
    int last = std::max(0, count - (Variable(s) ? 1 : ListRowsShown(s)));
    if (Columns(s)) {
        const int rows = FixedRows(s);
        // In a list with columns Top must be the first item of a column, because ListItemRect
        // places Top at row 0.
        top -= top % rows;
        last -= last % rows;
    }
    top = std::clamp(top, 0, std::max(0, last));
    // Returning here avoids a repaint when scrolling has reached an end.
    if (top == s.Top) return;
    s.Top = top;
    ListInvalidate(s);
}

// Scrolls no further than needed: an item above becomes the first shown, and in a single column of
// fixed height an item below becomes the last.
void ListShowItem(TListBoxState& s, int i) {
    if (i < s.Top) {
        ListSetTop(s, i);
        return;
    }
    if (Columns(s)) {
        const int shown = ListRowsShown(s);
        // One column is added because ListSetTop rounds down to a column start. With 6 rows and
        // two columns shown, item 13 asks for 13 - 12 + 6 = 7, which becomes 6; without the
        // addition 1 would become 0 and the item would stay out of view.
        if (i >= s.Top + shown) ListSetTop(s, i - shown + FixedRows(s));
        return;
    }
    if (!Variable(s)) {
        const int rows = ListRowsShown(s);
        // With 6 rows shown from Top 0, item 6 gives top 1 and lands in the last row.
        if (i >= s.Top + rows) ListSetTop(s, i - rows + 1);
        return;
    }
    // Top advances one item at a time until the bottom of `i` fits. The loop also ends when `i` is
    // the top item, which covers an item taller than the client area. s.Top is written in the loop
    // because ListItemRect measures from it.
    const int height = Client(s.Hwnd).bottom;
    int top = s.Top;
    while (top < i && ListItemRect(s, i).bottom > height) s.Top = ++top;
    ListInvalidate(s);
}

void ListUpdateScrollBar(TListBoxState& s) {
    const DWORD style = ListStyle(s.Hwnd);
    const bool columns = Columns(s);
    if (!(style & (columns ? WS_HSCROLL : WS_VSCROLL))) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (columns) {
        const int rows = FixedRows(s);
        // A bar for columns counts columns, not items: 20 items in 6 rows need 4 columns, so the
        // range is 0 to 3. The WM_HSCROLL code in ListMouse turns positions back into items.
        si.nMax = std::max(0, (s.Count() + rows - 1) / rows - 1);
        si.nPage = UINT(std::max(1, int(Client(s.Hwnd).right) / ColumnWidth(s)));
        si.nPos = s.Top / rows;
    } else {
        si.nMax = std::max(0, s.Count() - 1);
        si.nPage = UINT(ListRowsShown(s));
        si.nPos = s.Top;
    }
    SetScrollInfo(s.Hwnd, columns ? SB_HORZ : SB_VERT, &si, TRUE);
}

// Does nothing while s.Redraw is off or the control is dead. The scroll bar is brought up to date
// here too, so a change of Top or of the item count needs no second call. The background is not
// erased, since ListPaint fills the whole client area.
void ListInvalidate(TListBoxState& s) {
    if (!s.Redraw || s.Dead) return;
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    ListUpdateScrollBar(s);
}

void ListPaint(TListBoxState& s, HDC hdc) {
    const int saved = SaveDC(hdc);
    SelectObject(hdc, ControlFont(s));
    const HBRUSH brush = ControlColors(s.Hwnd, hdc, WM_CTLCOLORLISTBOX);
    // ControlColors asks the parent for colours, and its handler may destroy the list; the DC is
    // restored all the same.
    if (s.Dead) {
        RestoreDC(hdc, saved);
        return;
    }
    const RECT client = Client(s.Hwnd);
    FillRect(hdc, &client, brush);
    SetBkMode(hdc, TRANSPARENT);
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    const WORD cues = UiStateOf(s.Hwnd);
    for (int i = s.Top; i < s.Count() && !s.Dead; ++i) {
        const RECT r = ListItemRect(s, i);
        // Items run downwards and then to the right from Top, so nothing after the first one
        // beyond an edge can be visible.
        if (r.top >= client.bottom || r.left >= client.right) break;
        DrawItem(s, hdc, i, r, enabled, cues);
    }
    RestoreDC(hdc, saved);
}

LRESULT ListKeyDown(TListBoxState& s, WPARAM vk) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = ListStyle(hwnd);
    if (style & LBS_WANTKEYBOARDINPUT) {
        const HWND parent = ControlParent(hwnd);
        const LRESULT r = parent ? SendMessageW(parent, WM_VKEYTOITEM, MAKEWPARAM(WORD(vk), WORD(s.Caret)),
                                                reinterpret_cast<LPARAM>(hwnd))
                                 : -1;
        // The parent answers -2 when it has dealt with the key itself, -1 for the usual handling,
        // and otherwise the index of the item to move to.
        if (s.Dead || r == -2) return 0;
        if (r >= 0) {
            Choose(s, int(std::min<LRESULT>(r, s.Count() - 1)), false, false, false);
            return 0;
        }
    }
    const int count = s.Count();
    if (count == 0) return 0;
    const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
    const bool extended = (style & LBS_EXTENDEDSEL) != 0;
    // A page is one less than the rows shown, so one item stays in view for orientation: with 6
    // rows Page Down moves by 5.
    const int page = std::max(1, ListRowsShown(s) - 1);
    const int rows = Columns(s) ? FixedRows(s) : 1;
    int target;
    // Targets are not checked here because Choose limits them: Left from item 2 with 6 rows gives
    // -4, which becomes 0.
    switch (vk) {
        case VK_UP: target = s.Caret - 1; break;
        case VK_DOWN: target = s.Caret + 1; break;
        case VK_LEFT: target = s.Caret - rows; break;
        case VK_RIGHT: target = s.Caret + rows; break;
        case VK_PRIOR: target = s.Caret - page; break;
        case VK_NEXT: target = s.Caret + page; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_SPACE:
            ShowFocusCues(hwnd);
            if (s.Dead) return 0;
            // Space toggles the caret's item; in an extended list this takes Ctrl as well.
            if ((style & LBS_MULTIPLESEL) || (extended && ctrl)) Choose(s, s.Caret, false, false, true);
            return 0;
        default: return 0;
    }
    ShowFocusCues(hwnd);
    if (s.Dead) return 0;
    Choose(s, target, extended && shift, extended && ctrl, false);
    return 0;
}

LRESULT ListChar(TListBoxState& s, WPARAM ch) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = ListStyle(hwnd);
    // Without strings the list cannot search, so the parent is asked for an item if the style
    // wants that. An answer outside the list is ignored here, whereas ListKeyDown limits one that
    // is too large.
    if (!HasStrings(style) || (style & LBS_NODATA)) {
        if (!(style & LBS_WANTKEYBOARDINPUT)) return 0;
        const HWND parent = ControlParent(hwnd);
        const LRESULT r = parent ? SendMessageW(parent, WM_CHARTOITEM, MAKEWPARAM(WORD(ch), WORD(s.Caret)),
                                                reinterpret_cast<LPARAM>(hwnd))
                                 : -1;
        if (!s.Dead && r >= 0 && r < s.Count()) Choose(s, int(r), false, false, false);
        return 0;
    }
    // Control characters are no part of a prefix, and with multiple selection Space belongs to the
    // toggle in ListKeyDown.
    if (ch < 32 || ch > 0xFFFF || (ch == u' ' && IsMultiSelect(style))) return 0;
    const LONG now = GetMessageTime();
    if (now - s.TypedTime > kTypeAheadPause || s.Typed.size() > 256) s.Typed.clear();
    s.TypedTime = now;
    s.Typed.push_back(char16_t(ch));
    // A new prefix searches after the current item, a longer one from it.
    const WPARAM start = s.Typed.size() == 1 ? WPARAM(s.Caret) : WPARAM(s.Caret - 1);
    // A copy, so that the pointer in the message stays good even if s.Typed changes while it is
    // handled.
    const std::u16string typed = s.Typed;
    const LRESULT found = SendMessageW(hwnd, LB_FINDSTRING, start, reinterpret_cast<LPARAM>(typed.c_str()));
    if (s.Dead || found < 0 || found >= s.Count()) return 0;
    Choose(s, int(found), false, false, false);
    return 0;
}

namespace {

// The open list of a combo box holds the mouse: the pointer over an item
// selects it, a release over an item chooses it, a press outside the list
// closes it unchosen, and the scroll bar scrolls. The focus stays with the
// combo box.
LRESULT DropDownMouse(TListBoxState& s, UINT msg, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT client = Client(hwnd);
    const bool inside = PtInRect(&client, p) != FALSE;
    bool outside = false;
    // The client test comes first because ListItemAt would turn a point outside into the nearest
    // item.
    const int i = inside ? ListItemAt(s, p, outside) : -1;
    switch (msg) {
        case WM_MOUSEMOVE:
            // Acting only on a change of item avoids a repaint for each small movement.
            if (inside && !outside && i != s.Current) Choose(s, i, false, false, false);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (inside) {
                s.MouseDown = true;
                if (!outside && i != s.Current) Choose(s, i, false, false, false);
                return 0;
            }
            POINT screen = p;
            ClientToScreen(hwnd, &screen);
            RECT frame;
            GetWindowRect(hwnd, &frame);
            // The window rectangle includes the scroll bar, which the client rectangle does not,
            // so only a press outside both cancels.
            if (!PtInRect(&frame, screen)) {
                NotifyParent(hwnd, kComboListCancelled);
                return 0;
            }
            // The list's own scroll bar: track it, then take the mouse back.
            s.InFrame = true;
            // Tracking the scroll bar takes the capture away from the list. While InFrame is set,
            // WM_CAPTURECHANGED does not treat that loss as a cancel.
            const LRESULT hit = DefWindowProcW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            if (hit == HTVSCROLL || hit == HTHSCROLL)
                DefWindowProcW(hwnd, WM_NCLBUTTONDOWN, WPARAM(hit), MAKELPARAM(screen.x, screen.y));
            if (s.Dead) return 0;
            s.InFrame = false;
            if (IsWindowVisible(hwnd) && GetCapture() != hwnd) SetCapture(hwnd);
            return 0;
        }
        case WM_LBUTTONUP:
            s.MouseDown = false;
            NotifyParent(hwnd, kComboListMouseUp);
            if (s.Dead) return 0;
            if (inside && !outside) {
                // The selection is updated before the parent hears of the choice, so it finds the
                // new item when it asks.
                if (i != s.Current) Choose(s, i, false, false, false);
                if (!s.Dead) NotifyParent(hwnd, kComboListChosen);
            }
            return 0;
        case WM_CAPTURECHANGED:
            s.MouseDown = false;
            if (!s.InFrame && GetCapture() != hwnd && IsWindowVisible(hwnd)) NotifyParent(hwnd, kComboListCancelled);
            return 0;
        // Tells ListMouse to handle the message itself, as with the wheel and the scroll bar
        // messages.
        default: return -1;
    }
}

}  // namespace

LRESULT ListMouse(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = ListStyle(hwnd);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A combo box list that is not a child window is the drop-down kind and has mouse rules of its
    // own.
    if ((style & LBS_COMBOBOX) && !(style & WS_CHILD)) {
        const LRESULT r = DropDownMouse(s, msg, lParam);
        if (r >= 0) return r;
    }
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The list of a simple combo box leaves the focus to the combo box.
            const HWND focusTo = (style & LBS_COMBOBOX) ? ControlParent(hwnd) : hwnd;
            // Focus already in the combo box's first child, such as its edit field, is left there.
            // SetFocus runs other handlers, hence the test of s.Dead after it.
            if (GetFocus() != focusTo && GetFocus() != GetWindow(focusTo, GW_CHILD)) SetFocus(focusTo);
            if (s.Dead) return 0;
            bool outside = false;
            const int i = ListItemAt(s, p, outside);
            if (s.Count() == 0) return 0;
            SetCapture(hwnd);
            s.MouseDown = true;
            const bool shift = (wParam & MK_SHIFT) != 0, ctrl = (wParam & MK_CONTROL) != 0;
            if (!outside) {
                // With LBS_MULTIPLESEL each click toggles. In an extended list Ctrl toggles, Shift
                // selects a range and both together add a range. For single selection Choose
                // ignores these flags.
                if (style & LBS_MULTIPLESEL)
                    Choose(s, i, false, false, true);
                else
                    Choose(s, i, shift && (style & LBS_EXTENDEDSEL), shift && ctrl,
                           ctrl && (style & LBS_EXTENDEDSEL) && !shift);
            }
            if (!s.Dead && msg == WM_LBUTTONDBLCLK && !outside && (style & LBS_NOTIFY)) NotifyParent(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // A drag counts only after a press in this list and while it holds the capture. With
            // LBS_MULTIPLESEL a drag does nothing, as each item passed would be toggled.
            if (!s.MouseDown || GetCapture() != hwnd || (style & LBS_MULTIPLESEL)) return 0;
            bool outside = false;
            const int i = ListItemAt(s, p, outside);
            if (i == s.Caret && (style & LBS_EXTENDEDSEL)) return 0;
            // In an extended list a drag acts like Shift: it stretches the range from the anchor
            // set by the press. A pointer above the list yields an item before Top, and Choose
            // then scrolls to it.
            Choose(s, i, (style & LBS_EXTENDEDSEL) != 0, (wParam & MK_CONTROL) != 0, false);
            return 0;
        }
        case WM_LBUTTONUP:
            if (s.MouseDown) {
                // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED before it returns.
                s.MouseDown = false;
                if (GetCapture() == hwnd) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED: s.MouseDown = false; return 0;
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            // One notch moves three items, or three columns. Turning the wheel forward gives a
            // positive delta and so a smaller top: a delta of 240 goes back 6 items.
            ListSetTop(s, s.Top - 3 * notches * (Columns(s) ? FixedRows(s) : 1));
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            // A nonzero lParam names a scroll bar control; only the list's own bars are handled.
            if (lParam) return 0;
            const int step = Columns(s) ? FixedRows(s) : 1;
            const int page = std::max(1, ListRowsShown(s) - (Columns(s) ? 0 : 1));
            int top = s.Top;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: top -= step; break;
                case SB_LINEDOWN: top += step; break;
                case SB_PAGEUP: top -= page; break;
                case SB_PAGEDOWN: top += page; break;
                case SB_TOP: top = 0; break;
                // The count lies past the last valid top, and ListSetTop reduces it.
                case SB_BOTTOM: top = s.Count(); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: {
                    SCROLLINFO si{};
                    // The track position is read back because the message carries only 16 bits of
                    // it. Multiplying by `step` turns columns into items: column 2 with 6 rows is
                    // item 12.
                    si.cbSize = sizeof si;
                    si.fMask = SIF_TRACKPOS;
                    GetScrollInfo(hwnd, Columns(s) ? SB_HORZ : SB_VERT, &si);
                    top = int(std::min<long long>((long long)si.nTrackPos * step, 0x7FFFFFFF));
                    break;
                }
                default: return 0;
            }
            ListSetTop(s, top);
            return 0;
        }
        default: return 0;
    }
}

}  // namespace vlx::platform::user
