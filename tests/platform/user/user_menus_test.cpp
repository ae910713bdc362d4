// Menus: the objects and their API, popups kept on the work area, owner
// drawing, the menu loop's ways in and out with their message order, the
// system menu, and menus and owners that go away while shown.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/menu_manager.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace user = platform::user;
using platform::headless::PumpUntilIdle;

// Item i of an OwnerDrawn menu gets the id kFirstId + i, so position 7 answers 1007. Sub-menu
// items count from 2000, so the two ranges stay apart for menus of up to 1000 items.
constexpr UINT kFirstId = 1000;

// #32768 is the window class of menu popups. With several open, the topmost one is found, and with
// none the rectangle stays all zero.
RECT PopupRect() {
    RECT r{};
    if (HWND popup = FindWindowW(u"#32768", nullptr)) GetWindowRect(popup, &r);
    return r;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: a popup
// starting at y = 340 is clear of an area whose bottom is 340.
bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges count as inside: a popup ending at x = 1920 fits a work area whose right is 1920.
bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Down is changed just for the release, so the first injection relies on a fresh TKeyInput being a
// key press.
void Press(int vk) {
    user::TKeyInput in;
    in.Vk = vk;
    user::InjectKey(in);
    in.Down = false;
    user::InjectKey(in);
}

// The point goes in once with the default kind, ahead of the button, then the press and the
// release follow at the same place.
void ClickAt(POINT p, int button = 0) {
    user::TMouseInput in;
    in.Screen = p;
    user::InjectMouse(in);
    in.Kind = user::TMouseInput::TKind::ButtonDown;
    in.Button = button;
    user::InjectMouse(in);
    in.Kind = user::TMouseInput::TKind::ButtonUp;
    user::InjectMouse(in);
}

// One WM_DRAWITEM request. The two values are copied out because the DRAWITEMSTRUCT is valid only
// while the message is handled.
struct TDrawn {
    UINT Id, State;
};

// TrackPopupMenu does not return until its menu closes, so a test cannot act after calling it.
// Instead it fills Script beforehand, and the owner's WM_ENTERIDLE handler runs the steps from
// inside the menu loop. The owner's other handlers answer the owner-draw messages and record them
// in Measured and Drawn. A test that shows several menus sets Step back to 0 along with each new
// Script.
class UserMenus : public ::testing::Test {
protected:
    // Owner has to exist before the calls to On, since handlers are stored under its handle. A
    // test that loses its owner calls this again to get the handlers back.
    void SetUp() override {
        WindowLog().Clear();
        WindowLog().Handlers.clear();
        Owner = MakeTopLevel(RECT{100, 100, 700, 500}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        PumpUntilIdle();
        // Each time the menu loop waits, the next step of the script runs;
        // a posted WM_NULL wakes the loop even when the step made no input.
        On(WM_ENTERIDLE, [this](HWND hwnd, WPARAM, LPARAM) {
            // Step moves on before the step's body runs, so a step that makes the loop wait again
            // leads to the next step and not to itself.
            if (Step < Script.size()) {
                Script[Step++]();
            } else {
                // With the script used up the menu is closed. A test may therefore give one step
                // that just looks at the popup, and a script that chooses nothing still ends.
                EndMenu();
            }
            PostMessageW(hwnd, WM_NULL, 0, 0);
            return 0;
        });
        // The ids are recorded in the order asked. Separators carry id 0 and get a fixed height of
        // 8, while other items take the sizes the test has set.
        On(WM_MEASUREITEM, [this](HWND, WPARAM, LPARAM l) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            Measured.push_back(mis->itemID);
            mis->itemWidth = MeasureWidth;
            mis->itemHeight = mis->itemID == 0 ? 8 : MeasureHeight;
            return LRESULT(1);
        });
        // Repaints are recorded too, so one item can appear several times in Drawn with different
        // states.
        On(WM_DRAWITEM, [this](HWND, WPARAM, LPARAM l) {
            const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
            Drawn.push_back(TDrawn{dis->itemID, dis->itemState});
            FillRect(dis->hDC, &dis->rcItem,
                     GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_MENU));
            return LRESULT(1);
        });
    }
    // The handlers go first, because they may refer to locals of a test body that has already
    // ended, and destroying Owner sends messages that could reach them. Some tests destroy Owner
    // themselves, hence the IsWindow check.
    void TearDown() override {
        WindowLog().Handlers.clear();
        if (IsWindow(Owner)) DestroyWindow(Owner);
        PumpUntilIdle();
        WindowLog().Clear();
    }
    // The key uses Owner's value at the time of the call, so a window created later does not
    // inherit the handler. A second call for the same message replaces the first, which is how
    // tests override the ones from SetUp.
    void On(UINT msg, std::function<LRESULT(HWND, WPARAM, LPARAM)> f) { WindowLog().Handlers[{Owner, msg}] = f; }

    // An owner-drawn popup: items kFirstId + i, with separators, a column
    // break and a sub-menu where asked.
    HMENU OwnerDrawn(int count, std::vector<int> separators = {}, int breakAt = -1, int subAt = -1) {
        HMENU menu = CreatePopupMenu();
        for (int i = 0; i < count; ++i) {
            MENUITEMINFOW mii;
            mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU;
            const bool separator = std::find(separators.begin(), separators.end(), i) != separators.end();
            // A separator keeps the owner-draw flag, so the owner is asked to measure it as well.
            // A break at 20 in a menu of 40 puts positions 0 to 19 in the first column and 20 to
            // 39 in the second.
            mii.fType = MFT_OWNERDRAW | (separator ? MFT_SEPARATOR : 0) | (i == breakAt ? MFT_MENUBREAK : 0);
            // Separators take id 0 but still use up a number: with a separator at position 2, the
            // ids run 1000, 1001, 0, 1003.
            mii.wID = separator ? 0 : kFirstId + UINT(i);
            mii.dwItemData = ULONG_PTR(i);
            if (i == subAt) {
                // Once inserted, the sub-menu belongs to the parent, so destroying the returned
                // menu frees both.
                mii.hSubMenu = CreatePopupMenu();
                for (int k = 0; k < 3; ++k) AppendMenuW(mii.hSubMenu, MF_OWNERDRAW, 2000 + k, nullptr);
            }
            EXPECT_TRUE(InsertMenuItemW(menu, UINT(i), TRUE, &mii));
        }
        return menu;
    }
    // The commands and the menu-loop messages the owner heard, in order.
    std::vector<UINT> LoopMessages() {
        // TrackPopupMenu posts its WM_COMMAND, so the queue must be pumped before the log holds
        // it.
        PumpUntilIdle();
        // Runs of the same message collapse into one, so crossing three items looks like crossing
        // one and tests compare just the order. The same message on both sides of a different one
        // is kept twice.
        std::vector<UINT> out;
        for (const auto& m : WindowLog().Of(Owner, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                                    WM_EXITMENULOOP, WM_COMMAND, WM_SYSCOMMAND}))
            if (out.empty() || out.back() != m.Msg) out.push_back(m.Msg);
        return out;
    }
    // This reads the log without pumping, so call it after LoopMessages or PumpUntilIdle when the
    // command was posted. The low word of WPARAM is the item's id.
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> out;
        for (const auto& m : WindowLog().Of(Owner, {WM_COMMAND})) out.push_back(LOWORD(m.WParam));
        return out;
    }

    HWND Owner = nullptr;
    // Steps run while TrackPopupMenu is still on the stack, so they may capture the calling test's
    // locals by reference.
    std::vector<std::function<void()>> Script;
    // Index of the next step. Assigning a new Script does not reset it, and a stale value would
    // skip steps or close the menu at once.
    size_t Step = 0;
    std::vector<UINT> Measured;
    std::vector<TDrawn> Drawn;
    // The size given for each item that is not a separator. Changes must be made before the menu
    // is shown, since that is when the items are measured.
    UINT MeasureWidth = 120;
    UINT MeasureHeight = 18;
};

