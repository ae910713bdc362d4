// The tab control and the track bar: items, wrapped rows, the display area,
// selection notifications; track-bar codes by key and mouse, ticks.

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserTabControl = ControlTest;
using UserTrackBar = ControlTest;

// Appends a tab by passing the current item count as the insert position, and returns the new
// index, or -1 if the control refuses. The text is taken by value because pszText needs a
// writable, terminated buffer that lives until the send returns.
int AddTab(HWND tabs, std::u16string text, LPARAM param = 0) {
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text.data();
    item.lParam = param;
    return int(SendMessageW(tabs, TCM_INSERTITEMW, SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0),
                            reinterpret_cast<LPARAM>(&item)));
}

std::u16string TabText(HWND tabs, int index, int room = 64) {
    std::u16string buffer(size_t(room), u'\0');
    TCITEMW item;
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = room;
    if (!SendMessageW(tabs, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item))) return u"<none>";
    return buffer.c_str();
}

// The answer is in client coordinates of the control and goes stale as soon as the tabs are laid
// out again, so callers ask anew after a selection or a resize. If the control writes nothing, the
// result is the zero rectangle.
RECT TabRect(HWND tabs, int index) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// The tab codes the parent heard, in order; `refuse` answers TCN_SELCHANGING.
std::vector<UINT>& ListenToTabs(HWND parent, const bool& refuse) {
    // One list serves every caller, so each call empties what an earlier one collected. Being
    // static, it needs no capture in the handler and stays valid for as long as the handler is
    // installed.
    static std::vector<UINT> codes;
    codes.clear();
    // `refuse` is held by reference, so a test can change the answer between two actions. The
    // variable must therefore outlive the handler.
    WindowLog().Handlers[{parent, WM_NOTIFY}] = [&refuse](HWND, WPARAM, LPARAM l) -> LRESULT {
        const auto* nm = reinterpret_cast<const NMHDR*>(l);
        codes.push_back(nm->code);
        // A nonzero answer to TCN_SELCHANGING keeps the old selection; every other code is
        // answered with 0.
        return nm->code == TCN_SELCHANGING && refuse;
    };
    return codes;
}

TEST_F(UserTabControl, ItemsKeepTextAndValue) {
    HWND tabs = Make(WC_TABCONTROLW, u"", 0, RECT{10, 10, 390, 200});
    // With no tabs there is no selection, which reads as -1 and not 0.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(AddTab(tabs, u"General", 11), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);  // the first tab comes selected
    AddTab(tabs, u"View", 22);
    AddTab(tabs, u"Edit", 33);
    EXPECT_EQ(TabText(tabs, 1), u"View");
    EXPECT_EQ(TabText(tabs, 0, 4), u"Gen");  // held to the buffer
    // Three tabs have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(TabText(tabs, 3), u"<none>");
    TCITEMW item;
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 33);
    std::u16string renamed = u"Editing";
    // The mask names only the text, so the 33 still held in item.lParam is no part of this
    // request.
    item.mask = TCIF_TEXT;
    item.pszText = renamed.data();
    EXPECT_TRUE(SendMessageW(tabs, TCM_SETITEMW, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(TabText(tabs, 2), u"Editing");
    EXPECT_FALSE(SendMessageW(tabs, TCM_SETITEMW, 7, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 0, 0), -1);  // no item
    SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
    // Tab 2 is selected when tab 0 goes. The remaining tabs move down by one, so the selection
    // must become 1 to stay on "Editing".
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);  // follows its tab
    // Two tabs are left, so index 5 names none and the call answers -1.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 5, 0), -1);
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(UserTabControl, TwelveTabsWrapIntoRowsAboveTheDisplayArea) {
    HWND tabs = Make(WC_TABCONTROLW, u"", TCS_MULTILINE, RECT{10, 10, 230, 290});
    // The labels run from "Page A" to "Page L", alike in length, so that the wrapping comes from
    // the number of tabs.
    for (int i = 0; i < 12; ++i) AddTab(tabs, u"Page " + std::u16string(1, char16_t(u'A' + i)));
    // Kept for the comparison after the control has been widened.
    const int rows = int(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0));
    EXPECT_GT(rows, 2);
    RECT client;
    GetClientRect(tabs, &client);
    int lowest = 0;
    for (int i = 0; i < 12; ++i) {
        const RECT r = TabRect(tabs, i);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, client.right);
        // Ends up as the bottom edge of the row nearest to the display area, the mark that the
        // checks below measure against.
        lowest = std::max(lowest, int(r.bottom));
    }
    // The selected tab's row lies next to the frame, also after choosing a tab of the top row.
    EXPECT_EQ(TabRect(tabs, 0).bottom, lowest);
    // Choosing a tab from another row makes the rows change places: tab 11 comes down to the frame
    // and tab 0 moves up. That is why both rectangles are read again.
    SendMessageW(tabs, TCM_SETCURSEL, 11, 0);
    EXPECT_EQ(TabRect(tabs, 11).bottom, lowest);
    EXPECT_LT(TabRect(tabs, 0).bottom, lowest);
    RECT display = client;
    // FALSE turns the window's rectangle into the display area left for a page, below the rows and
    // inside the border on the other sides.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    EXPECT_GT(display.top, lowest);
    EXPECT_GT(display.left, 0);
    EXPECT_LT(display.right, client.right);
    EXPECT_LT(display.bottom, client.bottom);
    // TRUE goes the other way. The two directions must undo each other exactly, or a window sized
    // from its page would be off by some pixels.
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    EXPECT_TRUE(EqualRect(&display, &client));
    // Wider, fewer rows; one line without TCS_MULTILINE.
    MoveWindow(tabs, 10, 10, 380, 280, TRUE);
    // The control was 220 wide and is now 380, so more tabs fit in each row.
    EXPECT_LT(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), rows);
    SetWindowLongPtrW(tabs, GWL_STYLE, GetWindowLongPtrW(tabs, GWL_STYLE) & ~LONG_PTR(TCS_MULTILINE));
    // The size is the same as before, so WM_SIZE is sent by hand to have the tabs laid out under
    // the changed style.
    SendMessageW(tabs, WM_SIZE, 0, MAKELPARAM(380, 280));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 1);
}

