// CfgUpdateServer serve, run as a real process on 127.0.0.1 and asked the
// way the update client asks, with the client's own list parser and
// inflation checking the answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include "net/url.h"
#include "tests/tools/update_server_process.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/cfg_file_update_downloader.h"
#include "updater/cfg_file_update_http.h"
#include "updater/records/cfg_file_update_list.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using test::Hex8;

// Uses Hex8, as Describe does, so expected strings and parsed entries use the same spelling.
std::string Hash(const std::string& content) { return Hex8(CfgFileUpdateHash(content)); }

// An entry as "Folder\name r3 HASH" or "Folder\name r3 deleted".
std::string Describe(const TQXConfigCfgFileUpdateEntry& entry) {
  // Path() and FileName() are joined directly, which gives the Folder\name form used in every
  // expected list.
  return WideToNative(entry.Path() + entry.FileName()) + " r" + std::to_string(entry.Revision) + " " +
         (entry.Deleted ? "deleted" : Hex8(entry.Hash));
}

class UpdateServerServeTest : public ::testing::Test {
 protected:
  void Publish(const std::map<std::string, std::string>& files) {
    test::WriteTree(FDir.Path() / "tree", files);
    auto result = test::RunUpdateServer({"publish", Repo().string(), (FDir.Path() / "tree").string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
  }
  void Serve(const std::vector<std::string>& args = {}) {
    // FServer is created before FClient, because the client needs the port the server chose.
    FServer = std::make_unique<test::TUpdateServerProcess>(Repo(), args);
    FClient = std::make_unique<httplib::Client>("127.0.0.1", FServer->Port());
    // The raw answer, sent to exactly the path given.
    FClient->set_decompress(false);
    FClient->set_url_encode(false);
  }
  // The default "identity" asks for plain answers unless a case names another encoding.
  httplib::Result Get(const std::string& target, const std::string& acceptEncoding = "identity") {
    return FClient->Get(target.c_str(), {{"Accept-Encoding", acceptEncoding}});
  }
  // The body of an answer that must be 200.
  std::string Body(const std::string& target) {
    auto answer = Get(target);
    // A missing connection becomes a visible mismatched value instead of a dereference of an empty
    // result. A non-200 status is recorded as a failure, but its body is still returned.
    if (!answer) return "(no answer)";
    EXPECT_EQ(answer->status, 200) << target;
    return answer->body;
  }
  int Status(const std::string& target) {
    auto answer = Get(target);
    // -1 stands for no HTTP answer at all, which no real status can match.
    return answer ? answer->status : -1;
  }
  // ListTarget(2, "en") gives /cgi-bin/cfgupdate.cgi?lastrevision=2&lang=en&build=10876. The lang
  // parameter is left out when it is empty.
  std::string ListTarget(int lastRevision, const std::string& lang = "") {
    return "/cgi-bin/cfgupdate.cgi?lastrevision=" + std::to_string(lastRevision) +
           (lang.empty() ? "" : "&lang=" + lang) + "&build=10876";
  }
  // The path of a file revision exactly as the client builds it.
  static std::string FileTarget(const TQXConfigCfgFileUpdateEntry& entry, const std::string& lang) {
    // Language-specific files are requested under the variant name for `lang`, and other files
    // under their own name. Only the file name is URL-encoded, not the folder, and backslashes
    // then become slashes. For example, Styles\APA.qxs at revision 3 becomes /Styles/APA.qxs.r3.
    const std::u16string name = IsLangSpecificFile(entry.FileName())
                                    ? LangSpecificFileName(entry.FileName(), NativeToWide(lang))
                                    : entry.FileName();
    std::string target = "/" + WideToNative(entry.Path() + EncodeURLParam(name)) + ".r" + std::to_string(entry.Revision);
    std::replace(target.begin(), target.end(), '\\', '/');
    return target;
  }

  // The entries of a body that the client's parser accepts; every present
  // one is then fetched as the client would and checked against its hash.
  std::vector<std::string> Entries(const std::string& body, const std::string& lang = "") {
    TQXConfigCfgFileUpdateList list;
    // A body the client's parser rejects fails here, but the entries it did read are still
    // checked.
    EXPECT_TRUE(list.Parse(body)) << body;
    std::vector<std::string> entries;
    for (TQXConfigFileType kind : kConfigFileTypes) {
      for (int i = 0; i < list.Entries(kind).Count(); ++i) {
        const TQXConfigCfgFileUpdateEntry& entry = list.Entries(kind).ItemAt(i);
        entries.push_back(Describe(entry));
        if (!entry.Deleted) {
          // Every present entry is downloaded and hashed. A list that names a revision the server
          // cannot serve, or a hash that does not match, fails here.
          EXPECT_EQ(Hex8(CfgFileUpdateHash(Body(FileTarget(entry, lang)))), Hex8(entry.Hash)) << entries.back();
        }
      }
    }
    // Sorting makes the result independent of the order of kinds and lines in the body.
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  std::filesystem::path Repo() const { return FDir.Path() / "repo"; }

  test::TKindsTable FKinds;
  test::TTempDir FDir;
  // FServer is declared after FDir, so it is destroyed first, and the server stops before the
  // repository folder is removed.
  std::unique_ptr<test::TUpdateServerProcess> FServer;
  std::unique_ptr<httplib::Client> FClient;
};

class UpdateServerHistoryTest : public UpdateServerServeTest {
 protected:
  // Three revisions: APA changes twice, Tagged goes, Slate comes, Old is
  // never touched again, House lives in a ".Volumes" folder.
  void SetUp() override {
    // r1 holds APA, Tagged and Old Grey. r2 changes APA, deletes Tagged, and adds Slate and House.
    // r3 changes only APA.
    Publish({{"Styles/APA.qxs", "apa 1"}, {"Filters/Tagged.qxf", "tagged"}, {"Themes/Old Grey.qxm", "grey"}});
    Publish({{"Styles/APA.qxs", "apa 2"},
             {"Themes/Old Grey.qxm", "grey"},
             {"Themes/Slate.qxm", "slate"},
             {"Styles.Volumes/House + Co.qxs", "house"}});
    Publish({{"Styles/APA.qxs", "apa 3"},
             {"Themes/Old Grey.qxm", "grey"},
             {"Themes/Slate.qxm", "slate"},
             {"Styles.Volumes/House + Co.qxs", "house"}});
    Serve();
  }
};

TEST_F(UpdateServerHistoryTest, ListsTheNewestRevisionOfEveryFileChangedAfterTheGivenOne) {
  const struct {
    int lastRevision;
    std::vector<std::string> entries;
  } cases[] = {
      {0,
       {"Filters\\Tagged.qxf r2 deleted", "Styles.Volumes\\House + Co.qxs r2 " + Hash("house"),
        "Styles\\APA.qxs r3 " + Hash("apa 3"), "Themes\\Old Grey.qxm r1 " + Hash("grey"),
        "Themes\\Slate.qxm r2 " + Hash("slate")}},
      {1,
       {"Filters\\Tagged.qxf r2 deleted", "Styles.Volumes\\House + Co.qxs r2 " + Hash("house"),
        "Styles\\APA.qxs r3 " + Hash("apa 3"), "Themes\\Slate.qxm r2 " + Hash("slate")}},
      {2, {"Styles\\APA.qxs r3 " + Hash("apa 3")}},
      {3, {}},
      {99, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastRevision);
    // A file is listed when its newest journal line is after lastRevision, with that line's
    // revision. At 1, Old Grey (last touched in r1) drops out, while Tagged appears as deleted in
    // r2. At 99, beyond the newest revision, the list is empty rather than an error.
    EXPECT_EQ(Entries(Body(ListTarget(c.lastRevision))), c.entries);
  }
  // No change is the checksum digits of nothing.
  EXPECT_EQ(Body(ListTarget(3)), "00000000");
}

TEST_F(UpdateServerHistoryTest, ListLinesFollowTheWireFormat) {
  // A line holds the quoted backslash path, a blank flag for present files or x for deleted ones,
  // the revision and the hash, ending in CRLF. The body starts with the hash of all its lines
  // together.
  const std::string lines = "\"Styles\\APA.qxs\", ,3," + Hash("apa 3") + "\r\n";
  EXPECT_EQ(Body(ListTarget(2)), Hex8(CfgFileUpdateHash(lines)) + lines);
  const std::string deleted = "\"Filters\\Tagged.qxf\",x,2,00000000\r\n";
  EXPECT_NE(Body(ListTarget(1)).find(deleted), std::string::npos);
}

TEST_F(UpdateServerHistoryTest, InfoRequestGivesTheFilesNewestLine) {
  const struct {
    std::u16string relativeFile;
    std::vector<std::string> entries;
  } cases[] = {
      {u"Styles\\APA.qxs", {"Styles\\APA.qxs r3 " + Hash("apa 3")}},
      {u"Themes\\Old Grey.qxm", {"Themes\\Old Grey.qxm r1 " + Hash("grey")}},
      {u"Filters\\Tagged.qxf", {"Filters\\Tagged.qxf r2 deleted"}},
      {u"Styles.Volumes\\House + Co.qxs", {"Styles.Volumes\\House + Co.qxs r2 " + Hash("house")}},
      {u"Styles\\Missing.qxs", {}},
      {u"Styles\\apa.qxs", {}},
      {u"Nowhere\\APA.qxs", {}},
      {u"APA.qxs", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToNative(c.relativeFile));
    // The filename query gives a file's newest line whatever its revision. The match is
    // case-sensitive and needs the folder, so apa.qxs, a wrong folder and a bare name all give an
    // empty list.
    EXPECT_EQ(Entries(Body("/cgi-bin/cfgupdate.cgi?filename=" + WideToNative(EncodeURLParam(c.relativeFile)))),
              c.entries);
  }
  // An unknown file gives the same body as a list without changes.
  EXPECT_EQ(Body("/cgi-bin/cfgupdate.cgi?filename=Styles%5CMissing.qxs"), "00000000");
}

TEST_F(UpdateServerHistoryTest, FileRevisionsAreServedAsTheyWereAtThatRevision) {
  const struct {
    std::string target;
    int status;
    std::string body;
  } cases[] = {
      {"/Styles/APA.qxs.r1", 200, "apa 1"},
      {"/Styles/APA.qxs.r2", 200, "apa 2"},
      {"/Styles/APA.qxs.r3", 200, "apa 3"},
      {"/Themes/Old%20Grey.qxm.r1", 200, "grey"},
      {"/Themes/Old%20Grey.qxm.r3", 200, "grey"},
      {"/Styles.Volumes/House%20%2B%20Co.qxs.r2", 200, "house"},
      {"/Filters/Tagged.qxf.r1", 200, "tagged"},
      {"/Filters/Tagged.qxf.r2", 404, ""},  // deleted then
      {"/Themes/Slate.qxm.r1", 404, ""},    // not yet published
      {"/Styles/APA.qxs.r4", 404, ""},      // beyond the newest revision
      {"/Styles/APA.qxs.r0", 404, ""},
      {"/Styles/APA.qxs.r01", 404, ""},
      {"/Styles/APA.qxs.r", 404, ""},
      {"/Styles/APA.qxs", 404, ""},
      {"/Styles/apa.qxs.r1", 404, ""},
      {"/Filters/APA.qxs.r1", 404, ""},
      {"/Styles/Missing.qxs.r1", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // A revision is served as the file stood then, even without a stored copy: Old Grey at r3
    // gives r1's content. Tagged at r2 is 404 because it was deleted in r2. r0, the leading zero
    // in r01, an empty revision and a missing suffix are all 404.
    auto answer = Get(c.target);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(answer->body, c.body);
    }
  }
}

TEST_F(UpdateServerHistoryTest, NothingOutsideTheJournalIsEverServed) {
  // Left by a publish that stopped before its journal entry.
  test::WriteBytes(Repo() / "files/Styles/APA.qxs.r4", "stray");
  test::WriteBytes(Repo() / "files/Styles/Stray.qxs.r1", "stray");
  const std::string journal = test::ReadBytes(Repo() / "journal");
  for (const std::string target :
       {"/Styles/APA.qxs.r4", "/Styles/Stray.qxs.r1", "/journal", "/lock", "/files/Styles/APA.qxs.r1",
        "/Styles/..%2F..%2Fjournal.r1", "/Styles/../../journal.r1", "/../journal", "/Styles/%2E%2E/journal.r1",
        "/Styles/..%5C..%5Cjournal.r1", "//etc/passwd", "/etc/passwd.r1", "/Styles/APA.qxs.r1/../../journal",
        "/Config/SysConfig_..%2F..%2Fjournal.dat.r1", "/", "/cgi-bin/", "/cgi-bin/other.cgi?lastrevision=0",
        "/cgi-bin/cfgupdate.cgi/x?lastrevision=0"}) {
    SCOPED_TRACE(target);
    // Stored names under /files, the journal, the lock, traversal in raw, encoded or backslash
    // form, other CGI names and extra path after the CGI must all give 404. Their bodies must not
    // leak stray content or the journal header.
    auto answer = Get(target);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body.find("stray"), std::string::npos);
    EXPECT_EQ(answer->body.find("journal 1"), std::string::npos);
  }
  // The stray r4 copy does not make a list after revision 3 show any change.
  EXPECT_EQ(Entries(Body(ListTarget(3))), std::vector<std::string>{});
}

TEST_F(UpdateServerHistoryTest, BadListRequestsAreRefused) {
  for (const std::string query : {"", "?lastrevision=", "?lastrevision=abc", "?lastrevision=-1", "?lastrevision=1x",
                                  "?lastrevision=99999999999", "?lang=en"}) {
    SCOPED_TRACE(query);
    // Missing, empty, non-numeric, negative, trailing-garbage and overflowing lastrevision values
    // all give 400, as does lang without lastrevision.
    EXPECT_EQ(Status("/cgi-bin/cfgupdate.cgi" + query), 400);
  }
}

TEST_F(UpdateServerHistoryTest, AnswersAreGzippedOnlyWhenTheClientAcceptsIt) {
  const struct {
    std::string acceptEncoding;
    bool gzip;
  } cases[] = {
      {"gzip", true}, {"deflate, gzip;q=0.5", true}, {"GZIP", true},         {"*", true},           {"identity", false},
      {"", false},    {"gzip;q=0", false},           {"gzip;q=0, *", false}, {"x-gzip-not", false}, {"br", false},
  };
  for (const std::string& target : {ListTarget(1), std::string("/Styles/APA.qxs.r3"),
                                    std::string("/cgi-bin/cfgupdate.cgi?filename=Styles%5CAPA.qxs")}) {
    // The identity body of each target is the reference that every encoded answer must decompress
    // to.
    const std::string plain = Body(target);
    for (const auto& c : cases) {
      SCOPED_TRACE(target + " with " + c.acceptEncoding);
      auto answer = Get(target, c.acceptEncoding);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200);
      // The encoding name is matched case-insensitively, q=0 refuses it, and * allows gzip unless
      // gzip itself is refused. Names that only contain gzip do not count.
      EXPECT_EQ(answer->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "");
      std::string body = answer->body;
      if (c.gzip) {
        // 1f 8b are the first two bytes of every gzip stream.
        EXPECT_EQ(body.substr(0, 2), "\x1f\x8b");
        DecompressData(answer->body, body);
      }
      EXPECT_EQ(body, plain);
    }
  }
}

TEST_F(UpdateServerHistoryTest, ThePingPageAnswers) {
  EXPECT_EQ(Status("/ping.htm"), 200);
  // The server exits with 0 on SIGTERM, not the 143 that a signal death would give.
  EXPECT_EQ(FServer->Stop(), 0);
}

TEST_F(UpdateServerServeTest, LanguageVariantsAreListedAndServedUnderTheBaseName) {
  // r1: base and English variant; r2: the base changes; r3: the English
  // variant goes, so English falls back to the base.
  Publish({{"Config/SysConfig.dat", "base 1"},
           {"Config/SysConfig_en.dat", "english"},
           {"Config/SysConfig_de_AT.dat", "austrian"},
           {"Config/UserDefaults.dat", "plain"}});
  Publish({{"Config/SysConfig.dat", "base 2"},
           {"Config/SysConfig_en.dat", "english"},
           {"Config/SysConfig_de_AT.dat", "austrian"},
           {"Config/UserDefaults.dat", "plain"}});
  Publish({{"Config/SysConfig.dat", "base 2"},
           {"Config/SysConfig_de_AT.dat", "austrian"},
           {"Config/UserDefaults.dat", "plain"}});
  Serve();
  const std::string plain = "Config\\UserDefaults.dat r1 " + Hash("plain");
  const struct {
    int lastRevision;
    std::string lang;
    std::vector<std::string> entries;
  } cases[] = {
      {0, "", {"Config\\SysConfig.dat r2 " + Hash("base 2"), plain}},
      {0, "en", {"Config\\SysConfig.dat r3 " + Hash("base 2"), plain}},
      {0, "de_AT", {"Config\\SysConfig.dat r2 " + Hash("austrian"), plain}},
      {0, "fr", {"Config\\SysConfig.dat r2 " + Hash("base 2"), plain}},
      {1, "en", {"Config\\SysConfig.dat r3 " + Hash("base 2")}},
      {2, "de_AT", {}},
      {3, "en", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lastRevision) + " " + c.lang);
    // Each entry is listed under the base name, with the newest revision of the base or of that
    // language's variant. For en, the base changed in r2 and the variant went in r3, so the result
    // is r3 with base 2's hash. For de_AT, the variant is unchanged since r1 but the base changed
    // in r2, so the result is r2 with austrian's hash. fr has no variant, so it gets the base at
    // r2.
    EXPECT_EQ(Entries(Body(ListTarget(c.lastRevision, c.lang)), c.lang), c.entries);
  }
  const struct {
    std::string target;
    std::string body;
  } files[] = {
      {"/Config/SysConfig_en.dat.r1", "english"},     {"/Config/SysConfig_en.dat.r2", "english"},
      {"/Config/SysConfig_en.dat.r3", "base 2"},      {"/Config/SysConfig_fr.dat.r1", "base 1"},
      {"/Config/SysConfig_de_AT.dat.r3", "austrian"}, {"/Config/SysConfig.dat.r1", "base 1"},
      {"/Config/SysConfig.dat.r3", "base 2"},
  };
  // A variant request after that variant was deleted, or for a language without a variant, gets
  // the base content of that revision.
  for (const auto& f : files) EXPECT_EQ(Body(f.target), f.body) << f.target;
  // Other files keep their names as they are.
  EXPECT_EQ(Status("/Config/UserDefaults_en.dat.r1"), 404);
}

