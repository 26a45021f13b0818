/*
 * Converts between byte text, read as UTF-8, and UTF-16 text. ToWide decodes each well-formed
 * sequence with DecodeSequence and turns every other byte into the lone low surrogate kEscapeBase
 * plus that byte. ToBytes encodes with AppendUtf8 and turns those escape units back into their
 * bytes, so text ToWide made from bytes converts back to the same bytes. UpperCaseAscii changes
 * only the letters a to z.
 */
#include "upgrader/wide_text.h"

namespace corvela::upgrader {

namespace {

// Bytes below 0x80 always decode, so escaped bytes land in 0xDC80 to 0xDCFF, the only range
// ToBytes restores as raw bytes.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at the start of `bytes` and its
// code point; length 0 when there is none.
std::size_t DecodeSequence(std::string_view bytes, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // For 0xC3 0xA9 the lead gives 0x03, then (0x03 << 6) | 0x29 yields U+00E9 with length 2.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text fails, so only its lead byte is escaped and decoding
  // resumes at the next byte.
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // Overlong forms and encoded surrogates are not UTF-8; they are kept as
  // bytes so that the text maps back to exactly what was read.
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // For 0xC0 0x80 the value 0 is below the minimum 0x80, so 0xC0 is escaped as 0xDCC0 and then
  // 0x80, not a lead, as 0xDC80.
  if (codePoint < minimum || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::u16string ToWide(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t codePoint = 0;
    std::size_t length = DecodeSequence(bytes, codePoint);
    if (length == 0) {
      text += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0]));
      length = 1;
    } else if (codePoint >= 0x10000) {
      // U+1F600 becomes 0xF600, giving the high unit 0xD83D from its upper ten bits and the low
      // unit 0xDE00 from its lower ten.
      codePoint -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (codePoint >> 10));
      text += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      text += static_cast<char16_t>(codePoint);
    }
    bytes.remove_prefix(length);
  }
  return text;
}

std::string ToBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (low && unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes += static_cast<char>(unit - kEscapeBase);
    } else if (high || low) {
      AppendUtf8(bytes, 0xFFFD);
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

std::u16string UpperCaseAscii(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

}  // namespace corvela::upgrader
