// The "ListBox" class: sorting, selection by mouse and keys in single,
// multiple and extended modes, type-ahead, owner-drawn and virtual lists,
// and indexes out of range.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/locale/collation.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserListBox = ControlTest;

// Drives list box windows with messages and simulated input on the headless platform, then
// compares item text, selection and parent notifications with what is expected. Add fills a list,
// TextAt and Selected read it back, and ItemPoint and ClickItem turn an item index into a mouse
// click on that item. Tests that count notifications clear WindowLog() after filling the list, so
// that only the input under test is seen. Tests that answer the parent's messages install lambdas
// in WindowLog().Handlers and clear them before finishing, because some of them hold references to
// locals of the test.
void Add(HWND list, std::initializer_list<const char16_t*> items) {
    for (const char16_t* item : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// Asks for the length first and then fetches the text. A refused index comes back as "<err>", so a
// wrong index shows up as a readable mismatch instead of a negative length turned into a huge
// buffer size.
std::u16string TextAt(HWND list, int i) {
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return u"<err>";
    // LB_GETTEXTLEN leaves out the terminator but LB_GETTEXT writes it: "pear" answers 4 and needs
    // 5 characters, and the resize below drops the extra one.
    std::u16string text(size_t(n) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(n));
    return text;
}

// Reads at most 64 indexes, so it suits only the short lists here. A single-selection list refuses
// LB_GETSELITEMS, which is why the mode table reads those lists with LB_GETCURSEL instead.
std::vector<int> Selected(HWND list) {
    std::vector<int> items(64);
    const LRESULT n = SendMessageW(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    // LB_ERR is -1; without the clamp to 0 the cast to size_t would ask for an enormous vector. A
    // refusal therefore reads as an empty selection.
    items.resize(size_t(std::max<LRESULT>(n, 0)));
    return items;
}

// The client point in the middle of item i.
POINT ItemPoint(HWND list, int i) {
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Holds the given keys down around the whole click, so the control sees them pressed when the
// button goes down, and releases them afterwards so that they do not leak into the next input.
void ClickItem(HWND list, int i, std::initializer_list<int> held = {}) {
    for (int k : held) headless::Key(k, true);
    // A second passes before the click so that it cannot pair with an earlier one on the same spot
    // and arrive as a double click.
    headless::AdvanceTime(1000);
    const POINT p = ItemPoint(list, i);
    ControlTest::ClickAt(list, p.x, p.y);
    for (int k : held) headless::Key(k, false);
    headless::PumpUntilIdle();
}

TEST_F(UserListBox, SortedListKeepsItsOrderAndFindsByPrefix) {
    HWND list = Make(u"LISTBOX", u"", LBS_SORT | LBS_NOTIFY | WS_VSCROLL, RECT{10, 10, 150, 200});
    Add(list, {u"pear", u"Apple", u"banana", u"apricot"});
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(TextAt(list, 0), u"Apple");
    EXPECT_EQ(TextAt(list, 1), u"apricot");
    EXPECT_EQ(TextAt(list, 3), u"pear");
    // The search begins after the index in wParam, so -1 starts at the top and finds "Apple" at 0.
    // The next line starts after 0 and finds "apricot" at 1 with the same prefix.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"AP")), 0);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(u"ap")), 1);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"BANANA")), 2);
    // The exact search needs the whole string, so the prefix that LB_FINDSTRING would accept finds
    // nothing here.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"ban")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"pe")), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"zzz")), 1);  // inserts stay put
    // The selection follows its item, not its index: "pear" was at 3 and the insertion at 1 pushes
    // it to 4.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 4);
    // The answer is the number of items left, 5 - 1 = 4, and the selected "pear" slides back to 3.
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 1, 0), 4);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
}

// The list orders by sort keys: the same order as inserting each string
// after the last one that the locale's case-insensitive comparison does
// not put after it.
TEST_F(UserListBox, SortedListOrdersAsTheLocaleComparesWhateverTheStrings) {
    // The set mixes ties such as "beta", "Beta" and "BETA", accents, digits, hyphens, apostrophes,
    // spaces and two empty strings. The final comparison is by exact text, so strings that compare
    // equal must also keep the order in which they were added.
    const std::vector<std::u16string> strings = {u"beta",
                                                 u"Beta",
                                                 u"BETA",
                                                 u"b\u00e9ta",
                                                 u"B\u00e9ta",
                                                 u"",
                                                 u"item 10",
                                                 u"item 9",
                                                 u"item 1",
                                                 u"Item 2",
                                                 u"co-op",
                                                 u"coop",
                                                 u"co'op",
                                                 u"Coop",
                                                 u"\u00c5se",
                                                 u"ase",
                                                 u"Zebra",
                                                 u"zebra",
                                                 u"10",
                                                 u"9",
                                                 u"",
                                                 u"\u00e6",
                                                 u"ae",
                                                 u"stra\u00dfe",
                                                 u"strasse",
                                                 u"\u0391\u03b2",
                                                 u"\u03b1\u03b2",
                                                 u"a",
                                                 u"A",
                                                 u" a",
                                                 u"a b",
                                                 u"ab"};
    std::vector<std::u16string> expected;
    for (const std::u16string& s : strings) {
        // Walks back from the end past strings that sort after s and stops at the first that does
        // not. Equality stops it too: with "beta" already in place, "Beta" goes right behind it,
        // as a stable insertion should.
        auto at = expected.end();
        while (at != expected.begin()) {
            const auto& before = *(at - 1);
            if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, before.data(), int(before.size()), s.data(),
                               int(s.size())) != CSTR_GREATER_THAN)
                break;
            --at;
        }
        expected.insert(at, s);
    }
    HWND list = Make(u"LISTBOX", u"", LBS_SORT, RECT{10, 10, 150, 200});
    for (const std::u16string& s : strings)
        ASSERT_GE(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str())), 0);
    std::vector<std::u16string> got;
    for (int i = 0; i < int(strings.size()); ++i) got.push_back(TextAt(list, i));
    EXPECT_EQ(got, expected);
}