// ---- objects

TEST_F(UserMenus, ItemsAreInsertedReadChangedAndRemovedByPositionAndCommand) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"&Open\tCtrl+O"));
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&Recent"));
    ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 20, u"one"));
    // With MF_BYCOMMAND the 10 is an id and not a position, so the new item goes in ahead of Open.
    // The order is now New, Open, the separator, Recent, and the positions used below depend on
    // it.
    ASSERT_TRUE(InsertMenuW(menu, 10, MF_BYCOMMAND | MF_STRING, 5, u"&New"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
    EXPECT_EQ(GetMenuItemID(menu, 3), UINT(-1));  // a sub-menu
    EXPECT_EQ(GetSubMenu(menu, 3), sub);

    WCHAR text[32];
    MENUITEMINFOW mii;
    mii.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE;
    mii.dwTypeData = text;
    // On the way in cch is the room in the buffer, and on the way out it is the length of the
    // text.
    mii.cch = 32;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 10, FALSE, &mii));
    EXPECT_EQ(std::u16string(text), u"&Open\tCtrl+O");
    // The terminator is not counted: five characters for &Open, one tab and six for Ctrl+O make
    // 12.
    EXPECT_EQ(mii.cch, 12u);
    EXPECT_EQ(mii.wID, 10u);

    // The previous state comes back; items inside sub-menus are found by command.
    EXPECT_EQ(EnableMenuItem(menu, 20, MF_GRAYED), BOOL(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, 20, MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
    // For an item that opens a sub-menu, the number of items in it sits above the low byte of
    // flags, hence the shift.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) >> 8, 1u);  // a sub-menu of one item
    // No item has the id 99, and -1 tells that apart from any previous state.
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);

    MENUINFO mi;
    mi.fMask = MIM_BACKGROUND;
    mi.hbrBack = GetSysColorBrush(COLOR_WINDOW);
    EXPECT_TRUE(SetMenuInfo(menu, &mi));
    MENUINFO read;
    read.fMask = MIM_BACKGROUND;
    EXPECT_TRUE(GetMenuInfo(menu, &read));
    EXPECT_EQ(read.hbrBack, mi.hbrBack);

    // RemoveMenu keeps the sub-menu alive; DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    // After the removal sub has no parent, so it can be appended again. Three items are left in
    // the menu, which puts it back at position 3.
    EXPECT_TRUE(IsMenu(sub));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&Recent"));
    EXPECT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_TRUE(DeleteMenu(menu, 5, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(menu, 5, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
    // Open and the separator are what is left.
    EXPECT_EQ(GetMenuItemCount(menu), 2);

    // Destroying a menu takes its sub-menus with it; stale handles fail.
    HMENU sub2 = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub2), u"x");
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub2));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST_F(UserMenus, LoopsAndNestingBeyondTheLimitAreRefused) {
    HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b"));
    // b already hangs under a, so this would close the circle a, b, a. The next line tries the
    // shortest circle, a menu inside itself.
    EXPECT_FALSE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a"));
    EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a"));
    DestroyMenu(a);

    // A chain of kMaxMenuDepth menus fits, one more does not.
    std::vector<HMENU> chain{CreatePopupMenu()};
    // Starting at 1 counts the menu already in the chain, so kMaxMenuDepth menus are joined by one
    // link fewer.
    for (int i = 1; i < kMaxMenuDepth; ++i) {
        chain.push_back(CreatePopupMenu());
        ASSERT_TRUE(AppendMenuW(chain[size_t(i - 1)], MF_POPUP, reinterpret_cast<UINT_PTR>(chain.back()), u"&deeper"));
    }
    HMENU extra = CreatePopupMenu();
    EXPECT_FALSE(AppendMenuW(chain.back(), MF_POPUP, reinterpret_cast<UINT_PTR>(extra), u"too deep"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refused append left extra without a parent, so destroying the chain would not free it.
    DestroyMenu(extra);

    // Opening all of them, one level per Right key, then Esc all the way.
    AppendMenuW(chain.back(), MF_STRING, 77, u"bottom");
    // The first menu is already open when the steps start, so one Right key fewer than there are
    // menus reaches the last.
    for (int i = 0; i < kMaxMenuDepth - 1; ++i) Script.push_back([] { Press(VK_RIGHT); });
    // This runs after the last Right key and before Enter, the one moment when every level of the
    // chain is open.
    Script.push_back([&] { EXPECT_NE(user::MenuOf(chain.back())->Popup, nullptr); });
    Script.push_back([] { Press(VK_RETURN); });
    // This goes in front of the Right keys: a popup opens with nothing selected, and Right needs a
    // selected item whose sub-menu it can open.
    Script.insert(Script.begin(), [] { Press(VK_DOWN); });
    // TPM_RETURNCMD hands the chosen id back as the result, so 77 comes straight from the item at
    // the bottom of the chain.
    const BOOL chosen = TrackPopupMenu(chain[0], TPM_RETURNCMD, 200, 200, 0, Owner, nullptr);
    EXPECT_EQ(chosen, 77);
    DestroyMenu(chain[0]);
    EXPECT_FALSE(IsMenu(chain.back()));
}

// ---- the loop and owner drawing

TEST_F(UserMenus, WaysToChooseGiveOneCommandAfterTheLoopOrNone) {
    // Owner-drawn items have no text to take a mnemonic from, so the loop asks the owner. The low
    // word of the answer is a position and the high word the action, so k runs position 5, which
    // has the id 1005. Other keys are ignored.
    On(WM_MENUCHAR, [](HWND, WPARAM w, LPARAM) {
        return LOWORD(w) == u'k' ? MAKELRESULT(5, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
    });
    struct TWay {
        const char* Name;
        // Steps receive the menu as an argument because a new one is built for each way, after
        // this table.
        std::vector<std::function<void(HMENU)>> Steps;
        std::vector<WPARAM> Expected;
    };
    // A null window means that the menu is shown as a popup. The rectangle comes back in screen
    // coordinates, so this must be called while the popup is up.
    auto itemCentre = [](HMENU m, int i) {
        RECT r;
        GetMenuItemRect(nullptr, m, UINT(i), &r);
        return Centre(r);
    };
    // The popup opens with nothing selected, so three Down keys pass positions 0, 1 and 3. A click
    // on the grey item leaves the menu open, which is why that way needs Esc to finish.
    const std::vector<TWay> ways = {
            {"mouse", {[&](HMENU m) { ClickAt(itemCentre(m, 7)); }}, {kFirstId + 7}},
            {"arrows and Enter",
             {[](HMENU) { Press(VK_DOWN); }, [](HMENU) { Press(VK_DOWN); }, [](HMENU) { Press(VK_DOWN); },
              [](HMENU) { Press(VK_RETURN); }},
             {kFirstId + 3}},  // position 2 is a separator
            {"mnemonic through WM_MENUCHAR", {[](HMENU) { Press('K'); }}, {kFirstId + 5}},
            {"Esc", {[](HMENU) { Press(VK_DOWN); }, [](HMENU) { Press(VK_ESCAPE); }}, {}},
            {"click outside",
             {[](HMENU) {
                 // The popup opens at 300,200, so this point lies outside it.
                 ClickAt(POINT{5, 5});
             }},
             {}},
            {"a grey item", {[&](HMENU m) { ClickAt(itemCentre(m, 9)); }, [](HMENU) { Press(VK_ESCAPE); }}, {}},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        HMENU menu = OwnerDrawn(40, {2, 12}, 20, 30);
        EnableMenuItem(menu, 9, MF_BYPOSITION | MF_GRAYED);
        Script.clear();
        Step = 0;
        // The step and the menu handle are captured by value, which binds each step to the menu
        // built for this round.
        for (const auto& s : way.Steps) Script.push_back([s, menu] { s(menu); });
        WindowLog().Clear();
        // Without TPM_RETURNCMD the result tells that the menu was shown and not that something
        // was chosen, so it is true for Esc as well.
        EXPECT_TRUE(TrackPopupMenu(menu, 0, 300, 200, 0, Owner, nullptr));
        const std::vector<UINT> seen = LoopMessages();
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), WM_ENTERMENULOOP);
        // If the message is missing, find returns the end, the index equals the size, and the next
        // assertion stops the test before the subtraction below.
        const size_t exit = std::find(seen.begin(), seen.end(), WM_EXITMENULOOP) - seen.begin();
        ASSERT_LT(exit, seen.size());
        EXPECT_EQ(seen.size() - exit - 1, way.Expected.size());  // the command comes after the loop
        EXPECT_EQ(Commands(), way.Expected);
        EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
        DestroyMenu(menu);
    }
}

TEST_F(UserMenus, OwnerDrawnPopupNearEachEdgeStaysOnTheWorkArea) {
    const RECT work{0, 0, 1920, 1080};
    // The four corners, the centre, and a point beyond the left and bottom edges.
    const POINT points[] = {{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}, {960, 540}, {-50, 2000}};
    for (const POINT p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        HMENU menu = OwnerDrawn(40, {2, 12}, 20, 30);
        Measured.clear();
        Drawn.clear();
        RECT shown{}, sub{};
        // Positions 0 to 30 hold 31 items, two of them separators that the Down key skips. From no
        // selection, 29 presses therefore land on position 30, and Right opens its sub-menu.
        Script = {[&] { shown = PopupRect(); },
                  [&] {
                      // Select the sub-menu's item (position 30) by keyboard and open it.
                      for (int i = 0; i < 29; ++i) Press(VK_DOWN);
                  },
                  [&] { Press(VK_RIGHT); },
                  [&] {
                      HWND top = FindWindowW(u"#32768", nullptr);  // the newest popup is topmost
                      GetWindowRect(top, &sub);
                      // The first Esc closes the sub-menu and the second closes the popup, which
                      // ends the loop.
                      Press(VK_ESCAPE);
                      Press(VK_ESCAPE);
                  }};
        Step = 0;
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, Owner, nullptr);
        EXPECT_TRUE(Within(shown, work)) << shown.left << "," << shown.top << "," << shown.right << "," << shown.bottom;
        EXPECT_TRUE(Within(sub, work));
        // Two columns: 20 items and 20 items of 18 pixels, narrower than 40.
        EXPECT_LT(shown.bottom - shown.top, 40 * 18);
        // Two columns of the measured 120 pixels make 240, and the popup is wider still because of
        // what is added around the owner's width.
        EXPECT_GT(shown.right - shown.left, 2 * 120);
        // Every item was measured with its id (separators measure as 0), the sub-menu's too.
        ASSERT_GE(Measured.size(), 43u);
        EXPECT_EQ(Measured[0], kFirstId);
        EXPECT_EQ(Measured[2], 0u);
        // The sub-menu is measured when it opens, after the 40 items of its parent, so its first
        // item is at index 40.
        EXPECT_EQ(Measured[40], 2000u);
        bool selectedDrawn = false;
        // Item 30 is drawn unselected as well, so one request with the selected bit among its
        // repaints is enough.
        for (const TDrawn& d : Drawn) selectedDrawn |= d.Id == kFirstId + 30 && (d.State & ODS_SELECTED);
        EXPECT_TRUE(selectedDrawn);
        DestroyMenu(menu);
    }
}

