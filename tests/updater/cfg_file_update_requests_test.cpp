// The update downloader's requests against a real origin on loopback.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <mutex>

#include "persistence/config_manager.h"
#include "settings/config_sys.h"
#include "tests/net/hostile_answers.h"
#include "tests/net/loopback.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/cfg_file_update_downloader.h"
#include "updater/update_endpoint.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// `text` deflated with a gzip (windowBits 31) or zlib (15) header.
std::string Deflated(const std::string& text, int windowBits) {
  // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
  // allocator; deflateInit2 needs these fields set before it is called.
  z_stream stream{};
  // windowBits 31 is 15 plus 16, which tells zlib to wrap the stream in a gzip header and trailer;
  // 15 writes a zlib header instead. Memory level 8 is zlib's default.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest output the input can need, and 32 bytes of headroom are added.
  // With that much room, one Z_FINISH call finishes the stream.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  // zlib's next_in is declared non-const, hence the const_cast; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // total_out counts the bytes written since the stream began, so the string is trimmed to exactly
  // the compressed data.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Each test gets a fresh temporary folder used as XDG_DATA_HOME, a loopback origin, a blank update
// state and a downloader built on it. The member order matters: FDir exists before FData reads its
// path, and FOrigin exists before the constructor body asks it for a URL.
class UpdateRequestsTest : public ::testing::Test {
 protected:
  UpdateRequestsTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {
    // Every list and info URL expected below ends in "cgi-bin/" followed by this CGI name.
    ConfigSys().URLCfgFileUpdateCGI = u"cfgupdate.cgi";
    // The origin URL is given without a trailing slash, yet every URL expected below starts with
    // "/update/", so one is added. An EXPECT, not an ASSERT, is used in a constructor, so a
    // failure is recorded and the test still runs.
    EXPECT_TRUE(InitUpdateURL(FOrigin.Url("/update")));
  }
  // The global system settings and config manager are released, so the next test starts without
  // them.
  ~UpdateRequestsTest() override {
    FreeConfigSys();
    FreeConfigManager();
  }

  // Paths are given with backslash separators; the file URLs below show them turned into slashes.
  TQXConfigCfgFileUpdateEntry Entry(const char16_t* path, const char16_t* name, int revision) {
    TQXConfigCfgFileUpdateEntry entry;
    entry.SetFileName(name);
    entry.SetPath(path);
    entry.Revision = revision;
    return entry;
  }

  // Serves `body` at `path` with the given Content-Encoding (none when empty).
  void Serve(const std::string& path, std::string body, std::string encoding = "", int status = 200) {
    // The handler captures body, encoding and status by value, so it stays valid after Serve
    // returns; it runs on the origin's server thread.
    FOrigin.Get(path, [body = std::move(body), encoding, status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/octet-stream");
      // An empty encoding sends no Content-Encoding header at all, which is how the plain-body
      // cases are served.
      if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
    });
  }

  // The body of the answer at `path`, as an update list is taken.
  std::string Body(const std::string& path) { return FDownloader.RequestData(FOrigin.Url(path), kListAnswerLimit); }

  test::TKindsTable FKinds;
  test::TTempDir FDir;
  test::TScopedEnv FData;
  test::TOrigin FOrigin;
  // FState is declared before FDownloader, so it is fully constructed when the downloader is built
  // from it.
  TQXConfigCfgFileUpdate FState{u""};
  TCfgFileUpdateDownloader FDownloader{FState};
};

// The list URL is the base, "cgi-bin/", the CGI name and "?lastrevision=N". lang, vol and build
// are appended only once they are set, and always in that order. With nothing set, revision 5
// gives just "lastrevision=5".
TEST_F(UpdateRequestsTest, ListUrlCarriesOnlyTheCodesThatAreSet) {
  const std::u16string base = FOrigin.Url("/update/") + u"cgi-bin/cfgupdate.cgi?";
  EXPECT_EQ(FDownloader.ListRequestURL(5), base + u"lastrevision=5");
  FDownloader.LangCode = u"en";
  FDownloader.VolCode = u"ORG-7";
  FDownloader.BuildNum = 10876;
  EXPECT_EQ(FDownloader.ListRequestURL(0), base + u"lastrevision=0&lang=en&vol=ORG-7&build=10876");
  // Codes that would break the URL or change its query are encoded.
  FDownloader.LangCode = u"e#n";
  FDownloader.VolCode = u"V 1&build=1";
  // Each code is percent-encoded: '#' becomes %23, ' ' becomes %20, '&' becomes %26 and '='
  // becomes %3D. A VolCode of "V 1&build=1" therefore stays one vol value and cannot add a second
  // build parameter.
  EXPECT_EQ(FDownloader.ListRequestURL(3), base + u"lastrevision=3&lang=e%23n&vol=V%201%26build%3D1&build=10876");
}

// The info URL puts the whole name, backslash included, into the filename parameter: '\' becomes
// %5C, ' ' becomes %20 and '+' becomes %2B.
TEST_F(UpdateRequestsTest, InfoAndFileUrlsEncodeTheName) {
  const std::u16string base = FOrigin.Url("/update/");
  EXPECT_EQ(FDownloader.InfoRequestURL(u"Styles\\APA 7+.qxs"),
            base + u"cgi-bin/cfgupdate.cgi?filename=Styles%5CAPA%207%2B.qxs");
  FDownloader.LangCode = u"en";
  // A file URL is the base, the path with '\' turned into '/', the percent-encoded UTF-8 name,
  // then ".r" and the revision. For example, ü (U+00FC) is the UTF-8 bytes C3 BC, giving %C3%BC.
  // Only SysConfig.dat, matched in any case, gets "_" plus the language code before its extension,
  // and the name keeps its own case. UserConfig.dat gets no suffix.
  const struct {
    TQXConfigCfgFileUpdateEntry entry;
    std::u16string url;
  } cases[] = {
      {Entry(u"Styles\\", u"APA 7+.qxs", 12), base + u"Styles/APA%207%2B.qxs.r12"},
      {Entry(u"Styles.Volumes\\", u"Z\u00FCrich \u6587.qxs", 3), base + u"Styles.Volumes/Z%C3%BCrich%20%E6%96%87.qxs.r3"},
      {Entry(u"Config\\", u"SysConfig.dat", 7), base + u"Config/SysConfig_en.dat.r7"},
      {Entry(u"Config\\", u"sysconfig.DAT", 7), base + u"Config/sysconfig_en.DAT.r7"},
      {Entry(u"Config\\", u"UserConfig.dat", 7), base + u"Config/UserConfig.dat.r7"},
  };
  for (const auto& c : cases) EXPECT_EQ(FDownloader.FileRequestURL(c.entry), c.url);
  FDownloader.LangCode.clear();
  // With LangCode cleared, SysConfig.dat is requested under its plain name.
  EXPECT_EQ(FDownloader.FileRequestURL(Entry(u"Config\\", u"SysConfig.dat", 7)), base + u"Config/SysConfig.dat.r7");
}

// Only the exact value "gzip" makes the downloader inflate. A zlib-headered body (windowBits 15)
// labelled gzip still inflates, so both headers are accepted. Bodies labelled "GZIP" or "deflate"
// come back exactly as sent.
TEST_F(UpdateRequestsTest, BodiesAreInflatedOnlyForExactlyGzip) {
  const std::string text = "list body " + std::string(5000, 'x');
  Serve("/update/gzip", Deflated(text, 31), "gzip");
  Serve("/update/zlib", Deflated(text, 15), "gzip");
  Serve("/update/upper", Deflated(text, 31), "GZIP");
  Serve("/update/other", Deflated(text, 31), "deflate");
  Serve("/update/plain", text);
  EXPECT_EQ(Body("/update/gzip"), text);
  EXPECT_EQ(Body("/update/zlib"), text);
  EXPECT_EQ(Body("/update/upper"), Deflated(text, 31));
  EXPECT_EQ(Body("/update/other"), Deflated(text, 31));
  EXPECT_EQ(Body("/update/plain"), text);
  // Every request, whatever its answer, must announce Accept-Encoding: gzip.
  for (const auto& request : FOrigin.Requests()) EXPECT_EQ(request.Header("Accept-Encoding"), "gzip");
}

// A 3 MiB answer (3 << 20 = 3,145,728 bytes) is followed by a 5-byte one. The second result must
// hold only its own bytes, with nothing left over from the larger buffer. Then a plain body
// follows the compressed ones.
TEST_F(UpdateRequestsTest, ShorterSecondAnswerYieldsExactlyItsOwnBytes) {
  Serve("/update/long", Deflated(std::string(3 << 20, 'L'), 31), "gzip");
  Serve("/update/short", Deflated("short", 31), "gzip");
  // Body passes kListAnswerLimit, so this passing shows the list limit is at least 3 MiB.
  EXPECT_EQ(Body("/update/long").size(), 3u << 20);
  EXPECT_EQ(Body("/update/short"), "short");
  Serve("/update/raw", "raw");
  EXPECT_EQ(Body("/update/raw"), "raw");
}

// A gzip body that does not inflate is a damaged answer like any other:
// nothing comes of it, and the checksum test of the caller rejects that.
TEST_F(UpdateRequestsTest, ABrokenGzipBodyIsAFailedAnswer) {
  std::string cut = Deflated(std::string(100000, 'c') + "tail", 31);
  // Cutting the stream in half leaves it without its end and without its gzip trailer.
  cut.resize(cut.size() / 2);
  const std::string garbage = "not compressed at all";
  std::string inflated;
  EXPECT_THROW(DecompressData(cut, inflated), EDecompressionError);
  EXPECT_THROW(DecompressData(garbage, inflated), EDecompressionError);
  Serve("/update/cgi-bin/cfgupdate.cgi", cut, "gzip");
  Serve("/update/Styles/Garbled.qxs.r1", garbage, "gzip");
  // The downloader returns an empty result for both, rather than passing the exception on.
  EXPECT_EQ(FDownloader.FetchListData(1), "");
  EXPECT_EQ(FDownloader.FetchFileData(Entry(u"Styles\\", u"Garbled.qxs", 1)), "");
}

// The third argument caps the inflated size. At exactly 3000 bytes the data fits; at 2999 the call
// throws.
TEST_F(UpdateRequestsTest, InflationStopsAtTheLimit) {
  const std::string text(3000, 't');
  const std::string packed = Deflated(text, 31);
  std::string inflated;
  DecompressData(packed, inflated, text.size());
  EXPECT_EQ(inflated, text);
  EXPECT_THROW(DecompressData(packed, inflated, text.size() - 1), EDecompressionError);
}

// An answer, as sent or as inflated, that holds more than its request may
// take has failed, while it arrives; a list may take less than a file.
TEST_F(UpdateRequestsTest, OversizedAnswersAreFailedAnswers) {
  // kMiB is 1,048,576 bytes. The bombs are sized in whole MiB, because bytes / kMiB rounds down.
  constexpr uint64_t kMiB = 1 << 20;
  // TGzipBomb sits behind a shared_ptr so that the copyable std::function built from this lambda
  // can hold it.
  const auto bomb = [](uint64_t bytes) {
    return [gzip = std::make_shared<test::TGzipBomb>(bytes / kMiB)](httplib::Response& res, auto record) {
      gzip->Answer(res, record);
    };
  };
  using TAnswer = std::function<void(httplib::Response&, std::shared_ptr<test::TSendRecord>)>;
  const TQXConfigCfgFileUpdateEntry file = Entry(u"Styles\\", u"Big.qxs", 2);
  const struct {
    const char* name;
    bool list;
    TAnswer answer;
    uint64_t taken;  // 0: a failed answer
  } cases[] = {
      {"list bomb at the limit", true, bomb(kListAnswerLimit), kListAnswerLimit},
      {"list bomb past the limit", true, bomb(kListAnswerLimit + kMiB), 0},
      {"list without end", true,
       [](auto& res, auto record) { test::AnswerEndless(res, record, kListAnswerLimit + kMiB); }, 0},
      {"list announced too large", true,
       [](auto& res, auto record) { test::AnswerEndless(res, record, kMiB, uint64_t{2} << 30); }, 0},
      {"file bomb past the list limit", false, bomb(kListAnswerLimit + kMiB), kListAnswerLimit + kMiB},
      {"file bomb past the file limit", false, bomb(kFileAnswerLimit + kMiB), 0},
  };
  // The test thread swaps `current` between cases while server threads call it, so both sides take
  // this lock.
  std::mutex lock;
  TAnswer current;
  auto serve = [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard guard(lock);
    // Each request gets a fresh send record.
    current(res, std::make_shared<test::TSendRecord>());
  };
  FOrigin.Get("/update/cgi-bin/cfgupdate.cgi", serve);
  FOrigin.Get("/update/Styles/Big.qxs.r2", serve);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard guard(lock);
      current = c.answer;
    }
    const std::string body = c.list ? FDownloader.FetchListData(1) : FDownloader.FetchFileData(file);
    // The file case that passes is kListAnswerLimit + 1 MiB, so a file may take more than a list
    // may.
    EXPECT_EQ(body.size(), c.taken);
  }
}

