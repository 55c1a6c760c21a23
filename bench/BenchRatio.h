// Runs the registered benchmarks and then prints each program path's time as a ratio of
// its baseline measured in the same run (below 1 is faster than the baseline). With
// --benchmark_repetitions the ratio is that of the medians of the repetitions, which keeps
// a noisy machine's outliers out of it.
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
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios(const std::vector<BenchRatio> &ratios) const {
    std::printf("\nRatios (time / baseline time; below 1 is faster than the baseline):\n");
    for (const BenchRatio &r : ratios) {
      const double a = Time(r.what), b = Time(r.baseline);
      if (a < 0 || b <= 0) continue;
      std::printf("  %-62s %.2f\n", r.text.c_str(), a / b);
    }
  }

 private:
  // The median of the repetitions when there were any, else the time of the one run; -1
  // when the benchmark did not run.
  double Time(const std::string &name) const {
    const auto m = medians_.find(name);
    if (m != medians_.end()) return m->second;
    const auto t = times_.find(name);
    return t != times_.end() ? t->second : -1;
  }

  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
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
