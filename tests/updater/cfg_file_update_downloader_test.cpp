// Update runs of the downloader against a real origin on loopback, staging
// into a private temporary folder.
#include "updater/cfg_file_update_downloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "settings/config_sys.h"
#include "tests/net/loopback.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/records/staging_root.h"
#include "updater/update_endpoint.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using K = TQXConfigFileType;
using test::EntryLine;
using test::ListBody;

// One scripted reply from the update server; a reply that names no status is a success with status
// 200.
struct TAnswer {
  int Status = 200;
  std::string Body;
};

// The update server: answers by path; a path with several answers gives
// them one after the other and then keeps giving the last.
class TUpdateServer {
 public:
  // A single catch-all GET handler looks each request path up in FAnswers; an unscripted path gets
  // 404, which the downloader logs as "not found on server" or "Info file not found on server".
  TUpdateServer() {
    FOrigin.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      // FAnswers is shared between this handler and Answer, so both take FLock.
      std::lock_guard lock(FLock);
      auto found = FAnswers.find(request.path);
      if (found == FAnswers.end()) {
        response.status = 404;
        return;
      }
      // The front answer is copied before any pop, and the last answer is never popped. For
      // example, a script of {"wrong", "right"} serves "wrong" first and then "right" on every
      // later request.
      const TAnswer answer = found->second.front();
      if (found->second.size() > 1) found->second.pop_front();
      response.status = answer.Status;
      response.set_content(answer.Body, "application/octet-stream");
    });
  }

  void Answer(const std::string& path, std::initializer_list<TAnswer> answers) {
    std::lock_guard lock(FLock);
    // Replaces any earlier script for the path, so the queue starts over from its first answer.
    FAnswers[path] = answers;
  }
  // The path matches the CGI name the fixture puts into ConfigSys() before InitUpdateURL, joined
  // to the /update/ base URL.
  void List(const std::string& text) { Answer("/update/cgi-bin/cfgupdate.cgi", {{200, ListBody(text)}}); }
  // Serves the file and gives its list line.
  std::string File(const std::string& folder, const std::string& name, int revision, const std::string& content) {
    // The file is served at folder/name.r<revision>, e.g. /update/Styles/APA 7.qxs.r12. The list
    // line uses a backslash between folder and name and carries the hash of the served content, so
    // the downloader's check passes.
    Answer("/update/" + folder + "/" + name + ".r" + std::to_string(revision), {{200, content}});
    return EntryLine(folder + "\\" + name, false, revision, CfgFileUpdateHash(content));
  }
  // Query strings are cut off so tests compare bare paths, in the order the origin recorded them.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& request : FOrigin.Requests()) paths.push_back(request.Target.substr(0, request.Target.find('?')));
    return paths;
  }
  std::u16string BaseUrl() const { return FOrigin.Url("/update/"); }

 private:
  // The origin keeps a record of every request it received; Paths reads that record.
  test::TOrigin FOrigin;
  std::mutex FLock;
  // Maps a request path to its remaining answers.
  std::map<std::string, std::deque<TAnswer>> FAnswers;
};

