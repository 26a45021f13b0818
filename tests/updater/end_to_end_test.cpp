// The real CfgUpdater against the real CfgUpdateServer on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "configfiles/cfg_file_info_matrices.h"
#include "net/proxy.h"
#include "persistence/data_cipher.h"
#include "settings/config_user.h"
#include "tests/net/loopback.h"
#include "tests/killed_runs.h"
#include "tests/small_file_system.h"
#include "tests/test_support.h"
#include "tests/tools/update_server_process.h"
#include "updater/records/cfg_file_update.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

// The folders of one installation: its data folder and its temporary folder.
struct TInstallation {
  fs::path Data;
  fs::path Temp;
  // The configuration folder of an installation lies under its data folder.
  fs::path ConfigFolder() const { return Data / "Corvela/Config"; }
};

// Each test works with a working tree that Publish turns into the next revision of a repository. A
// real update server serves that repository, and the real CfgUpdater stages into
// tmp/QXCfgFileUpdate.
class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() {
    fs::create_directories(ConfigFolder());
    fs::create_directories(FDir.Path() / "tmp");
  }

  TInstallation Home() const { return {FDir.Path() / "data", FDir.Path() / "tmp"}; }
  fs::path ConfigFolder() const { return Home().ConfigFolder(); }
  // This is the staging root the running user gets when no other user's root is in the way.
  fs::path Staged(const std::string& relative) const { return FDir.Path() / "tmp/QXCfgFileUpdate" / relative; }
  fs::path Tree() const { return FDir.Path() / "tree"; }
  fs::path Repository() const { return FDir.Path() / "repo"; }

  void Put(const std::string& relative, const std::string& content) const { test::PutFile(Tree(), relative, content); }
  // Each Publish adds one revision, so the second one in these tests is revision 2, as the logs
  // below report.
  void Publish() const { test::Publish(Repository(), Tree()); }
  // The repository served with the CGI name the settings use.
  std::unique_ptr<test::TUpdateServerProcess> Serve() const {
    // The CGI name passed to the server matches the cfgupdate.cgi the settings name.
    return std::make_unique<test::TUpdateServerProcess>(Repository(), std::vector<std::string>{"--cgi", "cfgupdate.cgi"});
  }
  void Settings(const std::string& url, const std::string& servers = "") const {
    SettingsAt(ConfigFolder(), url, servers);
  }
  // The settings hold the language "en", the given URL, the CGI name and an optional server list,
  // and are written enciphered.
  static void SettingsAt(const fs::path& configFolder, const std::string& url, const std::string& servers = "") {
    fs::create_directories(configFolder);
    test::WriteBytes(configFolder / "SysConfig.dat",
                     EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en</LangCode>"
                                "<URLCfgFileUpdate>" + url + "</URLCfgFileUpdate>"
                                "<URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                                "<_ServersAvailable>" + servers + "</_ServersAvailable>"
                                "</TQXConfigSys></QXSys>\n"));
  }
  test::TProcessResult CfgUpdater(const std::vector<std::string>& args = {}) const { return CfgUpdaterAt(Home(), args); }
  // A run for `installation`, started through `launcher` (setpriv, timeout) when given.
  static test::TProcessResult CfgUpdaterAt(const TInstallation& installation, const std::vector<std::string>& args,
                                           const std::vector<std::string>& launcher = {}) {
    // The launcher's words come first, so the binary runs under setpriv, timeout or a kill
    // wrapper.
    std::vector<std::string> argv = launcher;
    argv.push_back((test::BinFolder() / "CfgUpdater").string());
    argv.insert(argv.end(), args.begin(), args.end());
    // The data and temporary folders come from the installation, which lets two installations
    // share one temporary folder.
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + installation.Data.string(),
                                   "TMPDIR=" + installation.Temp.string(), "http_proxy", "HTTP_PROXY",
                                   "all_proxy", "ALL_PROXY"},
                            "", 60);
  }
  // LastUpdateLog returns the lines of the most recent run's update log.
  std::vector<std::string> LastLog() const { return test::LastUpdateLog(FDir.Path() / "data"); }
  // The messages CfgUpdater wrote to the start-up trace log, oldest first.
  std::vector<std::string> BootTrace() const {
    const fs::path path = FDir.Path() / "data/Corvela/BootStrap.log";
    std::vector<std::string> traced;
    if (!fs::exists(path)) return traced;
    const std::string log = test::ReadBytes(path);
    for (size_t at = log.find("[CfgUpdater]: "); at != std::string::npos; at = log.find("[CfgUpdater]: ", at + 1)) {
      // 14 is the length of "[CfgUpdater]: ".
      const size_t start = at + 14;
      // rfind, starting at the line's CRLF, finds the last " (" on the line, so the message ends
      // before it. For example, "[CfgUpdater]: after ConfigSys (…)" gives "after ConfigSys".
      traced.push_back(log.substr(start, log.rfind(" (", log.find("\r\n", start)) - start));
    }
    return traced;
  }

  test::TTempDir FDir;
};

