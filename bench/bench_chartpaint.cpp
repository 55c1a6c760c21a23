// The technical chart's painting on a 1600 x 900 chart of 100,000 minute bars, main pane K
// with MA, a VOL and a MACD pane: PaintChart with the composition at zoom levels 16 and 0
// against the full calculation of the same three formulas and against a plain fill and
// copy of the same surface; and a live bar update (2559 with wParam 0: copy, axis,
// incremental recalculation, PaintChart and the composition) at 10,000 and 100,000 bars,
// whose cost should not depend on the history length, and against a full paint and refresh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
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
#include "forms/Forms.h"
#include "techchart/TTechForm.h"

namespace {

using Chart = chart_bench::ChartWindow;

// One chart at a time, made again when the bar count changes; released before exit.
std::unique_ptr<Chart> g_chart;
int g_bars = 0;

Chart &Shared(int n) {
  if (g_bars != n) {
    g_chart.reset();
    g_chart = std::make_unique<Chart>(n);
    g_bars = n;
  }
  return *g_chart;
}

void BM_PaintAndRefresh(benchmark::State &state) {
  Chart &c = Shared(100000);
  c.form->chart.ZoomLevel = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    c.form->PaintChart();
    c.form->RefreshChart();
  }
}
BENCHMARK(BM_PaintAndRefresh)->Arg(16)->Arg(0)->Unit(benchmark::kMicrosecond);

// Baseline: the full calculation of the three panes' formulas.
void BM_CalculateFormulas(benchmark::State &state) {
  Chart &c = Shared(100000);
  for (auto _ : state) c.form->chart.RecalculateFormulas(nullptr, false);
}
BENCHMARK(BM_CalculateFormulas)->Unit(benchmark::kMicrosecond);

// Baseline: a plain fill of the back buffer and one copy of it to the window.
void BM_FillAndCopy(benchmark::State &state) {
  Chart &c = Shared(100000);
  TTechForm *f = c.form;
  for (auto _ : state) {
    RECT all{0, 0, f->BackBuffer.width, f->BackBuffer.height};
    HBRUSH b = CreateSolidBrush(ColorTable[0]);
    FillRect(f->BackBuffer.dc, &all, b);
    DeleteObject(b);
    HDC dc = GetDC(f->Handle());
    BitBlt(dc, 0, 0, all.right, all.bottom, f->BackBuffer.dc, 0, 0, SRCCOPY);
    ReleaseDC(f->Handle(), dc);
  }
}
BENCHMARK(BM_FillAndCopy)->Unit(benchmark::kMicrosecond);

// A live bar update through the window's message: copy, axis, incremental calculation,
// PaintChart and the composition.
void BM_LiveRepaint(benchmark::State &state) {
  Chart &c = Shared(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    c.Tick(++i);
    SendMessage(c.form->Handle(), WM_TECH_SERIES_DATA, kAgentNotifyLive, c.form->chart.MainAgent);
  }
}
BENCHMARK(BM_LiveRepaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_PaintAndRefresh/16", "BM_CalculateFormulas", "paint + refresh, zoom 16 / full calculation"},
       {"BM_PaintAndRefresh/0", "BM_CalculateFormulas", "paint + refresh, zoom 0 / full calculation"},
       {"BM_PaintAndRefresh/16", "BM_FillAndCopy", "paint + refresh, zoom 16 / fill and copy"},
       {"BM_PaintAndRefresh/0", "BM_FillAndCopy", "paint + refresh, zoom 0 / fill and copy"},
       {"BM_LiveRepaint/100000", "BM_LiveRepaint/10000", "live repaint at 100,000 bars / at 10,000 bars"},
       {"BM_LiveRepaint/100000", "BM_PaintAndRefresh/16", "live repaint at 100,000 bars / paint + refresh, zoom 16"}});
  g_chart.reset();
  return result;
}
