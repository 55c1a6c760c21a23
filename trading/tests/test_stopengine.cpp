// The stop passes of one quote: consecutive-deal counts, trailing in whole steps, stop
// before take-profit, shared lists over today's and older parts, orders at the stop price,
// and a broken connection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "elib/EMem.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"

namespace {

// Fixture that builds a scratch tree, one contract with a price tick of 0.2 and an empty position
// list before a test. Tests add positions with Position(), attach stop entries with
// AddStopOrder(), feed made-up quotes through Run() and then read the queued steps in scripts_ and
// what is left of the list behind At(i).
class StopEngineTest : public ::testing::Test {
 protected:
  // The order matters: parents are created before their subfolders, and the working directory
  // moves to prog before the log place is set, because folder_ is relative and resolves to the
  // scratch user/8001 only from there.
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-stopengine"));
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog"}) mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    // Value-initialised, so the fields not set below are zero. The test hands the block to
    // TradableContracts() and does not delete it; TearDown calls Free() on that object instead.
    auto *block = new CContractInfo[1]{};
    std::strcpy(block[0].contract, "rb2605");
    std::strcpy(block[0].exchange, "SHFE");
    block[0].multiplier = 10;
    block[0].priceTick = 0.2;
    block[0].stk = stk_;
    TradableContracts().Take(block, 1);
    SetTradeLogPlace(folder_, "20261215");
  }
  // The stop lists go first, while the position records still hold the pointers to them. The
  // contracts, the log place and the profile cache outlive the fixture object, so they are reset
  // here to keep one test from leaking into the next.
  void TearDown() override {
    FreeStopLists(positions_);
    TradableContracts().Free();
    SetTradeLogPlace("", "");
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  // Returns the row of the new record. Market, category and index are copied from stk_, which is
  // what makes a pass for stk_ find the record. In these tests direction '2' is a long and '3' a
  // short; part 2 is today's holding, closed with offset '3', while parts 0 and 1 close with '1'.
  int Position(char direction, int part, int volume) {
    InvestorPosition_Lite p{};
    std::strcpy(p.contract, "rb2605");
    p.direction = direction;
    p.hedge = '1';
    p.part = static_cast<uint8_t>(part);
    p.volume = volume;
    p.market = stk_.market;
    p.category = stk_.category;
    p.index = stk_.index;
    return positions_.Add(p);
  }
  // Deals oldest first; the last is the current one.
  static StopQuote Deals(std::initializer_list<double> deals) {
    // prevLast runs backwards in time: for {99, 101, 98} last is 98, prevLast[0] is 101 and
    // prevLast[1] is 99. At most five earlier deals are kept, and slots without a deal keep their
    // defaults. The list must not be empty, since back() is taken from it.
    StopQuote q;
    std::vector<double> d(deals);
    q.last = d.back();
    for (size_t i = 1; i < d.size() && i <= 5; ++i) q.prevLast[i - 1] = d[d.size() - 1 - i];
    return q;
  }
  // Starts from a new result on each call, while positions_, scripts_ and settings_ carry over, so
  // consecutive calls act like consecutive quotes on the same account.
  StopPassResult Run(const StopQuote &q, bool broken = false) {
    StopPassResult r;
    RunStopPasses(positions_, scripts_, stk_, q, settings_, broken, folder_, &r);
    return r;
  }
  // The const covers the record itself; the list behind its stopList pointer can still be changed,
  // which the trailing test uses to plant a distance.
  const InvestorPosition_Lite &At(int i) { return positions_.GetItems()[i]; }

  ScratchFolder scratch_;
  const std::string folder_ = "..\\user\\8001\\";
  const STKPTR stk_ = STKPTR(3, 0, 7);
  EArray<InvestorPosition_Lite> positions_{16};
  EArray<OrderScript> scripts_{32};
  StopSettings settings_;
};

TEST_F(StopEngineTest, ConsecutiveDealCounts) {
  struct Case {
    std::initializer_list<double> deals;
    int count;
    bool fires;
  };
  // Watched level 100, reached from above, with equality counting. {99, 101, 98} fails for three
  // deals because 101 breaks the run, and {100, 99} because the third deal is unknown. The last
  // case asks for nine deals while a quote carries six; it is expected to fire, so a count beyond
  // the stored history must not block the stop for good.
  const Case cases[] = {{{99, 101, 98}, 3, false}, {{100, 100, 99}, 3, true}, {{100, 99}, 3, false},
                        {{101, 99}, 1, true},      {{100, 100, 100, 100, 100, 100, 99}, 9, true}};
  // The zeros stand for deals not seen yet. Compared as plain prices they would lie below 100 and
  // complete the count of two, so they have to be told apart from real deals.
  double prev[5] = {};
  EXPECT_FALSE(PriceReached(99, prev, 2, 100, true));  // an unknown previous deal never counts
  for (const Case &c : cases) {
    StopQuote q = Deals(c.deals);
    EXPECT_EQ(PriceReached(q.last, q.prevLast, c.count, 100, true), c.fires) << q.last << " count " << c.count;
  }
  // Same count as in the table, now through a whole pass: the run with 101 in it leaves the entry
  // alone, the unbroken run queues one closing step and removes the entry.
  settings_.triggerL = 3;
  Position('2', 0, 1);
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(Run(Deals({99, 101, 98})).steps, 0);
  EXPECT_EQ(Run(Deals({100, 100, 99})).steps, 1);
  EXPECT_EQ(CountStopEntries(At(0)), 0);
  EXPECT_EQ(Run(Deals({100, 100, 99})).steps, 0);  // fired once
  const OrderScript &step = scripts_.GetItems()[0];
  // A long is closed by an order of direction '1'. Part 0 gives the plain close offset '1'.
  EXPECT_EQ(step.direction, '1');
  EXPECT_EQ(step.offset, '1');
  EXPECT_EQ(step.kind, 1);
  EXPECT_EQ(step.quantity, 1);
  EXPECT_EQ(step.priceMode, 0);
}

TEST_F(StopEngineTest, TrailingMovesInWholeStepsAndTinyDistancesEndAtOnce) {
  Position('2', 0, 1);
  // Stop 95, distance 2, reference 100. A deal at 104.5 is 4.5 above the reference, which holds
  // two whole steps, so both reference and stop rise by 4, to 104 and 99. The remaining 0.5 waits
  // for a later quote.
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 95, 2, 0, 100, 0, 0, 0), 1);
  const StopPassResult r = Run(Deals({104.5}));
  EXPECT_EQ(r.changed.size(), 1u);
  EXPECT_DOUBLE_EQ(At(0).stopList->first->reference, 104);
  EXPECT_DOUBLE_EQ(At(0).stopList->first->stopLoss, 99);
  Run(Deals({103}));  // never back
  EXPECT_DOUBLE_EQ(At(0).stopList->first->stopLoss, 99);
  // A damaged distance of 1e-12 over a large move is taken in one go.
  At(0).stopList->first->trailing = 0.0002;  // a damaged, tiny distance: taken in one go
  // From the reference 104 the move is 4896, or 24,480,000 steps of 0.0002. The stop ends near
  // 4995; the tolerance leaves room for rounding and for a part step not taken.
  Run(Deals({5000}));
  EXPECT_NEAR(At(0).stopList->first->stopLoss, 99 + (5000 - 104), 1e-3);
}

