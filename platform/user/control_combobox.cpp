// The "ComboBox" class: a selection field (an edit window of its own, or
// a drawn field for CBS_DROPDOWNLIST) with a list, below it (CBS_SIMPLE) or
// in a popup window that drops down. The items live in the list window;
// the combo box reaches them, and its edit window, only by messages, so
// that a subclass of either sees everything. The list reports to the combo
// box, which reports to its parent with the CBN_ codes:
//   keyboard move in the open list:   CBN_SELCHANGE while the key is down
//   choosing (click, Enter, F4):      CBN_SELENDOK, then CBN_CLOSEUP
//   closing otherwise (Esc, a click
//   elsewhere, the focus lost):       CBN_SELENDCANCEL, then CBN_CLOSEUP
//   arrows on a closed box:           CBN_SELENDOK, then CBN_SELCHANGE

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/controls.h"

namespace vlx::platform::user {

namespace {

// The list carries this id only as a CBS_SIMPLE child; the drop-down popup is created without one.
// Command tells its senders apart by window handle, so neither id is tested there.
constexpr UINT_PTR kListId = 1000;
constexpr UINT_PTR kEditId = 1001;
// A measured height, or one the parent gives for the field, is clamped to this limit;
// CB_SETITEMHEIGHT refuses a greater one.
constexpr int kMaxItemHeight = 255;
constexpr int kMaxMinVisible = 1000;
constexpr int VK_F4 = 0x73;

// Hwnd, Font and Dead come from the base. Nearly every message sent from here can run a parent's
// or subclass's code that destroys the combo box, so Dead is tested again after such calls, before
// the window is used further.
struct TComboState final : TControlState {
    HWND Edit = nullptr;  // CBS_SIMPLE and CBS_DROPDOWN
    HWND List = nullptr;
    bool Dropped = false;
    // Set while CloseUp restores the selection and tells the parent. Dropped is still true then,
    // so this flag is what stops a nested CloseUp or DropDown started from the parent's handler.
    bool Closing = false;
    // Also keeps CBN_SETFOCUS and CBN_KILLFOCUS paired: moves of the focus between the box, its
    // edit and its list leave it set.
    bool Focused = false;     // the focus is in the combo box or its edit
    bool ButtonDown = false;  // the drop button looks pressed
    bool ExtendedUI = false;
    // While it is set, Command drops EN_CHANGE and EN_UPDATE, so the parent hears CBN_EDITCHANGE
    // and CBN_EDITUPDATE for the user's typing but not for text the box puts there.
    bool Quiet = false;       // the combo box itself sets the edit's text
    // Makes Command send CBN_SELENDOK ahead of CBN_SELCHANGE. It is raised just around the call
    // into the list and lowered straight after, so later selection changes are not taken for
    // closed moves.
    bool ClosedMove = false;  // a key moves the selection of a closed box
    int DropHeight = 0;       // the height asked for, the list included
    int DroppedWidth = 0;
    // The greatest number of rows DropRect gives the open list; a longer list scrolls. It must
    // stay at least 1.
    int MinVisible = 30;
    int FieldItemHeight = 0;  // 0 until measured
    // What a cancelled list returns to. CB_ERR means nothing was selected, and handing it to
    // LB_SETCURSEL clears the selection again.
    LRESULT SelectionAtDrop = CB_ERR;
    std::u16string TextAtDrop;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
// The low two bits hold a number, not flags: simple is 1, drop-down 2, drop-down list 3. Compare
// with ==, since a bit test for CBS_SIMPLE would also match a drop-down list (3 & 1 is 1).
DWORD Kind(DWORD style) { return style & 3; }
bool OwnerDrawn(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// A list that is not owner-drawn holds strings whatever its flags say; an owner-drawn one does so
// only with CBS_HASSTRINGS.
bool HasStrings(DWORD style) { return !OwnerDrawn(style) || (style & CBS_HASSTRINGS); }

// With the list not yet created or already destroyed this answers CB_ERR, the same -1 the list
// uses for its own errors. Callers can therefore treat any negative answer as "no such item".
LRESULT ToList(const TComboState& s, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return s.List && IsWindow(s.List) ? SendMessageW(s.List, msg, wParam, lParam) : CB_ERR;
}

RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Measures the control's font once and keeps the result until WM_SETFONT or CB_SETITEMHEIGHT
// changes it. The lower clamp of 1 matters: a stored 0 would read as "not measured" at the next
// call.
int FieldItemHeight(TComboState& s) {
    if (s.FieldItemHeight > 0) return s.FieldItemHeight;
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, ControlFont(s));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The old font goes back before the DC is released, because the font belongs to the control
    // and must not stay selected in a shared DC.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    s.FieldItemHeight = std::clamp(int(tm.tmHeight), 1, kMaxItemHeight);
    return s.FieldItemHeight;
}

// The selection field: the item height, a pixel above and below, and the
// sunken edge.
int FieldHeight(TComboState& s) { return FieldItemHeight(s) + 6; }

RECT ButtonRect(TComboState& s) {
    const RECT c = Client(s.Hwnd);
    // A simple combo box has no button, and the empty rectangle contains no point.
    if (Kind(StyleOf(s.Hwnd)) == CBS_SIMPLE) return RECT{};
    // The button is as wide as a scroll bar but gives way in a very narrow box. With a client area
    // of 100 by 22 and a scroll bar width of 16, the button runs from x 82 to 98 and y 2 to 20,
    // inside the two-pixel edge.
    const int w = std::min(GetSystemMetrics(SM_CXVSCROLL), std::max(0, int(c.right) - 4));
    return RECT{c.right - 2 - w, 2, c.right - 2, std::max(2, int(c.bottom) - 2)};
}

// The inside of the field, where the text or the edit window goes.
RECT ItemRect(TComboState& s) {
    const RECT c = Client(s.Hwnd);
    const DWORD kind = Kind(StyleOf(s.Hwnd));
    // The client area of a simple box includes the list, so the bottom comes from the field's
    // height and not from the client rectangle.
    if (kind == CBS_SIMPLE) return RECT{2, 2, std::max(2, int(c.right) - 2), FieldHeight(s) - 2};
    const RECT b = ButtonRect(s);
    // With an item height of 16 the field is 22 high, so the item runs from y 3 to 19, exactly 16
    // rows. On the right it stops one pixel short of the button. The max calls keep a tiny box
    // from giving a rectangle turned inside out.
    return RECT{3, 3, std::max(3, int(b.left) - 1), std::max(3, int(c.bottom) - 3)};
}

// Places the edit window, and the list only when it is a child below the field. A popup list gets
// its place and size from DropDown each time it opens.
void Layout(TComboState& s) {
    const RECT c = Client(s.Hwnd);
    if (s.Edit) {
        const RECT r = ItemRect(s);
        SetWindowPos(s.Edit, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (s.List && Kind(StyleOf(s.Hwnd)) == CBS_SIMPLE) {
        const int top = FieldHeight(s);
        // The list takes what is left under the field, or a height of zero when the box is shorter
        // than its field.
        SetWindowPos(s.List, nullptr, 0, top, c.right, std::max(0, int(c.bottom) - top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(s.Hwnd, nullptr, FALSE);
}

std::u16string ItemText(const TComboState& s, LRESULT i) {
    // The length leaves out the terminator, so the buffer has one character more. A bad index
    // gives a negative length and thus an empty text.
    const LRESULT n = ToList(s, LB_GETTEXTLEN, WPARAM(i));
    // Without strings LB_GETTEXT delivers the item's data value instead of characters, so such
    // items must not be read as text.
    if (n < 0 || !HasStrings(StyleOf(s.Hwnd))) return {};
    std::u16string text(size_t(n) + 1, u'\0');
    const LRESULT got = ToList(s, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    // Cuts off the terminator; an error answer of -1 becomes length 0.
    text.resize(size_t(std::clamp<LRESULT>(got, 0, n)));
    return text;
}

// The edit window shows the selected item, all of it selected.
void ShowSelectionInEdit(TComboState& s) {
    // Without an edit window there is no text to copy: PaintField reads the selection from the
    // list, so a repaint is enough.
    if (!s.Edit) {
        InvalidateRect(s.Hwnd, nullptr, FALSE);
        return;
    }
    const LRESULT i = ToList(s, LB_GETCURSEL);
    const std::u16string text = i >= 0 ? ItemText(s, i) : std::u16string();
    s.Quiet = true;
    SetWindowTextW(s.Edit, text.c_str());
    s.Quiet = false;
    if (!s.Dead && IsWindow(s.Edit)) SendMessageW(s.Edit, EM_SETSEL, 0, -1);
}

// Works out the screen rectangle of the open list from the current item count, so it has to be
// called after the parent has had its chance to fill the list.
RECT DropRect(TComboState& s) {
    RECT combo;
    GetWindowRect(s.Hwnd, &combo);
    const LRESULT count = std::max<LRESULT>(ToList(s, LB_GETCOUNT), 0);
    // An empty list still opens one row high. The bounds are in order because CB_SETMINVISIBLE
    // refuses values below 1.
    const int rows = int(std::clamp<LRESULT>(count, 1, s.MinVisible));
    int height = 0;
    if (StyleOf(s.Hwnd) & CBS_OWNERDRAWVARIABLE) {
        // Rows can differ in height, so each is asked for. An error counts as one pixel rather
        // than taking a pixel off the sum.
        for (int i = 0; i < rows; ++i) height += int(std::max<LRESULT>(ToList(s, LB_GETITEMHEIGHT, WPARAM(i)), 1));
    } else {
        height = rows * int(std::max<LRESULT>(ToList(s, LB_GETITEMHEIGHT, 0), 1));
    }
    height += 2;  // the border
    // The list is never narrower than the box; a DroppedWidth of 0 simply means the width of the
    // box.
    int width = std::max<int>(s.DroppedWidth, combo.right - combo.left);
    if (count > rows) width = std::max(width, int(combo.right - combo.left));
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // At most half the screen. Fifty items of 16 pixels with 30 rows allowed ask for 482 pixels;
    // on a screen 768 high this becomes 384.
    height = std::min(height, std::max(screenHeight / 2, 16));
    int top = combo.bottom;
    // The list goes above the box only if it overruns the screen below and fits above. With a
    // height of 384 on a 768 screen, a box from 678 to 700 would end its list at 1084, so the list
    // opens at 294. If neither side has room it stays below.
    if (top + height > screenHeight && combo.top - height >= 0) top = combo.top - height;
    return RECT{combo.left, top, combo.left + width, top + height};
}

// Because a dead box sends nothing, two notifications can follow each other without a test in
// between, even if the first one destroys the window.
void Notify(TComboState& s, WORD code) {
    if (!s.Dead) NotifyParent(s.Hwnd, code);
}

// Opens the popup list. The order matters: focus first, then CBN_DROPDOWN, then the snapshot for
// cancelling, then size and display. The parent can destroy or change the box during the early
// steps.
void DropDown(TComboState& s) {
    const HWND hwnd = s.Hwnd;
    if (s.Dropped || s.Closing || Kind(StyleOf(hwnd)) == CBS_SIMPLE || !s.List) return;
    // The box needs the focus while open, because losing it is one of the ways the list gets
    // closed.
    const HWND focus = GetFocus();
    if (focus != hwnd && focus != s.Edit) {
        SetFocus(s.Edit ? s.Edit : hwnd);
        if (s.Dead) return;
    }
    // The parent may fill the list or change the selection in this handler, so the selection, text
    // and size are read only afterwards.
    Notify(s, CBN_DROPDOWN);
    // The handler may also have opened the list itself, for example with CB_SHOWDROPDOWN; going on
    // would then do the work twice.
    if (s.Dead || s.Dropped) return;
    s.SelectionAtDrop = ToList(s, LB_GETCURSEL);
    s.TextAtDrop = WindowText(hwnd);
    const RECT r = DropRect(s);
    // Set before the list is shown, so that code run by the showing already finds the box open.
    s.Dropped = true;
    // SWP_NOACTIVATE leaves activation and focus where they are; the keys keep coming to the combo
    // box or its edit.
    SetWindowPos(s.List, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (s.Dead) return;
    // Scrolls the selected item into view at the top, or as near to it as the list can scroll.
    if (s.SelectionAtDrop >= 0) ToList(s, LB_SETTOPINDEX, WPARAM(s.SelectionAtDrop));
    // With the capture the list also gets clicks outside its own window, and so can report them as
    // a cancel.
    SetCapture(s.List);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Closes the open list. Cancelled, the selection goes back to what it was
// when the list opened, before the parent hears CBN_SELENDCANCEL (it may
// choose again then); either way the list counts as open until CBN_CLOSEUP.
void CloseUp(TComboState& s, bool chosen) {
    // Callers rely on this test: Enter, Esc, disabling and loss of focus all call CloseUp without
    // asking whether the list is open.
    if (!s.Dropped || s.Closing) return;
    s.Closing = true;
    // When the selection has not moved, the edit is left alone, so text typed while the list was
    // open survives a cancel.
    if (!chosen && ToList(s, LB_GETCURSEL) != s.SelectionAtDrop) {
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the edit's text has to be put back separately.
        ToList(s, LB_SETCURSEL, WPARAM(s.SelectionAtDrop));
        if (s.Edit) {
            s.Quiet = true;
            SetWindowTextW(s.Edit, s.TextAtDrop.c_str());
            s.Quiet = false;
        }
    }
    if (s.Dead) return;
    Notify(s, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (s.Dead) return;
    // The flags are cleared before the capture is released and the list hidden. If those calls
    // lead back into CloseUp, it returns at its first test and CBN_CLOSEUP is not sent twice.
    s.Dropped = false;
    s.Closing = false;
    s.ButtonDown = false;
    if (IsWindow(s.List)) {
        // A capture that has meanwhile gone to another window is left alone.
        if (GetCapture() == s.List) ReleaseCapture();
        ShowWindow(s.List, SW_HIDE);
    }
    if (s.Dead) return;
    if (s.Edit && GetFocus() == s.Edit) SendMessageW(s.Edit, EM_SETSEL, 0, -1);
    InvalidateRect(s.Hwnd, nullptr, FALSE);
    // Sent last, with the list hidden and Dropped false, so the parent may open the list again
    // from its handler.
    Notify(s, CBN_CLOSEUP);
}

// Closing by F4 or Alt with an arrow accepts the selection, whereas a click on the field of an
// open box cancels.
void Toggle(TComboState& s) {
    if (s.Dropped)
        CloseUp(s, true);
    else
        DropDown(s);
}

// Handles the keys that open, close or move the selection. Moves are left to the list, which
// reports back through Command, so the edit and the parent are updated there and not here.
LRESULT KeyDown(TComboState& s, UINT msg, WPARAM vk, LPARAM lParam) {
    const DWORD kind = Kind(StyleOf(s.Hwnd));
    if (msg == WM_SYSKEYDOWN) {
        // Other Alt combinations must reach the default handling, or menu keys and Alt+F4 would
        // stop working while the box has the focus.
        if (vk != VK_UP && vk != VK_DOWN) return DefWindowProcW(s.Hwnd, msg, vk, lParam);
        ShowFocusCues(s.Hwnd);
        if (!s.Dead) Toggle(s);
        return 0;
    }
    switch (vk) {
        case VK_F4:
            ShowFocusCues(s.Hwnd);
            if (!s.Dead) Toggle(s);
            return 0;
        case VK_RETURN: CloseUp(s, true); return 0;
        case VK_ESCAPE: CloseUp(s, false); return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: break;
        default: return 0;
    }
    ShowFocusCues(s.Hwnd);
    if (s.Dead) return 0;
    // In the extended interface Down opens a closed box instead of moving its selection; the other
    // movement keys still move it.
    if (!s.Dropped && kind != CBS_SIMPLE && s.ExtendedUI && vk == VK_DOWN) {
        DropDown(s);
        return 0;
    }
    // With nothing selected, a move starts at the first item.
    if (ToList(s, LB_GETCURSEL) < 0 && ToList(s, LB_GETCOUNT) > 0) {
        // A simple box has its list in view all the time, so its moves never count as moves of a
        // closed box.
        s.ClosedMove = !s.Dropped && kind != CBS_SIMPLE;
        ToList(s, LB_SETCURSEL, 0);
        // LB_SETCURSEL is silent, so the list's notification is sent on its behalf. It goes
        // through SendMessageW rather than straight to Command, so that a subclass of the combo
        // box sees it like a real one.
        if (!s.Dead) SendMessageW(s.Hwnd, WM_COMMAND, MAKEWPARAM(kListId, LBN_SELCHANGE), LPARAM(s.List));
        s.ClosedMove = false;
        return 0;
    }
    s.ClosedMove = !s.Dropped && kind != CBS_SIMPLE;
    // The list moves its own selection and sends LBN_SELCHANGE before this call returns, while
    // ClosedMove still holds.
    ToList(s, WM_KEYDOWN, vk, lParam);
    s.ClosedMove = false;
    return 0;
}

LRESULT Char(TComboState& s, WPARAM ch, LPARAM lParam) {
    if (ch == u'\r' || ch == 27) return 0;  // handled as keys
    // With an edit window characters are text to type; type-ahead in the list is for the drop-down
    // list alone.
    if (s.Edit) return SendMessageW(s.Edit, WM_CHAR, ch, lParam);
    s.ClosedMove = !s.Dropped;
    ToList(s, WM_CHAR, ch, lParam);  // type-ahead
    s.ClosedMove = false;
    return 0;
}

// What the list and the edit window tell the combo box.
LRESULT Command(TComboState& s, WPARAM wParam, LPARAM lParam) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    const WORD code = HIWORD(wParam);
    // The handle in lParam names the sender. Commands from menus and accelerators carry a null
    // handle and are ignored, even while List or Edit is still null.
    if (from && from == s.List) {
        switch (code) {
            case LBN_SELCHANGE:
                // The field is updated before the parent hears of the change, so a handler that
                // reads the box's text gets the newly selected item.
                ShowSelectionInEdit(s);
                if (s.ClosedMove) Notify(s, CBN_SELENDOK);
                Notify(s, CBN_SELCHANGE);
                break;
            case LBN_DBLCLK: Notify(s, CBN_DBLCLK); break;
            case kComboListChosen: CloseUp(s, true); break;
            case kComboListCancelled: CloseUp(s, false); break;
            // The list holds the capture while open, so the release of the button pressed on the
            // field arrives there. The list passes it on and the drop button pops up again while
            // the list stays open.
            case kComboListMouseUp:
                if (s.ButtonDown) {
                    s.ButtonDown = false;
                    InvalidateRect(s.Hwnd, nullptr, FALSE);
                }
                break;
            default: break;
        }
        return 0;
    }
    if (from && from == s.Edit) {
        switch (code) {
            case EN_CHANGE:
                if (!s.Quiet) Notify(s, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!s.Quiet) Notify(s, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                // The focus may return from the box or list to the edit without having left the
                // control; the parent is not told again.
                if (!s.Focused) {
                    s.Focused = true;
                    Notify(s, CBN_SETFOCUS);
                }
                break;
            case EN_KILLFOCUS: {
                // EN_KILLFOCUS does not say where the focus went, so GetFocus is asked. A move
                // within the control is no loss.
                const HWND to = GetFocus();
                if (to == s.Hwnd || to == s.Edit || to == s.List) break;
                // Closing comes before the focus notice, so the parent gets CBN_SELENDCANCEL and
                // CBN_CLOSEUP ahead of CBN_KILLFOCUS.
                CloseUp(s, false);
                if (s.Dead) break;
                s.Focused = false;
                Notify(s, CBN_KILLFOCUS);
                break;
            }
            // The edit has reached its text limit; the parent hears of it under the combo box's
            // code for lack of room.
            case EN_MAXTEXT: Notify(s, CBN_ERRSPACE); break;
            default: break;
        }
    }
    return 0;
}

// Owner drawing, measuring, comparing and deleting of the list's items are
// asked of the combo box's parent as for a combo box.
template <class T>
LRESULT AskParentFor(TComboState& s, UINT msg, LPARAM lParam) {
    // The record is changed in place, so whatever the parent writes into it, such as a measured
    // height, goes straight back to the sender.
    auto* record = reinterpret_cast<T*>(lParam);
    const HWND parent = GetParent(s.Hwnd);
    if (!record || !parent) return 0;
    record->CtlType = ODT_COMBOBOX;
    record->CtlID = ControlId(s.Hwnd);
    // MEASUREITEMSTRUCT has no hwndItem while the draw, delete and compare records do; the
    // requires test lets one template serve them all.
    if constexpr (requires(T & t) { t.hwndItem; }) record->hwndItem = s.Hwnd;
    return SendMessageW(parent, msg, WPARAM(record->CtlID), lParam);
}

// Draws into the window's paint DC or a caller's DC from WM_PRINTCLIENT. Each way out restores the
// saved state, so fonts and colours set here or by the parent do not leak into the caller's DC.
void PaintField(TComboState& s, HDC hdc) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = StyleOf(hwnd);
    const DWORD kind = Kind(style);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const int saved = SaveDC(hdc);
    SelectObject(hdc, ControlFont(s));
    const RECT client = Client(hwnd);
    if (kind == CBS_SIMPLE) {
        // The field's edge; the edit window and the list draw themselves.
        RECT edge{0, 0, client.right, FieldHeight(s)};
        FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
        RestoreDC(hdc, saved);
        return;
    }
    // This may ask the parent for colours and so run its code, hence the test of Dead before
    // anything more is drawn.
    const HBRUSH brush = ControlColors(hwnd, hdc, enabled ? WM_CTLCOLORLISTBOX : WM_CTLCOLORSTATIC);
    if (s.Dead) {
        RestoreDC(hdc, saved);
        return;
    }
    RECT edge = client;
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT inside{2, 2, std::max(2, int(client.right) - 2), std::max(2, int(client.bottom) - 2)};
    FillRect(hdc, &inside, enabled ? brush : GetSysColorBrush(COLOR_BTNFACE));
    RECT button = ButtonRect(s);
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (s.ButtonDown) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(hdc, &button, DFC_SCROLL, state);
    if (kind == CBS_DROPDOWNLIST) {
        const RECT item = ItemRect(s);
        const LRESULT sel = ToList(s, LB_GETCURSEL);
        // While the list is open the highlight is shown there, so the field itself is drawn
        // unselected.
        const bool focused = s.Focused && !s.Dropped;
        const WORD cues = UiStateOf(hwnd);
        if (OwnerDrawn(style)) {
            DRAWITEMSTRUCT dis;
            // With nothing selected the parent is still asked to draw, with item -1 and data 0, so
            // it can paint an empty field.
            dis.itemID = sel >= 0 ? UINT(sel) : UINT(-1);
            dis.itemAction = ODA_DRAWENTIRE;
            // ODS_COMBOBOXEDIT lets the parent tell the selection field from a row of the list,
            // which comes through the same message.
            dis.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                            ((cues & UISF_HIDEFOCUS) ? ODS_NOFOCUSRECT : 0);
            dis.hDC = hdc;
            dis.rcItem = item;
            dis.itemData = sel >= 0 ? ULONG_PTR(ToList(s, LB_GETITEMDATA, WPARAM(sel))) : 0;
            // The control type, id and window are filled in by AskParentFor, so they are not set
            // above.
            AskParentFor<DRAWITEMSTRUCT>(s, WM_DRAWITEM, reinterpret_cast<LPARAM>(&dis));
        } else {
            SetBkMode(hdc, TRANSPARENT);
            if (focused) {
                FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else if (!enabled) {
                SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            }
            if (sel >= 0) {
                const std::u16string text = ItemText(s, sel);
                RECT t = item;
                t.left += 2;
                // DT_NOPREFIX keeps an ampersand in an item as a plain character instead of an
                // underline mark.
                DrawTextW(hdc, text.c_str(), int(std::min<size_t>(text.size(), 4096)), &t,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            if (focused && !(cues & UISF_HIDEFOCUS)) DrawFocusRect(hdc, &item);
        }
    }
    RestoreDC(hdc, saved);
}

LRESULT Mouse(TComboState& s, UINT msg, LPARAM lParam) {
    const HWND hwnd = s.Hwnd;
    const DWORD kind = Kind(StyleOf(hwnd));
    if (kind == CBS_SIMPLE) {
        // Here a click on the field's edge just passes the focus to the edit; there is no list to
        // open.
        if (msg == WM_LBUTTONDOWN && GetFocus() != s.Edit) SetFocus(s.Edit ? s.Edit : hwnd);
        return 0;
    }
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT button = ButtonRect(s);
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A drop-down list opens from anywhere on its field; a drop-down
            // combo box from its button.
            if (kind == CBS_DROPDOWN && !PtInRect(&button, p)) return 0;
            if (s.Dropped) {
                CloseUp(s, false);
                return 0;
            }
            // Set before DropDown so that the button is drawn pressed while the list opens. If the
            // list does not open, no mouse-up report will come from it, so the flag is taken back
            // below.
            s.ButtonDown = true;
            DropDown(s);
            if (!s.Dead && !s.Dropped) s.ButtonDown = false;
            if (!s.Dead) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default: return 0;
    }
}

// Builds the box in order: the field's height, the list, the edit, then the outer size and the
// layout, which need all three. Creating windows and asking the parent can destroy the box, so
// Dead is tested between the steps.
void Create(TComboState& s, const CREATESTRUCTW* cs) {
    const HWND hwnd = s.Hwnd;
    const DWORD style = StyleOf(hwnd);
    const DWORD kind = Kind(style);
    const HINSTANCE instance = cs ? cs->hInstance : nullptr;
    s.DropHeight = cs ? cs->cy : 0;
    if (OwnerDrawn(style)) {
        // The field's height is asked first, as item -1.
        MEASUREITEMSTRUCT mis;
        mis.itemID = UINT(-1);
        // Filled with the font's height beforehand, so a parent that does not answer leaves a
        // usable value.
        mis.itemHeight = UINT(FieldItemHeight(s));
        AskParentFor<MEASUREITEMSTRUCT>(s, WM_MEASUREITEM, reinterpret_cast<LPARAM>(&mis));
        if (s.Dead) return;
        // An answer of 0 becomes 1 and one of 300 becomes 255.
        s.FieldItemHeight = std::clamp(int(mis.itemHeight), 1, kMaxItemHeight);
    }
    // LBS_NOINTEGRALHEIGHT keeps the list at exactly the height it is given, instead of shrinking
    // it to whole rows.
    DWORD listStyle = LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    if (style & CBS_SORT) listStyle |= LBS_SORT;
    if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
    if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
    // A simple list is a child inside the box. The other kinds need a popup, because a child would
    // be clipped to a box that is only as high as its field.
    if (kind == CBS_SIMPLE) {
        s.List = CreateWindowExW(WS_EX_CLIENTEDGE, u"ListBox", u"", listStyle | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                 reinterpret_cast<HMENU>(kListId), instance, hwnd);
    } else {
        s.List = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"ListBox", u"",
                                 listStyle | WS_POPUP | WS_BORDER, 0, 0, 0, 0, hwnd, nullptr, instance, hwnd);
    }
    if (s.Dead) return;
    if (s.List) {
        if (s.Font) SendMessageW(s.List, WM_SETFONT, reinterpret_cast<WPARAM>(s.Font), FALSE);
    }
    if (kind != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_COMBO | ES_NOHIDESEL;
        if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        // The name may be a resource number in place of a pointer; it must not be read as a string
        // then.
        const LPCWSTR text = cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : u"";
        s.Edit = CreateWindowExW(0, u"Edit", text, editStyle, 0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(kEditId),
                                 instance, nullptr);
        if (s.Dead) return;
        if (s.Edit) SendMessageW(s.Edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
    if (s.Dead) return;
    // A drop-down combo box is as high as its field; the height asked for
    // is the open list's.
    if (kind != CBS_SIMPLE) {
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Called outright, because a SetWindowPos that changes no size brings no WM_SIZE and the edit
    // would stay at zero size.
    if (!s.Dead) Layout(s);
}

LRESULT SetCurSel(TComboState& s, WPARAM wParam) {
    const LRESULT r = ToList(s, LB_SETCURSEL, wParam);
    if (s.Dead) return CB_ERR;
    // The text is taken from what the list now has selected, not from wParam, so a refused index
    // shows the true state. Index -1 clears the selection and empties the edit, and the list's
    // answer is then CB_ERR although it worked.
    ShowSelectionInEdit(s);
    return r;
}

LRESULT GetText(TComboState& s, WPARAM wParam, LPARAM lParam, bool lengthOnly) {
    if (s.Edit) return SendMessageW(s.Edit, lengthOnly ? WM_GETTEXTLENGTH : WM_GETTEXT, wParam, lParam);
    const LRESULT sel = ToList(s, LB_GETCURSEL);
    const std::u16string text = sel >= 0 ? ItemText(s, sel) : std::u16string();
    if (lengthOnly) return LRESULT(text.size());
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer || wParam == 0) return 0;
    // One place is kept for the terminator. "Orange" with wParam 4 gives "Ora" and the answer 3. A
    // wParam of 0 has been turned away above, since subtracting 1 would wrap to a huge size.
    const size_t n = std::min(text.size(), size_t(wParam) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return LRESULT(n);
}

LRESULT ComboInfo(TComboState& s, LPARAM lParam) {
    auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
    // A structure of another size is refused before anything is written to it.
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
    info->rcItem = ItemRect(s);
    info->rcButton = ButtonRect(s);
    info->stateButton = Kind(StyleOf(s.Hwnd)) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE
                        : s.ButtonDown                      ? STATE_SYSTEM_PRESSED
                                                            : 0;
    info->hwndCombo = s.Hwnd;
    // A drop-down list has no edit window, so the combo box names itself as the window of the
    // field.
    info->hwndItem = s.Edit ? s.Edit : s.Hwnd;
    info->hwndList = s.List;
    return TRUE;
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Keep state in scope for the whole message: s refers into it, and s.Dead is read even after a
    // call that destroyed the window.
    const auto state = StateOf<TComboState>(hwnd);
    TComboState& s = *state;
    switch (msg) {
        case WM_NCCREATE:
            // The combo box draws its own edge; its scroll bar styles are
            // the list's, so the field keeps the whole width (else the room
            // of a scroll bar that is never drawn stays unpainted).
            SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CLIENTEDGE));
            SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        // Answering -1 makes the creation of the window fail.
        case WM_CREATE: Create(s, reinterpret_cast<const CREATESTRUCTW*>(lParam)); return s.Dead ? -1 : 0;
        case WM_DESTROY:
            s.Dropped = false;
            // The popup is not a child and would not go down with the box, so it is destroyed
            // here. List is cleared first, so that messages arriving meanwhile find no list and
            // get CB_ERR.
            if (s.List && IsWindow(s.List) && !(GetWindowLongPtrW(s.List, GWL_STYLE) & WS_CHILD)) {
                const HWND list = s.List;
                s.List = nullptr;
                DestroyWindow(list);
            }
            return 0;
        case WM_NCDESTROY: DetachControlState(hwnd); return DefWindowProcW(hwnd, msg, wParam, lParam);
        // While the list is open the box claims all keys; otherwise a dialog would take Enter and
        // Esc for its own buttons.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.Dropped ? DLGC_WANTALLKEYS : 0);
        case WM_SETFONT:
            s.Font = reinterpret_cast<HFONT>(wParam);
            // An owner-drawn field has its height from the parent, not from the font, so it
            // survives a font change. Otherwise 0 forces a new measurement.
            s.FieldItemHeight = OwnerDrawn(StyleOf(hwnd)) ? s.FieldItemHeight : 0;
            if (s.Edit) SendMessageW(s.Edit, WM_SETFONT, wParam, 0);
            if (s.List) SendMessageW(s.List, WM_SETFONT, wParam, 0);
            if (s.Dead) return 0;
            if (Kind(StyleOf(hwnd)) != CBS_SIMPLE) {
                RECT r;
                GetWindowRect(hwnd, &r);
                SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(s),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            Layout(s);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s.Font);
        case WM_WINDOWPOSCHANGING: {
            // A new height is the open list's; the box keeps its field's.
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // With SWP_NOSIZE the height in the record means nothing. Before the list exists,
            // sizes pass unchanged; Create sets the field's height later.
            if (pos && !(pos->flags & SWP_NOSIZE) && Kind(StyleOf(hwnd)) != CBS_SIMPLE && s.List) {
                if (pos->cy != FieldHeight(s)) s.DropHeight = pos->cy;
                // A request for 200 on a box with a 22-pixel field leaves the window 22 high,
                // whoever asks.
                pos->cy = FieldHeight(s);
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        case WM_SIZE: Layout(s); return 0;
        case WM_ENABLE:
            if (s.Edit) EnableWindow(s.Edit, BOOL(wParam));
            // A disabled box cannot keep an open list; closing it counts as a cancel.
            if (!wParam) CloseUp(s, false);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        // PaintField covers the whole client area itself, so erasing first would just cause
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(hwnd, &ps);
            if (hdc) PaintField(s, hdc);
            if (!s.Dead) EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (wParam) PaintField(s, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETFOCUS:
            // The box hands the focus on and sends no CBN_SETFOCUS itself; that follows from the
            // edit's EN_SETFOCUS.
            if (s.Edit) {
                SetFocus(s.Edit);
                if (!s.Dead && GetFocus() == s.Edit) SendMessageW(s.Edit, EM_SETSEL, 0, -1);
                return 0;
            }
            if (!s.Focused) {
                s.Focused = true;
                InvalidateRect(hwnd, nullptr, FALSE);
                Notify(s, CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS: {
            const HWND to = reinterpret_cast<HWND>(wParam);
            if (s.Edit && (to == s.Edit || to == s.List)) return 0;
            // Without an edit the focus may still go to the list, which counts as staying inside.
            if (to == s.List) return 0;
            if (s.Edit) return 0;  // the edit window reports its own focus
            CloseUp(s, false);
            if (s.Dead) return 0;
            s.Focused = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(s, CBN_KILLFOCUS);
            return 0;
        }
        case WM_CANCELMODE: CloseUp(s, false); return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return KeyDown(s, msg, wParam, lParam);
        case WM_CHAR: return Char(s, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return Mouse(s, msg, lParam);
        case WM_MOUSEWHEEL:
            // With the list open, or in a simple box, the wheel leaves the selection alone.
            if (!s.Dropped && Kind(StyleOf(hwnd)) != CBS_SIMPLE) {
                const LRESULT sel = ToList(s, LB_GETCURSEL);
                const LRESULT count = ToList(s, LB_GETCOUNT);
                const LRESULT to =
                        std::clamp<LRESULT>(sel + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1), 0, count - 1);
                // Each message moves by one item, however large the delta. From no selection (-1)
                // among five items either direction lands on item 0; turning up from item 0 stays
                // there, and the parent hears nothing.
                if (count > 0 && to != sel) {
                    ToList(s, LB_SETCURSEL, WPARAM(to));
                    if (s.Dead) return 0;
                    ShowSelectionInEdit(s);
                    // LB_SETCURSEL sends no notification, so both codes are sent here, in the
                    // order of a closed move.
                    Notify(s, CBN_SELENDOK);
                    Notify(s, CBN_SELCHANGE);
                }
            }
            return 0;
        case WM_COMMAND: return Command(s, wParam, lParam);
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            // The edit and the list ask the combo box, which asks its parent.
            const HWND parent = GetParent(hwnd);
            const LRESULT brush = parent ? SendMessageW(parent, msg, wParam, lParam) : 0;
            return brush ? brush : DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        case WM_DRAWITEM: return AskParentFor<DRAWITEMSTRUCT>(s, msg, lParam);
        case WM_MEASUREITEM: return AskParentFor<MEASUREITEMSTRUCT>(s, msg, lParam);
        case WM_DELETEITEM: return AskParentFor<DELETEITEMSTRUCT>(s, msg, lParam);
        case WM_COMPAREITEM: return AskParentFor<COMPAREITEMSTRUCT>(s, msg, lParam);
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<LPCWSTR>(lParam);
            if (s.Edit) {
                s.Quiet = true;
                SetWindowTextW(s.Edit, text ? text : u"");
                s.Quiet = false;
                return TRUE;
            }
            // A drop-down list shows only its items: the text selects one.
            const LRESULT i = text && *text ? ToList(s, LB_FINDSTRINGEXACT, WPARAM(-1), lParam) : CB_ERR;
            // Null, empty and unmatched text all arrive here as CB_ERR and clear the selection.
            // The first two then count as success, while text that no item matches answers CB_ERR.
            SetCurSel(s, WPARAM(i));
            return i >= 0 || !text || !*text ? TRUE : CB_ERR;
        }
        case WM_GETTEXT: return GetText(s, wParam, lParam, false);
        case WM_GETTEXTLENGTH: return GetText(s, wParam, lParam, true);
        case CB_ADDSTRING: return ToList(s, LB_ADDSTRING, 0, lParam);
        case CB_INSERTSTRING: return ToList(s, LB_INSERTSTRING, wParam, lParam);
        case CB_DELETESTRING: {
            // Read before the deletion, because afterwards the list can no longer tell whether the
            // deleted item was the selected one.
            const LRESULT sel = ToList(s, LB_GETCURSEL);
            const LRESULT r = ToList(s, LB_DELETESTRING, wParam, 0);
            if (r >= 0 && sel == LRESULT(wParam) && !s.Dead) ShowSelectionInEdit(s);
            return r;
        }
        case CB_RESETCONTENT:
            ToList(s, LB_RESETCONTENT);
            if (s.Dead) return CB_OKAY;
            // Nothing is selected after a reset, so this also empties the edit window.
            ShowSelectionInEdit(s);
            return CB_OKAY;
        case CB_GETCOUNT: return ToList(s, LB_GETCOUNT);
        case CB_GETCURSEL: return ToList(s, LB_GETCURSEL);
        case CB_SETCURSEL: return SetCurSel(s, wParam);
        case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, wParam, lParam);
        case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, wParam, 0);
        case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, wParam, 0);
        case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, wParam, lParam);
        case CB_FINDSTRING: return ToList(s, LB_FINDSTRING, wParam, lParam);
        case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
        case CB_SELECTSTRING: {
            const LRESULT i = ToList(s, LB_FINDSTRING, wParam, lParam);
            // With no match, the selection and the edit's text stay as they were.
            if (i < 0 || s.Dead) return CB_ERR;
            return SetCurSel(s, WPARAM(i));
        }
        case CB_SHOWDROPDOWN:
            if (wParam)
                DropDown(s);
            else
                CloseUp(s, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return s.Dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return CB_ERR;
            GetWindowRect(hwnd, r);
            // Computed afresh from the items, so the answer is available with the list closed too.
            const RECT drop = DropRect(s);
            r->right = std::max(r->right, drop.right);
            r->bottom = std::max(r->bottom, drop.bottom);
            return TRUE;
        }
        case CB_SETITEMHEIGHT: {
            if (lParam <= 0 || lParam > kMaxItemHeight) return CB_ERR;
            // Index -1 means the field. It is accepted both at full pointer width and as a 32-bit
            // -1 widened with zeros, as a 64-bit caller may pass it.
            if (LONG_PTR(wParam) == -1 || WPARAM(wParam) == WPARAM(UINT(-1))) {
                // This height lasts until the next WM_SETFONT, which keeps it for an owner-drawn
                // box and measures anew for the others.
                s.FieldItemHeight = int(lParam);
                if (Kind(StyleOf(hwnd)) != CBS_SIMPLE) {
                    RECT r;
                    GetWindowRect(hwnd, &r);
                    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(s),
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                Layout(s);
                return CB_OKAY;
            }
            return ToList(s, LB_SETITEMHEIGHT, wParam, lParam);
        }
        case CB_GETITEMHEIGHT:
            if (LONG_PTR(wParam) == -1 || WPARAM(wParam) == WPARAM(UINT(-1))) return FieldItemHeight(s);
            return ToList(s, LB_GETITEMHEIGHT, wParam, 0);
        case CB_SETEXTENDEDUI: s.ExtendedUI = wParam != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return s.ExtendedUI ? TRUE : FALSE;
        case CB_GETTOPINDEX: return ToList(s, LB_GETTOPINDEX);
        case CB_SETTOPINDEX: return ToList(s, LB_SETTOPINDEX, wParam, 0) < 0 ? CB_ERR : CB_OKAY;
        case CB_INITSTORAGE: return ToList(s, LB_INITSTORAGE, wParam, lParam);
        case CB_SETDROPPEDWIDTH:
            if (LONG_PTR(wParam) < 0) return CB_ERR;
            // The cap keeps the value well within int. Control then runs on into the query, so the
            // caller gets the width in effect: asking for 50 on a box 120 wide answers 120.
            s.DroppedWidth = int(std::min<WPARAM>(wParam, 32767));
            [[fallthrough]];
        case CB_GETDROPPEDWIDTH: {
            RECT r;
            GetWindowRect(hwnd, &r);
            return std::max<LRESULT>(s.DroppedWidth, r.right - r.left);
        }
        case CB_SETMINVISIBLE:
            // Zero has to be refused, since DropRect uses this value as the upper bound of a clamp
            // that starts at 1.
            if (LONG_PTR(wParam) <= 0 || LONG_PTR(wParam) > kMaxMinVisible) return FALSE;
            s.MinVisible = int(wParam);
            return TRUE;
        case CB_GETMINVISIBLE: return s.MinVisible;
        case CB_GETCOMBOBOXINFO: return ComboInfo(s, lParam);
        case CB_LIMITTEXT:
            if (!s.Edit) return CB_ERR;
            SendMessageW(s.Edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL:
            if (!s.Edit) return CB_ERR;
            return SendMessageW(s.Edit, EM_GETSEL, wParam, lParam);
        case CB_SETEDITSEL:
            if (!s.Edit) return CB_ERR;
            // Start and end are packed as 16-bit words and must be widened with their sign: words
            // 0 and 0xFFFF become 0 and -1, which selects everything, where 65535 would be just a
            // position.
            SendMessageW(s.Edit, EM_SETSEL, WPARAM(LONG_PTR(short(LOWORD(lParam)))), LPARAM(short(HIWORD(lParam))));
            return TRUE;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vlx::platform::user
