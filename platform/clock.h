// Local wall-clock time and the user's number format.
#pragma once

#include <cstdint>

namespace corvela::platform {

struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

TLocalTime LocalTimeNow();
TLocalTime LocalTimeFromUnix(int64_t seconds, int32_t nanoseconds);

// Decimal separator of the user's locale settings.
char16_t UserDecimalSeparator();

}  // namespace corvela::platform
