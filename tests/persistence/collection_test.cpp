/*
 * Tests the text forms of TStringList. Text writes CR LF after every line, and SetText splits at
 * CR LF, LF or a lone CR. CommaText and SetCommaText write and read a comma-separated form with
 * quoting. SetText and SetCommaText run on a list that already holds "old", so each case also
 * shows that they replace the list rather than append to it. IndexOf is checked for a search that
 * ignores letter case.
 */
#include "persistence/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using TLines = std::vector<std::u16string>;

std::string U8(std::u16string_view text) { return WideToNative(text); }

TStringList ListOf(const TLines& lines) {
  TStringList list;
  for (const auto& line : lines) list.Add(line);
  return list;
}

TEST(StringListText, EveryLineEndsWithCarriageReturnLineFeed) {
  EXPECT_EQ(ListOf({}).Text(), u"");
  // Even an empty line gets its own CR LF, so a list of one empty line does not give empty text.
  EXPECT_EQ(ListOf({u""}).Text(), u"\r\n");
  EXPECT_EQ(ListOf({u"a", u"", u"b c"}).Text(), u"a\r\n\r\nb c\r\n");
}

TEST(StringListText, SetTextSplitsAtEveryKindOfLineBreak) {
  const struct {
    const char* Label;
    std::u16string Text;
    TLines Lines;
  } cases[] = {
      {"empty", u"", {}},
      {"no break", u"a", {u"a"}},
      {"CR LF", u"a\r\nb", {u"a", u"b"}},
      {"LF", u"a\nb", {u"a", u"b"}},
      {"CR", u"a\rb", {u"a", u"b"}},
      {"final break adds no line", u"a\r\n", {u"a"}},
      {"final LF adds no line", u"a\n", {u"a"}},
      {"break alone", u"\r\n", {u""}},
      {"empty lines kept", u"a\r\n\r\nb\n\nc\r\rd", {u"a", u"", u"b", u"", u"c", u"", u"d"}},
      {"LF CR is two breaks", u"a\n\rb", {u"a", u"", u"b"}},
      {"blanks kept", u" a \t\r\n b", {u" a \t", u" b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // The "old" entry must be gone after SetText, even in the empty case, which must end with no
    // lines at all.
    TStringList list;
    list.Add(u"old");
    list.SetText(c.Text);
    EXPECT_EQ(list.Lines(), c.Lines);
  }
}

// The round trip holds because Text ends every line with a break and SetText drops only a final
// break. For example, {"", ""} gives "\r\n\r\n", which reads back as two empty lines.
TEST(StringListText, TextRoundTrips) {
  for (const TLines& lines : {TLines{}, TLines{u""}, TLines{u"a", u"", u"c"}, TLines{u"", u""}}) {
    TStringList list;
    list.SetText(ListOf(lines).Text());
    EXPECT_EQ(list.Lines(), lines);
  }
}

struct TCommaCase {
  const char* Label;
  TLines Lines;
  std::u16string Text;
};

// An item is quoted when it holds a blank, tab, comma or quote, or when it is the only item and is
// empty, which keeps it apart from the empty list. An empty item among others is written bare.
TEST(StringListCommaText, QuotesOnlyItemsThatNeedIt) {
  const std::vector<TCommaCase> cases = {
      {"empty list", {}, u""},
      {"single empty item", {u""}, u"\"\""},
      {"plain items", {u"a", u"b"}, u"a,b"},
      {"blank inside", {u"a b"}, u"\"a b\""},
      {"comma inside", {u"a,b", u"c"}, u"\"a,b\",c"},
      {"quotes doubled", {u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
      {"tab inside", {u"a\tb"}, u"\"a\tb\""},
      {"empty item among others", {u"a", u"", u"b"}, u"a,,b"},
      {"trailing empty item", {u"a", u""}, u"a,"},
      {"other characters left alone", {u"x'y;z", u"\u00E9"}, u"x'y;z,\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(U8(ListOf(c.Lines).CommaText()), U8(c.Text));
    TStringList back;
    // Reading each written form back must give the original lines.
    back.SetCommaText(c.Text);
    EXPECT_EQ(back.Lines(), c.Lines);
  }
}

// Outside quotes, a blank or control character separates items like a comma, and a run of them
// counts as one break. Empty items come only from commas, yet a comma followed by nothing but
// blanks at the end adds none ("a, " gives one item, "a," gives two).
TEST(StringListCommaText, SetCommaTextSeparatesAtCommasAndBlanksOutsideQuotes) {
  const std::vector<TCommaCase> cases = {
      {"blanks separate", {u"a", u"b", u"c"}, u"a b\tc"},
      {"blanks around commas", {u"a", u"b"}, u"  a ,  b  "},
      {"double comma", {u"a", u"", u"b"}, u"a,,b"},
      {"trailing comma", {u"a", u""}, u"a,"},
      {"trailing comma then blank", {u"a"}, u"a, "},
      {"leading comma", {u"", u"a"}, u",a"},
      {"quoted keeps blanks and commas", {u" a, b ", u"c"}, u"\" a, b \",c"},
      {"doubled quotes", {u"a\"b"}, u"\"a\"\"b\""},
      {"unterminated quote runs to the end", {u"a b"}, u"\"a b"},
      {"text after closing quote starts an item", {u"a", u"b"}, u"\"a\"b"},
      {"quote inside an unquoted item", {u"a\"b"}, u"a\"b"},
      {"blanks only", {}, u"   "},
      // U+0000 is a control character like the others.
      {"U+0000 separates", {u"a", u"b"}, std::u16string(u"a\0b", 3)},
      {"U+0000 alone", {}, std::u16string(1, u'\0')},
      {"U+0000 after a comma", {u"a", u"b"}, std::u16string(u"a,\0b", 4)},
      {"U+0000 quoted stays", {std::u16string(u"a\0b", 3)}, std::u16string(u"\"a\0b\"", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TStringList list;
    list.Add(u"old");
    list.SetCommaText(c.Text);
    EXPECT_EQ(list.Lines(), c.Lines);
  }
}

// Letter case is ignored but nothing else: a prefix or a trailing blank does not match, and the
// first of two matches wins.
TEST(StringListIndexOf, IgnoresLetterCaseAndFindsTheFirst) {
  const TStringList list = ListOf({u"Alpha", u"beta", u"ALPHA", u""});
  EXPECT_EQ(list.IndexOf(u"alpha"), 0);
  EXPECT_EQ(list.IndexOf(u"BETA"), 1);
  // An empty line matches the empty search, while an empty list gives -1.
  EXPECT_EQ(list.IndexOf(u""), 3);
  EXPECT_EQ(list.IndexOf(u"alph"), -1);
  EXPECT_EQ(list.IndexOf(u"alpha "), -1);
  EXPECT_EQ(ListOf({}).IndexOf(u""), -1);
}

}  // namespace
}  // namespace corvela
