// The command dispatcher: a table of ids against recording views and frame handlers, and
// the commands with more to them (boards and their tabs, the own-instruments board, the
// leading-index charts, the chart-kind switch and its lists, the period cycle, ex-rights,
// the trading panel, adding to a user block).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/CommandFrameSupport.h"
#include "pages/StkList.h"
#include "platform/MessageBox.h"

namespace {

class CommandTest : public CommandFrameTest {
 protected:
  void Customise(FrameServices &s) override {
    std::memcpy(savedOrder_, PeriodOrder, sizeof PeriodOrder);
    std::memcpy(savedShown_, PeriodShown, sizeof PeriodShown);
    UseKeyTradingPanel(s);
  }
  void SetUp() override {
    CommandFrameTest::SetUp();
    liveLists_ = LiveStkListCount();
  }
  void TearDown() override {
    BlockChooser() = DefaultBlockChooser();
    std::memcpy(PeriodOrder, savedOrder_, sizeof PeriodOrder);
    std::memcpy(PeriodShown, savedShown_, sizeof PeriodShown);
    if (host) host->views.clear();
    EXPECT_EQ(LiveStkListCount(), liveLists_) << "an instrument list was left behind";
    CommandFrameTest::TearDown();
  }
  CommandView *Active(int16_t kind, STKPTR stk = STKPTR(0, 0, 3)) {
    CommandView *v = host->AddView(kind, stk);
    host->active = v->index;
    return v;
  }
  void Run(int id) { ExecuteHotkeyCommand(*frame, id); }
  size_t Posted(HWND w, UINT m) {
    driver.Pump();
    return CountRecorded(w, m);
  }
  static int Markets() {
    int m = 0;
    while (m < kMaxMarkets && TDataIO::Market(m)) ++m;
    return m;
  }
  // Period cycle: codes in this order, shown where the flag is 1.
  static void Cycle(std::initializer_list<std::pair<int, int>> codes) {
    int i = 0;
    for (auto [code, shown] : codes) {
      PeriodOrder[i] = static_cast<BYTE>(code);
      PeriodShown[i] = static_cast<BYTE>(shown);
      ++i;
    }
    for (; i < PERIOD_COUNT; ++i) {
      PeriodOrder[i] = 0xFF;
      PeriodShown[i] = 0;
    }
  }