TEST_F(StopEngineTest, StopBeforeTakeProfitAndOrdersAtTheStopPrice) {
  settings_.triggerL = 1;
  settings_.methodP = 0;
  settings_.stopLossPrice = 1;
  Position('3', 2, 2);  // a short: stop above, profit below
  // The deal at 3001.3 touches the stop at 3001.3 and also lies below the take-profit at 3100, so
  // both prices of the entry are met by one quote. One step may come out of it, and its
  // description must name the stop-loss.
  ASSERT_EQ(AddStopOrder(positions_, 0, 2, 3001.3, 0, 3100, 0, 0, 0, 0), 1);
  EXPECT_EQ(Run(Deals({3001.3})).steps, 1);
  const OrderScript &step = scripts_.GetItems()[0];
  EXPECT_EQ(step.direction, '0');
  EXPECT_EQ(step.offset, '3');  // today's part: close today
  EXPECT_EQ(step.priceMode, 2);
  EXPECT_EQ(step.timeout, -1);
  // With a tick of 0.2, 3001.3 falls half way between 3001.2 and 3001.4; the order is expected on
  // the lower tick.
  EXPECT_NEAR(step.price, 3001.2, 1e-9);
  EXPECT_NE(std::string(step.description).find("执行止损"), std::string::npos);
}

