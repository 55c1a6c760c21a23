// One day of minute trend: loading the live series, the pane split and its corrections, the
// price grid (lines by height or given, labels, percent), the mappings both ways, the time
// axis over breaks with its labels and thinning, the price points, the average line, the
// volume pane with open interest, the instrument guards and out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrendTestSupport.h"
#include "elib/EMem.h"
#include "techchart/TickDifferences.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/_TickData.h"

namespace {

struct Frame {
  int width = 600;
  int height = 400;
  int left = 60;
  int right = 50;
  int title = 18;
  int label = 30;
  int bottom = 16;
};

class MinuteDayTest : public TrendTest {
 protected:
  // Lays out `day` as the only column with the given ranges (integer prices).
  void LayOut(_TickData &day, const STKPTR &stk, Frame f, float ratio, int halfLines, int64_t hi = 1100,
              int64_t lo = 900, int64_t ref = 1000, float volume = 100, float highOI = 0, float lowOI = 0) {
    day.SetMargins(TrendMargins{f.left, f.right, f.title, f.label, f.bottom});
    day.SetRect(RECT{0, 0, f.width, f.height});
    TrendRanges ranges;
    ranges.highest = hi;
    ranges.lowest = lo;
    ranges.reference = ref;
    ranges.highestVolume = volume;
    ranges.highestOI = highOI;
    ranges.lowestOI = lowOI;
    day.SetRanges(ranges);
    day.SetColumnPosition(COLUMN_ONLY);
    day.Layout(stk, ratio, halfLines);
  }
  std::vector<std::string> ShownLabels(const _TickData &day) {
    std::vector<std::string> out;
    for (int i = 0; i < day.TimeLabelCount(); ++i) {
      if (day.TimeLabels()[i].shown) out.push_back(day.TimeLabels()[i].text);
    }
    return out;
  }
};

TEST_F(MinuteDayTest, InstrumentGuardsAndPriceUnit) {
  struct Case {
    DWORD divisor;
    BYTE decimals;
    unsigned unit;
  } cases[] = {{100, 2, 1}, {100, 1, 10}, {1000, 0, 1000}, {10000, 2, 100}, {1, 0, 1}, {0, 0, 1}, {100, 200, 1}};
  for (const Case &c : cases) {
    SetUnits(kDay, 1, c.divisor, c.decimals);
    EXPECT_EQ(GetPriceUnit(Stk(kDay)), c.unit) << c.divisor << " " << int(c.decimals);
  }
  // A divisor or volume unit of 0 counts as 1, decimals stay within 0..10, a category
  // without trading minutes still has two slots.
  SetUnits(kDay, 1, 0, 200, 0);
  Entry(kDay).category = kNoMinutesCategory;
  const TrendInstrument t = TrendInstrument::Of(Stk(kDay));
  EXPECT_EQ(t.divisor, 1u);
  EXPECT_EQ(t.volumeUnit, 1u);
  EXPECT_EQ(t.decimals, 10u);
  EXPECT_EQ(t.slots, 2);
  EXPECT_EQ(TrendInstrument::Of(STKPTR()).market, nullptr);
  EXPECT_EQ(GetPriceUnit(STKPTR()), 1u);
}

TEST_F(MinuteDayTest, LoadingTurnsCumulativeValuesIntoMinutes) {
  std::vector<MinuteRecord> series = Minutes(4, {100, 101, 102, 103});
  const float volumes[] = {10, 25, 25, 40};
  const float thirds[] = {1000, 2500, 2500, 4000};
  for (int i = 0; i < 4; ++i) {
    series[i].volume = volumes[i];
    series[i].amount = thirds[i];
    series[i].money = 50.0f * (i + 1);
    series[i].open = series[i].high = series[i].low = 99;
  }
  // Futures: the third value is open interest and stays; the index sums amounts.
  _TickData futures;
  ASSERT_TRUE(futures.LoadToday(series.data(), 4, Stk(kFutures)));
  _TickData index;
  ASSERT_TRUE(index.LoadToday(series.data(), 4, Stk(kIndex)));
  const float futuresVolumes[] = {10, 15, 0, 15};
  const float indexAmounts[] = {1000, 1500, 0, 1500};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(futures.Records()[i].volume, futuresVolumes[i]);
    EXPECT_EQ(futures.Records()[i].amount, thirds[i]);
    EXPECT_EQ(index.Records()[i].amount, indexAmounts[i]);
    EXPECT_EQ(index.Records()[i].money, 50.0f * (i + 1));
    EXPECT_EQ(index.Records()[i].open, 0u);
    EXPECT_EQ(index.Records()[i].low, 0u);
  }
  // At most a day of records; none for a missing series or no count.
  std::vector<MinuteRecord> longSeries = Minutes(2000, {100});
  ASSERT_TRUE(futures.LoadToday(longSeries.data(), 2000, Stk(kFutures)));
  EXPECT_EQ(futures.RecordCount(), kTrendDayRecords);
  ASSERT_TRUE(futures.LoadToday(nullptr, 5, Stk(kFutures)));
  EXPECT_EQ(futures.RecordCount(), 0);
  ASSERT_TRUE(futures.LoadToday(series.data(), -1, Stk(kFutures)));
  EXPECT_EQ(futures.RecordCount(), 0);
  EXPECT_EQ(BuildTickDifferences(Stk(kFutures), series.data(), 0, longSeries.data()), 0);
}

