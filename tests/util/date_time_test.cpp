#include "util/date_time.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace corvela {
namespace {

using platform::TLocalTime;

constexpr double kMsPerDay = 86400000.0;

std::string Show(const TLocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second, t.Millisecond);
  return buffer;
}

struct TDateCase {
  TLocalTime Parts;
  TDateTime Value;
};

// Before 1899-12-30 the whole part counts back and the fraction forwards.
const std::vector<TDateCase>& DateTable() {
  static const std::vector<TDateCase> table = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 30, 6, 0, 0, 0}, 0.25},
      {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
      {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
      {{1899, 12, 29, 23, 59, 59, 999}, -1.0 - 86399999 / kMsPerDay},
      {{1800, 1, 1, 18, 0, 0, 0}, -36522.75},
      // 1900 is no leap year, 2000 is.
      {{1900, 2, 28, 0, 0, 0, 0}, 60.0},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0},
      {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
      {{2000, 2, 29, 0, 0, 0, 0}, 36585.0},
      {{2000, 3, 1, 0, 0, 0, 0}, 36586.0},
      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
      {{2024, 2, 29, 13, 45, 30, 123}, 45351.0 + 49530123 / kMsPerDay},
      {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
      {{9999, 12, 31, 23, 59, 59, 999}, 2958465.0 + 86399999 / kMsPerDay},
  };
  return table;
}

TEST(DateTime, EncodesDayCountsFrom18991230) {
  for (const auto& c : DateTable()) {
    SCOPED_TRACE(Show(c.Parts));
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.Parts), c.Value);
  }
}

TEST(DateTime, DecodesDayCountsFrom18991230) {
  for (const auto& c : DateTable()) {
    SCOPED_TRACE(Show(c.Parts));
    EXPECT_EQ(Show(DecodeDateTime(c.Value)), Show(c.Parts));
  }
}

TEST(DateTime, EveryMillisecondOfADayRoundTrips) {
  // A stride through one day before and one after 1899-12-30, so that the
  // backwards-counting days get the same scrutiny.
  for (int year : {1850, 2021}) {
    for (int ms = 0; ms < 86400000; ms += 86399) {
      const TLocalTime parts{year, 7, 14, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
      const TLocalTime back = DecodeDateTime(EncodeDateTime(parts));
      if (Show(back) != Show(parts)) {
        ADD_FAILURE() << Show(parts) << " came back as " << Show(back);
        break;
      }
    }
  }
}

TEST(DateTime, DecodeRoundsToWholeMilliseconds) {
  struct TCase {
    const char* Name;
    TDateTime Value;
    const char* Expected;
  };
  const std::vector<TCase> cases = {
      {"a third of a day", 1.0 / 3.0, "1899-12-30 08:00:00.000"},
      {"a tenth of a day", 36526.1, "2000-01-01 02:24:00.000"},
      {"0.4 ms before midnight", 36525 + (kMsPerDay - 0.4) / kMsPerDay, "2000-01-01 00:00:00.000"},
      {"0.6 ms before midnight", 36525 + (kMsPerDay - 0.6) / kMsPerDay, "1999-12-31 23:59:59.999"},
      {"first day, a hair before midnight", 0.9999999999, "1899-12-31 00:00:00.000"},
      {"year end to next year", 36525.99999999999, "2000-01-01 00:00:00.000"},
      // Rounding up past midnight goes to the following day even where the
      // whole part counts backwards.
      {"negative, a hair before midnight", -1.9999999999, "1899-12-30 00:00:00.000"},
      {"negative, whole part zero", -0.9999999999, "1899-12-31 00:00:00.000"},
      {"negative, a hair after midnight", -2.0000000001, "1899-12-28 00:00:00.000"},
      {"negative half, whole part zero", -0.5, "1899-12-30 12:00:00.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Show(DecodeDateTime(c.Value)), c.Expected);
  }
}

// Local time computed independently of the code under test, from a fixed
// UTC offset and the Unix epoch (day 25569).
TDateTime ExpectedLocal(std::chrono::system_clock::time_point when, double offsetHours) {
  const double ms = std::chrono::duration<double, std::milli>(when.time_since_epoch()).count();
  return 25569.0 + (ms + offsetHours * 3600000.0) / kMsPerDay;
}

TEST(DateTime, NowIsTheLocalTimeOfTheZoneInForce) {
  struct TZone {
    const char* Tz;
    double OffsetHours;
  };
  // Fixed-offset POSIX zones need no zone database; the sign is inverted.
  for (const TZone zone : {TZone{"UTC0", 0.0}, TZone{"XST-5:30", 5.5}, TZone{"YST10", -10.0}}) {
    SCOPED_TRACE(zone.Tz);
    {
      test::TScopedEnv tz("TZ", zone.Tz);
      ::tzset();
      const auto before = std::chrono::system_clock::now();
      const TDateTime now = Now();
      const auto after = std::chrono::system_clock::now();
      // Now() keeps whole milliseconds, so it may trail `before` by one.
      const double slack = 2.0 / kMsPerDay;
      EXPECT_GE(now, ExpectedLocal(before, zone.OffsetHours) - slack);
      EXPECT_LE(now, ExpectedLocal(after, zone.OffsetHours) + slack);
    }
    ::tzset();
  }
}

}  // namespace
}  // namespace corvela
