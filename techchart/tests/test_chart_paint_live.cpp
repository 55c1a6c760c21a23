// A technical chart on a page of the real main frame against the quote-server peer: its
// series arrive from the server and it paints real bars, formulas, legends, the cross-hair
// and the info box; a quote push moves the last bar on the screen; on a market of kind 1
// the ex-rights weights and the information mines come from the server, adjust the bars
// and are marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "elib/PackTime.h"
#include "forms/FormsDriver.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TChildView.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "sim/MarketFixtures.h"
#include "techchart/ChartData.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"

namespace {

class LiveChartTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 1;

  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) pngFolder_ = cwd;
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    chart_test::LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    frame = MakeRoutingFrame();
    ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));
    std::copy(std::begin(ColorTable), std::end(ColorTable), saved_);
    const COLORREF scheme[16] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                                 0x8080FF, 0xC0C0C0, 0x808080, 0x000080, 0xC0C0C0, 0x0000A0, 0x0080FF, 0xFFFFFF};
    std::copy(std::begin(scheme), std::end(scheme), ColorTable);
    ColorTable[18] = 0x00FF00;
    ColorTable[19] = 0x00FFFF;
    ColorTable[20] = 0x0000FF;
    ColorTable[29] = 0xC0C0C0;
    ColorTable[30] = 0xC0C0C0;
    ColorTable[32] = 0x00C0FF;
    SetFormulaColourTable([](int index) -> COLORREF {
      return index >= 0 && index < kColorCount ? ColorTable[index] : 0;
    });
    platform::RecordDrawnTexts(true);
    RegisterTechChartView();
  }
  void TearDown() override {
    if (page != nullptr) {
      SendMessage(page->Handle(), WM_CLOSE, 0, 0);
      delete page;
      page = nullptr;
    }
    platform::PumpUntilIdle();
    ClearViewKinds();
    DeleteViewFonts();
    DeleteChartToolTip();
    CDataAgent::ReleaseAll();
    DeleteRoutingFrame(frame);
    FormulaStore.Clear();
    ReleaseFormulaScratch();
    SetFormulaColourTable(nullptr);
    platform::RecordDrawnTexts(false);
    std::copy(std::begin(saved_), std::end(saved_), ColorTable);
    platform::PumpUntilIdle();
    RequestLinkTest::TearDown();
  }

  // A chart of the fixture instrument in the period on a new page, once its bars and
  // formulas are in, laid out without the information panel.
  TTechForm *OpenChart(int period) {
    page = NewForm<TMultiViewMain>(*frame, 1, "");
    platform::PumpUntilIdle();
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = STKPTR(kMarket, 0, kIndex);
    a.period = period;
    auto *chart = dynamic_cast<TTechForm *>(page->ReplaceView(page->views.GetAt(0)->node, a, false));
    if (chart == nullptr) return nullptr;
    const bool in = Pump([&] {
      return chart->chart.BarCount > 0 && chart->chart.PaneFormulas[0] != nullptr &&
             chart->chart.PaneFormulas[0]->barCount == chart->chart.BarCount && RequestRing().Count() == 0;
    });
    if (!in) return nullptr;
    platform::PumpUntilIdle();
    chart->N5->Checked = false;
    chart->Panel1->SetVisible(false);
    chart->TechFormResize(chart);
    return chart;
  }

  TMFrame *frame = nullptr;
  TMultiViewMain *page = nullptr;
  forms::FormsDriver driver_;
  std::string pngFolder_ = ".";
  COLORREF saved_[kColorCount] = {};
};

}  // namespace

