// nginx over a tree written by CfgUpdateServer export, with the shipped
// configuration, next to CfgUpdateServer serve over the same repository:
// the same answers, and the real CfgUpdater doing the same with either.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "persistence/data_cipher.h"
#include "tests/tools/sample_revisions.h"
#include "tests/tools/update_server_process.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/records/update_hash.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using test::kFirst;
using test::kSecond;

class UpdateServerNginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, so machines without nginx report the test as
    // skipped, not failed.
    if (!test::TNginxProcess::Program()) GTEST_SKIP() << "nginx is not installed: run scripts/install-deps.sh";
  }
  fs::path Repo() const { return FDir.Path() / "repo"; }
  fs::path Out() const { return FDir.Path() / "export"; }

  // Each call writes the given files into the same tree folder and publishes that tree to the
  // repository. StartBoth relies on two calls giving revisions 1 and 2.
  void Publish(const std::map<std::string, std::string>& files) const {
    test::WriteTree(FDir.Path() / "tree", files);
    test::Publish(Repo(), FDir.Path() / "tree");
  }
  void Export() const {
    const auto result = test::RunUpdateServer({"export", Repo().string(), Out().string()});
    // This throws instead of asserting because a fatal assertion would return only from this
    // helper. An exception ends the whole test, even when Export is reached through StartBoth.
    if (result.ExitCode != 0) throw std::runtime_error("export failed: " + result.Err);
  }
  // Both servers over revisions 1 and 2.
  void StartBoth() {
    Publish(kFirst);
    Publish(kSecond);
    Export();
    // The live server reads the repository directly, while nginx serves only the exported tree.
    // Every comparison below pits the two against each other.
    FLive = std::make_unique<test::TUpdateServerProcess>(Repo());
    FNginx = std::make_unique<test::TNginxProcess>(Out());
  }

  test::TTempDir FDir;
  std::unique_ptr<test::TUpdateServerProcess> FLive;
  std::unique_ptr<test::TNginxProcess> FNginx;
};

// Status stays -1 when no answer arrives at all.
struct TAnswer {
  int Status = -1;
  std::string Encoding;
  std::string Body;
};

// The raw answer to exactly `target`.
TAnswer Get(int port, const std::string& target, const std::string& acceptEncoding, const std::string& header = "") {
  // With URL encoding off, the target goes out byte for byte, so escapes such as %5C and ..%2F
  // reach the server exactly as written. With decompression off, gzip bodies are compared in the
  // raw form each server sent.
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  client.set_decompress(false);
  const auto answer = client.Get(target.c_str(), {{"Accept-Encoding", acceptEncoding}});
  if (!answer) return {};
  // When `header` is given, Body carries that header's value instead of the body, which lets the
  // cache test read headers through the same call.
  return {answer->status, answer->get_header_value("Content-Encoding"),
          header.empty() ? answer->body : answer->get_header_value(header.c_str())};
}

