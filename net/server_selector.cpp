#include "net/server_selector.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "net/http_transport.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The probe's time-out, and the caller's wait for a winner.
constexpr auto kProbeTimeout = 3000ms;
// A probe that keeps receiving bytes is cut off here, however slowly they come.
constexpr auto kProbeDeadline = kProbeTimeout + 1000ms;
// Program end waits for probes at most this long after the latest one started.
constexpr auto kProbeEndWait = kProbeDeadline + 1000ms;
// A ping page is a few bytes; a larger answer fails the probe unread.
constexpr size_t kProbeBodyLimit = 64 * 1024;

// Probe threads still running, so that program end can wait for them. The
// threads share it, so that it outlives a wait that gave up on them.
struct TRunningProbes {
  std::mutex Lock;
  std::condition_variable Ended;
  int Count = 0;
  TClock::time_point LatestStart;
};

std::shared_ptr<TRunningProbes> RunningProbes() {
  static const auto probes = std::make_shared<TRunningProbes>();
  return probes;
}

// One place in the count of running probes, from before its thread starts
// until the thread is over; a thread that cannot start gives it back too.
class TProbeTicket {
 public:
  TProbeTicket() : FProbes(RunningProbes()) {
    std::lock_guard lock(FProbes->Lock);
    ++FProbes->Count;
    FProbes->LatestStart = TClock::now();
  }
  TProbeTicket(TProbeTicket&&) noexcept = default;
  TProbeTicket& operator=(TProbeTicket&&) = delete;
  ~TProbeTicket() {
    if (!FProbes) return;
    std::lock_guard lock(FProbes->Lock);
    if (--FProbes->Count == 0) FProbes->Ended.notify_all();
  }

 private:
  std::shared_ptr<TRunningProbes> FProbes;
};

bool Probe(const std::u16string& server) noexcept try {
  // A transport of its own with its defaults: the probe ignores the
  // user's proxy on purpose.
  THttpTransport transport;
  transport.UserAgent = "Mozilla/4.0 (compatible; Synapse)";
  transport.Protocol = "1.0";
  transport.Timeout = static_cast<int>(kProbeTimeout.count());
  // Bounds the life of a probe at an address that never answers.
  transport.ConnectionTimeout = static_cast<int>(kProbeTimeout.count());
  transport.Deadline = static_cast<int>(kProbeDeadline.count());
  transport.MaxBodySize = kProbeBodyLimit;
  return transport.HTTPMethod("GET", "http://" + WideToNative(server) + "/ping.htm") && transport.ResultCode == 200;
} catch (...) {
  return false;
}

}  // namespace

std::shared_ptr<TServerSelector> TServerSelector::Create() {
  return std::shared_ptr<TServerSelector>(new TServerSelector());
}

std::u16string TServerSelector::Execute(const std::vector<std::u16string>& servers) {
  for (const std::u16string& server : servers) {
    try {
      std::thread([selector = shared_from_this(), server, ticket = TProbeTicket()] {
        selector->ReportResult(server, Probe(server));
      }).detach();
    } catch (const std::system_error&) {
      // No thread for this candidate: its probe has failed.
    }
  }
  std::unique_lock lock(FLock);
  FEvent.wait_for(lock, kProbeTimeout, [this] { return !FFastest.empty(); });
  return FFastest;
}

void TServerSelector::ReportResult(const std::u16string& server, bool success) {
  if (!success) return;
  std::lock_guard lock(FLock);
  if (!FFastest.empty()) return;
  FFastest = server;
  FEvent.notify_all();
}

std::u16string SelectServer(const TStringList& servers) {
  if (servers.Count() == 0) return u"";
  if (servers.Count() == 1) return servers[0];
  return TServerSelector::Create()->Execute(servers.Lines());
}

void WaitForServerProbes() {
  const std::shared_ptr<TRunningProbes> probes = RunningProbes();
  std::unique_lock lock(probes->Lock);
  probes->Ended.wait_until(lock, probes->LatestStart + kProbeEndWait, [&] { return probes->Count == 0; });
}

}  // namespace corvela
