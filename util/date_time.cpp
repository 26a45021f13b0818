/*
 * Converts between calendar parts and TDateTime values through a count of days from 0000-03-01,
 * which kEpochOffset shifts to the 1899-12-30 epoch. EncodeDateTime adds the time of day as a
 * fraction of a day, and subtracts it when the day count is negative, so that the fraction still
 * counts forwards from midnight. DecodeDateTime undoes this and clamps the result to the years 1
 * to 9999. IsValidDate checks a date on its own, with its own leap-year rule.
 */
#include "util/date_time.h"

#include <algorithm>
#include <cmath>

namespace corvela {
namespace {

constexpr double kMsPerDay = 86400000.0;
// Days from 0000-03-01 (proleptic Gregorian) to 1899-12-30.
constexpr int64_t kEpochOffset = 693899;
// 0001-01-01 and 9999-12-31 as day counts.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

// Days since 0000-03-01 of a civil date (Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // January and February count as months of the previous year, so a leap day falls at the end of
  // that year: 2000-02-15 gives year 1999 and a day-of-year of 337 + 14 = 351, counted from March.
  year -= month <= 2;
  // Rounds the division down for negative years, so each era always spans 400 whole years.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

TDateTime EncodeDateTime(const platform::TLocalTime& p) {
  // 1900-01-01 gives 693901 - 693899 = 2.
  const double days = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) - kEpochOffset);
  const double fraction = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond) / kMsPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap);
}

platform::TLocalTime DecodeDateTime(TDateTime value) {
  // NaN decodes as 1899-12-30 at midnight.
  if (std::isnan(value)) value = 0;
  // Bounded first, so that the conversions below stay defined.
  value = std::clamp(value, kFirstDay - 1.0, kLastDay + 1.0);
  // Round to whole milliseconds first so that 0.9999999 becomes the next day.
  const double wholeDays = std::trunc(value);
  // For -1.25, wholeDays is -1 and the fraction is 0.25, which gives 21600000 ms, or 06:00.
  int64_t ms = std::llround(std::fabs(value - wholeDays) * kMsPerDay);
  int64_t days = static_cast<int64_t>(wholeDays);
  // 0.99999999 rounds to exactly 86400000 ms, so the result becomes day 1 at 00:00:00.000.
  if (ms >= static_cast<int64_t>(kMsPerDay)) {
    ms -= static_cast<int64_t>(kMsPerDay);
    // The fraction counts forwards even before 1899-12-30, so rounding up
    // past midnight always moves to the following day.
    days += 1;
  }
  // The earlier clamp can leave the day one step past either end of the range. It becomes the
  // first millisecond of 0001-01-01 or the last millisecond of 9999-12-31.
  if (days < kFirstDay) {
    days = kFirstDay;
    ms = 0;
  } else if (days > kLastDay) {
    days = kLastDay;
    ms = static_cast<int64_t>(kMsPerDay) - 1;
  }
  platform::TLocalTime parts{};
  CivilFromDays(days + kEpochOffset, parts.Year, parts.Month, parts.Day);
  parts.Millisecond = static_cast<int>(ms % 1000);
  parts.Second = static_cast<int>(ms / 1000 % 60);
  parts.Minute = static_cast<int>(ms / 60000 % 60);
  // ms is below one day at this point, so the hour is at most 23.
  parts.Hour = static_cast<int>(ms / 3600000);
  return parts;
}

TDateTime Now() { return EncodeDateTime(platform::LocalTimeNow()); }

}  // namespace corvela
