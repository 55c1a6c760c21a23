// The shared price series: attach and detach by index, loads from the market files and the
// requests they queue, live merges of quote pushes (with the sessions, the new-deal bit and
// the repeat test), today's bars from the minute detail, reloads when a file arrives. The
// whole road through the main frame is tested in mainframe/tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datacore/tests/RealTimeTestSupport.h"
#include "elib/EMem.h"
#include "sim/MarketFixtures.h"

namespace {

using sim::quote::PushEncoding;

class DataAgentTest : public RealTimeTest {
 protected:
  STKPTR Stk(int market, int index) const { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  size_t Calls(const std::string &op) const {
    size_t n = 0;
    for (const auto &c : ops.calls) n += c.op == op;
    return n;
  }
  const RecordingOps::Call *LastCall(const std::string &op) const {
    for (auto it = ops.calls.rbegin(); it != ops.calls.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  // A deal on the quote record: volume up by `volume` at `price`, announced with `mask`.
  DWORD Deal(int market, int index, DWORD price, float volume, DWORD side = 0) {
    STKREAL &q = Quote(market, index);
    q.last = price;
    q.volume += volume;
    q.lastVolume = volume;
    const DWORD mask = CHANGE_LAST | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL | side;
    CDataAgent::DispatchRealData(Stk(market, index), &q, mask);
    return mask;
  }
  // Writes a cache or bar file stamped 01:00 UTC of the test day (12:00 at market 0), so
  // that the cache check finds it current.
  void Write(const std::string &path, const void *data, size_t size) {
    ASSERT_TRUE(sim::WriteBytes(path, data, size));
    ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 1, 0));
  }
};

TEST_F(DataAgentTest, AttachTwiceDetachOnceKeepsTheSubscription) {
  HWND w = Chart();
  const int a = CDataAgent::Attach(Stk(0, 1), AGENT_TICKS, 0, w);
  ASSERT_GE(a, 0);
  EXPECT_EQ(CDataAgent::Attach(Stk(0, 1), AGENT_TICKS, 7, w), a);  // the period does not name a tick series
  EXPECT_EQ(CDataAgent::At(a)->windowCount, 2);
  // A missing tick file is asked for once, by the agent's id.
  ASSERT_EQ(Calls("RequestTicks"), 1u);
  EXPECT_EQ(LastCall("RequestTicks")->owner, CDataAgent::At(a)->id);
  // Re-subscription: attach again, then detach the entry held before.
  CDataAgent::Detach(a, w);
  ASSERT_TRUE(CDataAgent::At(a)->IsLive());
  EXPECT_EQ(CDataAgent::LiveCount(), 1);
  CDataAgent::Detach(a, w);
  EXPECT_FALSE(CDataAgent::At(a)->IsLive());
  EXPECT_EQ(CDataAgent::At(a)->series, nullptr);
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
  // A detach of a released agent or of a stranger changes nothing; the element is reused.
  CDataAgent::Detach(a, w);
  const int b = CDataAgent::Attach(Stk(1, 2), AGENT_MINUTES, 0, w);
  EXPECT_EQ(b, a);
  EXPECT_GT(CDataAgent::At(b)->id, 1u);
  EXPECT_EQ(CDataAgent::Attach(Stk(1, 2), 4, 0, w), -1);  // no such kind
}

TEST_F(DataAgentTest, FifteenMinuteBarsHangOnTheMinuteDetail) {
  HWND w = Chart();
  HWND other = Chart();
  const int bars = CDataAgent::Attach(Stk(0, 2), AGENT_MINBARS, 15, w);
  ASSERT_GE(bars, 0);
  const int base = CDataAgent::At(bars)->base;
  ASSERT_GE(base, 0);
  EXPECT_EQ(CDataAgent::At(base)->kind, AGENT_MINUTES);
  EXPECT_EQ(CDataAgent::At(base)->dependentCount, 1);
  EXPECT_EQ(CDataAgent::At(base)->dependents[0], bars);
  // The 5-minute file is asked for (15 minutes come from it), the minute detail as well.
  const RecordingOps::Call *call = LastCall("RequestBars");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->a, PERIOD_MIN15);
  EXPECT_EQ(call->owner, CDataAgent::At(bars)->id);
  EXPECT_EQ(Calls("RequestTrades"), 1u);
  // A second 15-minute window shares both; a minute-detail window keeps the base alive.
  EXPECT_EQ(CDataAgent::Attach(Stk(0, 2), AGENT_MINBARS, 15, other), bars);
  EXPECT_EQ(CDataAgent::Attach(Stk(0, 2), AGENT_MINUTES, 0, other), base);
  CDataAgent::Detach(bars, w);
  CDataAgent::Detach(bars, other);
  EXPECT_FALSE(CDataAgent::At(bars)->IsLive());
  EXPECT_TRUE(CDataAgent::At(base)->IsLive());
  EXPECT_EQ(CDataAgent::At(base)->dependentCount, 0);
  // Detaching the last window of a bar series releases its base when nothing else uses it.
  CDataAgent::Detach(base, other);
  const int again = CDataAgent::Attach(Stk(0, 2), AGENT_MINBARS, 15, w);
  const int newBase = CDataAgent::At(again)->base;
  CDataAgent::Detach(again, w);
  EXPECT_FALSE(CDataAgent::At(again)->IsLive());
  EXPECT_FALSE(CDataAgent::At(newBase)->IsLive());
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

TEST_F(DataAgentTest, ManyAgentsGrowTheArrayAndKeepTheirIndexes) {
  HWND w = Chart();
  std::vector<int> indexes;
  for (int m = 0; m < 4; ++m) {
    for (int i = 0; i < 8; ++i) {
      for (int period : {1, 5, 30}) indexes.push_back(CDataAgent::Attach(Stk(m, i), AGENT_MINBARS, period, w));
    }
  }
  // 96 bar series and 32 bases: past the first 64 elements.
  EXPECT_EQ(CDataAgent::LiveCount(), 128);
  size_t k = 0;
  for (int m = 0; m < 4; ++m) {
    for (int i = 0; i < 8; ++i) {
      for (int period : {1, 5, 30}) {
        const CDataAgent *a = CDataAgent::At(indexes[k++]);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->stk.market, m);
        EXPECT_EQ(a->stk.index, i);
        EXPECT_EQ(a->period, period);
        EXPECT_EQ(CDataAgent::At(a->base)->stk.index, i);
      }
    }
  }
}

TEST_F(DataAgentTest, TickPushesAppendDealsWithSidesAndSkipRepeats) {
  HWND w = Chart();
  const int a = CDataAgent::Attach(Stk(0, 3), AGENT_TICKS, 0, w);
  ASSERT_GE(a, 0);
  STKREAL &q = Quote(0, 3);
  q.volume = 100;
  // Without the new-deal bit: notice 0, no record.
  CDataAgent::DispatchRealData(Stk(0, 3), &q, CHANGE_BID);
  EXPECT_EQ(CDataAgent::At(a)->count, 0);
  ASSERT_EQ(Notices(w).size(), 1u);
  EXPECT_EQ(Notices(w)[0], std::make_pair(WPARAM{0}, LPARAM{a}));
  Deal(0, 3, 5000, 2);
  Deal(0, 3, 5001, 4, CHANGE_BUYERDEAL);
  Deal(0, 3, 4999, 6, CHANGE_SELLERDEAL);
  Deal(0, 3, 5000, 8);  // neither: half to each side
  const CDataAgent *agent = CDataAgent::At(a);
  ASSERT_EQ(agent->count, 4);
  const auto *t = static_cast<const TickRecord *>(agent->series);
  EXPECT_EQ(t[1].side, 0);
  EXPECT_EQ(t[2].side, 1);
  EXPECT_EQ(t[3].side, 2);
  EXPECT_FLOAT_EQ(t[3].volume, 8);
  EXPECT_EQ(t[3].time, M(0)->clock);
  EXPECT_FLOAT_EQ(agent->buyVolume, 4 + 4);
  EXPECT_FLOAT_EQ(agent->sellVolume, 6 + 4);
  // A repeat: the same day volume again with the new-deal bit adds nothing (the series'
  // last cumulative volume is compared, not one deal's volume).
  CDataAgent::DispatchRealData(Stk(0, 3), &q, CHANGE_NEWDEAL);
  EXPECT_EQ(CDataAgent::At(a)->count, 4);
  EXPECT_EQ(Notices(w).size(), 6u);
  // Open interest (market kind 2) that moves more than the deal's volume: the change is the
  // volume, and the tick file is asked for again.
  const size_t requests = Calls("RequestTicks");
  q.amount += 50;
  Deal(0, 3, 5002, 3);
  EXPECT_FLOAT_EQ(static_cast<const TickRecord *>(CDataAgent::At(a)->series)[4].volume, 50);
  EXPECT_EQ(Calls("RequestTicks"), requests + 1);
}

TEST_F(DataAgentTest, PushesOutsideTheSessionsChangeNothing) {
  HWND w = Chart();
  const int ticks = CDataAgent::Attach(Stk(0, 4), AGENT_TICKS, 0, w);
  const int minutes = CDataAgent::Attach(Stk(0, 4), AGENT_MINUTES, 0, w);
  // 08:00 UTC is 19:00 at market 0 (+11): after the closing minute 1080 (18:00).
  SetProgramClock(PackTime(2024, 5, 7, 8, 0));
  M(0)->SetClock(ProgramClock);
  const int before = CDataAgent::At(minutes)->count;
  Deal(0, 4, 5000, 5);
  EXPECT_EQ(CDataAgent::At(ticks)->count, 0);
  EXPECT_EQ(CDataAgent::At(minutes)->count, before);
  EXPECT_TRUE(Notices(w).empty());
  // Back in the session the same push is merged.
  SetProgramClock(PackTime(2024, 5, 7, 2, 0));
  M(0)->SetClock(ProgramClock);
  Deal(0, 4, 5000, 5);
  EXPECT_EQ(CDataAgent::At(ticks)->count, 1);
  EXPECT_EQ(Notices(w).size(), 2u);
}

// The categories open at 09:00 and close at 16:00, their sessions run 10:00-11:30 and
// 13:30-15:00: the minutes due count from the first session's start to the last one's end.
TEST_F(DataAgentTest, MinutesDueCountFromTheFirstSessionNotTheOpeningMinute) {
  std::vector<MKINFO> records = sim::FixtureMarketRecords(4000);
  for (int c = 0; c < records[0].categoryCount; ++c) {
    sim::SetCategory(records[0], c, "早开", {{600, 690}, {810, 900}});
    records[0].categories[c].openMinute = 540;
    records[0].categories[c].closeMinute = 960;
  }
  Install(8, records);
  // Built from the files, as at the fixture's start (no request link to fetch names from).
  SetRequestOps(nullptr);
  ASSERT_TRUE(Build());
  SetRequestOps(&ops);
  ASSERT_EQ(M(0)->OpenMinute(0), 540);
  ASSERT_EQ(M(0)->Session(0, 0).start, 600);
  HWND w = Chart();
  struct Case {
    const char *name;
    int hour, minute;  // at market 0
    int count;         // minutes after a deal: the minutes due + 1
  };
  const Case cases[] = {
      {"opened, before the first session", 9, 30, 1},
      {"in the first session", 10, 5, 7},
      {"in the break, its first half: the morning's last minute", 12, 0, 91},
      {"after the last session, before the close", 15, 30, 181},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ++index;
    SetProgramClock(ShiftPackTimeHours(PackTime(2024, 5, 7, c.hour, c.minute), -Record(0).hourShift));
    M(0)->SetClock(ProgramClock);
    M(0)->ResetTradingDates();
    ASSERT_TRUE(M(0)->IsInSession(M(0)->GetCategory(index)));
    const int a = CDataAgent::Attach(Stk(0, index), AGENT_MINUTES, 0, w);
    Quote(0, index).volume = 0;
    Deal(0, index, 5005, 10);
    const CDataAgent *agent = CDataAgent::At(a);
    ASSERT_EQ(agent->count, c.count);
    EXPECT_EQ(static_cast<const MinuteRecord *>(agent->series)[c.count - 1].close, 5005u);
    CDataAgent::Detach(a, w);
  }
}

TEST_F(DataAgentTest, MinuteDetailFollowsTheClockAndFeedsTodaysBars) {
  HWND w = Chart();
  const int bars = CDataAgent::Attach(Stk(0, 5), AGENT_MINBARS, 5, w);
  const int base = CDataAgent::At(bars)->base;
  STKREAL &q = Quote(0, 5);
  q.volume = 0;
  q.open = 5000;
  q.reference = 4990;
  Deal(0, 5, 5005, 10);
  // 13:00 at market 0: trading minute 300 of the day (240 night minutes, 60 since 12:00).
  const CDataAgent *b = CDataAgent::At(base);
  ASSERT_EQ(b->count, 302);
  const auto *r = static_cast<const MinuteRecord *>(b->series);
  EXPECT_EQ(r[0].close, 4990u);  // flat minutes from the reference price
  EXPECT_EQ(r[301].close, 5005u);
  EXPECT_FLOAT_EQ(r[301].volume, 10);
  // The bar series was rebuilt from it: 301 minutes make 61 five-minute bars, the last one
  // holding the deal, stamped with the end of its minute on today's date.
  const CDataAgent *a = CDataAgent::At(bars);
  EXPECT_EQ(a->fileBars, 0);
  ASSERT_EQ(a->count, 61);
  const auto *bar = static_cast<const BarRecord *>(a->series);
  EXPECT_EQ(bar[60].close, 5005u);
  EXPECT_FLOAT_EQ(bar[60].volume, 10);
  EXPECT_EQ(bar[60].time, PackTime(2024, 5, 7, 13, 1));
  EXPECT_EQ(bar[0].time, PackTime(2024, 5, 7, 0, 5));
  // The bar window hears the push through its base.
  size_t zeros = 0;
  for (const auto &n : Notices(w)) zeros += n.first == 0 && n.second == bars;
  EXPECT_EQ(zeros, 1u);
  // A deal in the next minute continues the volumes.
  platform::PumpUntilIdle();
  SetProgramClock(PackTime(2024, 5, 7, 2, 1));
  M(0)->SetClock(ProgramClock);
  Deal(0, 5, 5006, 5);
  EXPECT_EQ(CDataAgent::At(base)->count, 303);
  EXPECT_FLOAT_EQ(static_cast<const MinuteRecord *>(CDataAgent::At(base)->series)[302].volume, 15);
}

TEST_F(DataAgentTest, IntradayBarsNeverPassTheirBlock) {
  std::vector<MinuteRecord> minutes(1441);
  for (size_t i = 0; i < minutes.size(); ++i) {
    minutes[i] = MinuteRecord{5000, static_cast<float>(i), 0, 0, 5000, 5000, 5000};
  }
  std::vector<BarRecord> out(12 + 4);
  const BarRecord guard{0xDEADBEEF, 1, 2, 3, 4, 5, 6, 7};
  for (auto &b : out) b = guard;
  const int n = MakeIntradayBars(minutes.data(), 1441, out.data(), 12, *M(0), 0);
  EXPECT_EQ(n, 12);
  for (size_t i = 12; i < out.size(); ++i) EXPECT_EQ(out[i].time, guard.time) << i;
  EXPECT_EQ(out[0].time, PackTime(2024, 5, 7, 0, 1));
  EXPECT_FLOAT_EQ(out[5].volume, 1);
}

TEST_F(DataAgentTest, TickReloadKeepsPushedDealsTheFileLacks) {
  HWND w = Chart();
  const std::string path = FilePath(0, MarketFile::Ticks, Code(0, 6));
  std::vector<TickRecord> file = sim::MakeTicks(Record(0), 0, PackTime(2024, 5, 7, 0, 0), 20, 5000);
  Write(path, file.data(), file.size() * sizeof(TickRecord));
  STKREAL &q = Quote(0, 6);
  q.volume = file.back().volume;
  q.last = file.back().price;
  const int a = CDataAgent::Attach(Stk(0, 6), AGENT_TICKS, 0, w);
  ASSERT_EQ(CDataAgent::At(a)->count, 20);
  ASSERT_GE(CDataAgent::At(a)->capacity, kTickSeriesMinimum);
  Deal(0, 6, 5100, 3);
  Deal(0, 6, 5101, 4);
  ASSERT_EQ(CDataAgent::At(a)->count, 22);
  // The file now holds the first of the two pushed deals; a reload keeps the second.
  TickRecord extra = file.back();
  extra.volume += 3;
  extra.price = 5100;
  file.push_back(extra);
  Write(path, file.data(), file.size() * sizeof(TickRecord));
  CDataAgent::Reload(a);
  const CDataAgent *agent = CDataAgent::At(a);
  ASSERT_EQ(agent->count, 22);
  EXPECT_EQ(agent->liveCount, 1);
  const auto *t = static_cast<const TickRecord *>(agent->series);
  EXPECT_EQ(t[21].price, 5101u);
  EXPECT_FLOAT_EQ(t[21].volume, 4);
  EXPECT_FLOAT_EQ(t[20].volume, 3);
  EXPECT_EQ(Notices(w).back(), std::make_pair(WPARAM{100}, LPARAM{a}));
}

// The totals behind the average-price line: in a futures market every deal's price times
// volume and its volume are summed, from the tick file and from each pushed deal; an index
// market (kind 1) keeps no such totals.
TEST_F(DataAgentTest, AveragePriceTotalsAreKeptOutsideIndexMarkets) {
  HWND w = Chart();
  for (const int market : {0, 3}) {
    SCOPED_TRACE(market);
    const int index = 6;
    std::vector<TickRecord> file =
        sim::MakeTicks(Record(market), M(market)->GetCategory(index), PackTime(2024, 5, 7, 0, 0), 12, 5000);
    const std::string path = FilePath(market, MarketFile::Ticks, Code(market, index));
    Write(path, file.data(), file.size() * sizeof(TickRecord));
    // 02:00 UTC: after the opening in both markets (13:00 at market 0, 10:00 at the index).
    ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 2, 0));
    STKREAL &q = Quote(market, index);
    q.volume = file.back().volume;
    q.last = file.back().price;
    q.amount = file.back().amount;
    const int a = CDataAgent::Attach(Stk(market, index), AGENT_TICKS, 0, w);
    ASSERT_EQ(CDataAgent::At(a)->count, 12);
    double money = 0, volume = 0;
    for (size_t i = 0; i < file.size(); ++i) {
      const double own = i == 0 ? file[i].volume : file[i].volume - file[i - 1].volume;
      money += static_cast<double>(file[i].price) * own;
      volume += own;
    }
    const bool index_market = M(market)->Kind() == 1;
    ASSERT_EQ(index_market, market == 3);
    EXPECT_NEAR(CDataAgent::At(a)->money, index_market ? 0.0 : money, money * 1e-6);
    EXPECT_NEAR(CDataAgent::At(a)->moneyVolume, index_market ? 0.0 : volume, 1e-3);
    if (!index_market) {
      Deal(market, index, 5100, 3);
      EXPECT_NEAR(CDataAgent::At(a)->money, money + 5100.0 * 3, money * 1e-6);
      EXPECT_NEAR(CDataAgent::At(a)->moneyVolume, volume + 3, 1e-3);
    }
    CDataAgent::Detach(a, w);
  }
}

