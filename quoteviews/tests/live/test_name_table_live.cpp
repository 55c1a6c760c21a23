// The server's new name table of the day arriving while the alert and block dialogs wait,
// live and headless: the program entry runs in-process with the scripted login against the
// quote-server peer on loopback, with the real page, quote board and alert windows. Each
// new table lists a new contract ahead of the others (every instrument index moves, and a
// contract may be dropped); the shared block file has meanwhile gained a block, so that the
// block store the frame makes again numbers every user block one higher.
//   - The alert editor of 添加, 修改 and the board's 加入预警 keeps its contract: the alert is
//     saved on the contract chosen, or refused with a box when the contract is gone.
//   - 编辑板块 (修改, 删除, 新建 with the member editor) and 选择板块 act on their own blocks
//     and contracts.
//   - 修改 → 取消 while the subscription is rebuilt: the alert still fires on the next quote.
//   - 查看走势 of the fired-alert window while a question of the program is up switches no
//     chart; it does once the question is answered.
//   - The instrument chooser of 添加 keeps the contract chosen before the table arrived in
//     it; the information-mine window stays on its contract (or lists nothing once its
//     contract left).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TRequestOperations.h"
#include "forms/FormsDriver.h"
#include "frame/AlarmFrame.h"
#include "frame/FrameMenus.h"
#include "frame/ViewRecords.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TMultiViewMain.h"
#include "platform/MessageBox.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TInfoLinkDlg.h"
#include "quoteviews/TModiBk.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TSelStockDlg.h"
#include "quoteviews/tests/live/LiveViews.h"

namespace {

constexpr int kMarket = 1;

// A screen that shows pictures: the context menus are drawn and run a loop of their own.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override {}
};

class NameTableLiveTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetInstrumentCount(kMarket, 30); });
    UseLiveViewServices();
  }
  void TearDown() override {
    ClearViewKinds();
    DeleteViewFonts();
    ConnectedFrameTest::TearDown();
  }

  static std::string CodeOf(const STKPTR &stk) {
    const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
    return e ? std::string(e->code, strnlen(e->code, sizeof e->code)) : std::string("?");
  }
  static STKPTR Contract(const std::string &code) {
    const int i = TDataIO::Market(kMarket)->IndexOfCode(code.c_str());
    return i < 0 ? STKPTR() : STKPTR(kMarket, 0, static_cast<WORD>(i));
  }
  static std::vector<std::string> MemberCodes(const char *block) {
    std::vector<std::string> out;
    const BLOCKINFO *b = TBlockGroup::FindBlockByName(block);
    for (int i = 0; b != nullptr && i < b->count; ++i) out.push_back(CodeOf(b->members[i].stk));
    return out;
  }

  // The peer's next name table of the market: a new contract first, and the contract
  // `dropped` (else the last) left out, so that every index moves. The shared block file
  // gains a block. Requested, and waited for until the table is in (the block store's
  // members follow it at once); with no dialog or menu up, also until the frame has made
  // the block store again (which numbers every user block one higher), which waits for the
  // last modal loop to end otherwise.
  bool NewNameTable(const std::string &dropped = "") {
    const int round = ++rounds_;
    char fresh[8];
    std::snprintf(fresh, sizeof fresh, "zz99%02d", round);
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      std::vector<sim::quote::WireStkName> &names = d.names[kMarket];
      sim::quote::WireStkName entry = names[0];
      std::memset(entry.code, ' ', sizeof entry.code);
      std::memcpy(entry.code, fresh, 6);
      auto gone = std::find_if(names.begin(), names.end(), [&](const sim::quote::WireStkName &n) {
        std::string code(n.code, strnlen(n.code, sizeof n.code));
        code.erase(code.find_last_not_of(' ') + 1);
        return !dropped.empty() && code == dropped;
      });
      names.erase(gone != names.end() ? gone : names.end() - 1);
      names.insert(names.begin(), entry);
    });
    presetText_ += "\r\n[更新" + std::to_string(round) + "]\r\n";
    if (!sim::WriteTextFile(tree.cfg + "/blocks.ini", "[FileInfo]\r\nVersion=1\r\n" + presetText_)) return false;
    platform::FlushProfileCache();
    RequestOperations().RequestNameTable(kMarket);
    const std::string marker = "更新" + std::to_string(round);
    const bool modal = Application->ModalLevel() > 0;
    const bool arrived = Until([&] {
      return CodeOf(STKPTR(kMarket, 0, 0)) == fresh &&
             (modal || TBlockGroup::FindBlockByName(marker.c_str()) != nullptr);
    });
    EXPECT_TRUE(arrived) << "no new name table";
    if (modal) EXPECT_EQ(TBlockGroup::FindBlockByName(marker.c_str()), nullptr) << "the block store was made again under a dialog";
    EXPECT_EQ(CodeOf(STKPTR(kMarket, 0, 0)), fresh);
    if (!dropped.empty()) EXPECT_TRUE(Contract(dropped).IsEmpty()) << dropped << " still listed";
    return arrived;
  }

  // A user block of the contracts (by code) through the store's own 新建.
  static void MakeUserBlock(const char *name, const std::vector<std::string> &codes) {
    BLOCKINFO image{};
    std::vector<BLOCKITEM> rows;
    for (const std::string &c : codes) rows.push_back(BLOCKITEM{Contract(c), 0, 0, 0});
    platform::CopyGbkField(image.name, sizeof image.name, name);
    image.kind = BLOCK_USER;
    image.count = static_cast<WORD>(rows.size());
    image.members = rows.data();
    ASSERT_NE(AddUserBlock(image), nullptr) << name;
  }

  // The row of a list view showing `code` in its first column, or -1.
  static int RowOfCode(TXPListView *list, const std::string &code) {
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (list->Items()->Item(i)->Caption() == code) return i;
    return -1;
  }
  void DoubleClickRow(TXPListView *list, int row) {
    ASSERT_GE(row, 0);
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    driver.DoubleClick(list, POINT{r.left + 12, (r.top + r.bottom) / 2});
  }
  void ClickRow(TXPListBox *list, const std::string &text) {
    for (int i = 0; i < list->Items()->Count(); ++i) {
      if (list->Items()->Strings(i) != text) continue;
      const RECT r = list->ItemRect(i);
      driver.Click(list, POINT{r.left + 12, (r.top + r.bottom) / 2});
      return;
    }
    ADD_FAILURE() << "no row " << text;
  }
  // The member editor on the market: the combo moved down to it by the keys.
  void ChooseMarket(TModiBk *editor) {
    editor->MarketCombo->SetFocus();
    for (int i = 0; i < kMarket; ++i) driver.PressKey("Down");
    ASSERT_EQ(editor->MarketCombo->ItemIndex(), kMarket);
  }
  // A code typed into the member editor's code edit and taken by Enter.
  void TypeMember(TModiBk *editor, const std::string &code) {
    driver.Click(editor->CodeEdit);
    driver.TypeText(code);
    driver.PressKey("Enter");
    EXPECT_EQ(editor->CodeEdit->Text(), "") << code << " was not taken";
  }
  // The alert editor's first limit set to `limit`, then 确定.
  void SetUpperLimitAndOk(TModifyAlert *editor, const char *limit) {
    if (!editor->CheckBoxes[0]->Checked()) driver.Click(editor->CheckBoxes[0]);
    editor->Edits[0]->SetText(limit);
    driver.Click(editor->Button1);
  }
  // The modal form in front, of the kind expected (else a failure, and whatever is in
  // front is closed so that the test does not wait for ever).
  template <class Form>
  Form *Dialog(const char *what) {
    auto *form = dynamic_cast<Form *>(driver.ActiveForm());
    if (form == nullptr) {
      ADD_FAILURE() << "no " << what;
      if (TCustomForm *f = driver.ActiveForm()) f->SetModalResult(mrCancel);
    }
    return form;
  }
  TModifyAlert *AlertEditor() { return Dialog<TModifyAlert>("alert editor"); }
  // In the instrument chooser in front: the market's entry clicked, then the contract's
  // cell; the chooser (null, after a failure, when none is in front).
  TSelStockDlg *PickInChooser(const std::string &code) {
    TSelStockDlg *picker = Dialog<TSelStockDlg>("instrument chooser");
    if (picker == nullptr) return nullptr;
    const RECT entry = picker->ListBox1->ItemRect(kMarket);
    driver.Click(picker->ListBox1, POINT{entry.left + 10, (entry.top + entry.bottom) / 2});
    const int i = Contract(code).index;
    const RECT cell = picker->StringGrid1->CellRect(i % 4, i / 4);
    driver.Click(picker->StringGrid1, POINT{cell.left + 10, (cell.top + cell.bottom) / 2});
    EXPECT_TRUE(picker->chosen.SameAs(Contract(code)));
    return picker;
  }
  TModiBk *MemberEditor() { return Dialog<TModiBk>("member editor"); }
  bool Subscribes(const STKPTR &stk) const {
    const auto s = Subscribed();
    return std::find(s.begin(), s.end(), std::pair<int, int>{stk.market, stk.index}) != s.end();
  }
  static int AlertOn(const std::string &code) {
    for (int i = 0; i < AlarmEngine->Count(); ++i)
      if (CodeOf(AlarmEngine->At(i).instrument) == code) return i;
    return -1;
  }
  static AlarmData Alert(const STKPTR &stk, float upper, float lower = AlarmUnsetLimit()) {
    AlarmData a;
    a.instrument = stk;
    a.priceUpper = upper;
    a.priceLower = lower;
    return a;
  }
  // The alert list window shown as the frame's command shows it.
  TAlartfm *ShowAlertList(TMFrame &f) {
    f.AlertWindows()->ShowAlertSettings();
    driver.Pump();
    EXPECT_NE(Alartfm, nullptr);
    return Alartfm;
  }

  forms::FormsDriver driver;
  int rounds_ = 0;
  std::string presetText_;
};

