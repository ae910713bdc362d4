// Key messages become characters: TranslateMessage posts WM_CHAR (or
// WM_SYSCHAR with Alt, WM_DEADCHAR for a dead key) behind the key-down it
// sees, by the active keyboard layout, and builds the character that Alt
// with the digits of the numeric pad spells when Alt is released.

#include "platform/locale/codepages.h"
#include "platform/user/help.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"

using namespace vlx::platform::user;

namespace {

// Alt held with numeric-pad digits: the code typed so far.
struct TAltCode {
    uint32_t Value = 0;
    int Digits = 0;
    bool LeadingZero = false;
};
thread_local TAltCode tAltCode;

constexpr LPARAM kExtendedBit = LPARAM(1) << 24;
constexpr LPARAM kAltBit = LPARAM(1) << 29;
constexpr LPARAM kRepeatBit = LPARAM(1) << 30;

// The digit of a numeric-pad key: its digit with Num Lock, or the digit
// under its navigation key without (the extended navigation keys of their
// own block are no digits).
int NumpadDigit(int vk, LPARAM keyData) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return vk - VK_NUMPAD0;
    if (keyData & kExtendedBit) return -1;
    switch (vk) {
        case VK_INSERT: return 0;
        case VK_END: return 1;
        case VK_DOWN: return 2;
        case VK_NEXT: return 3;
        case VK_LEFT: return 4;
        case VK_CLEAR: return 5;
        case VK_RIGHT: return 6;
        case VK_HOME: return 7;
        case VK_UP: return 8;
        case VK_PRIOR: return 9;
        default: return -1;
    }
}

bool IsModifierVk(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL; }

// The character of a finished Alt code: with a leading zero a character of
// the layout's ANSI code page, else of the OEM code page, as the low byte
// of the number says.
void PostAltCode(HWND hwnd, LPARAM keyData) {
    const TAltCode code = tAltCode;
    tAltCode = {};
    const uint8_t byte = uint8_t(code.Value & 0xFF);
    if (code.Digits == 0 || byte == 0) return;
    const UINT codePage = code.LeadingZero ? LayoutAnsiCodePage(ActiveLayout()) : GetOEMCP();
    const char text = char(byte);
    WCHAR wide = 0;
    const DWORD flags = code.LeadingZero ? 0 : MB_USEGLYPHCHARS;
    if (MultiByteToWideChar(codePage, flags, &text, 1, &wide, 1) != 1 || wide == 0) return;
    PostMessageW(hwnd, WM_CHAR, wide, keyData);
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const int vk = int(msg->wParam & 0xFF);
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (vk == VK_MENU) PostAltCode(msg->hwnd, msg->lParam);
            return TRUE;
        default: return FALSE;
    }
    const TKeyMods mods = CurrentKeyMods();
    // F1 asks for help, whichever window has the focus and whatever it does with the key.
    if (vk == VK_F1 && msg->message == WM_KEYDOWN && !mods.Ctrl && !mods.Shift && !mods.Alt &&
        !(msg->lParam & kRepeatBit))
        PostMessageW(msg->hwnd, WM_KEYF1, 0, 0);
    if ((msg->lParam & kAltBit) && !mods.Ctrl) {
        if (vk == VK_MENU) {
            if (!(msg->lParam & kRepeatBit)) tAltCode = {};
            return TRUE;
        }
        if (const int digit = NumpadDigit(vk, msg->lParam); digit >= 0) {
            if (msg->lParam & kRepeatBit) return TRUE;
            if (tAltCode.Digits == 0) tAltCode.LeadingZero = digit == 0;
            tAltCode.Value = (tAltCode.Value * 10 + uint32_t(digit)) % 100000;
            ++tAltCode.Digits;
            return TRUE;
        }
    }
    if (!IsModifierVk(vk)) tAltCode = {};
    char16_t chars[4];
    const int n = KeyChars(ActiveLayout(), vk, mods, chars, false);
    const bool sys = msg->message == WM_SYSKEYDOWN;
    if (n < 0) {
        PostMessageW(msg->hwnd, sys ? WM_SYSDEADCHAR : WM_DEADCHAR, chars[0], msg->lParam);
        return TRUE;
    }
    for (int i = 0; i < n; ++i) PostMessageW(msg->hwnd, sys ? WM_SYSCHAR : WM_CHAR, chars[i], msg->lParam);
    return TRUE;
}
