// The technical chart under a moving pointer with the cross-hair on: 1,000 pointer moves
// across a six-pane chart of 100,000 minute bars (the cross-hair, its labels erased and
// drawn again, the legends when the bar changes, the info box, the drawn-line hover test)
// with no drawn objects and with 128, against the exclusive-or cross-hair alone moved the
// same 1,000 times. A move should stay well under 4 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRatio.h"
#include "bench/ChartBenchSupport.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "techchart/DrawnObjects.h"
#include "techchart/TTechForm.h"

namespace {

constexpr int kBars = 100000;
constexpr int kMoves = 1000;

std::unique_ptr<chart_bench::ChartWindow> g_chart;

TTechForm &SixPaneChart() {
  if (!g_chart) {
    g_chart = std::make_unique<chart_bench::ChartWindow>(kBars,
                                                         std::vector<const char *>{"K", "VOL", "MACD", "KDJ", "RSI", "WR"});
    TTechForm &f = *g_chart->form;
    f.CrossHairOn = 1;
    f.Panel2->SetVisible(true);
    f.PaintChart();
    f.RefreshChart();
  }
  return *g_chart->form;
}

// The chart with `count` placed objects spread over its panes (segments, horizontal lines).
void HoldLines(TTechForm &f, int count) {
  f.DrawnLines.Clear();
  const TTechChart &m = f.chart;
  const int first = m.FirstVisibleBar(), visible = m.VisibleBarCount();
  for (int i = 0; i < count; ++i) {
    const int tool = i % 2 == 0 ? 2 : 24;
    TLine *line = CreateDrawingTool(tool);
    const uint32_t pane = static_cast<uint32_t>(i % static_cast<int>(f.attributes.paneCount));
    f.PlaceLine(line, pane);
    const double min = m.PaneRanges[pane].min, max = m.PaneRanges[pane].max;
    for (int k = 0; k < line->anchorCount; ++k) {
      line->anchors[k].time = m.TimeAxis[first + (i * 7 + k * 40) % std::max(visible, 1)];
      line->anchors[k].value = static_cast<float>(min + (max - min) * ((i * 13 + k * 29) % 100) / 100.0);
      line->anchors[k].mark = 1;
    }
    line->state = 1;
    f.DrawnLines.Add(line);
  }
  f.RelayoutLines();
  f.PaintChart();
  f.RefreshChart();
}

// A point of move j: sweeping the chart's value area, one pixel and one row at a time.
POINT MovePoint(const TTechForm &f, int j) {
  const ChartValueArea va = ChartValueAreaOf(f.chart);
  const RECT &c = f.chart.ChartRect;
  const int width = std::max(va.right - va.left - 2, 1);
  const int top = c.top + kChartTitleHeight + 1, height = std::max<int>(c.bottom - kChartTimeAxisHeight - top - 1, 1);
  return POINT{va.left + 1 + (j * 3) % width, top + (j * 5) % height};
}

void BM_PointerMoves(benchmark::State &state) {
  TTechForm &f = SixPaneChart();
  HoldLines(f, static_cast<int>(state.range(0)));
  int j = 0;
  for (auto _ : state) {
    for (int k = 0; k < kMoves; ++k, ++j) {
      const POINT p = MovePoint(f, j);
      f.FormMouseMove(&f, TShiftState(), p.x, p.y);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_PointerMoves)->Arg(0)->Arg(128)->Unit(benchmark::kMillisecond);

// Baseline: the exclusive-or cross-hair alone, erased and drawn at the same points.
void BM_XorCrossHairOnly(benchmark::State &state) {
  TTechForm &f = SixPaneChart();
  HoldLines(f, 0);
  int j = 0;
  for (auto _ : state) {
    HDC dc = GetDC(f.Handle());
    for (int k = 0; k < kMoves; ++k, ++j) {
      const POINT p = MovePoint(f, j);
      f.DrawCrossHair(false, dc);
      f.CrossX = p.x;
      f.CrossY = p.y;
      f.DrawCrossHair(false, dc);
    }
    ReleaseDC(f.Handle(), dc);
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_XorCrossHairOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_PointerMoves/0", "BM_XorCrossHairOnly", "1,000 moves, no drawn lines / XOR cross-hair alone"},
       {"BM_PointerMoves/128", "BM_XorCrossHairOnly", "1,000 moves, 128 drawn lines / XOR cross-hair alone"},
       {"BM_PointerMoves/128", "BM_PointerMoves/0", "1,000 moves, 128 drawn lines / no drawn lines"}});
  g_chart.reset();
  return result;
}
