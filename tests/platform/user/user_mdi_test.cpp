// The multiple-document interface: children made, arranged, cycled,
// maximised into the frame's menu bar and closed from it.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/user/input.h"
#include "platform/user/menu_manager.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace user = platform::user;
using platform::headless::PumpUntilIdle;

// Drives a frame, its MDICLIENT window and the children in it through messages, menus and mouse
// input, then checks rectangles, stacking order, titles and menu items. SetUp builds the menus,
// the frame and the client in that order, and NewChild adds children to the client. gClient is
// shared with FrameProc, which hands it to DefFrameProcW; it is null until the client exists.
// gIdle lets a test act from inside a menu loop, while its own code is held up.
HWND gClient = nullptr;
std::function<void()> gIdle;

// WM_ENTERIDLE arrives when a menu loop has run out of input. A pending gIdle action runs then;
// with none, EndMenu closes the menu, as the loop could otherwise wait for input that never comes.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && gIdle) {
        // The action is moved out and gIdle cleared before the call, so it runs once even if it
        // leads to another WM_ENTERIDLE, and it may set a new action itself.
        auto idle = std::move(gIdle);
        gIdle = nullptr;
        idle();
        return 0;
    }
    if (msg == WM_ENTERIDLE) EndMenu();
    return DefFrameProcW(hwnd, gClient, msg, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

auto Tuple(const RECT& r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }

class UserMdi : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASSW frame;
            frame.lpfnWndProc = FrameProc;
            frame.lpszClassName = u"VlxTestFrame";
            RegisterClassW(&frame);
            WNDCLASSW child;
            child.lpfnWndProc = ChildProc;
            child.lpszClassName = u"VlxTestMdiChild";
            RegisterClassW(&child);
            return true;
        }();
        (void)registered;
        Bar = CreateMenu();
        WindowMenu = CreatePopupMenu();
        AppendMenuW(WindowMenu, MF_STRING, 50, u"&Cascade");
        AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(WindowMenu), u"&Window");
        Frame = CreateWindowExW(0, u"VlxTestFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 900, 700,
                                nullptr, Bar, nullptr, nullptr);
        CLIENTCREATESTRUCT ccs;
        // The client appends its list of children to this menu and numbers them from idFirstChild,
        // so 0xFF01 is the second child. The numbers have to stay clear of the frame's own
        // command, 50.
        ccs.hWindowMenu = WindowMenu;
        ccs.idFirstChild = 0xFF00;
        RECT r;
        GetClientRect(Frame, &r);
        gClient = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                  0, r.right, r.bottom, Frame, nullptr, nullptr, &ccs);
        ASSERT_NE(gClient, nullptr);
        PumpUntilIdle();
    }
    void TearDown() override {
        // A leftover action must not run in a later test. gClient is cleared only after the pump,
        // because FrameProc still passes it on while the windows are being destroyed.
        gIdle = nullptr;
        DestroyWindow(Frame);
        PumpUntilIdle();
        gClient = nullptr;
    }
    HWND NewChild(const char16_t* title) {
        return CreateMDIWindowW(u"VlxTestMdiChild", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, gClient, nullptr, 0);
    }
    HWND Active(BOOL* maximized = nullptr) {
        return reinterpret_cast<HWND>(SendMessageW(gClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }
    RECT ChildRect(HWND child) { return user::WindowOf(child)->Window; }

    HWND Frame = nullptr;
    HMENU Bar = nullptr;
    HMENU WindowMenu = nullptr;
};

TEST_F(UserMdi, TwentyChildrenCascadeAndTileBothWays) {
    std::vector<HWND> children;
    for (int i = 0; i < 20; ++i) children.push_back(NewChild(u"Doc"));
    RECT area;
    GetClientRect(gClient, &area);
    const int w = area.right, h = area.bottom;

    // Tiled: 20 windows make a 5 x 4 grid, columns side by side (vertical)
    // or rows above each other (horizontal).
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        SendMessageW(gClient, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
        // Sets leave open which child takes which cell. Two children in the same cell are still
        // noticed, as seen then holds fewer than 20 rectangles.
        std::set<std::tuple<int, int, int, int>> expected, seen;
        for (int line = 0; line < 5; ++line)
            for (int k = 0; k < 4; ++k) {
                // Each edge is computed from the full width, not by adding up a rounded cell
                // width, so neighbours meet without gaps. A width of 503 gives edges at 0, 100,
                // 201, 301, 402 and 503.
                const RECT v{line * w / 5, k * h / 4, (line + 1) * w / 5, (k + 1) * h / 4};
                const RECT hz{k * w / 4, line * h / 5, (k + 1) * w / 4, (line + 1) * h / 5};
                expected.insert(Tuple(horizontal ? hz : v));
            }
        for (HWND c : children) seen.insert(Tuple(ChildRect(c)));
        EXPECT_EQ(seen, expected);
    }

    // Cascaded: one size, each a caption lower and further right than the
    // one below it, starting over when half the area is used; the active
    // child in front.
    SendMessageW(gClient, WM_MDICASCADE, 0, 0);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
    // A run is as long as half the shorter side allows: 600 pixels and a step of 30 give 10
    // windows, and the eleventh starts at the corner again.
    const int perRun = std::min(w, h) / 2 / step;
    const HWND active = Active();
    EXPECT_EQ(GetWindow(gClient, GW_CHILD), active);
    std::vector<RECT> order;
    for (HWND c = GetWindow(gClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order.insert(order.begin(), ChildRect(c));
    ASSERT_EQ(order.size(), 20u);
    // The windows are smaller than the area by the steps of a full run, so the last one of a run
    // ends at the area's edge. With 10 per run, it starts at 9 steps and is w less 9 steps wide.
    const int size = std::min(20, perRun) - 1;
    for (size_t i = 0; i < order.size(); ++i) {
        const int d = int(i % size_t(perRun)) * step;
        EXPECT_EQ(Tuple(order[i]), Tuple(RECT{d, d, d + w - size * step, d + h - size * step})) << i;
    }
}

TEST_F(UserMdi, CtrlF6CyclesTheActivationAndTheWindowMenuListsTheChildren) {
    const HWND a = NewChild(u"A"), b = NewChild(u"B"), c = NewChild(u"C");
    EXPECT_EQ(Active(), c);
    EXPECT_EQ(GetMenuItemCount(WindowMenu), 5);  // Cascade, separator, three children
    // The message itself only says F6, so Ctrl has to be down in the key state.
    platform::headless::Key(VK_CONTROL, true);
    std::vector<HWND> seen;
    for (int i = 0; i < 3; ++i) {
        MSG msg{};
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_F1 + 5;
        EXPECT_TRUE(TranslateMDISysAccel(gClient, &msg));
        seen.push_back(Active());
    }
    platform::headless::Key(VK_CONTROL, false);
    // From front to back the children start as C, B, A. Each step sends the first to the back: B,
    // A, C, then A, C, B, then C, B, A again.
    EXPECT_EQ(seen, (std::vector<HWND>{b, a, c}));  // the next below, the current one to the bottom
    // The window menu's entry activates its child.
    SendMessageW(Frame, WM_COMMAND, 0xFF00 + 1, 0);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(GetMenuState(WindowMenu, 0xFF00 + 1, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
}

TEST_F(UserMdi, AMaximisedChildsCloseButtonInTheFramesBarClosesIt) {
    const HWND a = NewChild(u"First");
    const HWND b = NewChild(u"Second");
    SendMessageW(gClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    BOOL maximized = FALSE;
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_TRUE(maximized);
    WCHAR title[64];
    GetWindowTextW(Frame, title, 64);
    EXPECT_EQ(std::u16string(title), u"Frame - [Second]");
    // The child fills the client area.
    RECT client, childClient;
    GetClientRect(gClient, &client);
    GetClientRect(b, &childClient);
    EXPECT_EQ(childClient.right, client.right);
    EXPECT_EQ(childClient.bottom, client.bottom);
    // Icon, Window, minimise, restore, close.
    ASSERT_EQ(GetMenuItemCount(Bar), 5);
    PumpUntilIdle();
    RECT close;
    ASSERT_TRUE(GetMenuItemRect(Frame, Bar, 4, &close));
    const POINT at{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
    // Set before the press, since a menu loop started by it may wait before MouseUp below is
    // reached. The action then supplies the release; without it FrameProc would end the menu
    // before the click is complete.
    gIdle = [] {
        user::TMouseInput up;
        up.Kind = user::TMouseInput::TKind::ButtonUp;
        up.Screen = platform::user::PointerPosition();
        user::InjectMouse(up);
    };
    platform::headless::MouseMove(at.x, at.y);
    platform::headless::MouseDown();
    platform::headless::MouseUp();
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(b));
    // Closing the maximised child hands both the activation and the maximised state to the other
    // one, and the frame's title follows. Restoring that child takes the four added items out of
    // the bar.
    EXPECT_EQ(Active(&maximized), a);
    EXPECT_TRUE(maximized);
    GetWindowTextW(Frame, title, 64);
    EXPECT_EQ(std::u16string(title), u"Frame - [First]");
    SendMessageW(gClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(GetMenuItemCount(Bar), 1);
    GetWindowTextW(Frame, title, 64);
    EXPECT_EQ(std::u16string(title), u"Frame");
}

TEST_F(UserMdi, AMaximisedChildFillsTheClientAfterItIsResized) {
    const HWND child = NewChild(u"Only");
    SendMessageW(gClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    for (const SIZE size : {SIZE{300, 200}, SIZE{700, 500}}) {
        MoveWindow(gClient, 0, 0, size.cx, size.cy, TRUE);
        RECT client, childClient;
        GetClientRect(gClient, &client);
        GetClientRect(child, &childClient);
        EXPECT_EQ(childClient.right, client.right) << size.cx;
        EXPECT_EQ(childClient.bottom, client.bottom) << size.cy;
    }
}

TEST_F(UserMdi, AThousandChildrenTileAndGoAway) {
    for (int i = 0; i < 1000; ++i) ASSERT_NE(NewChild(u"Doc"), nullptr);
    EXPECT_TRUE(SendMessageW(gClient, WM_MDITILE, MDITILE_HORIZONTAL, 0));
    // The window menu lists nine and offers the rest.
    EXPECT_EQ(GetMenuItemCount(WindowMenu), 2 + 9 + 1);
    // Once the active child is destroyed another one becomes active, so asking again yields the
    // next to destroy. The five that are left fit the menu without the extra entry.
    for (int i = 0; i < 995; ++i) SendMessageW(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Active()), 0);
    EXPECT_EQ(GetMenuItemCount(WindowMenu), 2 + 5);
    // The rest go with the frame.
}

TEST_F(UserMdi, MinimisedChildrenLineTheBottomAndOthersOutsideShowScrollBars) {
    const HWND a = NewChild(u"A");
    const HWND b = NewChild(u"B");
    ShowWindow(a, SW_MINIMIZE);
    RECT client;
    GetClientRect(gClient, &client);
    EXPECT_EQ(ChildRect(a).bottom, client.bottom);
    EXPECT_EQ(ChildRect(a).left, 0);
    // With its left edge 10 pixels inside and a width of 200, the child reaches 190 pixels past
    // the client's right edge. Stacking order and activation stay as they are.
    SetWindowPos(b, nullptr, client.right - 10, 20, 200, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(gClient, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    EXPECT_TRUE(GetWindowLongW(gClient, GWL_STYLE) & WS_HSCROLL);
}

}  // namespace
}  // namespace vlx::testing
