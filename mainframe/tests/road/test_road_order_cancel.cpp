// A partly filled order cancelled from the day's order list as a trader does it: the list follows
// the broker's returns as they arrive, so the row reads cancelled without a refresh.
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TOrderTradeLists.h"

namespace {

class RoadOrderCancel : public RoadTradingViews {
 protected:
  // The row of the order list that shows the contract and the price, or -1.
  static int RowOf(TXPListView *list, const std::string &code, const std::string &price) {
    for (int i = 0; i < list->Items()->Count(); ++i) {
      TListItem *item = list->Items()->Item(i);
      std::string row = item->Caption();
      for (int k = 0; k < item->SubItems()->Count(); ++k) row += "|" + item->SubItems()->Strings(k);
      if (row.find("|" + code + "|") != std::string::npos && row.find("|" + price + "|") != std::string::npos) return i;
    }
    return -1;
  }
  static std::string Status(TXPListView *list, int row) {
    if (row < 0 || row >= list->Items()->Count()) return "(no row)";
    TListItem *item = list->Items()->Item(row);
    return item->SubItems()->Count() > 6 ? item->SubItems()->Strings(6) : std::string();
  }
};

TEST_F(RoadOrderCancel, RoadACancelledLiveOrderReadsCancelledAtOnce) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  ASSERT_TRUE(Deal(code, Contract(code)->price));
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  driver.Pump();

  // A buy of two lots of which the broker fills one: one lot offered at the limit, so the
  // rest stays live.
  const double limit = Contract(code)->price - 20 * Contract(code)->tick;
  broker->SetBook(code, sim::BrokerBook{limit, limit - Contract(code)->tick, limit, 100, 1});
  const std::string typed = PriceText(code, limit);
  char price[32];  // as the list shows it
  std::snprintf(price, sizeof price, "%.2f", limit);
  BuyToOpen(panel, code, typed, "2");
  ASSERT_TRUE(Navigate(panel, "当日委托"));
  TXPListView *list = panel->XPListView1;
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    const int row = RowOf(list, code, price);
    return row >= 0 && Status(list, row).find("部分成交") != std::string::npos;
  })) << Status(list, RowOf(list, code, price));

  // 撤单 with the row selected: the row reads cancelled as the broker's return arrives.
  platform::MessageBoxScript::Clear();
  list->Items()->Item(RowOf(list, code, price))->SetSelected(true);
  driver.Click(panel->Lists()->XPButton1);
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    const int row = RowOf(list, code, price);
    return row >= 0 && Status(list, row).find("已撤单") != std::string::npos;
  })) << Status(list, RowOf(list, code, price));
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  Shot(panel->Panel7, "trading_order_cancelled");
}

}  // namespace
