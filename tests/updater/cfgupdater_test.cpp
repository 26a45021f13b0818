// CfgUpdater run as a real process over real settings files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <mutex>
#include <thread>

#include "persistence/data_cipher.h"
#include "platform/process_lock.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "tests/net/loopback.h"
#include "tests/test_support.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/records/cfg_file_update.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// The real CfgUpdater binary is run with XDG_DATA_HOME pointing into a temporary folder, so it
// reads and writes the settings files this fixture prepares under data/Corvela/Config.
class CfgUpdaterTest : public ::testing::Test {
 protected:
  CfgUpdaterTest() { std::filesystem::create_directories(ConfigFolder()); }

  std::filesystem::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::filesystem::path SysFile() const { return ConfigFolder() / "SysConfig.dat"; }

  // The inner elements are wrapped in the node-format settings envelope and enciphered with
  // EncodeData, the form the binary reads from disk.
  void WriteSettings(const std::string& inner) const {
    test::WriteBytes(SysFile(), EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys>" + inner +
                                           "</TQXConfigSys></QXSys>\n"));
  }
  // A valid settings file holds a revision, an update URL and a CGI name. The update-URL and
  // CGI-name cases below show that a run without either one ends with exit code 1.
  void WriteValidSettings(int revision) const {
    WriteSettings("<CfgFilesRevision>" + std::to_string(revision) +
                  "</CfgFilesRevision><URLCfgFileUpdate>http://127.0.0.1:1/</URLCfgFileUpdate>"
                  "<URLCfgFileUpdateCGI>update.cgi</URLCfgFileUpdateCGI>");
  }
  // If the file no longer deciphers, a marker string is returned, so a failing expectation prints
  // it instead of dying on an empty optional.
  std::string Decoded() const { return DecodeData(test::ReadBytes(SysFile())).value_or("<undecipherable>"); }
  // A file replaced by writing a new one gets a new inode. An unchanged inode together with
  // unchanged bytes shows the file was neither rewritten nor replaced.
  ino_t Inode() const {
    struct stat info {};
    ::stat(SysFile().c_str(), &info);
    return info.st_ino;
  }

  test::TProcessResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{(test::BinFolder() / "CfgUpdater").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The binary's data folder is set through XDG_DATA_HOME for this process only.
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + (FDir.Path() / "data").string()});
  }

  test::TTempDir FDir;
};

// The "lastrev=" key is matched in any case, and its value becomes CfgFilesRevision. Such a run
// prints nothing and exits with 0.
TEST_F(CfgUpdaterTest, LastRevisionIsRecorded) {
  const struct {
    const char* argument;
    int stored;
  } cases[] = {{"lastrev=5", 5}, {"LASTREV=12", 12}, {"lastrev=0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    WriteValidSettings(7);
    const auto result = Run({c.argument});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_EQ(result.Out, "");
    if (c.stored == 0) {
      // 0 is the declared default, so the element is left out.
      EXPECT_EQ(Decoded().find("<CfgFilesRevision>"), std::string::npos) << Decoded();
    } else {
      // The trailing "<" keeps 5 from matching a stored 50 or 512.
      EXPECT_NE(Decoded().find("<CfgFilesRevision>" + std::to_string(c.stored) + "<"), std::string::npos) << Decoded();
    }
  }
}

// Of several lastrev arguments, the last one that parses as a non-negative integer wins. Here 3 is
// accepted, "x" is skipped, 9 is accepted and -4 is skipped, so 9 is stored.
TEST_F(CfgUpdaterTest, LastValidRevisionWins) {
  WriteValidSettings(1);
  EXPECT_EQ(Run({"lastrev=3", "lastrev=x", "lastrev=9", "lastrev=-4"}).ExitCode, 0);
  EXPECT_NE(Decoded().find("<CfgFilesRevision>9<"), std::string::npos);
}

// A lastrev run also writes LastRevision to CFUpdate.dat, but creates no download log.
TEST_F(CfgUpdaterTest, LastRevisionIsRecordedInTheUpdateStateToo) {
  WriteValidSettings(7);
  ASSERT_EQ(Run({"lastrev=7"}).ExitCode, 0);
  const std::string state = DecodeData(test::ReadBytes(ConfigFolder() / "CFUpdate.dat")).value_or("");
  EXPECT_NE(state.find("<LastRevision>7</LastRevision>"), std::string::npos) << state;
  EXPECT_FALSE(std::filesystem::exists(ConfigFolder() / "CFUpdateDlLogs.dat"));
}

// Without an update URL, each run exits with 1 and appends to CFUpdateDlLogs.dat. The marker is
// counted twice per run, so after two runs four are expected. The message lines are separated by
// CRLF.
TEST_F(CfgUpdaterTest, MissingEndpointIsLoggedForTheUser) {
  WriteSettings("<URLCfgFileUpdateCGI>update.cgi</URLCfgFileUpdateCGI>");
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(Run({"lastrev=3"}).ExitCode, 1);
    const std::string logs = DecodeData(test::ReadBytes(ConfigFolder() / "CFUpdateDlLogs.dat")).value_or("");
    // One new log per run, holding the one line.
    size_t count = 0;
    // Each search restarts one character past the previous hit, so each occurrence is counted
    // once.
    for (size_t at = logs.find("<o><DateTime>"); at != std::string::npos; at = logs.find("<o><DateTime>", at + 1))
      ++count;
    EXPECT_EQ(count, 2u * run) << logs;
    EXPECT_NE(logs.find("<Message>Config file broken:\r\n\r\nSysConfig.dat\r\n\r\nyou need to reinstall</Message>"),
              std::string::npos)
        << logs;
  }
  // A run that fails this early writes no update state.
  EXPECT_FALSE(std::filesystem::exists(ConfigFolder() / "CFUpdate.dat"));
}

