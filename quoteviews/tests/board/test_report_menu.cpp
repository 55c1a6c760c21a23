// The board's context menu and its commands: what the popup shows for user and system
// blocks, the user-block submenu, adding to a block, removing, hiding and unhiding rows, the
// key texts of the captions, the page commands, the frame's commands, the wheel option and
// printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Profile.h"
#include "platform/Surface.h"
#include "quoteviews/ReportRows.h"
#include "quoteviews/TAdjTitle.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModifyAlert.h"
#include "sim/DataFixtures.h"

namespace {

class ReportMenuTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    std::copy(std::begin(HotKeyTable), std::end(HotKeyTable), savedKeys_);
  }
  void TearDown() override {
    std::copy(std::begin(savedKeys_), std::end(savedKeys_), HotKeyTable);
    BoardTest::TearDown();
  }

  // Right-clicks a data row of the board with the popup answered by `answer` (empty: no
  // choice); what the popup showed.
  platform::ShownPopupMenu Popup(TReport *board, int row, const std::string &answer = "") {
    platform::PopupMenuScript::Clear();
    if (answer.empty()) {
      driver_.AnswerPopupMenuNothing();
    } else {
      driver_.AnswerPopupMenu(answer);
    }
    const RECT c = Cell(board, 1, row);
    driver_.RightClick(board->DrawGrid1, POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
    driver_.Pump();
    const auto shown = platform::PopupMenuScript::Shown();
    return shown.empty() ? platform::ShownPopupMenu{} : shown.back();
  }
  static std::vector<std::string> Texts(const std::vector<platform::ShownMenuItem> &items) {
    std::vector<std::string> out;
    for (const auto &i : items) out.push_back(i.text);
    return out;
  }
  static const platform::ShownMenuItem *Item(const platform::ShownPopupMenu &menu, const std::string &prefix) {
    for (const auto &i : menu.items) {
      if (i.text.rfind(prefix, 0) == 0) return &i;
    }
    return nullptr;
  }
  std::vector<std::string> Codes(const BLOCKINFO *b) {
    std::vector<std::string> out;
    for (int i = 0; i < b->count; ++i) out.push_back(CodeOf(b->members[i].stk));
    return out;
  }
  static int CountTrace(const std::string &entry) {
    int n = 0;
    for (const auto &t : FrameTrace()) n += t == entry;
    return n;
  }
  static std::string HiddenList(const char *block) {
    char list[kHiddenCodesBytes];
    platform::FlushProfileCache();
    ReadHiddenCodes(block, list, sizeof list);
    return list;
  }

  HOTKEYITEM savedKeys_[kHotKeyCount];
};

TEST_F(ReportMenuTest, PopupShowsTheItemsOfASystemOrAUserBlockAndMovesTheRow) {
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  const platform::ShownPopupMenu menu = Popup(board, 3);
  EXPECT_EQ(board->DrawGrid1->Row(), 3);  // the right press moved the current row
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[2].stk));
  // A system block: hide and unhide, no delete; the linked item stays hidden.
  const std::vector<std::string> system = {"变换画面(&P)", "", board->N1->Caption, board->N3->Caption, "板块设置(&B)", "",
                                           board->A1->Caption, "加入预警(&A)", "隐藏(&H)", "取消隐藏(&W)", "",
                                           "编辑栏目(&E)", "打印(&P)", "", "属性(&O)"};
  EXPECT_EQ(Texts(menu.items), system);
  EXPECT_EQ(Texts(menu.items[0].children),
            (std::vector<std::string>{"闪电图(&T)", "分时图(&M)", "K线图(&K)", "", board->N6->Caption}));
  // The user blocks in block order, rebuilt on every popup.
  const platform::ShownMenuItem *add = Item(menu, "加入自选");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(Texts(add->children), (std::vector<std::string>{"自选一", "自选二", "空板块"}));
  EXPECT_EQ(board->A1->Count(), 3);
  EXPECT_EQ(board->A1->Items(1)->Tag(), userBlockB());
  EXPECT_EQ(Item(menu, "关闭板块")->state & MFS_GRAYED, 0u);  // two tabs

  // A user block alone: delete instead of hide; closing the only tab is disabled.
  board->CloseCurrentTab();
  const platform::ShownPopupMenu user = Popup(board, 1);
  EXPECT_NE(Item(user, "删除(&D)"), nullptr);
  EXPECT_EQ(Item(user, "隐藏(&H)"), nullptr);
  EXPECT_EQ(Item(user, "取消隐藏(&W)"), nullptr);
  EXPECT_NE(Item(user, "关闭板块")->state & MFS_GRAYED, 0u);
  EXPECT_EQ(Item(user, "加入自选")->children.size(), 3u);
}

