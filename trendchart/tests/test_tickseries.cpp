// Tick series: the window that follows the newest trade or is scrolled, the price grid of
// four to six whole-unit intervals (also without trades, from the reference alone), the
// reference line, the average with its widening, the volume pane, the open interest filled
// in the shared series through its agent, the cursor, the point tables and the rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "TrendTestSupport.h"
#include "datacore/CDataAgent.h"
#include "elib/EMem.h"
#include "trendchart/_Tick.h"

namespace {

class TickSeriesTest : public TrendTest {
 protected:
  void SetUp() override {
    TrendTest::SetUp();
    SetUnits(kDay, 1, 1, 0);
    Quote(kDay) = STKREAL{};
    Quote(kDay).reference = 3050;
  }
  void TearDown() override {
    CDataAgent::ReleaseAll();
    TrendTest::TearDown();
  }
  // Plot 400 pixels wide (100 ticks), price pane 0..279, volume plot 297..384.
  void LayOut(_Tick &tick, std::vector<TickRecord> &ticks, int market = kDay) {
    tick.Load(ticks.data(), static_cast<int>(ticks.size()), Stk(market));
    tick.SetLayout(RECT{0, 0, 510, 400}, 60, 50, 18, 16);
    tick.Layout(Stk(market));
  }
  std::vector<float> Values(const _Tick &tick) {
    std::vector<float> v;
    for (int i = 0; i < tick.PriceLineCount(); ++i) v.push_back(tick.PriceLines()[i].value);
    return v;
  }
};

TEST_F(TickSeriesTest, AWindowFollowsTheNewestTradesOrIsScrolled) {
  std::vector<TickRecord> ticks = Ticks(300, {3000});
  _Tick tick;
  EXPECT_EQ(tick.PixelsPerTick(), 4.0f);
  LayOut(tick, ticks);
  EXPECT_EQ(tick.TicksThatFit(), 100);
  EXPECT_TRUE(tick.IsFollowing());
  EXPECT_EQ(tick.ShownStart(), 210);  // 90 filled, 10 slots free on the right
  EXPECT_EQ(tick.ShownCount(), 90);
  EXPECT_EQ(tick.PricePoints()[0].x, 61);
  EXPECT_EQ(tick.PricePoints()[89].x, 61 + 89 * 4);
  struct Step {
    int scroll;  // -2 back, -1 half back, 1 half forward, 2 forward
    int first, shown;
    BYTE follow;
  } steps[] = {
      {-2, 110, 100, 0}, {-1, 60, 100, 0}, {-2, 0, 100, 0}, {-2, 0, 100, 0},  // stops at tick 0
      {2, 100, 100, 0},  {2, 200, 100, 1}, {2, 210, 90, 1},                    // at most the last tick,
                                                                               // then the last 90
  };
  for (const Step &s : steps) {
    if (s.scroll < 0) tick.ScrollBack(s.scroll == -1);
    if (s.scroll > 0) tick.ScrollForward(s.scroll == 1);
    tick.Layout(Stk(kDay));
    EXPECT_EQ(tick.FirstShown(), s.first) << s.scroll;
    EXPECT_EQ(tick.ShownCount(), s.shown) << s.first;
    EXPECT_EQ(tick.FollowFlag(), s.follow) << s.first;
  }
  // A window that ended with about 90 ticks returns to following.
  tick.Layout(Stk(kDay));
  EXPECT_TRUE(tick.IsFollowing());
  EXPECT_EQ(tick.ShownStart(), 210);
  ticks.resize(250);
  tick.Load(ticks.data(), 250, Stk(kDay));
  tick.Layout(Stk(kDay));
  EXPECT_EQ(tick.ShownStart(), 160);
}

TEST_F(TickSeriesTest, PriceGridOfFourToSixWholeUnits) {
  struct Case {
    std::vector<DWORD> prices;
    std::vector<float> values;
  } cases[] = {
      {{3001, 3000}, {3002, 3001, 3000, 2999, 2998}},
      {{3000}, {3002, 3001, 3000, 2999, 2998}},
      // Five intervals divide 5 evenly, and a remainder below half an interval means four.
      {{3000, 3005}, {3008, 3006, 3004, 3002, 3000}},
      {{3000, 3061}, {3064, 3048, 3032, 3016, 3000}},
      {{3000, 3100}, {3102, 3085, 3068, 3051, 3034, 3017, 3000}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.prices.back());
    std::vector<TickRecord> ticks = Ticks(static_cast<int>(c.prices.size()), c.prices);
    _Tick tick;
    LayOut(tick, ticks);
    EXPECT_EQ(Values(tick), c.values);
    EXPECT_EQ(tick.Ranges().highest, static_cast<int64_t>(c.values.front()));
    EXPECT_EQ(tick.Ranges().lowest, static_cast<int64_t>(c.values.back()));
    const int n = tick.PriceLineCount();
    EXPECT_EQ(tick.PriceLines()[0].y1, 36);
    EXPECT_EQ(tick.PriceLines()[n - 1].y1, 279);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(tick.PriceLines()[i].side, 3050 > tick.PriceLines()[i].value ? GRID_BELOW : GRID_ABOVE);
    }
  }
}

