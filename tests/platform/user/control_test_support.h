/*
 * Gives each control test a fresh parent window and drives its child controls with simulated mouse
 * and keyboard input. The input helpers pump messages until idle, so whatever a click or key
 * causes has reached the shared window log before Notes picks the parent's WM_COMMAND entries out
 * of it. SetUp and TearDown both reset that log, which keeps one test's messages out of the next.
 */
#pragma once
// A dialog-like parent for tests of the standard controls: it records what
// its controls tell it, and the controls are made by class name.

#include <gtest/gtest.h>

#include <functional>

#include <vector>

#include "platform/gdi/text_api.h"
#include "platform/user/control_defs.h"
#include "platform/user/menu_api.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {

struct TNote {
    UINT_PTR Id;
    WORD Code;
    bool operator==(const TNote&) const = default;
};
inline void PrintTo(const TNote& n, std::ostream* os) { *os << "{id " << n.Id << ", code " << n.Code << "}"; }

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog{};
        SetDoubleClickTime(0);
        Parent = MakeTopLevel(RECT{100, 100, 500, 400});
        Made.push_back(Parent);
    }
    void TearDown() override {
        // A negative key state means the button is still down. It is released while the windows
        // still exist, so that the next test does not start with it held.
        for (int b = 0; b < 3; ++b)
            if (GetKeyState(b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON) < 0) platform::headless::MouseUp(b);
        ReleaseCapture();
        // Destroying the parent takes its child controls along, so Make need not add them to Made;
        // IsWindow skips windows the test already destroyed.
        for (HWND w : Made)
            if (IsWindow(w)) DestroyWindow(w);
        platform::headless::PumpUntilIdle();
        WindowLog() = TWindowLog{};
    }
    HWND Make(LPCWSTR cls, LPCWSTR text, DWORD style, const RECT& r, UINT_PTR id = 1) {
        // For a child window the menu argument carries the control's id, which comes back in the
        // low word of WM_COMMAND.
        HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, Parent, reinterpret_cast<HMENU>(id), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
    // The WM_COMMAND notifications the parent received, in order.
    std::vector<TNote> Notes() const {
        std::vector<TNote> out;
        for (const auto& m : WindowLog().Of(Parent, {WM_COMMAND}))
            out.push_back(TNote{LOWORD(m.WParam), HIWORD(m.WParam)});
        return out;
    }

public:
    // Screen point of a control's client point.
    static POINT OnScreen(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }
    static void ClickAt(HWND hwnd, int x, int y) {
        const POINT p = OnScreen(hwnd, x, y);
        platform::headless::Click(p.x, p.y);
        platform::headless::PumpUntilIdle();
    }
    static void PressKey(int vk) {
        platform::headless::Key(vk, true);
        platform::headless::Key(vk, false);
        platform::headless::PumpUntilIdle();
    }
    static COLORREF Pixel(HWND hwnd, int x, int y) {
        // Pending paint messages are handled first, or the pixel could show the state before the
        // last change.
        platform::headless::PumpUntilIdle();
        return platform::headless::ClientPixel(hwnd, x, y);
    }

protected:
    HWND Parent = nullptr;
    std::vector<HWND> Made;
};

}  // namespace vlx::testing
