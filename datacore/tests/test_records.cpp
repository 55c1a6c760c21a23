// Byte layouts of the stored records, the time search and the packed-time validity test.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "datacore/StockTypes.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"

namespace {

// Checks fixed facts of the data types without files, clock or server. Sizes and offsets are
// compared with literal numbers, so a changed field or packing setting fails here before it can
// misread stored data. The other tests call the small helpers on values built in memory and
// compare the results. No state passes between the tests, so they can run in any order.
TEST(Records, SizesAndOddOffsets) {
  EXPECT_EQ(sizeof(STKPTR), 4u);
  EXPECT_EQ(sizeof(STKMS), 3u);
  EXPECT_EQ(sizeof(STKNAME), 32u);
  EXPECT_EQ(sizeof(STKREAL), 124u);
  EXPECT_EQ(sizeof(STKHIST), 60u);
  EXPECT_EQ(sizeof(STKDAY), 26u);
  EXPECT_EQ(sizeof(STKEXT), 244u);
  EXPECT_EQ(sizeof(TickRecord), 20u);
  EXPECT_EQ(sizeof(MinuteRecord), 28u);
  EXPECT_EQ(sizeof(TrendRecord), 12u);
  EXPECT_EQ(sizeof(BarRecord), 32u);
  EXPECT_EQ(sizeof(NEWSITEM), 92u);
  EXPECT_EQ(sizeof(HOTKEYITEM), 40u);
  EXPECT_EQ(sizeof(FONTITEM), 20u);
  EXPECT_EQ(sizeof(TradeTimeEntry), 33u);
  EXPECT_EQ(TTradeTime::kFileSize, 24872u);

  // A two-byte index at offset 1 is possible only with byte packing; natural alignment would move
  // it to 2 and make the record 4 bytes long.
  EXPECT_EQ(offsetof(STKMS, index), 1u);
  EXPECT_EQ(offsetof(STKNAME, name), 9u);
  EXPECT_EQ(offsetof(STKNAME, priceDivisor), 18u);
  EXPECT_EQ(offsetof(STKNAME, volumeUnit), 22u);
  EXPECT_EQ(offsetof(STKNAME, decimals), 26u);
  EXPECT_EQ(offsetof(STKDAY, balance), 2u);
  EXPECT_EQ(offsetof(STKDAY, refVolume), 22u);
  EXPECT_EQ(offsetof(STKREAL, time), 36u);
  EXPECT_EQ(offsetof(STKREAL, ask), 80u);
  EXPECT_EQ(offsetof(STKREAL, settlement), 120u);
  EXPECT_EQ(offsetof(BarRecord, carried), 28u);
  EXPECT_EQ(offsetof(TickRecord, side), 16u);
}

TEST(Records, QuoteTimeWordKeepsTopByte) {
  STKREAL q = {};
  // The top byte is set beforehand so that a SetTime which overwrites the whole word fails.
  q.time = 0xAB000000u;
  q.SetTime(23, 59, 58);
  EXPECT_EQ(q.Hour(), 23);
  EXPECT_EQ(q.Minute(), 59);
  EXPECT_EQ(q.Second(), 58);
  EXPECT_EQ(q.time >> 24, 0xABu);
  // Minute and second take six bits each and the hour starts at bit 12: 94208 + 3776 + 58 = 98042.
  EXPECT_EQ(q.time & 0xFFFFFFu, (23u << 12) | (59u << 6) | 58u);
}

TEST(Records, HistoryShiftsNewestFirstAndFillsEmptyQuotes) {
  STKHIST h = {};
  // Six pushes into five slots leave 60, 50, 40, 30, 20.
  for (DWORD p = 1; p <= 6; ++p) h.Push(p * 10, p * 10 - 1, p * 10 + 1);
  EXPECT_EQ(h.last[0], 60u);
  EXPECT_EQ(h.last[4], 20u);  // the oldest (10) fell out
  EXPECT_EQ(h.bid[0], 59u);
  EXPECT_EQ(h.ask[4], 21u);
  h.Push(70, 0, 0);  // no bid or ask: the last price stands in
  EXPECT_EQ(h.bid[0], 70u);
  EXPECT_EQ(h.ask[0], 70u);
}

TEST(BinarySearchTime, FindsPlaceOverRecordsOfAnySize) {
  std::vector<TickRecord> ticks(3);
  ticks[0].time = 10;
  ticks[1].time = 20;
  ticks[2].time = 30;
  struct Case {
    PACKTIME t;
    int expected;
  };
  // The result is the index of the first record not earlier than t, or the count when there is
  // none: 15 and 20 both give 1, 35 gives 3.
  for (const Case c : {Case{5, 0}, Case{10, 0}, Case{15, 1}, Case{20, 1}, Case{25, 2}, Case{30, 2}, Case{35, 3}}) {
    EXPECT_EQ(BinarySearchTime(ticks.data(), 3, sizeof(TickRecord), c.t), c.expected) << c.t;
  }
  // Same over 32-byte bars, with unsigned comparison of full PACKTIME values.
  std::vector<BarRecord> bars(4);
  const PACKTIME times[4] = {PackTime(2023, 12, 29), PackTime(2024, 1, 2), PackTime(2024, 1, 3), PackTime(2024, 1, 4)};
  for (int i = 0; i < 4; ++i) bars[i].time = times[i];
  // 1 January lies between 29 December and 2 January, so the year must outweigh the month in the
  // packed value.
  EXPECT_EQ(BinarySearchTime(bars.data(), 4, sizeof(BarRecord), PackTime(2024, 1, 1)), 1);
  EXPECT_EQ(BinarySearchTime(bars.data(), 4, sizeof(BarRecord), PackTime(2024, 1, 4)), 3);
  EXPECT_EQ(BinarySearchTime(bars.data(), 4, sizeof(BarRecord), PackTime(2025, 1, 1)), 4);
  // No records.
  EXPECT_EQ(BinarySearchTime(bars.data(), 0, sizeof(BarRecord), 1), 0);
  EXPECT_EQ(BinarySearchTime(nullptr, 5, sizeof(BarRecord), 1), 0);
}

TEST(PackTimeValidity, MonthLengthsAndLeapYears) {
  struct Case {
    PACKTIME t;
    bool valid;
  };
  // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 has one.
  const Case cases[] = {
      {PackTime(2000, 2, 29), true},       {PackTime(2008, 2, 29), true},
      {PackTime(1900, 2, 29), false},      {PackTime(2009, 2, 29), false},
      {PackTime(2024, 4, 31), false},      {PackTime(2024, 12, 31, 23, 59), true},
      {PackTime(2024, 0, 1), false},       {PackTime(2024, 13, 1), false},
      {PackTime(2024, 1, 0), false},       {PackTime(2024, 1, 1, 24, 0), false},
      {PackTime(2024, 1, 1, 0, 60), false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsValidPackTime(c.t), c.valid) << std::hex << c.t;
}

}  // namespace