// XDG_DATA_HOME and TMPDIR are pointed into a private temporary folder. Staged files then land
// under tmp/QXCfgFileUpdate, and installed config data lives under data/Corvela.
class DownloaderTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: FKinds, FDir, FData, FTemp, FServer, FState. FDir
  // therefore exists before the environment variables use its path, and both variables are set
  // before FState is constructed.
  DownloaderTest()
      : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()), FTemp("TMPDIR", (FDir.Path() / "tmp").string()) {
    // These folders are created before the staging-root module starts, so the redirected locations
    // already exist.
    std::filesystem::create_directories(FDir.Path() / "tmp");
    std::filesystem::create_directories(FDir.Path() / "data/Corvela/Config");
    StartStagingRootModule();
    ConfigSys().URLCfgFileUpdateCGI = u"cfgupdate.cgi";
    EXPECT_TRUE(InitUpdateURL(FServer.BaseUrl()));
    // A non-zero last revision is what lets a run contact the server; RevisionZeroAsksNothing sets
    // 0 and expects no request at all.
    FState.LastRevision = 10;
  }
  // Teardown stops the modules and frees the globals that the constructor and the runs set up.
  ~DownloaderTest() override {
    StopStagingRootModule();
    FreeConfigSys();
    FreeConfigManager();
  }

  std::filesystem::path Staged(const std::string& relative) const {
    return FDir.Path() / "tmp/QXCfgFileUpdate" / relative;
  }
  // Reads only the newest run's entries from the in-memory logs. Count() - 1 assumes at least one
  // run has been logged.
  std::vector<std::string> LogLines() {
    auto& logs = FState.Logs();
    std::vector<std::string> lines;
    auto& entries = logs.Items(logs.Count() - 1).Entries();
    for (int i = 0; i < entries.Count(); ++i) lines.push_back(WideToNative(entries.ItemAt(i).Message));
    return lines;
  }
  // The newest run's lines as saved in the log file.
  std::vector<std::string> SavedLogLines() {
    // Opens the same log file name that FState uses, so the comparison is against what the run
    // persisted rather than against memory.
    TQXConfigCfgFileUpdateLogsWrapper saved(u"CFUpdateDlLogs.dat");
    saved.Load();
    std::vector<std::string> lines;
    auto& entries = saved.Items(saved.Count() - 1).Entries();
    for (int i = 0; i < entries.Count(); ++i) lines.push_back(WideToNative(entries.ItemAt(i).Message));
    return lines;
  }
  // An empty file name together with cftUnknown asks for a full run over the whole list. RunFor,
  // by contrast, names one file and its kind.
  void Run(TCfgFileUpdateDownloader& downloader) { downloader.Execute(u"", K::cftUnknown); }
  void Run() {
    TCfgFileUpdateDownloader downloader(FState);
    Run(downloader);
  }

  test::TKindsTable FKinds;
  test::TTempDir FDir;
  test::TScopedEnv FData, FTemp;
  TUpdateServer FServer;
  // The log file name ties FState to what SavedLogLines reads back.
  TQXConfigCfgFileUpdate FState{u"CFUpdateDlLogs.dat"};
};

// The log shows entries handled by kind (Config, then Filters, then Styles) rather than in list
// order.
TEST_F(DownloaderTest, FullRunStagesFilesAndMarkersAndLogsEachStep) {
  FServer.List(FServer.File("Styles", "APA 7.qxs", 12, "style content") + "\r\n" +
               EntryLine("Filters\\Old.qxf", true, 11, 0) + "\r\n" +
               FServer.File("Styles.Volumes", "Big.qxs", 9, "volume style") + "\r\n" +
               FServer.File("Config", "Empty.dat", 10, ""));
  std::vector<std::pair<int, int>> progress;
  TCfgFileUpdateDownloader downloader(FState);
  downloader.OnProgress = [&](int current, int total) {
    progress.emplace_back(current, total);
    return true;
  };
  Run(downloader);

  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Info file downloaded",
                            "4 updated config files found, latest revision: 12",
                            "Empty.dat downloaded",
                            "Old.qxf deleted",
                            "APA 7.qxs downloaded",
                            "Big.qxs downloaded",
                        }));
  EXPECT_EQ(test::ReadBytes(Staged("Styles/APA 7.qxs")), "style content");
  // Both the Styles and Styles.Volumes list folders stage into Styles.
  EXPECT_EQ(test::ReadBytes(Staged("Styles/Big.qxs")), "volume style");  // .Volumes staged in the plain folder
  EXPECT_EQ(test::ReadBytes(Staged("Config/Empty.dat")), "");
  // A deleted entry is staged as an empty marker named !name!.
  EXPECT_EQ(test::ReadBytes(Staged("Filters/!Old.qxf!")), "");
  // Every kind folder is created, even those with no entries in the list.
  for (const char* folder : {"Config", "Connections", "Filters", "Styles", "Themes", "FulltextDBs", "Recognizers"})
    EXPECT_TRUE(std::filesystem::is_directory(Staged(folder))) << folder;
  // The deleted entry counts toward both the progress step and the total, so four entries give
  // steps 1 to 4 of 4.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
  EXPECT_EQ(SavedLogLines(), LogLines());
  EXPECT_TRUE(FState.ActiveList.Finished());
  // The state was saved: a fresh object reads the finished list.
  TQXConfigCfgFileUpdate saved(u"");
  saved.Load();
  EXPECT_TRUE(saved.ActiveList.Finished());
  // All four entries count as valid, the deletion included.
  EXPECT_EQ(saved.ActiveList.ValidCount(), 4);
}

