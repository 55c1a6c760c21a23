// Bars of every chart period from the bar files: the grouping of intraday, day-based and
// any-day periods, today's bars, the file chosen per period, the bounded reading of bar
// files, and the day bar of a date.
#include <cstring>

#include "MarketTestSupport.h"
#include "elib/EMem.h"

namespace {

class PeriodBarTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    Install(10);
    ASSERT_TRUE(Build());
    m = M(kMarket);
    code = Code(kMarket, 0);
  }
  std::vector<BarRecord> Intraday(int days, int minutes, PACKTIME first = PackTime(2024, 4, 1)) const {
    return sim::MakeIntradayBars(Record(kMarket), 0, first, days, minutes, 6300);
  }
  int Aggregate(const std::vector<BarRecord> &src, int period, int n, std::vector<BarRecord> *out,
                int kind = 7, int *complete = nullptr) const {
    out->assign(src.size(), BarRecord{});
    int flag = -1;
    const int k = TDataIO::AggregateBars(src.data(), static_cast<int>(src.size()), out->data(), period, n, kind, &flag);
    if (complete) *complete = flag;
    out->resize(k);
    return k;
  }

  // Day-only exchange: 225 one-minute bars, 45 five-minute bars and 5 hour bars a day
  // (sessions of 75, 60 and 90 minutes).
  static constexpr int kMarket = sim::kFixtureCzce;
  TMarketData *m = nullptr;
  std::string code;
};

