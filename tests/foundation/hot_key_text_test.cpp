// Hot-key texts while the hot-key manager has not set its own: letters,
// digits and function keys by themselves, other keys by the keyboard
// layout's names.

#include <gtest/gtest.h>

#include "foundation/hot_key_text.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"

namespace vlx {
namespace {

TEST(HotKeyText, OtherKeysHaveTheLayoutsNames) {
    platform::user::UseKeyboardLayouts("us,de");
    struct TCase {
        const char* Layout;
        int32_t Value;
        std::string Text;
    };
    const TCase cases[] = {
            {"us", (VK_DELETE << 8) | kHotKeyCtrl, "Ctrl+Delete"},
            {"de", (VK_DELETE << 8) | kHotKeyCtrl, "Ctrl+ENTF"},
            {"de", (VK_OEM_3 << 8) | kHotKeyAlt, "Alt+\xC3\x96"},
            {"us", ('S' << 8) | kHotKeyCtrl | kHotKeyShift | (VK_HOME << 16), "Ctrl+Shift+S, Home"},
            {"us", (0xFF << 8), "#255"},
            {"us", (0x71 << 8), "F2"},
    };
    for (const TCase& c : cases) {
        ActivateKeyboardLayout(platform::user::LayoutByName(c.Layout), 0);
        EXPECT_EQ(HotKeyToText(c.Value), c.Text) << c.Layout << " " << c.Value;
    }
    ActivateKeyboardLayout(platform::user::LayoutByName("us"), 0);
}

}  // namespace
}  // namespace vlx
