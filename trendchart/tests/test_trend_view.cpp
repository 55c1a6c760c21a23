// The trend view on a page: made by the page's factory, its series and their notices, the
// modes it opens in, the loading captions, the refresh of the cached files, the detail
// list as trades arrive, the frame's notices.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "trendchart/tests/TrendViewSupport.h"

TEST_F(TrendViewTest, MadeByTheFactoryWithItsSeriesAndDrawnMinuteTrend) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Kind(), VIEW_TREND);
  EXPECT_TRUE(view->ShownOnce());
  ASSERT_NE(view->AsChart(), nullptr);
  for (const char *name : {"Panel2", "Panel5", "DrawGrid1", "Panel3", "Panel4", "DrawGrid2", "WatchPage", "H1", "D1"}) {
    EXPECT_NE(view->FindComponent(name), nullptr) << name;
  }
  // Minute trend and latest deals, no ticks in the minute mode; the detail grid of a
  // futures market has 7 columns.
  EXPECT_GE(view->TradeAgent, 0);
  EXPECT_GE(view->NntAgent, 0);
  EXPECT_EQ(view->TickAgent, -1);
  EXPECT_EQ(view->DrawGrid1->ColCount(), 7);
  EXPECT_TRUE(view->N8->Checked);
  EXPECT_EQ(view->PaneCount(), 2u);
  ASSERT_NE(view->BackBuffer.bitmap, nullptr);
  EXPECT_EQ(view->ChartRect.right, view->ClientWidth());

  SetMinutes(view, Wave(120));
  ASSERT_EQ(view->MultiTrend.DayCount(), 1);
  EXPECT_EQ(view->MultiTrend.Newest()->RecordCount(), 120);
  EXPECT_TRUE(BufferHasText(view, "沪铜(" + Code(kFutures, 1) + ")"));
  EXPECT_TRUE(BufferHasText(view, "分时走势"));
  // The chart reaches the window.
  const TrendPoint &p = view->MultiTrend.Newest()->PricePoints()[60];
  EXPECT_EQ(driver_.PixelAt(view, POINT{p.x, p.y}), SchemeColour(44));
}

TEST_F(TrendViewTest, ModesTheViewOpensIn) {
  struct Case {
    const char *what;
    int32_t stored;
    bool flagged;
    int32_t made;   // before the first show
    int32_t shown;  // after it
    bool ticks;
  } cases[] = {
      {"stored tick chart: minutes first, then the page switches", TREND_MODE_TICKS, false, TREND_MODE_TICKS_ASKED,
       TREND_MODE_TICKS, true},
      {"flagged category stays in minutes", TREND_MODE_TICKS, true, 0, 0, false},
      {"flagged category leaves the detail list", TREND_MODE_DETAILS, true, 0, 0, false},
      {"detail list", TREND_MODE_DETAILS, false, TREND_MODE_DETAILS, TREND_MODE_DETAILS, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MKCATEGORY &category = M(kFutures)->info.categories[M(kFutures)->GetCategory(1)];
    category.flag = c.flagged ? 1 : 0;
    TRendForm *view = Open(Instrument(kFutures), c.stored);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(modeBeforeFirstShow, c.made);
    EXPECT_EQ(view->Mode(), c.shown);
    EXPECT_EQ(view->TickAgent >= 0, c.ticks);
    EXPECT_EQ(view->Panel2->Visible(), c.shown == TREND_MODE_DETAILS);
    // The page's switch between the charts does nothing for a flagged category.
    view->ToggleTickMode();
    EXPECT_EQ(view->TickMode(), !c.flagged && c.shown != TREND_MODE_TICKS);
    ClosePage();
    category.flag = 0;
  }
}

TEST_F(TrendViewTest, LoadingPercentInTheDetailCaption) {
  TRendForm *view = Open();
  view->ViewCommand(28);
  ASSERT_TRUE(view->Panel2->Visible());
  const std::string full = " 成交明细－沪铜(" + Code(kFutures, 1) + ")";
  EXPECT_EQ(view->Panel5->Caption(), full);
  const struct {
    WPARAM code;
    const char *caption;
  } steps[] = {{20, " 正在读取数据: 20%"}, {40, " 正在读取数据: 40%"}, {100, nullptr}};
  for (const auto &s : steps) {
    SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, s.code, view->TickAgent);
    EXPECT_EQ(view->Panel5->Caption(), s.caption != nullptr ? std::string(s.caption) : full) << s.code;
  }
  EXPECT_EQ(view->LoadPercent, 100u);
  // The distribution panel takes its own caption.
  view->ViewCommand(30);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_TRUE(view->Panel3->Visible());
  EXPECT_EQ(view->Panel4->Caption(), " 价量分布－沪铜(" + Code(kFutures, 1) + ")");
  driver_.Pump();
  SavePng(view, "trend_view_distribution_panel.png");
}

