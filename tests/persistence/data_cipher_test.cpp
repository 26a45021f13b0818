#include "persistence/data_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

TEST(DataCipher, RejectsWhatIsNotInTheStoredForm) {
  const std::string good = EncodeData("settings text of some length");
  std::string flipped = good;
  flipped.back() ^= 0x55;  // garbles the block that holds the length
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"shorter than a block", good.substr(0, 15)},
      {"not whole blocks", good + "x"},
      {"zero bytes appended", good + std::string(16, '\0')},
      {"garbled length block", flipped},
      {"plain text", std::string(32, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeData(c.stored).has_value());
  }
}

}  // namespace
}  // namespace corvela
