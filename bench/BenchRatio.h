// Runs the registered benchmarks and then prints each program path's time as a ratio of
// its baseline measured in the same run (below 1 is faster than the baseline).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct BenchRatio {
  std::string what;      // benchmark name of the program's path, e.g. "BM_LzwDecode/0"
  std::string baseline;  // benchmark name of the baseline
  std::string text;      // what the line says
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios(const std::vector<BenchRatio> &ratios) const {
    std::printf("\nRatios (time / baseline time; below 1 is faster than the baseline):\n");
    for (const BenchRatio &r : ratios) {
      const auto a = times_.find(r.what);
      const auto b = times_.find(r.baseline);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-62s %.2f\n", r.text.c_str(), a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

inline int RunBenchmarksWithRatios(int argc, char **argv, const std::vector<BenchRatio> &ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(ratios);
  benchmark::Shutdown();
  return 0;
}