TEST_F(TrendViewTest, RefreshDeletesTheCachesOncePerInstrumentWithinTwoSeconds) {
  TRendForm *view = Open();
  const std::string a = Code(kFutures, 1), b = Code(kFutures, 2);
  auto place = [&](const std::string &code) {
    for (MarketFile f : {MarketFile::Ticks, MarketFile::Trend, MarketFile::Trd, MarketFile::Nnt}) {
      const std::string path = FilePath(kFutures, f, code);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      ASSERT_TRUE(sim::WriteTextFile(path, "cache"));
    }
  };
  auto present = [&](const std::string &code) {
    int n = 0;
    for (MarketFile f : {MarketFile::Ticks, MarketFile::Trend, MarketFile::Trd, MarketFile::Nnt}) {
      n += GetFileAttributes(FilePath(kFutures, f, code).c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
    }
    return n;
  };
  place(a);
  view->RefreshData();
  EXPECT_EQ(present(a), 0);
  place(a);
  platform::AdvanceTestClock(1500);
  view->RefreshData();
  EXPECT_EQ(present(a), 4) << "a second refresh within 2 s";
  platform::AdvanceTestClock(600);
  view->RefreshData();
  EXPECT_EQ(present(a), 0) << "after 2 s";

  // Another instrument in between lets the next refresh through.
  place(a);
  place(b);
  view->Notify(kNotifyLinked, Instrument(kFutures, 2), 0, 0);
  view->RefreshData();
  EXPECT_EQ(present(b), 0);
  view->Notify(kNotifyLinked, Instrument(kFutures, 1), 0, 0);
  view->RefreshData();
  EXPECT_EQ(present(a), 0);

  // Without the request link nothing is deleted.
  platform::AdvanceTestClock(3000);
  connected->state = 0;
  place(a);
  view->RefreshData();
  EXPECT_EQ(present(a), 4);
}

TEST_F(TrendViewTest, DetailListFollowsTheNewestTradeUnlessScrolledBack) {
  TRendForm *view = Open();
  view->ViewCommand(28);
  ASSERT_GE(view->TickAgent, 0);
  SetTicks(view, Trades(5));
  EXPECT_EQ(view->DrawGrid1->RowCount(), 6);
  EXPECT_EQ(view->DrawGrid1->Row(), 5);
  SetTicks(view, Trades(9));
  EXPECT_EQ(view->DrawGrid1->RowCount(), 10);
  EXPECT_EQ(view->DrawGrid1->Row(), 9) << "the last row stays selected";
  view->DrawGrid1->SetRow(3);
  SetTicks(view, Trades(14));
  EXPECT_EQ(view->DrawGrid1->RowCount(), 15);
  EXPECT_EQ(view->DrawGrid1->Row(), 3) << "a row scrolled back to stays";
}

TEST_F(TrendViewTest, InstrumentChangeTellsFrameAndOrderEntry) {
  TRendForm *view = Open();
  view->MakeActive();
  driver_.Pump();
  FrameTrace().clear();
  view->Notify(kNotifyLinked, Instrument(kFutures, 3), 7, 0);
  EXPECT_TRUE(view->Instrument().SameAs(Instrument(kFutures, 3)));
  EXPECT_EQ(view->BlockNumber(), 7u);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), "SetOrderContract 0:3"), FrameTrace().end());
  // The same instrument again changes nothing.
  const int agent = view->TradeAgent;
  view->Notify(kNotifyLinked, Instrument(kFutures, 3), 7, 0);
  EXPECT_EQ(view->TradeAgent, agent);

  // Resubscription: posted unless an instrument key is held.
  auto resubscriptions = [&] {
    MSG msg;
    int n = 0;
    while (PeekMessage(&msg, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) ++n;
    return n;
  };
  resubscriptions();
  SetTrendInstrumentKeyHeld(true);
  view->Notify(kNotifyLinked, Instrument(kFutures, 4), 0, 0);
  EXPECT_EQ(resubscriptions(), 0);
  SetTrendInstrumentKeyHeld(false);
  view->Notify(kNotifyLinked, Instrument(kFutures, 5), 0, 0);
  EXPECT_EQ(resubscriptions(), 1);

  // The subscription list: the instrument once, nothing without the market right or
  // when the list is full.
  EArray<STKMS> list(16);
  view->CollectSubscriptions(&list);
  view->CollectSubscriptions(&list);
  ASSERT_EQ(list.GetSize(), 1);
  const WORD index = list.GetItems()[0].index;
  EXPECT_EQ(index, 5);
}

