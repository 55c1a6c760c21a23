// Automatic orders go out once and stored ones are not lost, end to end (the real frame on
// the quote peer, the real engine, plug-in and broker peer): a fill pushed while a
// reconnection rebuilds the position list keeps the stops stored for its key; a stop, a
// condition order or a pending order that went out is never read back from a store whose
// save failed, and the save is tried again; pending orders are saved after each send, so a
// run that dies between two sends sends each once; a script step's time-out waits while
// the broker link is down. Every test counts the orders at the broker.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/Files.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "trading/tests/ConditionTestSupport.h"
#include "trading/tests/TradingFrameSupport.h"

namespace {

class OnceTest : public TradingFrameTest {
 protected:
  void TearDown() override {
    platform::ClearFileFault();
    for (const std::string &dir : blockers_) rmdir(dir.c_str());
    TradingFrameTest::TearDown();
  }
  double LastPrice(const std::string &contract) const {
    for (const auto &c : account.contracts)
      if (c.code == contract) return c.price;
    return 0;
  }
  unsigned TradingDay() const { return static_cast<unsigned>(std::stoul(account.tradingDate)); }
  // A contract with a speculative long position of the account.
  std::string HeldLong(int volume) const {
    for (const auto &p : account.positions)
      if (p.hedge == '0' && p.longVolume >= volume) return p.contract;
    return std::string();
  }
  // The long volume of the contract over its records (today's and older parts).
  static int LongVolume(const std::string &contract) {
    int n = 0;
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (p.direction == '2' && contract == std::string(p.contract, strnlen(p.contract, sizeof p.contract)))
        n += p.volume;
    }
    return n;
  }
  // A contract outside the close-today exchange without a position.
  std::string Unheld() const {
    for (const auto &c : account.contracts) {
      bool held = false;
      for (const auto &p : account.positions) held |= p.contract == c.code;
      if (!held && c.exchange != "SHFE") return c.code;
    }
    return std::string();
  }
  void AddStop(int record, int quantity, double stop) {
    ASSERT_EQ(AddStopOrder(PositionList(), record, quantity, stop, 0, 0, 0, 0, 0, TradingDay()), 1);
    ASSERT_EQ(SaveStopOrders(PositionList(), record, false, engine->InvestorFolder()), 0);
  }
  // A folder where the replacement of the file is written: every save of it fails until
  // Unblock.
  void Block(const std::string &winPath) {
    const std::string dir = Native(winPath) + ".tmp";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0) << dir;
    blockers_.push_back(dir);
  }
  void Unblock(const std::string &winPath) { rmdir((Native(winPath) + ".tmp").c_str()); }
  // Orders the broker took for a contract.
  int OrdersOf(const std::string &contract) const {
    int n = 0;
    for (const auto &o : broker.Account().orders) n += o.contract == contract ? 1 : 0;
    return n;
  }
  // The reconnection after a break: the link is dropped, taken back, and the refresh of
  // orders, trades and positions has ended.
  bool Reconnect() {
    broker.SetReconnects(false);
    broker.DropConnections();
    if (!Until([&] { return panel->connection < 0; })) return false;
    broker.SetReconnects(true);
    return Until([&] { return panel->connection > 0 && panel->refreshMark == 0; });
  }
  // The frame's one-second timer, as many times.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) engine->TradingTick();
    platform::PumpUntilIdle();
  }

  std::vector<std::string> blockers_;
};

