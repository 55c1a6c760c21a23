// The shared price series under a stream of quote pushes: every push reaches the live
// agents of its instrument in agent order (also after detaches left gaps that later
// attaches filled), and the bar series that the pushes rebuild through their minute detail
// always hold what a build from scratch gives, through deals in the current minute, falling
// volumes, new minutes, pushes without a deal and reloads of the minute detail.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datacore/tests/RealTimeTestSupport.h"
#include "sim/MarketFixtures.h"

namespace {

class DataAgentLiveTest : public RealTimeTest {
 protected:
  STKPTR Stk(int market, int index) const { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  void Write(const std::string &path, const std::vector<BarRecord> &bars) {
    ASSERT_TRUE(sim::WriteBytes(path, bars.data(), bars.size() * sizeof(BarRecord)));
    ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 1, 0));
  }
  void SetClock(PACKTIME t) {
    SetProgramClock(t);
    for (int m = 0; m < TDataIO::marketCount; ++m) TDataIO::markets[m]->SetClock(ProgramClock);
  }
};

TEST_F(DataAgentLiveTest, PushesReachTheInstrumentsAgentsInAgentOrder) {
  SetClock(PackTime(2024, 5, 7, 2, 0));
  HWND w = Chart();
  // Agents of three instruments, interleaved; two released and their elements reused.
  std::vector<int> agents;
  for (int i = 0; i < 3; ++i) {
    for (int k : {AGENT_TICKS, AGENT_DEALS}) agents.push_back(CDataAgent::Attach(Stk(0, i + 1), k, 0, w));
  }
  CDataAgent::Detach(agents[0], w);  // instrument 1's ticks
  CDataAgent::Detach(agents[3], w);  // instrument 2's latest deals
  // New agents take the released elements: instrument 3's minute detail comes before its
  // ticks in the array, instrument 1's after its latest deals.
  EXPECT_EQ(CDataAgent::Attach(Stk(0, 3), AGENT_MINUTES, 0, w), agents[0]);
  EXPECT_EQ(CDataAgent::Attach(Stk(0, 1), AGENT_MINUTES, 0, w), agents[3]);
  for (int instrument = 1; instrument <= 3; ++instrument) {
    HubLog().clear();
    STKREAL &q = Quote(0, instrument);
    q.last = 5000;
    q.volume += 7;
    q.lastVolume = 7;
    CDataAgent::DispatchRealData(Stk(0, instrument), &q, CHANGE_LAST | CHANGE_NEWDEAL);
    std::vector<LPARAM> expected;
    for (int i = 0; i < CDataAgent::ArraySize(); ++i) {
      const CDataAgent *a = CDataAgent::At(i);
      if (a->IsLive() && a->stk.index == instrument) expected.push_back(i);
    }
    std::vector<LPARAM> got;
    for (const auto &n : Notices(w)) got.push_back(n.second);
    EXPECT_EQ(got, expected) << instrument;
  }
}