// Revision 1 holds Kept, Changed and Removed. Revision 2 changes Changed, drops Removed, and adds
// New Theme and SysConfig.dat with its English variant. Counted from revision 1, that is four
// changed files.
TEST_F(EndToEndTest, UpdateRunStagesWhatChangedSinceTheAppliedRevision) {
  Put("Styles/Kept.qxs", "kept v1");
  Put("Styles/Changed.qxs", "changed v1");
  Put("Filters/Removed.qxf", "removed v1");
  Publish();
  Put("Styles/Changed.qxs", "changed v2");
  fs::remove(Tree() / "Filters/Removed.qxf");
  Put("Themes/New Theme.qxm", "new theme");
  Put("Config/SysConfig.dat", "system settings");
  Put("Config/SysConfig_en.dat", "english system settings");
  Publish();
  const auto server = Serve();
  Settings(server->BaseUrl());

  // Recording revision 1 first makes the next run ask for everything changed since then.
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto run = CfgUpdater();
  ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(LastLog(), (std::vector<std::string>{
                           "Info file downloaded",
                           "4 updated config files found, latest revision: 2",
                           "SysConfig.dat downloaded",
                           "Removed.qxf deleted",
                           "Changed.qxs downloaded",
                           "New Theme.qxm downloaded",
                       }));
  EXPECT_EQ(test::ReadBytes(Staged("Styles/Changed.qxs")), "changed v2");
  EXPECT_EQ(test::ReadBytes(Staged("Themes/New Theme.qxm")), "new theme");
  // The language variant SysConfig_en.dat is staged under the plain SysConfig.dat name.
  EXPECT_EQ(test::ReadBytes(Staged("Config/SysConfig.dat")), "english system settings");
  // A deleted file is staged as an empty marker named "!" + name + "!".
  EXPECT_TRUE(fs::exists(Staged("Filters/!Removed.qxf!")));
  EXPECT_FALSE(fs::exists(Staged("Styles/Kept.qxs")));

  // Not applied yet: the next run takes the pending list and fetches nothing.
  const auto again = CfgUpdater();
  ASSERT_EQ(again.ExitCode, 0) << again.Out;
  EXPECT_EQ(LastLog(), (std::vector<std::string>{
                           "Info file skipped",
                           "4 updated config files found, latest revision: 2",
                           "SysConfig.dat skipped",
                           "Removed.qxf deleted",
                           "Changed.qxs skipped",
                           "New Theme.qxm skipped",
                       }));
}

