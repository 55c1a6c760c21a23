// Calculating indicator formulas over a 100,000-bar random walk: the engine's full
// calculation, its incremental update of the last bar, and a hand-written C++ loop that
// computes the same values (the floor). Each full-calculation run also checks that the
// engine's values agree with the hand loop's. BOLL is the standard formula as shipped (read
// from the standard formula texts, with its default parameters).
//
// Counters: engine_ns_per_bar and hand_ns_per_bar for the full calculation and their ratio
// engine_to_hand; for the incremental update, ns_per_update, at two series lengths to show
// that its cost does not depend on the length.
//
// The first calculation of a freshly compiled formula (what a user waits for when a chart
// of a long history opens) against a later full calculation of the same formula object,
// for EMA(C,12) and MACD over 10,000, 100,000 and 1,000,000 bars: ns_per_bar of both, and
// their ratio printed at the end.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "elib/EBufferPool.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/NrFormulaTexts.h"

namespace {

constexpr size_t kBars = 100000;
constexpr size_t kLongBars = 1000000;  // the longest series a chart calculates

// The thread's own processor time (the machine may be busy with other work).
double Now() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<BarRecord> RandomWalk(size_t count) {
  std::mt19937 rng(20100104);
  std::uniform_int_distribution<int> step(-300, 300);
  std::uniform_int_distribution<int> wick(0, 200);
  std::vector<BarRecord> bars(count);
  int64_t close = 100000;
  PACKTIME t = PackTime(1990, 1, 2);
  for (size_t i = 0; i < count; ++i) {
    int64_t open = close + step(rng) / 3;
    close = std::max<int64_t>(1000, close + step(rng));
    BarRecord &b = bars[i];
    b.time = t;
    PackedDateNextDay(t);
    b.open = static_cast<uint32_t>(open);
    b.close = static_cast<uint32_t>(close);
    b.high = static_cast<uint32_t>(std::max(open, close) + wick(rng));
    b.low = static_cast<uint32_t>(std::max<int64_t>(1, std::min(open, close) - wick(rng)));
    b.volume = 1000;
    b.amount = 10000;
    b.carried = b.close;
  }
  return bars;
}

const std::vector<BarRecord> &Bars() {
  static const std::vector<BarRecord> bars = RandomWalk(kBars);
  return bars;
}

const std::vector<BarRecord> &LongBars() {
  static const std::vector<BarRecord> bars = RandomWalk(kLongBars);
  return bars;
}

// ---------------------------------------------------------------------------------------
// The hand-written loops: from the same bars (raw prices over the divisor) to the same
// outputs, in plain arrays of doubles made once.

struct Work {
  const BarRecord *bars = nullptr;
  size_t n = 0;
  double divisor = 100;
  std::vector<double> c, h, l, s1, s2, s3, s4;
  explicit Work(const std::vector<BarRecord> &b)
      : bars(b.data()), n(b.size()), c(n), h(n), l(n), s1(n), s2(n), s3(n), s4(n) {}
  void Closes() {
    for (size_t t = 0; t < n; ++t) c[t] = bars[t].close / divisor;
  }
  void HighsLows() {
    for (size_t t = 0; t < n; ++t) {
      h[t] = bars[t].high / divisor;
      l[t] = bars[t].low / divisor;
    }
  }
};

using Outputs = std::vector<std::vector<double>>;

void Ma(const double *x, size_t n, size_t N, double *out) {
  double sum = 0;
  for (size_t t = 0; t < n; ++t) {
    sum += x[t];
    if (t >= N) sum -= x[t - N];
    out[t] = sum / static_cast<double>(std::min(N, t + 1));
  }
}

void Ema(const double *x, size_t n, double N, double *out) {
  double y = x[0];
  out[0] = y;
  for (size_t t = 1; t < n; ++t) out[t] = y = (2 * x[t] + (N - 1) * y) / (N + 1);
}

void Sma(const double *x, size_t n, double N, double M, double *out) {
  double y = x[0];
  out[0] = y;
  for (size_t t = 1; t < n; ++t) out[t] = y = (M * x[t] + (N - M) * y) / N;
}

inline double Div(double a, double b) { return b == 0 ? 0 : a / b; }

void HandMa(Work &w, Outputs &o) {
  w.Closes();
  Ma(w.c.data(), w.n, 20, o[0].data());
}

void HandEma(Work &w, Outputs &o) {
  w.Closes();
  Ema(w.c.data(), w.n, 12, o[0].data());
}

void HandMacd(Work &w, Outputs &o) {
  const size_t n = w.n;
  w.Closes();
  Ema(w.c.data(), n, 12, o[0].data());
  Ema(w.c.data(), n, 26, w.s1.data());
  for (size_t t = 0; t < n; ++t) o[0][t] -= w.s1[t];
  Ema(o[0].data(), n, 9, o[1].data());
  for (size_t t = 0; t < n; ++t) o[2][t] = (o[0][t] - o[1][t]) * 2;
}

void HandKdj(Work &w, Outputs &o) {
  const size_t n = w.n;
  w.Closes();
  w.HighsLows();
  for (size_t t = 0; t < n; ++t) {
    size_t from = t >= 8 ? t - 8 : 0;
    double ll = w.l[from], hh = w.h[from];
    for (size_t i = from + 1; i <= t; ++i) {
      ll = std::min(ll, w.l[i]);
      hh = std::max(hh, w.h[i]);
    }
    w.s1[t] = Div(w.c[t] - ll, hh - ll) * 100;
  }
  Sma(w.s1.data(), n, 3, 1, o[0].data());
  Sma(o[0].data(), n, 3, 1, o[1].data());
  for (size_t t = 0; t < n; ++t) o[2][t] = 3 * o[0][t] - 2 * o[1][t];
}

void HandBoll(Work &w, Outputs &o) {
  const size_t n = w.n;
  w.Closes();
  const double *x = w.c.data();
  double sum = 0, squares = 0;
  for (size_t t = 0; t < n; ++t) {
    sum += x[t];
    squares += x[t] * x[t];
    if (t >= 20) {
      sum -= x[t - 20];
      squares -= x[t - 20] * x[t - 20];
    }
    const double k = static_cast<double>(std::min<size_t>(20, t + 1));
    const double var = k == 1 ? 0 : (k * squares - sum * sum) / (k * (k - 1));
    const double sd = var > 0 ? std::sqrt(var) : 0;
    o[0][t] = sum / k;
    o[1][t] = o[0][t] + 2 * sd;
    o[2][t] = o[0][t] - 2 * sd;
  }
}

void HandRsi(Work &w, Outputs &o) {
  const size_t n = w.n;
  w.Closes();
  for (size_t t = 0; t < n; ++t) {
    double d = w.c[t] - w.c[t ? t - 1 : 0];
    w.s1[t] = std::max(d, 0.0);
    w.s2[t] = std::fabs(d);
  }
  Sma(w.s1.data(), n, 6, 1, w.s3.data());
  Sma(w.s2.data(), n, 6, 1, w.s4.data());
  for (size_t t = 0; t < n; ++t) o[0][t] = Div(w.s3[t], w.s4[t]) * 100;
}

struct Indicator {
  const char *name;
  const char *source;  // null: the standard formula of that name
  int outputs;  // drawn outputs, in the formula's variable order after hidden ones
  void (*hand)(Work &, Outputs &);
};

const Indicator kIndicators[] = {
    {"MA(C,20)", "X:MA(C,20);", 1, HandMa},
    {"EMA(C,12)", "X:EMA(C,12);", 1, HandEma},
    {"MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;", 3, HandMacd},
    {"KDJ", "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;", 3, HandKdj},
    {"BOLL", nullptr, 3, HandBoll},  // N 20, P 2
    {"RSI", "LC:=REF(CLOSE,1);RSI:SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100;", 1, HandRsi},
};
constexpr int kIndicatorCount = static_cast<int>(sizeof(kIndicators) / sizeof(kIndicators[0]));

// The standard formula `name` from the texts in the source folder, compiled with its
// default parameters; null when it cannot be read or does not compile.
std::unique_ptr<CNrIndex> StandardFormula(const char *name) {
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  if (!ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) return nullptr;
  for (const NrFormulaTextGroup &group : groups) {
    for (const NrFormulaText &text : group.formulas) {
      if (text.name != name) continue;
      CNrIndex definition;
      auto f = std::make_unique<CNrIndex>();
      if (!LoadFormulaTextDefinition(text, 0, &definition) || !f->LoadFrom(definition)) return nullptr;
      return f;
    }
  }
  return nullptr;
}

STKNAME Name() {
  STKNAME n{};
  n.market = 3;
  n.category = 1;
  std::memcpy(n.code, "CU1009", 6);
  n.priceDivisor = 100;
  return n;
}

const char kRecord[8] = {'C', 'U', '1', '0', '0', '9', 0, 0};

bool Calculate(CNrIndex &f, const std::vector<BarRecord> &bars, size_t count, bool incremental) {
  static const STKNAME name = Name();
  return f.Calculate(nullptr, kRecord, 7, 1, &name, bars.data(), static_cast<uint32_t>(count), false, incremental);
}

// The engine's drawn outputs against the hand loop's, every bar.
bool Agree(const CNrIndex &f, const Outputs &hand, std::string *why) {
  int k = 0;
  for (const CNrIndexVariable *v = f.variables; v; v = v->next) {
    if (!(v->flags & kNrVarDrawn)) continue;
    const std::vector<double> &expected = hand[static_cast<size_t>(k++)];
    for (uint32_t t = 0; t < f.barCount; ++t) {
      const double a = v->ValueAt(t), b = expected[t];
      if (std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(b))) {
        *why = std::string(v->name) + " differs at bar " + std::to_string(t) + ": " + std::to_string(a) + " vs " +
               std::to_string(b);
        return false;
      }
    }
  }
  return true;
}

