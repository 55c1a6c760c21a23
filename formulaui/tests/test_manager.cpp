// The formula manager: its lists, groups made and deleted, formulas made, changed and
// deleted with what the frame is told, and the save at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/FormsDriver.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "formulaui/tests/FormulaUiTestSupport.h"

using namespace formulaui_test;

namespace {

class Manager : public ManagerTest {
 protected:
  void SetUp() override {
    FormulaUiTest::SetUp();
    AddGroup("主图指标", {MakeFormula("K", "KLINE:CLOSE,KSTICK;", kNrSystemFormula | 2),
                          MakeFormula("BAR", "BARLINE:CLOSE,BARSTICK;", kNrSystemFormula | 2)});
    AddGroup("成交量", {MakeFormula("VOL", "VOLUME:VOL,VOLSTICK;", kNrSystemFormula)});
    AddGroup("趋势", {MakeFormula("MA", "MA1:MA(C,N);", 1, {MakeParam("N", 1, 250, 5, 5)}),
                      MakeFormula("MYLINE", "X:(H+L)/2;", 0, {}, "abc")});
    FormulaStore.FindFormula("MYLINE")->flags |= kNrHasPassword;
    std::snprintf(FormulaStore.FindFormula("MA")->description, 512, "%s", "均线");
    FormulaStore.FindFormula("MA")->SetUsage("看均线的方向。");
  }
  // The editor, the next time it shows: `edit` runs on it, then OK.
  void AnswerEditor(std::function<void(TIndexEditorDlg *)> edit) {
    driver_.AnswerNextModal([this, edit] {
      auto *editor = dynamic_cast<TIndexEditorDlg *>(driver_.ActiveForm());
      if (!editor) {
        ADD_FAILURE() << "no editor: " << (driver_.ActiveForm() ? driver_.ActiveForm()->Name() : "none");
        driver_.PressKey("Esc");
        return;
      }
      edit(editor);
      driver_.Click(editor->Button1);
    });
  }
};

TEST_F(Manager, ListsShowTheStoreAndTheUsageFollowsTheSelection) {
  Open(0);
  EXPECT_EQ(dlg->Caption(), "指标管理");
  ASSERT_NE(Node("趋势"), nullptr);
  EXPECT_EQ(Node("趋势")->Count(), 2);
  EXPECT_EQ(Node("MA")->Text(), "MA 均线");
  EXPECT_EQ(ListItems(dlg->ListBox1),
            (std::vector<std::string>{"BAR ", "K ", "MA 均线", "MYLINE ", "VOL "}));
  EXPECT_EQ(ListItems(dlg->ListBox2), (std::vector<std::string>{"MA 均线", "MYLINE "}));
  EXPECT_TRUE(dlg->ListBox1->Selected(0));

  SelectNode("MA");
  EXPECT_EQ(dlg->Memo1->GetText(), "看均线的方向。");
  SelectNode("趋势");
  EXPECT_EQ(dlg->Memo1->GetText(), "");
  ShowTab(2);
  EXPECT_TRUE(dlg->ListBox2->Visible());
  EXPECT_FALSE(dlg->TreeView1->Visible());
  EXPECT_EQ(dlg->Memo1->GetText(), "看均线的方向。");  // "MA" is the current, selected item

  ShowTab(0);
  SelectNode("MA");
  driver_.SavePng(dlg, PngPath("formulaui_manager.png"));
  EXPECT_EQ(dlg->Menu(), dlg->MainMenu1);
  EXPECT_EQ(dlg->MainMenu1->Items()->Count(), 2);
  EXPECT_TRUE(driver_.FindText(dlg, "MA 均线").has_value());
  EXPECT_EQ(TIndexManagerDlg(1, Application).Caption(), "选择指标");
}

// The user's own path: a click on a tab focuses the list it shows and the usage text
// follows that list; the group commands from the menu bar leave the focus in the tree; a
// double click on a list item changes that formula.
TEST_F(Manager, TabClicksAndGroupCommandsPutTheFocusWhereTheUserWorks) {
  Open(0);
  auto clickTab = [this](int tab) {
    const RECT r = dlg->TabControl1->TabRect(tab);
    driver_.Click(dlg->TabControl1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  clickTab(2);
  EXPECT_EQ(dlg->TabControl1->TabIndex(), 2);
  EXPECT_TRUE(dlg->ListBox2->Visible());
  EXPECT_EQ(driver_.FocusedControl(), dlg->ListBox2);
  EXPECT_EQ(dlg->Memo1->GetText(), "看均线的方向。");
  clickTab(1);
  EXPECT_EQ(driver_.FocusedControl(), dlg->ListBox1);
  EXPECT_EQ(dlg->Memo1->GetText(), "");  // "BAR" has no usage text
  driver_.PressKey("Down");
  driver_.PressKey("Down");
  EXPECT_EQ(dlg->ListBox1->ItemIndex(), 2);
  EXPECT_EQ(dlg->Memo1->GetText(), "看均线的方向。");  // the keys move the usage text too

  // A new group from tab 1: back on the tree, the new node selected, the tree focused.
  driver_.AnswerNextModal([this] {
    driver_.TypeText("我的指标");
    driver_.PressKey("Enter");
  });
  ASSERT_TRUE(driver_.ChooseMenu(dlg, "分组管理(&G)/新建分组(&C)"));
  EXPECT_EQ(dlg->TabControl1->TabIndex(), 0);
  EXPECT_EQ(dlg->TreeView1->Selected(), Node("我的指标"));
  EXPECT_EQ(driver_.FocusedControl(), dlg->TreeView1);

  // Deleting a group with the list focused before: the tree has the focus afterwards.
  clickTab(0);
  SelectNode("趋势");
  clickTab(2);
  clickTab(0);
  driver_.AnswerNextMessageBox(IDYES);
  ASSERT_TRUE(driver_.ChooseMenu(dlg, "分组管理(&G)/删除分组(&D)"));
  EXPECT_EQ(Node("趋势"), nullptr);
  EXPECT_EQ(driver_.FocusedControl(), dlg->TreeView1);

  // A double click on "MYLINE" in "自编" asks for its password, then opens the editor on it.
  clickTab(2);
  const int item = dlg->ListBox2->Items()->IndexOf("MYLINE ");
  ASSERT_GE(item, 0);
  const RECT r = dlg->ListBox2->ItemRect(item);
  driver_.AnswerNextModal([this] {
    auto *ask = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->Caption(), "输入密码");
    driver_.TypeText("ABC");
    driver_.PressKey("Enter");
  });
  AnswerEditor([](TIndexEditorDlg *editor) { EXPECT_EQ(editor->Edit1->GetText(), "MYLINE"); });
  driver_.DoubleClick(dlg->ListBox2, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(dlg->modified, 1);
}

TEST_F(Manager, NewGroupAsksAgainForATakenName) {
  Open(0);
  ShowTab(1);
  auto answer = [this](const char *text) {
    driver_.AnswerNextModal([this, text] {
      auto *ask = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
      ASSERT_NE(ask, nullptr);
      EXPECT_EQ(ask->Caption(), "新建指标分组");
      EXPECT_FALSE(ask->CheckBox1->Visible());
      driver_.TypeText(text);
      driver_.PressKey("Enter");
    });
  };
  answer("成交量");
  answer("我的指标");
  dlg->C1->Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"同名的指标分组已经存在。  "}));
  EXPECT_EQ(dlg->TabControl1->TabIndex(), 0);
  ASSERT_NE(FormulaStore.FindGroup("我的指标"), nullptr);
  EXPECT_EQ(dlg->TreeView1->Selected(), Node("我的指标"));
  EXPECT_EQ(dlg->modified, 1);
}

