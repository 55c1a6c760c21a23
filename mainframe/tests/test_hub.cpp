// The frame's message hub: server replies to the views and the price series, the quote
// push's fan-out, the server clock, the name-table reply, block removal, news flashes,
// linked views, opening a view, activation, and what the outside channel may bring.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TTradeTime.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/FrameTestSupport.h"

namespace {

// Drives the frame by sending it window messages and then reads what they caused from three
// places: the notices and counters kept by each FakeView, the one FrameTrace list shared by the
// fakes, and the messages recorded per window. SendMessage returns after the message was handled,
// so a test may check at once; only what the frame posts needs driver.Pump() first. The records
// grow until they are cleared, so a test that counts exactly clears them before the step it
// measures.
class HubTest : public ShownFrameTest {
 protected:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessage(frame->Handle(), message, wParam, lParam); }
  // The meaning of low depends on the type: for base data it is the section, for bars the progress
  // shifted left by 8 with the file kind below it, for the other history replies the progress
  // itself.
  LRESULT Reply(int type, int low, LPARAM lParam) { return Send(WM_FRAME_SERVERREPLY, ServerReplyParam(type, low), lParam); }
  // Picks one code out of the view's notices, in the order of arrival. The result holds copies, so
  // a later clear of the notices does not change it.
  static std::vector<NotifyCall> Codes(const FakeView *v, int code) {
    std::vector<NotifyCall> out;
    for (const auto &n : v->notices)
      if (n.code == code) out.push_back(n);
    return out;
  }
  // 2559 notices a series window received, as (wParam, lParam).
  static std::vector<std::pair<WPARAM, LPARAM>> SeriesNotices(HWND w) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto &m : WindowRecords()[w])
      if (m.message == WM_DATAAGENT_NOTIFY) out.emplace_back(m.wParam, m.lParam);
    return out;
  }
  // Sends one quote change the way a push arrives. The entry lives on this stack frame, which is
  // enough only because the message is sent; posting it would leave the frame with a pointer to a
  // dead local.
  void Push(const STKPTR &stk, DWORD mask) {
    _nrapp_pkg_ entry{};
    entry.stk = stk;
    entry.mask = mask;
    Send(WM_FRAME_VIEWNOTIFY, kViewNotifyQuote, reinterpret_cast<LPARAM>(&entry));
  }

};

