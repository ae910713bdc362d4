// GetDateFormatW and GetTimeFormatW: dates and times written with Windows
// pictures.

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/locale/locale_internal.h"
#include "platform/locale/locale_record.h"
#include "platform/locale/localeinfo.h"

namespace vlx::platform {

namespace {

// A field uses Letter and Count, a literal just Text. Neighbouring literal characters share one
// token, which lets GetTimeFormatW drop a whole separator as a unit.
struct TToken {
    bool Field = false;
    char16_t Letter = 0;
    size_t Count = 0;
    std::u16string Text;  // of a literal
};

// Splits a picture into fields (runs of one of the letters) and literals
// (quoted text, with '' as an apostrophe, and every other character).
std::vector<TToken> Tokenize(std::u16string_view picture, std::u16string_view letters) {
    // As an example, "d 'de' MMMM" becomes the field d with count 1, the literal " de " and the
    // field M with count 4: the quoted text joins the spaces around it.
    std::vector<TToken> tokens;
    // The returned reference is good until the next token is added, so callers append to it at
    // once and do not keep it.
    auto literal = [&]() -> std::u16string& {
        if (tokens.empty() || tokens.back().Field) tokens.push_back(TToken{});
        return tokens.back().Text;
    };
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == '\'') {
            ++i;
            // Two quotes in a row outside quoted text stand for one apostrophe and open nothing.
            if (i < picture.size() && picture[i] == '\'') {
                literal().push_back('\'');
                ++i;
                continue;
            }
            // A quote that is not closed runs to the end of the picture and is no error.
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        literal().push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal().push_back(picture[i++]);
            }
            continue;
        }
        // The match is exact in case: M is a date field, while m is plain text in a date picture.
        if (letters.find(c) != std::u16string_view::npos) {
            TToken field;
            field.Field = true;
            field.Letter = c;
            while (i < picture.size() && picture[i] == c) {
                ++field.Count;
                ++i;
            }
            tokens.push_back(field);
            continue;
        }
        literal().push_back(c);
        ++i;
    }
    return tokens;
}

