#include "net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "tests/net/loopback.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() {
    FOrigin.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    FOrigin.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "application/octet-stream");
    });
  }

  void Redirect(const std::string& path, const std::string& location, int status = 302) {
    FOrigin.Get(path, [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_header("Location", location);
      res.set_content("moved", "text/plain");
    });
  }

  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const auto& request : FOrigin.Requests()) targets.push_back(request.Method + " " + request.Target);
    return targets;
  }

  test::TOrigin FOrigin;
  THttp FHttp;
};

TEST_F(HttpTest, ConstructionSetsTheDefaultsOnTheWire) {
  EXPECT_EQ(FHttp.ConnectionTimeout(), 10000);
  EXPECT_EQ(FHttp.Timeout(), 20000);
  EXPECT_TRUE(FHttp.ScriptSafeMode);
  EXPECT_FALSE(FHttp.AutoFollowRedirects);
  EXPECT_FALSE(FHttp.AutoReferer);
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_EQ(FHttp.Result(), u"hello");
  EXPECT_EQ(FHttp.MimeType(), u"text/plain");
  const auto requests = FOrigin.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("User-Agent"),
            "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:37.0) Gecko/20100101 Firefox/37.0)");
  EXPECT_EQ(requests[0].Header("Connection"), "close");
  EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(FOrigin.Port()));
  EXPECT_FALSE(requests[0].HasHeader("Referer"));
}

TEST_F(HttpTest, FollowsEveryFormOfLocation) {
  FOrigin.Get(R"(/(a/next\.htm|x|y))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("at " + req.path + " on " + req.get_header_value("Host"), "text/plain");
  });
  const std::string port = std::to_string(FOrigin.Port());
  Redirect("/a/b.htm", "next.htm");
  Redirect("/a/abs", "/x");
  Redirect("/a/proto", "//localhost:" + port + "/y");
  Redirect("/a/ok", "/x", 200);
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b.htm", "at /a/next.htm on 127.0.0.1:" + port},
      {"/a/abs", "at /x on 127.0.0.1:" + port},
      {"/a/proto", "at /y on localhost:" + port},
      {"/a/ok", "at /x on 127.0.0.1:" + port},
  };
  FHttp.AutoFollowRedirects = true;
  for (const auto& [start, expected] : cases) {
    FHttp.Get(FOrigin.Url(start));
    EXPECT_EQ(FHttp.StatusCode(), 200) << start;
    EXPECT_EQ(FHttp.ResultRaw(), expected);
    EXPECT_EQ(FHttp.LastNetworkError(), 0);
  }
}

TEST_F(HttpTest, WithoutAutoFollowTheRedirectAnswerIsTheResult) {
  Redirect("/old", "/text");
  FHttp.Get(FOrigin.Url("/old"));
  EXPECT_EQ(FHttp.StatusCode(), 302);
  EXPECT_EQ(FHttp.ResultRaw(), "moved");
  std::u16string target;
  ASSERT_TRUE(FHttp.HasRedirect(target));
  EXPECT_EQ(target, FOrigin.Url("/text"));
}

TEST_F(HttpTest, PostIsFollowedByGetWithoutBodyAndHeadStaysHead) {
  FOrigin.Post("/form", [](const httplib::Request&, httplib::Response& res) {
    res.status = 303;
    res.set_header("Location", "/text");
  });
  FHttp.AutoFollowRedirects = true;
  FHttp.Post(FOrigin.Url("/form"), "a=1");
  EXPECT_EQ(FHttp.ResultRaw(), "hello");
  Redirect("/h", "/text");
  FHttp.Head(FOrigin.Url("/h"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_EQ(FHttp.ResultRaw(), "");
  const auto requests = FOrigin.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].Method + requests[0].Body, "POSTa=1");
  EXPECT_EQ(requests[1].Method + " " + requests[1].Target, "GET /text");
  EXPECT_EQ(requests[1].Body, "");
  EXPECT_FALSE(requests[1].HasHeader("Content-Type"));
  EXPECT_EQ(requests[2].Method + " " + requests[2].Target, "HEAD /h");
  EXPECT_EQ(requests[3].Method + " " + requests[3].Target, "HEAD /text");
}

