// Order scripts against the broker peer through the real plug-in: all traded, the
// time-out cancel and re-order of the remainder, a rejected close dropping its dependent
// open, the limit fallback, a closed seat turning a stop step into a pending order, and
// the stop passes of a quote starting the queue, and a failed stop save shown in red on the
// positions page's status line.
#include "trading/tests/EngineTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "trading/PendingOrders.h"
#include "trading/StopEngine.h"
#include "trading/TradeParams.h"

namespace {

using namespace enginetest;

class ScriptTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    saved_ = Params();
    ASSERT_EQ(Login(), tradegate::kResultOk);
    ASSERT_TRUE(LoggedIn());
    ASSERT_EQ(panel_.page, 12);
    engine_->SetQuotePrices([this](const CContractInfo &c, double *bid, double *ask) {
      *bid = bid_;
      *ask = ask_;
      (void)c;
    });
    // A contract the account trades, with its exchange, in which it holds no position at
    // the broker, whose market at the broker is the one the engine sees.
    for (const sim::BrokerContract &c : account_.contracts) {
      bool held = false;
      for (const sim::BrokerPosition &p : account_.positions) held |= p.contract == c.code;
      if (!held && contract_.empty()) contract_ = c.code;
    }
    peer_.SetBook(contract_, sim::BrokerBook{ask_, bid_, ask_, 100, 100});
  }
  void TearDown() override {
    Params() = saved_;
    EngineTest::TearDown();
  }
  OrderScript Step(char direction, char offset, int quantity, int kind = 0) {
    OrderScript s{};
    std::strncpy(s.contract, contract_.c_str(), 7);
    std::snprintf(s.description, sizeof s.description, "测试任务 %c%c%i", direction, offset, quantity);
    s.direction = direction;
    s.offset = offset;
    s.hedge = '1';
    s.kind = static_cast<uint8_t>(kind);
    s.quantity = quantity;
    return s;
  }
  bool QueueEnds() {
    const bool ended = PumpUntil([&] { return engine_->Arrays().scripts.GetSize() == 0; }, 10000);
    if (!ended)
      for (const std::string &l : panel_.paneHistory) ADD_FAILURE() << l;
    return ended;
  }

  // The position list holding one long position of the contract; its tradable entry.
  const CContractInfo *OnlyPosition(int volume) {
    const CContractInfo *info = FindTradableContract(contract_.c_str());
    if (!info) return nullptr;
    InvestorPosition_Lite p{};
    std::strncpy(p.contract, contract_.c_str(), 7);
    p.direction = '2';
    p.hedge = '1';
    p.volume = volume;
    p.market = info->stk.market;
    p.category = info->stk.category;
    p.index = info->stk.index;
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    PositionList().Add(p);
    return info;
  }

  TradeParams saved_;
  std::string contract_;
  double bid_ = 100, ask_ = 101;
};

TEST_F(ScriptTest, AllTradedEndsTheQueueAndGoesBack) {
  engine_->Arrays().scripts.Add(Step('0', '0', 2));
  peer_.ClearRequestLog();
  engine_->StartOrderScript();
  EXPECT_EQ(panel_.rememberedPage, 12);
  ASSERT_TRUE(QueueEnds());
  platform::PumpUntilIdle();
  EXPECT_TRUE(panel_.PaneHas("委托已全部成交。"));
  EXPECT_TRUE(panel_.PaneHas("自动下单: " + contract_ + " 买入 开仓 2手 价格: 101.00，投机。"));
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(panel_.page, 12);
}