TEST_F(TrendViewTest, TrendFileArrivalReadsTheDayAndTheOlderUnreadOnes) {
  TRendForm *view = Open(Instrument(kDayMarket));
  SetMinutes(view, Wave(60));
  const PACKTIME d1 = PackTime(2024, 2, 27), d2 = PackTime(2024, 2, 28), d3 = PackTime(2024, 2, 29);
  // Three recalled days in front of today, none of them in the file yet.
  for (PACKTIME d : {d3, d2, d1}) {
    ASSERT_TRUE(view->MultiTrend.AddHistoryDay(nullptr, 0, view->Instrument()));
    view->MultiTrend.Day(0)->SetDate(d);
  }
  const std::string path = FilePath(kDayMarket, MarketFile::Trend, Code(kDayMarket, 1));
  std::vector<sim::TrendDay> days;
  for (PACKTIME d : {d1, d2, d3}) days.push_back({d, sim::MakeTrendDay(226, 4000, d)});
  ASSERT_TRUE(sim::WriteTrendFile(path, 226, days));

  view->Notify(kNotifyTrendDay, view->Instrument(), d3, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(view->MultiTrend.Day(i)->ReadState(), DayReadState::Read) << i;
    EXPECT_GT(view->MultiTrend.Day(i)->RecordCount(), 0) << i;
  }
  EXPECT_TRUE(BufferHasText(view, "最近4日") || BufferHasTextContaining(view, "最近4日"));
  // Another instrument's file does nothing.
  view->MultiTrend.Day(0)->SetRecordCount(0);
  view->Notify(kNotifyTrendDay, Instrument(kDayMarket, 2), d1, 0);
  EXPECT_EQ(view->MultiTrend.Day(0)->RecordCount(), 0);
}

TEST_F(TrendViewTest, TimerZoomAndSnapshotNotices) {
  TRendForm *view = Open();
  driver_.Pump();
  // The keys a notice posts to the view itself (taken off the queue before they run).
  auto posted = [&] {
    std::vector<std::pair<UINT, WPARAM>> keys;
    MSG msg;
    while (PeekMessage(&msg, view->Handle(), WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) keys.push_back({msg.message, msg.wParam});
    return keys;
  };
  const struct {
    const char *what;
    int code;
    DWORD param;
    std::vector<std::pair<UINT, WPARAM>> keys;
  } cases[] = {
      {"page timer: next instrument", kNotifyTimer, kTimerNextPage, {{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}},
      {"other timers", kNotifyTimer, kTimerRefresh, {}},
      {"zoom in", kNotifyZoom, 1, {{WM_KEYDOWN, VK_UP}}},
      {"zoom out", kNotifyZoom, static_cast<DWORD>(-1), {{WM_KEYDOWN, VK_DOWN}}},
      {"zoom by 2", kNotifyZoom, 2, {}},
  };
  for (const auto &c : cases) {
    view->Notify(c.code, NoInstrument(), c.param, 0);
    EXPECT_EQ(posted(), c.keys) << c.what;
  }

  // The day record: once per instrument, and only when it is marked received.
  view->ViewCommand(30);
  SetTicks(view, Trades(20));
  ASSERT_GT(view->Distribution->LevelCount(), 0);
  STKDAY &day = M(kFutures)->days[1];
  day.received = 0;
  // The series grows without a notice of its own.
  const std::vector<TickRecord> more = Trades(40, 5000);
  CDataAgent *a = CDataAgent::At(view->TickAgent);
  std::memcpy(a->series, more.data(), more.size() * sizeof(TickRecord));
  a->count = 40;
  view->Notify(kNotifySnapshot, view->Instrument(), 0, 0);
  EXPECT_EQ(view->Distribution->TickCount(), 20) << "no day record yet";
  day.received = 1;
  view->Notify(kNotifySnapshot, view->Instrument(), 0, 0);
  EXPECT_EQ(view->DayRecordSeen, 1);
  CDataAgent::At(view->TickAgent)->count = 10;
  view->Notify(kNotifySnapshot, view->Instrument(), 0, 0);
  EXPECT_EQ(view->Distribution->TickCount(), 40) << "the second day record rebuilds nothing";
}

TEST_F(TrendViewTest, BrowsingListAcrossInstrumentChanges) {
  TRendForm *view = Open();
  const STKPTR entries[3] = {Instrument(kFutures, 2), Instrument(kFutures, 3), Instrument(kFutures, 4)};
  // A list handed over with the notice is taken.
  VIEW_ATTR_12 given;
  given.list = NewStkList(entries, 3);
  HoldStkList(given.list);
  given.listPos = 1;
  const DWORD list = given.list;
  view->Notify(kNotifyLinked, entries[1], 0, reinterpret_cast<LPARAM>(&given));
  EXPECT_EQ(view->BrowseList, list);
  EXPECT_EQ(view->BrowsePos, 1);
  EXPECT_EQ(given.list, 0u);
  // A change that came from stepping through it keeps it.
  view->FromBrowseList = 1;
  view->Notify(kNotifyLinked, entries[2], 0, 0);
  EXPECT_EQ(view->BrowseList, list);
  EXPECT_EQ(view->FromBrowseList, 0);
  // Any other change lets it go.
  view->Notify(kNotifyLinked, entries[0], 0, 0);
  EXPECT_EQ(view->BrowseList, 0u);
  EXPECT_EQ(StkListOf(list), nullptr);

  // The subscription list is left alone when full.
  EArray<STKMS> full(300);
  for (int i = 0; i < 256; ++i) full.Add(STKMS{1, static_cast<WORD>(i)});
  view->CollectSubscriptions(&full);
  EXPECT_EQ(full.GetSize(), 256);
}
