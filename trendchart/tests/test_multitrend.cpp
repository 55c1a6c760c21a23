// Multi-day trend: the current day and its date, recalled days read from the trend file
// with their read state, the common ranges (reference price, symmetry, day high and low,
// volume floor, open interest), the choice of price half-lines, the columns, and the cursor
// across days.
#include <gtest/gtest.h>

#include <vector>

#include "TrendTestSupport.h"
#include "elib/EMem.h"
#include "trendchart/CMultiTrend.h"

namespace {

constexpr int kTitle = 18;
constexpr int kBottom = 16;

class MultiTrendTest : public TrendTest {
 protected:
  void SetUp() override {
    TrendTest::SetUp();
    SetRequestOps(&ops);
    SetUnits(kDay, 1, 1, 0);
    Quote(kDay) = STKREAL{};
    Quote(kDay).last = 1000;
  }
  // Cumulative minute series of the given prices, volume 1 a minute.
  static std::vector<MinuteRecord> Series(std::vector<DWORD> prices, int n = 0) {
    if (n == 0) n = static_cast<int>(prices.size());
    std::vector<MinuteRecord> s = Minutes(n, prices, 1);
    for (int i = 0; i < n; ++i) s[i].volume = static_cast<float>(i + 1);
    return s;
  }
  void Today(CMultiTrend &t, const std::vector<MinuteRecord> &s, int market = kDay) {
    ASSERT_TRUE(t.LoadToday(s.data(), static_cast<int>(s.size()), static_cast<int>(s.size()), Stk(market)));
  }
  void LayOut(CMultiTrend &t, int height = 400, float ratio = 0.7f, DWORD options = 0, int market = kDay) {
    t.SetRect(RECT{0, 0, 600, height});
    t.SetPriceRatio(ratio);
    t.Layout(Stk(market), options, 60, 50, kTitle, 30, kBottom);
  }
  std::string TrendPath() const { return FilePath(kDay, MarketFile::Trend, Code(kDay, 1)); }
  void WriteTrend(const std::vector<PACKTIME> &dates) {
    std::vector<sim::TrendDay> days;
    for (PACKTIME d : dates) days.push_back({d, sim::MakeTrendDay(226, 1000, d)});
    ASSERT_TRUE(sim::WriteTrendFile(TrendPath(), 226, days));
  }
  // A recalled day of `date` in front, not read yet.
  _TickData *Recall(CMultiTrend &t, PACKTIME date) {
    EXPECT_TRUE(t.AddHistoryDay(nullptr, 0, Stk(kDay)));
    t.Day(0)->SetDate(date);
    return t.Day(0);
  }
  size_t TrendRequests(PACKTIME date) const {
    size_t n = 0;
    for (const auto &c : ops.calls) n += c.op == "RequestTrend" && c.day == date;
    return n;
  }

