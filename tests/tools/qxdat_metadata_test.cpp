// qxdat metadata and qxdat metadata save run as real processes over real
// metadata files in a temporary configuration folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "metadata/item_metadata_manager.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// The exact text that `metadata save` writes for the system file. It is Ref fields and templates,
// then Note, then Mind, with a fixed attribute order and a trailing newline. Flags="V" on a field
// and Visible="0" on a template both show up as "hidden" in the listing.
constexpr char kSysXml[] =
    "<MetaData><FieldsRef><Field Name=\"title\" FieldType=\"ftString\"/><Field Name=\"year\" "
    "FieldType=\"ftInteger\"/></FieldsRef><TemplatesRef><Template ImageIndex=\"0\" Index=\"0\" Name=\"Generic\" "
    "Title=\"Generic\"><Field Name=\"title\" Group=\"Main\" Title=\"Title\"/><Field Name=\"year\" Group=\"Main\" "
    "Title=\"Year\" Flags=\"V\"/></Template><Template ImageIndex=\"2\" Index=\"1\" Name=\"Book\" Title=\"Book\" "
    "Visible=\"0\"><Field Name=\"title\" Title=\"Book title\"/></Template></TemplatesRef><FieldsNote/>"
    "<TemplatesNote><Template ImageIndex=\"1\" Index=\"0\" Name=\"General\" Title=\"General\"/></TemplatesNote>"
    "<FieldsMind/><TemplatesMind/></MetaData>\n";

// What save writes for a user file that holds no differences: every section empty, in the order
// used for user files. The error cases also use it as a well-formed user file.
constexpr char kNoDifferences[] =
    "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef/><TemplatesMind/></MetaData>\n";

class QxdatMetadataTest : public ::testing::Test {
 protected:
  // The constructor body runs after FDir and FData are initialized. So MetaDataFolder() already
  // resolves under the temporary XDG_DATA_HOME when the folder is created.
  QxdatMetadataTest() { std::filesystem::create_directories(WideToUtf8(MetaDataFolder())); }

  test::TProcessResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(test::BinFolder() / "qxdat").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The child is given the same XDG_DATA_HOME explicitly, so it reads and writes the files that
    // SysFile and UserFile name here.
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + (FDir.Path() / "data").string()});
  }
  static std::u16string SysFile() { return MetaDataFolder() + TItemMetaDataManager::kSysFileName; }
  static std::u16string UserFile() { return MetaDataFolder() + TItemMetaDataManager::kUserFileName; }
  // A failed ASSERT_TRUE in a helper returns only from Put, not from the test. The test still
  // records the failure.
  static void Put(const std::u16string& file, const std::string& xml) {
    ASSERT_TRUE(WriteTextFile(file, Utf8ToWide(xml), true));
  }
  static std::string Text(const std::u16string& file) {
    std::u16string text;
    // EXPECT_TRUE is used here because ASSERT_* can only be used in functions returning void, and
    // this one returns the text.
    EXPECT_TRUE(ReadTextFile(file, text, true));
    return WideToUtf8(text);
  }

  test::TTempDir FDir;
  // FData must be declared after FDir, since members are initialized in declaration order and its
  // value is built from FDir's path.
  test::TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
};