TEST_F(StopEngineTest, SharedListOverTodaysAndOlderParts) {
  settings_.triggerL = 1;
  Position('2', 2, 2);
  Position('2', 1, 3);
  // The entry of 4 is spread over both rows: 2 from today's part, which uses it up, and the other
  // 2 from the older part of 3. That gives two steps with different offsets from one entry, and
  // claimed records on each row what its step has taken.
  ASSERT_EQ(AddStopOrder(positions_, 0, 4, 100, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(At(1).stopList, At(0).stopList);
  const StopPassResult r = Run(Deals({99}));
  ASSERT_EQ(r.steps, 2);
  EXPECT_EQ(scripts_.GetItems()[0].quantity, 2);
  EXPECT_EQ(scripts_.GetItems()[0].offset, '3');
  EXPECT_EQ(scripts_.GetItems()[1].quantity, 2);
  EXPECT_EQ(scripts_.GetItems()[1].offset, '1');
  EXPECT_EQ(CountStopEntries(At(0)), 0);
  EXPECT_EQ(At(0).claimed, 2);
  EXPECT_EQ(At(1).claimed, 2);
}

TEST_F(StopEngineTest, BrokenConnectionTriggersNothingButTrails) {
  settings_.triggerL = 1;
  Position('2', 0, 1);
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  // Stop 90, distance 5, reference 95. The broken quote at 99 is less than one step away; the one
  // at 101 holds one step, moving the stop to 95. The later quote at 99 therefore fires the entry
  // at 100 and leaves this one.
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 90, 5, 0, 95, 0, 0, 0), 1);
  EXPECT_EQ(Run(Deals({99}), true).steps, 0);
  EXPECT_EQ(CountStopEntries(At(0)), 2);
  Run(Deals({101}), true);
  EXPECT_DOUBLE_EQ(At(0).stopList->first->next->stopLoss, 95);  // trailed while broken
  EXPECT_EQ(Run(Deals({99})).steps, 1);                       // after the reconnection
  EXPECT_EQ(CountStopEntries(At(0)), 1);
}

TEST_F(StopEngineTest, IndexVisitsOnlyTheInstrumentsRecordsAndFollowsChanges) {
  settings_.triggerL = 1;
  // A record with another index, put in front so that the wanted record sits at row 1 and a wrong
  // match would show.
  InvestorPosition_Lite other{};
  std::strcpy(other.contract, "x1");
  other.direction = '2';
  other.hedge = '1';
  other.volume = 1;
  other.market = 3;
  other.index = 99;
  positions_.Add(other);
  Position('2', 0, 1);
  PositionIndex index;
  EXPECT_EQ(index.Of(positions_, stk_), (std::vector<int>{1}));
  // Changed in place without a word: the index notices.
  std::swap(positions_.GetItems()[0], positions_.GetItems()[1]);
  EXPECT_EQ(index.Of(positions_, stk_), (std::vector<int>{0}));
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  StopPassResult r;
  // Passing the index must give the same result as a pass without one: the entry on the moved row
  // fires once.
  RunStopPasses(positions_, scripts_, stk_, Deals({99}), settings_, false, folder_, &r, &index);
  EXPECT_EQ(r.steps, 1);
  EXPECT_EQ(index.Of(positions_, STKPTR(3, 0, 5)).size(), 0u);
}