TEST_F(ScriptTest, TimeOutCancelsAndSendsTheRemainderAgain) {
  Params().TimeOut = 5;
  Params().ReInputOrder = 1;
  peer_.SetMatchMode(sim::MatchMode::Hold);
  engine_->Arrays().scripts.Add(Step('0', '0', 5));
  SYSTEMTIME t{};
  GetLocalTime(&t);
  platform::UseTestClock(0, t);  // a send at tick 0 counts as 1
  peer_.ClearRequestLog();
  engine_->StartOrderScript();
  ASSERT_EQ(engine_->Arrays().scripts.GetSize(), 1);
  EXPECT_EQ(engine_->Arrays().scripts.GetItems()[0].sendTick, 1u);
  // Two of the five fill; the market then offers enough for what is sent next.
  ASSERT_TRUE(PumpUntil([&] { return peer_.Account().orders.size() > account_.orders.size(); }));
  ASSERT_TRUE(peer_.FillOrder(peer_.Account().orders.back().ref, 2));
  peer_.SetBook(contract_, sim::BrokerBook{ask_, bid_, ask_, 100, 100});
  ASSERT_TRUE(PumpUntil([&] {
    const int oi = FindOrderIndex(engine_->Arrays().orders, engine_->Arrays().scripts.GetItems()[0].orderRef);
    return oi >= 0 && engine_->Arrays().orders.GetItems()[oi].tradedVolume == 2;
  }));
  peer_.SetMatchMode(sim::MatchMode::Market);
  platform::AdvanceTestClock(4000);
  engine_->TradingTick();
  EXPECT_FALSE(panel_.PaneHas("秒内未全部成交"));
  platform::AdvanceTestClock(1500);
  engine_->TradingTick();
  EXPECT_TRUE(panel_.PaneHas("5 秒内未全部成交，撤单。"));
  platform::UseRealClock();
  ASSERT_TRUE(QueueEnds());
  platform::PumpUntilIdle();
  EXPECT_TRUE(panel_.PaneHas("撤单成功。"));
  EXPECT_TRUE(panel_.PaneHas("买入 开仓 3手"));
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 2u);
  EXPECT_EQ(peer_.RequestsOf("6022").size(), 1u);
}

TEST_F(ScriptTest, RejectedCloseDropsItsDependentOpen) {
  engine_->Arrays().scripts.Add(Step('1', '1', 1));
  OrderScript open = Step('1', '0', 1);
  open.dependent = 1;
  engine_->Arrays().scripts.Add(open);
  peer_.RefuseNext("6021", 3001, "超过可平仓数量");
  engine_->StartOrderScript();
  ASSERT_TRUE(QueueEnds());
  EXPECT_TRUE(panel_.PaneHas("错误: 任务无法完成。"));
  EXPECT_TRUE(panel_.PaneHas("由于前一任务未能完成，[测试任务 101]已被撤销。"));
  EXPECT_TRUE(panel_.PaneHas("所有任务均已结束，其中 1 个任务失败。"));
  EXPECT_EQ(panel_.progressButton, "确定");
}

TEST_F(ScriptTest, LimitFallbackOnAndOff) {
  bid_ = 0;  // limit down: no bids
  Params().ActionOnLimit = 0;
  engine_->Arrays().scripts.Add(Step('1', '0', 1));
  engine_->StartOrderScript();
  ASSERT_TRUE(QueueEnds());
  EXPECT_TRUE(panel_.PaneHas("错误: 没有买盘，任务无法完成。"));
  Params().ActionOnLimit = 1;
  engine_->Arrays().scripts.Add(Step('1', '0', 1));
  engine_->StartOrderScript();
  ASSERT_TRUE(QueueEnds());
  EXPECT_TRUE(panel_.PaneHas("警告: 没有买盘，可能为跌停状态。使用卖一价下单（可能无法成交）。"));
  EXPECT_TRUE(panel_.PaneHas("卖出 开仓 1手 价格: 101.00"));
  EXPECT_TRUE(panel_.PaneHas("完成: 下单完毕。"));
}

TEST_F(ScriptTest, ClosedSeatTurnsAStopStepIntoAPendingOrder) {
  Params().Autopending3 = 1;
  peer_.RefuseNext("6021", 3002, "交易所未处于开盘状态");
  engine_->Arrays().scripts.Add(Step('1', '1', 1, 1));
  engine_->StartOrderScript();
  ASSERT_TRUE(QueueEnds());
  EXPECT_TRUE(panel_.PaneHas("下单出错，已添加为预埋单 10000001。"));
  EXPECT_TRUE(HasPendingOrders(engine_->Arrays().orders));
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/Pending.dat").size(), 206u);
}

