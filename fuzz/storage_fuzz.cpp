// The enciphered storage: the block decoder, and the read of a ".dat" file
// that repairs trailing zero bytes.
#include <optional>

#include "fuzz/file_io.h"
#include "fuzz/fuzz_support.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "persistence/storage.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using fuzz::FileBytes;
using fuzz::Wide;
using fuzz::WriteFile;

void CheckDecoder(std::string_view stored) {
  // Encoding is undone exactly, whatever the bytes.
  const std::string encoded = EncodeData(stored);
  FUZZ_CHECK(encoded.size() % 16 == 0);
  const std::optional<std::string> back = DecodeData(encoded);
  FUZZ_CHECK(back && *back == stored);

  const std::optional<std::string> plain = DecodeData(stored);
  if (!plain) return;
  FUZZ_CHECK(plain->size() < stored.size() || stored.empty());
  // A look at the start shows the same bytes as the whole read.
  FUZZ_CHECK(DecodeDataPrefix(stored, plain->size()) == *plain);
  // The form a writer gives the bytes; other writers may have added fill.
  const std::string written = EncodeData(*plain);
  FUZZ_CHECK(DecodeData(written) == *plain);
  if (!plain->empty() && stored.size() == (plain->size() + 4 + 15) / 16 * 16) FUZZ_CHECK(written == stored);
}

// A file with zero bytes and a partial block after its stored form reads
// as that form, unless the form itself ends with a zero byte.
void CheckRepair(const std::filesystem::path& folder, std::string_view plain) {
  const std::string encoded = EncodeData(plain);
  if (encoded.empty() || encoded.back() == '\0') return;
  const std::filesystem::path path = folder / "repair.dat";
  WriteFile(path, encoded + std::string(plain.size() % 5, '\0') + std::string("\1\0\0\0", 4));
  std::string bytes;
  FUZZ_CHECK(ReadDataFile(Wide(path), bytes, true) && bytes == plain);
  FUZZ_CHECK(FileBytes(path) == encoded);
}

// A read either gives the plain bytes of what the file holds afterwards, or
// fails and leaves the file as it was.
void CheckFileRead(const std::filesystem::path& folder, std::string_view stored) {
  const std::filesystem::path path = folder / "fuzz.dat";
  WriteFile(path, stored);
  std::string bytes;
  bool read = false;
  try {
    read = ReadDataFile(Wide(path), bytes, true);
  } catch (const EDecodeFileError&) {
    FUZZ_CHECK(FileBytes(path) == stored);
    return;
  }
  FUZZ_CHECK(read);
  const std::string after = FileBytes(path);
  if (after.empty()) {
    FUZZ_CHECK(bytes.empty());
    return;
  }
  const std::optional<std::string> plain = DecodeData(after);
  FUZZ_CHECK(plain && *plain == bytes);
  // A repair only ever shortens the file.
  FUZZ_CHECK(after.size() <= stored.size() && stored.compare(0, after.size(), after) == 0);
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = corvela::fuzz::StartModules();
  const std::string_view stored = corvela::fuzz::Bytes(data, size);
  corvela::CheckDecoder(stored);
  corvela::CheckFileRead(folder, stored);
  corvela::CheckRepair(folder, stored);
  return 0;
}