TEST_F(UserMenus, DrawStatesAndMeasuredSizesAreBounded) {
    HMENU menu = OwnerDrawn(4);
    EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED);
    CheckMenuItem(menu, 2, MF_BYPOSITION | MF_CHECKED);
    // An empty step lets the loop draw the popup and wait once. At the next wait the script is
    // used up and the menu closes.
    Script = {[] {}};
    TrackPopupMenu(menu, 0, 300, 300, 0, Owner, nullptr);
    ASSERT_GE(Drawn.size(), 4u);
    // A grey item reports both bits, so an owner may test either one.
    EXPECT_EQ(Drawn[1].State & (ODS_GRAYED | ODS_DISABLED), ODS_GRAYED | ODS_DISABLED);
    EXPECT_EQ(Drawn[2].State & ODS_CHECKED, ODS_CHECKED);
    // No key was pressed, so nothing is selected and a plain item carries no state bits.
    EXPECT_EQ(Drawn[0].State, 0u);
    // The layer's check-mark column is added to the measured width.
    EXPECT_EQ(user::MenuOf(menu)->Items[0].Size.cx, 120 + GetSystemMetrics(SM_CXMENUCHECK) - 1);
    DestroyMenu(menu);

    // No size at all, a negative number that wraps to 4294967291, and one far larger than the
    // screen. In each case the popup has to stay within 1920 by 1080.
    for (const UINT answer : {0u, UINT(-5), 100000u}) {
        SCOPED_TRACE(int(answer));
        MeasureWidth = answer;
        MeasureHeight = answer;
        HMENU m = OwnerDrawn(10);
        RECT shown{};
        Script = {[&] { shown = PopupRect(); }};
        Step = 0;
        TrackPopupMenu(m, 0, 300, 300, 0, Owner, nullptr);
        EXPECT_LE(shown.right - shown.left, 1920);
        EXPECT_LE(shown.bottom - shown.top, 1080);
        DestroyMenu(m);
    }
}