TEST_F(ScriptTest, CrossingQuoteFiresOneOrderAndARepeatNone) {
  Params().StopTrigger = 1;
  // A long position of the contract with one stop-loss entry at 100.
  const CContractInfo *info = OnlyPosition(1);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(AddStopOrder(PositionList(), 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  peer_.ClearRequestLog();
  StopQuote q;
  q.last = 99;
  engine_->CheckStops(info->stk, q);
  ASSERT_TRUE(QueueEnds());
  engine_->CheckStops(info->stk, q);
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[0]), 0);
  const std::string stops = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/tradelog/" +
                                                  account_.tradingDate + "tradere1.txt");
  EXPECT_NE(stops.find("止损 " + contract_ + "(买,投) 已触发，数量: 1，止损价: 100.00"), std::string::npos);
  // Not armed: nothing fires.
  engine_->AutoOrdersEnabled = 0;
  ASSERT_EQ(AddStopOrder(PositionList(), 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  engine_->CheckStops(info->stk, q);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[0]), 1);
}

TEST_F(ScriptTest, AFailedStopSaveShowsRedOnThePositionsPageUntilASaveSucceeds) {
  Params().StopTrigger = 1;
  const CContractInfo *info = OnlyPosition(2);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(AddStopOrder(PositionList(), 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(AddStopOrder(PositionList(), 0, 1, 90, 0, 0, 0, 0, 0, 0), 1);
  // The file's place is taken by a folder: the replacement cannot be renamed over it.
  const std::string sto = platform::LexicalNativePath(StopFilePath(engine_->InvestorFolder(), PositionList().GetItems()[0]));
  ASSERT_FALSE(sto.empty());
  mkdir(sto.c_str(), 0777);
  { std::ofstream keep(sto + "/keep"); keep << "x"; }
  platform::MessageBoxScript::Clear();
  StopQuote q;
  q.last = 99;
  engine_->CheckStops(info->stk, q);
  ASSERT_TRUE(QueueEnds());
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[0]), 1);
  EXPECT_TRUE(engine_->StopSaveFailed());
  EXPECT_EQ(panel_.pageStatus[2], TTradingEngine::kStopSaveFailedText);
  EXPECT_TRUE(panel_.pageStatusRed[2]);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);  // no box inside the quote handler
  const std::string all = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/tradelog/" +
                                                account_.tradingDate + "traderec.txt");
  EXPECT_NE(all.find("止损止盈单保存失败"), std::string::npos);
  // The next save that succeeds clears the line.
  std::remove((sto + "/keep").c_str());
  rmdir(sto.c_str());
  q.last = 89;
  engine_->CheckStops(info->stk, q);
  ASSERT_TRUE(QueueEnds());
  EXPECT_FALSE(engine_->StopSaveFailed());
  EXPECT_EQ(panel_.pageStatus[2], "");
  EXPECT_FALSE(panel_.pageStatusRed[2]);
  EXPECT_EQ(tgtest::ReadFileBytes(sto).size(), 8u);
}

