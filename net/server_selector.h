// The choice among equivalent update servers: every candidate ("host" or
// "host:port") is probed in parallel with a GET of "/ping.htm", and the
// first that answers 200 within 3 seconds wins.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "persistence/collection.h"

namespace corvela {

// No candidate: empty. One: that one, without a probe. Several: the first
// to answer a probe with 200 within 3000 ms, else empty.
std::u16string SelectServer(const TStringList& servers);

// One probe round. The selector is shared by its caller and its probe
// threads and freed by whichever of them lets go last, since probes may
// outlive the caller's wait by a slow connection attempt.
class TServerSelector : public std::enable_shared_from_this<TServerSelector> {
 public:
  static std::shared_ptr<TServerSelector> Create();

  // Probes every candidate and waits at most 3000 ms for the first success.
  std::u16string Execute(const std::vector<std::u16string>& servers);

  // Called by each probe when it is over; the first success wins.
  void ReportResult(const std::u16string& server, bool success);

 private:
  TServerSelector() = default;

  std::mutex FLock;
  std::condition_variable FEvent;
  std::u16string FFastest;
};

// Waits until every probe thread has ended, at program end. A probe's
// request ends within 4 s (its 3 s time-out and a second of grace), so this
// waits at most 5 s after the latest probe started.
void WaitForServerProbes();

}  // namespace corvela
