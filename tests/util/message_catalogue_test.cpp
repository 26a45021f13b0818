/*
 * Tests TMessageCatalogue, which parses compiled msgfmt catalogues of either byte order and
 * answers Find with the UTF-16 translation of a UTF-16 original, or with nothing. Test files come
 * from a directory set by the build. Several tests locate header words and entry tables of the
 * little-endian copy with WordAt and EntryPlace, overwrite one word with SetWord, and expect Parse
 * to refuse the whole file.
 */
#include "util/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "tests/test_support.h"

namespace corvela {
namespace {

const std::filesystem::path kCatalogues = CORVELA_TEST_CATALOGUES;

std::string Catalogue(const char* name) { return test::ReadBytes(kCatalogues / name); }

// Parses a copy that ends exactly where `bytes` end, so that a read past the
// end is caught by the address sanitizer.
std::optional<TMessageCatalogue> ParseExact(std::string_view bytes) {
  // A heap array of the exact size has no terminating zero or spare capacity after the last byte,
  // unlike a std::string.
  const auto copy = std::make_unique<char[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return TMessageCatalogue::Parse(std::string_view(copy.get(), bytes.size()));
}

// Little-endian words of a catalogue, to damage it in chosen places.
uint32_t WordAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Counts i from 3 down to 0, so the byte at at+3 ends up highest: the bytes 01 02 03 04 give
  // 0x04030201.
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
void SetWord(std::string& bytes, size_t at, uint32_t value) {
  // Writes the lowest byte first, which is the inverse of WordAt.
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the tables of a little-endian catalogue put entry `index`.
struct TEntryPlace {
  // Byte offsets of the four words describing one entry: the original's length and offset, then
  // the translation's length and offset.
  size_t OriginalLength, OriginalOffset, TranslationLength, TranslationOffset;
};
TEntryPlace EntryPlace(const std::string& bytes, uint32_t index) {
  // The word at 12 locates the originals table and the word at 16 the translations table. Each
  // entry in them is 8 bytes, a length word followed by an offset word, so entry 2 of a table at
  // 28 has its length at 44 and its offset at 48.
  const size_t originals = WordAt(bytes, 12) + 8 * index;
  const size_t translations = WordAt(bytes, 16) + 8 * index;
  return {originals, originals + 4, translations, translations + 4};
}
// The index of the entry whose original is `text`.
uint32_t EntryIndex(const std::string& bytes, std::string_view text) {
  // The word at 8 is the entry count, and originals are compared as raw bytes.
  for (uint32_t i = 0; i < WordAt(bytes, 8); ++i) {
    const TEntryPlace place = EntryPlace(bytes, i);
    if (std::string_view(bytes).substr(WordAt(bytes, place.OriginalOffset), WordAt(bytes, place.OriginalLength)) ==
        text)
      return i;
  }
  ADD_FAILURE() << "no entry " << text;
  return 0;
}

// Both byte orders must give the same answers. A plural entry is found by its singular but not its
// plural form. A context-only entry is found neither by its plain text nor by context, separator
// and text. Untranslated and fuzzy originals and the empty-original header give nothing.
TEST(MessageCatalogueTest, LooksUpWhatMsgfmtWroteInEitherByteOrder) {
  const struct {
    std::u16string text;
    std::optional<std::u16string> translation;
  } lookups[] = {
      {u"Connected", u"Verbunden"},
      {u"%s downloaded", u"%s heruntergeladen"},
      {u"Größe €", u"Grootte € \U0001D11E"},
      {u"%d file", u"%d Datei"},  // the singular finds a plural entry
      {u"%d files", std::nullopt},
      {u"Close", u"Schließen"},  // the entry without context
      {u"Open", std::nullopt},   // only with a context
      {u"menu\x04Open", std::nullopt},
      {u"Not yet translated", std::nullopt},
      {u"Fuzzy", std::nullopt},
      {u"", std::nullopt},  // the header is no translation
      {u"connected", std::nullopt},
  };
  for (const char* name : {"reader.mo", "reader.be.mo"}) {
    SCOPED_TRACE(name);
    const auto catalogue = TMessageCatalogue::Parse(Catalogue(name));
    ASSERT_TRUE(catalogue);
    for (const auto& lookup : lookups) {
      SCOPED_TRACE(test::Units(lookup.text));
      EXPECT_EQ(catalogue->Find(lookup.text), lookup.translation);
    }
  }
}

TEST(MessageCatalogueTest, TheSampleCatalogueReads) {
  const auto catalogue = TMessageCatalogue::Parse(test::ReadBytes(CORVELA_SAMPLE_CATALOGUE));
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->Find(u"Info file"), u"Infodatei");
  EXPECT_EQ(catalogue->Find(u"%s skipped"), u"%s übersprungen");
}

TEST(MessageCatalogueTest, ACatalogueInAnotherCharsetIsRefused) {
  // A catalogue whose header names another charset is refused rather than converted.
  EXPECT_FALSE(TMessageCatalogue::Parse(Catalogue("latin1.mo")));
}

// The whole file parses, but every prefix from zero bytes up to one byte short of the end must
// fail.
TEST(MessageCatalogueTest, EveryTruncationIsRefusedAsAWhole) {
  for (const char* name : {"reader.mo", "reader.be.mo"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Catalogue(name);
    ASSERT_TRUE(ParseExact(bytes));
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(ParseExact(std::string_view(bytes).substr(0, length))) << "cut at " << length;
  }
}

TEST(MessageCatalogueTest, DamagedHeadersAndTablesAreRefused) {
  const std::string sound = Catalogue("reader.mo");
  const uint32_t size = static_cast<uint32_t>(sound.size());
  // Entry 0 is the header, so entry 1 is the first real text, and last is the final entry by
  // count.
  const TEntryPlace first = EntryPlace(sound, 1);
  const TEntryPlace last = EntryPlace(sound, WordAt(sound, 8) - 1);
  const struct {
    const char* name;
    size_t at;
    uint32_t value;
  } damages[] = {
      {"another magic number", 0, 0x950412DF},
      {"a later major revision", 4, 0x00010000},
      {"more entries than the tables hold", 8, WordAt(sound, 8) + 1},
      {"the largest entry count", 8, UINT32_MAX},
      {"originals table past the end", 12, size - 4},
      {"originals table at the largest offset", 12, UINT32_MAX},
      {"translations table past the end", 16, size},
      {"a text starting past the end", first.OriginalOffset, size},
      {"a text at the largest offset", first.TranslationOffset, UINT32_MAX},
      {"a text running past the end", last.TranslationLength, size},
      {"a text length that wraps around", first.OriginalLength, UINT32_MAX},
      {"a text without its zero byte", first.OriginalLength, WordAt(sound, first.OriginalLength) + 1},
  };
  // Each row corrupts one word of a copy of the file. The bad words are counts and table offsets
  // that reach past the data, text offsets and lengths whose sum passes or wraps past the end, and
  // a length one greater that pulls the text's zero byte inside it.
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::string bytes = sound;
    SetWord(bytes, damage.at, damage.value);
    EXPECT_FALSE(ParseExact(bytes));
  }
}

TEST(MessageCatalogueTest, TextsThatShareTheirBytesAreRefused) {
  // Each entry's translation made the header's, the longest text: a small
  // file that would otherwise expand into many copies of one text.
  std::string bytes = Catalogue("reader.mo");
  const TEntryPlace header = EntryPlace(bytes, 0);
  for (uint32_t i = 1; i < WordAt(bytes, 8); ++i) {
    const TEntryPlace place = EntryPlace(bytes, i);
    SetWord(bytes, place.TranslationLength, WordAt(bytes, header.TranslationLength));
    SetWord(bytes, place.TranslationOffset, WordAt(bytes, header.TranslationOffset));
  }
  // Parse refuses the file as a whole rather than keeping the entries whose bytes are not shared.
  EXPECT_FALSE(ParseExact(bytes));
}

TEST(MessageCatalogueTest, AnEmptyTranslationLeavesItsTextUntranslated) {
  std::string bytes = Catalogue("reader.mo");
  const TEntryPlace place = EntryPlace(bytes, EntryIndex(bytes, "Connected"));
  // The empty text at the zero byte that ends the old translation.
  SetWord(bytes, place.TranslationOffset,
          WordAt(bytes, place.TranslationOffset) + WordAt(bytes, place.TranslationLength));
  SetWord(bytes, place.TranslationLength, 0);
  const auto catalogue = ParseExact(bytes);
  ASSERT_TRUE(catalogue);
  // An empty translation counts as a missing one rather than being returned as an empty string,
  // and the other entries keep their translations.
  EXPECT_EQ(catalogue->Find(u"Connected"), std::nullopt);
  EXPECT_EQ(catalogue->Find(u"Close"), u"Schließen");
}

// kMaxSize is inclusive: padding the file with zero bytes to exactly that size still parses, and
// one byte more fails.
TEST(MessageCatalogueTest, SizeIsBounded) {
  std::string bytes = Catalogue("reader.mo");
  bytes.resize(TMessageCatalogue::kMaxSize, '\0');
  EXPECT_TRUE(TMessageCatalogue::Parse(bytes));
  bytes.push_back('\0');
  EXPECT_FALSE(TMessageCatalogue::Parse(bytes));
}

// HasMagic accepts both byte orders and rejects a three-byte input and a text in another format.
TEST(MessageCatalogueTest, MagicNumberOfEitherByteOrder) {
  EXPECT_TRUE(TMessageCatalogue::HasMagic(Catalogue("reader.mo")));
  EXPECT_TRUE(TMessageCatalogue::HasMagic(Catalogue("reader.be.mo")));
  EXPECT_FALSE(TMessageCatalogue::HasMagic("\xDE\x12\x04"));
  EXPECT_FALSE(TMessageCatalogue::HasMagic("<QXSys PropFormat=\"node\">"));
}

}  // namespace
}  // namespace corvela
