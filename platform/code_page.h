// Conversion between wide text and the bytes of a Windows code page number,
// done by the operating system's converter. Code page 0 is the system's
// own code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvela::platform {

// Nothing when the code page is unknown here. Bytes that do not belong to
// the code page become U+FFFD; characters it lacks become "?".
std::optional<std::u16string> CodePageToWide(std::string_view bytes, unsigned codePage);
std::optional<std::string> WideToCodePage(std::u16string_view text, unsigned codePage);

}  // namespace corvela::platform
