// The window layer's core: a class, a window, sent and posted messages.

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless.h"
#include "platform/user/user_api.h"

namespace {

std::vector<UINT> gSeen;

LRESULT CALLBACK_Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Keeps the messages of creation and destruction out of the list that the test compares.
    if (msg == WM_USER || msg == WM_USER + 1) gSeen.push_back(msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(UserCore, CreatesWindowAndDeliversSentAndPostedMessages) {
    WNDCLASSW wc;
    wc.lpfnWndProc = CALLBACK_Record;
    wc.lpszClassName = u"CoreTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd =
            CreateWindowExW(0, u"CoreTest", u"Core", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(hwnd));
    // Posted first but seen second: it waits in the queue until PumpUntilIdle, while SendMessageW
    // runs the procedure before it returns.
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    SendMessageW(hwnd, WM_USER, 0, 0);
    vlx::platform::headless::PumpUntilIdle();
    EXPECT_EQ(gSeen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    // A message to a destroyed window gives 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
}

}  // namespace
