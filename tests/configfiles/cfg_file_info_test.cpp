/*
 * Checks the per-kind configuration file descriptions: captions, dialog filters, extensions and
 * relative folders, the system and user paths built from them, existence checks, folder creation
 * and message texts. The fixture points the data and documents environment variables at a fresh
 * temporary folder and starts the file-types module around each test, so every path can be
 * predicted from that folder. Folder contents are set up on disk by the test itself before each
 * query.
 */
#include "configfiles/cfg_file_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// Converts to UTF-8 so that results can be compared with narrow literals and shown readably when a
// check fails.
std::string U8(const std::u16string& text) { return WideToUtf8(text); }

// Kinds started over private user data and documents folders.
class CfgFileInfoTest : public ::testing::Test {
 protected:
  // The members are built in declaration order, so FDir exists before FData and FDocs use its
  // path. The module is started only after both variables are set, so the paths it uses come from
  // the temporary folder.
  CfgFileInfoTest()
      : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()),
        FDocs("XDG_DOCUMENTS_DIR", (FDir.Path() / "docs").string()) {
    StartConfigFileTypesModule();
  }
  // Stops the module before the members are destroyed. The variables are then restored, and only
  // after that is the temporary folder removed.
  ~CfgFileInfoTest() override { StopConfigFileTypesModule(); }

  // Expected paths put the application's folder below each base. Data("") ends in a separator,
  // because appending an empty path adds one.
  std::string Data(const std::string& below) const { return (FDir.Path() / "data/Corvela" / below).string(); }
  std::string Docs(const std::string& below) const { return (FDir.Path() / "docs/Corvela" / below).string(); }

  test::TTempDir FDir;
  test::TScopedEnv FData;
  test::TScopedEnv FDocs;
};

TEST_F(CfgFileInfoTest, EachKindAnswersItsTexts) {
  struct TCase {
    TQXConfigFileType Kind;
    const char *Caption, *CaptionPlur, *CaptionBoth, *CaptionShort, *CaptionShortPlur, *DlgFilter, *FileExt, *RelPath,
        *RelDir;
  };
  // The kind with no folder gives an empty string for every text. RelPath keeps a trailing
  // backslash, while RelDir has none.
  const TCase cases[] = {
      {cftUnknown, "", "", "", "", "", "", "", "", ""},
      {cftConn, "Online Database", "Online Databases", "Online Database(s)", "Database", "Databases",
       "Online Database File|*.qxc|Any File|*.*", ".qxc", "Connections\\", "Connections"},
      {cftFilter, "Filter", "Filters", "Filter(s)", "Filter", "Filters", "Filter File|*.qxf|Any File|*.*", ".qxf",
       "Filters\\", "Filters"},
      {cftStyle, "Style", "Styles", "Style(s)", "Style", "Styles", "Style File|*.qxs|Any File|*.*", ".qxs", "Styles\\",
       "Styles"},
      {cftTheme, "Theme", "Themes", "Theme(s)", "Theme", "Themes", "Theme File|*.qxm|Any File|*.*", ".qxm", "Themes\\",
       "Themes"},
      {cftFulltextDB, "Fulltext Database", "Fulltext Databases", "Fulltext Database(s)", "Database", "Databases",
       "Fulltext Database File|*.qxu|Any File|*.*", ".qxu", "FulltextDBs\\", "FulltextDBs"},
      {cftRecognizer, "Recognizer", "Recognizers", "Recognizer(s)", "Recognizer", "Recognizers",
       "Recognizer File|*.qxr|Any File|*.*", ".qxr", "Recognizers\\", "Recognizers"},
  };
  for (const TCase& c : cases) {
    // Labels failures with the kind's ordinal, since one loop runs every row.
    SCOPED_TRACE(static_cast<int>(c.Kind));
    const TCfgFileInfoMatrix& info = CfgFileInfoMatrices(c.Kind);
    EXPECT_EQ(U8(info.Caption()), c.Caption);
    EXPECT_EQ(U8(info.CaptionPlur()), c.CaptionPlur);
    EXPECT_EQ(U8(info.CaptionBoth()), c.CaptionBoth);
    EXPECT_EQ(U8(info.CaptionShort()), c.CaptionShort);
    EXPECT_EQ(U8(info.CaptionShortPlur()), c.CaptionShortPlur);
    EXPECT_EQ(U8(info.DlgFilter()), c.DlgFilter);
    EXPECT_EQ(U8(info.FileExt()), c.FileExt);
    EXPECT_EQ(U8(info.RelPath()), c.RelPath);
    EXPECT_EQ(U8(info.RelDir()), c.RelDir);
  }
}