TEST_F(TickSeriesTest, ReferenceLineAndMappings) {
  std::vector<TickRecord> ticks = Ticks(2, {3000, 3100});
  _Tick tick;
  LayOut(tick, ticks);
  // Lines at 36, 76, 117, 157, 198, 238, 279 for 3102 down to 3000; 3050 between 3051 and 3034.
  EXPECT_EQ(tick.ReferenceLine().top, 198 - 41 * 16 / 17);
  EXPECT_EQ(tick.ReferenceLine().left, 60);
  EXPECT_EQ(tick.ReferenceLine().right, 460);
  EXPECT_FLOAT_EQ(tick.PriceLines()[0].percent, 52 * 100.0f / 3050);
  struct ToY {
    double value;
    int y;
  } toY[] = {{3200, 37}, {3102, 37}, {3051, 156}, {3040, 198 - 41 * 6 / 17 - 1}, {3000, 277}, {2900, 277}};
  for (const ToY &c : toY) EXPECT_EQ(tick.PriceToY(c.value), c.y) << c.value;
  EXPECT_EQ(tick.PriceAtY(36, false), 3102);
  EXPECT_EQ(tick.PriceAtY(279, false), 3000);
  EXPECT_EQ(tick.PriceAtY(300, false), -1);
  EXPECT_EQ(tick.PriceAtY(0, true), 0);  // no cursor yet
  // A reference outside the grid has no line.
  Quote(kDay).reference = 5000;
  tick.Layout(Stk(kDay));
  EXPECT_EQ(tick.ReferenceLine().top, 0);
  EXPECT_EQ(tick.ReferenceLine().right, 0);
}

TEST_F(TickSeriesTest, WithoutTradesTheGridComesFromTheReferenceAndNeverGoesBelowZero) {
  struct Case {
    DWORD divisor;
    BYTE decimals;
    DWORD reference;
    int64_t highest, lowest, ref;
  } cases[] = {
      {100, 2, 1000, 1202, 800, 1000},
      {100, 2, 0, 200, 0, 100},   // no reference: the divisor
      {100, 2, 50, 252, 0, 50},   // reference - 2 x divisor below 0
      {1, 0, 1, 4, 0, 1},
      {10000, 0, 0, 40000, 0, 10000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference);
    SetUnits(kDay, 1, c.divisor, c.decimals);
    Quote(kDay).reference = c.reference;
    std::vector<TickRecord> none;
    _Tick tick;
    LayOut(tick, none);
    EXPECT_EQ(tick.Ranges().highest, c.highest);
    EXPECT_EQ(tick.Ranges().lowest, c.lowest);
    EXPECT_EQ(tick.Ranges().reference, c.ref);
    EXPECT_GE(tick.PriceLineCount(), 5);
    EXPECT_LE(tick.PriceLineCount(), 7);
    EXPECT_EQ(tick.ShownCount(), 0);
  }
}

TEST_F(TickSeriesTest, AverageLineAndItsWidening) {
  // 210 trades at 100 with volume 100, then 90 at 200 with volume 1: the window shows the
  // last 90 (all at 200), the average near 100 widens the range.
  std::vector<TickRecord> ticks = Ticks(300, {100}, 100);
  for (int i = 210; i < 300; ++i) {
    ticks[i].price = 200;
    ticks[i].volume = 1;
  }
  Quote(kDay).reference = 150;
  _Tick tick;
  LayOut(tick, ticks);
  EXPECT_LE(tick.Ranges().lowest, 99);
  ASSERT_NE(tick.AveragePoints(), nullptr);
  EXPECT_NEAR(tick.AveragePoints()[0].value, 2100200.0 / 21001, 0.01);
  tick.SetAverageOption(false);
  tick.Layout(Stk(kDay));
  EXPECT_EQ(tick.Ranges().lowest, 198);
  // Trades below 0.001 weigh 1; a day of them has no average line.
  std::vector<TickRecord> light = Ticks(2, {100, 200}, 0);
  LayOut(tick, light);
  EXPECT_EQ(tick.AveragePoints(), nullptr);
  EXPECT_EQ(tick.AveragePriceAtX(tick.PricePoints()[1].x), 0);
  light[0].volume = 3;
  LayOut(tick, light);
  ASSERT_NE(tick.AveragePoints(), nullptr);
  EXPECT_FLOAT_EQ(tick.AveragePoints()[1].value, 500.0f / 4);
  EXPECT_EQ(tick.AveragePriceAtX(tick.PricePoints()[1].x), 125);
}

