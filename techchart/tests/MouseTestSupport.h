// A technical chart on a page, driven by the mouse through the forms test driver: day
// bars on weekdays, the panes the test asks for, the information panel hidden so that the
// chart takes the whole view, a dark scheme with distinct frame and mark colours.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "elib/PackTime.h"
#include "pages/tests/PageGuiSupport.h"
#include "techchart/ChartPaint.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/ChartViewSupport.h"

namespace mouse_test {

using chart_test::Key;

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kMark = RGB(255, 128, 0);  // COLOR15, the current pane's mark
constexpr COLORREF kCross = RGB(255, 255, 255);

// Bars on weekdays from `first`, a wave around 5400.
inline std::vector<BarRecord> WeekdayBars(PACKTIME first, int n) {
  std::vector<BarRecord> out;
  PACKTIME t = first;
  for (int i = 0; static_cast<int>(out.size()) < n; ++i, PackedDateNextDay(t)) {
    if (DayOfWeek(t) == 0 || DayOfWeek(t) == 6) continue;
    const double close = 5400 + 150 * std::sin(i / 9.0) + 40 * std::sin(i / 2.3);
    BarRecord b{};
    b.time = t;
    b.open = static_cast<DWORD>(close - 10);
    b.close = static_cast<DWORD>(close);
    b.high = static_cast<DWORD>(close + 25);
    b.low = static_cast<DWORD>(close - 30);
    b.volume = static_cast<float>(500 + 300 * std::fabs(std::sin(i / 4.0)));
    b.amount = 1000000.0f;
    out.push_back(b);
  }
  return out;
}

class ChartMouseTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    chart_test::LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    chart_test::AddChartInstruments(data, kMain, kOther);
    data.series[Key(kMain)] = WeekdayBars(PackTime(2023, 1, 2), 300);
    SetViewChartData(&data);
    chart_test::UseDarkChartScheme();
    ColorTable[34] = RGB(255, 255, 0);  // drawn objects
    RegisterTechChartView();
    CurrentLineTool = -1;
  }
  void TearDown() override {
    delete toolBox;
    toolBox = nullptr;
    CurrentLineTool = -1;
    ClipCursor(nullptr);
    PageGuiTest::TearDown();
    DeleteChartToolTip();
    SetViewChartData(nullptr);
    SetFormulaColourTable(nullptr);
    SetTextLineDialog(nullptr);
    ReleaseFormulaScratch();
  }

  // A chart of the main instrument with these pane formulas, the information panel hidden.
  TTechForm *OpenChart(const std::vector<const char *> &panes = {"K", "VOL", "MACD"}, int period = 8) {
    OpenPage(1);
    TTechForm *chart = chart_test::OpenChartView(page_, driver_, kMain, period, panes);
    EXPECT_NE(chart, nullptr);
    return chart;
  }

  // The drawing-tool box with `tool` pressed (-1: none pressed).
  void PressTool(int tool) {
    if (toolBox == nullptr) toolBox = NewForm<TLineToolBox>(nullptr);
    if (tool == -1) {
      toolBox->ReleaseButton();
      CurrentLineTool = -1;
      return;
    }
    toolBox->Button(tool)->SetDown(true);
    CurrentLineTool = tool;
  }

  static ChartValueArea Area(TTechForm *chart) { return ChartValueAreaOf(chart->chart); }
  // The x of the centre of visible slot k.
  static int SlotX(TTechForm *chart, int k) {
    const ChartValueArea va = Area(chart);
    return va.X(va.first + k);
  }
  // The middle of pane i's plot rows.
  static int PaneMiddle(TTechForm *chart, int i) {
    const RECT &p = chart->chart.PaneRects[i];
    return (p.top + kPaneLegendHeight + p.bottom) / 2;
  }
  COLORREF Window(TTechForm *chart, int x, int y) {
    return static_cast<COLORREF>(driver_.PixelAt(chart, POINT{x, y})) & 0xFFFFFF;
  }
  void Click(TTechForm *chart, int x, int y) {
    driver_.MouseDown(chart, POINT{x, y});
    driver_.MouseUp(chart, POINT{x, y});
  }
  void Drag(TTechForm *chart, POINT from, const std::vector<POINT> &through) {
    driver_.MouseDown(chart, from);
    for (const POINT &p : through) driver_.MouseMove(chart, p);
    driver_.MouseUp(chart, through.empty() ? from : through.back());
  }

  const STKPTR kMain = chart_test::Stk(3, 1);
  const STKPTR kOther = chart_test::Stk(3, 2);
  chart_test::FakeChartData data;
  TLineToolBox *toolBox = nullptr;
};

}  // namespace mouse_test
