// The trend view's keys and commands through the forms driver: the tick zoom, the Esc
// chain, Enter with the cross-hair option, Page Down held and released, the days of the
// minute trend (Up, Down, the history recall, a chosen date) and the chart switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "elib/PackTime.h"
#include "forms/DateUtils.h"
#include "sim/DataFixtures.h"
#include "techchart/LineDialogs.h"
#include "trendchart/tests/TrendViewSupport.h"

class TrendKeysTest : public TrendViewTest {
 protected:
  void Press(TRendForm *view, WORD key, TShiftState shift = 0) {
    if (view->CanFocus()) view->SetFocus();
    driver_.PressKey(key, shift);
  }
  // A key sent to the view's window itself: handled at once, nothing else pumped.
  void Send(TRendForm *view, WORD key, UINT message = WM_KEYDOWN) { SendMessage(view->Handle(), message, key, 0); }
  int Posted(HWND window, UINT message) {
    MSG msg;
    int n = 0;
    while (PeekMessage(&msg, window, message, message, PM_REMOVE)) ++n;
    return n;
  }
  std::vector<TickRecord> ManyTrades(int n) {
    std::vector<TickRecord> out = Trades(n);
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)].time = PackTime(2024, 3, 1, 9 + i / 600, (i / 10) % 60);
    return out;
  }
  // The current trading date of the view's instrument.
  PACKTIME Today(TRendForm *view) { return CurrentTradingDate(view->Instrument()); }
  // "闪电图" from the view's menu, then 3000 trades: the tick chart follows the newest.
  void TickChartOfManyTrades(TRendForm *view) {
    driver_.AnswerPopupMenu("变换画面/闪电图");
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    ASSERT_TRUE(view->TickMode());
    SetTicks(view, ManyTrades(3000));
    ASSERT_TRUE(view->Tick.IsFollowing());
  }
};

TEST_F(TrendKeysTest, TickZoomStopsAtFivePixelsAndAtTheWholeDay) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  view->N16Click(nullptr);
  SetTicks(view, ManyTrades(3000));
  ASSERT_FLOAT_EQ(view->Tick.PixelsPerTick(), 4.0f);
  Press(view, VK_UP);
  EXPECT_FLOAT_EQ(view->Tick.PixelsPerTick(), 5.0f);
  Press(view, VK_UP);
  EXPECT_FLOAT_EQ(view->Tick.PixelsPerTick(), 5.0f);

  std::vector<float> steps;
  for (int i = 0; i < 30; ++i) {
    const float before = view->Tick.PixelsPerTick();
    Press(view, VK_DOWN);
    if (view->Tick.PixelsPerTick() == before) break;
    steps.push_back(view->Tick.PixelsPerTick());
  }
  ASSERT_GE(steps.size(), 5u);
  const std::vector<float> first(steps.begin(), steps.begin() + 5);
  EXPECT_EQ(first, (std::vector<float>{4, 3, 2, 1, 0.5f}));
  // It stopped because the whole day is shown.
  EXPECT_EQ(view->Tick.ShownStart(), 0);
  EXPECT_EQ(view->Tick.ShownEnd(), 3000);
}

TEST_F(TrendKeysTest, AReloadOfAnySeriesPutsTheTickChartBackOnTheNewestTrade) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  view->N16Click(nullptr);
  SetTicks(view, ManyTrades(3000));
  ASSERT_TRUE(view->Tick.IsFollowing());
  ASSERT_GE(view->TradeAgent, 0);
  ASSERT_GE(view->NntAgent, 0);
  const struct {
    const char *series;
    int agent;
  } cases[] = {{"ticks", view->TickAgent}, {"trade details", view->TradeAgent}, {"latest deals", view->NntAgent}};
  for (const auto &c : cases) {
    Press(view, VK_LEFT, ssCtrl);  // a page back: the chart stops following
    ASSERT_FALSE(view->Tick.IsFollowing()) << c.series;
    SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, kAgentNotifyLive, c.agent);
    EXPECT_FALSE(view->Tick.IsFollowing()) << c.series << ": live data keeps the place";
    SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, kAgentNotifyReloaded, c.agent);
    EXPECT_TRUE(view->Tick.IsFollowing()) << c.series;
    EXPECT_EQ(view->Tick.ShownEnd(), 3000) << c.series;
  }
}

