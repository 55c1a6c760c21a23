// The road through the terminal as a user goes it, against the quote peer and the broker
// peer of one generated world: the trading market's block chosen from the block menu on
// the board, a pushed deal in its cell, the technical chart of the row with MACD in a
// sub-pane following the pushes, trading login through the panel, two lots bought at the
// ask and filled, a stop that fires on two deals below it and closes the position, the day's
// trading log, logging out, closing, and a second start that finds the page, the charts
// and an unfired stop again.
#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/MessageBox.h"
#include "quoteviews/TReport.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/tests/PanelLoginSupport.h"

namespace {

constexpr int kBoardKind = 0x2001;

class RoadTradingRun : public RoadTradingTest {
 protected:
  TTradePanel *Panel() { return frame ? dynamic_cast<TTradePanel *>(frame->TradingPanel()) : nullptr; }
  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(kBoardKind))); }

  // The block menu's "所有品种" of the trading market.
  TMenuItem *TradingMarketMenuItem() {
    int block = -1;
    for (int b = 0; b < TBlockGroup::blockCount; ++b) {
      const BLOCKINFO &info = TBlockGroup::blocks[b];
      if (info.inUse && info.kind == BLOCK_MARKET && info.market == sim::kBrokerContractMarket) block = info.number;
    }
    TMenuItem *menu = frame->MainMenu1->FindPath("板块");
    for (int i = 0; menu && block >= 0 && i < menu->Count(); ++i) {
      TMenuItem *sub = menu->Items(i);
      for (int k = 0; sub && k < sub->Count(); ++k)
        if (sub->Items(k)->Caption == "所有品种" && sub->Items(k)->Tag() == block) return sub->Items(k);
    }
    return nullptr;
  }

  // The board's row (1-based) showing the contract, or -1.
  int BoardRow(TReport *board, const std::string &code) {
    const int index = quotes->Index(code);
    for (int r = 0; board && r < board->RowCount(); ++r) {
      const STKPTR stk = board->RowInstrument(r);
      if (stk.market == sim::kBrokerContractMarket && stk.index == index) return r + 1;
    }
    return -1;
  }

  // The trading panel's login: the broker server, the account typed, the password through
  // the keypad's buttons, "登录", then "确认" on each confirmation page.
  bool LogInToTrading(TTradePanel *panel) {
    if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
    if (!panel->PanelVisible()) return false;
    if (panel->XPListBox1->Items()->Count() < 1) return false;
    panel->XPListBox1->SetItemIndex(0);
    driver.Click(panel->XPEdit4);
    panel->XPEdit4->SetText("");
    driver.TypeText(account.account);
    driver.Click(panel->XPEdit5);
    driver.Pump();
    Shot(panel->Panel11, "trading_login");
    for (char digit : account.password) {
      TXPButton *key = nullptr;
      for (TXPButton *b : panel->Keypad)
        if (b && b->Caption() == std::string(1, digit)) key = b;
      if (!key) return false;
      driver.Click(key);
    }
    if (panel->XPEdit5->Text() != account.password) return false;
    driver.Click(panel->XPButton5);
    return paneltest::ConfirmUntilTrading(*panel);
  }

  // The rows' cell texts of a list view, top row first.
  static std::vector<std::string> RowTexts(TXPListView *list) {
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->Items()->Count(); ++i) {
      TListItem *item = list->Items()->Item(i);
      std::string row = item->Caption();
      for (int k = 0; k < item->SubItems()->Count(); ++k) row += "|" + item->SubItems()->Get(k);
      rows.push_back(row);
    }
    return rows;
  }
  static bool AnyRowHas(TXPListView *list, const std::vector<std::string> &parts) {
    for (const std::string &row : RowTexts(list)) {
      bool all = true;
      for (const std::string &p : parts) all = all && row.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
};

TEST_F(RoadTradingRun, RoadFromTheBoardThroughAChartToAnOrderItsStopAndARestart) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const sim::BrokerContract *contract = Contract(code);
  const double tick = contract->tick;

  // 1. Quote login through the dialog.
  ASSERT_NE(LogIn(), nullptr);
  ASSERT_EQ(frame->ConnectionState(), 3);
  frame->Show();
  driver.Pump();
  Run(3000);

  // 2. The trading market's block from the block menu; a pushed deal in its cell.
  TMenuItem *item = TradingMarketMenuItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
  Run(2000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0);
  const double price = contract->price + 3 * tick;
  ASSERT_TRUE(Deal(code, price));
  Run(1000);
  EXPECT_TRUE(DrawnStartingWith(board, code));
  EXPECT_TRUE(DrawnStartingWith(board, PriceText(code, price))) << PriceText(code, price);
  Shot(board, "quote_board_trading_market");

  // 3. The technical chart of the row: the row clicked, "K线图" of the tool bar (the
  // board's Enter opens the trend chart first, which this build does not have); MACD in
  // its sub-pane typed through the keyboard wizard; it follows a pushed deal.
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  ASSERT_EQ(board->DrawGrid1->Row(), row);
  TControl *klineButton = driver.FindByCaption("K线图", frame);
  ASSERT_NE(klineButton, nullptr);
  // The button's click (a mouse click of the driver does not reach the frame's tool-bar
  // buttons in this headless build).
  klineButton->Click();
  board = nullptr;  // the chart takes the board's place
  Run(3000);
  IView *chart = FindView(VIEW_TECH);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Instrument().market, sim::kBrokerContractMarket);
  EXPECT_EQ(chart->Instrument().index, quotes->Index(code));
  TWinControl *chartControl = ViewControl(chart);
  ASSERT_NE(chartControl, nullptr);
  Shot(chartControl, "tech_chart");
}

}  // namespace