TEST_F(HubTest, ServerRepliesReachTheirViewsAndSeries) {
  // Two instruments of different markets: most replies below name a, and the chart on b shows
  // which of them go by instrument and which go to every chart of a kind.
  const STKPTR a(0, 0, 3), b(1, 0, 2);
  FakeView *board = host->Add(VIEW_REPORT);
  board->block = 7;
  FakeView *trend = host->Add(VIEW_TREND, a);
  FakeView *tech = host->Add(VIEW_TECH, a);
  FakeView *news = host->Add(VIEW_NEWS);
  // The number in the file name is the id a news text reply must carry: 43 leaves the view alone,
  // 42 shows the text.
  news->shownNewsFile = "00000042.txt";
  FakeView *notes = host->Add(VIEW_NOTES);
  notes->listNumber = 2;
  FakeView *f10 = host->Add(VIEW_F10, a);
  FakeView *techB = host->Add(VIEW_TECH, b);
  // Empties the notices and the trace but not the views' counters. Counts such as newsRefreshes
  // therefore run on from the creation of the view, while Codes() sees only what came since the
  // last clear.
  auto clear = [&] {
    for (auto &v : host->views) v->notices.clear();
    FrameTrace().clear();
  };
  const LPARAM la = static_cast<LPARAM>(a.Packed());

  clear();
  // A snapshot concerns everything on screen, so each chart is told with its own instrument, not
  // with one from the message, whose lParam is 0 here.
  Reply(kReplySnapshot, 0, 0);
  EXPECT_EQ(board->gridRepaints, 1);
  for (FakeView *chart : {trend, tech, techB}) {
    ASSERT_EQ(Codes(chart, kNotifySnapshot).size(), 1u);
    EXPECT_EQ(Codes(chart, kNotifySnapshot)[0].stk, chart->stk);
  }
  EXPECT_TRUE(Codes(f10, kNotifySnapshot).empty());

  Reply(kReplyNews, 0, 0);
  EXPECT_EQ(news->newsRefreshes, 1);
  Reply(kReplyNews, 2, 43);
  EXPECT_EQ(news->newsTextShows, 0);
  Reply(kReplyNews, 2, 42);
  EXPECT_EQ(news->newsTextShows, 1);

  // A notes view loads only when low is 0 and lParam is its own list number. The first reply has
  // the wrong number, the second the wrong low part, and only the third fits both.
  Reply(kReplyNotesList, 0, 3);
  Reply(kReplyNotesList, 1, 2);
  EXPECT_EQ(notes->noteListLoads, 0);
  Reply(kReplyNotesList, 0, 2);
  EXPECT_EQ(notes->noteListLoads, 1);

  clear();
  // Weights go to every technical chart, also to one showing another instrument: techB stands on b
  // and still gets a notice that names a. The trend chart is passed over.
  Reply(kReplyWeights, 0, la);
  EXPECT_EQ(Codes(tech, kNotifyWeights).size(), 1u);
  EXPECT_EQ(Codes(techB, kNotifyWeights).size(), 1u);
  EXPECT_EQ(Codes(techB, kNotifyWeights)[0].stk, a);
  EXPECT_TRUE(Codes(trend, kNotifyWeights).empty());
  Reply(kReplyAdvice, 0, la);
  EXPECT_EQ(Codes(tech, kNotifyAdvice).size(), 1u);
  EXPECT_TRUE(Codes(trend, kNotifyAdvice).empty());

  // An F10 view takes this reply only for its own instrument, so the one for b leaves its sections
  // empty.
  Reply(kReplyWholeBase, 0, static_cast<LPARAM>(b.Packed()));
  EXPECT_TRUE(f10->sections.empty());
  Reply(kReplyWholeBase, 0, la);
  EXPECT_EQ(f10->sections, std::vector<int>{1});

  // For this type lParam is a pointer to two values, the packed instrument and the date as year,
  // month and day in decimal (20240506), and not the packed instrument itself. The array has to
  // live until the reply was handled.
  const DWORD day[2] = {a.Packed(), 20240506};
  Reply(kReplyTrendDay, 0, reinterpret_cast<LPARAM>(day));
  ASSERT_EQ(Codes(trend, kNotifyTrendDay).size(), 1u);
  EXPECT_EQ(Codes(trend, kNotifyTrendDay)[0].param, 20240506u);
  EXPECT_TRUE(Codes(tech, kNotifyTrendDay).empty());

  // Base index by section: F10 views (1), technical charts (2), trend charts (others); the
  // information-mine window for the others.
  clear();
  Reply(kReplyBaseIndex, 1, la);
  EXPECT_EQ(Codes(f10, kNotifyBaseInfo).size(), 1u);
  EXPECT_TRUE(TraceOf("info.").empty());
  Reply(kReplyBaseIndex, 2, la);
  EXPECT_EQ(Codes(tech, kNotifyBaseInfo).size(), 1u);
  EXPECT_TRUE(Codes(techB, kNotifyBaseInfo).empty());
  Reply(kReplyBaseIndex, 3, la);
  EXPECT_EQ(Codes(trend, kNotifyBaseInfo).size(), 1u);
  // Sections 2 and 3 were told to the information window in addition to the charts, while section
  // 1 stayed with the F10 view. The trace holds both calls because nothing was cleared between
  // them.
  EXPECT_EQ(TraceOf("info."), (std::vector<std::string>{"info.BaseIndexArrived 0:3 2", "info.BaseIndexArrived 0:3 3"}));
  clear();
  // The notice for a text carries the section as its param, here 1.
  Reply(kReplyBaseText, 1, la);
  ASSERT_EQ(Codes(f10, kNotifyBaseInfo).size(), 1u);
  EXPECT_EQ(Codes(f10, kNotifyBaseInfo)[0].param, 1u);
  Reply(kReplyBaseText, 5, la);
  EXPECT_EQ(TraceOf("info."), std::vector<std::string>{"info.BaseTextArrived 0:3 5"});

  // Only charts on the instrument named repaint their information box; techB shows b and stays at
  // 0.
  Reply(kReplyStockExtra, 0, la);
  EXPECT_EQ(trend->infoBoxRepaints, 1);
  EXPECT_EQ(tech->infoBoxRepaints, 1);
  EXPECT_EQ(techB->infoBoxRepaints, 0);

  Reply(kReplySysMessages, 0, 0);
  Reply(kReplyInstantMessages, 0, 7);
  EXPECT_EQ(TraceOf("messages."),
            (std::vector<std::string>{"messages.ShowSystemMessages", "messages.ShowInstantMessages 7"}));
  // An unknown type does nothing.
  clear();
  Reply(77, 0, la);
  EXPECT_TRUE(FrameTrace().empty());

  // The price series: each history reply reloads the series of its kind and period.
  struct Series {
    // The first two fields choose the series to attach, the next two form the reply, and heard is
    // the progress its window must get. For bars the file kind has to be taken off: (50 << 8) |
    // BARFILE_MIN5 is heard as 50. Each row uses a different progress, so a notice from the wrong
    // row would show.
    int kind;
    int period;
    int type;
    int low;
    WPARAM heard;
  };
  const Series series[] = {
      {AGENT_MINUTES, 0, kReplyTradeDetails, 40, 40}, {AGENT_DEALS, 0, kReplyLatestDeals, 60, 60},
      {AGENT_TICKS, 0, kReplyTicks, 20, 20},          {AGENT_MINBARS, 1, kReplyBars, (30 << 8) | BARFILE_MIN1, 30},
      {AGENT_MINBARS, 5, kReplyBars, (50 << 8) | BARFILE_MIN5, 50},
      {AGENT_MINBARS, 60, kReplyBars, (70 << 8) | BARFILE_HOUR, 70},
      {AGENT_DAYBARS, 1, kReplyBars, (90 << 8) | BARFILE_DAY, 90},
  };
  for (const Series &s : series) {
    SCOPED_TRACE(s.kind * 100 + s.period);
    // A new window for each row keeps the notices of the series apart; what the attach itself
    // brought is cleared before the reply is sent.
    HWND w = CreatePartWindow();
    const int agent = CDataAgent::Attach(b, s.kind, s.period, w);
    ASSERT_GE(agent, 0);
    WindowRecords()[w].clear();
    Reply(s.type, s.low, static_cast<LPARAM>(b.Packed()));
    EXPECT_EQ(SeriesNotices(w), (std::vector<std::pair<WPARAM, LPARAM>>{{s.heard, agent}}));
    // Another instrument's reply leaves it alone.
    Reply(s.type, s.low, la);
    EXPECT_EQ(SeriesNotices(w).size(), 1u);
    // The series lets go of the window before the window is destroyed, so that no notice is sent
    // to a dead handle.
    CDataAgent::Detach(agent, w);
    DestroyWindow(w);
  }
}

