// Window scroll bars: range, page and position, showing and hiding, their
// place in the frame, painting and tracking a click.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::user::TWindow;
using platform::user::WindowOf;

SCROLLINFO Info(UINT mask, int min, int max, UINT page, int pos) {
    SCROLLINFO si;
    si.fMask = mask;
    si.nMin = min;
    si.nMax = max;
    si.nPage = page;
    si.nPos = pos;
    return si;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(UserScrollBars, PageAndPositionAreClampedAndTheBarShowsWhenItCanScroll) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 200, 100});
    const struct {
        int Min, Max;
        UINT Page;
        int Pos;
        UINT ExpectedPage;
        int ExpectedPos, ExpectedMax;
        bool Shown;
    } cases[] = {
            {0, 100, 10, 95, 10, 91, 100, true},    // the page's last item stops at the maximum
            {0, 100, 0, 150, 0, 100, 100, true},    //
            {-50, 50, 1, -80, 1, -50, 50, true},    //
            {0, 100, 200, 50, 101, 0, 100, false},  // the page is held to the range, which then fits
            {0, 9, 10, 3, 10, 0, 9, false},         // exactly one page: nothing to scroll
            {10, 10, 0, 5, 0, 10, 10, false},       //
            {50, 10, 0, 30, 0, 50, 50, false},      // a reversed range is empty
            {INT_MIN, INT_MAX, UINT_MAX, INT_MAX, UINT_MAX, INT_MIN + 1, INT_MAX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Min << ".." << c.Max << " page " << c.Page << " pos " << c.Pos);
        const SCROLLINFO si = Info(SIF_ALL, c.Min, c.Max, c.Page, c.Pos);
        EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, TRUE), c.ExpectedPos);
        SCROLLINFO read = Info(SIF_ALL, 0, 0, 0, 0);
        ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &read));
        EXPECT_EQ(read.nPage, c.ExpectedPage);
        EXPECT_EQ(read.nPos, c.ExpectedPos);
        EXPECT_EQ(read.nTrackPos, c.ExpectedPos);
        EXPECT_EQ(read.nMax, c.ExpectedMax);
        EXPECT_EQ((WindowOf(hwnd)->Style & WS_VSCROLL) != 0, c.Shown);
    }
    // Showing the other bar leaves this one.
    const SCROLLINFO h = Info(SIF_RANGE | SIF_PAGE, 0, 10, 5, 0);
    SetScrollInfo(hwnd, SB_HORZ, &h, FALSE);
    EXPECT_TRUE(WindowOf(hwnd)->Style & WS_HSCROLL);
    DestroyWindow(hwnd);
}

TEST(UserScrollBars, DisableNoScrollKeepsTheBarAndDisablesIt) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 200, 100});
    const SCROLLINFO scrollable = Info(SIF_RANGE | SIF_PAGE, 0, 100, 10, 0);
    SetScrollInfo(hwnd, SB_HORZ, &scrollable, FALSE);
    const SCROLLINFO fits = Info(SIF_RANGE | SIF_DISABLENOSCROLL, 0, 5, 0, 0);
    SetScrollInfo(hwnd, SB_HORZ, &fits, FALSE);
    TWindow* w = WindowOf(hwnd);
    EXPECT_TRUE(w->Style & WS_HSCROLL);
    EXPECT_EQ(w->HScroll.Disabled, ESB_DISABLE_BOTH);
    EXPECT_FALSE(EnableScrollBar(hwnd, SB_HORZ, ESB_DISABLE_BOTH));  // already so
    SetScrollInfo(hwnd, SB_HORZ, &scrollable, FALSE);
    EXPECT_EQ(w->HScroll.Disabled, ESB_ENABLE_BOTH);
    EXPECT_TRUE(EnableScrollBar(hwnd, SB_BOTH, ESB_DISABLE_DOWN));
    EXPECT_EQ(w->VScroll.Disabled, ESB_DISABLE_DOWN);
    DestroyWindow(hwnd);
}