  RecordingOps ops;
  const PACKTIME d1 = PackTime(2024, 5, 2);
  const PACKTIME d2 = PackTime(2024, 5, 3);
  const PACKTIME d3 = PackTime(2024, 5, 6);
};

TEST_F(MultiTrendTest, ReferencePriceAndSymmetricRange) {
  struct Case {
    const char *what;
    DWORD divisor;
    BYTE decimals;
    DWORD reference;
    std::vector<DWORD> prices;
    DWORD options;
    int64_t ref, highest, lowest;
  } cases[] = {
      {"previous close, lowest mirrored", 1, 0, 950, {900, 1100}, 0, 950, 1100, 800},
      {"option off: middle of the range", 1, 0, 950, {900, 1100}, kTrendOptionRangeCentre, 1000, 1100, 900},
      {"no reference: middle of the range", 1, 0, 0, {900, 1100}, 0, 1000, 1100, 900},
      {"reference above the range", 1, 0, 1200, {900, 1100}, 0, 1200, 1500, 900},
      {"reference below the range", 1, 0, 800, {900, 1100}, 0, 800, 1100, 500},
      {"flat day at the reference", 1, 0, 1000, {1000}, 0, 1000, 1100, 900},
      {"range of 0.005 %: +-0.01 %", 100, 2, 1000000, {1000000, 1000050}, 0, 1000000, 1000100, 999900},
      {"rounded up to the unit", 100, 1, 1005, {900, 1100}, 0, 1010, 1120, 900},
      {"kept below half a unit", 100, 1, 1004, {900, 1100}, 0, 1004, 1110, 900},
      {"nothing at all: 100 x divisor +-10 %", 100, 2, 0, {}, 0, 10000, 11000, 9000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUnits(kDay, 1, c.divisor, c.decimals);
    Quote(kDay).reference = c.reference;
    Quote(kDay).last = c.prices.empty() ? 0 : 1;
    CMultiTrend t;
    Today(t, Series(c.prices.empty() ? std::vector<DWORD>{1} : c.prices));
    LayOut(t, 400, 0.7f, c.options);
    EXPECT_EQ(t.Ranges().reference, c.ref);
    EXPECT_EQ(t.Ranges().highest, c.highest);
    EXPECT_EQ(t.Ranges().lowest, c.lowest);
    EXPECT_EQ(t.Day(0)->Ranges().reference, c.ref);
  }
}

TEST_F(MultiTrendTest, PriceHalfLinesFromThePaneHeight) {
  struct Case {
    int plot;  // E, the price pane (ratio 1.0)
    int64_t lowest;
    int halfLines;
    int step;
  } cases[] = {
      {700, 973, 9, 3},    // J 10, K 8: M = 27 -> 9 half-lines of 3
      {700, 977, 0, 0},    // M = 23: no count from 8 to 10 divides it
      {560, 995, 7, 1},    // J 8, K 6, c 7: M = 5 -> 7 half-lines of 1
      {2070, 70, 0, 0},    // J would be 30: M = 930 = 30 x 31 is not split into 61 lines
      {2070, 130, 29, 30}, // M = 870 = 29 x 30
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.plot);
    Quote(kDay).reference = 1000;
    CMultiTrend t;
    Today(t, Series({static_cast<DWORD>(c.lowest), 1000}));
    LayOut(t, c.plot + 2 * kTitle + kBottom, 1.0f);
    EXPECT_EQ(t.HalfLines(), c.halfLines);
    EXPECT_EQ(t.FixedStep(), c.step);
    const _TickData *day = t.Day(0);
    EXPECT_LE(day->PriceLineCount(), 59);
    if (c.halfLines > 0) {
      ASSERT_EQ(day->PriceLineCount(), 2 * c.halfLines + 1);
      EXPECT_EQ(day->PriceLines()[0].value, 1000 + c.halfLines * c.step);
      EXPECT_EQ(day->PriceLines()[2 * c.halfLines].value, 1000 - c.halfLines * c.step);
    }
  }
}

TEST_F(MultiTrendTest, VolumeFloorAndOpenInterestRange) {
  // A 400-pixel chart has two volume intervals, a 1,000-pixel one eight.
  struct Volume {
    int market;
    BYTE flag;
    float volume;
    float highest;
  } volumes[] = {
      {kDay, 0, 1, 2}, {kIndex, 0, 1, 200}, {kDay, 1, 1, 200}, {kDay, 0, 5, 6}, {kDay, 0, 6, 6},
      // Volumes labelled in hundreds: whole hundreds per line (labels 2 and 1, not 1 and 1).
      {kIndex, 0, 120, 200}, {kDay, 1, 350, 400},
  };
  for (const Volume &v : volumes) {
    SCOPED_TRACE(v.market * 10 + v.flag);
    Category(v.market).flag = v.flag;
    SetUnits(v.market, 1, 100, 2);
    Quote(v.market).last = 1000;
    std::vector<MinuteRecord> s = Series({1000}, 2);
    s[1].volume = s[0].volume + v.volume;
    CMultiTrend t;
    Today(t, s, v.market);
    LayOut(t, 400, 0.7f, 0, v.market);
    EXPECT_EQ(t.Ranges().highestVolume, v.highest);
    Category(v.market).flag = 0;
  }
  struct Interest {
    float low, high, expected;
  } interests[] = {{1000, 1000, 1004}, {1000, 1002, 2000}, {1000, 1005, 1008}, {1000, 1008, 1008}};
  SetUnits(kFutures, 1, 1, 0);
  Quote(kFutures).last = 1000;
  for (const Interest &i : interests) {
    SCOPED_TRACE(i.high);
    std::vector<MinuteRecord> s = Series({1000}, 2);
    s[0].amount = i.low;
    s[1].amount = i.high;
    CMultiTrend t;
    Today(t, s, kFutures);
    LayOut(t, 1000, 0.7f, 0, kFutures);
    EXPECT_EQ(t.Ranges().lowestOI, i.low);
    EXPECT_EQ(t.Ranges().highestOI, i.expected);
    EXPECT_EQ(t.Day(0)->OwnHighestOI(), i.high);
  }
  // Without open interest the range is one half of the lines.
  CMultiTrend t;
  Today(t, Series({1000}));
  LayOut(t, 1000);
  EXPECT_EQ(t.Ranges().highestOI, 4);
}

TEST_F(MultiTrendTest, TodayIsDatedByTheMarketClockOnAWeekday) {
  struct Case {
    PACKTIME clock;
    PACKTIME tradingDate;
    PACKTIME date;
  } cases[] = {
      {PackTime(2024, 5, 7, 10, 0), PackTime(2024, 5, 7, 10, 0), PackTime(2024, 5, 7)},
      {PackTime(2024, 5, 5, 10, 0), PackTime(2024, 5, 5, 10, 0), PackTime(2024, 5, 3)},  // Sunday: Friday
      {PackTime(2024, 5, 4, 10, 0), PackTime(2024, 5, 4, 10, 0), PackTime(2024, 5, 3)},  // Saturday
      {PackTime(2024, 5, 6, 8, 0), PackTime(2024, 5, 5, 8, 0), PackTime(2024, 5, 3)},    // Monday before the open
      {PackTime(2024, 5, 7, 8, 0), PackTime(2024, 5, 6, 8, 0), PackTime(2024, 5, 6)},
      // A bad market date cannot be stepped back: given up after a week of steps.
      {PackTime(2024, 13, 5, 8, 0), PackTime(2024, 5, 6, 8, 0), PackTime(2024, 13, 5)},
  };
  for (const Case &c : cases) {
    M(kDay)->clock = c.clock;
    M(kDay)->tradingDate[0] = c.tradingDate;
    CMultiTrend t;
    Today(t, Series({1000}));
    EXPECT_EQ(t.Newest()->Date(), c.date) << std::hex << c.clock;
  }
  // No last price: the day is shown without records; a recalled newest day stays.
  CMultiTrend t;
  Quote(kDay).last = 0;
  Today(t, Series({1000, 1001}));
  EXPECT_EQ(t.Newest()->RecordCount(), 0);
  Quote(kDay).last = 1000;
  Today(t, Series({1000, 1001}));
  EXPECT_EQ(t.Newest()->RecordCount(), 2);
  t.Newest()->SetHistory(true);
  Today(t, Series({1000, 1001, 1002}));
  EXPECT_EQ(t.Newest()->RecordCount(), 2);
  EXPECT_EQ(t.DayCount(), 1);
}

TEST_F(MultiTrendTest, RecalledDaysAreReadFromTheTrendFile) {
  WriteTrend({d2});
  CMultiTrend t;
  Today(t, Series({1000}));
  _TickData *day = Recall(t, d2);
  ASSERT_EQ(t.DayCount(), 2);
  EXPECT_TRUE(day->IsHistory());
  EXPECT_EQ(day->ReadState(), DayReadState::NotRead);
  ASSERT_NE(day->Records(), nullptr);  // every day has its buffer, even empty
  EXPECT_EQ(day->RecordCount(), 0);
  EXPECT_FALSE(t.Newest()->IsHistory());

  ASSERT_EQ(LoadHistoryDay(day, Stk(kDay), true, 77), 226);
  EXPECT_EQ(day->ReadState(), DayReadState::Read);
  EXPECT_EQ(day->RecordCount(), 226);
  const std::vector<TrendRecord> expected = sim::MakeTrendDay(226, 1000, d2);
  EXPECT_EQ(day->Records()[5].close, expected[5].price);
  EXPECT_EQ(day->Records()[5].volume, expected[5].volume);
  EXPECT_EQ(day->Records()[5].amount, expected[5].amount);
  EXPECT_EQ(day->Records()[5].money, 0);
  EXPECT_EQ(day->Records()[300].close, 0u);
  EXPECT_EQ(TrendRequests(d2), 0u);

  // A day the file lacks: missing, empty, asked for only with the flag.
  _TickData *older = Recall(t, d1);
  EXPECT_EQ(LoadHistoryDay(older, Stk(kDay), false, 77), -1);
  EXPECT_EQ(TrendRequests(d1), 0u);
  EXPECT_EQ(LoadHistoryDay(older, Stk(kDay), true, 77), -1);
  ASSERT_EQ(TrendRequests(d1), 1u);
  EXPECT_EQ(ops.calls.back().owner, 77u);
  EXPECT_EQ(older->ReadState(), DayReadState::Missing);
  EXPECT_EQ(older->RecordCount(), 0);

  // Out of memory for the read buffer: the day keeps what it had.
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(LoadHistoryDay(day, Stk(kDay), false, 0), -1);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(day->RecordCount(), 226);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "内存不足，无法显示更多历史回忆。  ");
  EXPECT_EQ(boxes[0].caption, "提示");

