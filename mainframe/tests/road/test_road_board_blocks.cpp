// The quote board and the trader's own blocks:
//   - 删除 on a row of a user block shown on the board, with trading logged in: the row
//     above becomes the current row and the order entry holds its contract.
//   - 加入自选 (Ctrl+Z) on the board: the block chosen takes the contract the command was
//     given on, also when the board has moved its current row to another contract while the
//     block chooser was up.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "formulaui/TInputTextDlg.h"
#include "mainframe/tests/BlockDialogSupport.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModiBk.h"
#include "quoteviews/TReport.h"

namespace {

// The codes of the block's members, in order.
std::vector<std::string> MemberCodes(const char *name) {
  std::vector<std::string> out;
  const BLOCKINFO *b = TBlockGroup::FindBlockByName(name);
  for (int i = 0; b != nullptr && i < b->count; ++i) {
    const STKNAME *e = TDataIO::GetNameEntry(b->members[i].stk.Packed());
    out.push_back(e ? std::string(e->code, strnlen(e->code, sizeof e->code)) : std::string("?"));
  }
  return out;
}

class RoadBoardBlocks : public RoadTradingViews {
 protected:
  // A click on the board's grid row (1 = the first row).
  void ClickRow(TReport *board, int row) {
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    ASSERT_EQ(board->DrawGrid1->Row(), row);
    Run(1000);
  }
};

// A user block of four contracts of the trading market, made in 板块设置 (新建: the market
// chosen in the editor's market box, its first four contracts double-clicked) and shown
// on the board from 板块 / 自选板块. The trader clicks its third row (the order entry takes
// that contract) and deletes it with the row's 删除: the second row is the current row,
// and the order entry holds its contract.
TEST_F(RoadBoardBlocks, RoadDeleteInAUserBlockLeavesTheOrderEntryOnTheRowAbove) {
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  ASSERT_NE(Panel(), nullptr);
  ASSERT_TRUE(LogInToTrading(Panel()));
  driver.Pump();

  const char *name = "自选删除";
  RunBlockDialog(
      driver,
      [&](TEdtBlk *dialog) {
        driver.AnswerNextModal([&] {
          auto *editor = dynamic_cast<TModiBk *>(driver.ActiveForm());
          ASSERT_NE(editor, nullptr);
          // The trading market in the market box.
          editor->MarketCombo->SetFocus();
          for (int i = 0; i < sim::kBrokerContractMarket; ++i) driver.PressKey("Down");
          ASSERT_EQ(editor->MarketCombo->ItemIndex(), sim::kBrokerContractMarket);
          ASSERT_GE(editor->CandidateList->Items()->Count(), 4);
          for (int row = 0; row < 4; ++row) {
            const RECT r = editor->CandidateList->Items()->Item(row)->DisplayRect(drBounds);
            driver.DoubleClick(editor->CandidateList, POINT{r.left + 12, (r.top + r.bottom) / 2});
          }
          editor->NameEdit->SetText(name);
          driver.Click(editor->OkBtn);
        });
        driver.Click(dialog->NewBtn);
      },
      [&] { ASSERT_TRUE(ChooseFromMenuBar("工具", "板块设置(&B)")); });
  const std::vector<std::string> members = MemberCodes(name);
  ASSERT_EQ(members.size(), 4u);
  ASSERT_TRUE(ChooseFromMenuBar("板块", std::string("自选板块/") + name));
  Run(2000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->RowCount(), 4);
  ClickRow(board, 3);
  TOrderEntry *entry = Panel()->OrderEntry();
  ASSERT_EQ(entry->OrderInstrument(), board->RowInstrument(2));
  ASSERT_EQ(entry->Shown().contract->Text(), members[2]);

  // 删除 on the third row.
  const RECT cell = board->DrawGrid1->CellRect(1, 3);
  driver.AnswerPopupMenu("删除(&D)");
  driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  driver.Pump();
  Run(2000);
  EXPECT_EQ(MemberCodes(name), (std::vector<std::string>{members[0], members[1], members[3]}));
  ASSERT_EQ(board->RowCount(), 3);
  EXPECT_EQ(board->DrawGrid1->Row(), 2);
  EXPECT_EQ(CodeOf(board->RowInstrument(1)), members[1]);
  EXPECT_EQ(entry->OrderInstrument(), board->RowInstrument(1)) << "the order entry left the current row";
  EXPECT_EQ(entry->Shown().contract->Text(), members[1]);
  Shot(frame, "delete_in_a_user_block_order_entry");
}

}  // namespace

