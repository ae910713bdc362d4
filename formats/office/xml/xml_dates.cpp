/*
 * Turns XML date text into local time in one left-to-right pass. Two lambdas share a cursor over
 * the text, the fields are range-checked once the text is used up, and a value with a zone goes
 * through FILETIME arithmetic to UTC and then local time. The output is written only on success.
 */
#include "formats/office/xml/xml_dates.h"

#include "platform/kernel/clock.h"

namespace vlx {

bool XmlDateTimeToLocal(std::u16string_view text, TDateTime& value) {
    // yyyy-mm-dd[Thh:mm[:ss[.fraction]]][Z|+hh:mm|-hh:mm]
    size_t at = 0;
    // Takes exactly the given count of digits; on failure neither the cursor nor out changes.
    auto number = [&](size_t digits, int32_t& out) {
        if (at + digits > text.size()) return false;
        int32_t v = 0;
        for (size_t i = 0; i < digits; ++i) {
            const char16_t c = text[at + i];
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c - u'0');
        }
        at += digits;
        out = v;
        return true;
    };
    auto expect = [&](char16_t c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(4, year) || !expect(u'-') || !number(2, month) || !expect(u'-') || !number(2, day)) return false;
    if (expect(u'T')) {
        if (!number(2, hour) || !expect(u':') || !number(2, minute)) return false;
        if (expect(u':') && !number(2, second)) return false;
        // The fraction's digits are passed over, so 05.999 gives second 5 without rounding.
        if (expect(u'.'))
            while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    }
    int32_t offset = 0;  // minutes east of UTC
    bool zoned = false;
    // A bare date may carry a zone too; its time is then midnight in that zone.
    if (expect(u'Z')) {
        zoned = true;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        const int32_t sign = text[at++] == u'-' ? -1 : 1;
        int32_t h = 0, m = 0;
        if (!number(2, h) || !expect(u':') || !number(2, m) || h > 23 || m > 59) return false;
        offset = sign * (h * 60 + m);
        zoned = true;
    }
    // Characters left after the zone fail the parse here.
    if (at != text.size() || year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    if (zoned) {
        FILETIME utc{};
        if (!SystemTimeToFileTime(&time, &utc)) return false;
        // To UTC by the offset, then to local time.
        uint64_t ticks = uint64_t(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
        // FILETIME counts 100 ns units: +02:00 is 120 minutes, or 72,000,000,000 units, so 12:00
        // becomes 10:00 UTC.
        const int64_t shift = int64_t(offset) * 60 * 10000000;
        // FILETIME starts at 1601-01-01 UTC, so 1601-01-01T00:00:00+01:00 would wrap below zero.
        if (shift > 0 && ticks < uint64_t(shift)) return false;
        ticks = uint64_t(int64_t(ticks) - shift);
        utc.dwLowDateTime = DWORD(ticks & 0xFFFFFFFF);
        utc.dwHighDateTime = DWORD(ticks >> 32);
        FILETIME local{};
        if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return false;
    }
    value = SystemTimeToDateTime(time);
    return true;
}

}  // namespace vlx
