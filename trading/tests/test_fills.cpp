// Positions kept by fills and the stops attached to opened units: averages, the parts a
// close takes, new records, automatic and condition-order stops, shared lists.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/FillPositions.h"
#include "trading/StopLists.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"

namespace {

class FillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-fills"));
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog"}) mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    ASSERT_EQ(BindTradePlugin(nullptr, "GateFull.dll"), 1);  // "S..." exchanges close today apart
    auto *block = new CContractInfo[2]{};
    std::strcpy(block[0].contract, "cu2601");
    std::strcpy(block[0].exchange, "SHFE");
    block[0].multiplier = 5;
    block[0].priceTick = 10;
    block[0].stk = STKPTR(3, 0, 1);
    std::strcpy(block[1].contract, "m2605");
    std::strcpy(block[1].exchange, "DCE");
    block[1].multiplier = 10;
    block[1].priceTick = 0.5;
    block[1].buyStopLoss = 5;
    block[1].buyTakeProfit = 10;
    block[1].sellTakeProfit = 4;
    block[1].stk = STKPTR(3, 0, 2);
    TradableContracts().Take(block, 2);
    context_.investorFolder = "..\\user\\8001\\";
    context_.tradingDay = 20261215;
    SetTradeLogPlace(context_.investorFolder, "20261215");
  }
  void TearDown() override {
    FreeStopLists(positions_);
    TradableContracts().Free();
    TradeGate.Clear();
    SetTradeLogPlace("", "");
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  int Position(const char *contract, char direction, int part, int volume, double price) {
    InvestorPosition_Lite p{};
    std::strcpy(p.contract, contract);
    p.direction = direction;
    p.hedge = '1';
    p.part = static_cast<uint8_t>(part);
    p.volume = volume;
    p.openAverage = p.holdAverage = p.oldOpenPrice = p.oldHoldPrice = price;
    p.market = 255;
    p.index = 0xFFFF;
    return positions_.Add(p);
  }
  int Fill(const char *contract, char direction, char openClose, int volume, double price, const char *ref = "1") {
    Trade_Lite t{};
    std::strcpy(t.contract, contract);
    std::strcpy(t.orderRef, ref);
    t.direction = direction;
    t.openClose = openClose;
    t.hedge = '1';
    t.volume = volume;
    t.price = price;
    trades_.Add(t);
    return AttachStopsOnTrade(positions_, trades_, t, context_);
  }
  const InvestorPosition_Lite &At(int i) { return positions_.GetItems()[i]; }
  std::string Log(char c) const {
    return ReadAll(scratch_.root + "/user/8001/tradelog/20261215tradere" + std::string(1, c) + ".txt");
  }

  ScratchFolder scratch_;
  FillContext context_;
  EArray<InvestorPosition_Lite> positions_{16};
  EArray<Trade_Lite> trades_{256};
};

TEST_F(FillTest, AddingAveragesAndCloseTodayTakesOnlyTodaysPart) {
  Position("m2605", '2', 0, 2, 100);
  EXPECT_EQ(Fill("m2605", '0', '0', 1, 103), 0);
  EXPECT_EQ(At(0).volume, 3);
  EXPECT_DOUBLE_EQ(At(0).openAverage, 101);
  EXPECT_DOUBLE_EQ(At(0).holdAverage, 101);

  Position("cu2601", '2', 1, 2, 70000);
  EXPECT_EQ(Fill("cu2601", '1', '3', 1, 70100), kFillNothing);  // close today: not the older part
  EXPECT_EQ(At(1).volume, 2);
  EXPECT_EQ(Fill("cu2601", '1', '1', 1, 70100), 1);
  EXPECT_EQ(At(1).volume, 1);
  EXPECT_EQ(At(1).requery, 1);
}

TEST_F(FillTest, NewRecordOnACloseTodayExchangeIsTodaysPart) {
  EXPECT_EQ(Fill("cu2601", '0', '0', 2, 70000), kFillListRebuilt);
  ASSERT_EQ(positions_.GetSize(), 1);
  EXPECT_EQ(At(0).part, 2);
  EXPECT_EQ(At(0).direction, '2');
  EXPECT_EQ(At(0).market, 3);
  EXPECT_EQ(At(0).index, 1);
  EXPECT_NE(Log('1').find("收到成交回报，未启用自动止损止盈。cu2601（买，投）2手，成价: 70000.00。"), std::string::npos);
  EXPECT_EQ(Fill("zz999", '0', '0', 1, 1), kFillNothing);  // not tradable
  EXPECT_EQ(Fill("cu2601", '0', '1', 1, 1), kFillNothing);  // a close no record takes
}