// Every kind of run writes the same start-up trace first, then lines that depend on the run. Only
// a full update run traces the proxy list step.
TEST_F(EndToEndTest, BootTraceOfEachKindOfRun) {
  Put("Styles/A.qxs", "a");
  Publish();
  Put("Styles/A.qxs", "a2");
  Publish();
  const auto server = Serve();
  const std::vector<std::string> startUp{"before ConfigSys",        "after ConfigSys",
                                         "before QXLangUtils",      "after QXLangUtils",
                                         "before QXCfgFileClasses", "after QXCfgFileClasses",
                                         "QXThemeClasses Start",    "QXThemeClasses End",
                                         "Before QXHttp",           "End QXHttp"};
  const auto withStartUp = [&](const std::vector<std::string>& lines) {
    std::vector<std::string> all = startUp;
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
  };
  const struct {
    const char* name;
    std::string url;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> traced;
  } runs[] = {
      {"no update URL", "", {}, 1, withStartUp({"TQXConfigCfgFileUpdate.Create", "TQXConfigCfgFileUpdate.destory"})},
      {"lastrev=", server->BaseUrl(), {"lastrev=1"}, 0,
       withStartUp({"TQXConfigCfgFileUpdate.Create", "TQXConfigCfgFileUpdate.destory"})},
      {"update run", server->BaseUrl(), {}, 0,
       withStartUp({"TQXConfigCfgFileUpdate.Create", "before GlobalProxyList", "after GlobalProxyList",
                    "TQXConfigCfgFileUpdate.destory"})},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    Settings(run.url);
    // Only the lines this run adds are compared, because the trace log keeps growing across runs.
    const size_t before = BootTrace().size();
    const auto result = CfgUpdater(run.args);
    ASSERT_EQ(result.ExitCode, run.exitCode) << result.Out;
    const std::vector<std::string> traced = BootTrace();
    EXPECT_EQ(std::vector<std::string>(traced.begin() + before, traced.end()), run.traced);
  }
}

// An installed catalogue, in plain form or enciphered, replaces the English log lines with its
// translations.
TEST_F(EndToEndTest, UpdateLogSpeaksTheLanguageOfTheInstalledCatalogue) {
  Put("Styles/A.qxs", "a");
  Publish();
  Put("Styles/A.qxs", "a2");
  Publish();
  const auto server = Serve();
  Settings(server->BaseUrl());
  const std::string catalogue = test::ReadBytes(CORVELA_SAMPLE_CATALOGUE);
  const struct {
    const char* name;
    std::string installed;
  } forms[] = {
      {"plain, as msgfmt wrote it", catalogue},
      {"enciphered, as qxdat apply installs it", EncodeData(catalogue)},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // Removing the staging area and the state makes each form go through a full download run
    // again.
    fs::remove_all(Staged(""));
    fs::remove(ConfigFolder() / "CFUpdate.dat");
    test::WriteBytes(ConfigFolder() / "CfgUpdater.dat", form.installed);
    ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
    const auto run = CfgUpdater();
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(LastLog(), (std::vector<std::string>{
                             "Infodatei heruntergeladen",
                             "1 geänderte Konfigurationsdateien gefunden, neueste Revision: 2",
                             "A.qxs heruntergeladen",
                         }));
  }
}

// An unreachable server gives an empty answer, which fails the checksum. A wrong path gives a 404.
// Either way the message goes to stdout and becomes the last log line.
TEST_F(EndToEndTest, FailuresEndWithExitCodeOneAndTheirMessage) {
  Put("Styles/A.qxs", "a");
  Publish();
  Put("Styles/A.qxs", "a2");
  Publish();
  const auto server = Serve();
  const struct {
    const char* name;
    std::string url;
    std::string message;
  } cases[] = {
      {"unreachable server", "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/", "Info file checksum error"},
      {"no list there", server->BaseUrl() + "elsewhere/", "Info file not found on server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.url);
    fs::remove(ConfigFolder() / "CFUpdate.dat");
    ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
    const auto run = CfgUpdater();
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, c.message + "\n");
    EXPECT_EQ(LastLog().back(), c.message);
  }
}

TEST_F(EndToEndTest, ServerChoiceTakesTheCandidateThatAnswers) {
  Put("Styles/A.qxs", "a");
  Publish();
  Put("Styles/A.qxs", "a2");
  Publish();
  const auto server = Serve();
  // The server list holds a dead entry first and the live one second, so the run must pass over
  // the first.
  const std::string live = "127.0.0.1:" + std::to_string(server->Port());
  const std::string dead = "127.0.0.1:" + std::to_string(test::FreePort());
  // Hosts under ".invalid" never resolve, so the run can only succeed through the server list.
  Settings("http://configured.invalid/", dead + "," + live);
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto run = CfgUpdater();
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(test::ReadBytes(Staged("Styles/A.qxs")), "a2");
  const std::string user = DecodeData(test::ReadBytes(ConfigFolder() / "UserConfig.dat")).value_or("");
  // The server that answered is stored in the user settings as ServerSelected.
  EXPECT_NE(user.find("<ServerSelected>" + live + "</ServerSelected>"), std::string::npos) << user;
}