TEST(UserScrollBars, PositionRangeAndShowCallsAndBadInput) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 200, 100});
    SCROLLINFO read = Info(SIF_ALL, 0, 0, 0, 0);
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &read));  // the window has no bar yet
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
    EXPECT_TRUE(SetScrollRange(hwnd, SB_VERT, 0, 50, FALSE));
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 20, FALSE), 0);  // answers the previous position
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 80, FALSE), 20);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 50);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    EXPECT_TRUE(SetScrollRange(hwnd, SB_VERT, 7, 7, FALSE));  // an empty range hides the bar
    EXPECT_FALSE(WindowOf(hwnd)->Style & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 7);
    EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, TRUE));
    EXPECT_EQ(WindowOf(hwnd)->Style & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    EXPECT_TRUE(ShowScrollBar(hwnd, SB_HORZ, FALSE));
    EXPECT_EQ(WindowOf(hwnd)->Style & (WS_HSCROLL | WS_VSCROLL), WS_VSCROLL);

    EXPECT_FALSE(SetScrollRange(hwnd, SB_VERT, INT_MIN, INT_MAX, FALSE));  // wider than a position can count
    EXPECT_FALSE(ShowScrollBar(hwnd, 9, TRUE));
    const SCROLLINFO si = Info(SIF_POS, 0, 0, 0, 1);
    EXPECT_EQ(SetScrollInfo(hwnd, 9, &si, FALSE), 0);
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, nullptr, FALSE), 0);
    SCROLLINFO badSize = si;
    badSize.cbSize = 3;
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &badSize, FALSE), 0);
    EXPECT_FALSE(GetScrollRange(hwnd, SB_VERT, nullptr, &hi));
    DestroyWindow(hwnd);
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, FALSE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &read));
    EXPECT_FALSE(ShowScrollBar(hwnd, SB_VERT, TRUE));
}

// A 200 x 100 top-level window at the screen origin whose client area
// leaves room for both bars, as the frame calculation does.
HWND WindowWithBars(DWORD exStyle = 0) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 200, 100}, WS_POPUP | WS_VISIBLE, exStyle);
    ShowScrollBar(hwnd, SB_BOTH, TRUE);
    TWindow* w = WindowOf(hwnd);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    w->Client = (exStyle & WS_EX_LEFTSCROLLBAR) ? RECT{cx, 0, 200, 100 - cy} : RECT{0, 0, 200 - cx, 100 - cy};
    return hwnd;
}

TEST(UserScrollBars, BarsLieBesideTheClientArea) {
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    HWND right = WindowWithBars();
    TWindow& w = *WindowOf(right);
    EXPECT_TRUE(SameRect(ScrollBarRect(w, SB_VERT), RECT{200 - cx, 0, 200, 100 - cy}));
    EXPECT_TRUE(SameRect(ScrollBarRect(w, SB_HORZ), RECT{0, 100 - cy, 200 - cx, 100}));
    ShowScrollBar(right, SB_HORZ, FALSE);
    EXPECT_TRUE(SameRect(ScrollBarRect(w, SB_HORZ), RECT{}));
    DestroyWindow(right);
    HWND left = WindowWithBars(WS_EX_LEFTSCROLLBAR);
    EXPECT_TRUE(SameRect(ScrollBarRect(*WindowOf(left), SB_VERT), RECT{0, 0, cx, 100 - cy}));
    DestroyWindow(left);
}

