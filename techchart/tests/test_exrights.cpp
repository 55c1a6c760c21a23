// Ex-rights adjustment, the weight and information-mine files and the marker tips.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "elib/PackTime.h"
#include "techchart/ExRights.h"
#include "techchart/tests/ChartTestSupport.h"

namespace {

// All four prices get the same value, so one expected number serves for each of them. Volume,
// amount and carried get distinct nonzero values, so an adjustment that touched volume or carried
// would show.
BarRecord Bar(PACKTIME t, DWORD price) {
  BarRecord b{};
  b.time = t;
  b.open = b.high = b.low = b.close = price;
  b.volume = 7;
  b.amount = 9;
  b.carried = 11;
  return b;
}

// Every term starts at zero, so a test sets just the terms it wants to act and any others stay
// neutral.
WeightRecord Event(PACKTIME date) {
  WeightRecord w{};
  w.date = date;
  return w;
}

const PACKTIME kD1 = PackTime(2024, 3, 1);
const PACKTIME kD2 = PackTime(2024, 6, 1);

// The 'x' fill leaves no zero bytes outside what is written here, so a title ends only at its own
// terminator. Dates ascend with the index, which the lookups rely on.
std::vector<uint8_t> InfoMines(int n, int firstDay = 1) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * kInfoMineRecordSize, 'x');
  for (int i = 0; i < n; ++i) {
    uint8_t *r = bytes.data() + i * kInfoMineRecordSize;
    // Months are cut to 28 days so that each date is valid: with firstDay 1, i = 27 gives 20240128
    // and i = 28 gives 20240201. From day 337 on the month would pass 12.
    const uint32_t date = 20240000 + 100 * (1 + (firstDay + i - 1) / 28) + 1 + (firstDay + i - 1) % 28;
    std::memcpy(r + kInfoMineDateOffset, &date, 4);
    char title[80];
    std::snprintf(title, sizeof title, "标题%02d", i);
    std::memcpy(r + kInfoMineTitleOffset, title, std::strlen(title) + 1);
  }
  return bytes;
}

}  // namespace

TEST(ExRights, OneEventForwardAndBackward) {
  WeightRecord bonus = Event(kD1);
  bonus.bonus = 30000;  // 3 per 10
  BarRecord before = Bar(PackTime(2024, 2, 1), 1000);
  AdjustBarForward(before, &bonus, 1);
  EXPECT_EQ(before.close, 769u);  // 10 x 1000 / 13
  EXPECT_EQ(before.open, 769u);
  EXPECT_EQ(before.volume, 7.0f);
  EXPECT_EQ(before.carried, 11u);

  BarRecord after = Bar(PackTime(2024, 3, 1), 769);
  AdjustBarBackward(after, &bonus, 1);
  // The exact result is 999.7 and the fraction is dropped, so forward then backward does not
  // restore 1000. This bar lies on the event's day, which backward adjustment includes.
  EXPECT_EQ(after.close, 999u);  // 13 x 769 x 0.1

  WeightRecord dividend = Event(kD1);
  dividend.dividend = 50;
  BarRecord b = Bar(PackTime(2024, 2, 1), 1000);
  AdjustBarForward(b, &dividend, 1);
  // (10 x 1000 - 50) / 10: the dividend is per 10 shares, in the same units as the price.
  EXPECT_EQ(b.close, 995u);
}

TEST(ExRights, EventOrderOnEachSide) {
  // An older dividend of 100 per 10, a newer 10-for-10 bonus: forward applies the newer
  // first, then the older to its result.
  WeightRecord events[2] = {Event(kD1), Event(kD2)};
  events[0].dividend = 100;
  events[1].bonus = 100000;
  // One bar before both events, one between them, one on the newer event's day and one after it.
  std::vector<BarRecord> bars = {Bar(PackTime(2024, 1, 2), 1000), Bar(PackTime(2024, 4, 2), 1000),
                                 Bar(kD2, 1000), Bar(PackTime(2024, 7, 2), 1000)};
  std::vector<BarRecord> forward = bars, backward = bars;
  // The order matters for the first bar: the bonus halves 1000 to 500 and the dividend then gives
  // 490. Dividend first would give 990, then 495.
  AdjustBarsForward(forward.data(), 4, events, 2);
  EXPECT_EQ(forward[0].close, 490u);   // (10 x 500 - 100) / 10
  EXPECT_EQ(forward[1].close, 500u);   // between: only the newer event
  EXPECT_EQ(forward[2].close, 1000u);  // on the event's day: not by it
  EXPECT_EQ(forward[3].close, 1000u);
  AdjustBarsBackward(backward.data(), 4, events, 2);
  EXPECT_EQ(backward[0].close, 1000u);
  EXPECT_EQ(backward[1].close, 1010u);  // (10 x 1000 + 100) x 0.1: only the older event
  // 20 x 1000 x 0.1 = 2000, then (10 x 2000 + 100) x 0.1 = 2010. The older event first would give
  // 2020.
  EXPECT_EQ(backward[2].close, 2010u);  // on the day: by it (newest first), then the older one
}

