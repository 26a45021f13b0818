/*
 * Checks conversions between byte strings and UTF-16: valid UTF-8 decodes to its characters, and
 * in the samples each byte outside valid UTF-8 becomes the unpaired surrogate 0xDC00 plus that
 * byte and encodes back to it. Unpaired surrogates that no byte produced encode as U+FFFD, and
 * UpperCaseAscii changes ASCII letters only.
 */
#include "upgrader/wide_text.h"

#include <gtest/gtest.h>

namespace corvela::upgrader {
namespace {

struct TRoundTrip {
  const char* Label;
  std::string Bytes;
  std::u16string Wide;
};

void PrintTo(const TRoundTrip& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderWideTextRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

// Both directions are checked, so each sample must be reversible, e.g. "M\xFCller" decodes 0xFC to
// U+DCFC and encodes it back to 0xFC.
TEST_P(UpgraderWideTextRoundTrip, DecodesAndEncodesBackToTheSameBytes) {
  const TRoundTrip& sample = GetParam();
  EXPECT_EQ(ToWide(sample.Bytes), sample.Wide);
  EXPECT_EQ(ToBytes(sample.Wide), sample.Bytes);
}

// File names on disk are bytes; those that are no UTF-8 must still name the
// same file after passing through wide text.
INSTANTIATE_TEST_SUITE_P(
    Samples, UpgraderWideTextRoundTrip,
    ::testing::Values(
        TRoundTrip{"Ascii", "/opt/corvela/corvela.exe", u"/opt/corvela/corvela.exe"},
        TRoundTrip{"TwoAndThreeBytes", "B\xC3\xBC" "cher \xE2\x82\xAC", u"B\u00FCcher \u20AC"},
        TRoundTrip{"FourBytes", "\xF0\x9F\x93\x9A", u"\U0001F4DA"},
        TRoundTrip{"Latin1Byte", "M\xFCller", u"M\xDCFCller"},
        TRoundTrip{"LoneContinuation", "a\x80z", u"a\xDC80z"},
        TRoundTrip{"TruncatedAtEnd", "ab\xE2\x82", u"ab\xDCE2\xDC82"},
        TRoundTrip{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        TRoundTrip{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        TRoundTrip{"AboveUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"}),
    [](const ::testing::TestParamInfo<TRoundTrip>& info) { return info.param.Label; });

// U+D800 and U+DC41 lie outside the U+DC80 to U+DCFF range the byte samples produce, so each is
// written as EF BF BD.
TEST(UpgraderWideText, UnpairedSurrogateThatNoByteMadeBecomesReplacementCharacter) {
  EXPECT_EQ(ToBytes(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(ToBytes(u"a\xDC41z"), "a\xEF\xBF\xBDz");
}

TEST(UpgraderWideText, UpperCasesOnlyAsciiLetters) {
  // Both ä and the escape U+DCFC stay unchanged.
  EXPECT_EQ(UpperCaseAscii(u"Corvela.exe-\u00E4\xDCFC"), u"CORVELA.EXE-\u00E4\xDCFC");
}

}  // namespace
}  // namespace corvela::upgrader