TEST_F(DataAgentLiveTest, RebuiltBarsMatchABuildFromScratch) {
  // Markets of kinds 2 (open interest), 7 (a price change is a deal, so the day's volume may
  // fall back and correct the minute before) and 1 (amounts add up). On market 0 the
  // 1-minute file already holds the first part of today, so the first of today's bars are
  // dropped for their times at every build.
  for (int market : {0, 2, 3}) {
    SCOPED_TRACE(market);
    const int index = 4;
    const STKPTR stk = Stk(market, index);
    TMarketData *m = M(market);
    const int category = m->GetCategory(static_cast<WORD>(index));
    // A UTC minute of the test day from which the category trades without a break for the
    // next 80 minutes.
    auto at = [](int minute) {
      return PackTime(2024, 5, 7, static_cast<uint32_t>(minute / 60), static_cast<uint32_t>(minute % 60));
    };
    int minute = -1;
    for (int start = 0; start + 80 < 1440 && minute < 0; start += 10) {
      bool open = true;
      int last = -1;
      for (int t = start; t <= start + 80 && open; ++t) {
        SetClock(at(t));
        const int i = m->MinuteIndex(category, m->minuteOfDay);
        open = m->IsInSession(category) && (last < 0 || i == last + 1);
        last = i;
      }
      if (open) minute = start;
    }
    ASSERT_GE(minute, 0);
    SetClock(at(minute + 20));
    m->ResetTradingDates();  // today is the category's trading day
    const std::string code = Code(market, index);
    std::vector<BarRecord> ones = sim::MakeIntradayBars(Record(market), 0, PackTime(2024, 5, 2), 4, 1, 5000);
    if (market == 0) {
      const PACKTIME cut = m->clock;  // the market's own time now: today up to here
      ones = sim::MakeIntradayBars(Record(market), 0, PackTime(2024, 5, 6), 2, 1, 5000);
      while (!ones.empty() && ones.back().time > cut) ones.pop_back();
    }
    Write(FilePath(market, MarketFile::Min1, code), ones);
    Write(FilePath(market, MarketFile::Min5, code), sim::MakeIntradayBars(Record(market), 0, PackTime(2024, 4, 29), 5, 5, 5000));
    Write(FilePath(market, MarketFile::Hour, code), sim::MakeIntradayBars(Record(market), 0, PackTime(2024, 4, 1), 20, 60, 5000));
    Write(FilePath(market, MarketFile::Day, code), sim::MakeDayBars(PackTime(2024, 1, 2), 90, 5000));
    HWND w = Chart();
    std::vector<int> bars;
    for (int n : {1, 3, 5, 15, 43, 60, 120}) bars.push_back(CDataAgent::Attach(stk, AGENT_MINBARS, n, w));
    bars.push_back(CDataAgent::Attach(stk, AGENT_DAYBARS, 1, w));
    bars.push_back(CDataAgent::Attach(stk, AGENT_DAYBARS, 3, w));
    bars.push_back(CDataAgent::Attach(stk, AGENT_WEEKS, 1, w));
    for (int a : bars) ASSERT_GE(a, 0);
    const int base = CDataAgent::At(bars[0])->base;
    STKREAL &q = Quote(market, index);
    q.open = 5000;
    q.reference = 4990;
    q.volume = 0;
    std::mt19937 rng(static_cast<unsigned>(2105 + market));
    int corrections = 0;
    minute += 20;
    for (int step = 0; step < 300; ++step) {
      const int r = static_cast<int>(rng() % 100);
      DWORD mask = CHANGE_LAST | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL;
      const float deal = 1.0f + static_cast<float>(rng() % 20);
      float volume = q.volume + deal;
      if (r < 6) {
        minute += 1 + static_cast<int>(rng() % 2);  // a new minute, or two
        SetClock(at(minute));
      } else if (r < 10) {
        mask = CHANGE_BID;
      } else if (r < 12) {
        CDataAgent::DispatchHistory(stk, AGENT_MINUTES, 0, 100);  // the minute detail reloads
        continue;
      } else if (r < 30) {
        // The day's volume falls back between the two minutes before the last.
        const CDataAgent *b = CDataAgent::At(base);
        const auto *rec = static_cast<const MinuteRecord *>(b->series);
        const int k = b->count;
        if (k >= 3 && rec[k - 2].volume > rec[k - 3].volume + 1) {
          volume = (rec[k - 2].volume + rec[k - 3].volume) / 2;
          ++corrections;
        }
      }
      q.last = 4950 + static_cast<DWORD>(rng() % 100);
      q.volume = volume;
      q.lastVolume = deal;
      q.amount += deal;
      CDataAgent::DispatchRealData(stk, &q, mask);
      for (int a : bars) ASSERT_TRUE(CDataAgent::MatchesRebuildForTests(a)) << "agent " << a << " at step " << step;
    }
    EXPECT_GT(corrections, 0);
    ASSERT_GT(CDataAgent::At(bars[2])->count, CDataAgent::At(bars[2])->fileBars);  // today's bars were there
    for (int a : bars) CDataAgent::Detach(a, w);
  }
}

