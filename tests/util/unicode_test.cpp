#include "util/unicode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace corvela {
namespace {

struct TStoredCase {
  const char* Name;
  std::u16string Wide;
  std::string Stored;
};

TEST(WideToUtf8, EachUtf16UnitBecomesItsOwnSequence) {
  const std::vector<TStoredCase> cases = {
      {"empty", u"", ""},
      {"ascii with NUL", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"two-byte bounds", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"three-byte bounds", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {"e acute and euro", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      // U+1F600 as a pair: each surrogate is encoded alone, 6 bytes in all.
      {"supplementary pair", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
      {"lone high surrogate", u"x\xD800", "x\xED\xA0\x80"},
      {"lone low surrogate", u"\xDFFFy", "\xED\xBF\xBFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WideToUtf8(c.Wide), c.Stored);
    EXPECT_EQ(test::Units(Utf8ToWide(c.Stored)), test::Units(c.Wide));
  }
}

TEST(WideToUtf8, EveryUnitSurvivesTheRoundTrip) {
  // All 65536 unit values, surrogates included, in reading order and with
  // high/low surrogates deliberately mismatched.
  std::u16string all;
  for (char32_t c = 0; c <= 0xFFFF; ++c) all += static_cast<char16_t>(c);
  std::u16string reversed(all.rbegin(), all.rend());
  EXPECT_TRUE(Utf8ToWide(WideToUtf8(all)) == all);
  EXPECT_TRUE(Utf8ToWide(WideToUtf8(reversed)) == reversed);
}

struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  std::u16string Wide;
};

// Ill-formed parts become one replacement character each (the longest start
// of a well-formed sequence, or one byte), and an ASCII byte is always its
// character: no line break, quote or slash can hide in a broken sequence.
TEST(Utf8ToWide, ReplacesEachIllFormedPart) {
  const std::vector<TDecodeCase> cases = {
      {"standard four-byte becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80z", u"a\uFFFD\uFFFD\uFFFD\uFFFDz"},
      {"lead before an ASCII byte", "\xC3" "Az", u"\uFFFDAz"},
      {"three-byte lead before a line break", "\xE2\x82\nx", u"\uFFFD\nx"},
      {"overlong line break", "\xC0\x8A", u"\uFFFD\uFFFD"},
      {"overlong quote in three bytes", "\xE0\x80\xA2", u"\uFFFD\uFFFD\uFFFD"},
      {"surrogate unit, as stored text holds one", "\xED\xA0\x80", u"\xD800"},
      {"five-byte form", "\xF8\x88\x80\x80\x80z", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"bytes that cannot lead", "\xFE\xFF", u"\uFFFD\uFFFD"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(test::Units(Utf8ToWide(c.Bytes)), test::Units(c.Wide));
  }
}

TEST(Utf8ToWide, TruncatedSequenceAtTheEndIsOneReplacement) {
  const std::vector<TDecodeCase> cases = {
      {"two-byte lead alone", "ab\xC3", u"ab\uFFFD"},
      {"three-byte missing one", "ab\xE2\x82", u"ab\uFFFD"},
      {"four-byte missing one", "\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Decoded from an exactly sized heap copy so that ASan sees any read
    // past the end.
    const std::string exact(c.Bytes);
    EXPECT_EQ(test::Units(Utf8ToWide(std::string_view(exact.data(), exact.size()))), test::Units(c.Wide));
  }
}

TEST(WideToNative, JoinsPairsAndReplacesLoneSurrogates) {
  const std::vector<TStoredCase> cases = {
      {"plain", u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {"pair joined", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"lone high at end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"lone high before text", u"\xD83Dz", "\xEF\xBF\xBDz"},
      {"lone low", u"\xDE00z", "\xEF\xBF\xBDz"},
      {"low before high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high high low", u"\xD83D\U0001F600", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WideToNative(c.Wide), c.Stored);
  }
}

TEST(WideToNative, ReadsBackThroughNativeToWide) {
  const std::u16string text = u"Zo\u00EB \u4E2D\u6587 \U0001F600 \U00010000";
  EXPECT_EQ(test::Units(NativeToWide(WideToNative(text))), test::Units(text));
}

}  // namespace
}  // namespace corvela