TEST_F(MinuteDayTest, PaneSplitAndNoVolumePaneAboveNinetyPercent) {
  SetUnits(kDay, 1, 1, 0);
  _TickData day;
  LayOut(day, Stk(kDay), Frame{}, 0.7f, 0);
  // H = 400 - 36 - 16 = 348; 348 x 0.7 = 243 + 36.
  EXPECT_EQ(day.PricePane().bottom, 279);
  EXPECT_EQ(day.Divider(), 279);
  int top = 0, bottom = 0;
  day.GetVolumeTitleSpan(&top, &bottom);
  EXPECT_EQ(top, 297);
  EXPECT_EQ(bottom, 384);
  RECT volume{};
  day.GetVolumeRect(&volume);
  EXPECT_EQ(volume.top, 279);
  EXPECT_EQ(volume.bottom, 384);

  LayOut(day, Stk(kDay), Frame{}, 0.95f, 0);
  EXPECT_EQ(day.Divider(), -10);
  day.GetVolumeTitleSpan(&top, &bottom);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(bottom, -1);
}

TEST_F(MinuteDayTest, PanesTooSmallForTheirCaptionsAreCorrected) {
  SetUnits(kDay, 1, 1, 0);
  struct Case {
    int height;
    float ratio;
    int priceBottom;
    int volumeTop;
    int title;
    int bottomAxis;
    bool priceCaption;
    bool volumeCaption;
  } cases[] = {
      {400, 0.7f, 279, 279, 18, 16, true, true},    // both have room
      {152, 0.9f, 99, 99, 18, 16, true, true},      // volume pane too small: room at the bottom
      {80, 0.9f, 45, 45, 18, 0, true, true},        // and a small price pane: no bottom axis
      {300, 0.0f, 55, 55, 18, 16, true, true},      // price pane too small: 3 x title + 1
      {100, 0.0f, 100, 100, 0, 16, true, false},    // no room for the volume pane at all
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    _TickData day;
    Frame f;
    f.height = c.height;
    LayOut(day, Stk(kDay), f, c.ratio, 0);
    EXPECT_EQ(day.PricePane().bottom, c.priceBottom);
    EXPECT_EQ(day.VolumePane().top, c.volumeTop);
    EXPECT_EQ(day.VolumePane().bottom, c.height);
    EXPECT_EQ(day.Margins().title, c.title);
    EXPECT_EQ(day.Margins().bottomAxis, c.bottomAxis);
    EXPECT_EQ(day.PriceCaption().x != kNoCaption, c.priceCaption);
    EXPECT_EQ(day.VolumeCaption().x != kNoCaption, c.volumeCaption);
    // The changed margins hold until they are set again.
    day.SetMargins(TrendMargins{f.left, f.right, f.title, f.label, f.bottom});
    EXPECT_EQ(day.Margins().title, 18);
    EXPECT_EQ(day.Margins().bottomAxis, 16);
  }
}