TEST_F(PeriodBarTest, IntradayGroupsNeverCrossADay) {
  const std::vector<BarRecord> min1 = Intraday(2, 1);
  const std::vector<BarRecord> min5 = Intraday(2, 5);
  const std::vector<BarRecord> hour = Intraday(2, 60);
  ASSERT_EQ(min1.size(), 450u);
  ASSERT_EQ(min5.size(), 90u);
  ASSERT_EQ(hour.size(), 10u);
  struct Case {
    const char *what;
    const std::vector<BarRecord> *source;
    int period;
    int n;
    int perDay;  // bars per day
    int group;   // source bars in a full group
  };
  const Case cases[] = {
      // Any minutes go by unit class: 40 is a multiple of 5, so 8 five-minute bars.
      {"40 minutes from 5-minute bars", &min5, PERIOD_ANYMIN, 40, 6, 8},
      {"43 minutes from 1-minute bars", &min1, PERIOD_ANYMIN, 43, 6, 43},
      {"7 minutes from 1-minute bars", &min1, PERIOD_ANYMIN, 7, 33, 7},
      {"3 minutes", &min1, PERIOD_MIN3, 0, 75, 3},
      {"90 minutes from 5-minute bars", &min5, PERIOD_ANYMIN, 90, 3, 18},
      {"15 minutes", &min5, PERIOD_MIN15, 0, 15, 3},
      {"30 minutes", &min5, PERIOD_MIN30, 0, 8, 6},
      {"120 minutes", &hour, PERIOD_MIN120, 0, 3, 2},
      {"240 minutes", &hour, PERIOD_MIN240, 0, 2, 4},
      {"120 minutes as any minutes", &hour, PERIOD_ANYMIN, 120, 3, 2},
      {"1 minute", &min1, PERIOD_MIN1, 0, 225, 1},
      {"5 as any minutes", &min5, PERIOD_ANYMIN, 5, 45, 1},
      {"60 as any minutes", &hour, PERIOD_ANYMIN, 60, 5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BarRecord> out;
    int complete = -1;
    ASSERT_EQ(Aggregate(*c.source, c.period, c.n, &out, 7, &complete), 2 * c.perDay);
    EXPECT_EQ(complete, 1);
    const std::vector<BarRecord> &s = *c.source;
    const int perDaySource = static_cast<int>(s.size()) / 2;
    // The first group: open of its first bar, close, time and carried value of its last,
    // the extremes of all, the volumes summed, the open interest of the last (kind 7).
    const BarRecord &b = out[0];
    EXPECT_EQ(b.open, s[0].open);
    EXPECT_EQ(b.close, s[c.group - 1].close);
    EXPECT_EQ(b.time, s[c.group - 1].time);
    EXPECT_EQ(b.carried, s[c.group - 1].carried);
    EXPECT_EQ(b.amount, s[c.group - 1].amount);
    DWORD high = 0, low = 0xFFFFFFFF;
    float volume = 0;
    for (int i = 0; i < c.group; ++i) {
      high = std::max(high, s[i].high);
      low = std::min(low, s[i].low);
      volume += s[i].volume;
    }
    EXPECT_EQ(b.high, high);
    EXPECT_EQ(b.low, low);
    EXPECT_FLOAT_EQ(b.volume, volume);
    // The last group of a day ends with the day's last bar; the next day starts anew.
    EXPECT_EQ(out[c.perDay - 1].time, s[perDaySource - 1].time);
    EXPECT_EQ(out[c.perDay].open, s[perDaySource].open);
  }
}

TEST_F(PeriodBarTest, AmountsAddUpInFlowMarketsOnly) {
  const std::vector<BarRecord> src = {
      {PackTime(2024, 5, 7, 9, 1), 11, 10, 12, 9, 5, 100, 11},
      {PackTime(2024, 5, 7, 9, 2), 13, 11, 14, 10, 7, 120, 13},
  };
  std::vector<BarRecord> out;
  ASSERT_EQ(Aggregate(src, PERIOD_ANYMIN, 2, &out, 1), 1);
  EXPECT_EQ(out[0].amount, 220.0f);  // kind 1: amount
  ASSERT_EQ(Aggregate(src, PERIOD_ANYMIN, 2, &out, 6), 1);
  EXPECT_EQ(out[0].amount, 220.0f);
  ASSERT_EQ(Aggregate(src, PERIOD_ANYMIN, 2, &out, 2), 1);
  EXPECT_EQ(out[0].amount, 120.0f);  // kind 2: open interest
  EXPECT_EQ(out[0].volume, 12.0f);
  EXPECT_EQ(out[0].high, 14u);
  EXPECT_EQ(out[0].low, 9u);
}

TEST_F(PeriodBarTest, DayBasedPeriods) {
  // From Monday 1 May 2023: 300 weekdays are 60 whole weeks.
  const std::vector<BarRecord> days = sim::MakeDayBars(PackTime(2023, 5, 1), 300, 6300);
  struct Case {
    const char *what;
    std::vector<BarRecord> source;
    int period;
    int n;
    int bars;
    int complete;
  };
  const Case cases[] = {
      {"weeks", days, PERIOD_WEEK, 0, 60, 1},
      {"months", sim::MakeDayBars(PackTime(2024, 4, 29), 15, 6300), PERIOD_MONTH, 0, 2, 1},
      {"quarters", sim::MakeDayBars(PackTime(2024, 3, 25), 15, 6300), PERIOD_QUARTER, 0, 2, 1},
      {"3 days of 7", std::vector<BarRecord>(days.begin(), days.begin() + 7), PERIOD_ANYDAY, 3, 3, 0},
      {"3 days of 6", std::vector<BarRecord>(days.begin(), days.begin() + 6), PERIOD_ANYDAY, 3, 2, 1},
      {"1 day", std::vector<BarRecord>(days.begin(), days.begin() + 7), PERIOD_ANYDAY, 1, 7, 1},
      {"days", days, PERIOD_DAY, 0, 300, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BarRecord> out;
    int complete = -1;
    EXPECT_EQ(Aggregate(c.source, c.period, c.n, &out, 2, &complete), c.bars);
    EXPECT_EQ(complete, c.complete);
    EXPECT_EQ(out.back().time, c.source.back().time);
    EXPECT_EQ(out.front().open, c.source.front().open);
  }
  // A week is Monday to Friday here: the first week's bar ends on its Friday.
  std::vector<BarRecord> weeks;
  Aggregate(days, PERIOD_WEEK, 0, &weeks);
  EXPECT_EQ(weeks[0].time, PackTime(2023, 5, 5));
  EXPECT_EQ(weeks[0].close, days[4].close);

  // In place gives the same bars.
  std::vector<BarRecord> inPlace = days;
  const int k = TDataIO::AggregateBars(inPlace.data(), 300, inPlace.data(), PERIOD_WEEK, 0, 2, nullptr);
  ASSERT_EQ(k, 60);
  EXPECT_EQ(std::memcmp(inPlace.data(), weeks.data(), 60 * sizeof(BarRecord)), 0);
}

TEST_F(PeriodBarTest, TodaysBarsFromOneMinuteBars) {
  const std::vector<BarRecord> today = Intraday(1, 1);
  struct Case {
    int period;
    int n;
    int bars;
  };
  const Case cases[] = {
      {PERIOD_MIN1, 0, 225},   {PERIOD_ANYMIN, 1, 225}, {PERIOD_MIN3, 0, 75},  {PERIOD_MIN5, 0, 45},
      {PERIOD_MIN15, 0, 15},   {PERIOD_MIN30, 0, 8},    {PERIOD_MIN60, 0, 4},  {PERIOD_MIN120, 0, 2},
      {PERIOD_MIN240, 0, 1},   {PERIOD_ANYMIN, 40, 6},  {PERIOD_DAY, 0, 225},
  };
  for (const Case &c : cases) {
    std::vector<BarRecord> out(today.size());
    EXPECT_EQ(TDataIO::AggregateTodayBars(today.data(), 225, out.data(), c.period, c.n, 7), c.bars) << c.period;
  }
  // A 40-minute period from today's 1-minute bars: groups of 40, the last one short.
  std::vector<BarRecord> out(today.size());
  ASSERT_EQ(TDataIO::AggregateTodayBars(today.data(), 225, out.data(), PERIOD_ANYMIN, 40, 7), 6);
  EXPECT_EQ(out[0].open, today[0].open);
  EXPECT_EQ(out[0].close, today[39].close);
  EXPECT_EQ(out[0].time, today[39].time);
  EXPECT_EQ(out[1].open, today[40].open);
  EXPECT_EQ(out[5].time, today[224].time);
}

TEST_F(PeriodBarTest, LoadPeriodBarsReadsTheRightFileAndAsks) {
  const PACKTIME first = PackTime(2024, 2, 5);
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Min1, code), Intraday(40, 1, first)));
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Min5, code), Intraday(40, 5, first)));
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Hour, code), Intraday(40, 60, first)));
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Day, code), sim::MakeDayBars(PackTime(2023, 5, 1), 300, 6300)));
  RecordingOps ops;
  SetRequestOps(&ops);
  struct Case {
    int period;
    int n;
    int bars;
  };
  const Case cases[] = {
      {PERIOD_ANYMIN, 43, 40 * 6},  // 1-minute file
      {PERIOD_MIN1, 0, 40 * 225},
      {PERIOD_ANYMIN, 40, 40 * 6},  // 5-minute file
      {PERIOD_ANYMIN, 90, 40 * 3},
      {PERIOD_MIN30, 0, 40 * 8},
      {PERIOD_MIN120, 0, 40 * 3},   // hour file
      {PERIOD_ANYMIN, 180, 40 * 2},
      {PERIOD_WEEK, 0, 60},         // day file
      {PERIOD_ANYDAY, 7, 43},
      {PERIOD_TICK, 0, 0},          // no file
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << "/" << c.n);
    BarRecord *bars = nullptr;
    int count = -1;
    int complete = -1;
    ASSERT_EQ(TDataIO::LoadPeriodBars(&bars, kMarket, code.c_str(), &count, c.period, c.n, MaxDataRecords, 1, 11,
                                      &complete),
              1);
    EXPECT_EQ(count, c.bars);
    ASSERT_FALSE(ops.calls.empty());
    const RecordingOps::Call &call = ops.calls.back();
    EXPECT_EQ(call.op, "RequestBars");
    EXPECT_EQ(call.market, kMarket);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.a, c.period);
    EXPECT_EQ(call.b, c.n);
    EXPECT_EQ(call.c, 1);
    EXPECT_EQ(call.owner, 11u);
    EXPECT_EQ(bars != nullptr, c.bars > 0);
    EMemFree(bars);
  }
  // Request id 0 asks nothing; an unknown market or code gives 0; a missing file none.
  ops.calls.clear();
  BarRecord *bars = nullptr;
  int count = 0;
  EXPECT_EQ(TDataIO::LoadPeriodBars(&bars, kMarket, code.c_str(), &count, PERIOD_DAY, 1, MaxDataRecords, 0, 0, nullptr), 1);
  EXPECT_EQ(count, 300);
  EXPECT_TRUE(ops.calls.empty());
  EXPECT_EQ(TDataIO::LoadPeriodBars(&bars, 9, code.c_str(), &count, PERIOD_DAY, 1, MaxDataRecords, 0, 0, nullptr), 0);
  EXPECT_EQ(TDataIO::LoadPeriodBars(&bars, kMarket, "", &count, PERIOD_DAY, 1, MaxDataRecords, 0, 0, nullptr), 0);
  EXPECT_EQ(TDataIO::LoadPeriodBars(&bars, kMarket, "CF2405", &count, PERIOD_DAY, 1, MaxDataRecords, 0, 0, nullptr), 1);
  EXPECT_EQ(count, 0);
  EMemFree(bars);
}

