// The block dialog (TEdtBlk) and the user-block editor (TModiBk) driven as the user drives
// them: what each mode lists and shows, new, changed and deleted user blocks with what the
// frame hears of them, and the editor's lists, buttons, code edit and checks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "forms/FormsDriver.h"
#include "frame/FrameMessages.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModiBk.h"
#include "quoteviews/tests/QuoteFormsSupport.h"
#include "quoteviews/tests/QuoteViewsFrame.h"

namespace {

std::string Utf8(const std::string &gbk) { return platform::GbkToUtf8(gbk); }

// The block store of BlockTest under the forms' test conditions: the test clock, clean
// input and scripts, no window left behind, and a stand-in frame.
class BlockFormsTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    ui_.SetUp();
    frame_ = std::make_unique<QuoteViewsFrame>();

    InstallMarkets();
    WriteBlockFile(PresetBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[预设一]\r\nI1=DCE m2405\r\n");
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\n\r\n[Metals]\r\nI1=SHFE al2405\r\n"
                   "I2=SHFE zn2405\r\n");
    BuildBlocks();
    preset = TBlockGroup::FindBlockByName("预设一")->number;
    first = TBlockGroup::FindBlockByName("自选一")->number;
    second = TBlockGroup::FindBlockByName("Metals")->number;
  }

  void TearDown() override {
    driver_.Pump();
    frame_.reset();
    ui_.TearDown();
    BlockTest::TearDown();
  }

  virtual void InstallMarkets() { Install(40); }

  void Save(TWinControl *form, const char *name) { ui_.Save(form, name); }

  // Rows of a block list box.
  static std::vector<std::string> Rows(TXPListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Strings(i));
    return out;
  }
  // Code cells of a list view.
  static std::vector<std::string> Codes(TXPListView *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Item(i)->Caption());
    return out;
  }
  // A point inside row `row` of a list view, in its client coordinates.
  static POINT RowPoint(TXPListView *list, int row) {
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    return POINT{r.left + 12, (r.top + r.bottom) / 2};
  }
  static POINT RowPoint(TXPListBox *list, int row) {
    const RECT r = list->ItemRect(row);
    return POINT{r.left + 12, (r.top + r.bottom) / 2};
  }
  // The user-block editor while it is up (its modal loop closed when it cannot be found,
  // so that a failing test does not wait for ever).
  TModiBk *Editor() {
    auto *editor = driver_.Find<TModiBk>("ModiBk");
    if (editor == nullptr) {
      ADD_FAILURE() << "no user-block editor";
      if (TCustomForm *f = driver_.ActiveForm()) f->SetModalResult(mrCancel);
    }
    return editor;
  }
  static void SelectRows(TXPListView *list, std::initializer_list<int> rows) {
    for (int i = 0; i < list->Items()->Count(); ++i) list->Items()->Item(i)->SetSelected(false);
    for (int r : rows) list->Items()->Item(r)->SetSelected(true);
  }

  QuoteFormsState ui_;
  forms::FormsDriver &driver_ = ui_.driver;
  std::unique_ptr<QuoteViewsFrame> frame_;
  int preset = -1, first = -1, second = -1;
};

// ---- TEdtBlk ----