namespace {

class RoadBoardAddToBlock : public RoadTest {
 protected:
  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT))); }
};

// 加入自选 (Ctrl+Z) on the board's last row; while the block chooser ("加入自选板块") is
// up, the board's rows move under it. The block chosen takes the contract the command was
// given on, once:
//   - a new name table of the board's market lists a new contract ahead of the others (the
//     board's rows follow their contracts to the new indexes);
//   - 循环报价 pages the board on: from its last row to the first, which holds another
//     contract.
TEST_F(RoadBoardAddToBlock, RoadCtrlZAddsTheContractItWasGivenOnWhateverTheBoardDoesUnderTheChooser) {
  ASSERT_TRUE(StartShown());
  const char *name = "自选六五";
  RunBlockDialog(driver, [&](TEdtBlk *) { MakeBlockInDialog(driver, name, 0); },
                 [&] { ASSERT_TRUE(ChooseFromMenuBar("工具", "板块设置(&B)")); });
  ASSERT_EQ(MemberCodes(name).size(), 1u);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_GE(board->RowCount(), 3);
  const int market = board->RowInstrument(0).market;
  // 工具 / 循环报价: "开始循环" every 3 seconds, or "停止循环".
  auto cycleQuotes = [&](bool on) {
    driver.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TInputTextDlg *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->SetText("3");
      driver.Click(on ? dialog->Button1 : dialog->Button2);
    });
    ASSERT_TRUE(ChooseFromMenuBar("工具", "循环报价"));
  };

  const struct Case {
    const char *name;
    std::function<void(const std::string &offered)> underTheChooser;
  } cases[] = {
      {"a new name table",
       [&](const std::string &offered) {
         const std::string fresh = NextTable(market);
         RequestOperations().RequestNameTable(market);
         ASSERT_TRUE(Until([&] {
           driver.Pump();
           return CodeOf(STKPTR(static_cast<BYTE>(market), 0, 0)) == fresh;
         })) << "no new name table";
         ASSERT_EQ(CodeOf(board->RowInstrument(board->CurrentRow() - 1)), offered);
       }},
      {"page cycling",
       [&](const std::string &offered) {
         ASSERT_TRUE(Until([&] {
           Run(1000);
           return CodeOf(board->RowInstrument(board->CurrentRow() - 1)) != offered;
         })) << "the board did not page on";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool cycles = std::string(c.name) == "page cycling";
    if (cycles) cycleQuotes(true);
    const int last = board->RowCount();
    const RECT cell = board->DrawGrid1->CellRect(1, last);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    ASSERT_EQ(board->CurrentRow(), last);
    const std::string offered = CodeOf(board->RowInstrument(last - 1));
    bool chosen = false;
    driver.AnswerNextModal([&] {
      auto *chooser = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
      ASSERT_NE(chooser, nullptr) << "no block chooser";
      EXPECT_EQ(chooser->Caption(), "加入自选板块");
      c.underTheChooser(offered);
      const std::vector<int> listed = chooser->ListedNumbers();
      for (size_t row = 0; row < listed.size(); ++row) {
        const BLOCKINFO *b = TBlockGroup::GetBlock(listed[row]);
        if (b && std::string(b->name) == name) chooser->BlockList->SetItemIndex(static_cast<int>(row));
      }
      ASSERT_GE(chooser->BlockList->ItemIndex(), 0);
      driver.Click(chooser->OkBtn);
      chosen = true;
    });
    board->DrawGrid1->SetFocus();
    driver.PressKey("Ctrl+Z");
    driver.Pump();
    if (cycles) cycleQuotes(false);
    ASSERT_TRUE(chosen);
    const std::vector<std::string> members = MemberCodes(name);
    EXPECT_EQ(std::count(members.begin(), members.end(), offered), 1) << offered << " was not added";
    EXPECT_EQ(std::count(members.begin(), members.end(), CodeOf(board->RowInstrument(board->CurrentRow() - 1))),
              CodeOf(board->RowInstrument(board->CurrentRow() - 1)) == offered ? 1 : 0)
        << "the current row's contract was added instead";
    Run(2000);
  }
}

}  // namespace