TEST_F(Manager, DeletingAGroupMovesItsFormulasToANewOtherGroup) {
  Open(0);
  SelectNode("MA");  // a formula node stands for its group
  driver_.AnswerNextMessageBox(IDYES);
  dlg->D1->Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "确定要删除指标组“趋势”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。"}));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"主图指标/K", "主图指标/BAR", "成交量/VOL", "其它/MA", "其它/MYLINE"}));
  EXPECT_EQ(FormulaStore.FindGroup("其它")->count, 2);
  EXPECT_EQ(Node("趋势"), nullptr);
  ASSERT_NE(Node("其它"), nullptr);
  EXPECT_EQ(Node("其它")->Count(), 2);
  EXPECT_EQ(Node("其它")->Item(0)->Text(), "MA");

  // "其它" itself cannot go; No keeps a group.
  SelectNode("其它");
  dlg->D1->Click();
  EXPECT_EQ(BoxTexts().back(), "分组“其它”不可删除。  ");
  SelectNode("成交量");
  driver_.AnswerNextMessageBox(IDNO);
  dlg->D1->Click();
  EXPECT_NE(FormulaStore.FindGroup("成交量"), nullptr);
  ShowTab(1);
  dlg->D1->Click();
  EXPECT_EQ(BoxTexts().back(), "请先选中要删除的指标组。  ");
}