TEST_F(HttpTest, ARedirectLoopEndsAsAFailedRequest) {
  Redirect("/loop", "/loop");
  FHttp.AutoFollowRedirects = true;
  FHttp.Get(FOrigin.Url("/loop"));
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  EXPECT_EQ(FHttp.ResultRaw(), "");
  EXPECT_EQ(FHttp.ResultStream()->Size(), 0);
  EXPECT_EQ(FOrigin.Requests().size(), 21u);  // the first request and 20 redirects

  FHttp.ScriptSafeMode = false;
  EXPECT_THROW(FHttp.Get(FOrigin.Url("/loop")), ENetworkError);
}

TEST_F(HttpTest, AutoRefererChainsEachRequestToThePrevious) {
  Redirect("/r", "/text");
  FHttp.AutoReferer = true;
  FHttp.AutoFollowRedirects = true;
  FHttp.Get(FOrigin.Url("/text"));
  FHttp.Get(FOrigin.Url("/r"));
  // Relative links resolve against the previous page.
  FHttp.Get(u"text?third");
  const auto requests = FOrigin.Requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::string base = "http://127.0.0.1:" + std::to_string(FOrigin.Port());
  EXPECT_FALSE(requests[0].HasHeader("Referer"));
  EXPECT_EQ(requests[1].Header("Referer"), base + "/text");
  EXPECT_EQ(requests[2].Header("Referer"), base + "/r");
  EXPECT_EQ(requests[3].Target, "/text?third=");
  EXPECT_EQ(requests[3].Header("Referer"), base + "/text");
}

TEST_F(HttpTest, ARefererSetByHandIsSentOnce) {
  FHttp.SetReferer(u"http://from.example/page");
  FHttp.Get(FOrigin.Url("/text"));
  FHttp.Get(FOrigin.Url("/text"));
  const auto requests = FOrigin.Requests();
  EXPECT_EQ(requests[0].Header("Referer"), "http://from.example/page");
  EXPECT_FALSE(requests[1].HasHeader("Referer"));
  EXPECT_EQ(FHttp.Referer(), u"");
}

TEST_F(HttpTest, IntervalSpacesRequestsAndAbortEndsTheWait) {
  FHttp.IntervalSec = 1;
  FHttp.Get(FOrigin.Url("/text"));
  const auto firstEnd = TClock::now();
  std::this_thread::sleep_for(300ms);
  std::atomic<TClock::time_point> secondStart;
  FHttp.OnExecuting = [&](std::string_view, std::string_view) { secondStart = TClock::now(); };
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_GE(secondStart.load() - firstEnd, 950ms);
  EXPECT_LT(secondStart.load() - firstEnd, 1500ms);
  EXPECT_EQ(FHttp.StatusCode(), 200);

  FHttp.OnExecuting = nullptr;
  std::thread aborter([this] {
    std::this_thread::sleep_for(200ms);
    FHttp.Abort();
  });
  const auto waitStart = TClock::now();
  FHttp.Get(FOrigin.Url("/text"));
  const auto waited = TClock::now() - waitStart;
  aborter.join();
  EXPECT_LT(waited, 600ms);
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  EXPECT_EQ(FOrigin.Requests().size(), 2u);
}

TEST_F(HttpTest, AbortEndsARunningTransfer) {
  std::atomic<bool> release = false;
  FOrigin.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  std::thread aborter([this] {
    std::this_thread::sleep_for(200ms);
    FHttp.Abort();
  });
  const auto start = TClock::now();
  FHttp.Get(FOrigin.Url("/slow"));
  const auto took = TClock::now() - start;
  aborter.join();
  release = true;
  EXPECT_LT(took, 1s);
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  EXPECT_EQ(FHttp.LastExecuteFailureSockErr(), ECONNABORTED);
}

TEST_F(HttpTest, ASilentServerFailsTheRequestAfterTheTimeout) {
  std::atomic<bool> release = false;
  FOrigin.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  FHttp.SetTimeout(300);
  const auto start = TClock::now();
  FHttp.Get(FOrigin.Url("/silent"));
  const auto took = TClock::now() - start;
  release = true;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 1500ms);
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastExecuteFailureSockErr(), ETIMEDOUT);
}

