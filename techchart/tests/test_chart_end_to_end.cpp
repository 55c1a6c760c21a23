// The chart's model end to end against the quote-server peer on loopback, through the real
// main frame's routing: the first show attaches the 30-minute series, which asks for its
// history; the reply arrives as download progress and then 2559 with 100 and the bars; a
// quote push arrives as 2559 with 0 and moves the last bar; a change of instrument
// subscribes the new series, tells the frame (2550) and asks for a new push subscription
// (2626); closing detaches every agent the chart attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TRequestRing.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "sim/MarketFixtures.h"
#include "techchart/tests/ChartTestSupport.h"

namespace {

TTechChart *g_chart = nullptr;
std::vector<WPARAM> g_notices;

LRESULT CALLBACK ChartWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TECH_SERIES_DATA) {
    g_notices.push_back(wParam);
    if (g_chart != nullptr) g_chart->OnSeriesData(wParam, lParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeChartWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = ChartWindowProc;
    wc.lpszClassName = "TechChartRoadWindow";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "TechChartRoadWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The recording host with the chart's real window; frame messages go to the frame too.
class WindowHost : public chart_test::RecordingHost {
 public:
  HWND ChartWindow() override { return window; }
  void PostToFrame(UINT m, WPARAM w, LPARAM l) override {
    RecordingHost::PostToFrame(m, w, l);
    PostMessage(frame, m, w, l);
  }
  HWND window = nullptr;
  HWND frame = nullptr;
};

class ChartRoadTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 1;

  void SetUp() override {
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    chart_test::LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    frame = MakeRoutingFrame();
    ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));
    host.window = MakeChartWindow();
    host.frame = frame->Handle();
    g_notices.clear();
  }
  void TearDown() override {
    g_chart = nullptr;
    platform::PumpUntilIdle();
    CDataAgent::ReleaseAll();
    if (host.window) DestroyWindow(host.window);
    DeleteRoutingFrame(frame);
    FormulaStore.Clear();
    ReleaseFormulaScratch();
    platform::PumpUntilIdle();
    RequestLinkTest::TearDown();
  }

  TMFrame *frame = nullptr;
  WindowHost host;
  ChartBaseAgents agents;
};

TEST_F(ChartRoadTest, HistoryPushChangeOfInstrumentAndClosing) {
  VIEW_ATTR_12 attributes(kZeroFilled);
  attributes.kind = VIEW_TECH;
  attributes.stk = STKPTR(kMarket, 0, kIndex);
  attributes.period = 6;  // 30 minutes
  TTechChart chart(host, MarketChartData(), agents, attributes);
  g_chart = &chart;
  MVCDATA_12 record(kZeroFilled);
  record.overlays[0] = STKPTR();
  record.techPanes = 2;
  std::snprintf(record.paneNames[0], 16, "K");
  std::snprintf(record.paneNames[1], 16, "VOL");
  chart.Construct(&record);
  chart.ChartRect = RECT{0, 0, 661, 400};
  chart.LayoutChart();

  // First show asks for the history; the reply gives progress, then 100 and the bars.
  chart.FirstShow();
  ASSERT_GE(chart.MainAgent, 0);
  ASSERT_TRUE(Pump([&] {
    return std::find(g_notices.begin(), g_notices.end(), kAgentNotifyReloaded) != g_notices.end() &&
           RequestRing().Count() == 0;
  }));
  EXPECT_GE(Asked(PKG_BARS), 1u);
  const CDataAgent *a = CDataAgent::At(chart.MainAgent);
  ASSERT_NE(a, nullptr);
  ASSERT_GT(a->count, 0);
  EXPECT_EQ(chart.BarCount, static_cast<uint32_t>(a->count));
  EXPECT_EQ(chart.TimeAxisCount, chart.BarCount);
  EXPECT_EQ(std::memcmp(chart.Bars, a->series, chart.BarCount * sizeof(BarRecord)), 0);
  EXPECT_EQ(chart.PaneFormulas[0]->barCount, chart.BarCount);
  EXPECT_EQ(chart.PaneFormulas[1]->barCount, chart.BarCount);
  EXPECT_EQ(chart.LoadProgress, 100);
  if (std::count_if(g_notices.begin(), g_notices.end(), [](WPARAM w) { return w > 0 && w < 100; }) > 0) {
    EXPECT_TRUE(std::any_of(host.calls.begin(), host.calls.end(),
                            [](const std::string &c) { return c.rfind("SetLoadProgress ", 0) == 0; }));
  }

  // A quote push: 2559 with 0 and a new last price in the chart's copy.
  g_notices.clear();
  STKREAL &q = TDataIO::markets[kMarket]->quotes[kIndex];
  q.last = chart.Bars[chart.BarCount - 1].close + 37;
  q.volume += 7;
  q.lastVolume = 7;
  CDataAgent::DispatchRealData(attributes.stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
  platform::PumpUntilIdle();
  ASSERT_FALSE(g_notices.empty());
  EXPECT_EQ(g_notices.front(), kAgentNotifyLive);
  a = CDataAgent::At(chart.MainAgent);
  EXPECT_EQ(chart.BarCount, static_cast<uint32_t>(a->count));
  EXPECT_EQ(chart.Bars[chart.BarCount - 1].close, q.last);
  EXPECT_EQ(std::memcmp(chart.Bars, a->series, chart.BarCount * sizeof(BarRecord)), 0);
  EXPECT_EQ(chart.PaneFormulas[0]->barCount, chart.BarCount);
  EXPECT_TRUE(chart.IncrementalRecalcPending);

  // A change of instrument.
  host.calls.clear();
  const STKPTR other(kMarket, 0, kIndex + 1);
  EXPECT_TRUE(chart.Notify(1, other, 0));
  EXPECT_TRUE(std::find(host.calls.begin(), host.calls.end(), "send 2550") != host.calls.end());
  EXPECT_EQ(host.calls.back(), "post 2626");
  const CDataAgent *b = CDataAgent::At(chart.MainAgent);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->stk.SameAs(other));
  ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));

  // Closing: the chart's agents, and the base's two that the chart attached for it.
  chart.Close();
  for (int32_t *agent : {&agents.TradeAgent, &agents.NntAgent, &agents.TickAgent}) {
    if (*agent >= 0) CDataAgent::Detach(*agent, host.window);
    *agent = -1;
  }
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

}  // namespace
