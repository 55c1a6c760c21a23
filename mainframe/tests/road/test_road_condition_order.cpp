// A condition order whose trigger the last price already meets, placed from the trading
// panel's "条件单" page as a trader does it: "下条件单" asks first; Cancel keeps the form and
// places nothing, OK places it and the next deal sends it to the broker. A trigger not yet
// met is placed with no question and sends nothing. A history of fired orders that a
// crash cut in the middle of a record is appended to after the restart in whole records.
#include <cstdio>
#include <cstring>
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"

namespace {

constexpr const char *kAlreadyMet =
    "当前价格已满足触发条件，条件单可能立即触发下单。  \r\n如需修改条件价格，请点击“取消”。  ";

class RoadConditionOrder : public RoadTradingViews {
 protected:
  // Logs in to quotes and to trading and shows the condition-order page.
  TConditionOrderPage *StartOnThePage() {
    if (!StartShown()) return nullptr;
    TTradePanel *panel = Panel();
    if (!panel || !LogInToTrading(panel) || !Navigate(panel, "条件单")) return nullptr;
    return panel->ConditionPage();
  }
  // An order not met yet placed from the page ("下条件单", no question), then fired by
  // deals at its trigger: sent to the broker.
  void PlaceAndFire(TConditionOrderPage *page, const std::string &code, double trigger) {
    ASSERT_NO_FATAL_FAILURE(FillBuyAbove(page, code, PriceText(code, trigger)));
    platform::MessageBoxScript::Clear();
    const int before = Orders();
    const size_t sent = OrderRequests();
    driver.Click(page->XPButton28);
    driver.Pump();
    ASSERT_EQ(Orders(), before + 1);
    // Two deals at the trigger (the form's "连续2笔").
    ASSERT_TRUE(Deal(code, trigger));
    ASSERT_TRUE(Deal(code, trigger));
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return OrderRequests() == sent + 1;
    }));
    EXPECT_EQ(Orders(), before);
  }
  std::string FiredHistoryFile() { return platform::LexicalNativePath(Engine()->InvestorFolder() + "Dealed.dat"); }
  size_t OrderRequests() const { return broker->RequestsOf("6021").size(); }
  int Orders() const { return Engine()->Arrays().conditionOrders.GetSize(); }
  TTradingEngine *Engine() const { return frame ? dynamic_cast<TTradingEngine *>(frame->TradingEngine()) : nullptr; }
};

TEST_F(RoadConditionOrder, RoadATriggerAlreadyMetIsAskedBeforeItIsPlaced) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const double tick = Contract(code)->tick;
  const double price = Contract(code)->price;
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  ASSERT_TRUE(Deal(code, price));
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  ASSERT_TRUE(Navigate(panel, "条件单"));
  TConditionOrderPage *page = panel->ConditionPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->XPButton28->Visible());
  broker->ClearRequestLog();

  // Met (last price above the trigger), Cancel: nothing placed, nothing sent, the trigger
  // field focused for a new price.
  const std::string met = PriceText(code, price - 5 * tick);
  ASSERT_NO_FATAL_FAILURE(FillBuyAbove(page, code, met));
  ASSERT_EQ(page->XPComboBox6->Text(), code);
  ASSERT_EQ(page->XPPriceEdit1->Text(), met);
  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDCANCEL);
  driver.Click(page->XPButton28);
  driver.Pump();
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAlreadyMet);
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_EQ(boxes[0].type & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_EQ(Orders(), 0);
  EXPECT_EQ(page->XPPriceEdit1->Text(), met);
  EXPECT_EQ(driver.FocusedControl(), page->XPPriceEdit1);
  ASSERT_TRUE(Deal(code, price + tick));
  Run(1000);
  EXPECT_EQ(OrderRequests(), 0u);

  // Not met (trigger above the last price): no question, placed, nothing sent.
  const std::string above = PriceText(code, price + 30 * tick);
  ASSERT_NO_FATAL_FAILURE(FillBuyAbove(page, code, above));
  platform::MessageBoxScript::Clear();
  driver.Click(page->XPButton28);
  driver.Pump();
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  EXPECT_EQ(Orders(), 1);
  ASSERT_TRUE(Deal(code, price + 2 * tick));
  Run(1000);
  EXPECT_EQ(OrderRequests(), 0u);
  EXPECT_EQ(Orders(), 1);

  // Met, OK: placed, and the next deal sends it to the broker.
  ASSERT_NO_FATAL_FAILURE(FillBuyAbove(page, code, met));
  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDOK);
  driver.Click(page->XPButton28);
  driver.Pump();
  boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kAlreadyMet);
  EXPECT_EQ(Orders(), 2);
  Shot(panel->Panel7, "condition_order_already_met");
  ASSERT_TRUE(Deal(code, price + 3 * tick));
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    return OrderRequests() == 1u;
  }));
  EXPECT_EQ(Orders(), 1);
}

TEST_F(RoadConditionOrder, RoadAHistoryCutByACrashTakesTheNextFiredOrderInWholeRecords) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const double tick = Contract(code)->tick, price = Contract(code)->price;
  TConditionOrderPage *page = StartOnThePage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Deal(code, price));
  ASSERT_NO_FATAL_FAILURE(PlaceAndFire(page, code, price + 5 * tick));
  std::string history = ReadText(FiredHistoryFile());
  ASSERT_EQ(history.size(), 6u + kFiredRecordSize);
  const std::string first = history;

  // The program dies in the middle of the next record's append: 40 of its 88 bytes are
  // on disk.
  {
    FILE *f = std::fopen(FiredHistoryFile().c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(first.data() + 6, 1, 40, f), 40u);
    std::fclose(f);
  }
  EndTrading();

  // After the restart the next fired order lands after the whole record: the history holds
  // the magic, the first record as it was and the new one, whose trigger reads back.
  platform::MessageBoxScript::Clear();
  page = StartOnThePage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Deal(code, price));
  const double second = price + 9 * tick;
  ASSERT_NO_FATAL_FAILURE(PlaceAndFire(page, code, second));
  history = ReadText(FiredHistoryFile());
  ASSERT_EQ(history.size(), 6u + 2 * kFiredRecordSize);
  EXPECT_EQ(history.substr(0, 6 + kFiredRecordSize), first);
  ConditionOrder_Save_14 newest{};
  std::memcpy(&newest, history.data() + 6 + kFiredRecordSize, 72);
  EXPECT_EQ(ConditionContract(newest), code);
  EXPECT_NEAR(newest.triggerPrice, second, 1e-9);
  EXPECT_EQ(newest.direction, '0');

  // "已触发的条件单" lists the new order first, readable.
  // The order's progress page: "确定" once its step is done leads back.
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return Engine()->Arrays().scripts.GetSize() == 0;
  }));
  if (Panel()->PageId() == 20) driver.Click(Panel()->XPButton19);
  driver.Pump();
  ASSERT_TRUE(Navigate(Panel(), "条件单"));
  ASSERT_TRUE(page->XPTabControl4->Visible());
  const RECT tab = page->XPTabControl4->TabRect(2);
  driver.Click(page->XPTabControl4, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  driver.Pump();
  ASSERT_EQ(page->XPListView4->Items()->Count(), 2);
  char condition[64];
  std::snprintf(condition, sizeof condition, "%s(最新价) >= %.2f", code.c_str(), second);
  EXPECT_EQ(page->XPListView4->Items()->Item(0)->SubItems()->Strings(1), condition);
  EXPECT_TRUE(DrawnStartingWith(page->XPListView4, condition)) << condition;
  Shot(Panel()->Panel7, "condition_orders_fired_after_a_crash");
}

}  // namespace