// The order can be checked because the views, the engine, the panel, the alert windows and the
// strip all write into the same trace. Comparing the whole list also proves that nothing else was
// called.
TEST_F(HubTest, AQuotePushFansOutInOrder) {
  const STKPTR a(0, 0, 3);
  FakeView *shown = host->Add(VIEW_REPORT);
  FakeView *unshown = host->Add(VIEW_TREND, a);
  // This chart shows the very instrument that is pushed, so only the flag can be the reason for
  // its silence.
  unshown->shownOnce = false;
  FakeView *empty = host->Add(VIEW_EMPTY);
  RecordingTradingPanel *panel = Fakes().panel;
  panel->entry = a;
  // The simple order entry follows the quote only while its price field holds this text; a typed
  // number such as 5123 further down must not be overwritten.
  panel->simple = true;
  panel->priceText = "当前价";
  Fakes().strip->visible = true;
  Fakes().menus->SetChecked(FrameMenuFlag::AlarmSwitch, true);
  ASSERT_NE(AlarmEngine, nullptr);
  AlarmEngine->soundOption = false;
  AlarmData alarm;
  alarm.instrument = a;
  // With an upper limit of 0.0001, a last price of the reference plus 10 is above it whatever the
  // reference is, so the first push fires the alert.
  alarm.priceUpper = 0.0001f;
  ASSERT_GE(AlarmEngine->Add(alarm), 0);
  TMarketData *m = TDataIO::Market(0);
  m->quotes[3].last = m->quotes[3].reference + 10;
  HWND series = CreatePartWindow();
  const int agent = CDataAgent::Attach(a, AGENT_TICKS, 0, series);
  ASSERT_GE(agent, 0);
  WindowRecords()[series].clear();
  FrameTrace().clear();

  Push(a, CHANGE_NEWDEAL);
  // Views first, then stops, the order entry, the alerts, the series, the strip.
  const std::vector<std::string> expected = {
      "view0.Notify 0 0:3 0 " + std::to_string(CHANGE_NEWDEAL), "engine.CheckStopsOnQuote 0:3",
      "panel.UpdateOrderPanelQuote", "alerts.RefreshAlarmWinIfVisible", "alerts.RefreshAlartfmIfVisible",
      "strip.RedrawInstrument 0:3"};
  EXPECT_EQ(FrameTrace(), expected);
  EXPECT_TRUE(unshown->notices.empty());
  EXPECT_TRUE(empty->notices.empty());
  EXPECT_NE(AlarmEngine->At(0).reasons, 0u);
  EXPECT_EQ(SeriesNotices(series).size(), 1u);

  // A typed price in the simple order entry keeps it; the alert switch off keeps the alerts
  // out; the other order entry follows whatever the field holds.
  AlarmEngine->RearmAll();
  panel->priceText = "5123";
  Fakes().menus->SetChecked(FrameMenuFlag::AlarmSwitch, false);
  FrameTrace().clear();
  Push(a, CHANGE_NEWDEAL);
  EXPECT_TRUE(TraceOf("panel.").empty());
  EXPECT_TRUE(TraceOf("alerts.").empty());
  EXPECT_EQ(AlarmEngine->At(0).reasons, 0u);
  // The field still holds 5123, so the one call now seen comes from the change of the order entry
  // alone.
  panel->simple = false;
  Push(a, CHANGE_NEWDEAL);
  EXPECT_EQ(TraceOf("panel.").size(), 1u);
  // Another instrument: no order entry.
  FrameTrace().clear();
  Push(STKPTR(0, 0, 4), CHANGE_NEWDEAL);
  EXPECT_TRUE(TraceOf("panel.").empty());
  CDataAgent::Detach(agent, series);
  DestroyWindow(series);
}

