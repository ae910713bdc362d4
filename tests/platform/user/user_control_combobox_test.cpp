// The "ComboBox" class: its three styles driven by mouse and keys, the
// notifications in the order the framework relies on, the list and edit
// windows it talks to by messages, owner drawing, the classic look, and
// hostile input.

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserComboBox = ControlTest;
// F4 is the keyboard way to open the list of a focused box in the cases below; Alt+Down is the
// other.
constexpr int VK_F4 = 0x73;

// Items go in one by one, so on an unsorted box the indexes follow the argument order, while
// CBS_SORT places them by text. The results are dropped here: a refused item shows up later as a
// wrong count or index.
void Add(HWND combo, std::initializer_list<const char16_t*> items) {
    for (const char16_t* item : items) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// Holds up to 255 units and a terminator; longer text comes back cut. The test with the 10 Mi item
// therefore compares GetWindowTextLengthW instead of calling this.
std::u16string TextOf(HWND hwnd) {
    char16_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

// Returns a copy of the state at the time of the call, so window handles stay usable for the life
// of the box while rectangles hold until the layout changes. The check is an EXPECT because an
// ASSERT can't be used in a function that returns a value.
COMBOBOXINFO InfoOf(HWND combo) {
    COMBOBOXINFO info;
    EXPECT_TRUE(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)));
    return info;
}

// Client point of the middle of item i of the open list.
POINT ListItemPoint(HWND list, int i) {
    // The rectangle is in the list's own client coordinates, so the point must be used with the
    // list window and not with the combo box.
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Goes through the list window the box reports, because the open list is a window of its own. With
// a drop-down style the list has to be open already; the caller does that first.
void ClickListItem(HWND combo, int i) {
    const HWND list = InfoOf(combo).hwndList;
    const POINT p = ListItemPoint(list, i);
    ControlTest::ClickAt(list, p.x, p.y);
}

// Takes chords by name, such as "Alt+DOWN", and pumps the queue so that the keys have taken effect
// before the caller looks at the box.
void Press(std::string_view chord) {
    headless::Press(chord);
    headless::PumpUntilIdle();
}

TEST_F(UserComboBox, MessagesReachTheListAndTheEdit) {
    HWND combo = Make(u"COMBOBOX", u"start", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL, RECT{10, 10, 160, 200});
    const COMBOBOXINFO info = InfoOf(combo);
    // ASSERT rather than EXPECT: the rest of the test sends messages to these windows and would
    // mean nothing without them.
    ASSERT_TRUE(IsWindow(info.hwndItem));
    ASSERT_TRUE(IsWindow(info.hwndList));
    EXPECT_NE(info.hwndItem, combo);
    EXPECT_EQ(GetParent(info.hwndItem), combo);
    EXPECT_EQ(TextOf(info.hwndItem), u"start");
    // The box is as high as its field; the height asked for is the open list's.
    RECT r;
    GetWindowRect(combo, &r);
    // An index of -1 asks for the height of the field, not of a list item. The rectangle passed to
    // Make was 190 high, so this fails if that height is given to the closed box.
    EXPECT_EQ(r.bottom - r.top, SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0) + 6);

    // The sort ignores case: Apple is 0, banana 1 and pear 2. The indexes in the rest of this
    // block depend on that order; a sort by code unit would also put "Apple" first, but the search
    // for "BA" below would then miss.
    Add(combo, {u"pear", u"Apple", u"banana"});
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    char16_t text[32] = {};
    // The result is the length without the terminator, so five for "Apple".
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_EQ(std::u16string(text), u"Apple");
    // A start of -1 searches from the first item. CB_FINDSTRING matches a prefix in any case, so
    // "BA" finds banana at 1; the exact form needs the whole text, so "ban" finds nothing.
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"BA")), 1);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"ban")), CB_ERR);
    // Selecting by the prefix "pe" must put the full item text, "pear", in the field. This check
    // reads it through the combo box and the one after CB_SETCURSEL reads it through the edit
    // window, so both routes are covered.
    EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"pe")), 2);
    EXPECT_EQ(TextOf(combo), u"pear");
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(TextOf(info.hwndItem), u"Apple");
    // The set message packs start and end into the two halves of lParam, here 1 and 3, while the
    // get message writes them through two DWORD pointers.
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    DWORD a = 0, b = 0;
    SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 1, 77), CB_OKAY);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 77);
    // The result is the number of items left: three less one.
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 2);
    // Programs set texts without CBN_EDITCHANGE; nothing was said to the parent.
    EXPECT_EQ(Notes(), std::vector<TNote>{});
    // Clearing the items clears the field.
    EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(TextOf(combo), u"");

    // A second box with its own id, 2, in the style that has no edit window. It reports itself as
    // the item window.
    HWND list = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST, RECT{10, 60, 160, 200}, 2);
    EXPECT_EQ(InfoOf(list).hwndItem, list);  // no edit window
    // The text limit belongs to an edit window, so without one the message is refused instead of
    // being quietly accepted.
    EXPECT_EQ(SendMessageW(list, CB_LIMITTEXT, 5, 0), CB_ERR);
    Add(list, {u"one", u"two"});
    // Setting the text here is a lookup: "two" matches the item at index 1, which becomes the
    // selection and supplies the text read back below.
    EXPECT_TRUE(SetWindowTextW(list, u"two"));  // the text selects an item
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TextOf(list), u"two");
}