TEST_F(MinuteDayTest, PriceLinesByHeightOrGivenAndTheirLabels) {
  SetUnits(kDay, 1, 1, 0);
  struct Case {
    int plot;       // price pane less two title rows (ratio 1.0)
    int halfLines;
    int lines;
    BYTE labelled;
  } cases[] = {
      {119, 0, 3, 1},   {120, 0, 5, 1},
      {34, 1, 3, 0},    {36, 1, 3, 1},    // 17 and 18 pixels apart
      {2000, 0, 59, 1}, {600, 30, 59, 0}, // never more than 59 lines (29 half-lines)
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.plot);
    _TickData day;
    Frame f;
    f.height = c.plot + 2 * f.title + f.bottom;
    LayOut(day, Stk(kDay), f, 1.0f, c.halfLines);
    ASSERT_EQ(day.PriceLineCount(), c.lines);
    for (int i = 0; i < c.lines; ++i) EXPECT_EQ(day.PriceLines()[i].labelled, c.labelled) << i;
    const GridLine &middle = day.PriceLines()[c.lines / 2];
    EXPECT_EQ(middle.side, GRID_REFERENCE);
    EXPECT_EQ(middle.value, 1000);
    EXPECT_EQ(day.PriceLines()[0].side, GRID_ABOVE);
    EXPECT_EQ(day.PriceLines()[0].value, 1100);
    EXPECT_EQ(day.PriceLines()[c.lines - 1].side, GRID_BELOW);
    EXPECT_EQ(day.PriceLines()[c.lines - 1].value, 900);
    EXPECT_EQ(day.PriceLines()[0].y1, 36);
    EXPECT_EQ(day.PriceLines()[c.lines - 1].y1, 36 + c.plot);
  }
  // A fixed step: the reference plus or minus whole steps.
  _TickData day;
  Frame f;
  f.height = 120 + 52;
  day.SetFixedStep(3);
  LayOut(day, Stk(kDay), f, 1.0f, 4);
  ASSERT_EQ(day.PriceLineCount(), 9);
  EXPECT_EQ(day.PriceLines()[0].value, 1012);
  EXPECT_EQ(day.PriceLines()[8].value, 988);
}

TEST_F(MinuteDayTest, PriceAndHeightMapBothWays) {
  SetUnits(kDay, 1, 1, 0);
  _TickData day;
  Frame f;
  f.height = 120 + 52;  // five lines at 36, 66, 96, 126, 156: 1100, 1050, 1000, 950, 900
  LayOut(day, Stk(kDay), f, 1.0f, 0);
  ASSERT_EQ(day.PriceLineCount(), 5);
  struct ToY {
    double price;
    int y;
  } toY[] = {{1200, 37}, {1100, 37}, {1025, 81}, {1000, 96}, {975, 111}, {900, 154}, {800, 154}};
  for (const ToY &c : toY) EXPECT_EQ(day.PriceToY(c.price), c.y) << c.price;
  struct FromY {
    int y;
    int64_t price;
  } fromY[] = {{35, -1}, {36, 1100}, {81, 1025}, {96, 1000}, {156, 900}, {157, -1}};
  for (const FromY &c : fromY) EXPECT_EQ(day.YToPrice(c.y), c.price) << c.y;
  // Volume grid of a 400-pixel column: plot 297..384, two intervals of 50.
  LayOut(day, Stk(kDay), Frame{}, 0.7f, 0);
  ASSERT_EQ(day.VolumeLineCount(), 3);
  EXPECT_EQ(day.YToVolume(297), 100);
  EXPECT_EQ(day.YToVolume(384), 0);
  EXPECT_EQ(day.YToVolume(400), -1);
  EXPECT_EQ(day.VolumeLines()[1].percent, 50);
  EXPECT_EQ(day.VolumeLines()[2].x1, 0);  // the last line spans the pane
  EXPECT_EQ(day.VolumeLines()[2].x2, 600);
}

