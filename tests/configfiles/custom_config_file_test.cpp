// Configuration files of a kind against real files in a temporary folder and
// module announcements of real processes.
#include "configfiles/custom_config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// Each UTF-16 comparison in these tests goes through this, so both sides are std::string values
// that EXPECT_EQ can print when it fails.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// The message of what `call` raised; nothing when it raised nothing.
template <class F>
std::optional<std::string> ErrorOf(F&& call) {
  // Only exceptions derived from Exception are caught. Any other exception escapes and fails the
  // test on its own.
  try {
    call();
  } catch (const Exception& error) {
    return U8(error.Message());
  }
  // Reaching here means `call` returned normally, so the test compares against std::nullopt.
  return std::nullopt;
}

// A style: root "Style", and a body that an older version cannot be
// converted from when asked to fail.
class TStyleFile : public TQXCustomConfigFile {
 public:
  // These two overrides set the kind: "Style" is the root that load and save expect, and cftStyle
  // is the type the observer reports in ALoadedFileFollowsChangesOfItsFile.
  std::u16string RootName() const override { return u"Style"; }
  TQXConfigFileType CfgFileType() const override { return cftStyle; }
  // FailUpgrade drives UpgradeDef, Observe is returned by UseObserver, and Reloads counts the
  // Reload calls that observer passes make.
  bool FailUpgrade = false;
  bool Observe = true;
  int Reloads = 0;
  // The count goes up before the base reload runs, so a reload that then throws is still counted.
  void Reload(const std::u16string& fileName) override {
    ++Reloads;
    TQXCustomConfigFile::Reload(fileName);
  }

 protected:
  bool UseObserver() const override { return Observe; }
  // The body is left as it is, because only the failure mark matters here. With the mark set,
  // loading a document below version 200 raises the upgrade error.
  void UpgradeDef(TXmlNode) override {
    if (FailUpgrade) MarkUpgradeFailed();
  }
};

// Version defaults to "200", the version that a new file saves with in the first test, so only a
// lower value such as "150" reaches UpgradeDef.
std::u16string StyleDocument(const std::u16string& title, const std::u16string& version = u"200") {
  return u"<Style><Desc DateModified=\"2022-01-02\" DateCreated=\"2020-05-06\" Title=\"" + title + u"\" Version=\"" +
         version + u"\"/><Def/></Style>\n";
}

class CustomConfigFileTest : public ::testing::Test {
 protected:
  // Observers are cleared before the module starts, so handlers left by an earlier test cannot
  // fire in this one. The destructor undoes the two steps in reverse order.
  CustomConfigFileTest() {
    FreeCfgFileObservers();
    StartConfigFileTypesModule();
  }
  ~CustomConfigFileTest() override {
    StopConfigFileTypesModule();
    FreeCfgFileObservers();
  }

  // Writes a style document as another program would, with its own write time.
  void WriteStyle(const std::string& name, const std::u16string& title, int64_t seconds) const {
    // Observe is off, so this short-lived writer registers no observer of its own.
    TStyleFile writer;
    writer.Observe = false;
    writer.SetTitle(title);
    writer.SaveToFile(FDir.File(name));
    // Access and modification times are both set to `seconds`. Callers pass rising values
    // (1700000000, then +100, then +200), so each rewrite has a later write time even when the
    // writes fall within the same real second.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (FDir / name).c_str(), times, 0), 0);
  }

  // Members are built in declaration order, so FDir must come first: FData and FDocs read its path
  // when they point XDG_DATA_HOME and XDG_DOCUMENTS_DIR into it.
  test::TTempDir FDir;
  test::TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
  test::TScopedEnv FDocs{"XDG_DOCUMENTS_DIR", (FDir / "docs").string()};
};

TEST_F(CustomConfigFileTest, TheDocumentHasTheClassRootAndOnlyThatRootIsAccepted) {
  TQXCustomConfigFile file;
  file.SetTitle(u"APA");
  const std::u16string text = file.SaveToString(u"APA");
  // A new object gets both dates from this save, so the same text is expected in DateModified and
  // DateCreated.
  const std::u16string date = ConfigDateToText(file.DateModified());
  EXPECT_EQ(U8(text), U8(u"<QXConfigFile><Desc DateModified=\"" + date + u"\" DateCreated=\"" + date +
                         u"\" Title=\"APA\" Version=\"200\"/><Def/></QXConfigFile>\n"));

  struct TCase {
    const char16_t* Root;
    bool Accepted;
  };
  // Root matching is exact and case-sensitive. Another kind's root, or the right name with extra
  // letters, gets the content error.
  const TCase cases[] = {
      {u"QXConfigFile", true}, {u"qxconfigfile", false}, {u"Style", false}, {u"QXConfigFileX", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Root));
    TQXCustomConfigFile loaded;
    const std::u16string doc = StringReplace(text, u"QXConfigFile", c.Root);
    const auto error = ErrorOf([&] { loaded.LoadFromString(doc, u"APA"); });
    EXPECT_EQ(error, c.Accepted ? std::nullopt : std::optional<std::string>("Load config file content error"));
  }
}

