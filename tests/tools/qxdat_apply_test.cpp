// `qxdat apply` after real CfgUpdater runs against the real CfgUpdateServer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "configfiles/cfg_file_info_matrices.h"
#include "persistence/data_cipher.h"
#include "settings/config_user.h"
#include "tests/killed_runs.h"
#include "tests/small_file_system.h"
#include "tests/test_support.h"
#include "tests/tools/update_server_process.h"
#include "updater/records/cfg_file_update.h"
#include "updater/update_lock.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

// The line that CfgUpdater logs when a run finds nothing new; the first test looks for it among
// LastLog's lines.
constexpr char kNoUpdates[] = "No updates found, all your config files are up to date";

// A configuration file with that title as the server holds it.
std::string Document(const std::string& title) {
  // Only the title differs between documents, so each version of a file has distinct content.
  return "<QXConfigFile><Desc DateModified=\"2024-05-06\" DateCreated=\"2024-05-01\" Title=\"" + title +
         "\" Version=\"200\"/><Def/></QXConfigFile>";
}

// Name and title of each item of an installed listing, as its lines give them.
std::string Listing(const std::string& index) {
  std::string items;
  // Each Name line is paired with the next Title line after it; 7 and 8 are the lengths of the
  // searched markers. Example: "\r\nName=APA\r\nTitle=APA v2\r\n" adds "APA:APA v2;".
  for (size_t at = 0; (at = index.find("\r\nName=", at)) != std::string::npos;) {
    at += 7;
    items += index.substr(at, index.find("\r\n", at) - at) + ':';
    const size_t title = index.find("\r\nTitle=", at) + 8;
    items += index.substr(title, index.find("\r\n", title) - title) + ';';
  }
  return items;
}

// Every regular file below `folder` by its relative path, deciphered where
// it can be, so that enciphered copies compare by content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // A missing folder gives an empty map, so a removed staging area compares as empty.
  if (!fs::exists(folder)) return files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const std::string bytes = test::ReadBytes(item.path());
    // Files that DecodeData cannot decipher, such as the plain staged copies, are kept as their
    // raw bytes.
    files[fs::relative(item.path(), folder).string()] = DecodeData(bytes).value_or(bytes);
  }
  return files;
}

// One installation (data and temporary folder below `root`) updated from
// one repository.
class QxdatApplyTest : public ::testing::Test {
 protected:
  // Both folders must exist before either program runs. The module started here is stopped in the
  // destructor.
  QxdatApplyTest() {
    StartConfigFileTypesModule();
    fs::create_directories(Config());
    fs::create_directories(Root() / "tmp");
  }
  ~QxdatApplyTest() override { StopConfigFileTypesModule(); }

  // The installation lives under home; tree and repo sit beside it, so copying Root() copies
  // neither.
  fs::path Root() const { return FDir.Path() / "home"; }
  fs::path Data() const { return Root() / "data/Corvela"; }
  fs::path Config() const { return Data() / "Config"; }
  fs::path Staging() const { return Root() / "tmp/QXCfgFileUpdate"; }
  fs::path Tree() const { return FDir.Path() / "tree"; }
  fs::path Repository() const { return FDir.Path() / "repo"; }

  void Put(const std::string& relative, const std::string& content) const { test::PutFile(Tree(), relative, content); }
  // Each Publish makes the next revision of the repository from the tree as it now stands;
  // StageUpdate's two calls make revisions 1 and 2.
  void Publish() const { test::Publish(Repository(), Tree()); }
  // Must follow Publish, and ServerUrls dereferences FServer, so that needs Serve first.
  void Serve() {
    FServer =
        std::make_unique<test::TUpdateServerProcess>(Repository(), std::vector<std::string>{"--cgi", "cfgupdate.cgi"});
  }
  static std::string SysConfig(const std::string& urls) {
    return "<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en</LangCode>" + urls + "</TQXConfigSys></QXSys>\n";
  }
  std::string ServerUrls() const {
    return "<URLCfgFileUpdate>" + FServer->BaseUrl() +
           "</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>";
  }
  // An installed, enciphered copy.
  void Install(const std::string& relative, const std::string& content) const {
    fs::create_directories((Data() / relative).parent_path());
    // Installed copies are enciphered; Installed reverses this, and a plain file reads as "(not
    // enciphered)" so that the comparison fails where it shows.
    test::WriteBytes(Data() / relative, EncodeData(content));
  }
  std::string Installed(const std::string& relative) const {
    return DecodeData(test::ReadBytes(Data() / relative)).value_or("(not enciphered)");
  }