// 加入自选's items name their blocks: the block store made again while the menu was up (a
// new name table) gives their numbers to other blocks, and the item still adds to its own.
TEST_F(ReportMenuTest, AUserBlockItemAddsToItsOwnBlockAfterTheStoreWasMadeAgain) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  Popup(board, 4);
  TMenuItem *item = board->A1->Find("自选二");
  ASSERT_NE(item, nullptr);
  const STKPTR x = board->rows[3].stk;
  // 自选一 gone from the file: the other user blocks move up a number.
  WriteBlockFile(UserBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[自选二]\r\nI1=CZCE SR2405\r\n\r\n[空板块]\r\n");
  TBlockGroup::Load();
  ASSERT_NE(TBlockGroup::FindBlockByName("自选二")->number, static_cast<int16_t>(item->Tag()));
  item->Click();
  const BLOCKINFO *own = TBlockGroup::FindBlockByName("自选二");
  ASSERT_EQ(own->count, 2);
  EXPECT_TRUE(own->members[1].stk.SameAs(x));
  EXPECT_EQ(TBlockGroup::FindBlockByName("空板块")->count, 0) << "added to the block that took the number";
}

TEST_F(ReportMenuTest, AddingToAUserBlockAppendsOnceAndAFullBlockOnlyTellsTheViews) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const STKPTR x = board->rows[3].stk;
  const BLOCKINFO *b = TBlockGroup::GetBlock(userBlockB());
  const std::string told = "NotifyViews 10 255:65535 " + std::to_string(userBlockB());
  FrameTrace().clear();
  Popup(board, 4, board->A1->Caption + "/自选二");
  ASSERT_EQ(b->count, 2);
  EXPECT_TRUE(b->members[1].stk.SameAs(x));
  EXPECT_EQ(b->members[1].ordinal, 1);
  EXPECT_EQ(CountTrace(told), 1);
  // Saved in the user's block file.
  EXPECT_NE(sim::ReadFileText(UserBlockFile()).find(CodeOf(x)), std::string::npos);

  // Already a member: nothing added, the views are told again.
  board->AddCurrentToBlock(userBlockB());
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(CountTrace(told), 2);

  // A full block changes nothing.
  BLOCKINFO *full = TBlockGroup::GetBlock(userBlockA());
  for (int i = full->count; i < kMaxBlockMembers; ++i) full->members[i] = full->members[0];
  full->count = kMaxBlockMembers;
  board->DrawGrid1->SetRow(5);
  board->AddCurrentToBlock(userBlockA());
  EXPECT_EQ(full->count, kMaxBlockMembers);
  EXPECT_EQ(CountTrace("NotifyViews 10 255:65535 " + std::to_string(userBlockA())), 1);
  // No block of that number: nothing at all.
  FrameTrace().clear();
  board->AddCurrentToBlock(kMaxBlocks - 1);
  EXPECT_TRUE(FrameTrace().empty() || CountTrace("NotifyViews 10 255:65535 " + std::to_string(kMaxBlocks - 1)) == 0);
}

TEST_F(ReportMenuTest, DeleteRemovesTheRowFromTheUserBlockAndKeepsARowCurrent) {
  TReport *board = OpenBoard({0, userBlockA()}, userBlockA());
  ASSERT_NE(board, nullptr);
  BLOCKINFO *b = TBlockGroup::GetBlock(userBlockA());
  ASSERT_EQ(Codes(b), (std::vector<std::string>{"cu2405", "m2405"}));
  board->DrawGrid1->SetFocus();
  board->DrawGrid1->SetRow(1);
  FrameTrace().clear();
  driver_.PressKey(VK_DELETE);
  driver_.Pump();
  EXPECT_EQ(Codes(b), (std::vector<std::string>{"m2405"}));
  // The other views of the block are told, as after every change of a user block.
  EXPECT_EQ(CountTrace("NotifyViews 10 255:65535 " + std::to_string(userBlockA())), 1);
  EXPECT_EQ(b->members[0].ordinal, 0);
  ASSERT_EQ(board->rowCount, 1);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[0].stk));
  EXPECT_EQ(sim::ReadFileText(UserBlockFile()).find("cu2405"), std::string::npos);

  // On a system block Delete changes nothing.
  board->LoadTab(0, true);
  const int rows = board->rowCount;
  board->N9Click(nullptr);
  EXPECT_EQ(board->rowCount, rows);
  EXPECT_EQ(TBlockGroup::GetBlock(0)->count, rows);
}