  BYTE savedOrder_[PERIOD_COUNT];
  BYTE savedShown_[PERIOD_COUNT];
  int liveLists_ = 0;
};

TEST_F(CommandTest, IdsOutsideOneToEightyTwoDoNothing) {
  Active(VIEW_TECH);
  for (int id : {0, 83, -1, 255, 128, 200}) Run(id);
  driver.Pump();
  EXPECT_TRUE(FrameTrace().empty());
  EXPECT_TRUE(WindowRecords()[host->Window()].empty());
}

TEST_F(CommandTest, EachIdReachesWhatItNames) {
  const struct {
    int id;
    int16_t kind;
    const char *trace;  // the trace entry it makes ("" none)
  } cases[] = {
      {2, VIEW_TECH, "view0.ChangePeriod 1"},   {3, VIEW_TECH, "view0.ChangePeriod 2"},
      {4, VIEW_TECH, "view0.ChangePeriod 4"},   {5, VIEW_TECH, "view0.ChangePeriod 5"},
      {6, VIEW_TECH, "view0.ChangePeriod 6"},   {7, VIEW_TECH, "view0.ChangePeriod 7"},
      {8, VIEW_TECH, "view0.ChangePeriod 13"},  {9, VIEW_TECH, "view0.ChangePeriod 14"},
      {10, VIEW_TECH, "view0.ChangePeriod 8"},  {11, VIEW_TECH, "view0.ChangePeriod 9"},
      {12, VIEW_TECH, "view0.ChangePeriod 10"}, {13, VIEW_TECH, "view0.ChangePeriod 11"},
      {14, VIEW_TECH, "view0.ChangePeriod 3"},  {15, VIEW_TECH, "view0.ChangePeriod 12"},
      {28, VIEW_TREND, "view0.ViewCommand 28"}, {31, VIEW_TECH, "view0.ViewCommand 31"},
      {28, VIEW_REPORT, ""},                    {49, VIEW_REPORT, "view0.Notify 20 0:0 0 0"},
      {58, VIEW_REPORT, "frame.N55Click"},      {59, VIEW_REPORT, "frame.MenuItem95Click"},
      {61, VIEW_REPORT, "frame.ToolButton23Click"}, {75, VIEW_REPORT, "frame.ToolButton23Click"},
      {62, VIEW_REPORT, "frame.ToolButton9Click"},  {63, VIEW_REPORT, "view0.AddBlockTab"},
      {64, VIEW_REPORT, "view0.CloseBlockTab"},     {63, VIEW_TECH, ""},
      {66, VIEW_TREND, "frame.ToolButton22Click"},  {66, VIEW_REPORT, ""},
      {67, VIEW_TECH, "view0.ChartMenuCommand 67"}, {68, VIEW_TECH, "view0.ChartMenuCommand 68"},
      {69, VIEW_TECH, "view0.ChartMenuCommand 69"}, {72, VIEW_TECH, "view0.ChartMenuCommand 72"},
      {73, VIEW_TECH, "view0.ChartMenuCommand 73"}, {69, VIEW_TREND, ""},
      {76, VIEW_REPORT, "frame.MenuItem109Click"},  {77, VIEW_TECH, "view0.ViewCommand 77"},
      {80, VIEW_TECH, "view0.ViewCommand 80"},      {77, VIEW_REPORT, ""},
      {78, VIEW_TREND, ""},                         {81, VIEW_REPORT, "frame.S1Click"},
      {44, VIEW_NEWS, "view0.NewsBack"},
  };
  for (const auto &c : cases) {
    host->views.clear();
    FrameTrace().clear();
    Active(c.kind);
    Run(c.id);
    if (c.trace[0]) {
      EXPECT_EQ(TraceIndex(c.trace) != static_cast<size_t>(-1), true) << c.id << " " << c.trace;
    } else {
      EXPECT_TRUE(FrameTrace().empty()) << c.id << " on " << c.kind << ": " << FrameTrace().front();
    }
  }
}

TEST_F(CommandTest, WindowCommandsPostToThePageAndTheViews) {
  CommandView *board = Active(VIEW_REPORT);
  Run(60);
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_CLOSEVIEW), 1u);
  Run(40);
  EXPECT_EQ(Posted(board->Window(), WM_LBUTTONDOWN), 1u);
  board->hasStrip = false;
  Run(41);
  EXPECT_EQ(Posted(board->Window(), WM_LBUTTONDOWN), 1u);
  // Sorted boards: a board is posted its sort of field 11.
  Run(22);
  ASSERT_EQ(Posted(board->Window(), WM_REPORT_SETSORT), 1u);
  EXPECT_EQ(WindowRecords()[board->Window()].back().wParam, 11u);
  Run(16);
  EXPECT_EQ(Posted(board->Window(), WM_REPORT_SETSORT), 1u);
  // The tab of id 16 is block M + 1.
  ASSERT_EQ(board->tabs.size(), 1u);
  EXPECT_EQ(board->tabs[0].first, Markets() + 1);
}

TEST_F(CommandTest, TheTickChartAndTheMinuteChart) {
  CommandView *trend = Active(VIEW_TREND);
  Run(1);
  EXPECT_TRUE(trend->tickMode);
  Run(82);
  EXPECT_FALSE(trend->tickMode);
  host->views.clear();
  CommandView *board = Active(VIEW_REPORT);
  VIEW_ATTR_12 past(kZeroFilled);
  past.kind = VIEW_TREND;
  past.options = kTrendTickMode;
  board->history.push_back(past);
  Run(1);
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_SETVIEWTYPE + 1), 1u);
  Run(82);
  EXPECT_EQ(board->history[0].options, 0);
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_SETVIEWTYPE + 2), 1u);
}