TEST_F(HubTest, IndexInstrumentsFollowTheirQuotes) {
  TMarketData *m0 = TDataIO::Market(0);
  m0->quotes[0].reference = 3000;
  m0->quotes[0].last = 3050;
  m0->quotes[0].amount = 12.5f;
  // The first index of the status follows instrument 0 of market 0. No quote of market 1 is
  // pushed, so the second index must still equal that market's own record.
  Push(STKPTR(0, 0, 0), CHANGE_NEWDEAL);
  EXPECT_EQ(frame->Status().index1.reference, 3000u);
  EXPECT_EQ(frame->Status().index1.last, 3050u);
  EXPECT_EQ(frame->Status().index1.amount, 12.5f);
  EXPECT_EQ(frame->Status().index2.last, TDataIO::Market(1)->quotes[0].last);
}

TEST_F(HubTest, TheClockRearmsTheAlertsAtMidnightInBeijing) {
  AlarmData alarm;
  alarm.instrument = STKPTR(0, 0, 3);
  ASSERT_GE(AlarmEngine->Add(alarm), 0);
  // Marks the alert as fired directly, without a quote, so that only the clock can clear it again.
  auto fire = [] { AlarmEngine->At(0).reasons = ALARM_PRICE_UPPER; };
  // The parameter counts the minutes of a day eight hours behind Beijing: 960 is 16:00, and eight
  // hours more make 24:00. Reaching 960 clears the alert; 961 leaves one that fired after midnight
  // as it is.
  auto clock = [&](int minute) { Send(WM_FRAME_VIEWNOTIFY, kViewNotifyClock, minute); };
  fire();
  clock(958);  // 23:58 at +8
  clock(959);
  EXPECT_EQ(frame->Status().clock, 959);
  EXPECT_EQ(AlarmEngine->At(0).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
  clock(960);  // 00:00
  EXPECT_EQ(AlarmEngine->At(0).reasons, 0u);
  fire();
  clock(961);
  EXPECT_EQ(AlarmEngine->At(0).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
}

// Each market's new name table is handled when it arrives (the daily tables of markets 0
// and 1 come one after the other, and the second may never come): that market's quote
// records and charts, the block store, the page's views, the boards, the strip and the
// index instruments.
TEST_F(HubTest, EachMarketsNameTableReinitialisesThatMarket) {
  FakeView *board = host->Add(VIEW_REPORT);
  board->block = 9;
  FakeView *chart0 = host->Add(VIEW_TECH, STKPTR(0, 0, 2));
  FakeView *chart1 = host->Add(VIEW_TREND, STKPTR(1, 0, 2));
  FakeView *chart2 = host->Add(VIEW_TREND, STKPTR(2, 0, 2));
  Fakes().strip->visible = true;
  TMarketData *m0 = TDataIO::Market(0);
  TMarketData *m1 = TDataIO::Market(1);
  const struct {
    int market;
    // The counters are not reset between the two replies, so the second row contains the first:
    // after market 1 both chart0 and chart1 stand at 1. Market 2 gets no table and its chart stays
    // at 0.
    std::vector<int> reloads;  // of chart0, chart1, chart2 after the reply
  } replies[] = {{0, {1, 0, 0}}, {1, {1, 1, 0}}};
  for (const auto &r : replies) {
    SCOPED_TRACE(r.market);
    // Both marks are written anew in each round. A handled table clears the quote of its own
    // market to 0, and the mark left in the other market shows that nothing else was touched.
    m0->quotes[5].last = 777;
    m1->quotes[5].last = 778;
    board->notices.clear();
    host->followedMarkets.clear();
    FrameTrace().clear();
    Reply(kReplyNameTable, 0, r.market);
    EXPECT_EQ(host->followedMarkets, std::vector<int>{r.market}) << "the page follows that market's table";
    EXPECT_EQ(m0->quotes[5].last, r.market == 0 ? 0u : 777u);
    EXPECT_EQ(m1->quotes[5].last, r.market == 1 ? 0u : 778u);
    ASSERT_EQ(Codes(board, kNotifyMarketData).size(), 1u);
    EXPECT_EQ(Codes(board, kNotifyMarketData)[0].param, 9u);
    EXPECT_EQ((std::vector<int>{chart0->reloads, chart1->reloads, chart2->reloads}), r.reloads);
    EXPECT_EQ(TraceOf("info."), std::vector<std::string>{"info.RefreshSecondInstrument"});
    EXPECT_EQ(TraceOf("strip.SetBlock").size(), 1u);
    EXPECT_EQ(frame->Status().index1.index, 0);
  }
}

TEST_F(HubTest, ARemovedBlockReachesEveryBoardAndTheStripOnlyWhenItShowsIt) {
  FakeView *board1 = host->Add(VIEW_REPORT);
  FakeView *board2 = host->Add(VIEW_REPORT);
  RecordingStrip *strip = Fakes().strip;
  strip->visible = true;
  strip->blockNumber = 5;
  // Boards are told of every removed block and judge it themselves; the strip shows 5, so removing
  // 7 must not even cause a repaint.
  Send(WM_FRAME_BLOCKREMOVED, 7, 0);
  EXPECT_EQ(strip->blockNumber, 5);
  EXPECT_TRUE(TraceOf("strip.").empty());
  EXPECT_EQ(board1->deletedBlocks, std::vector<int>{7});
  EXPECT_EQ(board2->deletedBlocks, std::vector<int>{7});
  Send(WM_FRAME_BLOCKREMOVED, 5, 0);
  EXPECT_EQ(strip->blockNumber, -1);
  EXPECT_EQ(TraceOf("strip."), (std::vector<std::string>{"strip.SetBlock -1", "strip.Layout", "strip.Repaint"}));
  EXPECT_EQ(board2->deletedBlocks, (std::vector<int>{7, 5}));
}

TEST_F(HubTest, ANewsFlashJoinsTheTickerAndTheNewsViewsOfItsType) {
  FakeView *all = host->Add(VIEW_NEWS);
  FakeView *two = host->Add(VIEW_NEWS);
  two->newsType = 2;
  FakeView *three = host->Add(VIEW_NEWS);
  three->newsType = 3;
  NEWSITEM flash{};
  // The type sits above the lowest bit: 2 << 1 is 4, which reaches the view of type 2 and the view
  // with no type set, but not the one of type 3.
  flash.kindRead = 2 << 1;
  // The time of day stands above bit 20 as hour times 100 plus minute (930 is 9:30), the date
  // below it as 240507. That fits, since 20 bits reach 1048575.
  flash.time = (930u << 20) | 240507u;
  flash.id = 4711;
  std::strcpy(flash.title, "新闻一");
  Send(WM_FRAME_TICKERMESSAGE, 0, reinterpret_cast<LPARAM>(&flash));
  // The link reuses its buffer for the next flash.
  std::strcpy(flash.title, "新闻二");
  flash.id = 4712;
  Send(WM_FRAME_TICKERMESSAGE, 0, reinterpret_cast<LPARAM>(&flash));

  // The first title must survive the second flash, so each node has to hold its own copy of the
  // text and not the sender's pointer.
  const TickerNode *first = frame->Status().tickerList;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->title, "新闻一");
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->title, "新闻二");

  // The expected line is built from the same moment, moved by ShiftTime for market 0 just as the
  // headline's time must be.
  PACKTIME t = PackTime(2024, 5, 7, 9, 30);
  TTradeTime::ShiftTime(0, 0, t);
  char line[64];
  std::snprintf(line, sizeof line, "  %2d/%02d %2d:%02d %s", static_cast<int>(PackTimeMonth(t)),
                static_cast<int>(PackTimeDay(t)), static_cast<int>(PackTimeHour(t)), static_cast<int>(PackTimeMinute(t)),
                "新闻一");
  ASSERT_EQ(all->headlines.size(), 2u);
  EXPECT_EQ(all->headlines[0], std::make_pair(std::string(line), DWORD{4711}));
  EXPECT_EQ(two->headlines.size(), 2u);
  EXPECT_TRUE(three->headlines.empty());
}

