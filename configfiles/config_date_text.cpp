#include "configfiles/config_date_text.h"

#include "persistence/property_text.h"
#include "util/format.h"
#include "util/strings.h"

namespace corvela {
namespace {

bool Holds(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

}  // namespace

std::u16string ConfigDateToText(TDateTime value) {
  const platform::TLocalTime t = DecodeDateTime(value);
  std::u16string text = Format(u"%.4d-%.2d-%.2d", {t.Year, t.Month, t.Day});
  if (t.Hour != 0 || t.Minute != 0 || t.Second != 0 || t.Millisecond != 0)
    text += Format(u" %.2d:%.2d:%.2d", {t.Hour, t.Minute, t.Second});
  return text;
}

std::optional<TDateTime> ConfigTextToDate(std::u16string_view text) {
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
