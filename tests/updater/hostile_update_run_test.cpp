// The real CfgUpdater against an update server that attacks it: every
// answer that is damaged, too large or never done ends like a damaged
// answer, with one retry and the checksum error of the list or the file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "persistence/data_cipher.h"
#include "tests/net/hostile_answers.h"
#include "tests/net/loopback.h"
#include "tests/test_support.h"
#include "tests/updater/records/update_list_test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using TAnswer = std::function<void(httplib::Response&, std::shared_ptr<test::TSendRecord>)>;

// All requests served by one returned answer share a single TGzipBomb, which the shared_ptr keeps
// alive as long as any copy of the answer.
TAnswer GzipBomb(uint64_t mebibytes) {
  return [bomb = std::make_shared<test::TGzipBomb>(mebibytes)](httplib::Response& res, auto record) {
    bomb->Answer(res, record);
  };
}

// Captures by value so the answer outlives the caller's strings; an empty encoding sends no
// Content-Encoding header, while "gzip" labels a body that is not compressed.
TAnswer Plain(const std::string& body, const std::string& encoding = "") {
  return [=](httplib::Response& res, auto) {
    res.set_content(body, "application/octet-stream");
    if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
  };
}

class HostileUpdateRunTest : public ::testing::Test {
 protected:
  // Writes an encoded SysConfig.dat whose update URL points at the loopback origin, then registers
  // the routes.
  HostileUpdateRunTest() {
    fs::create_directories(ConfigFolder());
    fs::create_directories(FDir.Path() / "tmp");
    const std::string base = WideToNative(FOrigin.Url("/update/"));
    test::WriteBytes(ConfigFolder() / "SysConfig.dat",
                     EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><URLCfgFileUpdate>" + base +
                                "</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                                "</TQXConfigSys></QXSys>\n"));
    // Each handler calls FListAnswer or FFileAnswer as it stands when the request arrives, with a
    // fresh TSendRecord, so cases swap answers without registering routes again.
    FOrigin.Get("/update/cgi-bin/cfgupdate.cgi", [this](const httplib::Request&, httplib::Response& res) {
      FListAnswer(res, std::make_shared<test::TSendRecord>());
    });
    // The pattern takes any path under /update/Styles/, which is where the list's Attack.qxs entry
    // is fetched.
    FOrigin.Get(R"(/update/Styles/.*)", [this](const httplib::Request&, httplib::Response& res) {
      FFileAnswer(res, std::make_shared<test::TSendRecord>());
    });
  }

  fs::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }

  // Points XDG_DATA_HOME and TMPDIR into the temporary folder and names the proxy and deadline
  // variables with no value; the case's env entries are appended after them.
  test::TProcessResult CfgUpdater(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
    std::vector<std::string> argv{(test::BinFolder() / "CfgUpdater").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment{"XDG_DATA_HOME=" + (FDir.Path() / "data").string(),
                                         "TMPDIR=" + (FDir.Path() / "tmp").string(), "http_proxy", "HTTP_PROXY",
                                         "all_proxy", "ALL_PROXY", "CORVELA_HTTP_DEADLINE_MS"};
    environment.insert(environment.end(), env.begin(), env.end());
    return test::RunProcess(argv, environment, "", 60);
  }

  std::string Logs() const {
    // A log that cannot be decoded yields a marker text, so the find below fails with a readable
    // log instead of stopping the test.
    return DecodeData(test::ReadBytes(ConfigFolder() / "CFUpdateDlLogs.dat")).value_or("<undecipherable>");
  }

  test::TTempDir FDir;
  // Set before each run; the server only reads them while a run asks.
  TAnswer FListAnswer, FFileAnswer;
  test::TOrigin FOrigin;
};

TEST_F(HostileUpdateRunTest, DamagedOversizedAndEndlessAnswersEndAsChecksumErrors) {
  // One style entry at revision 2, so a run that gets the list goes on to ask the file route.
  const std::string list = test::ListBody(test::EntryLine("Styles\\Attack.qxs", false, 2, 0x1234));
  const struct {
    const char* name;
    TAnswer list;
    TAnswer file;
    std::vector<std::string> env;
    std::string message;
  } cases[] = {
      {"damaged gzip list", Plain("not compressed at all", "gzip"), nullptr, {}, "Info file checksum error"},
      {"gzip bomb list", GzipBomb(1024), nullptr, {}, "Info file checksum error"},
      {"trickling list",
       [](auto& res, auto record) { test::AnswerTrickle(res, record, std::chrono::milliseconds(100), 300); }, nullptr,
       {"CORVELA_HTTP_DEADLINE_MS=1000"}, "Info file checksum error"},
      {"gzip bomb file", Plain(list), GzipBomb(1024), {}, "Attack.qxs checksum error"},
      {"endless file of 2 GiB announced", Plain(list),
       [](auto& res, auto record) { test::AnswerEndless(res, record, uint64_t{2} << 30, uint64_t{2} << 30); }, {},
       "Attack.qxs checksum error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FListAnswer = c.list;
    FFileAnswer = c.file;
    // Removing CFUpdate.dat and then seeding with lastrev=1 gives every case the same start,
    // whatever the case before it left behind.
    fs::remove(ConfigFolder() / "CFUpdate.dat");
    // ASSERT stops the whole test, since a failed seed would make the run below meaningless.
    ASSERT_EQ(CfgUpdater({"lastrev=1"}, {}).ExitCode, 0);
    const auto run = CfgUpdater({}, c.env);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, c.message + "\n") << run.Err;
    const std::string logs = Logs();
    // The retry is seen only in the decoded download log, which must hold the same message as
    // stdout followed by ", retry...".
    EXPECT_NE(logs.find("<Message>" + c.message + ", retry...</Message>"), std::string::npos) << logs;
  }
}

}  // namespace
}  // namespace corvela
