/*
 * Writes usage dates as fixed-width text and reads them back, leniently. Number reads one trimmed
 * field and Numbers splits a field list into them. UsageTextToDate picks the date and time parts,
 * checks each range and fills a day-zero midnight for any missing part.
 */
#include "configfiles/usage_date_text.h"

#include <charconv>
#include <vector>

#include "util/format.h"
#include "util/strings.h"

namespace corvela {
namespace {

// The trimmed text as a decimal number without sign.
std::optional<int> Number(std::u16string_view text) {
  const auto ascii = AsciiBytes(Trim(text));
  // std::from_chars for int accepts a leading '-', so signs are refused here to keep fields
  // unsigned.
  if (!ascii || ascii->empty() || ascii->front() == '-' || ascii->front() == '+') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), value);
  // Trailing characters or a value too large for int both fail, so "12a" and "99999999999" give
  // nothing.
  if (error != std::errc() || end != ascii->data() + ascii->size()) return std::nullopt;
  return value;
}

// The numbers of `text` between `separator`s; nothing unless there are exactly `count`.
std::optional<std::vector<int>> Numbers(std::u16string_view text, char16_t separator, size_t count) {
  std::vector<int> numbers;
  for (;;) {
    const size_t end = text.find(separator);
    const auto number = Number(text.substr(0, end));
    // An empty piece fails in Number, so "1--3" and a trailing separator are refused. A piece
    // beyond `count`, as the fourth in "1-2-3-4", fails before it is stored.
    if (!number || numbers.size() == count) return std::nullopt;
    numbers.push_back(*number);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

}  // namespace

std::u16string UsageDateToText(TDateTime value) {
  const platform::TLocalTime t = DecodeDateTime(value);
  return Format(u"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d",
                {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Millisecond});
}

std::optional<TDateTime> UsageTextToDate(std::u16string_view text) {
  std::u16string_view date;
  std::u16string_view time = text;
  if (const size_t t = text.find(u'T'); t != std::u16string_view::npos) {
    date = text.substr(0, t);
    time = text.substr(t + 1);
  } else if (text.find(u'-') != std::u16string_view::npos) {
    date = text;
    time = {};
  }
  // Day zero at midnight, used for whichever part is absent.
  platform::TLocalTime parts{1899, 12, 30, 0, 0, 0, 0};
  if (!Trim(date).empty()) {
    const auto ymd = Numbers(date, u'-', 3);
    if (!ymd || !IsValidDate((*ymd)[0], (*ymd)[1], (*ymd)[2])) return std::nullopt;
    parts.Year = (*ymd)[0];
    parts.Month = (*ymd)[1];
    parts.Day = (*ymd)[2];
  }
  if (!Trim(time).empty()) {
    const size_t dot = time.find(u'.');
    if (dot != std::u16string_view::npos) {
      // The digits are taken as a count, not a fraction: ".5" reads as 5 ms and ".500" as 500 ms.
      const auto ms = Number(time.substr(dot + 1));
      if (!ms || *ms > 999) return std::nullopt;
      parts.Millisecond = *ms;
      time = time.substr(0, dot);
    }
    // Seconds are required: "7:05" has only two fields and fails.
    const auto hms = Numbers(time, u':', 3);
    if (!hms || (*hms)[0] > 23 || (*hms)[1] > 59 || (*hms)[2] > 59) return std::nullopt;
    parts.Hour = (*hms)[0];
    parts.Minute = (*hms)[1];
    parts.Second = (*hms)[2];
  }
  return EncodeDateTime(parts);
}

}  // namespace corvela