TEST_F(NameTableLiveTest, TheAlertEditorKeepsItsContractAcrossANewNameTable) {
  RunProgram([&](TMFrame &f) {
    ASSERT_NE(AlarmEngine, nullptr);
    while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
    TMarketData *m = TDataIO::Market(kMarket);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->count, 20);
    auto *board = dynamic_cast<TReport *>(f.PageHost()->ViewAt(0));
    ASSERT_NE(board, nullptr);
    TAlartfm *list = ShowAlertList(f);
    ASSERT_NE(list, nullptr);

    // Each way into the editor, on a contract chosen before the new table arrives inside
    // the editor.
    const struct Case {
      const char *name;
      int index;  // in the table of the moment the command is given
      // Gives the command; `editor` answers the alert editor.
      std::function<void(const std::string &code, const std::function<void()> &editor)> open;
    } cases[] = {
        {"预警设置 添加", 6,
         [&](const std::string &code, const std::function<void()> &editor) {
           driver.AnswerNextModal([&] {
             TSelStockDlg *picker = PickInChooser(code);
             if (picker == nullptr) return;
             driver.AnswerNextModal(editor);
             driver.Click(picker->Button1);
           });
           driver.Click(list->BAdd);
         }},
        {"预警设置 修改", 8,
         [&](const std::string &code, const std::function<void()> &editor) {
           AlarmData a = Alert(Contract(code), 800000.0f);
           ASSERT_GE(AlarmEngine->Add(a), 0);
           list->RefreshList();
           list->BaseGrid->SetRow(AlarmEngine->Count());
           driver.AnswerNextModal(editor);
           driver.Click(list->BModify);
         }},
        {"报价牌 加入预警", 10,
         [&](const std::string &code, const std::function<void()> &editor) {
           board->SelectContract(Contract(code).Packed());
           driver.Pump();
           ASSERT_EQ(CodeOf(board->rows[board->DrawGrid1->Row() - 1].stk), code);
           driver.AnswerPopupMenu(board->N8->Command());
           driver.AnswerNextModal(editor);
           const RECT cell = board->DrawGrid1->CellRect(1, board->DrawGrid1->Row());
           driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
         }},
    };
    std::vector<std::string> chosen;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string code = CodeOf(STKPTR(kMarket, 0, static_cast<WORD>(c.index)));
      chosen.push_back(code);
      bool edited = false;
      c.open(code, [&] {
        TModifyAlert *editor = AlertEditor();
        if (editor == nullptr) return;
        EXPECT_NE(editor->Label1->Caption().find("(" + code + ")"), std::string::npos);
        if (!NewNameTable()) return driver.Click(editor->Button2);
        ASSERT_NE(CodeOf(STKPTR(kMarket, 0, static_cast<WORD>(c.index))), code);  // it moved
        SetUpperLimitAndOk(editor, "900000");
        edited = editor->ModalResult() == mrOk;
      });
      driver.Pump();
      ASSERT_TRUE(edited);
      // The alert is on the contract chosen, at its index in the new table.
      const int at = AlertOn(code);
      ASSERT_GE(at, 0) << code;
      EXPECT_FLOAT_EQ(AlarmEngine->At(at).priceUpper, 900000.0f);
      EXPECT_TRUE(AlarmEngine->At(at).instrument.SameAs(Contract(code)));
      EXPECT_EQ(AlarmEngine->Count(), at + 1);  // the edited alert last
    }
    const int kept = AlarmEngine->Count();
    EXPECT_EQ(kept, 3);

    // The contract of the alert being modified leaves the table meanwhile: the box says so,
    // and the alert is not kept on whatever now has its index.
    const std::string gone = CodeOf(STKPTR(kMarket, 0, 14));
    AlarmData a = Alert(Contract(gone), 700000.0f);
    ASSERT_GE(AlarmEngine->Add(a), 0);
    list->RefreshList();
    list->BaseGrid->SetRow(AlarmEngine->Count());
    platform::MessageBoxScript::Clear();
    // (On a screen that shows pictures, so that the box is drawn.)
    platform::SetScreenBackend(std::make_unique<PicturesScreen>());
    bool boxDrawn = false;
    driver.AnswerNextModal([&] {
      TModifyAlert *editor = AlertEditor();
      if (editor == nullptr) return;
      NewNameTable(gone);
      driver.AnswerNextModal([&] {
        TCustomForm *box = driver.ActiveForm();
        if (box == nullptr) return;
        boxDrawn = driver.SavePng(box, PngPath("alert_contract_gone.png"));
        driver.PressKey("Enter");
      });
      SetUpperLimitAndOk(editor, "750000");
    });
    driver.Click(list->BModify);
    driver.Pump();
    platform::SetScreenBackend(nullptr);
    EXPECT_TRUE(boxDrawn);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "商品“" + gone + "”已不在码表中，预警未能保存。  ");
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(AlarmEngine->Count(), kept);
    for (int i = 0; i < AlarmEngine->Count(); ++i) EXPECT_FLOAT_EQ(AlarmEngine->At(i).priceUpper, 900000.0f) << i;

    // ALARM.SET names the contracts chosen.
    ASSERT_TRUE(AlarmEngine->Save());
    AlarmEngine->Load();
    std::vector<std::string> codes;
    for (int i = 0; i < AlarmEngine->Count(); ++i) codes.push_back(CodeOf(AlarmEngine->At(i).instrument));
    EXPECT_EQ(codes, chosen);
    list->Hide();
  });
}