// Both servers must answer every target here with 200. Each answer must carry the same
// Content-Encoding and the same bytes, with and without gzip accepted.
TEST_F(UpdateServerNginxTest, AnswersAsTheLiveServer) {
  StartBoth();
  const std::string cgi = "/cgi-bin/cfgupdate.cgi?";
  // Among these targets are a revision past the newest, unknown extra parameters, parameters in
  // another order, a file unknown to the repository, path steps in lang and filename, an empty
  // filename, and French file revisions for which no French file was published. Both servers must
  // still answer 200 to each.
  const std::vector<std::string> answered{
      "/ping.htm",
      cgi + "lastrevision=0",
      cgi + "lastrevision=1&lang=en&vol=2&build=10876",
      cgi + "lastrevision=0&lang=de",
      cgi + "lastrevision=1&lang=fr",
      cgi + "lastrevision=0&lang=..%2Fen",
      cgi + "lastrevision=2&lang=en",
      cgi + "lastrevision=7",
      cgi + "build=10876&lastrevision=1&lang=en",
      cgi + "filename=Styles%5CAPA.qxs",
      cgi + "filename=Themes%5CNew%20Theme.qxm",
      cgi + "filename=Config%5CSysConfig_de.dat",
      cgi + "filename=Filters%5CGone.qxf",
      cgi + "filename=Styles%5CNone.qxs",
      cgi + "filename=..%2F..%2Fjournal",
      cgi + "filename=",
      cgi + "lastrevision=0&filename=Styles%5CKept.qxs",
      "/Styles/APA.qxs.r1",
      "/Styles/APA.qxs.r2",
      "/Themes/New%20Theme.qxm.r2",
      "/Config/SysConfig_en.dat.r2",
      "/Config/SysConfig_de.dat.r2",
      "/Config/SysConfig_fr.dat.r2",
      "/Config/SysConfig_fr.dat.r1",
  };
  // Refused targets include revisions with a leading zero, not a number or negative, a query
  // without lastrevision, and revisions that do not exist. They also include a deleted file's
  // later revision, a bare name without revision, the stored .gz twin, and the export's own
  // folders and journal. Only the live status must be 400 or above, and nginx must match it
  // exactly.
  const std::vector<std::string> refused{
      cgi + "lastrevision=01",       cgi + "lastrevision=x", cgi + "lastrevision=-1", cgi + "vol=2",
      "/Styles/APA.qxs.r3",          "/Styles/APA.qxs.r0",   "/Filters/Gone.qxf.r2",  "/Styles/APA.qxs",
      "/Styles/APA.qxs.r2.gz",       "/current/list/0",      "/revisions/2/list/0",   "/journal",
      "/Config/SysConfig_fr.dat.r3",
  };
  for (const char* encoding : {"identity", "gzip, deflate"}) {
    for (const std::string& target : answered) {
      const TAnswer live = Get(FLive->Port(), target, encoding);
      const TAnswer nginx = Get(FNginx->Port(), target, encoding);
      EXPECT_EQ(live.Status, 200) << target;
      EXPECT_EQ(nginx.Status, 200) << target << " " << encoding;
      EXPECT_EQ(nginx.Encoding, live.Encoding) << target << " " << encoding;
      EXPECT_EQ(nginx.Body, live.Body) << target << " " << encoding;
    }
    for (const std::string& target : refused) {
      const TAnswer live = Get(FLive->Port(), target, encoding);
      EXPECT_GE(live.Status, 400) << target;
      EXPECT_EQ(Get(FNginx->Port(), target, encoding).Status, live.Status) << target;
    }
  }
  // Beyond the status, the error text for a malformed revision must also be identical.
  EXPECT_EQ(Get(FNginx->Port(), cgi + "lastrevision=x", "identity").Body,
            Get(FLive->Port(), cgi + "lastrevision=x", "identity").Body);
}

// nginx's Cache-Control differs by target. File revisions never change, so they may be cached for
// a year. Lists and file information change with each export, so they get 60 seconds and vary by
// Accept-Encoding. The ping page must always be revalidated.
TEST_F(UpdateServerNginxTest, CachesKeepFileRevisionsAndRefreshLists) {
  StartBoth();
  const std::string immutable = "public, max-age=31536000, immutable";
  EXPECT_EQ(Get(FNginx->Port(), "/Styles/APA.qxs.r2", "gzip", "Cache-Control").Body, immutable);
  // A French name for which no French file exists still counts as a file revision and is marked
  // immutable.
  EXPECT_EQ(Get(FNginx->Port(), "/Config/SysConfig_fr.dat.r2", "gzip", "Cache-Control").Body, immutable);
  // A list past the newest revision gets the same short lifetime as any other list.
  for (const std::string target : {"lastrevision=0&lang=en", "lastrevision=9", "filename=Styles%5CAPA.qxs"}) {
    EXPECT_EQ(Get(FNginx->Port(), "/cgi-bin/cfgupdate.cgi?" + target, "gzip", "Cache-Control").Body,
              "public, max-age=60")
        << target;
    EXPECT_EQ(Get(FNginx->Port(), "/cgi-bin/cfgupdate.cgi?" + target, "gzip", "Vary").Body, "Accept-Encoding")
        << target;
  }
  EXPECT_EQ(Get(FNginx->Port(), "/ping.htm", "gzip", "Cache-Control").Body, "no-cache");
}

