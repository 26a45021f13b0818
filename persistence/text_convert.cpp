/*
 * Converts between byte strings and UTF-16 text. Code pages 1200 and 1201 are handled here by
 * pairing bytes into units in the matching byte order. Big-endian text ends at its first NUL unit
 * in both directions. Every other code page goes to the platform conversion, and its failure gives
 * empty output.
 */
#include "persistence/text_convert.h"

#include "platform/code_page.h"

namespace corvela {
namespace {

constexpr unsigned kUtf16LE = 1200;
constexpr unsigned kUtf16BE = 1201;

char16_t Unit(std::string_view bytes, size_t i, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[i]);
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  // Bytes 0x12, 0x34 give 0x1234 big-endian and 0x3412 little-endian. The caller keeps i + 1 in
  // range.
  return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
}

}  // namespace

std::u16string BytesToWide(std::string_view bytes, unsigned codePage) {
  if (codePage == kUtf16LE || codePage == kUtf16BE) {
    const bool bigEndian = codePage == kUtf16BE;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd trailing byte has no partner and is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const char16_t unit = Unit(bytes, i, bigEndian);
      // Swapped text ends at its first NUL character.
      if (bigEndian && unit == 0) break;
      text += unit;
    }
    return text;
  }
  return platform::CodePageToWide(bytes, codePage).value_or(u"");
}

std::string WideToBytes(std::u16string_view text, unsigned codePage) {
  if (codePage == kUtf16LE || codePage == kUtf16BE) {
    const bool bigEndian = codePage == kUtf16BE;
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
      // Mirrors the read: big-endian output stops at the first NUL unit, while little-endian keeps
      // it.
      if (bigEndian && unit == 0) break;
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
    return bytes;
  }
  return platform::WideToCodePage(text, codePage).value_or("");
}

}  // namespace corvela
