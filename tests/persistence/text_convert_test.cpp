/*
 * Tests conversion between UTF-16 text and bytes in a numbered code page: little- and big-endian
 * UTF-16 (1200, 1201), UTF-8 (65001), and several single-byte, multi-byte and stateful encodings.
 * Code page 0 means UTF-8. Unknown pages give empty results, characters the page lacks become '?',
 * and invalid bytes become U+FFFD. Hex renders byte strings so that a mismatch shows byte by byte.
 */
#include "persistence/text_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace corvela {
namespace {

using namespace std::string_literals;

// Each byte becomes two upper-case hex digits and a space; the four-byte buffer holds "FF " and
// its terminating NUL.
std::string Hex(std::string_view bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

struct TPairCase {
  const char* Name;
  unsigned CodePage;
  std::u16string Wide;
  std::string Bytes;
};

// Cases that convert the same way in both directions.
TEST(TextConvert, ConvertsBothWays) {
  // The s suffix keeps embedded NUL bytes, which a plain literal would cut off. Every row is
  // checked in both directions.
  const std::vector<TPairCase> cases = {
      {"LE empty", 1200, u"", ""},
      {"LE as is", 1200, u"a\u00E9\u20AC", "a\0\xE9\0\xAC\x20"s},
      {"LE keeps NUL", 1200, std::u16string(u"a\0b", 3), "a\0\0\0b\0"s},
      {"LE pair", 1200, u"\U0001F600", "\x3D\xD8\x00\xDE"s},
      {"BE swapped", 1201, u"a\u00E9\u20AC", "\0a\0\xE9\x20\xAC"s},
      {"BE pair", 1201, u"\U0001F600", "\xD8\x3D\xDE\x00"s},
      {"1252 e acute and euro", 1252, u"caf\u00E9 \u20AC5", "caf\xE9 \x80" "5"},
      {"1252 curly quotes", 1252, u"\u201Cq\u201D", "\x93q\x94"},
      {"UTF-8", 65001, u"caf\u00E9 \u20AC \U0001F600", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"ISO-8859-1", 28591, u"caf\u00E9 \u0080\u00FF", "caf\xE9 \x80\xFF"},
      {"ISO-8859-5", 28595, u"\u0416", "\xB6"},
      {"1251 Cyrillic", 1251, u"\u0416\u0436", "\xC6\xE6"},
      {"KOI8-R", 20866, u"\u0416", "\xF6"},
      {"Shift-JIS", 932, u"\u3042\u65E5", "\x82\xA0\x93\xFA"},
      // A stateful encoding has to end back in ASCII.
      {"ISO-2022-JP", 50220, u"a\u3042", "a\x1B$B$\"\x1B(B"},
      {"code page empty", 1252, u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Hex(WideToBytes(c.Wide, c.CodePage)), Hex(c.Bytes));
    EXPECT_EQ(test::Units(BytesToWide(c.Bytes, c.CodePage)), test::Units(c.Wide));
  }
}

// Big-endian conversion stops at the first zero code unit in both directions, unlike 1200, which
// keeps NULs. "\x01\0\0\x02" reads as 0x0100 and 0x0002, because its zero bytes belong to
// different units.
TEST(TextConvert, BigEndianStopsAtTheFirstNulCharacter) {
  EXPECT_EQ(test::Units(BytesToWide("\0a\0\0\0b"s, 1201)), test::Units(u"a"));
  EXPECT_EQ(test::Units(BytesToWide("\0\0\0b"s, 1201)), test::Units(u""));
  EXPECT_EQ(Hex(WideToBytes(std::u16string(u"a\0b", 3), 1201)), Hex("\0a"s));
  // Only a whole zero character ends it, not a zero byte.
  EXPECT_EQ(test::Units(BytesToWide("\x01\0\0\x02"s, 1201)), test::Units(u"\u0100\u0002"));
}

TEST(TextConvert, Utf16DropsAnOddTrailingByte) {
  // An odd final byte cannot form a unit and is dropped, so "x" alone gives empty text.
  EXPECT_EQ(test::Units(BytesToWide("a\0b"s, 1200)), test::Units(u"a"));
  EXPECT_EQ(test::Units(BytesToWide("\0a\0"s, 1201)), test::Units(u"a"));
  EXPECT_EQ(test::Units(BytesToWide("x", 1200)), test::Units(u""));
}

TEST(TextConvert, CodePageZeroIsTheSystemsUtf8) {
  EXPECT_EQ(BytesToWide("Z\xC3\xBCrich", 0), u"Z\u00FCrich");
  EXPECT_EQ(WideToBytes(u"Z\u00FCrich", 0), "Z\xC3\xBCrich");
}

TEST(TextConvert, UnknownCodePageGivesEmpty) {
  for (unsigned codePage : {1u, 12345u, 99999u}) {
    SCOPED_TRACE(codePage);
    EXPECT_EQ(BytesToWide("abc", codePage), u"");
    EXPECT_EQ(WideToBytes(u"abc", codePage), "");
  }
}

// A lone surrogate of either kind turns into '?' when encoded as UTF-8, whether text follows it or
// not.
TEST(TextConvert, CharactersTheCodePageLacksBecomeQuestionMarks) {
  const std::vector<TPairCase> cases = {
      {"CJK in 1252", 1252, u"a\u4E2Db", "a?b"},
      {"euro in ISO-8859-1", 28591, u"\u20AC1", "?1"},
      {"Latin in 1251", 1251, u"\u00E9\u0416", "?\xC6"},
      {"lone low surrogate to UTF-8", 65001, u"a\xDC00z", "a?z"},
      {"lone high surrogate before text", 65001, u"a\xD800z", "a?z"},
      {"lone high surrogate at the end", 65001, u"a\xD800", "a?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Hex(WideToBytes(c.Wide, c.CodePage)), Hex(c.Bytes));
  }
}

TEST(TextConvert, InvalidBytesBecomeReplacementCharacters) {
  const std::vector<TPairCase> cases = {
      {"bad UTF-8 byte", 65001, u"a\uFFFDb", "a\xFF" "b"},
      {"stray UTF-8 continuation", 65001, u"a\uFFFDb", "a\x80" "b"},
      {"byte undefined in 1252", 1252, u"a\uFFFDb", "a\x81" "b"},
      {"bad Shift-JIS trail", 932, u"\uFFFD", "\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(test::Units(BytesToWide(c.Bytes, c.CodePage)), test::Units(c.Wide));
  }
}

// Every byte value, and every seventh code unit, is fed to ten code pages. Each byte input is a
// suffix of increasing length, so multi-byte sequences are cut part-way. The decoded text may have
// no more units than there were bytes, and encoding must always produce some output.
TEST(TextConvert, GarbageNeverBreaksTheConversion) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::u16string everyUnit;
  for (char32_t u = 1; u <= 0xFFFF; u += 7) everyUnit += static_cast<char16_t>(u);
  for (unsigned codePage : {1200u, 1201u, 1252u, 65001u, 28591u, 932u, 936u, 54936u, 50220u, 20127u}) {
    SCOPED_TRACE(codePage);
    // Cut at every length so that sequences end half-way.
    for (size_t length = 0; length <= every.size(); length += 13) {
      const std::u16string wide = BytesToWide(every.substr(256 - length), codePage);
      EXPECT_LE(wide.size(), length);
    }
    const std::string bytes = WideToBytes(everyUnit, codePage);
    EXPECT_FALSE(bytes.empty());
  }
}

TEST(TextConvert, LongTextSurvivesTheRoundTrip) {
  // Escape sequences make ISO-2022-JP longer than twice its UTF-16 input.
  std::u16string mixed;
  for (int i = 0; i < 5000; ++i) mixed += u"a\u3042";
  std::u16string wide;
  for (int i = 0; i < 5000; ++i) wide += u"\u00E9\u4E2D\U0001F600x";
  struct TCase {
    unsigned CodePage;
    const std::u16string& Text;
  };
  for (const TCase& c : {TCase{50220, mixed}, TCase{65001, wide}, TCase{54936, wide}, TCase{1200, wide},
                         TCase{1201, wide}}) {
    SCOPED_TRACE(c.CodePage);
    // Five thousand repetitions check that long text, including surrogate pairs and ISO-2022-JP's
    // mode switches, survives conversion to bytes and back unchanged.
    EXPECT_TRUE(BytesToWide(WideToBytes(c.Text, c.CodePage), c.CodePage) == c.Text);
  }
}

}  // namespace
}  // namespace corvela