// One installation of the client: its data and temporary folders.
class TInstallation {
 public:
  // Each installation gets its own data and temporary folders. Its enciphered system configuration
  // holds the language and the update URL, which point the client at one server.
  TInstallation(const fs::path& folder, const std::string& url, const std::string& lang) : FFolder(folder) {
    fs::create_directories(folder / "tmp");
    fs::create_directories(Config());
    test::WriteBytes(Config() / "SysConfig.dat",
                     EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>" + lang +
                                "</LangCode><URLCfgFileUpdate>" + url +
                                "</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                                "</TQXConfigSys></QXSys>\n"));
  }
  fs::path Config() const { return FFolder / "data/Corvela/Config"; }
  fs::path Staging() const { return FFolder / "tmp/QXCfgFileUpdate"; }

  test::TProcessResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{(test::BinFolder() / "CfgUpdater").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The client runs with its data and temporary folders redirected into this installation, so
    // the two installations of a case never share state.
    return test::RunProcess(argv,
                            {"XDG_DATA_HOME=" + (FFolder / "data").string(), "TMPDIR=" + (FFolder / "tmp").string(),
                             "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"},
                            "", 60);
  }
  // Everything staged and the client's update state, path by path.
  std::map<std::string, std::string> State() const {
    // Keys are paths relative to the staging folder, so the maps of two installations compare
    // directly.
    std::map<std::string, std::string> files;
    std::error_code error;
    // With the error_code overload, a staging folder that does not exist leaves the loop empty
    // rather than throwing.
    for (const auto& entry : fs::recursive_directory_iterator(Staging(), error))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), Staging()).string()] = test::ReadBytes(entry.path());
    if (fs::exists(Config() / "CFUpdate.dat")) files["CFUpdate.dat"] = test::ReadBytes(Config() / "CFUpdate.dat");
    return files;
  }
  std::vector<std::string> Log() const { return test::LastUpdateLog(FFolder / "data"); }

 private:
  fs::path FFolder;
};

// Each case gets two fresh installations, one per server, and runs the same steps against both.
// After every run, output, log and state must match.
TEST_F(UpdateServerNginxTest, UpdateRunsGoAsWithTheLiveServer) {
  StartBoth();
  // Revision 3 deletes a file; both servers take it without a restart.
  auto third = kSecond;
  third.erase("Styles/Kept.qxs");
  Publish(third);
  // The export must succeed again after revision 3 is published, so nginx serves it from the
  // rewritten tree while the live server reads the repository.
  Export();
  // A step is a run with its arguments, or the loss of a staged file.
  struct TStep {
    std::vector<std::string> Args;
    std::string LoseStaged;
  };
  // Shared by the cases that update from revision 1, whatever their language.
  const std::string five = "5 updated config files found, latest revision: 3";
  const struct {
    const char* Name;
    std::string Lang;
    std::vector<TStep> Steps;
    std::string Found;  // the second line of the last run's log
  } cases[] = {
      {"full update", "en", {{{"lastrev=1"}, ""}, {{}, ""}}, five},
      {"nothing new", "en", {{{"lastrev=3"}, ""}, {{}, ""}}, "No updates found, all your config files are up to date"},
      {"a deletion", "en", {{{"lastrev=2"}, ""}, {{}, ""}}, "1 updated config files found, latest revision: 3"},
      {"a language with its own file", "de", {{{"lastrev=1"}, ""}, {{}, ""}}, five},
      {"a language without one", "fr", {{{"lastrev=1"}, ""}, {{}, ""}}, five},
      {"a resumed run", "en", {{{"lastrev=1"}, ""}, {{}, ""}, {{}, "Styles/APA.qxs"}, {{}, ""}}, five},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ++number;
    // The case number keeps each case's folders apart, so no state carries over from one case to
    // the next.
    const TInstallation live(FDir.Path() / ("live" + std::to_string(number)), FLive->BaseUrl(), c.Lang);
    const TInstallation nginx(FDir.Path() / ("nginx" + std::to_string(number)), FNginx->BaseUrl(), c.Lang);
    for (const TStep& step : c.Steps) {
      if (!step.LoseStaged.empty()) {
        // The same file is removed from both installations, so their states stay comparable
        // afterwards.
        ASSERT_TRUE(fs::remove(live.Staging() / step.LoseStaged));
        ASSERT_TRUE(fs::remove(nginx.Staging() / step.LoseStaged));
        continue;
      }
      const auto liveRun = live.Run(step.Args);
      const auto nginxRun = nginx.Run(step.Args);
      // A failed live run stops the case, because nothing can be compared with it. A failed nginx
      // run only records the failure, and the nginx log is added for diagnosis.
      ASSERT_EQ(liveRun.ExitCode, 0) << liveRun.Out << liveRun.Err;
      EXPECT_EQ(nginxRun.ExitCode, 0) << nginxRun.Out << nginxRun.Err << FNginx->Log();
      EXPECT_EQ(nginxRun.Out, liveRun.Out);
      EXPECT_EQ(nginx.Log(), live.Log());
      // Staged files and CFUpdate.dat must be byte-identical between the two installations.
      EXPECT_EQ(nginx.State(), live.State());
    }
    ASSERT_GE(live.Log().size(), 2u);
    // Every run's log is already compared above; this checks that the last run found what the case
    // expects.
    EXPECT_EQ(live.Log()[1], c.Found);
  }
}