TEST_F(CfgFileInfoTest, SystemCopiesLieBelowTheUserDataFolderAndUserCopiesBelowTheDocuments) {
  const TCfgFileInfoMatrix& styles = CfgFileInfoMatrices(cftStyle);
  // System and data paths share the user data folder; only user copies go below the documents
  // folder. Each base path is expected with a trailing separator.
  EXPECT_EQ(U8(styles.PathDataBase()), Data(""));
  EXPECT_EQ(U8(styles.PathSysBase()), Data(""));
  EXPECT_EQ(U8(styles.PathUserBase()), Docs(""));
  EXPECT_EQ(U8(styles.PathData()), Data("Styles/"));
  EXPECT_EQ(U8(styles.PathSys()), Data("Styles/"));
  EXPECT_EQ(U8(styles.PathUser()), Docs("Styles/"));
  EXPECT_EQ(U8(styles.FileNameSys(u"APA 6th")), Data("Styles/APA 6th.qxs"));
  EXPECT_EQ(U8(styles.FileNameUser(u"APA 6th")), Docs("Styles/APA 6th.qxs"));
  EXPECT_EQ(U8(styles.FileName(u"APA 6th", false)), Data("Styles/APA 6th.qxs"));
  EXPECT_EQ(U8(styles.FileName(u"APA 6th", true)), Docs("Styles/APA 6th.qxs"));
  // FileNameData keeps the name exactly as given. Unlike FileNameSys and FileNameUser, it does not
  // add ".qxs".
  EXPECT_EQ(U8(styles.FileNameData(u"user.dat")), Data("Styles/user.dat")) << "no extension added";
}

TEST_F(CfgFileInfoTest, PathsOnDiskNeverHoldTheProtocolBackslash) {
  // RelPath holds a backslash, yet none of the paths built for disk may contain one, for any kind.
  for (const TQXConfigFileType kind : kConfigFileTypes) {
    const TCfgFileInfoMatrix& info = CfgFileInfoMatrices(kind);
    for (const std::u16string& path : {info.PathData(), info.PathSys(), info.PathUser(), info.FileNameSys(u"x"),
                                       info.FileNameUser(u"x"), info.FileNameData(u"x")})
      EXPECT_EQ(path.find(u'\\'), std::u16string::npos) << U8(path);
  }
}

TEST_F(CfgFileInfoTest, KindWithoutFolderUsesTheBaseFoldersThemselves) {
  const TCfgFileInfoMatrix& none = CfgFileInfoMatrices(cftUnknown);
  // With an empty relative folder, the folder paths are exactly the base paths, and file names sit
  // directly under them.
  EXPECT_EQ(U8(none.PathSys()), Data(""));
  EXPECT_EQ(U8(none.PathUser()), Docs(""));
  EXPECT_EQ(U8(none.FileNameSys(u"item")), Data("item"));
  EXPECT_EQ(U8(none.FileNameData(u"user.dat")), Data("user.dat"));
}

