// Programs killed with SIGKILL at random moments of what would be an
// uninterrupted run, for the tests of what a crash leaves behind.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace corvela::test {

// Seconds that `run` takes.
double SecondsOf(const std::function<void()>& run);

// Moments drawn at random from the length of an uninterrupted run, so that
// the kills fall into every phase of it in proportion to its duration.
class TKillMoments {
 public:
  explicit TKillMoments(double runSeconds);
  // The next moment in seconds, as text for the failure message and for
  // KilledAfter.
  std::string Next();

 private:
  std::mt19937 FRandom;
  std::uniform_real_distribution<double> FMoment;
};

// The launcher that runs a program and kills it with SIGKILL after
// `seconds`. In the foreground, timeout kills the program alone and reaps it.
std::vector<std::string> KilledAfter(const std::string& seconds);

}  // namespace corvela::test