TEST_F(UpdateServerServeTest, ANewPublishIsServedWithoutARestart) {
  Publish({{"Styles/APA.qxs", "apa 1"}});
  Serve();
  EXPECT_EQ(Entries(Body(ListTarget(1))), std::vector<std::string>{});
  Publish({{"Styles/APA.qxs", "apa 2"}});
  // The second publish shows up without restarting the server.
  EXPECT_EQ(Entries(Body(ListTarget(1))), std::vector<std::string>{"Styles\\APA.qxs r2 " + Hash("apa 2")});
  // A journal damaged afterwards leaves the former state in use.
  test::WriteBytes(Repo() / "journal", "garbage");
  EXPECT_EQ(Body("/Styles/APA.qxs.r2"), "apa 2");
  // The server logs that it keeps revision 2 and goes on serving from that state.
  EXPECT_NE(FServer->Output().find("keeping revision 2"), std::string::npos) << FServer->Output();
}

TEST_F(UpdateServerServeTest, TheCgiNameCanBeChosen) {
  Publish({{"Styles/APA.qxs", "apa"}});
  Serve({"--cgi", "update.exe"});
  EXPECT_EQ(Entries(Body("/cgi-bin/update.exe?lastrevision=0")),
            std::vector<std::string>{"Styles\\APA.qxs r1 " + Hash("apa")});
  // Once renamed, the default cfgupdate.cgi name is no longer answered.
  EXPECT_EQ(Status(ListTarget(0)), 404);
}

