// The column-scheme dialog "编辑栏目": pages named after the schemes, adding, removing and
// moving columns, the width and fixed-count edits, the scheme name, OK and Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Sound.h"
#include "quoteviews/TAdjTitle.h"

namespace {

class AdjTitleTest : public BoardTest {
 protected:
  static std::vector<int> Ids(const TAdjTitle::WorkScheme &w) { return std::vector<int>(w.ids, w.ids + w.count); }
  static std::vector<std::string> Items(TXPListBox *list) { return StringsOf(list->Items()); }
};

TEST_F(AdjTitleTest, EditsTheWorkingSchemeAndOkCopiesIt) {
  ASSERT_TRUE(WriteUserString("TableDef3", "Name", "股票方案超长的名字"));
  ASSERT_TRUE(WriteUserString("TableDef3", "Count", "3"));
  ASSERT_TRUE(WriteUserString("TableDef3", "Id", "0,1,6"));
  ASSERT_TRUE(WriteUserString("TableDef3", "ColWidth", "4,8,10"));
  platform::FlushProfileCache();
  auto *dlg = NewForm<TAdjTitle>(Application);
  dlg->Handle();  // the edits report their changes once their windows exist
  EXPECT_EQ(dlg->Caption(), "编辑栏目");
  EXPECT_EQ(dlg->TabSheets[0]->Caption(), "未命名");
  EXPECT_EQ(dlg->TabSheets[2]->Caption(), "股票方案");  // 8 bytes, whole characters
  dlg->SelectScheme(2);
  EXPECT_EQ(dlg->PageControl1->ActivePage(), dlg->TabSheets[2]);
  EXPECT_EQ(Items(dlg->ListBox1), (std::vector<std::string>{"次序", "名称", "最新"}));
  EXPECT_EQ(dlg->ListBox2->Count(), 37);
  EXPECT_EQ(dlg->Edit1->Text(), "4");

  // Add the first two available fields (昨收/昨结算 and 开盘).
  dlg->ListBox2->ClearSelection();
  dlg->ListBox2->SetSelected(0, true);
  dlg->ListBox2->SetSelected(1, true);
  dlg->Button3Click(nullptr);
  EXPECT_EQ(Ids(dlg->work[2]), (std::vector<int>{0, 1, 6, 2, 3}));
  EXPECT_EQ(dlg->work[2].widths[4], 8);
  EXPECT_EQ(dlg->ListBox2->Count(), 35);
  EXPECT_TRUE(dlg->ListBox1->Selected(4));

  // Move 名称 and 开盘 up: a selected item with a selected neighbour above stays.
  dlg->ListBox1->ClearSelection();
  dlg->ListBox1->SetSelected(0, true);
  dlg->ListBox1->SetSelected(1, true);
  dlg->ListBox1->SetSelected(4, true);
  dlg->Button7Click(nullptr);
  EXPECT_EQ(Ids(dlg->work[2]), (std::vector<int>{0, 1, 6, 3, 2}));
  dlg->Button8Click(nullptr);
  EXPECT_EQ(Ids(dlg->work[2]), (std::vector<int>{6, 0, 1, 2, 3}));
  EXPECT_TRUE(dlg->ListBox1->Selected(1) && dlg->ListBox1->Selected(2) && dlg->ListBox1->Selected(4));

  // The width of the focused column: a text that is no number is not taken.
  dlg->ListBox1->SetItemIndex(0);
  dlg->ListBox1Click(nullptr);
  EXPECT_EQ(dlg->Edit1->Text(), "10");
  dlg->Edit1->SetText("x");
  EXPECT_EQ(dlg->work[2].widths[0], 10);
  dlg->Edit1->SetText("15");
  EXPECT_EQ(dlg->work[2].widths[0], 15);
  dlg->Edit2->SetText("2");
  EXPECT_EQ(dlg->work[2].fixed, 2);
  dlg->Edit4->SetText("期货方案一二");
  EXPECT_EQ(dlg->TabSheets[2]->Caption(), "期货方案");

  // Remove everything of scheme 2.
  dlg->ListBox1->SelectAll();
  dlg->Button4Click(nullptr);
  EXPECT_EQ(dlg->work[2].count, 0);
  EXPECT_EQ(dlg->work[2].ids[0], -1);
  EXPECT_EQ(dlg->ListBox2->Count(), 40);

  driver_.AnswerNextModal([&] { driver_.Click("AdjTitle.Button5"); });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(ColumnSchemes[2].count, 0);
  EXPECT_EQ(ColumnSchemes[0].count, 16);
  char name[32];
  platform::FlushProfileCache();
  ReadUserString("TableDef3", "Name", "", name, sizeof name);
  EXPECT_STREQ(name, "期货方案");
  delete dlg;
}

TEST_F(AdjTitleTest, AddBeepsAtSixtyFourColumnsAndCancelKeepsTheTable) {
  std::string ids;
  for (int i = 0; i < 63; ++i) ids += (i ? "," : "") + std::to_string(i % 30 + 10);
  ASSERT_TRUE(WriteUserString("TableDef1", "Count", "63"));
  ASSERT_TRUE(WriteUserString("TableDef1", "Id", ids.c_str()));
  platform::FlushProfileCache();
  auto *dlg = NewForm<TAdjTitle>(Application);
  dlg->SelectScheme(0);
  dlg->ListBox2->SelectAll();
  platform::ClearPlayedSounds();
  dlg->Button3Click(nullptr);
  EXPECT_EQ(dlg->work[0].count, 64);
  EXPECT_FALSE(platform::PlayedSounds().empty());
  driver_.AnswerNextModal([&] {
    SavePng(dlg, "adjtitle.png");
    driver_.Click("AdjTitle.Button2");
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(ColumnSchemes[0].count, 63);
  delete dlg;
}

// 编辑栏目 from the board's menu: a width outside 1..20 (999 typed into the two-character
// field is 99), a fixed count outside 0..5 and an empty scheme name are each refused by
// 确定 with a message; the dialog stays, the field at fault has the keys with its text
// selected, and the scheme keeps what it had. Fixed, 确定 closes and takes the good values.
TEST_F(AdjTitleTest, OkRefusesAWidthOrFixedCountOutOfRangeAndAnEmptyName) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const int scheme = SchemeIndexForBlock(board->shownBlock);
  const int oldWidth = ColumnSchemes[scheme].widths[0];
  const int oldFixed = ColumnSchemes[scheme].fixed;
  bool ran = false;
  driver_.AnswerNextModal([&] {
    auto *dlg = driver_.Find<TAdjTitle>("AdjTitle");
    if (dlg == nullptr) return ADD_FAILURE() << "no column dialog";
    driver_.Click(dlg->ListBox1, POINT{20, 8});  // the first column
    struct Case {
      TXPEdit *field;
      const char *typed;   // replaces the field's text, key by key
      const char *shown;   // what the field holds afterwards
      const char *message;
    } cases[] = {
        {dlg->Edit1, "999", "99", "栏目宽度必须是1到20之间的整数。  "},
        {dlg->Edit1, "0", "0", "栏目宽度必须是1到20之间的整数。  "},
        {dlg->Edit2, "9", "9", "固定栏目的数量必须是0到5之间的整数。  "},
        {dlg->Edit4, "", "", "请输入方案名称。  "},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.message);
      const std::string before = c.field->Text();
      driver_.Click(c.field);
      c.field->SelectAll();
      if (*c.typed) {
        driver_.TypeText(c.typed);
      } else {
        driver_.PressKey(VK_DELETE);
      }
      EXPECT_EQ(c.field->Text(), c.shown);
      platform::MessageBoxScript::Clear();
      driver_.AnswerNextMessageBox(IDOK);
      driver_.Click(dlg->Button5);
      const auto boxes = platform::MessageBoxScript::Records();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "错误");
      EXPECT_EQ(dlg->ModalResult(), mrNone);
      EXPECT_EQ(driver_.FocusedControl(), c.field);
      EXPECT_EQ(c.field->SelLength(), static_cast<int>(c.field->Text().size()));
      EXPECT_EQ(dlg->current->widths[0], oldWidth);
      EXPECT_EQ(dlg->current->fixed, oldFixed);
      c.field->SetText(before);
    }
    SavePng(dlg, "adjtitle_refused.png");
    // Good values: the dialog closes with them.
    dlg->Edit1->SetText("12");
    dlg->Edit2->SetText("1");
    driver_.Click(dlg->Button5);
    ran = true;
  });
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("编辑栏目(&E)");
  const RECT c = Cell(board, 1, 1);
  driver_.RightClick(board->DrawGrid1, POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  driver_.Pump();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ColumnSchemes[scheme].widths[0], 12);
  EXPECT_EQ(ColumnSchemes[scheme].fixed, 1);
}

}  // namespace
