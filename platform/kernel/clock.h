#pragma once
// Ticks and times. FILETIME counts 100-nanosecond intervals since
// 1 January 1601 UTC; SYSTEMTIME is a broken-down date and time.

#include <cstdint>

#include "platform/types.h"

// Milliseconds since the system started: 32 bits wrap after 49.7 days; the
// 64-bit count never goes backwards.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetSystemTimeAsFileTime(LPFILETIME fileTime);
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME systemTime);

// FALSE with ERROR_INVALID_PARAMETER for a file time at or beyond 2^63 or a
// system time outside the calendar (month 1..12, the day within the month,
// year 1601..30827, hour < 24, minute and second < 60, milliseconds < 1000).
// wDayOfWeek is ignored on input and computed on output.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

// Converts with the offset from UTC that applies at that moment in the local
// time zone (daylight saving time of the date itself, not of today).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);

// The DOS date (bits 9-15 years since 1980, 5-8 month, 0-4 day) and time
// (bits 11-15 hours, 5-10 minutes, 0-4 seconds / 2) of a file time. Fails
// with ERROR_INVALID_PARAMETER outside 1980..2107.
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime);
BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime);

// Suspends the calling thread; 0 gives up the rest of its time slice and
// INFINITE never returns.
void Sleep(DWORD milliseconds);

namespace vlx::platform {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;

inline int64_t FileTimeValue(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}
inline FILETIME MakeFileTime(int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}
// A POSIX time (seconds and nanoseconds since 1970) as a file time; times
// before 1601 give 0.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// A file time as POSIX seconds and nanoseconds (nanoseconds 0..999999999).
void UnixFromFileTime(const FILETIME& fileTime, int64_t& seconds, int64_t& nanoseconds);

}  // namespace vlx::platform
