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
#include "bench/ChartBenchSupport.h"
#include "datacore/CDataAgent.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"
#include "techchart/TechChart.h"

namespace {

using chart_bench::BenchData;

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
  void SaveDrawnLines() override {}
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

struct Bench {
  explicit Bench(int n) : attributes(kZeroFilled), chart(host, data, agents, attributes) {
    chart_bench::LoadStandardFormulas();
    MaxDataRecords = n + 64;
    std::snprintf(data.name.code, sizeof data.name.code, "AG2406");
    data.name.priceDivisor = 100;
    data.name.volumeUnit = 1;
    data.bars = chart_bench::MinuteBars(n);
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
