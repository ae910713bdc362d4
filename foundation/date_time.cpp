#include "foundation/date_time.h"

#include <cmath>

#include "platform/kernel/clock.h"

namespace vlx {

namespace {

// Days from 1 January 1970 back to 30 December 1899.
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

TDateTime SystemTimeToDateTime(const SYSTEMTIME& t) {
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kUnixEpochDays;
    const double fraction = (t.wHour * 3600000.0 + t.wMinute * 60000.0 + t.wSecond * 1000.0 + t.wMilliseconds) / 86400000.0;
    return static_cast<double>(days) + fraction;
}

SYSTEMTIME DateTimeToSystemTime(TDateTime value) {
    SYSTEMTIME t{};
    if (!std::isfinite(value)) return t;
    const double dayPart = std::floor(value);
    int64_t ms = static_cast<int64_t>(std::llround((value - dayPart) * 86400000.0));
    int64_t days = static_cast<int64_t>(dayPart);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kUnixEpochDays, y, m, d);
    if (y < 1 || y > 9999) return SYSTEMTIME{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wDayOfWeek = static_cast<WORD>(((days - kUnixEpochDays) % 7 + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    t.wHour = static_cast<WORD>(ms / 3600000);
    t.wMinute = static_cast<WORD>(ms / 60000 % 60);
    t.wSecond = static_cast<WORD>(ms / 1000 % 60);
    t.wMilliseconds = static_cast<WORD>(ms % 1000);
    return t;
}

TDateTime Now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return SystemTimeToDateTime(t);
}

}  // namespace vlx