TEST_F(Manager, ANewFormulaGoesToTheSelectedGroupOrToOther) {
  Open(0);
  ShowTab(1);
  AnswerEditor([this](TIndexEditorDlg *editor) {
    editor->Edit1->SetText("NEW1");
    editor->Edit2->SetText("新的指标");
    editor->RichEdit1->SetText("X:C;");
    (void)this;
  });
  driver_.Click(dlg->Button3);
  EXPECT_EQ(Listing().back(), "其它/NEW1");
  // Shown at once as every formula is: its name and description.
  ASSERT_NE(Node("NEW1 新的指标"), nullptr);
  EXPECT_EQ(ListItems(dlg->ListBox2).front(), "MA 均线");
  EXPECT_EQ(dlg->ListBox2->Items()->IndexOf("NEW1 新的指标"), 2);
  EXPECT_EQ(dlg->ListBox1->Items()->IndexOf("NEW1 新的指标"), 4);
  driver_.SavePng(dlg, PngPath("formulaui_manager_new_formula.png"));

  ShowTab(0);
  SelectNode("VOL");
  AnswerEditor([](TIndexEditorDlg *editor) {
    editor->Edit1->SetText("NEW2");
    editor->RichEdit1->SetText("X:V;");
  });
  driver_.Click(dlg->Button3);
  EXPECT_EQ(FormulaStore.GroupOf(FormulaStore.FindFormula("NEW2")), FormulaStore.FindGroup("成交量"));
  EXPECT_EQ(Node("成交量")->Count(), 2);
  EXPECT_EQ(dlg->modified, 1);
}

TEST_F(Manager, ChangingFollowsTheRefusalsQuestionsAndPassword) {
  Open(0);
  // K cannot be changed.
  SelectNode("K");
  driver_.Click(dlg->Button4);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"指标 K 不可修改。  "}));

  // VOL may be, after the system-formula question; an unchanged definition tells nobody.
  SelectNode("VOL");
  driver_.AnswerNextMessageBox(IDYES);
  AnswerEditor([](TIndexEditorDlg *editor) { editor->Edit2->SetText("成交量柱"); });
  driver_.Click(dlg->Button4);
  EXPECT_EQ(BoxTexts().back(), "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ");
  EXPECT_STREQ(FormulaStore.FindFormula("VOL")->description, "成交量柱");
  EXPECT_NE(FormulaStore.FindFormula("VOL")->flags & kNrSystemFormula, 0u);
  driver_.Pump();
  EXPECT_TRUE(FrameNotes().empty());

  // A protected formula asks until the password is right (any case); the change is posted.
  SelectNode("MYLINE");
  int asked = 0;
  for (const char *answer : {"wrong", "ABC"}) {
    driver_.AnswerNextModal([this, answer, &asked] {
      auto *ask = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
      ASSERT_NE(ask, nullptr);
      EXPECT_EQ(ask->Label1->Caption(), "请输入指标公式的密码:");
      ++asked;
      driver_.TypeText(answer);
      driver_.PressKey("Enter");
    });
  }
  AnswerEditor([](TIndexEditorDlg *editor) { editor->RichEdit1->SetText("X:(H+L+C)/3;"); });
  InDialogCall() = true;
  dlg->Button4Click(dlg->Button4);
  InDialogCall() = false;
  EXPECT_EQ(asked, 2);
  EXPECT_STREQ(FormulaStore.FindFormula("MYLINE")->source, "X:(H+L+C)/3;");
  EXPECT_EQ(FormulaStore.FindFormula("MYLINE")->next, nullptr);
  ASSERT_TRUE(FrameNotes().empty());  // posted: not yet handled
  driver_.Pump();
  ASSERT_EQ(FrameNotes().size(), 1u);
  EXPECT_EQ(FrameNotes()[0].name, "MYLINE");
  EXPECT_FALSE(FrameNotes()[0].sent);

  // Cancel at the password ends the change.
  driver_.AnswerNextModal([this] { driver_.PressKey("Esc"); });
  driver_.Click(dlg->Button4);
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  EXPECT_STREQ(FormulaStore.FindFormula("MYLINE")->source, "X:(H+L+C)/3;");
}