TEST_F(MinuteDayTest, PercentOfLinesAgainstTheReference) {
  struct Case {
    DWORD divisor;
    int64_t hi, lo, ref;
    float top;
  } cases[] = {
      {1, 1100, 900, 1000, 10},
      {1000, 1500, 0, 500, 0},  // reference below one display unit (1,000): no percent
      {1, 100, 0, 0, 0},        // no reference
  };
  for (const Case &c : cases) {
    SetUnits(kDay, 1, c.divisor, 0);
    _TickData day;
    LayOut(day, Stk(kDay), Frame{}, 0.7f, 2, c.hi, c.lo, c.ref);
    EXPECT_FLOAT_EQ(day.PriceLines()[0].percent, c.top) << c.divisor;
    EXPECT_FLOAT_EQ(day.PriceLines()[4].percent, -c.top) << c.divisor;
  }
}

TEST_F(MinuteDayTest, TimeAxisOverBreaksWithLinesAndLabels) {
  SetUnits(kDay, 1, 1, 0);
  _TickData day;
  const std::vector<MinuteRecord> records = Minutes(226, {1000});
  ASSERT_TRUE(day.LoadRecords(records.data(), 226, Stk(kDay)));
  EXPECT_EQ(day.MinuteSlots(), 226);
  Frame f;
  f.width = 60 + 50 + 450;  // plot 450 pixels, 2 per slot
  f.label = 20;
  LayOut(day, Stk(kDay), f, 0.7f, 0);
  struct Shown {
    int k, hour, minute;
  } shown[] = {{0, 9, 0},    {74, 10, 14}, {75, 10, 15},  {76, 10, 31}, {134, 11, 29},
               {135, 11, 30}, {136, 13, 31}, {224, 14, 59}, {225, 15, 0}};
  for (const Shown &s : shown) {
    EXPECT_EQ(day.PricePoints()[s.k].hour, s.hour) << s.k;
    EXPECT_EQ(day.PricePoints()[s.k].minute, s.minute) << s.k;
  }
  const std::vector<std::string> labels = {"09:00", "09:30", "10:00", "11:00", "11:30", "14:00", "14:30", "15:00"};
  const int positions[] = {0, 30, 60, 105, 135, 165, 195, 225};
  const int times[] = {900, 950, 1000, 1100, 1150, 1400, 1450, 1500};
  ASSERT_EQ(day.TimeLabelCount(), 8);
  ASSERT_EQ(day.TimeLineCount(), 8);
  EXPECT_EQ(ShownLabels(day), labels);
  for (int i = 0; i < 8; ++i) {
    const int x = 60 + positions[i] * 2 - (i == 0 ? 1 : 0);
    EXPECT_EQ(day.TimeLines()[i].x1, x) << i;
    EXPECT_EQ(day.TimeLines()[i].time, times[i]) << i;
    EXPECT_EQ(day.TimeLabels()[i].x, 60 + positions[i] * 2 - 10 - (i == 0 ? 1 : 0)) << i;
    EXPECT_EQ(day.TimeLabels()[i].y, 400 - 16 + 2);
    EXPECT_EQ(day.TimeLines()[i].y2, day.PricePane().bottom);
    // The outer lines of the only column start below the title row, the others at the plot.
    EXPECT_EQ(day.TimeLines()[i].y1, i == 0 || i == 7 ? 18 : 36) << i;
  }
  // A category without trading minutes: two slots, lines at both ends, no division by zero.
  Entry(kDay).category = kNoMinutesCategory;
  LayOut(day, Stk(kDay), f, 0.7f, 0);
  EXPECT_EQ(day.MinuteSlots(), 2);
  ASSERT_EQ(day.TimeLineCount(), 2);
  EXPECT_EQ(day.TimeLines()[1].x1, 60 + 450);
  // A whole day: 1,441 points, a line every half hour within the tables, 24:00 shown as 00:00.
  Entry(kDay).category = kWholeDayCategory;
  const std::vector<MinuteRecord> whole = Minutes(kTrendDayRecords, {1000});
  ASSERT_TRUE(day.LoadRecords(whole.data(), kTrendDayRecords, Stk(kDay)));
  LayOut(day, Stk(kDay), f, 0.7f, 0);
  EXPECT_EQ(day.PointCount(), kTrendDayRecords);
  EXPECT_EQ(day.TimeLineCount(), 49);
  ASSERT_EQ(day.TimeLabelCount(), 49);
  EXPECT_STREQ(day.TimeLabels()[48].text, "00:00");
  EXPECT_EQ(day.TimeLines()[48].time, 2400);
}