TEST_F(TrendKeysTest, EscLeavesTheListsThenTheCrossHairThenThePage) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  view->attributes.property |= kTrendOptionEnterCrossHair;
  view->N16Click(nullptr);
  SetTicks(view, Trades(40));
  view->ViewCommand(28);
  ASSERT_TRUE(view->Panel2->Visible());
  Press(view, VK_ESCAPE);
  EXPECT_TRUE(view->TickMode());
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_EQ(view->Mode() & TREND_MODE_DETAILS, 0);

  Send(view, VK_RETURN);
  EXPECT_EQ(view->CrossHairOn, 1) << "Enter with the option switches the cross-hair on";
  Posted(page_->Handle(), WM_PAGE_BACK);
  Send(view, VK_ESCAPE);
  EXPECT_EQ(view->CrossHairOn, 0);
  EXPECT_FALSE(view->WatchPage->Visible());
  EXPECT_EQ(Posted(page_->Handle(), WM_PAGE_BACK), 0);
  Send(view, VK_ESCAPE);
  EXPECT_EQ(Posted(page_->Handle(), WM_PAGE_BACK), 1);
}

TEST_F(TrendKeysTest, PageDownHeldPostsNoResubscriptionUntilReleased) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  const STKPTR before = view->Instrument();
  Posted(frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE);
  Send(view, VK_NEXT);
  EXPECT_FALSE(view->Instrument().SameAs(before));
  EXPECT_TRUE(TrendInstrumentKeyHeld());
  Send(view, VK_NEXT);  // held: the key repeats
  EXPECT_EQ(Posted(frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE), 0);
  Send(view, VK_NEXT, WM_KEYUP);
  EXPECT_FALSE(TrendInstrumentKeyHeld());
  EXPECT_EQ(Posted(frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE), 1);
}

TEST_F(TrendKeysTest, DownAddsDaysUpToTenAndUpStepsARecalledDayByWeekdays) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  ASSERT_EQ(view->MultiTrend.DayCount(), 1);
  Press(view, VK_DOWN);
  ASSERT_EQ(view->MultiTrend.DayCount(), 2);
  const PACKTIME today = PackTimeDate(view->MultiTrend.Day(1)->Date());
  EXPECT_EQ(view->MultiTrend.Day(0)->Date(), StepToWeekday(today, -1));
  for (int i = 0; i < 9; ++i) Press(view, VK_DOWN);
  EXPECT_EQ(view->MultiTrend.DayCount(), 10);
  Press(view, VK_DOWN);
  EXPECT_EQ(view->MultiTrend.DayCount(), 10);
  for (int i = 1; i < 10; ++i) {
    const int dow = DayOfWeek(view->MultiTrend.Day(i - 1)->Date());
    EXPECT_TRUE(dow >= 1 && dow <= 5) << i;
    EXPECT_LT(view->MultiTrend.Day(i - 1)->Date(), view->MultiTrend.Day(i)->Date());
  }
  Press(view, VK_UP);
  EXPECT_EQ(view->MultiTrend.DayCount(), 9);

  // A recalled Monday goes to the Friday before.
  view->ShowHistoryDay(PackTime(2024, 3, 4));  // a Monday
  ASSERT_EQ(view->MultiTrend.DayCount(), 1);
  ASSERT_TRUE(view->MultiTrend.Day(0)->IsHistory());
  Press(view, VK_UP);
  EXPECT_EQ(view->MultiTrend.Day(0)->Date(), PackTime(2024, 3, 1));
}

TEST_F(TrendKeysTest, ShowHistoryDayTakesAWeekdayNotAfterToday) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const PACKTIME today = Today(view);
  ASSERT_NE(today, 0u);
  struct Case {
    const char *name;
    PACKTIME given;
    PACKTIME shown;
    bool history;
  } cases[] = {
      {"a Sunday", PackTime(2024, 3, 3), PackTime(2024, 3, 1), true},
      {"a future date", PackTime(PackTimeYear(today) + 1, 1, 2), today, false},
      {"an invalid date leaves the day", PackTime(2024, 13, 40), today, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.history) {
      view->ShowHistoryDay(c.given);
    } else {
      view->ShowHistoryDay(today);
      view->ShowHistoryDay(c.given);
    }
    ASSERT_EQ(view->MultiTrend.DayCount(), 1);
    EXPECT_EQ(PackTimeDate(view->MultiTrend.Day(0)->Date()), c.shown);
    EXPECT_EQ(view->MultiTrend.Day(0)->IsHistory(), c.history);
  }
  // The page's 2541 with an invalid date in wParam does nothing.
  SendMessage(page_->Handle(), WM_PAGE_SETVIEWTYPE + 2, PackTime(2024, 2, 31),
              reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(view)));
  driver_.Pump();
  EXPECT_EQ(PackTimeDate(view->MultiTrend.Newest()->Date()), today);
}

