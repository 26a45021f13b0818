// A compiled message catalogue: any bytes, and catalogues written here from
// the input's lines, which must read back as written.
#include <algorithm>
#include <map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "util/message_catalogue.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using TPairs = std::map<std::string, std::string>;

bool IsCleanUtf8(std::string_view text) { return WideToUtf8(Utf8ToWide(text)) == text; }

// Every other line a text, the line after it its translation.
TPairs PairsOf(std::string_view input) {
  TPairs pairs;
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\n', start), input.size());
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string_view text = lines[i];
    const std::string_view translation = lines[i + 1];
    if (text.empty() || translation.empty() || text.find_first_of(std::string_view("\0\x04", 2)) != text.npos ||
        translation.find('\0') != translation.npos || !IsCleanUtf8(text) || !IsCleanUtf8(translation))
      continue;
    pairs.emplace(text, translation);
  }
  return pairs;
}

void PutWord(std::string& bytes, size_t at, uint32_t value, bool bigEndian) {
  for (size_t i = 0; i < 4; ++i) bytes[at + (bigEndian ? 3 - i : i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The layout msgfmt writes: header, both tables, then the texts, each with
// its zero byte; a header entry naming UTF-8 first.
std::string Catalogue(const TPairs& pairs, bool bigEndian) {
  std::vector<std::pair<std::string, std::string>> entries{{"", "Content-Type: text/plain; charset=UTF-8\n"}};
  entries.insert(entries.end(), pairs.begin(), pairs.end());
  const uint32_t count = static_cast<uint32_t>(entries.size());
  const uint32_t originals = 28;
  const uint32_t translations = originals + count * 8;
  std::string bytes(translations + count * 8, '\0');
  PutWord(bytes, 0, 0x950412DE, bigEndian);
  PutWord(bytes, 8, count, bigEndian);
  PutWord(bytes, 12, originals, bigEndian);
  PutWord(bytes, 16, translations, bigEndian);
  auto text = [&](uint32_t table, uint32_t index, const std::string& value) {
    PutWord(bytes, table + index * 8, static_cast<uint32_t>(value.size()), bigEndian);
    PutWord(bytes, table + index * 8 + 4, static_cast<uint32_t>(bytes.size()), bigEndian);
    bytes.append(value).push_back('\0');
  };
  for (uint32_t i = 0; i < count; ++i) text(originals, i, entries[i].first);
  for (uint32_t i = 0; i < count; ++i) text(translations, i, entries[i].second);
  return bytes;
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::string_view bytes = fuzz::Bytes(data, size);
  if (const auto catalogue = TMessageCatalogue::Parse(bytes)) {
    FUZZ_CHECK(TMessageCatalogue::HasMagic(bytes));
    // Bytes after a sound catalogue are not part of it.
    const auto longer = TMessageCatalogue::Parse(std::string(bytes) + "trailing");
    FUZZ_CHECK(longer && longer->Count() == catalogue->Count());
  }

  const TPairs pairs = PairsOf(bytes);
  for (const bool bigEndian : {false, true}) {
    const auto written = TMessageCatalogue::Parse(Catalogue(pairs, bigEndian));
    FUZZ_CHECK(written && written->Count() == pairs.size());
    for (const auto& [text, translation] : pairs) FUZZ_CHECK(written->Find(Utf8ToWide(text)) == Utf8ToWide(translation));
  }
  return 0;
}