TEST_F(MinuteDayTest, CrowdedLabelsAreThinnedKeepingOneMinuteOfTheHour) {
  // Index market: labels every 30 pixels at 09:30, 10:00, ..., 11:30, 13:30, ..., 15:00.
  SetUnits(kIndex, 1, 100, 2);
  _TickData day;
  Frame f;
  f.width = 60 + 50 + 240;
  struct Case {
    int labelWidth;
    std::vector<std::string> shown;
  } cases[] = {
      {20, {"09:30", "10:00", "10:30", "11:00", "11:30", "13:30", "14:00", "14:30", "15:00"}},
      {50, {"09:30", "10:30", "11:30", "14:00", "15:00"}},
      // Every third label would fit, but the third is at another minute: every fourth.
      {70, {"09:30", "11:30", "15:00"}},
  };
  for (const Case &c : cases) {
    f.label = c.labelWidth;
    LayOut(day, Stk(kIndex), f, 0.7f, 0);
    ASSERT_EQ(day.TimeLabelCount(), 9);
    EXPECT_EQ(ShownLabels(day), c.shown) << c.labelWidth;
  }
}

TEST_F(MinuteDayTest, PricePointsAverageAndVolumeBars) {
  SetUnits(kDay, 1, 100, 1);  // unit 10
  std::vector<MinuteRecord> records = Minutes(226, {12345, 12400, 12500, 12600}, 10);
  _TickData day;
  ASSERT_TRUE(day.LoadRecords(records.data(), 226, Stk(kDay)));
  Frame f;  // plot 490 pixels over 225 intervals
  LayOut(day, Stk(kDay), f, 0.7f, 0, 13000, 11000, 12000, 40);
  ASSERT_EQ(day.PointCount(), 226);
  const TrendPoint *p = day.PricePoints();
  EXPECT_EQ(p[0].y, day.PriceToY(1235));  // half a unit added
  EXPECT_FLOAT_EQ(p[0].value, 123.45f);
  EXPECT_EQ(p[0].price, 12345u);
  EXPECT_EQ(p[1].x, 60 + 490 / 225);
  EXPECT_EQ(p[225].x, 600 - 50 - 1);  // at most one pixel inside the right axis
  // The average from price x volume: 12345, (12345 + 12400) / 2, ...
  ASSERT_NE(day.AveragePoints(), nullptr);
  EXPECT_FLOAT_EQ(day.AveragePoints()[0].value, 12345);
  EXPECT_FLOAT_EQ(day.AveragePoints()[1].value, 12372.5f);
  EXPECT_EQ(day.AveragePoints()[1].y, day.PriceToY(1237.25));
  // Volume bars of 10 against a highest of 40 in a plot of 87 pixels.
  EXPECT_EQ(day.VolumePoints()[0].y, 384 - 10 * 85 / 40);
  EXPECT_EQ(day.VolumePoints()[3].x, p[3].x);

  // A recorded turnover wins; a flat minute repeats the previous average.
  records = Minutes(3, {100, 120, 130}, 10);
  records[1].volume = 0;
  records[2].money = 2600;
  SetUnits(kDay, 1, 1, 0);
  ASSERT_TRUE(day.LoadRecords(records.data(), 3, Stk(kDay)));
  LayOut(day, Stk(kDay), f, 0.7f, 0, 200, 0, 100);
  ASSERT_NE(day.AveragePoints(), nullptr);
  EXPECT_FLOAT_EQ(day.AveragePoints()[1].value, 100);
  EXPECT_EQ(day.AveragePoints()[1].y, day.AveragePoints()[0].y);
  EXPECT_EQ(day.AveragePoints()[1].x, day.PricePoints()[1].x);
  EXPECT_FLOAT_EQ(day.AveragePoints()[2].value, 130);

  // A day without volume has no average line; the next layout with volume has one again.
  records = Minutes(5, {100}, 0);
  ASSERT_TRUE(day.LoadRecords(records.data(), 5, Stk(kDay)));
  LayOut(day, Stk(kDay), f, 0.7f, 0, 200, 0, 100);
  EXPECT_EQ(day.AveragePoints(), nullptr);
  records[2].volume = 5;
  ASSERT_TRUE(day.LoadRecords(records.data(), 5, Stk(kDay)));
  LayOut(day, Stk(kDay), f, 0.7f, 0, 200, 0, 100);
  EXPECT_NE(day.AveragePoints(), nullptr);
}