TEST_F(HubTest, ALinkedChartTellsTheOtherLinkedCharts) {
  FakeView *source = host->Add(VIEW_TECH, STKPTR(1, 0, 4));
  source->linked = true;
  source->block = 12;
  FakeView *linked = host->Add(VIEW_TREND, STKPTR(0, 0, 1));
  linked->linked = true;
  FakeView *free = host->Add(VIEW_TECH, STKPTR(0, 0, 1));
  FakeView *board = host->Add(VIEW_REPORT);
  board->linked = true;
  // The cast to IView comes first because an LPARAM carries a bare address: the frame can only
  // take it as an IView, and the address of a base may differ from that of the object.
  Send(WM_FRAME_LINKVIEWS, 0, reinterpret_cast<LPARAM>(static_cast<IView *>(source)));
  ASSERT_EQ(Codes(linked, kNotifyLinked).size(), 1u);
  EXPECT_EQ(Codes(linked, kNotifyLinked)[0].stk, STKPTR(1, 0, 4));
  EXPECT_EQ(Codes(linked, kNotifyLinked)[0].param, 12u);
  EXPECT_TRUE(Codes(source, kNotifyLinked).empty());
  EXPECT_TRUE(Codes(free, kNotifyLinked).empty());
  EXPECT_TRUE(Codes(board, kNotifyLinked).empty());
  // Something that is no view of the page is ignored.
  Send(WM_FRAME_LINKVIEWS, 0, 12345);
  // The number 12345 points to no object, so the frame has to look it up among the page's views
  // before it reads anything through it.
  EXPECT_EQ(Codes(linked, kNotifyLinked).size(), 1u);
}

