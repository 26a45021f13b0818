// The real CfgUpdater against the real CfgUpdateServer on loopback.
#include <gtest/gtest.h>

#include <memory>

#include "net/proxy.h"
#include "persistence/data_cipher.h"
#include "settings/config_user.h"
#include "tests/net/loopback.h"
#include "tests/test_support.h"
#include "tests/tools/update_server_process.h"
#include "updater/records/cfg_file_update.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest() {
    fs::create_directories(ConfigFolder());
    fs::create_directories(FDir.Path() / "tmp");
  }

  fs::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  fs::path Staged(const std::string& relative) const { return FDir.Path() / "tmp/QXCfgFileUpdate" / relative; }
  fs::path Tree() const { return FDir.Path() / "tree"; }
  fs::path Repository() const { return FDir.Path() / "repo"; }

  void Put(const std::string& relative, const std::string& content) const {
    fs::create_directories((Tree() / relative).parent_path());
    test::WriteBytes(Tree() / relative, content);
  }
  void Publish() const {
    const auto result = test::RunUpdateServer({"publish", Repository().string(), Tree().string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  }
  // The repository served with the CGI name the settings use.
  std::unique_ptr<test::TUpdateServerProcess> Serve() const {
    return std::make_unique<test::TUpdateServerProcess>(Repository(), std::vector<std::string>{"--cgi", "cfgupdate.cgi"});
  }
  void Settings(const std::string& url, const std::string& servers = "") const {
    test::WriteBytes(ConfigFolder() / "SysConfig.dat",
                     EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en</LangCode>"
                                "<URLCfgFileUpdate>" + url + "</URLCfgFileUpdate>"
                                "<URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                                "<_ServersAvailable>" + servers + "</_ServersAvailable>"
                                "</TQXConfigSys></QXSys>\n"));
  }
  test::TProcessResult CfgUpdater(const std::vector<std::string>& args = {}) const {
    std::vector<std::string> argv{(test::BinFolder() / "CfgUpdater").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + (FDir.Path() / "data").string(),
                                   "TMPDIR=" + (FDir.Path() / "tmp").string(), "http_proxy", "HTTP_PROXY",
                                   "all_proxy", "ALL_PROXY"},
                            "", 60);
  }
  // The lines of the newest run's log.
  std::vector<std::string> LastLog() const {
    test::TScopedEnv data("XDG_DATA_HOME", (FDir.Path() / "data").string());
    TQXConfigCfgFileUpdateLogsWrapper logs(u"CFUpdateDlLogs.dat");
    logs.Load();
    std::vector<std::string> lines;
    if (logs.Count() == 0) return lines;
    auto& entries = logs.Items(logs.Count() - 1).Entries();
    for (int i = 0; i < entries.Count(); ++i) lines.push_back(WideToNative(entries.ItemAt(i).Message));
    return lines;
  }

  test::TTempDir FDir;
};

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
  EXPECT_EQ(test::ReadBytes(Staged("Config/SysConfig.dat")), "english system settings");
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

  const std::string bootLog = test::ReadBytes(FDir.Path() / "data/Corvela/BootStrap.log");
  std::vector<std::string> traced;
  for (size_t at = bootLog.find("[CfgUpdater]: "); at != std::string::npos;
       at = bootLog.find("[CfgUpdater]: ", at + 1)) {
    const size_t start = at + 14;
    traced.push_back(bootLog.substr(start, bootLog.find(" (", start) - start));
  }
  const std::vector<std::string> startUp{"before ConfigSys", "after ConfigSys", "Before QXHttp", "End QXHttp"};
  const std::vector<std::string> updateRun{"TQXConfigCfgFileUpdate.Create", "before GlobalProxyList",
                                           "after GlobalProxyList", "TQXConfigCfgFileUpdate.destory"};
  std::vector<std::string> lastRun(traced.end() - 8, traced.end());
  std::vector<std::string> expected = startUp;
  expected.insert(expected.end(), updateRun.begin(), updateRun.end());
  EXPECT_EQ(lastRun, expected);
}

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
  const std::string live = "127.0.0.1:" + std::to_string(server->Port());
  const std::string dead = "127.0.0.1:" + std::to_string(test::FreePort());
  Settings("http://configured.invalid/", dead + "," + live);
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto run = CfgUpdater();
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(test::ReadBytes(Staged("Styles/A.qxs")), "a2");
  const std::string user = DecodeData(test::ReadBytes(ConfigFolder() / "UserConfig.dat")).value_or("");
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
    test::TScopedEnv data("XDG_DATA_HOME", (FDir.Path() / "data").string());
    TProxyList list;
    auto& item = list.Add();
    item.Name = u"office";
    item.Server = u"127.0.0.1";
    item.Port = proxy.PortText();
    ASSERT_TRUE(list.SaveToFile(NativeToWide((ConfigFolder() / "Proxy.dat").string())));
    TQXConfigUser user;
    user.ProxyCfgUpdate = 0;
    user.SaveToFile(NativeToWide((ConfigFolder() / "UserConfig.dat").string()));
  }
  Settings(server->BaseUrl());
  ASSERT_EQ(CfgUpdater({"lastrev=1"}).ExitCode, 0);
  const auto run = CfgUpdater();
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(test::ReadBytes(Staged("Filters/F.qxf")), "f2");
  EXPECT_NE(proxy.Log().find("cfgupdate.cgi"), std::string::npos) << proxy.Log();
}

}  // namespace
}  // namespace corvela
