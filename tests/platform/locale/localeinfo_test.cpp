/*
 * Checks the locale data that can be queried item by item, and the date and time texts built from
 * it. The helpers wrap the calls so that a test compares plain strings: the terminator is taken
 * off and a failure becomes the text <error>. Most checks name their locale explicitly; those that
 * use the user's default or localised names rely on the English settings made by the fixture.
 * Tests for buffers, numbers and error codes call the functions directly, because the helpers hide
 * sizes and return values.
 */
#include "platform/locale/localeinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "tests/platform/locale/locale_fixture.h"

namespace {

class LocaleInfo : public vlx::test::TEnglishLocaleTest {};

// Asks for the size first and then fills a buffer of exactly that size, so each successful lookup
// also checks that the two calls agree.
std::u16string Info(LCID locale, LCTYPE item) {
    const int n = GetLocaleInfoW(locale, item, nullptr, 0);
    if (n <= 0) return u"<error>";
    std::u16string out(size_t(n), u'\0');
    EXPECT_EQ(GetLocaleInfoW(locale, item, out.data(), n), n);
    // n counted the terminator, which the call wrote as the last unit. An item that is empty but
    // valid has n = 1 and comes out as an empty string, not as <error>.
    out.pop_back();
    return out;
}

std::u16string Date(LCID locale, DWORD flags, int y, int m, int d, const char16_t* picture = nullptr) {
    // The day of the week stays 0, which would mean Sunday. A correct day name in the result
    // therefore shows that it was worked out from the date.
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    char16_t out[128];
    // A null picture leaves the choice of format to the flags and the locale.
    const int n = GetDateFormatW(locale, flags, &st, picture, out, 128);
    return n > 0 ? std::u16string(out, size_t(n - 1)) : u"<error>";
}

std::u16string Time(LCID locale, DWORD flags, int h, int m, int s, const char16_t* picture = nullptr) {
    SYSTEMTIME st{};
    // The date is a valid one, so that when a time is refused the cause lies in the hour, minute
    // or second.
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = WORD(h);
    st.wMinute = WORD(m);
    st.wSecond = WORD(s);
    char16_t out[128];
    const int n = GetTimeFormatW(locale, flags, &st, picture, out, 128);
    return n > 0 ? std::u16string(out, size_t(n - 1)) : u"<error>";
}

TEST_F(LocaleInfo, Items) {
    struct Case {
        LCID Locale;
        LCTYPE Item;
        // Numeric items are compared as text too, since without LOCALE_RETURN_NUMBER they are
        // returned as digits.
        std::u16string Want;
    };
    // Grouping lists digit counts from the right, and a final 0 repeats the last one: 3;0 gives
    // 1,234,567 and 3;2;0 gives 12,34,567. LOCALE_IDATE has to fit the short date of the same
    // locale: 0 for month first, 1 for day first, 2 for year first. Days count from Monday, so
    // LOCALE_SDAYNAME1 is Monday and a first day of the week of 6 is Sunday. The thirteenth month
    // is a valid item with an empty name.
    const Case cases[] = {
            {0x0407, LOCALE_SDECIMAL, u","},
            {0x0407, LOCALE_STHOUSAND, u"."},
            {0x0409, LOCALE_SDECIMAL, u"."},
            {0x0409, LOCALE_STHOUSAND, u","},
            {0x0409, LOCALE_SGROUPING, u"3;0"},
            {0x0439, LOCALE_SGROUPING, u"3;2;0"},
            {0x0409, LOCALE_SLIST, u","},
            {0x0407, LOCALE_SLIST, u";"},
            {0x0409, LOCALE_ILANGUAGE, u"0409"},
            {0x0409, LOCALE_SISO639LANGNAME, u"en"},
            {0x0409, LOCALE_SISO3166CTRYNAME, u"US"},
            {0x0409, LOCALE_SISO639LANGNAME2, u"eng"},
            {0x0407, LOCALE_SISO3166CTRYNAME2, u"DEU"},
            {0x0409, LOCALE_SNAME, u"en-US"},
            {0x0409, LOCALE_SPARENT, u"en"},
            {0x0409, LOCALE_SENGLANGUAGE, u"English"},
            {0x0407, LOCALE_SNATIVELANGNAME, u"Deutsch"},
            {0x0409, LOCALE_SLANGUAGE, u"English (United States)"},
            {0x0407, LOCALE_SLANGUAGE, u"German (Germany)"},
            {0x0407, LOCALE_SENGCOUNTRY, u"Germany"},
            {0x0407, LOCALE_SNATIVECTRYNAME, u"Deutschland"},
            {0x0407, LOCALE_SNATIVEDISPLAYNAME, u"Deutsch (Deutschland)"},
            {0x0409, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
            {0x0409, LOCALE_IDEFAULTCODEPAGE, u"437"},
            {0x0407, LOCALE_IDEFAULTCODEPAGE, u"850"},
            {0x0409, LOCALE_IDEFAULTMACCODEPAGE, u"10000"},
            {0x0419, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
            {0x0419, LOCALE_IDEFAULTCODEPAGE, u"866"},
            {0x0419, LOCALE_IDEFAULTMACCODEPAGE, u"10007"},
            {0x0415, LOCALE_IDEFAULTANSICODEPAGE, u"1250"},
            {0x0408, LOCALE_IDEFAULTANSICODEPAGE, u"1253"},
            {0x041F, LOCALE_IDEFAULTANSICODEPAGE, u"1254"},
            {0x040D, LOCALE_IDEFAULTANSICODEPAGE, u"1255"},
            {0x0401, LOCALE_IDEFAULTANSICODEPAGE, u"1256"},
            {0x0429, LOCALE_IDEFAULTANSICODEPAGE, u"1256"},
            {0x0425, LOCALE_IDEFAULTANSICODEPAGE, u"1257"},
            {0x042A, LOCALE_IDEFAULTANSICODEPAGE, u"1258"},
            {0x041E, LOCALE_IDEFAULTANSICODEPAGE, u"874"},
            {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
            {0x0804, LOCALE_IDEFAULTANSICODEPAGE, u"936"},
            {0x0412, LOCALE_IDEFAULTANSICODEPAGE, u"949"},
            {0x0404, LOCALE_IDEFAULTANSICODEPAGE, u"950"},
            {0x0C04, LOCALE_IDEFAULTANSICODEPAGE, u"950"},
            {0x0439, LOCALE_IDEFAULTANSICODEPAGE, u"0"},  // Hindi: Unicode only
            {0x0439, LOCALE_IDEFAULTCODEPAGE, u"1"},
            {0x241A, LOCALE_IDEFAULTANSICODEPAGE, u"1250"},  // Serbian in Latin letters
            {0x281A, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},  // and in Cyrillic
            {0x0409, LOCALE_IMEASURE, u"1"},
            {0x0407, LOCALE_IMEASURE, u"0"},
            {0x0409, LOCALE_SCURRENCY, u"$"},
            {0x0407, LOCALE_SCURRENCY, u"\u20AC"},
            {0x0409, LOCALE_SINTLSYMBOL, u"USD"},
            {0x0409, LOCALE_ICURRDIGITS, u"2"},
            {0x0409, LOCALE_ICURRENCY, u"0"},
            {0x0407, LOCALE_ICURRENCY, u"3"},
            {0x0409, LOCALE_SSHORTDATE, u"M/d/yyyy"},
            {0x0407, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
            {0x0411, LOCALE_SSHORTDATE, u"yyyy/MM/dd"},
            {0x0409, LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"},
            {0x0407, LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
            {0x0409, LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
            {0x0407, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
            {0x0409, LOCALE_SSHORTTIME, u"h:mm tt"},
            {0x0409, LOCALE_SYEARMONTH, u"MMMM yyyy"},
            {0x0409, LOCALE_SDATE, u"/"},
            {0x0407, LOCALE_SDATE, u"."},
            {0x0409, LOCALE_STIME, u":"},
            {0x0409, LOCALE_IDATE, u"0"},
            {0x0407, LOCALE_IDATE, u"1"},
            {0x0411, LOCALE_IDATE, u"2"},
            {0x0409, LOCALE_ITIME, u"0"},
            {0x0407, LOCALE_ITIME, u"1"},
            {0x0409, LOCALE_ICENTURY, u"1"},
            {0x0407, LOCALE_IDAYLZERO, u"1"},
            {0x0409, LOCALE_IDAYLZERO, u"0"},
            {0x0409, LOCALE_S1159, u"AM"},
            {0x0409, LOCALE_S2359, u"PM"},
            {0x0409, LOCALE_SDAYNAME1, u"Monday"},
            {0x0409, LOCALE_SDAYNAME7, u"Sunday"},
            {0x0409, LOCALE_SABBREVDAYNAME1, u"Mon"},
            {0x0407, LOCALE_SDAYNAME3, u"Mittwoch"},
            {0x0409, LOCALE_SMONTHNAME1, u"January"},
            {0x0409, LOCALE_SABBREVMONTHNAME12, u"Dec"},
            {0x0407, LOCALE_SMONTHNAME3, u"M\u00e4rz"},
            {0x0409, LOCALE_SMONTHNAME13, u""},
            {0x0419, LOCALE_SMONTHNAME1 | LOCALE_RETURN_GENITIVE_NAMES, u"\u044f\u043d\u0432\u0430\u0440\u044f"},
            {0x0409, LOCALE_IFIRSTDAYOFWEEK, u"6"},
            {0x0407, LOCALE_IFIRSTDAYOFWEEK, u"0"},
            {0x0407, LOCALE_IFIRSTWEEKOFYEAR, u"2"},
            {0x0401, LOCALE_IREADINGLAYOUT, u"1"},
            {0x0401, LOCALE_SDECIMAL, u"."},
            {0x0409, LOCALE_IPAPERSIZE, u"1"},
            {0x0407, LOCALE_IPAPERSIZE, u"9"},
            {0x0409 | 0, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u"."},
            {LOCALE_USER_DEFAULT, LOCALE_SNAME, u"en-US"},
            {LOCALE_INVARIANT, LOCALE_SSHORTDATE, u"MM/dd/yyyy"},
            {LOCALE_INVARIANT, LOCALE_SENGLANGUAGE, u"Invariant Language"},
            {0x0007, LOCALE_SENGLANGUAGE, u"German"},  // a neutral locale
            {0x0007, LOCALE_INEUTRAL, u"1"},
    };
    // std::hex stays in force on the stream, so both the locale and the item are printed in
    // hexadecimal.
    for (const Case& c : cases) EXPECT_EQ(Info(c.Locale, c.Item), c.Want) << std::hex << c.Locale << " " << c.Item;
}

TEST_F(LocaleInfo, NamesFollowTheUiLanguage) {
    // The queries below name their locale, so the change that matters is the user interface
    // language. It translates LOCALE_SLANGUAGE but must leave LOCALE_SENGLANGUAGE in English.
    vlx::platform::SetDefaultLocales(0, 0, 0x0407);
    EXPECT_EQ(Info(0x0409, LOCALE_SLANGUAGE), u"Englisch (Vereinigte Staaten)");
    EXPECT_EQ(Info(0x0409, LOCALE_SENGLANGUAGE), u"English");
}

TEST_F(LocaleInfo, NumbersBuffersAndErrors) {
    DWORD value = 0;
    // With LOCALE_RETURN_NUMBER the buffer receives a DWORD, while its size is still counted in
    // char16_t units: 4 bytes are 2 units, for the argument and the result alike.
    EXPECT_EQ(GetLocaleInfoW(0x0419, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&value), 2),
              2);
    EXPECT_EQ(value, 1251u);
    // The text form of this item, 0407, is hexadecimal, so the number must be 0x0407 and not
    // decimal 407.
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 2);
    EXPECT_EQ(value, 0x0407u);
    SetLastError(0);
    // A decimal separator has no numeric form, so asking for one is an error in the flags.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);

    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, nullptr, 0), 8);  // "English" and the terminator
    char16_t small[3];
    // Three units cannot hold the 8 needed, and the call must fail instead of returning a
    // shortened name.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE, small, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An item that does not exist is reported as invalid flags, whereas an unknown locale below is
    // an invalid parameter.
    EXPECT_EQ(GetLocaleInfoW(0x0409, 0x0FFF, small, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // An identifier that names no locale gives no name: the language list
    // stops at the first sublanguage without one.
    EXPECT_EQ(GetLocaleInfoW(0x4C07, LOCALE_SLANGUAGE, small, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 0x3F is the highest sublanguage that fits in the 6 bits above the primary language.
    EXPECT_EQ(GetLocaleInfoW(MAKELANGID(LANG_ENGLISH, 0x3F), LOCALE_SLANGUAGE, nullptr, 0), 0);

    char bytes[16];
    // Six letters at one byte each and the terminator make 7. The code page comes from the locale
    // asked for, since the system default is English here. ASSERT stops the test on failure,
    // before the buffer is read as a string.
    ASSERT_EQ(GetLocaleInfoA(0x0419, LOCALE_SMONTHNAME1, bytes, 16), 7);
    EXPECT_EQ(std::string(bytes), "\xFF\xED\xE2\xE0\xF0\xFC");  // "январь" in 1251
}

TEST_F(LocaleInfo, DateFormats) {
    EXPECT_EQ(Date(0x0409, DATE_SHORTDATE, 2000, 1, 1), u"1/1/2000");
    EXPECT_EQ(Date(0x0409, DATE_LONGDATE, 2000, 1, 1), u"Saturday, January 1, 2000");
    EXPECT_EQ(Date(0x0407, DATE_SHORTDATE, 2024, 3, 5), u"05.03.2024");
    EXPECT_EQ(Date(0x0407, DATE_LONGDATE, 2024, 3, 5), u"Dienstag, 5. M\u00e4rz 2024");
    EXPECT_EQ(Date(0x0409, DATE_YEARMONTH, 2024, 3, 5), u"March 2024");
    // One and two y both give the year's last two digits, and differ when the first of them is 0:
    // y turns 2007 into 7. Three d or M select the abbreviated name, and gg the era.
    EXPECT_EQ(Date(0x0409, 0, 2024, 3, 5, u"d/M/y yy yyyy ddd MMM gg"), u"5/3/24 24 2024 Tue Mar AD");
    EXPECT_EQ(Date(0x0409, 0, 2007, 3, 5, u"y"), u"7");
    // Quoted text is copied as it stands, and a doubled quote inside it yields a single one. The
    // letters h and m mean nothing in a date picture, so they pass through unchanged.
    EXPECT_EQ(Date(0x0409, 0, 2024, 3, 5, u"yyyy'-'MM'-'dd 'o''clock' h:m"), u"2024-03-05 o'clock h:m");
    // Month names are genitive beside a day, nominative alone.
    EXPECT_EQ(Date(0x0419, 0, 2000, 1, 1, u"d MMMM"), u"1 \u044f\u043d\u0432\u0430\u0440\u044f");
    EXPECT_EQ(Date(0x0419, 0, 2000, 1, 1, u"MMMM"), u"\u044f\u043d\u0432\u0430\u0440\u044c");
    // The month part of a short date for each month of 2000.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(Date(0x0407, 0, 2000, m, 1, u"MM"), (m < 10 ? u"0" : u"") + Date(0x0409, 0, 2000, m, 1, u"M"));

    SetLastError(0);
    // 2023 is not a leap year, so the day has to be checked against its month and year, not just
    // against 31.
    EXPECT_EQ(Date(0x0409, DATE_SHORTDATE, 2023, 2, 29), u"<error>");  // no such day
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Date(0x0409, DATE_SHORTDATE, 2024, 13, 1), u"<error>");
    EXPECT_EQ(Date(0x0409, DATE_SHORTDATE, 2024, 1, 1, u"d"), u"<error>");  // a picture and a picture flag
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // The short and the long date each choose a whole picture, so they cannot be combined.
    EXPECT_EQ(Date(0x0409, DATE_SHORTDATE | DATE_LONGDATE, 2024, 1, 1), u"<error>");
    // A null time means the current date, and size 0 asks for the length. The shortest M/d/yyyy
    // text, such as 1/1/2000, has 8 characters, so with its terminator the result is at least 9.
    EXPECT_GT(GetDateFormatW(0x0409, 0, nullptr, nullptr, nullptr, 0), 8);  // today
}

TEST_F(LocaleInfo, TimeFormats) {
    // On the 12-hour clock 13 becomes 1 PM and hour 0 becomes 12 AM.
    EXPECT_EQ(Time(0x0409, 0, 13, 5, 9), u"1:05:09 PM");
    EXPECT_EQ(Time(0x0409, 0, 0, 5, 9), u"12:05:09 AM");
    EXPECT_EQ(Time(0x0407, 0, 13, 5, 9), u"13:05:09");
    // Leaving out a part also removes the separator before it, so no colon or space is left
    // dangling: 1:05:09 PM becomes 1:05 PM, then 1 PM.
    EXPECT_EQ(Time(0x0409, TIME_NOSECONDS, 13, 5, 9), u"1:05 PM");
    EXPECT_EQ(Time(0x0409, TIME_NOMINUTESORSECONDS, 13, 5, 9), u"1 PM");
    EXPECT_EQ(Time(0x0409, TIME_NOTIMEMARKER, 13, 5, 9), u"1:05:09");
    // Forcing 24 hours changes the hour and drops the marker as well, since 13 needs no PM.
    EXPECT_EQ(Time(0x0409, TIME_FORCE24HOURFORMAT, 13, 5, 9), u"13:05:09");
    // hh pads the 9 to 09, the quoted h is literal, and a single t takes the first letter of AM.
    EXPECT_EQ(Time(0x0409, 0, 9, 5, 9, u"hh'h'mm t"), u"09h05 A");
    // Hours run from 0 to 23, so 24 is refused and not read as midnight.
    EXPECT_EQ(Time(0x0409, 0, 24, 0, 0), u"<error>");
}

}  // namespace