TEST_F(CommandTest, ABlockGoesToATabOnceAndTheSixtyFifthReplacesTheSixtyFourth) {
  CommandView *board = Active(VIEW_REPORT);
  BLOCKINFO *b = TBlockGroup::NewBlock();
  std::snprintf(b->name, sizeof b->name, "%s", "上海市场");
  ShowBlockInBoard(*frame, b->number);
  ASSERT_EQ(board->tabs.size(), 1u);
  EXPECT_EQ(board->tabs[0].second, "上海");
  ShowBlockInBoard(*frame, b->number);
  EXPECT_EQ(board->tabs.size(), 1u);
  EXPECT_FALSE(TraceOf("view0.SelectTab 0").empty());
  board->tabs.clear();
  for (int i = 0; i < 64; ++i) board->tabs.emplace_back(1000 + i, "t");
  ShowBlockInBoard(*frame, b->number);
  ASSERT_EQ(board->tabs.size(), 64u);
  EXPECT_EQ(board->tabs[62].first, 1062);
  EXPECT_EQ(board->tabs[63].first, b->number);
}

TEST_F(CommandTest, ANewBoardHoldsAtMostSixteenItems) {
  Active(VIEW_TECH);
  host->onMake = [](CommandView &v) {
    v.attributes.itemCount = 16;
    for (int i = 0; i < 16; ++i) v.attributes.items[i] = static_cast<WORD>(100 + i);
  };
  IView *board = ShowBlockInBoard(*frame, 7);
  ASSERT_NE(board, nullptr);
  const VIEW_ATTR_12 &a = host->At(0)->attributes;
  EXPECT_EQ(a.kind, VIEW_REPORT);
  EXPECT_EQ(a.itemCount, 16u);
  EXPECT_EQ(a.items[14], 114);
  EXPECT_EQ(a.items[15], 7);
  EXPECT_EQ(a.blockNo, 7u);
}

TEST_F(CommandTest, TheOwnInstrumentsBoardMakesMyBlockUnlessTheStoreIsFull) {
  CommandView *board = Active(VIEW_REPORT);
  for (int i = 0; i < TBlockGroup::blockCount; ++i)
    if (TBlockGroup::blocks[i].kind == BLOCK_USER) TBlockGroup::blocks[i].inUse = 0;
  Run(38);
  ASSERT_EQ(board->tabs.size(), 1u);
  EXPECT_EQ(board->tabs[0].second, "我的板块");
  EXPECT_FALSE(TraceOf("menus.RebuildUserBlockMenu").empty());
  // The block exists now: the next time it is only shown.
  Run(39);
  EXPECT_EQ(board->tabs.size(), 1u);
  // No user block and 512 blocks: the board comes without a new tab.
  const BLOCKINFO *mine = TBlockGroup::GetBlock(board->tabs[0].first);
  ASSERT_NE(mine, nullptr);
  TBlockGroup::blocks[mine->number].inUse = 0;
  board->tabs.clear();
  while (TBlockGroup::blockCount < kMaxBlocks) {
    BLOCKINFO &b = TBlockGroup::blocks[TBlockGroup::blockCount];
    b.number = static_cast<int16_t>(TBlockGroup::blockCount++);
    b.kind = BLOCK_PRESET;
  }
  for (int i = 0; i < kMaxBlocks; ++i) {
    TBlockGroup::blocks[i].inUse = 1;
    if (TBlockGroup::blocks[i].kind == BLOCK_USER) TBlockGroup::blocks[i].kind = BLOCK_PRESET;
  }
  Run(38);
  EXPECT_TRUE(board->tabs.empty());
}