  test::TProcessResult Run(const std::string& program, const std::vector<std::string>& args, const fs::path& root,
                           const std::vector<std::string>& launcher = {}) const {
    std::vector<std::string> argv = launcher;
    argv.push_back((test::BinFolder() / program).string());
    argv.insert(argv.end(), args.begin(), args.end());
    // The overrides put the data under root/data and the staging under root/tmp. The proxy
    // variables are given as bare names, which unsets them, so requests go straight to the local
    // server.
    return test::RunProcess(argv,
                            {"XDG_DATA_HOME=" + (root / "data").string(), "TMPDIR=" + (root / "tmp").string(),
                             "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"},
                            "", 60);
  }
  test::TProcessResult CfgUpdater(const std::vector<std::string>& args = {}) const {
    return Run("CfgUpdater", args, Root());
  }
  test::TProcessResult Apply(const fs::path& root) const { return Run("qxdat", {"apply"}, root); }
  test::TProcessResult Apply() const { return Apply(Root()); }

  std::vector<std::string> LastLog() const { return test::LastUpdateLog(Root() / "data"); }
  // The scoped XDG_DATA_HOME makes Load read this installation's update state; the environment is
  // restored when WithState returns.
  void WithState(const std::function<void(TQXConfigCfgFileUpdate&)>& use) const {
    test::TScopedEnv data("XDG_DATA_HOME", (Root() / "data").string());
    TQXConfigCfgFileUpdate state(u"");
    state.Load();
    use(state);
  }

  // Revision 1 is installed; revision 2 changes a style, deletes a filter,
  // adds a theme, and brings system settings without server and settings
  // files that only the installation writes. The run has staged it.
  void StageUpdate(const std::string& stagedSettings = SysConfig("<LocaleID>1031</LocaleID>")) {
    // Revision 1: the files that the client side also installs below.
    Put("Styles/Kept.qxs", Document("Kept"));
    Put("Styles/APA.qxs", Document("APA v1"));
    Put("Filters/Old.qxf", Document("Old"));
    Publish();
    Put("Styles/APA.qxs", Document("APA v2"));
    fs::remove(Tree() / "Filters/Old.qxf");
    Put("Themes/Night.qxm", Document("Night"));
    Put("Config/SysConfig_en.dat", stagedSettings);
    // Server copies of files that only the installation writes; the first test checks that none of
    // them is ever installed.
    for (const char* name : {"UserConfig.dat", "Proxy.dat", "CFUpdate.dat", "CFUpdateDlLogs.dat", "UserConfig.dat.bak"})
      Put(std::string("Config/") + name, "from the server");
    Publish();
    Serve();

    Install("Styles/Kept.qxs", Document("Kept"));
    Install("Styles/APA.qxs", Document("APA v1"));
    Install("Filters/Old.qxf", Document("Old"));
    // Connections has no changed file, so its listing must stay "listing" after the apply.
    for (const char* kind : {"Styles", "Filters", "Themes", "Connections"})
      Install(std::string(kind) + "/index.dat", "listing");
    // The installed settings point at the local server, which is how CfgUpdater finds it.
    Install("Config/SysConfig.dat", SysConfig(ServerUrls()));
    {
      // Saved under the scoped data home, so the user settings exist before the runs.
      test::TScopedEnv data("XDG_DATA_HOME", (Root() / "data").string());
      TQXConfigUser user;
      user.SaveToFile(NativeToWide((Config() / "UserConfig.dat").string()));
    }
    // Two runs: the one with lastrev=1 comes first, and the plain run that follows stages revision
    // 2. The asserts check that the changed style is staged in plain form and the deleted filter
    // as the marker !Old.qxf!.
    const auto lastRevision = CfgUpdater({"lastrev=1"});
    ASSERT_EQ(lastRevision.ExitCode, 0) << lastRevision.Out << lastRevision.Err;
    const auto run = CfgUpdater();
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    ASSERT_EQ(test::ReadBytes(Staging() / "Styles/APA.qxs"), Document("APA v2"));
    ASSERT_TRUE(fs::exists(Staging() / "Filters/!Old.qxf!"));
  }