TEST_F(TickSeriesTest, VolumePaneAndOpenInterest) {
  SetUnits(kFutures, 1, 1, 0);
  Quote(kFutures) = STKREAL{};
  Quote(kFutures).reference = 3000;
  std::vector<TickRecord> ticks = Ticks(4, {3000}, 1);
  const float volumes[] = {1, 5, 2, 3};
  const float interest[] = {1000, 0, 1003, 1004};
  for (int i = 0; i < 4; ++i) {
    ticks[i].volume = volumes[i];
    ticks[i].amount = interest[i];
  }
  _Tick tick;
  LayOut(tick, ticks, kFutures);
  EXPECT_EQ(ticks[1].amount, 1003);  // filled in the caller's series
  // Two intervals: the highest volume 5 raised to 6; open interest 1000..1004 in whole halves.
  ASSERT_EQ(tick.VolumeLineCount(), 3);
  EXPECT_EQ(tick.Ranges().highestVolume, 6);
  EXPECT_EQ(tick.VolumeLines()[1].value, 3);
  EXPECT_EQ(tick.Ranges().lowestOI, 1000);
  EXPECT_EQ(tick.Ranges().highestOI, 1004);
  EXPECT_EQ(tick.VolumeLines()[0].openInterest, 1004);
  EXPECT_EQ(tick.VolumeLines()[1].openInterest, 1000);
  EXPECT_EQ(tick.VolumeLines()[2].x1, 0);
  EXPECT_EQ(tick.VolumeLines()[2].x2, 510);
  EXPECT_EQ(tick.VolumePoints()[1].y, 384 - static_cast<int>(5 * 85 / 6.0));
  ASSERT_NE(tick.OpenInterestPoints(), nullptr);
  EXPECT_EQ(tick.OpenInterestPoints()[3].y, 298);  // the top pair's pixel
  EXPECT_EQ(tick.OpenInterestPoints()[0].y, 340);
  // Flat open interest: the literal widening by |highest - half| + 1.
  for (TickRecord &t : ticks) t.amount = 1000;
  tick.Layout(Stk(kFutures));
  EXPECT_EQ(tick.Ranges().highestOI, 2000);
  // Other markets: no open-interest line, a volume below the lines is raised to them.
  std::vector<TickRecord> plain = Ticks(3, {3000}, 1);
  LayOut(tick, plain);
  EXPECT_EQ(tick.OpenInterestPoints(), nullptr);
  EXPECT_EQ(tick.Ranges().highestVolume, 2);
  EXPECT_EQ(tick.VolumeAtY(297), 2);
  EXPECT_EQ(tick.VolumeAtY(384), 0);
}

TEST_F(TickSeriesTest, OpenInterestIsFilledInTheSharedSeriesThroughItsAgent) {
  SetUnits(kFutures, 1, 1, 0);
  const std::vector<TickRecord> file = sim::MakeTicks(Record(kFutures), 0, PackTime(2024, 5, 7), 200, 3000, 9);
  const std::string path = FilePath(kFutures, MarketFile::Ticks, Code(kFutures, 1));
  ASSERT_TRUE(sim::WriteRecords(path, file));
  ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 1, 0));
  const int agent = CDataAgent::Attach(Stk(kFutures), AGENT_TICKS, 0, static_cast<HWND>(nullptr));
  ASSERT_GE(agent, 0);
  int count = 0;
  ASSERT_NE(CDataAgent::GetData(agent, &count), nullptr);
  ASSERT_EQ(count, 200);
  TickRecord *series = static_cast<TickRecord *>(CDataAgent::At(agent)->series);
  for (int i : {5, 6, 150}) series[i].amount = 0;
  _Tick tick;
  tick.Load(agent, Stk(kFutures));
  tick.SetLayout(RECT{0, 0, 510, 400}, 60, 50, 18, 16);
  tick.Layout(Stk(kFutures));  // following: down to tick 0
  EXPECT_EQ(series[5].amount, series[7].amount);
  EXPECT_EQ(series[6].amount, series[7].amount);
  EXPECT_EQ(series[150].amount, series[151].amount);
  // A scrolled window fills only down to its first tick.
  series[2].amount = 0;
  series[150].amount = 0;
  tick.ScrollBack(true);  // 110 - 50
  tick.Layout(Stk(kFutures));
  EXPECT_EQ(tick.FirstShown(), 60);
  EXPECT_EQ(series[150].amount, series[151].amount);
  EXPECT_EQ(series[2].amount, 0);
  EXPECT_EQ(CDataAgent::FillOpenInterest(agent, 0), 1);
  EXPECT_EQ(CDataAgent::FillOpenInterest(-1, 0), 0);
}

