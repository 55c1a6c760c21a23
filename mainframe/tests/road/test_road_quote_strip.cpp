// The quote strip as a trader meets it: "报价排(&Q)" among the frame's window options and
// the tool button following each other; the strip's block chosen in its block dialog, kept
// by name across a new name table and let go when the block is deleted, whether the strip
// is shown or hidden, so that a block made later under the freed number is not shown.
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestOperations.h"
#include "frame/QuoteStrip.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/MessageBox.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModiBk.h"

namespace {

class RoadQuoteStrip : public RoadTest {
 protected:
  IQuoteStrip *Strip() { return frame->QuoteStrip(); }
  TMenuItem *Q1() { return frame->MainMenu1->FindPath("系统/报价排(&Q)"); }
  // Inside the block dialog: 新建, the editor given the first instrument of the market and
  // `name`, OK.
  void MakeBlockInDialog(const std::string &name) {
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    driver.AnswerNextModal([this, name] {
      auto *editor = dynamic_cast<TModiBk *>(driver.ActiveForm());
      ASSERT_NE(editor, nullptr);
      const RECT r = editor->CandidateList->Items()->Item(0)->DisplayRect(drBounds);
      driver.DoubleClick(editor->CandidateList, POINT{r.left + 12, (r.top + r.bottom) / 2});
      editor->NameEdit->SetText(name);
      driver.Click(editor->OkBtn);
    });
    driver.Click(dialog->NewBtn);
  }
  // The block dialog's row of the block named `name` selected; false when not listed.
  static bool SelectBlock(TEdtBlk *dialog, const std::string &name) {
    const auto &numbers = dialog->ListedNumbers();
    for (size_t row = 0; row < numbers.size(); ++row) {
      const BLOCKINFO *b = TBlockGroup::GetBlock(numbers[row]);
      if (b && name == b->name) {
        dialog->BlockList->SetItemIndex(static_cast<int>(row));
        return true;
      }
    }
    return false;
  }
  bool StripShowsHint() {
    driver.Pump();
    return DrawnStartingWith(frame->DrawGrid1, "点击鼠标右键");  // the hint, wrapped
  }
};

TEST_F(RoadQuoteStrip, RoadTheMenuItemAndTheToolButtonFollowEachOther) {
  ASSERT_TRUE(StartShown());
  TMenuItem *q1 = Q1();
  ASSERT_NE(q1, nullptr);
  // Among the window options, checked as [Parameter] QuoteBoard says (not set: hidden).
  TMenuItem *system = frame->MainMenu1->FindPath("系统");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->IndexOf(q1), system->IndexOf(frame->MainMenu1->FindPath("系统/状态栏(&S)")) + 1);
  EXPECT_FALSE(q1->Checked);
  EXPECT_FALSE(frame->ToolButton21->Down());
  EXPECT_FALSE(Strip()->Visible());

  ASSERT_TRUE(ChooseFromMenuBar("系统", "报价排(&Q)"));
  EXPECT_TRUE(q1->Checked);
  EXPECT_TRUE(frame->ToolButton21->Down());
  EXPECT_TRUE(Strip()->Visible());
  Shot(frame, "strip_shown_by_menu");
  driver.Click(frame->ToolButton21);
  EXPECT_FALSE(q1->Checked);
  EXPECT_FALSE(Strip()->Visible());
  driver.Click(frame->ToolButton21);
  EXPECT_TRUE(q1->Checked);
  EXPECT_TRUE(Strip()->Visible());
  ASSERT_TRUE(ChooseFromMenuBar("系统", "报价排(&Q)"));
  EXPECT_FALSE(q1->Checked);
  EXPECT_FALSE(frame->ToolButton21->Down());
  EXPECT_FALSE(Strip()->Visible());

  // Left shown at closing: the next start checks the item from [Parameter] QuoteBoard.
  ASSERT_TRUE(ChooseFromMenuBar("系统", "报价排(&Q)"));
  platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page's changes are not kept
  ASSERT_TRUE(Close());
  DeleteFrame();
  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(StartShown());
  ASSERT_NE(Q1(), nullptr);
  EXPECT_TRUE(Q1()->Checked);
  EXPECT_TRUE(frame->ToolButton21->Down());
  EXPECT_TRUE(Strip()->Visible());
}

TEST_F(RoadQuoteStrip, RoadAHiddenStripKeepsItsBlockByNameAndLetsADeletedOneGo) {
  ASSERT_TRUE(StartShown());
  driver.Click(frame->ToolButton21);
  ASSERT_TRUE(Strip()->Visible());
  EXPECT_TRUE(StripShowsHint());

  // 选择商品 of the strip's menu: a new block "报价排甲", chosen.
  driver.AnswerNextModal([this] {
    MakeBlockInDialog("报价排甲");
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SelectBlock(dialog, "报价排甲"));
    driver.Click(dialog->OkBtn);
  });
  driver.AnswerPopupMenu("选择商品(&B)");
  driver.RightClick(frame->DrawGrid1, POINT{20, 20});
  driver.Pump();
  ASSERT_NE(Strip()->Block(), nullptr);
  EXPECT_STREQ(Strip()->Block()->name, "报价排甲");
  EXPECT_FALSE(StripShowsHint());

  // Hidden, then a new name table: the block store is made again; the strip finds its
  // block by its name.
  driver.Click(frame->ToolButton21);
  ASSERT_FALSE(Strip()->Visible());
  NewNameTable("RENAMED");
  Run(3000);
  ASSERT_NE(Strip()->Block(), nullptr);
  EXPECT_STREQ(Strip()->Block()->name, "报价排甲");
  EXPECT_EQ(TBlockGroup::GetBlock(Strip()->BlockNumber()), Strip()->Block());

  // Still hidden: 板块设置 deletes the block, then makes "报价排乙" (the freed number).
  const int number = Strip()->BlockNumber();
  driver.AnswerNextModal([this] {
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SelectBlock(dialog, "报价排甲"));
    driver.AnswerNextMessageBox(IDYES);
    driver.Click(dialog->DeleteBtn);
    MakeBlockInDialog("报价排乙");
    driver.Click(dialog->CancelBtn);
  });
  ASSERT_TRUE(ChooseFromMenuBar("工具", "板块设置(&B)"));
  EXPECT_EQ(Strip()->BlockNumber(), -1);
  EXPECT_EQ(Strip()->Block(), nullptr);
  const BLOCKINFO *made = TBlockGroup::FindBlockByName("报价排乙");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->number, number);  // the number the deleted block had

  // Shown again: no block, the hint, not the new block.
  driver.Click(frame->ToolButton21);
  ASSERT_TRUE(Strip()->Visible());
  EXPECT_EQ(Strip()->Block(), nullptr);
  EXPECT_TRUE(StripShowsHint());
  Shot(frame, "strip_after_its_block_was_deleted");
}

}  // namespace
