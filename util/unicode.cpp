#include "util/unicode.h"

namespace corvela {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUnit(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Sequence length announced by a lead byte; 0 for a byte that cannot lead
// a well-formed sequence (continuation bytes, C0 and C1, which could only
// start overlong forms, and F5 to FF, which would pass U+10FFFF).
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The range the byte after `lead` must fall in: narrower after E0, F0 and
// F4, so that no overlong form or value past U+10FFFF passes. Surrogates
// (ED A0 to ED BF) pass: stored text holds each UTF-16 unit as a sequence of
// its own, so a pair comes as two of them.
bool FitsSecond(unsigned char lead, unsigned char second) {
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
  return second >= low && second <= high;
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char16_t unit : text) AppendUnit(out, unit);
  return out;
}

std::string WideToNative(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUnit(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUnit(out, kReplacement);
    } else {
      AppendUnit(out, unit);
    }
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view bytes) {
  // No input byte yields more than one code unit, so the text fits in as
  // many units as there are bytes and is written without growth checks.
  std::u16string out(bytes.size(), u'\0');
  // Most texts (names, XML markup) are plain ASCII and come out widened as
  // they are; the loop has no early exit, so that the compiler can take many
  // bytes at once.
  unsigned char any = 0;
  for (size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    any |= byte;
    out[k] = byte;
  }
  if (any < 0x80) return out;
  // Each ill-formed part (the longest start of a well-formed sequence, or
  // one byte) becomes one replacement character, and decoding goes on at the
  // next byte: a byte below 0x80 is always the character it names, so no
  // ASCII character can hide in a broken sequence.
  char16_t* next = out.data();
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      *next++ = lead;
      ++i;
      continue;
    }
    const int length = SequenceLength(lead);
    int taken = 1;
    if (length > 1 && i + 1 < bytes.size() && FitsSecond(lead, static_cast<unsigned char>(bytes[i + 1]))) {
      taken = 2;
      while (taken < length && i + taken < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[i + taken])))
        ++taken;
    }
    if (taken < length || length == 0) {
      *next++ = kReplacement;
      i += static_cast<size_t>(taken);
      continue;
    }
    // The lead keeps 7 - length payload bits; each continuation byte gives 6.
    uint32_t value = lead & (0x7Fu >> length);
    for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += static_cast<size_t>(length);
    if (value > 0xFFFF) {
      value -= 0x10000;
      *next++ = static_cast<char16_t>(0xD800 + (value >> 10));
      *next++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      *next++ = static_cast<char16_t>(value);
    }
  }
  out.resize(static_cast<size_t>(next - out.data()));
  return out;
}

}  // namespace corvela
