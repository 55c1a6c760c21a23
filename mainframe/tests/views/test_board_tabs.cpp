// The quote board's tab strip as the trader moves it: a user block deleted in 板块设置 while
// its tab lies left of the shown one leaves the strip's mark on the shown block, so that
// Enter opens the chart of the current row; 关闭板块 (from the board's menu and by Ctrl+C)
// moves the strip as a change of tab does: the order entry is told there is no instrument
// and the grid has the focus.
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "mainframe/tests/BlockDialogSupport.h"
#include "mainframe/tests/FrameTrace.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "quoteviews/TReport.h"

namespace {

class BoardTabsTest : public FrameViewsTest {
 protected:
  TReport *Board() { return As<TReport>(ViewOfKind(VIEW_REPORT)); }
  // 工具 / 板块设置 with `inDialog` run inside the block dialog, closed by 取消.
  void EditBlocks(const std::function<void(TEdtBlk *)> &inDialog) {
    RunBlockDialog(driver, inDialog, [this] { OpenBarMenu(driver, frame, "工具", "板块设置(&B)"); });
  }
  // User blocks made in 板块设置 and each shown on the board from 板块 / 自选板块.
  void UserBlocksOnTheBoard(const std::vector<std::string> &names) {
    EditBlocks([&](TEdtBlk *) {
      for (size_t i = 0; i < names.size(); ++i) MakeBlockInDialog(driver, names[i], static_cast<int>(i));
    });
    for (const std::string &name : names) {
      OpenBarMenu(driver, frame, "板块", "自选板块/" + name);
      driver.Pump();
    }
  }
  // The caption of the tab the strip marks.
  static std::string MarkedCaption(TReport *board) {
    const int marked = board->Tabs->TabIndex();
    return marked >= 0 && marked < board->Tabs->Tabs()->Count() ? board->Tabs->Tabs()->Strings(marked) : "(none)";
  }
  // Where the order entry was last sent: "market:index", "" when it was not told.
  static std::string LastOrderContract() {
    const std::vector<std::string> told = TraceOf("panel.SetOrderContract ");
    return told.empty() ? "" : told.back().substr(std::string("panel.SetOrderContract ").size());
  }
};

TEST_F(BoardTabsTest, ABlockDeletedLeftOfTheShownTabLeavesTheMarkOnTheShownBlockAndEnterOpensTheChart) {
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ClickInto(board);
  // 自选二 shown between 自选一 and 自选三.
  UserBlocksOnTheBoard({"自选一", "自选二", "自选三"});
  OpenBarMenu(driver, frame, "板块", "自选板块/自选二");
  driver.Pump();
  ASSERT_EQ(MarkedCaption(board), "自选二");
  const int shown = TBlockGroup::FindBlockByName("自选二")->number;

  EditBlocks([this](TEdtBlk *dialog) { DeleteBlockInDialog(driver, dialog, "自选一"); });
  ASSERT_EQ(TBlockGroup::FindBlockByName("自选一"), nullptr);
  EXPECT_EQ(board->Tabs->TabIndex(), board->currentTab) << "the strip marks another tab than the shown one";
  EXPECT_EQ(MarkedCaption(board), "自选二");
  EXPECT_EQ(board->TabBlock(board->Tabs->TabIndex()), shown);
  EXPECT_EQ(board->BlockNumber(), static_cast<DWORD>(shown));
  Shot(board, "board_tab_left_deleted");

  // Enter: the chart of the current row takes the board's place.
  ASSERT_GE(board->RowCount(), 1);
  const STKPTR row = board->RowInstrument(board->DrawGrid1->Row() - 1);
  board->DrawGrid1->SetFocus();
  driver.PressKey("Enter");
  driver.Pump();
  EXPECT_EQ(ViewOfKind(VIEW_REPORT), nullptr) << "Enter loaded a tab instead of opening the chart";
  IView *chart = ViewOfKind(VIEW_TECH) ? ViewOfKind(VIEW_TECH) : ViewOfKind(VIEW_TREND);
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->Instrument().SameAs(row));
}

// The shown block deleted in 板块设置: its tab closes as 关闭板块 closes it, but the keys stay
// with the dialog while it is open.
TEST_F(BoardTabsTest, TheShownBlockDeletedInTheDialogClosesItsTabAndLeavesTheKeysToTheDialog) {
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ClickInto(board);
  UserBlocksOnTheBoard({"自选一", "自选二"});
  ASSERT_EQ(MarkedCaption(board), "自选二");
  bool keysInDialog = false;
  EditBlocks([&](TEdtBlk *dialog) {
    DeleteBlockInDialog(driver, dialog, "自选二");
    driver.Pump();
    HWND focus = GetFocus();
    keysInDialog = focus != nullptr && GetAncestor(focus, GA_ROOT) == dialog->Handle();
  });
  EXPECT_TRUE(keysInDialog) << "the board took the keys from the open dialog";
  EXPECT_EQ(MarkedCaption(board), "自选一");
  EXPECT_EQ(board->Tabs->TabIndex(), board->currentTab);
  EXPECT_EQ(board->BlockNumber(), static_cast<DWORD>(TBlockGroup::FindBlockByName("自选一")->number));
}

TEST_F(BoardTabsTest, CloseBlockFromTheMenuAndByCtrlCClearsTheOrderEntryAndFocusesTheGrid) {
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ClickInto(board);
  UserBlocksOnTheBoard({"自选一", "自选二", "自选三"});
  ASSERT_EQ(MarkedCaption(board), "自选三");
  struct Way {
    const char *name;
    const char *shownAfter;
  };
  for (const Way &way : {Way{"the board's menu", "自选二"}, Way{"Ctrl+C", "自选一"}}) {
    SCOPED_TRACE(way.name);
    const int tabs = board->TabCount();
    const STKPTR before = board->Instrument();
    // The keys elsewhere (the frame's own window), the board still the active view.
    ASSERT_EQ(Active(), static_cast<IView *>(board));
    frame->SetFocus();
    driver.Pump();
    ASSERT_NE(GetFocus(), board->DrawGrid1->Handle());
    FrameTrace().clear();
    if (std::string(way.name) == "Ctrl+C") {
      driver.PressKey("Ctrl+C");
    } else {
      driver.AnswerPopupMenu("关闭板块");
      const RECT r = board->DrawGrid1->CellRect(1, board->DrawGrid1->Row());
      driver.RightClick(board->DrawGrid1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    driver.Pump();
    ASSERT_EQ(board->TabCount(), tabs - 1) << "the tab was not closed";
    EXPECT_EQ(MarkedCaption(board), way.shownAfter);
    EXPECT_EQ(board->Tabs->TabIndex(), board->currentTab);
    EXPECT_EQ(board->BlockNumber(), static_cast<DWORD>(TBlockGroup::FindBlockByName(way.shownAfter)->number));
    EXPECT_EQ(LastOrderContract(), "255:65535") << "the order entry was not told of no instrument";
    EXPECT_EQ(GetFocus(), board->DrawGrid1->Handle()) << "the grid has not the focus";
    EXPECT_FALSE(board->Instrument().SameAs(before));
  }
}

}  // namespace
