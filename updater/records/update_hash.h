// The checksum of the update system, over update-list bodies and files.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvela {

// The XOR of the four little-endian 32-bit words of the MD5 digest.
uint32_t CfgFileUpdateHash(std::string_view bytes);

}  // namespace corvela