TEST(ExRights, DividendAbovePriceBecomesZero) {
  WeightRecord dividend = Event(kD1);
  // 10 x 1000 - 20000 is negative, and prices are unsigned, so without a floor at zero the result
  // could wrap to a huge price.
  dividend.dividend = 20000;
  BarRecord b = Bar(PackTime(2024, 2, 1), 1000);
  AdjustBarForward(b, &dividend, 1);
  EXPECT_EQ(b.close, 0u);
  EXPECT_EQ(b.high, 0u);
}

TEST(ExRights, FindAndHasEvents) {
  WeightRecord events[2] = {Event(kD1), Event(kD2)};
  // Both ends of the range are inclusive, so a one-day range on the event's date finds it.
  EXPECT_TRUE(HasWeightEvent(events, 2, kD1, kD1));
  EXPECT_TRUE(HasWeightEvent(events, 2, PackTime(2024, 5, 1), PackTime(2024, 6, 2)));
  // The range runs from the day after one event to the day before the next, the widest gap that
  // must miss both.
  EXPECT_FALSE(HasWeightEvent(events, 2, PackTime(2024, 3, 2), PackTime(2024, 5, 31)));
  EXPECT_FALSE(HasWeightEvent(events, 2, PackTime(2024, 7, 1), PackTime(2024, 8, 1)));
  EXPECT_FALSE(HasWeightEvent(events, 0, kD1, kD2));

  std::vector<uint8_t> mines = InfoMines(10);  // 20240101 .. 20240110
  // Indexes 2 to 4 fall in the range and the newest of them is returned. No match, or a range
  // whose ends are reversed, gives -1.
  EXPECT_EQ(FindInfoMine(mines.data(), 10, 20240103, 20240105), 4);
  EXPECT_EQ(FindInfoMine(mines.data(), 10, 20240110, 20240120), 9);
  EXPECT_EQ(FindInfoMine(mines.data(), 10, 20231201, 20231231), -1);
  EXPECT_EQ(FindInfoMine(mines.data(), 10, 20240105, 20240103), -1);
}

TEST(ExRights, InfoMineTipShowsSixNewestAndTheClosingLine) {
  std::vector<uint8_t> mines = InfoMines(8);
  char text[1024];
  // All eight records match, but titles 07 down to 02 fill the six places, so 01 and 00 are left
  // to the closing line.
  ASSERT_TRUE(InfoMineTip(mines.data(), 8, text, sizeof text, 20240101, 20240131));
  const std::string s = text;
  EXPECT_EQ(s.rfind("历史信息地雷（双击标记查看）\r\n\r\n标题07\r\n标题06\r\n", 0), 0u) << s;
  EXPECT_NE(s.find("标题02\r\n"), std::string::npos);
  EXPECT_EQ(s.find("标题01"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - std::strlen("\r\n更多内容请双击标记查看。")), "\r\n更多内容请双击标记查看。");

  ASSERT_TRUE(InfoMineTip(mines.data(), 8, text, sizeof text, 20240102, 20240103));
  // Two matches fit, so there is no closing line and no line break after the last title. Titles
  // count from 00, so 20240102 is title 01.
  EXPECT_STREQ(text, "历史信息地雷（双击标记查看）\r\n\r\n标题02\r\n标题01");
  EXPECT_FALSE(InfoMineTip(mines.data(), 8, text, sizeof text, 20240201, 20240203));
  // Byte 74 ends a long title.
  std::memset(mines.data() + kInfoMineTitleOffset, 'A', 100);
  ASSERT_TRUE(InfoMineTip(mines.data(), 8, text, sizeof text, 20240101, 20240101));
  // The 100 letters overwrite the title's own terminator, so the length limit alone ends it, after
  // 63 of them.
  EXPECT_EQ(std::string(text).size(), std::strlen("历史信息地雷（双击标记查看）\r\n\r\n") + 63);
}

