// Date-time values: days since 1899-12-30 as a double, local time. Before
// that day the whole part counts backwards while the fraction still counts
// forwards from midnight (-1.25 is 1899-12-29 06:00).
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace corvela {

using TDateTime = double;

TDateTime EncodeDateTime(const platform::TLocalTime& parts);
// Only the years 1 to 9999 are decoded, the range the product's files and
// its date type know: a value before or after it decodes as its first or
// last millisecond, and NaN as day zero.
platform::TLocalTime DecodeDateTime(TDateTime value);

// A day of the calendar within the years 1 to 9999.
bool IsValidDate(int year, int month, int day);

TDateTime Now();

}  // namespace corvela