TEST_F(UpdateServerServeTest, ABadRepositoryDoesNotStart) {
  const std::string good = "CfgUpdateServer journal 1\n1 + " + Hash("apa") + " Styles/APA.qxs\n";
  const struct {
    std::string journal;  // empty: none
    bool storeFile;
    std::string shown;
  } cases[] = {
      {"", true, "is not an update repository"},
      {good, false, "APA.qxs.r1 is missing"},
      {"journal 2\n", true, "no valid header"},
      {good + "2 + 00000000 Styles/APA.qxs", true, "journal line 3 is cut short"},
      {good + "2 ? 00000000 Styles/APA.qxs\n", true, "journal line 3 is not a file revision"},
      {good + "2 + 0000000 Styles/APA.qxs\n", true, "journal line 3 is not a file revision"},
      {good + "2 + 00000000 Styles/../x.qxs\n", true, "journal line 3 is not a file revision"},
      {good + "2 + 00000000 ../x.qxs\n", true, "journal line 3 is not a file revision"},
      {good + "0 x 00000000 Styles/APA.qxs\n", true, "journal line 3 is not a file revision"},
      {"CfgUpdateServer journal 1\n2 x 00000000 Styles/B.qxs\n" + good.substr(26), true, "goes back"},
      {good + "1 x 00000000 Styles/APA.qxs\n", true, "journal line 3 repeats"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.journal);
    // Each case builds a fresh repository. An empty journal field means no journal file, and
    // storeFile controls whether the r1 copy exists.
    std::filesystem::remove_all(Repo());
    std::filesystem::create_directories(Repo() / "files/Styles");
    if (!c.journal.empty()) test::WriteBytes(Repo() / "journal", c.journal);
    if (c.storeFile) test::WriteBytes(Repo() / "files/Styles/APA.qxs.r1", "apa");
    auto result = test::RunUpdateServer({"serve", Repo().string(), "--port", "0"});
    // A bad repository ends the server with 1 before it prints anything on standard output.
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find(c.shown), std::string::npos) << result.Err;
  }
  auto missing = test::RunUpdateServer({"serve", (FDir.Path() / "none").string(), "--port", "0"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("none\" is not a folder"), std::string::npos) << missing.Err;
}

