#pragma once

#include <string_view>

#include "foundation/date_time.h"

namespace vlx {

// A date of the XML Schema form the office packages use (2020-01-02,
// 2020-01-02T03:04:05[.fraction], then Z, an offset or nothing for local
// time) as local time; false when it does not parse or is out of range.
bool XmlDateTimeToLocal(std::u16string_view text, TDateTime& value);

}  // namespace vlx
