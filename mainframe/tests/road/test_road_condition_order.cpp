// A condition order whose trigger the last price already meets, placed from the trading
// panel's "条件单" page as a trader does it: "下条件单" asks first; Cancel keeps the form and
// places nothing, OK places it and the next deal sends it to the broker. A trigger not yet
// met is placed with no question and sends nothing.
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "trading/ConditionOrderPage.h"

namespace {

constexpr const char *kAlreadyMet =
    "当前价格已满足触发条件，条件单可能立即触发下单。  \r\n如需修改条件价格，请点击“取消”。  ";

class RoadConditionOrder : public RoadTradingViews {
 protected:
  // A buy-to-open order at or above `trigger`, at the market, typed into the page.
  void FillBuyAbove(TConditionOrderPage *page, const std::string &code, const std::string &trigger) {
    // The entry tab (a placed order shows the list).
    if (page->XPTabControl4->TabIndex() != 0) {
      const RECT tab = page->XPTabControl4->TabRect(0);
      driver.Click(page->XPTabControl4, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
      driver.Pump();
    }
    ASSERT_EQ(page->XPTabControl4->TabIndex(), 0);
    page->ResetForm();
    driver.Click(page->XPComboBox6);
    page->XPComboBox6->SetText("");
    driver.TypeText(code);
    page->XPComboBox3->SetItemIndex(0);  // 买入
    page->XPComboBox3Change(nullptr);
    page->ComboBox3->SetItemIndex(0);  // 开仓
    page->ComboBox3Change(nullptr);
    driver.Click(page->XPPriceEdit1);
    page->XPPriceEdit1->SetText("");
    driver.TypeText(trigger);
    driver.Pump();
  }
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

}  // namespace
