// The trend chart's models against a plain copy of their input in the same run: the tick
// chart's layout over a day of 50,000 trades of a futures contract (window, grid, average
// from the first trade, volume and open-interest points), and the price distribution's copy
// and build over 100,000 trades on 300 price levels, each against a copy of the same trades.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Profile.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/SimRng.h"
#include "trendchart/CDistributePrice.h"
#include "trendchart/_Tick.h"

namespace {

constexpr int kTickTrades = 50000;
constexpr int kDistributionTrades = 100000;
constexpr int kLevels = 300;

std::string g_root;
std::unique_ptr<TDataIO> g_store;

void Cleanup() {
  g_store.reset();
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

// Instrument 1 of the metals futures market of a fixture installation.
STKPTR Instrument() {
  if (g_store == nullptr) {
    g_root = sim::MakeTempFolder("bench-trend");
    std::atexit(Cleanup);
    setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
    const sim::InstallTree tree = sim::MakeInstallTree(g_root);
    sim::SettingOptions options;
    sim::WriteSharedSettingIni(tree.cfg, options);
    std::vector<MKINFO> records = sim::FixtureMarketRecords(64);
    records.resize(1);
    sim::WriteMarketInstall(tree, records, 8);
    platform::FlushProfileCache();
    InitUtilData(tree.bin.c_str());
    g_store = std::make_unique<TDataIO>();
    TMarketData *m = TDataIO::Market(0);
    if (m != nullptr) {
      m->names[1].priceDivisor = 1;
      m->names[1].decimals = 0;
      m->names[1].volumeUnit = 1;
      m->quotes[1].reference = 3150;
      m->days[1].refVolume = 20000;
    }
  }
  return STKPTR(0, 0, 1);
}

// n trades over `levels` prices from 3,000 up, volumes 1 to 40, open interest walking.
std::vector<TickRecord> Trades(int n, int levels) {
  std::vector<TickRecord> out(static_cast<size_t>(n));
  sim::SimRng rng(7);
  float interest = 20000;
  for (int i = 0; i < n; ++i) {
    TickRecord &t = out[static_cast<size_t>(i)];
    t = TickRecord{};
    t.time = PackTime(2024, 5, 7, 9 + i * 6 / n, i % 60);
    t.price = 3000 + static_cast<DWORD>((static_cast<int64_t>(i) * 7919 + rng.Below(5)) % levels);
    t.volume = static_cast<float>(1 + rng.Below(40));
    interest += static_cast<float>(rng.Step(10));
    t.amount = interest;
    t.side = static_cast<BYTE>(rng.Below(3));
  }
  return out;
}

void BM_TickLayout(benchmark::State &state) {
  const STKPTR stk = Instrument();
  std::vector<TickRecord> ticks = Trades(kTickTrades, 120);
  _Tick tick;
  tick.SetLayout(RECT{0, 0, 1920, 1080}, 64, 56, 18, 16);
  for (auto _ : state) {
    tick.Load(ticks.data(), kTickTrades, stk);
    tick.Layout(stk);
    benchmark::DoNotOptimize(tick.PricePoints());
  }
  state.counters["shown"] = tick.ShownCount();
}

void BM_CopyTickTrades(benchmark::State &state) {
  const std::vector<TickRecord> ticks = Trades(kTickTrades, 120);
  std::vector<TickRecord> copy(ticks.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), ticks.data(), ticks.size() * sizeof(TickRecord));
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_DistributionBuild(benchmark::State &state) {
  const STKPTR stk = Instrument();
  const std::vector<TickRecord> ticks = Trades(kDistributionTrades, kLevels);
  CDistributePrice distribution;
  for (auto _ : state) {
    distribution.SetTicks(ticks.data(), kDistributionTrades, stk);
    distribution.Build(stk);
    benchmark::DoNotOptimize(distribution.Levels());
  }
  state.counters["levels"] = distribution.LevelCount();
}

void BM_CopyDistributionTrades(benchmark::State &state) {
  const std::vector<TickRecord> ticks = Trades(kDistributionTrades, kLevels);
  std::vector<TickRecord> copy(ticks.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), ticks.data(), ticks.size() * sizeof(TickRecord));
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(BM_TickLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTickTrades)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistributionBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyDistributionTrades)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const std::vector<BenchRatio> ratios = {
      {"BM_TickLayout", "BM_CopyTickTrades", "tick chart layout over 50,000 trades / copy of the trades"},
      {"BM_DistributionBuild", "BM_CopyDistributionTrades",
       "distribution copy + build, 100,000 trades on 300 levels / copy"},
  };
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
