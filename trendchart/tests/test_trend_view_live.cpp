// A trend view on a page of the real main frame against the quote-server peer: the day's
// minutes come from the server and are drawn, a quote push moves the last point, a
// recalled day arrives by its trend reply, and an instrument dropped on the view shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "forms/FormsDriver.h"
#include "frame/DropHandOff.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "platform/DrawnTexts.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"

namespace {

class HandOff : public IDropHandOff {
 public:
  bool Take(unsigned number, std::string *market, std::string *code) override {
    auto it = left.find(number);
    if (it == left.end()) return false;
    *market = it->second.first;
    *code = it->second.second;
    left.erase(it);
    return true;
  }
  std::map<unsigned, std::pair<std::string, std::string>> left;
};

class LiveTrendTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 1;

  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) pngFolder_ = cwd;
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    frame = MakeRoutingFrame();
    // The frame's page host is a real page, so that the frame's notices reach the view.
    FrameServices services = GetFrameServices();
    AddPageServices(services);
    SetFrameServices(services);
    ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));
    std::copy(std::begin(ColorTable), std::end(ColorTable), saved_);
    ColorTable[0] = 0x000000;
    ColorTable[11] = 0x000080;
    ColorTable[18] = 0x00FF00;
    ColorTable[19] = 0xC0C0C0;
    ColorTable[20] = 0x0000FF;
    ColorTable[29] = 0xC0C0C0;
    ColorTable[32] = 0x00C0C0;
    ColorTable[43] = 0xFFFFFF;
    ColorTable[44] = 0x00FFFF;
    ColorTable[50] = 0xFF00FF;
    ColorTable[60] = 0x201810;
    platform::RecordDrawnTexts(true);
    RegisterTrendChartView();
    SetDropHandOff(&handOff);
  }
  void TearDown() override {
    SetDropHandOff(nullptr);
    page = nullptr;  // the frame's
    platform::PumpUntilIdle();
    ClearViewKinds();
    DeleteViewFonts();
    CDataAgent::ReleaseAll();
    DeleteRoutingFrame(frame);
    platform::RecordDrawnTexts(false);
    std::copy(std::begin(saved_), std::end(saved_), ColorTable);
    platform::PumpUntilIdle();
    RequestLinkTest::TearDown();
  }

  TRendForm *OpenTrend(const STKPTR &stk, int32_t mode = 0) {
    frame->ReplacePageHost(1);
    platform::PumpUntilIdle();
    page = dynamic_cast<TMultiViewMain *>(frame->PageHost());
    if (page == nullptr) return nullptr;
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TREND, &a);
    a.stk = stk;
    a.options = mode;
    return dynamic_cast<TRendForm *>(page->ReplaceView(page->views.GetAt(0)->node, a, false));
  }
  int Minutes(TRendForm *view) {
    return view->MultiTrend.Newest() != nullptr ? view->MultiTrend.Newest()->RecordCount() : 0;
  }

  TMFrame *frame = nullptr;
  TMultiViewMain *page = nullptr;
  forms::FormsDriver driver_;
  std::string pngFolder_ = ".";
  COLORREF saved_[kColorCount] = {};
  HandOff handOff;
};

}  // namespace

