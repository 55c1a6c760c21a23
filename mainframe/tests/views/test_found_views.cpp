// Views that a window of the frame brings up for an instrument: the headline double-clicked
// in the status bar's ticker shows in the page's news view, which becomes the active view;
// "查看走势" of the fired-alert window shows the alert's instrument in the linked trend
// chart the page finds (the active one first), makes it active and zooms it when another
// view is zoomed.
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "platform/Sound.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TMsgForm.h"

namespace {

class FoundViewsTest : public FrameViewsTest {
 protected:
  void SetUp() override {
    platform::SetSoundDevice(nullptr);
    FrameViewsTest::SetUp();
  }
  void TearDown() override {
    NewsIndex.count = 0;
    FrameViewsTest::TearDown();
  }
  // The page split across: the start page's view above, a new view of `kind` below, every
  // view linked ("页面" / "联动(&S)").
  IView *SplitWithBelow(int16_t kind) {
    IView *top = Active();
    SplitActive();
    IView *below = nullptr;
    for (int i = 0; i < Page()->ViewCount(); ++i)
      if (Page()->ViewAt(i) != top) below = Page()->ViewAt(i);
    if (!below) return nullptr;
    below = Replace(below, kind);
    OpenBarMenu(driver, frame, "页面", "联动(&S)");
    driver.Pump();
    return below;
  }
};

TEST_F(FoundViewsTest, AHeadlineOfTheTickerShowsInTheNewsViewWhichBecomesActive) {
  // The news view below the board, the board active.
  IView *news = SplitWithBelow(VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  IView *board = ViewOfKind(VIEW_REPORT);
  ClickInto(board);
  ASSERT_EQ(Active(), board);
  // A news flash of the real-time link: the ticker takes its title.
  NEWSITEM flash{};
  flash.kindRead = 1u << 1;
  flash.time = static_cast<DWORD>(1000) << 20 | 240507u;
  flash.id = 801;
  std::snprintf(flash.title, sizeof flash.title, "%s", "铝锭库存下降");
  ASSERT_TRUE(NewsIndex.Add(flash, false));
  SendMessage(frame->Handle(), WM_FRAME_TICKERMESSAGE, 0, reinterpret_cast<LPARAM>(&flash));
  ASSERT_NE(frame->Status().tickerList, nullptr);
  // A double click on the headline where the ticker starts drawing it (its right end).
  TControl *ticker = frame->Panel1;
  ASSERT_NE(ticker, nullptr);
  platform::ForgetLastClick();
  driver.DoubleClick(ticker, POINT{ticker->Width() - 5, ticker->Height() / 2});
  driver.Pump();
  EXPECT_EQ(Active(), news) << "the news view is not made active";
  EXPECT_EQ(ViewOfKind(VIEW_REPORT), board) << "the board was replaced";
}

TEST_F(FoundViewsTest, ViewTrendOfAFiredAlertMakesTheFoundLinkedChartActiveAndZoomsIt) {
  // Two linked trend charts; the upper one, made after the lower, active.
  IView *lower = SplitWithBelow(VIEW_TREND);
  ASSERT_NE(lower, nullptr);
  IView *upper = Replace(Active(), VIEW_TREND);
  ASSERT_NE(upper, nullptr);
  upper->SetLinked(true);
  ClickInto(upper);
  ASSERT_EQ(Active(), upper);

  // An alert on an instrument fired by a quote of the engine's check.
  ASSERT_NE(AlarmEngine, nullptr);
  const STKPTR alerted(0, 0, 7);
  AlarmData alert;
  alert.instrument = alerted;
  alert.volumeLimit = 10;
  ASSERT_GE(AlarmEngine->Add(alert), 0);
  STKREAL quote{};
  quote.last = 12345;
  quote.volume = 50;
  AlarmEngine->CheckQuote(alerted, &quote);
  driver.Pump();
  auto viewTrend = [&] {
    OpenBarMenu(driver, frame, "工具", "预警列表(&L)");
    driver.Pump();
    ASSERT_NE(AlarmWin, nullptr);
    ASSERT_TRUE(AlarmWin->Visible());
    AlarmWin->StringGrid1->SetRow(1);
    driver.Click(AlarmWin->XPButton1);
    platform::PumpUntilIdle();
    EXPECT_FALSE(AlarmWin->Visible());
  };

  // The active chart is the one found: it shows the instrument and stays active.
  viewTrend();
  EXPECT_EQ(Active(), upper) << "not the active chart";
  EXPECT_TRUE(upper->Instrument().SameAs(alerted));

  // The lower view a zoomed board: the upper chart is found, made active and zoomed.
  lower = Replace(lower, VIEW_REPORT);
  ClickInto(lower);
  driver.PressKey("F7");
  driver.Pump();
  ASSERT_EQ(Page()->ZoomedView(), lower);
  viewTrend();
  EXPECT_EQ(Active(), upper) << "the chart is not made active";
  EXPECT_EQ(Page()->ZoomedView(), upper) << "the chart is not zoomed";
  Shot(Control(upper), "view_trend_zoomed");
}

}  // namespace
