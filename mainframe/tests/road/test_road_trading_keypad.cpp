// The trading login's on-screen keypad goes when the focus leaves the password field for a
// view: the panel hangs from the frame, the quote board and the charts live in the page
// inside it, and a click from the field into the board's grid or into a chart is the
// field's exit, after which the frame's focus check hides the eleven keys. A click into the
// field again brings them back. The classic order entry's button block likewise takes its
// focus colour while the focus is in it and loses it when a click goes into the board.
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TOptionDlg.h"

namespace {

class RoadTradingKeypad : public RoadTradingViews {
 protected:
  // Every key of the keypad is shown on the screen.
  static bool KeypadShown(TTradePanel *panel) {
    for (TXPButton *key : panel->Keypad)
      if (!key || !key->HandleAllocated() || !IsWindowVisible(key->Handle())) return false;
    return true;
  }
  // No key of the keypad is shown.
  static bool KeypadHidden(TTradePanel *panel) {
    for (TXPButton *key : panel->Keypad)
      if (key && key->HandleAllocated() && IsWindowVisible(key->Handle())) return false;
    return true;
  }
  // A click into the password field of the login page: the keypad comes.
  void ClickPassword(TTradePanel *panel) {
    driver.Click(panel->XPEdit5);
    driver.Pump();
    ASSERT_EQ(GetFocus(), panel->XPEdit5->Handle());
    ASSERT_TRUE(KeypadShown(panel));
  }
  // A click into a view's control, away from the panel: the keypad goes.
  void ClickAwayInto(TTradePanel *panel, TWinControl *control, POINT at, const char *what) {
    SCOPED_TRACE(what);
    driver.Click(control, at);
    driver.Pump();
    EXPECT_EQ(GetFocus(), control->Handle());
    EXPECT_TRUE(KeypadHidden(panel));
    EXPECT_FALSE(panel->Keypad[0]->Visible());
  }
};

TEST_F(RoadTradingKeypad, TheKeypadGoesWhenTheFocusMovesIntoTheBoardOrAChart) {
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
  Run(2000);
  ASSERT_TRUE(panel->PanelVisible());
  ASSERT_EQ(panel->PageId(), 0);

  // The board's grid: a click on a contract's row.
  const std::string code = account.contracts[0].code;
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0) << code;
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  const POINT inCell{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  // The board lies in a page of its own, not on the frame with the panel.
  ASSERT_NE(GetTopParentForm(board->DrawGrid1), GetTopParentForm(panel->XPEdit5));
  ClickPassword(panel);
  Shot(frame, "trading_keypad_shown");
  ClickAwayInto(panel, board->DrawGrid1, inCell, "the board's grid");
  Shot(frame, "trading_keypad_gone");
  // Back and away again: the field hears its enter and exit each time.
  ClickPassword(panel);
  ClickAwayInto(panel, board->DrawGrid1, inCell, "the board's grid again");

  // The row's chart (Enter on the board).
  board->DrawGrid1->SetFocus();
  driver.PressKey("Enter");
  Run(3000);
  IView *trend = FindView(VIEW_TREND);
  ASSERT_NE(trend, nullptr);
  TWinControl *chart = ViewControl(trend);
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(GetTopParentForm(chart), GetTopParentForm(panel->XPEdit5));
  ClickPassword(panel);
  ClickAwayInto(panel, chart, POINT{chart->ClientWidth() / 4, chart->ClientHeight() / 2}, "the chart");
  // A key pressed after the field keeps the keypad; a click from the key into the chart
  // hides it.
  ClickPassword(panel);
  driver.Click(panel->Keypad[0]);
  driver.Pump();
  EXPECT_TRUE(KeypadShown(panel));
  EXPECT_EQ(panel->XPEdit5->Text(), panel->Keypad[0]->Caption());
  ClickAwayInto(panel, chart, POINT{chart->ClientWidth() / 4, chart->ClientHeight() / 2}, "the chart from a key");
}

TEST_F(RoadTradingKeypad, TheOrderButtonBlockLosesItsFocusColourWhenTheFocusMovesIntoTheBoard) {
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  driver.Pump();
  // The classic order entry: "使用简洁的下单界面。" unchecked in the parameter dialog.
  bool shown = false;
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TOptionDlg *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    ASSERT_TRUE(dialog->XPCheckBox14->Checked());
    driver.Click(dialog->XPCheckBox14);
    EXPECT_FALSE(dialog->XPCheckBox14->Checked());
    driver.Click(dialog->XPButton1);
  });
  ASSERT_TRUE(Navigate(panel, "参数设置"));
  ASSERT_TRUE(shown);
  driver.Pump();
  TOrderEntry *entry = panel->OrderEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_FALSE(entry->Simple());
  ASSERT_TRUE(entry->OwnerDrawPanel1->Visible());

  const std::string code = account.contracts[0].code;
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0) << code;
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  const POINT inCell{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  const TColor focusColour = static_cast<TColor>(0x8BDEFC);
  // A click on the block gives the focus to "查可开" and the block its colour; a button of
  // the block keeps it; a click into the board's grid turns the block white again.
  const struct {
    const char *what;
    TWinControl *into;
  } ways[] = {{"查可开", entry->XPButton39}, {"一键下单", entry->CheckBox1}};
  for (const auto &way : ways) {
    SCOPED_TRACE(way.what);
    driver.Click(entry->OwnerDrawPanel1, POINT{4, entry->OwnerDrawPanel1->ClientHeight() - 4});
    driver.Pump();
    EXPECT_EQ(GetFocus(), entry->XPButton39->Handle());
    EXPECT_EQ(entry->OwnerDrawPanel1->Color(), focusColour);
    if (way.into != entry->XPButton39) {
      way.into->SetFocus();
      driver.Pump();
      EXPECT_EQ(entry->OwnerDrawPanel1->Color(), focusColour);
    }
    driver.Click(board->DrawGrid1, inCell);
    driver.Pump();
    EXPECT_EQ(GetFocus(), board->DrawGrid1->Handle());
    EXPECT_EQ(entry->OwnerDrawPanel1->Color(), clWhite);
  }
  Shot(panel->Panel7, "trading_block_left");
}

}  // namespace
