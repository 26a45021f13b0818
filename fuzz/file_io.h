// Whole files for the harnesses whose parsers read files: written and read
// directly, without the storage under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "persistence/data_cipher.h"
#include "util/unicode.h"

namespace corvela::fuzz {

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes in the enciphered form every data file has.
inline void WriteStored(const std::filesystem::path& path, std::string_view plain) {
  WriteFile(path, EncodeData(plain));
}

inline std::u16string Wide(const std::filesystem::path& path) { return NativeToWide(path.string()); }

}  // namespace corvela::fuzz