TEST_F(TrendKeysTest, HistoryRecallMenuAndChartSwitch) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  view->HistoryRecall(2);  // 最近3日
  ASSERT_EQ(view->MultiTrend.DayCount(), 3);
  EXPECT_TRUE(view->MultiTrend.Day(0)->IsHistory());
  EXPECT_FALSE(view->MultiTrend.Day(2)->IsHistory());
  view->HistoryRecall(0);
  EXPECT_EQ(view->MultiTrend.DayCount(), 1);

  // N16Click without a sender alternates between the charts.
  const bool ticks = view->TickMode();
  for (int i = 0; i < 3; ++i) {
    view->N16Click(nullptr);
    EXPECT_EQ(view->TickMode(), i % 2 == 0 ? !ticks : ticks) << i;
  }
}

TEST_F(TrendKeysTest, PopupMenuByModeAndRightClickInTheGrids) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  auto *tickItem = dynamic_cast<TMenuItem *>(view->FindComponent("Tickfm"));
  auto *minuteItem = dynamic_cast<TMenuItem *>(view->FindComponent("Minfm"));
  ASSERT_NE(tickItem, nullptr);
  ASSERT_NE(minuteItem, nullptr);
  struct Case {
    const char *name;
    int command;  // 0: none, -1: the tick chart, else a view command
    bool history, tick, minute;
  } cases[] = {
      {"minute trend", 0, true, true, false},
      {"tick chart", -1, false, false, true},
      {"details", 28, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.command == -1) view->N16Click(nullptr);
    if (c.command > 0) view->ViewCommand(c.command);
    view->PopupMenu1->OnPopup(view->PopupMenu1);
    EXPECT_EQ(view->H1->Visible, c.history);
    EXPECT_EQ(tickItem->Visible, c.tick);
    EXPECT_EQ(minuteItem->Visible, c.minute);
  }
  // A right click in the detail grid activates the view and opens the menu at the pointer.
  view->MakeActive();
  driver_.Pump();
  FrameTrace().clear();
  bool opened = false;
  view->PopupMenu1->OnPopup = [&](TObject *) { opened = true; };
  driver_.AnswerPopupMenuNothing();
  driver_.RightClick(view->DrawGrid1);
  EXPECT_TRUE(opened);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), "SetOrderContract 0:1"), FrameTrace().end());
}

TEST_F(TrendKeysTest, ChosenDateThroughTheDialogAndEnterToTheKLineChart) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  // 选择日期: a Sunday chosen shows the Friday before; the program-wide modal flag is set
  // while the dialog is open.
  bool modal = false;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TDatePickerDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    modal = connected->ModalDialogOpen();
    d->MonthCalendar1->SetDate(EncodeDate(2024, 3, 3));
    d->SetModalResult(mrOk);
  });
  view->HistoryRecall(10);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(connected->ModalDialogOpen());
  ASSERT_EQ(view->MultiTrend.DayCount(), 1);
  EXPECT_EQ(PackTimeDate(view->MultiTrend.Day(0)->Date()), PackTime(2024, 3, 1));
  EXPECT_TRUE(view->MultiTrend.Day(0)->IsHistory());

  // Enter without the cross-hair option asks the page for the K-line chart.
  Posted(page_->Handle(), WM_PAGE_SETVIEWTYPE + 3);
  Send(view, VK_RETURN);
  EXPECT_EQ(Posted(page_->Handle(), WM_PAGE_SETVIEWTYPE + 3), 1);
  EXPECT_EQ(view->CrossHairOn, 0);
}

// Esc in 选择日期 is its 取消: the dialog closes and the chart keeps its day.
TEST_F(TrendKeysTest, EscClosesTheDateDialogAndTheChartKeepsItsDay) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const int days = view->MultiTrend.DayCount();
  const PACKTIME shown = days > 0 ? view->MultiTrend.Day(0)->Date() : 0;
  bool asked = false;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TDatePickerDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    asked = true;
    driver_.PressKey("Esc");
  });
  view->HistoryRecall(10);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(connected->ModalDialogOpen());
  ASSERT_EQ(view->MultiTrend.DayCount(), days);
  if (days > 0) EXPECT_EQ(view->MultiTrend.Day(0)->Date(), shown);
}

TEST_F(TrendKeysTest, ThreeDaysWithTheMiddleFileMissingLeaveTheOldestUnread) {
  const STKPTR stk = Instrument(kDayMarket);
  TRendForm *view = Open(stk);
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const PACKTIME today = Today(view);
  const PACKTIME middle = StepToWeekday(today, -1);
  const PACKTIME oldest = StepToWeekday(middle, -1);
  // The trend file holds the oldest day only.
  const std::string path = FilePath(kDayMarket, MarketFile::Trend, Code(kDayMarket, 1));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(sim::WriteTrendFile(path, 226, {{oldest, sim::MakeTrendDay(226, 4000, oldest)}}));

  view->HistoryRecall(2);  // 最近3日
  ASSERT_EQ(view->MultiTrend.DayCount(), 3);
  EXPECT_EQ(view->MultiTrend.Day(1)->Date(), middle);
  EXPECT_EQ(view->MultiTrend.Day(1)->ReadState(), DayReadState::Missing);
  EXPECT_EQ(view->MultiTrend.Day(0)->Date(), oldest);
  EXPECT_EQ(view->MultiTrend.Day(0)->ReadState(), DayReadState::NotRead);
  EXPECT_EQ(view->MultiTrend.Day(0)->RecordCount(), 0);
}