TEST_F(BlockFormsTest, ChooseModeListsTheGivenKindsAndTakesADoubleClickedBlock) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_PRESET, BlockDialogMode::Choose);
  dlg->Show();
  driver_.Pump();
  Save(dlg, "block_dialog_choose.png");
  EXPECT_EQ(dlg->Caption(), "选择板块");
  EXPECT_EQ(Rows(dlg->BlockList), (std::vector<std::string>{"预设一", "自选一", "Metals"}));
  EXPECT_EQ(dlg->ListedNumbers(), (std::vector<int>{preset, first, second}));
  EXPECT_EQ(dlg->BlockList->ItemIndex(), 0);
  for (TControl *b : {static_cast<TControl *>(dlg->NewBtn), static_cast<TControl *>(dlg->ModifyBtn),
                      static_cast<TControl *>(dlg->DeleteBtn)})
    EXPECT_FALSE(b->Visible());
  const auto texts = driver_.DrawnTexts(dlg);
  for (const char *t : {"预设一", "自选一", "Metals", "确定", "取消"})
    EXPECT_NE(platform::FindDrawnText(texts, t), nullptr) << Utf8(t);
  EXPECT_EQ(platform::FindDrawnText(texts, "新建"), nullptr);

  driver_.DoubleClick(dlg->BlockList, RowPoint(dlg->BlockList, 2));
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_TRUE(dlg->BlockChosen());
  EXPECT_EQ(dlg->ChosenBlock(), second);
  delete dlg;

  // The market and category kinds list the classification blocks; a caption of the
  // caller's own stays.
  dlg = new TEdtBlk(Application, BLOCK_CATEGORY, BLOCK_MARKET, BlockDialogMode::Choose);
  dlg->SetCaption("选择品种板块");
  dlg->Show();
  EXPECT_EQ(dlg->BlockList->Items()->Strings(0), "上海期货");
  EXPECT_EQ(dlg->Caption(), "选择品种板块");
  driver_.Click(dlg->OkBtn);
  EXPECT_EQ(dlg->ChosenBlock(), 0);
  delete dlg;
}

TEST_F(BlockFormsTest, EditModeShowsTheUserBlocksAndTheThreeButtons) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_MARKET, BlockDialogMode::Edit);
  dlg->Show();
  driver_.Pump();
  Save(dlg, "block_dialog_edit.png");
  EXPECT_EQ(dlg->Caption(), "编辑板块");
  EXPECT_EQ(Rows(dlg->BlockList), (std::vector<std::string>{"自选一", "Metals"}));
  const auto texts = driver_.DrawnTexts(dlg);
  for (const char *t : {"新建", "修改", "删除", "确定", "取消"}) {
    const platform::DrawnText *d = platform::FindDrawnText(texts, t);
    ASSERT_NE(d, nullptr) << Utf8(t);
  }
  // The buttons stand right of the list, one below the other without overlap.
  const int listRight = dlg->BlockList->Left() + dlg->BlockList->Width();
  EXPECT_LT(listRight, dlg->NewBtn->Left());
  EXPECT_LE(dlg->NewBtn->Top() + dlg->NewBtn->Height(), dlg->ModifyBtn->Top());
  EXPECT_LE(dlg->ModifyBtn->Top() + dlg->ModifyBtn->Height(), dlg->DeleteBtn->Top());
  EXPECT_LE(dlg->OkBtn->Top() + dlg->OkBtn->Height(), dlg->CancelBtn->Top());
  EXPECT_LE(dlg->CancelBtn->Top() + dlg->CancelBtn->Height(), dlg->ClientHeight());

  // Cancel records nothing.
  driver_.Click(dlg->CancelBtn);
  EXPECT_EQ(dlg->ModalResult(), mrCancel);
  EXPECT_FALSE(dlg->BlockChosen());
  delete dlg;
}

TEST_F(BlockFormsTest, NewAtTheBlockLimitShowsTheLimitMessage) {
  while (TBlockGroup::NewBlock() != nullptr) {
  }
  ASSERT_TRUE(TBlockGroup::IsFull());
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
  dlg->Show();
  const size_t listed = Rows(dlg->BlockList).size();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->NewBtn);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "自定义板块个数达到上限，无法添加。   ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(Rows(dlg->BlockList).size(), listed);
  EXPECT_TRUE(TraceOf("menus.").empty());
  delete dlg;
}