TEST_F(UserTabControl, UserSelectionAsksThenTellsTheParentOnce) {
    HWND tabs = Make(WC_TABCONTROLW, u"", TCS_HOTTRACK, RECT{10, 10, 390, 200}, 7);
    for (const char16_t* t : {u"One", u"Two", u"Three"}) AddTab(tabs, t);
    // Declared before the handler is installed, as the handler reads it at each notification.
    bool refuse = false;
    auto& codes = ListenToTabs(Parent, refuse);
    const RECT second = TabRect(tabs, 1);
    // The centre of the tab is clicked, well away from the edges it shares with its neighbours.
    ClickAt(tabs, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // The click also brings the focus, which the key presses below rely on.
    EXPECT_EQ(GetFocus(), tabs);
    codes.clear();
    ClickAt(tabs, (second.left + second.right) / 2, (second.top + second.bottom) / 2);  // already selected
    // The click on the tab already selected must add no code. The one pair expected next therefore
    // belongs to this key, which moves the selection from 1 to 2.
    PressKey(VK_RIGHT);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    codes.clear();
    refuse = true;
    PressKey(VK_HOME);
    // A refused change ends after the question: no TCN_SELCHANGE follows and tab 2 stays selected.
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING}));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    codes.clear();
    SendMessageW(tabs, TCM_SETCURSEL, 0, 0);  // by the program: nobody is told
    EXPECT_TRUE(codes.empty());
    // The handler refers to the local `refuse`, so it has to go before this function returns.
    WindowLog().Handlers.clear();
}

TEST_F(UserTabControl, FocusNeverKeepsTheFocusWhereItWas) {
    HWND edit = Make(u"EDIT", u"", 0, RECT{10, 250, 200, 270}, 3);
    HWND tabs = Make(WC_TABCONTROLW, u"", TCS_FOCUSNEVER, RECT{10, 10, 390, 200});
    AddTab(tabs, u"One");
    AddTab(tabs, u"Two");
    // The edit control needs the focus first, or the last check could not tell whether the click
    // had moved it.
    SetFocus(edit);
    const RECT second = TabRect(tabs, 1);
    ClickAt(tabs, second.left + 5, second.top + 5);
    // The style holds back the focus only; the click still selects the tab.
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), edit);
}

