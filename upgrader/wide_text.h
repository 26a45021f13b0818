// Conversion between the program's wide text (UTF-16) and the byte strings of
// the operating system.
#pragma once

#include <string>
#include <string_view>

namespace corvela::upgrader {

// Decodes UTF-8. A byte that is not part of a well-formed sequence becomes the
// lone surrogate U+DC00 + byte, so that any file name survives the round trip
// through ToBytes unchanged.
std::u16string ToWide(std::string_view bytes);

// Encodes as UTF-8 and turns the surrogates made by ToWide back into their
// bytes. Any other unpaired surrogate becomes U+FFFD.
std::string ToBytes(std::u16string_view text);

// Upper-cases the ASCII letters only.
std::u16string UpperCaseAscii(std::u16string_view text);

}  // namespace corvela::upgrader
