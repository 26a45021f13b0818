#include "persistence/data_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace corvela {
namespace {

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