// The scroll bar styles are the list's: the field's client is the whole
// box, its button at the right edge.
TEST_F(UserComboBox, TheFieldTakesTheWholeWidthWhateverTheScrollBarStyles) {
    for (const DWORD kind : {DWORD(CBS_DROPDOWN), DWORD(CBS_DROPDOWNLIST)}) {
        // The box is just 42 pixels wide, so a scroll bar that took room from the field would
        // leave little of it. Both scroll bar styles are passed to show that neither reaches the
        // field.
        HWND combo = Make(u"COMBOBOX", u"12", kind | WS_VSCROLL | WS_HSCROLL, RECT{10, 10, 52, 200});
        RECT window{}, client{};
        GetWindowRect(combo, &window);
        GetClientRect(combo, &client);
        EXPECT_EQ(client.right, window.right - window.left);
        // The style bit must be gone from the box itself, since a window that keeps WS_VSCROLL
        // would reserve room for a bar of its own.
        EXPECT_EQ(GetWindowLongPtrW(combo, GWL_STYLE) & WS_VSCROLL, 0);
        // The drop-down button stands at the right edge.
        EXPECT_EQ(InfoOf(combo).rcButton.right, client.right - 2);
        DestroyWindow(combo);
    }
}

// Each case starts from the same state: alpha, beta, gamma, delta at 0 to 3, with beta selected.
// The input then runs against an empty log, and the final selection and the exact sequence of
// codes are compared. An input must leave the list closed, as the loop checks that too.
TEST_F(UserComboBox, InputTableOfTheStyles) {
    const struct {
        const char* Name;
        DWORD Style;
        std::function<void(HWND combo, HWND other)> Input;
        LRESULT Selection;
        std::vector<WORD> Codes;
    } cases[] = {
            {"drop-down list, mouse choice",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND) {
                 // In this style a click in the field itself opens the list; no aim at the button
                 // is needed. The click also brings the focus, hence CBN_SETFOCUS ahead of
                 // CBN_DROPDOWN.
                 ClickAt(c, 20, 8);
                 ClickListItem(c, 2);
             },
             2,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
            {"drop-down list, keyboard move then Esc",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND) {
                 // Down moves from 1 to 2 and reports CBN_SELCHANGE at once, before anything is
                 // accepted. Esc then puts back 1, the selection from when the list opened, and no
                 // second CBN_SELCHANGE tells the parent so.
                 SetFocus(c);
                 PressKey(VK_F4);
                 PressKey(VK_DOWN);
                 PressKey(VK_ESCAPE);
             },
             1,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}},
            {"drop-down list, keyboard move then a click elsewhere",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND other) {
                 SetFocus(c);
                 // Two moves, 1 to 2 to 3, give two CBN_SELCHANGE codes. The click outside cancels
                 // like Esc and restores 1. No CBN_KILLFOCUS is expected: the click closes the
                 // list without moving the focus to the button.
                 Press("Alt+DOWN");
                 PressKey(VK_DOWN);
                 PressKey(VK_DOWN);
                 ClickAt(other, 5, 5);
             },
             1,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}},
            {"drop-down list, keyboard move then Enter",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND) {
                 // End jumps from 1 to the last item, 3, in one step and so with one
                 // CBN_SELCHANGE. Enter accepts, so the move is kept.
                 SetFocus(c);
                 PressKey(VK_F4);
                 PressKey(VK_END);
                 PressKey(VK_RETURN);
             },
             3,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
            {"drop-down list, the focus lost while open",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND other) {
                 // Losing the focus cancels the open list. The closing codes must come before
                 // CBN_KILLFOCUS, so the parent hears the end of the drop-down while the box still
                 // counts as focused.
                 SetFocus(c);
                 PressKey(VK_F4);
                 SetFocus(other);
                 headless::PumpUntilIdle();
             },
             1,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}},
            {"drop-down list, arrows and type-ahead on the closed box",
             CBS_DROPDOWNLIST,
             [](HWND c, HWND) {
                 // Down moves 1 to 2, then "d" finds delta at 3. On a closed box CBN_SELENDOK
                 // comes before CBN_SELCHANGE, the reverse of the order with an open list; code
                 // that handles both paths alike would break one of them.
                 SetFocus(c);
                 PressKey(VK_DOWN);
                 headless::Type(u"d");
                 headless::PumpUntilIdle();
             },
             3,
             {CBN_SETFOCUS, CBN_SELENDOK, CBN_SELCHANGE, CBN_SELENDOK, CBN_SELCHANGE}},
            {"drop-down, typing and a mouse choice",
             CBS_DROPDOWN,
             [](HWND c, HWND) {
                 // Typing reports CBN_EDITUPDATE before CBN_EDITCHANGE. The click aims at the
                 // middle of the button, because in this style the rest of the field is the edit
                 // window. Choosing item 0 must replace what was typed, which the text check after
                 // the input confirms.
                 SetFocus(c);
                 headless::Type(u"x");
                 headless::PumpUntilIdle();
                 const RECT b = InfoOf(c).rcButton;
                 ClickAt(c, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                 ClickListItem(c, 0);
             },
             0,
             {CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
            {"drop-down, Alt+Down, a key move and Enter in the edit",
             CBS_DROPDOWN,
             [](HWND c, HWND) {
                 // The focus is in the edit window here, yet Up and Enter must drive the open
                 // list: 1 goes to 0 and is accepted. No edit code is expected, since the text
                 // changes by a choice and not by typing.
                 SetFocus(c);
                 Press("Alt+DOWN");
                 PressKey(VK_UP);
                 PressKey(VK_RETURN);
             },
             0,
             {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
            {"simple, a click in the list",
             CBS_SIMPLE,
             [](HWND c, HWND) {
                 // A simple box shows its list permanently, so the item can be clicked without
                 // opening anything, and there are no drop-down, accept or close codes to report.
                 const HWND list = InfoOf(c).hwndList;
                 const POINT p = ListItemPoint(list, 2);
                 ClickAt(list, p.x, p.y);
             },
             2,
             {CBN_SETFOCUS, CBN_SELCHANGE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND combo = Make(u"COMBOBOX", u"", c.Style | WS_VSCROLL, RECT{10, 10, 160, 150}, 7);
        HWND other = Make(u"BUTTON", u"other", BS_PUSHBUTTON, RECT{200, 10, 280, 40}, 8);
        Add(combo, {u"alpha", u"beta", u"gamma", u"delta"});
        // Selected by message and then pumped before the log is cleared, so that nothing from
        // creation or from this setup is counted among the codes of the case.
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        headless::PumpUntilIdle();
        WindowLog().Clear();
        c.Input(combo, other);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.Selection);
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        std::vector<WORD> codes;
        // The log also holds the notifications of the button, id 8; only those of the box, id 7,
        // are compared.
        for (const TNote& n : Notes())
            if (n.Id == 7) codes.push_back(n.Code);
        EXPECT_EQ(codes, c.Codes);
        // For the drop-down styles the field must show the chosen item's text, whichever way the
        // choice was made or undone.
        if (c.Selection >= 0 && c.Style != CBS_SIMPLE) {
            char16_t item[32] = {};
            SendMessageW(combo, CB_GETLBTEXT, WPARAM(c.Selection), reinterpret_cast<LPARAM>(item));
            EXPECT_EQ(TextOf(combo), std::u16string(item));
        }
        // Both windows go before the next case, which creates new ones with the same ids in the
        // same place.
        DestroyWindow(combo);
        DestroyWindow(other);
        headless::PumpUntilIdle();
    }
}

TEST_F(UserComboBox, TheOpenListShowsUpToTheVisibleCountAndIsNeverNarrower) {
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 10, 160, 150});
    Add(combo, {u"a", u"b", u"c"});
    const HWND list = InfoOf(combo).hwndList;
    // Index 0 asks for the height of a list row; the field's height, asked for with -1, may
    // differ.
    const LRESULT rowHeight = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    headless::PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(list));
    RECT r, box;
    GetClientRect(list, &r);
    GetWindowRect(combo, &box);
    // Three items give exactly three rows. The 140 pixels of height passed to Make are not filled
    // with empty space.
    EXPECT_EQ(r.bottom, 3 * rowHeight);
    RECT outer;
    GetWindowRect(list, &outer);
    // The list hangs directly below the box, left edges aligned, and is by default just as wide.
    EXPECT_EQ(outer.left, box.left);
    EXPECT_EQ(outer.top, box.bottom);
    EXPECT_EQ(outer.right - outer.left, box.right - box.left);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(list));

    // Now 43 items. The list is closed while they are added and while the width is set, so the
    // next opening has to work out its size afresh.
    for (int i = 0; i < 40; ++i) Add(combo, {u"more"});
    EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 300, 0), 300);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    GetClientRect(list, &r);
    GetWindowRect(list, &outer);
    // With 43 items the height stops at 30 rows, the count used until a program sets another; the
    // rest is reached by scrolling.
    EXPECT_EQ(r.bottom, 30 * rowHeight);
    EXPECT_EQ(outer.right - outer.left, 300);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Five lowers the number of rows shown. Zero is refused and must leave the five in place,
    // which the next opening proves: five rows although there are still 43 items.
    EXPECT_TRUE(SendMessageW(combo, CB_SETMINVISIBLE, 5, 0));
    EXPECT_FALSE(SendMessageW(combo, CB_SETMINVISIBLE, 0, 0));
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    GetClientRect(list, &r);
    EXPECT_EQ(r.bottom, 5 * rowHeight);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

