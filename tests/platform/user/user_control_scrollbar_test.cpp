// The "ScrollBar" class: SB_CTL calls through its SBM_* messages, the
// 32-bit track position, clicks, held arrows, the thumb, keys and colours.

#include "platform/gdi/gdi_api.h"
#include "tests/platform/user/control_test_support.h"

namespace vlx::testing {
namespace {

namespace headless = platform::headless;
using UserScrollBar = ControlTest;

// Operates scroll bar controls through the SB_CTL functions, the mouse and the keyboard, then
// checks their state and the WM_HSCROLL and WM_VSCROLL messages that reach the parent. ScrollNotes
// turns the logged messages into these records, which compare field by field, so a whole sequence
// can be matched at once. Pos comes from 16 bits of the message, so the large-range test reads the
// track position with GetScrollInfo while the drag is still going on.
struct TScrollNote {
    UINT Msg;
    int Code;
    int Pos;
    bool operator==(const TScrollNote&) const = default;
};

// Keeps only messages whose lParam is this bar. The low word of wParam is the code; the high word
// is read as signed, so a negative position stays negative.
std::vector<TScrollNote> ScrollNotes(HWND parent, HWND bar) {
    std::vector<TScrollNote> out;
    for (const auto& m : WindowLog().Of(parent, {WM_HSCROLL, WM_VSCROLL}))
        if (m.LParam == reinterpret_cast<LPARAM>(bar))
            out.push_back({m.Msg, LOWORD(m.WParam), SHORT(HIWORD(m.WParam))});
    return out;
}

TEST_F(UserScrollBar, SbCtlCallsReachTheControl) {
    HWND bar = Make(u"SCROLLBAR", u"", SBS_VERT, RECT{10, 10, 27, 210});
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 100000;
    si.nPage = 1000;
    si.nPos = 200000;
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 99001);  // clamped to max - page + 1
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 99001);
    // The answer is the position before the call; the -5 is held to the minimum, as the next line
    // shows.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, TRUE), 99001);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    int lo = 0, hi = 0;
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 10, 70000, FALSE));
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 70000);
    // The position was 0 and is now below the range, so the new minimum pulls it up to 10.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
}

TEST_F(UserScrollBar, ArrowClickAndHoldSendCodesThenEndScroll) {
    HWND bar = Make(u"SCROLLBAR", u"", SBS_VERT, RECT{10, 10, 27, 210});
    SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
    WindowLog().Clear();
    ClickAt(bar, 8, 195);  // the down arrow
    // Both positions are 0 because the bar only reports the click; moving it is left to the
    // parent, which does not do so here.
    EXPECT_EQ(ScrollNotes(Parent, bar),
              (std::vector<TScrollNote>{{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    WindowLog().Clear();
    const POINT up = OnScreen(bar, 8, 5);
    headless::MouseMove(up.x, up.y);
    headless::MouseDown();
    headless::PumpUntilIdle();
    // Holds the arrow for 560 ms of simulated time, long enough for it to repeat.
    headless::AdvanceTime(400 + 3 * 50 + 10);
    headless::MouseUp();
    headless::PumpUntilIdle();
    const auto notes = ScrollNotes(Parent, bar);
    ASSERT_GE(notes.size(), 4u);  // the press, repeats while held, the end
    for (size_t i = 0; i + 1 < notes.size(); ++i) EXPECT_EQ(notes[i].Code, SB_LINEUP);
    EXPECT_EQ(notes.back().Code, SB_ENDSCROLL);
}

TEST_F(UserScrollBar, ThumbDragReachesTheFarEndOfALargeRange) {
    HWND bar = Make(u"SCROLLBAR", u"", SBS_HORZ, RECT{10, 10, 310, 27});
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 1000000;
    si.nPage = 10;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    int lastTrack = -1;
    // Asks for the track position inside the message, while it is current. The message itself has
    // room for only 16 bits, too few for 999991.
    WindowLog().Handlers[{Parent, WM_HSCROLL}] = [&lastTrack](HWND, WPARAM w, LPARAM l) {
        if (LOWORD(w) == SB_THUMBTRACK) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(reinterpret_cast<HWND>(l), SB_CTL, &info);
            lastTrack = info.nTrackPos;
        }
        return LRESULT(0);
    };
    // The bar is 300 pixels wide, so x = 400 lies beyond its end; the drag must continue outside
    // and hold the thumb at the last position.
    const POINT thumb = OnScreen(bar, 20, 8), far = OnScreen(bar, 400, 8);
    headless::MouseMove(thumb.x, thumb.y);
    headless::MouseDown();
    headless::MouseMove(far.x, far.y);
    headless::MouseUp();
    headless::PumpUntilIdle();
    // The thumb stops where the last page begins: 1000000 - 10 + 1 = 999991.
    EXPECT_EQ(lastTrack, 1000000 - 10 + 1);
    const auto notes = ScrollNotes(Parent, bar);
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[notes.size() - 2].Code, SB_THUMBPOSITION);
    EXPECT_EQ(notes.back().Code, SB_ENDSCROLL);
    WindowLog().Handlers.clear();
}

TEST_F(UserScrollBar, KeysAndColours) {
    const COLORREF green = RGB(0, 160, 0);
    HBRUSH brush = CreateSolidBrush(green);
    WindowLog().Handlers[{Parent, WM_CTLCOLORSCROLLBAR}] = [brush](HWND, WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>(brush);
    };
    HWND bar = Make(u"SCROLLBAR", u"", SBS_VERT | WS_TABSTOP, RECT{10, 10, 27, 210});
    SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
    EXPECT_EQ(Pixel(bar, 8, 100), green);
    SetFocus(bar);
    WindowLog().Clear();
    const int keys[] = {VK_DOWN, VK_PRIOR, VK_END};
    // A key gives its own code and then SB_ENDSCROLL. The positions stay 0 even after End, since
    // the parent never moves the bar.
    for (int vk : keys) PressKey(vk);
    EXPECT_EQ(ScrollNotes(Parent, bar), (std::vector<TScrollNote>{{WM_VSCROLL, SB_LINEDOWN, 0},
                                                                  {WM_VSCROLL, SB_ENDSCROLL, 0},
                                                                  {WM_VSCROLL, SB_PAGEUP, 0},
                                                                  {WM_VSCROLL, SB_ENDSCROLL, 0},
                                                                  {WM_VSCROLL, SB_BOTTOM, 0},
                                                                  {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    WindowLog().Handlers.clear();
    // The bar goes before the brush, so no painting can ask for a brush that has already been
    // deleted.
    DestroyWindow(bar);
    DeleteObject(brush);
}

}  // namespace
}  // namespace vlx::testing
