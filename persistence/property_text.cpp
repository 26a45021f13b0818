/*
 * Converts property values to and from the text used in persisted XML: floats with up to 15
 * significant digits, date and time text, and 32- or 64-bit integers in decimal or "$"/"0x"
 * hexadecimal. Every parser first takes an ASCII byte view through AsciiBytes and reads numbers
 * with std::from_chars, so the user's locale never affects the result. Non-ASCII text, leftover
 * characters or an out-of-range value yield nothing. Both integer parsers share ParseWhole, which
 * strips leading blanks, a sign and a hex prefix, then reads the rest as an unsigned magnitude.
 */
#include "persistence/property_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "util/format.h"
#include "util/strings.h"

namespace corvela {
namespace {

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Digits only: signs are the caller's business, so a date or time field
// never takes a minus sign.
template <class T>
std::optional<T> WholeNumber(std::string_view digits, int base) {
  // std::from_chars accepts a leading minus for a signed T, so it is refused here before that can
  // happen.
  if (digits.starts_with('-')) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // The end check refuses trailing characters, so "12a" fails. Empty digits also fail.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

// Splits a leading sign off `text`.
bool TakeSign(std::string_view& text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    const bool negative = text[0] == '-';
    text.remove_prefix(1);
    return negative;
  }
  return false;
}

std::optional<std::string_view> HexDigits(std::string_view text) {
  // The sign is taken off before this check, so "-$10" reads as negative with magnitude 16.
  if (text.starts_with('$')) return text.substr(1);
  if (text.starts_with("0x") || text.starts_with("0X")) return text.substr(2);
  return std::nullopt;
}

// A whole number: blanks, a sign, then decimal digits or "$" / "0x" and
// hexadecimal digits.
struct TWholeNumber {
  bool Negative;
  bool Hex;
  uint64_t Magnitude;
};

std::optional<TWholeNumber> ParseWhole(std::u16string_view text) {
  const auto ascii = AsciiBytes(text);
  if (!ascii) return std::nullopt;
  std::string_view digits = *ascii;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  const bool negative = TakeSign(digits);
  const auto hex = HexDigits(digits);
  const auto magnitude = WholeNumber<uint64_t>(hex ? *hex : digits, hex ? 16 : 10);
  if (!magnitude) return std::nullopt;
  return TWholeNumber{negative, hex.has_value(), *magnitude};
}

}  // namespace

std::u16string FloatToText(double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  if (value == 0) return u"0";
  char buffer[64];
  // One digit before the point and 14 after: 1234.5 gives "1.23450000000000e+03".
  std::snprintf(buffer, sizeof buffer, "%.14e", value);  // 15 significant digits
  std::string text = buffer;
  const size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  std::string mantissa = text.substr(0, e);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  // The point is removed and trailing zeros trimmed: "1.23450000000000" becomes "12345", with
  // exponent 3.
  std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Fixed point for exponents -5 to 14. With exponent 3 and digits "12345", the point goes after
  // four digits: "1234.5". With 0.00015 (exponent -4, digits "15") the result is "0." + "000" +
  // "15".
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out.append("0.").append(-exponent - 1, '0').append(digits);
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
      out.append(digits).append(exponent + 1 - digits.size(), '0');
    } else {
      out.append(digits, 0, exponent + 1).append(".").append(digits, exponent + 1);
    }
  } else {
    // Scientific form: 1.5e-7 gives "1.5E-7" and 1e20 gives "1E20".
    out.append(digits, 0, 1);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    out.append("E").append(std::to_string(exponent));
  }
  return Widen(out);
}