TEST_F(UserMenus, TenThousandItemsScrollWithinTheScreen) {
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(AppendMenuW(menu, MF_STRING, UINT_PTR(i + 1), u"item"));
    RECT shown{};
    // End selects the last item and Enter takes it, so the id 10000 shows that items scrolled out
    // of view can still be reached.
    Script = {[&] { shown = PopupRect(); }, [] { Press(VK_END); }, [] { Press(VK_RETURN); }};
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, Owner, nullptr), 10000);
    EXPECT_LE(shown.bottom - shown.top, 1080);
    DestroyMenu(menu);
}

TEST_F(UserMenus, TheExclusionRectangleIsNeverCovered) {
    // TPM_VERTICAL asks for a place above or below the excluded area, and 0 for one beside it. In
    // the last case 300 pixels are free above and 280 below, while 40 items of 18 pixels need 720,
    // so the popup must be shortened and scroll.
    const struct {
        RECT Exclude;
        POINT At;
        UINT Flags;
    } cases[] = {
            {{300, 300, 500, 340}, {300, 300}, TPM_VERTICAL},  {{300, 300, 500, 340}, {300, 300}, 0},
            {{0, 1000, 1920, 1040}, {10, 1000}, TPM_VERTICAL},  // no room below: above
            {{1800, 100, 1920, 900}, {1800, 100}, 0},           // no room right: left
            {{0, 300, 1920, 800}, {10, 300}, TPM_VERTICAL},     // neither side holds it: it scrolls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Exclude.left << "," << c.Exclude.top);
        // There is no column break here, so the items form one tall column that is hard to place.
        HMENU menu = OwnerDrawn(40);
        RECT shown{};
        Script = {[&] { shown = PopupRect(); }};
        Step = 0;
        TPMPARAMS params;
        params.rcExclude = c.Exclude;
        TrackPopupMenuEx(menu, c.Flags | TPM_RIGHTBUTTON, c.At.x, c.At.y, Owner, &params);
        EXPECT_FALSE(Overlap(shown, c.Exclude));
        EXPECT_TRUE(Within(shown, RECT{0, 0, 1920, 1080}));
        DestroyMenu(menu);
    }
}