  // A day whose buffer cannot be made is not added.
  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(t.AddHistoryDay(nullptr, 0, Stk(kDay)));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(t.DayCount(), 3);
  t.RemoveOldest();
  EXPECT_EQ(t.Day(0), day);
  t.KeepNewest();
  ASSERT_EQ(t.DayCount(), 1);
  EXPECT_FALSE(t.Day(0)->IsHistory());
}

TEST_F(MultiTrendTest, HistoryIsReadAgainNewestFirstUntilADayIsMissing) {
  // Days d1, d2, d3 recalled before today; the file holds d3 only.
  WriteTrend({d3});
  CMultiTrend t;
  Today(t, Series({1000}));
  for (PACKTIME d : {d3, d2, d1}) Recall(t, d);
  const std::vector<MinuteRecord> stale = Series({555}, 10);
  ASSERT_TRUE(t.AddHistoryDay(stale.data(), 10, Stk(kDay)));  // the old instrument's day
  t.Day(0)->SetDate(PackTime(2024, 4, 30));
  ASSERT_EQ(t.DayCount(), 5);

  EXPECT_EQ(t.ReadHistoryAgain(Stk(kDay), 33), 1);
  EXPECT_EQ(t.Day(3)->ReadState(), DayReadState::Read);     // d3
  EXPECT_EQ(t.Day(2)->ReadState(), DayReadState::Missing);  // d2, asked for
  EXPECT_EQ(t.Day(1)->ReadState(), DayReadState::NotRead);  // d1 waits
  EXPECT_EQ(t.Day(0)->ReadState(), DayReadState::NotRead);
  EXPECT_EQ(t.Day(0)->RecordCount(), 0);  // nothing of the old instrument stays
  EXPECT_EQ(TrendRequests(d2), 1u);
  EXPECT_EQ(TrendRequests(d1), 0u);
  EXPECT_EQ(t.Newest()->RecordCount(), 1);  // today is not touched

  // d2 arrives: read without a request, then d1 is tried (and asked for), which stops.
  WriteTrend({d2, d3});
  EXPECT_EQ(t.HistoryArrived(Stk(kDay), d2, 33), 1);
  EXPECT_EQ(t.Day(2)->ReadState(), DayReadState::Read);
  EXPECT_EQ(t.Day(2)->RecordCount(), 226);
  EXPECT_EQ(TrendRequests(d2), 1u);
  EXPECT_EQ(t.Day(1)->ReadState(), DayReadState::Missing);
  EXPECT_EQ(TrendRequests(d1), 1u);
  EXPECT_EQ(t.Day(0)->ReadState(), DayReadState::NotRead);
  // A date no day shows changes nothing.
  EXPECT_EQ(t.HistoryArrived(Stk(kDay), PackTime(2024, 1, 2), 33), 0);
}

