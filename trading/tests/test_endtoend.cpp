// End to end: the real frame with its real-time link on the quote peer, the real trading
// engine, the real plug-in and the broker peer. A pushed deal crossing a stop fires one
// close (and with two consecutive deals asked, only the second); an opening fill makes the
// position record and its automatic stop; a restart reloads the stop lists and pending
// orders byte for byte, past a left-over temporary file and a damaged file; while the
// broker connection is broken nothing fires or is removed, and an order filled during the
// break ends its step so that its dependent step runs.
#include <cstdio>
#include <fstream>

#include "trading/PendingOrders.h"
#include "trading/tests/TradingFrameSupport.h"

namespace {

class TradingEndToEndTest : public TradingFrameTest {
 protected:
  double LastPrice(const std::string &contract) const {
    for (const auto &c : account.contracts)
      if (c.code == contract) return c.price;
    return 0;
  }
  unsigned TradingDay() const { return static_cast<unsigned>(std::stoul(account.tradingDate)); }
  // One permanent entry on the record, written to its file.
  void AddStop(int record, int quantity, double stop, double trailing, double profit, double reference) {
    ASSERT_EQ(AddStopOrder(PositionList(), record, quantity, stop, trailing, profit, reference, 0, reference,
                           TradingDay()),
              1);
    ASSERT_EQ(SaveStopOrders(PositionList(), record, false, engine->InvestorFolder()), 0);
  }
  static std::string Price(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
  static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(TradingEndToEndTest, ACrossingDealFiresOneCloseAndARepeatNone) {
  ASSERT_TRUE(StartTrading());
  Params().StopTrigger = 1;
  Params().StopTriggerMethodL = 0;
  const std::string contract = LongContract(2);
  ASSERT_FALSE(contract.empty());
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  ASSERT_TRUE(Deal(contract, base));
  int record = Position(contract, '2');
  AddStop(record, 1, base - 10 * tick, 0, 0, base);
  EXPECT_EQ(FileBytes(StopFile(record)).size(), 8u + kStopRecordSize);

  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base - 11 * tick));
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(OrderRequests(), 1u);
  const sim::BrokerOrder sent = broker.Account().orders.back();
  EXPECT_EQ(sent.contract, contract);
  EXPECT_EQ(sent.direction, '1');
  EXPECT_NE(sent.openClose, '0');
  EXPECT_EQ(sent.volume, 1);
  // The same price again: the entry is gone, nothing more is sent.
  ASSERT_TRUE(Deal(contract, base - 11 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  record = Position(contract, '2');
  ASSERT_GE(record, 0);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 0);
  EXPECT_EQ(FileBytes(StopFile(record)).size(), 8u);
  const std::string fired = "已触发，数量: 1，止损价: " + Price(base - 10 * tick);
  for (char category : {'c', '1'}) {
    const std::string log = LogText(category);
    EXPECT_TRUE(Has(log, contract + "(买,")) << category;
    EXPECT_TRUE(Has(log, fired)) << category;
  }

  // Two consecutive deals asked: the first crossing deal does nothing, the second fires.
  Params().StopTrigger = 2;
  AddStop(record, 1, base - 20 * tick, 0, 0, base);
  ASSERT_TRUE(Deal(contract, base));
  ASSERT_TRUE(Deal(contract, base - 21 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(contract, '2')]), 1);
  ASSERT_TRUE(Deal(contract, base - 21 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 2u);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(contract, '2')]), 0);
}

