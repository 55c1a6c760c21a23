// The road through a believable market: the board's default tabs are the exchanges whose
// contracts one trades; a limit buy below the ask rests at the broker until a pushed deal
// brings the ask down to it, then fills at that better ask with the broker's pushed trade;
// a stop-loss on the new position fires on a real fall and its close fills at the bid the
// broker sees.
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TOrderTradeLists.h"

namespace {

class RoadTradingMarket : public RoadTradingViews {
 protected:
  // The broker's order of the reference.
  sim::BrokerOrder BrokerOrderOf(const std::string &ref) {
    sim::BrokerAccount now = broker->Account();
    const sim::BrokerOrder *o = now.FindOrder(ref);
    return o ? *o : sim::BrokerOrder{};
  }
  bool ListHas(TXPListView *list, const std::vector<std::string> &parts) {
    for (int i = 0; list && i < list->Items()->Count(); ++i) {
      TListItem *item = list->Items()->Item(i);
      std::string row = item->Caption();
      for (int k = 0; k < item->SubItems()->Count(); ++k) row += "|" + item->SubItems()->Strings(k);
      bool all = true;
      for (const std::string &p : parts) all = all && row.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
};

TEST_F(RoadTradingMarket, AnOrderRestsUntilTheMarketCrossesItAndAStopFiresOnARealFall) {
  const std::string code = FreshContract("SHFE");
  ASSERT_FALSE(code.empty());
  const sim::BrokerContract *contract = Contract(code);
  const double tick = contract->tick, price = contract->price;

  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);

  // The board opens on the default tabs: the exchanges of the trading market first; the
  // first of them lists the exchange's contracts.
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  std::vector<std::string> tabs;
  for (int i = 0; i < board->Tabs->Tabs()->Count(); ++i) tabs.push_back(board->Tabs->Tabs()->Strings(i));
  ASSERT_GE(tabs.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(tabs.begin(), tabs.begin() + 3),
            (std::vector<std::string>{"上海期货", "大连商品", "郑州商品"}));
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0) << "the 上海期货 tab does not list " << code;
  ASSERT_TRUE(Deal(code, price));
  Run(1000);
  EXPECT_TRUE(DrawnStartingWith(board, PriceText(code, price)));
  Shot(board, "board_default_tabs");
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  Run(1000);

  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  driver.Pump();

  // A limit buy of 2 three ticks below the last price, the ask one tick above it: the broker
  // takes it and it rests.
  const double limit = price - 3 * tick;
  broker->ClearRequestLog();
  BuyToOpen(panel, code, PriceText(code, limit), "2");
  ASSERT_TRUE(Until([&] {
    const sim::BrokerAccount now = broker->Account();
    return now.orders.size() > account.orders.size() && now.orders.back().letter == 'a';
  }));
  const std::string ref = broker->Account().orders.back().ref;
  ASSERT_EQ(broker->RequestsOf("6021").size(), 1u);
  EXPECT_NE(broker->RequestsOf("6021")[0].find(PriceText(code, limit)), std::string::npos);
  Run(1000);
  EXPECT_LT(Position(code, '2'), 0);
  ASSERT_TRUE(Navigate(panel, "当日委托"));
  Run(1000);
  EXPECT_TRUE(ListHas(panel->XPListView1, {code, "买入", "开仓", PriceText(code, limit)}));
  EXPECT_FALSE(ListHas(panel->XPListView1, {code, "全部成交"}));
  Shot(panel->Panel7, "market_order_resting");