TEST_F(EndToEndTest, ProxyFromTheProxyListCarriesTheRun) {
  Put("Filters/F.qxf", "f");
  Publish();
  Put("Filters/F.qxf", "f2");
  Publish();
  const auto server = Serve();
  test::TProxyProcess proxy(test::TProxyProcess::pkTinyproxy);
  {
    // Within this scope, the list and user settings are saved into the test's data folder.
    test::TScopedEnv data("XDG_DATA_HOME", (FDir.Path() / "data").string());
    TProxyList list;
    auto& item = list.Add();
    item.Name = u"office";
    item.Server = u"127.0.0.1";
    item.Port = proxy.PortText();
    ASSERT_TRUE(list.SaveToFile(NativeToWide((ConfigFolder() / "Proxy.dat").string())));
    TQXConfigUser user;
    // The proxy list holds one entry, and ProxyCfgUpdate is set to 0.
    user.ProxyCfgUpdate = 0;
    user.SaveToFile(NativeToWide((ConfigFolder() / "UserConfig.dat").string()));
  }
  Settings(server->BaseUrl());
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto run = CfgUpdater();
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(test::ReadBytes(Staged("Filters/F.qxf")), "f2");
  // The proxy's log shows the CGI request, so the run went through it.
  EXPECT_NE(proxy.Log().find("cfgupdate.cgi"), std::string::npos) << proxy.Log();
}

// ---- The staging area on a machine shared by several users ----

class StagingAreaTest : public EndToEndTest {
 protected:
  StagingAreaTest() {
    // The temporary folder is shared like /tmp: open to all, sticky.
    fs::permissions(FDir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ShareTemp();
  }

  void ShareTemp() const {
    fs::remove_all(Home().Temp);
    fs::create_directory(Home().Temp);
    // Mode 1777, like /tmp: anyone may create entries, but only their owner may remove or rename
    // them.
    fs::permissions(Home().Temp, fs::perms::all | fs::perms::sticky_bit);
  }
  // Runs a shell script in the temporary folder, as the other user when asked.
  void Plant(const std::string& script, bool asOther) const {
    // The script runs inside the shared temporary folder, under the other user's id when asked.
    const std::vector<std::string> command{"/bin/sh", "-c", "cd '" + Home().Temp.string() + "' && " + script};
    const auto result = test::RunProcess(asOther ? test::AsUser(*FOther, command) : command);
    ASSERT_EQ(result.ExitCode, 0) << script << "\n" << result.Err;
  }
  // Publishes "Styles/A.qxs" in a second revision and serves it.
  std::unique_ptr<test::TUpdateServerProcess> ServeOneChange() {
    Put("Styles/A.qxs", "a");
    Publish();
    Put("Styles/A.qxs", "a2");
    Publish();
    auto server = Serve();
    Settings(server->BaseUrl());
    return server;
  }
  // symlink_status reads the mode of the link itself, not of its target, and only the permission
  // bits are kept.
  static fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }
  // The sorted file names found recursively allow a folder's contents to be compared before and
  // after a run.
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // This is empty where no second user can be acted as, and those tests are skipped.
  const std::optional<uid_t> FOther = test::OtherUserId();
};