TEST_F(HttpTest, ARefusedConnectionLeaves500AnEmptyBodyAndTheSocketError) {
  FHttp.Get(FOrigin.Url("/text"));
  ASSERT_EQ(FHttp.ResultRaw(), "hello");
  const std::u16string closed = u"http://127.0.0.1:" + NativeToWide(std::to_string(test::FreePort())) + u"/";
  FHttp.Get(closed);
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  EXPECT_EQ(FHttp.LastExecuteFailureSockErr(), ECONNREFUSED);
  EXPECT_EQ(FHttp.ResultRaw(), "");
  EXPECT_EQ(FHttp.Result(), u"");
  EXPECT_EQ(FHttp.HeaderText(), u"");
  EXPECT_EQ(FHttp.ResultStream()->Size(), 0);

  // A good request clears the socket error but not the recorded network error.
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_EQ(FHttp.LastExecuteFailureSockErr(), 0);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  FHttp.ClearLastNetworkErrorForScript();
  EXPECT_EQ(FHttp.LastNetworkError(), 0);

  FHttp.ScriptSafeMode = false;
  try {
    FHttp.Get(closed);
    FAIL() << "no error raised";
  } catch (const ENetworkError& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_EQ(e.Message(), u"Network error, please check your network status");
  }
}

TEST_F(HttpTest, ScriptNetworkResultIsRaisedOnlyForARecordedError) {
  std::vector<int> seen;
  FHttp.OnScriptNetworkResult = [&](THttp& sender, int code) {
    EXPECT_EQ(&sender, &FHttp);
    seen.push_back(code);
  };
  FHttp.NotifyScriptNetworkResultIfAny();
  FHttp.ReportError(5);
  FHttp.NotifyScriptNetworkResultIfAny();
  FHttp.ScriptSafeMode = false;
  EXPECT_THROW(FHttp.ReportError(3), ENetworkError);
  FHttp.NotifyScriptNetworkResultIfAny();
  EXPECT_EQ(seen, std::vector<int>{5});
  EXPECT_EQ(FHttp.LastNetworkError(), 3);
}

TEST_F(HttpTest, EnvironmentProxySettingsDoNotReachTheTransport) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(test::FreePort());
  test::TScopedEnv http("http_proxy", dead), all("ALL_PROXY", dead);
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
}

TEST_F(HttpTest, PreferredHeadersReplaceAddAndRemove) {
  FHttp.SetHeaderPrefered(u"Accept-Encoding", u"gzip");
  FHttp.SetHeaderPrefered(u"user-agent", u"Probe/1");
  FHttp.SetHeaderPrefered(u"Connection", u"");
  FHttp.Get(FOrigin.Url("/text"));
  FHttp.Get(FOrigin.Url("/text"));  // they stay for later requests
  for (const auto& request : FOrigin.Requests()) {
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(request.Header("User-Agent"), "Probe/1");
    EXPECT_FALSE(request.HasHeader("Connection"));
  }
  EXPECT_EQ(FHttp.HeaderPrefered(u"ACCEPT-ENCODING"), u"gzip");
  EXPECT_EQ(FHttp.HeaderPrefered(u"Connection"), u"");
}

TEST_F(HttpTest, HeaderValuesReadTheAnswerAndWriteTheRequest) {
  FOrigin.Get("/multi", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Twice", "one");
    res.set_header("x-twice", "two");
    res.set_content(req.get_header_value("X-Mine") + "|" + req.get_header_value("X-Gone"), "text/plain");
  });
  FHttp.Get(FOrigin.Url("/multi"));
  EXPECT_EQ(FHttp.HeaderValues(u"X-TWICE"), u"one\r\ntwo");
  EXPECT_NE(FHttp.HeaderText().find(u"X-Twice: one\r\n"), std::u16string::npos);

  FHttp.HttpSend().Clear();
  FHttp.SetHeaderValues(u"X-Mine", u"a");
  FHttp.SetHeaderValues(u"x-mine", u"b");
  FHttp.SetHeaderValues(u"X-Gone", u"c");
  FHttp.SetHeaderValues(u"X-Gone", u"");
  EXPECT_EQ(FHttp.HttpSend().Headers, std::vector<std::string>{"x-mine: b"});
  // Request operations start from a clean request state.
  FHttp.Get(FOrigin.Url("/multi"));
  EXPECT_EQ(FHttp.ResultRaw(), "|");
}

TEST_F(HttpTest, CookiesComeBackOnLaterRequests) {
  FOrigin.Get("/set", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=" + req.get_param_value("a") + "; Path=/; HttpOnly");
    res.set_header("set-cookie", "b=2");
  });
  FHttp.Get(FOrigin.Url("/set?a=1"));
  FHttp.Get(FOrigin.Url("/set?a=3"));
  FHttp.Get(FOrigin.Url("/text"));
  const auto requests = FOrigin.Requests();
  EXPECT_FALSE(requests[0].HasHeader("Cookie"));
  EXPECT_EQ(requests[1].Header("Cookie"), "a=1; b=2");
  EXPECT_EQ(requests[2].Header("Cookie"), "a=3; b=2");
  ASSERT_EQ(FHttp.Cookies().Entries().size(), 2u);
}