TEST_F(TickSeriesTest, CursorWithinTheShownTicks) {
  std::vector<TickRecord> ticks = Ticks(50, {3000, 3001, 3002, 3003});
  _Tick tick;
  LayOut(tick, ticks);
  ASSERT_EQ(tick.ShownCount(), 50);  // fewer than 90: from tick 0
  EXPECT_EQ(tick.SetCursorAtX(69), &ticks[2]);
  EXPECT_EQ(tick.SetCursorAtX(70), &ticks[3]);
  EXPECT_EQ(tick.PriceAtY(0, true), 3003);
  EXPECT_EQ(tick.SetCursorAtX(30), nullptr);
  EXPECT_EQ(tick.CursorTick(), 3);
  int x = 0, y = 0;
  EXPECT_EQ(tick.CursorNext(&x, &y), &ticks[4]);
  EXPECT_EQ(x, tick.PricePoints()[4].x);
  EXPECT_EQ(y, tick.PricePoints()[4].y);
  tick.SetCursorAtX(tick.PricePoints()[49].x);
  EXPECT_EQ(tick.CursorNext(&x, &y), &ticks[49]);
  tick.SetCursorAtX(61);
  EXPECT_EQ(tick.CursorPrev(&x, &y), &ticks[0]);
  EXPECT_EQ(tick.PricePoints()[0].hour, 9);
  EXPECT_EQ(tick.PricePoints()[5].minute, 5);
}

TEST_F(TickSeriesTest, PointTablesGrowOnlyWhenTooSmall) {
  _Tick tick;
  struct Case {
    int count, capacity;
  } cases[] = {{50, 120}, {120, 120}, {121, 160}, {150, 160}, {10, 160}, {1000, 1330}};
  for (const Case &c : cases) {
    std::vector<TickRecord> ticks = Ticks(c.count, {3000});
    LayOut(tick, ticks);
    EXPECT_EQ(tick.PointCapacity(), c.capacity) << c.count;
  }
  // Out of memory: the box, and the pane stops.
  _Tick fresh;
  std::vector<TickRecord> ticks = Ticks(10, {3000});
  elib::EMemFailAfterForTests(0);
  LayOut(fresh, ticks);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(fresh.PricePoints(), nullptr);
  EXPECT_EQ(fresh.PriceLineCount(), 0);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "内存不足，图形无法显示。");
}

TEST_F(TickSeriesTest, RectanglesAndTheVolumePaneAboveNinetyPercent) {
  std::vector<TickRecord> ticks = Ticks(10, {3000});
  _Tick tick;
  LayOut(tick, ticks);
  RECT r{};
  tick.GetPlotRect(&r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 36);
  EXPECT_EQ(r.right, 460);
  EXPECT_EQ(r.bottom, 384);
  tick.GetPlotBounds(&r);
  EXPECT_EQ(r.top, 18);
  tick.GetVolumeRect(&r);
  EXPECT_EQ(r.top, 279);
  EXPECT_EQ(r.bottom, 384);
  tick.GetTimeAxisRect(&r);
  EXPECT_EQ(r.top, 384);
  EXPECT_EQ(r.bottom, 400);
  int top = 0, bottom = 0;
  tick.GetVolumeTitleSpan(&top, &bottom);
  EXPECT_EQ(top, 297);
  EXPECT_EQ(bottom, 384);
  EXPECT_EQ(tick.Divider(), 279);
  EXPECT_EQ(tick.ChartCaption().y, 3);
  EXPECT_EQ(tick.PriceCaption().x, 63);
  EXPECT_EQ(tick.TitleSeparator().top, 18);

  tick.SetPriceRatio(1.0f);
  tick.Layout(Stk(kDay));
  EXPECT_EQ(tick.Divider(), -10);
  EXPECT_EQ(tick.PricePane().bottom, 384);
  tick.GetVolumeTitleSpan(&top, &bottom);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(bottom, -1);
}

}  // namespace
