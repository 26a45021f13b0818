// `qxdat list` as a real process over kinds' folders in a temporary folder.
#include <gtest/gtest.h>

#include "tests/configfiles/config_kind_fixture.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using enum TQXConfigFileType;

// Each test writes items into kind folders through the inherited fixture, then runs the qxdat
// binary with `list` and a kind word, and checks its exit code, standard output and standard
// error.
class QxdatListTest : public test::ConfigKindTest {
 protected:
  // Run in this test's data and documents roots, which it inherits.
  static test::TProcessResult List(const std::string& kind) {
    return test::RunProcess({(test::BinFolder() / "qxdat").string(), "list", kind});
  }
  // Returns "(none)" when the index cannot be read, so a failing search below shows that no index
  // exists rather than an empty string.
  static std::string Index(TQXConfigFileType kind, bool isUser) {
    std::u16string text;
    return ReadTextFile(Folder(kind, isUser) + u"index.dat", text, true) ? WideToUtf8(text) : "(none)";
  }
};

// Three styles go in, two of them system and one user, plus a theme. The theme must stay out of
// the styles listing and show up only under themes.
TEST_F(QxdatListTest, SystemItemsComeFirstThenTheUsersEachInListOrder) {
  PutFile(cftStyle, false, u"harvard", u"Harvard");
  // The tab inside this title appears as a plain space in the expected line, because tabs separate
  // the fields of each output line.
  PutFile(cftStyle, false, u"APA", u"APA 7th\tedition");
  // The UTF-16 é in this title is expected on standard output as the two UTF-8 bytes C3 A9.
  PutFile(cftStyle, true, u"Mine", u"My \u00e9dition");
  PutFile(cftTheme, false, u"Night", u"Night", u"Theme");
  // Each line holds origin, name, title, an empty category, the version and the date. None of the
  // PutFile calls pass 200 or the date, so those values come from the fixture's item defaults.
  const char* expected =
      "sys\tAPA\tAPA 7th edition\t\t200\t2024-05-06 07:08:09\n"
      "sys\tharvard\tHarvard\t\t200\t2024-05-06 07:08:09\n"
      "user\tMine\tMy \xc3\xa9" "dition\t\t200\t2024-05-06 07:08:09\n";
  // All three spellings must give identical output, so the kind word is matched without regard to
  // case.
  for (const char* word : {"Styles", "styles", "STYLES"}) {
    SCOPED_TRACE(word);
    const auto result = List(word);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, expected);
    EXPECT_EQ(result.Err, "");
  }
  // Listed as the application lists: the missing indexes were written.
  EXPECT_NE(Index(cftStyle, false).find("Name=harvard"), std::string::npos);
  EXPECT_NE(Index(cftStyle, true).find("Name=Mine"), std::string::npos);
  EXPECT_EQ(List("themes").Out, "sys\tNight\tNight\t\t200\t2024-05-06 07:08:09\n");
  // A kind with no folder and no items prints nothing at all, not even a header.
  EXPECT_EQ(List("Filters").Out, "");
}

// Both kinds whose older index is XML are covered, each with its own root element name. Each is
// listed straight from the XML and is expected to have been rewritten as an INI-style index.
TEST_F(QxdatListTest, AnOlderXmlListingIsShownAndConvertedAtOnce) {
  struct TCase {
    TQXConfigFileType Kind;
    const char* Word;
    std::u16string Root;
  };
  for (const TCase& c : {TCase{cftStyle, "Styles", u"QXConfigList"}, TCase{cftTheme, "Themes", u"ThemeList"}}) {
    SCOPED_TRACE(c.Word);
    ASSERT_TRUE(ForceDirectories(Folder(c.Kind, false)));
    ASSERT_TRUE(WriteTextFile(Folder(c.Kind, false) + u"index.dat",
                              u"<" + c.Root +
                                  u"><Item Name=\"Old\" Title=\"Old one\" Category=\"Legacy\" Version=\"100\" "
                                  u"DateModified=\"2001-02-03\"/></" +
                                  c.Root + u">",
                              true));
    const auto result = List(c.Word);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "sys\tOld\tOld one\tLegacy\t100\t2001-02-03\n");
    // rfind with position 0 checks only whether the rewritten index starts with this section. The
    // \r\n line ends are part of what must match.
    EXPECT_EQ(Index(c.Kind, false).rfind("[Item]\r\nCategory=Legacy\r\n", 0), 0u) << Index(c.Kind, false);
  }
}

TEST_F(QxdatListTest, AnUnreadableListingEndsWithOneMessage) {
  ASSERT_TRUE(ForceDirectories(Folder(cftFilter, false)));
  // An unterminated tag stands in as an index that cannot be parsed.
  ASSERT_TRUE(WriteTextFile(Folder(cftFilter, false) + u"index.dat", u"<Damaged", true));
  const auto result = List("Filters");
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Out, "");
  // Exactly one newline means the failure is reported as a single line. The check on the next line
  // also requires that line to begin with the program's name.
  EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  EXPECT_EQ(result.Err.rfind("qxdat: ", 0), 0u) << result.Err;
}

TEST_F(QxdatListTest, OnlyTheSixKindFoldersAreKinds) {
  // Singular names, trailing path separators, a dotted suffix and the empty string must all be
  // refused. Only the exact kind words are accepted, apart from case.
  for (const char* word : {"Config", "Style", "Styles\\", "Styles.Volumes", "", "Themes/"}) {
    SCOPED_TRACE(word);
    const auto result = List(word);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("qxdat list KIND"), std::string::npos) << result.Err;
  }
  // Leaving out the kind altogether is also a usage error, with exit code 2.
  EXPECT_EQ(test::RunProcess({(test::BinFolder() / "qxdat").string(), "list"}).ExitCode, 2);
}

}  // namespace
}  // namespace corvela