// These are globals because a window procedure is a plain function and can't capture anything from
// the test.
WNDPROC gOldListProc = nullptr;
std::vector<UINT> gListSeen;
// Records the message before passing it on, so messages sent from inside the old procedure come
// later in the log. gOldListProc must hold the list's previous procedure by the time the first
// message is forwarded.
LRESULT ListSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    gListSeen.push_back(msg);
    return CallWindowProcW(gOldListProc, hwnd, msg, wParam, lParam);
}

// Programs replace the list's window procedure and expect to see the work of the box pass through
// it. The box must therefore reach its list by sending messages; a direct call into the list's
// code would give the right selection but fail here.
TEST_F(UserComboBox, ASubclassedListSeesTheFindOfTypeAhead) {
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 10, 160, 150});
    Add(combo, {u"alpha", u"beta", u"gamma"});
    const HWND list = InfoOf(combo).hwndList;
    gListSeen.clear();
    gOldListProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListSpy)));
    SetFocus(combo);
    PressKey(VK_F4);
    headless::Type(u"g");
    headless::PumpUntilIdle();
    PressKey(VK_RETURN);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // Opening sends WM_SHOWWINDOW, and the typed "g" has to arrive as WM_CHAR and lead to
    // LB_FINDSTRING. Presence is checked, not order or number, so other messages may come in
    // between.
    for (UINT m : {UINT(WM_CHAR), UINT(LB_FINDSTRING), UINT(LB_GETCURSEL), UINT(WM_SHOWWINDOW)})
        EXPECT_NE(std::find(gListSeen.begin(), gListSeen.end(), m), gListSeen.end()) << std::hex << m;
    // Puts the old procedure back, so the messages of the list's destruction no longer run through
    // the spy.
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOldListProc));
}