TEST_F(CommandTest, TheLeadingIndexChartsNeedTheirIndex) {
  Active(VIEW_REPORT);
  Run(34);
  CommandView *chart = host->At(0);
  EXPECT_EQ(chart->Kind(), VIEW_TREND);
  EXPECT_EQ(chart->Instrument().market, 1);
  EXPECT_EQ(chart->Instrument().index, frame->Status().index2.index);
  EXPECT_EQ(chart->attributes.blockNo, 1u);
  host->views.clear();
  FrameTrace().clear();
  Active(VIEW_REPORT);
  frame->Status().index1.index = -1;
  frame->Status().index2.index = -1;
  for (int id = 32; id <= 35; ++id) Run(id);
  EXPECT_TRUE(FrameTrace().empty());
  EXPECT_EQ(host->At(0)->Kind(), VIEW_REPORT);
}

TEST_F(CommandTest, SwitchingChartKindsHandsTheListAndTheHolderCountsBalance) {
  CommandView *board = Active(VIEW_REPORT);
  board->rows = {STKPTR(0, 0, 5), STKPTR(0, 0, 6), STKPTR(0, 0, 7)};
  board->currentRow = 2;
  CommandView *trend = host->AddView(VIEW_TREND, STKPTR(0, 0, 1));
  trend->linked = true;
  Run(36);
  // The linked trend chart takes the board's rows, positioned on the current row.
  const STKLIST *list = StkListOf(trend->heldList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 3u);
  EXPECT_EQ(list->holders, 1u);
  EXPECT_EQ(trend->attributes.listPos, 1);
  EXPECT_EQ(host->active, 1);
  // From the trend chart to a technical chart (none linked: it replaces the chart): the new
  // chart holds the same list, the replaced one let it go.
  const DWORD handle = trend->heldList;
  host->active = 1;
  Run(37);
  CommandView *tech = host->At(1);
  EXPECT_EQ(tech->Kind(), VIEW_TECH);
  EXPECT_EQ(tech->heldList, handle);
  ASSERT_NE(StkListOf(handle), nullptr);
  EXPECT_EQ(StkListOf(handle)->holders, 1u);
  // Views other than the four kinds do nothing.
  host->views.clear();
  FrameTrace().clear();
  Active(VIEW_NEWS);
  Run(36);
  EXPECT_TRUE(FrameTrace().empty());
}

TEST_F(CommandTest, ExRightsTwiceReturnsToNone) {
  CommandView *tech = Active(VIEW_TECH);
  Run(70);
  EXPECT_EQ(tech->exRights, 1);
  Run(70);
  EXPECT_EQ(tech->exRights, 0);
  Run(71);
  Run(70);
  EXPECT_EQ(tech->exRights, 1);
}

TEST_F(CommandTest, ThePeriodCycleStepsOverHiddenCodes) {
  Cycle({{PERIOD_TICK, 1}, {PERIOD_MIN5, 0}, {PERIOD_MIN15, 1}, {PERIOD_DAY, 1}, {PERIOD_WEEK, 0}});
  CommandView *tech = Active(VIEW_TECH);
  tech->attributes.period = PERIOD_MIN15;
  Run(42);
  EXPECT_EQ(tech->attributes.period, PERIOD_DAY);
  Run(43);  // day -> (week hidden) ... -> tick: a tick chart in its place
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_SETVIEWTYPE + 1), 1u);
  tech->attributes.period = PERIOD_MIN15;
  Run(74);  // backwards over the hidden 5-minute code
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_SETVIEWTYPE + 1), 2u);
  // A code not in the cycle counts as position 15: forward goes on from position 1.
  tech->attributes.period = PERIOD_MONTH;
  Run(42);
  EXPECT_EQ(tech->attributes.period, PERIOD_MIN15);
  EXPECT_EQ(Posted(host->Window(), WM_PAGE_SETVIEWTYPE + 1), 2u);
  // A trend chart in minutes goes to the first shown code.
  host->views.clear();
  Cycle({{PERIOD_TICK, 0}, {PERIOD_DAY, 1}, {PERIOD_WEEK, 1}});
  CommandView *trend = Active(VIEW_TREND);
  Run(42);
  EXPECT_EQ(host->At(0)->Kind(), VIEW_TECH);
  EXPECT_EQ(host->At(0)->attributes.period, PERIOD_DAY);
  (void)trend;
}

