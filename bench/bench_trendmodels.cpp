// The trend chart against plain work on the same data in the same run: the tick chart's
// layout over a day of 50,000 trades of a futures contract (window, grid, average from the
// first trade, volume and open-interest points) and the price distribution's copy and build
// over 100,000 trades on 300 price levels, each against a copy of the same trades; and the
// trend view's live notice (2559 with 0: the day copied again, laid out and drawn into a
// 1920 x 1080 back buffer, copied to the window) with 1 and 10 days of 1,441 minutes,
// against a plain fill of that buffer and its copy to the window. At the end the ratios to
// the baselines are printed.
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
#include "datacore/CDataAgent.h"
#include "forms/Forms.h"
#include "techchart/ChartPaint.h"
#include "trendchart/CDistributePrice.h"
#include "trendchart/TRendForm.h"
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
    // A category trading round the clock: days of 1,441 minutes for the view.
    sim::SetCategory(records[0], 1, "全天", {{0, 1440}});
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
      m->names[2] = m->names[1];
      m->names[2].selfIndex = 2;
      m->names[2].category = 1;
      m->quotes[2] = m->quotes[1];
      m->quotes[2].last = 3160;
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

// A trend view of the round-the-clock instrument as a window of its own, 1920 x 1080 of
// chart, with `days` days of 1,441 minutes: the live series holds today, the others are
// recalled days.
struct TrendView {
  explicit TrendView(int days) {
    Application->Initialize();
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TREND, &a);
    a.stk = STKPTR(0, 1, 2);
    DefaultViewData(&record);
    record.infoVisible = 0;
    form = new TRendForm(nullptr, nullptr, &history, &record, &a);
    form->SetBounds(0, 0, 1920, 1080);
    form->Show();
    form->OnFirstShow();
    minutes.resize(kTrendDayRecords);
    float volume = 0;
    for (int i = 0; i < kTrendDayRecords; ++i) {
      MinuteRecord &r = minutes[static_cast<size_t>(i)];
      r = MinuteRecord{};
      r.close = 3150 + static_cast<DWORD>((i * 37) % 41);
      volume += static_cast<float>(1 + i % 17);
      r.volume = volume;
      r.amount = 20000 + static_cast<float>(i % 300);
      r.money = volume * 3160;
    }
    for (int d = 1; d < days; ++d) {
      form->MultiTrend.AddHistoryDay(minutes.data(), kTrendDayRecords, a.stk);
      form->MultiTrend.Day(0)->SetDate(PackTime(2024, 4, 1 + d));
    }
    CDataAgent *agent = CDataAgent::At(form->TradeAgent);
    if (agent != nullptr && agent->capacity >= kTrendDayRecords) {
      std::memcpy(agent->series, minutes.data(), minutes.size() * sizeof(MinuteRecord));
      agent->count = kTrendDayRecords;
    }
  }
  ~TrendView() {
    TCloseAction action = caHide;
    form->FormClose(form, action);
    delete form;
  }
  MVCDATA_12 record;  // the view's data and history (a page would own them)
  ViewHistory history{kViewHistoryStep};
  std::vector<MinuteRecord> minutes;
  TRendForm *form = nullptr;
};

std::unique_ptr<TrendView> g_view;
int g_viewDays = 0;

TrendView &SharedView(int days) {
  Instrument();
  if (g_viewDays != days) {
    g_view.reset();
    g_view = std::make_unique<TrendView>(days);
    g_viewDays = days;
  }
  return *g_view;
}

void BM_TrendLiveNotice(benchmark::State &state) {
  TrendView &v = SharedView(static_cast<int>(state.range(0)));
  CDataAgent *agent = CDataAgent::At(v.form->TradeAgent);
  auto *series = agent != nullptr ? static_cast<MinuteRecord *>(agent->series) : nullptr;
  int i = 0;
  for (auto _ : state) {
    if (series != nullptr) series[kTrendDayRecords - 1].close = 3150 + static_cast<DWORD>(++i % 40);
    SendMessage(v.form->Handle(), WM_DATAAGENT_NOTIFY, kAgentNotifyLive, v.form->TradeAgent);
  }
  state.counters["days"] = v.form->MultiTrend.DayCount();
}

// Baseline: a plain fill of the same back buffer and one copy of it to the window.
void BM_TrendFillAndCopy(benchmark::State &state) {
  TrendView &v = SharedView(1);
  TRendForm *f = v.form;
  for (auto _ : state) {
    RECT all{0, 0, f->BackBuffer.width, f->BackBuffer.height};
    HBRUSH b = CreateSolidBrush(SchemeColour(1));
    FillRect(f->BackBuffer.dc, &all, b);
    DeleteObject(b);
    HDC dc = GetDC(f->Handle());
    BitBlt(dc, 0, 0, all.right, all.bottom, f->BackBuffer.dc, 0, 0, SRCCOPY);
    ReleaseDC(f->Handle(), dc);
  }
}

BENCHMARK(BM_TrendLiveNotice)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendFillAndCopy)->Unit(benchmark::kMicrosecond);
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
      {"BM_TrendLiveNotice/1", "BM_TrendFillAndCopy", "trend view live notice, 1 day of 1,441 minutes / fill and copy"},
      {"BM_TrendLiveNotice/10", "BM_TrendFillAndCopy", "trend view live notice, 10 days / fill and copy"},
  };
  const int result = RunBenchmarksWithRatios(argc, argv, ratios);
  g_view.reset();
  CDataAgent::ReleaseAll();
  return result;
}
