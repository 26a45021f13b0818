#include "net/server_selector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST_F(ServerSelectorTest, SuccessAfterTheWaitChangesNothing) {
  TPingServer late(200, std::chrono::milliseconds(3500));
  TPingServer failing(404, std::chrono::milliseconds(0));
  EXPECT_EQ(SelectServer(Candidates({late.Candidate(), failing.Candidate()})), u"");
  // The late probe still reports into its selector, which outlives the call.
  WaitForServerProbes();
  EXPECT_EQ(late.Probes(), 1u);
}

TEST_F(ServerSelectorTest, SelectorOutlivesItsCallerUntilTheLastProbe) {
  TPingServer late(200, std::chrono::milliseconds(3500));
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

}  // namespace
}  // namespace corvela