TEST_F(UserMenus, APopupRebuiltInInitMenuPopupShowsItsNewItems) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"old");
    // WPARAM is the popup about to be shown. The message comes before the items are measured, so
    // the popup is laid out from the five new ones.
    On(WM_INITMENUPOPUP, [](HWND, WPARAM w, LPARAM) {
        HMENU m = reinterpret_cast<HMENU>(w);
        while (GetMenuItemCount(m) > 0) RemoveMenu(m, 0, MF_BYPOSITION);
        for (int i = 0; i < 5; ++i) AppendMenuW(m, MF_STRING, UINT_PTR(10 + i), u"new");
        return LRESULT(0);
    });
    RECT last{};
    // Position 4 exists only after the rebuild. End then selects the last new item, whose id is
    // 14.
    Script = {[&] { GetMenuItemRect(nullptr, menu, 4, &last); }, [] { Press(VK_END); }, [] { Press(VK_RETURN); }};
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 300, 0, Owner, nullptr), 14);
    EXPECT_TRUE(Within(last, PopupRect()) || last.bottom > last.top);
    DestroyMenu(menu);
}

TEST_F(UserMenus, TheMessageOrderMatchesForEachWayIn) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 101, u"&Open");
    AppendMenuW(file, MF_STRING, 102, u"&Save");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenuW(bar, MF_STRING, 103, u"&Help");
    ASSERT_TRUE(SetMenu(Owner, bar));
    EXPECT_EQ(GetMenu(Owner), bar);
    PumpUntilIdle();
    RECT fileRect{};
    // The bar belongs to a window, so Owner is passed here. The rectangle is in screen
    // coordinates, and the bar click below uses its centre.
    ASSERT_TRUE(GetMenuItemRect(Owner, bar, 0, &fileRect));
    using platform::headless::Key;
    // The way in is a WM_SYSCOMMAND (SC_MOUSEMENU or SC_KEYMENU) that
    // DefWindowProcW turns into the loop.
    const std::vector<UINT> withPopup = {WM_SYSCOMMAND,    WM_ENTERMENULOOP, WM_INITMENU,     WM_MENUSELECT,
                                         WM_INITMENUPOPUP, WM_MENUSELECT,    WM_EXITMENULOOP, WM_COMMAND};
    // Entering by keyboard gives the same list. The two WM_MENUSELECT messages, one for the bar
    // item and one for the popup's item, stay separate because WM_INITMENUPOPUP comes between
    // them.
    const std::vector<UINT> keyboard = withPopup;
    struct TWay {
        const char* Name;
        std::function<void()> Enter;
        std::vector<std::function<void()>> Steps;
        std::vector<UINT> Expected;
        WPARAM Command;
    };
    // After Alt or F10 nothing is open yet, so the first Down opens File with Open selected (101)
    // and a second one moves to Save (102). A click on the bar has already opened File, so its
    // Down just selects Open. Alt+H runs a bar command directly: it needs no steps and no popup is
    // announced.
    const std::vector<TWay> ways = {
            {"bar click",
             [&] { platform::headless::Click(Centre(fileRect).x, Centre(fileRect).y); },
             {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }},
             withPopup,
             101},
            {"Alt",
             [] { Key(VK_MENU, true), Key(VK_MENU, false); },
             {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }},
             keyboard,
             101},
            {"F10",
             [] { Key(VK_F10, true), Key(VK_F10, false); },
             {[] { Press(VK_DOWN); }, [] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }},
             keyboard,
             102},
            {"Alt+letter",
             [] { Key(VK_MENU, true), Key('F', true), Key('F', false), Key(VK_MENU, false); },
             {[] { Press('S'); }},
             withPopup,
             102},
            {"Alt+letter of a bar command",
             [] { Key(VK_MENU, true), Key('H', true), Key('H', false), Key(VK_MENU, false); },
             {},
             {WM_SYSCOMMAND, WM_ENTERMENULOOP, WM_INITMENU, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND},
             103},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        // The script has to be ready before Enter, since the menu loop runs in response to that
        // input.
        Script = way.Steps;
        Step = 0;
        WindowLog().Clear();
        way.Enter();
        EXPECT_EQ(LoopMessages(), way.Expected);
        EXPECT_EQ(Commands(), std::vector<WPARAM>{way.Command});
    }

    // TrackPopupMenu, and the system menu by Alt+Space.
    Script = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
    Step = 0;
    WindowLog().Clear();
    TrackPopupMenu(file, 0, 300, 300, 0, Owner, nullptr);
    EXPECT_EQ(LoopMessages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
                                                 WM_EXITMENULOOP, WM_COMMAND}));
    // TRUE marks a loop started by TrackPopupMenu and not from the menu bar.
    EXPECT_EQ(WindowLog().Of(Owner, {WM_ENTERMENULOOP}).front().WParam, WPARAM(TRUE));

    Script = {[] { Press('C'); }};
    Step = 0;
    WindowLog().Clear();
    // Closing is swallowed so that Owner outlives the test. The rest must reach DefWindowProcW,
    // which is what turns SC_KEYMENU into the menu loop. The mask drops the low four bits, which
    // the system uses for itself.
    On(WM_SYSCOMMAND, [](HWND hwnd, WPARAM w, LPARAM l) {
        return (w & 0xFFF0) == SC_CLOSE ? LRESULT(0) : DefWindowProcW(hwnd, WM_SYSCOMMAND, w, l);  // keep the window
    });
    Key(VK_MENU, true), Key(VK_SPACE, true), Key(VK_SPACE, false), Key(VK_MENU, false);
    const auto sys = WindowLog().Of(Owner, {WM_SYSCOMMAND});
    ASSERT_FALSE(sys.empty());
    // The first WM_SYSCOMMAND is the way in and the last is the item chosen from the menu.
    EXPECT_EQ(sys.front().WParam, SC_KEYMENU);
    EXPECT_EQ(sys.back().WParam & 0xFFF0, SC_CLOSE);
    const auto init = WindowLog().Of(Owner, {WM_INITMENUPOPUP});
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(HIWORD(init[0].LParam), 1);  // the system menu
}