TEST_F(BlockFormsTest, NewBlockComesFromTheEditorAndRebuildsTheMenu) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
  dlg->Show();
  bool sawEditor = false;
  driver_.AnswerNextModal([&] {
    TModiBk *editor = Editor();
    if (editor == nullptr) return;
    sawEditor = true;
    EXPECT_EQ(editor->NameEdit->Text(), "新板块");
    driver_.DoubleClick(editor->CandidateList, RowPoint(editor->CandidateList, 3));  // au2405
    driver_.DoubleClick(editor->CandidateList, RowPoint(editor->CandidateList, 1));  // al2405
    editor->NameEdit->SetText("新的");
    driver_.Click(editor->OkBtn);
  });
  driver_.Click(dlg->NewBtn);
  ASSERT_TRUE(sawEditor);
  EXPECT_EQ(Rows(dlg->BlockList), (std::vector<std::string>{"自选一", "Metals", "新的"}));
  EXPECT_EQ(dlg->BlockList->ItemIndex(), 2);
  const BLOCKINFO *made = TBlockGroup::FindBlockByName("新的");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(MemberTexts(made), (std::vector<std::string>{"SHFE au2405", "SHFE al2405"}));
  EXPECT_NE(ReadBlockFile(UserBlockFile()).find("[新的]\r\nI1=SHFE au2405\r\nI2=SHFE al2405\r\n"), std::string::npos);
  EXPECT_EQ(TraceOf("menus."), std::vector<std::string>{"menus.RebuildUserBlockMenu"});

  // The editor cancelled: nothing changes.
  driver_.AnswerNextModal([&] { driver_.Click(Editor()->CancelBtn); });
  driver_.Click(dlg->NewBtn);
  EXPECT_EQ(Rows(dlg->BlockList).size(), 3u);
  EXPECT_EQ(TraceOf("menus.").size(), 1u);
  delete dlg;
}

TEST_F(BlockFormsTest, NewBlockWithAnEmptyNameIsRefusedAndNoBlockIsMade) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
  dlg->Show();
  const std::vector<std::string> before = Rows(dlg->BlockList);
  bool refused = false;
  driver_.AnswerNextModal([&] {
    TModiBk *editor = Editor();
    if (editor == nullptr) return;
    driver_.DoubleClick(editor->CandidateList, RowPoint(editor->CandidateList, 3));
    for (const char *typed : {"", "   "}) {
      editor->NameEdit->SetText(typed);
      driver_.AnswerNextMessageBox(IDOK);
      driver_.Click(editor->OkBtn);
      const auto boxes = driver_.MessageBoxes();
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back().text, "请输入板块名称。  ");
      EXPECT_EQ(boxes.back().caption, "警告");
      // Still open, the keys in the name with its text selected.
      EXPECT_EQ(editor->ModalResult(), mrNone);
      EXPECT_EQ(driver_.FocusedControl(), editor->NameEdit);
      EXPECT_EQ(editor->NameEdit->SelLength(), static_cast<int>(std::string(typed).size()));
    }
    refused = driver_.MessageBoxes().size() == 2;
    // The trader names it now: the block is made under that name.
    driver_.TypeText("黄金");
    driver_.Click(editor->OkBtn);
  });
  driver_.Click(dlg->NewBtn);
  EXPECT_TRUE(refused);
  EXPECT_EQ(TBlockGroup::FindBlockByName("新板块"), nullptr);
  std::vector<std::string> after = before;
  after.push_back("黄金");
  EXPECT_EQ(Rows(dlg->BlockList), after);
  ASSERT_NE(TBlockGroup::FindBlockByName("黄金"), nullptr);
  delete dlg;
}

TEST_F(BlockFormsTest, ModifyIsToldToTheViewsAsCode10) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
  dlg->Show();
  driver_.AnswerNextModal([&] {
    // The user lets go of the button that opened the editor.
    driver_.MouseAt(WM_LBUTTONUP, dlg->BlockList->ClientToScreen(RowPoint(dlg->BlockList, 1)));
    TModiBk *editor = Editor();
    if (editor == nullptr) return;
    EXPECT_EQ(editor->NameEdit->Text(), "Metals");
    EXPECT_EQ(Codes(editor->ChosenList), (std::vector<std::string>{"al2405", "zn2405"}));
    editor->NameEdit->SetText("有色");
    driver_.Click(editor->OkBtn);
  });
  // A double click in edit mode is "修改".
  driver_.DoubleClick(dlg->BlockList, RowPoint(dlg->BlockList, 1));
  EXPECT_EQ(Rows(dlg->BlockList), (std::vector<std::string>{"自选一", "有色"}));
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  ASSERT_EQ(frame_->notices.size(), 1u);
  EXPECT_EQ(frame_->notices[0].code, 10);
  EXPECT_EQ(frame_->notices[0].param, static_cast<DWORD>(second));
  EXPECT_EQ(frame_->notices[0].stk, NoInstrument());
  EXPECT_STREQ(TBlockGroup::GetBlock(second)->name, "有色");
  EXPECT_NE(ReadBlockFile(UserBlockFile()).find("[有色]"), std::string::npos);
  // The frame's user-block menu follows the new name.
  EXPECT_EQ(TraceOf("menus."), std::vector<std::string>{"menus.RebuildUserBlockMenu"});
  delete dlg;
}

