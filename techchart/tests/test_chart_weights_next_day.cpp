// A daily chart of an instrument with ex-rights weights, in a session left running
// overnight against the quote-server peer: on the next business day the weights file of
// the day before is deleted as stale when the chart comes back to the instrument, the
// chart asks the server for the weights again (although the answered request of the day
// before is still held), reads the new file when it lands, and 前复权 chosen from the
// chart's right-click menu adjusts the bars before each event.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestRing.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "elib/PackTime.h"
#include "forms/FormsDriver.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TChildView.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "platform/Menu.h"
#include "sim/MarketFixtures.h"
#include "techchart/ChartData.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"

namespace {

// The bytes of a file named as the program names it (empty when it cannot be read).
std::vector<BYTE> FileBytes(const char *path) {
  std::vector<BYTE> bytes;
  HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(f, nullptr));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(f);
  return bytes;
}

class NextDayWeightsTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureDce;  // made a market of kind 1 below
  static constexpr int kIndex = 1;

  void ShapeWorld(sim::quote::GeneratedQuoteData &world) override { world.markets[kMarket].kind = 1; }

  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) pngFolder_ = cwd;
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    chart_test::LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    frame = MakeRoutingFrame();
    ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));
    // The frame's page host is a real page, so that the frame's notices reach the chart.
    FrameServices services = GetFrameServices();
    AddPageServices(services);
    SetFrameServices(services);
    // A dark scheme with light lines, so that the saved picture shows the bars.
    std::copy(std::begin(ColorTable), std::end(ColorTable), saved_);
    const COLORREF scheme[16] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF8000,
                                 0x8080FF, 0xC0C0C0, 0x808080, 0x000080, 0xC0C0C0, 0x0000A0, 0x0080FF, 0xFFFFFF};
    std::copy(std::begin(scheme), std::end(scheme), ColorTable);
    ColorTable[18] = 0x00FF00;
    ColorTable[19] = 0x00FFFF;
    ColorTable[20] = 0x0000FF;
    ColorTable[29] = ColorTable[30] = 0xC0C0C0;
    ColorTable[32] = 0x00C0FF;
    SetFormulaColourTable([](int index) -> COLORREF {
      return index >= 0 && index < kColorCount ? ColorTable[index] : 0;
    });
    platform::RecordDrawnTexts(true);
    RegisterTechChartView();
  }
  void TearDown() override {
    platform::PopupMenuScript::Clear();
    platform::PumpUntilIdle();
    ClearViewKinds();
    DeleteViewFonts();
    DeleteChartToolTip();
    CDataAgent::ReleaseAll();
    DeleteRoutingFrame(frame);
    FormulaStore.Clear();
    ReleaseFormulaScratch();
    platform::RecordDrawnTexts(false);
    SetFormulaColourTable(nullptr);
    std::copy(std::begin(saved_), std::end(saved_), ColorTable);
    platform::PumpUntilIdle();
    RequestLinkTest::TearDown();
  }

  // The session's clock moves to the next business day, 10:00 at the exchange.
  void NextBusinessDay() {
    platform::AdvanceTestClock(24ull * 3600 * 1000);
    ProgramClock = PackTime(2024, 5, 8, 2, 0);
    for (int i = 0; i < TDataIO::marketCount; ++i) TDataIO::markets[i]->SetClock(ProgramClock);
  }

  // Weights requests the peer received for the instrument (code at byte 5 of the body).
  size_t WeightsAsked(const char *code) const {
    size_t n = 0;
    for (const auto &f : peer.FramesOf(sim::quote::kReqWeights)) {
      n += f.body.size() >= 13 && strncmp(reinterpret_cast<const char *>(f.body.data() + 5), code, 8) == 0;
    }
    return n;
  }

  TMFrame *frame = nullptr;
  forms::FormsDriver driver_;
  std::string pngFolder_ = ".";
  COLORREF saved_[kColorCount] = {};
};

