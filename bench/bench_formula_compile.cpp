// Compiling the standard indicator formulas (the texts of formula/std/), per formula, against
// the time to read their texts (measure the text and copy it into a buffer, as a load from a
// store would). The reported time is the compile time of one formula; the counter
// compile_to_read is the ratio of the two in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/NrFormulaTexts.h"

namespace {

constexpr int kRepeats = 32;  // per timed batch, to keep the clock's own cost out

// The monotonic clock in seconds (<chrono> cannot be used: the build's GBK execution
// character set rejects a symbol in its headers).
double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double Seconds(double a, double b) { return b - a; }

// The definitions of every standard formula, read once from the texts in the source folder
// (empty when they cannot be read).
const std::vector<std::unique_ptr<CNrIndex>> &StandardDefinitions() {
  static const std::vector<std::unique_ptr<CNrIndex>> definitions = [] {
    std::vector<std::unique_ptr<CNrIndex>> out;
    std::vector<NrFormulaTextGroup> groups;
    std::string error;
    if (!ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) return out;
    for (const NrFormulaTextGroup &group : groups) {
      for (const NrFormulaText &text : group.formulas) {
        auto d = std::make_unique<CNrIndex>();
        if (!LoadFormulaTextDefinition(text, 0, d.get())) return std::vector<std::unique_ptr<CNrIndex>>();
        out.push_back(std::move(d));
      }
    }
    return out;
  }();
  return definitions;
}

// Reads a text the way a loader would: its length, then a copy.
void ReadText(const char *text, std::vector<char> &buffer) {
  size_t n = std::strlen(text);
  if (buffer.size() < n + 1) buffer.resize(n + 1);
  std::memcpy(buffer.data(), text, n + 1);
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
}

void BM_CompileStandardFormula(benchmark::State &state) {
  const auto &definitions = StandardDefinitions();
  const size_t index = static_cast<size_t>(state.range(0));
  if (index >= definitions.size()) {
    state.SkipWithError("no such standard formula");
    return;
  }
  const CNrIndex &definition = *definitions[index];
  state.SetLabel(definition.name);
  CNrIndex formula;
  formula.CopyFrom(definition);
  std::vector<char> buffer;
  double compileSeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    double t0 = Now();
    for (int i = 0; i < kRepeats; ++i) {
      bool ok = formula.Compile(definition.source, true);
      benchmark::DoNotOptimize(ok);
    }
    double t1 = Now();
    for (int i = 0; i < kRepeats; ++i) ReadText(definition.source, buffer);
    double t2 = Now();
    compileSeconds += Seconds(t0, t1);
    readSeconds += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1) / kRepeats);
  }
  if (!formula.Compile(definition.source, true)) state.SkipWithError(formula.errorText);
  state.counters["compile_to_read"] = readSeconds > 0 ? compileSeconds / readSeconds : 0;
  state.counters["text_bytes"] = static_cast<double>(std::strlen(definition.source));
}

// All of them in one go: the time per formula and the ratio over the whole set.
void BM_CompileAllStandardFormulas(benchmark::State &state) {
  const auto &definitions = StandardDefinitions();
  if (definitions.empty()) {
    state.SkipWithError("the standard formula texts cannot be read");
    return;
  }
  std::vector<std::unique_ptr<CNrIndex>> formulas;
  for (auto &d : definitions) {
    auto f = std::make_unique<CNrIndex>();
    f->CopyFrom(*d);
    formulas.push_back(std::move(f));
  }
  std::vector<char> buffer;
  double compileSeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    double t0 = Now();
    for (size_t i = 0; i < formulas.size(); ++i) {
      bool ok = formulas[i]->Compile(definitions[i]->source, true);
      benchmark::DoNotOptimize(ok);
    }
    double t1 = Now();
    for (int r = 0; r < 4; ++r) {
      for (auto &d : definitions) ReadText(d->source, buffer);
    }
    double t2 = Now();
    compileSeconds += Seconds(t0, t1);
    readSeconds += Seconds(t1, t2) / 4;
    state.SetIterationTime(Seconds(t0, t1) / static_cast<double>(formulas.size()));
  }
  state.counters["compile_to_read"] = readSeconds > 0 ? compileSeconds / readSeconds : 0;
}
BENCHMARK(BM_CompileAllStandardFormulas)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// One benchmark per standard formula, however many the texts hold.
int main(int argc, char **argv) {
  const int count = static_cast<int>(StandardDefinitions().size());
  if (count == 0) {
    std::fprintf(stderr, "bench_formula_compile: the standard formula texts in %s cannot be read\n",
                 NORVON_STD_FORMULA_DIR);
    return 1;
  }
  benchmark::RegisterBenchmark("BM_CompileStandardFormula", BM_CompileStandardFormula)
      ->DenseRange(0, count - 1)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
