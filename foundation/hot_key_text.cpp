#include "foundation/hot_key_text.h"

#include "foundation/format.h"

namespace vlx {

namespace {

std::string KeyText(int32_t key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    if (key >= 0x70 && key <= 0x87) return Format("F%d", {key - 0x6F});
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
    const int32_t second = value >> 16 & 0xFF;
    if (second == 0) return text;
    return Format("%s, %s", {text, KeyText(second)});
}

}  // namespace vlx
