// The technical chart of a trading-market contract as it lives through a trading session,
// against the quote peer: while the world's clock moves on minute by minute and deals are
// pushed, the chart's last bar, its legends and the info box follow every deal, in the
// day chart and in a minute chart alike; a new 1-minute chart's last bar holds the minute in
// progress; the info box of a keyboard cross-hair shows no bar once the pointer has left the
// chart, with the value axis on either side.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "sim/quote/QuoteRecords.h"
#include "techchart/ChartPaint.h"
#include "techchart/TQuoteOptionDlg.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartLive : public RoadTradingViews {
 protected:
  static TTechForm *Tech(IView *view) { return dynamic_cast<TTechForm *>(ViewControl(view)); }
  // The contract's technical chart as "K线图" opens it: the day chart (null when it is not).
  TTechForm *OpenDayChart(const std::string &code) {
    TTechForm *chart = code.empty() ? nullptr : Tech(OpenChart(code, true));
    return chart && chart->attributes.period == 8 ? chart : nullptr;
  }

  // "图表" → "变换周期" → `period` (e.g. "15分钟"), once the chart shows that period's history.
  void ChoosePeriod(TTechForm *chart, const std::string &period) {
    ASSERT_TRUE(ChooseFromMenuBar("图表", "变换周期(&C)/" + period));
    Run(2000);
    ASSERT_TRUE(ShowsHistory(chart)) << period;
  }

  // The terminal's clock one minute on (the clock record the peer pushes), then a minute of
  // the test clock. The peer's own clock stays, so that what it serves keeps the day's
  // volume the pushed deals add to.
  void NextMinute() {
    serverTime_ = sim::quote::AddMinutes(serverTime_, 1);
    peer.PushClock(static_cast<uint16_t>(PackTimeHour(serverTime_) * 60 + PackTimeMinute(serverTime_)));
    Run(60000);
  }
  // The world's clock set to `utc` before anything is asked of the peer, and the test clock
  // the terminal takes its time from moved on to it (it never goes back): the terminal
  // starts at the world's minute, as a terminal and its server share one clock.
  void SetWorldTime(PACKTIME utc) {
    serverTime_ = utc;
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) { d.SetServerTime(serverTime_, false); });
    SYSTEMTIME now;
    GetSystemTime(&now);
    int64_t from = 0, to = 0;
    ASSERT_TRUE(platform::UnixMillisFromSystemTime(now, &from));
    ASSERT_TRUE(platform::UnixMillisFromSystemTime(
        platform::MakeSystemTime(PackTimeYear(utc), PackTimeMonth(utc), PackTimeDay(utc), PackTimeHour(utc), PackTimeMinute(utc)),
        &to));
    if (to > from) platform::AdvanceTestClock(static_cast<uint64_t>(to - from));
  }

  // 属性 from the chart's context menu: "坐标置于右侧" checked or not, "确定".
  void AxisSide(TTechForm *chart, bool right) {
    driver.AnswerNextModal([this, right] {
      auto *dialog = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->XPCheckBox9->SetChecked(right);
      driver.Click(dialog->XPButton1);
    });
    driver.AnswerPopupMenu("属性(&O)");
    driver.RightClick(chart, POINT{chart->ClientWidth() / 3, chart->ClientHeight() / 3});
    driver.Pump();
  }
  // The value the info box shows under its caption.
  std::string InfoBoxValue(TTechForm *chart, const std::string &caption) {
    const auto texts = driver.DrawnTexts(chart->Panel2);
    const platform::DrawnText *c = platform::FindDrawnText(texts, caption);
    if (!c) return "(no " + caption + ")";
    const platform::DrawnText *value = nullptr;
    for (const auto &t : texts) {
      if (t.rect.top < c->rect.bottom) continue;
      if (!value || t.rect.top < value->rect.top) value = &t;  // the nearest below
    }
    return value ? value->text : "(none)";
  }
  // The number a legend shows after "<name>:", NAN when the legend shows none.
  double LegendValue(TTechForm *chart, const std::string &name) {
    for (const auto &t : driver.DrawnTexts(chart)) {
      if (t.text.compare(0, name.size() + 1, name + ":") == 0) return std::atof(t.text.c_str() + name.size() + 1);
    }
    return NAN;
  }
  // The day's volume of the contract in lots, as the quote says.
  double DayLots(const std::string &code) {
    const STKREAL &q = TDataIO::Market(sim::kBrokerContractMarket)->quotes[quotes->Index(code)];
    const STKNAME *name = TDataIO::GetNameEntry(STKPTR(sim::kBrokerContractMarket, 0, quotes->Index(code)).Packed());
    return q.volume / (name && name->volumeUnit ? name->volumeUnit : 1);
  }

  // Five minutes of deals, two a minute at rising prices, the cross-hair on the last bar:
  // after every minute the info box's close shows the last deal, its volume and the VOLUME
  // legend grow by the deals' lots (and show the day's volume on a day bar), and the first
  // average moves by a fifth of the price's move.
  void FollowFiveMinutes(TTechForm *chart, const std::string &code, bool dayBar, const std::string &shot) {
    const double tick = Contract(code)->tick;
    const double base = Contract(code)->price;
    // The cross-hair on the last bar from the keyboard.
    chart->SetFocus();
    driver.PressKey(VK_LEFT);
    ASSERT_TRUE(chart->Panel2->Visible());
    double average = NAN, price = 0, volume = NAN, dayLots = DayLots(code);
    for (int minute = 1; minute <= 5; ++minute) {
      SCOPED_TRACE("minute " + std::to_string(minute));
      NextMinute();
      const double last = base + (3 * minute + 1) * tick;
      ASSERT_TRUE(Deal(code, last - tick));
      ASSERT_TRUE(Deal(code, last));
      Run(2000);
      EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
      const double shown = LegendValue(chart, "VOLUME");
      char lots[32];
      std::snprintf(lots, sizeof lots, "%.0f", shown);
      EXPECT_EQ(InfoBoxValue(chart, "成 交 量"), lots);
      if (dayBar) EXPECT_DOUBLE_EQ(shown, DayLots(code));
      if (!std::isnan(volume)) EXPECT_DOUBLE_EQ(shown - volume, DayLots(code) - dayLots) << "VOLUME";
      volume = shown;
      dayLots = DayLots(code);
      const double now = LegendValue(chart, "MA1");
      ASSERT_FALSE(std::isnan(now)) << "no MA1 in the legend";
      if (!std::isnan(average)) EXPECT_NEAR(now - average, (last - price) / 5, tick / 100) << "MA1";
      average = now;
      price = last;
    }
    Shot(chart, shot);
  }

  PACKTIME serverTime_ = kServerTime;
};

