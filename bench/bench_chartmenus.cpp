// The technical chart's context menu and bar table on a chart of 100,000 minute bars:
// preparing the menu (its indicator submenus made again from the whole formula store)
// against building the same captions as plain strings, and the texts of one screen of the
// bar table (30 rows of 7 cells at the end of the series) against a hand-written loop
// that formats the same values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ChartBenchSupport.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"

namespace {

std::unique_ptr<chart_bench::ChartWindow> g_chart;

chart_bench::ChartWindow &Shared() {
  if (!g_chart) g_chart = std::make_unique<chart_bench::ChartWindow>(100000);
  return *g_chart;
}

void BM_MenuPopup(benchmark::State &state) {
  TTechForm *f = Shared().form;
  for (auto _ : state) f->PopupMenu1Popup(f->PopupMenu1);
}
BENCHMARK(BM_MenuPopup)->Unit(benchmark::kMicrosecond);

void BM_CaptionStrings(benchmark::State &state) {
  Shared();
  for (auto _ : state) {
    std::vector<std::string> captions;
    for (const CNrIndexGroup *g = FormulaStore.groups; g != nullptr; g = g->next) {
      captions.emplace_back(g->name);
      for (const CNrIndex *x = g->formulas; x != nullptr; x = x->next) captions.push_back(IndicatorItemCaption(*x));
    }
    benchmark::DoNotOptimize(captions.data());
  }
}
BENCHMARK(BM_CaptionStrings)->Unit(benchmark::kMicrosecond);

constexpr int kScreenRows = 30;

void BM_BarTableScreen(benchmark::State &state) {
  TTechForm *f = Shared().form;
  const int last = static_cast<int>(f->chart.BarCount);
  char text[64];
  int colour = 0;
  for (auto _ : state) {
    for (int row = last - kScreenRows + 1; row <= last; ++row) {
      for (int col = 0; col < 7; ++col) benchmark::DoNotOptimize(f->BarCellText(col, row, text, sizeof text, &colour));
    }
  }
}
BENCHMARK(BM_BarTableScreen)->Unit(benchmark::kMicrosecond);

void BM_FormatLoop(benchmark::State &state) {
  TTechForm *f = Shared().form;
  const BarRecord *bars = f->chart.Bars;
  const int n = static_cast<int>(f->chart.BarCount);
  char text[64];
  for (auto _ : state) {
    for (int b = n - kScreenRows; b < n; ++b) {
      const BarRecord &r = bars[b];
      std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u", PackTimeMonth(r.time), PackTimeDay(r.time),
                    PackTimeHour(r.time), PackTimeMinute(r.time));
      for (DWORD v : {r.open, r.high, r.low, r.close}) std::snprintf(text, sizeof text, "%-8.2f", v / 100.0);
      std::snprintf(text, sizeof text, "%8.0f", static_cast<double>(r.volume));
      std::snprintf(text, sizeof text, "%8.0f", static_cast<double>(r.amount));
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_FormatLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_MenuPopup", "BM_CaptionStrings", "menu preparation / the captions as strings"},
       {"BM_BarTableScreen", "BM_FormatLoop", "bar table screen texts / hand-written formatting"}});
  g_chart.reset();
  return result;
}