TEST_F(TrendKeysTest, ACursorKeyPlacesThePointerAndItsMoveIsNotReadAgain) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const _TickData *day = view->MultiTrend.Day(0);
  const int x = day->PricePoints()[50].x;
  driver_.MouseMove(view, POINT{x, (day->PricePane().top + day->PricePane().bottom) / 2});
  Send(view, VK_RIGHT);
  EXPECT_EQ(view->CrossHairOn, 1);
  EXPECT_GT(view->LastMouseX, x) << "the pointer moved to the next minute";
  const std::string shown = view->ReadOutLabel("Label13")->Caption();
  // The move the placed pointer causes is not read out again.
  const int placedX = view->LastMouseX;
  ASSERT_EQ(view->IgnoreNextMouseMove, 1);
  view->TrendMouseMove(view, 0, day->PricePoints()[10].x, view->LastMouseY);
  EXPECT_EQ(view->IgnoreNextMouseMove, 0);
  EXPECT_EQ(view->LastMouseX, placedX);
  EXPECT_EQ(view->ReadOutLabel("Label13")->Caption(), shown);
  // Home and End go to the first and the last minute.
  Send(view, VK_HOME);
  EXPECT_EQ(view->LastMouseX, day->PricePoints()[0].x);
  Send(view, VK_END);
  EXPECT_EQ(view->LastMouseX, day->PricePoints()[day->PointCount() - 1].x);
}

// The captions of a shown menu's "变换画面" submenu.
static std::vector<std::string> SwitchCaptions(const platform::ShownPopupMenu &menu) {
  std::vector<std::string> out;
  for (const platform::ShownMenuItem &item : menu.items) {
    if (platform::PlainMenuText(item.text).rfind("变换画面", 0) != 0) continue;
    for (const platform::ShownMenuItem &child : item.children) {
      // The caption without the key text after its run of blanks ("闪电图        0").
      const std::string text = platform::PlainMenuText(child.text);
      out.push_back(text.substr(0, text.find("  ")));
    }
  }
  return out;
}

TEST_F(TrendKeysTest, TickChartItemOfTheRightClickMenuFollowsTheInstrumentKind) {
  struct Case {
    const char *what;
    bool index;
  } cases[] = {
      {"futures", false},
      {"index", true},
  };
  MKCATEGORY &category = M(kFutures)->info.categories[M(kFutures)->GetCategory(1)];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    category.flag = c.index ? 1 : 0;
    TRendForm *view = Open();
    ASSERT_NE(view, nullptr);
    SetMinutes(view, Wave(100));
    const int32_t modeBefore = view->Mode();
    platform::PopupMenuScript::Clear();
    driver_.AnswerPopupMenu("变换画面/闪电图");
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<std::string> captions = SwitchCaptions(shown.back());
    const bool tickShown = std::find(captions.begin(), captions.end(), "闪电图") != captions.end();
    EXPECT_EQ(tickShown, !c.index);
    // The trade details and the distribution, which an index has not, likewise.
    for (const char *item : {"成交报表", "价量分布"}) {
      EXPECT_EQ(std::find(captions.begin(), captions.end(), item) != captions.end(), !c.index) << item;
    }
    // One or two panes: the combinations the trend chart has.
    std::vector<std::string> panes;
    for (const platform::ShownMenuItem &item : shown.back().items) {
      if (platform::PlainMenuText(item.text).rfind("视图组合", 0) != 0) continue;
      for (const platform::ShownMenuItem &child : item.children) panes.push_back(platform::PlainMenuText(child.text));
    }
    EXPECT_EQ(panes, (std::vector<std::string>{"一图组合(1)", "二图组合(2)"}));
    if (c.index) {
      EXPECT_EQ(shown.back().chosen, 0u);
      EXPECT_EQ(view->Mode(), modeBefore);
    } else {
      EXPECT_NE(shown.back().chosen, 0u);
      EXPECT_TRUE(view->TickMode());
      // From the tick chart the same menu offers the minute trend and takes the view back.
      driver_.AnswerPopupMenu("变换画面/分时图");
      driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
      EXPECT_FALSE(view->TickMode());
    }
    ClosePage();
    category.flag = 0;
  }
}

