// The technical chart's painting on a 1600 x 900 chart of 100,000 minute bars, main pane K
// with MA, a VOL and a MACD pane: PaintChart with the composition at zoom levels 16 and 0
// against the full calculation of the same three formulas and against a plain fill and
// copy of the same surface; and a live bar update (2559 with wParam 0: copy, axis,
// incremental recalculation, PaintChart and the composition) at 10,000 and 100,000 bars,
// whose cost should not depend on the history length.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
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
#include "forms/Forms.h"
#include "techchart/TTechForm.h"

namespace {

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

void LoadFormulas() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  char folder[] = "/tmp/bench-chartpaint-XXXXXX";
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
  Application->Initialize();
  const COLORREF scheme[16] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                               0x8080FF, 0xC0C0C0, 0x808080, 0x000080, 0xC0C0C0, 0x0000A0, 0x0080FF, 0xFFFFFF};
  std::copy(std::begin(scheme), std::end(scheme), ColorTable);
}

// A chart of n minute bars as a window of its own.
struct Chart {
  explicit Chart(int n) {
    LoadFormulas();
    MaxDataRecords = n + 64;
    std::snprintf(data.name.code, sizeof data.name.code, "AG2406");
    std::snprintf(data.name.name, sizeof data.name.name, "AG");
    data.name.priceDivisor = 100;
    data.name.volumeUnit = 1;
    data.name.decimals = 2;
    PACKTIME day = PackTime(2000, 1, 1);
    int minute = 0;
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
    SetViewChartData(&data);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = STKPTR(3, 0, 1);
    a.period = 1;
    DefaultViewData(&record);
    form = new TTechForm(nullptr, nullptr, &history, &record, &a);
    form->SetBounds(0, 0, 1600, 900);
    form->Show();
    form->OnFirstShow();
    form->N5->Checked = false;
    form->Panel1->SetVisible(false);
    form->TechFormResize(form);
    data.stable = n - 1;
  }
  ~Chart() {
    delete form;
    SetViewChartData(nullptr);
  }
  void Tick(int i) { data.bars.back().close = 4000 + static_cast<DWORD>(i % 100); }

  BenchData data;
  MVCDATA_12 record;  // the view's data and history (a page would own them)
  ViewHistory history{kViewHistoryStep};
  TTechForm *form = nullptr;
};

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
    c.form->PaintLog.clear();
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
    c.form->PaintLog.clear();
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
       {"BM_LiveRepaint/100000", "BM_LiveRepaint/10000", "live repaint at 100,000 bars / at 10,000 bars"}});
  g_chart.reset();
  return result;
}
