/*
 * Runs table tests on the URL helpers. ExpandURL resolves a link against a base page, FixURL trims
 * a URL, RefererURL strips credentials and the fragment, and EncodeURLParam percent-escapes a
 * value. Each row pairs an input with the text expected back, and a failure prints the input's
 * UTF-16 units through test::Units.
 */
#include "net/url.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

struct TExpandCase {
  std::u16string Url, Base, Expected;
};

TEST(ExpandURLTest, ResolvesEachFormOfLink) {
  // The rows show that a query replaces only the file name and that dot segments stay unresolved.
  // They also show that a protocol-relative link takes the base's scheme, and that a base with no
  // scheme gives the link back unchanged. Line breaks and blanks after the link are dropped first.
  const TExpandCase cases[] = {
      {u"next.htm", u"http://h/a/b.htm", u"http://h/a/next.htm"},
      {u"/x", u"http://h/a/b.htm", u"http://h/x"},
      {u"//g/y", u"https://h/a/b.htm", u"https://g/y"},
      {u"HTTPS://other/p", u"http://h/a/", u"HTTPS://other/p"},
      {u"/x", u"http://h", u"http://h/x"},
      {u"rel", u"http://h", u"http://h/rel"},
      {u"?q=1", u"http://h/a/b.htm", u"http://h/a/?q=1"},
      {u"../up", u"http://h/a/b", u"http://h/a/../up"},
      {u"page", u"no-scheme/base", u"page"},
      {u"page", u"://h/", u"page"},
      {u"next.htm\r\n ", u"http://h/a/", u"http://h/a/next.htm"},
      {u"", u"http://h/a/", u""},
      {u"http://h/x\r\n ", u"", u"http://h/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandURL(c.Url, c.Base), c.Expected) << test::Units(c.Url) << " on " << test::Units(c.Base);
}

TEST(ExpandURLTest, FixURLDropsEdgeBlanksAndEveryLineBreak) {
  // The leading control character goes along with the blanks and the tab at the ends, and the CR
  // LF in the middle is removed, which joins a to b.
  EXPECT_EQ(FixURL(u"\x01 http://h/a\r\nb \t"), u"http://h/ab");
}

TEST(RefererURLTest, DropsCredentialsAndFragment) {
  // The credentials end at the last @ before the host's first slash or ?. An @ in the path or
  // query is left alone.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"http://user:pass@h:8080/a/b?q=1#part", u"http://h:8080/a/b?q=1"},
      {u"https://user@h", u"https://h"},
      {u"http://a@b:c@h/p", u"http://h/p"},
      {u"http://h/mail@there", u"http://h/mail@there"},
      {u"http://h?to=x@y", u"http://h?to=x@y"},
      {u"page#top", u"page"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(RefererURL(url), expected) << test::Units(url);
}

TEST(EncodeURLParamTest, EscapesAllButTheKeptCharacters) {
  // Characters are escaped as UTF-8 bytes. So é gives two escapes, and a surrogate pair gives the
  // four bytes of one code point.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a b+c", u"a%20b%2Bc"},
      {u"AZaz09!$'()*-.@_", u"AZaz09!$'()*-.@_"},
      {u"a/b?c=d&e#f~%", u"a%2Fb%3Fc%3Dd%26e%23f%7E%25"},
      {u"\u00E9\u4E2D", u"%C3%A9%E4%B8%AD"},
      {u"\U0001F600", u"%F0%9F%98%80"},
      {u"Sys\\Config.dat", u"Sys%5CConfig.dat"},
      {u"", u""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(EncodeURLParam(input), expected) << test::Units(input);
}

}  // namespace
}  // namespace corvela
