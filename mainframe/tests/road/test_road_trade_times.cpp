// The times of the deals on one clock with the frame's, against the peers of one world: the
// tick list and the trend's time axis show a deal at the time the status bar shows (the
// world's markets keep their clocks three hours ahead of Beijing time and their trading-time
// table shifts them back), also in Beijing time chosen from 时区设定; and, with the world's
// quotes following the clock as in the demo, the rows the tick list appends for pushed
// deals, its 内盘, 外盘 and 均价 are those the server gives for the same deals once the
// data is fetched again (数据刷新).
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "datacore/TRealDataClnt.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "techchart/TDrawView.h"

namespace {

class RoadTradeTimes : public RoadTradingViews {
 protected:
  static TDrawView *Chart(IView *view) { return dynamic_cast<TDrawView *>(ViewControl(view)); }

  // The time the status bar's clock shows.
  std::string StatusBarClock() {
    for (const auto &t : driver.DrawnTexts(frame->Panel6))
      if (IsTime(t.text)) return t.text;
    return "(no clock)";
  }
  static bool IsTime(const std::string &text) {
    return text.size() == 5 && isdigit(static_cast<unsigned char>(text[0])) && text[2] == ':';
  }
  // The rows of the tick list as drawn, top to bottom, each its texts left to right (the
  // rows of deals only: those that begin with a time).
  std::vector<std::vector<std::string>> TickRows(TDrawView *chart) {
    std::map<int, std::map<int, std::string>> byRow;
    for (const auto &t : driver.DrawnTexts(chart->StringGrid1)) byRow[t.rect.top][t.rect.left] = t.text;
    std::vector<std::vector<std::string>> rows;
    for (const auto &row : byRow) {
      std::vector<std::string> texts;
      for (const auto &cell : row.second) texts.push_back(cell.second);
      if (!texts.empty() && IsTime(texts.front())) rows.push_back(texts);
    }
    return rows;
  }
  // The newest row of the tick list (its last), or an empty row.
  std::vector<std::string> NewestRow(TDrawView *chart) {
    const auto rows = TickRows(chart);
    return rows.empty() ? std::vector<std::string>{} : rows.back();
  }
  // The server's clock record of the world's time, as the server sends one at a connect.
  void PushServerClock() {
    const int minute = sim::quote::MinuteOfDay(kServerTime);
    peer.PushClock(static_cast<uint16_t>(minute));
    // The record comes over the push link: the program clock is on it once it was taken.
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return TRealDataClnt::LastClockTick() != 0 &&
             static_cast<int>(PackTimeHour(ProgramClock) * 60 + PackTimeMinute(ProgramClock)) == minute;
    })) << "the clock record was not taken";
    Run(1000);
  }
  static std::string Joined(const std::vector<std::vector<std::string>> &rows) {
    std::string out;
    for (const auto &row : rows) {
      for (const auto &text : row) out += text + " ";
      out += "\n";
    }
    return out;
  }
};

TEST_F(RoadTradeTimes, RoadADealStandsInTheTickListAtTheStatusBarsTime) {
  // A contract of an exchange with a night session: its day begins at 21:00.
  const std::string code = FreshContract("SHFE");
  ASSERT_FALSE(code.empty());
  IView *view = OpenChart(code, false);
  ASSERT_NE(view, nullptr);
  TDrawView *trend = Chart(view);
  ASSERT_NE(trend, nullptr);
  ASSERT_TRUE(trend->Panel1->Visible());
  ASSERT_NO_FATAL_FAILURE(PushServerClock());
  double price = Contract(code)->price + 5 * Contract(code)->tick;
  ASSERT_TRUE(Deal(code, price));
  Run(1000);
  const std::string clock = StatusBarClock();
  EXPECT_EQ(clock, "10:00");  // the world's time: 10:00 in Beijing
  std::vector<std::string> row = NewestRow(trend);
  ASSERT_GE(row.size(), 2u) << Joined(TickRows(trend));
  EXPECT_EQ(row[1], PriceText(code, price));
  EXPECT_EQ(row[0], clock) << "the deal's time in the tick list";
  // The trend's time axis runs from the night session's start to the day's close, in the
  // same clock.
  EXPECT_TRUE(driver.FindText(trend, "21:00").has_value()) << "the day begins at 21:00";
  EXPECT_FALSE(driver.FindText(trend, "18:00").has_value()) << "the market's own clock is not shown";
  Shot(frame, "trade_times_tick_list_and_clock");

  // Beijing time chosen from the menu shows the deals at the same times; Tokyo time one
  // hour later; the status bar keeps Beijing time.
  struct Zone {
    const char *caption;
    const char *time;
  };
  int step = 5;
  for (const Zone &z : {Zone{"北京时间", "10:00"}, Zone{"东京时间", "11:00"}, Zone{"交易所时间", "10:00"}}) {
    SCOPED_TRACE(z.caption);
    ASSERT_TRUE(ChooseFromMenuBar("工具", std::string("时区设定(&Z)/") + z.caption));
    Run(1000);
    price = Contract(code)->price + ++step * Contract(code)->tick;
    ASSERT_TRUE(Deal(code, price));
    Run(1000);
    row = NewestRow(trend);
    ASSERT_GE(row.size(), 2u) << Joined(TickRows(trend));
    EXPECT_EQ(row[1], PriceText(code, price));
    EXPECT_EQ(row[0], z.time);
    EXPECT_EQ(StatusBarClock(), "10:00");
  }
}

