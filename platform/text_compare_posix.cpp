#include <locale.h>
#include <wchar.h>
#include <wctype.h>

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
  // Collation stops at a zero character; one inside a name must not make
  // different names compare equal.
  const std::wstring wa = LowerWide(a);
  const std::wstring wb = LowerWide(b);
  if (wa.find(L'\0') == std::wstring::npos && wb.find(L'\0') == std::wstring::npos) {
    const int order = ::wcscoll_l(wa.c_str(), wb.c_str(), UserLocale());
    if (order != 0) return order;
  }
  return wa.compare(wb);
}

}  // namespace corvela::platform
