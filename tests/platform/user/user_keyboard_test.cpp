// Keyboard layouts: their list and handles, virtual keys and scan codes,
// characters of keys without messages, and key names.

#include <gtest/gtest.h>

#include <map>

#include "tests/platform/user/keyboard_fixture.h"

namespace vlx::testing {
namespace {

// Calls the Win32 keyboard functions on several layouts and compares the answers with expected
// keys, characters and names. Tests either pass a layout handle from LayoutByName or change the
// active layout, which calls without a handle then use. The fixture's Window receives layout
// changes and typed keys, and WindowLog keeps them for checking. UseKeyboardLayouts replaces the
// whole list, so a test that calls it puts back us, de, fr and ru before it ends.
class UserKeyboard : public KeyboardFixture {};

TEST_F(UserKeyboard, LayoutsFromTheSettingWithTheirLanguages) {
    HKL layouts[8] = {};
    // A null buffer of size zero only asks for the count. The low word of a handle is its
    // language, here US English, German, French and Russian in the order of the setting.
    ASSERT_EQ(GetKeyboardLayoutList(0, nullptr), 4);
    ASSERT_EQ(GetKeyboardLayoutList(8, layouts), 4);
    const WORD languages[] = {0x0409, 0x0407, 0x040C, 0x0419};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(layouts[i])), languages[i]) << i;
    EXPECT_EQ(GetKeyboardLayout(0), layouts[0]);

    // The call returns the layout that was active before it, so each answer names the previous
    // step: next goes from 0 to 1, previous goes back to 0, and previous again wraps round to 3.
    EXPECT_EQ(ActivateKeyboardLayout(HKL_NEXT, 0), layouts[0]);
    EXPECT_EQ(GetKeyboardLayout(0), layouts[1]);
    EXPECT_EQ(ActivateKeyboardLayout(HKL_PREV, 0), layouts[1]);
    EXPECT_EQ(ActivateKeyboardLayout(HKL_PREV, 0), layouts[0]);
    EXPECT_EQ(GetKeyboardLayout(0), layouts[3]);
    // The focus window hears of each change.
    const auto change = WindowLog().Of(Window, {WM_INPUTLANGCHANGE}).back();
    EXPECT_EQ(change.LParam, reinterpret_cast<LPARAM>(layouts[3]));
    EXPECT_EQ(change.WParam, WPARAM(204));  // the Cyrillic character set
    EXPECT_EQ(ActivateKeyboardLayout(reinterpret_cast<HKL>(uintptr_t(0x12345678)), 0), nullptr);
    EXPECT_EQ(GetKeyboardLayout(0), layouts[3]);
}

