#include "persistence/data_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace corvela {
namespace {

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  return bytes;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) (hex += kDigits[byte >> 4]) += kDigits[byte & 15];
  return hex;
}

// Stored forms computed apart from this code: the block buffer (plain bytes,
// zero fill, length) run twice through `openssl enc -aes-128-ecb -nopad`
// under the key of the data files.
TEST(DataCipher, StoredFormIsTheKnownAnswer) {
  const std::string stored = FromHex("de40e1e94f0d5f793ed5a05082a7bfbf");
  EXPECT_EQ(Hex(EncodeData("Corvela")), Hex(stored));
  EXPECT_EQ(DecodeData(stored), "Corvela");
}

TEST(DataCipher, FillOfAWholeFurtherBlockIsReadPast) {
  // "Corvela", 21 fill bytes, the length 7: two blocks, computed as above.
  EXPECT_EQ(DecodeData(FromHex("e900633b54c95f87467f2f42f42c06894b5082cf8ad73a72340106ecb45e2778")), "Corvela");
}

// A settings file as the first build wrote it; every build on every
// system must read it and write the same bytes.
TEST(DataCipher, StoredFileFixtureReadsAndIsWrittenAlike) {
  const std::string plain = "<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en</LangCode></TQXConfigSys></QXSys>\n";
  const std::string stored = test::ReadBytes(CORVELA_STORED_FIXTURE);
  EXPECT_EQ(DecodeData(stored), plain);
  EXPECT_EQ(Hex(EncodeData(plain)), Hex(stored));
}

TEST(DataCipher, StoredSizeIsPlainPlusTrailerRoundedToBlocks) {
  const struct {
    size_t plain;
    size_t stored;
  } cases[] = {{0, 0}, {1, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 48}, {4096, 4112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const std::string plain(c.plain, 'x');
    const std::string stored = EncodeData(plain);
    EXPECT_EQ(stored.size(), c.stored);
    EXPECT_EQ(DecodeData(stored), plain);
  }
}

TEST(DataCipher, EveryBlockIsEncipheredOnItsOwn) {
  // Two equal plain blocks give two equal stored blocks: no chaining.
  const std::string plain = std::string(16, 'A') + std::string(16, 'A') + "tail";
  const std::string stored = EncodeData(plain);
  ASSERT_EQ(stored.size(), 48u);
  EXPECT_EQ(stored.substr(0, 16), stored.substr(16, 16));
  EXPECT_EQ(stored.find("AAAA"), std::string::npos);
}

TEST(DataCipher, RoundTripsEveryByteValue) {
  std::string plain;
  for (int i = 0; i < 3 * 256; ++i) plain += static_cast<char>(i);
  EXPECT_EQ(DecodeData(EncodeData(plain)), plain);
}

struct TBadForm {
  const char* name;
  std::string stored;
};

std::vector<TBadForm> BadForms() {
  const std::string good = EncodeData("settings text of some length");
  std::string flipped = good;
  flipped.back() ^= 0x55;  // garbles the block that holds the length
  std::string firstFlipped = good;
  firstFlipped.front() ^= 0x55;
  return {
      {"shorter than a block", good.substr(0, 15)},
      {"not whole blocks", good + "x"},
      {"zero bytes appended", good + std::string(16, '\0')},
      {"garbled length block", flipped},
      {"plain text", std::string(32, 'p')},
      {"last block dropped", good.substr(0, 16)},
      {"another file's last block", good.substr(0, 16) + EncodeData(std::string(40, 'y')).substr(32)},
  };
}

TEST(DataCipher, RejectsWhatIsNotInTheStoredForm) {
  for (const TBadForm& c : BadForms()) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeData(c.stored).has_value());
  }
}

// The start of a stored form is the start of its whole decode, whichever
// blocks the plain text and the count end in.
TEST(DataCipher, StartIsTheStartOfTheWholeDecode) {
  for (const size_t size : {0, 1, 11, 12, 13, 15, 16, 17, 27, 28, 29, 31, 32, 33, 100}) {
    std::string plain;
    for (size_t i = 0; i < size; ++i) plain += static_cast<char>('a' + i % 26);
    const std::string stored = EncodeData(plain);
    for (const size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{32}, size - size / 2,
                               size, size + 1, size + 16, SIZE_MAX}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(count) + " asked");
      EXPECT_EQ(DecodeDataStart(stored, count), plain.substr(0, count));
    }
  }
}

TEST(DataCipher, StartRefusesWhatTheWholeDecodeRefuses) {
  for (const TBadForm& c : BadForms()) {
    SCOPED_TRACE(c.name);
    for (const size_t count : {0, 1, 16, 1000}) EXPECT_FALSE(DecodeDataStart(c.stored, count).has_value());
  }
}

// A form cut short has no length to check: its whole blocks give their
// plain bytes, fill and length included when they are there.
TEST(DataCipher, PrefixOfAFormCutShortIsItsWholeBlocksDeciphered) {
  const std::string plain(40, 'q');
  const std::string stored = EncodeData(plain);  // 48 bytes, the length in the last 4
  const struct {
    size_t cut;
    size_t count;
    size_t taken;
  } cases[] = {{48, 1000, 48}, {47, 1000, 32}, {33, 1000, 32}, {32, 1000, 32}, {31, 1000, 16},
               {15, 1000, 0},  {48, 17, 17},   {48, 16, 16},   {40, 0, 0},     {20, 10, 10}, {48, SIZE_MAX, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cut) + " stored, " + std::to_string(c.count) + " asked");
    const std::string start = DecodeDataPrefix(std::string_view(stored).substr(0, c.cut), c.count);
    EXPECT_EQ(start.size(), c.taken);
    EXPECT_EQ(start, (plain + std::string(4, '\0') + "\x28" + std::string(3, '\0')).substr(0, c.taken));
  }
}

}  // namespace
}  // namespace corvela