// Thousands of strings fill many blocks of the list; many share their
// first sixteen characters, so the first bytes of their keys tie and the
// whole keys decide. Emptied, the list sorts again from nothing.
TEST_F(UserListBox, ALongSortedListKeepsTheLocaleOrderAcrossItsBlocks) {
    std::vector<std::u16string> strings;
    // A fixed seed and wrapping unsigned arithmetic give the same 3000 strings on each run, so a
    // failure can be repeated.
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        std::u16string s = (seed >> 8) % 2 ? u"Shared beginning" : u"";
        // Three letters, about a third of them capitals, end the string. Strings that differ only
        // in case or not at all can turn up, which puts the order of ties to the test.
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245 + 12345;
            s.push_back(char16_t((seed >> 16) % 3 == 0 ? u'A' + (seed >> 20) % 26 : u'a' + (seed >> 20) % 26));
        }
        strings.push_back(s);
    }
    std::vector<std::u16string> expected = strings;
    // The sort has to be stable: the list puts an equal string after those already there, so ties
    // must stay in the order they were generated.
    std::stable_sort(expected.begin(), expected.end(), [](const std::u16string& a, const std::u16string& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(), int(b.size())) ==
               CSTR_LESS_THAN;
    });
    HWND list = Make(u"LISTBOX", u"", LBS_SORT, RECT{10, 10, 150, 200});
    for (int round = 0; round < 2; ++round) {
        // With redrawing off, the list need not repaint while thousands of strings go in.
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        for (const std::u16string& s : strings)
            ASSERT_GE(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str())), 0);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        std::vector<std::u16string> got;
        for (int i = 0; i < int(strings.size()); ++i) got.push_back(TextAt(list, i));
        EXPECT_EQ(got, expected) << "round " << round;
        // Deletes from the end, so the indexes still to be visited do not shift. Removing items
        // one by one, not with LB_RESETCONTENT, makes the second round start from a list emptied
        // by single deletions.
        for (int i = int(strings.size()) - 1; i >= 0; --i) SendMessageW(list, LB_DELETESTRING, WPARAM(i), 0);
        ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    }
    // An item put at a place of its own still has its key for the next ones.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zz")), 0);
    Add(list, {u"b", u"a"});
    EXPECT_EQ(TextAt(list, 0), u"a");
    EXPECT_EQ(TextAt(list, 1), u"b");
    EXPECT_EQ(TextAt(list, 2), u"zz");
}

