/*
 * Converts between Win32 file times, broken-down calendar dates, POSIX times and packed DOS dates,
 * and supplies the tick counters and Sleep on top of POSIX clocks. A signed 64-bit count of
 * 100-nanosecond ticks since 1601 is the common form: clock readings are turned into it first, and
 * calendar fields are derived from it through a day number whose years begin in March. Local time
 * is the same count shifted by the zone's offset, so the calendar code never deals with zones. DOS
 * dates go through SYSTEMTIME and rely on its range checks. No state is kept between calls.
 */
#include "platform/kernel/clock.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/errors.h"

namespace vlx::platform {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 0000-03-01 (the proleptic Gregorian calendar's internal epoch
// below) to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584694;

// Days since 0000-03-01 of a civil date; months 1..12.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the previous year, so a leap day falls at
    // the end of a year and cannot shift later months. For 1601-01-01, y becomes 1600, era 4 and
    // yoe 0; doy is (153 * 10 + 2) / 5 = 306, and 4 * 146097 + 306 = 584694, which is kDaysTo1601.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe);
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day: doe 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be known to be 1..12, as it indexes the table.
unsigned DaysInMonth(int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The local time zone's offset from UTC, in seconds, at a POSIX time.
int64_t LocalOffsetAt(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    // localtime_r fails when the year does not fit in tm; such times are treated as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    // Seconds outside the file-time range give 0 or the largest time.
    constexpr int64_t kMinSeconds = -kUnixEpochInFileTime / kTicksPerSecond;
    // One second is held back so that adding the nanoseconds cannot overflow.
    constexpr int64_t kMaxSeconds = (INT64_MAX - kUnixEpochInFileTime) / kTicksPerSecond - 1;
    if (seconds < kMinSeconds) return FILETIME{};
    if (seconds > kMaxSeconds) return MakeFileTime(INT64_MAX);
    const int64_t value = kUnixEpochInFileTime + seconds * kTicksPerSecond + nanoseconds / 100;
    return MakeFileTime(value < 0 ? 0 : value);
}

void UnixFromFileTime(const FILETIME& fileTime, int64_t& seconds, int64_t& nanoseconds) {
    // Values at or beyond 2^63 read as negative; they are not valid times
    // and are clamped to 1601.
    int64_t value = FileTimeValue(fileTime);
    if (value < 0) value = 0;
    const int64_t rel = value - kUnixEpochInFileTime;
    seconds = rel / kTicksPerSecond;
    int64_t rest = rel % kTicksPerSecond;
    // Division truncates toward zero, so times before 1970 leave a negative remainder and a second
    // is borrowed. One tick before 1970 gives rel -1, then seconds -1 and nanoseconds 999999900.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    nanoseconds = rest * 100;
}

}  // namespace vlx::platform

using namespace vlx::platform;

// Keeps the low 32 bits, so an unsigned difference of two readings stays right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() {
    timespec ts{};
    // The monotonic clock is unaffected when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    if (!fileTime) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *fileTime = FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

void GetSystemTime(LPSYSTEMTIME systemTime) {
    if (!systemTime) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime) {
    if (!systemTime) return;
    FILETIME now, local;
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, systemTime);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime) return FailWith(ERROR_INVALID_PARAMETER);
    const int64_t value = FileTimeValue(*fileTime);
    if (value < 0) return FailWith(ERROR_INVALID_PARAMETER);
    const int64_t days = value / kTicksPerDay;
    const int64_t inDay = value % kTicksPerDay;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days + kDaysTo1601, y, m, d);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    // There are 10000 ticks in a millisecond; the finer part is dropped, so a round trip through
    // SYSTEMTIME can lose it.
    const int64_t ms = inDay / 10000;
    st.wHour = static_cast<WORD>(ms / 3600000);
    st.wMinute = static_cast<WORD>(ms / 60000 % 60);
    st.wSecond = static_cast<WORD>(ms / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(ms % 1000);
    *systemTime = st;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (!systemTime || !fileTime) return FailWith(ERROR_INVALID_PARAMETER);
    const SYSTEMTIME& st = *systemTime;
    // The month test must come before DaysInMonth, because short-circuiting is what keeps the
    // table index in range.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return FailWith(ERROR_INVALID_PARAMETER);
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDaysTo1601;
    const int64_t ms = ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * 1000LL + st.wMilliseconds;
    *fileTime = MakeFileTime(days * kTicksPerDay + ms * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) return FailWith(ERROR_INVALID_PARAMETER);
    int64_t seconds = 0, nanoseconds = 0;
    UnixFromFileTime(*fileTime, seconds, nanoseconds);
    const int64_t value = FileTimeValue(*fileTime) + LocalOffsetAt(seconds) * kTicksPerSecond;
    if (value < 0) return FailWith(ERROR_INVALID_PARAMETER);
    *localFileTime = MakeFileTime(value);
    return TRUE;
}

// With a zone at -5 hours that moves to -4 at 07:00 UTC, local 04:00 that day first finds -5,
// which points to 09:00 UTC; the offset there is -4, so the result is 08:00 UTC.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) return FailWith(ERROR_INVALID_PARAMETER);
    int64_t seconds = 0, nanoseconds = 0;
    UnixFromFileTime(*localFileTime, seconds, nanoseconds);
    // The offset that applies at the UTC moment this local time names: guess
    // with the offset at the local value read as UTC, then correct once.
    const int64_t offset = LocalOffsetAt(seconds - LocalOffsetAt(seconds));
    const int64_t value = FileTimeValue(*localFileTime) - offset * kTicksPerSecond;
    if (value < 0) return FailWith(ERROR_INVALID_PARAMETER);
    *fileTime = MakeFileTime(value);
    return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime) {
    SYSTEMTIME st;
    if (!fatDate || !fatTime || !FileTimeToSystemTime(fileTime, &st)) return FailWith(ERROR_INVALID_PARAMETER);
    // The year has seven bits, hence 1980..2107. 2024-05-17 packs as 44 << 9 | 5 << 5 | 17 =
    // 0x58B1. Seconds are halved, so 31 is stored as 15 and reads back as 30.
    if (st.wYear < 1980 || st.wYear > 2107) return FailWith(ERROR_INVALID_PARAMETER);
    *fatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
    *fatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
    return TRUE;
}

BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime) {
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(1980 + (fatDate >> 9));
    st.wMonth = static_cast<WORD>((fatDate >> 5) & 0x0F);
    st.wDay = static_cast<WORD>(fatDate & 0x1F);
    st.wHour = static_cast<WORD>(fatTime >> 11);
    st.wMinute = static_cast<WORD>((fatTime >> 5) & 0x3F);
    st.wSecond = static_cast<WORD>((fatTime & 0x1F) * 2);
    // The bit fields can hold impossible values, such as month 0 or 15, hour 31 or second 62; the
    // range check in this call rejects them.
    return SystemTimeToFileTime(&st, fileTime);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // pause returns after a handled signal, so it has to be repeated.
        for (;;) pause();
    }
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep writes the time remaining into left, so the loop resumes the wait
    // instead of starting it again.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}