TEST_F(ScriptTest, ATimeOutWaitsWhileTheLinkIsDownAndAFillDuringTheBreakEndsItsStep) {
  Params().TimeOut = 5;
  peer_.SetMatchMode(sim::MatchMode::Hold);
  engine_->Arrays().scripts.Add(Step('0', '0', 1));
  OrderScript next = Step('0', '0', 2);
  next.dependent = 1;
  engine_->Arrays().scripts.Add(next);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  platform::UseTestClock(1000, t);
  peer_.ClearRequestLog();
  engine_->StartOrderScript();
  ASSERT_TRUE(PumpUntil([&] {
    return engine_->Arrays().scripts.GetSize() == 2 && engine_->Arrays().scripts.GetItems()[0].returnSeen;
  }));
  const std::string ref = peer_.Account().orders.back().ref;

  // A break far longer than the time-out, with the order filled during it.
  peer_.SetReconnects(false);
  peer_.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return panel_.connection < 0; }));
  ASSERT_TRUE(peer_.FillOrder(ref, 1));
  for (int second = 0; second < 60; ++second) {
    platform::AdvanceTestClock(1000);
    engine_->TradingTick();
  }
  EXPECT_FALSE(panel_.PaneHas("撤单"));
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 2);

  // Back: the refreshed orders end the first step, and its dependent one runs.
  platform::UseRealClock();
  peer_.SetMatchMode(sim::MatchMode::Market);
  peer_.SetReconnects(true);
  ASSERT_TRUE(PumpUntil([&] { return panel_.connection > 0 && panel_.refreshMark == 0; }));
  engine_->TradingTick();
  ASSERT_TRUE(QueueEnds());
  platform::PumpUntilIdle();
  EXPECT_TRUE(panel_.PaneHas("委托已全部成交。"));
  EXPECT_FALSE(panel_.PaneHas("撤单"));
  EXPECT_FALSE(panel_.PaneHas("错误"));
  EXPECT_FALSE(panel_.PaneHas("已被撤销"));
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 2u);
  EXPECT_EQ(peer_.RequestsOf("6022").size(), 0u);
}

TEST_F(ScriptTest, TheLimitFallbackAlsoFixesAFixedPriceStepWhichStartsWithABlankLineInItsCategory) {
  bid_ = 0;  // limit down: no bids
  Params().ActionOnLimitS = 1;
  OrderScript s = Step('1', '0', 1, 1);
  s.priceMode = 2;
  s.timeout = -1;
  s.price = 95;
  engine_->Arrays().scripts.Add(s);
  engine_->StartOrderScript();
  ASSERT_TRUE(QueueEnds());
  EXPECT_TRUE(panel_.PaneHas("警告: 没有买盘，可能为跌停状态。使用卖一价下单（可能无法成交）。"));
  EXPECT_TRUE(panel_.PaneHas("卖出 开仓 1手 价格: 101.00"));
  // Category 1 (the step's) and c both hold a stamped empty line right before the step.
  for (const char *name : {"traderec.txt", "tradere1.txt"}) {
    const std::string log =
        tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/tradelog/" + account_.tradingDate + name);
    const size_t at = log.find("测试任务 101。");
    ASSERT_NE(at, std::string::npos) << name;
    const size_t line = log.rfind("\r\n", at);
    ASSERT_NE(line, std::string::npos) << name;
    const size_t before = log.rfind("\r\n", line - 1);
    const std::string blank = log.substr(before == std::string::npos ? 0 : before + 2,
                                         line - (before == std::string::npos ? 0 : before + 2));
    EXPECT_TRUE(!blank.empty() && blank.front() == '<' && blank.back() == ' ' && blank.find('>') == blank.size() - 2)
        << name << ": " << blank;
  }
}