std::unique_ptr<CNrIndex> Compiled(const Indicator &ind) {
  if (!ind.source) return StandardFormula(ind.name);
  auto f = std::make_unique<CNrIndex>();
  if (!f->Compile(ind.source, true)) return nullptr;
  return f;
}

// Full calculation of the whole series by the engine and by the hand loop, in turns.
void BM_FullCalculation(benchmark::State &state) {
  InitSharedBufferPools();
  const Indicator &ind = kIndicators[state.range(0)];
  state.SetLabel(ind.name);
  const std::vector<BarRecord> &bars = Bars();
  Work work(bars);
  Outputs hand(static_cast<size_t>(ind.outputs), std::vector<double>(bars.size()));
  auto f = Compiled(ind);
  if (!f || !Calculate(*f, bars, bars.size(), false)) {
    state.SkipWithError("formula does not calculate");
    return;
  }
  ind.hand(work, hand);
  std::string why;
  if (!Agree(*f, hand, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  double engine = 0, loop = 0;
  for (auto _ : state) {
    double t0 = Now();
    Calculate(*f, bars, bars.size(), false);
    double t1 = Now();
    ind.hand(work, hand);
    benchmark::DoNotOptimize(hand[0].data());
    benchmark::ClobberMemory();
    double t2 = Now();
    engine += t1 - t0;
    loop += t2 - t1;
  }
  const double runs = static_cast<double>(state.iterations()) * static_cast<double>(bars.size());
  state.counters["engine_ns_per_bar"] = engine / runs * 1e9;
  state.counters["hand_ns_per_bar"] = loop / runs * 1e9;
  state.counters["engine_to_hand"] = loop > 0 ? engine / loop : 0;
}

// The incremental update that follows a change of the last bar, over series of
// state.range(1) bars.
void BM_IncrementalUpdate(benchmark::State &state) {
  InitSharedBufferPools();
  const Indicator &ind = kIndicators[state.range(0)];
  const size_t count = static_cast<size_t>(state.range(1));
  state.SetLabel(std::string(ind.name) + " over " + std::to_string(count));
  std::vector<BarRecord> bars(Bars().begin(), Bars().begin() + static_cast<long>(count));
  auto f = Compiled(ind);
  if (!f || !Calculate(*f, bars, count, false)) {
    state.SkipWithError("formula does not calculate");
    return;
  }
  const uint32_t close = bars.back().close;
  uint32_t tick = 0;
  double seconds = 0;
  constexpr int kBatch = 64;  // updates per reading of the clock
  for (auto _ : state) {
    double t0 = Now();
    for (int i = 0; i < kBatch; ++i) {
      bars.back().close = close + (++tick & 15);  // a new price for the last bar
      Calculate(*f, bars, count, true);
    }
    seconds += Now() - t0;
  }
  state.counters["ns_per_update"] = seconds / (static_cast<double>(state.iterations()) * kBatch) * 1e9;
}

// Full calculations over state.range(1) bars, each timed alone: with `fresh` the first
// calculation of a newly compiled object (compiled untimed before each), else a later
// calculation of one object calculated once before.
void TimeCalculations(benchmark::State &state, bool fresh) {
  InitSharedBufferPools();
  const Indicator &ind = kIndicators[state.range(0)];
  const size_t count = static_cast<size_t>(state.range(1));
  state.SetLabel(std::string(ind.name) + " over " + std::to_string(count));
  const std::vector<BarRecord> &bars = LongBars();
  std::unique_ptr<CNrIndex> f = Compiled(ind);
  if (!f || (!fresh && !Calculate(*f, bars, count, false))) {
    state.SkipWithError("formula does not calculate");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    if (fresh) f = Compiled(ind);
    const double t0 = Now();
    const bool ok = Calculate(*f, bars, count, false);
    const double t1 = Now();
    if (!ok) {
      state.SkipWithError("formula does not calculate");
      return;
    }
    state.SetIterationTime(t1 - t0);
    seconds += t1 - t0;
  }
  state.counters["ns_per_bar"] = seconds / (static_cast<double>(state.iterations()) * static_cast<double>(count)) * 1e9;
}

void BM_FirstCalculation(benchmark::State &state) { TimeCalculations(state, true); }
void BM_WarmCalculation(benchmark::State &state) { TimeCalculations(state, false); }

constexpr int kEma = 1;
constexpr int kMacd = 2;
const std::vector<int64_t> kFirstLengths = {10000, 100000, 1000000};

}  // namespace

BENCHMARK(BM_FullCalculation)->DenseRange(0, kIndicatorCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalUpdate)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kIndicatorCount - 1, 1), {10000, 100000}})
    ->Unit(benchmark::kMicrosecond);
// (The time per benchmark iteration is that of 64 updates.)
BENCHMARK(BM_FirstCalculation)
    ->ArgsProduct({{kEma, kMacd}, kFirstLengths})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmCalculation)
    ->ArgsProduct({{kEma, kMacd}, kFirstLengths})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  std::vector<BenchRatio> ratios;
  for (int ind : {kEma, kMacd}) {
    for (int64_t n : kFirstLengths) {
      const std::string args = "/" + std::to_string(ind) + "/" + std::to_string(n) + "/manual_time";
      ratios.push_back({"BM_FirstCalculation" + args, "BM_WarmCalculation" + args,
                        std::string("first vs later calculation, ") + kIndicators[ind].name + ", " +
                            std::to_string(n) + " bars"});
    }
  }
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
