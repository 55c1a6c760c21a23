// A technical chart put in place of a page's first view, for the tests of the chart as a
// window.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "forms/FormsDriver.h"
#include "pages/PageFile.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewDefaults.h"
#include "pages/ViewFactory.h"
#include "formula/CNrIndex.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"

namespace chart_test {

// The chart tests' two instruments: 白银 (ag2406) and 沪铜 (cu2406).
inline void AddChartInstruments(FakeChartData &data, const STKPTR &silver, const STKPTR &copper) {
  data.AddInstrument(silver, "ag2406");
  std::snprintf(data.names[Key(silver)].name, 9, "白银");
  data.AddInstrument(copper, "cu2406");
  std::snprintf(data.names[Key(copper)].name, 9, "沪铜");
}

// The chart tests' dark scheme: a black background, falling cyan, rising red, ten line
// colours from COLOR04, a navy grid, grey captions (COLOR13, 30, 31), a dark red frame
// (COLOR14), the current pane's orange mark (COLOR15) and a white cross-hair (COLOR16);
// the formulas paint with it. The page tests put the table back.
inline void UseDarkChartScheme() {
  const COLORREF lines[10] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                              0x8080FF, 0x80FF80, 0xFF80FF, 0x80FFFF, 0xFFFF80};
  ColorTable[0] = RGB(0, 0, 0);
  ColorTable[1] = 0xFFFF54;
  ColorTable[2] = 0x5454FF;
  for (int i = 0; i < 10; ++i) ColorTable[3 + i] = lines[i];
  ColorTable[11] = 0x000080;
  ColorTable[12] = RGB(192, 192, 192);
  ColorTable[13] = RGB(160, 0, 0);
  ColorTable[14] = RGB(255, 128, 0);
  ColorTable[15] = RGB(255, 255, 255);
  ColorTable[29] = RGB(192, 192, 192);
  ColorTable[30] = RGB(192, 192, 192);
  SetFormulaColourTable([](int index) -> COLORREF { return index >= 0 && index < kColorCount ? ColorTable[index] : 0; });
}

// The chart of `stk` and `period` in place of the page's view `first` (OpenChartView: its
// first view); its panes the given formulas (none given: the page's defaults). The
// information panel is hidden so that the chart takes the whole view (and the quote line
// shows).
inline TTechForm *OpenChartViewIn(TMultiViewMain *page, TMultiViewChild *first, forms::FormsDriver &driver,
                                  const STKPTR &stk, int period, const std::vector<const char *> &panes = {}) {
  if (MVCDATA_12 *record = first->viewData; record != nullptr && !panes.empty()) {
    record->techPanes = static_cast<DWORD>(panes.size());
    for (size_t i = 0; i < 6; ++i) std::snprintf(record->paneNames[i], 16, "%s", i < panes.size() ? panes[i] : "");
  }
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_TECH, &a);
  a.stk = stk;
  a.period = static_cast<BYTE>(period);
  auto *chart = dynamic_cast<TTechForm *>(page->ReplaceView(first->node, a, false));
  driver.Pump();
  if (chart != nullptr && chart->Panel1->Visible()) {
    chart->N5->Checked = false;
    chart->Panel1->SetVisible(false);
    chart->TechFormResize(chart);
  }
  return chart;
}
inline TTechForm *OpenChartView(TMultiViewMain *page, forms::FormsDriver &driver, const STKPTR &stk, int period,
                                const std::vector<const char *> &panes = {}) {
  return OpenChartViewIn(page, page->views.GetAt(0), driver, stk, period, panes);
}

// A page of one technical chart of `stk` and `period` with the default view records, for
// a test to adjust before WritePageFile.
inline PageFileNode TechChartPage(const STKPTR &stk, int period) {
  PageFileNode top;
  top.view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_TECH, &top.view->attr);
  DefaultViewData(&top.view->data);
  top.view->attr.stk = stk;
  top.view->attr.period = static_cast<BYTE>(period);
  return top;
}

}  // namespace chart_test
