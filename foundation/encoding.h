#pragma once
// Conversion between UTF-16 and 8-bit text in a Windows code page, and the
// ANSI code page of a language. One place for the code-page boundary that
// string lists, legacy formats and lexicons cross.

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

inline constexpr uint32_t kCodePageUtf8 = 65001;

// 8-bit text in codePage to UTF-16; bytes the page cannot map become U+FFFD.
std::u16string AnsiToWide(std::string_view text, uint32_t codePage);
// UTF-16 to 8-bit text in codePage; characters it cannot hold become "?".
std::string WideToAnsi(std::u16string_view text, uint32_t codePage);

// The ANSI code page of a Windows language identifier: 1252 when the locale
// names none; the system's ANSI code page for language 0.
uint32_t AnsiCodePageOfLanguage(uint32_t language);

// The language to compare under: 0, primary language 0x76 or a primary
// language above 0x92 are taken as 1033; a primary language alone gets its
// default sublanguage.
uint32_t ComparisonLocale(uint32_t language);

}  // namespace vlx