TEST_F(UpdateServerServeTest, APortInUseDoesNotStart) {
  Publish({{"Styles/APA.qxs", "apa"}});
  Serve();
  auto second = test::RunUpdateServer({"serve", Repo().string(), "--port", std::to_string(FServer->Port())});
  EXPECT_EQ(second.ExitCode, 1);
  // The second server names the address in its message and exits with 1.
  EXPECT_NE(second.Err.find("127.0.0.1:" + std::to_string(FServer->Port()) + ": the port is in use"), std::string::npos)
      << second.Err;
  // The first server goes on answering.
  EXPECT_EQ(Body("/Styles/APA.qxs.r1"), "apa");
}

TEST_F(UpdateServerServeTest, ServeUsageErrorsExitWithTwo) {
  Publish({});
  const std::string repo = Repo().string();
  for (const auto& args : std::vector<std::vector<std::string>>{{"serve"},
                                                                {"serve", repo},
                                                                {"serve", repo, "--port"},
                                                                {"serve", repo, "--port", "x"},
                                                                {"serve", repo, "--port", "65536"},
                                                                {"serve", repo, "--port", "-1"},
                                                                {"serve", repo, "--port", "0", "--cgi", "a/b"},
                                                                {"serve", repo, "--port", "0", "--cgi", ""},
                                                                {"serve", repo, "--port", "0", "--verbose", "1"}}) {
    auto result = test::RunUpdateServer(args);
    // The port must be a number from 0 to 65535, and the CGI name must not be empty or contain a
    // slash. Unknown options are usage errors too.
    EXPECT_EQ(result.ExitCode, 2) << args.size();
    EXPECT_NE(result.Err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvela
