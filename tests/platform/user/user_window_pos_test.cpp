// Where windows are: frames and client areas, SetWindowPos and its
// messages, the z-order with the topmost band, showing, minimising and
// maximising with the placement, coordinates, finding the window at a
// point, and the frame's hit test and system commands.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

// Rectangles compare and print in test messages (found by argument lookup).
static bool operator==(const RECT& a, const RECT& b) {
    // Equality is exact on the four edges, so two empty rectangles at different places differ.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The attribute avoids a warning for a static function that may end up with no caller.
[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace vlx::testing {
namespace {

// The outer rectangle, frame included, in screen coordinates.
RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// The client area starts at (0, 0), so right and bottom are its width and height.
RECT ClientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// The screen is one 1920 x 1080 monitor whose work area is all of it.
constexpr RECT kWorkArea{0, 0, 1920, 1080};

TEST(UserWindowPos, AdjustWindowRectAddsTheFrame) {
    struct TCase {
        DWORD Style;
        DWORD ExStyle;
        BOOL Menu;
        RECT Insets;  // left, top, right, bottom
    };
    // The insets add up from parts: a sizing frame is 8 and a dialog frame 3, a caption adds 23 at
    // the top (19 for a tool window), a menu 20, a client edge 2 on each side, and a plain border
    // or static edge 1. An overlapped window with a client edge thus has 8 + 23 + 2 = 33 at the
    // top and 8 + 2 = 10 elsewhere.
    const TCase cases[] = {
            {WS_POPUP, 0, FALSE, {0, 0, 0, 0}},
            {WS_POPUP | WS_BORDER, 0, FALSE, {1, 1, 1, 1}},
            {WS_POPUP | WS_DLGFRAME, 0, FALSE, {3, 3, 3, 3}},
            {WS_POPUP, WS_EX_DLGMODALFRAME, FALSE, {3, 3, 3, 3}},
            {WS_CAPTION, 0, FALSE, {3, 26, 3, 3}},
            {WS_OVERLAPPEDWINDOW, 0, FALSE, {8, 31, 8, 8}},
            {WS_OVERLAPPEDWINDOW, 0, TRUE, {8, 51, 8, 8}},
            {WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FALSE, {10, 33, 10, 10}},
            {WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, FALSE, {3, 22, 3, 3}},
            {WS_CHILD, WS_EX_CLIENTEDGE, FALSE, {2, 2, 2, 2}},
            {WS_CHILD | WS_BORDER, WS_EX_STATICEDGE, FALSE, {2, 2, 2, 2}},
            {WS_CHILD | WS_VSCROLL | WS_HSCROLL, 0, FALSE, {0, 0, 0, 0}},  // scroll bars are client space
    };
    for (const auto& c : cases) {
        // The call turns a wanted client rectangle into the window rectangle around it. With
        // insets {8, 31, 8, 8} this one becomes {92, 69, 208, 208}.
        RECT r{100, 100, 200, 200};
        EXPECT_TRUE(AdjustWindowRectEx(&r, c.Style, c.Menu, c.ExStyle));
        EXPECT_EQ(r, (RECT{100 - c.Insets.left, 100 - c.Insets.top, 200 + c.Insets.right, 200 + c.Insets.bottom}))
                << std::hex << c.Style << " " << c.ExStyle;
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
}

TEST(UserWindowPos, ClientAreaAndCoordinateMapping) {
    HWND frame = MakeTopLevel(RECT{100, 50, 500, 350}, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    HWND child = MakeChild(frame, RECT{10, 20, 110, 70}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    EXPECT_EQ(WindowRect(frame), (RECT{100, 50, 500, 350}));
    // The width loses two 8-wide frame sides and the 17-wide scroll bar, the height 31 at the top
    // and 8 at the bottom, leaving 367 x 261.
    EXPECT_EQ(ClientRect(frame), (RECT{0, 0, 400 - 16 - 17, 300 - 39}));
    // A child's position counts from the parent's client origin, here (100 + 8, 50 + 31) = (108,
    // 81); adding (10, 20) gives (118, 101).
    EXPECT_EQ(WindowRect(child), (RECT{118, 101, 218, 151}));
    EXPECT_EQ(ClientRect(child), (RECT{0, 0, 98, 48}));

    POINT p{0, 0};
    // The child's client origin lies inside its 1-wide border, one further than its window corner
    // in both directions.
    EXPECT_TRUE(ClientToScreen(child, &p));
    EXPECT_EQ(p.x, 119);
    EXPECT_EQ(p.y, 102);
    EXPECT_TRUE(ScreenToClient(frame, &p));
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);

    // MapWindowPoints answers the offset it applied: x in the low word, y in the high word.
    POINT pts[2] = {{0, 0}, {5, 5}};
    const int packed = MapWindowPoints(frame, child, pts, 2);
    // The offset is negative, so each 16-bit half has to pass through SHORT to get its sign back.
    EXPECT_EQ(SHORT(LOWORD(DWORD(packed))), -11);
    EXPECT_EQ(SHORT(HIWORD(DWORD(packed))), -21);
    EXPECT_EQ(pts[1].x, -6);
    EXPECT_EQ(pts[1].y, -16);
    POINT q{0, 0};
    // A null window stands for the screen, which makes this the same mapping as ClientToScreen.
    MapWindowPoints(child, nullptr, &q, 1);
    EXPECT_EQ(q.x, 119);
    EXPECT_EQ(q.y, 102);
    DestroyWindow(frame);
}

TEST(UserWindowPos, SetWindowPosMessagesAndChanges) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100}, WS_POPUP | WS_VISIBLE);
    auto& log = WindowLog();
    // The window holds its width at 150 whatever it is asked.
    UINT changingFlags = 0;
    // WM_WINDOWPOSCHANGING arrives before the change is made, and what the handler writes into the
    // WINDOWPOS is what gets applied. The handler holds a reference to the local changingFlags, so
    // it must be removed before the test returns.
    log.Handlers[{hwnd, WM_WINDOWPOSCHANGING}] = [&changingFlags](HWND, WPARAM, LPARAM lParam) -> LRESULT {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        changingFlags = pos->flags;
        // The width is meaningful only when the size is being changed, so a call with SWP_NOSIZE
        // is left alone.
        if (!(pos->flags & SWP_NOSIZE)) pos->cx = 150;
        return 0;
    };
    log.Clear();
    EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 10, 20, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE));
    // The requested width 300 became 150, hence right = 10 + 150; the height 40 passed unchanged.
    EXPECT_EQ(WindowRect(hwnd), (RECT{10, 20, 160, 60}));
    // The order is part of the contract: the client area is computed between the two position
    // messages, and WM_MOVE and WM_SIZE come after WM_WINDOWPOSCHANGED.
    EXPECT_EQ(log.Numbers(hwnd, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    const auto sizes = log.Of(hwnd, {WM_SIZE});
    // WM_SIZE carries the client size, which equals the window size for a popup without a frame.
    EXPECT_EQ(sizes[0].LParam, MAKELPARAM(150, 40));
    EXPECT_EQ(sizes[0].WParam, WPARAM(SIZE_RESTORED));

    // Moving without a change of size recomputes nothing and sends no WM_SIZE.
    log.Clear();
    EXPECT_TRUE(MoveWindow(hwnd, 30, 20, 150, 40, TRUE));
    EXPECT_EQ(log.Numbers(hwnd, {WM_NCCALCSIZE, WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
    // Nothing changed: no WM_MOVE, no WM_SIZE.
    log.Clear();
    EXPECT_TRUE(MoveWindow(hwnd, 30, 20, 150, 40, TRUE));
    EXPECT_TRUE(log.Numbers(hwnd, {WM_MOVE, WM_SIZE}).empty());
    // MoveWindow passed neither flag; they were added because the position and size asked for
    // match the present ones.
    EXPECT_EQ(changingFlags & (SWP_NOMOVE | SWP_NOSIZE), SWP_NOMOVE | SWP_NOSIZE);  // announced as no change
    // A frame change asks for the client area again.
    log.Clear();
    // Changing the style alone does not recompute the client area. The log is cleared before both
    // calls, so the single WM_NCCALCSIZE counted below belongs to SWP_FRAMECHANGED.
    SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(WS_POPUP | WS_VISIBLE | WS_BORDER));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(log.Numbers(hwnd, {WM_NCCALCSIZE}).size(), 1u);
    // The new border takes 1 from each side: 150 - 2 and 40 - 2.
    EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, 148, 38}));
    // The log is shared between tests, so a handler left here would outlive the variable it refers
    // to.
    log.Handlers.clear();
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, ExtremePositionsAndSizesStayInRange) {
    // Creation limits positions to the signed 16-bit range and sizes to 0 through 32767: INT_MAX -
    // 5 becomes 32767, INT_MIN becomes -32768, and the height -7 becomes 0.
    HWND hwnd = CreateWindowExW(0, RecordingClass(), u"", WS_POPUP, INT_MAX - 5, INT_MIN, INT_MAX, -7, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(WindowRect(hwnd), (RECT{32767, -32768, 32767 + 32767, -32768}));
    HWND child = MakeChild(hwnd, RECT{0, 0, 10, 10});
    struct TCase {
        int X, Y, Cx, Cy;
        RECT Expected;
    };
    // Right and bottom are the limited position plus the limited size, so they can reach 32767 +
    // 32767 = 65534. The last row is within range and comes through unchanged.
    const TCase cases[] = {
            {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {32767, 32767, 65534, 65534}},
            {INT_MIN, INT_MIN, -1, INT_MIN, {-32768, -32768, -32768, -32768}},
            {-5, 7, 100, 50, {-5, 7, 95, 57}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetWindowPos(hwnd, nullptr, c.X, c.Y, c.Cx, c.Cy, SWP_NOZORDER | SWP_NOACTIVATE));
        EXPECT_EQ(WindowRect(hwnd), c.Expected);
        // With the window at 32767, converting INT_MAX to screen coordinates goes past the range
        // of an int. The way back must still return the exact starting point.
        POINT p{INT_MAX, INT_MIN};
        ClientToScreen(child, &p);
        ScreenToClient(child, &p);
        EXPECT_EQ(p.x, INT_MAX);
        EXPECT_EQ(p.y, INT_MIN);
    }
    // Widening a rectangle already at the limits of int must still succeed; its resulting edges
    // are not compared.
    RECT r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_TRUE(AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE));
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    // Right and bottom lie before left and top, so the limited result is an empty rectangle at
    // (32767, 32767).
    wp.rcNormalPosition = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    EXPECT_TRUE(SetWindowPlacement(hwnd, &wp));
    EXPECT_EQ(WindowRect(hwnd), (RECT{32767, 32767, 32767, 32767}));
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, ResizableWindowsKeepTheTrackingLimits) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 400, 300}, WS_OVERLAPPEDWINDOW);
    MoveWindow(hwnd, 0, 0, 10, 10, TRUE);
    // A sizable window asked for 10 x 10 stops at the minimum tracking size, 136 x 39.
    EXPECT_EQ(WindowRect(hwnd), (RECT{0, 0, 136, 39}));
    // The handler replaces only the maximum tracking size; the other members keep the values they
    // came with. The request for 900 x 900 is then cut to 500 x 400.
    WindowLog().Handlers[{hwnd, WM_GETMINMAXINFO}] = [](HWND, WPARAM, LPARAM lParam) -> LRESULT {
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = POINT{500, 400};
        return 0;
    };
    MoveWindow(hwnd, 0, 0, 900, 900, TRUE);
    EXPECT_EQ(WindowRect(hwnd), (RECT{0, 0, 500, 400}));
    WindowLog().Handlers.clear();
    // A plain popup has no such limits.
    HWND popup = MakeTopLevel(RECT{0, 0, 400, 300});
    MoveWindow(popup, 0, 0, 10, 10, TRUE);
    EXPECT_EQ(WindowRect(popup), (RECT{0, 0, 10, 10}));
    DestroyWindow(popup);
    DestroyWindow(hwnd);
}

