// Other-instrument references read through the shared price series: a market store built
// from the generated market files, a recording request link, the formula engine's series
// source installed over CDataAgent, and chart windows that record the series' notices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/tests/MarketTestSupport.h"
#include "elib/EBufferPool.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/DataAgentSeries.h"
#include "formula/InstrumentLookup.h"
#include "formula/MarketStoreLookup.h"
#include "formula/NrScratch.h"
#include "formula/SeriesSource.h"
#include "platform/Message.h"
#include "platform/Window.h"
#include "sim/MarketFixtures.h"

namespace {

// 2559 notices as (window, agent index).
std::vector<std::pair<HWND, LPARAM>> &Notices() {
  static std::vector<std::pair<HWND, LPARAM>> log;
  return log;
}

LRESULT CALLBACK ChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DATAAGENT_NOTIFY) {
    Notices().emplace_back(hwnd, lParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreateChart() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = ChartProc;
    wc.lpszClassName = "FormulaSeriesChart";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "FormulaSeriesChart", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The referenced instrument: market 2 (searched for codes without a prefix), entry 3.
constexpr int kMarket = 2;
constexpr int kIndex = 3;

class DataAgentSeriesTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    InitSharedBufferPools();
    Install(8);
    ASSERT_TRUE(Build());
    SetRequestOps(&ops);
    InstallMarketStoreLookup();
    InstallDataAgentSeriesSource();
    Notices().clear();
    code = Code(kMarket, kIndex);
    divisor = install.names[kMarket][kIndex].priceDivisor;
    ASSERT_GT(divisor, 0u);
    // Their day file: 20 trading days from Monday 4 March 2024, stamped so the cache check
    // finds it current.
    WriteTheirDays(20);
    // The chart: every calendar day from 26 February to 10 April (weekends too, so some of
    // its bars fall between theirs).
    PACKTIME t = PackTime(2024, 2, 26, 0, 0);
    for (int i = 0; i < 45; ++i, PackedDateNextDay(t)) {
      BarRecord b{};
      b.time = t;
      b.open = b.high = b.low = b.close = 1000;
      b.volume = 1;
      chart.push_back(b);
    }
    std::memset(&name, 0, sizeof name);
    std::strncpy(name.code, "CHART", sizeof name.code - 1);
    name.priceDivisor = 100;
    name.volumeUnit = 1;
  }
  void TearDown() override {
    SetSeriesSource(nullptr);
    CDataAgent::ReleaseAll();
    SetInstrumentLookup(nullptr);
    ReleaseFormulaScratch();
    for (HWND w : windows) DestroyWindow(w);
    windows.clear();
    platform::PumpUntilIdle();
    MarketTest::TearDown();
  }

  void WriteTheirDays(int n) {
    theirs = sim::MakeDayBars(PackTime(2024, 3, 4, 0, 0), n, sim::BasePrice(install.names[kMarket][kIndex]));
    const std::string path = FilePath(kMarket, MarketFile::Day, code);
    ASSERT_TRUE(sim::WriteRecords(path, theirs));
    ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 1, 0));
  }
  HWND Chart() {
    windows.push_back(CreateChart());
    return windows.back();
  }
  std::unique_ptr<CNrIndex> Formula() {
    auto f = std::make_unique<CNrIndex>();
    const std::string text = "X:\"" + code + "$CLOSE\";";
    EXPECT_TRUE(f->Compile(text.c_str(), false)) << f->errorText;  // checked against the store
    return f;
  }
  bool Calc(CNrIndex &f, HWND window, BYTE kind = AGENT_DAYBARS, int32_t period = 1, bool incremental = false) {
    return f.Calculate(window, chart.data(), kind, period, &name, chart.data(), static_cast<uint32_t>(chart.size()),
                       false, incremental);
  }
  static const CNrIndexRefother *Ref(const CNrIndex &f) { return f.variables->expression->refs; }
  static std::vector<double> Values(const CNrIndex &f) {
    std::vector<double> out;
    for (uint32_t b = 0; b < f.barCount; ++b) out.push_back(f.variables->ValueAt(b));
    return out;
  }
  // Their close at the last of their bars at or before each chart bar, 0 before the first.
  std::vector<double> Expected() const {
    std::vector<double> out;
    for (const BarRecord &c : chart) {
      double v = 0;
      for (const BarRecord &b : theirs) {
        if (b.time <= c.time) v = static_cast<double>(b.close) / divisor;
      }
      out.push_back(v);
    }
    return out;
  }
  int WindowEntries(int agent, HWND w) const {
    const CDataAgent *a = CDataAgent::At(agent);
    int n = 0;
    for (int i = 0; a && i < a->windowCount; ++i) n += a->windows[i] == w;
    return n;
  }

  RecordingOps ops;
  std::string code;
  uint32_t divisor = 0;
  std::vector<BarRecord> theirs;
  std::vector<BarRecord> chart;
  STKNAME name;
  std::vector<HWND> windows;
};

TEST_F(DataAgentSeriesTest, ReadsTheirCloseByTimeAndZeroBeforeTheirFirstBar) {
  HWND w = Chart();
  auto f = Formula();
  ASSERT_TRUE(Calc(*f, w));
  const CNrIndexRefother *r = Ref(*f);
  ASSERT_GE(r->agent, 0);
  EXPECT_EQ(static_cast<int>(r->stkptr.market), kMarket);  // a packed record: read by value
  EXPECT_EQ(static_cast<int>(r->stkptr.index), kIndex);
  const CDataAgent *a = CDataAgent::At(r->agent);
  EXPECT_EQ(a->kind, AGENT_DAYBARS);
  EXPECT_EQ(a->period, 1);
  ASSERT_EQ(a->count, static_cast<int>(theirs.size()));

  const std::vector<double> values = Values(*f);
  EXPECT_EQ(values, Expected());
  // 26 Feb .. 3 Mar precede their first bar; 4 Mar is their first bar exactly; Saturday 9
  // and Sunday 10 March read Friday the 8th.
  EXPECT_EQ(values[6], 0.0);
  EXPECT_EQ(values[7], static_cast<double>(theirs[0].close) / divisor);
  EXPECT_EQ(values[13], static_cast<double>(theirs[4].close) / divisor);
  EXPECT_EQ(values.back(), static_cast<double>(theirs.back().close) / divisor);
}

