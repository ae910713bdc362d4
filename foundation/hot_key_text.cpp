/*
 * Turns a packed hot key into its display name, unless a hook is set, which then answers for every
 * value, 0 included. The shift bits give the prefixes, and each key byte goes through the same key
 * naming.
 */
#include "foundation/hot_key_text.h"

#include "foundation/format.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// Letters, digits and function keys by themselves; other keys by the
// active keyboard layout's name of the key, "#<key>" when it has none.
std::string KeyText(int32_t key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    // 0x70 gives F1 and 0x87 gives F24.
    if (key >= 0x70 && key <= 0x87) return Format("F%d", {key - 0x6F});
    const UINT scan = MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC_EX);
    if (scan != 0) {
        // GetKeyNameTextW wants the scan code in bits 16 to 23 and the extended-key flag in bit
        // 24.
        const LONG keyData = LONG((scan & 0xFF) << 16) | ((scan & 0xFF00) ? LONG(1) << 24 : 0);
        char16_t name[256];
        const int n = GetKeyNameTextW(keyData, name, 256);
        if (n > 0) return Utf16ToUtf8(std::u16string_view(name, size_t(n)));
    }
    return Format("#%d", {key});
}

}  // namespace

std::function<std::string(int32_t value)> HotKeyTextHook;

std::string HotKeyToText(int32_t value) {
    if (HotKeyTextHook) return HotKeyTextHook(value);
    if (value == 0) return {};
    const int32_t shift = value & 0xFF;
    std::string text;
    if (shift & kHotKeyCtrl) text += "Ctrl+";
    if (shift & kHotKeyShift) text += "Shift+";
    if (shift & kHotKeyAlt) text += "Alt+";
    text += KeyText(value >> 8 & 0xFF);
    // The second key gets no prefixes of its own: 0x4B4304 reads "Ctrl+C, K".
    const int32_t second = value >> 16 & 0xFF;
    if (second == 0) return text;
    return Format("%s, %s", {text, KeyText(second)});
}

}  // namespace vlx