TEST_F(CustomConfigFileTest, TheDisplayNameIsTheNameWithTheKindsExtensionOrElseTheTitle) {
  const std::u16string path = FDir.File("APA.qxs");
  WriteStyle("APA.qxs", u"American Psychological Association", 1700000000);

  TStyleFile loaded;
  loaded.LoadFromFile(path);
  // A file loaded from disk shows its file name with the kind's extension, even though its Title
  // differs.
  EXPECT_EQ(U8(loaded.GetDisplayName()), "APA.qxs");

  TStyleFile fresh;
  fresh.SetTitle(u"New style");
  EXPECT_EQ(U8(fresh.GetDisplayName()), "New style");

  TQXCustomConfigFile generic;
  generic.SetTitle(u"Generic");
  generic.SaveToFile(FDir.File("Generic.xml"));
  EXPECT_EQ(U8(generic.GetDisplayName()), "Generic") << "the generic kind has no extension";

  // The upgrade error names the file as the user sees it.
  TStyleFile old;
  old.FailUpgrade = true;
  // The name passed is "Old", but the message shows "Old.qxs": the upgrade error names the file by
  // its display name.
  EXPECT_EQ(ErrorOf([&] { old.LoadFromString(StyleDocument(u"Old title", u"150"), u"Old"); }),
            "Your config file \"Old.qxs\" is in an older format and can not be upgraded automatically, please update "
            "to the latest version");
}

TEST_F(CustomConfigFileTest, ALoadedFileFollowsChangesOfItsFile) {
  const std::u16string path = FDir.File("APA.qxs");
  WriteStyle("APA.qxs", u"First", 1700000000);

  TStyleFile style;
  // The observer appears only with the first load, and its file name is the path that was loaded.
  EXPECT_EQ(style.Observer(), nullptr) << "unbound before its first load";
  style.LoadFromFile(path);
  ASSERT_NE(style.Observer(), nullptr);
  EXPECT_EQ(style.Observer()->CfgType(), cftStyle);
  EXPECT_EQ(U8(style.Observer()->FileName()), U8(path));

  TStyleFile unobserved;
  unobserved.Observe = false;
  unobserved.LoadFromFile(path);
  EXPECT_EQ(unobserved.Observer(), nullptr);

  // The file has not been rewritten since the load, so its write time is unchanged and no reload
  // happens.
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(style.Reloads, 0) << "the file did not change";

  // The newer write time makes the next pass reload only the observed object. The object with
  // Observe off keeps "First".
  WriteStyle("APA.qxs", u"Second", 1700000100);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(style.Reloads, 1);
  EXPECT_EQ(U8(style.Title()), "Second");
  EXPECT_EQ(U8(unobserved.Title()), "First");

  {
    // When this object is destroyed, its handler has to leave the observer list. Otherwise the
    // next pass would call into a freed object.
    TStyleFile gone;
    gone.LoadFromFile(path);
  }
  WriteStyle("APA.qxs", u"Third", 1700000200);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(U8(style.Title()), "Third") << "a freed object's handler is gone, the others still run";

  // A file damaged from outside: the pass reports the load error and the
  // object keeps what it had.
  ASSERT_TRUE(WriteTextFile(path, u"<Style><Desc Title=\"Damaged\"/></Style>", true));
  EXPECT_EQ(ErrorOf([] { CfgFileObservers().NotifyAll(nullptr); }), "Load config file \"" + U8(path) + "\" error");
  EXPECT_EQ(U8(style.Title()), "Third");
}

class DependedModuleTest : public ::testing::Test {
 protected:
  test::TTempDir FDir;
  // FDir is declared first because FRuntime reads its path when it points XDG_RUNTIME_DIR at the
  // temporary folder.
  test::TScopedEnv FRuntime{"XDG_RUNTIME_DIR", FDir.Path().string()};
};

TEST_F(DependedModuleTest, TheModuleMustBeAnnouncedByARunningProcess) {
  const std::string missing =
      "The depended module of your config file \"Journal style\" is not found, please update to the latest version";
  // The expected results show that a depended module "Editor" is matched by the process announced
  // as "Corvela_Module_Editor". An announcement without that prefix, such as "Writer", does not
  // count.
  test::TAnnouncerProcess editor(u"Corvela_Module_Editor");
  ASSERT_TRUE(editor.Announced());
  test::TAnnouncerProcess bare(u"Writer");
  ASSERT_TRUE(bare.Announced());

  struct TCase {
    std::u16string DependedModule;
    std::optional<std::string> Error;
  };
  // An empty module needs no check. The other names are refused: a prefix of the real name, a name
  // lacking the announced prefix, a path-like name and a 400-character name.
  const TCase cases[] = {
      {u"", std::nullopt},
      {u"Editor", std::nullopt},
      {u"Edit", missing},
      {u"Writer", missing},  // announced, but not under the module prefix
      {u"../../Writer", missing},
      {std::u16string(400, u'E'), missing},
  };
  TQXCustomConfigFile file;
  file.SetTitle(u"Journal style");
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.DependedModule));
    file.SetDependedModule(c.DependedModule);
    EXPECT_EQ(ErrorOf([&] { file.EnsureDependedModuleExists(); }), c.Error);
  }

  file.SetDependedModule(u"Editor");
  // Once the announcing process is killed, the same module is reported missing.
  editor.Kill();
  EXPECT_EQ(ErrorOf([&] { file.EnsureDependedModuleExists(); }), missing) << "the module ended with its process";
}

}  // namespace
}  // namespace corvela