TEST_F(UserComboBox, OwnerDrawnItemsAreAskedOfTheParentAsComboItems) {
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<COMPAREITEMSTRUCT> compared;
    // Installed before the box is made, because the field's height is asked for during creation.
    // The request is copied before the answer is written into it, so the list holds what the
    // control sent.
    WindowLog().Handlers[{Parent, WM_MEASUREITEM}] = [&](HWND, WPARAM, LPARAM l) -> LRESULT {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        measured.push_back(*mis);
        // An item id of -1 stands for the field, which gets 20. The items get a million, which the
        // control has to cut to 255, as checked further down.
        mis->itemHeight = mis->itemID == UINT(-1) ? 20 : 1000000;  // absurd item heights are bounded
        return TRUE;
    };
    WindowLog().Handlers[{Parent, WM_DRAWITEM}] = [&](HWND, WPARAM, LPARAM l) -> LRESULT {
        drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    };
    WindowLog().Handlers[{Parent, WM_COMPAREITEM}] = [&](HWND, WPARAM, LPARAM l) -> LRESULT {
        const auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        compared.push_back(*cis);
        // The items carry no strings, so the sort depends on this answer alone: negative, zero or
        // positive as the first item belongs before, with or after the second.
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    };
    // Owner drawn without CBS_HASSTRINGS: the lParam of CB_ADDSTRING is then the item's data
    // itself and not a pointer to text.
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_SORT | WS_VSCROLL,
                      RECT{10, 10, 160, 150}, 9);
    // Stops here if nothing was measured, since front() on an empty vector is undefined.
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured.front().CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(measured.front().CtlID, 9u);
    EXPECT_EQ(measured.front().itemID, UINT(-1));
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0), 20);
    // Added as 30, 10, 20 and sorted by the handler's answers into 10, 20, 30, so index 0 holds 10
    // and index 2 holds 30.
    for (LPARAM data : {30, 10, 20}) SendMessageW(combo, CB_ADDSTRING, 0, data);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 10);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 30);
    ASSERT_FALSE(compared.empty());
    EXPECT_EQ(compared.front().CtlType, UINT(ODT_COMBOBOX));
    // The comparison must name the combo box, not the list window inside it, because the parent
    // knows nothing of that list.
    EXPECT_EQ(compared.front().hwndItem, combo);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 255);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // Drops earlier drawing, so that what follows comes from repainting the closed box: its field,
    // showing item 1 with data 20. ODS_COMBOBOXEDIT tells the parent it is drawing the field and
    // not a row of the list.
    drawn.clear();
    InvalidateRect(combo, nullptr, TRUE);
    headless::PumpUntilIdle();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(drawn.back().hwndItem, combo);
    EXPECT_EQ(drawn.back().itemID, 1u);
    EXPECT_EQ(drawn.back().itemData, 20u);
    EXPECT_TRUE(drawn.back().itemState & ODS_COMBOBOXEDIT);
}