TEST_F(StopEngineTest, AStepThatCannotBeQueuedKeepsItsEntryForTheNextQuote) {
  settings_.triggerL = 1;
  const int r = Position('2', 0, 3);
  ASSERT_EQ(AddStopOrder(positions_, r, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  // A queue with room for one step, taken: the next step needs a bigger block, which the
  // heap refuses.
  EArray<OrderScript> queue{1};
  ASSERT_EQ(queue.Add(OrderScript{}), 0);
  StopPassResult first;
  // Zero makes the next allocation fail and -1 ends that. The two calls enclose just the pass, so
  // that the checks and the log reading after it can allocate again.
  elib::EMemFailAfterForTests(0);
  RunStopPasses(positions_, queue, stk_, Deals({99}), settings_, false, folder_, &first);
  elib::EMemFailAfterForTests(-1);
  // The entry may leave the list only once its step is in the queue. Otherwise a refused
  // allocation would lose the stop and leave the position unprotected; here it stays, nothing is
  // reported as fired, and the failure is logged.
  EXPECT_EQ(first.steps, 0);
  EXPECT_EQ(queue.GetSize(), 1);
  EXPECT_EQ(CountStopEntries(At(r)), 1);
  EXPECT_TRUE(first.fired.empty());
  std::string log;
  ASSERT_TRUE(ReadWholeFile(TradeLogFile('c', ".txt"), &log));
  EXPECT_NE(log.find("错误: 内存不足，对 rb2605(买,投) 执行止损（止损触发: 100.00，浮动: 0.00）未能执行。"), std::string::npos);
  // The next quote queues it.
  StopPassResult second;
  RunStopPasses(positions_, queue, stk_, Deals({98}), settings_, false, folder_, &second);
  EXPECT_EQ(second.steps, 1);
  EXPECT_EQ(queue.GetSize(), 2);
  EXPECT_EQ(CountStopEntries(At(r)), 0);
  ASSERT_EQ(second.fired.size(), 1u);
  EXPECT_EQ(second.fired[0].remaining, 0);
}

TEST_F(StopEngineTest, FiredEntriesStayOutOfListsReadFromAnOldFile) {
  // Two entries set in the same second: only the one that fired is kept out.
  const int r = Position('2', 0, 5);
  ASSERT_EQ(AddStopOrder(positions_, r, 2, 100, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(AddStopOrder(positions_, r, 3, 90, 0, 0, 0, 0, 0, 0), 1);
  // With equal set times the time alone cannot identify an entry, so a mark has to tell the two
  // apart by their other values.
  positions_.GetItems()[r].stopList->first->next->setTime = positions_.GetItems()[r].stopList->first->setTime;
  ASSERT_EQ(SaveStopOrders(positions_, r, false, folder_), 0);
  const std::string file = StopFilePath(folder_, At(r));
  std::vector<FiredStop> fired;
  // The last argument is the quantity left after firing. Zero takes the first entry out; 1 cuts
  // the second from 3 to 1.
  RememberFiredStop(fired, FiredStopMark(file, *At(r).stopList->first, 0));
  RememberFiredStop(fired, FiredStopMark(file, *At(r).stopList->first->next, 1));
  // Read back as a later query does, then the marks applied.
  ASSERT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  ASSERT_EQ(CountStopEntries(At(r)), 2);
  // The result is 1 although two entries are affected, as both sit in the same list. Applying the
  // same marks again below gives 0, so repeating them does not reduce the remaining entry further.
  EXPECT_EQ(ApplyFiredStops(positions_, folder_, fired), 1);
  ASSERT_EQ(CountStopEntries(At(r)), 1);
  EXPECT_DOUBLE_EQ(At(r).stopList->first->stopLoss, 90);
  EXPECT_EQ(At(r).stopList->first->quantity, 1);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, &bytes));
  EXPECT_EQ(bytes.size(), 8u + kStopRecordSize);
  EXPECT_EQ(ApplyFiredStops(positions_, folder_, fired), 0);
}

TEST_F(StopEngineTest, FilesOfKeysWithoutAPositionAreEmptiedAndLogged) {
  const int held = Position('2', 0, 2), gone = Position('3', 0, 1);
  ASSERT_EQ(AddStopOrder(positions_, held, 1, 100, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(AddStopOrder(positions_, gone, 1, 120, 0, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(SaveStopOrders(positions_, -1, false, folder_), 0);
  // The paths are built from the records, so they must be taken before the short's row is removed.
  const std::string heldFile = StopFilePath(folder_, At(held)), goneFile = StopFilePath(folder_, At(gone));
  // The short position closed while nobody watched: the next query lists the long one only.
  FreeStopLists(positions_);
  positions_.RemoveAt(gone);
  ASSERT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  EXPECT_EQ(ClearOrphanStopFiles(positions_, folder_), 1);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(goneFile, &bytes));
  // The length of 8 takes in the literal's closing zero byte. The file stays in place with its
  // magic and no records.
  EXPECT_EQ(bytes, std::string("nrstop2", 8));
  ASSERT_TRUE(ReadWholeFile(heldFile, &bytes));
  EXPECT_EQ(bytes.size(), 8u + kStopRecordSize);
  std::string log;
  ASSERT_TRUE(ReadWholeFile(TradeLogFile('c', ".txt"), &log));
  EXPECT_NE(log.find("没有对应的持仓"), std::string::npos);
  EXPECT_NE(log.find("1手，止损:120.00"), std::string::npos);
  // A new short position of that key later starts without the old entry.
  const int fresh = Position('3', 0, 1);
  ASSERT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  // The new short has the same key and so reads the same file; had it not been emptied, the old
  // stop at 120 would attach itself to a position it was not set for.
  EXPECT_EQ(CountStopEntries(At(fresh)), 0);
  EXPECT_EQ(ClearOrphanStopFiles(positions_, folder_), 0);
}

}  // namespace

// Which price each setting watches for longs and shorts, the take-profit arms, the order
// at the take-profit price and the log line of each side.
TEST_F(StopEngineTest, TriggerPriceBySettingAndSide) {
  // One row is one position with one entry and one quote. methodL and methodP choose the watched
  // price for the stop and the take-profit: 0 the last price, 1 the bid for a long and the ask for
  // a short. The order fields and the log line are checked only where fires is true.
  struct Case {
    const char *what;
    char direction;
    double stop, profit;
    int methodL, methodP, triggerP, profitPrice;
    StopQuote quote;
    bool fires;
    char orderDirection;
    int priceMode;
    double price;
    const char *line;  // the start of the log line
  };
  // prevLast[0] repeats last, so in the cases that need two deals the earlier bid is what can
  // differ. A zero bid or ask stands for an empty side.
  auto quote = [](double last, double bid, double ask, double prevBid = 0, double prevAsk = 0) {
    StopQuote q;
    q.last = last;
    q.bid = bid;
    q.ask = ask;
    q.prevLast[0] = last;
    q.prevBid[0] = prevBid;
    q.prevAsk[0] = prevAsk;
    return q;
  };
  // In several rows the last price and the bid or ask give opposite answers, so watching the wrong
  // one fails. With a long stop at 100, last 101 and bid 99.8, the bid fires and the last price
  // does not. An empty side falls back to the last price. In the final row 110.3 becomes an order
  // at 110.2, on the 0.2 tick.
  const Case cases[] = {
      {"long stop on the bid", '2', 100, 0, 1, 0, 1, 0, quote(101, 99.8, 101.2), true, '1', 0, 0, "止损 rb2605(买,投)"},
      {"long stop on the last price ignores the bid", '2', 100, 0, 0, 0, 1, 0, quote(101, 99.8, 101.2), false, 0, 0, 0, ""},
      {"long stop on an empty bid watches the last price", '2', 100, 0, 1, 0, 1, 0, quote(101, 0, 101.2), false, 0, 0, 0,
       ""},
      {"short stop on the ask", '3', 100, 0, 1, 0, 1, 0, quote(99, 98.8, 100.2), true, '0', 0, 0, "止损: rb2605(卖,投)"},
      {"short stop on the last price ignores the ask", '3', 100, 0, 0, 0, 1, 0, quote(99, 98.8, 100.2), false, 0, 0, 0, ""},
      {"long profit on the bid not yet", '2', 0, 110, 0, 1, 1, 0, quote(111, 109.8, 111.2), false, 0, 0, 0, ""},
      {"long profit on the bid", '2', 0, 110, 0, 1, 1, 0, quote(109, 110, 111), true, '1', 0, 0, "止盈: rb2605(买,投)"},
      {"long profit over two deals of the bid", '2', 0, 110, 0, 1, 2, 0, quote(109, 110, 111, 110.4), true, '1', 0, 0,
       "止盈: rb2605(买,投)"},
      {"long profit with an unknown earlier bid", '2', 0, 110, 0, 1, 2, 0, quote(109, 110, 111, 0), false, 0, 0, 0, ""},
      {"short profit on the last price", '3', 0, 90, 0, 0, 1, 0, quote(90, 89.8, 90.2), true, '0', 0, 0,
       "止盈: rb2605(卖,投)"},
      {"short profit on an empty ask watches the last price", '3', 0, 90, 0, 1, 1, 0, quote(89, 88.8, 0), true, '0', 0, 0,
       "止盈: rb2605(卖,投)"},
      {"long profit ordered at the profit price", '2', 0, 110.3, 0, 0, 1, 1, quote(110.4, 110.2, 110.6), true, '1', 2,
       110.2, "止盈: rb2605(买,投)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one fixture, so state is cleared by hand: lists before the records that point to
    // them, then the queue, then the log file, so that a line found below comes from this case.
    FreeStopLists(positions_);
    positions_.RemoveAt(0, positions_.GetSize());
    scripts_.RemoveAt(0, scripts_.GetSize());
    DeleteFile(TradeLogFile('c', ".txt").c_str());
    settings_ = StopSettings{};
    settings_.triggerL = 1;
    settings_.methodL = c.methodL;
    settings_.methodP = c.methodP;
    settings_.triggerP = c.triggerP;
    settings_.stopProfitPrice = c.profitPrice;
    const int r = Position(c.direction, 0, 1);
    ASSERT_EQ(AddStopOrder(positions_, r, 1, c.stop, 0, c.profit, 0, 0, 0, 0), 1);
    const StopPassResult result = Run(c.quote);
    ASSERT_EQ(result.steps, c.fires ? 1 : 0);
    EXPECT_EQ(CountStopEntries(At(r)), c.fires ? 0 : 1);
    if (!c.fires) continue;
    const OrderScript &step = scripts_.GetItems()[0];
    EXPECT_EQ(step.direction, c.orderDirection);
    EXPECT_EQ(step.offset, '1');
    EXPECT_EQ(step.priceMode, c.priceMode);
    if (c.priceMode == 2) {
      EXPECT_NEAR(step.price, c.price, 1e-9);
      EXPECT_EQ(step.timeout, -1);
    }
    std::string log;
    ASSERT_TRUE(ReadWholeFile(TradeLogFile('c', ".txt"), &log));
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}