TEST_F(DownloaderTest, RevisionZeroAsksNothing) {
  FState.LastRevision = 0;
  Run();
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(FServer.Paths().empty());
}

TEST_F(DownloaderTest, EmptyListMeansUpToDate) {
  FServer.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, "00000000"}});
  Run();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file downloaded",
                                                  "No updates found, all your config files are up to date"}));
}

// The history holds A.qxs at the served revision 7, so the entry is not counted. The latest
// revision is still taken from the list.
TEST_F(DownloaderTest, EntriesTheHistoryHoldsAreNotProcessed) {
  FServer.List(FServer.File("Styles", "A.qxs", 7, "a"));
  auto& held = FState.HistoryList.Entries(K::cftStyle).Add();
  held.SetFileName(u"A.qxs");
  held.Revision = 7;
  Run();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file downloaded",
                                                  "0 updated config files found, latest revision: 7"}));
  EXPECT_FALSE(std::filesystem::exists(Staged("Styles/A.qxs")));
}

TEST_F(DownloaderTest, ListChecksumFailureIsRetriedOnce) {
  const std::string good = ListBody(FServer.File("Themes", "Dark.qxm", 3, "dark"));
  // The first body has its leading eight characters replaced, and the test expects that to fail
  // the list check. The retry gets the good body, which is then repeated for any further request.
  FServer.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, "0BADBEEF" + good.substr(8)}, {200, good}});
  Run();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file checksum error, retry...", "Info file downloaded",
                                                  "1 updated config files found, latest revision: 3",
                                                  "Dark.qxm downloaded"}));
}

// Each case uses its own server and re-points the update URL at it. ActiveList is cleared so the
// run fetches the list instead of resuming the previous case's pending one.
TEST_F(DownloaderTest, RunEndsWithTheErrorLogged) {
  const struct {
    const char* name;
    std::function<void(TUpdateServer&)> serve;
    std::vector<std::string> log;
  } cases[] = {
      {"list fails twice",
       [](TUpdateServer& server) { server.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, "garbage"}}); },
       {"Info file checksum error, retry...", "Info file checksum error"}},
      {"list not found", [](TUpdateServer&) {}, {"Info file not found on server"}},
      {"file not found",
       [](TUpdateServer& server) { server.List(EntryLine("Styles\\Gone.qxs", false, 4, 1)); },
       {"Info file downloaded", "1 updated config files found, latest revision: 4", "Gone.qxs not found on server"}},
      {"file fails twice",
       [](TUpdateServer& server) {
         server.List(EntryLine("Styles\\Bad.qxs", false, 4, 1));
         // This body does not match the hash 1 in the list line, on either try.
         server.Answer("/update/Styles/Bad.qxs.r4", {{200, "not matching"}});
       },
       {"Info file downloaded", "1 updated config files found, latest revision: 4",
        "Bad.qxs checksum error, retry...", "Bad.qxs checksum error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUpdateServer server;
    ASSERT_TRUE(InitUpdateURL(server.BaseUrl()));
    c.serve(server);
    FState.ActiveList.Clear();
    TCfgFileUpdateDownloader downloader(FState);
    // The failure is thrown only after it has been logged both in memory and on disk, and the list
    // stays unfinished.
    EXPECT_THROW(Run(downloader), ECfgFileUpdateDownloader);
    EXPECT_EQ(LogLines(), c.log);
    EXPECT_EQ(SavedLogLines(), c.log);
    EXPECT_FALSE(FState.ActiveList.Finished());
  }
}