// Pads with zeros on the left but does not shorten: 7 with two digits gives 07, and 2024 with one
// digit stays 2024.
std::u16string Digits(int value, size_t minDigits) {
    std::string text = std::to_string(value);
    if (text.size() < minDigits) text.insert(0, minDigits - text.size(), '0');
    return std::u16string(text.begin(), text.end());
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table directly, so it must be 1 to 12; GetDateFormatW tests the month
// before it calls this.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// 0 Sunday .. 6 Saturday.
int DayOfWeek(int y, int m, int d) {
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. 1 March 2024 gives 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 is 5, a
    // Friday.
    if (m < 3) --y;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

SYSTEMTIME Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    SYSTEMTIME st{};
    st.wYear = WORD(local.tm_year + 1900);
    st.wMonth = WORD(local.tm_mon + 1);
    st.wDayOfWeek = WORD(local.tm_wday);
    st.wDay = WORD(local.tm_mday);
    st.wHour = WORD(local.tm_hour);
    st.wMinute = WORD(local.tm_min);
    // The C library may report second 60 for a leap second, which GetTimeFormatW would refuse as
    // out of range.
    st.wSecond = WORD(std::min(local.tm_sec, 59));
    return st;
}

// An item the locale record lacks gives an empty picture, and so an empty text rather than an
// error.
std::u16string Picture(LCID locale, LCTYPE item) {
    const auto& items = LocaleRecord(locale).Items;
    const auto it = items.find(item);
    return it != items.end() ? it->second : std::u16string();
}

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate) {
    constexpr DWORD kPictureFlags = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH | DATE_MONTHDAY;
    constexpr DWORD kAllFlags = kPictureFlags | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING |
                                DATE_AUTOLAYOUT | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
    const DWORD picture = dwFlags & kPictureFlags;
    // picture & (picture - 1) clears the lowest set bit, so what remains is non-zero if more than
    // one picture flag was given. A picture flag together with an explicit format is refused as
    // well.
    if ((dwFlags & ~kAllFlags) != 0 || (picture & (picture - 1)) != 0 || (lpFormat != nullptr && picture != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LCID id = ResolveLocale(Locale);
    // A null buffer is accepted with a size of 0 alone.
    if (id == 0 || cchDate < 0 || (lpDateStr == nullptr && cchDate != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const SYSTEMTIME date = lpDate != nullptr ? *lpDate : Now();
    const int year = date.wYear, month = date.wMonth, day = date.wDay;
    // The order matters: the month's range is settled before DaysInMonth uses it as an index. 29
    // February passes in 2024 and fails in 2023.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string format;
    if (lpFormat != nullptr) {
        format = lpFormat;
    } else {
        // The short date is the default when no picture flag is set.
        LCTYPE item = LOCALE_SSHORTDATE;
        if (picture == DATE_LONGDATE) item = LOCALE_SLONGDATE;
        if (picture == DATE_YEARMONTH) item = LOCALE_SYEARMONTH;
        if (picture == DATE_MONTHDAY) item = LOCALE_SMONTHDAY;
        format = Picture(id, item);
    }

    const TLocaleRecord& record = LocaleRecord(id);
    const std::vector<TToken> tokens = Tokenize(format, u"dMyg");
    bool withDay = false;  // month names are genitive next to a day number
    // This takes a pass of its own because the day may follow the month, as in "MMMM d". A weekday
    // name, ddd or longer, does not count as a day number.
    for (const TToken& t : tokens)
        if (t.Field && t.Letter == 'd' && t.Count <= 2) withDay = true;
    // Worked out from the date; the caller's wDayOfWeek is not read, so a wrong value there does
    // no harm.
    const int weekday = DayOfWeek(year, month, day);
    std::u16string out;
    for (const TToken& t : tokens) {
        if (!t.Field) {
            out += t.Text;
            continue;
        }
        switch (t.Letter) {
            case 'd':
                if (t.Count <= 2)
                    out += Digits(day, t.Count);
                else
                    out += t.Count == 3 ? record.AbbrevDayNames[weekday] : record.DayNames[weekday];
                break;
            case 'M':
                if (t.Count <= 2)
                    out += Digits(month, t.Count);
                else if (t.Count == 3)
                    out += withDay ? record.AbbrevGenitiveMonthNames[month - 1] : record.AbbrevMonthNames[month - 1];
                else
                    out += withDay ? record.GenitiveMonthNames[month - 1] : record.MonthNames[month - 1];
                break;
            case 'y':
                // For 2005, y gives 5 and yy gives 05; three or more letters give the full 2005.
                if (t.Count <= 2)
                    out += Digits(year % 100, t.Count);
                else
                    out += Digits(year, 1);
                break;
            case 'g': out += record.Era; break;
        }
    }
    return ReturnString(out, lpDateStr, cchDate);
}

int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime) {
    constexpr DWORD kAllFlags = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                                LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
    if ((dwFlags & ~kAllFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LCID id = ResolveLocale(Locale);
    if (id == 0 || cchTime < 0 || (lpTimeStr == nullptr && cchTime != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const SYSTEMTIME time = lpTime != nullptr ? *lpTime : Now();
    // The date part of the structure is not checked, so a caller may fill in the time alone.
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string format = lpFormat != nullptr ? std::u16string(lpFormat) : Picture(id, LOCALE_STIMEFORMAT);
    std::vector<TToken> tokens = Tokenize(format, u"hHmst");

    // Fields left out take the separator before them along (the one after
    // them when they come first).
    auto dropped = [&](const TToken& t) {
        if (!t.Field) return false;
        if ((dwFlags & TIME_NOMINUTESORSECONDS) && (t.Letter == 'm' || t.Letter == 's')) return true;
        if ((dwFlags & TIME_NOSECONDS) && t.Letter == 's') return true;
        // A 24-hour time needs no AM/PM mark, so forcing that format drops the mark too.
        if ((dwFlags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) && t.Letter == 't') return true;
        return false;
    };
    std::vector<TToken> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!dropped(tokens[i])) {
            kept.push_back(tokens[i]);
            continue;
        }
        // With TIME_NOSECONDS, "h:mm:ss tt" loses ss and the colon before it and leaves "h:mm tt".
        // In "tt h:mm" without its marker nothing has been kept yet, so the space after tt is
        // skipped and "h:mm" remains.
        if (!kept.empty() && !kept.back().Field)
            kept.pop_back();
        else if (i + 1 < tokens.size() && !tokens[i + 1].Field)
            ++i;
    }

    const TLocaleRecord& record = LocaleRecord(id);
    const std::u16string& mark = time.wHour < 12 ? record.Am : record.Pm;
    std::u16string out;
    for (const TToken& t : kept) {
        if (!t.Field) {
            out += t.Text;
            continue;
        }
        // Longer runs of a letter are treated as two, so hhh prints like hh.
        const size_t width = std::min<size_t>(t.Count, 2);
        switch (t.Letter) {
            case 'h':
                if (dwFlags & TIME_FORCE24HOURFORMAT) {
                    out += Digits(time.wHour, width);
                } else {
                    // Hours 0 and 12 both show as 12, and 13 shows as 1.
                    const int hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
                    out += Digits(hour12, width);
                }
                break;
            // H is a 24-hour field whatever the flags say; TIME_FORCE24HOURFORMAT matters for h.
            case 'H': out += Digits(time.wHour, width); break;
            case 'm': out += Digits(time.wMinute, width); break;
            case 's': out += Digits(time.wSecond, width); break;
            // A single t gives the first unit of the mark, such as A for AM. A locale with an
            // empty mark yields nothing, since substr(0, 1) of an empty string is empty.
            case 't': out += t.Count == 1 ? mark.substr(0, 1) : mark; break;
        }
    }
    return ReturnString(out, lpTimeStr, cchTime);
}
