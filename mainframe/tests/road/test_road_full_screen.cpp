// Full screen (Ctrl+P) on and off with the trading panel, as a trader meets it: the panel,
// its height and the keys come back where they were, docked, floating and folded with the
// quick-deal bar; F12, the 交易 button, restore, maximise and 状态栏 still show and hide what
// they should afterwards, and a drag of the panel's splitter moves the panel, not the status
// bar. The keys stay with the view the trader used: after full screen on and off, and after
// a message box of the frame, typed digits open the keyboard wizard over that view and land
// in no field of the trading panel.
#include <string>

#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/WindowPlacement.h"
#include "tradepanel/OrderEntry.h"

namespace {

class RoadFullScreen : public RoadTradingViews {
 protected:
  bool FullScreen() { return frame->Menus()->Checked(FrameMenuFlag::FullScreen); }
  // Ctrl+P where the keys are now.
  void CtrlP() {
    driver.PressKey("Ctrl+P");
    driver.Pump();
    Run(1000);
  }
  // A click of the real mouse at a screen point (it reaches whatever window is there).
  void ClickAt(POINT screen) {
    platform::ForgetLastClick();
    driver.MouseAt(WM_MOUSEMOVE, screen);
    driver.MouseAt(WM_LBUTTONDOWN, screen);
    driver.MouseAt(WM_LBUTTONUP, screen);
    driver.Pump();
  }
  // The user clicks the board on its current row: the board has the keys.
  void ClickBoard() {
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    const RECT cell = board->DrawGrid1->CellRect(1, std::max(1, board->DrawGrid1->Row()));
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    driver.Pump();
    ASSERT_TRUE(board->DrawGrid1->Focused());
  }
  // The docked panel as the trader sees it: shown with its splitter right above it, the
  // status bar below it at the frame's bottom, `height` high.
  void ExpectDocked(int height, const std::string &when) {
    SCOPED_TRACE(when);
    TTradePanel *panel = Panel();
    EXPECT_TRUE(panel->PanelVisible());
    EXPECT_TRUE(panel->Docked());
    EXPECT_TRUE(frame->Panel7->Visible());
    EXPECT_TRUE(frame->Splitter2->Visible());
    EXPECT_EQ(frame->Panel7->Height(), height);
    EXPECT_EQ(frame->Splitter2->Top() + frame->Splitter2->Height(), frame->Panel7->Top());
    EXPECT_EQ(frame->Panel7->Top() + frame->Panel7->Height(), frame->StatusBar->Top());
    EXPECT_EQ(frame->StatusBar->Top() + frame->StatusBar->Height(), frame->ClientHeight());
    EXPECT_TRUE(frame->ToolButton17->Down());
  }
  // Typed digits open the keyboard wizard (closed with Esc) and change no edit of the panel.
  void ExpectDigitsOpenTheWizard(const std::string &when) {
    SCOPED_TRACE(when);
    TTradePanel *panel = Panel();
    const std::string account = panel->XPEdit4->Text();
    bool wizard = false;
    std::string typed;
    driver.AnswerNextModal([&] {
      TCustomForm *form = driver.ActiveForm();
      wizard = form && form->Caption() == "智能键盘";
      if (wizard)
        if (auto *edit = dynamic_cast<TCustomEdit *>(driver.FocusedControl())) typed = edit->Text();
      driver.PressKey("Esc");
    });
    driver.TypeText("6");
    Run(1000);
    forms::ClearModalAnswers();
    EXPECT_TRUE(wizard) << "no keyboard wizard";
    EXPECT_EQ(typed, "6");
    EXPECT_EQ(panel->XPEdit4->Text(), account) << "the digit went to the trading panel";
  }
  // The splitter above the docked panel dragged with the mouse by dy pixels.
  void DragSplitter(int dy) {
    TSplitter *splitter = frame->Splitter2;
    const POINT at{splitter->Width() / 2, splitter->Height() / 2};
    driver.MouseDown(splitter, at);
    driver.MouseMove(splitter, POINT{at.x, at.y + dy / 2});
    driver.MouseMove(splitter, POINT{at.x, at.y + dy});
    driver.MouseUp(splitter, POINT{at.x, at.y + dy});
    driver.Pump();
  }
  // A double click on the row of a position in the positions page (the buttons delivered
  // as the mouse gives them).
  void DoubleClickPosition(const std::string &contract) {
    TTradePanel *panel = Panel();
    ASSERT_TRUE(Navigate(panel, "持仓"));
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return panel->RefreshMark() == 0 && panel->XPListView3->Items()->Count() > 0;
    }));
    int row = -1;
    for (int i = 0; i < panel->XPListView3->Items()->Count() && row < 0; ++i)
      if (panel->XPListView3->Items()->Item(i)->Caption() == contract) row = i;
    ASSERT_GE(row, 0) << contract;
    panel->XPListView3->Items()->Item(row)->MakeVisible(false);
    driver.Pump();
    const RECT r = panel->XPListView3->Items()->Item(row)->DisplayRect(drBounds);
    const POINT at{r.left + 10, (r.top + r.bottom) / 2};
    driver.DoubleClick(panel->XPListView3, at);
    driver.Pump();
  }
};