// The first user's root is QXCfgFileUpdate. A second user sharing the temporary folder gets
// QXCfgFileUpdate-<uid>, and both roots have mode 0700.
TEST_F(StagingAreaTest, SecondUserOfTheMachineUpdatesBesideTheFirst) {
  if (!FOther) GTEST_SKIP() << "needs root and setpriv to act as another user";
  const auto server = ServeOneChange();
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto first = CfgUpdater();
  ASSERT_EQ(first.ExitCode, 0) << first.Out;
  EXPECT_EQ(Mode(Staged("")), fs::perms::owner_all);
  EXPECT_EQ(Mode(Staged("Styles")), fs::perms::owner_all);

  const TInstallation other{FDir.Path() / "other", Home().Temp};
  SettingsAt(other.ConfigFolder(), server->BaseUrl());
  const std::string id = std::to_string(*FOther);
  // The other user must own its data folder to write its settings and state there.
  ASSERT_EQ(test::RunProcess({"/bin/chown", "-R", id + ":" + id, other.Data.string()}).ExitCode, 0);
  ASSERT_EQ(CfgUpdaterAt(other, {"lastrev=1"}, test::AsUser(*FOther, {})).ExitCode, 0);
  const auto second = CfgUpdaterAt(other, {}, test::AsUser(*FOther, {}));
  ASSERT_EQ(second.ExitCode, 0) << second.Out << second.Err;
  const fs::path theirs = Home().Temp / ("QXCfgFileUpdate-" + id);
  EXPECT_EQ(test::ReadBytes(theirs / "Styles/A.qxs"), "a2");
  EXPECT_EQ(Mode(theirs), fs::perms::owner_all);
  EXPECT_EQ(test::ReadBytes(Staged("Styles/A.qxs")), "a2");
}

