// Switching a contract's chart between its kinds as a trader does, with "闪电图优先" off
// after the chart was first opened on its ticks: the technical chart came from the tick
// chart, so the page's history holds the trend chart in tick mode. Whatever asks for the
// minute trend then gets the minute trend (not today's tick chart): "分时图" from the
// chart's menu and from the board's, F5 back from the K-line chart, and Enter on a day bar,
// which shows that day.
#include <string>

#include "elib/PackTime.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"

namespace {

class RoadChartKinds : public RoadTradingViews {
 protected:
  TRendForm *Trend() { return dynamic_cast<TRendForm *>(ViewControl(FindView(VIEW_TREND))); }
  TTechForm *Technical() { return dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH))); }

  // A choice of a view's right-click menu, the click in the middle of the view.
  void FromMenu(TWinControl *view, const std::string &path) {
    ASSERT_NE(view, nullptr);
    driver.AnswerPopupMenu(path);
    driver.RightClick(view, POINT{view->Width() / 3, view->Height() / 2});
    Run(2000);
  }
  // The trend chart on its ticks, then "K线图": the technical chart with its history.
  TTechForm *TechnicalFromTicks() {
    TRendForm *trend = Trend();
    if (trend == nullptr) return nullptr;
    if (!trend->TickMode()) FromMenu(trend, "变换画面/闪电图");
    EXPECT_TRUE(Trend() != nullptr && Trend()->TickMode());
    TControl *kline = driver.FindByCaption("K线图", frame);
    if (kline == nullptr) return nullptr;
    driver.Click(kline);
    Run(3000);
    TTechForm *chart = Technical();
    EXPECT_TRUE(ShowsHistory(chart));
    return chart;
  }
  // The minute trend of today, not the tick chart.
  void ExpectTodaysMinuteTrend(const char *what) {
    SCOPED_TRACE(what);
    TRendForm *trend = Trend();
    ASSERT_NE(trend, nullptr);
    EXPECT_FALSE(trend->TickMode());
    EXPECT_EQ(trend->Mode(), 0);
    ASSERT_EQ(trend->MultiTrend.DayCount(), 1);
    EXPECT_FALSE(trend->MultiTrend.Day(0)->IsHistory());
  }
};

TEST_F(RoadChartKinds, RoadTheMinuteTrendAskedForOverATickChartInTheHistory) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  // A fresh user has 闪电图优先 on: Enter on the row opens the trend chart on its ticks.
  ASSERT_NE(OpenTrend(code, false), nullptr);
  ASSERT_NE(Trend(), nullptr);
  ASSERT_TRUE(Trend()->TickMode());
  ASSERT_TRUE(ChooseFromMenuBar("工具", "闪电图优先(&T)"));

  // "分时图" from the technical chart's menu.
  TTechForm *chart = TechnicalFromTicks();
  ASSERT_NE(chart, nullptr);
  FromMenu(chart, "变换画面/分时图");
  ExpectTodaysMinuteTrend("分时图 from the chart's menu");
  Shot(Trend(), "minute_trend_from_the_chart_menu");

  // F5 back from the K-line chart.
  chart = TechnicalFromTicks();
  ASSERT_NE(chart, nullptr);
  chart->SetFocus();
  driver.PressKey("F5");
  Run(2000);
  ExpectTodaysMinuteTrend("F5 from the K-line chart");

  // Enter on a day bar with the cross-hair on: that day's minute trend.
  chart = TechnicalFromTicks();
  ASSERT_NE(chart, nullptr);
  const TTechChart &c = chart->chart;
  ASSERT_GT(c.TimeAxisCount, 3u);
  const uint32_t bar = c.TimeAxisCount - 3;
  const PACKTIME day = PackTimeDate(c.TimeAxis[bar]);
  const ChartValueArea va = ChartValueAreaOf(c);
  const POINT at{va.X(bar), (c.PaneRects[0].top + c.PaneRects[0].bottom) / 2};
  driver.DoubleClick(chart, at);
  ASSERT_EQ(chart->CrossHairOn, 1);
  chart->SetFocus();
  driver.PressKey("Enter");
  Run(3000);
  TRendForm *trend = Trend();
  ASSERT_NE(trend, nullptr);
  EXPECT_FALSE(trend->TickMode());
  ASSERT_EQ(trend->MultiTrend.DayCount(), 1);
  EXPECT_EQ(PackTimeDate(trend->MultiTrend.Day(0)->Date()), day);
  EXPECT_TRUE(trend->MultiTrend.Day(0)->IsHistory());
  Shot(trend, "minute_trend_of_a_day_bar");

  // "分时图" from the board's menu, the trend chart on its ticks in the board's history.
  FromMenu(Trend(), "变换画面/闪电图");
  ASSERT_TRUE(Trend()->TickMode());
  FromMenu(Trend(), "变换画面/报价画面");
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0);
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  driver.AnswerPopupMenu("变换画面/分时图");
  driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  Run(2000);
  ExpectTodaysMinuteTrend("分时图 from the board's menu");
}

}  // namespace