// Paging from a futures contract's tick chart to an index: the index has no tick chart, so
// the view shows its minute trend and its menu offers no "闪电图"; paging back keeps the
// minute trend.
TEST_F(TrendKeysTest, PagingFromATickChartToAnIndexShowsItsMinuteTrend) {
  const STKPTR start = Instrument(kFutures, 1);
  MKCATEGORY &flagged = M(kFutures)->info.categories[M(kFutures)->GetCategory(2)];
  ASSERT_NE(M(kFutures)->GetCategory(1), M(kFutures)->GetCategory(2));
  TRendForm *view = Open(start);
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  driver_.AnswerPopupMenu("变换画面/闪电图");
  driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
  ASSERT_TRUE(view->TickMode());
  flagged.flag = 1;
  Press(view, VK_NEXT);
  ASSERT_TRUE(view->Instrument().SameAs(Instrument(kFutures, 2)));
  EXPECT_FALSE(view->TickMode());
  EXPECT_EQ(view->Mode(), 0);
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenuNothing();
  driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
  const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  const std::vector<std::string> captions = SwitchCaptions(shown.back());
  EXPECT_EQ(std::find(captions.begin(), captions.end(), "闪电图"), captions.end());
  Press(view, VK_PRIOR);
  EXPECT_TRUE(view->Instrument().SameAs(start));
  EXPECT_FALSE(view->TickMode());
  flagged.flag = 0;
}

// The tick chart's arrows by their modifiers: Ctrl a window, Shift half a window, alone one
// trade, scrolling at the window's edges and following the newest trade again at the end.
TEST_F(TrendKeysTest, TickChartArrowsByModifierAndAtTheWindowsEdges) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  ASSERT_NO_FATAL_FAILURE(TickChartOfManyTrades(view));
  _Tick &tick = view->Tick;
  const int start = tick.ShownStart(), fit = tick.TicksThatFit();
  ASSERT_GT(start, 2 * fit);
  Press(view, VK_LEFT, ssCtrl);
  EXPECT_EQ(tick.FirstShown(), start - fit);
  Press(view, VK_LEFT, ssShift);
  EXPECT_EQ(tick.FirstShown(), start - fit - fit / 2);
  Press(view, VK_RIGHT, ssShift);
  EXPECT_EQ(tick.FirstShown(), start - fit);
  // Alone at the first shown trade: one trade back, the cross-hair on it.
  Press(view, VK_HOME);
  EXPECT_EQ(tick.CursorTick(), tick.ShownStart());
  Press(view, VK_LEFT);
  EXPECT_EQ(tick.FirstShown(), start - fit - 1);
  EXPECT_EQ(tick.CursorTick(), tick.ShownStart());
  EXPECT_EQ(view->CrossHairOn, 1);
  // At the last shown trade of a window before the end: one trade on.
  Press(view, VK_END);
  Press(view, VK_RIGHT);
  EXPECT_EQ(tick.FirstShown(), start - fit);
  EXPECT_EQ(tick.CursorTick(), tick.ShownEnd() - 1);
  // A window that ends at the last trade: Right on its last trade follows the newest again.
  Press(view, VK_RIGHT, ssCtrl);
  ASSERT_FALSE(tick.IsFollowing());
  ASSERT_EQ(tick.ShownEnd(), 3000);
  Press(view, VK_END);
  Press(view, VK_RIGHT);
  EXPECT_TRUE(tick.IsFollowing());
  EXPECT_EQ(tick.ShownEnd(), 3000);
}

// The info panel's tick list locked for scrolling by a double click keeps Page Down and
// Home for itself, and Up/Down while the panel shows; unlocked, the chart has them again.
TEST_F(TrendKeysTest, LockedTickListKeepsTheKeysFromTheChart) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  driver_.AnswerPopupMenu("信息窗口");
  driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
  ASSERT_TRUE(view->Panel1->Visible());
  ASSERT_GT(view->StringGrid1->Height(), 0);
  const STKPTR first = view->Instrument();
  driver_.DoubleClick(view->StringGrid1, POINT{10, 10});
  ASSERT_EQ(view->TickListScrolling, 1);
  Press(view, VK_NEXT);
  EXPECT_TRUE(view->Instrument().SameAs(first));
  Send(view, VK_HOME);
  EXPECT_EQ(view->CrossHairOn, 0);
  Press(view, VK_DOWN);
  EXPECT_EQ(view->MultiTrend.DayCount(), 1);
  // The panel hidden: Up/Down reach the chart again; the lock still keeps Page Down.
  driver_.AnswerPopupMenu("信息窗口");
  driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
  ASSERT_FALSE(view->Panel1->Visible());
  Press(view, VK_DOWN);
  EXPECT_EQ(view->MultiTrend.DayCount(), 2);
  Press(view, VK_NEXT);
  EXPECT_TRUE(view->Instrument().SameAs(first));
  // Shown and unlocked by a second double click: the chart has every key.
  driver_.AnswerPopupMenu("信息窗口");
  driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
  driver_.DoubleClick(view->StringGrid1, POINT{10, 10});
  ASSERT_EQ(view->TickListScrolling, 0);
  Press(view, VK_UP);
  EXPECT_EQ(view->MultiTrend.DayCount(), 1);
  Send(view, VK_HOME);  // handled at once: the pointer it places is not moved away meanwhile
  EXPECT_EQ(view->CrossHairOn, 1);
  Press(view, VK_NEXT);
  EXPECT_FALSE(view->Instrument().SameAs(first));
}