TEST_F(DataAgentSeriesTest, ChartKindAndPeriodNameTheSeriesTheyRead) {
  HWND w = Chart();
  enum Reads { kTheirDays, kZero, kUnchecked };
  const struct {
    BYTE kind;
    int32_t period;
    Reads reads;
  } cases[] = {
      {AGENT_DAYBARS, 1, kTheirDays},
      {AGENT_WEEKS, 1, kUnchecked},    // their days gathered into weeks
      {AGENT_MINBARS, 15, kZero},      // no minute files: today's bars only, after the chart
      {AGENT_MINUTES, 0, kZero},       // minute detail is not a bar series
  };
  // Their minute detail has records (and so gives the bar series today's bars, all later
  // than the chart).
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(30, sim::BasePrice(install.names[kMarket][kIndex]));
  const std::string trd = FilePath(kMarket, MarketFile::Trd, code);
  ASSERT_TRUE(sim::WriteMinuteDetail(trd, TrdHeader{}, minutes));
  ASSERT_TRUE(sim::SetFileWriteTime(trd, 2024, 5, 7, 1, 0));
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto f = Formula();
    ASSERT_TRUE(Calc(*f, w, c.kind, c.period));
    const CDataAgent *a = CDataAgent::At(Ref(*f)->agent);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, c.kind);
    EXPECT_EQ(a->period, c.period);
    EXPECT_TRUE(a->stk.SameAs(STKPTR(kMarket, 0, kIndex)));
    EXPECT_GT(a->count, 0);
    if (c.reads == kTheirDays) {
      EXPECT_EQ(Values(*f), Expected());
    } else if (c.reads == kZero) {
      EXPECT_EQ(Values(*f), std::vector<double>(chart.size(), 0.0));
    }
  }
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

TEST_F(DataAgentSeriesTest, FullRecalculationKeepsTheAgentAndResetOrDeletionReleasesIt) {
  HWND w = Chart();
  auto f = Formula();
  ASSERT_TRUE(Calc(*f, w));
  const int agent = Ref(*f)->agent;
  ASSERT_GE(agent, 0);
  const DWORD id = CDataAgent::At(agent)->id;
  const int base = CDataAgent::At(agent)->base;
  const size_t calls = ops.calls.size();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Calc(*f, w));
    ASSERT_TRUE(Calc(*f, w, AGENT_DAYBARS, 1, true));
  }
  // The same agent (not released and made again: same id, no new loads), one entry.
  EXPECT_EQ(Ref(*f)->agent, agent);
  EXPECT_EQ(CDataAgent::At(agent)->id, id);
  EXPECT_EQ(CDataAgent::At(agent)->base, base);
  EXPECT_EQ(WindowEntries(agent, w), 1);
  EXPECT_EQ(CDataAgent::LiveCount(), 2);  // the day bars and their minute-detail base
  EXPECT_EQ(ops.calls.size(), calls);
  EXPECT_EQ(Values(*f), Expected());

  // A new day file reaches the chart once, and the next full calculation reads it.
  WriteTheirDays(21);
  CDataAgent::DispatchHistory(STKPTR(kMarket, 0, kIndex), AGENT_DAYBARS, 1, static_cast<int>(kAgentNotifyReloaded));
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0], std::make_pair(w, static_cast<LPARAM>(agent)));
  ASSERT_TRUE(Calc(*f, w));
  EXPECT_EQ(Values(*f), Expected());
  EXPECT_EQ(CDataAgent::At(agent)->id, id);

  // Resetting the expression releases the series and its base.
  f->variables->expression->Reset();
  EXPECT_FALSE(CDataAgent::At(agent)->IsLive());
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
  // So does deleting a formula.
  auto g = Formula();
  ASSERT_TRUE(Calc(*g, w));
  EXPECT_EQ(CDataAgent::LiveCount(), 2);
  g.reset();
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

TEST_F(DataAgentSeriesTest, FormulasOnOneInstrumentShareOneAgent) {
  HWND w1 = Chart();
  HWND w2 = Chart();
  auto f = Formula();
  auto g = Formula();
  auto h = Formula();
  ASSERT_TRUE(Calc(*f, w1));
  ASSERT_TRUE(Calc(*g, w2));
  ASSERT_TRUE(Calc(*h, w2));  // a second formula of the same chart
  const int agent = Ref(*f)->agent;
  ASSERT_GE(agent, 0);
  EXPECT_EQ(Ref(*g)->agent, agent);
  EXPECT_EQ(Ref(*h)->agent, agent);
  EXPECT_EQ(WindowEntries(agent, w1), 1);
  EXPECT_EQ(WindowEntries(agent, w2), 2);
  EXPECT_EQ(Values(*g), Values(*f));

  // Each formula's release removes only its own entry.
  f.reset();
  ASSERT_TRUE(CDataAgent::At(agent)->IsLive());
  h.reset();
  EXPECT_EQ(WindowEntries(agent, w2), 1);
  ASSERT_TRUE(Calc(*g, w2));
  EXPECT_EQ(Ref(*g)->agent, agent);
  g.reset();
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

}  // namespace
