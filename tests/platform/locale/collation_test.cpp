/*
 * Holds string comparison and sort keys to fixed expected orders, and to each other. The helpers
 * pass texts with explicit lengths, build a sort key as bytes and turn a byte comparison of two
 * keys into the CSTR_ values, so one expected value can serve both paths. The fixture makes
 * English (United States) the default before a test starts, which the rows with default locale
 * identifiers rely on. Failures show as a result of 0, with the reason read from GetLastError.
 */
#include "platform/locale/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"
#include "tests/platform/locale/locale_fixture.h"

namespace {

class Collation : public vlx::test::TEnglishLocaleTest {};

// Explicit lengths mean a view need not end in a terminator. A failed call gives 0, which matches
// none of the CSTR_ values 1, 2 and 3.
int Compare(LCID locale, DWORD flags, std::u16string_view a, std::u16string_view b) {
    return CompareStringW(locale, flags, a.data(), int(a.size()), b.data(), int(b.size()));
}

// The sort key of a text as bytes; empty when it has none.
std::string SortKey(LCID locale, DWORD flags, std::u16string_view text) {
    // A null buffer of size 0 asks for the room needed. With LCMAP_SORTKEY that count is in bytes,
    // not char16_t units, so n sizes a std::string directly.
    const int n = LCMapStringW(locale, LCMAP_SORTKEY | flags, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::string key(size_t(n), '\0');
    if (LCMapStringW(locale, LCMAP_SORTKEY | flags, text.data(), int(text.size()), reinterpret_cast<LPWSTR>(key.data()),
                     n) != n)
        return {};
    return key;
}

// What comparing the sort keys of two texts gives, as CompareStringW
// answers.
int CompareKeys(LCID locale, DWORD flags, std::u16string_view a, std::u16string_view b) {
    // std::string compares its chars as unsigned bytes, the order sort keys are made for: 0x80
    // comes after 0x7F.
    const int r = SortKey(locale, flags, a).compare(SortKey(locale, flags, b));
    return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

std::vector<std::u16string> Sorted(LCID locale, DWORD flags, std::vector<std::u16string> words) {
    std::sort(words.begin(), words.end(), [&](const std::u16string& a, const std::u16string& b) {
        // Equal and failed comparisons both count as not less. std::sort may swap equal elements,
        // so a list with one fixed result must hold no two words that compare equal.
        return Compare(locale, flags, a, b) == CSTR_LESS_THAN;
    });
    return words;
}

TEST_F(Collation, SortsInTheOrderOfTheLanguage) {
    struct Case {
        LCID Locale;
        std::vector<std::u16string> Expected;
    };
    const Case cases[] = {
            {0x0407, {u"Affe", u"Apfel", u"Äpfel", u"Bär", u"Baum", u"Zebra"}},       // German: Ä beside A
            {0x041D, {u"apa", u"zebra", u"ål", u"ärlig", u"öl"}},                     // Swedish: å ä ö after z
            {0x0C0A, {u"nada", u"nube", u"ñu", u"oso"}},                              // Spanish: ñ after n
            {0x0406, {u"Andersen", u"Zealand", u"Ørsted", u"Åkirkeby", u"Aalborg"}},  // Danish: aa is å, at the end
            {0x0409, {u"apple", u"Apple", u"banana", u"cherry"}},
    };
    for (const Case& c : cases) {
        // The input is the expected list reversed and turned by one place, so it is neither sorted
        // nor a plain reverse: apple, Apple, banana, cherry goes in as banana, Apple, apple,
        // cherry.
        std::vector<std::u16string> shuffled(c.Expected.rbegin(), c.Expected.rend());
        std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
        EXPECT_EQ(Sorted(c.Locale, SORT_STRINGSORT, shuffled), c.Expected) << c.Locale;
    }
}

TEST_F(Collation, WordSortKeepsHyphenatedWordsTogether) {
    const std::vector<std::u16string> words = {u"cop", u"co-op", u"coo", u"coop"};
    // A word sort gives the hyphen almost no weight: co-op is placed as coop and follows it on the
    // tie. In a string sort the hyphen is a symbol before the letters, so co-op is decided at its
    // third character and comes first.
    const std::vector<std::u16string> wordSort = {u"coo", u"coop", u"co-op", u"cop"};
    const std::vector<std::u16string> stringSort = {u"co-op", u"coo", u"coop", u"cop"};
    EXPECT_EQ(Sorted(0x0409, 0, words), wordSort);
    EXPECT_EQ(Sorted(0x0409, SORT_STRINGSORT, words), stringSort);
    // Sort keys order the same way.
    for (size_t i = 0; i + 1 < wordSort.size(); ++i) {
        // Byte order is transitive, so neighbouring pairs prove the whole order.
        EXPECT_EQ(CompareKeys(0x0409, 0, wordSort[i], wordSort[i + 1]), CSTR_LESS_THAN) << i;
        EXPECT_EQ(CompareKeys(0x0409, SORT_STRINGSORT, stringSort[i], stringSort[i + 1]), CSTR_LESS_THAN) << i;
    }
}

TEST_F(Collation, Flags) {
    struct Case {
        LCID Locale;
        DWORD Flags;
        std::u16string A;
        std::u16string B;
        int Want;
    };
    // Several rows are pairs that differ in a flag or a locale alone. By default a2 follows a10,
    // since 2 is compared with 1; as numbers, 2 comes before 10. Lower case precedes upper case
    // when nothing else differs.
    const Case cases[] = {
            {0x0409, NORM_IGNORECASE | SORT_STRINGSORT, u"Normal", u"NORMAL", CSTR_EQUAL},
            {0x0409, SORT_STRINGSORT, u"Normal", u"NORMAL", CSTR_LESS_THAN},
            {0x0409, LINGUISTIC_IGNORECASE, u"stra\u00dfe", u"STRASSE", CSTR_EQUAL},
            {0x041F, NORM_IGNORECASE, u"\u0130STANBUL", u"istanbul", CSTR_EQUAL},  // Turkish dotted capital I
            {0x041F, NORM_IGNORECASE, u"ISPARTA", u"isparta", CSTR_LESS_THAN},  // dotless I: another letter, before i
            {0x0409, NORM_IGNORENONSPACE, u"resume", u"r\u00e9sum\u00e9", CSTR_EQUAL},
            {0x0409, NORM_IGNORENONSPACE, u"Resume", u"r\u00e9sum\u00e9", CSTR_GREATER_THAN},  // case still counts
            {0x0409, NORM_IGNORENONSPACE | NORM_IGNORECASE, u"Resume", u"r\u00e9sum\u00e9", CSTR_EQUAL},
            {0x0409, NORM_IGNORESYMBOLS, u"a.b-c d", u"abcd", CSTR_EQUAL},
            {0x0409, 0, u"a.b", u"ab", CSTR_LESS_THAN},
            {0x0409, NORM_IGNOREWIDTH, u"\uFF21\uFF22\uFF23", u"ABC", CSTR_EQUAL},
            {0x0409, 0, u"\uFF21\uFF22\uFF23", u"ABC", CSTR_GREATER_THAN},
            {0x0411, NORM_IGNOREKANATYPE, u"\u30AB\u30BF", u"\u304B\u305F", CSTR_EQUAL},
            {0x0411, NORM_IGNOREWIDTH, u"\uFF76\uFF9E", u"\u30AC", CSTR_EQUAL},  // half-width ka with voicing mark
            {0x0409, SORT_DIGITSASNUMBERS, u"a2", u"a10", CSTR_LESS_THAN},
            {0x0409, 0, u"a2", u"a10", CSTR_GREATER_THAN},
            {0x0409, 0, u"", u"", CSTR_EQUAL},
            {0x0409, 0, u"e\u0301", u"\u00e9", CSTR_EQUAL},  // canonically equivalent
            {LOCALE_USER_DEFAULT, 0, u"a", u"b", CSTR_LESS_THAN},
            {LOCALE_SYSTEM_DEFAULT, 0, u"b", u"a", CSTR_GREATER_THAN},
            {LOCALE_INVARIANT, NORM_IGNORECASE, u"a", u"A", CSTR_EQUAL},
            {0x040A, SORT_STRINGSORT, u"chico", u"cuna", CSTR_GREATER_THAN},  // traditional Spanish: ch after c
            {0x0C0A, SORT_STRINGSORT, u"chico", u"cuna", CSTR_LESS_THAN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compare(c.Locale, c.Flags, c.A, c.B), c.Want) << c.Locale << " " << c.Flags;
        // LCMapStringW takes a source length of 0 as an error, so an empty text has no key to
        // compare.
        if (!c.A.empty() && !c.B.empty()) {
            EXPECT_EQ(CompareKeys(c.Locale, c.Flags, c.A, c.B), c.Want) << "sort keys " << c.Locale << " " << c.Flags;
        }
    }
    char key[4];
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_SORTKEY, u"abc", -1, reinterpret_cast<LPWSTR>(key), 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(LCMapStringW(0x0409, LCMAP_SORTKEY | 0x40, u"abc", -1, reinterpret_cast<LPWSTR>(key), 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(Collation, LengthsAndErrors) {
    EXPECT_EQ(CompareStringW(0x0409, 0, u"abc", 2, u"ab", -1), CSTR_EQUAL);
    EXPECT_EQ(CompareStringW(0x0409, 0, u"ab", -1, u"abc", -1), CSTR_LESS_THAN);
    SetLastError(0);
    // 0x4C07 splits into primary language 7, German, and sublanguage 0x13.
    EXPECT_EQ(CompareStringW(0x4C07, 0, u"a", -1, u"b", -1), 0);  // no such sublanguage
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A length of -1 means the text ends at its terminator; -2 has no such meaning here and must
    // be refused.
    EXPECT_EQ(CompareStringW(0x0409, 0, u"a", -2, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CompareStringW(0x0409, 0, nullptr, 1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CompareStringW(0x0409, 0x40, u"a", -1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(Collation, AnsiAndOrdinal) {
    EXPECT_EQ(CompareStringA(0x0419, 0, "\xC0", 1, "\xC1", 1), CSTR_LESS_THAN);  // А < Б in 1251
    EXPECT_EQ(CompareStringA(0x0407, NORM_IGNORECASE, "\xC4pfel", -1, "\xE4PFEL", -1), CSTR_EQUAL);

    // Ordinal comparison goes by code unit, without a locale: a is 0x61 and B is 0x42. Once case
    // is ignored, A at 0x41 comes before B.
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"B", -1, FALSE), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"B", -1, TRUE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"\u00e9t\u00e9", -1, u"\u00c9T\u00c9", -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"ab", 1, u"a", -1, FALSE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"a", -1, u"ab", -1, FALSE), CSTR_LESS_THAN);
}

}  // namespace