  test::TTempDir FDir;
  std::unique_ptr<test::TUpdateServerProcess> FServer;
};

TEST_F(QxdatApplyTest, InstallsTheStagedRunAndRecordsIt) {
  StageUpdate();
  // Taken before the apply, to prove afterwards that these files were left alone.
  const std::string userConfig = test::ReadBytes(Config() / "UserConfig.dat");
  const std::string logs = test::ReadBytes(Config() / "CFUpdateDlLogs.dat");
  const std::string userConfigBackup = test::ReadBytes(Config() / "UserConfig.dat.bak");

  const auto apply = Apply();
  ASSERT_EQ(apply.ExitCode, 0) << apply.Err;
  EXPECT_EQ(apply.Err, "");
  // One tab-separated line per installed or removed file.
  EXPECT_EQ(apply.Out,
            "installed\tConfig/SysConfig.dat\nremoved\tFilters/Old.qxf\ninstalled\tStyles/APA.qxs\n"
            "installed\tThemes/Night.qxm\n");

  EXPECT_EQ(Installed("Styles/APA.qxs"), Document("APA v2"));
  EXPECT_EQ(Installed("Styles/Kept.qxs"), Document("Kept"));
  EXPECT_EQ(Installed("Themes/Night.qxm"), Document("Night"));
  EXPECT_FALSE(fs::exists(Data() / "Filters/Old.qxf"));
  // The listings of the kinds that changed list what is installed now; the
  // kind whose last file went keeps none.
  EXPECT_EQ(Listing(Installed("Styles/index.dat")), "APA:APA v2;Kept:Kept;");
  EXPECT_EQ(Listing(Installed("Themes/index.dat")), "Night:Night;");
  // Filters lost its only file, so its listing is removed rather than left empty.
  EXPECT_FALSE(fs::exists(Data() / "Filters/index.dat"));
  EXPECT_EQ(Installed("Connections/index.dat"), "listing");
  // The new system settings, with the server of the installed ones.
  const std::string settings = Installed("Config/SysConfig.dat");
  EXPECT_NE(settings.find("<LocaleID>1031</LocaleID>"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<URLCfgFileUpdate>" + FServer->BaseUrl() + "</URLCfgFileUpdate>"), std::string::npos);
  EXPECT_NE(settings.find("<URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"), std::string::npos);
  // Never installed over.
  EXPECT_EQ(test::ReadBytes(Config() / "UserConfig.dat"), userConfig);
  EXPECT_FALSE(fs::exists(Config() / "Proxy.dat"));
  EXPECT_EQ(test::ReadBytes(Config() / "CFUpdateDlLogs.dat"), logs);
  EXPECT_EQ(test::ReadBytes(Config() / "UserConfig.dat.bak"), userConfigBackup);

  // Only entries under .work/ may remain in the staging area after a complete apply.
  std::map<std::string, std::string> staged = Snapshot(Staging());
  std::erase_if(staged, [](const auto& file) { return file.first.starts_with(".work/"); });
  EXPECT_TRUE(staged.empty()) << staged.begin()->first;
  // The state records the applied run: no active list, revision 2, and APA.qxs first in the style
  // history.
  WithState([](TQXConfigCfgFileUpdate& state) {
    EXPECT_TRUE(state.ActiveList.IsEmpty());
    EXPECT_EQ(state.LastRevision, 2);
    EXPECT_EQ(state.HistoryList.Entries(TQXConfigFileType::cftStyle).IndexOf(u"APA.qxs"), 0);
  });

  // A fresh run finds nothing new, which shows that the recorded revision matches what the server
  // holds.
  const auto next = CfgUpdater();
  ASSERT_EQ(next.ExitCode, 0) << next.Out;
  const auto log = LastLog();
  EXPECT_NE(std::find(log.begin(), log.end(), kNoUpdates), log.end()) << ::testing::PrintToString(log);

  // Nothing left to apply: the state is not even rewritten.
  const std::string state = test::ReadBytes(Config() / "CFUpdate.dat");
  const auto again = Apply();
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(again.Out, "");
  EXPECT_EQ(test::ReadBytes(Config() / "CFUpdate.dat"), state);
}

TEST_F(QxdatApplyTest, SystemSettingsThatNameAServerAreInstalledAsStaged) {
  // Unlike the default staged settings, which get the installed server put into them, settings
  // that name a server are installed byte for byte.
  const std::string staged = SysConfig(
      "<URLCfgFileUpdate>http://updates.invalid/</URLCfgFileUpdate>"
      "<URLCfgFileUpdateCGI>other.cgi</URLCfgFileUpdateCGI>");
  StageUpdate(staged);
  const auto apply = Apply();
  ASSERT_EQ(apply.ExitCode, 0) << apply.Err;
  EXPECT_EQ(Installed("Config/SysConfig.dat"), staged);
}

TEST_F(QxdatApplyTest, RefusesWhatCannotBeAppliedAndChangesNothing) {
  StageUpdate();
  const struct {
    const char* name;
    std::function<void()> damage;
    std::string message;
  } cases[] = {
      {"unfinished run",
       [&] {
         WithState([](auto& state) {
           state.ActiveList.SetFinished(false);
           state.Save();
         });
       },
       "qxdat: The update run has not finished; run CfgUpdater again before applying\n"},
      {"staged copy altered", [&] { test::WriteBytes(Staging() / "Styles/APA.qxs", "apa v3"); },
       "qxdat: APA.qxs checksum error\n"},
      {"staged copy gone", [&] { fs::remove(Staging() / "Themes/Night.qxm"); },
       "qxdat: Themes/Night.qxm not found in the staging area\n"},
  };
  // Root is restored from pristine before each case, so the damages never add up.
  const fs::path pristine = FDir.Path() / "pristine";
  fs::copy(Root(), pristine, fs::copy_options::recursive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root());
    fs::copy(pristine, Root(), fs::copy_options::recursive);
    c.damage();
    const auto before = Snapshot(Root());
    const auto apply = Apply();
    EXPECT_EQ(apply.ExitCode, 1);
    EXPECT_EQ(apply.Out, "");
    EXPECT_EQ(apply.Err, c.message);
    // Equality over all of Root shows that a refusal touched nothing, staging and state included.
    EXPECT_EQ(Snapshot(Root()), before);
  }
}

TEST_F(QxdatApplyTest, NeverRunsBesideAnotherUpdateOfTheInstallation) {
  StageUpdate();
  test::TScopedEnv data("XDG_DATA_HOME", (Root() / "data").string());
  // The test process holds the installation's lock under the same data home, so apply must refuse
  // while leaving the staged copy in place.
  const TUpdateLock running;
  const auto apply = Apply();
  EXPECT_EQ(apply.ExitCode, 1);
  EXPECT_EQ(apply.Err, "qxdat: Another update of the configuration files is running\n");
  EXPECT_EQ(Installed("Styles/APA.qxs"), Document("APA v1"));
  EXPECT_TRUE(fs::exists(Staging() / "Styles/APA.qxs"));
}

// Applies killed at random moments, each trial then run again: GetParam() trials.
class KilledApplyTest : public QxdatApplyTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledApplyTest, CompletesWhenRunAgainAsIfUninterrupted) {
  StageUpdate();
  const fs::path pristine = FDir.Path() / "pristine";
  fs::copy(Root(), pristine, fs::copy_options::recursive);
  // The uninterrupted apply on Root gives both the time span for the kill moments and the expected
  // end state.
  const double seconds = test::SecondsOf([&] { ASSERT_EQ(Apply().ExitCode, 0); });
  // The installed files, the listings and the update state.
  const auto expected = Snapshot(Root());

