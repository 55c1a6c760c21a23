// The push subscription: its seven sources in order, the rights and repeat tests, the caps
// of 256, the snapshot list, and the incremental sending cases.
#include <gtest/gtest.h>

#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "mainframe/tests/FrameTestSupport.h"

namespace {

// Checks which instruments the frame collects for pushing and for snapshots, and in what order.
// The tests plant instruments in positions, condition orders, alarms, views and data series, let
// the frame fill two lists, and compare them as market and index pairs. Order is part of every
// comparison, since the cap keeps whatever came first. The incremental cases skip the collecting
// and plan on lists built by hand.
std::vector<std::pair<int, int>> Items(const EArray<STKMS> &list) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < list.GetSize(); ++i) {
    const STKMS e = list.GetAt(i);
    const int market = e.market, index = e.index;
    out.emplace_back(market, index);
  }
  return out;
}

// The caller owns the returned list; the tests hand it straight to a unique_ptr.
EArray<STKMS> *List(const std::vector<std::pair<int, int>> &items) {
  auto *list = new EArray<STKMS>(256);
  for (const auto &[m, i] : items) list->Add(STKMS{static_cast<BYTE>(m), static_cast<WORD>(i)});
  return list;
}

class SubscriptionTest : public ShownFrameTest {
 protected:
  // Set in the constructor so that it is in place before the base SetUp runs; the tests use
  // indexes up to 99.
  SubscriptionTest() { instrumentsPerMarket = 100; }
  void SetUp() override {
    ShownFrameTest::SetUp();
    DSINFO rights{};
    // All bits set grants every market, so only a test that takes rights away sees instruments
    // refused.
    std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
    ClientRights().Apply(rights);
  }
  void TearDown() override {
    // Each attached series is detached with the window it was attached for, before the base tears
    // the rest down.
    for (auto &[agent, window] : series) CDataAgent::Detach(agent, window);
    ShownFrameTest::TearDown();
  }
  // Makes new lists on each call, so a second collection in one test starts empty.
  void Collect() {
    push = std::make_unique<EArray<STKMS>>(256);
    snapshots = std::make_unique<EArray<STKMS>>(256);
    frame->CollectSubscriptionLists(push.get(), snapshots.get());
  }
  void Position(int market, int index) {
    InvestorPosition_Lite p{};
    p.market = static_cast<uint8_t>(market);
    p.index = static_cast<uint16_t>(index);
    Fakes().engine->positions.Add(p);
  }
  void Condition(int market, int index) {
    ConditionOrder c{};
    c.stk.market = static_cast<BYTE>(market);
    c.stk.index = static_cast<WORD>(index);
    Fakes().engine->arrays.conditionOrders.Add(c);
  }

  std::unique_ptr<EArray<STKMS>> push, snapshots;
  std::vector<std::pair<int, HWND>> series;
};

TEST_F(SubscriptionTest, OneInstrumentFromManySourcesIsOneElement) {
  Position(0, 3);
  Position(255, 3);  // no instrument
  AlarmData alarm;
  alarm.instrument = STKPTR(0, 0, 3);
  ASSERT_GE(AlarmEngine->Add(alarm), 0);
  // This alarm already carries a reason and is put into the list directly; {2, 8} must therefore
  // be missing from the result.
  alarm.instrument = STKPTR(2, 0, 8);
  alarm.reasons = ALARM_PRICE_UPPER;  // fired: not armed
  AlarmEngine->alarmList.Add(alarm);
  host->Add(VIEW_TECH, STKPTR(0, 0, 3))->subscriptions = {STKMS{0, 3}};
  host->Add(VIEW_TREND, STKPTR(0, 0, 3))->subscriptions = {STKMS{0, 3}, STKMS{0, 3}};
  HWND w = CreatePartWindow();
  // Remembered so that TearDown can detach it.
  series.emplace_back(CDataAgent::Attach(STKPTR(0, 0, 3), AGENT_TICKS, 0, w), w);
  Collect();
  // The index instruments come last, without the repeat test.
  EXPECT_EQ(Items(*push), (std::vector<std::pair<int, int>>{{0, 3}, {0, 0}, {1, 0}}));
}