// One scroll message as the parent got it, split into its parts so that whole sequences can be
// compared.
struct TTrackNote {
    UINT Msg;
    int Code;
    int Pos;
    // Compares all three members, which lets EXPECT_EQ match vectors of notes.
    bool operator==(const TTrackNote&) const = default;
};
// GoogleTest finds this by its name and argument type and uses it in failure messages. A
// horizontal TB_LINEDOWN at position 0 prints as "{H 1 0}".
void PrintTo(const TTrackNote& n, std::ostream* os) {
    *os << "{" << (n.Msg == WM_HSCROLL ? "H" : "V") << " " << n.Code << " " << n.Pos << "}";
}

// Picks the messages that carry this bar's handle in lParam, in the order the log gives them. The
// low word of wParam is the code and the high word the position, read as a signed 16-bit number.
// The log is not cleared here, so a caller that wants one action's notes clears it first.
std::vector<TTrackNote> TrackNotes(HWND parent, HWND bar) {
    std::vector<TTrackNote> out;
    for (const auto& m : WindowLog().Of(parent, {WM_HSCROLL, WM_VSCROLL}))
        if (m.LParam == reinterpret_cast<LPARAM>(bar))
            out.push_back({m.Msg, LOWORD(m.WParam), SHORT(HIWORD(m.WParam))});
    return out;
}

TEST_F(UserTrackBar, KeysSendTheirCodesAndMoveWithinTheRange) {
    HWND bar = Make(TRACKBAR_CLASSW, u"", TBS_AUTOTICKS, RECT{10, 10, 210, 40});
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, 50);
    SendMessageW(bar, TBM_SETLINESIZE, 0, 2);
    // The call answers with the page size it replaces, here still 20 although the range has become
    // 0 to 50.
    EXPECT_EQ(SendMessageW(bar, TBM_SETPAGESIZE, 0, 10), 20);
    // Close enough to the end that the second key below runs into the limit.
    SendMessageW(bar, TBM_SETPOS, TRUE, 45);
    SetFocus(bar);
    struct TCase {
        int Key, Code, Pos;
    };
    // Each case starts from the position the previous one left: 45 + 2 = 47, 47 + 10 is held to
    // 50, then 48, 46, 36 and 0. VK_LEFT at 0 moves nothing but still sends its code. Reordering
    // the cases changes the expected positions.
    for (const TCase& c : {TCase{VK_RIGHT, TB_LINEDOWN, 47}, TCase{VK_NEXT, TB_PAGEDOWN, 50},
                           TCase{VK_LEFT, TB_LINEUP, 48}, TCase{VK_UP, TB_LINEUP, 46}, TCase{VK_PRIOR, TB_PAGEUP, 36},
                           TCase{VK_HOME, TB_TOP, 0}, TCase{VK_LEFT, TB_LINEUP, 0}, TCase{VK_END, TB_BOTTOM, 50}}) {
        WindowLog().Clear();
        PressKey(c.Key);
        // Each key press gives its code and then TB_ENDTRACK. The position in these messages is 0,
        // so the real one has to be asked for with TBM_GETPOS.
        EXPECT_EQ(TrackNotes(Parent, bar),
                  (std::vector<TTrackNote>{{WM_HSCROLL, c.Code, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}))
                << "key " << c.Key;
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), c.Pos) << "key " << c.Key;
    }
    // A position outside the range is not refused but held to the nearest end.
    SendMessageW(bar, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
    // Lowering the maximum below the position of 50 takes the position down with it.
    SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 30);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 30);
}

TEST_F(UserTrackBar, ClickBesidePagesUntilTheThumbReachesThePointer) {
    HWND bar = Make(TRACKBAR_CLASSW, u"", TBS_VERT, RECT{10, 10, 40, 210});
    // TBM_SETRANGE packs both ends into one value, the minimum in the low word and the maximum in
    // the high one.
    SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 10);
    RECT channel{};
    SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    EXPECT_GT(channel.bottom - channel.top, channel.right - channel.left);  // upright
    // Held three quarters down: pages forward, then stops under the pointer.
    const POINT p = OnScreen(bar, 10, 150);
    // MouseDown takes no coordinates, so the pointer has to be in place before it.
    headless::MouseMove(p.x, p.y);
    headless::MouseDown();
    headless::PumpUntilIdle();
    // The button is still down. Moving the clock on by hand lets the repeated paging run to its
    // end.
    headless::AdvanceTime(5000);
    headless::MouseUp();
    headless::PumpUntilIdle();
    const auto notes = TrackNotes(Parent, bar);
    // At least two pages and the closing code: a single page would not show that holding the
    // button repeats.
    ASSERT_GE(notes.size(), 3u);
    for (size_t i = 0; i + 1 < notes.size(); ++i) EXPECT_EQ(notes[i], (TTrackNote{WM_VSCROLL, TB_PAGEDOWN, 0}));
    EXPECT_EQ(notes.back().Code, TB_ENDTRACK);
    const int pos = int(SendMessageW(bar, TBM_GETPOS, 0, 0));
    // The pointer is at 150 on a bar 200 high, about three quarters of 0 to 100. Pages of 10 from
    // 0 can stop at 70 or 80 within these bounds.
    EXPECT_GT(pos, 60);
    EXPECT_LT(pos, 90);
    RECT thumb{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb may stop up to 10 pixels short of the pointer or past it.
    EXPECT_LE(thumb.top - 10, 150);
    EXPECT_GE(thumb.bottom + 10, 150);
    EXPECT_EQ(GetFocus(), bar);
}

