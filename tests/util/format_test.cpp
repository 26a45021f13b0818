/*
 * Checks the printf-like Format function by comparing its UTF-16 results, narrowed with
 * WideToNative, against expected byte strings. The tables cover text, signed, unsigned, hex and
 * fixed-point placeholders, argument indexes and how later placeholders continue after them,
 * width, left alignment and precision, and a decimal separator taken from TFormatSettings. Bad
 * patterns and mismatched arguments must raise an Exception with one fixed message that quotes the
 * pattern. SCOPED_TRACE names the row, so a failure inside a loop points to its case.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// The non-ASCII expectations are UTF-8 bytes, so these tests rely on WideToNative producing UTF-8.
std::string Narrow(const std::u16string& text) { return WideToNative(text); }

// One table row: a label for the trace, the string Format already produced while the table was
// being built, and the expected narrow text.
struct TFormatCase {
  const char* Name;
  std::u16string Result;
  const char* Expected;
};

TEST(Format, RendersEachPlaceholderType) {
  const std::u16string owned = u"owned";
  // Every Format call here runs while the vector is initialised, so an exception from any row ends
  // the test before SCOPED_TRACE can name that row. The fixed rows pin the rounding: 2.5 with no
  // decimals gives 2 and -0.25 with one decimal gives -0.2, so exact halves go to the even digit,
  // and 0.9996 with three decimals carries into 1.000. The hex of -1 shows 8 digits as an int and
  // 16 as a long long.
  const std::vector<TFormatCase> cases = {
      {"no placeholder", Format(u"plain text", {}), "plain text"},
      {"empty", Format(u"", {}), ""},
      {"text kinds", Format(u"[%s|%s|%s]", {u"lit", owned, std::u16string_view(u"view")}), "[lit|owned|view]"},
      {"non-ASCII text", Format(u"%s!", {u"Zo\u00EB"}), "Zo\xC3\xAB!"},
      {"signed", Format(u"%d %d %d", {0, -42, 1234567}), "0 -42 1234567"},
      {"int64 extremes", Format(u"%d %d", {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()}),
       "-9223372036854775808 9223372036854775807"},
      {"unsigned into %d", Format(u"%d", {42u}), "42"},
      {"unsigned", Format(u"%u", {std::numeric_limits<unsigned long long>::max()}), "18446744073709551615"},
      {"hex is upper case", Format(u"%x %x %X", {255, 0xDEADBEEFu, 10}), "FF DEADBEEF A"},
      {"negative 32-bit shows 32 bits", Format(u"%x %u", {-1, -2}), "FFFFFFFF 4294967294"},
      {"negative 64-bit shows 64 bits", Format(u"%x", {-1LL}), "FFFFFFFFFFFFFFFF"},
      {"fixed default precision", Format(u"%f", {2.0}), "2.00"},
      {"fixed precision", Format(u"%.3f", {3.14159}), "3.142"},
      {"fixed rounding carries", Format(u"%.3f", {0.9996}), "1.000"},
      {"fixed no decimals", Format(u"%.0f", {2.5}), "2"},
      {"fixed negative", Format(u"%.1f", {-0.25}), "-0.2"},
      {"fixed huge", Format(u"%.0f", {1e20}), "100000000000000000000"},
      {"upper case type", Format(u"%S=%D", {u"a", 1}), "a=1"},
      {"percent", Format(u"100%% of %d%%", {5}), "100% of 5%"},
      {"trailing text", Format(u"%s and after", {u"x"}), "x and after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Narrow(c.Result), c.Expected);
  }
}

// An index such as %0: selects that argument, and the next plain placeholder takes the argument
// after it. Tracing "%s %s %0:s %s" with a and b gives index 0, 1, 0, then 1, so the output is "a
// b a b".
TEST(Format, IndexPicksArgumentAndLaterPlaceholdersFollowOn) {
  const std::vector<TFormatCase> cases = {
      {"re-use first", Format(u"%s %0:s", {u"a"}), "a a"},
      {"jump back", Format(u"%s %s %0:s %s", {u"a", u"b"}), "a b a b"},
      {"jump ahead", Format(u"%1:s %0:s", {u"a", u"b"}), "b a"},
      {"index with width", Format(u"%0:5d|%0:-5d|", {42}), "   42|42   |"},
      {"multi-digit index", Format(u"%10:s", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, u"ten"}), "ten"},
      {"same argument two types", Format(u"%d=%0:x", {255}), "255=FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Narrow(c.Result), c.Expected);
  }
}

// Width pads with spaces on the left, or on the right after '-', and a width smaller than the text
// does not cut it. Precision cuts text but zero-fills integers after the sign. For %6.3d of 7,
// precision first gives "007", and width then pads that to "   007".
TEST(Format, WidthAlignmentAndPrecision) {
  const std::vector<TFormatCase> cases = {
      {"right aligned", Format(u"[%5s]", {u"ab"}), "[   ab]"},
      {"left aligned", Format(u"[%-5s]", {u"ab"}), "[ab   ]"},
      {"wider text not cut", Format(u"[%2s]", {u"abcdef"}), "[abcdef]"},
      {"precision cuts text", Format(u"[%.3s]", {u"abcdef"}), "[abc]"},
      {"precision and width on text", Format(u"[%-6.2s]", {u"abcdef"}), "[ab    ]"},
      {"negative number width", Format(u"[%5d]", {-42}), "[  -42]"},
      {"zero padding from precision", Format(u"[%.3d]", {5}), "[005]"},
      {"zero padding keeps sign first", Format(u"[%.3d]", {-5}), "[-005]"},
      {"precision below digits", Format(u"[%.2d]", {12345}), "[12345]"},
      {"width and precision", Format(u"[%6.3d]", {7}), "[   007]"},
      {"left width and precision", Format(u"[%-6.3d]", {7}), "[007   ]"},
      {"unsigned precision", Format(u"[%.4u]", {12u}), "[0012]"},
      {"hex precision", Format(u"[%.4x]", {255}), "[00FF]"},
      {"fixed width", Format(u"[%8.2f]", {-1.5}), "[   -1.50]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Narrow(c.Result), c.Expected);
  }
}

// The overload that takes TFormatSettings reads DecimalSeparator from it. The final call, made
// without settings, still writes a point for 0.5.
TEST(Format, DecimalSeparatorComesFromSettings) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_EQ(Narrow(Format(comma, u"%.3f", {3.14159})), "3,142");
  EXPECT_EQ(Narrow(Format(comma, u"%.2f|%d|%s", {-1234.5, 1000, u"1.5"})), "-1234,50|1000|1.5");
  // The separator is only the character written for "." in numbers.
  EXPECT_EQ(Narrow(Format(comma, u"1.0 %.0f", {7.0})), "1.0 7");
  EXPECT_EQ(Narrow(Format(u"%.1f", {0.5})), "0.5");
}

// Keeps the pattern and arguments unevaluated, unlike TFormatCase, so that Format runs inside the
// try block below.
struct TInvalidCase {
  const char* Name;
  std::u16string Pattern;
  std::vector<TFormatArg> Args;
};

// Format takes its arguments as a braced list, so a runtime vector is unpacked by its size. A row
// with more than two arguments records a failure and returns an empty string.
std::u16string FormatVector(std::u16string_view format, const std::vector<TFormatArg>& args) {
  // The argument count is part of what is tested, so spell it out.
  switch (args.size()) {
    case 0: return Format(format, {});
    case 1: return Format(format, {args[0]});
    case 2: return Format(format, {args[0], args[1]});
    default: ADD_FAILURE() << "add a case for " << args.size() << " arguments"; return {};
  }
}

// Each row must throw an Exception whose Message quotes the pattern in the fixed text and whose
// what() equals the narrow form of that message. In "%1:s %s" the index takes b, so the next %s
// needs a third argument. The unsigned row fails only because its value is above the signed range,
// since 42u is accepted for %d above.
TEST(Format, InvalidOrIncompatibleRaisesException) {
  const std::vector<TInvalidCase> cases = {
      {"missing argument", u"%s", {}},
      {"second missing", u"%s %s", {u"a"}},
      {"index beyond arguments", u"%2:s", {u"a", u"b"}},
      {"index then run out", u"%1:s %s", {u"a", u"b"}},
      {"number for %s", u"%s", {1}},
      {"text for %d", u"%d", {u"1"}},
      {"double for %d", u"%d", {1.0}},
      {"double for %x", u"%x", {1.0}},
      {"text for %u", u"%u", {u"1"}},
      {"integer for %f", u"%f", {1}},
      {"unsigned too large for %d", u"%d", {std::numeric_limits<unsigned long long>::max()}},
      {"unknown type", u"%q", {1}},
      {"percent at end", u"abc %", {1}},
      {"placeholder without type", u"%-5", {1}},
      {"huge width", u"%99999999d", {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      FormatVector(c.Pattern, c.Args);
      // This is reached only when Format returned normally, which is itself the failure.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(Narrow(e.Message()), "Format '" + Narrow(c.Pattern) + "' invalid or incompatible with argument");
      EXPECT_STREQ(e.what(), Narrow(e.Message()).c_str());
    }
  }
}

// Arguments left over after the pattern is consumed raise no exception and add nothing to the
// output.
TEST(Format, ExtraArgumentsAreIgnored) {
  EXPECT_EQ(Narrow(Format(u"%s", {u"a", u"b", 3})), "a");
}

}  // namespace
}  // namespace corvela