TEST_F(CommandTest, ACycleWithNothingShownAsksForTheOrder) {
  Cycle({{PERIOD_DAY, 0}, {PERIOD_WEEK, 0}});
  Active(VIEW_TECH);
  driver.AnswerNextMessageBox(IDOK);
  Run(42);
  ASSERT_EQ(Boxes("请先设定周期循环次序。  "), 1u);
  EXPECT_FALSE(TraceOf("frame.Y1Click").empty());
  // Not on a board.
  host->views.clear();
  Active(VIEW_REPORT);
  Run(42);
  EXPECT_EQ(Boxes("请先设定周期循环次序。  "), 1u);
}

TEST_F(CommandTest, NotesAndRankingBoardsComeUpWithTheirListAndBlock) {
  CommandView *notes = host->AddView(VIEW_NOTES);
  Active(VIEW_REPORT);
  Run(51);
  EXPECT_FALSE(TraceOf("view0.MakeActive").empty());
  EXPECT_EQ(notes->notices.back().param, 2u);
  host->views.clear();
  FrameTrace().clear();
  Active(VIEW_REPORT);
  Run(55);
  CommandView *ranking = host->At(0);
  EXPECT_EQ(ranking->Kind(), VIEW_RANKING);
  ASSERT_EQ(ranking->attributes.itemCount, 1u);
  TMarketData *m0 = TDataIO::Market(0);
  EXPECT_EQ(ranking->attributes.items[0], Markets() + m0->CategoryCount() + 1);
}

TEST_F(CommandTest, TheF10ViewOfARankingBoardNeedsItsCurrentRow) {
  CommandView *ranking = Active(VIEW_RANKING);
  ranking->rankingRow = false;
  Run(46);
  EXPECT_TRUE(FrameTrace().empty());
  ranking->rankingRow = true;
  ranking->rankingStk = STKPTR(1, 0, 2);
  Run(46);
  EXPECT_EQ(host->At(0)->Kind(), VIEW_F10);
  EXPECT_EQ(host->At(0)->Instrument().market, 1);
}

TEST_F(CommandTest, TheTradingCommandGivesTheOrderButtonsTheFocusDirectly) {
  // A first start has the "交易" button down: the command releases it first.
  ASSERT_TRUE(trading->TradeButtonDown());
  Run(48);
  ASSERT_FALSE(trading->TradeButtonDown());
  frame->Panel7->SetVisible(true);
  driver.Pump();
  trading->simpleUI = false;
  Run(48);
  EXPECT_FALSE(TraceOf("frame.N37Click").empty());
  EXPECT_TRUE(trading->TradeButtonDown());
  EXPECT_EQ(driver.FocusedControl(), trading->Get<TWinControl>("OwnerDrawPanel1"));
  // Simple layout: no focus move.
  trading->Get<TWinControl>("XPEdit1")->SetFocus();
  Run(48);
  trading->simpleUI = true;
  Run(48);
  EXPECT_EQ(driver.FocusedControl(), trading->Get<TWinControl>("XPEdit1"));
}