TEST_F(BlockFormsTest, DeleteAsksThenTellsTheFrame) {
  TEdtBlk *dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
  dlg->Show();
  driver_.Click(dlg->BlockList, RowPoint(dlg->BlockList, 1));
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(dlg->DeleteBtn);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "确实要删除选中的板块吗？  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
  EXPECT_EQ(driver_.MessageBoxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_TOPMOST));
  EXPECT_EQ(Rows(dlg->BlockList).size(), 2u);
  EXPECT_TRUE(frame_->Messages(WM_FRAME_BLOCKREMOVED).empty());

  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(dlg->DeleteBtn);
  EXPECT_EQ(Rows(dlg->BlockList), std::vector<std::string>{"自选一"});
  EXPECT_EQ(dlg->BlockList->ItemIndex(), 0);
  EXPECT_EQ(TBlockGroup::GetBlock(second), nullptr);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()).find("Metals"), std::string::npos);
  EXPECT_EQ(TraceOf("menus."), std::vector<std::string>{"menus.RebuildUserBlockMenu"});
  const auto removed = frame_->Messages(WM_FRAME_BLOCKREMOVED);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].wParam, static_cast<WPARAM>(second));
  delete dlg;

  // Choose mode has no delete: the preset block cannot be deleted from the edit buttons.
  dlg = new TEdtBlk(Application, BLOCK_USER, BLOCK_PRESET, BlockDialogMode::Choose);
  dlg->DeleteBtnClick(dlg);
  EXPECT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_NE(TBlockGroup::GetBlock(preset), nullptr);
  delete dlg;
}

// ---- TModiBk ----

TEST_F(BlockFormsTest, EditorShowsItsListsAndButtons) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->LoadBlock(second);
  dlg->Show();
  driver_.Pump();
  Save(dlg, "block_editor.png");
  EXPECT_EQ(dlg->Caption(), "编辑板块股");
  EXPECT_EQ(dlg->NameEdit->Text(), "Metals");
  EXPECT_EQ(dlg->MarketCombo->Items()->Count(), 4);
  EXPECT_EQ(dlg->MarketCombo->Text(), "上海期货");
  EXPECT_EQ(dlg->CandidateList->Items()->Count(), 40);
  const auto texts = driver_.DrawnTexts(dlg);
  for (const char *t : {"板块名称:", "商品代码:", "添加 <-", "删除 ->", "全选 <-", "全清 ->", "上移", "下移", "确定",
                        "取消", "代码", "名称", "类别", "al2405", "zn2405", "cu2405", "沪铜2405", "上海期货"})
    EXPECT_NE(platform::FindDrawnText(texts, t), nullptr) << Utf8(t);
  EXPECT_EQ(dlg->ChosenList->Hint(), "已选商品");
  EXPECT_EQ(dlg->CandidateList->Hint(), "待选商品");
  EXPECT_EQ(dlg->CodeEdit->Hint(), "键入代码");

  // Another market lists its instruments.
  dlg->MarketCombo->SetItemIndex(2);
  dlg->MarketComboChange(dlg->MarketCombo);
  EXPECT_EQ(dlg->CandidateList->Items()->Item(0)->Caption(), "SR2405");
  delete dlg;
}

