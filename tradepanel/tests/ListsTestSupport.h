// The order and trade lists after a real login against the broker peer: today's orders of
// the peer's account, the first of them a buy-open filled in two trades (2 @ 100, 1 @ 103).
#pragma once

#include <cstdint>
#include <string>

#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/tests/PanelTestSupport.h"

namespace paneltest {

// The peer's order 1001 a buy-open filled in two trades (2 @ 100 and 1 @ 103), the only
// trades of the day.
inline void FilledOpeningOrder(sim::BrokerAccount &a) {
  sim::BrokerOrder &o = a.orders[0];
  o.volume = o.traded = 3;
  o.remaining = 0;
  o.price = 100;
  o.direction = '0';
  o.openClose = '0';
  std::vector<sim::BrokerTrade> kept;
  for (const sim::BrokerTrade &t : a.trades) {
    if (t.date != a.tradingDate) kept.push_back(t);
  }
  sim::BrokerTrade t1 = sim::TradeOfOrder(o, "700001", 2, 100, 1, a.tradingDate);
  t1.time = "09:00:10";
  sim::BrokerTrade t2 = sim::TradeOfOrder(o, "700002", 1, 103, 1, a.tradingDate);
  t2.time = "09:05:00";
  kept.push_back(t1);
  kept.push_back(t2);
  a.trades = kept;
}

// The lists after a real login: today's orders and trades of the peer's account.
class ListsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    peer_.Edit(FilledOpeningOrder);
    form_->ToolButton17->SetDown(true);
    panel_->FollowTradeButton();
    ASSERT_TRUE(LogInToTrading());
    ASSERT_TRUE(PumpUntil([&] {
      return engine_->Arrays().orders.GetSize() == 4 && panel_->XPListView1->Items()->Count() > 0 &&
             panel_->XPListView2->Items()->Count() == 2;
    }));
  }

  std::string Cell(TXPListView *list, int row, int column) {
    TListItem *item = list->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  int Data(TXPListView *list, int row) {
    return static_cast<int>(reinterpret_cast<intptr_t>(list->Items()->Item(row)->Data()));
  }
  TOrderTradeLists &Lists() { return *panel_->Lists(); }
};

}  // namespace paneltest
