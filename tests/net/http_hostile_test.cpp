// THttp against servers that misbehave on purpose: answers larger than the
// caller takes, answers that trickle for ever, log hooks that raise, and
// credentials that must stay out of logs and Referers.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "net/http.h"
#include "tests/net/hostile_answers.h"
#include "tests/net/loopback.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using namespace std::chrono_literals;

class HostileAnswersTest : public ::testing::Test {
 protected:
  using TAnswer = std::function<void(httplib::Response&, std::shared_ptr<test::TSendRecord>)>;

  // Serves `answer` at `path`; the record tells how far it got.
  std::shared_ptr<test::TSendRecord> Serve(const std::string& path, TAnswer answer) {
    auto record = std::make_shared<test::TSendRecord>();
    FOrigin.Get(path, [record, answer](const httplib::Request&, httplib::Response& response) { answer(response, record); });
    return record;
  }

  test::TOrigin FOrigin;
};

TEST_F(HostileAnswersTest, AnAnswerPastTheBodyLimitFailsWhileItArrives) {
  constexpr size_t kLimit = 1 << 20;
  constexpr uint64_t kBound = 64 << 20;
  const struct {
    std::string path;
    TAnswer answer;
    bool taken;
  } cases[] = {
      {"/exact", [](auto& res, auto record) { test::AnswerEndless(res, record, kLimit); }, true},
      {"/exact-announced", [](auto& res, auto record) { test::AnswerEndless(res, record, kLimit, kLimit); }, true},
      {"/endless", [](auto& res, auto record) { test::AnswerEndless(res, record, kBound); }, false},
      // Refused on its Content-Length, before the body comes.
      {"/announced", [](auto& res, auto record) { test::AnswerEndless(res, record, kBound, uint64_t{2} << 30); },
       false},
  };
  THttp http;
  http.HttpSend().MaxBodySize = kLimit;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto record = Serve(c.path, c.answer);
    http.Get(FOrigin.Url(c.path));
    if (c.taken) {
      EXPECT_EQ(http.StatusCode(), 200);
      EXPECT_EQ(http.ResultRaw().size(), kLimit);
      continue;
    }
    EXPECT_EQ(http.StatusCode(), 500);
    EXPECT_EQ(http.LastNetworkError(), 2);
    EXPECT_EQ(http.LastExecuteFailureSockErr(), EFBIG);
    EXPECT_EQ(http.ResultRaw(), "");
    EXPECT_TRUE(test::ClientLeaves(*record));
    EXPECT_LT(record->Sent, kBound);
  }
}

TEST_F(HostileAnswersTest, ATricklingAnswerEndsAtTheDeadline) {
  // A byte every 100 ms for 20 s: never idle for the 20 s time-out.
  const auto record = Serve("/trickle", [](auto& res, auto record) { test::AnswerTrickle(res, record, 100ms, 200); });
  test::TScopedEnv deadline("CORVELA_HTTP_DEADLINE_MS", "700");
  THttp http;
  http.Get(FOrigin.Url("/trickle"));
  EXPECT_EQ(http.StatusCode(), 500);
  EXPECT_EQ(http.LastNetworkError(), 2);
  EXPECT_EQ(http.LastExecuteFailureSockErr(), ETIMEDOUT);
  EXPECT_TRUE(test::ClientLeaves(*record));
}

// Thrown by a log hook; not a std::exception, so only the very object
// can be caught as it.
struct THookError {
  std::u16string Step;
};

TEST_F(HostileAnswersTest, AnErrorOfALogHookReachesTheCallerAndTheClientStaysUsable) {
  FOrigin.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  THttp http;
  // Both are reported from inside the transfer.
  for (const std::u16string step : {u"Connected", u"Request Sent"}) {
    SCOPED_TRACE(WideToNative(step));
    http.OnLog = [step](const std::u16string& message) {
      if (message.starts_with(step)) throw THookError{step};
    };
    try {
      http.Get(FOrigin.Url("/text"));
      ADD_FAILURE() << "the hook's error did not arrive";
    } catch (const THookError& error) {
      EXPECT_EQ(error.Step, step);
    }
    http.OnLog = nullptr;
    http.Get(FOrigin.Url("/text"));
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_EQ(http.ResultRaw(), "hello");
  }
}

TEST_F(HostileAnswersTest, LogsAndTheRefererCarryNoCredentials) {
  FOrigin.Get("/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=c00kie-secret; Path=/");
  });
  FOrigin.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  THttp http;
  std::u16string log;
  http.OnLog = [&log](const std::u16string& message) { log.append(message).append(u"\n"); };
  http.AutoReferer = true;
  http.SetHeaderPrefered(u"Proxy-Authorization", u"Basic cHJveHk6c2VjcmV0");
  const std::string port = std::to_string(FOrigin.Port());
  http.Get(NativeToWide("http://user:pa55word@127.0.0.1:" + port + "/set#part"));
  http.Get(FOrigin.Url("/text"));

  // The server still gets every credential.
  const auto requests = FOrigin.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic dXNlcjpwYTU1d29yZA==");
  EXPECT_EQ(requests[1].Header("Cookie"), "session=c00kie-secret");
  EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic cHJveHk6c2VjcmV0");
  EXPECT_EQ(requests[1].Header("Referer"), "http://127.0.0.1:" + port + "/set");

  const std::string logged = WideToNative(log);
  for (const char* secret : {"pa55word", "dXNlcjpwYTU1d29yZA", "cHJveHk6c2VjcmV0", "c00kie-secret"})
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in\n" << logged;
  for (const char* shown :
       {"\nAuthorization: ***\r\n", "\nProxy-Authorization: ***\r\n", "\nCookie: ***\r\n", "\nSet-Cookie: ***\r\n"})
    EXPECT_NE(logged.find(shown), std::string::npos) << shown << " not in\n" << logged;
}

}  // namespace
}  // namespace corvela