TEST_F(NextDayWeightsTest, TheNextBusinessDayTheChartAsksForTheWeightsAgainAndAdjustsWithThem) {
  const STKPTR stk(kMarket, 0, kIndex);
  ASSERT_EQ(MarketChartData().MarketKind(kMarket), 1);
  char weightsPath[520];
  ASSERT_TRUE(MarketChartData().WeightsPath(stk, weightsPath, sizeof weightsPath));

  char code[8] = {};
  ASSERT_TRUE(TDataIO::markets[kMarket]->CodeOf(kIndex, code));
  frame->Show();
  frame->ReplacePageHost(1);
  platform::PumpUntilIdle();
  auto *page = dynamic_cast<TMultiViewMain *>(frame->PageHost());
  ASSERT_NE(page, nullptr);
  page->SetBounds(0, 0, 900, 500);
  VIEW_ATTR_12 a;
  DefaultViewAttr(VIEW_TECH, &a);
  a.stk = stk;
  a.period = 8;  // days
  auto *chart = dynamic_cast<TTechForm *>(page->ReplaceView(page->views.GetAt(0)->node, a, false));
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;

  // The first day: the weights come from the server and land as the instrument's file.
  ASSERT_TRUE(Pump([&] { return m.BarCount > 0 && m.WeightCount > 0 && RequestRing().Count() == 0; }))
      << "bars " << m.BarCount << ", weights " << m.WeightCount;
  platform::PumpUntilIdle();
  ASSERT_EQ(WeightsAsked(code), 1u);
  const std::vector<BYTE> firstDay = FileBytes(weightsPath);
  ASSERT_FALSE(firstDay.empty());
  ASSERT_EQ(m.WeightCount, 2u);

  // The next business day the user pages to the next contract and back: coming back, the
  // chart finds yesterday's file stale, and the weights are asked for and read again.
  NextBusinessDay();
  ::SetFocus(chart->Handle());
  driver_.Pump();
  driver_.KeyDown(VK_NEXT);
  driver_.KeyUp(VK_NEXT);
  driver_.Pump();
  ASSERT_FALSE(chart->attributes.stk.SameAs(stk));
  driver_.KeyDown(VK_PRIOR);
  driver_.KeyUp(VK_PRIOR);
  driver_.Pump();
  ASSERT_TRUE(chart->attributes.stk.SameAs(stk));
  ASSERT_TRUE(Pump([&] {
    return WeightsAsked(code) > 1 && m.WeightCount == 2 && m.BarCount > 0 && RequestRing().Count() == 0;
  })) << "asked " << WeightsAsked(code) << ", weights " << m.WeightCount;
  platform::PumpUntilIdle();
  EXPECT_EQ(WeightsAsked(code), 2u) << "once more for the new day";
  EXPECT_EQ(FileBytes(weightsPath), firstDay) << "the file is there again";

  // 前复权 from the chart's menu: bars before an event take it, later ones keep their prices.
  chart->Panel1->SetVisible(false);
  chart->TechFormResize(chart);
  driver_.Pump();
  const RECT &pane = m.PaneRects[0];
  const POINT inPane{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("除权状态/前复权");
  driver_.RightClick(chart, inPane);
  driver_.Pump();
  ASSERT_EQ(platform::PopupMenuScript::PendingAnswers(), 0u) << "the menu took the answer";
  EXPECT_TRUE(chart->N27->Checked);
  EXPECT_FALSE(chart->N25->Checked);

  int n = 0;
  const auto *raw = static_cast<const BarRecord *>(CDataAgent::GetData(m.MainAgent, &n));
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(static_cast<uint32_t>(n), m.BarCount);
  const uint32_t newest = m.WeightRecords[m.WeightCount - 1].date;
  int before = -1, after = -1;
  for (int i = 0; i < n; ++i) {
    const uint32_t day = PackTimeDate(raw[i].time);
    if (day < m.WeightRecords[0].date) before = i;
    if (day >= newest && after < 0) after = i;
  }
  ASSERT_GE(before, 0);
  ASSERT_GE(after, 0);
  EXPECT_LT(m.Bars[before].close, raw[before].close) << "adjusted for the events after it";
  EXPECT_EQ(m.Bars[after].close, raw[after].close);

  // The title says so.
  const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
  ASSERT_NE(e, nullptr);
  const std::string shown = std::string(e->name, strnlen(e->name, sizeof e->name)) + "(" +
                            std::string(e->code, strnlen(e->code, sizeof e->code)) + ")<日线 前复权>";
  EXPECT_TRUE(driver_.FindText(chart, shown).has_value()) << shown;
  EXPECT_TRUE(driver_.SavePng(chart, pngFolder_ + "/techchart_weights_next_day.png"));
}

}  // namespace
