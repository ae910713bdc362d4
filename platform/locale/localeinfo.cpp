/*
 * Answers the Windows locale queries from ICU data. GetLocaleInfoW and GetLocaleInfoA both go
 * through ItemText, which checks the flags, resolves the locale, and then looks for the item first
 * among the names made on demand and then in the locale's record. LocaleRecord builds a record at
 * the first request and keeps it under a lock; BuildRecord fills it by opening ICU formatters and
 * translating their patterns into Windows pictures and numeric codes. Numeric items are stored as
 * text too, and ItemText parses them when a caller asks for a number.
 */
#include "platform/locale/localeinfo.h"

#include <unicode/ucal.h>
#include <unicode/ucurr.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unum.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/kernel/errors.h"
#include "platform/locale/codepages.h"
#include "platform/locale/locale_internal.h"
#include "platform/locale/locale_record.h"

namespace vlx::platform {

namespace {

// ---- Reading ICU ----

// Runs an ICU call that fills a UChar buffer, growing it when needed.
template <typename Call>
std::u16string IcuText(Call call) {
    // Most texts fit this buffer and need one call. On overflow ICU returns the full length, and
    // the second call gets a string of exactly that size.
    UChar buf[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = call(buf, int32_t(std::size(buf)), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && n > 0) {
        std::u16string text(size_t(n), u'\0');
        status = U_ZERO_ERROR;
        call(text.data(), n, &status);
        // A buffer of exactly n units leaves no room for a terminator, which ICU reports as a
        // warning. The string knows its own length, so the text is complete.
        return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? text : std::u16string();
    }
    if (U_FAILURE(status) || n <= 0) return {};
    // Exactly 256 units fit without a terminator and without overflow, so the length is taken from
    // n and not from a search for the end.
    return std::u16string(buf, size_t(std::min<int32_t>(n, int32_t(std::size(buf)))));
}

// Runs one of ICU's functions that extract a part of a locale id. A failure and a missing part
// both come back as an empty string, which callers use as the test for "has no country" or "has no
// script".
std::string IcuPart(const std::string& locale, int32_t (*get)(const char*, char*, int32_t, UErrorCode*)) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = get(locale.c_str(), buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof buf)) return {};
    return std::string(buf, size_t(n));
}

// Widens byte by byte, which is right for ASCII such as ISO codes and digits; other text would
// need a real conversion.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Number(long value) { return Ascii(std::to_string(value)); }

// Marks of direction and the mathematical minus, which Windows' data do not
// carry in separators and signs.
std::u16string PlainSymbol(std::u16string text) {
    std::u16string out;
    for (char16_t c : text) {
        // The left-to-right, right-to-left and Arabic letter marks are dropped, so a minus sign
        // stored with a mark in front becomes a plain "-".
        if (c == 0x200E || c == 0x200F || c == 0x061C) continue;
        out.push_back(c == 0x2212 ? u'-' : c);
    }
    return out;
}

// Lets a unique_ptr own the ICU handle, so it is closed on each way out of a function; a null
// handle is not passed to the closer.
struct TNumberFormatCloser {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};
using TNumberFormat = std::unique_ptr<UNumberFormat, TNumberFormatCloser>;

TNumberFormat OpenNumberFormat(UNumberFormatStyle style, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    TNumberFormat f(unum_open(style, nullptr, 0, locale.c_str(), nullptr, &status));
    // Callers get null on failure. Symbol and Pattern accept null and return empty text, so a
    // record can still be built without the formatter.
    return U_SUCCESS(status) ? std::move(f) : nullptr;
}

std::u16string Symbol(const UNumberFormat* f, UNumberFormatSymbol symbol) {
    if (f == nullptr) return {};
    return PlainSymbol(IcuText([&](UChar* b, int32_t n, UErrorCode* s) { return unum_getSymbol(f, symbol, b, n, s); }));
}

std::u16string Pattern(const UNumberFormat* f) {
    if (f == nullptr) return {};
    return IcuText([&](UChar* b, int32_t n, UErrorCode* s) { return unum_toPattern(f, false, b, n, s); });
}

struct TDateFormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
using TDateFormat = std::unique_ptr<UDateFormat, TDateFormatCloser>;

// The time style comes before the date style, as in udat_open. UDAT_NONE for one of them gives a
// pattern with the other part alone. The default time zone is used, which does not matter here
// because only patterns and symbols are read.
TDateFormat OpenDateFormat(UDateFormatStyle time, UDateFormatStyle date, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    TDateFormat f(udat_open(time, date, locale.c_str(), nullptr, 0, nullptr, 0, &status));
    return U_SUCCESS(status) ? std::move(f) : nullptr;
}

std::u16string DatePattern(const UDateFormat* f) {
    if (f == nullptr) return {};
    return IcuText([&](UChar* b, int32_t n, UErrorCode* s) { return udat_toPattern(f, false, b, n, s); });
}

// The index is ICU's own: weekdays count from 1 for Sunday, while months, eras and the AM/PM pair
// count from 0.
std::u16string DateSymbol(const UDateFormat* f, UDateFormatSymbolType type, int32_t index) {
    if (f == nullptr) return {};
    return IcuText([&](UChar* b, int32_t n, UErrorCode* s) { return udat_getSymbols(f, type, index, b, n, s); });
}

// ---- CLDR patterns as Windows pictures ----

bool IsPictureLetter(char16_t c) {
    // These are the letters with a meaning in a Windows picture. PictureFields counts them as
    // fields when they stand outside quotes.
    return c == 'd' || c == 'M' || c == 'y' || c == 'g' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
}

// Adds fixed text to a picture. It is quoted only if it holds an ASCII letter or a quote, since
// those could be read as syntax: "de" becomes 'de', while ", " stays bare. A quote inside is
// doubled, so o'clock becomes 'o''clock'.
void AppendLiteral(std::u16string& out, std::u16string_view text) {
    bool quote = false;
    for (char16_t c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') quote = true;
    if (!quote) {
        out += text;
        return;
    }
    out.push_back('\'');
    for (char16_t c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
}

// Converts an ICU date or time pattern ("EEEE, MMMM d, y", "h:mm:ss a")
// into the Windows picture syntax ("dddd, MMMM d, yyyy", "h:mm:ss tt").
// Fields that Windows pictures lack (time zones, fractions, weeks) are left
// out together with the space before them. With fullYear every year is
// written with its century, as Windows' short dates are.
std::u16string ToWindowsPicture(std::u16string_view pattern, bool fullYear = false) {
    std::u16string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == '\'') {
            // Two quotes outside a quoted section mean one literal quote, so they have to be
            // recognised before a section is opened.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                AppendLiteral(out, u"'");
                i += 2;
                continue;
            }
            std::u16string literal;
            ++i;
            // Collects the text up to the closing quote, turning doubled quotes inside into single
            // ones; AppendLiteral doubles them again. A section that is not closed runs to the end
            // of the pattern.
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        literal.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal.push_back(pattern[i++]);
            }
            AppendLiteral(out, literal);
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            // ICU puts no-break spaces into some patterns, for example before the AM/PM mark. They
            // become ordinary spaces, which the trimming of spaces further down also relies on.
            const char16_t plain = c == 0x202F || c == 0x00A0 ? u' ' : c;
            AppendLiteral(out, std::u16string_view(&plain, 1));
            ++i;
            continue;
        }
        // A run of one letter is a single field, and its length selects the form, so the whole run
        // is consumed before it is translated.
        size_t count = 0;
        while (i < pattern.size() && pattern[i] == c) {
            ++count;
            ++i;
        }
        auto repeat = [&](char16_t letter, size_t n) { out.append(n, letter); };
        switch (c) {
            case 'G': out += u"gg"; break;
            case 'y':
            case 'Y':
            case 'u':
            case 'U':
            // A lone "y" means the full year in ICU, so it becomes "yyyy". Two letters stay "yy"
            // unless fullYear is set: "M/d/yy" then gives "M/d/yyyy".
            case 'r': repeat('y', count == 2 && !fullYear ? 2 : 4); break;
            case 'M':
            // Five letters ask ICU for the one-letter month name. Pictures have no such form, so
            // the abbreviated "MMM" takes its place.
            case 'L': repeat('M', count >= 5 ? 3 : std::min<size_t>(count, 4)); break;
            case 'd': repeat('d', std::min<size_t>(count, 2)); break;
            case 'E':
            case 'e':
            // Weekdays share the letter d with the day of the month in pictures, so at least three
            // are written: "EEE" gives "ddd" and "EEEE" gives "dddd".
            case 'c': repeat('d', count >= 4 ? 4 : 3); break;
            case 'h':
            // K and k differ from h and H in ICU by where the hours start counting. Pictures lack
            // that difference, so only the choice between a 12-hour and a 24-hour clock is kept.
            case 'K': repeat('h', std::min<size_t>(count, 2)); break;
            case 'H':
            case 'k': repeat('H', std::min<size_t>(count, 2)); break;
            case 'm': repeat('m', std::min<size_t>(count, 2)); break;
            case 's': repeat('s', std::min<size_t>(count, 2)); break;
            // Finer day periods such as "noon" have no picture letter, so they too become the
            // AM/PM mark.
            case 'a':
            case 'b':
            case 'B': out += u"tt"; break;
            // For "h:mm:ss a zzzz" the space written before the zone is taken back, leaving
            // "h:mm:ss tt".
            default:
                while (!out.empty() && out.back() == ' ') out.pop_back();
                break;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

// The fields of a picture in order (letters outside quotes), and the first
// separator between two of them.
std::u16string PictureFields(std::u16string_view picture, std::u16string* separator = nullptr) {
    // For "M/d/yyyy" the fields are "Mdyyyy" and the separator is "/". The separator string has to
    // be passed in empty, because a filled one counts as already found.
    std::u16string fields;
    bool quoted = false;
    bool sawField = false;
    std::u16string pending;
    for (char16_t c : picture) {
        if (c == '\'') {
            // A doubled quote inside quoted text flips the state twice, so it ends where it was.
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsPictureLetter(c)) {
            fields.push_back(c);
            // pending holds what stood since the last field letter. Letters of the same run have
            // nothing between them, so "yyyy" does not yield a separator.
            if (separator != nullptr && separator->empty() && sawField && !pending.empty()) *separator = pending;
            pending.clear();
            sawField = true;
        } else if (sawField) {
            // Quoted text lands here too, without its quotes: "d 'de' MMMM" gives the separator "
            // de ". Text before the first field is not collected.
            pending.push_back(c);
        }
    }
    return fields;
}

// Gives the Windows code for a short date by its first field: 0 for "M/d/yyyy", 1 for "dd.MM.yyyy"
// and 2 for "yyyy-MM-dd". A picture without these letters counts as 0.
int DateOrder(std::u16string_view picture) {
    for (char16_t c : PictureFields(picture)) {
        if (c == 'M') return 0;
        if (c == 'd') return 1;
        if (c == 'y') return 2;
    }
    return 0;
}

bool Contains(std::u16string_view picture, std::u16string_view run) {
    const std::u16string fields = PictureFields(picture);
    // Look for the run as a whole run of its letter.
    for (size_t i = 0; i < fields.size();) {
        // Measures the run that starts at i. "dd/MM/yyyy" gives the runs dd, MM and yyyy, so a
        // search for "MM" succeeds there but fails for "M/d/yyyy". A plain substring search would
        // also find "dd" inside "dddd".
        size_t j = i;
        while (j < fields.size() && fields[j] == fields[i]) ++j;
        if (fields.substr(i, j - i) == run) return true;
        i = j;
    }
    return false;
}

// Windows codes of currency patterns from a CLDR pattern ("¤#,##0.00").
void CurrencyPatternCodes(std::u16string_view pattern, int& positive, int& negative) {
    // Cuts off a separate negative pattern; the negative code is derived from the layout of the
    // positive one. Without a semicolon find returns npos and the pattern stays whole.
    pattern = pattern.substr(0, pattern.find(u';'));
    const size_t sign = pattern.find(u'\u00A4');
    const size_t digit = pattern.find_first_of(u"#0");
    // These stay in force when the pattern lacks a currency sign or a digit, for example when it
    // is empty because no formatter could be opened.
    positive = 0;
    negative = 1;
    if (sign == std::u16string_view::npos || digit == std::u16string_view::npos) return;
    auto isSpace = [](char16_t c) { return c == ' ' || c == 0x00A0 || c == 0x202F; };
    const bool before = sign < digit;
    bool spaced = false;
    if (before) {
        spaced = sign + 1 < pattern.size() && isSpace(pattern[sign + 1]);
    } else {
        spaced = sign > 0 && isSpace(pattern[sign - 1]);
    }
    // Windows codes: 0 is $1, 1 is 1$, 2 is $ 1 and 3 is 1 $. "¤#,##0.00" has the sign directly
    // before the digits and gives 0; "#,##0.00 ¤" gives 3.
    positive = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    // The minus goes in front of the whole amount in each of these: 1 is -$1, 5 is -1$, 8 is -1 $
    // and 9 is -$ 1.
    negative = before ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
}

// Works as CurrencyPatternCodes does, but the Windows percent codes are numbered differently: here
// 0 is the form with a space and the sign behind.
void PercentPatternCodes(std::u16string_view pattern, int& positive, int& negative) {
    pattern = pattern.substr(0, pattern.find(u';'));
    const size_t sign = pattern.find(u'%');
    const size_t digit = pattern.find_first_of(u"#0");
    positive = 1;
    negative = 1;
    if (sign == std::u16string_view::npos || digit == std::u16string_view::npos) return;
    auto isSpace = [](char16_t c) { return c == ' ' || c == 0x00A0 || c == 0x202F; };
    if (sign < digit) {
        const bool spaced = sign + 1 < pattern.size() && isSpace(pattern[sign + 1]);
        // Sign in front: "%#,##0" gives 2 and 2, and with a space between them 3 and 7.
        positive = spaced ? 3 : 2;
        negative = spaced ? 7 : 2;
    } else {
        const bool spaced = sign > 0 && isSpace(pattern[sign - 1]);
        // Sign behind: "#,##0%" gives 1 and 1, and with a space between them 0 and 0.
        positive = spaced ? 0 : 1;
        negative = spaced ? 0 : 1;
    }
}

std::u16string TagOf(LCID id, bool allowNeutral) {
    char16_t name[LOCALE_NAME_MAX_LENGTH];
    const int n = LCIDToLocaleName(id, name, LOCALE_NAME_MAX_LENGTH, allowNeutral ? LOCALE_ALLOW_NEUTRAL_NAMES : 0);
    // LCIDToLocaleName counts the terminator, so "de-DE" returns 6 and five units are kept. A
    // failure, returned as 0, gives an empty string.
    return n > 0 ? std::u16string(name, size_t(n - 1)) : std::u16string();
}

// ---- Building a record ----

std::unique_ptr<TLocaleRecord> BuildRecord(LCID id) {
    auto record = std::make_unique<TLocaleRecord>();
    auto& items = record->Items;
    const std::string full = IcuLocaleOf(id);
    // The base name lacks keywords such as "@collation=traditional", so other keywords can be
    // appended to it and country and script can be read from it.
    const std::string base = IcuPart(full, uloc_getBaseName);
    // Fixes the Gregorian calendar and Western digits, whatever the locale would use by itself, so
    // patterns, separators and names fit the Windows items.
    const std::string latin = base + "@calendar=gregorian;numbers=latn";
    // A locale without a country, such as "de", counts as neutral.
    const bool neutral = id != LOCALE_INVARIANT && IcuPart(base, uloc_getCountry).empty();

    // Identity and code pages.
    char hex[8];
    // Four hexadecimal digits with leading zeros, so 0x0407 is stored as "0407"; ItemText parses
    // this item back in base 16.
    std::snprintf(hex, sizeof hex, "%04x", unsigned(LANGIDFROMLCID(id)));
    items[LOCALE_ILANGUAGE] = Ascii(hex);
    items[LOCALE_IDEFAULTLANGUAGE] = Ascii(hex);
    const TLanguageCodePages pages = CodePagesOfLanguage(LANGIDFROMLCID(id));
    items[LOCALE_IDEFAULTANSICODEPAGE] = Number(pages.Ansi);
    items[LOCALE_IDEFAULTCODEPAGE] = Number(pages.Oem);
    items[LOCALE_IDEFAULTMACCODEPAGE] = Number(pages.Mac);
    items[LOCALE_SISO639LANGNAME] = Ascii(IcuPart(base, uloc_getLanguage));
    items[LOCALE_SISO3166CTRYNAME] = Ascii(IcuPart(base, uloc_getCountry));
    items[LOCALE_SISO639LANGNAME2] = Ascii(uloc_getISO3Language(base.c_str()));
    items[LOCALE_SISO3166CTRYNAME2] = Ascii(uloc_getISO3Country(base.c_str()));
    items[LOCALE_SABBREVCTRYNAME] = items[LOCALE_SISO3166CTRYNAME2];
    // Neutral names are allowed here, so that a neutral locale reports "de" and not the name of
    // its default specific locale.
    items[LOCALE_SNAME] = TagOf(id, true);
    items[LOCALE_INEUTRAL] = neutral ? u"1" : u"0";
    items[LOCALE_IREADINGLAYOUT] = uloc_isRightToLeft(base.c_str()) ? u"1" : u"0";
    if (!neutral && id != LOCALE_INVARIANT) {
        std::string parent = IcuPart(base, uloc_getLanguage);
        const std::string script = IcuPart(base, uloc_getScript);
        // The script belongs to the parent's name for languages other than Chinese: "sr_Latn_RS"
        // gives "sr-Latn", while "de_DE" has no script and gives "de".
        if (!script.empty() && IcuPart(base, uloc_getLanguage) != "zh") parent += "-" + script;
        items[LOCALE_SPARENT] = Ascii(parent);
    } else {
        // An entry is stored here too, because ItemText reports an item missing from the map as an
        // error.
        items[LOCALE_SPARENT] = u"";
    }

    // Numbers.
    TNumberFormat decimal = OpenNumberFormat(UNUM_DECIMAL, latin);
    items[LOCALE_SDECIMAL] = Symbol(decimal.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL);
    items[LOCALE_STHOUSAND] = Symbol(decimal.get(), UNUM_GROUPING_SEPARATOR_SYMBOL);
    items[LOCALE_SNEGATIVESIGN] = Symbol(decimal.get(), UNUM_MINUS_SIGN_SYMBOL);
    items[LOCALE_SPOSITIVESIGN] = u"";
    items[LOCALE_SPERCENT] = Symbol(decimal.get(), UNUM_PERCENT_SYMBOL);
    items[LOCALE_SPERMILLE] = Symbol(decimal.get(), UNUM_PERMILL_SYMBOL);
    items[LOCALE_SNAN] = Symbol(decimal.get(), UNUM_NAN_SYMBOL);
    items[LOCALE_SPOSINFINITY] = Symbol(decimal.get(), UNUM_INFINITY_SYMBOL);
    // Built from the two items stored just above, so it has to come after them.
    items[LOCALE_SNEGINFINITY] = items[LOCALE_SNEGATIVESIGN] + items[LOCALE_SPOSINFINITY];
    int32_t group = decimal ? unum_getAttribute(decimal.get(), UNUM_GROUPING_SIZE) : 3;
    int32_t group2 = decimal ? unum_getAttribute(decimal.get(), UNUM_SECONDARY_GROUPING_SIZE) : 0;
    // A locale whose pattern has no grouping reports no positive size; Windows callers still get
    // groups of three.
    if (group <= 0) group = 3;
    std::u16string grouping = Number(group);
    // The secondary size covers the groups further left. Hindi, with 3 and then 2, gives "3;2;0";
    // equal or missing sizes give "3;0". The closing 0 tells Windows to repeat the last group.
    if (group2 > 0 && group2 != group) grouping += u";" + Number(group2);
    grouping += u";0";
    items[LOCALE_SGROUPING] = grouping;
    items[LOCALE_SMONGROUPING] = grouping;
    // These four are fixed and not read from ICU. The 1 in LOCALE_INEGNUMBER means a minus
    // directly before the digits.
    items[LOCALE_IDIGITS] = u"2";
    items[LOCALE_ILZERO] = u"1";
    items[LOCALE_INEGNUMBER] = u"1";
    items[LOCALE_IDIGITSUBSTITUTION] = u"1";
    // Where the comma is the decimal separator it cannot also separate list entries: "1,5;2,5"
    // stays readable.
    items[LOCALE_SLIST] = items[LOCALE_SDECIMAL] == u"," ? u";" : u",";
    {
        // Opened with base rather than latin, since latin would force Western digits and hide the
        // locale's own.
        TNumberFormat native = OpenNumberFormat(UNUM_DECIMAL, base);
        std::u16string digits = Symbol(native.get(), UNUM_ZERO_DIGIT_SYMBOL);
        const UNumberFormatSymbol others[] = {UNUM_ONE_DIGIT_SYMBOL,   UNUM_TWO_DIGIT_SYMBOL,   UNUM_THREE_DIGIT_SYMBOL,
                                              UNUM_FOUR_DIGIT_SYMBOL,  UNUM_FIVE_DIGIT_SYMBOL,  UNUM_SIX_DIGIT_SYMBOL,
                                              UNUM_SEVEN_DIGIT_SYMBOL, UNUM_EIGHT_DIGIT_SYMBOL, UNUM_NINE_DIGIT_SYMBOL};
        for (UNumberFormatSymbol s : others) digits += Symbol(native.get(), s);
        // Fewer than ten units means that a digit is missing, so the Western digits are used.
        // Digits outside the BMP take two units each and also pass.
        items[LOCALE_SNATIVEDIGITS] = digits.size() >= 10 ? digits : std::u16string(u"0123456789");
    }
    {
        TNumberFormat percent = OpenNumberFormat(UNUM_PERCENT, latin);
        int positive = 1, negative = 1;
        PercentPatternCodes(Pattern(percent.get()), positive, negative);
        items[LOCALE_IPOSITIVEPERCENT] = Number(positive);
        items[LOCALE_INEGATIVEPERCENT] = Number(negative);
    }

    // Currency.
    {
        TNumberFormat currency = OpenNumberFormat(UNUM_CURRENCY, latin);
        items[LOCALE_SCURRENCY] = Symbol(currency.get(), UNUM_CURRENCY_SYMBOL);
        items[LOCALE_SINTLSYMBOL] = Symbol(currency.get(), UNUM_INTL_CURRENCY_SYMBOL);
        items[LOCALE_SMONDECIMALSEP] = Symbol(currency.get(), UNUM_MONETARY_SEPARATOR_SYMBOL);
        items[LOCALE_SMONTHOUSANDSEP] = Symbol(currency.get(), UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL);
        // The count follows the currency, so yen amounts get 0 digits; 2 is the value when no
        // formatter could be opened.
        const int32_t digits = currency ? unum_getAttribute(currency.get(), UNUM_FRACTION_DIGITS) : 2;
        items[LOCALE_ICURRDIGITS] = Number(digits);
        items[LOCALE_IINTLCURRDIGITS] = Number(digits);
        int positive = 0, negative = 1;
        CurrencyPatternCodes(Pattern(currency.get()), positive, negative);
        items[LOCALE_ICURRENCY] = Number(positive);
        items[LOCALE_INEGCURR] = Number(negative);
        const std::u16string iso = items[LOCALE_SINTLSYMBOL];
        auto currencyName = [&](const char* inLocale) {
            // ICU expects a three-letter currency code here, so a missing or odd symbol gives an
            // empty name instead of a call.
            if (iso.size() != 3) return std::u16string();
            UErrorCode status = U_ZERO_ERROR;
            UBool isChoice = false;
            int32_t length = 0;
            const UChar* name = ucurr_getName(iso.c_str(), inLocale, UCURR_LONG_NAME, &isChoice, &length, &status);
            // The pointer is not ours to free, so the text is copied into a string.
            return U_SUCCESS(status) && name != nullptr ? std::u16string(name, size_t(length)) : std::u16string();
        };
        items[LOCALE_SENGCURRNAME] = currencyName("en");
        items[LOCALE_SNATIVECURRNAME] = currencyName(base.c_str());
    }

    // Dates and times.
    TDateFormat shortDate = OpenDateFormat(UDAT_NONE, UDAT_SHORT, latin);
    TDateFormat longDate = OpenDateFormat(UDAT_NONE, UDAT_FULL, latin);
    TDateFormat time = OpenDateFormat(UDAT_MEDIUM, UDAT_NONE, latin);
    TDateFormat shortTime = OpenDateFormat(UDAT_SHORT, UDAT_NONE, latin);
    // Only the short date asks for the full year: the American "M/d/yy" is stored as "M/d/yyyy".
    items[LOCALE_SSHORTDATE] = ToWindowsPicture(DatePattern(shortDate.get()), true);
    items[LOCALE_SLONGDATE] = ToWindowsPicture(DatePattern(longDate.get()));
    items[LOCALE_STIMEFORMAT] = ToWindowsPicture(DatePattern(time.get()));
    items[LOCALE_SSHORTTIME] = ToWindowsPicture(DatePattern(shortTime.get()));
    {
        UErrorCode status = U_ZERO_ERROR;
        // Finds the locale's own order for a set of fields. In American English "yMMMM" yields
        // "MMMM y", which becomes "MMMM yyyy".
        UDateTimePatternGenerator* generator = udatpg_open(latin.c_str(), &status);
        auto best = [&](const char16_t* skeleton) {
            if (generator == nullptr || U_FAILURE(status)) return std::u16string();
            return ToWindowsPicture(IcuText([&](UChar* b, int32_t n, UErrorCode* s) {
                return udatpg_getBestPattern(generator, skeleton, -1, b, n, s);
            }));
        };
        items[LOCALE_SYEARMONTH] = best(u"yMMMM");
        items[LOCALE_SMONTHDAY] = best(u"MMMMd");
        // Closed by hand, so it has to come after both uses of best, which captures the generator.
        if (generator != nullptr) udatpg_close(generator);
    }
    // ICU serves the invariant locale as "en_US_POSIX", so its values are replaced here. This has
    // to happen before the separators, orders and zero flags are derived from the pictures below.
    if (id == LOCALE_INVARIANT) {
        items[LOCALE_SSHORTDATE] = u"MM/dd/yyyy";
        items[LOCALE_SLONGDATE] = u"dddd, dd MMMM yyyy";
        items[LOCALE_STIMEFORMAT] = u"HH:mm:ss";
        items[LOCALE_SSHORTTIME] = u"HH:mm";
        items[LOCALE_SYEARMONTH] = u"yyyy MMMM";
        items[LOCALE_SMONTHDAY] = u"MMMM dd";
        items[LOCALE_SCURRENCY] = u"\u00A4";
        items[LOCALE_SINTLSYMBOL] = u"XDR";
        items[LOCALE_SISO639LANGNAME] = u"iv";
        items[LOCALE_SISO3166CTRYNAME] = u"IV";
        items[LOCALE_SISO639LANGNAME2] = u"IVL";
        items[LOCALE_SISO3166CTRYNAME2] = u"IVC";
        items[LOCALE_SABBREVCTRYNAME] = u"IVC";
    }
    // These references stay good while more items are added, because inserting into a std::map
    // does not move its entries. A container that moves its elements would break them.
    const std::u16string& shortPicture = items[LOCALE_SSHORTDATE];
    const std::u16string& timePicture = items[LOCALE_STIMEFORMAT];
    std::u16string dateSeparator, timeSeparator;
    PictureFields(shortPicture, &dateSeparator);
    PictureFields(timePicture, &timeSeparator);
    // The fallback covers a picture with fewer than two fields or with nothing between them.
    items[LOCALE_SDATE] = dateSeparator.empty() ? u"/" : dateSeparator;
    items[LOCALE_STIME] = timeSeparator.empty() ? u":" : timeSeparator;
    items[LOCALE_IDATE] = Number(DateOrder(shortPicture));
    items[LOCALE_ILDATE] = Number(DateOrder(items[LOCALE_SLONGDATE]));
    const std::u16string timeFields = PictureFields(timePicture);
    // A capital H anywhere among the fields means the 24-hour clock: "HH:mm:ss" gives 1 and
    // "h:mm:ss tt" gives 0.
    items[LOCALE_ITIME] = timeFields.find(u'H') != std::u16string::npos ? u"1" : u"0";
    // The mark's place is compared with the hour's: "tt h:mm:ss" gives 1 and "h:mm:ss tt" gives 0.
    // A picture without a mark also gives 0.
    const size_t mark = timeFields.find(u't'), hour = timeFields.find_first_of(u"hH");
    items[LOCALE_ITIMEMARKPOSN] = mark != std::u16string::npos && mark < hour ? u"1" : u"0";
    items[LOCALE_ICENTURY] = Contains(shortPicture, u"yyyy") ? u"1" : u"0";
    // Both clocks count: "HH:mm" and "hh:mm" have the leading zero, "h:mm" does not.
    items[LOCALE_ITLZERO] = Contains(timePicture, u"HH") || Contains(timePicture, u"hh") ? u"1" : u"0";
    items[LOCALE_IDAYLZERO] = Contains(shortPicture, u"dd") ? u"1" : u"0";
    items[LOCALE_IMONLZERO] = Contains(shortPicture, u"MM") ? u"1" : u"0";
    items[LOCALE_ICALENDARTYPE] = u"1";
    items[LOCALE_IOPTIONALCALENDAR] = u"0";

    // Borrowed from shortDate, which stays open until the function returns. If opening failed this
    // is null and the names below become empty.
    const UDateFormat* symbols = shortDate.get();
    for (int i = 0; i < 7; ++i) {
        // The arrays count from Sunday as 0 and ICU from Sunday as 1, hence i + 1.
        record->DayNames[i] = DateSymbol(symbols, UDAT_WEEKDAYS, i + 1);
        record->AbbrevDayNames[i] = DateSymbol(symbols, UDAT_SHORT_WEEKDAYS, i + 1);
        // Windows numbers the day names from Monday.
        const LCTYPE slot = LCTYPE((i + 6) % 7);
        // Sunday (i = 0) goes to slot 6 and Monday (i = 1) to slot 0. The addition relies on the
        // seven item numbers following one another.
        items[LOCALE_SDAYNAME1 + slot] = record->DayNames[i];
        items[LOCALE_SABBREVDAYNAME1 + slot] = record->AbbrevDayNames[i];
        items[LOCALE_SSHORTESTDAYNAME1 + slot] = DateSymbol(symbols, UDAT_SHORTER_WEEKDAYS, i + 1);
    }
    for (int i = 0; i < 12; ++i) {
        // ICU separates the form on its own from the form inside a date. Russian, for example,
        // uses the nominative for the first and the genitive for the second.
        record->MonthNames[i] = DateSymbol(symbols, UDAT_STANDALONE_MONTHS, i);
        record->GenitiveMonthNames[i] = DateSymbol(symbols, UDAT_MONTHS, i);
        record->AbbrevMonthNames[i] = DateSymbol(symbols, UDAT_STANDALONE_SHORT_MONTHS, i);
        record->AbbrevGenitiveMonthNames[i] = DateSymbol(symbols, UDAT_SHORT_MONTHS, i);
        items[LOCALE_SMONTHNAME1 + LCTYPE(i)] = record->MonthNames[i];
        items[LOCALE_SABBREVMONTHNAME1 + LCTYPE(i)] = record->AbbrevMonthNames[i];
    }
    // The Gregorian year has twelve months, but the entries must exist so that a query for a
    // thirteenth succeeds.
    items[LOCALE_SMONTHNAME13] = u"";
    items[LOCALE_SABBREVMONTHNAME13] = u"";
    record->Am = DateSymbol(symbols, UDAT_AM_PMS, 0);
    record->Pm = DateSymbol(symbols, UDAT_AM_PMS, 1);
    // Index 0 is the era before this one.
    record->Era = DateSymbol(symbols, UDAT_ERAS, 1);
    items[LOCALE_S1159] = record->Am;
    items[LOCALE_S2359] = record->Pm;

    {
        UErrorCode status = U_ZERO_ERROR;
        UCalendar* calendar = ucal_open(nullptr, -1, latin.c_str(), UCAL_GREGORIAN, &status);
        // Used when the calendar cannot be opened: weeks start on Sunday and the first week needs
        // one day.
        int32_t first = UCAL_SUNDAY, minimal = 1;
        if (U_SUCCESS(status)) {
            first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
            minimal = ucal_getAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
        }
        if (calendar != nullptr) ucal_close(calendar);
        // Sunday, 1, gives 6 % 7 = 6; Monday, 2, gives 7 % 7 = 0; Saturday, 7, gives 12 % 7 = 5.
        items[LOCALE_IFIRSTDAYOFWEEK] = Number((first + 5) % 7);  // ICU: 1 Sunday; Windows: 0 Monday
        // Windows codes: 1 is the first full week, 2 the first week with at least four days, and 0
        // the week that contains January 1. ISO weeks need four days and give 2.
        items[LOCALE_IFIRSTWEEKOFYEAR] = minimal >= 7 ? u"1" : minimal >= 4 ? u"2" : u"0";
    }
    {
        UErrorCode status = U_ZERO_ERROR;
        const UMeasurementSystem system = ulocdata_getMeasurementSystem(base.c_str(), &status);
        // Only the American system gives 1; the other systems ICU knows, and a failed lookup,
        // count as metric.
        items[LOCALE_IMEASURE] = U_SUCCESS(status) && system == UMS_US ? u"1" : u"0";
        int32_t height = 297, width = 210;
        status = U_ZERO_ERROR;
        ulocdata_getPaperSize(base.c_str(), &height, &width, &status);
        // ICU gives millimetres. A height of 279 is US Letter, Windows paper code 1; other sizes
        // and failures are reported as A4, code 9.
        items[LOCALE_IPAPERSIZE] = U_SUCCESS(status) && height == 279 ? u"1" : u"9";
        // The American data behind "en_US_POSIX" would give inches and Letter, so the invariant
        // locale is set to metric and A4.
        if (id == LOCALE_INVARIANT) {
            items[LOCALE_IMEASURE] = u"0";
            items[LOCALE_IPAPERSIZE] = u"9";
        }
    }
    return record;
}

// ---- Names in a language ----

enum class TNameKind { Display, Language, Country };

// Asks ICU for the name of one locale in the language of another. IcuText may run the call twice,
// so it must not have side effects.
std::u16string NameOf(const std::string& locale, TNameKind kind, const std::string& inLocale) {
    return IcuText([&](UChar* b, int32_t n, UErrorCode* s) {
        switch (kind) {
            case TNameKind::Display: return uloc_getDisplayName(locale.c_str(), inLocale.c_str(), b, n, s);
            case TNameKind::Language: return uloc_getDisplayLanguage(locale.c_str(), inLocale.c_str(), b, n, s);
            case TNameKind::Country: return uloc_getDisplayCountry(locale.c_str(), inLocale.c_str(), b, n, s);
        }
        // Reached only for a value outside the enumeration; a length of 0 makes IcuText return
        // empty text.
        return int32_t(0);
    });
}

// Items whose text depends on the language of the user interface, or is a
// name; nullopt when the item is not one of them.
std::optional<std::u16string> NameItem(LCID id, LCTYPE item) {
    // Handled first, because the ICU locale behind the invariant one would be named as English of
    // the United States. Items not listed fall through to the record.
    if (id == LOCALE_INVARIANT) {
        switch (item) {
            case LOCALE_SLANGUAGE:
            case LOCALE_SENGLISHDISPLAYNAME:
            case LOCALE_SNATIVEDISPLAYNAME: return u"Invariant Language (Invariant Country)";
            case LOCALE_SENGLANGUAGE:
            case LOCALE_SNATIVELANGNAME:
            case LOCALE_SLOCALIZEDLANGUAGENAME: return u"Invariant Language";
            case LOCALE_SCOUNTRY:
            case LOCALE_SENGCOUNTRY:
            case LOCALE_SNATIVECTRYNAME: return u"Invariant Country";
            default: return std::nullopt;
        }
    }
    const std::string locale = IcuLocaleOf(id);
    const std::string base = IcuPart(locale, uloc_getBaseName);
    // Read at each call, so a change of the UI language takes effect at once. That is why these
    // names are not kept in the record.
    const LCID ui = ResolveLocale(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT));
    // Without a usable UI language the names are given in English.
    const std::string uiLocale = ui != 0 && ui != LOCALE_INVARIANT ? IcuPart(IcuLocaleOf(ui), uloc_getBaseName) : "en";
    switch (item) {
        // The display names use the full id, keywords included, so that variants such as a
        // traditional sort order can show. Language and country names use the base.
        case LOCALE_SLANGUAGE: return NameOf(locale, TNameKind::Display, uiLocale);
        case LOCALE_SLOCALIZEDLANGUAGENAME: return NameOf(base, TNameKind::Language, uiLocale);
        case LOCALE_SENGLANGUAGE: return NameOf(base, TNameKind::Language, "en");
        case LOCALE_SNATIVELANGNAME: return NameOf(base, TNameKind::Language, base);
        case LOCALE_SCOUNTRY: return NameOf(base, TNameKind::Country, uiLocale);
        case LOCALE_SENGCOUNTRY: return NameOf(base, TNameKind::Country, "en");
        case LOCALE_SNATIVECTRYNAME: return NameOf(base, TNameKind::Country, base);
        case LOCALE_SENGLISHDISPLAYNAME: return NameOf(locale, TNameKind::Display, "en");
        case LOCALE_SNATIVEDISPLAYNAME: return NameOf(locale, TNameKind::Display, base);
        default: return std::nullopt;
    }
}

bool IsNumericItem(LCTYPE item) {
    // The items for which LOCALE_RETURN_NUMBER is accepted. A new item whose text is a number has
    // to be added here as well as in BuildRecord, or asking for it as a number fails.
    static const std::set<LCTYPE> kNumeric = {LOCALE_ILANGUAGE,
                                              LOCALE_IDEFAULTLANGUAGE,
                                              LOCALE_IDEFAULTCODEPAGE,
                                              LOCALE_IDEFAULTANSICODEPAGE,
                                              LOCALE_IDEFAULTMACCODEPAGE,
                                              LOCALE_IMEASURE,
                                              LOCALE_IDIGITS,
                                              LOCALE_ILZERO,
                                              LOCALE_INEGNUMBER,
                                              LOCALE_ICURRDIGITS,
                                              LOCALE_IINTLCURRDIGITS,
                                              LOCALE_ICURRENCY,
                                              LOCALE_INEGCURR,
                                              LOCALE_IDATE,
                                              LOCALE_ILDATE,
                                              LOCALE_ITIME,
                                              LOCALE_ITIMEMARKPOSN,
                                              LOCALE_ICENTURY,
                                              LOCALE_ITLZERO,
                                              LOCALE_IDAYLZERO,
                                              LOCALE_IMONLZERO,
                                              LOCALE_ICALENDARTYPE,
                                              LOCALE_IOPTIONALCALENDAR,
                                              LOCALE_IFIRSTDAYOFWEEK,
                                              LOCALE_IFIRSTWEEKOFYEAR,
                                              LOCALE_IPAPERSIZE,
                                              LOCALE_IREADINGLAYOUT,
                                              LOCALE_INEUTRAL,
                                              LOCALE_INEGATIVEPERCENT,
                                              LOCALE_IPOSITIVEPERCENT,
                                              LOCALE_IDIGITSUBSTITUTION};
    return kNumeric.count(item) != 0;
}

bool IsMonthNameItem(LCTYPE item) {
    // Treats the full and the abbreviated names as one unbroken range of item numbers; the
    // thirteenth months lie outside it and are named one by one.
    return (item >= LOCALE_SMONTHNAME1 && item <= LOCALE_SABBREVMONTHNAME12) || item == LOCALE_SMONTHNAME13 ||
           item == LOCALE_SABBREVMONTHNAME13;
}

// The item's text, or nullopt (with the error set) when it cannot be given.
std::optional<std::u16string> ItemText(LCID locale, LCTYPE lcType, bool& number, DWORD& value) {
    constexpr LCTYPE kFlags = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER |
                              LOCALE_RETURN_GENITIVE_NAMES | LOCALE_ALLOW_NEUTRAL_NAMES;
    // What remains after the flag bits are removed has to match an item exactly, so an unknown
    // flag makes the lookup fail. LOCALE_USE_CP_ACP is dropped here because GetLocaleInfoA tests
    // it itself.
    const LCTYPE item = lcType & ~kFlags;
    number = (lcType & LOCALE_RETURN_NUMBER) != 0;
    const bool genitive = (lcType & LOCALE_RETURN_GENITIVE_NAMES) != 0;
    // Checked before the locale is resolved, so a bad flag is reported even when the locale is
    // unknown too.
    if ((number && !IsNumericItem(item)) || (genitive && !IsMonthNameItem(item))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return std::nullopt;
    }
    const LCID id = ResolveLocale(locale);
    if (id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // Names come first, since they are not stored in the record; nullopt means that the item is to
    // be looked up there.
    std::optional<std::u16string> text = NameItem(id, item);
    if (!text) {
        const TLocaleRecord& record = LocaleRecord(id);
        // The item's distance from the first month is the array index, so January is 0. A
        // thirteenth month matches neither genitive range and is read from Items.
        if (genitive && item >= LOCALE_SMONTHNAME1 && item <= LOCALE_SMONTHNAME12) {
            text = record.GenitiveMonthNames[item - LOCALE_SMONTHNAME1];
        } else if (genitive && item >= LOCALE_SABBREVMONTHNAME1 && item <= LOCALE_SABBREVMONTHNAME12) {
            text = record.AbbrevGenitiveMonthNames[item - LOCALE_SABBREVMONTHNAME1];
        } else if (const auto it = record.Items.find(item); it != record.Items.end()) {
            text = it->second;
        }
    }
    // The locale is known at this point, so the missing text means an unknown item, and the error
    // differs from that for a bad locale.
    if (!text) {
        SetLastError(ERROR_INVALID_FLAGS);
        return std::nullopt;
    }
    if (number) {
        // The language items are stored in hexadecimal: "0407" has to become 0x407 (1031), while
        // base 10 would give 407. Other numbers, such as the code page "1252", are decimal.
        const bool hex = item == LOCALE_ILANGUAGE || item == LOCALE_IDEFAULTLANGUAGE;
        const std::string digits(text->begin(), text->end());
        value = DWORD(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
    }
    return text;
}

}  // namespace

// Builds the record at the first request and returns the same one afterwards. The lock is held
// during the build, so other threads wait and a record is built once. The mutex is not recursive,
// so nothing that BuildRecord calls may come back here.
const TLocaleRecord& LocaleRecord(LCID resolved) {
    static std::mutex mutex;
    // Allocated and not freed, so the references handed out stay good even while static objects
    // are being destroyed at exit.
    static auto* records = new std::map<LCID, std::unique_ptr<TLocaleRecord>>;
    std::lock_guard lock(mutex);
    // Creates an empty slot for a new locale. If the build throws, the slot stays empty and the
    // next call tries again.
    auto& slot = (*records)[resolved];
    if (!slot) slot = BuildRecord(resolved);
    return *slot;
}

}  // namespace vlx::platform

using namespace vlx::platform;

// Lengths are in UTF-16 units and include the terminator. With LOCALE_RETURN_NUMBER the buffer
// receives a binary DWORD instead of text, and its size is counted as two units.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    if (cchData < 0 || (lpLCData == nullptr && cchData != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool number = false;
    DWORD value = 0;
    const std::optional<std::u16string> text = ItemText(Locale, LCType, number, value);
    if (!text) return 0;
    if (!number) return ReturnString(*text, lpLCData, cchData);
    constexpr int kUnits = int(sizeof(DWORD) / sizeof(WCHAR));
    // A size query is answered after ItemText has run, so an unknown item or locale fails here as
    // well.
    if (cchData == 0) return kUnits;
    if (cchData < kUnits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Copied as bytes, because a buffer of 16-bit units need not be aligned for a DWORD.
    std::memcpy(lpLCData, &value, sizeof value);
    return kUnits;
}

// Counts in bytes, so a number takes 4 here against 2 units in the wide version. Text is converted
// to the locale's ANSI code page.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
    if (cchData < 0 || (lpLCData == nullptr && cchData != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool number = false;
    DWORD value = 0;
    const std::optional<std::u16string> text = ItemText(Locale, LCType, number, value);
    if (!text) return 0;
    if (number) {
        if (cchData == 0) return int(sizeof value);
        if (cchData < int(sizeof value)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpLCData, &value, sizeof value);
        return int(sizeof value);
    }
    UINT codePage = CodePagesOfLanguage(LANGIDFROMLCID(ResolveLocale(Locale))).Ansi;
    // Languages written only in Unicode have no ANSI page (0), so they use the system's, as
    // callers who pass LOCALE_USE_CP_ACP do.
    if ((LCType & LOCALE_USE_CP_ACP) != 0 || codePage == 0) codePage = CP_ACP;
    std::u16string withEnd = *text;
    // Converted along with the text, so that n already counts the terminator; ReturnBytes does not
    // add one.
    withEnd.push_back(u'\0');
    // The first call only measures, since one character may take several bytes; the second fills a
    // buffer of that size.
    const int n = WideCharToMultiByte(codePage, 0, withEnd.c_str(), int(withEnd.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return 0;
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, withEnd.c_str(), int(withEnd.size()), bytes.data(), n, nullptr, nullptr);
    // The caller's buffer is compared with the finished size, so a short one gets the error and no
    // partial text.
    return ReturnBytes(bytes, lpLCData, cchData);
}
