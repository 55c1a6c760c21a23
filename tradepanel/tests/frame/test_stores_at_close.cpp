// The trading stores at the frame's close, in the real frame on the quote peer with the
// real engine, panel and plug-in against the broker peer: a condition order, a stop and a
// pending order fire while the disk refuses every write, so their stores still hold them.
// The trader closes the program before the five-second retry: once the disk takes writes
// again the close writes each store without what fired; while it still refuses them, one
// box names the stores that could not be saved.
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "sim/BrokerContractMarket.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "trading/StopLists.h"
#include "trading/tests/ConditionTestSupport.h"
#include "trading/tests/ContractDealSupport.h"
#include "tradepanel/tests/frame/PanelFrameSupport.h"

namespace {

class StoresAtCloseTest : public paneltest::PanelQuotesFrameTest {
 protected:
  void TearDown() override {
    platform::ClearFileFault();
    PanelQuotesFrameTest::TearDown();
  }
  static std::string Bytes(const std::string &winPath) {
    return tgtest::ReadFileBytes(platform::LexicalNativePath(winPath));
  }
  double Price(const std::string &contract) const {
    for (const auto &c : account_.contracts)
      if (c.code == contract) return c.price;
    return 0;
  }

  // Logs in, stores a condition order, a stop and a pending order (each on its own
  // contract), then makes every write to the disk fail and lets the three fire: the
  // broker gets three orders, the three stores keep what they held. The stores' files.
  std::vector<std::string> FireWhileTheDiskRefusesWrites() {
    Start();
    Show();
    driver.Click(frame->ToolButton17);
    if (!LogIn()) return {};
    TTradingEngine *engine = Engine();
    const std::string folder = engine->InvestorFolder();
    Params().StopTrigger = 1;
    Params().StopTriggerMethodL = 0;
    // The stop: one unit of a held long position, ten ticks below the price.
    std::string held;
    int record = -1;
    for (int i = 0; i < PositionList().GetSize() && record < 0; ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (p.direction == '2' && p.volume - p.frozenVolume >= 1) {
        record = i;
        held.assign(p.contract, strnlen(p.contract, sizeof p.contract));
      }
    }
    EXPECT_GE(record, 0);
    if (record < 0) return {};
    const double heldPrice = Price(held), heldTick = quotes->Tick(held);
    EXPECT_TRUE(Deal(held, heldPrice));
    const unsigned day = static_cast<unsigned>(std::stoul(account_.tradingDate));
    EXPECT_EQ(AddStopOrder(PositionList(), record, 1, heldPrice - 10 * heldTick, 0, 0, 0, 0, 0, day), 1);
    EXPECT_EQ(SaveStopOrders(PositionList(), record, false, folder), 0);
    const std::string stopFile = StopFilePath(folder, PositionList().GetItems()[record]);
    // The condition order and the pending order: contracts without a position, of an
    // exchange other than the held one's and the close-today one.
    std::string watched, pendingContract, seat;
    for (const auto &x : account_.exchanges) {
      if (x.code == "SHFE" || !seat.empty()) continue;
      std::vector<std::string> free;
      for (const auto &c : account_.contracts) {
        bool isHeld = false;
        for (const auto &p : account_.positions) isHeld |= p.contract == c.code;
        if (c.exchange == x.code && !isHeld) free.push_back(c.code);
      }
      if (free.size() < 2) continue;
      watched = free[0];
      pendingContract = free[1];
      seat = x.firstSeat;
    }
    EXPECT_FALSE(seat.empty());
    if (seat.empty()) return {};
    const double watchedPrice = Price(watched), watchedTick = quotes->Tick(watched);
    ConditionOrder_Save_14 o = BuyAtOrAbove(watched, watchedPrice + 5 * watchedTick);
    GetLocalTime(&o.placed);
    ConditionOrder e{};
    SetSavedOrder(e, o);
    e.stk = FindTradableContract(watched.c_str())->stk;
    EXPECT_GE(engine->Arrays().conditionOrders.Add(e), 0);
    engine->Conditions().Changed();
    EXPECT_EQ(engine->Conditions().Save(), 1);
    const CContractInfo *info = FindTradableContract(pendingContract.c_str());
    const PendingStore store = engine->Pending();
    EXPECT_GE(engine->Arrays().orders.Add(MakePendingOrder(*info, NextPendingOrderNumber(store), '0', '0', '1',
                                                           Price(pendingContract) + 5 * quotes->Tick(pendingContract),
                                                           1)),
              0);
    SortOrders(engine->Arrays().orders);
    SavePendingOrders(engine->Arrays().orders, store);
    const std::vector<std::string> files = {store.File(), folder + "DEALLIST.SET", stopFile};
    for (const std::string &f : files) stored_.push_back(Bytes(f));
    EXPECT_EQ(stored_[0].size(), 6u + 200);
    EXPECT_EQ(stored_[1].size(), 6u + 104);
    EXPECT_EQ(stored_[2].size(), 8u + kStopRecordSize);

    // The disk refuses every write from now on; the three fire.
    const size_t sent = peer_.RequestsOf("6021").size();
    platform::MessageBoxScript::Clear();
    platform::InjectFileFault(1, platform::FileFault::Stop);
    EXPECT_TRUE(Deal(watched, watchedPrice + 5 * watchedTick));
    EXPECT_TRUE(Deal(held, heldPrice - 11 * heldTick));
    peer_.PushSeatNotice(seat, "开盘");
    EXPECT_TRUE(Until([&] {
      return peer_.RequestsOf("6021").size() == sent + 3 && engine->Arrays().scripts.GetSize() == 0 &&
             !HasPendingOrders(engine->Arrays().orders);
    }));
    platform::PumpUntilIdle();
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), stored_[i]) << files[i];
    return files;
  }
  // The boxes whose text says a trading store could not be saved.
  static std::vector<std::string> StoreBoxes() {
    std::vector<std::string> out;
    for (const auto &b : platform::MessageBoxScript::Records())
      if (b.text.find("写文件失败") != std::string::npos) out.push_back(b.caption + "|" + b.text);
    return out;
  }

  std::vector<std::string> stored_;
};

TEST_F(StoresAtCloseTest, TheCloseWritesTheStoresWhoseSavesFailedOnceTheDiskTakesThem) {
  const std::vector<std::string> files = FireWhileTheDiskRefusesWrites();
  ASSERT_EQ(files.size(), 3u);
  platform::ClearFileFault();
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page is not saved
  ASSERT_TRUE(Close());
  EXPECT_EQ(Bytes(files[0]), "NRPO01");
  EXPECT_EQ(Bytes(files[1]), "NRDL14");
  EXPECT_EQ(Bytes(files[2]).size(), 8u);
  EXPECT_TRUE(StoreBoxes().empty());
}

TEST_F(StoresAtCloseTest, AStoreThatStillCannotBeWrittenAtTheCloseIsNamedInOneBox) {
  const std::vector<std::string> files = FireWhileTheDiskRefusesWrites();
  ASSERT_EQ(files.size(), 3u);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  const std::string expected = "错误|写文件失败，预埋单无法保存。\r\n" + files[0] + "\r\n\r\n写文件失败，条件单无法保存。\r\n" +
                               files[1] + "\r\n\r\n写文件失败，止损止盈单无法保存。\r\n" + files[2] + "  ";
  EXPECT_EQ(StoreBoxes(), std::vector<std::string>{expected});
  platform::ClearFileFault();
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Bytes(files[i]), stored_[i]) << files[i];
}

}  // namespace
