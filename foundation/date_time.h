#pragma once
// Date-times as the program stores them: a double counting days since
// 30 December 1899, the fraction being the time of day.

#include "platform/types.h"

namespace vlx {

using TDateTime = double;

// The current local date and time.
TDateTime Now();
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
SYSTEMTIME DateTimeToSystemTime(TDateTime value);

}  // namespace vlx
