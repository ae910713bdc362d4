#pragma once
// The conventions of one locale, gathered from ICU once and kept for the
// program's run (read-only afterwards, so any thread may use them).

#include <map>
#include <string>

#include "platform/locale/localeinfo.h"

namespace vlx::platform {

struct TLocaleRecord {
    // Text of every item that does not depend on the UI language, by LCTYPE.
    std::map<LCTYPE, std::u16string> Items;
    // Names for dates; days are indexed from Sunday (0).
    std::u16string DayNames[7];
    std::u16string AbbrevDayNames[7];
    std::u16string MonthNames[12];          // on their own ("January")
    std::u16string GenitiveMonthNames[12];  // in a date with a day
    std::u16string AbbrevMonthNames[12];
    std::u16string AbbrevGenitiveMonthNames[12];
    std::u16string Am;
    std::u16string Pm;
    std::u16string Era;  // of the current era ("AD")
};

// The record of a resolved locale; never null for a locale that
// ResolveLocale accepted.
const TLocaleRecord& LocaleRecord(LCID resolved);

}  // namespace vlx::platform