TEST_F(SubscriptionTest, OfThreeHundredCandidatesTheFirst256InSourceOrderStay) {
  for (int i = 0; i < 100; ++i) Position(0, i);
  for (int i = 0; i < 100; ++i) Condition(1, i);
  FakeView *first = host->Add(VIEW_REPORT);
  FakeView *last = host->Add(VIEW_TECH, STKPTR(2, 0, 0));
  for (int i = 0; i < 50; ++i) first->subscriptions.push_back(STKMS{3, static_cast<WORD>(i)});
  for (int i = 0; i < 100; ++i) last->subscriptions.push_back(STKMS{2, static_cast<WORD>(i)});
  // Positions and condition orders take 200 places and leave 56. Those go to rows 0 to 55 of the
  // last view, so the first view's market 3 rows and the closing index instruments find no room.
  Collect();
  ASSERT_EQ(push->GetSize(), 256);
  const auto items = Items(*push);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(items[i], std::make_pair(0, i));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(items[100 + i], std::make_pair(1, i));
  // The last view comes first.
  for (int i = 0; i < 56; ++i) EXPECT_EQ(items[200 + i], std::make_pair(2, i));
}

TEST_F(SubscriptionTest, OnlyTheIndexInstrumentsPassWithoutTheMarketRight) {
  ClientRights().Clear();
  DSINFO rights{};
  std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
  // Two bytes belong to each market, so market 2 has bytes 4 and 5; clearing both refuses {2, 5}
  // while {3, 5} still passes.
  rights.marketRights[2 * 2] = 0;  // market 2, categories 0..7
  rights.marketRights[2 * 2 + 1] = 0;
  ClientRights().Apply(rights);
  host->Add(VIEW_TECH, STKPTR(2, 0, 5))->subscriptions = {STKMS{2, 5}, STKMS{3, 5}};
  Collect();
  EXPECT_EQ(Items(*push), (std::vector<std::pair<int, int>>{{3, 5}, {0, 0}, {1, 0}}));
  // With no rights at all {3, 5} drops out too, and just the two index instruments remain.
  ClientRights().Clear();
  Collect();
  EXPECT_EQ(Items(*push), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

TEST_F(SubscriptionTest, SnapshotsOfVisibleRowsAndOfChartsWithoutADayRecord) {
  FakeView *board = host->Add(VIEW_REPORT);
  // The doubled row must come out once, so the snapshot list has a repeat test as well.
  board->visibleRows = {STKMS{1, 7}, STKMS{1, 7}, STKMS{1, 8}};
  FakeView *fresh = host->Add(VIEW_TREND, STKPTR(2, 0, 9));
  FakeView *known = host->Add(VIEW_TECH, STKPTR(2, 0, 10));
  (void)fresh;
  (void)known;
  // A first byte of 0 marks the day record as absent. Chart {2, 9} therefore needs a snapshot,
  // while {2, 10}, with a 1 there, does not.
  reinterpret_cast<BYTE *>(&TDataIO::Market(2)->days[9])[0] = 0;
  reinterpret_cast<BYTE *>(&TDataIO::Market(2)->days[10])[0] = 1;
  Collect();
  // Views are walked from the last: the charts before the board.
  EXPECT_EQ(Items(*snapshots), (std::vector<std::pair<int, int>>{{2, 9}, {1, 7}, {1, 8}}));
}

TEST_F(SubscriptionTest, IncrementalSendingPutsNewInstrumentsFirst) {
  std::unique_ptr<EArray<STKMS>> previous(List({{0, 1}, {0, 2}, {0, 3}}));
  // New ones first, then the kept ones in their order.
  std::unique_ptr<EArray<STKMS>> list(List({{0, 2}, {1, 9}, {0, 1}, {1, 8}}));
  // The list is rearranged in place and the result counts the new ones at its front: {1, 9} and
  // {1, 8} give 2. The dropped {0, 3} does not count.
  EXPECT_EQ(PlanIncrementalSubscription(list.get(), *previous), 2);
  EXPECT_EQ(Items(*list), (std::vector<std::pair<int, int>>{{1, 9}, {1, 8}, {0, 2}, {0, 1}}));
  // Only dropped: the kept list with a count of 0.
  list.reset(List({{0, 3}, {0, 1}}));
  EXPECT_EQ(PlanIncrementalSubscription(list.get(), *previous), 0);
  EXPECT_EQ(Items(*list), (std::vector<std::pair<int, int>>{{0, 3}, {0, 1}}));
  // The same set in another order: nothing to send.
  list.reset(List({{0, 3}, {0, 2}, {0, 1}}));
  EXPECT_EQ(PlanIncrementalSubscription(list.get(), *previous), -1);
}

TEST_F(SubscriptionTest, NothingIsSentWithoutBothLinks) {
  host->Add(VIEW_TECH, STKPTR(0, 0, 3))->subscriptions = {STKMS{0, 3}};
  // Tries both ways in, the direct call and the window message; neither may bring a link into
  // being.
  frame->UpdatePushSubscription(false);
  SendMessage(frame->Handle(), WM_FRAME_RESUBSCRIBE, 0, 0);
  EXPECT_EQ(RealTimeLink(), nullptr);
}

}  // namespace
