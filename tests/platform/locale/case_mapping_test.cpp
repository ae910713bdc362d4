/*
 * Checks case mapping, kana conversion and string folding against tables of expected text. Map and
 * Fold wrap the two-step calls, first asking for the length and then filling a buffer of that
 * size, and the remaining checks call the functions directly to see lengths, in-place use and
 * error codes. The results depend on the locale, given either as an argument or through the
 * default locale, which one test changes to Turkish halfway.
 */
#include "platform/locale/mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "tests/platform/locale/locale_fixture.h"

namespace {

class CaseMapping : public vlx::test::TEnglishLocaleTest {};

// The first call, with no buffer, returns the length needed, and the second must return the same
// number. A refused request gives 0 and so an empty string. The length is passed explicitly, so no
// terminator is counted.
std::u16string Map(LCID locale, DWORD flags, std::u16string_view text) {
    const int n = LCMapStringW(locale, flags, text.data(), int(text.size()), nullptr, 0);
    std::u16string out(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) {
        EXPECT_EQ(LCMapStringW(locale, flags, text.data(), int(text.size()), out.data(), n), n);
    }
    return out;
}

// Works like Map, but folding can change the length, so sizing the buffer from the text alone
// would not do.
std::u16string Fold(DWORD flags, std::u16string_view text) {
    const int n = FoldStringW(flags, text.data(), int(text.size()), nullptr, 0);
    std::u16string out(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) {
        EXPECT_EQ(FoldStringW(flags, text.data(), int(text.size()), out.data(), n), n);
    }
    return out;
}

TEST_F(CaseMapping, CaseFollowsTheLanguage) {
    struct Case {
        LCID Locale;
        DWORD Flags;
        std::u16string In;
        std::u16string Want;
    };
    const Case cases[] = {
            {0x041F, LCMAP_UPPERCASE, u"istanbul", u"\u0130STANBUL"},
            {0x041F, LCMAP_LOWERCASE, u"I\u0130", u"\u0131i"},
            {0x042C, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, u"i", u"\u0130"},  // Azerbaijani too
            {0x0409, LCMAP_UPPERCASE, u"istanbul", u"ISTANBUL"},
            {0x0407, LCMAP_UPPERCASE, u"stra\u00dfe", u"STRA\u00dfE"},  // one character for one
            {0x0419, LCMAP_LOWERCASE, u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\u043F\u0440\u0438\u0432\u0435\u0442"},
            {0x0409, LCMAP_UPPERCASE, u"\U00010428", u"\U00010400"},  // Deseret, outside the BMP
            {0x0411, LCMAP_KATAKANA, u"\u304B\u306A", u"\u30AB\u30CA"},
            {0x0411, LCMAP_HIRAGANA, u"\u30AB\u30CA", u"\u304B\u306A"},
            {0x0409, LCMAP_BYTEREV, u"\u0102", u"\u0201"},
    };
    for (const Case& c : cases) EXPECT_EQ(Map(c.Locale, c.Flags, c.In), c.Want) << c.Locale;
}

TEST_F(CaseMapping, LengthsInPlaceAndErrors) {
    // Length -1 reads up to the terminator and counts it, so abc needs 4.
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_UPPERCASE, u"abc", -1, nullptr, 0), 4);
    char16_t buf[8] = u"abc";
    // Source and destination may be the same buffer for a case change.
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_UPPERCASE, buf, -1, buf, 8), 4);
    EXPECT_EQ(std::u16string(buf), u"ABC");
    SetLastError(0);
    // Three characters do not fit into two units, and the call fails instead of cutting the text.
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_UPPERCASE, u"abc", 3, buf, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_UPPERCASE | LCMAP_LOWERCASE, u"abc", 3, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_UPPERCASE, u"abc", 0, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LCMapStringW(0x4C07, LCMAP_UPPERCASE, u"abc", 3, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CaseMapping, CharUpperAndLower) {
    // A pointer value that is just a 16-bit character is taken as that character, and the result
    // comes back in the pointer too: U+00E9 gives 0xC9.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(u'\u00e9')))), 0xC9u);
    char16_t text[] = u"Gr\u00fc\u00dfe";
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::u16string(text), u"GR\u00dc\u00dfE");
    // Only the first two characters change, so the U+00DC after them stays upper case.
    EXPECT_EQ(CharLowerBuffW(text, 2), 2u);
    EXPECT_EQ(std::u16string(text), u"gr\u00dc\u00dfE");
    // CharUpperW takes no locale argument and follows the default one, so i now becomes U+0130.
    vlx::platform::SetDefaultLocales(0x041F, 0, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(u'i')))), 0x130u);
}

TEST_F(CaseMapping, FoldString) {
    EXPECT_EQ(Fold(MAP_COMPOSITE, u"\u00c9t\u00e9"), u"E\u0301te\u0301");
    EXPECT_EQ(Fold(MAP_PRECOMPOSED, u"E\u0301te\u0301"), u"\u00c9t\u00e9");
    // Arabic-Indic digits, the superscript two and a Devanagari digit all become ASCII digits.
    EXPECT_EQ(Fold(MAP_FOLDDIGITS, u"\u0661\u0662\u0663 \u00b2 \u0967"), u"123 2 1");
    // Half-width ka and its voiced sound mark join into the single U+30AC, while the fi ligature
    // splits into two letters.
    EXPECT_EQ(Fold(MAP_FOLDCZONE, u"\uFF76\uFF9E\uFF21\uFB01"),
              u"\u30AC"
              u"Afi");
    EXPECT_EQ(FoldStringW(MAP_COMPOSITE, u"\u00c9", -1, nullptr, 0), 3);  // E, accent, terminator
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED | MAP_COMPOSITE, u"a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    char16_t same[4] = u"abc";
    // Folding can lengthen the text, so writing over the source is refused, unlike the case change
    // above.
    EXPECT_EQ(FoldStringW(MAP_COMPOSITE, same, 3, same, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