TEST_F(HttpTest, LogsTheFourStepsOfARequest) {
  std::vector<std::u16string> log;
  int documents = 0;
  FHttp.OnLog = [&](const std::u16string& message) { log.push_back(message); };
  FHttp.OnReadDocument = [&](THttpTransport& sender) {
    EXPECT_EQ(&sender, &FHttp.HttpSend());
    ++documents;
  };
  FHttp.Get(FOrigin.Url("/text"));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].starts_with(u"Connecting, Request:\r\n\r\nUser-Agent: Mozilla/5.0")) << WideToNative(log[0]);
  EXPECT_TRUE(log[0].ends_with(u"Connection: close\r\n"));
  EXPECT_EQ(log[1], u"Connected");
  EXPECT_TRUE(log[2].starts_with(u"Request SentGET /text HTTP/1.1\r\n")) << WideToNative(log[2]);
  EXPECT_TRUE(log[3].starts_with(u"Response Recieved:\r\n\r\n")) << WideToNative(log[3]);
  EXPECT_NE(log[3].find(u"Content-Type: text/plain\r\n"), std::u16string::npos);
  EXPECT_EQ(documents, 1);

  log.clear();
  FHttp.Head(FOrigin.Url("/text"));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(documents, 1);
}

TEST_F(HttpTest, PostBodiesOfEveryKind) {
  FHttp.Post(FOrigin.Url("/echo"), "a=1&b=%C3%A9");
  FHttp.PostJson(FOrigin.Url("/echo"), R"({"k":"v"})");
  FHttp.PostProtobuf(FOrigin.Url("/echo"), std::string(300, 'm'));
  FHttp.PostSOAP(FOrigin.Url("/echo"), "<e/>", u"urn:act", u"");
  FHttp.PostSOAP(FOrigin.Url("/echo"), "<e/>", u"urn:act2", u"application/soap+xml");
  const auto requests = FOrigin.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Body, "a=1&b=%C3%A9");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].Header("accept"), "application/json");
  EXPECT_EQ(requests[2].Header("Content-Type"), "application/grpc-web+proto");
  EXPECT_EQ(requests[2].Body, std::string("\0\0\0\x01\x2C", 5) + std::string(300, 'm'));
  EXPECT_EQ(requests[3].Header("Content-Type"), "text/xml");
  EXPECT_EQ(requests[3].Header("SOAPAction"), "\"urn:act\"");
  EXPECT_EQ(requests[3].Body, "<e/>");
  EXPECT_EQ(requests[4].Header("Content-Type"), "application/soap+xml");
  EXPECT_FALSE(requests[0].HasHeader("Expect"));
}

TEST_F(HttpTest, MultipartBodyHasOnePartPerLineInTheCodePage) {
  std::map<std::string, std::string> parts;
  FOrigin.Post("/form", [&parts](const httplib::Request& req, httplib::Response&) {
    for (const auto& [name, file] : req.files) parts[name] = file.content;
  });
  std::u16string sent;
  THttp http(nullptr, 1252);
  http.OnLog = [&sent](const std::u16string& message) {
    if (message.starts_with(u"Request Sent")) sent = message;
  };
  http.PostMultipartFormData(FOrigin.Url("/form"), {u"name=Caf\u00E9", u"empty=", u"eq=a=b"});
  EXPECT_EQ(parts, (std::map<std::string, std::string>{{"name", "Caf\xE9"}, {"empty", ""}, {"eq", "a=b"}}));

  const std::string type = FOrigin.Requests().at(0).Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=----------{";
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(boundary.size(), 10u + 38u);
  const std::string part = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"";
  const std::string body = part + "name\"\r\n\r\nCaf\xE9\r\n" + part + "empty\"\r\n\r\n\r\n" + part +
                           "eq\"\r\n\r\na=b\r\n--" + boundary + "--\r\n";
  EXPECT_TRUE(sent.ends_with(NativeToWide(body))) << WideToNative(sent);
}

TEST_F(HttpTest, BodiesDecodeInTheClientCodePage) {
  FOrigin.Get("/latin", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xE9", "text/plain");
  });
  THttp latin(nullptr, 1252);
  latin.Get(FOrigin.Url("/latin"));
  EXPECT_EQ(latin.Result(), u"caf\u00E9");
  EXPECT_EQ(latin.ResultRaw(), "caf\xE9");
  const auto stream = latin.ResultStream();
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(stream->DataAnsiString(), "caf\xE9");

  struct TCase {
    std::string Bytes;
    uint32_t CodePage;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"caf\xC3\xA9", 0, u"caf\u00E9"},
      {"caf\xC3\xA9", 65001, u"caf\u00E9"},
      {std::string("A\0B\0", 4), 1200, u"AB"},
      {std::string("\0A\0B", 4), 1201, u"AB"},
      {"\xB0\xA1", 936, u"\u554A"},
      {"", 1252, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(THttp::DecodeEx(c.Bytes, c.CodePage), c.Text) << c.CodePage;
    EXPECT_EQ(THttp::EncodeEx(c.Text, c.CodePage), c.Bytes) << c.CodePage;
  }
}