TEST_F(MultiTrendTest, ColumnsAndTheirTimeLines) {
  CMultiTrend t;
  Today(t, Series({1000, 1010}));
  LayOut(t);
  ASSERT_EQ(t.ColumnCount(), 1);
  EXPECT_EQ(t.Day(0)->ColumnPosition(), COLUMN_ONLY);
  for (int i = 0; i < t.Day(0)->TimeLineCount(); ++i) EXPECT_EQ(t.Day(0)->TimeLines()[i].draw, 1);

  WriteTrend({d2, d3});
  for (PACKTIME d : {d3, d2}) ASSERT_GE(LoadHistoryDay(Recall(t, d), Stk(kDay), false, 0), 0);
  LayOut(t);
  ASSERT_EQ(t.ColumnCount(), 3);
  const int positions[] = {COLUMN_FIRST, COLUMN_MIDDLE, COLUMN_LAST};
  const RECT columns[] = {{1, 0, 223, 400}, {224, 0, 386, 400}, {387, 0, 600, 400}};
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(a);
    const _TickData *d = t.Day(a);
    EXPECT_EQ(d->ColumnPosition(), positions[a]);
    EXPECT_EQ(t.Columns()[a].left, columns[a].left);
    EXPECT_EQ(t.Columns()[a].right, columns[a].right);
    EXPECT_EQ(d->Margins().leftAxis, a == 0 ? 60 : 0);
    EXPECT_EQ(d->Margins().rightAxis, a == 2 ? 50 : 0);
    const int n = d->TimeLineCount();
    ASSERT_GE(n, 3);
    for (int i = 0; i < n; ++i) EXPECT_EQ(d->TimeLines()[i].draw, i == 0 || i == n - 1 ? 1 : 0) << i;
    EXPECT_EQ(d->Ranges().highest, t.Ranges().highest);
  }
  EXPECT_STREQ(t.Day(0)->DateLabel(), "05/03");
}