// "QXCfgFileUpdate-0" is the running user's fallback root, with uid 0 since these tests run as
// root. A root owned by someone else, or a link to one, sends the run to that fallback. The user's
// own link or file, a kind folder owned by another user or linked away, or both roots taken make
// the run refuse. An open root of the user's own is taken back with mode 0700, and the planted
// file is gone.
TEST_F(StagingAreaTest, PlantedStagingFoldersAreNeverWrittenInto) {
  if (!FOther) GTEST_SKIP() << "needs root and setpriv to act as another user";
  const auto server = ServeOneChange();
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const std::string refused = "refused: it is a link, not a folder, or belongs to another user";
  const struct {
    const char* name;
    const char* byUser;   // planted by the running user
    const char* byOther;  // then by the other user
    const char* stagedIn;  // root that receives the file, none when the run is refused
    std::vector<std::string> untouched;  // planted folders that must stay as planted
  } cases[] = {
      {"another user's root", "true", "mkdir -m 777 QXCfgFileUpdate QXCfgFileUpdate/Styles", "QXCfgFileUpdate-0",
       {"QXCfgFileUpdate"}},
      {"another user's link", "true", "mkdir -m 777 theirs && ln -s theirs QXCfgFileUpdate", "QXCfgFileUpdate-0",
       {"theirs"}},
      {"a link of the user's own", "mkdir mine && ln -s mine QXCfgFileUpdate", "true", nullptr, {"mine"}},
      {"a file of the user's own", "echo x > QXCfgFileUpdate", "true", nullptr, {}},
      {"another user's kind folder", "mkdir -m 777 QXCfgFileUpdate", "mkdir -m 777 QXCfgFileUpdate/Styles", nullptr,
       {"QXCfgFileUpdate/Styles"}},
      {"a kind folder that is a link of the user's own",
       "mkdir -m 700 QXCfgFileUpdate mine && ln -s ../mine QXCfgFileUpdate/Styles", "true", nullptr, {"mine"}},
      {"both roots another user's", "true", "mkdir -m 777 QXCfgFileUpdate QXCfgFileUpdate-0", nullptr,
       {"QXCfgFileUpdate", "QXCfgFileUpdate-0"}},
      {"the user's own root left open, with a planted file", "mkdir -m 777 QXCfgFileUpdate QXCfgFileUpdate/Styles",
       "echo evil > QXCfgFileUpdate/Styles/Evil.qxs", "QXCfgFileUpdate", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareTemp();
    Plant(c.byUser, false);
    Plant(c.byOther, true);
    std::map<std::string, std::vector<std::string>> planted;
    // The planted folders are recorded before the run, so any write into them shows up afterwards.
    for (const std::string& folder : c.untouched) planted[folder] = Entries(Home().Temp / folder);
    const auto run = CfgUpdater();
    for (const std::string& folder : c.untouched) EXPECT_EQ(Entries(Home().Temp / folder), planted[folder]) << folder;
    if (!c.stagedIn) {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_NE(run.Out.find(refused), std::string::npos) << run.Out;
      continue;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    const fs::path root = Home().Temp / c.stagedIn;
    EXPECT_EQ(test::ReadBytes(root / "Styles/A.qxs"), "a2");
    // Only A.qxs may remain, so the planted Evil.qxs must not be left among the staged files.
    EXPECT_EQ(Entries(root / "Styles"), std::vector<std::string>{"A.qxs"});
    EXPECT_EQ(Mode(root), fs::perms::owner_all);
    EXPECT_EQ(Mode(root / "Styles"), fs::perms::owner_all);
  }
}

// A FIFO at A.qxs would block any reader. B.qxs is a link to an outside file with the right
// content. The deletion marker is a link to an outside marker. The run must replace all three with
// regular files without reading or following them.
TEST_F(StagingAreaTest, StagedPathsThatAreNoFilesAreReplacedUnread) {
  Put("Styles/A.qxs", "a");
  Put("Filters/D.qxf", "d");
  Publish();
  Put("Styles/A.qxs", "a2");
  Put("Styles/B.qxs", "b2");
  fs::remove(Tree() / "Filters/D.qxf");
  Publish();
  const auto server = Serve();
  Settings(server->BaseUrl());
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  // Outside files that a followed link would read or overwrite.
  test::WriteBytes(FDir.Path() / "outside-b", "b2");
  test::WriteBytes(FDir.Path() / "outside-marker", "keep");
  fs::create_directories(Staged("Styles"));
  fs::create_directories(Staged("Filters"));
  ASSERT_EQ(::mkfifo(Staged("Styles/A.qxs").c_str(), 0600), 0);
  fs::create_symlink(FDir.Path() / "outside-b", Staged("Styles/B.qxs"));  // right content behind a link
  fs::create_symlink(FDir.Path() / "outside-marker", Staged("Filters/!D.qxf!"));

  // The 20-second limit kills a run that blocks on the FIFO, which the exit-code check then
  // catches.
  const auto run = test::RunProcess(
      {(test::BinFolder() / "CfgUpdater").string()},
      {"XDG_DATA_HOME=" + Home().Data.string(), "TMPDIR=" + Home().Temp.string(), "http_proxy", "HTTP_PROXY"}, "", 20);
  ASSERT_EQ(run.ExitCode, 0) << "a run that blocks is killed: " << run.Out;
  for (const char* staged : {"Styles/A.qxs", "Styles/B.qxs", "Filters/!D.qxf!"})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Staged(staged)))) << staged;
  EXPECT_EQ(test::ReadBytes(Staged("Styles/A.qxs")), "a2");
  EXPECT_EQ(test::ReadBytes(Staged("Styles/B.qxs")), "b2");
  EXPECT_EQ(test::ReadBytes(Staged("Filters/!D.qxf!")), "");
  EXPECT_EQ(test::ReadBytes(FDir.Path() / "outside-b"), "b2");
  // Both outside files keep their bytes, so no link was followed for reading or writing.
  EXPECT_EQ(test::ReadBytes(FDir.Path() / "outside-marker"), "keep");
}

// The staging tree as the application would take it: every path with the
// content of its file.
std::map<std::string, std::string> StagedTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // A missing root gives an empty tree, which is the expected result when nothing was staged.
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // The link check comes first, and the iterator does not descend into linked folders, so no
    // link is followed.
    tree[relative] = entry.is_symlink()        ? "<link>"
                     : entry.is_directory()    ? "<folder>"
                     : entry.is_regular_file() ? test::ReadBytes(entry.path())
                                               : "<other>";
  }
  return tree;
}