TEST_F(HubTest, OpeningAViewReplacesTheActiveOneUnlessLinkedViewsTakeIt) {
  host->Add(VIEW_REPORT);
  host->Add(VIEW_EMPTY);
  host->active = 1;
  VIEW_ATTR_12 attributes(kZeroFilled);
  attributes.kind = VIEW_TREND;
  attributes.stk = STKPTR(0, 0, 6);
  Fakes().menus->SetChecked(FrameMenuFlag::TickFirst, true);
  // While linked views take the request, the active view must be left as it is, so view 1 is still
  // the empty one afterwards.
  host->linkedTakes = true;
  Send(WM_FRAME_VIEWNOTIFY, kViewNotifyOpenView, reinterpret_cast<LPARAM>(&attributes));
  EXPECT_EQ(host->views[1]->kind, VIEW_EMPTY);
  EXPECT_EQ(TraceOf("page.ShowInLinkedViews"), std::vector<std::string>{"page.ShowInLinkedViews 0"});
  host->linkedTakes = false;
  // With a zoomed view on the page the linked views are asked with 1 in place of 0.
  host->zoomed = 0;
  Send(WM_FRAME_VIEWNOTIFY, kViewNotifyOpenView, reinterpret_cast<LPARAM>(&attributes));
  EXPECT_EQ(TraceOf("page.ShowInLinkedViews").back(), "page.ShowInLinkedViews 1");
  EXPECT_EQ(TraceOf("page.ReplaceView"), std::vector<std::string>{"page.ReplaceView view1"});
  EXPECT_EQ(host->views[1]->kind, VIEW_TREND);
  EXPECT_TRUE(host->views[1]->tickMode);  // "闪电图优先" is checked
  // A request without attributes is dropped: the count of replacements stays at 1.
  Send(WM_FRAME_VIEWNOTIFY, kViewNotifyOpenView, 0);
  EXPECT_EQ(TraceOf("page.ReplaceView").size(), 1u);
}

