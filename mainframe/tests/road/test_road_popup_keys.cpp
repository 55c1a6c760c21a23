// The keys after a dialog opened from a view's context menu, as a trader meets them with the
// trading panel logged in: the keys are in the panel; a right click on the view, an item of
// its context menu, the dialog closed. A press of any mouse button on the board's grid takes
// the keys, so afterwards a typed character opens the keyboard wizard on the board and F5
// is the board's command, not the panel's trading page.
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "quoteviews/TAdjTitle.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModifyAlert.h"

namespace {

class RoadPopupKeys : public RoadTradingViews {
 protected:
  // Logs in to quotes and trading with the trading market's block on the board.
  TReport *StartOnTheBoard() {
    TReport *board = ShowTradingMarket(false);
    if (!board || !Panel() || !LogInToTrading(Panel())) return nullptr;
    driver.Pump();
    return Board();
  }
  // True while the keyboard focus is in the control or one of its children.
  static bool HasTheKeys(TWinControl *control) {
    const HWND focus = GetFocus();
    return control && focus && (focus == control->Handle() || IsChild(control->Handle(), focus));
  }
  // Types `code`'s first character where the keys are; true when the keyboard wizard came up
  // (it is closed again by Esc).
  bool TypedCodeOpensTheWizard(const std::string &code) {
    bool shown = false;
    driver.AnswerNextModal([&] {
      shown = VisibleForm("智能键盘") != nullptr;
      driver.PressKey("Escape");
    });
    driver.TypeText(code.substr(0, 1));
    driver.Pump();
    if (!shown) forms::ClearModalAnswers();
    return shown;
  }
  // The middle of the board's name cell of grid row `row`.
  static POINT RowPoint(TReport *board, int row) {
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }
};

TEST_F(RoadPopupKeys, RoadADialogFromTheBoardsMenuHandsTheKeysToTheBoard) {
  ASSERT_GE(account.contracts.size(), 3u);
  TReport *board = StartOnTheBoard();
  ASSERT_NE(board, nullptr);
  const std::string code = account.contracts[0].code;

  // Each dialog of the board's context menu, closed as a trader closes it.
  const struct Case {
    const char *name;
    TMenuItem *TReport::*item;
    std::function<void(TCustomForm *)> close;
  } cases[] = {
      {"add alert, Enter", &TReport::N8,
       [&](TCustomForm *dialog) {
         auto *editor = dynamic_cast<TModifyAlert *>(dialog);
         ASSERT_NE(editor, nullptr);
         driver.Click(editor->CheckBoxes[0]);
         editor->Edits[0]->SetFocus();
         driver.TypeText("99999");
         driver.PressKey("Enter");
         EXPECT_EQ(editor->ModalResult(), mrOk);
       }},
      {"columns, cancel", &TReport::N10,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dynamic_cast<TAdjTitle *>(dialog), nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
      {"add block, cancel", &TReport::N1,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dynamic_cast<TEdtBlk *>(dialog), nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
      {"options, cancel", &TReport::O1,
       [&](TCustomForm *dialog) {
         ASSERT_NE(dialog, nullptr);
         driver.Click(driver.FindByCaption("取消", dialog));
       }},
  };
  int row = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The keys in the trading panel, on its page tree.
    Panel()->XPTreeView1->SetFocus();
    driver.Pump();
    ASSERT_TRUE(HasTheKeys(Panel()->XPTreeView1));
    const int page = TradingPage();

    // A right click on a row, the item, the dialog closed.
    bool dialogShown = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      dialogShown = dialog != nullptr && dialog != frame;
      if (!dialogShown) return;
      c.close(dialog);
      // A dialog that stayed open is ended, so that the road goes on.
      if (dialog->Visible() && dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->SetModalResult(mrCancel);
      }
    });
    driver.AnswerPopupMenu((board->*c.item)->Command());
    driver.RightClick(board->DrawGrid1, RowPoint(board, row));
    Run(1000);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(board->DrawGrid1->Row(), row) << "the right click did not move the current row";

    // The keys are the board's: a typed code opens the wizard, F5 leaves the panel alone.
    EXPECT_TRUE(HasTheKeys(board->DrawGrid1)) << "the keys are not on the board";
    EXPECT_TRUE(TypedCodeOpensTheWizard(code)) << "a typed code opened no wizard";
    driver.PressKey("F5");
    Run(1000);
    EXPECT_EQ(TradingPage(), page) << "F5 reached the trading panel";
    EXPECT_TRUE(FindView(VIEW_TREND) || FindView(VIEW_TECH)) << "F5 opened no chart of the row";
    // F5 opened the row's chart in the board's place: 后退 brings the board back.
    if (!Board()) {
      driver.Click(driver.FindByCaption("后退", frame));
      Run(1000);
    }
    board = Board();
    ASSERT_NE(board, nullptr);
    row = row == 2 ? 3 : 2;
  }
}

}  // namespace