TEST_F(RoadChartLive, RoadTheDayChartsLastBarAndLegendFollowEveryDeal) {
  const std::string code = FreshContract();
  TTechForm *chart = OpenDayChart(code);
  ASSERT_NE(chart, nullptr);
  FollowFiveMinutes(chart, code, true, "tech_chart_day_after_five_minutes");
  // Opened again, the chart still follows.
  ASSERT_NO_FATAL_FAILURE(ChoosePeriod(chart, "60分钟"));
  ASSERT_NO_FATAL_FAILURE(ChoosePeriod(chart, "日线"));
  ASSERT_EQ(chart->attributes.period, 8);
  const double last = Contract(code)->price - 5 * Contract(code)->tick;
  NextMinute();
  ASSERT_TRUE(Deal(code, last));
  Run(2000);
  EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
}

// A 15-minute chart opened seven minutes into its bar: that bar follows the deals too.
TEST_F(RoadChartLive, RoadTheMinuteChartsLastBarFollowsEveryDeal) {
  ASSERT_NO_FATAL_FAILURE(SetWorldTime(PackTime(2024, 5, 7, 2, 7)));  // 10:07 at +8
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChoosePeriod(chart, "15分钟"));
  ASSERT_EQ(chart->attributes.period, 5) << "15分钟";
  FollowFiveMinutes(chart, code, false, "tech_chart_15min_after_five_minutes");
}