// The view a command brings up or fills: the active view when it is of the kind (and linked
// where only linked views count), else the page's first such view in the page's order.
TEST_F(CommandTest, TheViewOfAKindIsTheActiveOneElseTheFirst) {
  CommandView *a = host->AddView(VIEW_TREND);
  CommandView *board = host->AddView(VIEW_REPORT);
  CommandView *b = host->AddView(VIEW_TREND);
  CommandView *c = host->AddView(VIEW_TREND);
  const struct {
    bool aLinked, bLinked, cLinked;
    CommandView *active;
    bool linkedOnly;
    CommandView *found;
  } cases[] = {
      {true, true, true, b, true, b},          {true, true, true, board, true, a},
      {false, true, true, board, true, b},     {true, false, true, b, true, a},
      {false, false, false, c, false, c},      {false, false, false, board, false, a},
      {false, false, false, board, true, nullptr},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.active->index) + " " + std::to_string(k.linkedOnly));
    a->linked = k.aLinked;
    b->linked = k.bLinked;
    c->linked = k.cLinked;
    host->active = k.active->index;
    EXPECT_EQ(FindViewOfKind(host, VIEW_TREND, k.linkedOnly), static_cast<IView *>(k.found));
  }
  // The leading-index command shows the index in that chart and makes it active.
  a->linked = b->linked = c->linked = true;
  host->active = board->index;
  Run(32);
  EXPECT_EQ(host->active, a->index);
}

// The classic layout folded away by its hide button: the trading command shows the panel
// but leaves the focus where it was (the order buttons are not on the screen).
TEST_F(CommandTest, AFoldedClassicPanelKeepsTheFocusWhereItWas) {
  // A first start has the "交易" button down: the command releases it first.
  ASSERT_TRUE(trading->TradeButtonDown());
  Run(48);
  ASSERT_FALSE(trading->TradeButtonDown());
  frame->Panel7->SetVisible(true);
  driver.Pump();
  trading->simpleUI = false;
  trading->collapsed = true;
  trading->Get<TWinControl>("XPEdit1")->SetFocus();
  Run(48);
  EXPECT_TRUE(trading->TradeButtonDown());
  EXPECT_EQ(driver.FocusedControl(), trading->Get<TWinControl>("XPEdit1"));
}

// 加入自选 adds what the board showed when the command was given: through the board while
// its current row still holds it; a board whose current row holds another instrument by
// the time the block is chosen (sorted again meanwhile) is passed by, and the instrument
// offered goes to the block, the views told of it.
TEST_F(CommandTest, AddingToAUserBlockKeepsToTheRowItWasGivenOn) {
  CommandView *board = Active(VIEW_REPORT);
  board->rows = {STKPTR(0, 0, 3), STKPTR(0, 0, 4)};
  board->currentRow = 1;
  for (const bool resorted : {false, true}) {
    SCOPED_TRACE(resorted ? "sorted again under the chooser" : "as it was");
    board->rows = {STKPTR(0, 0, 3), STKPTR(0, 0, 4)};
    BlockChooser() = [&](IMainFrame &, const char *, int) {
      if (resorted) board->rows = {STKPTR(0, 0, 4), STKPTR(0, 0, 3)};
      return 9;
    };
    FrameTrace().clear();
    Run(65);
    EXPECT_EQ(TraceOf("view0.AddToUserBlock 9").empty(), resorted);
    EXPECT_EQ(TraceOf("view0.Notify 10 0:3 9").empty(), !resorted);
  }
}

TEST_F(CommandTest, AddingToAUserBlockAsksForTheBlock) {
  CommandView *board = Active(VIEW_REPORT);
  std::string caption;
  bool modal = false;
  BlockChooser() = [&](IMainFrame &f, const char *c, int mode) {
    caption = c;
    modal = f.ModalDialogOpen() && mode == kBlockDialogChoose;
    return 9;
  };
  Run(65);
  EXPECT_EQ(caption, "加入自选板块");
  EXPECT_TRUE(modal);
  EXPECT_FALSE(frame->ModalDialogOpen());
  EXPECT_FALSE(TraceOf("view0.AddToUserBlock 9").empty());
  BlockChooser() = [](IMainFrame &, const char *, int) { return -1; };
  FrameTrace().clear();
  Run(65);
  EXPECT_TRUE(FrameTrace().empty());
  (void)board;
}

}  // namespace
