#include "util/message_catalogue.h"

#include <cstdint>

#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr uint32_t kMagic = 0x950412DE;
// The magic as a little-endian word of a big-endian catalogue.
constexpr uint32_t kSwappedMagic = 0xDE120495;
// The header: magic, revision, entry count, offsets of the original and the
// translated text tables, size and offset of a hash table (lookups here use
// their own).
constexpr size_t kHeaderSize = 7 * 4;
// The separator msgfmt puts between a context and its text.
constexpr char kContextEnd = '\x04';

uint32_t WordAt(std::string_view bytes, size_t at, bool bigEndian) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
  return value;
}

class TReader {
 public:
  TReader(std::string_view bytes, bool bigEndian) : FBytes(bytes), FBigEndian(bigEndian) {}

  // The word at `at`; false when it does not lie inside the bytes.
  bool Word(uint64_t at, uint32_t& value) const {
    if (at > FBytes.size() || FBytes.size() - at < 4) return false;
    value = WordAt(FBytes, at, FBigEndian);
    return true;
  }

  // Entry `index` of the string table at `table`: its bytes, which must lie
  // inside the file and be followed by the zero byte msgfmt always writes.
  bool Text(uint32_t table, uint32_t index, std::string_view& text) const {
    const uint64_t at = uint64_t{table} + uint64_t{index} * 8;
    uint32_t length = 0;
    uint32_t offset = 0;
    if (!Word(at, length) || !Word(at + 4, offset)) return false;
    const uint64_t end = uint64_t{offset} + length;
    if (end >= FBytes.size() || FBytes[end] != '\0') return false;
    text = FBytes.substr(offset, length);
    return true;
  }

 private:
  std::string_view FBytes;
  bool FBigEndian;
};

// The part before the first zero byte: the singular of a plural entry, the
// first form of its translations.
std::string_view FirstForm(std::string_view text) { return text.substr(0, text.find('\0')); }

// The "charset=" value of the header's Content-Type line; empty when none.
std::u16string HeaderCharset(std::string_view header) {
  for (size_t start = 0; start < header.size();) {
    size_t end = header.find('\n', start);
    if (end == std::string_view::npos) end = header.size();
    const std::u16string line = Utf8ToWide(header.substr(start, end - start));
    start = end + 1;
    if (!StartsText(line, u"Content-Type:")) continue;
    const size_t at = line.find(u"charset=");
    if (at == std::u16string::npos) return u"";
    std::u16string charset = line.substr(at + 8);
    return Trim(charset.substr(0, charset.find(u';')));
  }
  return u"";
}

bool IsUtf8Charset(std::u16string_view charset) {
  for (std::u16string_view name : {u"", u"UTF-8", u"UTF8", u"ASCII", u"US-ASCII"})
    if (SameText(charset, name)) return true;
  return false;
}

}  // namespace

bool TMessageCatalogue::HasMagic(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const uint32_t magic = WordAt(bytes, 0, false);
  return magic == kMagic || magic == kSwappedMagic;
}

std::optional<TMessageCatalogue> TMessageCatalogue::Parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxSize || !HasMagic(bytes)) return std::nullopt;
  const TReader reader(bytes, WordAt(bytes, 0, false) == kSwappedMagic);
  uint32_t revision = 0;
  uint32_t count = 0;
  uint32_t originals = 0;
  uint32_t translations = 0;
  reader.Word(4, revision);
  reader.Word(8, count);
  reader.Word(12, originals);
  reader.Word(16, translations);
  // A later major revision would change the layout.
  if (revision >> 16 != 0) return std::nullopt;
  // Both tables inside the bytes and apart: a count too large for the
  // tables would otherwise read one table's words as the other's.
  const uint64_t tableSize = uint64_t{count} * 8;
  const auto tableFits = [&](uint64_t at) { return at >= kHeaderSize && at + tableSize <= bytes.size(); };
  if (!tableFits(originals) || !tableFits(translations)) return std::nullopt;
  if (count > 0 && originals < translations + tableSize && translations < originals + tableSize) return std::nullopt;

  TMessageCatalogue catalogue;
  // Every text has bytes of its own in what catalogue writers make; texts
  // that share bytes would let a small file cost unbounded work and memory.
  uint64_t textBytes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view original;
    std::string_view translation;
    if (!reader.Text(originals, i, original) || !reader.Text(translations, i, translation)) return std::nullopt;
    textBytes += original.size() + translation.size();
    if (textBytes > bytes.size()) return std::nullopt;
    if (original.empty()) {
      if (!IsUtf8Charset(HeaderCharset(translation))) return std::nullopt;
      continue;
    }
    if (original.find(kContextEnd) != std::string_view::npos) continue;
    translation = FirstForm(translation);
    if (translation.empty()) continue;
    catalogue.FTranslations.emplace(Utf8ToWide(FirstForm(original)), Utf8ToWide(translation));
  }
  return catalogue;
}

std::optional<std::u16string> TMessageCatalogue::Find(std::u16string_view text) const {
  const auto found = FTranslations.find(std::u16string(text));
  if (found == FTranslations.end()) return std::nullopt;
  return found->second;
}

}  // namespace corvela