// The ◄ and ► of the view's own strip at its top right: the page hands them to the view as
// Shift+Left and Shift+Right. The minute trend moves its cross-hair a minute back or on,
// the tick chart scrolls half a window.
TEST_F(TrendKeysTest, StripArrowsMoveTheMinuteCursorAndScrollTheTickChartHalfAWindow) {
  // A real click on the strip's button of `command` (5 ◄, 6 ►).
  auto clickArrow = [this](TRendForm *view, int command) {
    ASSERT_NE(view->ViewCmdBox, nullptr);
    const HWND strip = view->ViewCmdBox->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(strip));
    int index = -1;
    for (int i = 0; i < view->ViewCmdBox->Count(); ++i) {
      if (view->ViewCmdBox->Command(i) == command) index = i;
    }
    ASSERT_GE(index, 0);
    RECT r{};
    GetWindowRect(strip, &r);
    const POINT at{r.left + index * TMVCmdBox::kButtonStep + TMVCmdBox::kButtonWidth / 2, r.top + TMVCmdBox::kHeight / 2};
    ASSERT_EQ(WindowFromPoint(at), strip);
    driver_.MouseAt(WM_MOUSEMOVE, at);
    driver_.MouseAt(WM_LBUTTONDOWN, at);
    // The button comes up where the pointer is now: a key that placed it moved it.
    POINT now{};
    GetCursorPos(&now);
    driver_.MouseAt(WM_LBUTTONUP, now);
    driver_.Pump();
  };

  ColorTable[15] = 0xE0E0E0;  // the cross-hair
  ColorTable[30] = 0xFFFF00;  // read-out values
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(200));
  const _TickData *day = view->MultiTrend.Day(0);
  ASSERT_NE(day, nullptr);
  const TrendPoint *points = day->PricePoints();
  // The first minute after (or before) k whose x differs from k's.
  auto neighbour = [&](int k, int step) {
    int j = k + step;
    while (j > 0 && j < day->PointCount() - 1 && points[j].x == points[k].x) j += step;
    return j;
  };
  const int k = 120;
  const int y = (day->PricePane().top + day->PricePane().bottom) / 2;
  driver_.MouseMove(view, POINT{points[k].x, y});
  ASSERT_EQ(view->CrossHairOn, 0);
  clickArrow(view, 6);
  EXPECT_EQ(view->CrossHairOn, 1) << "the cross-hair comes on at the next minute";
  const int next = neighbour(k, 1);
  EXPECT_EQ(view->LastMouseX, points[next].x);
  EXPECT_EQ(view->MultiTrend.CursorX(), points[next].x);
  EXPECT_TRUE(view->WatchPage->Visible());
  clickArrow(view, 5);
  clickArrow(view, 5);
  EXPECT_EQ(view->LastMouseX, points[neighbour(k, -1)].x) << "two minutes back";
  EXPECT_TRUE(view->MultiTrend.DayCount() == 1 && !view->TickMode()) << "nothing else changed";
  SavePng(view, "trend_strip_arrows_minutes.png");

  // The tick chart: half a window back and on.
  ASSERT_NO_FATAL_FAILURE(TickChartOfManyTrades(view));
  _Tick &tick = view->Tick;
  const int start = tick.ShownStart(), fit = tick.TicksThatFit();
  ASSERT_GT(start, fit);
  clickArrow(view, 5);
  EXPECT_EQ(tick.FirstShown(), start - fit / 2);
  EXPECT_FALSE(tick.IsFollowing());
  clickArrow(view, 5);
  EXPECT_EQ(tick.FirstShown(), start - 2 * (fit / 2));
  clickArrow(view, 6);
  EXPECT_EQ(tick.FirstShown(), start - fit / 2);
  SavePng(view, "trend_strip_arrows_ticks.png");
}