TEST_F(ReportMenuTest, HideKeepsAWholeCodeListAndUnhideShowsTheBlockAgain) {
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  const char *name = TBlockGroup::GetBlock(0)->name;
  const int rows = board->rowCount;
  const std::string second = CodeOf(board->rows[1].stk);
  const std::string third = CodeOf(board->rows[2].stk);
  board->DrawGrid1->SetRow(2);
  board->H1Click(nullptr);
  EXPECT_EQ(HiddenList(name), second);
  EXPECT_EQ(board->rowCount, rows - 1);
  EXPECT_EQ(board->DrawGrid1->Row(), 2);  // the same grid row, now the next instrument
  EXPECT_EQ(CodeOf(board->rows[1].stk), third);
  board->H1Click(nullptr);
  EXPECT_EQ(HiddenList(name), second + "," + third);
  // The last row hidden: the new last row is current.
  board->DrawGrid1->SetRow(board->rowCount);
  board->H1Click(nullptr);
  EXPECT_EQ(board->DrawGrid1->Row(), board->rowCount);
  EXPECT_EQ(board->rowCount, rows - 3);
  driver_.Pump();
  SavePng(board, "quoteviews_report_hidden.png");

  // Hide and unhide leave a user block alone.
  board->LoadTab(1, true);
  board->H1Click(nullptr);
  EXPECT_EQ(board->rowCount, 2);
  board->W1Click(nullptr);
  EXPECT_EQ(HiddenList(name), second + "," + third + "," + CodeOf(TBlockGroup::GetBlock(0)->members[rows - 1].stk));

  board->LoadTab(0, true);
  board->W1Click(nullptr);
  EXPECT_EQ(HiddenList(name), "");
  EXPECT_EQ(board->rowCount, rows);
}

TEST_F(ReportMenuTest, CaptionsCarryTheCommandKeys) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const struct {
    int command;
    DWORD keys;
    const char *chars;
  } bindings[] = {{44, HK_FKEY(9), ""}, {63, HK_CTRL, "M"}, {64, HK_CTRL, "C"}, {65, HK_CTRL, "Z"}, {81, HK_ENTER, "91"}};
  int n = 0;
  for (const auto &b : bindings) {
    HOTKEYITEM &item = HotKeyTable[n];
    item = HOTKEYITEM{};
    item.listPos = static_cast<int16_t>(n);
    item.commandId = static_cast<WORD>(b.command);
    item.keys = b.keys;
    std::snprintf(item.chars, sizeof item.chars, "%s", b.chars);
    ++n;
  }
  HotKeyTable[n] = HOTKEYITEM{};
  board->UpdateHotKeyCaptions();
  EXPECT_EQ(board->N6->Caption, "新闻资讯      F9");
  EXPECT_EQ(board->N1->Caption, "添加板块      CTRL+M");
  EXPECT_EQ(board->N3->Caption, "关闭板块      CTRL+C");
  EXPECT_EQ(board->A1->Caption, "加入自选      CTRL+Z");
  EXPECT_EQ(board->N8->Caption, "加入预警      91");
  // Command 81 without a key keeps its accelerator caption.
  HotKeyTable[4] = HOTKEYITEM{};
  board->UpdateHotKeyCaptions();
  EXPECT_EQ(board->N8->Caption, "加入预警(&A)");
}

TEST_F(ReportMenuTest, PageAndFrameCommands) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const LPARAM self = reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(board));
  const struct {
    void (TReport::*handler)(TObject *);
    UINT message;
  } commands[] = {{&TReport::T1Click, 2540}, {&TReport::M1Click, 2541}, {&TReport::KK1Click, 2542}, {&TReport::N6Click, 2544}};
  for (const auto &c : commands) {
    (board->*c.handler)(nullptr);
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, page_->Handle(), 2539, 2544, PM_REMOVE)) << c.message;
    EXPECT_EQ(m.message, c.message);
    EXPECT_EQ(m.lParam, self);
  }

  // The frame's "板块设置(&B)" item, by its name, and its "联动(&S)" check.
  int blockSettings = 0;
  auto *settings = new TMenuItem(frame_->form);
  settings->SetName("MenuItem144");
  settings->OnClick = [&](TObject *) { ++blockSettings; };
  frame_->Menus()->SetChecked(FrameMenuFlag::Linked, true);
  board->N12Click(nullptr);
  EXPECT_EQ(blockSettings, 1);
  board->NSyncClick(nullptr);  // on: the frame's item stays
  EXPECT_TRUE(board->IsLinked());
  EXPECT_TRUE(frame_->Menus()->Checked(FrameMenuFlag::Linked));
  board->NSyncClick(nullptr);  // off: the frame's item loses its mark
  EXPECT_FALSE(board->IsLinked());
  EXPECT_FALSE(frame_->Menus()->Checked(FrameMenuFlag::Linked));
  delete settings;
}

