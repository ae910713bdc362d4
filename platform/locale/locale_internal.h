#pragma once
// Shared internals of the locale services: locale identifiers resolved to
// ICU locales, the code pages that belong to a language, and the buffer
// protocol of the Windows-named functions. Not for the program's use.

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx::platform {

// The concrete locale that an identifier stands for: the special ones
// (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL, the custom
// defaults) become the current defaults, LOCALE_INVARIANT stays. Returns 0
// when the identifier names no locale that the services know.
LCID ResolveLocale(LCID locale);

// The ICU locale id of a resolved locale ("de_DE",
// "es_ES@collation=traditional"); the invariant locale gives "en_US_POSIX".
std::string IcuLocaleOf(LCID resolved);

// ANSI, OEM and Macintosh code pages of a language (0, 1 and 2 for a
// language written only in Unicode).
struct TLanguageCodePages {
    UINT Ansi;
    UINT Oem;
    UINT Mac;
};
TLanguageCodePages CodePagesOfLanguage(LANGID language);

// A POSIX locale value ("de_DE.UTF-8", "C") as a locale identifier; 0 when
// it names no known locale. The defaults are read this way from LC_ALL,
// LC_MESSAGES and LANG.
LCID LcidOfPosixLocale(const char* value);

// The current thread's locale as a concrete identifier.
LCID ThreadLocale();

// The byte key under which texts sort as CompareStringW compares them with
// the same locale and flags: two texts compare equal exactly when their keys
// are equal, and keys compared bytewise order as the texts. False (with the
// error set) for flags CompareStringW refuses or an unknown locale.
bool SortKeyOf(LCID locale, DWORD flags, std::u16string_view text, std::string& key);

// A counted or terminated input string as a view. length -1 means "up to the
// terminator" (terminated is then set, and the view excludes the
// terminator). False (with ERROR_INVALID_PARAMETER set) for a null text with
// a non-zero length or a length below -1.
bool InputText(LPCWSTR text, int length, std::u16string_view& view, bool* terminated = nullptr);
bool InputBytes(LPCSTR text, int length, std::string_view& view, bool* terminated = nullptr);

// Hands a result to a caller's buffer the Windows way: outLength 0 asks for
// the size; a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER. Returns
// the number of units written or needed, 0 on failure. The text is copied as
// it is (callers include any terminator themselves).
int ReturnUnits(std::u16string_view text, LPWSTR out, int outLength);
int ReturnBytes(std::string_view text, LPSTR out, int outLength);
// As ReturnUnits, adding a terminator.
int ReturnString(std::u16string_view text, LPWSTR out, int outLength);

// Code point helpers for UTF-16.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The code point at text[i]; i advances past it. A lone surrogate is
// returned as it is.
char32_t NextCodePoint(std::u16string_view text, size_t& i);
void AppendCodePoint(std::u16string& out, char32_t c);

}  // namespace vlx::platform
