// A dialog comes up in front of the program's own stay-on-top windows: with 预警系统 up over
// the middle of the screen, the board's 加入预警 opens its editor in front of it, where a
// click and the keys reach it; once it is closed 预警系统 is on top again.
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "quoteviews/TModifyAlert.h"

namespace {

using RoadDialogFront = RoadTradingViews;

TEST_F(RoadDialogFront, RoadTheBoardsAlertEditorComesUpInFrontOfTheAlertWindow) {
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  ASSERT_GE(board->RowCount(), 1);
  ASSERT_TRUE(ChooseFromMenuBar("工具", "预警列表(&L)"));
  driver.Pump();
  TCustomForm *alarms = VisibleForm("预警系统");
  ASSERT_NE(alarms, nullptr);
  ASSERT_NE(GetWindowLong(alarms->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "预警系统 no longer stays on top";
  // The trader has moved it over the middle of the screen, where dialogs come up.
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  alarms->SetBounds((work.left + work.right) / 2 - 300, (work.top + work.bottom) / 2 - 200, 600, 400);
  driver.Pump();

  HWND front = nullptr, editorWindow = nullptr;
  bool alarmsDisabled = false;
  std::string typed;
  driver.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TModifyAlert *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr);
    editorWindow = editor->Handle();
    RECT r;
    GetWindowRect(editor->Handle(), &r);
    front = GetAncestor(WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), GA_ROOT);
    alarmsDisabled = !IsWindowEnabled(alarms->Handle());
    // The user's click and keys: the first condition ticked, a price typed into it.
    driver.Click(editor->CheckBoxes[0]);
    driver.Click(editor->Edits[0]);
    driver.TypeText("3650");
    typed = editor->Edits[0]->Text();
    driver.Pump();
    Shot(editor, "road_alert_editor_over_alarms");
    driver.PressKey("Esc");
  });
  const RECT cell = board->DrawGrid1->CellRect(1, 1);
  driver.AnswerPopupMenu("加入预警(&A)");
  driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  driver.Pump();
  EXPECT_EQ(forms::PendingModalAnswers(), 0u) << "加入预警 opened no editor";
  forms::ClearModalAnswers();
  EXPECT_TRUE(alarmsDisabled);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front, editorWindow) << "the editor came up behind 预警系统";
  EXPECT_EQ(typed, "3650") << "the editor did not answer the keys";
  // 预警系统 is enabled and on top again.
  EXPECT_TRUE(IsWindowEnabled(alarms->Handle()));
  EXPECT_NE(GetWindowLong(alarms->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

}  // namespace