TEST_F(DataAgentTest, LatestDealsShowTheLastFifty) {
  HWND w = Chart();
  std::vector<TickRecord> file = sim::MakeTicks(Record(0), 0, PackTime(2024, 5, 7, 0, 0), 120, 5000);
  Write(FilePath(0, MarketFile::Nnt, Code(0, 7)), file.data(), file.size() * sizeof(TickRecord));
  const int a = CDataAgent::Attach(Stk(0, 7), AGENT_DEALS, 0, w);
  ASSERT_EQ(CDataAgent::At(a)->count, 120);
  EXPECT_EQ(LastCall("RequestNnt")->a, 50);
  int count = 0;
  const auto *p = static_cast<const TickRecord *>(CDataAgent::GetData(a, &count));
  EXPECT_EQ(count, 50);
  EXPECT_EQ(p, static_cast<const TickRecord *>(CDataAgent::At(a)->series) + 70);
  EXPECT_EQ(CDataAgent::GetData(9999, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(DataAgentTest, DayFileWithTodaysBarKeepsItAndDropsTheLiveOne) {
  HWND w = Chart();
  std::vector<BarRecord> days = sim::MakeDayBars(PackTime(2024, 4, 1, 0, 0), 27, 5000);
  ASSERT_EQ(PackTimeDate(days.back().time), PackTime(2024, 5, 7, 0, 0));
  char path[MAX_PATH];
  ASSERT_TRUE(M(0)->BarFilePath(path, sizeof path, BARFILE_DAY, Code(0, 1).c_str()));
  const std::string native = sim::MarketFolderPath(tree, Record(0)) + "/day/" + Code(0, 1) + ".day";
  Write(native, days.data(), days.size() * sizeof(BarRecord));
  STKREAL &q = Quote(0, 1);
  q.volume = 12340;
  const int a = CDataAgent::Attach(Stk(0, 1), AGENT_DAYBARS, 1, w);
  // A deal gives the minute detail its first records, so today's bar is built from the
  // quote (the price far from the file's close).
  Deal(0, 1, 1, 5);
  const CDataAgent *agent = CDataAgent::At(a);
  ASSERT_GT(CDataAgent::At(agent->base)->count, 0);
  ASSERT_EQ(agent->count, 27);
  EXPECT_EQ(agent->fileBars, 27);
  const auto *b = static_cast<const BarRecord *>(agent->series);
  EXPECT_EQ(b[26].close, days.back().close);
  // A file that ends yesterday gets today's bar from the quote.
  days.pop_back();
  Write(native, days.data(), days.size() * sizeof(BarRecord));
  CDataAgent::Reload(a);  // the minute detail reloads from its (missing) file: empty again
  Deal(0, 1, 1, 5);
  agent = CDataAgent::At(a);
  ASSERT_EQ(agent->count, 27);
  EXPECT_EQ(agent->fileBars, 26);
  b = static_cast<const BarRecord *>(agent->series);
  EXPECT_EQ(b[26].close, 1u);
  EXPECT_EQ(b[26].time, PackTime(2024, 5, 7, 0, 0));
  EXPECT_FLOAT_EQ(b[26].volume, 12350);
}

// An instrument traded in lots (a volume unit above 1): file bars and today's bar show the
// volume in lots; the amount is in lots too where it is a flow of kinds 2 and 7, and is
// left as it is in the other markets (here the index market, kind 1).
TEST_F(DataAgentTest, AVolumeUnitDividesTheBarVolumes) {
  HWND w = Chart();
  for (const int market : {0, 3}) {
    SCOPED_TRACE(market);
    const int index = 1;
    std::vector<BarRecord> days = sim::MakeDayBars(PackTime(2024, 4, 1, 0, 0), 26, 5000);
    const std::string native = sim::MarketFolderPath(tree, Record(market)) + "/day/" + Code(market, index) + ".day";
    Write(native, days.data(), days.size() * sizeof(BarRecord));
    M(market)->names[index].volumeUnit = 10;
    STKREAL &q = Quote(market, index);
    q.volume = 12340;
    q.amount = 5000;
    const int a = CDataAgent::Attach(Stk(market, index), AGENT_DAYBARS, 1, w);
    Deal(market, index, 1, 10);  // today's bar from the quote: 12,350 in all
    const CDataAgent *agent = CDataAgent::At(a);
    ASSERT_EQ(agent->fileBars, 26);
    ASSERT_EQ(agent->count, 27);
    const auto *b = static_cast<const BarRecord *>(agent->series);
    const bool divides = M(market)->Kind() == 2 || M(market)->Kind() == 7;
    for (int i = 0; i < 26; ++i) {
      EXPECT_FLOAT_EQ(b[i].volume, days[i].volume / 10) << i;
      EXPECT_FLOAT_EQ(b[i].amount, divides ? days[i].amount / 10 : days[i].amount) << i;
    }
    EXPECT_FLOAT_EQ(b[26].volume, 1235);
    EXPECT_FLOAT_EQ(b[26].amount, divides ? 500 : 5000);
    CDataAgent::Detach(a, w);
    M(market)->names[index].volumeUnit = 0;
  }
}

// Charts opened at the weekend show the stored bars only: no bar is built for the day from
// the minute detail or the quote, while on a weekday the same files and quote give one.
TEST_F(DataAgentTest, AtTheWeekendNoBarIsBuiltForTheDay) {
  HWND w = Chart();
  const std::vector<BarRecord> days = sim::MakeDayBars(PackTime(2024, 4, 1, 0, 0), 26, 5000);  // to Monday 6 May
  ASSERT_EQ(PackTimeDate(days.back().time), PackTime(2024, 5, 6, 0, 0));
  const std::string dayFile = sim::MarketFolderPath(tree, Record(0)) + "/day/" + Code(0, 1) + ".day";
  const std::string trdFile = FilePath(0, MarketFile::Trd, Code(0, 1));
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(30, 5000);
  struct Case {
    const char *name;
    int day;        // of May 2024, 02:00 UTC (13:00 at the market)
    int todayBars;  // bars built for the day
  };
  for (const Case &c : {Case{"Tuesday", 7, 1}, Case{"Saturday", 11, 0}}) {
    SCOPED_TRACE(c.name);
    SetProgramClock(PackTime(2024, 5, c.day, 2, 0));
    M(0)->SetClock(ProgramClock);
    ASSERT_TRUE(sim::WriteBytes(dayFile, days.data(), days.size() * sizeof(BarRecord)));
    ASSERT_TRUE(sim::WriteMinuteDetail(trdFile, sim::MakeTrdHeader(minutes, 5000), minutes));
    ASSERT_TRUE(sim::SetFileWriteTime(trdFile, 2024, 5, c.day, 2, 0));
    STKREAL &q = Quote(0, 1);
    q.last = 4321;
    q.volume = minutes.back().volume;
    const int a = CDataAgent::Attach(Stk(0, 1), AGENT_DAYBARS, 1, w);
    ASSERT_GE(a, 0);
    ASSERT_GT(CDataAgent::At(CDataAgent::At(a)->base)->count, 0);  // the minute detail is there
    const CDataAgent *agent = CDataAgent::At(a);
    EXPECT_EQ(agent->fileBars, 26);
    EXPECT_EQ(agent->count, 26 + c.todayBars);
    const auto *b = static_cast<const BarRecord *>(agent->series);
    EXPECT_EQ(b[agent->count - 1].close == 4321u, c.todayBars == 1);
    CDataAgent::Detach(a, w);
  }
}

TEST_F(DataAgentTest, TodayMinutesOnlyDropsTheFileOfShortPeriods) {
  HWND w = Chart();
  const std::vector<BarRecord> five = sim::MakeIntradayBars(Record(0), 0, PackTime(2024, 4, 29, 0, 0), 5, 5, 5000);
  const std::vector<BarRecord> hours = sim::MakeIntradayBars(Record(0), 0, PackTime(2024, 4, 29, 0, 0), 5, 60, 5000);
  const std::string folder = sim::MarketFolderPath(tree, Record(0));
  Write(folder + "/min/" + Code(0, 2) + ".min", five.data(), five.size() * sizeof(BarRecord));
  Write(folder + "/hour/" + Code(0, 2) + ".hr", hours.data(), hours.size() * sizeof(BarRecord));
  char ui[MAX_PATH];
  UserFilePath(ui, sizeof ui, "defui.ini");
  for (const bool todayOnly : {false, true}) {
    SCOPED_TRACE(todayOnly);
    WritePrivateProfileString("UI", "TodayMinOnly", todayOnly ? "1" : "0", ui);
    const int a5 = CDataAgent::Attach(Stk(0, 2), AGENT_MINBARS, 5, w);
    const int a60 = CDataAgent::Attach(Stk(0, 2), AGENT_MINBARS, 60, w);
    EXPECT_EQ(CDataAgent::At(a5)->fileBars, todayOnly ? 0 : static_cast<int>(five.size()));
    EXPECT_EQ(CDataAgent::At(a60)->fileBars, static_cast<int>(hours.size()));
    CDataAgent::Detach(a5, w);
    CDataAgent::Detach(a60, w);
  }
}

// A stored bar file reaches exactly the series built from it: the hour file the periods
// that are whole hours, the 5-minute file the other multiples of 5, the 1-minute file the
// rest, the day file every day-based series; each reloads and tells its windows. The
// minute detail's arrival reaches the bar series that hang on it.
TEST_F(DataAgentTest, AStoredFileReloadsTheSeriesBuiltFromIt) {
  struct Series {
    const char *name;
    int kind, period;
    HWND window;
    int agent;
  };
  std::vector<Series> series = {{"1m", AGENT_MINBARS, 1}, {"3m", AGENT_MINBARS, 3},   {"5m", AGENT_MINBARS, 5},
                                {"15m", AGENT_MINBARS, 15}, {"60m", AGENT_MINBARS, 60}, {"120m", AGENT_MINBARS, 120},
                                {"day", AGENT_DAYBARS, 1},  {"3 days", AGENT_DAYBARS, 3}, {"week", AGENT_WEEKS, 1},
                                {"month", AGENT_MONTHS, 1}, {"quarter", AGENT_QUARTERS, 1}, {"ticks", AGENT_TICKS, 0}};
  for (Series &s : series) {
    s.window = Chart();
    s.agent = CDataAgent::Attach(Stk(0, 2), s.kind, s.period, s.window);
    ASSERT_GE(s.agent, 0) << s.name;
  }
  // Another instrument's series hears nothing.
  HWND stranger = Chart();
  ASSERT_GE(CDataAgent::Attach(Stk(0, 3), AGENT_MINBARS, 60, stranger), 0);

  struct Arrival {
    const char *name;
    int kind, period;
    std::vector<const char *> reached;
  };
  const Arrival arrivals[] = {
      {"hour file", AGENT_MINBARS, 60, {"60m", "120m"}},
      {"5-minute file", AGENT_MINBARS, 5, {"5m", "15m"}},
      {"1-minute file", AGENT_MINBARS, 1, {"1m", "3m"}},
      {"day file", AGENT_DAYBARS, 1, {"day", "3 days", "week", "month", "quarter"}},
      {"ticks", AGENT_TICKS, 0, {"ticks"}},
      {"minute detail", AGENT_MINUTES, 0, {"1m", "3m", "5m", "15m", "60m", "120m", "day", "3 days", "week", "month",
                                           "quarter"}},
  };
  for (const Arrival &a : arrivals) {
    SCOPED_TRACE(a.name);
    HubLog().clear();
    CDataAgent::DispatchHistory(Stk(0, 2), a.kind, a.period, 100);
    for (const Series &s : series) {
      const bool expected = std::find_if(a.reached.begin(), a.reached.end(), [&](const char *n) {
                              return std::string(n) == s.name;
                            }) != a.reached.end();
      const auto notices = Notices(s.window);
      EXPECT_EQ(!notices.empty(), expected) << s.name;
      for (const auto &n : notices) {
        EXPECT_EQ(n.first, 100u) << s.name;
        EXPECT_EQ(n.second, s.agent) << s.name;
      }
    }
    EXPECT_TRUE(Notices(stranger).empty());
  }
  // A progress code goes to the same series without a reload.
  HubLog().clear();
  const size_t barRequests = Calls("RequestBars");
  CDataAgent::DispatchHistory(Stk(0, 2), AGENT_MINBARS, 5, 40);
  EXPECT_EQ(Notices(series[2].window), (std::vector<std::pair<WPARAM, LPARAM>>{{40, series[2].agent}}));
  EXPECT_TRUE(Notices(series[0].window).empty());
  EXPECT_EQ(Calls("RequestBars"), barRequests);
  for (const Series &s : series) CDataAgent::Detach(s.agent, s.window);
}

// A chart that scrolls past its oldest bar asks for more of the file its period is built
// from, with the more-history flag and the series' id; a full series or a non-bar series
// asks nothing.
TEST_F(DataAgentTest, OlderBarsAreAskedFromTheFileThePeriodIsBuiltFrom) {
  HWND w = Chart();
  const struct {
    int kind, period, askedPeriod, askedMinutes;
  } cases[] = {
      {AGENT_MINBARS, 1, PERIOD_MIN1, 1},    {AGENT_MINBARS, 3, PERIOD_MIN1, 3},
      {AGENT_MINBARS, 15, PERIOD_MIN5, 3},   {AGENT_MINBARS, 120, PERIOD_MIN60, 2},
      {AGENT_DAYBARS, 3, PERIOD_DAY, 3},     {AGENT_WEEKS, 1, PERIOD_WEEK, 1},
      {AGENT_MONTHS, 1, PERIOD_MONTH, 1},    {AGENT_QUARTERS, 1, PERIOD_QUARTER, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.period);
    const int a = CDataAgent::Attach(Stk(0, 2), c.kind, c.period, w);
    ASSERT_GE(a, 0);
    ops.calls.clear();
    CDataAgent::RequestMore(a);
    const RecordingOps::Call *call = LastCall("RequestBars");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->a, c.askedPeriod);
    EXPECT_EQ(call->b, c.askedMinutes);
    EXPECT_EQ(call->c, 1);
    EXPECT_EQ(call->owner, CDataAgent::At(a)->id);
    // A series that holds MaxDataRecords bars asks for nothing more.
    const int count = CDataAgent::At(a)->count;
    CDataAgent::At(a)->count = MaxDataRecords;
    ops.calls.clear();
    CDataAgent::RequestMore(a);
    EXPECT_EQ(Calls("RequestBars"), 0u);
    CDataAgent::At(a)->count = count;
    CDataAgent::Detach(a, w);
  }
  const int ticks = CDataAgent::Attach(Stk(0, 2), AGENT_TICKS, 0, w);
  ops.calls.clear();
  CDataAgent::RequestMore(ticks);
  EXPECT_TRUE(ops.calls.empty());
  CDataAgent::Detach(ticks, w);
}

// A new trading day of one category reloads the series of that category's instruments only;
// a reconnect reloads every series; a new day record reloads one instrument's series.
TEST_F(DataAgentTest, ReloadsReachTheirMarketCategoryOrInstrument) {
  struct Series {
    int market, index;
    HWND window;
    int agent;
  };
  std::vector<Series> series;
  for (int market : {0, 1}) {
    for (int index = 0; index < 8; ++index) {
      Series s{market, index, Chart(), -1};
      s.agent = CDataAgent::Attach(Stk(market, index), AGENT_TICKS, 0, s.window);
      ASSERT_GE(s.agent, 0);
      series.push_back(s);
    }
  }
  const int category = M(0)->GetCategory(2);
  auto reloaded = [&](const Series &s) {
    for (const auto &n : Notices(s.window))
      if (n.first == 100) return true;
    return false;
  };
  HubLog().clear();
  CDataAgent::ReloadMarket(0, category);
  int reached = 0;
  for (const Series &s : series) {
    const bool expected = s.market == 0 && M(0)->GetCategory(s.index) == category;
    EXPECT_EQ(reloaded(s), expected) << s.market << "/" << s.index;
    reached += expected;
  }
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 8);  // the market has instruments of other categories

  HubLog().clear();
  CDataAgent::ReloadMarket(1, 255);
  for (const Series &s : series) EXPECT_EQ(reloaded(s), s.market == 1) << s.market << "/" << s.index;

  HubLog().clear();
  CDataAgent::ReloadMarket(255, 255);
  for (const Series &s : series) EXPECT_TRUE(reloaded(s)) << s.market << "/" << s.index;

  HubLog().clear();
  CDataAgent::ReloadInstrument(Stk(1, 5));
  for (const Series &s : series) EXPECT_EQ(reloaded(s), s.market == 1 && s.index == 5) << s.market << "/" << s.index;
  for (const Series &s : series) CDataAgent::Detach(s.agent, s.window);
}

TEST_F(DataAgentTest, CycleCodesMapToKinds) {
  const struct {
    int code, n, kind, period;
  } cases[] = {
      {PERIOD_MIN1, 0, 6, 1},    {PERIOD_MIN3, 0, 6, 3},      {PERIOD_ANYMIN, 45, 6, 45},
      {PERIOD_MIN5, 0, 6, 5},    {PERIOD_MIN15, 0, 6, 15},    {PERIOD_MIN30, 0, 6, 30},
      {PERIOD_MIN60, 0, 6, 60},  {PERIOD_MIN120, 0, 6, 120},  {PERIOD_MIN240, 0, 6, 240},
      {PERIOD_ANYDAY, 3, 7, 3},  {PERIOD_WEEK, 0, 8, 1},      {PERIOD_MONTH, 0, 9, 1},
      {PERIOD_QUARTER, 0, 10, 1}, {PERIOD_DAY, 0, 7, 1},      {PERIOD_TICK, 0, 7, 1},
      {99, 0, 7, 1},
  };
  for (const auto &c : cases) {
    int kind = 0, period = 0;
    CDataAgent::CycleToKind(c.code, c.n, &kind, &period);
    EXPECT_EQ(kind, c.kind) << c.code;
    EXPECT_EQ(period, c.period) << c.code;
  }
}

}  // namespace

