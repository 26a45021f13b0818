#include "configfiles/config_date_text.h"

#include "persistence/property_text.h"
#include "util/format.h"
#include "util/strings.h"

namespace corvela {
namespace {

bool Holds(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// The number of the `count` digits at `at`; -1 when one is no digit.
int Digits(std::u16string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

// The forms this program writes, read without the general reader's
// allocations: listings hold two dates per file. Nothing for anything else,
// also for impossible values, which the general reader judges.
std::optional<TDateTime> WrittenFormToDate(std::u16string_view text) {
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  if (text[4] != u'-' || text[7] != u'-') return std::nullopt;
  platform::TLocalTime t{Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), 0, 0, 0, 0};
  if (text.size() == 19) {
    if (text[10] != u' ' || text[13] != u':' || text[16] != u':') return std::nullopt;
    t.Hour = Digits(text, 11, 2);
    t.Minute = Digits(text, 14, 2);
    t.Second = Digits(text, 17, 2);
  }
  if (t.Year < 1 || !IsValidDate(t.Year, t.Month, t.Day) || t.Hour < 0 || t.Hour > 23 || t.Minute < 0 ||
      t.Minute > 59 || t.Second < 0 || t.Second > 59)
    return std::nullopt;
  return EncodeDateTime(t);
}

}  // namespace

std::u16string ConfigDateToText(TDateTime value) {
  const platform::TLocalTime t = DecodeDateTime(value);
  std::u16string text = Format(u"%.4d-%.2d-%.2d", {t.Year, t.Month, t.Day});
  if (t.Hour != 0 || t.Minute != 0 || t.Second != 0 || t.Millisecond != 0)
    text += Format(u" %.2d:%.2d:%.2d", {t.Hour, t.Minute, t.Second});
  return text;
}

std::optional<TDateTime> ConfigTextToDate(std::u16string_view text) {
  if (const std::optional<TDateTime> written = WrittenFormToDate(text)) return written;
  const std::u16string trimmed = Trim(text);
  const size_t blank = trimmed.find(u' ');
  const std::u16string_view date = std::u16string_view(trimmed).substr(0, blank);
  // The property reader would take a text without "-" for a time, and one
  // with a time in it for date and time; neither is a date part here.
  if (!Holds(date, u'-') || Holds(date, u':')) return std::nullopt;
  if (blank == std::u16string::npos) return TextToDateTime(date);
  const std::u16string time = Trim(std::u16string_view(trimmed).substr(blank + 1));
  if (!Holds(time, u':') || Holds(time, u'-') || Holds(time, u'T')) return std::nullopt;
  return TextToDateTime(std::u16string(date) + u"T" + time);
}

}  // namespace corvela