// Storing the revision the file already holds must leave the file untouched.
TEST_F(CfgUpdaterTest, SameRevisionDoesNotRewriteTheFile) {
  WriteValidSettings(7);
  const auto before = Inode();
  const std::string bytes = test::ReadBytes(SysFile());
  EXPECT_EQ(Run({"lastrev=7"}).ExitCode, 0);
  EXPECT_EQ(Inode(), before);
  EXPECT_EQ(test::ReadBytes(SysFile()), bytes);
}

// A lastrev value that is not a non-negative integer is ignored, and the run becomes an update
// run. Revision 7 stays as it was. The log is removed first, so each case sees only the entry its
// own run adds.
TEST_F(CfgUpdaterTest, InvalidRevisionRunsTheUpdateInstead) {
  for (const char* argument : {"lastrev=-1", "lastrev=abc", "lastrev=", "lastrev=1.5"}) {
    SCOPED_TRACE(argument);
    WriteValidSettings(7);
    std::filesystem::remove(ConfigFolder() / "CFUpdateDlLogs.dat");
    const auto result = Run({argument});
    // No revision applied yet: the run asks nothing and leaves an empty log.
    EXPECT_EQ(result.ExitCode, 0) << result.Out;
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(Decoded().find("<CfgFilesRevision>7<"), std::string::npos);
    const std::string logs = DecodeData(test::ReadBytes(ConfigFolder() / "CFUpdateDlLogs.dat")).value_or("");
    EXPECT_NE(logs.find("<_Logs><o><DateTime>"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("<Message>"), std::string::npos) << logs;
  }
}

// Each case lacks an endpoint part: only the CGI name is set, only the URL is set, a command-line
// URL is given with no CGI name, or a command-line URL is then cleared by "UpdateURL=". The last
// case shows that the last UpdateURL argument wins, and that an empty one clears the URL.
TEST_F(CfgUpdaterTest, MissingEndpointEndsWithExitCodeOneAndRecordsNothing) {
  const struct {
    const char* settings;
    std::vector<std::string> args;
  } cases[] = {
      {"<URLCfgFileUpdateCGI>update.cgi</URLCfgFileUpdateCGI>", {"lastrev=3"}},
      {"<URLCfgFileUpdate>http://x.example/</URLCfgFileUpdate>", {"lastrev=3"}},
      {"<URLCfgFileUpdate>http://x.example/</URLCfgFileUpdate>", {"UpdateURL=http://y.example/", "lastrev=3"}},
      {"<URLCfgFileUpdateCGI>update.cgi</URLCfgFileUpdateCGI>", {"UpdateURL=http://y.example/", "UpdateURL=", "lastrev=3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    const std::string before = test::ReadBytes(SysFile());
    const auto result = Run(c.args);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    // The file is compared after deciphering, so what is checked is the settings content.
    EXPECT_EQ(DecodeData(test::ReadBytes(SysFile())), DecodeData(before));
  }
}

// The key "updateURL=" is accepted in this case too, and it supplies the URL the settings lack.
TEST_F(CfgUpdaterTest, UrlFromTheCommandLineMakesTheEndpoint) {
  WriteSettings("<URLCfgFileUpdateCGI>update.cgi</URLCfgFileUpdateCGI>");
  EXPECT_EQ(Run({"updateURL=http://y.example/", "lastrev=2"}).ExitCode, 0);
  EXPECT_NE(Decoded().find("<CfgFilesRevision>2<"), std::string::npos);
}

// A file that does not decipher makes the run exit with 1. Stderr names the file's full path, and
// the file keeps its bytes.
TEST_F(CfgUpdaterTest, BrokenSettingsFileGivesAClearMessageAndStaysIntact) {
  test::WriteBytes(SysFile(), "garbage that is no settings file");
  const auto result = Run({"lastrev=3"});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_NE(result.Err.find("Config file broken:"), std::string::npos) << result.Err;
  EXPECT_NE(result.Err.find(SysFile().string()), std::string::npos);
  EXPECT_EQ(test::ReadBytes(SysFile()), "garbage that is no settings file");
}

TEST_F(CfgUpdaterTest, RunsOfOneInstallationExcludeEachOther) {
  using namespace std::chrono_literals;
  WriteValidSettings(7);
  platform::TProcessLock::TResult result;
  // With a 0 ms timeout, Acquire does not wait, and a null result would mean the lock was already
  // held.
  auto held = platform::TProcessLock::Acquire(NativeToWide((ConfigFolder() / "CfgUpdate.lock").string()), 0ms, result);
  ASSERT_NE(held, nullptr);
  // While the test holds the lock, the run gives up with exit code 1 and the message, and leaves
  // revision 7 in place.
  const auto busy = Run({"lastrev=3"});
  EXPECT_EQ(busy.ExitCode, 1);
  EXPECT_EQ(busy.Out, "Another update of the configuration files is running\n");
  EXPECT_NE(Decoded().find("<CfgFilesRevision>7<"), std::string::npos) << Decoded();

  // A holder that lets go while the next run waits lets it go on.
  auto release = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(300ms);
    held.reset();
  });
  // This relies on the run waiting for the lock longer than the 300 ms delay before giving up.
  const auto waited = Run({"lastrev=3"});
  // get() waits for the release thread and rethrows anything it threw.
  release.get();
  EXPECT_EQ(waited.ExitCode, 0) << waited.Out;
  EXPECT_NE(Decoded().find("<CfgFilesRevision>3<"), std::string::npos) << Decoded();
}

// An update server on loopback that answers every list request with an
// empty list and remembers the parameters it received.
class ListRequestTest : public CfgUpdaterTest {
 protected:
  // Server threads call this handler, so each request's parsed query is stored under FLock.
  ListRequestTest() {
    FOrigin.Get("/update/cgi-bin/update.cgi", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(FLock);
      FParams.push_back(request.params);
      response.set_content("00000000", "text/plain");
    });
  }

  // The codes are saved through the real settings classes. XDG_DATA_HOME points at the test folder
  // only within this scope, so Save writes there.
  void WriteCodes(const std::u16string& lang, const std::u16string& volume) const {
    test::TScopedEnv data("XDG_DATA_HOME", (FDir.Path() / "data").string());
    TQXConfigSys system;
    system.LangCode = lang;
    system.URLCfgFileUpdateCGI = u"update.cgi";
    system.Save();
    TQXConfigUser user;
    user.EditionInfo.VolumeCode = volume;
    user.Save();
  }
  // LastRevision is what the next update run sends as lastrevision.
  void WriteLastRevision(int32_t revision) const {
    test::TScopedEnv data("XDG_DATA_HOME", (FDir.Path() / "data").string());
    TQXConfigCfgFileUpdate state(u"");
    state.LastRevision = revision;
    state.Save();
  }
  std::string UrlArgument() const { return "UpdateURL=" + WideToNative(FOrigin.Url("/update/")); }
  // A copy is taken under the lock, so the caller reads it without racing the server threads.
  std::vector<httplib::Params> Received() {
    std::lock_guard lock(FLock);
    return FParams;
  }

  test::TKindsTable FKinds;
  test::TOrigin FOrigin;
  std::mutex FLock;
  std::vector<httplib::Params> FParams;
};