TEST_F(UserMenus, CancelModeLostOwnersAndDestroyedMenusEndTheLoop) {
    // Step ends the loop from inside, and gets both the menu and its owner because the cases act
    // on different ones.
    struct TCase {
        const char* Name;
        std::function<void(HMENU, HWND)> Step;
    };
    const TCase cases[] = {
            {"WM_CANCELMODE", [](HMENU, HWND owner) { SendMessageW(owner, WM_CANCELMODE, 0, 0); }},
            {"menu destroyed while shown", [](HMENU menu, HWND) { DestroyMenu(menu); }},
            {"owner destroyed", [](HMENU, HWND owner) { DestroyWindow(owner); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // An earlier case may have destroyed the owner. Handlers are stored by window handle, so
        // SetUp has to install them again for the new window.
        if (!IsWindow(Owner)) {
            Owner = MakeTopLevel(RECT{100, 100, 700, 500}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            SetUp();
        }
        HMENU menu = OwnerDrawn(10);
        HWND owner = Owner;
        // Down selects an item before the interruption. Had the loop survived it, the final Enter
        // would return 1000 and not 0.
        Script = {[&] { Press(VK_DOWN); }, [&] { c.Step(menu, owner); }, [] { Press(VK_RETURN); }};
        Step = 0;
        WindowLog().Clear();
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 300, 300, 0, owner, nullptr), 0);
        EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
        EXPECT_FALSE(user::MenuLoopRunning());
        EXPECT_TRUE(Commands().empty());
        // One of the cases has already destroyed the menu.
        if (IsMenu(menu)) DestroyMenu(menu);
    }
}

TEST_F(UserMenus, TrackPopupMenuInsideInitMenuPopupFailsAndACommandMayDestroyItsMenu) {
    HMENU menu = OwnerDrawn(3);
    // This starts as TRUE, so the check below also fails if the handler never runs.
    BOOL nested = TRUE;
    DWORD error = 0;
    On(WM_INITMENUPOPUP, [&](HWND hwnd, WPARAM w, LPARAM) {
        nested = TrackPopupMenu(reinterpret_cast<HMENU>(w), 0, 0, 0, 0, hwnd, nullptr);
        // The error is read right after the failed call, before another call can replace it.
        error = GetLastError();
        return LRESULT(0);
    });
    // The command is handled after the menu loop has ended, so the handler is free to destroy the
    // menu it came from.
    On(WM_COMMAND, [&](HWND, WPARAM, LPARAM) {
        DestroyMenu(menu);
        return LRESULT(0);
    });
    Script = {[] { Press(VK_DOWN); }, [] { Press(VK_RETURN); }};
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 300, 300, 0, Owner, nullptr));
    EXPECT_FALSE(nested);
    EXPECT_EQ(error, ERROR_POPUP_ALREADY_ACTIVE);
    PumpUntilIdle();
    EXPECT_FALSE(IsMenu(menu));
    // One Down from no selection is the first item, so the single command is 1000.
    EXPECT_EQ(Commands(), std::vector<WPARAM>{kFirstId});
}