// Whatever stands under a final name in the installation is whole: a staged
// file holds what the server serves from `tree` (a marker nothing), a data
// file of the configuration folder deciphers.
void ExpectNothingHalfWritten(const TInstallation& installation, const fs::path& tree, const std::string& when) {
  for (const auto& [relative, content] : StagedTree(installation.Temp / "QXCfgFileUpdate")) {
    // Folders and entries under ".work" are not compared.
    if (relative.starts_with(".work") || content == "<folder>") continue;
    const fs::path served = tree / relative;
    // A staged name the tree does not serve, such as a "!name!" marker, must be empty.
    EXPECT_EQ(content, fs::exists(served) ? test::ReadBytes(served) : "") << relative << when;
  }
  for (const auto& entry : fs::directory_iterator(installation.ConfigFolder())) {
    const std::string extension = entry.path().extension().string();
    // Every .dat and .bak file in the configuration folder must decipher, so none is left
    // half-written.
    if (extension == ".dat" || extension == ".bak") {
      EXPECT_TRUE(DecodeData(test::ReadBytes(entry.path()))) << entry.path() << when;
    }
  }
}

// Update runs killed at random moments (the list fetch, the state saves, the
// staging, the log saves), each trial then run to its end: GetParam() trials.
class KilledUpdateRunTest : public StagingAreaTest, public ::testing::WithParamInterface<int> {
 protected:
  // The configuration file types module is started for the lifetime of the fixture and stopped
  // after.
  KilledUpdateRunTest() { StartConfigFileTypesModule(); }
  ~KilledUpdateRunTest() override { StopConfigFileTypesModule(); }

  // The update state and the update log load as the application loads them.
  void ExpectStateAndLogsLoad(const std::string& when) const {
    TQXConfigCfgFileUpdate state(u"CFUpdateDlLogs.dat");
    const auto file = [&](const char* name) { return NativeToWide((ConfigFolder() / name).string()); };
    EXPECT_NO_THROW(state.LoadFromFile(file("CFUpdate.dat"))) << when;
    EXPECT_TRUE(state.LoadSuccess()) << when;
    // A loaded state must have no unfinished active list.
    EXPECT_TRUE(state.ActiveList.Finished()) << when;
    EXPECT_NO_THROW(state.Logs().LoadFromFile(file("CFUpdateDlLogs.dat"))) << when;
    EXPECT_TRUE(state.Logs().LoadSuccess()) << when;
  }
};

