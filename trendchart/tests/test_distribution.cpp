// Price distribution: levels in descending price order with both sides' volumes and their
// relation to the reference, the open-interest changes of the private copy, the eight
// trade classes with their unchanged parts, the largest level, and out of memory.
#include <gtest/gtest.h>

#include <vector>

#include "TrendTestSupport.h"
#include "elib/EMem.h"
#include "trendchart/CDistributePrice.h"

namespace {

// Fixture for a futures instrument. SetUp runs before each test, so a day record or volume unit
// changed in one test is put back for the next by the base class and the lines below.
class DistributionTest : public TrendTest {
 protected:
  void SetUp() override {
    TrendTest::SetUp();
    SetUnits(kFutures, 1, 1, 0);
    Quote(kFutures) = STKREAL{};
    // The reference 102 lies between the prices of the first test, so that levels above, equal to
    // and below it all occur.
    Quote(kFutures).reference = 102;
    DayRecord(kFutures) = STKDAY{};
  }
  // The open interest travels in the amount field; it is the level after the trade, not the
  // change.
  static TickRecord Trade(DWORD price, float volume, BYTE side, float interest = 0) {
    TickRecord t{};
    t.price = price;
    t.volume = volume;
    t.side = side;
    t.amount = interest;
    return t;
  }
};

TEST_F(DistributionTest, LevelsInDescendingPriceOrder) {
  // Price 100 comes twice, once per side, and must merge into one level. Side 2 at 95 is neither
  // buy nor sell and is expected among the sell volume.
  const std::vector<TickRecord> ticks = {Trade(100, 3, 0), Trade(105, 2, 1), Trade(100, 4, 1),
                                         Trade(110, 1, 0), Trade(95, 6, 2), Trade(102, 5, 0)};
  CDistributePrice d;
  ASSERT_TRUE(d.SetTicks(ticks.data(), static_cast<int>(ticks.size()), Stk(kFutures)));
  d.Build(Stk(kFutures));
  struct Level {
    DWORD price, buy, sell, relation;
  } levels[] = {{110, 1, 0, LEVEL_ABOVE}, {105, 0, 2, LEVEL_ABOVE}, {102, 5, 0, LEVEL_EQUAL},
                {100, 3, 4, LEVEL_BELOW}, {95, 0, 6, LEVEL_BELOW}};
  // Stops the test on a wrong count, as the loop below reads five levels.
  ASSERT_EQ(d.LevelCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Levels()[i].price, levels[i].price);
    EXPECT_EQ(d.Levels()[i].buyVolume, levels[i].buy);
    EXPECT_EQ(d.Levels()[i].sellVolume, levels[i].sell);
    EXPECT_EQ(d.Levels()[i].relation, levels[i].relation);
  }
  DWORD largest = 0;
  EXPECT_EQ(d.MaxLevelVolume(&largest), 5);
  // Both sides of a level count together: 3 + 4 at price 100 gives 7, more than the 6 at 95.
  EXPECT_EQ(largest, 7u);
  EXPECT_EQ(d.LargestLevelVolume(), 7u);
  EXPECT_EQ(d.TotalVolume(), 21u);
  EXPECT_EQ(d.Divisor(), 1.0f);
  // The view's ticks are not changed; a second build gives the same result.
  EXPECT_EQ(ticks[0].amount, 0);
  // Build has to start from zero each time; if it added to the earlier result, the total would be
  // 42 instead of 21.
  d.Build(Stk(kFutures));
  EXPECT_EQ(d.LevelCount(), 5);
  EXPECT_EQ(d.TotalVolume(), 21u);
}