TEST_F(BlockFormsTest, EditorAddsOnceRemovesAndMovesSelectedRows) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  driver_.Pump();
  // The same instrument twice keeps one row.
  driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, 0));
  driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, 0));
  EXPECT_EQ(Codes(dlg->ChosenList), std::vector<std::string>{"cu2405"});
  SelectRows(dlg->CandidateList, {1, 2, 3});
  driver_.Click(dlg->AddBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "al2405", "fu2405", "au2405"}));
  EXPECT_FALSE(dlg->CandidateList->Items()->Item(2)->Selected());

  // "上移" with the second and third rows: both move; with the first two: nothing.
  SelectRows(dlg->ChosenList, {1, 2});
  driver_.Click(dlg->UpBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"al2405", "fu2405", "cu2405", "au2405"}));
  EXPECT_TRUE(dlg->ChosenList->Items()->Item(0)->Selected());
  EXPECT_TRUE(dlg->ChosenList->Items()->Item(1)->Selected());
  EXPECT_FALSE(dlg->ChosenList->Items()->Item(2)->Selected());
  driver_.Click(dlg->UpBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"al2405", "fu2405", "cu2405", "au2405"}));
  driver_.Click(dlg->DownBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "al2405", "fu2405", "au2405"}));

  // "删除 ->" takes the selected rows; a double click the one under the pointer.
  driver_.Click(dlg->RemoveBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "au2405"}));
  SelectRows(dlg->ChosenList, {});
  driver_.DoubleClick(dlg->ChosenList, RowPoint(dlg->ChosenList, 1));
  EXPECT_EQ(Codes(dlg->ChosenList), std::vector<std::string>{"cu2405"});
  driver_.Click(dlg->AddAllBtn);
  EXPECT_EQ(dlg->ChosenList->Items()->Count(), 40);
  driver_.Click(dlg->ClearBtn);
  EXPECT_EQ(dlg->ChosenList->Items()->Count(), 0);
  delete dlg;
}

// A new name table arrives while the editor is up (a contract listed ahead of the others,
// one of the chosen dropped) and the block store is made again. The chosen list keeps what
// it showed until the editor acts; then each member is found again by its code, the dropped
// one leaves the list, and the rows the trader picks are the members they show.
TEST_F(BlockFormsTest, EditorFindsItsMembersAgainAfterANewNameTable) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  driver_.Pump();
  for (int row : {0, 1, 2, 3}) driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, row));
  ASSERT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "al2405", "fu2405", "au2405"}));
  ReplaceNameTable(0, 1, "al2405");
  ReloadBlocks();
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "al2405", "fu2405", "au2405"}));

  // 确定 with a name in use is refused; the list shows the members found again.
  dlg->NameEdit->SetText("自选一");
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->OkBtn);
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "fu2405", "au2405"}));
  // The candidates listed before: a member already chosen and the dropped one add nothing.
  driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, 2));
  driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, 1));
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "fu2405", "au2405"}));
  // The row picked is the member it shows.
  SelectRows(dlg->ChosenList, {1});
  driver_.Click(dlg->RemoveBtn);
  EXPECT_EQ(Codes(dlg->ChosenList), (std::vector<std::string>{"cu2405", "au2405"}));

  dlg->NameEdit->SetText("新块");
  driver_.Click(dlg->OkBtn);
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  const BLOCKINFO &image = dlg->Image();
  ASSERT_EQ(image.count, 2);
  for (int i = 0; i < 2; ++i) {
    const char *code = i == 0 ? "cu2405" : "au2405";
    EXPECT_TRUE(image.members[i].stk.SameAs(STKPTR(0, 0, static_cast<WORD>(M(0)->IndexOfCode(code))))) << code;
  }
  delete dlg;
}