namespace {

TickRecord Tick(DWORD price, float cumulative, float amount, BYTE side) {
  TickRecord t{};
  t.time = PackTime(2024, 5, 7, 0, 30);
  t.price = price;
  t.volume = cumulative;
  t.amount = amount;
  t.side = side;
  return t;
}

}  // namespace

// A tick file as it comes from the server may hold deals without a price and a cumulative
// volume that steps back; the series fills the price, keeps the volumes from going
// negative, widens the day's range and splits the volume by side (unmarked deals half to
// each side).
TEST_F(DataAgentTest, TickFileIsRepairedAndSplitBySide) {
  HWND w = Chart();
  ASSERT_EQ(M(0)->Kind(), 2);
  struct Case {
    const char *name;
    DWORD firstPrice;  // 0: the first deal has no price either
    DWORD reference;
    DWORD divisor;
    DWORD high, low;  // the quote's range before the load
    DWORD wantFirst;
    DWORD wantHigh, wantLow;
  };
  const Case cases[] = {
      {"priced", 5000, 4990, 100, 5100, 4900, 5000, 5200, 4800},
      {"first from the reference", 0, 4990, 100, 5100, 4900, 4990, 5200, 4800},
      {"first from the divisor", 0, 0, 100, 5100, 4900, 100, 5200, 4800},
      {"no range yet", 5000, 4990, 100, 0, 0, 5000, 0, 0},
  };
  int index = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ++index;
    const std::vector<TickRecord> file = {
        Tick(c.firstPrice, 10, 700, 0),  // buyer, 10
        Tick(0, 15, 705, 1),             // seller, 5 at the price before
        Tick(5200, 12, 705, 2),          // volume steps back: 0
        Tick(4800, 25, 690, 2),          // unmarked, 10
    };
    Write(FilePath(0, MarketFile::Ticks, Code(0, index)), file.data(), file.size() * sizeof(TickRecord));
    STKREAL &q = Quote(0, index);
    q.high = c.high;
    q.low = c.low;
    q.reference = c.reference;
    q.last = 4800;
    q.volume = 25;
    TDataIO::GetNameEntry(Stk(0, index).Packed())->priceDivisor = c.divisor;
    const int a = CDataAgent::Attach(Stk(0, index), AGENT_TICKS, 0, w);
    const CDataAgent *agent = CDataAgent::At(a);
    ASSERT_EQ(agent->count, 4);
    const auto *t = static_cast<const TickRecord *>(agent->series);
    EXPECT_EQ(t[0].price, c.wantFirst);
    EXPECT_EQ(t[1].price, c.wantFirst);
    const float own[] = {10, 5, 0, 10};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t[i].volume, own[i]) << i;
    // Open interest is no running total: it may fall.
    EXPECT_FLOAT_EQ(t[3].amount, 690);
    EXPECT_EQ(q.high, c.wantHigh);
    EXPECT_EQ(q.low, c.wantLow);
    EXPECT_FLOAT_EQ(agent->buyVolume, 10 + 5);
    EXPECT_FLOAT_EQ(agent->sellVolume, 5 + 5);
    EXPECT_EQ(agent->liveCount, 0);
    const double money = 1.0 * c.wantFirst * 10 + 1.0 * c.wantFirst * 5 + 4800.0 * 10;
    EXPECT_NEAR(agent->money, money, 1e-3 * money);
    EXPECT_FLOAT_EQ(agent->moneyVolume, 25);
    CDataAgent::Detach(a, w);
  }
}