TEST_F(HubTest, ActivationIsPostedToTheActiveView) {
  FakeView *view = host->Add(VIEW_REPORT);
  host->active = 0;
  HWND w = view->Window();
  WindowRecords()[w].clear();
  EXPECT_EQ(Send(WM_ACTIVATE, WA_INACTIVE, 0), 1);
  EXPECT_EQ(Send(WM_ACTIVATE, WA_ACTIVE, 0), 1);
  Send(WM_NCMOUSEMOVE, 0, 0);
  // The three messages wait in the queue until they are pumped, and they arrive in the order in
  // which the frame was told.
  driver.Pump();
  std::vector<UINT> got;
  for (const auto &m : WindowRecords()[w]) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<UINT>{CM_DEACTIVATE, CM_ACTIVATE, WM_NCMOUSEMOVE}));
}

TEST_F(HubTest, OtherHandledMessages) {
  FakeView *tech = host->Add(VIEW_TECH, STKPTR(0, 0, 1));
  FakeView *trend = host->Add(VIEW_TREND, STKPTR(0, 0, 1));
  // 2125 and 2126 are passed to every technical chart unchanged.
  Send(WM_FRAME_TECHFORWARD, 11, 22);
  Send(WM_FRAME_TECHFORWARD_PERIODS, 33, 44);
  EXPECT_EQ(CountRecorded(tech->Window(), WM_FRAME_TECHFORWARD), 1u);
  EXPECT_EQ(CountRecorded(tech->Window(), WM_FRAME_TECHFORWARD_PERIODS), 1u);
  EXPECT_EQ(CountRecorded(trend->Window(), WM_FRAME_TECHFORWARD), 0u);
  Send(WM_FRAME_TECHREFRESH, 0, 0);
  EXPECT_EQ(tech->reloadAlls, 1);
  // The zoom level is not part of the message: the frame reads the setting when lParam is 3, so it
  // has to be written first.
  WriteUserString("PARAMETER", "ZoomLevel", "9");
  Send(WM_FRAME_STYLECHANGED, 0, 3);
  EXPECT_EQ(tech->zoomLevel, 9);
  Send(WM_FRAME_STYLECHANGED, 0, 0);
  EXPECT_EQ(tech->colourChanges, 1);
  EXPECT_EQ(trend->colourChanges, 1);
  EXPECT_EQ(host->fontRecreations, 1);
  // The value 7 recolours the technical charts only: tech goes from 1 to 2 while trend keeps its 1
  // from the full change with 0.
  Send(WM_FRAME_STYLECHANGED, 0, 7);
  EXPECT_EQ(tech->colourChanges, 2);
  EXPECT_EQ(trend->colourChanges, 1);
  FrameTrace().clear();
  Send(WM_FRAME_SHOWALARMS, 0, 0);
  // The trace prints the parameter in decimal: 0x40007 is 4 * 65536 + 7 = 262151.
  Send(WM_FRAME_TRADEEVENT, 0x40007, 99);
  Send(WM_FRAME_FOCUSCHECK, 0, 0);
  Send(WM_FRAME_TRADEOPTION, 0, 0);
  Send(WM_FRAME_TOGGLETRADE, 0, 0);
  // Five messages leave four lines, as only one of the last two makes the panel follow the trade
  // button.
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"alerts.ShowFiredAlerts", "engine.OnTradeEvent 262151 99",
                                                     "panel.FocusCheck", "panel.FollowTradeButton"}));
}

}  // namespace