// The order of some top-level windows, topmost first, ignoring others.
std::vector<HWND> ZOrder(std::initializer_list<HWND> among) {
    std::vector<HWND> out;
    // GetTopWindow(nullptr) starts at the highest top-level window, and GW_HWNDNEXT steps down
    // until it returns null. The result follows the screen's order, not the order of the
    // arguments.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (std::find(among.begin(), among.end(), h) != among.end()) out.push_back(h);
    return out;
}

TEST(UserWindowPos, ZOrderAndTheTopmostBand) {
    // SWP_NOMOVE and SWP_NOSIZE make the zero coordinates and sizes passed below meaningless, so
    // only the order changes.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    HWND a = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND b = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND c = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND t = MakeTopLevel(RECT{0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    using V = std::vector<HWND>;
    // A new top-level window goes to the top of its band, so the ordinary ones stand in reverse
    // order of creation, with the topmost one above them.
    EXPECT_EQ(ZOrder({a, b, c, t}), (V{t, c, b, a}));

    struct TStep {
        HWND Window;
        HWND After;
        V Expected;
    };
    // The steps build on each other: each one starts from the order the previous one left, so
    // moving or inserting a row changes the results of those after it.
    const TStep steps[] = {
            {a, HWND_TOP, V{t, a, c, b}},        // the top of the ordinary band
            {a, HWND_BOTTOM, V{t, c, b, a}},     //
            {a, c, V{t, c, a, b}},               // just below c
            {b, t, V{t, b, c, a}},               // below a topmost window: the top of its own band
            {c, HWND_TOPMOST, V{c, t, b, a}},    // joins the band
            {t, HWND_NOTOPMOST, V{c, t, b, a}},  // leaves it, at the top of the rest
            {c, HWND_BOTTOM, V{t, b, a, c}},     // a topmost window sent to the bottom leaves the band
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(SetWindowPos(s.Window, s.After, 0, 0, 0, 0, keep));
        EXPECT_EQ(ZOrder({a, b, c, t}), s.Expected);
    }
    // Leaving the topmost band also clears the extended style bit, whether by HWND_BOTTOM as for c
    // or by HWND_NOTOPMOST as for t.
    EXPECT_FALSE(GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongW(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
    for (HWND h : {a, b, c, t}) DestroyWindow(h);
}

TEST(UserWindowPos, OwnedWindowsStayAboveTheirOwner) {
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    HWND owner = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND owned = CreateWindowExW(0, RecordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr,
                                 nullptr);
    HWND other = MakeTopLevel(RECT{0, 0, 10, 10});
    using V = std::vector<HWND>;
    // An owned window lies above its owner, but an unrelated window made later may lie above both.
    EXPECT_EQ(ZOrder({owner, owned, other}), (V{other, owned, owner}));
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, keep);
    // Raising the owner brings its owned window along, still above it.
    EXPECT_EQ(ZOrder({owner, owned, other}), (V{owned, owner, other}));
    SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, keep);
    // The owned window joins the topmost band with its owner; otherwise the owner would cover it.
    EXPECT_TRUE(GetWindowLongW(owned, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // HWND_TOP lifts an ordinary window only to the top of its own band, so it stays below the two
    // topmost ones.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOOWNERZORDER);
    EXPECT_EQ(ZOrder({owner, owned, other}), (V{owned, owner, other}));
    DestroyWindow(owner);
    // Destroying an owner destroys the windows it owns.
    EXPECT_FALSE(IsWindow(owned));
    DestroyWindow(other);
}

TEST(UserWindowPos, ChildZOrder) {
    HWND parent = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND a = MakeChild(parent, RECT{0, 0, 10, 10});
    HWND b = MakeChild(parent, RECT{0, 0, 10, 10});
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // GW_CHILD gives the highest child. New children go to the bottom of their siblings, the
    // reverse of top-level windows.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);  // the first made is on top
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, keep);  // children have no topmost band
    // For a child, HWND_TOPMOST works as HWND_TOP: it rises above its siblings without gaining the
    // style bit.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    EXPECT_FALSE(GetWindowLongW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, a, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    DestroyWindow(parent);
}

TEST(UserWindowPos, ShowMinimiseMaximiseRestore) {
    HWND hwnd = MakeTopLevel(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW);
    auto& log = WindowLog();
    log.Clear();
    // ShowWindow answers whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));  // it was hidden
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(log.Of(hwnd, {WM_SHOWWINDOW}).size(), 1u);
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));

    // Maximised: the frame lies outside the work area.
    log.Clear();
    ShowWindow(hwnd, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(hwnd));
    // The window extends 8 past the work area on each side, the width of its sizing frame, so the
    // client area reaches the screen edges: {-8, -8, 1928, 1088}.
    EXPECT_EQ(WindowRect(hwnd),
              (RECT{kWorkArea.left - 8, kWorkArea.top - 8, kWorkArea.right + 8, kWorkArea.bottom + 8}));
    const auto sizes = log.Of(hwnd, {WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().WParam, WPARAM(SIZE_MAXIMIZED));
    // The client is 1936 - 16 = 1920 wide and 1096 - 31 - 8 = 1057 high, so only the 23 of the
    // caption is lost from the work area.
    EXPECT_EQ(sizes.back().LParam, MAKELPARAM(1920, 1080 - 23));

    WINDOWPLACEMENT wp;
    EXPECT_TRUE(GetWindowPlacement(hwnd, &wp));
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
    // The normal position keeps the rectangle from before maximising, which a later restore needs.
    EXPECT_EQ(wp.rcNormalPosition, (RECT{100, 100, 500, 400}));

    // Minimised from maximised: restoring goes back to maximised.
    log.Clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(ClientRect(hwnd), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(log.Of(hwnd, {WM_SIZE}).back().WParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_TRUE(GetWindowPlacement(hwnd, &wp));
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
    // The flag records that the window was maximised when it was minimised. The first restore
    // below therefore maximises it again, and only the second returns it to its normal rectangle.
    EXPECT_EQ(wp.flags, UINT(WPF_RESTORETOMAXIMIZED));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(WindowRect(hwnd), (RECT{100, 100, 500, 400}));

    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(ShowWindow(hwnd, 99));
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, OwnedPopupsHideWhileTheirOwnerIsMinimised) {
    HWND owner = MakeTopLevel(RECT{0, 0, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    auto owned = [owner](DWORD style) {
        return CreateWindowExW(0, RecordingClass(), u"", style | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr,
                               nullptr);
    };
    HWND popup = owned(WS_POPUP);
    // Owned as well, but without WS_POPUP, so minimising the owner leaves it visible.
    HWND overlapped = owned(WS_OVERLAPPED);
    auto& log = WindowLog();
    log.Clear();
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_TRUE(IsWindowVisible(overlapped));
    auto shows = log.Of(popup, {WM_SHOWWINDOW});
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].WParam, WPARAM(FALSE));
    // The second parameter tells the popup that its owner caused the hiding; a ShowWindow call on
    // the window itself passes 0 there.
    EXPECT_EQ(shows[0].LParam, LPARAM(SW_PARENTCLOSING));
    log.Clear();
    ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(popup));
    shows = log.Of(popup, {WM_SHOWWINDOW});
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].LParam, LPARAM(SW_PARENTOPENING));
    // A popup the program hid itself stays hidden.
    ShowWindow(owner, SW_MINIMIZE);
    // The popup is already invisible because of its owner, yet this call must still count as the
    // program's own decision; without that record the restore would show it again.
    ShowWindow(popup, SW_HIDE);
    ShowWindow(owner, SW_RESTORE);
    EXPECT_FALSE(IsWindowVisible(popup));
    DestroyWindow(owner);
}

