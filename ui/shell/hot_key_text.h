#pragma once
// The display name of a hot key.
//
// Stand-in: shift prefixes and letters, digits and function keys only; the
// key names of the keyboard layout come with the hot-key manager (see
// docs/pending.md).

#include <cstdint>
#include <string>

namespace vlx {

// Shift-state bits of a hot key's low byte.
inline constexpr int32_t kHotKeyShift = 1;
inline constexpr int32_t kHotKeyCtrl = 2;
inline constexpr int32_t kHotKeyAlt = 4;

// "Ctrl+Shift+A": the shift prefixes and the key (second byte); for a
// two-key chord (third byte) both names joined by ", ". Empty for 0.
std::string HotKeyToText(int32_t value);

}  // namespace vlx
