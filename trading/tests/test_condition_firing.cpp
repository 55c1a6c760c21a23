// Condition orders fired by the quote check against the broker peer through the real
// plug-in: orders of one instrument in array order, the history and the store after
// firing, nothing while the broker connection is broken, an untradable order refused.
#include "trading/tests/EngineTestSupport.h"

#include "trading/ConditionOrders.h"
#include "trading/tests/ConditionTestSupport.h"
#include "trading/TradeParams.h"

namespace {

using namespace enginetest;

// Fixture that starts every test logged in with panel page 12 showing. Tests put orders straight
// into the engine's array with Add, feed one last price with Quote, then pump with QueueEnds until
// the resulting order scripts have run.
class ConditionFiringTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Login(), tradegate::kResultOk);
    ASSERT_TRUE(LoggedIn());
    ASSERT_EQ(panel_.page, 12);
    // Bid and ask stay at 100 and 101 whatever last price a test passes to Quote, so only the last
    // price decides which orders trigger.
    engine_->SetQuotePrices([](const CContractInfo &, double *bid, double *ask) {
      *bid = 100;
      *ask = 101;
    });
    contract_ = account_.contracts[0].code;
    info_ = FindTradableContract(contract_.c_str());
    ASSERT_NE(info_, nullptr);
  }
  // False when scripts are still queued once the limit of 10000 runs out; an empty queue passes,
  // even if nothing was ever queued.
  bool QueueEnds() { return PumpUntil([&] { return engine_->Arrays().scripts.GetSize() == 0; }, 10000); }
  // The contract must be in the tradable table, because the lookup result is dereferenced at once.
  // The array is edited directly, so Changed has to be called afterwards.
  void Add(const std::string &contract, double trigger, int quantity) {
    const ConditionOrder_Save_14 o = BuyAtOrAbove(contract, trigger, quantity);
    ConditionOrder e{};
    SetSavedOrder(e, o);
    e.stk = FindTradableContract(contract.c_str())->stk;
    engine_->Arrays().conditionOrders.Add(e);
    engine_->Conditions().Changed();
  }
  std::string Investor(const char *name) const { return root_ + "/user/" + account_.account + "/" + name; }
  void Quote(double last) {
    StopQuote q;
    q.last = last;
    engine_->CheckStops(info_->stk, q);
  }

  std::string contract_;
  const CContractInfo *info_ = nullptr;
};

// A last price of 100 meets the triggers 100 and 99 but not 200. The order for 3 also has trigger
// 100, yet it belongs to another instrument and must stay.
TEST_F(ConditionFiringTest, OrdersOfOneInstrumentFireInArrayOrder) {
  Add(contract_, 100, 1);
  Add(account_.contracts[1].code, 100, 3);  // another instrument
  Add(contract_, 99, 2);
  Add(contract_, 200, 4);  // not met
  // Drops what the login sent, so the count below covers this quote alone.
  peer_.ClearRequestLog();
  Quote(100);
  ASSERT_TRUE(QueueEnds());
  platform::PumpUntilIdle();
  ASSERT_EQ(peer_.RequestsOf("6021").size(), 2u);
  const auto orders = peer_.Account().orders;
  // The account may already hold orders, so only the last two are compared, in the order they were
  // sent.
  ASSERT_GE(orders.size(), 2u);
  EXPECT_EQ(orders[orders.size() - 2].volume, 1);
  EXPECT_EQ(orders.back().volume, 2);
  // The two others wait; the store and the history follow.
  ASSERT_EQ(engine_->Arrays().conditionOrders.GetSize(), 2);
  EXPECT_EQ(SavedOrder(engine_->Arrays().conditionOrders.GetItems()[0]).quantity, 3);
  EXPECT_EQ(SavedOrder(engine_->Arrays().conditionOrders.GetItems()[1]).quantity, 4);
  // A 6-byte header and 104 bytes per waiting order: 6 + 2 * 104 = 214.
  EXPECT_EQ(tgtest::ReadFileBytes(Investor("DEALLIST.SET")).size(), 6u + 2 * 104);
  const std::string fired = tgtest::ReadFileBytes(Investor("Dealed.dat"));
  ASSERT_EQ(fired.size(), 6u + 2 * 88);
  ConditionOrder_Save_14 first{}, second{};
  // Each 88-byte history record starts with the 72-byte order, so the second one begins at byte 6
  // + 88 = 94.
  std::memcpy(&first, fired.data() + 6, 72);
  std::memcpy(&second, fired.data() + 6 + 88, 72);
  EXPECT_EQ(first.quantity, 1);
  EXPECT_EQ(second.quantity, 2);
  const std::string log = tgtest::ReadFileBytes(Investor(("tradelog/" + account_.tradingDate + "tradere2.txt").c_str()));
  EXPECT_NE(log.find("条件单 " + contract_ + "(最新价) >= 100.00 已触发"), std::string::npos);
  EXPECT_NE(log.find("条件单 " + contract_ + "(最新价) >= 99.00 已触发"), std::string::npos);
}

TEST_F(ConditionFiringTest, NothingTriggersOrIsRemovedWhileTheConnectionIsBroken) {
  Add(contract_, 100, 1);
  peer_.ClearRequestLog();
  panel_.connection = -1;
  // 101 meets the trigger of 100, so only the connection state holds the order back. It has to
  // survive to fire on the same price later.
  Quote(101);
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 0u);
  EXPECT_EQ(engine_->Arrays().conditionOrders.GetSize(), 1);
  EXPECT_FALSE(tgtest::NativeExists(Investor("Dealed.dat")));
  panel_.connection = 3;
  Quote(101);
  ASSERT_TRUE(QueueEnds());
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(engine_->Arrays().conditionOrders.GetSize(), 0);
}

TEST_F(ConditionFiringTest, AnUntradableOrderIsRemovedWithItsMessage) {
  Add(contract_, 100, 1);
  // The contract's code spoiled in the record: no longer in the tradable table.
  ConditionOrder_Save_14 o = SavedOrder(engine_->Arrays().conditionOrders.GetItems()[0]);
  // Only the code in the saved part changes; the entry keeps its place at index 0.
  std::strcpy(o.contract, "zz9999");
  SetSavedOrder(engine_->Arrays().conditionOrders.GetItems()[0], o);
  platform::MessageBoxScript::Clear();
  EXPECT_EQ(engine_->Conditions().FireConditionOrder(0, nullptr), 0);
  // The first call has removed the only order, so index 0 no longer exists; this call returns -1
  // and adds no second box.
  EXPECT_EQ(engine_->Conditions().FireConditionOrder(0, nullptr), -1);
  EXPECT_EQ(engine_->Arrays().conditionOrders.GetSize(), 0);
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "合约 zz9999 不可交易。  ");
  EXPECT_EQ(boxes[0].caption, "提示");
  const std::string settings =
      tgtest::ReadFileBytes(Investor(("tradelog/" + account_.tradingDate + "tradere" + "s.txt").c_str()));
  EXPECT_NE(settings.find("条件单触发，但合约不可交易。"), std::string::npos);
  // With no orders left the store is rewritten as its 6-byte header alone.
  EXPECT_EQ(tgtest::ReadFileBytes(Investor("DEALLIST.SET")), "NRDL14");
}

}  // namespace
