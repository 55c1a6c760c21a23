// The trading panel among the frame's views once trading is logged in: a contract chosen in
// the order entry's contract box moves the active quote board's current row (and a chart
// shows it) while "同步切换行情窗口中的合约" is on, and leaves them alone while it is off;
// the function keys stay the hot-key commands on a chart or the board and select the
// trading pages only with the focus inside the panel. The order entry keeps its contract
// when the daily name tables move every instrument index of markets 0 and 1.
#include <string>

#include "frame/ViewCommands.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "tradepanel/OrderEntry.h"
#include "trendchart/TRendForm.h"

namespace {

class RoadTradingKeys : public RoadTradingViews {
 protected:
  // Logs in to quotes and to trading with the trading market's block on the board, the
  // board's row of `first` chosen by a click (the order entry takes it).
  void StartOnTheBoard(const std::string &first) {
    ASSERT_NE(LogIn(), nullptr);
    frame->Show();
    driver.Pump();
    Run(3000);
    TMenuItem *item = TradingMarketMenuItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
    Run(2000);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(LogInToTrading(Panel()));
    driver.Pump();
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    ClickRow(board, first);
  }
  void ClickRow(TReport *board, const std::string &code) {
    const int row = BoardRow(board, code);
    ASSERT_GT(row, 0) << code;
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    ASSERT_EQ(board->DrawGrid1->Row(), row);
    Run(1000);
  }
  // Types the contract into the order entry's contract box the user sees and leaves the
  // box with Enter, as a user chooses a contract for an order.
  void ChooseInEntry(const std::string &code) {
    TOrderEntry *entry = Panel()->OrderEntry();
    ASSERT_NE(entry, nullptr);
    TXPComboBox *box = entry->Shown().contract;
    box->SetFocus();
    driver.Pump();
    box->SetText(code);
    driver.PressKey("Enter");
    ASSERT_FALSE(box->Focused()) << "the contract box kept the focus";
    Run(1000);
  }
  int IndexOf(const std::string &code) const { return quotes->Index(code); }
  // True when some text drawn in the control holds `text` ("铝2409(al2409)" holds the code).
  bool DrawnContaining(TWinControl *control, const std::string &text) {
    for (const auto &t : driver.DrawnTexts(control))
      if (t.text.find(text) != std::string::npos) return true;
    return false;
  }
  // With the option on: the contract chosen in the entry is the chart's instrument, and its
  // title shows "name(code)"; the chart's picture is saved as `shot`.
  void ExpectChartFollows(IView *chart, const std::string &code, const char *shot) {
    ChooseInEntry(code);
    EXPECT_EQ(chart->Instrument().market, sim::kBrokerContractMarket);
    EXPECT_EQ(chart->Instrument().index, IndexOf(code));
    Run(2000);
    EXPECT_TRUE(DrawnContaining(ViewControl(chart), "(" + code + ")")) << "the chart does not show " << code;
    Shot(ViewControl(chart), shot);
  }
};

TEST_F(RoadTradingKeys, ContractChosenInTheOrderEntryMovesTheActiveBoardAndChart) {
  ASSERT_GE(account.contracts.size(), 4u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code,
                    third = account.contracts[2].code, fourth = account.contracts[3].code;
  StartOnTheBoard(first);
  if (HasFatalFailure()) return;
  TReport *board = Board();
  ASSERT_EQ(Params().SyncContract, 1);

  // On: the board's current row follows the contract chosen in the entry.
  ChooseInEntry(second);
  EXPECT_EQ(board->DrawGrid1->Row(), BoardRow(board, second));
  EXPECT_EQ(board->RowInstrument(board->DrawGrid1->Row() - 1).index, IndexOf(second));
  Shot(frame, "order_entry_sync_board");
  // Off: the board keeps its row.
  Params().SyncContract = 0;
  ChooseInEntry(third);
  EXPECT_EQ(board->DrawGrid1->Row(), BoardRow(board, second));
  EXPECT_EQ(Panel()->OrderEntry()->OrderInstrument().index, IndexOf(third));

  // A chart as the active view: Enter on the board's row opens the trend chart of it.
  ClickRow(board, second);
  board->DrawGrid1->SetFocus();
  driver.PressKey("Enter");
  board = nullptr;
  Run(3000);
  IView *trend = FindView(VIEW_TREND);
  ASSERT_NE(trend, nullptr);
  ASSERT_EQ(trend->Instrument().index, IndexOf(second));
  ChooseInEntry(fourth);
  EXPECT_EQ(trend->Instrument().index, IndexOf(second)) << "followed with the option off";
  Params().SyncContract = 1;
  ExpectChartFollows(trend, third, "order_entry_sync_trend");

  // The technical chart in its place ("K线图") follows the same way.
  TControl *klineButton = driver.FindByCaption("K线图", frame);
  ASSERT_NE(klineButton, nullptr);
  driver.Click(klineButton);
  trend = nullptr;
  Run(3000);
  IView *chart = FindView(VIEW_TECH);
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Instrument().index, IndexOf(third));
  ExpectChartFollows(chart, fourth, "order_entry_sync_tech_chart");
}

// The daily name tables of markets 0 and 1 each list a new contract ahead of the others,
// so that every instrument index of those markets moves, while the trader types the volume
// in the order entry with the board the active view: the order entry keeps its contract of
// the trading market and the focus, and a contract chosen in it afterwards still moves the
// board's current row.
TEST_F(RoadTradingKeys, RoadTheOrderEntryKeepsItsContractAcrossNewNameTables) {
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code;
  StartOnTheBoard(second);
  if (HasFatalFailure()) return;
  ChooseInEntry(first);
  TOrderEntry *entry = Panel()->OrderEntry();
  ASSERT_NE(entry, nullptr);
  const STKPTR held(sim::kBrokerContractMarket, 0, static_cast<WORD>(IndexOf(first)));
  ASSERT_EQ(entry->OrderInstrument(), held);
  ASSERT_EQ(entry->Shown().contract->Text(), first);
  TWinControl *volume = entry->Shown().volume;
  volume->SetFocus();
  driver.Pump();
  ASSERT_TRUE(volume->Focused());
  for (const int market : {0, 1}) {
    SCOPED_TRACE(market);
    const std::string fresh = NextTable(market);
    RequestOperations().RequestNameTable(market);
    ASSERT_TRUE(Took(market, fresh)) << "no new name table";
    EXPECT_EQ(entry->OrderInstrument(), held);
    EXPECT_EQ(entry->Shown().contract->Text(), first);
    EXPECT_TRUE(volume->Focused()) << "the new table took the focus from the order entry";
  }
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ChooseInEntry(second);
  EXPECT_EQ(entry->OrderInstrument().index, IndexOf(second));
  EXPECT_EQ(board->DrawGrid1->Row(), BoardRow(board, second));
}

TEST_F(RoadTradingKeys, FunctionKeysSelectTradingPagesOnlyInsideThePanel) {
  ASSERT_GE(account.contracts.size(), 1u);
  StartOnTheBoard(account.contracts[0].code);
  if (HasFatalFailure()) return;
  TTradePanel *panel = Panel();
  // As in the program, the panel's controls hang from the frame itself.
  ASSERT_EQ(static_cast<TWinControl *>(frame), panel->Root());
  ASSERT_GE(panel->PageState(), 12);
  ASSERT_GE(panel->XPTreeView1->Items()->Count(), 2);
  const int page = TradingPage();
  ASSERT_NE(page, 1);

  // F2 on the board: no trading page (价量分布 is a chart's command).
  TReport *board = Board();
  board->DrawGrid1->SetFocus();
  driver.PressKey("F2");
  EXPECT_EQ(TradingPage(), page);

  // F2 on the trend chart: its price-volume distribution, no trading page.
  driver.PressKey("Enter");
  board = nullptr;
  Run(3000);
  IView *trend = FindView(VIEW_TREND);
  ASSERT_NE(trend, nullptr);
  ASSERT_NE(CommandsOf(trend), nullptr);
  ASSERT_EQ(CommandsOf(trend)->Attributes().options & TREND_MODE_DISTRIBUTION, 0);
  ViewControl(trend)->SetFocus();
  driver.Pump();
  driver.PressKey("F2");
  EXPECT_EQ(TradingPage(), page);
  EXPECT_NE(CommandsOf(trend)->Attributes().options & TREND_MODE_DISTRIBUTION, 0);

  // F2 inside the panel: the trading page of node 1, and the chart left as it was.
  CommandsOf(trend)->Attributes().options &= ~TREND_MODE_DISTRIBUTION;
  panel->XPTreeView1->SetFocus();
  driver.Pump();
  driver.PressKey("F2");
  EXPECT_EQ(TradingPage(), 1);
  EXPECT_EQ(CommandsOf(trend)->Attributes().options & TREND_MODE_DISTRIBUTION, 0);
}

}  // namespace
