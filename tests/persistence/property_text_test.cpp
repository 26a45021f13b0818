/*
 * Tests the text forms used to store property values: floating-point numbers, date-times and 32-
 * and 64-bit whole numbers, each written by one function and read back by its counterpart. Floats
 * are written with at most fifteen significant digits and always with a point, whatever the C
 * numeric locale says. Date-times are written as a date, a time or both, and are clamped to the
 * years 1 to 9999. Each test walks a table of cases under SCOPED_TRACE, so a failure names its
 * case. The CommaLocale fixture changes LC_NUMERIC for the whole process and sets it back to "C"
 * in TearDown.
 */
#include "persistence/property_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Converts the UTF-16 results to narrow strings, so EXPECT_EQ can compare them with plain literals
// and print them when they differ.
std::string U8(std::u16string_view text) { return WideToNative(text); }

// The defaulted time fields make At(y, m, d) midnight of that day, which DateTimeToText writes as
// a date only.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, ms});
}

// ---- Floating point ----

struct TFloatCase {
  double Value;
  const char* Text;
};

// Each row is both an expected output and, in the next test, a round-trip input. Plain notation
// holds up to fifteen integer digits (1e14 and 123456789012345), while 1e15 switches to exponent
// form. 1234567890123456 has sixteen digits, so it is rounded to fifteen and written as
// 1.23456789012346E15. Fifteen digits also hide binary error: 0.1 + 0.2 is written as 0.3. Small
// values stay plain down to 0.00001, and 0.000001 already gets an exponent.
const std::vector<TFloatCase> kFloatCases = {
    {0.1, "0.1"},
    {1e20, "1E20"},
    {1.5e-7, "1.5E-7"},
    {123.456, "123.456"},
    {-123.456, "-123.456"},
    {-0.5, "-0.5"},
    {100, "100"},
    {1e14, "100000000000000"},
    {123456789012345, "123456789012345"},
    {1e15, "1E15"},
    {1234567890123456, "1.23456789012346E15"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {999999999999999.9, "1E15"},  // rounding to 15 digits carries into the exponent
    {0.00001, "0.00001"},
    {0.000015, "0.000015"},
    {0.000001, "1E-6"},
    {-1.2345e-8, "-1.2345E-8"},
    {1.7976931348623157e308, "1.79769313486232E308"},
    {5e-324, "4.94065645841247E-324"},
};

TEST(FloatToText, ShortestFormWithUpToFifteenDigits) {
  for (const auto& c : kFloatCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(U8(FloatToText(c.Value)), c.Text);
  }
}

TEST(FloatToText, WrittenFormsReadBack) {
  for (const auto& c : kFloatCases) {
    SCOPED_TRACE(c.Text);
    if (c.Value == 1.7976931348623157e308) continue;  // rounded beyond the largest double
    // The written text is compared rather than the number, because fifteen digits cannot hold
    // every double: 1.0 / 3 reads back as 0.333333333333333, not as the original value, yet it
    // writes the same text again.
    const auto back = TextToFloat(FloatToText(c.Value));
    ASSERT_TRUE(back);
    EXPECT_EQ(U8(FloatToText(*back)), c.Text);
  }
  EXPECT_EQ(TextToFloat(u"0.1"), 0.1);
  EXPECT_EQ(TextToFloat(u"-1.5E-7"), -1.5e-7);
}

// The whole string must be a number. An optional sign, a point decimal and an exponent are
// accepted. A comma, trailing characters, a hex prefix, a doubled sign, a digit from another
// script and the empty string all give nullopt.
TEST(TextToFloat, AcceptsNumbersOnly) {
  const struct {
    const char16_t* Text;
    std::optional<double> Value;
  } cases[] = {
      {u"1.5", 1.5},   {u"-2", -2.0},  {u"+3", 3.0},      {u"1e-3", 1e-3},       {u"1E20", 1e20},
      {u"", {}},       {u"abc", {}},   {u"1,5", {}},      {u"1.5x", {}},         {u"1.5.2", {}},
      {u"0x10", {}},   {u"--1", {}},   {u"\u0661", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(TextToFloat(c.Text), c.Value);
  }
}

// Switches the numeric locale to one with a decimal comma, built into a
// private folder; skips when the system cannot build it.
class CommaLocale : public ::testing::Test {
 protected:
  // Looks for localedef, builds de_DE into the fixture's own folder and points LOCPATH at it. Only
  // then does it select the locale for LC_NUMERIC, because setlocale looks the name up under
  // LOCPATH. Each missing tool or failed step skips the test rather than failing it.
  void SetUp() override {
    std::string localedef;
    for (const char* candidate : {"/usr/bin/localedef", "/usr/sbin/localedef", "/bin/localedef"})
      if (std::filesystem::exists(candidate)) localedef = candidate;
    if (localedef.empty()) GTEST_SKIP() << "no localedef";
    const auto made =
        test::RunProcess({localedef, "-i", "de_DE", "-f", "UTF-8", (FDir.Path() / "de_DE.UTF-8").string()}, {}, "", 120);
    if (made.ExitCode != 0) GTEST_SKIP() << "localedef cannot build de_DE: " << made.Err;
    FEnv.emplace("LOCPATH", FDir.Path().string());
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 cannot be selected";
    // The probe proves that the C library itself now formats 1.5 as "1,5", so the test below
    // really runs under a comma locale.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  // Setting LC_NUMERIC back to "C" keeps the comma locale from reaching other tests in the same
  // process.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

  test::TTempDir FDir;
  // Stays empty when SetUp skips before the locale is built; once set, it holds the LOCPATH
  // setting for the fixture's lifetime.
  std::optional<test::TScopedEnv> FEnv;
};

// Both directions ignore the locale: writing still uses a point, and reading refuses the comma
// that the locale would use.
TEST_F(CommaLocale, FloatTextUsesAPointWhateverTheLocale) {
  EXPECT_EQ(U8(FloatToText(1.5)), "1.5");
  EXPECT_EQ(U8(FloatToText(-1.5e-7)), "-1.5E-7");
  EXPECT_EQ(U8(FloatToText(123.456)), "123.456");
  EXPECT_EQ(TextToFloat(u"1.5"), 1.5);
  EXPECT_EQ(TextToFloat(u"1,5"), std::nullopt);
}

// ---- Date and time ----

struct TDateTimeCase {
  const char* Label;
  TDateTime Value;
  const char* Text;
};

// The whole part of a TDateTime counts days from 1899-12-30 and the fraction is the time of day,
// so 0.25 is 06:00 and 1.0 is 1899-12-31. A zero day part is written as a time only, and a zero
// time part as a date only. For -1.25 the day is 1899-12-29 and the absolute fraction 0.25 gives
// 06:00. Rounding to whole milliseconds comes before the form is chosen, so 2.0 - 1e-10 becomes
// exactly 2.0 and is written as a date only.
TEST(DateTimeToText, DateTimeDateOnlyOrTimeOnly) {
  const std::vector<TDateTimeCase> cases = {
      {"date and time", At(2021, 3, 4, 5, 6, 7, 89), "2021-03-04T05:06:07.089"},
      {"date only", At(2021, 3, 4), "2021-03-04"},
      {"time only", 0.25, "06:00:00.000"},
      {"one millisecond", 1 / 86400000.0, "00:00:00.001"},
      {"noon of day zero", 0.5, "12:00:00.000"},
      {"day after day zero", 1.0, "1899-12-31"},
      {"first year", At(1, 1, 1), "0001-01-01"},
      {"last moment", At(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999"},
      {"before day zero", -1.25, "1899-12-29T06:00:00.000"},
      {"leap day", At(2000, 2, 29, 23, 0, 0, 0), "2000-02-29T23:00:00.000"},
      {"rounds up to the next day", 2.0 - 1e-10, "1900-01-01"},
      {"rounds up from day zero", 1.0 - 1e-10, "1899-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(U8(DateTimeToText(c.Value)), c.Text);
  }
}

// The reader takes the years 1 to 9999 only, as the product's date type
// does; anything beyond is written as the nearest moment it can name, so
// that the file stays loadable and the value moves least.
TEST(DateTimeToText, ValuesBeyondTheYears1To9999AreWrittenAsTheNearestReadableMoment) {
  // Back is what reading the written text gives, so every clamped value must still load. A time on
  // year 0 becomes the first midnight, not that time on 0001-01-01. Not-a-number is written as
  // midnight of day zero, which reads back as 0.0.
  const TDateTime first = At(1, 1, 1);
  const TDateTime last = At(9999, 12, 31, 23, 59, 59, 999);
  const struct {
    const char* Label;
    TDateTime Value;
    const char* Text;
    TDateTime Back;
  } cases[] = {
      {"year 0", At(0, 12, 31, 6, 0, 0, 0), "0001-01-01", first},
      {"negative year", At(-5, 3, 1), "0001-01-01", first},
      {"year 10000", At(10000, 1, 1, 12, 0, 0, 0), "9999-12-31T23:59:59.999", last},
      {"rounds up beyond the last day", last + 0.4 / 86400000.0, "9999-12-31T23:59:59.999", last},
      {"far future", 1e300, "9999-12-31T23:59:59.999", last},
      {"far past", -1e300, "0001-01-01", first},
      {"infinity", std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59.999", last},
      {"minus infinity", -std::numeric_limits<double>::infinity(), "0001-01-01", first},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "00:00:00.000", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::u16string text = DateTimeToText(c.Value);
    EXPECT_EQ(U8(text), c.Text);
    EXPECT_EQ(TextToDateTime(text), c.Back);
  }
}

TEST(TextToDateTime, ReadsTheWrittenFormsBack) {
  // Covers all three written forms and both ends of the range; each must read back to the exact
  // same double.
  for (TDateTime value : {At(2021, 3, 4, 5, 6, 7, 89), At(2021, 3, 4), 0.25, -1.25, At(9999, 12, 31, 23, 59, 59, 999),
                          At(1, 1, 1, 0, 0, 0, 1)}) {
    const std::u16string text = DateTimeToText(value);
    SCOPED_TRACE(U8(text));
    EXPECT_EQ(TextToDateTime(text), value);
  }
}

// The reader accepts an unpadded month, day and hour, a missing seconds field and one to three
// fraction digits, read as a fraction of a second: ".5" is 500 ms and ".08" is 80 ms. A time
// without a date lands on day zero, 1899-12-30.
TEST(TextToDateTime, AcceptsShortFieldsAndFractions) {
  const std::vector<TDateTimeCase> cases = {
      {"unpadded date", At(2021, 3, 4), "2021-3-4"},
      {"hours and minutes", At(1899, 12, 30, 5, 6), "5:06"},
      {"tenths", At(1899, 12, 30, 5, 6, 7, 500), "05:06:07.5"},
      {"hundredths", At(1899, 12, 30, 5, 6, 7, 80), "05:06:07.08"},
      {"date with short time", At(2021, 3, 4, 5, 6), "2021-03-04T05:06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(TextToDateTime(NativeToWide(c.Text)), c.Value);
  }
}

// Impossible dates are refused: February 29 in 2021 and in 1900, month 13, month 0, April 31 and
// year 0. Missing or extra fields are refused too, as are hour 24, minute or second 60, four
// fraction digits or a point with none, a space instead of T, a lone T, signs and digits from
// another script.
TEST(TextToDateTime, RefusesImpossibleOrMalformedTexts) {
  for (const char16_t* text : {
           u"", u"abc", u"2021-02-29", u"1900-02-29", u"2021-13-01", u"2021-00-10", u"2021-04-31", u"0000-01-01",
           u"2021-03", u"2021-03-04-05", u"24:00:00", u"12:60:00", u"12:00:60", u"12", u"12:00:00.1234",
           u"12:00:00.", u"1:2:3:4", u"2021-03-04T", u"T05:06:07", u"2021-03-04 05:06:07", u"-1:00:00",
           u"+1:00:00", u"1:-5", u"12:00:00.-1", u"\u0661\u0662:00",
       }) {
    SCOPED_TRACE(U8(text));
    EXPECT_EQ(TextToDateTime(text), std::nullopt);
  }
}

// ---- Whole numbers ----

TEST(TextToInt32, DecimalAndHexadecimalWithinRange) {
  // A decimal value must fit the signed range, so 4294967295 is refused. A hex value with "$" or
  // "0x" is read as 32 bits of two's complement: $FFFFFFFF is -1 and $80000000 is INT32_MIN, while
  // nine hex digits are refused. A minus may come before "$" to negate the value. A leading space
  // is accepted, but a trailing one is not.
  const struct {
    const char16_t* Text;
    std::optional<int32_t> Value;
  } cases[] = {
      {u"0", 0},
      {u"123", 123},
      {u"-123", -123},
      {u"+7", 7},
      {u" 12", 12},
      {u"2147483647", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", {}},
      {u"-2147483649", {}},
      {u"4294967295", {}},
      {u"$1F", 31},
      {u"$7FFFFFFF", INT32_MAX},
      {u"$FFFFFFFF", -1},
      {u"$80000000", INT32_MIN},
      {u"$100000000", {}},
      {u"0x1A", 26},
      {u"0X1a", 26},
      {u"-$10", -16},
      {u"$", {}},
      {u"0x", {}},
      {u"0x-1", {}},
      {u"", {}},
      {u"12 ", {}},
      {u"1e3", {}},
      {u"1.0", {}},
      {u"--1", {}},
      {u"\u0661", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(TextToInt32(c.Text), c.Value);
  }
}

// The same rules apply at 64 bits: 4294967296 is accepted, sixteen F digits read as -1, and a
// seventeenth hex digit makes the text refused.
TEST(TextToInt64, FullSixtyFourBitRange) {
  const struct {
    const char16_t* Text;
    std::optional<int64_t> Value;
  } cases[] = {
      {u"0", 0},
      {u"-42", -42},
      {u"9223372036854775807", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"9223372036854775808", {}},
      {u"-9223372036854775809", {}},
      {u"4294967296", 4294967296},
      {u"$FFFFFFFFFFFFFFFF", -1},
      {u"0x10", 16},
      {u"$10000000000000000", {}},
      {u"", {}},
      {u"1.5", {}},
      {u"12a", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(TextToInt64(c.Text), c.Value);
  }
}

}  // namespace
}  // namespace corvela
