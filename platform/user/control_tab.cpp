// The tab control ("SysTabControl32"): a strip of tabs above a raised frame
// that holds the display area. Each tab keeps a text and a value of the
// program's (TCIF_TEXT, TCIF_PARAM). With TCS_MULTILINE the tabs wrap into
// rows, stretched to the full width, and the row of the selected tab moves
// next to the frame; the rows follow the control's width and its tabs.
// A click or an arrow key changes the selection, asking the parent first
// (TCN_SELCHANGING through WM_NOTIFY; a nonzero answer keeps the old tab)
// and telling it afterwards (TCN_SELCHANGE); TCM_SETCURSEL tells nobody.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// Keeps a list of tabs, works out their rectangles on demand, and turns mouse, keyboard and TCM_
// messages into selection changes. Edits to the tabs, the size or the selection go through
// Changed, which marks the layout dirty and asks for a repaint. Layout then measures and places
// the tabs the next time a paint, a hit test or a geometry query needs them, so code that reads a
// tab's Rect or the row count must call Layout first. User selections run through Choose, which
// sends messages to the parent and therefore checks the state again afterwards. Sel, Focus and Hot
// are indexes into the list and have to be adjusted when tabs come or go.
constexpr int kTabPadding = 6;  // text to tab edge, each side
constexpr int kMinTabWidth = 24;
constexpr int kStripInset = 2;   // room for the selected tab to stand out
constexpr int kFrameMargin = 4;  // frame edge to display area
// Keeps tab indexes well inside int, to which the code casts them throughout.
constexpr size_t kMaxTabs = 32767;

// Rect is in client coordinates and is written by Layout, so it is out of date while the control
// is dirty. Param is stored and returned without being interpreted.
struct TTab {
    std::u16string Text;
    LPARAM Param = 0;
    int Image = -1;
    RECT Rect{};
};

