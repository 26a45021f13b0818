// Console output of Google Benchmark, followed by ratios between the runs:
// each benchmark of ours next to the baseline it is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvela::bench {

struct TRatio {
  std::string Measured;  // full benchmark name, e.g. "BM_EncodeData/1048576"
  std::string Baseline;
  std::string Label;     // what the baseline is, for the printed line
};

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit TRatioReporter(std::vector<TRatio> ratios) : FRatios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) FTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TRatio& ratio : FRatios) {
      const auto measured = FTimes.find(ratio.Measured);
      const auto baseline = FTimes.find(ratio.Baseline);
      if (measured != FTimes.end() && baseline != FTimes.end() && baseline->second > 0)
        std::printf("%s: %.2fx %s\n", ratio.Measured.c_str(), measured->second / baseline->second,
                    ratio.Label.c_str());
    }
  }

 private:
  std::vector<TRatio> FRatios;
  std::map<std::string, double> FTimes;
};

// Runs the benchmarks chosen on the command line and prints the ratios.
inline int RunWithRatios(int argc, char** argv, std::vector<TRatio> ratios) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvela::bench