TEST_F(DownloaderTest, ErrorWhileLoggingTheFailureDoesNotReplaceIt) {
  FServer.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, "garbage"}});
  TCfgFileUpdateDownloader downloader(FState);
  // The hook sees the message as the log's last line, so OnLog runs after each line has been
  // added.
  downloader.OnLog = [&] {
    if (LogLines().back() == "Info file checksum error") throw Exception(u"log hook failed");
  };
  try {
    Run(downloader);
    FAIL() << "the run succeeded";
  } catch (const ECfgFileUpdateDownloader& error) {
    // The thrown error still carries the logged failure, not the hook's exception.
    EXPECT_EQ(WideToNative(error.Message()), "Info file checksum error");
  }
  EXPECT_EQ(SavedLogLines(), (std::vector<std::string>{"Info file checksum error, retry...", "Info file checksum error"}));
}

TEST_F(DownloaderTest, ErrorOutsideTheHierarchyLeavesTheLogCompleteOnDisk) {
  FServer.List(FServer.File("Styles", "A.qxs", 5, "a") + "\r\n" + FServer.File("Styles", "B.qxs", 5, "b"));
  TCfgFileUpdateDownloader downloader(FState);
  // Throwing at step 1 happens after "A.qxs downloaded" was logged, so progress is reported after
  // an entry's log line.
  downloader.OnProgress = [](int current, int) -> bool {
    if (current == 1) throw std::runtime_error("progress hook failed");
    return true;
  };
  // An exception outside ECfgFileUpdateDownloader passes through unchanged, yet the log on disk
  // still matches memory.
  EXPECT_THROW(Run(downloader), std::runtime_error);
  EXPECT_EQ(LogLines().back(), "A.qxs downloaded");
  EXPECT_EQ(SavedLogLines(), LogLines());
}

TEST_F(DownloaderTest, UnreachableServerShowsAsAChecksumError) {
  // A free port has no listener, so the request fails. That failure is logged and retried like a
  // checksum failure.
  ASSERT_TRUE(InitUpdateURL(NativeToWide("http://127.0.0.1:" + std::to_string(test::FreePort()) + "/")));
  TCfgFileUpdateDownloader downloader(FState);
  EXPECT_THROW(Run(downloader), ECfgFileUpdateDownloader);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file checksum error, retry...", "Info file checksum error"}));
}

TEST_F(DownloaderTest, FileChecksumFailureOnceIsRetriedAndWrittenOnce) {
  FServer.List(FServer.File("Styles", "S.qxs", 5, "right"));
  // The retry gets "right", and only that body ends up in the staged file.
  FServer.Answer("/update/Styles/S.qxs.r5", {{200, "wrong"}, {200, "right"}});
  Run();
  EXPECT_EQ(LogLines()[2], "S.qxs checksum error, retry...");
  EXPECT_EQ(LogLines()[3], "S.qxs downloaded");
  EXPECT_EQ(test::ReadBytes(Staged("Styles/S.qxs")), "right");
}