std::optional<double> TextToFloat(std::u16string_view text) {
  const auto ascii = AsciiBytes(text);
  if (!ascii) return std::nullopt;
  std::string_view digits = *ascii;
  // std::from_chars refuses a leading plus but accepts a minus, so only the plus is removed.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

std::u16string DateTimeToText(TDateTime value) {
  const platform::TLocalTime t = DecodeDateTime(value);
  // Decided on the rounded parts: a value just short of midnight rounds up
  // into the next day and must keep that day.
  const bool hasDate = t.Year != 1899 || t.Month != 12 || t.Day != 30;
  const bool hasTime = t.Hour != 0 || t.Minute != 0 || t.Second != 0 || t.Millisecond != 0;
  const std::u16string date = Format(u"%.4d-%.2d-%.2d", {t.Year, t.Month, t.Day});
  const std::u16string time = Format(u"%.2d:%.2d:%.2d.%.3d", {t.Hour, t.Minute, t.Second, t.Millisecond});
  if (hasDate && hasTime) return date + u"T" + time;
  // With neither part set, as for the value 0, the time form "00:00:00.000" is returned.
  return hasDate ? date : time;
}

namespace {

// "yyyy-m-d"; nothing for an impossible date.
std::optional<TDateTime> ParseDate(std::string_view text, platform::TLocalTime& parts) {
  // The search starts at index 1, so a leading minus is not taken as the separator. The year then
  // fails WholeNumber.
  const size_t first = text.find('-', 1);
  const size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = WholeNumber<int>(text.substr(0, first), 10);
  const auto month = WholeNumber<int>(text.substr(first + 1, second - first - 1), 10);
  const auto day = WholeNumber<int>(text.substr(second + 1), 10);
  // IsValidDate refuses combinations such as "2023-2-30".
  if (!year || !month || !day || !IsValidDate(*year, *month, *day)) return std::nullopt;
  parts.Year = *year;
  parts.Month = *month;
  parts.Day = *day;
  // The time fields already in `parts` are included, which matters when ParseTime ran first.
  return EncodeDateTime(parts);
}

// "h:n[:s[.z]]"; nothing for an impossible time.
std::optional<TDateTime> ParseTime(std::string_view text, platform::TLocalTime& parts) {
  int fields[3] = {0, 0, 0};
  int count = 0;
  int millisecond = 0;
  const size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    const auto ms = WholeNumber<int>(fraction, 10);
    if (!ms || fraction.size() > 3) return std::nullopt;
    // The fraction is scaled by its length: ".5" is 500 ms, ".05" is 50 and ".005" is 5.
    millisecond = *ms * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
    text = text.substr(0, dot);
  }
  // Reads up to three colon-separated fields. `count` ends as the number of fields read.
  for (size_t start = 0; count < 3; ++count) {
    const size_t colon = text.find(':', start);
    // When no colon follows, npos makes substr take the rest of the text.
    const auto field = WholeNumber<int>(text.substr(start, colon - start), 10);
    if (!field) return std::nullopt;
    fields[count] = *field;
    if (colon == std::string_view::npos) {
      ++count;
      break;
    }
    start = colon + 1;
    // A colon after the seconds field would start a fourth field, so the text is refused.
    if (count == 2) return std::nullopt;
  }
  // Hour and minute are required, so "12" alone fails. The hour stops at 23, so "24:00" fails.
  if (count < 2 || fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  parts.Hour = fields[0];
  parts.Minute = fields[1];
  parts.Second = fields[2];
  parts.Millisecond = millisecond;
  // The result is a fraction of a day: 12:00 is 43200000 ms, and 43200000 / 86400000 gives 0.5.
  return (((fields[0] * 60.0 + fields[1]) * 60.0 + fields[2]) * 1000.0 + millisecond) / 86400000.0;
}

}  // namespace

std::optional<TDateTime> TextToDateTime(std::u16string_view text) {
  const auto ascii = AsciiBytes(text);
  if (!ascii) return std::nullopt;
  const std::string_view value = *ascii;
  // The parts start at the zero date 1899-12-30, so time-only text keeps that date.
  platform::TLocalTime parts{1899, 12, 30, 0, 0, 0, 0};
  const size_t t = value.find('T');
  if (t != std::string_view::npos) {
    // ParseTime runs first so its fields are in `parts` when ParseDate encodes them. A failure in
    // either one gives nothing.
    if (!ParseTime(value.substr(t + 1), parts) || !ParseDate(value.substr(0, t), parts)) return std::nullopt;
    return EncodeDateTime(parts);
  }
  // A '-' after the first character marks a date; otherwise the text is read as a time.
  if (value.find('-', 1) != std::string_view::npos) return ParseDate(value, parts);
  return ParseTime(value, parts);
}

std::optional<int32_t> TextToInt32(std::u16string_view text) {
  const auto number = ParseWhole(text);
  if (!number) return std::nullopt;
  if (number->Hex) {
    // Hex is a 32-bit pattern: "$FFFFFFFF" (4294967295) casts to -1, and "-$1" wraps 0u - 1 to the
    // same -1.
    if (number->Magnitude > UINT32_MAX) return std::nullopt;
    const auto bits = static_cast<uint32_t>(number->Magnitude);
    return static_cast<int32_t>(number->Negative ? 0u - bits : bits);
  }
  // A negative decimal may reach 2^31, so "-2147483648" fits, while positive values stop at
  // 2147483647.
  const uint64_t limit = number->Negative ? uint64_t{1} << 31 : INT32_MAX;
  if (number->Magnitude > limit) return std::nullopt;
  return static_cast<int32_t>(number->Negative ? -static_cast<int64_t>(number->Magnitude) : number->Magnitude);
}

std::optional<int64_t> TextToInt64(std::u16string_view text) {
  const auto number = ParseWhole(text);
  if (!number) return std::nullopt;
  // Any 64-bit hex magnitude is taken as a bit pattern. Only decimal is range-checked.
  if (!number->Hex) {
    const uint64_t limit = number->Negative ? uint64_t{1} << 63 : INT64_MAX;
    if (number->Magnitude > limit) return std::nullopt;
  }
  // Unsigned negation wraps, so a magnitude of 2^63 with a minus sign becomes INT64_MIN.
  return static_cast<int64_t>(number->Negative ? 0 - number->Magnitude : number->Magnitude);
}

}  // namespace corvela