// Runs each row on a new list of five items: the input is played, the notification codes are
// compared in order, and then the selection is compared.
TEST_F(UserListBox, InputTableOfTheSelectionModes) {
    const struct {
        const char* Name;
        // Zero stands for a single-selection list and also decides below which message reads the
        // selection.
        DWORD Style;
        std::function<void(HWND)> Input;
        // Ascending indexes. A single-selection row needs exactly one entry, because only front()
        // is compared.
        std::vector<int> Selection;
        // The full sequence, which begins with LBN_SETFOCUS because the input is what first gives
        // the list the focus.
        std::vector<WORD> Codes;
    } cases[] = {
            {"single click", 0, [](HWND l) { ClickItem(l, 2); }, {2}, {LBN_SETFOCUS, LBN_SELCHANGE}},
            {"single down key",
             0,
             [](HWND l) {
                 ClickItem(l, 1);
                 PressKey(VK_DOWN);
             },
             {2},
             {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE}},
            {"extended shift click",
             LBS_EXTENDEDSEL,
             [](HWND l) {
                 ClickItem(l, 1);
                 // The plain click on 1 sets the anchor and the Shift click extends from it, so 1
                 // to 3 are selected.
                 ClickItem(l, 3, {VK_SHIFT});
             },
             {1, 2, 3},
             {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE}},
            {"extended ctrl click",
             LBS_EXTENDEDSEL,
             [](HWND l) {
                 ClickItem(l, 0);
                 ClickItem(l, 4, {VK_CONTROL});
                 // Ctrl toggles one item and leaves the others alone: 0 and 4 were selected, and
                 // this click takes 0 out again, leaving 4.
                 ClickItem(l, 0, {VK_CONTROL});
             },
             {4},
             {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
            {"extended shift down",
             LBS_EXTENDEDSEL,
             [](HWND l) {
                 ClickItem(l, 2);
                 headless::Key(VK_SHIFT, true);
                 PressKey(VK_DOWN);
                 PressKey(VK_DOWN);
                 // Released here because the key state is shared by the rows; a Shift left down
                 // would turn later clicks into range selections.
                 headless::Key(VK_SHIFT, false);
             },
             {2, 3, 4},
             {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
            {"multiple clicks toggle",
             LBS_MULTIPLESEL,
             [](HWND l) {
                 ClickItem(l, 1);
                 ClickItem(l, 3);
                 ClickItem(l, 1);
             },
             {3},
             {LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
            {"multiple space",
             LBS_MULTIPLESEL,
             [](HWND l) {
                 SetFocus(l);
                 // In this mode the arrow moves only the caret, from 0 to 1, and Space toggles the
                 // item under it. That is why the row expects one LBN_SELCHANGE for two keys.
                 PressKey(VK_DOWN);
                 PressKey(VK_SPACE);
             },
             {1},
             {LBN_SETFOCUS, LBN_SELCHANGE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND list = Make(u"LISTBOX", u"", LBS_NOTIFY | c.Style, RECT{10, 10, 150, 200}, 8);
        Add(list, {u"a", u"b", u"c", u"d", u"e"});
        // Drops what creating and filling the list has logged, so the codes come from the input
        // alone.
        WindowLog().Clear();
        c.Input(list);
        std::vector<WORD> codes;
        for (const TNote& n : Notes()) codes.push_back(n.Code);
        EXPECT_EQ(codes, c.Codes);
        if (c.Style)
            EXPECT_EQ(Selected(list), c.Selection);
        else
            EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.Selection.front());
        // The focus leaves the list only after the codes have been compared, so losing it adds
        // nothing to the expected sequence.
        SetFocus(Parent);
        DestroyWindow(list);
    }
}

TEST_F(UserListBox, DragSelectsARangeAndDoubleClickNotifies) {
    HWND list = Make(u"LISTBOX", u"", LBS_NOTIFY | LBS_EXTENDEDSEL, RECT{10, 10, 150, 200}, 8);
    Add(list, {u"a", u"b", u"c", u"d", u"e"});
    // The mouse calls take screen coordinates while ItemPoint answers in client ones, hence the
    // conversion.
    const POINT from = OnScreen(list, ItemPoint(list, 1).x, ItemPoint(list, 1).y);
    const POINT to = OnScreen(list, ItemPoint(list, 3).x, ItemPoint(list, 3).y);
    headless::MouseMove(from.x, from.y);
    headless::MouseDown();
    // Moving with the button down extends the range from the pressed item, 1, to the one under the
    // pointer, 3, with no Shift key involved.
    headless::MouseMove(to.x, to.y);
    headless::MouseUp();
    headless::PumpUntilIdle();
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
    SetDoubleClickTime(500);
    WindowLog().Clear();
    headless::AdvanceTime(1000);
    // ClickAt is used directly because ClickItem moves the clock on by 1000 ms, past the 500 ms
    // set above, and the two clicks would never join into a double click.
    ClickAt(list, ItemPoint(list, 4).x, ItemPoint(list, 4).y);
    ClickAt(list, ItemPoint(list, 4).x, ItemPoint(list, 4).y);
    const auto notes = Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().Code, LBN_DBLCLK);
}

TEST_F(UserListBox, TypeAheadFindsThroughItsOwnFindString) {
    HWND list = Make(u"LISTBOX", u"", LBS_SORT, RECT{10, 10, 150, 200});
    Add(list, {u"cherry", u"carrot", u"cabbage", u"date", u"celery"});
    SetFocus(list);
    // A long pause ends any prefix typed so far, so the next letter starts a new search.
    headless::AdvanceTime(2000);
    ASSERT_TRUE(headless::Type(u"ce"));
    EXPECT_EQ(TextAt(list, int(SendMessageW(list, LB_GETCURSEL, 0, 0))), u"celery");
    headless::AdvanceTime(2000);
    // Had the pause not cleared the prefix, the list would be looking for "ced", which matches
    // nothing.
    ASSERT_TRUE(headless::Type(u"d"));
    EXPECT_EQ(TextAt(list, int(SendMessageW(list, LB_GETCURSEL, 0, 0))), u"date");
    headless::AdvanceTime(2000);
    ASSERT_TRUE(headless::Type(u"c"));
    // No time passes on the clock between the two calls, so the letters join into "ch" and pass
    // over "cabbage", "carrot" and "celery".
    ASSERT_TRUE(headless::Type(u"h"));
    EXPECT_EQ(TextAt(list, int(SendMessageW(list, LB_GETCURSEL, 0, 0))), u"cherry");
}

TEST_F(UserListBox, VirtualListOfAMillionItems) {
    HWND list = Make(u"LISTBOX", u"", LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL | WS_VSCROLL,
                     RECT{10, 10, 150, 200});
    int drawn = 0, lastDrawn = -1;
    // The list has no data of its own and asks the parent to paint; counting these requests shows
    // how many items it really touches.
    WindowLog().Handlers[{Parent, WM_DRAWITEM}] = [&](HWND, WPARAM, LPARAM l) {
        ++drawn;
        lastDrawn = int(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemID);
        return LRESULT(TRUE);
    };
    EXPECT_EQ(SendMessageW(list, LB_SETCOUNT, 1000000, 0), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1000000);
    SetFocus(list);
    headless::PumpUntilIdle();
    // Forgets the first painting, so the limits below apply to the End key alone.
    drawn = 0;
    PressKey(VK_END);
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 999999);
    EXPECT_GT(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 999000);
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 100);  // only the items that show
    EXPECT_EQ(lastDrawn, 999999);
    EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGEEX, 10, 999990), LB_OKAY);
    // Both ends of the range count: 999990 - 10 + 1 = 999981, plus item 999999, which lies outside
    // it.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 999981 + 1);     // and the item End chose
    EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGEEX, 500, 20), LB_OKAY);  // backwards: deselects
    // The range 500 down to 20 holds 481 items, all selected before, so 999982 - 481 = 999501 stay
    // selected.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 999982 - 481);
    EXPECT_EQ(SendMessageW(list, LB_SETCOUNT, 0x7FFFFFFF, 0), LB_ERR);
    // The largest count the list takes. Its last index is one less, 0x7FFFFFFD, which the caret
    // reaches below.
    EXPECT_EQ(SendMessageW(list, LB_SETCOUNT, 0x7FFFFFFE, 0), LB_OKAY);
    PressKey(VK_END);
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 0x7FFFFFFD);
    // A list with LBS_NODATA stores no items, so its length changes only through LB_SETCOUNT.
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    WindowLog().Handlers.clear();
}

