/*
 * Checks the conversions between FILETIME, a 64-bit count of 100-nanosecond steps since 1601, and
 * calendar, local and DOS times, and then the running clocks. Most conversions are made in both
 * directions and compared as 64-bit values, so a loss either way shows. The local time test
 * changes the time zone of the whole process and restores it at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"

namespace {

FILETIME FromValue(int64_t v) { return vlx::platform::MakeFileTime(v); }

TEST(Clock, FileTimeAndSystemTime) {
    struct TCase {
        int64_t Value;
        WORD Year, Month, Day, DayOfWeek, Hour, Minute, Second, Ms;
    };
    // Milliseconds times 10000 give FILETIME steps. The rows cover the first representable moment,
    // the Unix epoch, a leap day and the last millisecond of a year. Weekdays count from Sunday as
    // 0, so the Monday that opens 1601 is 1.
    const TCase cases[] = {
            {0, 1601, 1, 1, 1, 0, 0, 0, 0},
            {vlx::platform::kUnixEpochInFileTime, 1970, 1, 1, 4, 0, 0, 0, 0},
            {vlx::platform::kUnixEpochInFileTime + 1709210096789LL * 10000, 2024, 2, 29, 4, 12, 34, 56, 789},
            {vlx::platform::kUnixEpochInFileTime + 4102444799999LL * 10000, 2099, 12, 31, 4, 23, 59, 59, 999},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Year);
        SYSTEMTIME st;
        const FILETIME ft = FromValue(c.Value);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.Year);
        EXPECT_EQ(st.wMonth, c.Month);
        EXPECT_EQ(st.wDay, c.Day);
        EXPECT_EQ(st.wDayOfWeek, c.DayOfWeek);
        EXPECT_EQ(st.wHour, c.Hour);
        EXPECT_EQ(st.wMinute, c.Minute);
        EXPECT_EQ(st.wSecond, c.Second);
        EXPECT_EQ(st.wMilliseconds, c.Ms);
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(vlx::platform::FileTimeValue(back), c.Value);
    }
}

TEST(Clock, InvalidTimesAreRefused) {
    SYSTEMTIME st{};
    FILETIME ft;
    // The time fields stay zero, which is valid, so only the date can cause the refusal: 29
    // February in a common year, months 13 and 0, 31 April, and the day before 1601 begins.
    for (auto [y, m, d] : {std::tuple{2023, 2, 29}, {2024, 13, 1}, {2024, 4, 31}, {1600, 12, 31}, {2024, 0, 1}}) {
        st.wYear = static_cast<WORD>(y);
        st.wMonth = static_cast<WORD>(m);
        st.wDay = static_cast<WORD>(d);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The high half has its top bit set, so the value is 2^63, one more than a signed 64-bit count
    // can hold.
    const FILETIME tooLarge{0, 0x80000000};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(Clock, LocalTimeUsesTheOffsetOfTheDate) {
    const char* old = getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards old
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    // POSIX offsets count westward, so CET-1 is one hour ahead of UTC. Summer time runs from the
    // last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SYSTEMTIME winter{2024, 1, 0, 15, 12, 0, 0, 0}, summer{2024, 7, 0, 15, 12, 0, 0, 0};
    FILETIME utc, local;
    for (auto [st, hours] : {std::pair{winter, 1}, std::pair{summer, 2}}) {
        ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // One hour is 36000000000 steps. January must give one and July two, whatever the date of
        // the test run.
        EXPECT_EQ(vlx::platform::FileTimeValue(local) - vlx::platform::FileTimeValue(utc), hours * 36000000000LL);
        FILETIME back;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(vlx::platform::FileTimeValue(back), vlx::platform::FileTimeValue(utc));
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Clock, DosDateTime) {
    SYSTEMTIME st{2010, 6, 0, 30, 17, 45, 31, 0};
    FILETIME ft, back;
    WORD date = 0, time = 0;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    // The year since 1980 sits above bit 9, the month above bit 5 and the day below: 15360 + 192 +
    // 30 = 15582. Seconds are stored halved, so 31 becomes 15 and comes back as 30.
    EXPECT_EQ(date, ((2010 - 1980) << 9) | (6 << 5) | 30);
    EXPECT_EQ(time, (17 << 11) | (45 << 5) | 15);
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    EXPECT_EQ(vlx::platform::FileTimeValue(ft) - vlx::platform::FileTimeValue(back), 10000000);  // 2-second steps
    const FILETIME early = FromValue(0);
    EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &time));
}

TEST(Clock, TicksAndSystemTime) {
    const ULONGLONG before = GetTickCount64();
    Sleep(20);
    const ULONGLONG after = GetTickCount64();
    EXPECT_GE(after - before, 20u);

    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t seconds = 0, nanoseconds = 0;
    vlx::platform::UnixFromFileTime(now, seconds, nanoseconds);
    // The two clocks are read one after the other and may straddle a second, hence the tolerance.
    EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(std::time(nullptr))), 2);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2024);
}

}  // namespace
