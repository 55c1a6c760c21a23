// The quote board's tabs and the frame's 自选板块 items follow their blocks by name: a user
// block deleted and a new one made in 板块设置 leave the block numbers out of file order, a
// new name table from the quote server makes the block store again from the files, and the
// boards, the menu and the saved page still name the blocks the trader put there.
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "mainframe/tests/BlockDialogSupport.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "quoteviews/TReport.h"

namespace {

class RoadBoardTabs : public RoadTest {
 protected:
  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT))); }
  // 工具 / 板块设置 with `inDialog` run inside the block dialog, closed by 取消.
  void EditBlocks(const std::function<void(TEdtBlk *)> &inDialog) {
    RunBlockDialog(driver, inDialog, [this] { ASSERT_TRUE(ChooseFromMenuBar("工具", "板块设置(&B)")); });
  }
  // 板块 / 自选板块 / <name>: the board shows the block's tab.
  void ShowUserBlock(const std::string &name) { ASSERT_TRUE(ChooseFromMenuBar("板块", "自选板块/" + name)); }
  // The captions of the board's tab strip.
  static std::vector<std::string> Captions(TReport *board) {
    std::vector<std::string> out;
    for (int i = 0; i < board->Tabs->Tabs()->Count(); ++i) out.push_back(board->Tabs->Tabs()->Strings(i));
    return out;
  }
  // The names of the blocks the board's tab numbers name now.
  static std::vector<std::string> BlocksOfTabs(TReport *board) {
    std::vector<std::string> out;
    for (int i = 0; i < board->TabCount(); ++i) {
      const BLOCKINFO *b = TBlockGroup::GetBlock(board->TabBlock(i));
      out.push_back(b ? b->name : "(none)");
    }
    return out;
  }
  // Three user blocks of different instruments, each shown on the board from the menu;
  // then 自选甲 deleted (its tab goes), 自选丁 made under the freed number and shown. The
  // board's tabs, in order.
  std::vector<std::string> BlocksMadeAndOneDeleted(TReport *board) {
    std::vector<std::string> tabs = Captions(board);
    EditBlocks([this](TEdtBlk *) {
      MakeBlockInDialog(driver, "自选甲", 0);
      MakeBlockInDialog(driver, "自选乙", 1);
      MakeBlockInDialog(driver, "自选丙", 2);
    });
    for (const char *name : {"自选甲", "自选乙", "自选丙"}) ShowUserBlock(name);
    EditBlocks([this](TEdtBlk *dialog) {
      DeleteBlockInDialog(driver, dialog, "自选甲");
      MakeBlockInDialog(driver, "自选丁", 3);
    });
    EXPECT_EQ(TBlockGroup::FindBlockByName("自选甲"), nullptr);
    ShowUserBlock("自选丁");
    for (const char *name : {"自选乙", "自选丙", "自选丁"}) tabs.push_back(name);
    return tabs;
  }
};

TEST_F(RoadBoardTabs, RoadTabsMenuItemsAndTheSavedPageKeepTheirBlocksAcrossANewNameTable) {
  ASSERT_TRUE(StartShown());
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const std::vector<std::string> expected = BlocksMadeAndOneDeleted(board);
  ASSERT_EQ(Captions(board), expected);
  ASSERT_EQ(BlocksOfTabs(board), expected);
  const int dingBefore = TBlockGroup::FindBlockByName("自选丁")->number;

  // The new name table: the store is made again from blocks.ini, in file order.
  NewNameTable("NEWTABLE");
  Run(2000);
  ASSERT_NE(TBlockGroup::FindBlockByName("自选丁")->number, dingBefore) << "the numbers did not move";
  board = Board();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(Captions(board), expected);
  EXPECT_EQ(BlocksOfTabs(board), expected) << "a tab's number names another block";
  const BLOCKINFO *shown = TBlockGroup::FindBlockByName("自选丁");
  EXPECT_EQ(board->Tabs->TabIndex(), static_cast<int>(expected.size()) - 1);
  ASSERT_EQ(board->RowCount(), shown->count);
  EXPECT_TRUE(board->RowInstrument(0).SameAs(shown->members[0].stk)) << "the rows are not the shown block's";
  Shot(board, "board_tabs_after_name_table");

  // 自选板块 / 自选乙 (an item made before the new table): its own block's tab.
  ShowUserBlock("自选乙");
  EXPECT_EQ(board->Tabs->TabIndex(), static_cast<int>(expected.size()) - 3);
  ASSERT_EQ(board->TabBlock(board->Tabs->TabIndex()), TBlockGroup::FindBlockByName("自选乙")->number);
  EXPECT_EQ(board->RowCount(), TBlockGroup::FindBlockByName("自选乙")->count);

  // The page saved (另存页面), a new page, then 起始页: the same tabs on the same blocks.
  SaveAndReopenThePage("自选页面");
  board = Board();
  ASSERT_NE(board, nullptr) << "the saved page was not opened again";
  EXPECT_EQ(Captions(board), expected);
  EXPECT_EQ(BlocksOfTabs(board), expected);
}

// The board under a chart (Enter opens the chart in its place) while the name table
// arrives: back (Esc), it shows its tabs on their own blocks.
TEST_F(RoadBoardTabs, RoadABoardUnderAChartComesBackWithItsBlocksAfterANewNameTable) {
  ASSERT_TRUE(StartShown());
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const std::vector<std::string> expected = BlocksMadeAndOneDeleted(board);
  ASSERT_EQ(BlocksOfTabs(board), expected);
  board->DrawGrid1->SetFocus();
  driver.PressKey("Enter");
  Run(1000);
  ASSERT_EQ(FindView(VIEW_REPORT), nullptr) << "no chart in the board's place";
  IView *chart = FindView(VIEW_TECH) ? FindView(VIEW_TECH) : FindView(VIEW_TREND);
  ASSERT_NE(chart, nullptr);

  NewNameTable("UNDERCHART");
  Run(2000);
  ViewControl(chart)->SetFocus();
  driver.PressKey("Escape");
  Run(1000);
  board = Board();
  ASSERT_NE(board, nullptr) << "Esc did not bring the board back";
  EXPECT_EQ(Captions(board), expected);
  EXPECT_EQ(BlocksOfTabs(board), expected) << "a tab's number names another block";
  EXPECT_EQ(board->TabBlock(board->Tabs->TabIndex()), TBlockGroup::FindBlockByName("自选丁")->number);
}

}  // namespace
