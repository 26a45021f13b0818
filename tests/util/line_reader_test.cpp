/*
 * Tests TLineReader, which splits a byte string at CR LF, LF or a lone CR and hands out each line
 * through Next until Next returns false. A break after the last line adds no empty line.
 */
#include "util/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvela {
namespace {

// Copies each view into a string, so the result does not depend on the reader or its text.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  TLineReader reader(text);
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

TEST(LineReader, EveryKindOfLineBreakEndsALine) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty text", "", {}},
      {"one line without break", "a", {"a"}},
      {"break after the last line", "a\r\n", {"a"}},
      {"CR LF, LF and CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"lone CRs before a late LF", "a\rb\rc\nd", {"a", "b", "c", "d"}},
      {"multi-byte characters stay whole", "\xC3\xA9\r\n\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.text), c.lines);
  }
}

// A lone CR ends a line even with no LF anywhere after it, so 200000 "line\r" pieces yield 200000
// lines.
TEST(LineReader, ManyLinesEndedByCRAloneAreReadInOnePass) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line\r";
  EXPECT_EQ(Lines(text).size(), 200000u);
}

}  // namespace
}  // namespace corvela
