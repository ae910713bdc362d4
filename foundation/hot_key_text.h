#pragma once
// The display name of a hot key.
//
// The hot-key manager names hot keys with its own texts: it sets
// HotKeyTextHook at start-up. While it is not set, the built-in names
// answer: shift prefixes, letters, digits and function keys, and other keys
// by the keyboard layout's names (see docs/pending.md).

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

// Shift-state bits of a hot key's low byte.
inline constexpr int32_t kHotKeyShift = 1;
inline constexpr int32_t kHotKeyAlt = 2;
inline constexpr int32_t kHotKeyCtrl = 4;

// The hot-key manager's names of hot keys, set at start-up.
extern std::function<std::string(int32_t value)> HotKeyTextHook;

// "Ctrl+Shift+A": the shift prefixes and the key (second byte); for a
// two-key chord (third byte) both names joined by ", ". Empty for 0.
std::string HotKeyToText(int32_t value);

}  // namespace vlx
