#include "tests/killed_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace corvela::test {

double SecondsOf(const std::function<void()>& run) {
  const auto started = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// From the first millisecond on: timeout takes a moment of 0 for no limit.
TKillMoments::TKillMoments(double runSeconds)
    : FRandom(std::random_device{}()), FMoment(0.001, std::max(runSeconds, 0.002)) {}

std::string TKillMoments::Next() {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", FMoment(FRandom));
  return text;
}

std::vector<std::string> KilledAfter(const std::string& seconds) {
  return {"/usr/bin/timeout", "--foreground", "--signal=KILL", seconds};
}

}  // namespace corvela::test
