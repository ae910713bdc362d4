#pragma once
// A focused window and the US, German, French and Russian keyboard layouts,
// for tests of key input, characters and input methods.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/keyboard_layout.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {

class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::user::LayoutByName("ru")) platform::user::UseKeyboardLayouts("us,de,fr,ru");
        Use("us");
        // Lock keys left on by an earlier test of the same process go off.
        for (const char* lock : {"NMLK", "CAPS"}) {
            const int vk = std::string(lock) == "NMLK" ? VK_NUMLOCK : VK_CAPITAL;
            if (GetKeyState(vk) & 1) platform::headless::Press(lock);
        }
        Window = MakeTopLevel(RECT{0, 0, 300, 200});
        SetFocus(Window);
        platform::headless::PumpUntilIdle();
        WindowLog().Clear();
    }
    void TearDown() override {
        DestroyWindow(Window);
        platform::user::ClearDeadKey();
    }

    // Activates a loaded layout by name.
    static HKL Use(const char* name) {
        HKL layout = platform::user::LayoutByName(name);
        EXPECT_NE(layout, nullptr) << name;
        ActivateKeyboardLayout(layout, 0);
        return layout;
    }

    // The character messages the window received, as "c:x" entries (c for
    // WM_CHAR, s for WM_SYSCHAR, d for WM_DEADCHAR, S for WM_SYSDEADCHAR).
    std::u16string Typed() const {
        std::u16string out;
        for (const auto& m : WindowLog().Of(Window, {WM_CHAR, WM_SYSCHAR, WM_DEADCHAR, WM_SYSDEADCHAR})) {
            out += m.Msg == WM_CHAR ? u'c' : m.Msg == WM_SYSCHAR ? u's' : m.Msg == WM_DEADCHAR ? u'd' : u'S';
            out += char16_t(m.WParam);
        }
        return out;
    }

    HWND Window = nullptr;
};

}  // namespace vlx::testing