TEST_F(UserMenus, TheSystemMenuIsGreyedAsTheWindowsStateSays) {
    HMENU sys = GetSystemMenu(Owner, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetSystemMenu(Owner, FALSE), sys);
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    // This test never opens the menu, so it asks for the update itself. It must do so again after
    // each change of the window's state.
    user::UpdateSystemMenu(*user::WindowOf(Owner), sys);
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ShowWindow(Owner, SW_MAXIMIZE);
    user::UpdateSystemMenu(*user::WindowOf(Owner), sys);
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    // A maximized window can be restored but neither maximized again nor moved.
    EXPECT_EQ(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    DestroyWindow(Owner);
    // The system menu belongs to its window and goes away with it.
    EXPECT_FALSE(IsMenu(sys));
}

TEST_F(UserMenus, CheckMarksAndArrowsArePainted) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 5, u"x");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 1, u"Checked");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    const COLORREF ink = GetSysColor(COLOR_MENUTEXT);
    int checkInk = 0, arrowInk = 0;
    // The pixels are read in a step because the popup exists only while the loop runs. Nothing is
    // selected, so both glyphs are painted in the plain menu text colour.
    Script = {[&] {
        HWND popup = FindWindowW(u"#32768", nullptr);
        RECT check, arrow, client;
        GetMenuItemRect(nullptr, menu, 0, &check);
        GetMenuItemRect(nullptr, menu, 1, &arrow);
        // Item rectangles are in screen coordinates and ClientPixel takes client ones, so the
        // popup's client origin is subtracted below.
        POINT o{0, 0};
        ClientToScreen(popup, &o);
        GetClientRect(popup, &client);
        // The check mark lies in the first SM_CXMENUCHECK pixels of its row and the arrow in the
        // last ones, so the two strips leave out most of the item's text.
        for (int y = check.top; y < check.bottom; ++y)
            for (int x = check.left; x < check.left + GetSystemMetrics(SM_CXMENUCHECK); ++x)
                checkInk += platform::headless::ClientPixel(popup, x - o.x, y - o.y) == ink;
        for (int y = arrow.top; y < arrow.bottom; ++y)
            for (int x = arrow.right - GetSystemMetrics(SM_CXMENUCHECK); x < arrow.right; ++x)
                arrowInk += platform::headless::ClientPixel(popup, x - o.x, y - o.y) == ink;
    }};
    TrackPopupMenu(menu, 0, 300, 300, 0, Owner, nullptr);
    EXPECT_GT(checkInk, 10);
    EXPECT_GT(arrowInk, 5);
    DestroyMenu(menu);
}