TEST_F(MinuteDayTest, OpenInterestOnTheUpperHalfOfFuturesVolumePanes) {
  SetUnits(kFutures, 1, 1, 0);
  std::vector<MinuteRecord> records = Minutes(5, {1000}, 10, 0);
  const float oi[] = {0, 0, 1100, 0, 1200};
  for (int i = 0; i < 5; ++i) records[i].amount = oi[i];
  _TickData day;
  ASSERT_TRUE(day.LoadRecords(records.data(), 5, Stk(kFutures)));
  day.FillOpenInterest();
  const float filled[] = {1100, 1100, 1100, 1200, 1200};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(day.Records()[i].amount, filled[i]) << i;
  EXPECT_EQ(day.MaxOpenInterest(), 1200);
  EXPECT_EQ(day.MinOpenInterest(), 1100);
  // Volume plot 297..384: two intervals, line 0 carries 1,200 and line 1 1,000.
  LayOut(day, Stk(kFutures), Frame{}, 0.7f, 0, 1100, 900, 1000, 100, 1200, 1000);
  ASSERT_EQ(day.VolumeLineCount(), 3);
  EXPECT_EQ(day.VolumeLines()[0].openInterest, 1200);
  EXPECT_EQ(day.VolumeLines()[1].openInterest, 1000);
  EXPECT_EQ(day.VolumeLines()[2].openInterest, 0);
  struct Case {
    double value;
    int y;
  } cases[] = {{1100, 340 - 21}, {1200, 298}, {1000, 340}, {900, 384}};
  for (const Case &c : cases) EXPECT_EQ(day.OpenInterestToY(c.value), c.y) << c.value;
  ASSERT_NE(day.OpenInterestPoints(), nullptr);
  EXPECT_EQ(day.OpenInterestPoints()[0].y, 319);
  EXPECT_EQ(day.OpenInterestPoints()[4].y, 298);
  // Other markets have no open-interest line.
  _TickData index;
  ASSERT_TRUE(index.LoadRecords(records.data(), 5, Stk(kIndex)));
  LayOut(index, Stk(kIndex), Frame{}, 0.7f, 0);
  EXPECT_EQ(index.OpenInterestPoints(), nullptr);
  EXPECT_EQ(index.VolumeLines()[0].openInterest, 0);
}

TEST_F(MinuteDayTest, OutOfMemoryShowsTheMessageAndKeepsNoRecords) {
  SetUnits(kDay, 1, 1, 0);
  const std::vector<MinuteRecord> series = Minutes(10, {1000});
  _TickData day;
  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(day.LoadToday(series.data(), 10, Stk(kDay)));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(day.RecordCount(), 0);
  // A point table that cannot be had stops the layout.
  ASSERT_TRUE(day.LoadRecords(series.data(), 10, Stk(kDay)));
  elib::EMemFailAfterForTests(1);
  LayOut(day, Stk(kDay), Frame{}, 0.7f, 0);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(day.PointCount(), 0);
  EXPECT_EQ(day.VolumePoints(), nullptr);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto &b : boxes) {
    EXPECT_EQ(b.text, "内存不足，图形无法显示。");
    EXPECT_EQ(b.caption, "错误");
    EXPECT_EQ(b.type & (MB_ICONERROR | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
  }
  // The next layout makes the tables again.
  LayOut(day, Stk(kDay), Frame{}, 0.7f, 0);
  EXPECT_EQ(day.PointCount(), 10);
}

}  // namespace