// What a reader found wrong in one round: a list that fails its checksum,
// names files of two revisions, or names a file that is missing or other.
std::string ReadRound(httplib::Client& client) {
  // The list body starts with eight hex characters of the checksum computed over everything after
  // them, followed by lines that each end in \r\n.
  const auto list = client.Get("/cgi-bin/cfgupdate.cgi?lastrevision=0&lang=en");
  if (!list || list->status != 200) return "no list";
  const std::string& body = list->body;
  if (body.size() < 8 || test::Hex8(CfgFileUpdateHash(body.substr(8))) != body.substr(0, 8))
    return "list checksum: " + body;
  std::set<std::string> revisions;
  for (size_t at = 8; at < body.size();) {
    const size_t end = body.find("\r\n", at);
    if (end == std::string::npos) return "cut list: " + body;
    const std::string line = body.substr(at, end - at);
    at = end + 2;
    // "Folder\name", ,R,HASH
    const size_t quote = line.find('"', 1);
    const size_t comma = line.rfind(',');
    if (line.size() < 8 || quote == std::string::npos || comma == std::string::npos) return "bad line: " + line;
    std::string path = "/" + line.substr(1, quote - 1);
    path[path.find('\\')] = '/';
    // For a line such as "Styles\Style 3.qxs", ,2,HASH, the closing quote is at 19. Revision
    // therefore starts at 23, after the quote, comma, space and comma, and runs to the last comma:
    // "2".
    const std::string revision = line.substr(quote + 4, comma - quote - 4);
    revisions.insert(revision);
    // The client asks for a settings file by its language's name.
    if (path == "/Config/SysConfig.dat") path = "/Config/SysConfig_en.dat";
    std::string target = path + ".r" + revision;
    // Blanks in file names are sent as %20, since URL encoding is turned off on this client.
    for (size_t blank = target.find(' '); blank != std::string::npos; blank = target.find(' '))
      target.replace(blank, 1, "%20");
    const auto file = client.Get(target.c_str());
    if (!file || file->status != 200) return "missing " + target;
    // Content fetched for a line must hash to that line's checksum. A mismatch means the file and
    // the list came from different revisions.
    if (test::Hex8(CfgFileUpdateHash(file->body)) != line.substr(comma + 1)) return "other content at " + target;
  }
  // Every file changes in every revision of this tree, so a whole list from revision 0 names one
  // revision only. Two revisions mean the reader saw a partly switched export.
  if (revisions.size() != 1) return "a list of two revisions: " + body;
  return "";
}

TEST_F(UpdateServerNginxTest, ExportRacedByAReaderNeverShowsAMix) {
  // Each revision rewrites all 31 files with contents that carry the revision number, so every
  // export changes every list line.
  const auto tree = [](int revision) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 30; ++i)
      files["Styles/Style " + std::to_string(i) + ".qxs"] =
          "style " + std::to_string(i) + " r" + std::to_string(revision);
    files["Config/SysConfig_en.dat"] = "english r" + std::to_string(revision);
    return files;
  };
  Publish(tree(1));
  Export();
  // nginx is started once and keeps serving while seven more exports replace the tree under it.
  const test::TNginxProcess nginx(Out());

  // Only `done` is touched by both threads while the reader runs. The problems and rounds are read
  // by this thread only after join, which orders those reads after the reader's writes.
  std::atomic<bool> done{false};
  std::vector<std::string> problems;
  int rounds = 0;
  std::thread reader([&] {
    httplib::Client client("127.0.0.1", nginx.Port());
    client.set_url_encode(false);
    // The reader stops when the exports are done, after 100,000 rounds, or after five problems.
    for (; !done && rounds < 100'000 && problems.size() < 5; ++rounds)
      if (std::string problem = ReadRound(client); !problem.empty()) problems.push_back(problem);
  });
  for (int revision = 2; revision <= 8; ++revision) {
    Publish(tree(revision));
    Export();
  }
  done = true;
  reader.join();
  EXPECT_EQ(problems, std::vector<std::string>{});
  // At least one round must have run, or an empty problem list would prove nothing.
  EXPECT_GT(rounds, 0);
  // Afterwards the newest revision is served, whole.
  httplib::Client client("127.0.0.1", nginx.Port());
  client.set_url_encode(false);
  EXPECT_EQ(ReadRound(client), "");
  // Every file changes in each revision, so the list of changes since revision 7 names revision 8
  // for each file.
  EXPECT_NE(client.Get("/cgi-bin/cfgupdate.cgi?lastrevision=7")->body.find(",8,"), std::string::npos);
}

}  // namespace
}  // namespace corvela