TEST_F(DownloaderTest, PendingListIsResumedAndStagedFilesAreNotFetchedAgain) {
  const std::string list = FServer.File("Styles", "One.qxs", 5, "one") + "\r\n" +
                           FServer.File("Styles", "Two.qxs", 6, "two") + "\r\n" +
                           EntryLine("Themes\\Gone.qxm", true, 6, 0);
  FServer.List(list);
  {
    // The first run stops after one entry.
    TCfgFileUpdateDownloader downloader(FState);
    // Returning false stops the run; at step 1 this returns false right after the first entry,
    // leaving the list pending.
    downloader.OnProgress = [](int current, int) { return current < 1; };
    Run(downloader);
    EXPECT_EQ(LogLines().back(), "User aborted");
  }
  // A staged copy that went bad is fetched again; a marker that exists stays.
  std::filesystem::create_directories(Staged("Themes"));
  test::WriteBytes(Staged("Themes/!Gone.qxm!"), "");
  // The marker's inode is recorded so the check after the run can tell whether the marker was
  // recreated.
  struct stat before {};
  ::stat(Staged("Themes/!Gone.qxm!").c_str(), &before);
  // Only requests made by the second run are compared below.
  const size_t requestsBefore = FServer.Paths().size();
  Run();
  // The pending list is resumed without fetching it again ("Info file skipped"), and One.qxs is
  // skipped because its staged copy matches the list hash.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file skipped", "3 updated config files found, latest revision: 6",
                                                  "One.qxs skipped", "Two.qxs downloaded", "Gone.qxm deleted"}));
  const auto paths = FServer.Paths();
  EXPECT_EQ(std::vector<std::string>(paths.begin() + requestsBefore, paths.end()),
            std::vector<std::string>{"/update/Styles/Two.qxs.r6"});
  struct stat after {};
  ::stat(Staged("Themes/!Gone.qxm!").c_str(), &after);
  // An unchanged inode shows that the existing marker was kept and not written again.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// A staged copy whose content differs from the list hash is downloaded again and overwritten.
TEST_F(DownloaderTest, BadStagedCopyIsReplaced) {
  FServer.List(FServer.File("Styles", "S.qxs", 5, "fresh"));
  std::filesystem::create_directories(Staged("Styles"));
  test::WriteBytes(Staged("Styles/S.qxs"), "stale");
  Run();
  EXPECT_EQ(test::ReadBytes(Staged("Styles/S.qxs")), "fresh");
}

// The stale copy is removed even though both download tries fail.
TEST_F(DownloaderTest, BadStagedCopyIsGoneAlsoWhenItsDownloadFails) {
  FServer.List(FServer.File("Styles", "S.qxs", 5, "fresh"));
  FServer.Answer("/update/Styles/S.qxs.r5", {{200, "damaged"}});
  std::filesystem::create_directories(Staged("Styles"));
  test::WriteBytes(Staged("Styles/S.qxs"), "stale");
  EXPECT_THROW(Run(), ECfgFileUpdateDownloader);
  EXPECT_EQ(LogLines().back(), "S.qxs checksum error");
  EXPECT_FALSE(std::filesystem::exists(Staged("Styles/S.qxs")));
}

// A staged copy of a deleted file is removed, and only the empty marker remains in the folder.
TEST_F(DownloaderTest, DeletedFileThatWasStagedLeavesOnlyItsMarker) {
  FServer.List(EntryLine("Themes\\Gone.qxm", true, 6, 0));
  std::filesystem::create_directories(Staged("Themes"));
  test::WriteBytes(Staged("Themes/Gone.qxm"), "staged by an earlier run");
  Run();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Staged("Themes")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"!Gone.qxm!"});
  EXPECT_EQ(test::ReadBytes(Staged("Themes/!Gone.qxm!")), "");
}