TEST_F(FillTest, AutomaticStopsFromTicksAndScriptValues) {
  EXPECT_EQ(Fill("m2605", '0', '0', 2, 200), kFillListRebuilt);
  ASSERT_EQ(CountStopEntries(At(0)), 1);
  const StopEntry &e = *At(0).stopList->first;
  EXPECT_DOUBLE_EQ(e.stopLoss, 197.5);
  EXPECT_DOUBLE_EQ(e.takeProfit, 205);
  EXPECT_EQ(e.trailing, 0);
  EXPECT_EQ(e.quantity, 2);
  EXPECT_NE(Log('c').find("收到成交回报，自动设置止损止盈。m2605（买，投）2手，止损: 197.50、浮动止损: 0.00、止盈: 205.00，永久有效。"),
            std::string::npos);
  EXPECT_EQ(ReadAll(scratch_.root + "/user/8001/stoporder/m260521.sto").size(), 8u + kStopRecordSize);

  // "0,0,0" falls back to the ticks; real values are taken as they are.
  std::ofstream(scratch_.root + "/user/8001/scriptorder.ini") << "[Order]\r\n21=0,0,0\r\n22=190,1.5,230\r\n";
  platform::FlushProfileCache();
  Fill("m2605", '0', '0', 1, 210, "21");
  Fill("m2605", '0', '0', 1, 220, "22");
  ASSERT_EQ(CountStopEntries(At(0)), 3);
  EXPECT_EQ(At(0).volume, 4);
  bool script = false, fallback = false;
  for (const StopEntry *s = At(0).stopList->first; s; s = s->next) {
    script |= s->stopLoss == 190 && s->trailing == 1.5 && s->takeProfit == 230 && s->reference == 220;
    fallback |= s->stopLoss == 207.5 && s->takeProfit == 215;
  }
  EXPECT_TRUE(script);
  EXPECT_TRUE(fallback);
  EXPECT_NE(Log('1').find("根据条件单参数设置止损止盈。"), std::string::npos);

  // A take-profit distance alone for a sell opening.
  Fill("m2605", '1', '0', 1, 200);
  ASSERT_EQ(positions_.GetSize(), 2);
  const int shortIndex = At(0).direction == '3' ? 0 : 1;
  ASSERT_EQ(CountStopEntries(At(shortIndex)), 1);
  EXPECT_DOUBLE_EQ(At(shortIndex).stopList->first->takeProfit, 198);
  EXPECT_EQ(At(shortIndex).stopList->first->stopLoss, 0);
}

TEST_F(FillTest, ClosingTheLastUnitsOfASharedListKeepsItForTheOtherRecord) {
  Position("cu2601", '2', 1, 2, 70000);
  Position("cu2601", '2', 2, 1, 70500);
  ASSERT_EQ(AddStopOrder(positions_, 0, 3, 69000, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(At(0).stopList, At(1).stopList);
  EXPECT_EQ(Fill("cu2601", '1', '3', 1, 70600), kFillListRebuilt);
  ASSERT_EQ(positions_.GetSize(), 1);
  EXPECT_EQ(At(0).part, 1);
  ASSERT_EQ(CountStopEntries(At(0)), 1);
  EXPECT_EQ(At(0).stopList->first->quantity, 2);  // trimmed to the remaining volume
  EXPECT_EQ(At(0).stopList->refCount, 1);
}


// A close that leaves units: today's part takes the first-in-first-out average of today's
// remaining openings; a whole position mixes them with its older units and asks the broker
// when older units remain; and day-valid automatic stops.
TEST_F(FillTest, ReducingEachPartAndDayValidAutomaticStops) {
  // Whole position (an exchange without close-today orders): 3 older units at 100.
  Position("m2605", '2', 0, 3, 100);
  ASSERT_EQ(Fill("m2605", '0', '0', 1, 110), 0);  // 4 units
  ASSERT_EQ(Fill("m2605", '1', '1', 2, 120), 0);  // 2 left: 1 older at 100, today's 1 at 110
  EXPECT_EQ(At(0).volume, 2);
  EXPECT_DOUBLE_EQ(At(0).openAverage, 105);
  EXPECT_DOUBLE_EQ(At(0).holdAverage, 105);
  EXPECT_EQ(At(0).requery, 1);
  ASSERT_EQ(Fill("m2605", '1', '1', 1, 120), 0);  // today's unit alone is left
  EXPECT_DOUBLE_EQ(At(0).openAverage, 110);

  // Today's part on a close-today exchange: the first opening is closed first.
  FreeStopLists(positions_);
  positions_.RemoveAt(0, positions_.GetSize());
  ASSERT_EQ(Fill("cu2601", '0', '0', 2, 70000), kFillListRebuilt);
  ASSERT_EQ(Fill("cu2601", '0', '0', 1, 70300), 0);
  EXPECT_DOUBLE_EQ(At(0).openAverage, 70100);
  ASSERT_EQ(Fill("cu2601", '1', '3', 2, 70500), 0);
  EXPECT_EQ(At(0).volume, 1);
  EXPECT_DOUBLE_EQ(At(0).openAverage, 70300);
  EXPECT_DOUBLE_EQ(At(0).holdAverage, 70300);
  EXPECT_EQ(At(0).requery, 0);
  EXPECT_EQ(Fill("cu2601", '1', '3', 1, 70500), kFillListRebuilt);
  EXPECT_EQ(positions_.GetSize(), 0);

  // "当日有效": the automatic entry expires with the trading day.
  context_.stopExpiredDefault = 1;
  ASSERT_EQ(Fill("m2605", '0', '0', 1, 200), kFillListRebuilt);
  ASSERT_EQ(CountStopEntries(At(0)), 1);
  EXPECT_EQ(At(0).stopList->first->expiry, 20261215);
  EXPECT_NE(Log('c').find("止盈: 205.00，当日有效。"), std::string::npos);
}

}  // namespace