TEST_F(RoadFullScreen, RoadCtrlPTwiceKeepsTheDockedPanelItsHeightAndTheKeys) {
  ASSERT_GE(account.positions.size(), 1u);
  ASSERT_NE(ShowTradingMarket(false), nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  Run(1000);
  ASSERT_TRUE(panel->Docked());
  const int height = frame->Panel7->Height();
  ASSERT_GE(height, frame->Splitter2->MinSize());
  const int statusHeight = frame->StatusBar->Height();
  ExpectDocked(height, "logged in");
  ASSERT_TRUE(IsZoomed(frame->Handle()));

  WINDOWPLACEMENT before{};
  before.length = sizeof before;
  ASSERT_TRUE(GetWindowPlacement(frame->Handle(), &before));

  ClickBoard();
  CtrlP();
  ASSERT_TRUE(FullScreen());
  Shot(frame, "full_screen_on_with_the_panel");
  ExpectDocked(height, "full screen");
  CtrlP();
  ASSERT_FALSE(FullScreen());
  EXPECT_TRUE(IsZoomed(frame->Handle())) << "not maximised again";
  // A restore gives the place the frame had before.
  WINDOWPLACEMENT after{};
  after.length = sizeof after;
  ASSERT_TRUE(GetWindowPlacement(frame->Handle(), &after));
  EXPECT_EQ(after.rcNormalPosition.left, before.rcNormalPosition.left);
  EXPECT_EQ(after.rcNormalPosition.top, before.rcNormalPosition.top);
  EXPECT_EQ(after.rcNormalPosition.right, before.rcNormalPosition.right);
  EXPECT_EQ(after.rcNormalPosition.bottom, before.rcNormalPosition.bottom);
  ExpectDocked(height, "full screen off");
  Shot(frame, "full_screen_off_with_the_panel");
  ExpectDigitsOpenTheWizard("full screen off");

  // F12 twice: the panel goes and comes back as it was.
  ClickBoard();
  driver.PressKey("F12");
  driver.Pump();
  EXPECT_FALSE(panel->PanelVisible());
  EXPECT_FALSE(frame->Panel7->Visible());
  ClickBoard();
  driver.PressKey("F12");
  driver.Pump();
  ExpectDocked(height, "F12 twice");

  // A double click on a position prepares its close in the entry.
  const std::string contract = account.positions.front().contract;
  DoubleClickPosition(contract);
  EXPECT_EQ(panel->OrderEntry()->Shown().contract->Text(), contract);

  // The 交易 button twice, then restore and maximise by the menu bar's button.
  driver.Click(frame->ToolButton17);
  EXPECT_FALSE(panel->PanelVisible());
  driver.Click(frame->ToolButton17);
  ExpectDocked(height, "the trade button twice");
  ClickAt(MenuBarButtonCentre(frame->menuBar, 1));
  ASSERT_FALSE(IsZoomed(frame->Handle()));
  EXPECT_TRUE(frame->Panel7->Visible());
  EXPECT_GT(frame->Panel7->Height(), 0);
  ClickAt(MenuBarButtonCentre(frame->menuBar, 1));
  ASSERT_TRUE(IsZoomed(frame->Handle()));
  ExpectDocked(height, "restored and maximised");

  // 状态栏 off and on: the panel stays above the status bar.
  ASSERT_TRUE(ChooseFromMenuBar("系统", "状态栏(&S)"));
  EXPECT_FALSE(frame->StatusBar->Visible());
  EXPECT_EQ(frame->Panel7->Top() + frame->Panel7->Height(), frame->ClientHeight());
  ASSERT_TRUE(ChooseFromMenuBar("系统", "状态栏(&S)"));
  EXPECT_TRUE(frame->StatusBar->Visible());
  ExpectDocked(height, "the status bar off and on");

  // The splitter moves the panel; the status bar keeps its height.
  DragSplitter(-60);
  EXPECT_EQ(frame->Panel7->Height(), height + 60);
  EXPECT_EQ(frame->StatusBar->Height(), statusHeight);
  ExpectDocked(height + 60, "dragged up");
}

// The same in the panel's other layouts: floating, and folded with the quick-deal bar.
TEST_F(RoadFullScreen, RoadCtrlPTwiceKeepsTheFloatingAndTheFoldedPanel) {
  ASSERT_NE(ShowTradingMarket(false), nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  Run(1000);
  const int dockedHeight = frame->Panel7->Height();
  // The trader's option off: a click on the board leaves the floating panel up.
  Params().FloatUIAutoHide = 0;
  driver.Click(panel->SpeedButton3);  // 浮动
  driver.Pump();
  ASSERT_FALSE(panel->Docked());
  struct Case {
    const char *name;
    bool folded;
  } cases[] = {{"floating", false}, {"folded with the bar", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if ((panel->XPButton48->Tag() != 0) != c.folded) driver.Click(panel->XPButton48);
    driver.Pump();
    ASSERT_TRUE(panel->PanelVisible());
    const RECT before = frame->Panel7->BoundsRect();
    const bool barShown = panel->PanelQuickDeal->Visible();
    ClickBoard();
    CtrlP();
    ASSERT_TRUE(FullScreen());
    CtrlP();
    ASSERT_FALSE(FullScreen());
    EXPECT_TRUE(panel->PanelVisible());
    EXPECT_FALSE(panel->Docked());
    const RECT after = frame->Panel7->BoundsRect();
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(panel->PanelQuickDeal->Visible(), barShown);
    ExpectDigitsOpenTheWizard(std::string(c.name) + ", full screen off");
    Shot(frame, std::string("full_screen_off_") + (c.folded ? "folded" : "floating"));
  }
  // Docked again: the height it had.
  if (panel->XPButton48->Tag() != 0) driver.Click(panel->XPButton48);
  driver.Click(panel->SpeedButton3);
  driver.Pump();
  ASSERT_TRUE(panel->Docked());
  ExpectDocked(dockedHeight, "docked again");
}

// On the trading login page the panel keeps its place too, and the keys stay with the view.
TEST_F(RoadFullScreen, RoadCtrlPTwiceOnTheLoginPageLeavesTheKeysWithTheView) {
  ASSERT_NE(ShowTradingMarket(false), nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->PanelVisible());
  const int height = frame->Panel7->Height();
  ClickBoard();
  CtrlP();
  ASSERT_TRUE(FullScreen());
  CtrlP();
  ASSERT_FALSE(FullScreen());
  ExpectDocked(height, "full screen off on the login page");
  ExpectDigitsOpenTheWizard("full screen off on the login page");
}

// Logged in but not yet past the pages the login stops at (the first confirmation, then the
// settlement statement with its 确认 not yet pressed), a click on the board takes the keys
// from the panel: full screen on and off leaves them with the board, so the second Ctrl+P
// ends full screen and typed digits open the wizard; the page still waits for its 确认.
TEST_F(RoadFullScreen, RoadCtrlPTwiceOnTheLoginConfirmationPagesLeavesTheKeysWithTheView) {
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(StartTradingLogin(panel));
  const int height = frame->Panel7->Height();
  const struct {
    int page;
    const char *name;
  } pages[] = {{2, "the login report"}, {1, "the settlement statement"}};
  for (const auto &p : pages) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->PageId() == p.page; }, 20000)) << "page " << panel->PageId();
    ASSERT_TRUE(panel->XPButton19->Focused()) << "确认 has not the keys";
    ClickBoard();
    CtrlP();
    ASSERT_TRUE(FullScreen());
    EXPECT_TRUE(board->DrawGrid1->Focused()) << "full screen took the keys from the board";
    CtrlP();
    EXPECT_FALSE(FullScreen()) << "the second Ctrl+P did not end full screen";
    EXPECT_TRUE(board->DrawGrid1->Focused()) << "full screen off took the keys from the board";
    ExpectDocked(height, "full screen off");
    ExpectDigitsOpenTheWizard("full screen off");
    Shot(frame, std::string("full_screen_off_on_page_") + std::to_string(p.page));
    EXPECT_EQ(panel->PageId(), p.page);
    driver.Click(panel->XPButton19);
  }
  ASSERT_TRUE(paneltest::ConfirmUntilTrading(*panel));
  EXPECT_EQ(panel->PageId(), 12);
}

