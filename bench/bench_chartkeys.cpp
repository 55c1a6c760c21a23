// The technical chart's keys on a 1600 x 900 chart of 100,000 minute bars: a cursor key
// (the pointer moves one bar, the cross-hair, its labels, the legends and the info box
// follow) against a full repaint of the chart, and PageDown held down (the next
// instrument shown without loading) against a press and release, which loads the series
// and calculates every formula once.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRatio.h"
#include "bench/ChartBenchSupport.h"
#include "pages/StkList.h"

namespace {

std::unique_ptr<chart_bench::ChartWindow> g_chart;

chart_bench::ChartWindow &Shared() {
  if (!g_chart) {
    g_chart = std::make_unique<chart_bench::ChartWindow>(100000);
    const STKPTR list[2] = {STKPTR(3, 0, 1), STKPTR(3, 0, 2)};
    TTechForm *f = g_chart->form;
    f->BrowseList = NewStkList(list, 2);
    HoldStkList(f->BrowseList);
  }
  return *g_chart;
}

void Key(TTechForm *f, WORD key, bool down) {
  WORD k = key;
  if (down) {
    f->FormKeyDown(f, k, 0);
  } else {
    f->FormKeyUp(f, k, 0);
  }
}

void BM_CursorKey(benchmark::State &state) {
  TTechForm *f = Shared().form;
  f->chart.ZoomLevel = 16;
  f->chart.FirstBar = -1;
  Key(f, VK_LEFT, true);  // the cross-hair on, on the last visible bar
  int i = 0;
  for (auto _ : state) {
    Key(f, (++i & 1) != 0 ? VK_LEFT : VK_RIGHT, true);
  }
}
BENCHMARK(BM_CursorKey)->Unit(benchmark::kMicrosecond);

// Baseline: PaintChart and the composition onto the window.
void BM_Repaint(benchmark::State &state) {
  TTechForm *f = Shared().form;
  f->chart.ZoomLevel = 16;
  for (auto _ : state) {
    f->PaintChart();
    f->RefreshChart();
  }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

void BM_PageDownHeld(benchmark::State &state) {
  TTechForm *f = Shared().form;
  for (auto _ : state) Key(f, VK_NEXT, true);
  Key(f, VK_NEXT, false);
}
BENCHMARK(BM_PageDownHeld)->Unit(benchmark::kMicrosecond);

// Baseline: PageDown pressed and released, the series loaded once.
void BM_PageDownPressed(benchmark::State &state) {
  TTechForm *f = Shared().form;
  for (auto _ : state) {
    Key(f, VK_NEXT, true);
    Key(f, VK_NEXT, false);
  }
}
BENCHMARK(BM_PageDownPressed)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_CursorKey", "BM_Repaint", "cursor key / repaint of the chart"},
       {"BM_PageDownHeld", "BM_PageDownPressed", "PageDown held (no load) / pressed and released"}});
  g_chart.reset();
  return result;
}