// The board's context menu is opened on a contract's row of the market's block; the new
// table arrives while the menu is up (the board's rows are made again, each index moved).
// 加入预警 chosen then edits and adds the alert of the contract the menu was opened on.
TEST_F(NameTableLiveTest, TheBoardsMenuActsOnTheRowItWasOpenedOn) {
  RunProgram([&](TMFrame &f) {
    ASSERT_NE(AlarmEngine, nullptr);
    while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
    auto *board = dynamic_cast<TReport *>(f.PageHost()->ViewAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->N8->Caption.find("(&A)"), std::string::npos) << board->N8->Caption;
    const std::string code = CodeOf(STKPTR(kMarket, 0, 6));
    board->SelectContract(Contract(code).Packed());
    driver.Pump();
    const int row = board->DrawGrid1->Row();
    ASSERT_EQ(CodeOf(board->rows[row - 1].stk), code);
    bool menuShown = false, edited = false;
    std::string label;
    driver.AnswerNextModal([&] {
      menuShown = true;
      if (!NewNameTable()) {
        driver.PressKey("Escape");
        return;
      }
      driver.AnswerNextModal([&] {
        TModifyAlert *editor = AlertEditor();
        if (editor == nullptr) return;
        label = editor->Label1->Caption();
        SetUpperLimitAndOk(editor, "900000");
        edited = editor->ModalResult() == mrOk;
      });
      driver.PressKey("A");  // 加入预警(&A)
    });
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    platform::SetScreenBackend(std::make_unique<PicturesScreen>());
    driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    driver.Pump();
    platform::SetScreenBackend(nullptr);
    ASSERT_TRUE(menuShown) << "no context menu";
    ASSERT_TRUE(edited) << "no alert editor";
    EXPECT_NE(label.find("(" + code + ")"), std::string::npos) << label;
    ASSERT_EQ(AlarmEngine->Count(), 1);
    EXPECT_EQ(CodeOf(AlarmEngine->At(0).instrument), code);
  });
}