TEST_F(LiveTrendTest, ServersMinutesPushesRecalledDayAndDrop) {
  const STKPTR stk(kMarket, 0, kIndex);
  TRendForm *view = OpenTrend(stk);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return Minutes(view) > 0 && RequestRing().Count() == 0; }));
  platform::PumpUntilIdle();
  view->N5->Checked = false;
  view->Panel1->SetVisible(false);
  view->FormResize(view);

  // The server's minutes are drawn: the price line in its colour, the instrument's title.
  _TickData *today = view->MultiTrend.Newest();
  const int n = today->PointCount();
  ASSERT_GT(n, 1);
  const TrendPoint &mid = today->PricePoints()[n / 2];
  EXPECT_EQ(driver_.PixelAt(view, POINT{mid.x, mid.y}), SchemeColour(44));
  const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
  ASSERT_NE(e, nullptr);
  char title[40];
  std::snprintf(title, sizeof title, "%.9s(%.7s)", e->name, e->code);
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(view->Handle(), false), title), nullptr) << title;
  EXPECT_TRUE(driver_.SavePng(view, pngFolder_ + "/trend_view_live.png"));

  // A quote push: the series merges it into its last minute and the last point follows.
  STKREAL &q = TDataIO::markets[kMarket]->quotes[kIndex];
  const DWORD before = today->PricePoints()[today->PointCount() - 1].price;
  q.last = before + 23;
  q.volume += 9;
  q.lastVolume = 9;
  CDataAgent::DispatchRealData(stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
  platform::PumpUntilIdle();
  today = view->MultiTrend.Newest();
  EXPECT_EQ(today->PricePoints()[today->PointCount() - 1].price, q.last);

  // A recalled day: not in the file, asked of the server, read when its reply arrives.
  const PACKTIME day = PackTime(2024, 5, 6);
  ASSERT_TRUE(view->MultiTrend.AddHistoryDay(nullptr, 0, stk));
  _TickData *recalled = view->MultiTrend.Day(0);
  recalled->SetDate(day);
  EXPECT_LT(view->LoadHistoryDay(recalled, true), 0);
  ASSERT_TRUE(Pump([&] {
    return view->MultiTrend.Day(0)->ReadState() == DayReadState::Read && RequestRing().Count() == 0;
  }));
  EXPECT_EQ(Asked(PKG_TREND), 1u);
  EXPECT_GT(view->MultiTrend.Day(0)->RecordCount(), 0);
  char twoDays[48];
  std::snprintf(twoDays, sizeof twoDays, "%s 最近2日", title);
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(view->Handle(), false), twoDays), nullptr);

  // An instrument dropped from a quote board.
  const STKPTR other(kMarket, 0, kIndex + 1);
  const STKNAME *o = TDataIO::GetNameEntry(other.Packed());
  ASSERT_NE(o, nullptr);
  handOff.left[5] = {TDataIO::markets[kMarket]->Folder(), std::string(o->code, strnlen(o->code, 7))};
  SendMessage(view->Handle(), WM_REPORT_DROP, 5, 0);
  EXPECT_TRUE(view->Instrument().SameAs(other));
  ASSERT_TRUE(Pump([&] { return Minutes(view) > 0 && RequestRing().Count() == 0; }));
}

TEST_F(LiveTrendTest, StoredTickChartFollowsPushedTradesAndTheDetailsGrow) {
  const STKPTR stk(kMarket, 0, kIndex);
  // A stored tick chart: the page switches it on at the first show.
  TRendForm *view = OpenTrend(stk, TREND_MODE_TICKS);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->TickMode() && view->Tick.TickCount() > 0 && RequestRing().Count() == 0; }));
  platform::PumpUntilIdle();
  view->N5->Checked = false;
  view->Panel1->SetVisible(false);
  view->FormResize(view);
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(view->Handle(), false), "闪电走势"), nullptr);

  // A pushed trade is appended and drawn at the end of the price line.
  STKREAL &q = TDataIO::markets[kMarket]->quotes[kIndex];
  auto push = [&](DWORD step) {
    int n = 0;
    const auto *ticks = static_cast<const TickRecord *>(CDataAgent::GetData(view->TickAgent, &n));
    q.last = (ticks != nullptr && n > 0 ? ticks[n - 1].price : q.last) + step;
    q.volume += 3;
    q.lastVolume = 3;
    CDataAgent::DispatchRealData(stk, &q, CHANGE_LAST | CHANGE_NEWDEAL);
    platform::PumpUntilIdle();
  };
  const int trades = view->Tick.TickCount();
  push(5);
  EXPECT_EQ(view->Tick.TickCount(), trades + 1);
  const TrendPoint &last = view->Tick.PricePoints()[view->Tick.ShownCount() - 1];
  EXPECT_EQ(last.price, q.last);
  EXPECT_TRUE(driver_.SavePng(view, pngFolder_ + "/trend_view_live_ticks.png"));

  // The detail list grows with the next trade.
  view->ViewCommand(28);
  platform::PumpUntilIdle();
  const int rows = view->DrawGrid1->RowCount();
  push(2);
  EXPECT_EQ(view->DrawGrid1->RowCount(), rows + 1);

  // Back to the tick chart; Enter with the cross-hair option switches it on and off.
  SendMessage(view->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(view->TickMode());
  view->attributes.property |= kTrendOptionEnterCrossHair;
  SendMessage(view->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(view->CrossHairOn, 1);
  SendMessage(view->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(view->CrossHairOn, 0);
}