TEST_F(LiveChartTest, PaintsTheServersBarsAndFormulas) {
  TTechForm *chart = OpenChart(6);  // 30 minutes
  ASSERT_NE(chart, nullptr);
  const STKPTR stk(kMarket, 0, kIndex);
  TTechChart &m = chart->chart;
  const ChartValueArea va = ChartValueAreaOf(m);

  // Bars and formula lines in the main pane, the name in the title.
  const RECT &pane = m.PaneRects[0];
  int drawn = 0;
  for (int y = pane.top + 20; y < pane.bottom; y += 2) {
    for (int x = va.left + 1; x < va.right; x += 2) drawn += driver_.PixelAt(chart, POINT{x, y}) != ColorTable[0];
  }
  EXPECT_GT(drawn, 200);
  const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
  ASSERT_NE(e, nullptr);
  char title[64];
  std::snprintf(title, sizeof title, "%.9s(%.7s)<30分>", e->name, e->code);
  const auto texts = platform::DrawnTexts(chart->Handle(), false);
  EXPECT_NE(platform::FindDrawnText(texts, title), nullptr) << title;
  EXPECT_GT(m.PaneRanges[0].max, m.PaneRanges[0].min);

  // The cross-hair on the last bar and the info box.
  chart->CrossHairOn = 1;
  chart->Panel2->SetVisible(true);
  chart->CrossX = chart->PointerX = va.X(static_cast<int64_t>(m.TimeAxisCount) - 1);
  chart->CrossY = chart->PointerY = pane.top + (pane.bottom - pane.top) / 2;
  chart->PaintChart();
  chart->RefreshChart();
  EXPECT_EQ(m.CursorBar, static_cast<int>(m.TimeAxisCount) - 1);
  chart->FillInfoBox();
  char close[32];
  const double divisor = e->priceDivisor != 0 ? e->priceDivisor : 1;
  std::snprintf(close, sizeof close, "%.*f", static_cast<int>(e->decimals), m.Bars[m.BarCount - 1].close / divisor);
  EXPECT_EQ(chart->Labels[14 - 2]->Caption(), close);
  EXPECT_GT(chart->PriceLabelRect.right, chart->PriceLabelRect.left);
  driver_.Pump();
  EXPECT_TRUE(driver_.SavePng(chart, pngFolder_ + "/techchart_live.png"));

  // A quote push moves the last bar: the info box follows the copy.
  STKREAL &q = TDataIO::markets[kMarket]->quotes[kIndex];
  q.last = m.Bars[m.BarCount - 1].close + 30;
  q.volume += 5;
  q.lastVolume = 5;
  CDataAgent::DispatchRealData(stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
  platform::PumpUntilIdle();
  EXPECT_EQ(m.Bars[m.BarCount - 1].close, q.last);
  chart->PaintChart();
  chart->RefreshChart();
  chart->FillInfoBox();
  std::snprintf(close, sizeof close, "%.*f", static_cast<int>(e->decimals), q.last / divisor);
  EXPECT_EQ(chart->Labels[14 - 2]->Caption(), close);
}

namespace {

// The same page against a world whose market 1 is of kind 1 (a market with ex-rights
// events and information mines): the chart on a fresh data folder asks the server for the
// instrument's weights and its information-mine index, the replies land as files, and the
// frame's notices make the chart read them.
class LiveExRightsTest : public LiveChartTest {
 protected:
  static constexpr int kKindOneMarket = sim::kFixtureDce;

  void ShapeWorld(sim::quote::GeneratedQuoteData &world) override { world.markets[kKindOneMarket].kind = 1; }
  void SetUp() override {
    LiveChartTest::SetUp();
    if (HasFatalFailure()) return;
    // The frame's page host is a real page, so that the frame's notices reach the chart.
    FrameServices services = GetFrameServices();
    AddPageServices(services);
    SetFrameServices(services);
  }
  void TearDown() override {
    page = nullptr;  // the frame's
    LiveChartTest::TearDown();
  }

  // p before an event expressed in post-event terms, as a trader checks it by hand.
  static DWORD Forward(DWORD p, const WeightRecord &w) {
    const long double s = w.bonus * 0.0001L, r = w.rights * 0.0001L, z = w.capitalised * 0.0001L;
    return static_cast<DWORD>((r * w.rightsPrice + 10.0L * p - w.dividend) / (10.0L + s + r + z));
  }
};

}  // namespace

TEST_F(LiveExRightsTest, WeightsAndInformationMinesFromTheServerAdjustAndMarkTheBars) {
  const STKPTR stk(kKindOneMarket, 0, kIndex);
  ASSERT_EQ(MarketChartData().MarketKind(kKindOneMarket), 1);
  char weightsPath[520], minesPath[520];
  ASSERT_TRUE(MarketChartData().WeightsPath(stk, weightsPath, sizeof weightsPath));
  ASSERT_TRUE(MarketChartData().InfoMinePath(stk, minesPath, sizeof minesPath));
  ASSERT_EQ(GetFileAttributes(weightsPath), INVALID_FILE_ATTRIBUTES) << "a fresh data folder";
  ASSERT_EQ(GetFileAttributes(minesPath), INVALID_FILE_ATTRIBUTES);

  frame->ReplacePageHost(1);
  platform::PumpUntilIdle();
  page = dynamic_cast<TMultiViewMain *>(frame->PageHost());
  ASSERT_NE(page, nullptr);
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_TECH, &a);
  a.stk = stk;
  a.period = 8;  // days
  auto *chart = dynamic_cast<TTechForm *>(page->ReplaceView(page->views.GetAt(0)->node, a, false));
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  // Both requests go out at the first show; the replies' notices (18 and 14) make the chart
  // read the files that landed.
  ASSERT_TRUE(Pump([&] {
    return m.BarCount > 0 && m.WeightCount > 0 && m.InfoMineCount > 0 && RequestRing().Count() == 0;
  })) << "bars " << m.BarCount << ", weights " << m.WeightCount << ", mines " << m.InfoMineCount;
  platform::PumpUntilIdle();
  ASSERT_GE(Asked(sim::quote::kReqWeights), 1u);
  const auto indexRequests = peer.FramesOf(sim::quote::kReqBaseIndex);
  ASSERT_FALSE(indexRequests.empty());
  ASSERT_GE(indexRequests.back().body.size(), 10u);
  EXPECT_EQ(indexRequests.back().body[9], 2) << "the information-mine section";
  EXPECT_NE(GetFileAttributes(weightsPath), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributes(minesPath), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(m.WeightCount, 2u);

  // 前复权 through the chart's menu: bars before an event take it, later ones keep their
  // prices; the agent's series is never touched.
  chart->N27->Click();
  platform::PumpUntilIdle();
  int n = 0;
  const auto *raw = static_cast<const BarRecord *>(CDataAgent::GetData(m.MainAgent, &n));
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(static_cast<uint32_t>(n), m.BarCount);
  const WeightRecord &older = m.WeightRecords[0], &newer = m.WeightRecords[1];
  int beforeBoth = -1, between = -1, after = -1;
  for (int i = 0; i < n; ++i) {
    const uint32_t day = PackTimeDate(raw[i].time);
    if (day < older.date) beforeBoth = i;
    if (day >= older.date && day < newer.date && between < 0) between = i;
    if (day >= newer.date && after < 0) after = i;
  }
  ASSERT_GE(beforeBoth, 0);
  ASSERT_GE(between, 0);
  ASSERT_GE(after, 0);
  EXPECT_EQ(m.Bars[beforeBoth].close, Forward(Forward(raw[beforeBoth].close, newer), older));
  EXPECT_EQ(m.Bars[beforeBoth].low, Forward(Forward(raw[beforeBoth].low, newer), older));
  EXPECT_EQ(m.Bars[between].open, Forward(raw[between].open, newer));
  EXPECT_EQ(m.Bars[after].close, raw[after].close);
  EXPECT_LT(m.Bars[beforeBoth].close, raw[beforeBoth].close);

  // The markers: the ex-rights mark above the main pane's bottom on each event's bar, the
  // information-mine mark under its legend row on the bars of the mines.
  page->SetBounds(0, 0, 900, 500);
  driver_.Pump();
  chart->Panel1->SetVisible(false);
  chart->TechFormResize(chart);
  m.FirstBar = -1;
  chart->PaintChart();
  chart->RefreshChart();
  const ChartValueArea va = ChartValueAreaOf(m);
  const RECT &pane = m.PaneRects[0];
  auto barOfDate = [&](uint32_t date) {
    for (uint32_t j = 0; j < m.TimeAxisCount; ++j) {
      if (PackTimeDate(m.TimeAxis[j]) == date) return static_cast<int>(j);
    }
    return -1;
  };
  const COLORREF marker = ColorTable[19];
  for (const WeightRecord *w : {&older, &newer}) {
    const int j = barOfDate(w->date);
    ASSERT_GE(j, m.FirstVisibleBar()) << "visible " << m.VisibleBarCount();
    EXPECT_EQ(driver_.PixelAt(chart, POINT{va.X(j), pane.bottom - 6}), marker) << j;
  }
  const uint8_t *newest = m.InfoMineRecords + (m.InfoMineCount - 1) * kInfoMineRecordSize;
  uint32_t mineDate = 0;  // year * 10000 + month * 100 + day
  std::memcpy(&mineDate, newest + 3, 4);
  const int mineBar = barOfDate(PackTime(mineDate / 10000, mineDate / 100 % 100, mineDate % 100, 0, 0));
  ASSERT_GE(mineBar, m.FirstVisibleBar());
  EXPECT_EQ(driver_.PixelAt(chart, POINT{va.X(mineBar), pane.top + 20}), marker);
  driver_.Pump();
  EXPECT_TRUE(driver_.SavePng(chart, pngFolder_ + "/techchart_exrights_live.png"));
}

// Quote pushes that move the last bar inside the shown range, past its top, not at all,
// down again, and into the next minute (a new bar): after each, the back buffer and the
// window hold what a full paint of the same state gives (with the quote line that the deal
// series' notice draws on the window after it). The pushes that keep the range and the bar
// paint only part of the chart again.
TEST_F(LiveChartTest, ALiveBarPaintsWhatAFullPaintPaints) {
  TTechForm *chart = OpenChart(1);  // 1 minute
  ASSERT_NE(chart, nullptr);
  // Wide enough for the whole quote line and the legends.
  page->SetBounds(0, 0, 1000, 600);
  platform::PumpUntilIdle();
  chart->N5->Checked = false;
  chart->Panel1->SetVisible(false);
  chart->TechFormResize(chart);
  platform::PumpUntilIdle();
  const STKPTR stk(kMarket, 0, kIndex);
  TTechChart &m = chart->chart;
  // More bars than the chart shows, so that a live bar's columns leave most of it alone.
  ASSERT_GT(ChartValueAreaOf(m).first, 0);

  auto backBuffer = [&] {
    return std::vector<BYTE>(chart->BackBuffer.bits, chart->BackBuffer.bits + chart->BackBuffer.size);
  };
  auto window = [&] { return platform::WindowSurface(chart->Handle())->pixels; };
  STKREAL &q = TDataIO::markets[kMarket]->quotes[kIndex];
  struct Push {
    const char *what;
    int64_t move;  // from the last bar's close, in shown price units
    bool nextMinute;
    bool partial;  // only part of the chart is painted again
  };
  const int64_t unit = TDataIO::GetNameEntry(stk.Packed())->priceDivisor;
  q.reference = m.Bars[m.BarCount - 1].close;  // the quote line shows prices and changes
  const Push pushes[] = {{"inside the range", -1, false, true},
                         {"past the top", 0x7FFF, false, false},
                         {"no move", 0, false, true},
                         {"down again", -3, false, true},
                         {"a new bar", 0, true, false}};
  for (const Push &p : pushes) {
    const double top = m.PaneRanges[0].max;
    const uint32_t close = m.Bars[m.BarCount - 1].close;
    const uint32_t bars = m.BarCount;
    q.last = p.move == 0x7FFF ? static_cast<DWORD>(top * 2 * unit)
                              : static_cast<DWORD>(static_cast<int64_t>(close) + p.move * unit);
    q.volume += 5;
    q.lastVolume = 5;
    if (p.nextMinute) {
      // The market's clock moves into the next minute.
      ProgramClock = ChartNextMinute(ProgramClock);
      TDataIO::markets[kMarket]->SetClock(ProgramClock);
      const int minute = q.Minute() + 1;
      q.SetTime(q.Hour() + minute / 60, minute % 60, 0);
    }
    chart->LiveBandCount = 0;
    CDataAgent::DispatchRealData(stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
    platform::PumpUntilIdle();
    ASSERT_EQ(m.Bars[m.BarCount - 1].close, q.last) << p.what;
    EXPECT_EQ(m.BarCount, bars + (p.nextMinute ? 1 : 0)) << p.what;
    EXPECT_EQ(chart->LiveBandCount > 0, p.partial) << p.what;
    const auto liveBuffer = backBuffer();
    const auto liveWindow = window();
    // The full paint, and the quote line the deal series' notice draws on the window.
    chart->PaintChart();
    chart->RefreshChart();
    chart->DrawQuoteLine(nullptr);
    platform::PumpUntilIdle();
    EXPECT_TRUE(liveBuffer == backBuffer()) << p.what;
    EXPECT_TRUE(liveWindow == window()) << p.what;
  }
  driver_.Pump();
  EXPECT_TRUE(driver_.SavePng(chart, pngFolder_ + "/techchart_live_bar.png"));
}
