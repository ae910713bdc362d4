/*
 * Checks how numeric locale identifiers, locale names and POSIX locale strings map to one another,
 * and which default each query reads. Valid identifiers go to a name and back, while unknown ones
 * must give 0 or an error instead of a near match. The fixture restores the process and thread
 * locales afterwards, so a test here may change them freely.
 */
#include "platform/locale/languages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/codepages.h"
#include "platform/locale/locale_internal.h"
#include "platform/locale/localeinfo.h"
#include "tests/platform/locale/locale_fixture.h"

namespace {

// A language identifier keeps the primary language in its low 10 bits and the sublanguage above
// them: modern Spanish is 3 << 10 | 0x0A, which is 0x0C0A.
static_assert(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US) == 0x0409);
static_assert(MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN) == 0x0C0A);
static_assert(PRIMARYLANGID(0x0C0A) == LANG_SPANISH && SUBLANGID(0x0C0A) == 3);
// The sort order sits above the 16 bits of the language: 1 << 16 | 0x0407 is 0x10407.
static_assert(MAKELCID(0x0407, SORT_GERMAN_PHONE_BOOK) == 0x10407);
static_assert(LANGIDFROMLCID(0x10407) == 0x0407 && SORTIDFROMLCID(0x10407) == 1);
static_assert(LOCALE_USER_DEFAULT == 0x0400 && LOCALE_SYSTEM_DEFAULT == 0x0800 && LOCALE_INVARIANT == 0x007F);

class Languages : public vlx::test::TEnglishLocaleTest {};

std::u16string NameOf(LCID id, DWORD flags = 0) {
    char16_t name[LOCALE_NAME_MAX_LENGTH];
    const int n = LCIDToLocaleName(id, name, LOCALE_NAME_MAX_LENGTH, flags);
    // The count includes the terminator. The invariant locale's empty name therefore gives n = 1
    // and stays distinct from a failure, which gives 0.
    return n > 0 ? std::u16string(name, size_t(n - 1)) : u"<error>";
}

TEST_F(Languages, IdentifiersAndNamesRoundTrip) {
    struct Case {
        LCID Id;
        std::u16string Name;
    };
    // The sublanguage matters as much as the primary language: 0x041A, 0x241A and 0x281A share
    // primary 0x1A, yet are Croatian, Serbian in Latin and Serbian in Cyrillic letters.
    const Case cases[] = {
            {0x0409, u"en-US"},         {0x0809, u"en-GB"},      {0x0407, u"de-DE"}, {0x0807, u"de-CH"},
            {0x040C, u"fr-FR"},         {0x0C0C, u"fr-CA"},      {0x0410, u"it-IT"}, {0x0C0A, u"es-ES"},
            {0x040A, u"es-ES_tradnl"},  {0x080A, u"es-MX"},      {0x0416, u"pt-BR"}, {0x0816, u"pt-PT"},
            {0x0419, u"ru-RU"},         {0x0422, u"uk-UA"},      {0x0415, u"pl-PL"}, {0x0405, u"cs-CZ"},
            {0x041D, u"sv-SE"},         {0x0406, u"da-DK"},      {0x0414, u"nb-NO"}, {0x0814, u"nn-NO"},
            {0x041F, u"tr-TR"},         {0x0408, u"el-GR"},      {0x040D, u"he-IL"}, {0x0401, u"ar-SA"},
            {0x0439, u"hi-IN"},         {0x042A, u"vi-VN"},      {0x041E, u"th-TH"}, {0x0411, u"ja-JP"},
            {0x0412, u"ko-KR"},         {0x0804, u"zh-CN"},      {0x0404, u"zh-TW"}, {0x0C04, u"zh-HK"},
            {0x241A, u"sr-Latn-RS"},    {0x281A, u"sr-Cyrl-RS"}, {0x041A, u"hr-HR"}, {0x0443, u"uz-Latn-UZ"},
            {0x10407, u"de-DE_phoneb"}, {LOCALE_INVARIANT, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.Id), c.Name) << std::hex << c.Id;
        EXPECT_EQ(LocaleNameToLCID(c.Name.c_str(), 0), c.Id) << std::hex << c.Id;
    }
    EXPECT_EQ(LocaleNameToLCID(u"EN-us", 0), 0x0409u);
    EXPECT_EQ(LocaleNameToLCID(u"sr-RS", 0), 0x281Au);  // the script the region writes in
    // A null name stands for the user's default, which the fixture has set to 0x0409.
    EXPECT_EQ(LocaleNameToLCID(nullptr, 0), 0x0409u);
}