TEST_F(UserListBox, OwnerDrawnVariableSortedAsksTheParent) {
    std::vector<UINT> measured;
    WindowLog().Handlers[{Parent, WM_MEASUREITEM}] = [&](HWND, WPARAM, LPARAM l) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        // Picked by item data modulo 4: 4 asks for 0, 5 for -5, 6 for 1000000 and 7 for 30. The
        // list must bring all of them into 1 to 255.
        const LONG_PTR wanted[] = {0, -5, 1000000, 30};
        mis->itemHeight = UINT(wanted[mis->itemData % 4]);
        measured.push_back(mis->itemID);
        return LRESULT(TRUE);
    };
    WindowLog().Handlers[{Parent, WM_COMPAREITEM}] = [](HWND, WPARAM, LPARAM l) {
        const auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        // Compares instead of subtracting, because the data fields are unsigned and a difference
        // such as 4 - 7 would wrap to a large value.
        return LRESULT(cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0);
    };
    HWND list = Make(u"LISTBOX", u"", LBS_OWNERDRAWVARIABLE | LBS_SORT, RECT{10, 10, 150, 200}, 0x5678);
    // Without LBS_HASSTRINGS the lParam is the item data itself, not a pointer to text. Adding
    // already asks the parent to measure and compare, so both handlers must be in place by now.
    for (LPARAM data : {7, 4, 5, 6}) SendMessageW(list, LB_ADDSTRING, 0, data);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 4);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 3, 0), 7);
    EXPECT_FALSE(WindowLog().Of(Parent, {WM_COMPAREITEM}).empty());
    EXPECT_EQ(measured.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const LRESULT h = SendMessageW(list, LB_GETITEMHEIGHT, WPARAM(i), 0);
        EXPECT_GE(h, 1);
        EXPECT_LE(h, 255);
    }
    // A height set by message is refused when out of range, unlike the parent's WM_MEASUREITEM
    // answers, which are brought into range.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, -3), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, 1000000), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, 40), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 40);
    // Deleting an owner-drawn item tells the parent.
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    const auto deleted = WindowLog().Of(Parent, {WM_DELETEITEM});
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].WParam, WPARAM(0x5678));
    WindowLog().Handlers.clear();
}

