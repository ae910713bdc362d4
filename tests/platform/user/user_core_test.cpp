// The window layer's core: a class, a window, sent and posted messages.

#include <gtest/gtest.h>

#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

TEST(UserCore, CreatesWindowAndDeliversSentAndPostedMessages) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 200, 100}, WS_POPUP);
    ASSERT_TRUE(IsWindow(hwnd));
    WindowLog().Clear();
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    SendMessageW(hwnd, WM_USER, 0, 0);
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(WindowLog().Numbers(hwnd, {WM_USER, WM_USER + 1}), (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
}

}  // namespace
}  // namespace vlx::testing
