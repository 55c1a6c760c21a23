// A technical chart window for the benchmarks: n minute bars of one instrument (main pane K
// with MA, a VOL and a MACD pane), 1600 x 900 without the information panel, a dark scheme.
#pragma once

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "bench/ChartBenchSupport.h"
#include "datacore/TUtilData.h"
#include "forms/Forms.h"
#include "techchart/TTechForm.h"

namespace chart_bench {

inline void LoadFormulasAndScheme() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  LoadStandardFormulas();
  Application->Initialize();
  const COLORREF scheme[16] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                               0x8080FF, 0xC0C0C0, 0x808080, 0x000080, 0xC0C0C0, 0x0000A0, 0x0080FF, 0xFFFFFF};
  std::copy(std::begin(scheme), std::end(scheme), ColorTable);
}

struct Chart {
  explicit Chart(int n) {
    LoadFormulasAndScheme();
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
  Chart(const Chart &) = delete;
  Chart &operator=(const Chart &) = delete;
  void Tick(int i) { data.bars.back().close = 4000 + static_cast<DWORD>(i % 100); }

  BenchData data;
  MVCDATA_12 record;  // the view's data and history (a page would own them)
  ViewHistory history{kViewHistoryStep};
  TTechForm *form = nullptr;
};

}  // namespace chart_bench
