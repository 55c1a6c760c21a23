// Condition orders end to end: the real frame on the quote peer, the real engine, plug-in
// and broker peer. A crossing deal fires exactly one order, the history gains it and the
// store loses it, and its opening fill gets the order's stops; a restart reloads orders and
// presets byte for byte; while the broker link is broken nothing fires or is removed.
#include <cstring>

#include "forms/FormsDriver.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"
#include "trading/tests/ConditionTestSupport.h"
#include "trading/tests/TradingFrameSupport.h"

namespace {

class ConditionEndToEndTest : public TradingFrameTest {
 protected:
  // A contract without a position outside the close-today exchange, its tick and price.
  void Pick() {
    for (const auto &c : account.contracts) {
      bool held = false;
      for (const auto &p : account.positions) held |= p.contract == c.code;
      if (!held && c.exchange != "SHFE") {
        contract = c.code;
        tick = c.tick;
        base = c.price;
        return;
      }
    }
  }
  // A buy-open order triggered at or above trigger, with stops to attach.
  ConditionOrder_Save_14 BuyAbove(double trigger) const {
    ConditionOrder_Save_14 o = BuyAtOrAbove(contract, trigger);
    o.stopLoss = base - 10 * tick;
    o.takeProfit = base + 30 * tick;
    o.trailing = 2 * tick;
    GetLocalTime(&o.placed);
    return o;
  }
  void Place(const ConditionOrder_Save_14 &o) {
    ConditionOrder e{};
    SetSavedOrder(e, o);
    const CContractInfo *info = FindTradableContract(contract.c_str());
    ASSERT_NE(info, nullptr);
    e.stk = info->stk;
    ASSERT_GE(engine->Arrays().conditionOrders.Add(e), 0);
    engine->Conditions().Changed();
    ASSERT_EQ(engine->Conditions().Save(), 1);
  }
  std::string File(const char *name) const { return FileBytes(InvestorFolder() + name); }