// A 404 raises ECfgFileUpdateDownloader. The list and info requests both report "Info file not
// found on server", while a file request names the file.
TEST_F(UpdateRequestsTest, NotFoundNamesTheListOrTheFile) {
  Serve("/update/cgi-bin/cfgupdate.cgi", "missing", "", 404);
  Serve("/update/Styles/Gone.qxs.r4", "missing", "", 404);
  const struct {
    std::function<void()> fetch;
    std::u16string message;
  } cases[] = {
      {[&] { FDownloader.FetchListData(3); }, u"Info file not found on server"},
      {[&] { FDownloader.FetchInfoData(u"Styles\\Gone.qxs"); }, u"Info file not found on server"},
      {[&] { FDownloader.FetchFileData(Entry(u"Styles\\", u"Gone.qxs", 4)); }, u"Gone.qxs not found on server"},
  };
  for (const auto& c : cases) {
    try {
      c.fetch();
      // This is reached only when the fetch returned without throwing.
      ADD_FAILURE() << "no error raised for " << WideToNative(c.message);
    } catch (const ECfgFileUpdateDownloader& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

// A status other than 404, such as 500, hands back the error page as data; a later checksum check
// is what rejects it.
TEST_F(UpdateRequestsTest, OtherStatusesAndFailuresReturnTheBody) {
  Serve("/update/Styles/Err.qxs.r1", "server error page", "", 500);
  EXPECT_EQ(FDownloader.FetchFileData(Entry(u"Styles\\", u"Err.qxs", 1)), "server error page");
  // Nothing listens there: an empty body, which no checksum accepts.
  ASSERT_TRUE(InitUpdateURL(NativeToWide("http://127.0.0.1:" + std::to_string(test::FreePort()) + "/")));
  EXPECT_EQ(FDownloader.FetchListData(1), "");
}

}  // namespace
}  // namespace corvela