// The ways a step fails that a trader meets when an automatic order goes wrong: each ends
// its step with its line, the queue ends with the count of failures and the button reads
// "确定"; a closed seat turns only a stop step into a pending order.
TEST_F(ScriptTest, FailedStepsEndWithTheirLinesAndTheCount) {
  struct Case {
    const char *what;
    std::function<void(OrderScript &)> prepare;  // the step and the market before sending
    std::function<void()> afterSend;             // what the broker does to the sent order
    const char *line;
  };
  const Case cases[] = {
      {"a buy without offers", [&](OrderScript &) { ask_ = 0; }, nullptr, "错误: 没有卖盘，任务无法完成。"},
      {"a contract that is not tradable", [](OrderScript &s) { std::strcpy(s.contract, "zz999"); }, nullptr,
       "错误: 合约不可交易，[测试任务 001]无法完成。"},
      {"an insertion refused", [&](OrderScript &) { peer_.RefuseNext("6021", 3001, "资金不足"); }, nullptr,
       "错误: 任务无法完成。"},
      {"a closed seat for a step that is no stop",
       [&](OrderScript &) {
         Params().Autopending3 = 1;
         peer_.RefuseNext("6021", 3002, "交易所未处于开盘状态");
       },
       nullptr, "错误: 任务无法完成。"},
      {"an order the broker cancels",
       [&](OrderScript &) {
         Params().TimeOut = 30;
         peer_.SetMatchMode(sim::MatchMode::Hold);
       },
       [&] {
         ASSERT_TRUE(PumpUntil([&] { return peer_.Account().orders.size() > account_.orders.size(); }));
         ASSERT_TRUE(peer_.CancelOrder(peer_.Account().orders.back().ref));
       },
       "交易系统撤销，[测试任务 001]无法完成。"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ask_ = 101;
    Params() = saved_;
    peer_.SetMatchMode(sim::MatchMode::Market);
    peer_.SetBook(contract_, sim::BrokerBook{ask_, bid_, ask_, 100, 100});
    panel_.paneHistory.clear();
    OrderScript step = Step('0', '0', 1);
    c.prepare(step);
    engine_->Arrays().scripts.Add(step);
    engine_->StartOrderScript();
    if (c.afterSend) c.afterSend();
    ASSERT_TRUE(QueueEnds());
    platform::PumpUntilIdle();
    EXPECT_TRUE(panel_.PaneHas(c.line));
    EXPECT_TRUE(panel_.PaneHas("所有任务均已结束，其中 1 个任务失败。"));
    EXPECT_EQ(panel_.progressButton, "确定");
    EXPECT_FALSE(HasPendingOrders(engine_->Arrays().orders));
    EXPECT_EQ(panel_.page, 20) << "the progress page stays until the trader confirms";
    panel_.XPButton19Click();
    EXPECT_EQ(panel_.page, 12);
  }
}


// A time-out cancel the broker refuses: an order already traded is left to its fill, with
// no message box; any other refusal ends the step with its text, again without a box. An
// order the exchange has not numbered cannot be cancelled: the step says so on every tick
// and fails after 20 seconds.
TEST_F(ScriptTest, TimeOutCancelRefusedOrImpossible) {
  struct Case {
    const char *what;
    const char *refusal;  // null: the order gets no system number
    bool waitsForFill;
  } cases[] = {
      {"already traded", "委托已全部成交，不可撤单", true},
      {"other refusal", "撤单时间已过", false},
      {"no system number", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    panel_.paneHistory.clear();
    platform::MessageBoxScript::Clear();
    Params().TimeOut = 5;
    peer_.SetMatchMode(sim::MatchMode::Hold);
    engine_->Arrays().scripts.Add(Step('0', '0', 2));
    SYSTEMTIME t{};
    GetLocalTime(&t);
    platform::UseTestClock(1000, t);
    engine_->StartOrderScript();
    ASSERT_TRUE(PumpUntil([&] { return peer_.Account().orders.size() > account_.orders.size(); }));
    const std::string ref = peer_.Account().orders.back().ref;
    auto traded = [&](int volume) {
      return PumpUntil([&] {
        const int oi = FindOrderIndex(engine_->Arrays().orders, ref.c_str());
        return oi >= 0 && engine_->Arrays().orders.GetItems()[oi].tradedVolume == volume;
      });
    };
    if (c.refusal != nullptr) {
      // One of the two fills, which numbers the order.
      ASSERT_TRUE(peer_.FillOrder(ref, 1));
      ASSERT_TRUE(traded(1));
      peer_.RefuseNext("6022", 3005, c.refusal);
      platform::AdvanceTestClock(5500);
      engine_->TradingTick();
      EXPECT_TRUE(panel_.PaneHas("5 秒内未全部成交，撤单。"));
      platform::UseRealClock();
      if (c.waitsForFill) {
        // The refusal comes back on its own; the fill follows it, as at the broker.
        ASSERT_TRUE(PumpUntil([&] { return panel_.pageStatus[0].find(c.refusal) != std::string::npos; }));
        platform::PumpUntilIdle();
        ASSERT_EQ(engine_->Arrays().scripts.GetSize(), 1) << "the step waits for its fill";
        ASSERT_TRUE(peer_.FillOrder(ref, 1));
      }
    } else {
      platform::AdvanceTestClock(5500);
      engine_->TradingTick();
      platform::AdvanceTestClock(1000);
      engine_->TradingTick();
      EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 1);
      int said = 0;
      for (const std::string &l : panel_.paneHistory) said += l.find("异常: 5 秒内未全部成交，但委托号为空，无法撤单。") != std::string::npos;
      EXPECT_EQ(said, 2) << "once a tick";
      platform::AdvanceTestClock(14000);
      engine_->TradingTick();
      platform::UseRealClock();
      EXPECT_TRUE(panel_.PaneHas("错误: 由于委托号为空，20 秒内未能撤单。[测试任务 002]无法完成。"));
    }
    ASSERT_TRUE(QueueEnds());
    platform::PumpUntilIdle();
    EXPECT_EQ(panel_.PaneHas("委托已全部成交。"), c.waitsForFill);
    if (c.refusal != nullptr) {
      EXPECT_EQ(panel_.PaneHas(std::string("错误: 撤单出错，") + c.refusal + "，[测试任务 002]无法完成。"), !c.waitsForFill);
    }
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty()) << "the script took the error";
    if (panel_.page == 20) panel_.XPButton19Click();
    peer_.SetMatchMode(sim::MatchMode::Market);
    account_.orders = peer_.Account().orders;
  }
}

}  // namespace

