/*
 * Normalises and resolves URL texts by plain string splicing, and percent-encodes URL components;
 * ExpandURL passes most of its results through FixURL.
 */
#include "net/url.h"

#include <algorithm>

#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

bool KeptInParam(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         std::u16string_view(u"!$'()*-.@_").find(c) != std::u16string_view::npos;
}

void AppendEscaped(std::u16string& out, unsigned char byte) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u'%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string FixURL(std::u16string_view url) {
  std::u16string fixed = Trim(url);
  std::erase_if(fixed, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return fixed;
}

std::u16string ExpandURL(std::u16string_view url, std::u16string_view base) {
  if (url.empty() || StartsText(url, u"http://") || StartsText(url, u"https://")) return FixURL(url);
  const size_t scheme = base.find(u"://");
  // A "://" at position 0 means there is no scheme name, and the url is returned untouched, not
  // even fixed.
  if (scheme == std::u16string_view::npos || scheme == 0) return std::u16string(url);
  if (url.starts_with(u"//")) return std::u16string(base.substr(0, scheme + 1)).append(url);

  const size_t hostStart = scheme + 3;
  std::u16string result;
  if (url.starts_with(u'/')) {
    const size_t slash = base.find(u'/', hostStart);
    result = std::u16string(base.substr(0, slash)).append(url);
  } else {
    const size_t slash = base.rfind(u'/');
    if (slash == std::u16string_view::npos || slash < hostStart) result = std::u16string(base).append(u"/").append(url);
    else result = std::u16string(base.substr(0, slash + 1)).append(url);
  }
  return FixURL(result);
}

std::u16string RefererURL(std::u16string_view url) {
  // The fragment goes first, so an '@' in it is not taken for credentials.
  url = url.substr(0, url.find(u'#'));
  const size_t scheme = url.find(u"://");
  if (scheme == std::u16string_view::npos) return std::u16string(url);
  const size_t hostStart = scheme + 3;
  const size_t authorityEnd = std::min(url.find_first_of(u"/?", hostStart), url.size());
  const size_t at = url.substr(0, authorityEnd).rfind(u'@');
  if (at == std::u16string_view::npos || at < hostStart) return std::u16string(url);
  return std::u16string(url.substr(0, hostStart)).append(url.substr(at + 1));
}

std::u16string EncodeURLParam(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (KeptInParam(c)) {
      out += c;
      continue;
    }
    // A valid surrogate pair is converted as one character; a lone surrogate is converted on its
    // own.
    const bool pair = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    for (unsigned char byte : WideToNative(text.substr(i, pair ? 2 : 1))) AppendEscaped(out, byte);
    if (pair) ++i;
  }
  return out;
}

}  // namespace corvela
