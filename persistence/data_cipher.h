// The enciphered block form of the product's data files.
//
// Layout: the plain bytes, fill bytes up to the next 16-byte boundary that
// leaves room for the trailer, and the plain length as a 32-bit
// little-endian trailer. Every 16-byte block of that buffer is enciphered
// twice with AES-128 under the built-in key, each block on its own. Empty
// data is stored as no bytes at all. A reader takes the first L bytes
// whatever the fill, also when it spans whole blocks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvela {

std::string EncodeData(std::string_view plain);

// The plain bytes, or nothing when `stored` is not in the enciphered form
// (not whole blocks, or a length trailer that does not fit the blocks).
std::optional<std::string> DecodeData(std::string_view stored);

// The first `count` plain bytes of a stored form (all of them when there are
// fewer), deciphering only the blocks that hold them and the one that holds
// the length; nothing exactly when DecodeData gives nothing.
std::optional<std::string> DecodeDataStart(std::string_view stored, size_t count);

// The first `count` plain bytes of the whole blocks of a stored form cut
// short, for a look at the start of a file without reading all of it; the
// length trailer is not there to check, and bytes past the last whole block
// are dropped.
std::string DecodeDataPrefix(std::string_view stored, size_t count);

}  // namespace corvela
