// Wide text to and from the bytes of a code page, for web content. Code page
// 1200 is UTF-16 little-endian and 1201 big-endian, both copied as they
// are; 0 is the system's own code page; any other number is a Windows code
// page.
#pragma once

#include <string>
#include <string_view>

namespace corvela {

// An unknown code page gives empty text.
std::u16string BytesToWide(std::string_view bytes, unsigned codePage);
std::string WideToBytes(std::u16string_view text, unsigned codePage);

}  // namespace corvela