TEST_F(MultiTrendTest, ARecalledDayTakesItsRangeAndReferenceFromTheDailyFile) {
  WriteTrend({d3});
  BarRecord bars[2] = {};
  bars[0].time = d2;
  bars[0].close = 950;
  bars[0].carried = 960;  // the settlement price
  bars[1].time = d3;
  bars[1].open = 990;
  bars[1].close = 1000;
  bars[1].low = 800;
  bars[1].high = 1150;
  const std::string dayFile = FilePath(kDay, MarketFile::Day, Code(kDay, 1));
  ASSERT_TRUE(sim::WriteBytes(dayFile, bars, sizeof bars));
  struct Case {
    DWORD settlement;
    int64_t ref, highest, lowest;
  } cases[] = {{960, 960, 1150, 770}, {0, 950, 1150, 750}};
  for (const Case &c : cases) {
    bars[0].carried = c.settlement;
    ASSERT_TRUE(sim::WriteBytes(dayFile, bars, sizeof bars));
    CMultiTrend t;
    ASSERT_GE(LoadHistoryDay(Recall(t, d3), Stk(kDay), false, 0), 0);
    LayOut(t);
    EXPECT_EQ(t.Ranges().reference, c.ref);
    EXPECT_EQ(t.Ranges().highest, c.highest);
    EXPECT_EQ(t.Ranges().lowest, c.lowest);
  }
  // Not in the daily file: the day's first minute price.
  CMultiTrend t;
  ASSERT_GE(LoadHistoryDay(Recall(t, d3), Stk(kDay), false, 0), 0);
  t.Day(0)->SetDate(d3);
  bars[1].time = d1;
  ASSERT_TRUE(sim::WriteBytes(dayFile, bars, sizeof bars));
  LayOut(t);
  EXPECT_EQ(t.Ranges().reference, t.Day(0)->Records()[0].close);
}