  // A deal that is still above it leaves it; the market falls through it: it fills at the
  // lower ask, pushed by the broker.
  ASSERT_TRUE(Deal(code, price - tick));
  Run(1000);
  EXPECT_EQ(BrokerOrderOf(ref).letter, 'a');
  const double fill = price - 5 * tick;  // the ask of a deal six ticks down
  ASSERT_TRUE(Deal(code, price - 6 * tick));
  ASSERT_TRUE(Until([&] { return Position(code, '2') >= 0; }));
  Run(1000);
  EXPECT_EQ(PositionList().GetItems()[Position(code, '2')].volume, 2);
  EXPECT_EQ(BrokerOrderOf(ref).letter, 'c');
  EXPECT_EQ(broker->RequestsOf("6021").size(), 1u);  // nothing sent again
  ASSERT_TRUE(Navigate(panel, "当日成交"));
  Run(1000);
  EXPECT_TRUE(ListHas(panel->XPListView2, {code, "买入", "开仓", PriceText(code, fill)}));
  Shot(panel->Panel7, "market_order_filled");
  // The order list as its "刷新" shows it: the order all traded.
  ASSERT_TRUE(Navigate(panel, "当日委托"));
  Run(1000);
  driver.Click(panel->Lists()->XPButton4);
  EXPECT_TRUE(Until([&] { return ListHas(panel->XPListView1, {code, "买入", "开仓", PriceText(code, limit), "全部成交"}); }));
  Run(1000);
  Shot(panel->Panel7, "market_order_filled_orders");

  // A stop-loss three ticks below the fill through the positions page's dialog; the market
  // falls below it twice (StopTrigger 2): the close goes out once and fills at the bid.
  const double stop = fill - 3 * tick;
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, code, stop, 2));
  broker->ClearRequestLog();
  const size_t tradesBefore = broker->Account().trades.size();
  ASSERT_TRUE(Deal(code, stop - tick));
  Run(1000);
  EXPECT_TRUE(broker->RequestsOf("6021").empty());
  ASSERT_TRUE(Deal(code, stop - 2 * tick));
  ASSERT_TRUE(Until([&] { return Position(code, '2') < 0; }));
  Run(1000);
  EXPECT_EQ(broker->RequestsOf("6021").size(), 1u);
  const sim::BrokerAccount after = broker->Account();
  ASSERT_EQ(after.trades.size(), tradesBefore + 1);
  const sim::BrokerTrade &close = after.trades.back();
  EXPECT_EQ(close.contract, code);
  EXPECT_EQ(close.direction, '1');
  EXPECT_EQ(close.volume, 2);
  EXPECT_DOUBLE_EQ(close.price, stop - 3 * tick);  // the bid of the second deal
  ASSERT_TRUE(Navigate(panel, "当日成交"));
  Run(1000);
  EXPECT_TRUE(ListHas(panel->XPListView2, {code, "卖出", PriceText(code, stop - 3 * tick)}));
  Shot(panel->Panel7, "market_stop_closed");
}

// Trading rebuilds the push subscription as an addition: after the position query of the
// login and after a fill that makes a position row, the frame sends only what is new (or
// nothing), never the whole list again; the position's contract is subscribed.
TEST_F(RoadTradingMarket, TradingResubscribesIncrementally) {
  const std::string code = FreshContract("SHFE");
  ASSERT_FALSE(code.empty());
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  ASSERT_TRUE(Deal(code, Contract(code)->price));
  Run(1000);
  const size_t before = peer.Subscriptions().size();
  ASSERT_GT(before, 0u);

  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  driver.Pump();
  BuyToOpen(panel, code, "当前价", "1");
  ASSERT_TRUE(Until([&] { return Position(code, '2') >= 0; }));
  Run(2000);

  const int index = quotes->Index(code);
  ASSERT_GE(index, 0);
  bool subscribed = false;
  for (const auto &s : peer.Subscribed())
    subscribed = subscribed || (s.market == sim::kBrokerContractMarket && s.index == index);
  EXPECT_TRUE(subscribed) << code;
  const auto subscriptions = peer.Subscriptions();
  for (size_t i = before; i < subscriptions.size(); ++i)
    EXPECT_LT(subscriptions[i].newCount, subscriptions[i].count) << "subscription " << i << " sent whole";
}

}  // namespace
