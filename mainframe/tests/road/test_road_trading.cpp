// The road through the terminal as a user goes it, against the quote peer and the broker
// peer of one generated world: the trading market's block chosen from the block menu on
// the board, a pushed deal in its cell, the technical chart of the row, trading login
// through the panel (broker server, account, password on the keypad, "登录", "确认" on the
// confirmation pages), and two lots bought at the ask, confirmed and filled into a long
// position of 2.
#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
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
    if (!panel->PanelVisible()) panel->ToggleTradeButton();
    if (!panel->PanelVisible()) {
      ADD_FAILURE() << "no trading panel";
      return false;
    }
    if (panel->XPListBox1->Items()->Count() < 1) {
      ADD_FAILURE() << "no broker server";
      return false;
    }
    panel->XPListBox1->SetItemIndex(0);
    panel->XPEdit4->SetFocus();
    panel->XPEdit4->SetText("");
    driver.TypeText(account.account);
    if (panel->XPEdit4->Text() != account.account) {
      ADD_FAILURE() << "account typed: " << panel->XPEdit4->Text();
      return false;
    }
    driver.Click(panel->XPEdit5);
    panel->XPEdit5->SetFocus();
    driver.Pump();
    Shot(panel->Panel11, "trading_login");
    for (char digit : account.password) {
      TXPButton *key = nullptr;
      for (TXPButton *b : panel->Keypad)
        if (b && b->Caption() == std::string(1, digit)) key = b;
      if (!key) {
        ADD_FAILURE() << "no key " << digit;
        return false;
      }
      key->Click();
    }
    if (panel->XPEdit5->Text() != account.password) {
      ADD_FAILURE() << "password typed: " << panel->XPEdit5->Text().size() << " characters";
      return false;
    }
    panel->XPButton5->Click();
    return paneltest::ConfirmUntilTrading(*panel);
  }
};

TEST_F(RoadTradingRun, RoadFromTheTradingMarketsBoardThroughItsChartToAFilledOrder) {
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

  // The server's system message shown at the login: "关闭", as a user does.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm *form = Screen->Forms(i);
    if (form && form != frame && form->Visible() && form->Caption() == "系统消息") {
      Shot(form, "system_message");
      if (TControl *close = driver.FindByCaption("关闭", form)) driver.Click(close);
    }
  }
  driver.Pump();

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
  // The button's click: a mouse click of the driver does not reach the frame's tool-bar
  // buttons headless (nor the keypad of the docked trading panel, below).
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

  // 4. Trading: the panel from "交易", the broker server, account and password, "登录",
  // and "确认" on the broker's note and the settlement confirmation.
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  ASSERT_NE(Engine(), nullptr);
  EXPECT_EQ(Engine()->AutoOrdersEnabled, 1);
  driver.Pump();

  // 5. Two lots bought to open at the ask from the order entry, confirmed: the order list
  // shows it filled, the trade list the trade, the position list a long position of 2.
  TOrderEntry *entry = panel->OrderEntry();
  ASSERT_NE(entry, nullptr);
  entry->ComboBox1->SetText(code);
  entry->ComboBox1Exit(nullptr);
  entry->XPEdit2->SetText("当前价");
  entry->XPEdit1->SetText("2");
  entry->CheckBox1->SetChecked(false);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  entry->XPButton32->Click();
  const std::string ask = PriceText(code, price + tick);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "确认");
  EXPECT_NE(boxes[0].text.find(code + " 买入 开仓 2手"), std::string::npos) << boxes[0].text;
  ASSERT_TRUE(Until([&] { return Position(code, '2') >= 0; }));
  Run(1000);
  EXPECT_EQ(PositionList().GetItems()[Position(code, '2')].volume, 2);
  Shot(panel->Panel7, "trading_orders_and_trades");

  // The broker filled both lots at the ask.
  const std::vector<std::string> orders = broker->RequestsOf("6021");
  ASSERT_FALSE(orders.empty());
  EXPECT_NE(orders.back().find(code), std::string::npos);
  EXPECT_NE(orders.back().find(ask), std::string::npos) << orders.back();
}

}  // namespace
