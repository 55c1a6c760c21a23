// The broker account kept as a back office keeps it, seen through the trading panel: a lot
// bought on a position held before today (an exchange that closes today's positions apart:
// today's part gets a row of its own) and a lot sold on a position opened today (one whole
// position) take their margin and fee from the funds that "资金状况" shows; after
// "关闭交易" and a new login with no trade in between, the login page reports the first
// login's day and time as the last login, and every position row shows the averages it
// showed before.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "tradepanel/AccountQueries.h"

namespace {

class RoadBrokerAccount : public RoadTradingViews {
 protected:
  void SetUp() override {
    RoadTradingViews::SetUp();
    if (HasFatalFailure()) return;
    broker->SetClock([this] { return brokerSeconds; });
  }

  // The position list's rows: 合约|方向|属性|持仓|开仓均价|持仓均价.
  static std::vector<std::string> PositionRows(TTradePanel *panel) {
    std::vector<std::string> rows;
    TXPListView *list = panel->XPListView3;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      TListItem *item = list->Items()->Item(i);
      std::string row = item->Caption();
      for (int k : {0, 1, 2, 4, 5}) row += "|" + (k < item->SubItems()->Count() ? item->SubItems()->Strings(k) : "");
      rows.push_back(row);
    }
    return rows;
  }
  // The number that follows `label` in the text (NaN when the label is missing).
  static double NumberAfter(const std::string &text, const std::string &label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
  }
  // "资金状况" of the queries page: "查询", and the report it shows.
  std::string QueryFunds(TTradePanel *panel) {
    if (!Navigate(panel, "查询")) return std::string();
    TAccountQueries *queries = panel->Queries();
    if (panel->XPTabControl2->TabIndex() != 0) {
      ADD_FAILURE() << "the queries page opens on tab " << panel->XPTabControl2->TabIndex();
      return std::string();
    }
    driver.Click(queries->XPButton27);
    platform::PumpUntil([&] { return queries->XPMemo3->Text().find("总保证金") != std::string::npos; }, 20000);
    return queries->XPMemo3->Text();
  }
  int brokerSeconds = 9 * 3600 + 31 * 60 + 7;  // the broker's time of day
};

TEST_F(RoadBrokerAccount, RoadOpenedLotsTakeMarginAndFeeAndAReloginKeepsAveragesAndReportsTheLastLogin) {
  // A long position of the account held before today on SHFE (no trade of it today), and a
  // position opened today on another exchange, both speculation.
  std::string held, today;
  bool todaySells = false;
  for (const sim::BrokerPosition &p : account.positions) {
    bool traded = false;
    for (const sim::BrokerTrade &t : account.trades)
      traded |= t.contract == p.contract && t.date == account.tradingDate;
    if (p.hedge != '0') continue;
    if (held.empty() && p.exchange == "SHFE" && p.longVolume > 0 && p.shortVolume == 0 && !traded) held = p.contract;
    if (today.empty() && p.exchange != "SHFE" && traded && (p.longVolume > 0) != (p.shortVolume > 0)) {
      today = p.contract;
      todaySells = p.shortVolume > 0;
    }
  }
  ASSERT_FALSE(held.empty());
  ASSERT_FALSE(today.empty());

  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  const std::string firstReport = loginReport;
  EXPECT_NE(firstReport.find(" 上次登录时间: "), std::string::npos) << firstReport;
  const std::string fundsBefore = QueryFunds(panel);
  ASSERT_FALSE(fundsBefore.empty());

  // One lot of each at the price the market shows (buy at the ask, sell at the bid), filled.
  struct Lot {
    std::string code;
    bool buy;
    double price;
  };
  std::vector<Lot> lots;
  for (const auto &[code, buy] : {std::make_pair(held, true), std::make_pair(today, !todaySells)}) {
    const sim::BrokerContract *c = Contract(code);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Deal(code, c->price));
    lots.push_back({code, buy, buy ? c->price + c->tick : c->price - c->tick});
  }
  ASSERT_TRUE(Navigate(panel, "交易"));
  size_t trades = broker->Account().trades.size();
  for (const Lot &l : lots) {
    OpenLots(panel, l.code, "当前价", "1", l.buy);
    ASSERT_TRUE(Until([&] { return broker->Account().trades.size() == trades + 1; })) << l.code;
    ++trades;
    Run(1000);
  }
  ASSERT_TRUE(Navigate(panel, "持仓"));
  Run(1000);
  const std::vector<std::string> before = PositionRows(panel);
  Shot(panel->Panel7, "broker_account_positions_before_relogin");

  // The funds after the queries' pause: the margin of both lots held, the fees taken.
  Run(11000);
  const std::string fundsAfter = QueryFunds(panel);
  ASSERT_FALSE(fundsAfter.empty());
  Shot(panel->Panel7, "broker_account_funds_after_opening");
  double margin = 0, fee = 0;
  for (const Lot &l : lots) {
    const double value = l.price * Contract(l.code)->multiplier;
    margin += value * sim::kMarginRate;
    fee += value * 0.0002;
  }
  auto change = [&](const char *label) { return NumberAfter(fundsAfter, label) - NumberAfter(fundsBefore, label); };
  EXPECT_NEAR(change("总保证金:"), margin, 0.011) << fundsBefore << "\n" << fundsAfter;
  EXPECT_NEAR(change("手续费:"), fee, 0.011);
  EXPECT_NEAR(change("可用资金:"), -(margin + fee), 0.011);
  EXPECT_NEAR(change("动态权益:"), -fee, 0.011);

  // "关闭交易", then a login again an hour later, with no trade in between.
  const int firstLogin = brokerSeconds;
  brokerSeconds += 3600;
  ASSERT_TRUE(LogInToTradingAgain(panel));
  // The day as the report writes it, "2024-05-07".
  const std::string day = sim::BrokerPeer::Today();
  char last[64];
  std::snprintf(last, sizeof last, " 上次登录时间: %s-%s-%s %02d:%02d:%02d", day.substr(0, 4).c_str(),
                day.substr(4, 2).c_str(), day.substr(6, 2).c_str(), firstLogin / 3600, firstLogin / 60 % 60,
                firstLogin % 60);
  EXPECT_NE(loginReport.find(last), std::string::npos) << loginReport;
  EXPECT_NE(loginReport.find(" 上次登录地址: 127.0.0.1"), std::string::npos) << loginReport;
  ASSERT_TRUE(Navigate(panel, "持仓"));
  Run(1000);
  const std::vector<std::string> after = PositionRows(panel);
  Shot(panel->Panel7, "broker_account_positions_after_relogin");
  EXPECT_EQ(after, before);
  // The rows of the lots: the held position's part of today is the lot alone, at its price.
  char price[32];
  std::snprintf(price, sizeof price, "%.2f", lots[0].price);
  bool todaysPart = false;
  for (const std::string &row : after) todaysPart = todaysPart || row.rfind(held + "|买|今仓|1|" + price, 0) == 0;
  EXPECT_TRUE(todaysPart) << ::testing::PrintToString(after);
}

}  // namespace
