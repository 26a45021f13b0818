/*
 * Checks conversion between date-time values and the text in configuration files. Writing gives
 * the date alone when the value is exactly midnight and otherwise the date with the time to the
 * second, dropping milliseconds. Reading takes the written forms plus looser ones with blanks,
 * unpadded numbers, missing seconds or a fraction, and gives nothing for anything else. Further
 * tests check that written text reads back to the same second and that the quick reader of plain
 * forms agrees with the general one.
 */
#include "configfiles/config_date_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/unicode.h"

namespace corvela {
namespace {

// Texts are compared as UTF-8 so that gtest can print them when a check fails.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// The parts go through EncodeDateTime; milliseconds and the time default to zero.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, ms});
}

TEST(ConfigDateText, MidnightIsTheDateAloneAndMillisecondsAreDropped) {
  const struct {
    TDateTime Value;
    const char* Text;
  } cases[] = {
      {At(2021, 3, 4), "2021-03-04"},
      {At(2021, 3, 4, 5, 6, 7), "2021-03-04 05:06:07"},
      {At(2021, 3, 4, 5, 6, 7, 890), "2021-03-04 05:06:07"},
      // Not midnight, even though only milliseconds say so.
      {At(2021, 3, 4, 0, 0, 0, 1), "2021-03-04 00:00:00"},
      {At(2021, 3, 4, 23, 59, 59, 999), "2021-03-04 23:59:59"},
      {0, "1899-12-30"},
      {At(1850, 6, 7, 12, 0, 0), "1850-06-07 12:00:00"},
      {At(9, 1, 2), "0009-01-02"},
  };
  // The cases include the zero value, a day before it and a year below 1000, which is padded to
  // four digits.
  for (const auto& c : cases) EXPECT_EQ(U8(ConfigDateToText(c.Value)), c.Text);
}

TEST(ConfigDateText, ReadsTheWrittenFormsAndRefusesEverythingElse) {
  const struct {
    const char16_t* Text;
    std::optional<TDateTime> Value;
  } cases[] = {
      {u"2021-03-04", At(2021, 3, 4)},
      {u"2021-03-04 05:06:07", At(2021, 3, 4, 5, 6, 7)},
      {u"  2021-3-4   05:06:07\t", At(2021, 3, 4, 5, 6, 7)},
      {u"2021-03-04 05:06", At(2021, 3, 4, 5, 6)},
      {u"2021-03-04 05:06:07.250", At(2021, 3, 4, 5, 6, 7, 250)},
      {u"2024-02-29", At(2024, 2, 29)},
      {u"1850-06-07 12:00:00", At(1850, 6, 7, 12)},
      // Either part unreadable makes the whole value unreadable.
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"05:06:07", std::nullopt},
      {u"2021", std::nullopt},
      {u"2021-03-04T05:06:07", std::nullopt},
      {u"2021-03-04 T05:06:07", std::nullopt},
      {u"2021-03-04 05", std::nullopt},
      {u"2021-03-04 noon", std::nullopt},
      {u"2021-03-04 24:00:00", std::nullopt},
      {u"2021-03-04 05:60:00", std::nullopt},
      {u"2021-03-04 05:06:07 x", std::nullopt},
      {u"2023-02-29", std::nullopt},
      {u"2021-13-01", std::nullopt},
      {u"0-01-01", std::nullopt},
      {u"-2021-03-04", std::nullopt},
      {u"2021-03-04 -05:06:07", std::nullopt},
      {u"99999999999999999999-01-01", std::nullopt},
      {u"\u0662\u0660\u0662\u0661-03-04", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    const std::optional<TDateTime> value = ConfigTextToDate(c.Text);
    // ASSERT stops the case before the optional values are dereferenced when only one of them is
    // present.
    ASSERT_EQ(value.has_value(), c.Value.has_value());
    if (value) {
      // Values are compared both through their written text and numerically with a small
      // tolerance, since they are floating point.
      EXPECT_EQ(U8(ConfigDateToText(*value)), U8(ConfigDateToText(*c.Value)));
      EXPECT_NEAR(*value, *c.Value, 1e-9);
    }
  }
}

TEST(ConfigDateText, WrittenTextReadsBackToTheSecond) {
  // The middle value carries 890 ms, which writing drops, so the round trip is checked through the
  // text and not by value.
  for (const TDateTime value : {At(2021, 3, 4), At(2021, 3, 4, 5, 6, 7, 890), At(1850, 6, 7, 12, 1, 2)}) {
    const std::optional<TDateTime> read = ConfigTextToDate(ConfigDateToText(value));
    ASSERT_TRUE(read);
    EXPECT_EQ(U8(ConfigDateToText(*read)), U8(ConfigDateToText(value)));
  }
}

// The written forms have a quick reader of their own; blanks around a text
// send it through the general one, which must agree on every value.
TEST(ConfigDateText, WrittenFormsReadAsTheGeneralReaderReadsThem) {
  // Both valid and invalid forms are listed, so the two readers must agree on refusals as well as
  // on values.
  for (const std::u16string_view text :
       {u"2024-05-06", u"2024-05-06 07:08:09", u"0001-01-01", u"9999-12-31 23:59:59", u"2024-02-29", u"2023-02-29",
        u"2024-13-01", u"2024-00-10", u"0000-01-01", u"2024-05-06 24:00:00", u"2024-05-06 23:60:00",
        u"2024-05-06 23:59:60", u"2024-05-06T07:08:09", u"2024/05/06", u"2024-5-06 7:08:09", u"20x4-05-06",
        u"1899-12-30 00:00:00", u"1850-06-07 12:01:02"}) {
    SCOPED_TRACE(U8(text));
    const std::optional<TDateTime> quick = ConfigTextToDate(text);
    std::u16string padded(1, u' ');
    // A blank on each side pushes the same text through the general reader.
    padded.append(text).push_back(u' ');
    const std::optional<TDateTime> general = ConfigTextToDate(padded);
    ASSERT_EQ(quick.has_value(), general.has_value());
    if (quick) {
      // Exact equality is required here: the two readers must give the same number.
      EXPECT_EQ(*quick, *general);
    }
  }
}

}  // namespace
}  // namespace corvela