TEST_F(DownloaderTest, ReviewCanOmitEntriesOrCancel) {
  std::string list;
  for (int i = 0; i < 5; ++i) list += FServer.File("Filters", "F" + std::to_string(i) + ".qxf", 3, "f") + "\r\n";
  FServer.List(list);
  std::vector<std::pair<int, int>> progress;
  TCfgFileUpdateDownloader downloader(FState);
  // OnList gets the active list before any download. Entries marked omitted are logged as omitted
  // and not staged, and returning true lets the run go on.
  downloader.OnList = [](TQXConfigCfgFileUpdateList& active) {
    active.Entries(K::cftFilter).ItemAt(1).SetOmitted(true);
    active.Entries(K::cftFilter).ItemAt(3).SetOmitted(true);
    return true;
  };
  downloader.OnProgress = [&](int current, int total) {
    progress.emplace_back(current, total);
    return true;
  };
  Run(downloader);
  const auto lines = LogLines();
  EXPECT_EQ(lines[1], "5 updated config files found, latest revision: 3");
  EXPECT_EQ(lines[2], "2 of them omitted by user");
  EXPECT_EQ(lines[4], "F1.qxf omitted");
  EXPECT_FALSE(std::filesystem::exists(Staged("Filters/F1.qxf")));
  // Omitted entries count as processed but not in the total.
  EXPECT_EQ(progress.back(), std::make_pair(5, 3));

  // Returning false from OnList, or omitting every entry, both end the run as "User aborted" with
  // the list unfinished. The clear makes each pass fetch the list anew.
  for (const bool omitAll : {false, true}) {
    FState.ActiveList.Clear();
    TCfgFileUpdateDownloader reviewer(FState);
    reviewer.OnList = [omitAll](TQXConfigCfgFileUpdateList& active) {
      if (!omitAll) return false;
      for (int i = 0; i < active.Entries(K::cftFilter).Count(); ++i)
        active.Entries(K::cftFilter).ItemAt(i).SetOmitted(true);
      return true;
    };
    Run(reviewer);
    EXPECT_EQ(LogLines().back(), "User aborted");
    EXPECT_EQ(SavedLogLines().back(), "User aborted");
    EXPECT_FALSE(FState.ActiveList.Finished());
  }
}

// The entry is put straight into the state, bypassing the list. A name with ../ makes the run
// throw "Illegal <name>" before either the file or its marker is written.
TEST_F(DownloaderTest, NameLeadingOutOfTheStagingAreaIsRefused) {
  // A state file edited by hand may hold what the list parser refuses.
  auto& entry = FState.ActiveList.Entries(K::cftStyle).Add();
  entry.SetFileName(u"../../escaped.qxs");
  entry.SetPath(u"Styles\\");
  entry.Revision = 3;
  entry.Deleted = true;
  TCfgFileUpdateDownloader downloader(FState);
  EXPECT_THROW(Run(downloader), ECfgFileUpdateDownloader);
  EXPECT_EQ(LogLines().back(), "Illegal ../../escaped.qxs");
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "escaped.qxs"));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "!../../escaped.qxs!"));
}

// An individual run checks one named file against the list, the installed copy and the history.
class IndividualRunTest : public DownloaderTest {
 protected:
  void Info(const std::string& text) { FServer.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, ListBody(text)}}); }
  void Install(const std::string& relative, const std::string& content) {
    const auto path = FDir.Path() / "data/Corvela" / relative;
    std::filesystem::create_directories(path.parent_path());
    // Installed copies are written through EncodeData. MatchingInstalledCopyIsSkipped shows that
    // the run compares their decoded content with the listed hash.
    test::WriteBytes(path, EncodeData(content));
  }
  void RunFor(const char16_t* file, K kind) {
    TCfgFileUpdateDownloader downloader(FState);
    downloader.Execute(file, kind);
  }
};

// The installed "old" differs from the served "new", so the file is staged, and the run's first
// request is the list CGI.
TEST_F(IndividualRunTest, ChangedFileIsStaged) {
  Info(FServer.File("Styles", "S.qxs", 8, "new"));
  Install("Styles/S.qxs", "old");
  RunFor(u"S.qxs", K::cftStyle);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Info file downloaded",
                                                  "1 updated config files found, latest revision: 8",
                                                  "S.qxs downloaded"}));
  EXPECT_EQ(test::ReadBytes(Staged("Styles/S.qxs")), "new");
  EXPECT_EQ(FServer.Paths().front(), "/update/cgi-bin/cfgupdate.cgi");
}

