/*
 * Implements data-file reads and writes on top of whole-file platform calls and the cipher
 * functions. ReadOnce makes one attempt and classifies the outcome. ReadDataFile escalates an
 * undecipherable file first to RepairDataFile, then to the configuration manager's restore,
 * retrying the whole read after a restore. Writes encode when asked and go through
 * platform::ReplaceFile. ReadDataFilePrefix reads one byte past maxBytes to learn whether it saw
 * the whole file, and deciphers only what it needs.
 */
#include "persistence/storage.h"

#include <algorithm>
#include <optional>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "platform/files.h"
#include "util/paths.h"
#include "util/unicode.h"

namespace corvela {
namespace {

enum class TReadOutcome { roRead, roCannotOpen, roUndecipherable };

TReadOutcome ReadOnce(const std::u16string& fileName, std::string& bytes, bool decode) {
  std::string stored;
  if (!platform::ReadWholeFile(fileName, stored)) return TReadOutcome::roCannotOpen;
  // Empty stored content is returned as is and is never passed to DecodeData.
  if (!decode || stored.empty()) {
    bytes = std::move(stored);
    return TReadOutcome::roRead;
  }
  std::optional<std::string> plain = DecodeData(stored);
  if (!plain) return TReadOutcome::roUndecipherable;
  bytes = std::move(*plain);
  return TReadOutcome::roRead;
}

// Length of the content without its last four bytes and the zero bytes that
// precede them; nothing when that leaves no content.
std::optional<size_t> RepairedLength(const std::string& stored) {
  if (stored.size() <= 4) return std::nullopt;
  size_t n = stored.size() - 4;
  while (n > 0 && stored[n - 1] == '\0') --n;
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace

bool ReadDataFile(const std::u16string& fileName, std::string& bytes, bool decode) {
  switch (ReadOnce(fileName, bytes, decode)) {
    case TReadOutcome::roRead:
      return true;
    case TReadOutcome::roCannotOpen:
      return false;
    case TReadOutcome::roUndecipherable:
      break;
  }
  // The repair is tried once. If the file is still unreadable after it, the settings backup is
  // restored.
  if (RepairDataFile(fileName) && ReadOnce(fileName, bytes, decode) == TReadOutcome::roRead) return true;
  if (!ConfigManager().RestoreConfig(fileName)) throw EDecodeFileError(fileName);
  // Runs the whole read again, including its repair and restore steps.
  return ReadDataFile(fileName, bytes, decode);
}

bool WriteDataFile(const std::u16string& fileName, const std::string& bytes, bool encode) {
  return platform::ReplaceFile(fileName, encode ? EncodeData(bytes) : bytes);
}

bool ReadTextFile(const std::u16string& fileName, std::u16string& text, bool decode) {
  std::string bytes;
  if (!ReadDataFile(fileName, bytes, decode)) return false;
  text = Utf8ToWide(bytes);
  return true;
}

bool WriteTextFile(const std::u16string& fileName, const std::u16string& text, bool encode) {
  return WriteDataFile(fileName, WideToUtf8(text), encode);
}

std::optional<TDataPrefix> ReadDataFilePrefix(const std::u16string& fileName, size_t maxBytes, size_t plainBytes,
                                              bool decode) {
  // No more plain bytes than stored ones are read.
  plainBytes = std::min(plainBytes, maxBytes);
  // One byte more tells a file of exactly maxBytes from a longer one.
  std::string stored;
  if (!platform::ReadFilePrefix(fileName, maxBytes + 1, stored)) return std::nullopt;
  const bool readWhole = stored.size() <= maxBytes;
  if (!readWhole) stored.resize(maxBytes);
  TDataPrefix prefix;
  if (!decode) {
    // Whole only when the file was read completely and fits within plainBytes.
    prefix.Whole = readWhole && stored.size() <= plainBytes;
    stored.resize(std::min(stored.size(), plainBytes));
    prefix.Bytes = std::move(stored);
    return prefix;
  }
  if (!readWhole) {
    // For a longer file only the truncated stored bytes are deciphered, and Whole stays false.
    prefix.Bytes = DecodeDataPrefix(stored, plainBytes);
    return prefix;
  }
  // One byte more tells whether the bytes are all there are.
  std::optional<std::string> plain = DecodeDataStart(stored, plainBytes + 1);
  if (!plain) return std::nullopt;
  prefix.Whole = plain->size() <= plainBytes;
  // The extra byte showed more content, so the result is cut back to plainBytes.
  if (!prefix.Whole) plain->resize(plainBytes);
  prefix.Bytes = std::move(*plain);
  return prefix;
}

bool RepairDataFile(const std::u16string& fileName) {
  // The comparison is case-sensitive, so "X.DAT" is not repaired.
  if (ExtractFileExt(fileName) != u".dat") return false;
  std::string stored;
  if (!platform::ReadWholeFile(fileName, stored)) return false;
  const std::optional<size_t> length = RepairedLength(stored);
  if (!length) return false;
  stored.resize(*length);
  // The file is replaced only when the shortened content deciphers; otherwise it stays untouched.
  return DecodeData(stored) && platform::ReplaceFile(fileName, stored);
}

}  // namespace corvela
