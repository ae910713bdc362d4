// The gallery's page of the standard controls: an edit, a check box, a
// list box, a drop-down list combo box and a push button in a plain window.
// It prints where each control is ("control NAME left top right bottom",
// screen pixels), the height of the combo box's rows ("combo-row HEIGHT")
// and what the controls report: "edit TEXT", "check STATE", "list INDEX
// TEXT", "combo INDEX TEXT" (an item chosen), "button".

#include "platform/gdi/gdi_api.h"
#include "platform/user/control_defs.h"
#include "tools/gallery/gallery.h"

namespace vlx::gallery {

namespace {

// Builds a window with five standard controls and reports through Say how they are laid out and
// what the user does with them. BuildControlsPage registers the class, then has Add create the
// controls as children. The controls notify their parent with WM_COMMAND; ControlsProc passes that
// to SayCommand, which tells the controls apart by the ids given here. Nothing is remembered
// between messages: what a report says is read back from the control that sent it.
enum : int { kEdit = 1, kCheck = 2, kList = 3, kButton = 4, kCombo = 5 };

// The buffer has one unit more than the text for the terminating zero, and the second resize cuts
// it to the count really copied. For "abc" n is 3, the buffer holds 4 units and the result 3.
std::u16string TextOf(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::u16string text(size_t(n) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(hwnd, text.data(), n + 1)));
    return text;
}

void SayCommand(HWND page, WORD id, WORD code, HWND control) {
    switch (id) {
        case kEdit:
            if (code == EN_CHANGE) Say("edit %s", Utf8(TextOf(control)).c_str());
            break;
        case kCheck:
            if (code == BN_CLICKED) Say("check %d", int(SendMessageW(control, BM_GETCHECK, 0, 0)));
            break;
        case kList:
            if (code == LBN_SELCHANGE) {
                const int i = int(SendMessageW(control, LB_GETCURSEL, 0, 0));
                char16_t text[64] = {};
                // The text and its terminating zero must fit in 64 units, so longer items are not
                // fetched and print as an empty text after the index.
                if (SendMessageW(control, LB_GETTEXTLEN, WPARAM(i), 0) < 63)
                    SendMessageW(control, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                Say("list %d %s", i, Utf8(text).c_str());
            }
            break;
        case kCombo:
            if (code == CBN_SELENDOK) {
                const int i = int(SendMessageW(control, CB_GETCURSEL, 0, 0));
                char16_t text[64] = {};
                if (SendMessageW(control, CB_GETLBTEXTLEN, WPARAM(i), 0) < 63)
                    SendMessageW(control, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                Say("combo %d %s", i, Utf8(text).c_str());
            }
            break;
        case kButton:
            if (code == BN_CLICKED) {
                // Printed first, because destroying the page takes this button and the other
                // children with it.
                Say("button");
                DestroyWindow(page);
            }
            break;
        default: break;
    }
}

LRESULT ControlsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A control puts its window handle in lParam; menu and accelerator commands leave it zero and
    // go on to the default handling.
    if (msg == WM_COMMAND && lParam) {
        SayCommand(hwnd, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND Add(HWND page, LPCWSTR cls, LPCWSTR text, DWORD style, int id, RECT r, const char* name) {
    // The rectangle holds edges in the page's client area, while the call wants a size: {10, 10,
    // 250, 34} becomes 240 by 24 at (10, 10). For a child window the menu argument carries the
    // control's id, which comes back in the low word of WM_COMMAND.
    const HWND hwnd =
            CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, page, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    RECT screen;
    GetWindowRect(hwnd, &screen);
    Say("control %s %d %d %d %d", name, screen.left, screen.top, screen.right, screen.bottom);
    return hwnd;
}

}  // namespace

HWND BuildControlsPage() {
    WNDCLASSW wc;
    wc.lpfnWndProc = ControlsProc;
    wc.lpszClassName = u"VlxGalleryControls";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, so that index 0 is
    // not taken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    const HWND page =
            CreateWindowExW(0, u"VlxGalleryControls", u"vlxgallery controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                            100, 420, 320, nullptr, nullptr, nullptr, nullptr);
    if (!page) return nullptr;
    const HWND edit = Add(page, u"EDIT", u"", ES_AUTOHSCROLL, kEdit, RECT{10, 10, 250, 34}, "edit");
    Add(page, u"BUTTON", u"&Check me", BS_AUTOCHECKBOX, kCheck, RECT{10, 44, 250, 64}, "check");
    // Without LBS_NOTIFY the list box would not send LBN_SELCHANGE, and choices in it would go
    // unreported.
    const HWND list = Add(page, u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL, kList, RECT{10, 74, 250, 194}, "list");
    for (const char16_t* item : {u"Alpha", u"Bravo", u"Charlie", u"Delta"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Runs after the strings are added, since the rows must exist to have rectangles. The bound 4
    // has to match the number of items above.
    for (int i = 0; i < 4; ++i) {
        RECT r;
        SendMessageW(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        // The row comes in the list's client coordinates; mapping it to a null window gives screen
        // pixels. The count 2 treats the RECT as its two corner points.
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        Say("item %d %d %d %d %d", i, r.left, r.top, r.right, r.bottom);
    }
    Add(page, u"BUTTON", u"Close", BS_DEFPUSHBUTTON, kButton, RECT{270, 10, 370, 36}, "button");
    const HWND combo =
            Add(page, u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, kCombo, RECT{270, 50, 400, 200}, "combo");
    for (const char16_t* item : {u"Red", u"Green", u"Blue", u"Yellow"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Index 0 asks for a row of the drop-down list; -1 would ask for the selection field instead.
    Say("combo-row %d", int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0)));
    SetFocus(edit);
    return page;
}

}  // namespace vlx::gallery