// The server's parsed parameters must equal the raw codes, so every code survives encoding and
// decoding. This includes ' ', '&', '#', '=', '+' and UTF-8 ü. httplib::Params is a multimap, so a
// duplicated lang, vol or build parameter would make the comparison fail.
TEST_F(ListRequestTest, ServerReceivesTheCodesAsSent) {
  const struct {
    std::u16string lang, volume;
  } cases[] = {{u"en", u"ORG-7"}, {u"e n", u"V 1"}, {u"d&e", u"a#b"}, {u"zh#CN", u"V&build=1&lang=x"},
               {u"de", u"Z\u00FCrich+1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.lang + u" " + c.volume));
    WriteCodes(c.lang, c.volume);
    WriteLastRevision(4);
    const size_t before = Received().size();
    const auto result = Run({UrlArgument()});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    const auto received = Received();
    // Each run makes exactly one list request.
    ASSERT_EQ(received.size(), before + 1);
    const httplib::Params expected{{"build", "10876"},
                                   {"lang", WideToUtf8(c.lang)},
                                   {"lastrevision", "4"},
                                   {"vol", WideToUtf8(c.volume)}};
    EXPECT_EQ(received.back(), expected);
  }
}

// A negative LastRevision in the state makes the run exit with 0 without requesting the list.
TEST_F(ListRequestTest, NegativeRevisionInTheStateAsksNothing) {
  WriteCodes(u"en", u"");
  WriteLastRevision(-3);
  const auto result = Run({UrlArgument()});
  EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  EXPECT_TRUE(Received().empty());
}

}  // namespace
}  // namespace corvela
