/*
 * Converts text by asking the system for the length first and then filling a string of exactly
 * that size. UTF-8 takes the program's own converter, which also serves as the fallback when the
 * system reports no length. The language helpers supply code pages and comparison locales.
 */
#include "foundation/encoding.h"

#include <vector>

#include "foundation/unicode.h"
#include "platform/locale/nls.h"

namespace vlx {

std::u16string AnsiToWide(std::string_view text, uint32_t codePage) {
    if (text.empty()) return {};
    if (codePage == kCodePageUtf8) return Utf8ToUtf16(text);
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return Utf8ToUtf16(text);
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string WideToAnsi(std::u16string_view text, uint32_t codePage) {
    if (text.empty()) return {};
    if (codePage == kCodePageUtf8) return Utf16ToUtf8(text);
    const int n =
            WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return Utf16ToUtf8(text);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

uint32_t AnsiCodePageOfLanguage(uint32_t language) {
    if (language == 0) return GetACP();
    // LOCALE_RETURN_NUMBER writes a binary DWORD instead of digits, yet the buffer size is still
    // counted in characters, here 2.
    DWORD value = 0;
    if (GetLocaleInfoW(language, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                       sizeof(value) / sizeof(char16_t)) == 0 ||
        value == 0)
        return 1252;
    return value;
}

uint32_t ComparisonLocale(uint32_t language) {
    // The low ten bits are the primary language; adding 0x400 selects its default sublanguage, so
    // 0x07 becomes 0x407.
    const uint32_t primary = language & 0x3FF;
    if (language == 0 || primary == 0x76 || primary > 0x92) return 1033;
    if (language < 0x400) return language | 0x400;
    return language;
}

}  // namespace vlx
