#include "foundation/date_time.h"

#include <cmath>

#include "platform/kernel/clock.h"

namespace vlx {

namespace {

// 100-nanosecond file-time units in a day, and the file time of
// 30 December 1899, the origin of date-times.
constexpr double kFileTimeUnitsPerDay = 864000000000.0;
constexpr int64_t kDateTimeOriginInFileTime = 109205LL * 864000000000LL;

}  // namespace

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
    FILETIME ft{};
    if (!SystemTimeToFileTime(&time, &ft)) return 0;
    return static_cast<double>(platform::FileTimeValue(ft) - kDateTimeOriginInFileTime) / kFileTimeUnitsPerDay;
}

SYSTEMTIME DateTimeToSystemTime(TDateTime value) {
    SYSTEMTIME t{};
    // Dates before 1601 or after 9999 have no file time.
    if (!std::isfinite(value) || value < -109205.0 || value > 2958466.0) return t;
    const auto units = static_cast<int64_t>(std::llround(value * 86400000.0)) * 10000 + kDateTimeOriginInFileTime;
    const FILETIME ft = platform::MakeFileTime(units);
    if (!FileTimeToSystemTime(&ft, &t)) return SYSTEMTIME{};
    return t;
}

TDateTime Now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return SystemTimeToDateTime(t);
}

}  // namespace vlx