TEST(UserFrameControl, ChecksRadiosAndButtonsDrawTheirStates) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 40;
    // A negative height makes the bitmap top-down, with row 0 at the top.
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bmp);
    // Counts the pixels that match the ink exactly. The white fill wipes the previous control, so
    // calls do not affect each other and the last drawing stays on the bitmap for GetPixel.
    auto inked = [&](UINT type, UINT state, COLORREF ink) {
        RECT r{0, 0, 40, 40};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_TRUE(DrawFrameControl(dc, &r, type, state));
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) n += GetPixel(dc, x, y) == ink;
        return n;
    };
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(inked(DFC_BUTTON, DFCS_BUTTONCHECK, text), 0);
    EXPECT_GT(inked(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, text), 10);
    EXPECT_GT(inked(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, text), 4);
    EXPECT_GT(inked(DFC_MENU, DFCS_MENUCHECK, RGB(0, 0, 0)), 20);
    // The menu glyphs fill their box: inside the check mark's and the
    // arrow's strokes of a 40-pixel box, and beside them.
    for (const auto& [state, x, y] : {std::tuple{DFCS_MENUCHECK, 16, 31}, std::tuple{DFCS_MENUARROW, 18, 20}}) {
        // The count is dropped here: the call is made for the drawing it leaves behind.
        inked(DFC_MENU, state, RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(dc, x, y), RGB(0, 0, 0)) << state;
        EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 255, 255)) << state;
    }
    EXPECT_GT(inked(DFC_CAPTION, DFCS_CAPTIONCLOSE, GetSysColor(COLOR_BTNTEXT)), 20);
    EXPECT_GT(inked(DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE, GetSysColor(COLOR_GRAYTEXT)), 5);
    RECT r{0, 0, 40, 20};
    // DFCS_ADJUSTRECT shrinks the rectangle to the inside of the button, two pixels on each side:
    // left goes from 0 to 2 and bottom from 20 to 18.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 18);
    // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
    DeleteDC(dc);
    DeleteObject(bmp);
}

}  // namespace
}  // namespace vlx::testing
