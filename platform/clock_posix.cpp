/*
 * Converts Unix time to local calendar fields using the C library's time-zone rules, and reads the
 * decimal separator from the user's locale environment without changing the process locale.
 * LocalTimeNow reads the real-time clock and goes through the same conversion.
 */
#include <langinfo.h>
#include <locale.h>
#include <sys/time.h>
#include <time.h>

#include "platform/clock.h"

namespace corvela::platform {

TLocalTime LocalTimeFromUnix(int64_t seconds, int32_t nanoseconds) {
  const time_t whole = static_cast<time_t>(seconds);
  tm parts{};
  ::localtime_r(&whole, &parts);
  // tm_year counts from 1900 and tm_mon from 0. Milliseconds are truncated, so 999999999 ns gives
  // 999.
  return TLocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min,         parts.tm_sec,      nanoseconds / 1000000};
}

TLocalTime LocalTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return LocalTimeFromUnix(now.tv_sec, static_cast<int32_t>(now.tv_nsec));
}

char16_t UserDecimalSeparator() {
  // The program itself runs in the "C" locale; the user's settings come
  // from the environment (LC_ALL, LC_NUMERIC, LANG).
  locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  // If the user's locale cannot be created, the result is '.'.
  if (user == static_cast<locale_t>(0)) return u'.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
  // Only the separator's first byte is taken, widened to one UTF-16 unit.
  const char16_t separator = radix && radix[0] > 0 ? static_cast<char16_t>(radix[0]) : u'.';
  ::freelocale(user);
  return separator;
}

}  // namespace corvela::platform