// The demo's world: the quote peer's ticker pushes each deal as it happens and its clock
// with every new minute; the terminal's clock runs with it. After each push the tick list's
// newest row is the server's newest tick, and the panel's 内盘, 外盘 and 均价 are the
// server's totals of the day; fetched again, the server's rows are the rows shown.
TEST_F(RoadTradeTimes, RoadLiveTickRowsAreTheServersRowsForTheSameDeals) {
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.quotesFollowClock = true; });
  const std::string code = FreshContract("SHFE");
  ASSERT_FALSE(code.empty());
  IView *view = OpenTrend(code, false);  // on its ticks: its list holds the day's deals
  ASSERT_NE(view, nullptr);
  TDrawView *trend = Chart(view);
  ASSERT_NE(trend, nullptr);
  ASSERT_TRUE(trend->Panel1->Visible());
  const int index = quotes->Index(code);
  TMarketData *market = TDataIO::Market(sim::kBrokerContractMarket);
  ASSERT_NE(market, nullptr);
  const double divisor = sim::ContractDivisor(Contract(code)->tick);
  // The day's deals so far, as the server lists them.
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return !TickRows(trend).empty();
  }));

  // Three minutes of the world in steps of five seconds, the ticker's turns with them.
  const int start = trend->StringGrid1->RowCount();
  for (int s = 5; s <= 180; s += 5) {
    SCOPED_TRACE(s);
    Run(5000);
    peer.TickAt(sim::quote::AddMinutes(kServerTime, s / 60), s % 60);
    sim::quote::WirePushQuote q{};
    std::vector<sim::quote::WireTick> ticks;
    sim::quote::WireTrdHead head{};
    std::vector<sim::quote::WireMinute> minutes;
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      d.Quote(sim::kBrokerContractMarket, index, &q);
      ticks = d.Ticks(sim::kBrokerContractMarket, index);
      d.TradeDetails(sim::kBrokerContractMarket, index, &head, &minutes);
    });
    ASSERT_TRUE(Until([&] { return market->quotes[index].volume == q.volume && market->quotes[index].last == q.last; }));
    driver.Pump();
    ASSERT_GE(ticks.size(), 2u);
    ASSERT_FALSE(minutes.empty());
    // The server's newest tick: its time in Beijing time (the world's clock is three hours
    // ahead), its price and its own volume.
    const sim::quote::WireTick &t = ticks.back();
    char time[8], lots[16], inner[16], outer[16];
    std::snprintf(time, sizeof time, "%02d:%02d", (sim::quote::PackHour(t.time) + 24 - 3) % 24,
                  sim::quote::PackMinute(t.time));
    std::snprintf(lots, sizeof lots, "%.0f", t.volume - ticks[ticks.size() - 2].volume);
    const std::vector<std::string> row = NewestRow(trend);
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row[0], time);
    EXPECT_EQ(row[1], PriceText(code, t.price / divisor));
    EXPECT_EQ(row[2], lots);
    std::snprintf(inner, sizeof inner, "%.0f", head.sellVolume);
    std::snprintf(outer, sizeof outer, "%.0f", head.buyVolume);
    EXPECT_EQ(PanelValue(trend, "内盘"), inner);
    EXPECT_EQ(PanelValue(trend, "外盘"), outer);
    EXPECT_EQ(PanelValue(trend, "均价"), PriceText(code, minutes.back().money / minutes.back().volume / divisor));
  }
  EXPECT_EQ(trend->StringGrid1->RowCount() - start, 6) << "two deals a minute, each a row";
  const std::vector<std::vector<std::string>> live = TickRows(trend);
  const std::string inner = PanelValue(trend, "内盘"), outer = PanelValue(trend, "外盘");
  const std::string average = PanelValue(trend, "均价");
  Shot(frame, "trade_times_live_ticks");

  // The server's rows for the same deals.
  ASSERT_TRUE(ChooseFromMenuBar("系统", "数据刷新(&R)"));
  Run(3000);
  Until([&] { return TickRows(trend) == live; });
  EXPECT_EQ(Joined(TickRows(trend)), Joined(live)) << "before the refresh:\n" << Joined(live);
  EXPECT_EQ(PanelValue(trend, "内盘"), inner);
  EXPECT_EQ(PanelValue(trend, "外盘"), outer);
  EXPECT_EQ(PanelValue(trend, "均价"), average);
}

}  // namespace