// The user file adds a field and overrides Book's title and visibility. The listing must show the
// merged result. Book takes "My book" and is no longer hidden. The added field follows the shipped
// one with its group and Flags. The &amp; is shown decoded as &.
TEST_F(QxdatMetadataTest, ShowsEachKindsTemplatesWithTheUsersDifferences) {
  Put(SysFile(), kSysXml);
  Put(UserFile(),
      "<MetaData><FieldsRef><Field Name=\"__isbn\" FieldType=\"ftString\"/></FieldsRef><TemplatesRef>"
      "<Template Name=\"Book\" Visible=\"1\" Title=\"My book\"><Field Name=\"__isbn\" Group=\"Extra\" Index=\"1\" "
      "Title=\"ISBN &amp; more\" Flags=\"V\"/></Template></TemplatesRef></MetaData>");
  const auto result = Run({"metadata"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(result.Out,
            "Notes:\n"
            "  General \"General\"\n"
            "\n"
            "References:\n"
            "  Generic \"Generic\"\n"
            "    title \"Title\", group Main\n"
            "    year \"Year\", group Main, hidden\n"
            "  Book \"My book\"\n"
            "    title \"Book title\"\n"
            "    __isbn \"ISBN & more\", group Extra, hidden\n"
            "\n"
            "Mind maps:\n"
            "  (no templates)\n");
}

// The system file also spells the integer type as "ftinteger". Save must write it back as
// ftInteger, so field types are read without regard to case.
TEST_F(QxdatMetadataTest, SaveRewritesTheShippedFormAndOnlyTheDifferences) {
  // Hand-edited: sections in another order, blanks between elements, and a
  // user file that repeats the shipped values beside one real change.
  Put(SysFile(),
      "<MetaData>\n <FieldsMind/><TemplatesNote><Template Name=\"General\" Title=\"General\" Index=\"0\" "
      "ImageIndex=\"1\"/></TemplatesNote>\n <TemplatesRef><Template Name=\"Generic\" Title=\"Generic\" "
      "ImageIndex=\"0\" Index=\"0\">\n  <Field Title=\"Title\" Name=\"title\" Group=\"Main\"/>\n  <Field "
      "Name=\"year\" Group=\"Main\" Title=\"Year\" Flags=\"V\"/></Template><Template Name=\"Book\" Index=\"1\" "
      "ImageIndex=\"2\" Title=\"Book\" Visible=\"0\"><Field Name=\"title\" Title=\"Book title\"/></Template>"
      "</TemplatesRef>\n <FieldsRef><Field FieldType=\"ftString\" Name=\"title\"/><Field Name=\"year\" "
      "FieldType=\"ftinteger\"/></FieldsRef></MetaData>\n");
  // Of everything this user file says, only Book's Visible="1" differs from the shipped file. The
  // repeated Generic entry and Book's repeated attributes and field must all be dropped.
  Put(UserFile(),
      "<MetaData><TemplatesRef><Template Name=\"Book\" ImageIndex=\"2\" Index=\"1\" Title=\"Book\" Visible=\"1\">"
      "<Field Name=\"title\" Title=\"Book title\"/></Template><Template Name=\"Generic\" Title=\"Generic\"/>"
      "</TemplatesRef></MetaData>");
  // A successful save prints nothing on either stream.
  const auto result = Run({"metadata", "save"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(Text(SysFile()), kSysXml);
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef>"
            "<Template Name=\"Book\" Visible=\"1\"/></TemplatesRef><TemplatesMind/></MetaData>\n");

  // A second run finds nothing to change.
  ASSERT_EQ(Run({"metadata", "save"}).ExitCode, 0);
  EXPECT_EQ(Text(SysFile()), kSysXml);
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef>"
            "<Template Name=\"Book\" Visible=\"1\"/></TemplatesRef><TemplatesMind/></MetaData>\n");
}

// With no user file, Book keeps the shipped Visible="0" and is listed as hidden. Save then creates
// the user file with no differences in it.
TEST_F(QxdatMetadataTest, MissingUserFileMeansNoDifferences) {
  Put(SysFile(), kSysXml);
  const auto shown = Run({"metadata"});
  EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
  EXPECT_NE(shown.Out.find("  Book \"Book\", hidden\n"), std::string::npos) << shown.Out;
  ASSERT_EQ(Run({"metadata", "save"}).ExitCode, 0);
  EXPECT_EQ(Text(SysFile()), kSysXml);
  EXPECT_EQ(Text(UserFile()), kNoDifferences);
}

TEST_F(QxdatMetadataTest, UnreadableFilesEndItWithOneMessageAndChangeNothing) {
  std::string cut = kSysXml;
  // Halving the text cuts it in the middle of the markup, so the system file is no longer
  // well-formed XML.
  cut.resize(cut.size() / 2);
  // This user file never closes its Template list or its root element.
  const std::string damagedUser = "<MetaData><TemplatesRef><Template Name=\"Book\" Visible=\"1\"/>";
  const struct {
    const char* name;
    std::optional<std::string> sys, user;
    bool userIsFolder;
  } cases[] = {
      {"no system file", std::nullopt, kNoDifferences, false},
      {"a system file cut short", cut, kNoDifferences, false},
      {"a user file cut short", kSysXml, damagedUser, false},
      {"an empty user file", kSysXml, "", false},
      {"a folder in the user file's place", kSysXml, std::nullopt, true},
  };
  for (const auto& c : cases) {
    // Each case runs both as a plain listing and as save, and neither may change anything on disk.
    for (const char* command : {"", "save"}) {
      SCOPED_TRACE(std::string(c.name) + " " + command);
      // remove_all also clears the folder that the last case puts where the user file belongs.
      std::filesystem::remove_all(WideToUtf8(SysFile()));
      std::filesystem::remove_all(WideToUtf8(UserFile()));
      if (c.sys) Put(SysFile(), *c.sys);
      if (c.user) Put(UserFile(), *c.user);
      if (c.userIsFolder) std::filesystem::create_directories(WideToUtf8(UserFile()));
      // Byte snapshots taken before the run let the check after it prove that a failed save left
      // both files untouched.
      const std::string sysBefore = c.sys ? test::ReadBytes(WideToUtf8(SysFile())) : "";
      const std::string userBefore = c.user ? test::ReadBytes(WideToUtf8(UserFile())) : "";

      // The empty command string selects a run with no operand after `metadata`.
      const auto result = *command ? Run({"metadata", command}) : Run({"metadata"});
      EXPECT_EQ(result.ExitCode, 1);
      EXPECT_EQ(result.Out, "");
      EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
      EXPECT_EQ(result.Err.find("qxdat: "), 0u) << result.Err;
      if (c.sys) {
        EXPECT_EQ(test::ReadBytes(WideToUtf8(SysFile())), sysBefore);
      }
      if (c.user) {
        EXPECT_EQ(test::ReadBytes(WideToUtf8(UserFile())), userBefore);
      }
      // A missing system file must not be created by either command.
      EXPECT_EQ(std::filesystem::exists(WideToUtf8(SysFile())), c.sys.has_value());
    }
  }
}

// Operands here are case-sensitive, so "Save" is refused. Extra operands and `save` without
// `metadata` are usage errors too, and each prints the usage line.
TEST_F(QxdatMetadataTest, OtherOperandsAreAUsageError) {
  Put(SysFile(), kSysXml);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"metadata", "Save"}, {"metadata", "save", "x"}, {"metadata", "x"}, {"save"}}) {
    const auto result = Run(args);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("qxdat metadata | qxdat metadata save"), std::string::npos) << result.Err;
  }
  // None of the refused runs may create a user file.
  EXPECT_FALSE(std::filesystem::exists(WideToUtf8(UserFile())));
}

}  // namespace
}  // namespace corvela
