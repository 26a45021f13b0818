// The one formatter of the product's message texts.
//
// Placeholders follow the "%" [index ":"] ["-"] [width] ["." precision] type
// form of the message catalogues: "%s" text, "%d" signed, "%u" unsigned,
// "%x" hexadecimal (upper case), "%f" fixed point; "%%" is a percent sign.
// An index ("%0:s") picks an argument and the following placeholders go on
// from there. A placeholder without a fitting argument raises `Exception`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace corvela {

class TFormatArg {
 public:
  TFormatArg(std::u16string_view text) : FValue(text) {}
  TFormatArg(const std::u16string& text) : FValue(std::u16string_view(text)) {}
  TFormatArg(const char16_t* text) : FValue(std::u16string_view(text)) {}
  TFormatArg(int value) : FValue(int64_t{value}), FNarrow(true) {}
  TFormatArg(long value) : FValue(int64_t{value}) {}
  TFormatArg(long long value) : FValue(int64_t{value}) {}
  TFormatArg(unsigned value) : FValue(uint64_t{value}), FNarrow(true) {}
  TFormatArg(unsigned long value) : FValue(uint64_t{value}) {}
  TFormatArg(unsigned long long value) : FValue(uint64_t{value}) {}
  TFormatArg(double value) : FValue(value) {}

  using Value = std::variant<int64_t, uint64_t, double, std::u16string_view>;
  const Value& Get() const { return FValue; }
  // A 32-bit integer: "%u" and "%x" show its 32 bits, not 64.
  bool Narrow() const { return FNarrow; }

 private:
  Value FValue;
  bool FNarrow = false;
};

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
};

std::u16string Format(std::u16string_view format, std::initializer_list<TFormatArg> args);
std::u16string Format(const TFormatSettings& settings, std::u16string_view format,
                      std::initializer_list<TFormatArg> args);

}  // namespace corvela
