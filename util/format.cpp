/*
 * Expands placeholders over a list of typed arguments in one left-to-right scan. Format copies the
 * literal text and parses each placeholder's optional index, alignment, width and precision into a
 * TSpec. Render then turns the argument at the running index into text according to the type
 * letter, and Format pads the result to the width. A malformed placeholder, a missing argument, or
 * an argument whose kind does not fit the type letter ends in Invalid, which throws Exception
 * quoting the whole format.
 */
#include "util/format.h"

#include <cstdio>

#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

struct TSpec {
  bool LeftAlign = false;
  // -1 means that no width or precision was given.
  int Width = -1;
  int Precision = -1;
  char16_t Type = 0;
};

[[noreturn]] void Invalid(std::u16string_view format) {
  std::u16string message = u"Format '";
  message += format;
  message += u"' invalid or incompatible with argument";
  throw Exception(std::move(message));
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int ReadNumber(std::u16string_view format, size_t& i) {
  int value = 0;
  while (i < format.size() && IsDigit(format[i])) {
    // Checked before the multiplication, so the value stays far below int overflow: a number above
    // 1000009 throws.
    if (value > 100000) Invalid(format);
    value = value * 10 + (format[i++] - u'0');
  }
  return value;
}

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(*text);
  return out;
}

std::u16string Integer(int64_t value, int precision) {
  // Negated as unsigned, so INT64_MIN yields its digits without signed overflow.
  std::u16string digits = Ascii(std::to_string(value < 0 ? 0 - static_cast<uint64_t>(value)
                                                         : static_cast<uint64_t>(value)).c_str());
  // The precision is a minimum count of digits, with the zeros placed after the sign: -5 with
  // precision 3 gives "-005".
  if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), u'0');
  return value < 0 ? u"-" + digits : digits;
}

std::u16string Render(const TFormatSettings& settings, std::u16string_view format, const TSpec& spec,
                      const TFormatArg& formatArg) {
  const TFormatArg::Value& arg = formatArg.Get();
  switch (spec.Type) {
    case u's':
      if (auto* text = std::get_if<std::u16string_view>(&arg)) {
        std::u16string_view shown = *text;
        // For text the precision cuts the string: "%.3s" of "abcdef" gives "abc".
        if (spec.Precision >= 0 && shown.size() > static_cast<size_t>(spec.Precision))
          shown = shown.substr(0, spec.Precision);
        return std::u16string(shown);
      }
      break;
    case u'd':
      if (auto* value = std::get_if<int64_t>(&arg)) return Integer(*value, spec.Precision);
      // An unsigned value above INT64_MAX has no signed form, so it falls through to Invalid.
      if (auto* value = std::get_if<uint64_t>(&arg); value && *value <= INT64_MAX)
        return Integer(static_cast<int64_t>(*value), spec.Precision);
      break;
    case u'u':
    case u'x': {
      uint64_t value;
      if (auto* s = std::get_if<int64_t>(&arg)) {
        // A negative signed value is shown as its two's-complement bits.
        value = static_cast<uint64_t>(*s);
      } else if (auto* u = std::get_if<uint64_t>(&arg)) {
        value = *u;
      } else {
        break;
      }
      // For a 32-bit argument, -1 with "%x" gives FFFFFFFF, not sixteen Fs.
      if (formatArg.Narrow()) value &= 0xFFFFFFFFu;
      char buffer[32];
      // The precision becomes a zero-filled minimum width: "%.4x" of 255 gives "00FF".
      std::snprintf(buffer, sizeof buffer, spec.Type == u'u' ? "%0*llu" : "%0*llX",
                    spec.Precision < 0 ? 0 : spec.Precision, static_cast<unsigned long long>(value));
      return Ascii(buffer);
    }
    case u'f':
      if (auto* value = std::get_if<double>(&arg)) {
        char buffer[512];
        // The default is two decimals: 1234.5 gives "1234.50", and then the "." becomes the
        // configured separator.
        std::snprintf(buffer, sizeof buffer, "%.*f", spec.Precision < 0 ? 2 : spec.Precision, *value);
        std::u16string text = Ascii(buffer);
        for (char16_t& c : text)
          if (c == u'.') c = settings.DecimalSeparator;
        return text;
      }
      break;
  }
  // Reached on any break above and on an unknown type letter.
  Invalid(format);
}

}  // namespace

std::u16string Format(std::u16string_view format, std::initializer_list<TFormatArg> args) {
  return Format(TFormatSettings{}, format, args);
}

std::u16string Format(const TFormatSettings& settings, std::u16string_view format,
                      std::initializer_list<TFormatArg> args) {
  std::u16string out;
  out.reserve(format.size() + 16 * args.size());
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find(u'%', i);
    // When no "%" remains, percent is npos and substr takes the rest of the format.
    out.append(format.substr(i, percent - i));
    if (percent == std::u16string_view::npos) break;
    i = percent + 1;
    if (i < format.size() && format[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    TSpec spec;
    if (i < format.size() && IsDigit(format[i])) {
      // Digits count as an index only when a ":" follows them. Otherwise the scan goes back so
      // that the digits are read as the width: "%5d" has width 5, while "%1:s" picks argument 1.
      size_t save = i;
      int number = ReadNumber(format, i);
      if (i < format.size() && format[i] == u':') {
        // The placeholders after this one go on from here: "%1:s %s" uses argument 1 and then
        // argument 2.
        next = number;
        ++i;
      } else {
        i = save;
      }
    }
    if (i < format.size() && format[i] == u'-') {
      spec.LeftAlign = true;
      ++i;
    }
    if (i < format.size() && IsDigit(format[i])) spec.Width = ReadNumber(format, i);
    if (i < format.size() && format[i] == u'.') {
      ++i;
      spec.Precision = ReadNumber(format, i);
    }
    // Checked before the type letter is read and before the argument is indexed.
    if (i >= format.size() || next >= args.size()) Invalid(format);
    // The type letter ignores case: "%X" behaves like "%x" and still prints upper-case
    // hexadecimal.
    spec.Type = format[i] >= u'A' && format[i] <= u'Z' ? format[i] + (u'a' - u'A') : format[i];
    ++i;
    std::u16string field = Render(settings, format, spec, args.begin()[next++]);
    // Padding uses spaces and never cuts a field: "%-4d" of 7 gives "7" followed by three spaces,
    // and "%4d" gives three spaces then "7".
    if (spec.Width > static_cast<int>(field.size())) {
      const size_t pad = spec.Width - field.size();
      if (spec.LeftAlign) field.append(pad, u' ');
      else field.insert(0, pad, u' ');
    }
    out += field;
  }
  return out;
}

}  // namespace corvela
