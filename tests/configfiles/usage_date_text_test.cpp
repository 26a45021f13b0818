/*
 * Checks usage dates in both directions: writing always gives a four-digit year and three-digit
 * milliseconds, and reading takes the date, time and millisecond parts separately. Spaces around
 * the parts and numbers without padding are allowed, and any part that is malformed or out of
 * range gives no value.
 */
#include "configfiles/usage_date_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "util/unicode.h"

namespace corvela {
namespace {

// Builds a moment from its parts; any part left out is zero, so the date alone means midnight.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, millisecond});
}

TEST(UsageDateText, WritesDateTimeAndMilliseconds) {
  EXPECT_EQ(WideToUtf8(UsageDateToText(At(2024, 5, 1, 10, 20, 30, 123))), "2024-05-01T10:20:30.123");
  // Year 987 is padded to 0987.
  EXPECT_EQ(WideToUtf8(UsageDateToText(At(987, 1, 2))), "0987-01-02T00:00:00.000");
}

TEST(UsageDateText, ReadsEachPartOnItsOwnAndRejectsAnyBadNumber) {
  struct TCase {
    const char16_t* Text;
    std::optional<TDateTime> Value;
  };
  // Time alone falls on 1899-12-30, and empty text gives 0.0 rather than no value. A time needs
  // its seconds, and a "." needs one to three digits. A space in place of the T is rejected, even
  // though spaces around each part are accepted.
  const TCase cases[] = {
      {u"2024-05-01T10:20:30.123", At(2024, 5, 1, 10, 20, 30, 123)},
      {u"2024-05-01T10:20:30", At(2024, 5, 1, 10, 20, 30)},
      {u"2024-05-01", At(2024, 5, 1)},
      {u"2024-05-01T", At(2024, 5, 1)},
      {u"2024-5-1T1:2:3.4", At(2024, 5, 1, 1, 2, 3, 4)},
      {u" 2024 - 05 - 01 T 10 : 20 : 30 . 5 ", At(2024, 5, 1, 10, 20, 30, 5)},
      {u"10:20:30", At(1899, 12, 30, 10, 20, 30)},
      {u"T10:20:30", At(1899, 12, 30, 10, 20, 30)},
      {u"2024-02-29", At(2024, 2, 29)},
      {u"", 0.0},
      {u"10:20", std::nullopt},
      {u"2024-05-01T10:20", std::nullopt},
      {u"2024-05-01T10:20:30:40", std::nullopt},
      {u"2023-02-29", std::nullopt},
      {u"2024-13-01", std::nullopt},
      {u"2024-05", std::nullopt},
      {u"2024-05-01-02", std::nullopt},
      {u"10000-01-01", std::nullopt},
      {u"0-01-01", std::nullopt},
      {u"-2024-05-01", std::nullopt},
      {u"2024-05-01T24:00:00", std::nullopt},
      {u"2024-05-01T10:60:00", std::nullopt},
      {u"2024-05-01T10:20:30.1000", std::nullopt},
      {u"2024-05-01T10:20:30.", std::nullopt},
      {u"2024-05-01T10:x:30", std::nullopt},
      {u"99999999999-01-01", std::nullopt},
      {u"2024-05-01 10:20:30", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Text));
    // The comparison is between optionals, so a value against nullopt is a mismatch.
    EXPECT_EQ(UsageTextToDate(c.Text), c.Value);
  }
}

}  // namespace
}  // namespace corvela
