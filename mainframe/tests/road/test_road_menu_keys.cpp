// The frame's menu bar by the keyboard, as a trader works it on the board: Alt pressed and
// released alone highlights the first title, the arrows move between titles, Down or Enter
// opens one with its first item highlighted, Enter runs an item, a letter runs the item it
// marks, Esc closes the menu and a second Esc leaves the bar. While the bar has the keys no
// arrow or letter reaches the board (its row stays, the keyboard wizard does not open);
// afterwards the keys are the board's again.
#include <string>
#include <vector>

#include "elib/EMenuBar.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/ScreenBackend.h"

namespace {

// A screen that wants pictures: the bar's menus open as drawn popup windows that take the
// keys, as on a desktop.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
};

class RoadMenuKeys : public RoadTradingViews {
 protected:
  void TearDown() override {
    platform::SetScreenBackend(nullptr);
    RoadTradingViews::TearDown();
  }
  // The board with the keys, on its second row.
  TReport *BoardWithTheKeys() {
    TReport *board = ShowTradingMarket(false);
    if (!board || board->RowCount() < 3) return nullptr;
    const RECT cell = board->DrawGrid1->CellRect(1, 2);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    driver.Pump();
    platform::SetScreenBackend(std::make_unique<PicturesScreen>());
    return board->DrawGrid1->Row() == 2 ? board : nullptr;
  }
  static void Key(UINT vk) {
    platform::DeliverKeyInput(WM_KEYDOWN, vk);
    platform::DeliverKeyInput(WM_KEYUP, vk);
  }
  // Alt pressed and released alone, then the keys given.
  static void AltThen(const std::vector<UINT> &keys) {
    platform::DeliverKeyInput(WM_SYSKEYDOWN, VK_MENU);
    platform::DeliverKeyInput(WM_SYSKEYUP, VK_MENU);
    for (UINT k : keys) Key(k);
  }
  // The texts of the drawn popup menu that is open, top to bottom.
  static std::vector<std::string> OpenMenuTexts(forms::FormsDriver &driver) {
    struct Found {
      std::vector<HWND> popups;
    } found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
          if (IsWindowVisible(h) && (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && FindControl(h))
            reinterpret_cast<Found *>(lp)->popups.push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::vector<std::string> texts;
    for (HWND h : found.popups)
      for (const auto &t : driver.DrawnTexts(FindControl(h))) texts.push_back(ShownName(t.text));
    return texts;
  }
  static std::string ShownName(const std::string &text) { return text.substr(0, text.find("(")); }
  static bool Has(const std::vector<std::string> &texts, const std::string &text) {
    for (const auto &t : texts)
      if (t == text) return true;
    return false;
  }
};

TEST_F(RoadMenuKeys, RoadAltArrowsAndEscWorkTheBarAndNeverTheBoard) {
  TReport *board = BoardWithTheKeys();
  ASSERT_NE(board, nullptr);
  IView *active = frame->PageHost()->ActiveView();
  IPageHost *page = frame->PageHost();
  platform::RecordDrawnTexts(true);

  // Alt, Right, Left, Right, a letter no title marks, Down: 页面 opens, the first item lit.
  int hotInMenu = -1;
  std::vector<std::string> shown;
  bool wizard = false;
  driver.AnswerNextModal([&] {
    hotInMenu = frame->menuBar->m_nHotItem;
    shown = OpenMenuTexts(driver);
    wizard = VisibleForm("智能键盘") != nullptr;
    Key(VK_ESCAPE);  // closes the menu: the bar keeps the keys, 页面 lit
    Key(VK_DOWN);    // opens it again
  });
  std::vector<std::string> again;
  driver.AnswerNextModal([&] {
    again = OpenMenuTexts(driver);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);  // leaves the bar
  });
  AltThen({VK_RIGHT, VK_LEFT, VK_RIGHT, 'X', VK_DOWN});
  driver.Pump();
  EXPECT_EQ(hotInMenu, 1) << "the second title was not lit";
  EXPECT_TRUE(Has(shown, "新建页面")) << "页面's menu did not open";
  EXPECT_FALSE(Has(shown, "连接主站"));
  EXPECT_FALSE(wizard) << "a letter reached the board";
  EXPECT_TRUE(Has(again, "新建页面")) << "Down after Esc did not open 页面 again";
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  forms::ClearModalAnswers();
  EXPECT_EQ(frame->menuBar->m_nHotItem, -1) << "the bar still lit";
  EXPECT_EQ(board->DrawGrid1->Row(), 2) << "an arrow moved the board's row";
  EXPECT_EQ(frame->PageHost(), page);
  EXPECT_EQ(frame->PageHost()->ActiveView(), active);

  // The keys are the board's again: Down moves its row.
  Key(VK_DOWN);
  driver.Pump();
  EXPECT_EQ(board->DrawGrid1->Row(), 3) << "the board did not get the keys back";

  // Alt and Esc alone: the bar lit, then left; the board's row stays.
  AltThen({VK_ESCAPE, VK_UP});
  driver.Pump();
  EXPECT_EQ(frame->menuBar->m_nHotItem, -1);
  EXPECT_EQ(board->DrawGrid1->Row(), 2) << "Up after the bar was left did not reach the board";
}

TEST_F(RoadMenuKeys, RoadAltRightDownEnterRunsTheFirstItemOfTheSecondMenu) {
  ASSERT_NE(BoardWithTheKeys(), nullptr);
  IPageHost *page = frame->PageHost();
  platform::RecordDrawnTexts(true);
  std::vector<std::string> shown;
  driver.AnswerNextModal([&] {
    shown = OpenMenuTexts(driver);
    Key(VK_RETURN);
  });
  driver.AnswerNextMessageBox(IDNO);  // 是否保存当前页面？
  AltThen({VK_RIGHT, VK_DOWN});
  driver.Pump();
  EXPECT_TRUE(Has(shown, "新建页面"));
  EXPECT_NE(frame->PageHost(), page) << "Enter did not run 新建页面";
  EXPECT_EQ(frame->menuBar->m_nHotItem, -1);

  // Alt, Right, Down, then the letter an item marks: 页面管理(&M) runs its dialog.
  bool managerShown = false;
  driver.AnswerNextModal([&] { Key('M'); });
  driver.AnswerNextModal([&] {
    TCustomForm *form = driver.ActiveForm();
    managerShown = form && form != frame;
    if (form) form->SetModalResult(mrCancel);
  });
  AltThen({VK_RIGHT, VK_DOWN});
  driver.Pump();
  EXPECT_TRUE(managerShown) << "the item's letter ran nothing";
  forms::ClearModalAnswers();
}

}  // namespace
