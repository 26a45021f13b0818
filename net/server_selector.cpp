#include "net/server_selector.h"

#include <chrono>
#include <thread>

#include "net/http_transport.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr auto kWait = std::chrono::milliseconds(3000);
constexpr int kProbeTimeoutMs = 3000;

// Probe threads still running, so that program end can wait for them.
struct TRunningProbes {
  std::mutex Lock;
  std::condition_variable Ended;
  int Count = 0;
};

TRunningProbes& RunningProbes() {
  static TRunningProbes probes;
  return probes;
}

bool Probe(const std::u16string& server) noexcept try {
  // A transport of its own with its defaults: the probe ignores the
  // user's proxy on purpose.
  THttpTransport transport;
  transport.UserAgent = "Mozilla/4.0 (compatible; Synapse)";
  transport.Protocol = "1.0";
  transport.Timeout = kProbeTimeoutMs;
  // Bounds the life of a probe at an address that never answers.
  transport.ConnectionTimeout = kProbeTimeoutMs;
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
    {
      std::lock_guard lock(RunningProbes().Lock);
      ++RunningProbes().Count;
    }
    std::thread([selector = shared_from_this(), server] {
      const bool success = Probe(server);
      selector->ReportResult(server, success);
      TRunningProbes& probes = RunningProbes();
      std::lock_guard lock(probes.Lock);
      if (--probes.Count == 0) probes.Ended.notify_all();
    }).detach();
  }
  std::unique_lock lock(FLock);
  FEvent.wait_for(lock, kWait, [this] { return !FFastest.empty(); });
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
  TRunningProbes& probes = RunningProbes();
  std::unique_lock lock(probes.Lock);
  probes.Ended.wait(lock, [&] { return probes.Count == 0; });
}

}  // namespace corvela