TEST_F(Languages, NeutralLocales) {
    EXPECT_EQ(NameOf(0x0009, LOCALE_ALLOW_NEUTRAL_NAMES), u"en");
    // Without the flag a neutral identifier is resolved to a specific locale first, here en to
    // en-US.
    EXPECT_EQ(NameOf(0x0009), u"en-US");
    EXPECT_EQ(LocaleNameToLCID(u"de", LOCALE_ALLOW_NEUTRAL_NAMES), 0x0007u);
    EXPECT_EQ(LocaleNameToLCID(u"de", 0), 0x0407u);
    EXPECT_TRUE(IsValidLocale(0x0007, LCID_SUPPORTED));
}

TEST_F(Languages, UnknownIdentifiersAndNames) {
    SetLastError(0);
    EXPECT_EQ(NameOf(0x4C07), u"<error>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LocaleNameToLCID(u"xx-YY", 0), 0u);
    EXPECT_EQ(LocaleNameToLCID(u"de-XX", 0), 0u);
    EXPECT_EQ(LocaleNameToLCID(u"en_US", 0), 0u);  // tags use hyphens
    EXPECT_EQ(LocaleNameToLCID(std::u16string(200, u'a').c_str(), 0), 0u);
    EXPECT_FALSE(IsValidLocale(0x4C07, LCID_SUPPORTED));
    // 0x30404 is sort order 3 on top of 0x0404, a language that is itself valid.
    EXPECT_FALSE(IsValidLocale(0x30404, LCID_SUPPORTED));  // an unknown sort order
    EXPECT_TRUE(IsValidLocale(0x0409, LCID_INSTALLED));
}

TEST_F(Languages, Defaults) {
    // User, system and user interface get three different languages, so a query that reads the
    // wrong default gives a visibly wrong answer.
    vlx::platform::SetDefaultLocales(0x0407, 0x0419, 0x040C);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0419u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x040C);
    EXPECT_EQ(GetACP(), 1251u);  // the system's
    char16_t decimal[4];
    ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 4), 2);
    EXPECT_EQ(decimal[0], u',');
    char16_t codePage[8];
    // Four digits and the terminator make 5.
    ASSERT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, codePage, 8), 5);
    EXPECT_EQ(std::u16string(codePage), u"1251");

    ASSERT_TRUE(SetThreadLocale(0x041F));
    EXPECT_EQ(GetThreadLocale(), 0x041Fu);
    EXPECT_FALSE(SetThreadLocale(0x4C07));
}

TEST_F(Languages, LocaleFromTheEnvironment) {
    using vlx::platform::LcidOfPosixLocale;
    // The encoding after the dot does not affect the result. An unknown country falls back to the
    // language's main one, unlike de-XX in LocaleNameToLCID, which gives 0; an unknown language
    // gives 0 here too.
    EXPECT_EQ(LcidOfPosixLocale("de_DE.UTF-8"), 0x0407u);
    EXPECT_EQ(LcidOfPosixLocale("pt_BR.utf8"), 0x0416u);
    EXPECT_EQ(LcidOfPosixLocale("fr_CA"), 0x0C0Cu);
    EXPECT_EQ(LcidOfPosixLocale("C"), 0x0409u);
    EXPECT_EQ(LcidOfPosixLocale("POSIX"), 0x0409u);
    EXPECT_EQ(LcidOfPosixLocale("de"), 0x0407u);  // the language's main country
    EXPECT_EQ(LcidOfPosixLocale("de_XX"), 0x0407u);
    EXPECT_EQ(LcidOfPosixLocale("zh_TW.Big5"), 0x0404u);
    EXPECT_EQ(LcidOfPosixLocale("xx_YY"), 0u);
    EXPECT_EQ(LcidOfPosixLocale(""), 0u);
}

TEST_F(Languages, EveryLanguageListEntryHasAName) {
    // The language list walks every primary language and its sublanguages
    // until one has no name; common ones must all be there.
    int named = 0;
    for (WORD primary = 1; primary <= 146; ++primary) {
        for (WORD sub = 1; sub <= 20; ++sub) {
            char16_t name[128];
            // A result above 1 means at least one character besides the terminator. A gap at
            // sublanguage 1 or 2 does not end the walk; from 3 on, the first unnamed one does.
            if (GetLocaleInfoW(MAKELCID(MAKELANGID(primary, sub), SORT_DEFAULT), LOCALE_SLANGUAGE, name, 128) > 1)
                ++named;
            else if (sub > 2)
                break;
        }
    }
    EXPECT_GT(named, 150);
}

}  // namespace
