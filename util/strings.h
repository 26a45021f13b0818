// Small text operations shared by the product's modules. Letter case is
// compared for ASCII letters only, as the identifiers and keywords compared
// this way are ASCII.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvela {

bool SameText(std::u16string_view a, std::u16string_view b);
bool StartsText(std::u16string_view text, std::u16string_view prefix);

// Without the blanks and control characters (up to U+0020) at both ends.
std::u16string Trim(std::u16string_view text);

// Every occurrence of `from` replaced by `to`.
std::u16string StringReplace(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// The text as ASCII bytes; nothing when it holds any other character.
std::optional<std::string> AsciiBytes(std::u16string_view text);

}  // namespace corvela