TEST(UserScrollBars, PaintsArrowsTrackAndThumbWhereThePositionSays) {
    HWND hwnd = WindowWithBars();
    TWindow& w = *WindowOf(hwnd);
    const SCROLLINFO si = Info(SIF_ALL, 0, 99, 10, 0);
    SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(200, 100, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT bar = ScrollBarRect(w, SB_VERT);
    const int x = (bar.left + bar.right) / 2, arrow = GetSystemMetrics(SM_CYVSCROLL);
    auto paint = [&] {
        PaintWindowScrollBars(w, dc);
        return std::vector<COLORREF>{GetPixel(dc, x, arrow + 3), GetPixel(dc, x, bar.bottom - arrow - 3)};
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE), track = GetSysColor(COLOR_SCROLLBAR);
    ASSERT_NE(face, track);
    EXPECT_EQ(paint(), (std::vector<COLORREF>{face, track}));  // the thumb at the top
    SetScrollPos(hwnd, SB_VERT, 90, FALSE);
    EXPECT_EQ(paint(), (std::vector<COLORREF>{track, face}));           // and at the bottom
    EXPECT_EQ(GetPixel(dc, bar.left + 2, 2), face);                     // the up arrow's button
    EXPECT_EQ(GetPixel(dc, x, arrow / 2), GetSysColor(COLOR_BTNTEXT));  // its glyph
    EXPECT_EQ(GetPixel(dc, 199, 99), face);                             // the corner between the bars
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(hwnd);
}

// Clicks on the vertical bar of WindowWithBars (range 0..99, page 10), with
// the mouse messages that follow posted before the click is tracked.
struct TClick {
    int Y;                                      // window coordinates of the press, in the bar
    std::vector<POINT> Moves;                   // client coordinates
    std::vector<std::pair<int, int>> Expected;  // WM_VSCROLL codes and positions
};

std::vector<std::pair<int, int>> Track(HWND hwnd, const TClick& click, UINT disabled = 0) {
    TWindow& w = *WindowOf(hwnd);
    const SCROLLINFO si = Info(SIF_ALL, 0, 99, 10, 0);
    SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
    EnableScrollBar(hwnd, SB_VERT, disabled);
    const RECT bar = ScrollBarRect(w, SB_VERT);
    for (const POINT& p : click.Moves) PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, 0);
    WindowLog().Clear();
    TrackWindowScrollBar(w, SB_VERT, POINT{(bar.left + bar.right) / 2, click.Y});
    std::vector<std::pair<int, int>> seen;
    for (const auto& m : WindowLog().Of(hwnd, {WM_VSCROLL})) seen.emplace_back(LOWORD(m.WParam), HIWORD(m.WParam));
    platform::headless::PumpUntilIdle();
    return seen;
}

TEST(UserScrollBars, TrackingAClickSendsScrollCodes) {
    HWND hwnd = WindowWithBars();
    const int arrow = GetSystemMetrics(SM_CYVSCROLL), bottom = 100 - GetSystemMetrics(SM_CYHSCROLL);
    const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // The track is 83 - 2 × 17 = 49 pixels; the thumb its minimum of 8 at the top.
    const TClick clicks[] = {
            {arrow / 2, {}, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
            {bottom - 2, {}, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
            {bottom - arrow - 5, {}, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
            // Dragging the thumb: to the bottom, away from the bar (back to the start), to the bottom again.
            {arrow + 3,
             {{x, 100}, {x - 2000, 100}, {x, 100}},
             {{SB_THUMBTRACK, 90}, {SB_THUMBTRACK, 0}, {SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 0}}},
    };
    for (const TClick& c : clicks) {
        SCOPED_TRACE(c.Y);
        EXPECT_EQ(Track(hwnd, c), c.Expected);
    }
    // The position is the window's to set: tracking leaves it.
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0);
    // A disabled arrow does nothing.
    EXPECT_TRUE(Track(hwnd, clicks[1], ESB_DISABLE_DOWN).empty());
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
}

TEST(UserScrollBars, TheTrackPositionIsReadableWhileTheThumbMoves) {
    HWND hwnd = WindowWithBars();
    int trackPos = -1, pos = -1;
    WindowLog().Handlers[{hwnd, WM_VSCROLL}] = [&](HWND h, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) != SB_THUMBTRACK) return 0;
        SCROLLINFO si = Info(SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0);
        GetScrollInfo(h, SB_VERT, &si);
        trackPos = si.nTrackPos;
        pos = si.nPos;
        return 0;
    };
    const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    Track(hwnd, TClick{GetSystemMetrics(SM_CYVSCROLL) + 3, {{x, 100}}, {}});
    EXPECT_EQ(trackPos, 90);
    EXPECT_EQ(pos, 0);
    WindowLog().Handlers.clear();
    // A window destroyed while its bar is tracked ends the tracking.
    WindowLog().Handlers[{hwnd, WM_VSCROLL}] = [](HWND h, WPARAM, LPARAM) -> LRESULT {
        DestroyWindow(h);
        return 0;
    };
    Track(hwnd, TClick{GetSystemMetrics(SM_CYVSCROLL) / 2, {}, {}});
    EXPECT_FALSE(IsWindow(hwnd));
    WindowLog().Handlers.clear();
}

}  // namespace
}  // namespace vlx::testing
