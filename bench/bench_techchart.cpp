// The technical chart's live path: a live notice of the main series (2559, wParam 0)
// copies and adjusts only the changed bars, extends the time axis in place and
// recalculates pane 0's formula incrementally. Measured at 10,000 and 100,000 bars against
// a full load (whole copy, axis rebuilt, every formula calculated) of the same series; the
// live path's cost should not grow with the history.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/CDataAgent.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"
#include "techchart/TechChart.h"

namespace {

// One instrument's minute bars behind IChartData.
class BenchData final : public IChartData {
 public:
  std::vector<BarRecord> bars;
  int stable = 0;
  STKNAME name{};

  const STKNAME *NameEntry(const STKPTR &) override { return &name; }
  const char *TradeCode(const STKPTR &) override { return nullptr; }
  int MarketKind(int) override { return 2; }
  bool WeightsPath(const STKPTR &, char *, size_t) override { return false; }
  bool InfoMinePath(const STKPTR &, char *, size_t) override { return false; }
  void RequestWeights(const STKPTR &, DWORD) override {}
  void RequestBaseIndex(const STKPTR &, DWORD) override {}
  bool HasMarketRight(int, int) override { return true; }
  int Attach(const STKPTR &, int kind, int, HWND) override { return kind >= AGENT_BARS5 ? 0 : 1; }
  void Detach(int, HWND) override {}
  const BarRecord *Bars(int agent, int *count) override {
    *count = agent == 0 ? static_cast<int>(bars.size()) : 0;
    return agent == 0 ? bars.data() : nullptr;
  }
  int StableBars(int) override { return stable; }
  void Reload(int) override {}
  void RequestMore(int) override {}
  STKPTR AgentInstrument(int) override { return STKPTR(3, 0, 1); }
};

class QuietHost final : public IChartHost {
 public:
  HWND ChartWindow() override { return nullptr; }
  RECT ChartArea() override { return RECT{0, 0, 800, 500}; }
  void PaintChart() override {}
  void RefreshChart() override {}
  void SetLoadProgress(int) override {}
  void FillInfoBox() override {}
  void DrawQuoteLine() override {}
  void LoadDrawnLines() override {}
  void LoadRefLines() override {}
  void QuotePanelPaint() override {}
  void TickListRefill(bool) override {}
  void ResetTickList() override {}
  void RequestBrokerQueue() override {}
  void PostToFrame(UINT, WPARAM, LPARAM) override {}
  void SendToFrame(UINT, WPARAM, LPARAM) override {}
  LPARAM FrameViewParam() override { return 0; }
  bool IsActiveView() override { return false; }
  void SetOrderContract(const STKPTR &) override {}
  void TickValueScale() override {}
  DWORD RequestTag() override { return 0; }
};

void LoadFormulas() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  char folder[] = "/tmp/bench-techchart-XXXXXX";
  if (mkdtemp(folder) != nullptr) std::snprintf(UserPath, sizeof UserPath, "%s/", folder);
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  if (!ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) return;
  for (const NrFormulaTextGroup &g : groups) {
    auto *group = new CNrIndexGroup(g.name.c_str());
    for (const NrFormulaText &t : g.formulas) {
      auto *f = new CNrIndex;
      LoadFormulaTextDefinition(t, kNrSystemFormula, f);
      f->Compile(f->source, true);
      group->Add(f);
    }
    FormulaStore.AddGroup(group);
  }
}

struct Bench {
  explicit Bench(int n) : attributes(kZeroFilled), chart(host, data, agents, attributes) {
    LoadFormulas();
    MaxDataRecords = n + 64;
    std::snprintf(data.name.code, sizeof data.name.code, "AG2406");
    data.name.priceDivisor = 100;
    data.name.volumeUnit = 1;
    PACKTIME day = PackTime(2000, 1, 1);
    int minute = 0;  // minutes after 9:00, six hours a day
    for (int i = 0; i < n; ++i) {
      BarRecord b{};
      if (minute == 360) {
        minute = 0;
        PackedDateNextDay(day);
      }
      b.time = day | (static_cast<PACKTIME>(9 + minute / 60) << 6) | static_cast<PACKTIME>(minute % 60);
      ++minute;
      b.close = 4000 + (i * 37) % 200;
      b.open = b.close - 3;
      b.high = b.close + 9;
      b.low = b.close - 11;
      b.volume = static_cast<float>(10 + i % 50);
      data.bars.push_back(b);
    }
    MVCDATA_12 record(kZeroFilled);
    record.overlays[0] = STKPTR();
    record.techPanes = 2;
    std::snprintf(record.paneNames[0], 16, "K");
    std::snprintf(record.paneNames[1], 16, "MACD");
    attributes.kind = VIEW_TECH;
    attributes.stk = STKPTR(3, 0, 1);
    attributes.period = 1;
    chart.Construct(&record);
    chart.ChartRect = host.ChartArea();
    chart.FirstShow();
    data.stable = n - 1;
  }
  // The last bar moves, as a quote push does.
  void Tick(int i) { data.bars.back().close = 4000 + static_cast<DWORD>(i % 100); }

  QuietHost host;
  BenchData data;
  ChartBaseAgents agents;
  VIEW_ATTR_12 attributes;
  TTechChart chart;
};

void BM_LiveNotice(benchmark::State &state) {
  Bench b(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    b.Tick(++i);
    b.chart.OnSeriesData(kAgentNotifyLive, b.chart.MainAgent);
    benchmark::DoNotOptimize(b.chart.BarCount);
  }
}
BENCHMARK(BM_LiveNotice)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Baseline: the full load and recalculation the chart does on a reload.
void BM_FullLoad(benchmark::State &state) {
  Bench b(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    b.Tick(++i);
    b.chart.LoadBarSeries(false, false, 2);
    b.chart.RecalculateFormulas(nullptr, false);
    benchmark::DoNotOptimize(b.chart.BarCount);
  }
}
BENCHMARK(BM_FullLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_LiveNotice/10000", "BM_FullLoad/10000", "live notice / full load, 10,000 bars"},
       {"BM_LiveNotice/100000", "BM_FullLoad/100000", "live notice / full load, 100,000 bars"},
       {"BM_LiveNotice/100000", "BM_LiveNotice/10000", "live notice at 100,000 bars / at 10,000 bars"}});
}