// The windows the trend chart opens from its menu come to the front over it, and once one
// is closed the keys are the chart's again (Down shows one day more).
TEST_F(TrendKeysTest, AfterEachDialogOfTheMenuTheKeysAreTheChartsAgain) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const POINT inside{view->ChartRect.left + 80, view->ChartRect.top + 80};
  struct Case {
    const char *item;
    const char *window;
    WORD close;
  } cases[] = {
      {"变更商品", "选择商品", VK_ESCAPE},
      {"历史回忆/选择日期", "选择日期", VK_ESCAPE},
      {"属性", "参数设置", VK_ESCAPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ExpectDialogFromMenu(view, inside, c.item, c.window, c.close);
    ASSERT_EQ(view->MultiTrend.DayCount(), 1);
    driver_.PressKey(VK_DOWN);
    EXPECT_EQ(view->MultiTrend.DayCount(), 2) << "the key went to "
                                              << (driver_.FocusedControl() ? driver_.FocusedControl()->Name() : "nothing");
    driver_.PressKey(VK_UP);
  }
}

// Three days, then the newest day alone again, chosen in 选择日期 or asked for by the
// page's 2541: the older days go, and the chart, its title and the cross-hair's read-out
// show the one day at once (not only after the next data notice).
TEST_F(TrendKeysTest, TheNewestDayChosenAfterThreeDaysIsDrawnAlone) {
  struct Case {
    const char *name;
    bool dialog;  // 选择日期 → 确定, else the page's 2541 with today's date
  } cases[] = {{"选择日期", true}, {"the page's 2541", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const STKPTR stk = Instrument(kDayMarket);
    TRendForm *view = Open(stk);
    ASSERT_NE(view, nullptr);
    SetMinutes(view, Wave(100));
    const PACKTIME today = Today(view);
    // The trend file holds the two days before today.
    const PACKTIME middle = StepToWeekday(today, -1);
    const PACKTIME older = StepToWeekday(middle, -1);
    const std::string path = FilePath(kDayMarket, MarketFile::Trend, Code(kDayMarket, 1));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(sim::WriteTrendFile(path, 226, {{older, sim::MakeTrendDay(226, 4000, older)},
                                                {middle, sim::MakeTrendDay(226, 4100, middle)}}));
    RECT plot{};
    view->MultiTrend.GetPlotRect(&plot);
    // In the oldest of three days, and in the first hour of a single day.
    const POINT at{plot.left + (plot.right - plot.left) / 8, (plot.top + plot.bottom) / 2};
    driver_.AnswerPopupMenu("历史回忆/最近3日");
    driver_.RightClick(view, at);
    ASSERT_EQ(view->MultiTrend.DayCount(), 3);
    ASSERT_TRUE(BufferHasTextContaining(view, "最近3日"));
    const PACKTIME oldest = PackTimeDate(view->MultiTrend.Day(0)->Date());
    ASSERT_EQ(oldest, older);
    driver_.DoubleClick(view, at);
    driver_.MouseMove(view, POINT{at.x + 1, at.y});
    ASSERT_EQ(view->CrossHairOn, 1);
    char date[16];
    std::snprintf(date, sizeof date, "%u%02u%02u", PackTimeYear(oldest), PackTimeMonth(oldest), PackTimeDay(oldest));
    ASSERT_EQ(view->ReadOutLabel("Label6")->Caption(), date);

    if (c.dialog) {
      // The calendar on the newest day (the fixture market's date is not the clock's).
      driver_.AnswerNextModal([&] {
        auto *d = dynamic_cast<TDatePickerDlg *>(driver_.ActiveForm());
        ASSERT_NE(d, nullptr);
        d->MonthCalendar1->SetDate(EncodeDate(static_cast<int>(PackTimeYear(today)), static_cast<int>(PackTimeMonth(today)),
                                              static_cast<int>(PackTimeDay(today))));
        driver_.Click(d->Button1);
      });
      driver_.AnswerPopupMenu("历史回忆/选择日期");
      driver_.RightClick(view, at);
    } else {
      SendMessage(page_->Handle(), WM_PAGE_SETVIEWTYPE + 2, today,
                  reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(view)));
      driver_.Pump();
    }
    ASSERT_EQ(view->MultiTrend.DayCount(), 1);
    EXPECT_FALSE(view->MultiTrend.Day(0)->IsHistory());
    EXPECT_FALSE(BufferHasTextContaining(view, "最近3日"));
    EXPECT_TRUE(BufferHasTextContaining(view, std::string("(") + Code(kDayMarket, 1) + ")"));
    // The one day's minutes fill the plot from its left edge: the 100 minutes of the
    // series are drawn there, not a third of the way in.
    ASSERT_EQ(view->MultiTrend.Day(0)->PointCount(), 100);
    EXPECT_LT(view->MultiTrend.Day(0)->PricePoints()[0].x, plot.left + 5);
    // The cross-hair reads the minute of today under the pointer: still on after the page's
    // message; after the menu and the dialog (the pointer left the chart) switched on again.
    if (c.dialog) {
      EXPECT_EQ(view->CrossHairOn, 0);
      driver_.DoubleClick(view, at);
      driver_.MouseMove(view, POINT{at.x + 1, at.y});
    }
    EXPECT_EQ(view->CrossHairOn, 1);
    EXPECT_TRUE(view->WatchPage->Visible());
    std::snprintf(date, sizeof date, "%u%02u%02u", PackTimeYear(today), PackTimeMonth(today), PackTimeDay(today));
    EXPECT_EQ(view->ReadOutLabel("Label6")->Caption(), date);
    if (c.dialog) SavePng(view, "trend_view_newest_day_after_three.png");
    ClosePage();
  }
}