TEST_F(TradingEndToEndTest, AnOpeningFillMakesThePositionAndItsAutomaticStop) {
  // A contract without a position, with automatic stops of 5 and 10 ticks for buys.
  std::string contract;
  for (const auto &c : account.contracts) {
    bool held = false;
    for (const auto &p : account.positions) held |= p.contract == c.code;
    if (!held && c.exchange != "SHFE") {
      contract = c.code;
      break;
    }
  }
  ASSERT_FALSE(contract.empty());
  WritePrivateProfileString("AutoBuyStop", contract.c_str(), "5,10,0", InvestorIni().c_str());
  ASSERT_TRUE(StartTrading());
  ASSERT_EQ(Position(contract, '2'), -1);
  const double tick = quotes->Tick(contract);
  ASSERT_TRUE(Deal(contract, LastPrice(contract)));

  OrderScript step{};
  std::strncpy(step.contract, contract.c_str(), 7);
  std::snprintf(step.description, sizeof step.description, "买入开仓 %s", contract.c_str());
  step.direction = '0';
  step.offset = '0';
  step.hedge = '1';
  step.quantity = 1;
  engine->Arrays().scripts.Add(step);
  engine->StartOrderScript();
  ASSERT_TRUE(ScriptsDone());
  ASSERT_TRUE(Until([&] { return Position(contract, '2') >= 0; }));
  platform::PumpUntilIdle();

  const sim::BrokerTrade trade = broker.Account().trades.back();
  ASSERT_EQ(trade.contract, contract);
  const double x = trade.price;
  const int record = Position(contract, '2');
  const InvestorPosition_Lite &p = PositionList().GetItems()[record];
  EXPECT_EQ(p.volume, 1);
  ASSERT_NE(p.stopList, nullptr);
  ASSERT_NE(p.stopList->first, nullptr);
  const StopEntry &e = *p.stopList->first;
  EXPECT_EQ(e.quantity, 1);
  EXPECT_DOUBLE_EQ(e.stopLoss, x - 5 * tick);
  EXPECT_DOUBLE_EQ(e.takeProfit, x + 10 * tick);
  EXPECT_EQ(e.next, nullptr);
  // The file: the magic and the entry's 56 bytes.
  uint8_t bytes[kStopRecordSize];
  EncodeStopEntry(e, bytes);
  const std::string expected = std::string("nrstop2", 8) + std::string(reinterpret_cast<char *>(bytes), kStopRecordSize);
  EXPECT_EQ(FileBytes(StopFile(record)), expected);
  const std::string line = "收到成交回报，自动设置止损止盈。" + contract + "（买，";
  const std::string values = "1手，止损: " + Price(x - 5 * tick) + "、浮动止损: 0.00、止盈: " + Price(x + 10 * tick) + "，永久有效。";
  for (char category : {'c', '1'}) {
    const std::string log = LogText(category);
    EXPECT_TRUE(Has(log, line)) << category;
    EXPECT_TRUE(Has(log, values)) << category;
  }
}

TEST_F(TradingEndToEndTest, ARestartReloadsStopsAndPendingOrdersByteForByte) {
  ASSERT_TRUE(StartTrading());
  const std::string contract = LongContract();
  ASSERT_FALSE(contract.empty());
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  int record = Position(contract, '2');
  // A trailing stop 10 ticks below with a 5-tick trail, moved two steps by a deal 12 ticks up.
  AddStop(record, 1, base - 10 * tick, 5 * tick, 0, base);
  ASSERT_TRUE(Deal(contract, base + 12 * tick));
  const StopEntry moved = *PositionList().GetItems()[record].stopList->first;
  EXPECT_NEAR(moved.reference, base + 10 * tick, 1e-6);
  EXPECT_NEAR(moved.stopLoss, base, 1e-6);
  const std::string stopFile = StopFile(record);
  const std::string stopBytes = FileBytes(stopFile);
  ASSERT_EQ(stopBytes.size(), 8u + kStopRecordSize);

  // A pending order of another contract.
  const CContractInfo *info = FindTradableContract(account.contracts[0].code.c_str());
  ASSERT_NE(info, nullptr);
  const PendingStore store = engine->Pending();
  CNorvOrderField pending =
      MakePendingOrder(*info, NextPendingOrderNumber(store), '0', '0', '1', account.contracts[0].price, 2);
  ASSERT_GE(engine->Arrays().orders.Add(pending), 0);
  ASSERT_EQ(SavePendingOrders(engine->Arrays().orders, store), engine->Arrays().orders.GetSize());
  const std::string pendingFile = store.File();
  const std::string pendingBytes = FileBytes(pendingFile);
  ASSERT_EQ(pendingBytes.size(), 6u + 200u);

  // An interrupted write left its temporary file; another record's file is damaged.
  const std::string leftOver = stopBytes.substr(0, 20) + "interrupted";
  ASSERT_TRUE(sim::WriteBytes(Native(stopFile) + ".tmp", leftOver.data(), leftOver.size()));
  int damagedRecord = -1;
  for (int i = 0; i < PositionList().GetSize() && damagedRecord < 0; ++i)
    if (i != record && StopFile(i) != stopFile) damagedRecord = i;
  ASSERT_GE(damagedRecord, 0);
  const std::string damagedFile = StopFile(damagedRecord);
  const std::string damaged = "nrstop9 not a stop list";
  ASSERT_TRUE(sim::WriteBytes(Native(damagedFile), damaged.data(), damaged.size()));

  ASSERT_TRUE(Restart());
  record = Position(contract, '2');
  ASSERT_GE(record, 0);
  const InvestorPosition_Lite &p = PositionList().GetItems()[record];
  ASSERT_NE(p.stopList, nullptr);
  ASSERT_NE(p.stopList->first, nullptr);
  EXPECT_DOUBLE_EQ(p.stopList->first->reference, moved.reference);
  EXPECT_DOUBLE_EQ(p.stopList->first->stopLoss, moved.stopLoss);
  EXPECT_DOUBLE_EQ(p.stopList->first->trailing, moved.trailing);
  EXPECT_EQ(FileBytes(stopFile), stopBytes);
  EXPECT_EQ(FileBytes(pendingFile), pendingBytes);
  EXPECT_TRUE(HasPendingOrders(engine->Arrays().orders));
  // The damaged file is kept aside, named in the log, and replaced by an empty list.
  EXPECT_EQ(tgtest::ReadFileBytes(Native(damagedFile) + ".bad"), damaged);
  EXPECT_TRUE(Has(LogText('c'), damagedFile + ".bad"));
  EXPECT_EQ(FileBytes(damagedFile).size(), 8u);
}

