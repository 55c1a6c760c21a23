// A technical chart on a page of the real main frame against the quote-server peer: its
// series arrive from the server and it paints real bars, formulas, legends, the cross-hair
// and the info box; a quote push moves the last bar on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "forms/FormsDriver.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "pages/TChildView.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/DrawnTexts.h"
#include "sim/MarketFixtures.h"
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

  TMFrame *frame = nullptr;
  TMultiViewMain *page = nullptr;
  forms::FormsDriver driver_;
  std::string pngFolder_ = ".";
  COLORREF saved_[kColorCount] = {};
};

}  // namespace

TEST_F(LiveChartTest, PaintsTheServersBarsAndFormulas) {
  page = NewForm<TMultiViewMain>(*frame, 1, "");
  platform::PumpUntilIdle();
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_TECH, &a);
  a.stk = STKPTR(kMarket, 0, kIndex);
  a.period = 6;  // 30 minutes
  auto *chart = dynamic_cast<TTechForm *>(page->ReplaceView(page->views.GetAt(0)->node, a, false));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(Pump([&] {
    return chart->chart.BarCount > 0 && chart->chart.PaneFormulas[0] != nullptr &&
           chart->chart.PaneFormulas[0]->barCount == chart->chart.BarCount && RequestRing().Count() == 0;
  }));
  platform::PumpUntilIdle();
  chart->N5->Checked = false;
  chart->Panel1->SetVisible(false);
  chart->TechFormResize(chart);
  TTechChart &m = chart->chart;
  const ChartValueArea va = ChartValueAreaOf(m);

  // Bars and formula lines in the main pane, the name in the title.
  const RECT &pane = m.PaneRects[0];
  int drawn = 0;
  for (int y = pane.top + 20; y < pane.bottom; y += 2) {
    for (int x = va.left + 1; x < va.right; x += 2) drawn += driver_.PixelAt(chart, POINT{x, y}) != ColorTable[0];
  }
  EXPECT_GT(drawn, 200);
  const STKNAME *e = TDataIO::GetNameEntry(a.stk.Packed());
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
  CDataAgent::DispatchRealData(a.stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
  platform::PumpUntilIdle();
  EXPECT_EQ(m.Bars[m.BarCount - 1].close, q.last);
  chart->PaintChart();
  chart->RefreshChart();
  chart->FillInfoBox();
  std::snprintf(close, sizeof close, "%.*f", static_cast<int>(e->decimals), q.last / divisor);
  EXPECT_EQ(chart->Labels[14 - 2]->Caption(), close);
}