TEST(UserWindowPos, PlacementIsRememberedAndApplied) {
    HWND hwnd = MakeTopLevel(RECT{10, 10, 210, 160}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    WINDOWPLACEMENT wp;
    // The window is maximised at once, while the normal rectangle is only stored until the restore
    // below applies it.
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.rcNormalPosition = RECT{50, 60, 450, 360};
    EXPECT_TRUE(SetWindowPlacement(hwnd, &wp));
    EXPECT_TRUE(IsZoomed(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(WindowRect(hwnd), (RECT{50, 60, 450, 360}));
    // Moving a normal window moves its normal position with it.
    MoveWindow(hwnd, 70, 80, 300, 200, TRUE);
    EXPECT_TRUE(GetWindowPlacement(hwnd, &wp));
    // MoveWindow takes a size, the placement holds edges: 70 + 300 = 370 and 80 + 200 = 280.
    EXPECT_EQ(wp.rcNormalPosition, (RECT{70, 80, 370, 280}));
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
    // The rest of the structure was just filled in by GetWindowPlacement, so the wrong length is
    // the sole reason for the refusal.
    wp.length = 0;
    EXPECT_FALSE(SetWindowPlacement(hwnd, &wp));
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, CreatedMaximisedOrMinimised) {
    HWND max = MakeTopLevel(RECT{10, 10, 210, 160}, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(max));
    // The 1920 of the work area plus the 8 of the sizing frame.
    EXPECT_EQ(WindowRect(max).right, 1928);
    ShowWindow(max, SW_RESTORE);
    // The rectangle given at creation became the normal position, though the window was never
    // shown there.
    EXPECT_EQ(WindowRect(max), (RECT{10, 10, 210, 160}));
    HWND min = MakeTopLevel(RECT{10, 10, 210, 160}, WS_OVERLAPPEDWINDOW | WS_MINIMIZE);
    EXPECT_TRUE(IsIconic(min));
    // Being minimised does not make a window visible: WS_VISIBLE was not given.
    EXPECT_FALSE(IsWindowVisible(min));
    DestroyWindow(max);
    DestroyWindow(min);
}

TEST(UserWindowPos, DeferredPositionsApplyTogether) {
    HWND a = MakeTopLevel(RECT{0, 0, 10, 10});
    HWND b = MakeTopLevel(RECT{0, 0, 10, 10});
    HDWP d = BeginDeferWindowPos(2);
    // The handle returned by each call replaces the previous one, since DeferWindowPos may return
    // a different handle, or null on failure.
    d = DeferWindowPos(d, a, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
    d = DeferWindowPos(d, b, nullptr, 7, 7, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    d = DeferWindowPos(d, b, nullptr, 0, 0, 30, 30, SWP_NOZORDER | SWP_NOMOVE);  // adds to the first
    // Nothing moves until EndDeferWindowPos.
    EXPECT_EQ(WindowRect(a), (RECT{0, 0, 10, 10}));
    EXPECT_TRUE(EndDeferWindowPos(d));
    EXPECT_EQ(WindowRect(a), (RECT{5, 5, 25, 25}));
    // The two entries for b combine: the position (7, 7) from the first and the size 30 x 30 from
    // the second.
    EXPECT_EQ(WindowRect(b), (RECT{7, 7, 37, 37}));
    EXPECT_FALSE(EndDeferWindowPos(d));  // already ended
    EXPECT_FALSE(EndDeferWindowPos(reinterpret_cast<HDWP>(uintptr_t(0x1234))));
    // A bad window abandons the deferral.
    HDWP e = BeginDeferWindowPos(1);
    EXPECT_EQ(DeferWindowPos(e, reinterpret_cast<HWND>(uintptr_t(8)), nullptr, 0, 0, 1, 1, 0), nullptr);
    // The failed call has already given up the deferral, so its old handle can no longer be ended.
    EXPECT_FALSE(EndDeferWindowPos(e));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(UserWindowPos, WindowFromPointFollowsVisibilityEnablingAndTransparency) {
    HWND frame = MakeTopLevel(RECT{0, 0, 300, 200});
    // Siblings made earlier lie above those made later.
    HWND above = MakeChild(frame, RECT{50, 50, 150, 150});
    HWND below = MakeChild(frame, RECT{0, 0, 100, 100});
    HWND hidden = MakeChild(frame, RECT{200, 0, 300, 100}, WS_CHILD);
    // Nested one level deeper, covering (50, 50) to (70, 70) on the screen.
    HWND inner = MakeChild(above, RECT{0, 0, 20, 20});
    struct TCase {
        POINT Point;
        HWND Expected;
    };
    auto check = [](std::initializer_list<TCase> cases) {
        for (const auto& c : cases) EXPECT_EQ(WindowFromPoint(c.Point), c.Expected) << c.Point.x << "," << c.Point.y;
    };
    // The search goes down to the deepest visible window: (60, 60) finds inner, not its parent. At
    // (80, 80) the two siblings overlap and the higher one wins. The invisible child leaves (250,
    // 50) to the frame, and outside the frame there is no window.
    check({{{10, 10}, below},
           {{60, 60}, inner},
           {{80, 80}, above},
           {{120, 120}, above},
           {{250, 50}, frame},
           {{250, 150}, frame},
           {{400, 400}, nullptr}});

    // A disabled child leaves the point to its parent, not to windows beneath.
    SetWindowLongW(above, GWL_STYLE, GetWindowLongW(above, GWL_STYLE) | LONG(WS_DISABLED));
    // The disabled window takes its children out of the search too, so (60, 60) no longer reaches
    // inner.
    check({{{80, 80}, frame}, {{60, 60}, frame}});
    SetWindowLongW(above, GWL_STYLE, GetWindowLongW(above, GWL_STYLE) & ~LONG(WS_DISABLED));
    // A window answering HTTRANSPARENT passes the point to what lies beneath.
    WindowLog().Handlers[{above, WM_NCHITTEST}] = [](HWND, WPARAM, LPARAM) -> LRESULT { return HTTRANSPARENT; };
    // The sibling below ends at 100, so (120, 120) falls through to the frame. Unlike disabling,
    // transparency does not cover the children: inner is asked first and answers for itself.
    check({{{80, 80}, below}, {{120, 120}, frame}, {{60, 60}, inner}});
    // Later tests use the same log, and a handler left in it would stay keyed to a window handle
    // that is about to be destroyed.
    WindowLog().Handlers.clear();

    struct TChildCase {
        POINT Point;
        UINT Flags;
        HWND Expected;
    };
    // This search looks only at direct children, so (60, 60) gives above rather than inner. Under
    // CWP_ALL an invisible child counts; with CWP_SKIPINVISIBLE the parent itself is the answer. A
    // point outside the parent gives null.
    const TChildCase childCases[] = {
            {{250, 50}, CWP_ALL, hidden}, {{250, 50}, CWP_SKIPINVISIBLE, frame}, {{60, 60}, CWP_ALL, above},
            {{10, 10}, CWP_ALL, below},   {{400, 10}, CWP_ALL, nullptr},
    };
    for (const auto& c : childCases) EXPECT_EQ(ChildWindowFromPointEx(frame, c.Point, c.Flags), c.Expected);
    DestroyWindow(frame);
}

TEST(UserWindowPos, FrameHitTest) {
    // An overlapped window at (100, 100), 400 x 300: the sizing frame is 8
    // wide, the caption 23 high with three 36-wide buttons at its right.
    HWND hwnd = MakeTopLevel(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowTextW(hwnd, u"Title");
    struct TCase {
        int X, Y;
        LRESULT Hit;
    };
    // The buttons end at 500 - 8 = 492, so close covers x from 456, maximise from 420 and minimise
    // from 384, and the caption covers y from 108 to 131. Corners reach along the edges: (102,
    // 120) is on the left frame but counts as top-left, and (490, 397) is on the bottom frame but
    // counts as bottom-right.
    const TCase cases[] = {
            {300, 250, HTCLIENT},    {300, 115, HTCAPTION},     {480, 115, HTCLOSE},   {450, 115, HTMAXBUTTON},
            {410, 115, HTMINBUTTON}, {112, 115, HTSYSMENU},     {102, 250, HTLEFT},    {497, 250, HTRIGHT},
            {300, 102, HTTOP},       {300, 397, HTBOTTOM},      {101, 101, HTTOPLEFT}, {498, 398, HTBOTTOMRIGHT},
            {102, 120, HTTOPLEFT},   {490, 397, HTBOTTOMRIGHT}, {600, 250, HTNOWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.X, c.Y)), c.Hit) << c.X << "," << c.Y;
    ShowWindow(hwnd, SW_MAXIMIZE);
    // The maximised window starts at x = -8, so -4 is on its left frame.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(-4, 500)), HTBORDER);  // no sizing when maximised
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, SystemCommandsAndCaptionDoubleClick) {
    HWND hwnd = MakeTopLevel(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SendMessageW(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(300, 110));
    EXPECT_TRUE(IsZoomed(hwnd));
    // The same double click on a maximised window restores it.
    SendMessageW(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(300, 10));
    EXPECT_FALSE(IsZoomed(hwnd));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(WindowRect(hwnd), (RECT{100, 100, 500, 400}));
    WindowLog().Clear();
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WindowLog().Numbers(hwnd, {WM_CLOSE}).size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd));  // the default answer to WM_CLOSE
}

TEST(UserWindowPos, CreationMessagesAndStartingSize) {
    auto& log = WindowLog();
    log.Clear();
    HWND hwnd = MakeTopLevel(RECT{10, 10, 60, 30}, WS_OVERLAPPEDWINDOW);
    // The size limits are asked for even before WM_NCCREATE, so a window procedure must cope with
    // a message that precedes its creation messages. WM_SIZE comes before WM_MOVE here, the
    // reverse of SetWindowPos.
    EXPECT_EQ(log.Numbers(hwnd),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The requested 50 x 20 is raised to the minimum 136 x 39, giving right = 10 + 136 and bottom
    // = 10 + 39.
    EXPECT_EQ(WindowRect(hwnd), (RECT{10, 10, 146, 49}));  // the smallest a sizable window gets
    const auto size = log.Of(hwnd, {WM_SIZE});
    // At the minimum height the frame and caption, 31 + 8 = 39, leave no client height.
    EXPECT_EQ(size[0].LParam, MAKELPARAM(136 - 16, 39 - 39));
    DestroyWindow(hwnd);
}

TEST(UserWindowPos, TheDesktopPlacesTopLevelWindows) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    WindowLog().Clear();
    // A placement decided by the desktop must reach the window as a real move and resize,
    // including WM_SIZE, just as if the program had asked for it.
    platform::user::DesktopPlaced(hwnd, RECT{40, 50, 240, 150});
    EXPECT_EQ(WindowRect(hwnd), (RECT{40, 50, 240, 150}));
    EXPECT_EQ(WindowLog().Of(hwnd, {WM_SIZE}).back().LParam, MAKELPARAM(200, 100));
    DestroyWindow(hwnd);
}

// Dragging the caption moves the window; dragging a corner sizes it; Esc
// puts it back. Runs where the pointer can be captured.
TEST(UserWindowPos, CaptionDragAndFrameSizing) {
    HWND hwnd = MakeTopLevel(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Tries a capture and gives it back at once, because the drags below depend on it; without it
    // the test is skipped rather than failed.
    SetCapture(hwnd);
    const bool capturable = GetCapture() == hwnd;
    ReleaseCapture();
    if (!capturable) {
        DestroyWindow(hwnd);
        GTEST_SKIP() << "no pointer capture";
    }
    using platform::user::InjectMouse;
    using platform::user::TMouseInput;
    // Injects the whole gesture before pumping. Escape goes in before the button is released, so
    // it meets a drag that is still under way.
    auto drag = [](POINT from, POINT to, bool escape) {
        InjectMouse(TMouseInput{TMouseInput::TKind::Move, 0, from, 0});
        InjectMouse(TMouseInput{TMouseInput::TKind::ButtonDown, 0, from, 0});
        InjectMouse(TMouseInput{TMouseInput::TKind::Move, 0, to, 0});
        if (escape) platform::user::InjectKey(platform::user::TKeyInput{VK_ESCAPE, 1, true, false});
        InjectMouse(TMouseInput{TMouseInput::TKind::ButtonUp, 0, to, 0});
        platform::headless::PumpUntilIdle();
    };
    struct TCase {
        POINT From, To;
        bool Escape;
        RECT Expected;
    };
    // The cases share one window, so each starts where the previous one left it. The first moves
    // it by (50, 30); the second grabs the new corner and grows it by (50, 10), from 550 x 430
    // edges to 600 x 440; the third would move it by (-200, -45), but Escape restores the
    // rectangle.
    const TCase cases[] = {
            {{300, 115}, {350, 145}, false, {150, 130, 550, 430}},  // the caption
            {{548, 428}, {598, 438}, false, {150, 130, 600, 440}},  // the bottom-right corner
            {{300, 145}, {100, 100}, true, {150, 130, 600, 440}},   // cancelled
    };
    for (const auto& c : cases) {
        WindowLog().Clear();
        drag(c.From, c.To, c.Escape);
        EXPECT_EQ(WindowRect(hwnd), c.Expected) << c.From.x << "," << c.From.y;
        // A cancelled drag must also send the closing message, so that a program pairing the two
        // is not left in the sizing state.
        EXPECT_EQ(WindowLog().Numbers(hwnd, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
                  (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    }
    // The capture taken for a drag has to be released at its end, also after a cancel.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vlx::testing
