/*
 * Tests the store of tagged records and the conversion between calendar times and day numbers.
 * Records are built byte by byte here, so the expected layout does not depend on the code under
 * test. Loading keeps the intact records before the first damaged one; setting and saving are
 * checked through the raw data and through a second object that reads the file back.
 */
#include "foundation/sys_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/unicode.h"

namespace vlx {
namespace {

// A record is a tag and a size, four bytes each with the lowest first, then the value. The claimed
// size replaces the true one to build damaged records; -1000 means none is given, which leaves -5
// free as a test value.
std::string Record(int32_t tag, std::string_view value, int64_t claimed = -1000) {
    std::string r;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(tag);
    put(claimed == -1000 ? static_cast<int32_t>(value.size()) : static_cast<int32_t>(claimed));
    r += value;
    return r;
}

std::u16string WriteFile(const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / "vlx.dat";
    std::ofstream(path, std::ios::binary) << bytes;
    return Utf8ToUtf16(path.string());
}

TEST(SysData, DamagedTailIsDropped) {
    struct Case {
        std::string bytes;
        int32_t keptSize;
    };
    const std::string good = Record(6, "/home/a");
    // The good record takes 8 + 7 = 15 bytes. After it come a size larger than the bytes left, a
    // header cut short and a negative size. Adding the header to 0x7FFFFFFF would overflow an
    // int32_t.
    const Case cases[] = {
            {good + Record(7, std::string(10, 'x'), 100), static_cast<int32_t>(good.size())},
            {good + "\x07\x00\x00", static_cast<int32_t>(good.size())},
            {good + Record(7, "", -5), static_cast<int32_t>(good.size())},
            {Record(7, "", 0x7FFFFFFF), 0},
            {"", 0},
    };
    for (const auto& c : cases) {
        TSysData data;
        data.Load(WriteFile(c.bytes));
        EXPECT_EQ(data.Size, c.keptSize);
    }
    TSysData missing;
    missing.Load(u"/nonexistent/vlx.dat");
    EXPECT_EQ(missing.Size, 0);
    EXPECT_EQ(missing.UiZoom(), 100);
}

TEST(SysData, SetValueInPlaceOrMovedToTheEnd) {
    TSysData data;
    data.SetValue(kSysDataHomeFolder, "/home/a");
    data.SetValue(kSysDataUiZoom, "125");
    const std::string before(reinterpret_cast<char*>(data.Data), static_cast<size_t>(data.Size));
    data.SetValue(kSysDataHomeFolder, "/home/b");  // same length: stays first
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.Data), 8 + 7), Record(6, "/home/b"));
    data.SetValue(kSysDataHomeFolder, "/home/longer");  // moves to the end
    // The longer value does not fit the old place, so that record is taken out and the zoom
    // record, tag 8, becomes the first.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.Data), 8 + 3), Record(8, "125"));
    EXPECT_EQ(data.GetValue(kSysDataHomeFolder), "/home/longer");
    EXPECT_EQ(data.UiZoom(), 125);
    data.SetValue(kSysDataUiZoom, "175");
    // 175 is stored, but UiZoom does not accept it and gives the default of 100.
    EXPECT_EQ(data.UiZoom(), 100);
    EXPECT_EQ(data.GetValue(3), "");
}

TEST(SysData, SaveStampsTheTimeAndRoundTrips) {
    TSysData data;
    data.FileName = WriteFile("");
    data.SetValue(kSysDataHomeFolder, "/home/x");
    const TDateTime before = Now();
    data.Save();
    TSysData again;
    again.Load(data.FileName);
    EXPECT_EQ(again.GetValue(kSysDataHomeFolder), "/home/x");
    // A day is 1.0, so 1.0 / 86400 allows the stamp to lie up to one second early.
    EXPECT_GE(again.SaveTime(), before - 1.0 / 86400);
    EXPECT_LT(again.SaveTime() - before, 1.0);
}

TEST(DateTime, KnownDates) {
    SYSTEMTIME t{};
    t.wYear = 1899;
    t.wMonth = 12;
    t.wDay = 30;
    EXPECT_EQ(SystemTimeToDateTime(t), 0.0);
    // The third field is the weekday, left at 0; the conversion back works it out as 6. 36526 days
    // after day zero, 30 December 1899, is 1 January 2000, and the half is noon.
    t = SYSTEMTIME{2000, 1, 0, 1, 12, 0, 0, 0};
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(t), 36526.5);
    const SYSTEMTIME back = DateTimeToSystemTime(36526.5);
    EXPECT_EQ(back.wYear, 2000);
    EXPECT_EQ(back.wMonth, 1);
    EXPECT_EQ(back.wDay, 1);
    EXPECT_EQ(back.wHour, 12);
    EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
}

}  // namespace
}  // namespace vlx
