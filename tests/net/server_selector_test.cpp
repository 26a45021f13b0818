#include "net/server_selector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/net/hostile_answers.h"
#include "tests/net/loopback.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// An origin whose "/ping.htm" answers `status` after `delay`.
class TPingServer {
 public:
  TPingServer(int status, std::chrono::milliseconds delay) {
    FOrigin.Get("/ping.htm", [status, delay](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(delay);
      response.status = status;
      response.set_content("pong", "text/plain");
    });
  }
  std::u16string Candidate() const { return NativeToWide("127.0.0.1:" + std::to_string(FOrigin.Port())); }
  size_t Probes() const { return FOrigin.Requests().size(); }

 private:
  test::TOrigin FOrigin;
};

// A server that answers 200 slowly: one header line every 350 ms, so the
// transfer never stalls long enough to time out, and the answer completes
// after about `lines` * 350 ms.
class TDribblingServer {
 public:
  explicit TDribblingServer(int lines) : FListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(FListener, 4) != 0 ||
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen");
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, lines] { Serve(lines); });
  }
  ~TDribblingServer() {
    ::shutdown(FListener, SHUT_RDWR);
    FThread.join();
    ::close(FListener);
  }
  std::u16string Candidate() const { return NativeToWide("127.0.0.1:" + std::to_string(FPort)); }

 private:
  void Serve(int lines) {
    const int connection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    char request[4096];
    [[maybe_unused]] const ssize_t got = ::recv(connection, request, sizeof request, 0);
    auto send = [connection](const std::string& text) { return ::send(connection, text.data(), text.size(), MSG_NOSIGNAL) > 0; };
    bool open = send("HTTP/1.0 200 OK\r\n");
    for (int i = 0; open && i < lines; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(350));
      open = send("X-Wait: " + std::to_string(i) + "\r\n");
    }
    if (open) send("Content-Length: 4\r\n\r\npong");
    ::close(connection);
  }

  int FListener;
  int FPort = 0;
  std::thread FThread;
};

std::u16string CandidateOf(const test::TOrigin& origin) {
  return NativeToWide("127.0.0.1:" + std::to_string(origin.Port()));
}

std::u16string Unreachable() { return NativeToWide("127.0.0.1:" + std::to_string(test::FreePort())); }

TStringList Candidates(std::initializer_list<std::u16string> servers) {
  TStringList list;
  for (const auto& server : servers) list.Add(server);
  return list;
}

class ServerSelectorTest : public ::testing::Test {
 protected:
  // Every probe thread ends before the servers go, so that leaks and races
  // show in the sanitizers.
  ~ServerSelectorTest() override { WaitForServerProbes(); }
};

TEST_F(ServerSelectorTest, NoneOrOneCandidateNeedsNoProbe) {
  EXPECT_EQ(SelectServer(Candidates({})), u"");
  TPingServer server(200, std::chrono::milliseconds(0));
  EXPECT_EQ(SelectServer(Candidates({server.Candidate()})), server.Candidate());
  EXPECT_EQ(SelectServer(Candidates({u"no-such-host.invalid"})), u"no-such-host.invalid");
  EXPECT_EQ(server.Probes(), 0u);
}

TEST_F(ServerSelectorTest, FirstSuccessWinsOverAQuickFailure) {
  TPingServer failing(404, std::chrono::milliseconds(0));
  TPingServer slow(200, std::chrono::milliseconds(1000));
  EXPECT_EQ(SelectServer(Candidates({failing.Candidate(), slow.Candidate()})), slow.Candidate());
  EXPECT_EQ(failing.Probes(), 1u);
  EXPECT_EQ(slow.Probes(), 1u);
}

TEST_F(ServerSelectorTest, OfTwoGoodServersTheFasterWins) {
  TPingServer slower(200, std::chrono::milliseconds(1500));
  TPingServer faster(200, std::chrono::milliseconds(0));
  EXPECT_EQ(SelectServer(Candidates({slower.Candidate(), faster.Candidate()})), faster.Candidate());
}

TEST_F(ServerSelectorTest, NoSuccessGivesTheEmptyChoice) {
  TPingServer failing(500, std::chrono::milliseconds(0));
  EXPECT_EQ(SelectServer(Candidates({Unreachable(), failing.Candidate(), Unreachable()})), u"");
}

// A success that arrives after the wait changes nothing the caller sees;
// the selector stays alive for the late probe and goes with it.
TEST_F(ServerSelectorTest, LateSuccessChangesNothingAndTheLastHolderFreesTheSelector) {
  TDribblingServer late(10);  // answers 200 after about 3.5 s, before the probe is cut off
  std::weak_ptr<TServerSelector> watched;
  {
    auto selector = TServerSelector::Create();
    watched = selector;
    EXPECT_EQ(selector->Execute({late.Candidate(), Unreachable()}), u"");
  }
  EXPECT_FALSE(watched.expired()) << "freed while a probe still holds it";
  WaitForServerProbes();
  // The probe thread lets go right after it reports; give it a bounded moment.
  for (int i = 0; i < 100 && !watched.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(watched.expired());
}

// A ping page that never ends, or trickles for ever, fails its probe; the
// probe hangs up by itself, without a caller's wait to end it.
TEST_F(ServerSelectorTest, HostilePingPagesFailTheirProbesWhichEndByThemselves) {
  constexpr uint64_t kBound = 256 << 20;
  test::TOrigin endless, trickling;
  const auto flooded = std::make_shared<test::TSendRecord>();
  const auto trickled = std::make_shared<test::TSendRecord>();
  endless.Get("/ping.htm", [flooded](const httplib::Request&, httplib::Response& response) {
    test::AnswerEndless(response, flooded, kBound);
  });
  // A byte every 100 ms for 20 s: never idle for the 3 s time-out.
  trickling.Get("/ping.htm", [trickled](const httplib::Request&, httplib::Response& response) {
    test::AnswerTrickle(response, trickled, std::chrono::milliseconds(100), 200);
  });
  EXPECT_EQ(SelectServer(Candidates({CandidateOf(endless), CandidateOf(trickling)})), u"");
  WaitForServerProbes();
  EXPECT_TRUE(test::ClientLeaves(*flooded));
  EXPECT_LT(flooded->Sent, kBound);
  EXPECT_TRUE(test::ClientLeaves(*trickled));
}

// In a child process whose user may start no further task, no probe thread
// starts: each such probe has failed, and the round ends as usual.
TEST_F(ServerSelectorTest, AProbeThreadThatCannotStartIsAFailedProbe) {
  const std::vector<std::u16string> candidates{Unreachable(), Unreachable()};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit binds an ordinary user only.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(4);
    try {
      const std::u16string chosen = TServerSelector::Create()->Execute(candidates);
      WaitForServerProbes();
      ::_exit(chosen.empty() ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 3000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace corvela