  test::TKillMoments moments(seconds);
  const fs::path trial = FDir.Path() / "trial";
  // Stops after the first failure rather than running the rest of up to 200 trials.
  for (int i = 0; i < GetParam() && !HasFailure(); ++i) {
    fs::remove_all(trial);
    fs::copy(pristine, trial, fs::copy_options::recursive);
    // Every other trial kills twice: the second apply resumes a killed one.
    std::string kills;
    // i % 2 is 0 or 1: even trials kill once, odd trials twice.
    for (int kill = 0; kill <= i % 2; ++kill) {
      const std::string after = moments.Next();
      kills += after + " s, ";
      // The launcher prefix kills the run after the given seconds; its result is ignored because
      // the rerun below is what is checked.
      Run("qxdat", {"apply"}, trial, test::KilledAfter(after));
    }
    SCOPED_TRACE("killed after " + kills + "then run again");
    const auto rerun = Apply(trial);
    ASSERT_EQ(rerun.ExitCode, 0) << rerun.Err;
    EXPECT_EQ(Snapshot(trial), expected);
  }
}

// A few trials in every build; the many, once, in the pass of the crash tests.
INSTANTIATE_TEST_SUITE_P(Quick, KilledApplyTest, ::testing::Values(10));
// The same test with 200 trials.
INSTANTIATE_TEST_SUITE_P(Crash, KilledApplyTest, ::testing::Values(200));

