/*
 * Tests LowerCaseText and CompareTextIgnoringCase on UTF-16 text with non-Latin letters, a
 * supplementary-plane pair, a lone surrogate and zero units inside the text.
 */
#include "platform/text_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace corvela::platform {
namespace {

TEST(TextCompare, LowerCaseCoversEveryScriptWhateverTheProgramsLocale) {
  const struct {
    std::u16string text;
    std::u16string lower;
  } cases[] = {
      {u"ABC xyz", u"abc xyz"},
      {u"\u00C4RZTE \u0110", u"\u00E4rzte \u0111"},
      {u"\u0391\u0392", u"\u03B1\u03B2"},
      // A supplementary-plane capital and a lone surrogate.
      {u"\U00010400\xD801", u"\U00010428\xD801"},
      {std::u16string(u"A\0B", 3), std::u16string(u"a\0b", 3)},
  };
  // Units compares code unit by code unit: U+10400 becomes U+10428 as one pair, the lone 0xD801
  // passes through unchanged, and the zero does not end the text.
  for (const auto& c : cases) EXPECT_EQ(test::Units(LowerCaseText(c.text)), test::Units(c.lower));
}

TEST(TextCompare, ComparisonIgnoresCaseAndTellsNamesWithZerosApart) {
  EXPECT_EQ(CompareTextIgnoringCase(u"Alpha", u"aLPHA"), 0);
  EXPECT_EQ(CompareTextIgnoringCase(u"\u00C4", u"\u00E4"), 0);
  EXPECT_LT(CompareTextIgnoringCase(u"Alpha", u"alpha2"), 0);
  EXPECT_GT(CompareTextIgnoringCase(u"beta", u"Alpha2"), 0);
  EXPECT_LT(CompareTextIgnoringCase(u"", u"a"), 0);
  // These differ only after a zero unit, so the comparison runs over the whole length.
  const std::u16string a(u"x\0a", 3), b(u"x\0b", 3);
  EXPECT_LT(CompareTextIgnoringCase(a, b), 0);
  EXPECT_GT(CompareTextIgnoringCase(b, a), 0);
}

}  // namespace
}  // namespace corvela::platform