TEST_F(UserKeyboard, VirtualKeysFollowTheLayout) {
    struct TCase {
        const char* Layout;
        UINT Scan;
        UINT Vk;
    };
    const TCase cases[] = {
            {"us", 0x15, 'Y'},          {"us", 0x27, VK_OEM_1},      {"us", 0x29, VK_OEM_3},
            {"us", 0x0C, VK_OEM_MINUS}, {"us", 0x02, '1'},           {"de", 0x15, 'Z'},
            {"de", 0x2C, 'Y'},          {"de", 0x27, VK_OEM_3},      {"de", 0x1A, VK_OEM_1},
            {"de", 0x29, VK_OEM_5},     {"de", 0x0C, VK_OEM_4},      {"de", 0x1B, VK_OEM_PLUS},
            {"de", 0x35, VK_OEM_MINUS}, {"de", 0x56, VK_OEM_102},    {"fr", 0x10, 'A'},
            {"fr", 0x1E, 'Q'},          {"fr", 0x27, 'M'},           {"fr", 0x32, VK_OEM_COMMA},
            {"fr", 0x02, '1'},          {"fr", 0x35, VK_OEM_8},      {"ru", 0x10, 'Q'},
            {"ru", 0x27, VK_OEM_1},     {"ru", 0x34, VK_OEM_PERIOD}, {"us", 0x47, VK_HOME},
            {"us", 0x2A, VK_SHIFT},     {"us", 0x1D, VK_CONTROL},
    };
    // Each row is checked in both directions, so it only fits here if scan code and virtual key
    // lead back to each other on that layout. Scan code 0x15 is Y on us but Z on de.
    for (const TCase& c : cases) {
        HKL layout = platform::user::LayoutByName(c.Layout);
        EXPECT_EQ(MapVirtualKeyExW(c.Scan, MAPVK_VSC_TO_VK, layout), c.Vk) << c.Layout << " " << c.Scan;
        EXPECT_EQ(MapVirtualKeyExW(c.Vk, MAPVK_VK_TO_VSC, layout), c.Scan) << c.Layout << " " << c.Vk;
    }
    // The _EX forms tell left from right. Right Shift has a scan code of its own, but right Ctrl
    // shares 0x1D with the left one and needs the 0xE0 prefix. The Left arrow needs it too, as it
    // shares 0x4B with the numeric pad's 4.
    EXPECT_EQ(MapVirtualKeyW(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
    EXPECT_EQ(MapVirtualKeyW(0xE01D, MAPVK_VSC_TO_VK_EX), UINT(VK_RCONTROL));
    EXPECT_EQ(MapVirtualKeyW(VK_LEFT, MAPVK_VK_TO_VSC_EX), 0xE04Bu);
    EXPECT_EQ(MapVirtualKeyW(VK_NUMPAD0 + 4, MAPVK_VK_TO_VSC), 0x4Bu);
}

TEST_F(UserKeyboard, EveryKeyOfALayoutHasItsOwnVirtualKey) {
    // Belgian keys move letters as the French ones do, without a table of
    // their own: no two keys may share a virtual key.
    platform::user::UseKeyboardLayouts("us,de,fr,ru,be,ch,tr");
    HKL layouts[8];
    const int n = GetKeyboardLayoutList(8, layouts);
    ASSERT_EQ(n, 7);
    for (int i = 0; i < n; ++i) {
        const platform::user::TKeyboardLayout* layout = platform::user::LayoutOf(layouts[i]);
        std::map<int, int> keysOfVk;
        // Counting by virtual key finds duplicates: two keys that share one raise its count to 2,
        // which fails below with the layout's name.
        for (const auto& key : layout->Keys) ++keysOfVk[key.Vk];
        keysOfVk.erase(VK_RETURN);  // Enter and the numeric pad's Enter, told apart by the extended flag
        for (const auto& [vk, count] : keysOfVk) EXPECT_EQ(count, 1) << layout->Name << " " << vk;
        // A key types what its virtual key is named by.
        EXPECT_EQ(MapVirtualKeyExW('M', MAPVK_VK_TO_CHAR, layouts[i]) & 0xFFFF, layout->Name == "ru" ? 0x44Cu : 'M')
                << layout->Name;
    }
    platform::user::UseKeyboardLayouts("us,de,fr,ru");
}

TEST_F(UserKeyboard, CharactersOfKeysWithoutMessages) {
    HKL us = platform::user::LayoutByName("us");
    HKL de = platform::user::LayoutByName("de");
    HKL ru = platform::user::LayoutByName("ru");
    // The high byte holds the modifiers: 1 is Shift, 2 Ctrl and 4 Alt. So @ is Shift+2 on us, and
    // on de it is Q with 0x06, Ctrl and Alt together. A character that no key types gives -1.
    EXPECT_EQ(VkKeyScanExW(u'@', us), SHORT(0x0100 | '2'));
    EXPECT_EQ(VkKeyScanExW(u'@', de), SHORT(0x0600 | 'Q'));
    EXPECT_EQ(VkKeyScanExW(u'z', de), SHORT('Z'));
    EXPECT_EQ(VkKeyScanExW(u'\u0416', ru), SHORT(0x0100 | VK_OEM_1));
    EXPECT_EQ(VkKeyScanExW(u'*', us), SHORT(0x0100 | '8'));
    EXPECT_EQ(VkKeyScanExW(0x03, us), SHORT(0x0200 | 'C'));
    EXPECT_EQ(VkKeyScanExW(u'\u4E00', us), SHORT(-1));

    // Unshifted characters, dead keys with the top bit; the ANSI form in the
    // layout's code page.
    EXPECT_EQ(MapVirtualKeyExW('A', MAPVK_VK_TO_CHAR, us), UINT('A'));
    EXPECT_EQ(MapVirtualKeyExW(VK_OEM_3, MAPVK_VK_TO_CHAR, de), 0xF6u);
    EXPECT_EQ(MapVirtualKeyExW(VK_OEM_5, MAPVK_VK_TO_CHAR, de), 0x8000005Eu);
    EXPECT_EQ(MapVirtualKeyExA('A', MAPVK_VK_TO_CHAR, ru), 0xF4u);  // ф in code page 1251

    BYTE state[256] = {};
    WCHAR out[8] = {};
    EXPECT_EQ(ToUnicodeEx('Q', 0x10, state, out, 8, 0, de), 1);
    EXPECT_EQ(out[0], u'q');
    // 0x80 marks a key as held. Ctrl and Alt together act as AltGr, which gives @ on the German Q
    // and nothing on the US one.
    state[VK_CONTROL] = state[VK_MENU] = 0x80;
    EXPECT_EQ(ToUnicodeEx('Q', 0x10, state, out, 8, 0, de), 1);
    EXPECT_EQ(out[0], u'@');
    EXPECT_EQ(ToUnicodeEx('Q', 0x10, state, out, 8, 0, us), 0);
    state[VK_CONTROL] = state[VK_MENU] = 0;
    EXPECT_EQ(ToUnicodeEx('Q', 0x10 | 0x8000, state, out, 8, 0, de), 0);  // a release

    // A dead key waits for the next key; with flag 4 the state stays untouched.
    EXPECT_EQ(ToUnicodeEx(VK_OEM_6, 0x0D, state, out, 8, 4, de), -1);
    // The call with flag 4 reported the dead key without keeping it, so E gives a plain e. The
    // next call omits the flag: the accent is kept, out shows its spacing form, and E then
    // combines with it.
    EXPECT_EQ(ToUnicodeEx('E', 0x12, state, out, 8, 0, de), 1);
    EXPECT_EQ(out[0], u'e');
    EXPECT_EQ(ToUnicodeEx(VK_OEM_6, 0x0D, state, out, 8, 0, de), -1);
    EXPECT_EQ(out[0], u'\u00B4');
    EXPECT_EQ(ToUnicodeEx('E', 0x12, state, out, 8, 0, de), 1);
    EXPECT_EQ(out[0], u'\u00E9');

    // The same key on another layout, as a character of its code page.
    WORD ansi = 0;
    state[VK_SHIFT] = 0x80;
    EXPECT_EQ(ToAsciiEx(VK_OEM_1, 0x27, state, &ansi, 0, ru), 1);
    EXPECT_EQ(ansi, 0xC6);  // Ж in code page 1251
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = state[VK_MENU] = 0x80;
    EXPECT_EQ(ToAsciiEx('E', 0x12, state, &ansi, 0, de), 1);
    EXPECT_EQ(ansi, 0x80);                                    // € in code page 1252
    EXPECT_EQ(ToAsciiEx('W', 0x11, state, &ansi, 0, de), 0);  // AltGr+W: ſ is not in code page 1252
}

TEST_F(UserKeyboard, KeyNamesInTheLayoutsLanguage) {
    struct TCase {
        const char* Layout;
        LONG KeyData;
        std::u16string Name;
    };
    // Key data is laid out like the lParam of a key message, with the scan code from bit 16 and
    // the extended flag in bit 24. Bit 25 asks for a name without the side: 0x36 gives Right
    // Shift, or just Shift with the bit set.
    constexpr LONG kExtended = 1 << 24;
    constexpr LONG kAnySide = 1 << 25;
    const TCase cases[] = {
            {"us", 0x1D << 16, u"Ctrl"},
            {"de", 0x1D << 16, u"STRG"},
            {"fr", 0x1D << 16, u"CTRL"},
            {"us", 0x2A << 16, u"Shift"},
            {"de", 0x2A << 16, u"UMSCHALT"},
            {"us", 0x36 << 16, u"Right Shift"},
            {"us", (0x36 << 16) | kAnySide, u"Shift"},
            {"de", (0x38 << 16) | kExtended | kAnySide, u"ALT"},
            {"us", (0x4B << 16) | kExtended | kAnySide, u"Left"},
            {"us", (0x4B << 16) | kExtended, u"Left"},
            {"de", (0x4B << 16) | kExtended, u"NACH-LINKS"},
            {"us", 0x4B << 16, u"Num 4"},
            {"us", (0x1D << 16) | kExtended, u"Right Ctrl"},
            {"us", 0x1E << 16, u"A"},
            {"us", 0x27 << 16, u";"},
            {"de", 0x27 << 16, u"\u00D6"},
            {"de", 0x29 << 16, u"ZIRKUMFLEX"},
            {"de", 0x0D << 16, u"AKUT"},
            {"ru", 0x1E << 16, u"\u0424"},
            {"us", 0x3B << 16, u"F1"},
            {"us", 0x58 << 16, u"F12"},
            {"us", 0x7F << 16, u""},
    };
    WCHAR name[64];
    for (const TCase& c : cases) {
        Use(c.Layout);
        const int n = GetKeyNameTextW(c.KeyData, name, 64);
        // The max keeps a negative count from turning into a huge size_t. Scan code 0x7F has no
        // name, so it must give an empty string.
        EXPECT_EQ(std::u16string(name, size_t(std::max(n, 0))), c.Name) << c.Layout << " " << c.KeyData;
    }
    Use("us");
    EXPECT_EQ(GetKeyNameTextW(0x0E << 16, name, 5), 4);  // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(name), u"Back");
    EXPECT_EQ(GetKeyNameTextW(0x0E << 16, nullptr, 64), 0);
    EXPECT_EQ(GetKeyNameTextW(0x0E << 16, name, 0), 0);
}

TEST_F(UserKeyboard, BadArgumentsAnswerNothing) {
    BYTE state[256] = {};
    WCHAR out[4];
    EXPECT_EQ(ToUnicode(0x1FF, 0, state, out, 4, 0), 0);
    EXPECT_EQ(ToUnicode('A', 0x1E, nullptr, out, 4, 0), 0);
    EXPECT_EQ(ToUnicode('A', 0x1E, state, nullptr, 0, 0), 1);  // the count without a buffer
    HKL bogus = reinterpret_cast<HKL>(uintptr_t(0x7777));
    // The same key has a scan code on a known layout, so the zero here comes from the handle.
    EXPECT_EQ(MapVirtualKeyExW('A', MAPVK_VK_TO_VSC, bogus), 0u);
    EXPECT_EQ(MapVirtualKeyExW(0x1E, 99, nullptr), 0u);
    EXPECT_EQ(MapVirtualKeyExW(0x1234, MAPVK_VSC_TO_VK, nullptr), 0u);
    EXPECT_EQ(VkKeyScanExW(u'a', bogus), SHORT(-1));
    EXPECT_EQ(ToAsciiEx('A', 0x1E, state, nullptr, 0, bogus), 0);
}

TEST_F(UserKeyboard, UnusableSettingsLeaveAUsLayoutWithoutCharacters) {
    // Blank entries, an unknown name, an unknown variant and a name of 5000 characters give no
    // usable layout. The list must still hold one, with the US language and virtual keys.
    platform::user::UseKeyboardLayouts(" , no-such-layout, de(no-such-variant) ," + std::string(5000, 'x'));
    EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 1);
    EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))), 0x0409);
    EXPECT_EQ(MapVirtualKeyW(0x1E, MAPVK_VSC_TO_VK), UINT('A'));
    // The key is sent by the key code that the layout itself gives for A. The window must see it
    // go down and up without a WM_CHAR between, since this layout types nothing.
    const uint32_t keyA = platform::user::ActiveLayout().ByVk('A')->Keycode;
    ASSERT_TRUE(platform::headless::KeyCode(keyA, true));
    platform::headless::KeyCode(keyA, false);
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    platform::user::UseKeyboardLayouts("us,de,fr,ru");
    EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 4);
}

}  // namespace
}  // namespace vlx::testing