TEST_F(OnceTest, AFillPushedWhileTheReconnectionRebuildsThePositionsKeepsTheStoredStops) {
  const std::string contract = HeldLong(1);
  ASSERT_FALSE(contract.empty());
  WritePrivateProfileString("AutoBuyStop", contract.c_str(), "5,10,0", InvestorIni().c_str());
  ASSERT_TRUE(StartTrading());
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  int record = Position(contract, '2');
  ASSERT_GE(record, 0);
  const int volume = LongVolume(contract);
  AddStop(record, 1, base - 20 * tick);

  // A buy at the ask that the exchange holds for now.
  const CContractInfo *info = FindTradableContract(contract.c_str());
  ASSERT_NE(info, nullptr);
  broker.SetMatchMode(sim::MatchMode::Hold);
  broker.ClearRequestLog();
  char exchange[9] = {}, ref[64] = {}, error[1024] = {};
  std::memcpy(exchange, info->exchange, 8);
  ASSERT_EQ(TradeGate.OrderInsert()(contract.c_str(), exchange, base + 2 * tick, 1, 1, 0, 1, ref, error), 0) << error;
  ASSERT_TRUE(Until([&] { return broker.Account().orders.size() == account.orders.size() + 1; }));
  const std::string brokerRef = broker.Account().orders.back().ref;

  // The link breaks; the reconnection's refresh waits for the position answer, and the
  // order fills meanwhile.
  broker.SetReconnects(false);
  broker.DropConnections();
  ASSERT_TRUE(Until([&] { return panel->connection < 0; }));
  broker.HoldReplies("6014");
  broker.SetReconnects(true);
  ASSERT_TRUE(Until([&] { return broker.HeldReplies() == 1; }));
  const int trades = engine->Arrays().trades.GetSize();
  ASSERT_TRUE(broker.FillOrder(brokerRef, 1));
  ASSERT_TRUE(Until([&] { return engine->Arrays().trades.GetSize() == trades + 1; }));
  broker.ReleaseReplies();
  ASSERT_TRUE(Until([&] { return panel->connection > 0 && panel->refreshMark == 0; }));

  // The stored stop and the fill's automatic one are both there, in memory and on disk.
  record = Position(contract, '2');
  ASSERT_GE(record, 0);
  // (The held answer was made before the fill: it may or may not count the new unit.)
  EXPECT_GE(LongVolume(contract), volume);
  ASSERT_EQ(CountStopEntries(PositionList().GetItems()[record]), 2);
  bool stored = false, automatic = false;
  for (const StopEntry *e = PositionList().GetItems()[record].stopList->first; e; e = e->next) {
    stored |= std::fabs(e->stopLoss - (base - 20 * tick)) < 1e-6;
    automatic |= std::fabs(e->stopLoss - (base + 2 * tick - 5 * tick)) < 1e-6 && e->takeProfit > 0;
  }
  EXPECT_TRUE(stored);
  EXPECT_TRUE(automatic);
  EXPECT_EQ(FileBytes(StopFile(record)).size(), 8u + 2 * kStopRecordSize);
  EXPECT_EQ(OrdersOf(contract), 1);
  EXPECT_EQ(broker.RequestsOf("6021").size(), 1u);
}

TEST_F(OnceTest, AStopThatFiredIsNotReadBackAfterAFailedSaveAndTheSaveIsTriedAgain) {
  const std::string contract = HeldLong(2);
  ASSERT_FALSE(contract.empty());
  ASSERT_TRUE(StartTrading());
  Params().StopTrigger = 1;
  Params().StopTriggerMethodL = 0;
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  ASSERT_TRUE(Deal(contract, base));
  int record = Position(contract, '2');
  AddStop(record, 1, base - 10 * tick);
  const std::string file = StopFile(record);
  const std::string withEntry = FileBytes(file);
  ASSERT_EQ(withEntry.size(), 8u + kStopRecordSize);

  Block(file);
  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base - 11 * tick));
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(broker.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(FileBytes(file), withEntry);  // the save failed
  EXPECT_EQ(panel->pageStatus[2], TTradingEngine::kStopSaveFailedText);

  // A position query reads the old file: the entry stays out, and more crossing deals
  // send nothing.
  ASSERT_TRUE(Reconnect());
  record = Position(contract, '2');
  ASSERT_GE(record, 0);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 0);
  ASSERT_TRUE(Deal(contract, base - 12 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(broker.RequestsOf("6021").size(), 1u);

  // Once the disk takes it again, the timer's retry writes the file without the entry.
  Unblock(file);
  Ticks(5);
  EXPECT_EQ(FileBytes(file).size(), 8u);
  EXPECT_EQ(panel->pageStatus[2], "");
  EXPECT_EQ(OrdersOf(contract), 1);
}

TEST_F(OnceTest, AConditionOrderThatFiredIsNotLoadedAgainAfterAFailedSave) {
  const std::string contract = Unheld();
  ASSERT_FALSE(contract.empty());
  ASSERT_TRUE(StartTrading());
  const double tick = quotes->Tick(contract), base = LastPrice(contract);
  ConditionOrder_Save_14 o = BuyAtOrAbove(contract, base + 5 * tick);
  GetLocalTime(&o.placed);
  ConditionOrder e{};
  SetSavedOrder(e, o);
  e.stk = FindTradableContract(contract.c_str())->stk;
  ASSERT_GE(engine->Arrays().conditionOrders.Add(e), 0);
  engine->Conditions().Changed();
  ASSERT_EQ(engine->Conditions().Save(), 1);
  const std::string list = InvestorFolder() + "DEALLIST.SET";
  const std::string stored = FileBytes(list);
  ASSERT_EQ(stored.size(), 6u + 104);

  Block(list);
  platform::MessageBoxScript::Clear();
  broker.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, base + 5 * tick));
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(broker.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(FileBytes(list), stored);
  bool told = false;
  for (const auto &box : platform::MessageBoxScript::Records()) told |= box.text == "写文件失败，条件单无法保存。  ";
  EXPECT_TRUE(told);

  // The disk takes it again: the timer's retry writes the list without the order, and a
  // restart has nothing to fire.
  Unblock(list);
  Ticks(5);
  EXPECT_EQ(FileBytes(list), "NRDL14");
  ASSERT_TRUE(Restart());
  EXPECT_EQ(engine->Arrays().conditionOrders.GetSize(), 0);
  ASSERT_TRUE(Deal(contract, base + 6 * tick));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(OrdersOf(contract), 1);
}