// The installation on a small disk that fills up.
class FullDiskApplyTest : public QxdatApplyTest {
 protected:
  // 4 << 20 is 4194304 bytes. The tmpfs mounted over Root hides the folders that the base
  // constructor made, so they are made again inside it.
  FullDiskApplyTest() : FDisk(Root(), 4 << 20) {
    fs::create_directories(Config());
    fs::create_directories(Root() / "tmp");
  }
  // The installation's files, without what fills the disk.
  std::map<std::string, std::string> Installation() const {
    auto files = Snapshot(Root());
    // The filler sits at the top of Root, so its key in the snapshot is its bare name.
    files.erase(test::TSmallFileSystem::FillerName);
    return files;
  }
  // Puts the copy `from` in the installation's place.
  void Restore(const fs::path& from) const {
    // Root is the mount point, so only its contents are removed; removing Root itself would take
    // the disk away.
    for (const auto& entry : fs::directory_iterator(Root())) fs::remove_all(entry.path());
    fs::copy(from, Root(), fs::copy_options::recursive);
  }

  test::TSmallFileSystem FDisk;
};

TEST_F(FullDiskApplyTest, ApplyOnAFullDiskReportsItAndDamagesNothingInstalled) {
  if (!FDisk.Mounted()) GTEST_SKIP() << FDisk.Reason();
  StageUpdate();
  const fs::path pristine = FDir.Path() / "pristine";
  // pristine and uninterrupted sit under FDir, outside the small disk, so they do not take its
  // room.
  fs::copy(Root(), pristine, fs::copy_options::recursive);
  const auto before = Snapshot(pristine);
  const fs::path uninterrupted = FDir.Path() / "uninterrupted";
  fs::copy(Root(), uninterrupted, fs::copy_options::recursive);
  ASSERT_EQ(Apply(uninterrupted).ExitCode, 0);
  const auto expected = Snapshot(uninterrupted);

  // Each room size gets a fresh pristine installation and a fresh filler.
  for (const int room : {0, 4096, 16384}) {
    SCOPED_TRACE(std::to_string(room) + " bytes free");
    Restore(pristine);
    FDisk.Fill(room);
    const auto apply = Apply();
    const auto after = Installation();
    // With enough room the apply may succeed, and must then give the full result.
    if (apply.ExitCode == 0) {
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_EQ(apply.ExitCode, 1);
      EXPECT_NE(apply.Err, "") << "a failed write is reported";
      // Every file is as it was before or as the apply makes it.
      const auto content = [](const auto& files, const std::string& path) {
        const auto found = files.find(path);
        return found == files.end() ? std::string("<none>") : found->second;
      };
      std::set<std::string> paths;
      for (const auto* files : {&before, &expected, &after})
        for (const auto& [path, bytes] : *files) paths.insert(path);
      for (const std::string& path : paths) {
        const std::string now = content(after, path);
        EXPECT_TRUE(now == content(before, path) || now == content(expected, path)) << path << ": " << now;
      }
    }
    // Once room is back, a rerun must finish the interrupted apply.
    FDisk.Free();
    const auto again = Apply();
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(Installation(), expected);
  }
}

TEST(QxdatApplyUsageTest, ApplyTakesNoArguments) {
  // A stray argument must end with exit code 2 and a usage text that names "qxdat apply".
  const auto result = test::RunProcess({(test::BinFolder() / "qxdat").string(), "apply", "now"});
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Err.find("qxdat apply"), std::string::npos) << result.Err;
}

}  // namespace
}  // namespace corvela
