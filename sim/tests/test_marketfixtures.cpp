// The market data generators: sound market tables, unique plain codes, bars and deals
// only inside their sessions, in time order, with volumes that only grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "sim/MarketFixtures.h"

namespace {

// The tests ask the generators for market records, name tables, quotes and time series, then check
// each element against the rules that readers of such data depend on. Market records come first,
// because the name tables and the series take their categories and sessions from them. Checks
// inside large loops mostly use ASSERT, so the first bad element ends the test instead of printing
// thousands of failures. MinuteOfDay turns a packed time into the minute count in which sessions
// are stated.
int MinuteOfDay(PACKTIME t) { return static_cast<int>(PackTimeHour(t) * 60 + PackTimeMinute(t)); }

TEST(MarketFixtures, MarketTablesHaveSoundSessionsAndPlainNames) {
  const std::vector<MKINFO> records = sim::ManyMarketRecords(48, 2000);
  ASSERT_EQ(records.size(), 48u);
  EXPECT_EQ(sim::MarketTableBytes(records).size(), 48u * 1590u);
  std::set<std::string> folders;
  for (const MKINFO &m : records) {
    // The length is bounded by the field, so a name that fills it without a final zero is not read
    // past its end.
    const std::string folder(m.folder, strnlen(m.folder, sizeof m.folder));
    const std::string ext(m.extension, strnlen(m.extension, sizeof m.extension));
    EXPECT_TRUE(IsPlainFileName(folder.c_str())) << folder;
    EXPECT_TRUE(IsPlainFileName(ext.c_str())) << ext;
    EXPECT_TRUE(folders.insert(folder).second) << folder;
    // The unary plus hands the macro a copy of the value, so no reference is bound to a field of
    // the record.
    EXPECT_EQ(+m.capacity, 2000);
    ASSERT_GE(+m.categoryCount, 1);
    ASSERT_LE(+m.categoryCount, 15);
    for (int c = 0; c < m.categoryCount; ++c) {
      const MKCATEGORY &cat = m.categories[c];
      ASSERT_GE(cat.sessionCount, 1);
      ASSERT_LE(cat.sessionCount, 4);
      // Starting at -1 lets the first session begin at minute 0. The later comparison is strict,
      // so two sessions may not even touch.
      int previousEnd = -1;
      for (int s = 0; s < cat.sessionCount; ++s) {
        const int start = cat.starts[s];
        const int end = cat.ends[s];
        EXPECT_LT(start, end);  // a night session is never written reversed
        EXPECT_LE(end, 1440);
        EXPECT_GT(start, previousEnd);
        previousEnd = end;
      }
      // The opening and closing minutes repeat the first start and the last end, so a change to
      // the sessions must update them too.
      EXPECT_EQ(+cat.openMinute, +cat.starts[0]);
      EXPECT_EQ(+cat.closeMinute, +cat.ends[cat.sessionCount - 1]);
    }
  }
  // The metals exchange trades at night through its clock shift.
  EXPECT_EQ(+records[sim::kFixtureShfe].hourShift, 11);
  EXPECT_EQ(+records[sim::kFixtureShfe].categories[0].starts[0], 0);
  EXPECT_EQ(records[sim::kFixtureIndex].kind, 1);
}

TEST(MarketFixtures, NameTablesHoldThousandsOfUniquePlainCodes) {
  const std::vector<MKINFO> records = sim::FixtureMarketRecords(4000);
  for (int market = 0; market < 4; ++market) {
    SCOPED_TRACE(market);
    const std::vector<STKNAME> names = sim::MakeNameTable(records[market], market, 3000);
    ASSERT_EQ(names.size(), 3000u);
    std::set<std::string> codes;
    for (size_t i = 0; i < names.size(); ++i) {
      const STKNAME &e = names[i];
      const std::string code(e.code, strnlen(e.code, sizeof e.code));
      ASSERT_LE(code.size(), 6u);
      ASSERT_TRUE(IsPlainFileName(code.c_str())) << code;
      ASSERT_TRUE(codes.insert(code).second) << code;
      // The length must be below the field size, which proves that the name has a final zero.
      ASSERT_LT(strnlen(e.name, sizeof e.name), sizeof e.name);
      ASSERT_LT(+e.category, +records[market].categoryCount);
      ASSERT_EQ(e.selfIndex, i);
      ASSERT_EQ(e.market, market);
      ASSERT_GT(+e.priceDivisor, 0u);
    }
    const std::vector<sim::TradeCode> trade = sim::MakeTradeCodes(names);
    ASSERT_EQ(trade.size(), names.size());
    // The trade code starts with the capital of the plain code's first letter, and both tables
    // share one order.
    EXPECT_EQ(std::toupper(static_cast<unsigned char>(names[0].code[0])), trade[0][0]);
    const std::vector<STKREAL> quotes = sim::MakeSnapshot(names);
    for (const STKREAL &q : quotes) {
      ASSERT_LE(q.low, q.last);
      ASSERT_GE(q.high, q.last);
      ASSERT_LT(q.bid[0].price, q.ask[0].price);
    }
  }
  EXPECT_STREQ(sim::MakeNameTable(records[0], 0, 1)[0].code, "cu2405");
}

TEST(MarketFixtures, SeriesStayInsideTheirSessionsAndInOrder) {
  const std::vector<MKINFO> records = sim::FixtureMarketRecords(100);
  const MKINFO &shfe = records[sim::kFixtureShfe];
  const MKCATEGORY &metals = shfe.categories[0];
  // Bars carry the minute in which they end, so the start is excluded and the end included: a
  // session from 0 to 60 takes minutes 1 to 60.
  auto inSession = [&](int minuteEnd) {
    for (int s = 0; s < metals.sessionCount; ++s) {
      if (minuteEnd > metals.starts[s] && minuteEnd <= metals.ends[s]) return true;
    }
    return false;
  };
  for (int minutes : {1, 5, 60}) {
    SCOPED_TRACE(minutes);
    const std::vector<BarRecord> bars = sim::MakeIntradayBars(shfe, 0, PackTime(2024, 5, 3), 3, minutes, 68000);
    ASSERT_FALSE(bars.empty());
    for (size_t i = 0; i < bars.size(); ++i) {
      const BarRecord &b = bars[i];
      ASSERT_TRUE(IsValidPackTime(b.time));
      ASSERT_TRUE(inSession(MinuteOfDay(b.time))) << MinuteOfDay(b.time);
      const int dow = DayOfWeek(b.time);
      ASSERT_TRUE(dow != 0 && dow != 6);
      ASSERT_LE(b.low, std::min(b.open, b.close));
      ASSERT_GE(b.high, std::max(b.open, b.close));
      if (i) {
        ASSERT_LT(bars[i - 1].time, b.time);
      }
    }
  }
  // Two days of one-minute bars at 465 trading minutes a day make 930 bars.
  EXPECT_EQ(sim::MakeIntradayBars(shfe, 0, PackTime(2024, 5, 3), 2, 1, 68000).size(), 2u * 465u);
  // 3 May 2024 is a Friday. Counting it as the first of ten weekdays and skipping two weekends
  // gives 16 May.
  EXPECT_EQ(sim::MakeDayBars(PackTime(2024, 5, 3), 10, 100).back().time, PackTime(2024, 5, 16));

  const std::vector<TickRecord> ticks = sim::MakeTicks(shfe, 0, PackTime(2024, 5, 7), 1000, 68000);
  ASSERT_EQ(ticks.size(), 1000u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    // Several ticks may share one time, so equal neighbours pass here, unlike the bars above.
    ASSERT_LE(ticks[i - 1].time, ticks[i].time);
    ASSERT_LE(ticks[i - 1].volume, ticks[i].volume);
  }
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(465, 68000);
  for (size_t i = 1; i < minutes.size(); ++i) ASSERT_LE(minutes[i - 1].volume, minutes[i].volume);

  const std::vector<sim::TrendDay> days = {{PackTime(2024, 5, 6), sim::MakeTrendDay(466, 1)},
                                           {PackTime(2024, 5, 7), {}}};
  // A day without points still takes its full block: 4 + 2 * (4 + 5592) = 11,196 bytes.
  EXPECT_EQ(sim::TrendFileBytes(466, days).size(), 4u + 2u * (4u + 12u * 466u));
}

}  // namespace