// A tick chart paged back and forward again to the newest trade shows it; made narrower
// or wider, it keeps following: the newest trade stays in view, and so does the next one.
TEST_F(TrendKeysTest, ATickChartAtTheNewestTradeKeepsFollowingWhenThePageIsResized) {
  struct Case {
    const char *name;
    int numerator, denominator;  // the page's new width
  } cases[] = {{"narrower", 1, 2}, {"wider", 3, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = Open();
    ASSERT_NE(view, nullptr);
    if (c.numerator > c.denominator) {
      page_->SetBounds(page_->Left(), page_->Top(), page_->Width() / 2, page_->Height());
      driver_.Pump();
    }
    TickChartOfManyTrades(view);
    Press(view, VK_LEFT, ssCtrl);
    Press(view, VK_LEFT, ssCtrl);
    Press(view, VK_RIGHT, ssCtrl);
    Press(view, VK_RIGHT, ssCtrl);
    ASSERT_FALSE(view->Tick.IsFollowing()) << "scrolled by the keys";
    ASSERT_EQ(view->Tick.ShownEnd(), 3000) << "back at the newest trade";
    page_->SetBounds(page_->Left(), page_->Top(), page_->Width() * c.numerator / c.denominator, page_->Height());
    driver_.Pump();
    EXPECT_EQ(view->Tick.ShownEnd(), 3000);
    EXPECT_TRUE(view->Tick.IsFollowing());
    // The next trades come into view.
    SetTicks(view, ManyTrades(3010));
    EXPECT_EQ(view->Tick.ShownEnd(), 3010);
    const RECT plot = [&] {
      RECT r{};
      view->Tick.GetPlotRect(&r);
      return r;
    }();
    EXPECT_LE(view->Tick.PricePoints()[view->Tick.ShownCount() - 1].x, plot.right);
    if (c.numerator < c.denominator) SavePng(view, "trend_view_tick_following_narrow.png");
    ClosePage();
  }
}

// A recalled day, then the tick chart and back to the minute trend from the menu: the
// minute trend is the current day again, under today's date (its read-out, and Up stepping
// back from today).
TEST_F(TrendKeysTest, BackFromTheTickChartTheMinuteTrendIsTodayUnderItsDate) {
  // A day-session market: a minute's read-out date is the day's own.
  TRendForm *view = Open(Instrument(kDayMarket));
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const PACKTIME today = Today(view);
  const PACKTIME recalled = StepToWeekday(StepToWeekday(today, -1), -1);
  SendMessage(page_->Handle(), WM_PAGE_SETVIEWTYPE + 2, recalled,
              reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(view)));
  driver_.Pump();
  ASSERT_TRUE(view->MultiTrend.Newest()->IsHistory());
  const POINT at{view->ChartRect.left + 60, view->ChartRect.top + 60};
  driver_.AnswerPopupMenu("变换画面/闪电图");
  driver_.RightClick(view, at);
  ASSERT_TRUE(view->TickMode());
  driver_.AnswerPopupMenu("变换画面/分时图");
  driver_.RightClick(view, at);
  ASSERT_FALSE(view->TickMode());
  ASSERT_EQ(view->MultiTrend.DayCount(), 1);
  EXPECT_FALSE(view->MultiTrend.Newest()->IsHistory());
  EXPECT_EQ(PackTimeDate(view->MultiTrend.Newest()->Date()), today);
  // The read-out of a minute names today.
  RECT plot{};
  view->MultiTrend.GetPlotRect(&plot);
  const POINT minute{view->MultiTrend.Newest()->PricePoints()[20].x, (plot.top + plot.bottom) / 2};
  driver_.DoubleClick(view, minute);
  driver_.MouseMove(view, POINT{minute.x, minute.y + 1});
  ASSERT_EQ(view->CrossHairOn, 1);
  char date[16];
  std::snprintf(date, sizeof date, "%u%02u%02u", PackTimeYear(today), PackTimeMonth(today), PackTimeDay(today));
  EXPECT_EQ(view->ReadOutLabel("Label6")->Caption(), date);
}