TEST_F(NameTableLiveTest, TheBlockDialogsKeepTheirBlocksAndContractsAcrossANewNameTable) {
  RunProgram([&](TMFrame &f) {
    TMarketData *m = TDataIO::Market(kMarket);
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->count, 20);
    std::vector<std::string> c;
    for (int i = 0; i < 12; ++i) c.push_back(CodeOf(STKPTR(kMarket, 0, static_cast<WORD>(i))));
    MakeUserBlock("甲", {c[1], c[2]});
    MakeUserBlock("乙", {c[3]});
    MakeUserBlock("丙", {c[4]});

    auto *dialog = new TEdtBlk(f.Form(), BLOCK_USER, BLOCK_USER, BlockDialogMode::Edit);
    bool ran = false;
    driver.AnswerNextModal([&] {
      ran = true;
      // 修改 乙: a member taken by its code, the new table (which drops 乙's own member),
      // a member from the candidates listed before it.
      ClickRow(dialog->BlockList, "乙");
      driver.AnswerNextModal([&] {
        TModiBk *editor = MemberEditor();
        if (editor == nullptr) return;
        ChooseMarket(editor);
        TypeMember(editor, c[5]);
        const int row = RowOfCode(editor->CandidateList, c[6]);
        if (!NewNameTable(c[3])) return driver.Click(editor->CancelBtn);
        DoubleClickRow(editor->CandidateList, row);
        driver.Click(editor->OkBtn);
      });
      driver.Click(dialog->ModifyBtn);
      EXPECT_EQ(MemberCodes("乙"), (std::vector<std::string>{c[5], c[6]}));
      EXPECT_EQ(MemberCodes("甲"), (std::vector<std::string>{c[1], c[2]}));
      EXPECT_EQ(MemberCodes("丙"), (std::vector<std::string>{c[4]}));

      // 删除 丙, the new table arriving while the question is up.
      ClickRow(dialog->BlockList, "丙");
      driver.AnswerNextMessageBox(IDYES, [&] { NewNameTable(); });
      driver.Click(dialog->DeleteBtn);
      EXPECT_EQ(TBlockGroup::FindBlockByName("丙"), nullptr);
      EXPECT_EQ(MemberCodes("甲"), (std::vector<std::string>{c[1], c[2]}));
      EXPECT_EQ(MemberCodes("乙"), (std::vector<std::string>{c[5], c[6]}));

      // 新建 丁 with one member taken before the new table and one after it.
      driver.AnswerNextModal([&] {
        TModiBk *editor = MemberEditor();
        if (editor == nullptr) return;
        ChooseMarket(editor);
        TypeMember(editor, c[7]);
        const int row = RowOfCode(editor->CandidateList, c[8]);
        if (!NewNameTable()) return driver.Click(editor->CancelBtn);
        DoubleClickRow(editor->CandidateList, row);
        editor->NameEdit->SetText("丁");
        driver.Click(editor->OkBtn);
      });
      driver.Click(dialog->NewBtn);
      EXPECT_EQ(MemberCodes("丁"), (std::vector<std::string>{c[7], c[8]}));
      driver.Click(dialog->CancelBtn);
    });
    dialog->ShowModal();
    delete dialog;
    ASSERT_TRUE(ran);

    // The user's file holds every block on its own contracts.
    platform::FlushProfileCache();
    TBlockGroup::Load();
    EXPECT_EQ(MemberCodes("甲"), (std::vector<std::string>{c[1], c[2]}));
    EXPECT_EQ(MemberCodes("乙"), (std::vector<std::string>{c[5], c[6]}));
    EXPECT_EQ(MemberCodes("丁"), (std::vector<std::string>{c[7], c[8]}));
    EXPECT_EQ(TBlockGroup::FindBlockByName("丙"), nullptr);

    // 选择板块: the block picked before the new table is the one taken.
    auto *chooser = new TEdtBlk(f.Form(), BLOCK_USER, BLOCK_PRESET, BlockDialogMode::Choose);
    driver.AnswerNextModal([&] {
      ClickRow(chooser->BlockList, "乙");
      NewNameTable();
      driver.Click(chooser->OkBtn);
    });
    ASSERT_EQ(chooser->ShowModal(), mrOk);
    ASSERT_TRUE(chooser->BlockChosen());
    const BLOCKINFO *b = TBlockGroup::FindBlockByName("乙");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(chooser->ChosenBlock(), b->number);
    delete chooser;
  });
}