// The minute-detail file: the header gives the side totals and the fallbacks of a first
// minute without deals; minutes without a close are flat at the close before, an open or
// low of 0 is filled, volumes and money never step back, and a money that is no number
// takes the one before. Minutes after the clock's are not shown.
TEST_F(DataAgentTest, MinuteFileIsRepairedAndEndsAtTheClock) {
  HWND w = Chart();
  ASSERT_EQ(M(0)->Kind(), 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *name;
    DWORD quoteOpen;
    float secondVolume;  // of the second minute
    DWORD wantFirst;
  };
  const Case cases[] = {
      {"first minute at the quote's open", 5010, 3, 5010},
      {"no open: the file's fallback price", 0, 3, 4990},
      {"no deal in the second minute: the fallback price", 5010, 0, 4990},
  };
  int index = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ++index;
    std::vector<BYTE> file(sizeof(TrdHeader));
    const TrdHeader head{100, 80, 4990, 777};
    std::memcpy(file.data(), &head, sizeof head);
    const std::vector<MinuteRecord> minutes = {
        {0, 0, 0, 0, 0, 0, 0},                                 // flat, from the fallbacks
        {5020, c.secondVolume, 780, nan, 0, 5020, 0},          // open and low of 0, money no number
        {5030, c.secondVolume - 1, 800, 100, 5025, 5060, 4890},  // volume steps back
        {0, 0, 0, 0, 0, 0, 0},                                 // flat after a minute with deals
    };
    const auto *bytes = reinterpret_cast<const BYTE *>(minutes.data());
    file.insert(file.end(), bytes, bytes + minutes.size() * sizeof(MinuteRecord));
    Write(FilePath(0, MarketFile::Trd, Code(0, index)), file.data(), file.size());
    STKREAL &q = Quote(0, index);
    q.open = c.quoteOpen;
    q.high = 5040;
    q.low = 4950;
    q.volume = 3;
    const int a = CDataAgent::Attach(Stk(0, index), AGENT_MINUTES, 0, w);
    const CDataAgent *agent = CDataAgent::At(a);
    ASSERT_EQ(agent->count, 4);
    EXPECT_FLOAT_EQ(agent->buyVolume, 100);
    EXPECT_FLOAT_EQ(agent->sellVolume, 80);
    const auto *r = static_cast<const MinuteRecord *>(agent->series);
    EXPECT_EQ(r[0].close, c.wantFirst);
    EXPECT_EQ(r[0].open, c.wantFirst);
    EXPECT_EQ(r[0].high, c.wantFirst);
    EXPECT_EQ(r[0].low, c.wantFirst);
    EXPECT_FLOAT_EQ(r[0].volume, 0);
    EXPECT_FLOAT_EQ(r[0].money, 0);
    EXPECT_FLOAT_EQ(r[0].amount, 777);  // open interest of the first minute from the header
    EXPECT_EQ(r[1].open, c.wantFirst);
    EXPECT_EQ(r[1].low, std::min<DWORD>(c.wantFirst, 5020));
    EXPECT_FLOAT_EQ(r[1].money, 0);
    EXPECT_FLOAT_EQ(r[2].volume, r[1].volume);
    EXPECT_FLOAT_EQ(r[2].money, 100);
    EXPECT_EQ(r[3].close, 5030u);
    EXPECT_EQ(r[3].low, 5030u);
    EXPECT_FLOAT_EQ(r[3].volume, r[2].volume);
    EXPECT_FLOAT_EQ(r[3].money, 100);
    EXPECT_FLOAT_EQ(r[3].amount, 800);
    // The day's range from the minutes' highs and lows.
    EXPECT_EQ(q.high, 5060u);
    EXPECT_EQ(q.low, 4890u);
    EXPECT_FLOAT_EQ(agent->money, 100);
    EXPECT_FLOAT_EQ(agent->moneyVolume, r[3].volume);
    CDataAgent::Detach(a, w);
  }
  // A file longer than the day so far: 13:00 at market 0 is trading minute 300, so 302
  // minutes are shown of 400.
  std::vector<BYTE> file(sizeof(TrdHeader));
  std::vector<MinuteRecord> minutes(400, MinuteRecord{5000, 1, 0, 5000, 5000, 5000, 5000});
  const auto *bytes = reinterpret_cast<const BYTE *>(minutes.data());
  file.insert(file.end(), bytes, bytes + minutes.size() * sizeof(MinuteRecord));
  Write(FilePath(0, MarketFile::Trd, Code(0, 6)), file.data(), file.size());
  const int a = CDataAgent::Attach(Stk(0, 6), AGENT_MINUTES, 0, w);
  EXPECT_EQ(CDataAgent::At(a)->count, 302);
}