TEST_F(IndividualRunTest, MatchingInstalledCopyIsSkipped) {
  Info(FServer.File("Styles", "S.qxs", 8, "same"));
  Install("Styles/S.qxs", "same");
  RunFor(u"S.qxs", K::cftStyle);
  EXPECT_EQ(LogLines().back(), "S.qxs skipped");
  EXPECT_FALSE(std::filesystem::exists(Staged("Styles/S.qxs")));
}

// When the history holds the file, its revision and hash decide whether to fetch, not the matching
// installed copy. A fetch happens only if either differs from the served entry.
TEST_F(IndividualRunTest, HistoryDecidesOverAMatchingInstalledCopy) {
  const struct {
    const char* name;
    int revision;         // of the history's entry; 0: the history does not hold the file
    std::string content;  // whose checksum the history's entry holds
    bool fetched;
  } cases[] = {
      {"not in the history", 0, "", false},
      {"in the history as served", 8, "same", false},
      {"in the history at another revision", 7, "same", true},
      {"in the history at the same revision with another checksum", 8, "older", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole staging folder is removed so one case's staged copy cannot affect the next.
    std::filesystem::remove_all(Staged(""));
    FState.HistoryList.Clear();
    if (c.revision) {
      // First in its kind, where a lookup that misses index 0 would not see it.
      auto& applied = FState.HistoryList.Entries(K::cftStyle).Add();
      applied.SetFileName(u"S.qxs");
      applied.Revision = c.revision;
      applied.Hash = CfgFileUpdateHash(c.content);
      // A second history entry follows, so the lookup must match S.qxs by name.
      FState.HistoryList.Entries(K::cftStyle).Add().SetFileName(u"Other.qxs");
    }
    Info(FServer.File("Styles", "S.qxs", 8, "same"));
    Install("Styles/S.qxs", "same");
    RunFor(u"S.qxs", K::cftStyle);
    EXPECT_EQ(LogLines().back(), c.fetched ? "S.qxs downloaded" : "S.qxs skipped");
    EXPECT_EQ(std::filesystem::exists(Staged("Styles/S.qxs")), c.fetched);
  }
}

// A deletion of a file that is not installed is skipped. Unlike a full run, no kind folder is
// created.
TEST_F(IndividualRunTest, DeletedFileThatIsNotInstalledIsSkipped) {
  Info(EntryLine("Filters\\F.qxf", true, 8, 0));
  RunFor(u"F.qxf", K::cftFilter);
  EXPECT_EQ(LogLines().back(), "F.qxf skipped");
  EXPECT_FALSE(std::filesystem::exists(Staged("Filters")));
}

// An individual run needs exactly one list entry with the given name and kind. No entry gives "not
// found on server", while two entries, or one in another folder, give "Illegal Info file".
TEST_F(IndividualRunTest, AnswersThatAreNotExactlyOneEntry) {
  const struct {
    std::string info;
    K kind;
    std::string error;
  } cases[] = {
      {"", K::cftStyle, "S.qxs not found on server"},
      {EntryLine("Styles\\S.qxs", false, 1, 1) + "\r\n" + EntryLine("Styles\\T.qxs", false, 1, 1), K::cftStyle,
       "Illegal Info file"},
      {EntryLine("Filters\\S.qxs", false, 1, 1), K::cftStyle, "Illegal Info file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // This reuses the body from EmptyListMeansUpToDate, so the answer holds no entry for S.qxs.
    if (c.info.empty()) FServer.Answer("/update/cgi-bin/cfgupdate.cgi", {{200, "00000000"}});
    else Info(c.info);
    TCfgFileUpdateDownloader downloader(FState);
    EXPECT_THROW(downloader.Execute(u"S.qxs", c.kind), ECfgFileUpdateDownloader);
    EXPECT_EQ(LogLines().back(), c.error);
  }
}

}  // namespace
}  // namespace corvela