TEST_F(UserTrackBar, DraggingTheThumbTracksThenSetsThePosition) {
    HWND bar = Make(TRACKBAR_CLASSW, u"", 0, RECT{10, 10, 220, 40});
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, 20);
    RECT thumb{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The press has to land on the thumb itself; beside it, the bar would page instead of drag.
    const POINT from = OnScreen(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    headless::MouseMove(from.x, from.y);
    headless::MouseDown();
    headless::PumpUntilIdle();
    // The bar is 210 wide, so the last step of 400 takes the pointer off the control. The drag
    // must go on there and hold the position at 20.
    for (int dx : {50, 100, 400}) {
        headless::MouseMove(from.x + dx, from.y);
        headless::PumpUntilIdle();
    }
    headless::MouseUp();
    headless::PumpUntilIdle();
    const auto notes = TrackNotes(Parent, bar);
    // Also guards the indexes counted from the end below.
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(notes[0].Code, TB_THUMBTRACK);
    // At most 210 pixels of travel cover 20 steps, so the first move of 50 pixels is already worth
    // several positions.
    EXPECT_GT(notes[0].Pos, 0);
    EXPECT_EQ(notes[notes.size() - 3], (TTrackNote{WM_HSCROLL, TB_THUMBTRACK, 20}));  // held to the end
    // Letting go reports the final position once more under its own code, before TB_ENDTRACK
    // closes the drag.
    EXPECT_EQ(notes[notes.size() - 2], (TTrackNote{WM_HSCROLL, TB_THUMBPOSITION, 20}));
    EXPECT_EQ(notes.back().Code, TB_ENDTRACK);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
}

TEST_F(UserTrackBar, TickFrequencyOfZeroOrBelowLeavesOnlyTheEnds) {
    HWND bar = Make(TRACKBAR_CLASSW, u"", TBS_AUTOTICKS | TBS_ENABLESELRANGE, RECT{10, 10, 210, 40});
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, 10);
    struct TCase {
        int Freq;
        LRESULT Ticks;
    };
    // On a range of 0 to 10, a frequency of 1 gives 11 ticks and 3 gives 0, 3, 6, 9 and the end at
    // 10, so 5. With 0 or -4 only the two ends remain.
    for (const TCase& c : {TCase{1, 11}, TCase{3, 5}, TCase{0, 2}, TCase{-4, 2}}) {
        SendMessageW(bar, TBM_SETTICFREQ, WPARAM(c.Freq), 0);
        EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), c.Ticks) << c.Freq;
        // Reading a pixel has the ticks drawn at this frequency too. A loop stepping by 0 or by a
        // negative number would never arrive at the far end.
        Pixel(bar, 0, 0);  // paints
    }
    // A range of every int with a tick at each value: only the ends are drawn.
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, LPARAM(INT32_MIN));
    // The span is now 4294967295, more than an int can hold, so the bar's arithmetic on positions
    // has to be wider than that.
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, INT32_MAX);
    SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
    // The selection's start is in the low word and its end in the high one.
    SendMessageW(bar, TBM_SETSEL, TRUE, MAKELPARAM(2, 8));
    Pixel(bar, 0, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELSTART, 0, 0), 2);
    EXPECT_EQ(SendMessageW(bar, TBM_GETSELEND, 0, 0), 8);
    // An empty range and a bar too short for any travel keep the thumb at the start.
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(5, 5));
    MoveWindow(bar, 10, 10, 6, 30, TRUE);
    PressKey(VK_END);
    // 5 is the only value in the range.
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 5);
}

}  // namespace
}  // namespace vlx::testing
