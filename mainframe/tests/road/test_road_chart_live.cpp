// The technical chart of a trading-market contract as it lives through a trading session,
// against the quote peer: while the world's clock moves on minute by minute and deals are
// pushed, the chart's last bar, its legends and the info box follow every deal, in the
// day chart and in a minute chart alike.
#include <cmath>
#include <cstdlib>
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "sim/quote/QuoteRecords.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartLive : public RoadTradingViews {
 protected:
  static TTechForm *Tech(IView *view) { return dynamic_cast<TTechForm *>(ViewControl(view)); }

  // The terminal's clock one minute on (the clock record the peer pushes), then a minute of
  // the test clock. The peer's own clock stays, so that what it serves keeps the day's
  // volume the pushed deals add to.
  void NextMinute() {
    serverTime_ = sim::quote::AddMinutes(serverTime_, 1);
    peer.PushClock(static_cast<uint16_t>(PackTimeHour(serverTime_) * 60 + PackTimeMinute(serverTime_)));
    Run(60000);
  }
  // The world's clock set to `utc` before anything is asked of the peer.
  void SetWorldTime(PACKTIME utc) {
    serverTime_ = utc;
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) { d.SetServerTime(serverTime_, false); });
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
  ASSERT_FALSE(code.empty());
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->attributes.period, 8) << "日线";
  FollowFiveMinutes(chart, code, true, "tech_chart_day_after_five_minutes");
  // Opened again, the chart still follows.
  ASSERT_TRUE(ChooseFromMenuBar("图表", "变换周期(&C)/60分钟"));
  Run(2000);
  ASSERT_TRUE(ChooseFromMenuBar("图表", "变换周期(&C)/日线"));
  Run(2000);
  ASSERT_EQ(chart->attributes.period, 8);
  const double last = Contract(code)->price - 5 * Contract(code)->tick;
  NextMinute();
  ASSERT_TRUE(Deal(code, last));
  Run(2000);
  EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
}

// A 15-minute chart opened seven minutes into its bar: that bar follows the deals too.
TEST_F(RoadChartLive, RoadTheMinuteChartsLastBarFollowsEveryDeal) {
  SetWorldTime(PackTime(2024, 5, 7, 2, 7));  // 10:07 at +8
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(ChooseFromMenuBar("图表", "变换周期(&C)/15分钟"));
  Run(2000);
  ASSERT_EQ(chart->attributes.period, 5) << "15分钟";
  FollowFiveMinutes(chart, code, false, "tech_chart_15min_after_five_minutes");
}

}  // namespace