TEST_F(NameTableLiveTest, ModifyCancelledWhileTheSubscriptionIsRebuiltStillFiresOnTheNextQuote) {
  // Quotes come only when the test pushes them.
  peer.SetPushOnSubscribe(false);
  RunProgram([&](TMFrame &f) {
    ASSERT_NE(AlarmEngine, nullptr);
    while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
    f.Menus()->SetChecked(FrameMenuFlag::AlarmSwitch, true);
    // An alert that any quote fires, on a contract no view shows.
    const STKPTR watched(kMarket, 0, 5);
    AlarmData a = Alert(watched, AlarmUnsetLimit(), 900000.0f);
    ASSERT_GE(AlarmEngine->Add(a), 0);
    f.UpdatePushSubscription(false);
    ASSERT_TRUE(Until([&] { return Subscribes(watched); })) << "the armed alert is not subscribed";

    TAlartfm *list = ShowAlertList(f);
    ASSERT_NE(list, nullptr);
    list->BaseGrid->SetRow(1);
    driver.AnswerNextModal([&] {
      TModifyAlert *editor = AlertEditor();
      if (editor == nullptr) return;
      // Something else has the subscription rebuilt meanwhile: the alert under edit is
      // still in the list, and its contract stays in the link's subscription.
      PostMessage(f.FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
      platform::PumpUntilIdle();
      const EArray<STKMS> *now = RealTimeLink() ? RealTimeLink()->Subscription() : nullptr;
      ASSERT_NE(now, nullptr);
      bool listed = false;
      for (int i = 0; i < now->GetSize(); ++i)
        listed = listed || (now->GetItems()[i].market == watched.market && now->GetItems()[i].index == watched.index);
      EXPECT_TRUE(listed) << "the contract of the alert under edit left the subscription";
      driver.Click(editor->Button2);
    });
    driver.Click(list->BModify);
    ASSERT_EQ(AlarmEngine->Count(), 1);
    EXPECT_EQ(AlarmEngine->At(0).reasons, 0u);

    // The next quotes of the subscribed contracts fire it.
    ASSERT_TRUE(Until([&] { return Subscribes(watched); })) << "the cancelled alert's contract is not subscribed";
    ASSERT_GT(peer.PushQuotes(), 0);
    ASSERT_TRUE(Until([&] { return AlarmEngine->At(0).reasons != 0; })) << "the alert did not fire";
    EXPECT_NE(AlarmEngine->At(0).reasons & ALARM_PRICE_LOWER, 0u);
    list->Hide();
    if (AlarmWin != nullptr) AlarmWin->Hide();
  });
}

TEST_F(NameTableLiveTest, TheFiredAlertsChartWaitsForAQuestionOfTheProgram) {
  // Quotes come only when the test pushes them.
  peer.SetPushOnSubscribe(false);
  RunProgram([&](TMFrame &f) {
    auto *page = dynamic_cast<TMultiViewMain *>(f.PageHost());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(AlarmEngine, nullptr);
    while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
    f.Menus()->SetChecked(FrameMenuFlag::AlarmSwitch, true);
    // A linked trend chart of one contract.
    const STKPTR shown(kMarket, 0, 2);
    VIEW_ATTR_12 trend;
    DefaultViewAttr(VIEW_TREND, &trend);
    trend.stk = shown;
    auto *chart = dynamic_cast<LiveTrendView *>(page->ReplaceView(page->views.GetAt(0)->node, trend, false));
    ASSERT_NE(chart, nullptr);
    chart->linked = 1;
    // An alert that any quote fires, and another one to be asked about.
    const STKPTR watched(kMarket, 0, 5);
    AlarmData fires = Alert(watched, AlarmUnsetLimit(), 900000.0f);
    AlarmData other = Alert(STKPTR(kMarket, 0, 6), 900000.0f);
    ASSERT_GE(AlarmEngine->Add(fires), 0);
    ASSERT_GE(AlarmEngine->Add(other), 0);
    f.UpdatePushSubscription(false);
    ASSERT_TRUE(Until([&] { return Subscribes(watched); }));

    // The trader asks to delete the other alert; while the question is up the alert fires
    // and its window comes up, and 查看走势 is pressed there.
    TAlartfm *list = ShowAlertList(f);
    ASSERT_NE(list, nullptr);
    list->BaseGrid->SetRow(2);
    bool firedWindow = false, stillShown = false;
    STKPTR chartDuringQuestion;
    driver.AnswerNextMessageBox(IDNO, [&] {
      EXPECT_GT(Application->ModalLevel(), 0);
      EXPECT_GT(peer.PushQuotes(), 0);
      firedWindow = Until([&] { return AlarmWin != nullptr && AlarmWin->Visible(); });
      if (!firedWindow) return;
      AlarmWin->StringGrid1->SetRow(1);
      driver.Click(AlarmWin->XPButton1);
      chartDuringQuestion = chart->attributes.stk;
      stillShown = AlarmWin->Visible();
    });
    driver.Click(list->BEraise);
    ASSERT_TRUE(firedWindow) << "the fired-alert window did not come up";
    EXPECT_TRUE(chartDuringQuestion.SameAs(shown)) << "the chart was switched under the question";
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(AlarmEngine->Count(), 2);  // 否

    // Answered: 查看走势 shows the fired contract.
    driver.Click(AlarmWin->XPButton1);
    EXPECT_TRUE(chart->attributes.stk.SameAs(watched));
    EXPECT_FALSE(AlarmWin->Visible());
    list->Hide();
  });
}

// The instrument chooser of 预警设置's 添加, open while a new name table arrives: the cell
// chosen before stays chosen on its contract (the members listed again as the block store
// has them), and the alert editor opens on that contract; a contract that left the table
// meanwhile is chosen no more, and 确定 opens no editor.
TEST_F(NameTableLiveTest, TheInstrumentChooserKeepsItsChoiceAcrossANewNameTable) {
  RunProgram([&](TMFrame &f) {
    ASSERT_NE(AlarmEngine, nullptr);
    TAlartfm *list = ShowAlertList(f);
    ASSERT_NE(list, nullptr);
    const struct Case {
      const char *name;
      bool left;
    } cases[] = {{"its contract moved", false}, {"its contract left the table", true}};
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::string code = CodeOf(STKPTR(kMarket, 0, 6));
      bool editorOpened = false;
      driver.AnswerNextModal([&] {
        TSelStockDlg *picker = PickInChooser(code);
        if (picker == nullptr) return;
        if (!NewNameTable(c.left ? code : "")) return driver.Click(picker->Button2);
        if (c.left) {
          EXPECT_TRUE(picker->chosen.IsEmpty());
          // 确定 on another contract would open an editor no one answers.
          if (!picker->chosen.IsEmpty()) return driver.Click(picker->Button2);
        } else {
          EXPECT_TRUE(picker->chosen.SameAs(Contract(code)));
          const STKNAME *e = TDataIO::GetNameEntry(Contract(code).Packed());
          ASSERT_NE(e, nullptr);
          EXPECT_EQ(picker->StringGrid1->Cells(picker->StringGrid1->Col(), picker->StringGrid1->Row()),
                    std::string(e->name, strnlen(e->name, sizeof e->name)))
              << "the cell selected is not the chosen contract's";
          driver.AnswerNextModal([&] {
            TModifyAlert *editor = AlertEditor();
            if (editor == nullptr) return;
            editorOpened = true;
            EXPECT_NE(editor->Label1->Caption().find("(" + code + ")"), std::string::npos) << editor->Label1->Caption();
            driver.Click(editor->Button2);
          });
        }
        driver.Click(picker->Button1);
      });
      driver.Click(list->BAdd);
      driver.Pump();
      EXPECT_EQ(editorOpened, !c.left);
      EXPECT_EQ(AlertOn(code), -1) << "an alert was added";
    }
  });
}