TEST_F(ReportMenuTest, WheelChoiceFromAndToTheOptionBits) {
  const struct {
    int32_t options;
    int choice;
  } from[] = {{0, 0}, {0x80, 1}, {0x100, 2}, {0x180, 2}, {0x7F, 0}};
  for (const auto &c : from) EXPECT_EQ(ReportWheelChoice(c.options), c.choice) << c.options;
  const struct {
    int32_t options;
    int choice;
    int32_t result;
  } to[] = {{0x100 | 0x1, 1, 0x80 | 0x1}, {0x80, 2, 0x100}, {0x180 | 0x4, 0, 0x4}, {0, 2, 0x100}};
  for (const auto &c : to) EXPECT_EQ(WithReportWheelChoice(c.options, c.choice), c.result) << c.options;

  // Without the frame's dialog (or after Cancel) the options stay.
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  board->attributes.property = 0x80;
  board->O1Click(nullptr);
  EXPECT_EQ(board->attributes.property, 0x80u);
}

TEST_F(ReportMenuTest, AddAlertOpensTheEditorForTheCurrentRowAndAddsOnOk) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  TAlarm engine;
  AlarmEngine = &engine;
  board->DrawGrid1->SetRow(3);
  const STKPTR stk = board->rows[2].stk;
  const STKNAME &name = M(stk.market)->names[stk.index];
  for (bool ok : {false, true}) {
    MSG m{};
    while (PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) {
    }
    driver_.AnswerNextModal([&] {
      auto *editor = driver_.Find<TModifyAlert>("ModifyAlert");
      if (editor == nullptr) return ADD_FAILURE() << "no alert editor";
      EXPECT_TRUE(frame_->modalOpen);
      EXPECT_EQ(editor->Label1->Caption(),
                std::string(name.name, strnlen(name.name, sizeof name.name)) + "(" + CodeOf(stk) + ")");
      for (TXPCheckBox *box : editor->CheckBoxes) EXPECT_FALSE(box->Checked());  // every limit unset
      if (!ok) return driver_.Click(editor->Button2);
      driver_.Click(editor->CheckBoxes[0]);
      editor->Edits[0]->SetText("4000");
      driver_.Click(editor->Button1);
    });
    board->N8Click(nullptr);
    EXPECT_FALSE(frame_->modalOpen);
    ASSERT_EQ(engine.Count(), ok ? 1 : 0);
    EXPECT_EQ(PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE) != 0, ok);
  }
  EXPECT_TRUE(engine.At(0).instrument.SameAs(stk));
  EXPECT_FLOAT_EQ(engine.At(0).priceUpper, 4000.0f);
  EXPECT_FALSE(IsAlarmLimitSet(engine.At(0).priceLower));
  AlarmEngine = nullptr;
}

// With 100 alerts the board's 加入预警 opens no editor: the trader is told the list is full
// and nothing is added or subscribed.
TEST_F(ReportMenuTest, AddAlertWithAFullListIsRefusedBeforeTheEditor) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  TAlarm engine;
  AlarmEngine = &engine;
  while (engine.Count() < TAlarm::kMaxAlarms) {
    AlarmData a;
    a.instrument = board->rows[0].stk;
    a.priceUpper = 1.0f;
    ASSERT_GE(engine.Add(a), 0);
  }
  MSG m{};
  while (PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) {
  }
  // An editor, were one opened, would be cancelled at once.
  bool editorOpened = false;
  driver_.AnswerNextModal([&] {
    editorOpened = driver_.Find<TModifyAlert>("ModifyAlert") != nullptr;
    if (TCustomForm *f = driver_.ActiveForm()) f->SetModalResult(mrCancel);
  });
  driver_.AnswerNextMessageBox(IDOK);
  Popup(board, 3, board->N8->Caption);
  EXPECT_FALSE(editorOpened);
  EXPECT_EQ(forms::PendingModalAnswers(), 1u);  // no modal dialog ran
  forms::ClearModalAnswers();
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "报警项目个数已达到上限，无法添加。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(engine.Count(), TAlarm::kMaxAlarms);
  EXPECT_FALSE(frame_->modalOpen);
  EXPECT_EQ(PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE), 0);
  AlarmEngine = nullptr;
}