TEST_P(KilledUpdateRunTest, LeaveNothingTheApplicationWouldTakeAndCompleteAsIfUninterrupted) {
  // Revision 1 holds Gone.qxf. Revision 2 deletes it and adds forty styles, f0000 to f0039, of
  // 2000 to 2039 bytes each.
  Put("Filters/Gone.qxf", "gone");
  Publish();
  fs::remove(Tree() / "Filters/Gone.qxf");
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Styles/f%04d.qxs", i);
    Put(name, std::string(2000 + i, static_cast<char>('a' + i % 26)));
  }
  Publish();
  const auto server = Serve();

  // The tree of an uninterrupted run, and how long such a run takes.
  const TInstallation reference{FDir.Path() / "reference-data", FDir.Path() / "reference-tmp"};
  SettingsAt(reference.ConfigFolder(), server->BaseUrl());
  ASSERT_EQ(CfgUpdaterAt(reference, {"lastrev=1"}).ExitCode, 0);
  // The reference run's duration is what the kill moments are spread over.
  const double seconds = test::SecondsOf([&] { ASSERT_EQ(CfgUpdaterAt(reference, {}).ExitCode, 0); });
  const auto expected = StagedTree(reference.Temp / "QXCfgFileUpdate");
  const std::string expectedState = DecodeData(test::ReadBytes(reference.ConfigFolder() / "CFUpdate.dat")).value();

  Settings(server->BaseUrl());
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  // A copy of the data folder right after "lastrev=1" lets every cycle restart from the same
  // state.
  const fs::path pristine = FDir.Path() / "pristine";
  fs::copy(Home().Data, pristine, fs::copy_options::recursive);
  test::TKillMoments moments(seconds);
  // Each cycle kills once or twice (a run resuming a killed one), then runs
  // to the end.
  for (int cycle = 0, trials = 0; trials < GetParam() && !HasFailure(); ++cycle) {
    fs::remove_all(Staged(""));
    fs::remove_all(Home().Data);
    fs::copy(pristine, Home().Data, fs::copy_options::recursive);
    std::string kills;
    for (int kill = 0; kill <= cycle % 2 && trials < GetParam(); ++kill, ++trials) {
      const std::string after = moments.Next();
      kills += after + " s, ";
      // KilledAfter wraps the run so that it is killed after the given number of seconds.
      CfgUpdaterAt(Home(), {}, test::KilledAfter(after));
      ExpectNothingHalfWritten(Home(), Tree(), " after a kill at " + kills);
    }
    const std::string when = " after kills at " + kills + "then a run to the end";
    const auto complete = CfgUpdater();
    ASSERT_EQ(complete.ExitCode, 0) << complete.Out << when;
    // After the kills, a complete run must stage exactly what the uninterrupted reference run
    // staged, and leave the same state.
    EXPECT_EQ(StagedTree(Staged("")), expected) << when;
    EXPECT_EQ(DecodeData(test::ReadBytes(ConfigFolder() / "CFUpdate.dat")), expectedState) << when;
    ExpectNothingHalfWritten(Home(), Tree(), when);
    ExpectStateAndLogsLoad(when);
    // The files the complete run rewrote lost their dead writers' temporaries too.
    for (const auto& entry : fs::directory_iterator(ConfigFolder()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path() << when;
  }
}

// A few trials in every build; the many, once, in the pass of the crash tests.
INSTANTIATE_TEST_SUITE_P(Quick, KilledUpdateRunTest, ::testing::Values(9));
// The Crash instance runs 200 trials, against 9 in Quick.
INSTANTIATE_TEST_SUITE_P(Crash, KilledUpdateRunTest, ::testing::Values(200));

TEST_F(EndToEndTest, RunsOnAFillingDiskReportItAndDamageNothingStagedBefore) {
  // The test uses a 1 MiB file system and is skipped where it cannot be mounted.
  test::TSmallFileSystem disk(FDir.Path() / "disk", 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Put("Styles/Old.qxs", "old");
  Publish();
  // Forty files of 8000 bytes each, 320,000 bytes in all, cannot all be staged while the disk is
  // nearly full.
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Styles/s%02d.qxs", i);
    Put(name, std::string(8000, static_cast<char>('a' + i % 26)));
  }
  Publish();
  const auto server = Serve();
  const TInstallation reference{FDir.Path() / "reference-data", FDir.Path() / "reference-tmp"};
  SettingsAt(reference.ConfigFolder(), server->BaseUrl());
  ASSERT_EQ(CfgUpdaterAt(reference, {"lastrev=1"}).ExitCode, 0);
  ASSERT_EQ(CfgUpdaterAt(reference, {}).ExitCode, 0);
  const auto expected = StagedTree(reference.Temp / "QXCfgFileUpdate");

  const TInstallation small{disk.Path() / "data", disk.Path() / "tmp"};
  fs::create_directories(small.Temp);
  SettingsAt(small.ConfigFolder(), server->BaseUrl());
  ASSERT_EQ(CfgUpdaterAt(small, {"lastrev=1"}).ExitCode, 0);
  // Each run on a fuller disk than the staging needs finds what the runs
  // before staged, and stages a little more.
  for (const int room : {0, 4096, 16384, 65536, 163840}) {
    const std::string when = " with " + std::to_string(room) + " bytes free";
    disk.Fill(room);
    const auto run = CfgUpdaterAt(small, {});
    if (run.ExitCode == 0) {
      EXPECT_EQ(StagedTree(small.Temp / "QXCfgFileUpdate"), expected) << when;
    } else {
      EXPECT_EQ(run.ExitCode, 1) << when;
      EXPECT_NE(run.Out, "") << "a failed write is reported" << when;
    }
    ExpectNothingHalfWritten(small, Tree(), when);
  }
  // With the disk freed, a final run must finish the staging from what the earlier runs left.
  disk.Free();
  const auto complete = CfgUpdaterAt(small, {});
  ASSERT_EQ(complete.ExitCode, 0) << complete.Out;
  EXPECT_EQ(StagedTree(small.Temp / "QXCfgFileUpdate"), expected);
  ExpectNothingHalfWritten(small, Tree(), " after the disk was freed");
}

}  // namespace
}  // namespace corvela
