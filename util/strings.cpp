/*
 * Text helpers over UTF-16 views: ASCII-only case-insensitive comparison, trimming, replacement
 * and conversion to ASCII bytes.
 */
#include "util/strings.h"

#include <algorithm>
#include <cstring>

namespace corvela {
namespace {

// Only a to z are folded, so other letters compare as they are.
char16_t UpCase(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

}  // namespace

bool SameText(std::u16string_view a, std::u16string_view b) {
  // Texts of different lengths answer false at once, since folding never changes length.
  if (a.size() != b.size()) return false;
  // Texts compared are mostly equal as they stand.
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  return std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return UpCase(x) == UpCase(y); });
}

bool StartsText(std::u16string_view text, std::u16string_view prefix) {
  // An empty prefix always matches.
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return std::u16string(text);
}

std::u16string StringReplace(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  std::u16string result;
  result.reserve(text.size());
  size_t at = 0;
  // Matching resumes after each replaced part, so the replacements are never rescanned: replacing
  // "aa" with "b" in "aaa" gives "ba". An empty `from` copies the text unchanged.
  for (size_t found; !from.empty() && (found = text.find(from, at)) != std::u16string_view::npos;
       at = found + from.size())
    result.append(text.substr(at, found - at)).append(to);
  result.append(text.substr(at));
  return result;
}

std::optional<std::string> AsciiBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t c : text) {
    // Any unit above 0x7F, surrogates included, rejects the whole text.
    if (c > 0x7F) return std::nullopt;
    bytes += static_cast<char>(c);
  }
  return bytes;
}

}  // namespace corvela