TEST(ExRights, WeightTipPieces) {
  WeightRecord e = Event(kD1);
  e.bonus = 30000;
  e.rightsPrice = 1250;
  e.dividend = 50;
  char text[512];
  ASSERT_TRUE(WeightTip(&e, 1, text, sizeof text, kD1, kD1, 2, 100));
  EXPECT_STREQ(text, "除权日 2024-03-01\r\n每10股送3.000股\r\n配股价12.50元\r\n每10股送红利0.50元");

  // Only capital: the tradable line, then the total line.
  WeightRecord listing = Event(kD1);
  listing.totalCapital = 5000;
  listing.tradableCapital = 1200;
  // The zero bonus, rights price and dividend add no pieces, and the capital figures are printed
  // unscaled.
  ASSERT_TRUE(WeightTip(&listing, 1, text, sizeof text, kD1, kD1, 2, 100));
  EXPECT_STREQ(text, "除权日 2024-03-01\r\n上市后流通股本1200万股\r\n上市后总股本5000万股");

  // Pieces only while they fit.
  ASSERT_TRUE(WeightTip(&e, 1, text, 40, kD1, kD1, 2, 100));
  // A piece that does not fit is left out whole, not cut. At two bytes per Chinese character the
  // first two pieces take 34 bytes, and the rights price would add 15, past the 40 given.
  EXPECT_STREQ(text, "除权日 2024-03-01\r\n每10股送3.000股");
  EXPECT_FALSE(WeightTip(&e, 1, text, sizeof text, kD2, kD2, 2, 100));
}

class ChartFilesTest : public chart_test::ChartTest {};

TEST_F(ChartFilesTest, WeightsOnlyForKindOneMarkets) {
  using namespace chart_test;
  std::vector<WeightRecord> events = {Event(kD1), Event(kD2)};
  events[1].bonus = 30000;
  char path[512];
  ASSERT_TRUE(data.WeightsPath(kMain, path, sizeof path));
  {
    // The inner block closes the stream, so the bytes are on disk before the chart reads them.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(events.data()), 72);
    out.write("tail", 4);  // a partial record is not read
  }
  ChartUnderTest t(this, data, host, agents, Record({"K"}), kMain);
  // The market's kind is checked before anything else shows an effect: the file exists, yet no
  // records are loaded and no request goes out.
  EXPECT_FALSE(t.chart.LoadWeights());
  EXPECT_EQ(t.chart.WeightCount, 0u);
  EXPECT_TRUE(data.requests.empty());

  data.marketKinds[3] = 1;
  EXPECT_TRUE(t.chart.LoadWeights());
  EXPECT_EQ(t.chart.WeightCount, 2u);
  EXPECT_EQ(t.chart.WeightRecords[1].bonus, 30000u);
  ASSERT_EQ(data.requests.size(), 1u);

  // Forward mode adjusts the copy on every load, never the agent's series.
  data.series[Key(kMain)] = DayBars(PackTime(2024, 5, 20), 20, 1300);
  t.chart.SubscribeSeries(0, false);
  t.chart.ExRightsMode = kExRightsForward;
  t.chart.LoadBarSeries(false, true, 0);
  // The second load proves the copy is fresh: had the first changed the agent's series, this one
  // would give 10 x 1000 / 13 = 769 for the first bar.
  t.chart.LoadBarSeries(false, true, 2);
  EXPECT_EQ(t.chart.Bars[0].close, 1000u);  // 10 x 1300 / 13
  EXPECT_EQ(data.series[Key(kMain)][0].close, 1300u);
  // The last bar is dated after the bonus, so forward adjustment leaves it alone.
  EXPECT_EQ(t.chart.Bars[19].close, 1300u);
}

TEST_F(ChartFilesTest, InfoMineIndexKeepsTheNewest128) {
  using namespace chart_test;
  std::vector<uint8_t> mines = InfoMines(200);
  char path[512];
  ASSERT_TRUE(data.InfoMinePath(kMain, path, sizeof path));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(mines.data()), static_cast<std::streamsize>(mines.size()));
  }
  ChartUnderTest t(this, data, host, agents, Record({"K"}), kMain);
  EXPECT_TRUE(t.chart.LoadInfoMineIndex(false));
  ASSERT_EQ(t.chart.InfoMineCount, 128u);
  // 200 - 128 = 72, so the oldest record kept is the one at index 72 of the file.
  EXPECT_EQ(InfoMineDate(t.chart.InfoMineRecords), InfoMineDate(mines.data() + 72 * kInfoMineRecordSize));
  EXPECT_TRUE(data.requests.empty());
  // Market 3 gets no base-index request; markets 0 and 1 do.
  t.attributes.stk = Stk(1, 1);
  t.chart.LoadInfoMineIndex(true);
  EXPECT_EQ(data.requests.size(), 1u);
}