// A system formula changed with a mistake on the way: 测试 and 确定 refuse the faulty text,
// which empties the editor's working formula; the text mended, 确定 keeps it a system
// formula of its group, out of the user's list, and its next change asks again.
TEST_F(Manager, ASystemFormulaStaysOneAfterAFailedTestAndARefusedOk) {
  Open(0);
  SelectNode("VOL");
  driver_.AnswerNextMessageBox(IDYES);
  bool refused = false;
  AnswerEditor([this, &refused](TIndexEditorDlg *editor) {
    editor->RichEdit1->SetText("VOLUME:VOL,,VOLSTICK;");
    driver_.Click(editor->Button3);
    EXPECT_NE(editor->StaticText1->Caption(), "测试通过。");
    driver_.Click(editor->Button1);
    refused = editor->Visible() && editor->ModalResult() == mrNone;
    editor->RichEdit1->SetText("VOLUME:VOL*2,VOLSTICK;");
  });
  driver_.Click(dlg->Button4);
  EXPECT_TRUE(refused);
  CNrIndex *vol = FormulaStore.FindFormula("VOL");
  ASSERT_NE(vol, nullptr);
  EXPECT_STREQ(vol->source, "VOLUME:VOL*2,VOLSTICK;");
  EXPECT_NE(vol->flags & kNrSystemFormula, 0u);
  EXPECT_EQ(vol->flags & kNrPaneKindMask, 0u);
  EXPECT_EQ(FormulaStore.GroupOf(vol), FormulaStore.FindGroup("成交量"));
  EXPECT_EQ(ListItems(dlg->ListBox2), (std::vector<std::string>{"MA 均线", "MYLINE "}));
  // The next change asks the system-formula question again (No: no editor).
  const size_t boxes = BoxTexts().size();
  driver_.AnswerNextMessageBox(IDNO);
  bool editorOpened = false;
  driver_.AnswerNextModal([this, &editorOpened] {
    editorOpened = true;
    driver_.PressKey("Esc");
  });
  driver_.Click(dlg->Button4);
  if (!editorOpened) forms::ClearModalAnswers();
  EXPECT_FALSE(editorOpened);
  ASSERT_EQ(BoxTexts().size(), boxes + 1);
  EXPECT_EQ(BoxTexts().back(), "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ");
}

TEST_F(Manager, DeletingTellsTheFrameWhileTheFormulaIsStillStored) {
  Open(0);
  SelectNode("VOL");
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(dlg->Button5);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"确实要删除指标 VOL 吗？  ", "指标 VOL 不可删除。  "}));
  EXPECT_NE(FormulaStore.FindFormula("VOL"), nullptr);

  // Several items with K among them: one question, the others go, K stays.
  ShowTab(1);
  SelectItems(dlg->ListBox1, {"K", "BAR", "MA"});
  driver_.AnswerNextMessageBox(IDYES);
  InDialogCall() = true;
  dlg->Button5Click(dlg->Button5);
  InDialogCall() = false;
  driver_.Pump();
  EXPECT_EQ(BoxTexts().size(), 4u);
  EXPECT_EQ(BoxTexts()[2], "确实要删除选中的指标吗？  ");
  EXPECT_EQ(BoxTexts()[3], "指标 K 不可删除。  ");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"主图指标/K", "成交量/VOL", "趋势/MYLINE"}));
  EXPECT_EQ(FormulaStore.FindGroup("主图指标")->count, 1);
  EXPECT_EQ(ListItems(dlg->ListBox1), (std::vector<std::string>{"K ", "MYLINE ", "VOL "}));
  EXPECT_EQ(ListItems(dlg->ListBox2), (std::vector<std::string>{"MYLINE "}));
  EXPECT_EQ(Node("BAR"), nullptr);
  ASSERT_EQ(FrameNotes().size(), 2u);
  for (const FrameNote &n : FrameNotes()) {
    EXPECT_TRUE(n.sent) << n.name;
    EXPECT_TRUE(n.inStore) << n.name;
  }
  EXPECT_EQ(FrameNotes()[0].name, "BAR");
  EXPECT_EQ(FrameNotes()[1].name, "MA");

  dlg->ListBox1->ClearSelection();
  driver_.Click(dlg->Button5);
  EXPECT_EQ(BoxTexts().back(), "请先选中要删除的指标。  ");
}

TEST_F(Manager, CancelAfterAChangeStillSavesOnceTheCallerLetsGo) {
  FormulaStore.lock.Lock();
  dlg = new TIndexManagerDlg(0, Application);
  driver_.AnswerNextModal([this] {
    SelectNode("MA");
    driver_.AnswerNextMessageBox(IDYES);
    driver_.Click(dlg->Button5);
    driver_.Click(dlg->Button9);
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  delete dlg;
  dlg = nullptr;
  // The save thread waits for the lock the caller holds.
  EXPECT_FALSE(Exists(userPath));
  FormulaStore.lock.Unlock();
  FormulaStore.WaitForSaves();
  ASSERT_TRUE(Exists(userPath));

  // What was saved is what the dialog left.
  FormulaStore.Clear();
  FormulaStore.Load();
  EXPECT_EQ(FormulaStore.FindFormula("MA"), nullptr);
  EXPECT_NE(FormulaStore.FindFormula("MYLINE"), nullptr);
  EXPECT_NE(FormulaStore.FindFormula("VOL"), nullptr);
}

TEST_F(Manager, RunWithoutChangesSavesNothing) {
  driver_.AnswerNextModal([this] { driver_.PressKey("Esc"); });
  EXPECT_EQ(RunIndexManager(Application), mrCancel);
  FormulaStore.WaitForSaves();
  EXPECT_FALSE(Exists(userPath));
}

}  // namespace