// A message box of the frame (指标参数 with no indicator chosen), answered with Enter: the
// keys go back to the chart.
TEST_F(RoadFullScreen, RoadAfterAFrameMessageBoxDigitsOpenTheWizardOverTheChart) {
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  Run(1000);
  ClickBoard();
  driver.PressKey("Enter");
  Run(3000);
  TControl *kline = driver.FindByCaption("K线图", frame);
  ASSERT_NE(kline, nullptr);
  driver.Click(kline);
  Run(3000);
  IView *chart = FindView(VIEW_TECH);
  ASSERT_NE(chart, nullptr);
  TWinControl *view = ViewControl(chart);
  driver.Click(view, POINT{view->ClientWidth() / 5, view->ClientHeight() / 5});
  driver.Pump();
  ASSERT_EQ(frame->PageHost()->ActiveView(), chart) << frame->PageHost()->ActiveView()->Kind();

  platform::MessageBoxScript::Clear();
  std::string text;
  driver.AnswerNextMessageBox(IDOK);
  ASSERT_TRUE(ChooseFromMenuBar("分析", "指标参数(&P)"));
  Run(1000);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u) << "no message box";
  EXPECT_EQ(frame->PageHost()->ActiveView(), chart) << "A " << frame->PageHost()->ActiveView()->Kind() << " " << boxes[0].text;
  ExpectDigitsOpenTheWizard("after the message box");
  EXPECT_EQ(frame->PageHost()->ActiveView(), chart) << "B " << frame->PageHost()->ActiveView()->Kind();
}

}  // namespace