TEST_F(ReportMenuTest, AddBlockTabTakesTheChosenBlockAndEditColumnsReloads) {
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  // Picks the block of that name in the block dialog (choose mode) and confirms.
  auto choose = [&](const std::string &name) {
    driver_.AnswerNextModal([&, name] {
      auto *dialog = driver_.Find<TEdtBlk>("EdtBlk");
      if (dialog == nullptr) return ADD_FAILURE() << "no block dialog";
      EXPECT_EQ(dialog->Mode(), BlockDialogMode::Choose);
      EXPECT_TRUE(frame_->modalOpen);
      dialog->BlockList->SetItemIndex(dialog->BlockList->Items()->IndexOf(name));
      driver_.Click(dialog->OkBtn);
    });
    board->N1Click(nullptr);
    EXPECT_FALSE(frame_->modalOpen);
  };
  choose("自选二");
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{0, userBlockA(), userBlockB()}));
  EXPECT_EQ(board->currentTab, 2);
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  EXPECT_EQ(board->attributes.itemCount, 3u);
  EXPECT_EQ(board->rowCount, 1);
  // An open block: its tab is selected, none added.
  choose("自选一");
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{0, userBlockA(), userBlockB()}));
  EXPECT_EQ(board->currentTab, 1);
  EXPECT_EQ(board->rowCount, 2);

  // The column dialog opens on the shown block's scheme; after OK the block is loaded again.
  board->LoadTab(0, true);
  const int scheme = SchemeIndexForBlock(board->shownBlock);
  board->rowCount = 1;  // a reload gives the block's rows back
  driver_.AnswerNextModal([&] {
    auto *dialog = driver_.Find<TAdjTitle>("AdjTitle");
    if (dialog == nullptr) return ADD_FAILURE() << "no column dialog";
    EXPECT_EQ(dialog->current, &dialog->work[scheme]);
    driver_.Click("AdjTitle.Button5");
  });
  board->N10Click(nullptr);
  EXPECT_EQ(board->rowCount, TBlockGroup::GetBlock(0)->count);
}

TEST_F(ReportMenuTest, TheFramesCommandsReachTheBoard) {
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  IViewCommands *commands = CommandsOf(board);
  IQuoteBoardView *c = board->AsQuoteBoard();
  ASSERT_NE(commands, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(&commands->Attributes(), &board->attributes);
  EXPECT_EQ(c->RowCount(), board->rowCount);
  board->DrawGrid1->SetRow(3);
  EXPECT_EQ(c->CurrentRow(), 3);
  EXPECT_TRUE(c->RowInstrument(2).SameAs(board->rows[2].stk));
  EXPECT_TRUE(c->RowInstrument(board->rowCount).IsEmpty());
  EXPECT_EQ(c->GridWindow(), board->DrawGrid1->Handle());

  // Tabs: selected, appended with the frame's text, the last dropped.
  EXPECT_EQ(c->TabCount(), 2);
  EXPECT_EQ(c->TabBlock(1), userBlockA());
  EXPECT_EQ(c->TabBlock(2), -1);
  c->SelectTab(1);
  EXPECT_EQ(board->shownBlock->number, userBlockA());
  c->AppendTab(userBlockB(), "自选二");
  EXPECT_EQ(TabCaptions(board), (std::vector<std::string>{"上海期货", "自选一", "自选二"}));
  EXPECT_EQ(board->currentTab, 2);
  EXPECT_EQ(board->shownBlock->number, userBlockB());
  c->DropLastTab();
  EXPECT_EQ(c->TabCount(), 2);
  EXPECT_EQ(board->currentTab, 0);
  EXPECT_EQ(board->shownBlock->number, 0);

  // "加入自选" of the hot key: the current row into the chosen block.
  board->DrawGrid1->SetRow(4);
  commands->AddToUserBlock(userBlockB());
  const BLOCKINFO *b = TBlockGroup::GetBlock(userBlockB());
  ASSERT_EQ(b->count, 2);
  EXPECT_TRUE(b->members[1].stk.SameAs(board->rows[3].stk));
  c->CloseBlockTab();
  EXPECT_EQ(c->TabCount(), 1);
}

TEST_F(ReportMenuTest, AddBlockTabRefusesAtSixtyFourTabs) {
  std::vector<int> tabs(TReport::kMaxTabs, 0);
  tabs[1] = userBlockA();
  TReport *board = OpenBoard(tabs, 0);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->tabCount, TReport::kMaxTabs);
  platform::MessageBoxScript::Clear();
  board->N1Click(nullptr);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_EQ(boxes[0].text, TReport::kTooManyTabsText);
}