TEST_F(MultiTrendTest, CursorAcrossDays) {
  WriteTrend({d3});
  CMultiTrend t;
  Today(t, Series({1000, 1005, 1010}));
  ASSERT_EQ(LoadHistoryDay(Recall(t, d3), Stk(kDay), false, 0), 226);
  LayOut(t);
  // Columns 1..305 (plot from 60) and 306..600.
  const _TickData *history = t.Day(0);
  const _TickData *today = t.Day(1);
  const TrendPoint *last = &history->PricePoints()[225];
  bool recalled = false;
  ASSERT_EQ(t.PointAtX(last->x, &recalled), last);
  EXPECT_TRUE(recalled);
  ASSERT_EQ(t.SetCursorAtX(today->PricePoints()[1].x), &today->PricePoints()[1]);
  EXPECT_EQ(t.CursorDay(), 1);
  EXPECT_EQ(t.CursorMinute(), 1);
  // In the left axis (no point yet) and outside every column the cursor stays.
  EXPECT_EQ(t.SetCursorAtX(30), nullptr);
  EXPECT_EQ(t.SetCursorAtX(700), nullptr);
  EXPECT_EQ(t.SetCursorAtX(today->PricePoints()[2].x + 5), nullptr);  // after today's last minute
  EXPECT_EQ(t.CursorMinute(), 1);
  // Stepping: across the boundary and back, stopping at both ends.
  int x = 0;
  EXPECT_EQ(t.CursorNext(&x), &today->PricePoints()[2]);
  EXPECT_EQ(t.CursorNext(&x), &today->PricePoints()[2]);
  EXPECT_EQ(x, today->PricePoints()[2].x);
  t.SetCursorAtX(today->PricePoints()[0].x);
  EXPECT_EQ(t.CursorPrev(&x), last);
  EXPECT_EQ(t.CursorDay(), 0);
  EXPECT_EQ(t.CursorNext(&x), &today->PricePoints()[0]);
  t.SetCursorAtX(history->PricePoints()[0].x);
  EXPECT_EQ(t.CursorPrev(&x), &history->PricePoints()[0]);
  // Values through the first day.
  const GridLine &top = history->PriceLines()[0];
  EXPECT_EQ(t.PriceAtY(top.y1), static_cast<int64_t>(top.value));
  EXPECT_EQ(t.PriceAtY(-5), -1);
  EXPECT_EQ(t.AveragePriceAtX(today->PricePoints()[1].x), today->AveragePoints()[1].value);
  EXPECT_EQ(t.AveragePriceAtX(30), 0);
  // The cursor's day gone: nothing.
  t.SetCursorAtX(today->PricePoints()[1].x);
  t.KeepNewest();
  EXPECT_EQ(t.CursorNext(&x), nullptr);
  CMultiTrend empty;
  EXPECT_EQ(empty.PriceAtY(10), -1);
  EXPECT_EQ(empty.GetPriceRatio(), 0.7f);
  EXPECT_EQ(empty.DividerY(), 0);
}

}  // namespace
