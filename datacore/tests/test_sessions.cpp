// Session arithmetic of a market: trading-minute indexes and their times, the clock with its
// hour shift (night sessions), open and trading tests, trading dates, and the clamping of
// category and session counts that come from the market table.
#include <cstring>

#include "MarketTestSupport.h"

namespace {

class SessionTest : public MarketTest {
 protected:
  // A day-only market (clock at +8) with the sessions given for category 0.
  MKINFO DayMarket(std::initializer_list<sim::FixtureSession> sessions) {
    MKINFO m = sim::FixtureMarketRecords(16)[sim::kFixtureCzce];
    m.categoryCount = 0;
    sim::SetCategory(m, 0, "测试", sessions);
    return m;
  }
};

TEST_F(SessionTest, MinuteIndexAndTimeOfTwoSessions) {
  TMarketData m(2, DayMarket({{540, 690}, {810, 900}}));  // 9:00-11:30, 13:30-15:00
  EXPECT_EQ(m.TradingMinutes(0), 240);
  EXPECT_EQ(m.longestDay, 240);
  struct Case {
    int minute;
    int index;
  };
  const Case index[] = {
      {0, 0},     {540, 0},   {600, 60},  {689, 149},
      {690, 149}, {700, 149},  // early in the lunch break: the morning's last minute
      {749, 149}, {750, 150}, {760, 150},  // later: the afternoon's first
      {810, 150}, {899, 239}, {905, 239}, {1439, 239},
  };
  for (const Case &c : index) EXPECT_EQ(m.MinuteIndex(0, c.minute), c.index) << c.minute;
  const Case time[] = {{0, 540}, {149, 689}, {150, 810}, {239, 899}, {10000, 899}, {-5, 540}};
  for (const Case &c : time) EXPECT_EQ(m.MinuteToTime(0, c.minute), c.index) << c.minute;
  // A category the market does not have reads as its last category.
  EXPECT_EQ(m.MinuteToTime(9, 150), 810);
}

TEST_F(SessionTest, CountsAndSessionsFromTheTableAreKeptInBounds) {
  struct Case {
    const char *what;
    std::initializer_list<sim::FixtureSession> sessions;
    int sessionCount;
    int minutes;
  };
  const Case cases[] = {
      {"reversed session dropped", {{540, 690}, {900, 810}}, 1, 150},
      {"empty session dropped", {{540, 540}, {600, 660}}, 1, 60},
      {"end cut at the end of the day", {{1380, 1500}}, 1, 60},
      {"start past the day dropped", {{1500, 1600}, {0, 30}}, 1, 30},
      {"overlapping sessions never exceed a day", {{0, 1440}, {0, 1440}, {600, 700}}, 1, 1440},
      {"no session", {}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TMarketData m(2, DayMarket(c.sessions));
    EXPECT_EQ(m.SessionCount(0), c.sessionCount);
    EXPECT_EQ(m.TradingMinutes(0), c.minutes);
    EXPECT_LE(m.TrendPoints(0), kMaxTrendPoints);
    EXPECT_EQ(+m.info.categories[0].tradingMinutes, c.minutes);
    for (int minute = 0; minute < 1440; minute += 7) {
      const int i = m.MinuteIndex(0, minute);
      EXPECT_GE(i, 0);
      EXPECT_LT(i, std::max(c.minutes, 1));
    }
    const int last = m.MinuteToTime(0, 100000);
    EXPECT_GE(last, 0);
    EXPECT_LT(last, 1440);
  }

  // Counts above the limits are clamped: 20 categories, 9 sessions.
  MKINFO big = DayMarket({{540, 600}});
  big.categoryCount = 20;
  big.categories[0].sessionCount = 9;
  big.categories[0].starts[1] = 610;
  big.categories[0].ends[1] = 620;
  TMarketData m(2, big);
  EXPECT_EQ(m.CategoryCount(), 15);
  EXPECT_EQ(+m.info.categoryCount, 15);
  EXPECT_EQ(m.SessionCount(0), 2);  // the two real ones of the four that are read
  EXPECT_EQ(m.TradingMinutes(0), 70);
}

TEST_F(SessionTest, NightSessionThroughTheHourShift) {
  // Monday 6 May 2024, 13:30 UTC = 21:30 Beijing = 00:30 of Tuesday on the futures clock.
  SetProgramClock(PackTime(2024, 5, 6, 13, 30));
  const std::vector<MKINFO> records = sim::FixtureMarketRecords(16);
  TMarketData shfe(0, records[sim::kFixtureShfe]);
  EXPECT_EQ(shfe.clock, PackTime(2024, 5, 7, 0, 30));
  EXPECT_EQ(shfe.minuteOfDay, 30);
  EXPECT_TRUE(shfe.IsTrading());
  EXPECT_TRUE(shfe.IsCategoryOpen(0));
  EXPECT_EQ(shfe.MinuteIndex(0, shfe.minuteOfDay), 30);
  EXPECT_EQ(+shfe.info.categories[0].minuteIndex, 30);
  EXPECT_EQ(PackTimeDate(shfe.tradingDate[0]), PackTime(2024, 5, 7));
  // Metals: night 0-240, then the day sessions: index 240 is 09:00 of the market day (720).
  EXPECT_EQ(shfe.TradingMinutes(0), 465);
  EXPECT_EQ(shfe.MinuteToTime(0, 240), 720);

  // The day-only exchange at the same moment: Monday 21:30, closed, trading date Monday.
  TMarketData czce(2, records[sim::kFixtureCzce]);
  EXPECT_EQ(czce.minuteOfDay, 21 * 60 + 30);
  EXPECT_FALSE(czce.IsTrading());
  EXPECT_FALSE(czce.IsInSession(0));
  EXPECT_EQ(PackTimeDate(czce.tradingDate[0]), PackTime(2024, 5, 6));

  // Tuesday 08:30 at +8: not open yet, so the trading date is still Monday.
  czce.SetClock(PackTime(2024, 5, 7, 0, 30));
  czce.ResetTradingDates();
  EXPECT_FALSE(czce.IsCategoryOpen(0));
  EXPECT_EQ(PackTimeDate(czce.tradingDate[0]), PackTime(2024, 5, 6));
  // 09:01 is not open either (two minutes after the opening), 09:02 is.
  EXPECT_FALSE(czce.IsOpenAtMinute(0, 541));
  EXPECT_TRUE(czce.IsOpenAtMinute(0, 542));
  czce.SetClock(PackTime(2024, 5, 7, 1, 2));
  EXPECT_TRUE(czce.IsInSession(0));
  EXPECT_TRUE(czce.IsTrading());
  EXPECT_EQ(+czce.info.categories[0].minuteIndex, 2);
}

TEST_F(SessionTest, NothingTradesAtTheWeekend) {
  // Saturday 11 May 2024, 10:00 at +8.
  SetProgramClock(PackTime(2024, 5, 11, 2, 0));
  TMarketData m(2, sim::FixtureMarketRecords(16)[sim::kFixtureCzce]);
  EXPECT_TRUE(m.IsWeekend());
  EXPECT_FALSE(m.IsTrading());
  EXPECT_FALSE(m.IsInSession(0));
  EXPECT_TRUE(m.IsCategoryOpen(0));  // the opening test does not look at the weekday
}

TEST(ShiftPackTimeHours, RollsTheDate) {
  struct Case {
    PACKTIME in;
    int hours;
    PACKTIME out;
  };
  const Case cases[] = {
      {PackTime(2024, 2, 28, 20, 15), 11, PackTime(2024, 2, 29, 7, 15)},
      {PackTime(2023, 12, 31, 23, 59), 1, PackTime(2024, 1, 1, 0, 59)},
      {PackTime(2024, 3, 1, 2, 0), -3, PackTime(2024, 2, 29, 23, 0)},
      {PackTime(2024, 3, 1, 2, 0), 48, PackTime(2024, 3, 3, 2, 0)},
      {PackTime(2024, 3, 1, 2, 0), 0, PackTime(2024, 3, 1, 2, 0)},
  };
  for (const Case &c : cases) EXPECT_EQ(ShiftPackTimeHours(c.in, c.hours), c.out);
}

}  // namespace
