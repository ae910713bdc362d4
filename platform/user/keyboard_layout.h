#pragma once
// Keyboard layouts compiled from XKB keymaps, inside the window layer.
//
// Every layout knows its physical keys by XKB keycode and by scan code (set
// 1, with the extended flag), gives each key the virtual key that the
// Windows layout of the same name gives it, and holds the characters that
// each key types with Shift, Caps Lock and AltGr. The program's layouts
// come from the setting VLX_KEYBOARD_LAYOUTS ("us,de,fr,ru": XKB layout
// names, each with an optional variant in parentheses, "de(nodeadkeys)");
// "us" when it is unset. The first is active until ActivateKeyboardLayout
// picks another one; the active layout is the program's, not a thread's.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/user_defs.h"

namespace vlx::platform::user {

// The modifiers a layout reads from the key state. Ctrl with Alt is AltGr
// on layouts that have it.
struct TKeyMods {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Caps = false;
};
TKeyMods ModsOfKeyState(const BYTE* keyState);  // 256 bytes, as GetKeyboardState fills them
TKeyMods CurrentKeyMods();                      // GetKeyState

struct TLayoutKey {
    uint32_t Keycode = 0;           // XKB keycode
    uint16_t ScanIndex = 0;         // scan code, 0x100 added for extended keys
    uint8_t Vk = 0;                 // the key's virtual key (left or right modifier keys: VK_LSHIFT...)
    uint8_t VkNumLockOff = 0;       // numeric pad keys without Num Lock (VK_HOME ...); 0 elsewhere
    std::array<char, 8> XkbName{};  // "AD01"; empty without a keymap
    // Characters by modifiers: index bit 0 Shift, bit 1 Caps Lock, bit 2
    // AltGr. A dead key holds its spacing character and, in Dead, the
    // combining mark it puts on the next letter.
    std::array<char32_t, 8> Chars{};
    std::array<char32_t, 8> Dead{};
};

class TKeyboardLayout {
public:
    HKL Handle = nullptr;
    LANGID Language = 0x0409;
    std::string Name;  // "de(nodeadkeys)"
    bool HasAltGr = false;
    std::vector<TLayoutKey> Keys;
    std::array<int16_t, 256> KeyOfVk{};            // the key whose own virtual key this is; -1 none
    std::array<int16_t, 256> KeyOfVkNumLockOff{};  // numeric pad keys by their navigation key
    std::array<int16_t, 512> KeyOfScan{};          // by ScanIndex
    std::array<int16_t, 256> KeyOfKeycode{};       // by XKB keycode

    const TLayoutKey* ByVk(int vk) const { return Find(KeyOfVk, vk); }
    const TLayoutKey* ByScan(int scanIndex) const { return Find(KeyOfScan, scanIndex); }
    const TLayoutKey* ByKeycode(uint32_t keycode) const {
        return keycode < KeyOfKeycode.size() ? Find(KeyOfKeycode, int(keycode)) : nullptr;
    }

private:
    template <size_t N>
    const TLayoutKey* Find(const std::array<int16_t, N>& table, int i) const {
        if (i < 0 || size_t(i) >= N || table[size_t(i)] < 0) return nullptr;
        return &Keys[size_t(table[size_t(i)])];
    }
};

// Replaces the program's layouts by a list in the setting's form; layouts
// that XKB cannot compile are left out, and without any the program has
// one layout without characters (keys still have their US virtual keys).
void UseKeyboardLayouts(std::string_view list);
const TKeyboardLayout& ActiveLayout();
// The layout of a handle; the active one for nullptr; nullptr when unknown.
const TKeyboardLayout* LayoutOf(HKL layout);
// The handle of a loaded layout by its name ("de"); nullptr when not loaded.
HKL LayoutByName(std::string_view name);

// The XKB keycode of a key name of the active layout ("AD01", "RALT"); 0 when none.
uint32_t KeycodeOfName(std::string_view name);

// The key input of an XKB keycode under the present Num Lock and Shift
// state; false for keycodes the layer does not know.
bool KeyInputOfKeycode(uint32_t keycode, bool down, TKeyInput& input);

// What a key press types with these modifiers, as ToUnicodeEx answers:
// the number of UTF-16 units written to `out` (room for 4), 0 for none, -1
// for a dead key (its spacing character written). A pending dead key of
// the calling thread combines with the next character, or both come out
// when they do not combine; `keepState` leaves the pending dead key as it
// was. Alt alone does not change the character (WM_SYSCHAR).
int KeyChars(const TKeyboardLayout& layout, int vk, TKeyMods mods, char16_t* out, bool keepState);
// Forgets the calling thread's pending dead key.
void ClearDeadKey();

// The ANSI and OEM code pages of a layout's language.
UINT LayoutAnsiCodePage(const TKeyboardLayout& layout);
UINT LayoutOemCodePage(const TKeyboardLayout& layout);

}  // namespace vlx::platform::user
