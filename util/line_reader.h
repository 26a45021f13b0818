// The lines of a UTF-8 or ASCII text, each without its line break (CR LF,
// LF or CR), in one pass over the bytes: line breaks are ASCII, which UTF-8
// bytes never imitate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvela {

class TLineReader {
 public:
  explicit TLineReader(std::string_view text) : FText(text) {}

  // The next line, pointing into the text; false after the last one. A text
  // that ends in a line break has no empty line after it.
  bool Next(std::string_view& line);

 private:
  static constexpr size_t kUnknown = SIZE_MAX;
  std::string_view FText;
  size_t FAt = 0;
  // Remembered, so that lone CRs do not make every line search the rest of
  // the text again.
  size_t FNextLf = kUnknown;
};

}  // namespace corvela