TEST_F(UserComboBox, ClassicLook) {
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 10, 160, 150});
    Add(combo, {u"alpha", u"beta"});
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Taken once and used to the end of the test; this works because the size of the box doesn't
    // change.
    const COMBOBOXINFO info = InfoOf(combo);
    // The sunken edge, the white field and the raised drop button.
    EXPECT_EQ(Pixel(combo, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(combo, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(combo, 2, 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Pixel(combo, info.rcButton.left, info.rcButton.top), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(combo, info.rcButton.left + 2, info.rcButton.top + 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Pixel(combo, info.rcButton.right - 1, info.rcButton.bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
    // Focused: the item shows selected, its focus rectangle hidden until a key is used.
    SetFocus(combo);
    EXPECT_EQ(Pixel(combo, info.rcItem.left, info.rcItem.top), GetSysColor(COLOR_HIGHLIGHT));
    // Down and up end on the same item, so the sole lasting difference is that a key was used. The
    // focus rectangle now covers the corner pixel, which is why it no longer has the plain
    // highlight colour.
    PressKey(VK_DOWN);
    PressKey(VK_UP);
    EXPECT_NE(Pixel(combo, info.rcItem.left, info.rcItem.top), GetSysColor(COLOR_HIGHLIGHT));
    // Pressed while the mouse holds it; grey when disabled.
    const POINT button = OnScreen(combo, info.rcButton.left + 3, info.rcButton.top + 3);
    // Press and release are sent apart so that the state in between can be seen. The list opens on
    // the press, and the release over the button must raise it again without closing the list.
    headless::MouseMove(button.x, button.y);
    headless::MouseDown();
    EXPECT_EQ(Pixel(combo, info.rcButton.left, info.rcButton.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    headless::MouseUp();
    EXPECT_EQ(Pixel(combo, info.rcButton.left, info.rcButton.top), GetSysColor(COLOR_3DLIGHT));
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The list is closed first, so that the disabled look is tested on a box at rest.
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EnableWindow(combo, FALSE);
    // The same pixel was COLOR_WINDOW while the box was enabled.
    EXPECT_EQ(Pixel(combo, 2, 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(UserComboBox, HostileInput) {
    HWND combo = Make(u"COMBOBOX", u"", CBS_DROPDOWN | WS_VSCROLL, RECT{10, 10, 160, 150});
    // 10,485,760 units, or 20 MiB. The length must survive both being stored as an item and, on
    // CB_SETCURSEL, being copied to the edit window, so no default text limit may cut it.
    const std::u16string huge(10u << 20, u'x');
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(huge.c_str())), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), LRESULT(huge.size()));
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetWindowTextLengthW(combo), int(huge.size()));
    // One item exists, so 5 is past the end. The low 32 bits of 1 << 40 are zero, so an index
    // narrowed to int would pass as item 0. -2 is used because -1 has a meaning of its own for
    // CB_INSERTSTRING: append.
    for (WPARAM bad : {WPARAM(-2), WPARAM(5), WPARAM(1) << 40}) {
        char16_t buffer[8];
        // Eight units are far too few for item 0, so a bad index taken for 0 would also write
        // beyond the buffer.
        EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, bad, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, bad, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, bad, 1), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, bad, reinterpret_cast<LPARAM>(u"x")), CB_ERR);
    }
    // The error result has a side effect: item 0 was selected, and an index out of range leaves
    // nothing selected.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, WPARAM(-5), 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Heights set by a program are refused when out of range, for rows and field alike, whereas a
    // height measured by the parent is cut to the bound.
    for (LPARAM h : {LPARAM(0), LPARAM(-3), LPARAM(1000000)}) {
        EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, h), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, WPARAM(-1), h), CB_ERR);
    }
    EXPECT_EQ(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, 0), FALSE);
    COMBOBOXINFO small;
    // A size smaller than the structure must be refused before anything is written to it.
    small.cbSize = 8;
    EXPECT_EQ(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&small)), FALSE);
    EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, WPARAM(-1), 0), CB_ERR);

    // A combo box destroyed by its parent while it opens, and while it closes.
    for (WORD code : {CBN_DROPDOWN, CBN_SELENDOK}) {
        // The parent destroys the box from within the box's own notification. With CBN_DROPDOWN
        // that happens during F4, and Enter then finds no box; with CBN_SELENDOK it happens during
        // Enter. After each notification the control has to check that it still exists before it
        // touches its state.
        HWND doomed = Make(u"COMBOBOX", u"", CBS_DROPDOWNLIST, RECT{10, 50, 160, 150}, 3);
        Add(doomed, {u"a", u"b"});
        WindowLog().Handlers[{Parent, WM_COMMAND}] = [doomed, code](HWND, WPARAM w, LPARAM) -> LRESULT {
            // IsWindow keeps a code sent during or after the destruction from destroying the box a
            // second time.
            if (HIWORD(w) == code && IsWindow(doomed)) DestroyWindow(doomed);
            return 0;
        };
        SetFocus(doomed);
        PressKey(VK_F4);
        PressKey(VK_RETURN);
        EXPECT_FALSE(IsWindow(doomed));
        // Removed each round, since the handler is bound to this round's window and code.
        WindowLog().Handlers.erase({Parent, WM_COMMAND});
    }
}

}  // namespace
}  // namespace vlx::testing