// The class follows from the change of open interest against the volume, then from the side. No
// change is a swap, a change as large as the volume is a double open or close, and other changes
// open or close one side.
TEST_F(DistributionTest, TradesClassifiedByTheirChangeOfOpenInterest) {
  struct Case {
    const char *what;
    DWORD unit;
    float previous;  // the day record's open interest before the day
    float change;
    float volume;
    BYTE side;
    int cls;
    // The class total is the whole volume, and the rest is the volume less the size of the change:
    // volume 5 with change -2 gives 5 and 3. A change of 7 on volume 5 gives a rest of 0, not a
    // wrapped unsigned number.
    DWORD total;
    int rest;        // -1: none
    DWORD restTotal;
  } cases[] = {
      {"多换", 1, 1000, 0, 5, 0, DIST_LONG_SWAP, 5, -1, 0},
      {"空换", 1, 1000, 0, 5, 1, DIST_SHORT_SWAP, 5, -1, 0},
      {"空换 of a side of neither", 1, 1000, 0, 5, 2, DIST_SHORT_SWAP, 5, -1, 0},
      {"双开", 1, 1000, 5, 5, 0, DIST_DOUBLE_OPEN, 5, -1, 0},
      {"双平", 1, 1000, -5, 5, 1, DIST_DOUBLE_CLOSE, 5, -1, 0},
      {"多开", 1, 1000, 2, 5, 0, DIST_LONG_OPEN, 5, DIST_LONG_OPEN_REST, 3},
      {"空开", 1, 1000, 2, 5, 1, DIST_SHORT_OPEN, 5, DIST_SHORT_OPEN_REST, 3},
      {"空平", 1, 1000, -2, 5, 0, DIST_SHORT_CLOSE, 5, DIST_SHORT_CLOSE_REST, 3},
      {"多平", 1, 1000, -2, 5, 1, DIST_LONG_CLOSE, 5, DIST_LONG_CLOSE_REST, 3},
      {"双开 by units: c 1, m 1", 2, 1000, 2, 3, 0, DIST_DOUBLE_OPEN, 3, -1, 0},
      {"a change larger than the volume", 1, 1000, 7, 5, 0, DIST_LONG_OPEN, 5, DIST_LONG_OPEN_REST, 0},
      {"no previous open interest: 多换", 1, 0, 0, 5, 0, DIST_LONG_SWAP, 5, -1, 0},
      {"no previous open interest: 空换", 1, 0, 0, 5, 1, DIST_SHORT_SWAP, 5, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Change and volume are compared in whole units: with unit 2, change 2 and volume 3 both
    // become 1 and match, while the total stays 3.
    Entry(kFutures).volumeUnit = c.unit;
    DayRecord(kFutures).refVolume = c.previous;
    // The first trade against the previous day's open interest (or, without one, 1,234).
    const float interest = (c.previous != 0 ? c.previous : 1234) + c.change;
    const TickRecord t = Trade(100, c.volume, c.side, interest);
    CDistributePrice d;
    ASSERT_TRUE(d.SetTicks(&t, 1, Stk(kFutures)));
    d.Build(Stk(kFutures));
    // The copy's amount now holds the change, 1005 against 1000 becoming 5. Without a previous
    // open interest it is 0, so 1,234 is not mistaken for a change.
    EXPECT_EQ(d.TickCopy()[0].amount, c.previous != 0 ? c.change : 0);
    // Checks all totals, so volume booked in a second class fails too.
    for (int k = 0; k < DIST_TOTALS; ++k) {
      const DWORD expected = k == c.cls ? c.total : k == c.rest ? c.restTotal : 0;
      EXPECT_EQ(d.Total(k), expected) << k;
    }
  }
  // Later trades against the trade before them.
  Entry(kFutures).volumeUnit = 0;  // counts as 1
  DayRecord(kFutures).refVolume = 1000;
  // The changes are +4, -4 and +1. The first two equal their volumes of 4; the last leaves 2 of
  // its 3 unchanged.
  const std::vector<TickRecord> ticks = {Trade(100, 4, 0, 1004), Trade(101, 4, 1, 1000), Trade(101, 3, 0, 1001)};
  CDistributePrice d;
  ASSERT_TRUE(d.SetTicks(ticks.data(), 3, Stk(kFutures)));
  d.Build(Stk(kFutures));
  EXPECT_EQ(d.Total(DIST_DOUBLE_OPEN), 4u);
  EXPECT_EQ(d.Total(DIST_DOUBLE_CLOSE), 4u);
  EXPECT_EQ(d.Total(DIST_LONG_OPEN), 3u);
  EXPECT_EQ(d.Total(DIST_LONG_OPEN_REST), 2u);
}

TEST_F(DistributionTest, TickCopyGrowsOnlyWhenTooSmallAndOutOfMemoryEmptiesIt) {
  std::vector<TickRecord> ticks(200, Trade(100, 1, 0));
  CDistributePrice d;
  d.Build(Stk(kFutures));  // no copy yet
  EXPECT_EQ(d.LevelCount(), 0);
  ASSERT_TRUE(d.SetTicks(ticks.data(), 50, Stk(kFutures)));
  const TickRecord *first = d.TickCopy();
  ASSERT_TRUE(d.SetTicks(ticks.data(), 120, Stk(kFutures)));
  // The same address shows that the buffer made for 50 ticks was reused.
  EXPECT_EQ(d.TickCopy(), first);  // room for 120
  ASSERT_TRUE(d.SetTicks(ticks.data(), 200, Stk(kFutures)));
  EXPECT_EQ(d.TickCount(), 200);
  d.Build(Stk(kFutures));
  EXPECT_EQ(d.LevelCount(), 1);

  // 400 is more than was asked for before, so that SetTicks has to allocate and meets the failure
  // set below.
  ticks.resize(400, Trade(99, 1, 1));
  // 0 makes the very next allocation fail; -1 switches the failures off again, which must happen
  // before later code allocates.
  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(d.SetTicks(ticks.data(), 400, Stk(kFutures)));
  elib::EMemFailAfterForTests(-1);
  // The failed call also gives up the earlier copy of 200 ticks, so the Build below finds nothing
  // and clears the old level and total.
  EXPECT_EQ(d.TickCopy(), nullptr);
  d.Build(Stk(kFutures));
  EXPECT_EQ(d.LevelCount(), 0);
  EXPECT_EQ(d.TotalVolume(), 0u);
  // One box in all: the failed SetTicks reports the error, and Build without a copy stays silent.
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "内存不足，图形无法显示。");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "错误");
}

}  // namespace
