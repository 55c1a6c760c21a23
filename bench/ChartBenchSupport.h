// What the technical chart's benchmarks share: one instrument's bars behind IChartData, a
// series of n minute bars (six hours a day from 2000-01-01), the standard formulas in the
// program's formula store with a scratch user folder, and a chart as a window of its own.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"
#include "forms/Forms.h"
#include "techchart/ChartData.h"
#include "techchart/TTechForm.h"

namespace chart_bench {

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

// n minute bars, the closes cycling through 200 ticks.
inline std::vector<BarRecord> MinuteBars(int n) {
  std::vector<BarRecord> out;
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
    out.push_back(b);
  }
  return out;
}

// The standard formulas, once per process; false when the folder could not be read.
inline bool LoadStandardFormulas() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  char folder[] = "/tmp/bench-techchart-XXXXXX";
  if (mkdtemp(folder) != nullptr) std::snprintf(UserPath, sizeof UserPath, "%s/", folder);
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  if (!ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) return false;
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
  loaded = 1;
  return true;
}

// The standard formulas, the forms application and a dark colour scheme, once per process.
inline void PrepareChartWindows() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  LoadStandardFormulas();
  Application->Initialize();
  const COLORREF scheme[16] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                               0x8080FF, 0xC0C0C0, 0x808080, 0x000080, 0xC0C0C0, 0x0000A0, 0x0080FF, 0xFFFFFF};
  std::copy(std::begin(scheme), std::end(scheme), ColorTable);
}

// A 1600 x 900 chart of n minute bars as a window of its own, the information panel
// hidden; its panes the given formulas (none given: the defaults).
struct ChartWindow {
  explicit ChartWindow(int n, const std::vector<const char *> &panes = {}) {
    PrepareChartWindows();
    MaxDataRecords = n + 64;
    std::snprintf(data.name.code, sizeof data.name.code, "AG2406");
    std::snprintf(data.name.name, sizeof data.name.name, "AG");
    data.name.priceDivisor = 100;
    data.name.volumeUnit = 1;
    data.name.decimals = 2;
    data.bars = MinuteBars(n);
    SetViewChartData(&data);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = STKPTR(3, 0, 1);
    a.period = 1;
    DefaultViewData(&record);
    if (!panes.empty()) {
      record.techPanes = static_cast<DWORD>(panes.size());
      for (size_t i = 0; i < panes.size() && i < 6; ++i) std::snprintf(record.paneNames[i], 16, "%s", panes[i]);
    }
    form = new TTechForm(nullptr, nullptr, &history, &record, &a);
    form->SetBounds(0, 0, 1600, 900);
    form->Show();
    form->OnFirstShow();
    form->N5->Checked = false;
    form->Panel1->SetVisible(false);
    form->TechFormResize(form);
    data.stable = n - 1;
  }
  ~ChartWindow() {
    delete form;
    SetViewChartData(nullptr);
  }
  ChartWindow(const ChartWindow &) = delete;
  ChartWindow &operator=(const ChartWindow &) = delete;
  void Tick(int i) { data.bars.back().close = 4000 + static_cast<DWORD>(i % 100); }

  BenchData data;
  MVCDATA_12 record;  // the view's data and history (a page would own them)
  ViewHistory history{kViewHistoryStep};
  TTechForm *form = nullptr;
};

}  // namespace chart_bench