TEST_F(UserListBox, IndexesOutOfRangeAnswerLbErr) {
    HWND single = Make(u"LISTBOX", u"", 0, RECT{10, 10, 150, 200});
    HWND multi = Make(u"LISTBOX", u"", LBS_MULTIPLESEL, RECT{160, 10, 300, 200});
    Add(single, {u"one", u"two"});
    Add(multi, {u"one", u"two"});
    // 2 is one past the last item. -2 is used because -1 has a meaning of its own in several
    // messages, and 1 << 40 would pass for item 0 if the index were cut to 32 bits.
    for (WPARAM bad : {WPARAM(2), WPARAM(-2), WPARAM(0x7FFFFFFF), WPARAM(1) << 40}) {
        EXPECT_EQ(SendMessageW(single, LB_GETTEXTLEN, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(single, LB_GETITEMDATA, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(single, LB_SETITEMDATA, bad, 1), LB_ERR);
        EXPECT_EQ(SendMessageW(single, LB_DELETESTRING, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(single, LB_GETSEL, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(single, LB_SETCURSEL, bad, 0), LB_ERR);
        // LB_SETSEL takes the index in lParam; wParam says whether to select.
        EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, LPARAM(bad)), LB_ERR);
        RECT r;
        EXPECT_EQ(SendMessageW(single, LB_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    }
    // Index 2 is valid for an insertion, as it appends to two items, so the first bad one is 3.
    for (WPARAM bad : {WPARAM(3), WPARAM(-2), WPARAM(1) << 40})
        EXPECT_EQ(SendMessageW(single, LB_INSERTSTRING, bad, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(single, LB_SETCOUNT, 5, 0), LB_ERR);  // only virtual lists
    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
    // The count is unchanged, so none of the refused calls added or removed an item.
    EXPECT_EQ(SendMessageW(single, LB_GETCOUNT, 0, 0), 2);
    // A 10 MB string is kept whole.
    const std::u16string big(10 * 1024 * 1024, u'x');
    EXPECT_EQ(SendMessageW(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(big.c_str())), 2);
    EXPECT_EQ(SendMessageW(single, LB_GETTEXTLEN, 2, 0), LRESULT(big.size()));
    headless::PumpUntilIdle();
}

TEST_F(UserListBox, DestroyedInsideItsOwnNotifications) {
    HWND list = Make(u"LISTBOX", u"", LBS_NOTIFY, RECT{10, 10, 150, 200});
    Add(list, {u"a", u"b"});
    WindowLog().Handlers[{Parent, WM_COMMAND}] = [](HWND, WPARAM w, LPARAM l) {
        // lParam carries the list's own handle, so the window is destroyed while it is still
        // handling the click that sent the notification.
        if (HIWORD(w) == LBN_SELCHANGE) DestroyWindow(reinterpret_cast<HWND>(l));
        return LRESULT(0);
    };
    ClickItem(list, 1);
    EXPECT_FALSE(IsWindow(list));
    WindowLog().Handlers.clear();
    HWND owner = Make(u"LISTBOX", u"", LBS_OWNERDRAWFIXED, RECT{10, 10, 150, 200});
    SendMessageW(owner, LB_ADDSTRING, 0, 1);
    SendMessageW(owner, LB_ADDSTRING, 0, 2);
    WindowLog().Handlers[{Parent, WM_DELETEITEM}] = [owner](HWND, WPARAM, LPARAM) {
        DestroyWindow(owner);
        return LRESULT(0);
    };
    // The handler destroys the list while it is being emptied of its two items, yet the call must
    // return normally with LB_OKAY.
    EXPECT_EQ(SendMessageW(owner, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_FALSE(IsWindow(owner));
    WindowLog().Handlers.clear();
}

}  // namespace
}  // namespace vlx::testing