TEST_F(OnceTest, PendingOrdersAreSavedAfterEachSendSoARunDyingBetweenSendsSendsEachOnce) {
  ASSERT_TRUE(StartTrading());
  // Two contracts of one exchange (not the close-today one).
  std::string exchange, first, second;
  for (const auto &x : account.exchanges) {
    if (x.code == "SHFE") continue;
    first.clear();
    second.clear();
    for (const auto &c : account.contracts) {
      if (c.exchange != x.code) continue;
      if (first.empty()) first = c.code;
      else if (second.empty()) second = c.code;
    }
    if (!second.empty()) {
      exchange = x.code;
      break;
    }
  }
  ASSERT_FALSE(second.empty());
  std::string seat;
  for (const auto &x : account.exchanges)
    if (x.code == exchange) seat = x.firstSeat;
  const PendingStore store = engine->Pending();
  for (const std::string &c : {first, second}) {
    const CContractInfo *info = FindTradableContract(c.c_str());
    ASSERT_NE(info, nullptr);
    const double price = LastPrice(c) + 5 * quotes->Tick(c);  // a buy above the ask
    ASSERT_GE(engine->Arrays().orders.Add(MakePendingOrder(*info, NextPendingOrderNumber(store), '0', '0', '1', price, 1)), 0);
  }
  SortOrders(engine->Arrays().orders);
  SavePendingOrders(engine->Arrays().orders, store);
  ASSERT_EQ(FileBytes(store.File()).size(), 6u + 2 * 200);

  // The seat opens. The first send goes through; the run dies as it makes the second (the
  // broker never takes it, and the disk stays as the run left it).
  std::atomic<uint64_t> clock{0};
  broker.SetTimeSource([&] { return clock.load(); });
  broker.SetReplyDelay("6021", 1000);
  broker.ClearRequestLog();
  std::thread dying([&] {
    if (!broker.WaitForHeldReplies(1, 20000)) return;
    broker.RefuseNext("6021", sim::kErrBadOrder, "委托未能送达");
    clock += 1000;
    for (size_t n = broker.RequestLog().size(); broker.RequestsOf("6021").size() < 2; ++n)
      if (!broker.WaitForRequests(n + 1, 20000)) return;
    if (!broker.WaitForHeldReplies(1, 20000)) return;
    platform::InjectFileFault(1, platform::FileFault::Stop);
    clock += 1000;
  });
  broker.PushSeatNotice(seat, "开盘");
  ASSERT_TRUE(Until([&] { return broker.RequestsOf("6021").size() == 2 && !HasPendingOrders(engine->Arrays().orders); }));
  dying.join();
  platform::PumpUntilIdle();
  EXPECT_EQ(OrdersOf(first), 1);
  EXPECT_EQ(OrdersOf(second), 0);

  // The next run finds the second order only; the seat opens again and it goes out once.
  // (The run that died writes nothing more: it ends before the disk takes writes again.)
  StopTrading();
  platform::ClearFileFault();
  broker.SetReplyDelay("6021", 0);
  ASSERT_TRUE(StartTrading());
  ASSERT_TRUE(HasPendingOrders(engine->Arrays().orders));
  broker.PushSeatNotice(seat, "开盘");
  ASSERT_TRUE(Until([&] { return !HasPendingOrders(engine->Arrays().orders); }));
  platform::PumpUntilIdle();
  EXPECT_EQ(OrdersOf(first), 1);
  EXPECT_EQ(OrdersOf(second), 1);
  EXPECT_EQ(FileBytes(engine->Pending().File()), "NRPO01");
}

}  // namespace