// In a market where a price change alone is a deal (kind 7) the day's volume of a push may
// fall below the minute before: when it stays at or above the minute before that one, the
// minute before takes that minute's volume and money back and the current minute goes on
// from them; when it falls further, the volumes stay and only the price moves.
TEST_F(DataAgentLiveTest, AFallingDayVolumeCorrectsTheMinuteBefore) {
  const int market = 2;
  const int index = 5;
  TMarketData *m = M(market);
  ASSERT_EQ(m->Kind(), 7);
  const int category = m->GetCategory(static_cast<WORD>(index));
  auto at = [](int minute) {
    return PackTime(2024, 5, 7, static_cast<uint32_t>(minute / 60), static_cast<uint32_t>(minute % 60));
  };
  // Three minutes of one session, after its first.
  int minute = -1;
  for (int start = 0; start + 4 < 1440 && minute < 0; start += 5) {
    bool open = true;
    int last = -1;
    for (int t = start; t <= start + 3 && open; ++t) {
      SetClock(at(t));
      const int i = m->MinuteIndex(category, m->minuteOfDay);
      open = m->IsInSession(category) && i > 0 && (last < 0 || i == last + 1);
      last = i;
    }
    if (open) minute = start;
  }
  ASSERT_GE(minute, 0);
  SetClock(at(minute));
  m->ResetTradingDates();
  HWND w = Chart();
  const int a = CDataAgent::Attach(Stk(market, index), AGENT_MINUTES, 0, w);
  ASSERT_GE(a, 0);
  STKREAL &q = Quote(market, index);
  q.open = q.reference = 5000;
  q.volume = 0;
  auto push = [&](DWORD price, float volume) {
    q.last = price;
    q.lastVolume = 1;
    q.volume = volume;
    CDataAgent::DispatchRealData(Stk(market, index), &q, CHANGE_LAST | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL);
  };
  push(5000, 10);
  SetClock(at(minute + 1));
  push(5010, 20);
  SetClock(at(minute + 2));
  push(5020, 30);
  const CDataAgent *agent = CDataAgent::At(a);
  const int k = agent->count;
  ASSERT_GE(k, 3);
  const auto *r = static_cast<const MinuteRecord *>(agent->series);
  const float money0 = r[k - 3].money;
  ASSERT_FLOAT_EQ(r[k - 3].volume, 10);
  ASSERT_FLOAT_EQ(r[k - 2].volume, 20);
  ASSERT_FLOAT_EQ(r[k - 1].volume, 30);
  // 15: below the minute before (20), not below the one before that (10).
  push(5030, 15);
  EXPECT_EQ(CDataAgent::At(a)->count, k);
  EXPECT_FLOAT_EQ(r[k - 2].volume, 10);
  EXPECT_FLOAT_EQ(r[k - 2].money, money0);
  EXPECT_FLOAT_EQ(r[k - 1].volume, 15);
  EXPECT_FLOAT_EQ(r[k - 1].money, money0 + 5.0f * 5030);
  EXPECT_EQ(r[k - 1].close, 5030u);
  EXPECT_EQ(r[k - 1].high, 5030u);
  // 5: below both; the volumes stay, the price and the range move.
  push(4900, 5);
  EXPECT_FLOAT_EQ(r[k - 2].volume, 10);
  EXPECT_FLOAT_EQ(r[k - 1].volume, 15);
  EXPECT_FLOAT_EQ(r[k - 1].money, money0 + 5.0f * 5030);
  EXPECT_EQ(r[k - 1].close, 4900u);
  EXPECT_EQ(r[k - 1].low, 4900u);
  CDataAgent::Detach(a, w);
}

}  // namespace
