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

// The start of a text file for a look at its first lines: the text of at
// most `maxBytes` stored bytes, deciphered block by block when `decode`.
// Nothing when the file cannot be read or is not in the enciphered form.
// Unlike ReadTextFile it never repairs or restores a file.
struct TTextPrefix {
  std::u16string Text;
  // Whether the text is the file's whole text.
  bool Whole = false;
};
std::optional<TTextPrefix> ReadTextFilePrefix(const std::u16string& fileName, size_t maxBytes, bool decode);

// For a ".dat" file (extension in exactly that case): drops the last four
// bytes and the zero bytes before them, when the shortened content can be
// deciphered. True when the file was changed.
bool RepairDataFile(const std::u16string& fileName);

}  // namespace corvela
