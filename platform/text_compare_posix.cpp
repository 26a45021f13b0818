#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/text_compare.h"

namespace corvela::platform {
namespace {

struct TLocaleFree {
  void operator()(locale_t locale) const { ::freelocale(locale); }
};
using TLocale = std::unique_ptr<std::remove_pointer_t<locale_t>, TLocaleFree>;

// The user's locale from the environment, whatever the program selected
// with setlocale: lists sort the same in every program of the product.
locale_t UserLocale() {
  static const TLocale locale([] {
    // An environment that names a locale not installed here gets the C locale.
    locale_t user = ::newlocale(LC_ALL_MASK, "", nullptr);
    return user ? user : ::newlocale(LC_ALL_MASK, "C", nullptr);
  }());
  return locale.get();
}

// Letter case of every script, also under a user locale of plain ASCII, so
// that names differing only in the case of non-ASCII letters stay one name.
locale_t CaseLocale() {
  static const TLocale locale(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr));
  return locale ? locale.get() : UserLocale();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters in lower case as the C library's wide text (UTF-32 here).
std::wstring LowerWide(std::u16string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    wide += static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), CaseLocale()));
  }
  return wide;
}

}  // namespace

std::u16string LowerCaseText(std::u16string_view text) {
  // Names are mostly ASCII, whose case needs no tables.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    std::u16string lower(text);
    for (char16_t& c : lower)
      if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
    return lower;
  }
  std::u16string lower;
  lower.reserve(text.size());
  for (const wchar_t w : LowerWide(text)) {
    const auto c = static_cast<char32_t>(w);
    if (c < 0x10000) {
      lower += static_cast<char16_t>(c);
    } else {
      lower += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      lower += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return lower;
}

int CompareTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const int order = TextSortKey(a).compare(TextSortKey(b));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The collation key of the lower-case text, then, for texts that collate
// alike, the lower-case text itself. Collation stops at a zero character, so
// the text after one only tells names apart.
std::wstring TextSortKey(std::u16string_view text) {
  const std::wstring lower = LowerWide(text);
  const std::wstring collated(lower.c_str());
  std::wstring key(collated.size() * 4 + 8, L'\0');
  for (;;) {
    const size_t length = ::wcsxfrm_l(key.data(), collated.c_str(), key.size(), UserLocale());
    if (length < key.size()) {
      key.resize(length);
      break;
    }
    key.resize(length + 1);
  }
  // Key values are positive, so the zero ends the collation part for the
  // comparison of keys as it ends it for the texts.
  key += L'\0';
  key += lower;
  return key;
}

}  // namespace corvela::platform