TEST_F(CfgFileInfoTest, FileExistsFindsTheSystemCopyFirst) {
  struct TCase {
    const char* Name;
    bool SysCopy, UserCopy;
    bool FlagBefore;
    bool Exists, FlagAfter;
  };
  // When no copy exists, FileExists leaves the flag untouched, so "neither" keeps true. When a
  // system copy exists, the flag is set to false even if a user copy also exists, as the "both"
  // row shows.
  const TCase cases[] = {
      {"neither", false, false, true, false, true},  // flag left alone
      {"system only", true, false, true, true, false},
      {"user only", false, true, false, true, true},
      {"both", true, true, true, true, false},
  };
  std::filesystem::create_directories(Data("Filters"));
  std::filesystem::create_directories(Docs("Filters"));
  const TCfgFileInfoMatrix& filters = CfgFileInfoMatrices(cftFilter);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case uses its own name as the item, so files written for earlier rows cannot make a
    // later row's copies appear.
    const std::u16string item = Utf8ToWide(c.Name);
    if (c.SysCopy) test::WriteBytes(Data("Filters/") + c.Name + ".qxf", "");
    if (c.UserCopy) test::WriteBytes(Docs("Filters/") + c.Name + ".qxf", "");
    EXPECT_EQ(filters.FileExistsSys(item), c.SysCopy);
    EXPECT_EQ(filters.FileExistsUser(item), c.UserCopy);
    bool isUser = c.FlagBefore;
    EXPECT_EQ(filters.FileExists(item, &isUser), c.Exists);
    EXPECT_EQ(isUser, c.FlagAfter);
    EXPECT_EQ(filters.FileExists(item), c.Exists);
  }
}

TEST_F(CfgFileInfoTest, EnsurePathCreatesTheKindsFolderOnce) {
  const TCfgFileInfoMatrix& themes = CfgFileInfoMatrices(cftTheme);
  EXPECT_TRUE(themes.EnsurePathData());
  EXPECT_TRUE(std::filesystem::is_directory(Data("Themes")));
  // A second call on a folder that already exists still reports success.
  EXPECT_TRUE(themes.EnsurePathData()) << "an existing folder";
  EXPECT_TRUE(themes.EnsurePathUser());
  EXPECT_TRUE(std::filesystem::is_directory(Docs("Themes")));
}

TEST_F(CfgFileInfoTest, EnsurePathAnswersFalseWhenAFileStandsInTheWay) {
  std::filesystem::create_directories(Data(""));
  // A plain file is placed where each folder should be, so creating the folder must fail.
  test::WriteBytes(Data("Recognizers"), "not a folder");
  std::filesystem::create_directories(Docs(""));
  test::WriteBytes(Docs("Recognizers"), "not a folder");
  const TCfgFileInfoMatrix& recognizers = CfgFileInfoMatrices(cftRecognizer);
  EXPECT_FALSE(recognizers.EnsurePathData());
  EXPECT_FALSE(recognizers.EnsurePathUser());
  // The failed call leaves the blocking file and its contents in place.
  EXPECT_EQ(test::ReadBytes(Data("Recognizers")), "not a folder");
}

TEST_F(CfgFileInfoTest, MessagesNameTheKind) {
  const TCfgFileInfoMatrix& conn = CfgFileInfoMatrices(cftConn);
  const TCfgFileInfoMatrix& styles = CfgFileInfoMatrices(cftStyle);
  // Messages insert the kind's caption, and MsgNameAlreadyExists adds the extension to the given
  // name. The modification warnings use \r\n line breaks.
  EXPECT_EQ(U8(styles.MsgFileNameNotEmpty()), "Please input a name for Style.");
  EXPECT_EQ(U8(conn.MsgModifySysFile()),
            "Modifications to a system Online Database file will be discarded in the next installation, "
            "continue?\r\n(It is recommended to use <Save As> to create a certain user Online Database file.)");
  EXPECT_EQ(U8(conn.MsgModifySysFileForbidden()),
            "Modifications to a system Online Database file is forbidden!\r\n"
            "(It is recommended to use <Save As> to create a certain user Online Database file.)");
  EXPECT_EQ(U8(styles.MsgNameAlreadyExists(u"APA 6th")), "Style file \"APA 6th.qxs\" already exists");
  EXPECT_EQ(U8(styles.MsgNewFileName()), "New Style File Name:");
  EXPECT_EQ(U8(styles.MsgNewName()), "Please enter a name for your new Style");
  EXPECT_EQ(U8(conn.MsgNewTitle()), "New Online Database Title:");
}

}  // namespace
}  // namespace corvela