namespace {

// A market-priced step is watched only when it has a time-out (its own, else the setting
// of its kind); without one it is done once the broker accepts the order and no later
// tick cancels it.
TEST_F(ScriptTest, AStepWithoutATimeOutIsDoneOnceAcceptedAndNeverCancelled) {
  struct Case {
    const char *what;
    int kind;
    int stepTimeout;
    int timeOut, timeOutS;  // the settings of quick actions and condition orders, of stops
    int watchedFor;         // seconds; 0: done at once
  } cases[] = {
      {"quick action, setting 0", 0, 0, 0, 5, 0},
      {"stop step, its setting 0", 1, 0, 5, 0, 0},
      {"stop step, its setting 5", 1, 0, 0, 5, 5},
      {"condition step without seconds", 2, -1, 5, 5, 0},
      {"step with its own seconds", 0, 3, 0, 0, 3},
  };
  Params().ReInputOrder = 0;
  Params().ReInputOrderS = 0;
  peer_.SetMatchMode(sim::MatchMode::Hold);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    panel_.paneHistory.clear();
    Params().TimeOut = c.timeOut;
    Params().TimeOutS = c.timeOutS;
    OrderScript step = Step('0', '0', 1, c.kind);
    step.timeout = c.stepTimeout;
    engine_->Arrays().scripts.Add(step);
    peer_.ClearRequestLog();
    SYSTEMTIME t{};
    GetLocalTime(&t);
    platform::UseTestClock(1000, t);
    engine_->StartOrderScript();
    EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
    if (c.watchedFor == 0) {
      EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
      EXPECT_TRUE(panel_.PaneHas("完成: 下单完毕（不保证成交）。"));
      EXPECT_EQ(panel_.page, 12);
      platform::AdvanceTestClock(30000);
      engine_->TradingTick();
      EXPECT_FALSE(panel_.PaneHas("秒内未全部成交"));
      EXPECT_TRUE(peer_.RequestsOf("6022").empty());
    } else {
      ASSERT_EQ(engine_->Arrays().scripts.GetSize(), 1);
      EXPECT_FALSE(panel_.PaneHas("不保证成交"));
      platform::AdvanceTestClock(static_cast<DWORD>(c.watchedFor) * 1000 - 500);
      engine_->TradingTick();
      EXPECT_FALSE(panel_.PaneHas("秒内未全部成交"));
      platform::AdvanceTestClock(1000);
      engine_->TradingTick();
      EXPECT_TRUE(panel_.PaneHas("秒内未全部成交"));
      engine_->Arrays().scripts.RemoveAll();
    }
    platform::UseRealClock();
    platform::PumpUntilIdle();
  }
}

}  // namespace