TEST_F(TradingEndToEndTest, WhileTheBrokerLinkIsBrokenNothingFiresAndAFillDuringTheBreakEndsItsStep) {
  ASSERT_TRUE(StartTrading());
  Params().StopTrigger = 1;
  Params().StopTriggerMethodL = 0;
  const std::string contract = LongContract();
  ASSERT_FALSE(contract.empty());
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  ASSERT_TRUE(Deal(contract, base));
  const int record = Position(contract, '2');
  AddStop(record, 1, base - 10 * tick, 0, 0, base);
  const std::string stopBytes = FileBytes(StopFile(record));

  // A two-step script whose first order is accepted but not filled yet.
  const std::string other = account.contracts[0].code;
  ASSERT_TRUE(Deal(other, account.contracts[0].price));
  broker.SetMatchMode(sim::MatchMode::Hold);
  auto step = [&](int dependent) {
    OrderScript s{};
    std::strncpy(s.contract, other.c_str(), 7);
    std::snprintf(s.description, sizeof s.description, "任务%i", dependent + 1);
    s.direction = '0';
    s.offset = '0';
    s.hedge = '1';
    s.quantity = 1;
    s.dependent = static_cast<uint8_t>(dependent);
    return s;
  };
  engine->Arrays().scripts.Add(step(0));
  engine->Arrays().scripts.Add(step(1));
  broker.ClearRequestLog();
  engine->StartOrderScript();
  ASSERT_TRUE(Until([&] { return OrderRequests() == 1 && !broker.Account().orders.empty(); }));
  platform::PumpUntilIdle();
  const std::string firstRef = broker.Account().orders.back().ref;

  // The break: the library cannot get back in for now.
  broker.SetReconnects(false);
  broker.DropConnections();
  ASSERT_TRUE(Until([&] { return panel->connection < 0; }));
  ASSERT_TRUE(broker.FillOrder(firstRef, 1));  // its return is lost with the connection
  ASSERT_TRUE(Deal(contract, base - 11 * tick));
  ASSERT_TRUE(Deal(contract, base - 12 * tick));
  EXPECT_EQ(OrderRequests(), 1u);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 1);
  EXPECT_EQ(FileBytes(StopFile(record)), stopBytes);
  EXPECT_EQ(engine->Arrays().scripts.GetSize(), 2);

  // Back: the re-queried orders end the first step without a failure; the second runs.
  broker.SetMatchMode(sim::MatchMode::Market);
  broker.SetReconnects(true);
  ASSERT_TRUE(Until([&] { return panel->connection > 0 && panel->refreshMark == 0; }));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 2u);
  EXPECT_FALSE(panel->PaneHas("失败"));
  EXPECT_FALSE(panel->PaneHas("错误"));
  EXPECT_FALSE(panel->PaneHas("已被撤销"));
  // The next crossing deal fires once.
  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base - 13 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrderRequests(), 1u);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(contract, '2')]), 0);
}

}  // namespace