TEST_F(HttpTest, ChunkedAndLargeBodiesArriveWhole) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  FOrigin.Get("/chunked", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&big](size_t offset, httplib::DataSink& sink) {
      const size_t piece = std::min<size_t>(100000, big.size() - offset);
      sink.write(big.data() + offset, piece);
      if (offset + piece == big.size()) sink.done();
      return true;
    });
  });
  FHttp.Get(FOrigin.Url("/chunked"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_TRUE(FHttp.ResultRaw() == big);
  EXPECT_EQ(FHttp.ResultStream()->Size(), static_cast<int32_t>(big.size()));
}

TEST_F(HttpTest, ErrorStatusesAreAnswersNotFailures) {
  FHttp.Get(FOrigin.Url("/missing"));
  EXPECT_EQ(FHttp.StatusCode(), 404);
  EXPECT_EQ(FHttp.LastNetworkError(), 0);
}

TEST_F(HttpTest, UserAndPasswordInTheUrlBecomeBasicAuthorization) {
  FHttp.Get(u"http://user:pa%20ss@127.0.0.1:" + NativeToWide(std::to_string(FOrigin.Port())) + u"/text");
  EXPECT_EQ(FOrigin.Requests().at(0).Header("Authorization"), "Basic dXNlcjpwYSBzcw==");
}

TEST_F(HttpTest, ABorrowedTransportIsHookedAndReleased) {
  THttpTransport transport;
  {
    THttp borrowed(&transport, 0);
    EXPECT_EQ(&borrowed.HttpSend(), &transport);
    EXPECT_FALSE(transport.KeepAlive);
    EXPECT_TRUE(transport.OnConnected != nullptr);
  }
  EXPECT_TRUE(transport.OnConnected == nullptr);
  EXPECT_TRUE(transport.HTTPMethod("GET", WideToNative(FOrigin.Url("/text"))));
  EXPECT_EQ(transport.Document, "hello");
  EXPECT_EQ(FOrigin.Requests().at(0).Header("Connection"), "close");
}

TEST_F(HttpTest, FindFulltextLinkResolvesTheHandlersAnswer) {
  FHttp.Get(FOrigin.Url("/a/text"));
  EXPECT_EQ(FHttp.FindFulltextLink(u"page"), FOrigin.Url("/a/text"));
  FHttp.FindFulltextLinkHandler = [](std::u16string_view, std::u16string_view content) {
    return content == u"page" ? std::u16string(u"pdf/1.pdf") : std::u16string();
  };
  EXPECT_EQ(FHttp.FindFulltextLink(u"page"), FOrigin.Url("/a/pdf/1.pdf"));
  EXPECT_EQ(FHttp.FindFulltextLink(u"other"), u"");
}

TEST_F(HttpTest, CaptchaNeedsARegisteredRecognizer) {
  EXPECT_EQ(FHttp.GetCaptcha(FOrigin.Url("/text")), u"");
  EXPECT_TRUE(FOrigin.Requests().empty());
  RegisterCaptchaRecognizer([](std::string_view image) { return u"read " + NativeToWide(image); });
  EXPECT_EQ(FHttp.GetCaptcha(FOrigin.Url("/text")), u"read hello");
  RegisterCaptchaRecognizer(nullptr);
}

}  // namespace
}  // namespace corvela