// A 1-minute chart opened forty seconds into a minute: its last bar holds the deals of that
// minute so far (as the server's minute detail says), and the next deal adds its lots.
TEST_F(RoadChartLive, RoadANewOneMinuteChartShowsTheMinuteInProgress) {
  ASSERT_NO_FATAL_FAILURE(SetWorldTime(PackTime(2024, 5, 7, 2, 7)));  // 10:07 at +8
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetServerSecond(40); });
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  // The server's figures: the day's volume before this minute and up to now.
  double before = 0, now = 0;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    sim::quote::WireTrdHead head{};
    std::vector<sim::quote::WireMinute> minutes;
    ASSERT_TRUE(d.TradeDetails(sim::kBrokerContractMarket, quotes->Index(code), &head, &minutes));
    ASSERT_GE(minutes.size(), 2u);
    now = minutes.back().volume;
    before = minutes[minutes.size() - 2].volume;
  });
  ASSERT_GT(now, before) << "no deal yet in the minute in progress";
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChoosePeriod(chart, "1分钟"));
  ASSERT_EQ(chart->attributes.period, 1) << "1分钟";
  Run(2000);
  const STKNAME *name = TDataIO::GetNameEntry(STKPTR(sim::kBrokerContractMarket, 0, quotes->Index(code)).Packed());
  const double unit = name && name->volumeUnit ? name->volumeUnit : 1;
  const TTechChart &c = chart->chart;
  ASSERT_GT(c.TimeAxisCount, 0u);
  // The last bar is the minute in progress, stamped with its end.
  const int clockMinute = TDataIO::Market(sim::kBrokerContractMarket)->minuteOfDay;
  EXPECT_EQ(PackTimeHour(c.TimeAxis[c.TimeAxisCount - 1]) * 60 + PackTimeMinute(c.TimeAxis[c.TimeAxisCount - 1]),
            clockMinute + 1);
  EXPECT_DOUBLE_EQ(LegendValue(chart, "VOLUME"), (now - before) / unit);
  Shot(chart, "tech_chart_1min_minute_in_progress");
  // The next deal adds its lots to the bar.
  const double shown = LegendValue(chart, "VOLUME"), dayLots = DayLots(code);
  ASSERT_TRUE(Deal(code, Contract(code)->price + Contract(code)->tick));
  Run(2000);
  EXPECT_DOUBLE_EQ(LegendValue(chart, "VOLUME") - shown, DayLots(code) - dayLots);
}

// The cross-hair switched on from the keyboard shows the info box over the value axis
// (on the left as shipped, on the right when the properties say so). With the pointer off
// the chart the cross-hair keeps its bar: while the deals go on the box, still standing
// until Esc, and the legends show that bar with its new deals; back over the chart the box
// shows the bar under the pointer.
TEST_F(RoadChartLive, RoadTheInfoBoxKeepsItsBarWhenThePointerLeavesTheChart) {
  const std::string code = FreshContract();
  TTechForm *chart = OpenDayChart(code);
  ASSERT_NE(chart, nullptr);
  const double tick = Contract(code)->tick;
  double last = Contract(code)->price;
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "axis on the right" : "axis on the left");
    AxisSide(chart, right);
    ASSERT_EQ((chart->attributes.property & 0x40) != 0, right);
    chart->SetFocus();
    driver.PressKey(VK_LEFT);
    ASSERT_TRUE(chart->Panel2->Visible());
    // The box stands in the axis column.
    EXPECT_EQ(chart->Panel2->Left() < chart->ClientWidth() / 2, !right);
    EXPECT_TRUE(platform::FindDrawnText(driver.DrawnTexts(chart->Panel2), "20240507") != nullptr);
    if (right) Shot(chart, "tech_chart_crosshair_box_axis_right");
    // The pointer goes off the chart; deals come.
    driver.MouseMove(frame->StatusBar, POINT{5, 5});
    last += 3 * tick;
    ASSERT_TRUE(Deal(code, last - tick));
    ASSERT_TRUE(Deal(code, last));
    Run(2000);
    ASSERT_TRUE(chart->Panel2->Visible());
    EXPECT_TRUE(platform::FindDrawnText(driver.DrawnTexts(chart->Panel2), "20240507") != nullptr);
    EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
    EXPECT_NE(InfoBoxValue(chart, "成 交 量"), "------");
    EXPECT_DOUBLE_EQ(LegendValue(chart, "VOLUME"), DayLots(code)) << "the legends show the cursor's (the last) bar";
    if (right) Shot(chart, "tech_chart_crosshair_box_pointer_off");
    // Back over the last bar: its values again.
    const ChartValueArea va = ChartValueAreaOf(chart->chart);
    const RECT &pane = chart->chart.PaneRects[0];
    driver.MouseMove(chart, POINT{va.X(static_cast<int64_t>(chart->chart.TimeAxisCount) - 1), (pane.top + pane.bottom) / 2});
    EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
    chart->SetFocus();
    driver.PressKey("Esc");
    EXPECT_FALSE(chart->Panel2->Visible());
  }
}

}  // namespace