TEST_F(ReportMenuTest, PrintWritesTheBoardBlackOnWhiteTurnedOnAPortraitPage) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  ASSERT_GT(board->Width(), board->Height());  // a wide board
  for (bool landscape : {false, true}) {
    ::Printer()->SetOrientation(landscape ? poLandscape : poPortrait);
    platform::PrintTarget target;
    target.format = platform::PrintFormat::kPng;
    target.landscape = landscape;
    const std::string base = pngFolder_ + (landscape ? "/quoteviews_report_print_wide" : "/quoteviews_report_print");
    target.outputPath = base + ".png";
    std::remove((base + "-0001.png").c_str());
    platform::MessageBoxScript::Clear();
    driver_.AnswerPrintDialog(target);
    board->Print();
    driver_.Pump();
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
    platform::Surface page;
    ASSERT_TRUE(platform::LoadSurfacePng((base + "-0001.png").c_str(), &page));
    const ReportPrintPlacement p = PlaceReportPrint(page.width, page.height, board->Width(), board->Height());
    EXPECT_EQ(p.turned, !landscape);
    // Inside the margins and in the middle of the sheet.
    EXPECT_GE(p.x, page.width / 20);
    EXPECT_GE(p.y, page.height / 20);
    EXPECT_NEAR(p.x, page.width - p.x - p.width, 2);
    EXPECT_NEAR(p.y, page.height - p.y - p.height, 2);
    // The frame one pixel outside the picture; the margin white.
    EXPECT_EQ(page.Pixel(p.x - 1, p.y + p.height / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(page.Pixel(p.x / 2, p.y / 2) & 0xFFFFFF, 0xFFFFFFu);
    int black = 0;
    int white = 0;
    int other = 0;
    for (int y = p.y; y < p.y + p.height; y += 2) {
      for (int x = p.x; x < p.x + p.width; x += 2) {
        const uint32_t c = page.Pixel(x, y) & 0xFFFFFF;
        black += c == 0;
        white += c == 0xFFFFFF;
        other += c != 0 && c != 0xFFFFFF;
      }
    }
    // The backgrounds white, the texts and lines black, nothing else.
    EXPECT_GT(white, black);
    EXPECT_GT(black, 50);
    EXPECT_EQ(other, 0);
  }

  ::Printer()->SetOrientation(poPortrait);

  // A folder that cannot be made (a file has its name): the reason, nothing printed.
  const std::string blocker = pngFolder_ + "/quoteviews_report_print_blocker";
  { std::ofstream(blocker) << "x"; }
  platform::PrintTarget nowhere;
  nowhere.format = platform::PrintFormat::kPng;
  nowhere.outputPath = blocker + "/print.png";
  platform::MessageBoxScript::Clear();
  platform::ClearPrintedDocuments();
  driver_.AnswerPrintDialog(nowhere);
  board->Print();
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "无法创建输出文件夹 " + blocker + "（已有同名文件），无法打印。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONERROR | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
  EXPECT_TRUE(platform::PrintedDocuments().empty());
  std::remove(blocker.c_str());

  // Turned only when page and picture differ in orientation, always inside the margins.
  const struct {
    int pw, ph, w, h;
    bool turned;
  } cases[] = {{2480, 3508, 800, 600, true}, {3508, 2480, 800, 600, false}, {2480, 3508, 600, 600, false},
               {2000, 2000, 800, 600, false}, {2480, 3508, 300, 900, false}};
  for (const auto &c : cases) {
    const ReportPrintPlacement p = PlaceReportPrint(c.pw, c.ph, c.w, c.h);
    EXPECT_EQ(p.turned, c.turned) << c.pw << "x" << c.ph << " " << c.w << "x" << c.h;
    EXPECT_LE(p.x + p.width, c.pw - c.pw / 20);
    EXPECT_LE(p.y + p.height, c.ph - c.ph / 20);
  }
}

}  // namespace