// The information-mine window of a contract through new name tables: it stays on its
// contract, keeps its list, and a double click on an item asks the server for that
// contract's item; once its contract has left the table it lists nothing.
TEST_F(NameTableLiveTest, TheInformationMineWindowStaysOnItsContract) {
  constexpr int kIndex = 5;
  peer.EditData([](sim::quote::GeneratedQuoteData &d) {
    std::vector<sim::quote::WireBaseIndex> mines;
    for (int i = 0; i < 3; ++i) {
      sim::quote::WireBaseIndex r{};
      r.date = 20240501 + static_cast<uint32_t>(i);
      r.time = 93000;
      std::snprintf(r.title, sizeof r.title, "公告%d", i);
      std::snprintf(r.key, sizeof r.key, "K-%d", i);
      r.start = i * 14;
      r.length = 14;
      mines.push_back(r);
    }
    d.SetBase(kMarket, kIndex, 2, mines, "第零条公告内容第一条公告内容第二条公告内容");
  });
  RunProgram([&](TMFrame &) {
    const STKPTR stk(kMarket, 0, kIndex);
    const std::string code = CodeOf(stk);
    // The chart's command, and the kind-2 index asked for as the chart asks for it.
    ShowInfoMine(2, -1, stk);
    ASSERT_NE(InfoLinkDlg, nullptr);
    EXPECT_TRUE(RequestOperations().RequestBaseIndex(kMarket, kIndex, 2, 0));
    ASSERT_TRUE(Until([&] { return InfoLinkDlg->ListBox1->Items()->Count() == 3; }));
    const std::string newest = InfoLinkDlg->ListBox1->Items()->Strings(0);

    ASSERT_TRUE(NewNameTable());
    EXPECT_TRUE(InfoLinkDlg->stk.SameAs(Contract(code)));
    ASSERT_EQ(InfoLinkDlg->ListBox1->Items()->Count(), 3);
    EXPECT_EQ(InfoLinkDlg->ListBox1->Items()->Strings(0), newest);
    // A double click on the newest item asks for the item of the window's contract.
    const size_t before = peer.FramesOf(sim::quote::kReqBaseSection).size();
    const RECT item = InfoLinkDlg->ListBox1->ItemRect(0);
    driver.DoubleClick(InfoLinkDlg->ListBox1, POINT{item.left + 10, (item.top + item.bottom) / 2});
    ASSERT_TRUE(Until([&] { return peer.FramesOf(sim::quote::kReqBaseSection).size() > before; }));
    const sim::quote::LoggedFrame asked = peer.FramesOf(sim::quote::kReqBaseSection).back();
    ASSERT_EQ(asked.body.size(), sizeof(sim::quote::WireBaseTextRequest));
    sim::quote::WireBaseTextRequest q;
    std::memcpy(&q, asked.body.data(), sizeof q);
    EXPECT_EQ(q.market, kMarket);
    EXPECT_EQ(sim::quote::CodeText(q.code, sizeof q.code), code) << "the item of another contract was asked for";
    driver.PressKey("Esc");
    driver.Pump();

    ASSERT_TRUE(NewNameTable(code));
    EXPECT_TRUE(InfoLinkDlg->stk.IsEmpty());
    EXPECT_EQ(InfoLinkDlg->ListBox1->Items()->Count(), 0) << "the window still lists the items of a contract that left";
    InfoLinkDlg->Hide();
  });
}

}  // namespace