  std::string contract;
  double tick = 1, base = 0;
};

TEST_F(ConditionEndToEndTest, ACrossingDealFiresOnceAndTheFillGetsTheOrdersStops) {
  ASSERT_TRUE(StartTrading());
  Pick();
  ASSERT_FALSE(contract.empty());
  Place(BuyAbove(base + 5 * tick));
  EXPECT_EQ(File("DEALLIST.SET").size(), 6u + 104);
  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base));
  EXPECT_EQ(OrderRequests(), 0u);
  ASSERT_TRUE(Deal(contract, base + 5 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  EXPECT_EQ(engine->Arrays().conditionOrders.GetSize(), 0);
  EXPECT_EQ(File("DEALLIST.SET"), "NRDL14");
  EXPECT_EQ(File("Dealed.dat").size(), 6u + 88);
  ASSERT_TRUE(Deal(contract, base + 6 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  // The opening fill carries the order's stop-loss, trailing distance and take-profit.
  ASSERT_TRUE(Until([&] { return Position(contract, '2') >= 0; }));
  platform::PumpUntilIdle();
  const InvestorPosition_Lite &p = PositionList().GetItems()[Position(contract, '2')];
  ASSERT_NE(p.stopList, nullptr);
  ASSERT_NE(p.stopList->first, nullptr);
  EXPECT_DOUBLE_EQ(p.stopList->first->stopLoss, base - 10 * tick);
  EXPECT_NEAR(p.stopList->first->trailing, 2 * tick, 1e-9);
  EXPECT_DOUBLE_EQ(p.stopList->first->takeProfit, base + 30 * tick);
  EXPECT_NE(LogText('2').find("条件单 " + contract + "(最新价) >= "), std::string::npos);
}

TEST_F(ConditionEndToEndTest, ARestartReloadsOrdersAndPresetsByteForByte) {
  ASSERT_TRUE(StartTrading());
  Pick();
  ASSERT_FALSE(contract.empty());
  Place(BuyAbove(base + 5 * tick));
  ConditionOrder_Save_14 second = BuyAbove(base - 5 * tick);
  second.comparison = 1;
  second.validDay = static_cast<int32_t>(std::stoul(account.tradingDate));  // "当日"
  Place(second);
  for (int i = 0; i < 2; ++i) {
    ConditionPresetRecord r{};
    const ConditionOrder_Save_14 o = BuyAbove(base + i);
    std::memcpy(r.order, &o, sizeof r.order);
    r.validity = i;
    std::snprintf(r.name, sizeof r.name, "预设%i", i + 1);
    ConditionOrderPreset preset;
    std::memcpy(preset.bytes, &r, sizeof r);
    engine->Arrays().presets.Add(preset);
  }
  ASSERT_EQ(engine->Conditions().SavePresets(), 1);
  const std::string orders = File("DEALLIST.SET"), presets = File("pcorder.dat");
  ASSERT_EQ(orders.size(), 6u + 2 * 104);
  ASSERT_EQ(presets.size(), 6u + 2 * 120);

  ASSERT_TRUE(Restart());
  ASSERT_EQ(engine->Arrays().conditionOrders.GetSize(), 2);
  ASSERT_EQ(engine->Arrays().presets.GetSize(), 2);
  EXPECT_EQ(std::memcmp(engine->Arrays().conditionOrders.GetItems()[1].saved, orders.data() + 6 + 104, 104), 0);
  EXPECT_EQ(std::memcmp(engine->Arrays().presets.GetItems(), presets.data() + 6, 240), 0);
  EXPECT_EQ(File("DEALLIST.SET"), orders);
  EXPECT_EQ(File("pcorder.dat"), presets);
}

TEST_F(ConditionEndToEndTest, NothingFiresWhileTheBrokerLinkIsBroken) {
  ASSERT_TRUE(StartTrading());
  Pick();
  ASSERT_FALSE(contract.empty());
  Place(BuyAbove(base + 5 * tick));
  const std::string stored = File("DEALLIST.SET");
  broker.SetReconnects(false);
  broker.DropConnections();
  ASSERT_TRUE(Until([&] { return panel->connection < 0; }));
  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base + 6 * tick));
  ASSERT_TRUE(Deal(contract, base + 7 * tick));
  EXPECT_EQ(OrderRequests(), 0u);
  EXPECT_EQ(engine->Arrays().conditionOrders.GetSize(), 1);
  EXPECT_EQ(File("DEALLIST.SET"), stored);
  EXPECT_TRUE(File("Dealed.dat").empty());
  broker.SetReconnects(true);
  ASSERT_TRUE(Until([&] { return panel->connection > 0 && panel->refreshMark == 0; }));
  ASSERT_TRUE(Deal(contract, base + 8 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  EXPECT_EQ(engine->Arrays().conditionOrders.GetSize(), 0);
}

// The condition-order page on its list tab follows a quote that fires an order: the row of
// the fired order leaves at once, the other stays; on the fired tab the quote leaves the
// history shown as it was.
TEST_F(ConditionEndToEndTest, TheShownListFollowsAnOrderFiredByAQuote) {
  ASSERT_TRUE(StartTrading());
  Pick();
  ASSERT_FALSE(contract.empty());
  TForm *form = NewForm<TForm>(Application);
  form->SetBounds(0, 0, 620, 230);
  auto page = std::make_unique<TConditionOrderPage>(form, form, *engine);
  form->Show();
  forms::FormsDriver driver;
  driver.Pump();
  Place(BuyAbove(base + 5 * tick));
  Place(BuyAbove(base + 50 * tick));
  page->XPTabControl4->SetTabIndex(1);
  page->XPTabControl4Change(nullptr);
  ASSERT_EQ(page->XPListView4->Items()->Count(), 2);
  ASSERT_TRUE(Deal(contract, base + 5 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  ASSERT_EQ(engine->Arrays().conditionOrders.GetSize(), 1);
  ASSERT_EQ(page->XPListView4->Items()->Count(), 1);
  char trigger[32];
  std::snprintf(trigger, sizeof trigger, ">= %.*f", InstrumentDecimals(FindTradableContract(contract.c_str())->stk),
                base + 50 * tick);
  EXPECT_NE(page->XPListView4->Items()->Item(0)->SubItems()->Strings(1).find(trigger), std::string::npos);
  // The fired tab shows the history; a firing quote does not turn it into the waiting list.
  page->XPTabControl4->SetTabIndex(2);
  page->XPTabControl4Change(nullptr);
  ASSERT_EQ(page->XPListView4->Items()->Count(), 1);
  const std::string shown = page->XPListView4->Items()->Item(0)->Caption();
  EXPECT_FALSE(shown.empty());
  ASSERT_TRUE(Deal(contract, base + 50 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(engine->Arrays().conditionOrders.GetSize(), 0);
  ASSERT_EQ(page->XPListView4->Items()->Count(), 1);
  EXPECT_EQ(page->XPListView4->Items()->Item(0)->Caption(), shown);
  page.reset();
  delete form;
  platform::PumpUntilIdle();
}

}  // namespace