TEST_F(PeriodBarTest, CapacityBoundsWhatIsRead) {
  const std::vector<BarRecord> file = Intraday(40, 1, PackTime(2024, 2, 5));
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Min1, code), file));
  const int room = m->longestDay + 16;  // 241
  ASSERT_EQ(room, 241);
  struct Case {
    int capacity;
    int bars;  // newest bars read for the 1-minute period
  };
  // The 1-minute file gets capacity - 225; the reader keeps room for a day of live bars.
  const Case cases[] = {{0, 0}, {200, 0}, {466, 0}, {500, 34}, {MaxDataRecords, 9000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.capacity);
    std::vector<BarRecord> out(std::max(c.capacity, 1) + 8);
    const BarRecord guard{0xDEADBEEF, 1, 2, 3, 4, 5, 6, 7};
    std::fill(out.begin(), out.end(), guard);
    BarRecord *buffer = out.data();
    int count = -1;
    ASSERT_EQ(TDataIO::LoadPeriodBars(&buffer, kMarket, code.c_str(), &count, PERIOD_MIN1, 1, c.capacity, 0, 0, nullptr), 1);
    EXPECT_EQ(count, c.bars);
    if (count > 0) {
      EXPECT_EQ(std::memcmp(&buffer[count - 1], &file.back(), sizeof(BarRecord)), 0);
    }
    for (size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i].time, 0xDEADBEEFu) << i;
  }
}

