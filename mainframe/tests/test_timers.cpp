// The frame's timers on the test clock, without links: the periodic notices, the new
// trading day, the ticker, and the reconnect schedule with a counting AutoReconnect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/FrameTestSupport.h"

namespace {

class TimerTest : public ShownFrameTest {
 protected:
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) driver.Advance(1000);
  }
  static int Count(const FakeView *v, int code, DWORD param) {
    int n = 0;
    for (const auto &x : v->notices) n += x.code == code && x.param == param;
    return n;
  }
};

TEST_F(TimerTest, NoticesGoOutOnTheirTicks) {
  FakeView *board = host->Add(VIEW_REPORT);
  FakeView *chart = host->Add(VIEW_TECH, STKPTR(0, 0, 1));
  FakeView *unshown = host->Add(VIEW_TREND, STKPTR(0, 0, 1));
  unshown->shownOnce = false;
  Ticks(29);
  EXPECT_EQ(TMFrame::timerState.tickCount, 29u);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerResort), 0);
  EXPECT_EQ(Count(chart, kNotifyTimer, kTimerTick), 29);
  EXPECT_EQ(Count(unshown, kNotifyTimer, kTimerTick), 29);  // directly, shown or not
  Ticks(1);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerResort), 1);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerRefresh), 1);
  EXPECT_EQ(Count(unshown, kNotifyTimer, kTimerResort), 0);
  Ticks(29);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerResort), 1);
  Ticks(1);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerResort), 2);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerRefresh), 2);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerNextPage), 0);
  // Quote cycling: the next page every PageTime ticks.
  frame->quoteCycling = 1;
  Ticks(15);
  EXPECT_EQ(Count(board, kNotifyTimer, kTimerNextPage), 1);
  EXPECT_EQ(Fakes().engine->ticks, 75);
}

// An active window left disabled hands the activation to the window after it in the
// z-order at the next tick; an enabled one keeps it.
TEST_F(TimerTest, ADisabledActiveWindowHandsTheActivationOn) {
  TForm *other = NewForm<TForm>(Application);
  other->SetBounds(10, 10, 200, 100);
  other->Show();
  driver.Pump();
  SetActiveWindow(other->Handle());
  ASSERT_EQ(GetActiveWindow(), other->Handle());
  HWND next = GetWindow(other->Handle(), GW_HWNDNEXT);
  ASSERT_NE(next, nullptr);
  Ticks(1);
  EXPECT_EQ(GetActiveWindow(), other->Handle());
  EnableWindow(other->Handle(), FALSE);
  Ticks(1);
  EXPECT_EQ(GetActiveWindow(), next);
  delete other;
}

TEST_F(TimerTest, ANewTradingDayResetsTheOpenCategoriesOnWeekdaysOnly) {
  TMarketData *m = TDataIO::Market(2);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->IsCategoryOpen(0));
  FakeView *board = host->Add(VIEW_REPORT);
  FakeView *chart = host->Add(VIEW_TECH, STKPTR(2, 0, 1));
  const PACKTIME weekday = m->clock;
  auto stale = [&] {
    for (int c = 0; c < m->CategoryCount(); ++c) {
      m->tradingDate[c] = m->clock;
      PackedDatePrevDay(m->tradingDate[c]);
    }
    m->quotes[1].last = 1234;
  };
  // Saturday at the market: nothing rolls over.
  m->clock = PackTime(2024, 5, 11, PackTimeHour(weekday), PackTimeMinute(weekday));
  stale();
  Ticks(63);
  EXPECT_EQ(m->quotes[1].last, 1234u);
  EXPECT_NE(PackTimeDate(m->tradingDate[0]), PackTimeDate(m->clock));
  EXPECT_EQ(board->gridRepaints, 0);
  EXPECT_EQ(chart->reloads, 0);
  // A weekday: the open categories start the new day.
  m->clock = weekday;
  stale();
  Ticks(63);
  EXPECT_EQ(m->quotes[1].last, 0u);
  EXPECT_EQ(PackTimeDate(m->tradingDate[0]), PackTimeDate(m->clock));
  EXPECT_EQ(board->gridRepaints, 1);
  EXPECT_EQ(chart->reloads, 1);
}

TEST_F(TimerTest, TheTickerScrollsOneTextForeverAndFreesAScrolledOutOne) {
  const int panel = frame->Panel1->Width();
  ASSERT_GT(panel, 30);
  auto add = [&](const char *title) {
    NEWSITEM item{};
    item.kindRead = 2;
    std::strcpy(item.title, title);
    SendMessage(frame->Handle(), WM_FRAME_TICKERMESSAGE, 0, reinterpret_cast<LPARAM>(&item));
  };
  add("ABC");
  driver.Advance(30);
  EXPECT_EQ(frame->Status().tickerOffset, 1);
  const int width = 18 + panel;  // "ABC" is 18 pixels wide
  for (int i = 1; i < width - 1; ++i) frame->Timer2Timer(frame);
  EXPECT_EQ(frame->Status().tickerOffset, width - 1);
  frame->Timer2Timer(frame);
  EXPECT_EQ(frame->Status().tickerOffset, 0);
  EXPECT_STREQ(frame->Status().tickerList->title, "ABC");
  add("DEFG");
  for (int i = 0; i < width - 1; ++i) frame->Timer2Timer(frame);
  EXPECT_STREQ(frame->Status().tickerList->title, "ABC");
  frame->Timer2Timer(frame);
  ASSERT_NE(frame->Status().tickerList, nullptr);
  EXPECT_STREQ(frame->Status().tickerList->title, "DEFG");
  EXPECT_EQ(frame->Status().tickerList->next, nullptr);
  EXPECT_EQ(frame->Status().tickerOffset, panel - 30);
}

class CountingFrame : public TMFrame {
 public:
  using TMFrame::TMFrame;
  void AutoReconnect() override { attempts.push_back(timerState.tickCount); }
  std::vector<DWORD> attempts;
};

TEST_F(TimerTest, TheReconnectScheduleTriesTwelveTimesThenAsksOnce) {
  DeleteFrame();
  auto *counting = Start<CountingFrame>();
  Show();
  Ticks(3);
  EXPECT_TRUE(counting->attempts.empty());  // -1: no reconnects
  counting->reconnectCounter = 12;
  platform::MessageBoxScript::QueueAnswer(IDNO);
  Ticks(70);
  // The next tick, then every tick divisible by 5.
  std::vector<DWORD> expected{4};
  for (DWORD t = 5; expected.size() < 12; t += 5) expected.push_back(t);
  EXPECT_EQ(counting->attempts, expected);
  EXPECT_EQ(counting->reconnectCounter, -1);
  EXPECT_EQ(Boxes("网络故障，与服务器的连接已断开。是否重新连接？  "), 1u);
  EXPECT_EQ(frame->Panel5->Hint(), "未联机");
  // The clock follows the system clock in UTC while a link is missing.
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  EXPECT_EQ(frame->Status().clock, utc.wHour * 60 + utc.wMinute);
}

}  // namespace
