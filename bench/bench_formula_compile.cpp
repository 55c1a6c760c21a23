// Compiling the 30 standard indicator formulas, per formula, against the time to read their
// texts (measure the text and copy it into a buffer, as a load from a store would). The
// reported time is the compile time of one formula; the counter compile_to_read is the ratio
// of the two in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <memory>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/NrStdFormulas.h"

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

// Reads a text the way a loader would: its length, then a copy.
void ReadText(const char *text, std::vector<char> &buffer) {
  size_t n = std::strlen(text);
  if (buffer.size() < n + 1) buffer.resize(n + 1);
  std::memcpy(buffer.data(), text, n + 1);
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
}

void BM_CompileStandardFormula(benchmark::State &state) {
  const NrStdFormula *entry = StdFormulaAt(static_cast<int>(state.range(0)));
  CNrIndex definition;
  if (!entry || !LoadStdFormulaDefinition(*entry, &definition)) {
    state.SkipWithError("no such standard formula");
    return;
  }
  state.SetLabel(entry->name);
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
BENCHMARK(BM_CompileStandardFormula)->DenseRange(0, 29)->UseManualTime()->Unit(benchmark::kMicrosecond);

// All 30 in one go: the time per formula and the ratio over the whole set.
void BM_CompileAllStandardFormulas(benchmark::State &state) {
  std::vector<std::unique_ptr<CNrIndex>> definitions;
  for (int i = 0; i < StdFormulaCount(); ++i) {
    auto d = std::make_unique<CNrIndex>();
    LoadStdFormulaDefinition(*StdFormulaAt(i), d.get());
    definitions.push_back(std::move(d));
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

BENCHMARK_MAIN();