TEST_F(PeriodBarTest, ReadBarFileNeverWritesPastAGivenBuffer) {
  std::vector<BarRecord> file = Intraday(4, 1);  // 900 bars
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Min1, code), file));
  // A torn record at the end is ignored.
  {
    FILE *f = fopen(FilePath(kMarket, MarketFile::Min1, code).c_str(), "ab");
    fputs("torn", f);
    fclose(f);
  }
  struct Case {
    int bufferBars;
    int capacity;
    int bars;
  };
  const Case cases[] = {
      {50, 0, 0},        // "all" with a small buffer: nothing fits beside the live room
      {300, 0, 59},      // the buffer less the room
      {2000, 0, 900},
      {2000, 600, 359},  // the capacity less the room
      {300, 5000, 59},   // a capacity beyond the buffer is held to the buffer
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bufferBars << "/" << c.capacity);
    std::vector<BarRecord> buffer(c.bufferBars + 4, BarRecord{0xDEADBEEF, 0, 0, 0, 0, 0, 0, 0});
    BarRecord *p = buffer.data();
    int count = -1;
    ASSERT_EQ(m->ReadBarFile(&p, c.bufferBars, code.c_str(), BARFILE_MIN1, c.capacity, &count), 1);
    EXPECT_EQ(count, c.bars);
    if (count > 0) {
      EXPECT_EQ(p[count - 1].time, file.back().time);
    }
    for (size_t i = c.bufferBars; i < buffer.size(); ++i) EXPECT_EQ(buffer[i].time, 0xDEADBEEFu);
  }
  // Allocated by the reader: the bars and the room.
  BarRecord *p = nullptr;
  int count = 0;
  ASSERT_EQ(m->ReadBarFile(&p, 0, code.c_str(), BARFILE_MIN1, 0, &count), 1);
  EXPECT_EQ(count, 900);
  EXPECT_GE(EMemSize(p), (900u + 241u) * sizeof(BarRecord));
  EMemFree(p);
  p = nullptr;
  ASSERT_EQ(m->ReadBarFile(&p, 0, "CF2405", BARFILE_HOUR, 100, &count), 1);  // missing file
  EXPECT_EQ(count, 0);
  EXPECT_GE(EMemSize(p), 241u * sizeof(BarRecord));
  EMemFree(p);
  p = nullptr;
  EXPECT_EQ(m->ReadBarFile(&p, 0, code.c_str(), 5, 100, &count), 1);  // no such file type
  EXPECT_EQ(count, 0);
  EMemFree(p);
}

TEST_F(PeriodBarTest, DayBarOfADate) {
  const std::vector<BarRecord> days = sim::MakeDayBars(PackTime(2024, 4, 1), 30, 6300);
  ASSERT_TRUE(sim::WriteRecords(FilePath(kMarket, MarketFile::Day, code), days));
  BarRecord out[2];
  ASSERT_EQ(TDataIO::LoadBars(kMarket, code.c_str(), days[10].time | 0x2A, out), 1);
  EXPECT_EQ(std::memcmp(&out[1], &days[10], sizeof(BarRecord)), 0);
  EXPECT_EQ(std::memcmp(&out[0], &days[9], sizeof(BarRecord)), 0);
  // The first bar: only the first half's close, the found bar's open.
  ASSERT_EQ(TDataIO::LoadBars(kMarket, code.c_str(), days[0].time, out), 1);
  EXPECT_EQ(out[0].close, days[0].open);
  EXPECT_EQ(out[0].time, 0u);
  EXPECT_EQ(out[0].open, 0u);
  // A weekend date, a date outside the file, an unknown market.
  EXPECT_EQ(TDataIO::LoadBars(kMarket, code.c_str(), PackTime(2024, 4, 6), out), 0);
  EXPECT_EQ(TDataIO::LoadBars(kMarket, code.c_str(), PackTime(2025, 1, 6), out), 0);
  EXPECT_EQ(TDataIO::LoadBars(9, code.c_str(), days[3].time, out), 0);
}

}  // namespace
