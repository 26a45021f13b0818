// Letter case and ordering of names by the user's locale, for lists that the
// user sees sorted and looks up ignoring case.
#pragma once

#include <string>
#include <string_view>

namespace corvela::platform {

// Each character in lower case by the user's locale.
std::u16string LowerCaseText(std::u16string_view text);

// Below, equal to or above zero as `a` sorts before, with or after `b` in the
// user's locale, letter case ignored.
int CompareTextIgnoringCase(std::u16string_view a, std::u16string_view b);

// A key that orders by its own comparison as CompareTextIgnoringCase orders
// the texts: made once per text, it spares a sort the locale's work on
// every comparison.
std::wstring TextSortKey(std::u16string_view text);

}  // namespace corvela::platform
