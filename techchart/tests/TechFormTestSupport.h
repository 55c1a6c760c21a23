// The technical chart as a page view in tests: a page of the page tests with the real
// chart registered, prepared series behind the chart data, a dark colour scheme and the
// standard formulas; and a spy on the messages the chart sends and posts to the frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frame/DropHandOff.h"
#include "pages/tests/PageGuiSupport.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/ChartViewSupport.h"

using namespace chart_test;

// Demo bars: a walk of two waves, each bar opening at the previous close.
inline std::vector<BarRecord> WalkBars(PACKTIME first, int n, DWORD base) {
  std::vector<BarRecord> out;
  PACKTIME t = first;
  double previous = base;
  for (int i = 0; i < n; ++i, PackedDateNextDay(t)) {
    const double close = base + 160 * std::sin(i / 9.0) + 55 * std::sin(i / 2.3) + 2.0 * i;
    BarRecord b{};
    b.time = t;
    b.open = static_cast<DWORD>(previous);
    b.close = static_cast<DWORD>(close);
    b.high = static_cast<DWORD>(std::max(previous, close) + 12 + (i * 7) % 19);
    b.low = static_cast<DWORD>(std::min(previous, close) - 10 - (i * 5) % 17);
    b.volume = static_cast<float>(800 + 500 * std::fabs(std::sin(i / 4.0)) + (i * 37) % 200);
    b.amount = b.volume * static_cast<float>(close);
    out.push_back(b);
    previous = close;
  }
  return out;
}

// A placed horizontal line on a pane, at the middle of its range, anchored `bar` entries
// after the first visible one.
inline TLine *HorizontalLineOn(TTechForm *chart, uint32_t pane, int bar) {
  TTechChart &c = chart->chart;
  TLine *line = CreateDrawingTool(24);
  line->context.pane = pane;
  line->anchors[0].time = c.TimeAxis[c.FirstVisibleBar() + bar];
  line->anchors[0].value = static_cast<float>((c.PaneRanges[pane].min + c.PaneRanges[pane].max) / 2);
  line->anchors[0].mark = 1;
  line->state = 1;
  return line;
}

class TechFormTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    AddChartInstruments(data, kMain, kOther);
    data.series[Key(kMain)] = WalkBars(PackTime(2024, 1, 1), 100, 5400);
    data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 1), 100, 7000, 30);
    SetViewChartData(&data);
    UseDarkChartScheme();  // PageGuiTest restores the table
    RegisterTechChartView();
  }
  void TearDown() override {
    SetDropHandOff(nullptr);
    PageGuiTest::TearDown();
    DeleteChartToolTip();
    SetViewChartData(nullptr);
    SetFormulaColourTable(nullptr);
    ReleaseFormulaScratch();
  }

  // A page whose one view is a technical chart of kMain, shown; `adjust` changes the
  // attributes first (period, options).
  TTechForm *OpenChart(BYTE period = 8, const std::function<void(VIEW_ATTR_12 &)> &adjust = nullptr) {
    OpenPage(1);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = kMain;
    a.period = period;
    if (adjust) adjust(a);
    TMultiViewChild *made = page_->ReplaceView(Child(0)->node, a, false);
    auto *chart = dynamic_cast<TTechForm *>(made);
    EXPECT_NE(chart, nullptr);
    if (chart == nullptr) return nullptr;
    driver_.Pump();
    return chart;
  }

  // A chart of four panes (K, VOL, MACD, KDJ) with one horizontal line on each sub-pane.
  TTechForm *OpenFourPaneChart() {
    SetDefUi({{"SubGraph", "VOL,MACD,KDJ"}});
    TTechForm *chart = OpenChart();
    if (chart == nullptr) return nullptr;
    EXPECT_EQ(chart->chart.attributes.paneCount, 4u);
    if (chart->chart.attributes.paneCount != 4) return nullptr;
    for (uint32_t pane = 1; pane < 4; ++pane) EXPECT_TRUE(chart->DrawnLines.Add(HorizontalLineOn(chart, pane, 3)));
    return chart;
  }

  const STKPTR kMain = chart_test::Stk(3, 1);
  const STKPTR kOther = chart_test::Stk(3, 2);
  FakeChartData data;
};


// Records the messages of the chart range (2100..2699) that reach the frame's window.
class FrameMessageSpy {
 public:
  explicit FrameMessageSpy(HWND frame) : frame_(frame) {
    current_ = this;
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
  ~FrameMessageSpy() {
    SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    current_ = nullptr;
  }
  FrameMessageSpy(const FrameMessageSpy &) = delete;
  FrameMessageSpy &operator=(const FrameMessageSpy &) = delete;

  int Count(UINT message) const { return static_cast<int>(std::count(seen.begin(), seen.end(), message)); }

  std::vector<UINT> seen;
  std::vector<LPARAM> lParams;  // of each message seen
  // Runs for each message of the range (the frame's own handling, where a test needs it).
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

 private:
  static LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (current_ != nullptr && m >= 2100 && m < 2700) {
      current_->seen.push_back(m);
      current_->lParams.push_back(lp);
      if (current_->onMessage) current_->onMessage(m, wp, lp);
    }
    return CallWindowProc(current_ != nullptr ? current_->previous_ : DefWindowProc, w, m, wp, lp);
  }
  static inline FrameMessageSpy *current_ = nullptr;
  HWND frame_;
  WNDPROC previous_ = nullptr;
};