TEST_F(BlockFormsTest, EditorCodeEditFiltersAndEnterAddsTheOnlyCandidate) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  driver_.Pump();
  dlg->CodeEdit->SetFocus();
  driver_.TypeText("HT");
  EXPECT_EQ(Codes(dlg->CandidateList), (std::vector<std::string>{"cu2405", "cu2406", "cu2407"}));
  // Enter with three candidates adds nothing and keeps the text.
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(dlg->ChosenList->Items()->Count(), 0);
  EXPECT_EQ(dlg->CodeEdit->Text(), "HT");
  dlg->CodeEdit->Clear();
  driver_.TypeText("cu2406");
  EXPECT_EQ(Codes(dlg->CandidateList), std::vector<std::string>{"cu2406"});
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(Codes(dlg->ChosenList), std::vector<std::string>{"cu2406"});
  EXPECT_EQ(dlg->CodeEdit->Text(), "");
  EXPECT_EQ(dlg->ModalResult(), mrNone);  // Enter stays in the search
  EXPECT_EQ(dlg->CandidateList->Items()->Count(), 40);
  // No match: an empty list and the focus stays in the edit.
  driver_.TypeText("zz");
  EXPECT_EQ(dlg->CandidateList->Items()->Count(), 0);
  EXPECT_EQ(driver_.FocusedControl(), dlg->CodeEdit);
  delete dlg;
}

// 确定 with no instrument chosen: "请先选择商品。", and the keys go to the candidate list,
// where the instruments are chosen: Down there moves its selection.
TEST_F(BlockFormsTest, EditorWithoutMembersPutsTheKeysOnTheCandidateList) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  driver_.Pump();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->OkBtn);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "请先选择商品。  ");
  EXPECT_EQ(driver_.FocusedControl(), dlg->CandidateList);
  ASSERT_GE(dlg->CandidateList->Items()->Count(), 2);
  ASSERT_NE(dlg->CandidateList->Selected(), nullptr);
  const int before = dlg->CandidateList->Selected()->Index();
  driver_.PressKey("Down");
  ASSERT_NE(dlg->CandidateList->Selected(), nullptr);
  EXPECT_EQ(dlg->CandidateList->Selected()->Index(), before + 1);
  Save(dlg, "block_editor_after_no_members.png");
  delete dlg;
}

TEST_F(BlockFormsTest, EditorOkChecksMembersAndNames) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->OkBtn);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "请先选择商品。  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "警告");
  EXPECT_EQ(dlg->ModalResult(), mrNone);

  driver_.DoubleClick(dlg->CandidateList, RowPoint(dlg->CandidateList, 0));
  dlg->NameEdit->SetText("metals");  // another block's name in other letter case
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->OkBtn);
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].text, "板块“metals”已存在，请使用其它的板块名称。  ");
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "警告");
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  EXPECT_FALSE(dlg->Saved());
  delete dlg;

  // The block's own name, in any case, is accepted.
  dlg = new TModiBk(Application);
  dlg->LoadBlock(second);
  dlg->Show();
  dlg->NameEdit->SetText("METALS");
  driver_.Click(dlg->OkBtn);
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_TRUE(dlg->Saved());
  EXPECT_STREQ(dlg->Image().name, "METALS");
  EXPECT_EQ(dlg->Image().count, 2);
  EXPECT_EQ(driver_.MessageBoxes().size(), 2u);
  delete dlg;
}

// Two markets of 8,000 instruments: their market blocks hold 7,168 each.
class BigBlockFormsTest : public BlockFormsTest {
 protected:
  void InstallMarkets() override {
    std::vector<MKINFO> records = sim::FixtureMarketRecords(8000);
    records.resize(2);
    Install(8000, records);
  }
};

TEST_F(BigBlockFormsTest, EditorAddAllWithAFullBlockAddsNothing) {
  TModiBk *dlg = new TModiBk(Application);
  dlg->Show();
  ASSERT_EQ(dlg->CandidateList->Items()->Count(), kMaxBlockMembers);
  driver_.Click(dlg->AddAllBtn);
  EXPECT_EQ(dlg->ChosenList->Items()->Count(), kMaxBlockMembers);
  dlg->MarketCombo->SetItemIndex(1);
  dlg->MarketComboChange(dlg->MarketCombo);
  driver_.Click(dlg->AddAllBtn);
  EXPECT_EQ(dlg->ChosenList->Items()->Count(), kMaxBlockMembers);
  EXPECT_EQ(dlg->Model().MemberCount(), kMaxBlockMembers);
  EXPECT_EQ(dlg->Model().Member(kMaxBlockMembers - 1).stk.market, 0);
  delete dlg;
}

}  // namespace