// An index of -1 in Sel, Focus or Hot means no tab. Rows and TabHeight are results of Layout and
// hold good only while Dirty is false.
struct TTabState final : TControlState {
    std::vector<TTab> Tabs;
    int Sel = -1;
    int Focus = -1;
    int Hot = -1;
    bool Dirty = true;
    bool TrackingLeave = false;
    int Rows = 1;
    int TabHeight = 0;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Places every tab for the current width, font and selection.
void Layout(TTabState& s) {
    // Makes repeated calls cheap, so callers can ask for a layout whenever they need one.
    if (!s.Dirty) return;
    s.Dirty = false;
    RECT client;
    GetClientRect(s.Hwnd, &client);
    const HDC dc = GetDC(s.Hwnd);
    const HGDIOBJ oldFont = SelectObject(dc, ControlFont(s));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // A font 16 pixels high gives tabs of 23; one of 8 would give 15 and is raised to 16.
    s.TabHeight = std::max<int>(tm.tmHeight + 7, 16);
    std::vector<int> widths;
    widths.reserve(s.Tabs.size());
    for (const TTab& tab : s.Tabs) {
        SIZE size{};
        // Measures at most 4096 characters, the same limit Paint uses when it draws the text.
        GetTextExtentPoint32W(dc, tab.Text.c_str(), int(std::min<size_t>(tab.Text.size(), 4096)), &size);
        // A text 40 pixels wide makes a tab of 52, while one of 5 would make 17 and gets the
        // minimum of 24.
        widths.push_back(std::max(kMinTabWidth, int(size.cx) + 2 * kTabPadding));
    }
    // The old font goes back in before the DC is released, so the control's font is not left
    // selected there.
    SelectObject(dc, oldFont);
    ReleaseDC(s.Hwnd, dc);

    const bool multiline = (StyleOf(s.Hwnd) & TCS_MULTILINE) != 0;
    const int available = std::max(1, int(client.right) - 2 * kStripInset);
    // Rows of tabs: [first, end) each.
    std::vector<std::pair<size_t, size_t>> rows;
    size_t first = 0;
    int x = 0;
    for (size_t i = 0; i < s.Tabs.size(); ++i) {
        // The test i > first gives a row at least one tab, so a tab wider than the strip gets a
        // row to itself. With 150 available, widths 60, 60, 60 split into [0, 2) and [2, 3).
        if (multiline && i > first && x + widths[i] > available) {
            rows.emplace_back(first, i);
            first = i;
            x = 0;
        }
        x += widths[i];
    }
    // Closes the last row. With no tabs this adds the empty row [0, 0), so Rows is at least 1 and
    // the modulo below never divides by zero.
    rows.emplace_back(first, s.Tabs.size());
    s.Rows = int(rows.size());
    // Rows of a wrapped strip fill the width.
    if (rows.size() > 1 && !(StyleOf(s.Hwnd) & TCS_RAGGEDRIGHT)) {
        // With more than one row, none of them is empty, so dividing by count is fine here.
        for (const auto& [from, to] : rows) {
            int used = 0;
            for (size_t i = from; i < to; ++i) used += widths[i];
            const int extra = std::max(0, available - used);
            const int count = int(to - from);
            // Shares out the spare pixels, with the remainder going one each to the leftmost tabs:
            // 10 extra over three tabs become 4, 3 and 3.
            for (size_t i = from; i < to; ++i) widths[i] += extra / count + (int(i - from) < extra % count ? 1 : 0);
        }
    }
    // The selected tab's row lies next to the frame (the last row drawn).
    int selRow = s.Rows - 1;
    // When nothing is selected no row matches and the last row stays at the frame, which leaves
    // the rows in their natural order.
    for (int r = 0; r < s.Rows; ++r)
        if (s.Sel >= int(rows[size_t(r)].first) && s.Sel < int(rows[size_t(r)].second)) selRow = r;
    for (int r = 0; r < s.Rows; ++r) {
        // Rotates the rows so that selRow lands on the last place while the cyclic order stays.
        // With three rows and selRow 0, row 0 goes to place 2, row 1 to place 0 and row 2 to place
        // 1.
        const int place = (r + s.Rows - 1 - selRow) % s.Rows;
        const int top = kStripInset + place * s.TabHeight;
        int left = kStripInset;
        for (size_t i = rows[size_t(r)].first; i < rows[size_t(r)].second; ++i) {
            s.Tabs[i].Rect = RECT{left, top, left + widths[i], top + s.TabHeight};
            left += widths[i];
        }
    }
}

// The distance from the client top to the frame. It runs Layout first because both the row count
// and the tab height may be out of date.
int HeaderHeight(TTabState& s) {
    Layout(s);
    return kStripInset + s.Rows * s.TabHeight;
}

// Returns -1 beside the tabs. PtInRect leaves out the right and bottom edges, so a point on the
// border of two neighbours belongs to the right-hand or lower one.
int TabAt(TTabState& s, POINT p) {
    Layout(s);
    for (size_t i = 0; i < s.Tabs.size(); ++i)
        if (PtInRect(&s.Tabs[i].Rect, p)) return int(i);
    return -1;
}

// Selection changes come here too, since a different selected tab can move a whole row next to the
// frame.
void Changed(TTabState& s) {
    s.Dirty = true;
    InvalidateRect(s.Hwnd, nullptr, TRUE);
}

// The header lives on the stack, which works because SendMessageW returns only after the parent
// has handled it. Without a parent the result is 0, which Choose takes as consent.
LRESULT Notify(TTabState& s, UINT code) {
    const HWND parent = ControlParent(s.Hwnd);
    if (!parent) return 0;
    NMHDR nm;
    nm.hwndFrom = s.Hwnd;
    nm.idFrom = ControlId(s.Hwnd);
    nm.code = code;
    return SendMessageW(parent, WM_NOTIFY, WPARAM(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
}

// A selection made by the user: the parent may refuse it.
void Choose(TTabState& s, int index) {
    if (index < 0 || index >= int(s.Tabs.size()) || index == s.Sel) return;
    // The parent's handler can do anything during this call, including destroying the control or
    // removing tabs, so Dead and the index are checked again before the selection is touched.
    if (Notify(s, TCN_SELCHANGING) || s.Dead) return;
    if (index >= int(s.Tabs.size())) return;  // the parent removed tabs meanwhile
    // Stored before TCN_SELCHANGE goes out, so a handler that asks for TCM_GETCURSEL gets the new
    // tab.
    s.Sel = s.Focus = index;
    Changed(s);
    Notify(s, TCN_SELCHANGE);
}

void Paint(TTabState& s, HDC hdc) {
    Layout(s);
    RECT client;
    GetClientRect(s.Hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The frame begins right below the last row; the selected tab later covers a piece of its top
    // line.
    RECT frame{0, HeaderHeight(s), client.right, client.bottom};
    DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    const HGDIOBJ oldFont = SelectObject(hdc, ControlFont(s));
    SetBkMode(hdc, TRANSPARENT);
    const bool enabled = IsWindowEnabled(s.Hwnd) != FALSE;
    const bool hotTrack = (StyleOf(s.Hwnd) & TCS_HOTTRACK) != 0;
    const WORD cues = UiStateOf(s.Hwnd);
    auto drawTab = [&](int i) {
        const TTab& tab = s.Tabs[size_t(i)];
        RECT r = tab.Rect;
        if (i == s.Sel) {
            // The selected tab grows over its neighbours and the frame: {2, 2, 62, 25} becomes {0,
            // 0, 64, 26}.
            InflateRect(&r, kStripInset, 0);
            r.top -= kStripInset;
            r.bottom += 1;  // over the frame's top line
            FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        }
        RECT edge = r;
        // BF_BOTTOM is left out so that the tab stays open towards the frame.
        DrawEdge(hdc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        // Disabled wins over hot tracking, so a greyed control shows no highlight under the mouse.
        const COLORREF color = !enabled                 ? GetSysColor(COLOR_GRAYTEXT)
                               : hotTrack && i == s.Hot ? GetSysColor(COLOR_HOTLIGHT)
                                                        : GetSysColor(COLOR_BTNTEXT);
        SetTextColor(hdc, color);
        RECT text = r;
        if (i == s.Sel) text.top -= 1;
        DrawTextW(hdc, tab.Text.c_str(), int(std::min<size_t>(tab.Text.size(), 4096)), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS |
                          ((cues & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0));
        if (i == s.Sel && GetFocus() == s.Hwnd && !(cues & UISF_HIDEFOCUS)) {
            RECT focus = r;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(hdc, &focus);
        }
    };
    // The selected tab is drawn last because its enlarged rectangle overlaps the tabs beside it.
    for (int i = 0; i < int(s.Tabs.size()); ++i)
        if (i != s.Sel) drawTab(i);
    if (s.Sel >= 0 && s.Sel < int(s.Tabs.size())) drawTab(s.Sel);
    SelectObject(hdc, oldFont);
}

// The signed cast turns a wParam of -1 into an index that fails the test. The pointer leads into
// the vector and must not be kept across an insert or erase.
TTab* TabOf(TTabState& s, WPARAM index) {
    const auto i = intptr_t(index);
    return i >= 0 && i < intptr_t(s.Tabs.size()) ? &s.Tabs[size_t(i)] : nullptr;
}

// Copies an item's fields in or out as its mask asks.
void GetItem(const TTab& tab, TCITEMW& item) {
    if (item.mask & TCIF_TEXT && item.pszText && item.cchTextMax > 0) {
        // One place is kept for the terminator: with cchTextMax 5, "General" comes back as "Gene"
        // and a null.
        const size_t n = std::min(tab.Text.size(), size_t(item.cchTextMax - 1));
        std::copy_n(tab.Text.data(), n, item.pszText);
        item.pszText[n] = u'\0';
    }
    if (item.mask & TCIF_PARAM) item.lParam = tab.Param;
    if (item.mask & TCIF_IMAGE) item.iImage = tab.Image;
    if (item.mask & TCIF_STATE) item.dwState = 0;
}

void SetItem(TTab& tab, const TCITEMW& item) {
    // A null text pointer with TCIF_TEXT set empties the tab's text. Fields outside the mask keep
    // their values.
    if (item.mask & TCIF_TEXT) tab.Text = item.pszText ? std::u16string(item.pszText) : std::u16string();
    if (item.mask & TCIF_PARAM) tab.Param = item.lParam;
    if (item.mask & TCIF_IMAGE) tab.Image = item.iImage;
}

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto state = StateOf<TTabState>(hwnd);
    TTabState& s = *state;
    LRESULT fontResult = 0;
    if (HandleFontMessage(s, msg, wParam, lParam, fontResult)) {
        // Another font changes text widths and tab height, so the tabs have to be measured again.
        if (msg == WM_SETFONT) s.Dirty = true;
        return fontResult;
    }
    switch (msg) {
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        // Claims the background as erased; Paint fills the whole client itself, which avoids a
        // flash between the two.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) Paint(s, hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE: Changed(s); return 0;
        // Without this a dialog would use the arrow keys to move between controls and WM_KEYDOWN
        // would not see them.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Focus shows only as a rectangle in the selected tab, so without a selection there is
            // nothing to redraw.
            if (s.Sel >= 0 && s.Sel < int(s.Tabs.size())) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int at = TabAt(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (at < 0) return 0;
            // SetFocus sends messages before it returns, hence the look at Dead before Choose.
            if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
            if (!s.Dead) Choose(s, at);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!(StyleOf(hwnd) & TCS_HOTTRACK)) return 0;
            const int at = TabAt(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (!s.TrackingLeave) {
                TRACKMOUSEEVENT track{};
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = hwnd;
                s.TrackingLeave = TrackMouseEvent(&track) != FALSE;
            }
            // Redraws when the pointer crosses to another tab or leaves the tabs, not on each
            // mouse move.
            if (at != s.Hot) {
                s.Hot = at;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            s.TrackingLeave = false;
            if (s.Hot >= 0) {
                s.Hot = -1;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN: {
            const int count = int(s.Tabs.size());
            if (!count) return 0;
            const int from = s.Sel < 0 ? 0 : s.Sel;
            int to = from;
            // Steps stop at the ends and do not wrap. On the last of three tabs VK_RIGHT leaves to
            // at 2, which equals Sel, so the parent hears nothing.
            if (wParam == VK_LEFT || wParam == VK_UP) to = std::max(0, from - 1);
            if (wParam == VK_RIGHT || wParam == VK_DOWN) to = std::min(count - 1, from + 1);
            if (wParam == VK_HOME) to = 0;
            if (wParam == VK_END) to = count - 1;
            if (to != s.Sel) {
                ShowFocusCues(hwnd);
                Choose(s, to);
            }
            return 0;
        }
        case TCM_GETITEMCOUNT: return LRESULT(s.Tabs.size());
        case TCM_GETITEMW: {
            const TTab* tab = TabOf(s, wParam);
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            if (!tab || !item) return FALSE;
            GetItem(*tab, *item);
            return TRUE;
        }
        case TCM_SETITEMW: {
            TTab* tab = TabOf(s, wParam);
            const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!tab || !item) return FALSE;
            SetItem(*tab, *item);
            Changed(s);
            return TRUE;
        }
        case TCM_INSERTITEMW: {
            const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!item || s.Tabs.size() >= kMaxTabs || intptr_t(wParam) < 0) return -1;
            // An index past the end appends, and the index really used is returned.
            const size_t at = std::min(size_t(wParam), s.Tabs.size());
            TTab tab;
            SetItem(tab, *item);
            s.Tabs.insert(s.Tabs.begin() + ptrdiff_t(at), std::move(tab));
            // Keeps the same tab selected: with Sel 1, an insert at 1 moves that tab to 2 and Sel
            // follows.
            if (s.Sel >= int(at)) ++s.Sel;
            if (s.Focus >= int(at)) ++s.Focus;
            if (s.Tabs.size() == 1) s.Sel = s.Focus = 0;  // the first tab comes selected
            Changed(s);
            return LRESULT(at);
        }
        case TCM_DELETEITEM: {
            if (!TabOf(s, wParam)) return FALSE;
            const int at = int(wParam);
            s.Tabs.erase(s.Tabs.begin() + at);
            // Deleting the selected tab leaves no selection rather than picking a neighbour. With
            // Sel 2, deleting tab 0 makes it 1.
            s.Sel = s.Sel == at ? -1 : s.Sel > at ? s.Sel - 1 : s.Sel;
            s.Focus = s.Focus == at ? -1 : s.Focus > at ? s.Focus - 1 : s.Focus;
            s.Hot = -1;
            Changed(s);
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            s.Tabs.clear();
            s.Sel = s.Focus = s.Hot = -1;
            Changed(s);
            return TRUE;
        case TCM_GETCURSEL: return s.Sel;
        case TCM_SETCURSEL: {
            const int old = s.Sel;
            const auto want = intptr_t(wParam);
            // -1 is accepted and clears the selection. A refused index also returns -1, the same
            // answer as when nothing was selected before.
            if (want < -1 || want >= intptr_t(s.Tabs.size())) return -1;
            s.Sel = s.Focus = int(want);
            if (s.Sel != old) Changed(s);
            return old;
        }
        case TCM_GETCURFOCUS: return s.Focus;
        case TCM_SETCURFOCUS:
            // Unlike TCM_SETCURSEL this goes through Choose, so the parent is asked and may
            // refuse.
            if (TabOf(s, wParam)) Choose(s, int(wParam));
            return 0;
        case TCM_GETROWCOUNT: Layout(s); return s.Rows;
        case TCM_GETITEMRECT: {
            const TTab* tab = TabOf(s, wParam);
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!tab || !r) return FALSE;
            // Layout rewrites the rectangles in place and does not resize the list, so tab stays
            // valid across it.
            Layout(s);
            *r = tab->Rect;
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!info) return -1;
            const int at = TabAt(s, info->pt);
            info->flags = at < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
            return at;
        }
        case TCM_ADJUSTRECT: {
            // wParam FALSE: the window rectangle becomes the display area;
            // TRUE: the display area becomes the window rectangle.
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            // With one row of height 23 the header is 25, so {0, 0, 200, 100} becomes {4, 29, 196,
            // 96}; the opposite sign turns that back into the original.
            const int header = HeaderHeight(s);
            const int sign = wParam ? -1 : 1;
            r->left += sign * kFrameMargin;
            r->top += sign * (header + kFrameMargin);
            r->right -= sign * kFrameMargin;
            r->bottom -= sign * kFrameMargin;
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
