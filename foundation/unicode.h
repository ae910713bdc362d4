#pragma once
// Conversion between UTF-8 and UTF-16. Invalid input never throws and never
// swallows what follows: each maximal invalid subsequence becomes one U+FFFD
// and decoding resumes at the next byte that can start a character.

#include <span>
#include <string>
#include <string_view>

namespace vlx {

inline constexpr char16_t kReplacementChar = 0xFFFD;

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of one code point (U+FFFD for surrogates or values
// beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);
// Appends one code point as UTF-16 (a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t codePoint);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or
// values beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// UTF-16 text from little- or big-endian bytes. An odd byte count raises
// EConvertError: half a code unit is a truncated file, not text.
std::u16string Utf16FromBytes(std::span<const uint8_t> bytes, bool bigEndian = false);

}  // namespace vlx
