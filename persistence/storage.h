// Reading and writing the product's data files, enciphered or plain.
//
// A write replaces the file in one step, so a crash leaves either the old or
// the new file. A read of an enciphered file that cannot be deciphered tries,
// in this order: a repair of trailing zero bytes (kept only when the
// repaired bytes decipher), the restore from the settings backup, and then
// raises EDecodeFileError. A damaged file is never made worse by a read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace corvela {

// False when the file cannot be opened or read. An empty file reads as empty
// data without deciphering.
bool ReadDataFile(const std::u16string& fileName, std::string& bytes, bool decode);

// False when the file cannot be written; the old file is then unchanged.
bool WriteDataFile(const std::u16string& fileName, const std::string& bytes, bool encode);

// ReadDataFile, then the bytes as text; `text` is assigned only on success.
bool ReadTextFile(const std::u16string& fileName, std::u16string& text, bool decode);
bool WriteTextFile(const std::u16string& fileName, const std::u16string& text, bool encode);

// The start of a data file for a look at its first bytes: its first
// `plainBytes` plain bytes (all of a shorter file) from at most `maxBytes`
// stored bytes, deciphering only the blocks that hold them when `decode`.
// A file of at most `maxBytes` stored bytes is refused exactly when a whole
// read could not decipher it; of a longer one only the whole blocks read
// are taken, unchecked. Nothing when the file cannot be read or is refused.
// Unlike ReadDataFile it never repairs or restores a file.
struct TDataPrefix {
  std::string Bytes;
  // Whether the bytes are all of the file's plain bytes.
  bool Whole = false;
};
std::optional<TDataPrefix> ReadDataFilePrefix(const std::u16string& fileName, size_t maxBytes, size_t plainBytes,
                                              bool decode);

// For a ".dat" file (extension in exactly that case): drops the last four
// bytes and the zero bytes before them, when the shortened content can be
// deciphered. True when the file was changed.
bool RepairDataFile(const std::u16string& fileName);

}  // namespace corvela
