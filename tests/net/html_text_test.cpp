#include "net/html_text.h"

#include <gtest/gtest.h>

#include "net/http.h"
#include "tests/test_support.h"

namespace corvela {
namespace {

TEST(HtmlTextDecoderTest, DecodesTheThreeReferenceForms) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"&#x0041;&#66;\\u0043", u"ABC"},
      {u"x&#x4e2D;y", u"x\u4E2Dy"},
      {u"&#x41;&#x00041;", u"&#x41;&#x00041;"},  // the hexadecimal form takes exactly four digits
      {u"&#123456;", u"&#123456;"},              // at most five decimal digits
      {u"&#99999;", std::u16string(1, static_cast<char16_t>(99999 & 0xFFFF))},
      {u"&#0065;&#9;", u"A\t"},
      {u"\\uD83D\\uDE00", u"\U0001F600"},
      {u"&#X0041;\\U0041", u"&#X0041;\\U0041"},  // the markers are case-sensitive
      {u"&amp;#x0041;", u"&amp;#x0041;"},
      {u"&#x0026;#66;", u"B"},  // later forms see the output of earlier ones
      {u"", u""},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(THttp::DecodeHtmlText(input), expected) << test::Units(input);
}

TEST(HtmlPlainTextTest, RendersPagesAsText) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<html><head><title>T</title><style>p{}</style></head><body><p>One  <b>two</b>\n three</p>"
       u"<script>var x = 1;</script><div>Four<br>Five</div></body></html>",
       u"One two three\r\nFour\r\nFive"},
      {u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", u"a\tb\r\nc\td"},
      {u"<pre>x  y\nz</pre>", u"x  y\r\nz"},
      {u"<p>caf&eacute; &amp; &#x4E2D;&nbsp;!</p>", u"caf\u00E9 & \u4E2D !"},
      {u"<ul><li>1</li><li>2</li></ul>unclosed <i>tags", u"1\r\n2\r\nunclosed tags"},
      {u"plain text only", u"plain text only"},
      {u"", u""},
  };
  THttp http;
  for (const auto& [html, expected] : cases) EXPECT_EQ(http.HttpToPlainText(html), expected) << test::Units(html);
}

}  // namespace
}  // namespace corvela
