// A market store built from the generated fixture markets for the trend-model tests, with
// helpers that set an instrument's entry, quote and day records in place and build minute
// and tick series.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "datacore/tests/MarketTestSupport.h"
#include "trendchart/TrendTypes.h"

class TrendTest : public MarketTest {
 protected:
  // Metals futures (kind 2): night 0-240, day 720-795, 810-870, 990-1080: 465 minutes.
  static constexpr int kFutures = sim::kFixtureShfe;
  // Day-only market (kind 7): 09:00-10:15, 10:30-11:30, 13:30-15:00: 225 minutes.
  static constexpr int kDay = sim::kFixtureCzce;
  // Index market (kind 1): 09:30-11:30, 13:00-15:00: 240 minutes.
  static constexpr int kIndex = sim::kFixtureIndex;

  // Categories added to the day-only market for the edge cases.
  static constexpr int kNoMinutesCategory = 1;  // no sessions
  static constexpr int kWholeDayCategory = 2;   // 00:00-24:00, 1,441 slots

  void SetUp() override {
    MarketTest::SetUp();
    std::vector<MKINFO> records = sim::FixtureMarketRecords(4000);
    sim::SetCategory(records[kDay], kNoMinutesCategory, "无交易", {});
    sim::SetCategory(records[kDay], kWholeDayCategory, "全天", {{0, 1440}});
    Install(8, records);
    ASSERT_TRUE(Build());
    // Every test instrument in its market's first category unless a test moves it.
    for (int m : {kFutures, kDay, kIndex}) {
      for (int i = 0; i < M(m)->count; ++i) M(m)->names[i].category = 0;
    }
    platform::MessageBoxScript::Clear();
  }

  static STKPTR Stk(int market, int index = 1) {
    return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index));
  }
  STKNAME &Entry(int market, int index = 1) { return M(market)->names[index]; }
  STKREAL &Quote(int market, int index = 1) { return M(market)->quotes[index]; }
  STKDAY &DayRecord(int market, int index = 1) { return M(market)->days[index]; }
  MKCATEGORY &Category(int market, int index = 1) {
    return M(market)->info.categories[M(market)->GetCategory(index)];
  }
  // Price divisor, decimals and volume unit of an instrument.
  void SetUnits(int market, int index, DWORD divisor, BYTE decimals, DWORD volumeUnit = 1) {
    Entry(market, index).priceDivisor = divisor;
    Entry(market, index).decimals = decimals;
    Entry(market, index).volumeUnit = volumeUnit;
  }

  // n per-minute records: price from `prices` (repeating the last), volume `volume` each,
  // third value `third`, no turnover.
  static std::vector<MinuteRecord> Minutes(int n, std::vector<DWORD> prices, float volume = 10, float third = 0) {
    std::vector<MinuteRecord> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      MinuteRecord &r = out[static_cast<size_t>(i)];
      r = MinuteRecord{};
      r.close = prices.empty() ? 0 : prices[std::min<size_t>(static_cast<size_t>(i), prices.size() - 1)];
      r.volume = volume;
      r.amount = third;
    }
    return out;
  }
  // n trades at the given prices (repeating the last), volume `volume`, side alternating.
  static std::vector<TickRecord> Ticks(int n, std::vector<DWORD> prices, float volume = 2) {
    std::vector<TickRecord> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      TickRecord &t = out[static_cast<size_t>(i)];
      t = TickRecord{};
      t.time = PackTime(2024, 5, 7, 9 + i / 60 % 6, i % 60);
      t.price = prices.empty() ? 0 : prices[std::min<size_t>(static_cast<size_t>(i), prices.size() - 1)];
      t.volume = volume;
      t.side = static_cast<BYTE>(i % 2);
    }
    return out;
  }
};
