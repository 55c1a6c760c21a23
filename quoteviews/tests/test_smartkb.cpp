// The keyboard wizard: the candidates a text gives (typed hot-key sequences, pages,
// instruments by code, name, trade code with the year completed and pinyin initials), the
// keys of the edit line, the result fields and the drawn list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "forms/tests/CaptionCheck.h"
#include "datacore/TUtilData.h"
#include "datacore/tests/BlockTestSupport.h"
#include "formula/CNrIndexManager.h"
#include "forms/FormsDriver.h"
#include "pages/PageTable.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/TSmartKB.h"
#include "quoteviews/tests/QuoteFormsSupport.h"

namespace {

class SmartKBTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    ui_.SetUp();
    Install(40);
    BuildBlocks();
    ASSERT_TRUE(EnsurePageTable());
    savedPageCount_ = PageCount;
    PageCount = 19;
    for (int i = 0; i < PageCount; ++i) {
      std::snprintf(PageTable[i].name, sizeof PageTable[i].name, "页面%d", i + 1);
      std::snprintf(PageTable[i].path, sizeof PageTable[i].path, "nrpage%d.npg", i + 1);
    }
    PageTable[4].path[0] = 0;  // page 5 has no file
  }
  void TearDown() override {
    wizard_.reset();
    PageCount = savedPageCount_;
    FreePageTable();
    ui_.TearDown();
    BlockTest::TearDown();
  }
  TSmartKB *Wizard() {
    if (!wizard_) wizard_.reset(NewForm<TSmartKB>(Application));
    return wizard_.get();
  }
  // "first|second" of each candidate.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const SmartKBCandidate &c : Wizard()->Candidates())
      out.push_back(Wizard()->FirstColumn(c) + "|" + Wizard()->SecondColumn(c));
    return out;
  }
  std::vector<std::string> Firsts(int16_t kind) {
    std::vector<std::string> out;
    for (const SmartKBCandidate &c : Wizard()->Candidates())
      if (c.kind == kind) out.push_back(Wizard()->FirstColumn(c));
    return out;
  }

  QuoteFormsState ui_;
  forms::FormsDriver &driver_ = ui_.driver;
  std::unique_ptr<TSmartKB> wizard_;
  int32_t savedPageCount_ = 0;
};

TEST_F(SmartKBTest, TypedSequencesTakeOnlyEnterBindings) {
  // The record bound to "05" becomes Ctrl+"06"+Enter: not a typed sequence any more.
  for (int i = 0; i < kHotKeyCount && HotKeyTable[i].commandId != 0; ++i) {
    if (std::strcmp(HotKeyTable[i].chars, "05") == 0 && HotKeyTable[i].keys == HK_ENTER) {
      std::strcpy(HotKeyTable[i].chars, "06");
      HotKeyTable[i].keys = HK_ENTER | HK_CTRL;
    }
  }
  Wizard()->BuildCandidates("06");
  EXPECT_EQ(Firsts(SMARTKB_COMMAND), std::vector<std::string>{"06"});
  ASSERT_FALSE(Wizard()->Candidates().empty());
  EXPECT_EQ(Rows()[0], "06|自选品种");
  TUtilData::LoadHotKeys();
}

TEST_F(SmartKBTest, PagesByDotAndNumber) {
  Wizard()->BuildCandidates(".");
  std::vector<std::string> all{".0"};
  for (int n = 1; n <= 19; ++n)
    if (n != 5) all.push_back("." + std::to_string(n));
  EXPECT_EQ(Firsts(SMARTKB_PAGE), all);
  EXPECT_EQ(Wizard()->SecondColumn(Wizard()->Candidates()[0]), "默认页面");
  EXPECT_EQ(Wizard()->SecondColumn(Wizard()->Candidates()[1]), "页面:页面1");
  Wizard()->BuildCandidates(".1");
  EXPECT_EQ(Firsts(SMARTKB_PAGE), (std::vector<std::string>{".1", ".10", ".11", ".12", ".13", ".14", ".15", ".16",
                                                             ".17", ".18", ".19"}));
}

TEST_F(SmartKBTest, InstrumentsByCodeNameInitialsAndTradeCode) {
  // Code prefix in either case, an exact code first.
  M(1)->names[0].code[0] = 'c';  // market 1's first instrument is named "cu" exactly
  std::strcpy(M(1)->names[0].code, "cu");
  Wizard()->BuildCandidates("CU");
  std::vector<std::string> codes = Firsts(SMARTKB_INSTRUMENT);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes[0], "cu");
  EXPECT_EQ(std::vector<std::string>(codes.begin() + 1, codes.begin() + 4),
            (std::vector<std::string>{"cu2405", "cu2406", "cu2407"}));
  // Pinyin initials, with "." for any cell; the name's last byte is never a cell.
  Wizard()->BuildCandidates("HT");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), (std::vector<std::string>{"cu2405", "cu2406", "cu2407"}));
  Wizard()->BuildCandidates("HT.4");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), (std::vector<std::string>{"cu2405", "cu2406", "cu2407"}));
  Wizard()->BuildCandidates("HT2405");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), std::vector<std::string>{});

  // The year completed: two letters, then the code without the year's tens digit.
  // (Trade codes are kept for the index market: its first instrument trades as IF2405.)
  ASSERT_NE(M(kTradeCodeMarket)->tradeCodes, nullptr);
  std::strcpy(M(kTradeCodeMarket)->tradeCodes[0], "IF2405");
  const std::string code = M(kTradeCodeMarket)->names[0].code;
  Wizard()->BuildCandidates("IF405");  // typed in 2024
  codes = Firsts(SMARTKB_INSTRUMENT);
  EXPECT_EQ(codes, std::vector<std::string>{code});
  Wizard()->BuildCandidates("if2405");  // the trade code itself, first
  codes = Firsts(SMARTKB_INSTRUMENT);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes[0], code);
}

TEST_F(SmartKBTest, EnterTakesTheSelectedRowAndNoMatchDoesNothing) {
  TSmartKB *kb = Wizard();
  kb->Show();
  kb->Edit1->SetFocus();
  driver_.TypeText("cu");
  driver_.Pump();
  EXPECT_EQ(kb->DrawGrid1->RowCount(), static_cast<int>(kb->Candidates().size()));
  EXPECT_TRUE(kb->DrawGrid1->Enabled());
  driver_.PressKey(VK_DOWN);
  EXPECT_EQ(kb->DrawGrid1->Row(), 1);
  TColor selected = driver_.PixelAt(kb->DrawGrid1, POINT{45, 18 + 9});
  EXPECT_EQ(selected, static_cast<TColor>(0x808080));
  ui_.Save(kb, "keyboard_wizard.png");
  const auto drawn = driver_.DrawnTexts(kb);
  EXPECT_NE(platform::FindDrawnText(drawn, "沪铜2405"), nullptr);
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->accepted, 1);
  EXPECT_EQ(kb->resultCode, SMARTKB_RESULT_VIEW);
  EXPECT_EQ(kb->resultKind, SMARTKB_INSTRUMENT);
  EXPECT_EQ(kb->attributes.stk, STKPTR(0, M(0)->names[16].category, 16));  // cu2406
  EXPECT_EQ(kb->ModalResult(), mrOk);

  // A page: result code 2 with its number.
  kb->accepted = 0;
  kb->SetModalResult(mrNone);
  kb->Edit1->SetText(".12");
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->resultCode, SMARTKB_RESULT_PAGE);
  EXPECT_EQ(kb->resultIndex, 12);

  // No match: one empty disabled row, Enter does nothing.
  kb->accepted = 0;
  kb->SetModalResult(mrNone);
  kb->Edit1->SetText("zzz");
  EXPECT_TRUE(kb->Candidates().empty());
  EXPECT_EQ(kb->DrawGrid1->RowCount(), 1);
  EXPECT_FALSE(kb->DrawGrid1->Enabled());
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->accepted, 0);
  EXPECT_EQ(kb->ModalResult(), mrNone);
  driver_.PressKey(VK_ESCAPE);
  EXPECT_EQ(kb->ModalResult(), mrCancel);
}

// The candidates were listed from the table of a keystroke; a new name table replaces it in
// place before Enter (the market lists its instruments in reverse order, one dropped). Enter
// takes the contract shown, at its new index; the one dropped is not taken: the list is made
// again from the new table and the wizard stays.
TEST_F(SmartKBTest, EnterTakesTheContractShownAfterANewNameTable) {
  TSmartKB *kb = Wizard();
  kb->Show();
  kb->Edit1->SetFocus();
  driver_.TypeText("cu2406");
  ASSERT_EQ(Firsts(SMARTKB_INSTRUMENT), std::vector<std::string>{"cu2406"});
  ReplaceNameTable(0, 0, "al2405", true);
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->accepted, 1);
  const int now = M(0)->IndexOfCode("cu2406");
  ASSERT_NE(now, 16);
  EXPECT_TRUE(kb->attributes.stk.SameAs(STKPTR(0, 0, static_cast<WORD>(now))));

  kb->accepted = 0;
  kb->SetModalResult(mrNone);
  kb->Edit1->SetText("");
  driver_.TypeText("zn2405");
  ASSERT_EQ(Firsts(SMARTKB_INSTRUMENT), std::vector<std::string>{"zn2405"});
  ReplaceNameTable(0, 0, "zn2405", true);
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->accepted, 0);
  EXPECT_EQ(kb->ModalResult(), mrNone);
  EXPECT_TRUE(Firsts(SMARTKB_INSTRUMENT).empty());
  driver_.PressKey(VK_ESCAPE);
}

// Formulas come after the typed sequences, in store order, by the beginning of their name in
// either case; the list shows the description in green, and Enter (typed or a double click on
// the row) puts the formula's name into the first pane of the attributes.
TEST_F(SmartKBTest, FormulasByTheirNameAndTheChosenOneGoesIntoThePane) {
  auto *group = new CNrIndexGroup("键盘测试");
  const char *const formulas[][2] = {{"QXMACD", "平滑异同"}, {"QXKDJ", "随机指标"}, {"qxma", "均线"}};
  for (const auto &f : formulas) {
    auto *x = new CNrIndex;
    std::snprintf(x->name, sizeof x->name, "%s", f[0]);
    std::snprintf(x->description, sizeof x->description, "%s", f[1]);
    group->Add(x);
  }
  FormulaStore.AddGroup(group);
  struct Cleanup {
    CNrIndexGroup *g;
    ~Cleanup() {
      FormulaStore.RemoveGroup(g);
      delete g;
    }
  } cleanup{group};

  Wizard()->BuildCandidates("qxm");
  EXPECT_EQ(Firsts(SMARTKB_FORMULA), (std::vector<std::string>{"QXMACD", "qxma"}));
  Wizard()->BuildCandidates("QX");
  EXPECT_EQ(Firsts(SMARTKB_FORMULA), (std::vector<std::string>{"QXMACD", "QXKDJ", "qxma"}));

  TSmartKB *kb = Wizard();
  kb->Show();
  kb->Edit1->SetFocus();
  driver_.TypeText("qxk");
  driver_.Pump();
  ASSERT_FALSE(kb->Candidates().empty());
  EXPECT_EQ(kb->Candidates()[0].kind, SMARTKB_FORMULA);
  kb->DrawGrid1->Repaint();
  driver_.Pump();
  // Row 0 is selected (grey, yellow text); a second formula row shows its description in green.
  const auto selected = driver_.FindText(kb->DrawGrid1, "随机指标");
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->color, static_cast<COLORREF>(0x00FFFF));
  driver_.PressKey(VK_RETURN);
  EXPECT_EQ(kb->accepted, 1);
  EXPECT_EQ(kb->resultCode, SMARTKB_RESULT_VIEW);
  EXPECT_EQ(kb->resultKind, SMARTKB_FORMULA);
  EXPECT_STREQ(kb->attributes.paneNames[0], "QXKDJ");

  // "QX": three formula rows; a double click on the third takes it.
  kb->accepted = 0;
  kb->SetModalResult(mrNone);
  kb->Edit1->SetText("QX");
  driver_.Pump();
  ASSERT_GE(kb->Candidates().size(), 3u);
  kb->DrawGrid1->Repaint();
  driver_.Pump();
  const auto green = driver_.FindText(kb->DrawGrid1, "均线");
  ASSERT_TRUE(green.has_value());
  EXPECT_EQ(green->color, static_cast<COLORREF>(0x008000));
  const RECT third = kb->DrawGrid1->CellRect(1, 2);
  driver_.DoubleClick(kb->DrawGrid1, POINT{third.left + 5, (third.top + third.bottom) / 2});
  driver_.Pump();
  EXPECT_EQ(kb->accepted, 1);
  EXPECT_EQ(kb->resultKind, SMARTKB_FORMULA);
  EXPECT_STREQ(kb->attributes.paneNames[0], "qxma");

  // Enter while the list has the focus takes its row too.
  kb->accepted = 0;
  kb->SetModalResult(mrNone);
  kb->Edit1->SetText("QX");
  driver_.Pump();
  const RECT second = kb->DrawGrid1->CellRect(0, 1);
  driver_.Click(kb->DrawGrid1, POINT{second.left + 5, (second.top + second.bottom) / 2});
  ASSERT_EQ(driver_.FocusedControl(), kb->DrawGrid1);
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  EXPECT_EQ(kb->accepted, 1);
  EXPECT_STREQ(kb->attributes.paneNames[0], "QXKDJ");
}

// Three and four digits also look for the codes of the numeric shorthands, in market 0 and,
// when not there, in market 1: "600"/"000" before three digits, "00"/"60" before four.
TEST_F(SmartKBTest, NumericShorthandsLookInTheFirstTwoMarkets) {
  std::strcpy(M(1)->names[1].code, "600123");
  std::strcpy(M(0)->names[2].code, "000123");
  std::strcpy(M(0)->names[3].code, "600002");
  std::strcpy(M(1)->names[2].code, "000002");
  Wizard()->BuildCandidates("123");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), (std::vector<std::string>{"600123", "000123"}));
  Wizard()->BuildCandidates("0002");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), (std::vector<std::string>{"000002", "600002"}));
  // Two digits or five are no shorthand; the codes are only found by their beginning.
  Wizard()->BuildCandidates("12");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), std::vector<std::string>{});
  Wizard()->BuildCandidates("00012");
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT), std::vector<std::string>{"000123"});
}

// Keys typed while the list has the focus go on in the edit line.
TEST_F(SmartKBTest, TypingInTheListGoesOnInTheEditLine) {
  TSmartKB *kb = Wizard();
  kb->Show();
  kb->Edit1->SetFocus();
  driver_.TypeText("c");
  driver_.Pump();
  ASSERT_TRUE(kb->DrawGrid1->Enabled());
  driver_.Click(kb->DrawGrid1, POINT{10, 5});
  driver_.Pump();
  ASSERT_EQ(driver_.FocusedControl(), kb->DrawGrid1);
  driver_.TypeText("u");
  driver_.Pump();
  EXPECT_EQ(kb->Edit1->Text(), "cu");
  EXPECT_EQ(driver_.FocusedControl(), kb->Edit1);
  ASSERT_FALSE(kb->Candidates().empty());
  EXPECT_EQ(Firsts(SMARTKB_INSTRUMENT).front().substr(0, 2), "cu");
}

// The wizard as the frame uses it: placed, emptied, the first typed character posted to its
// edit line, shown modally; the rest typed and Enter (or Esc) inside the modal loop. The
// result fields carry the choice back, with the active view's kind the caller put in.
TEST_F(SmartKBTest, FrameWizardShowsTheWindowAndCarriesTheChoiceBack) {
  struct Case {
    const char *rest;
    const char *key;
    bool accepted;
  };
  // A null key: a double click on the first row of the list.
  const Case cases[] = {{"1", "Enter", true}, {"1", "Esc", false}, {"1", nullptr, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.rest) + " " + (c.key != nullptr ? c.key : "double click"));
    QuoteKeyboardWizard wizard;
    ASSERT_NE(SmartKB, nullptr);
    ASSERT_NE(wizard.Window(), nullptr);
    ASSERT_NE(wizard.EditWindow(), nullptr);
    EXPECT_FALSE(wizard.Visible());
    const SIZE size = wizard.Size();
    EXPECT_EQ(size.cx, SmartKB->Width());
    EXPECT_EQ(size.cy, SmartKB->Height());
    SmartKB->Edit1->SetText("zz");
    wizard.Place(300, 200);
    wizard.ClearEdit();
    EXPECT_EQ(SmartKB->Edit1->Text(), "");
    PostMessage(wizard.EditWindow(), WM_CHAR, '8', 0);
    wizard.result = KeyboardWizardResult{};
    wizard.result.attributes.kind = VIEW_TREND;
    bool shown = false;
    driver_.AnswerNextModal([&] {
      shown = wizard.Visible();
      // The caption strip holds the title once, nothing else.
      ui_.Save(SmartKB, "quoteviews_keyboard_wizard.png");
      const caption_check::CaptionInk caption = caption_check::ReadCaption(SmartKB->Handle());
      EXPECT_EQ(caption.titles, 1);
      EXPECT_GT(caption.inkInside, 20);
      EXPECT_EQ(caption.inkOutside, 0);
      // Typing goes on in the edit line, after the posted first character.
      EXPECT_EQ(driver_.FocusedControl(), SmartKB->Edit1);
      EXPECT_EQ(SmartKB->Edit1->Text(), "8");
      driver_.TypeText(c.rest);
      EXPECT_EQ(SmartKB->Edit1->Text(), "81");
      if (c.key != nullptr) {
        driver_.PressKey(c.key);
      } else {
        const RECT first = SmartKB->DrawGrid1->CellRect(0, 0);
        driver_.DoubleClick(SmartKB->DrawGrid1, POINT{first.left + 5, (first.top + first.bottom) / 2});
      }
    });
    wizard.ShowModal();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(wizard.Visible());
    EXPECT_EQ(SmartKB->Left(), 300);
    EXPECT_EQ(SmartKB->Top(), 200);
    EXPECT_EQ(wizard.result.accepted, c.accepted);
    EXPECT_EQ(wizard.result.attributes.kind, VIEW_TREND);
    if (!c.accepted) continue;
    EXPECT_EQ(wizard.result.resultCode, KeyboardWizardResult::kCommand);
    EXPECT_EQ(wizard.result.candidateKind, KeyboardWizardResult::kCandCommand);
    ASSERT_GE(wizard.result.index, 0);
    ASSERT_LT(wizard.result.index, kHotKeyCount);
    EXPECT_STREQ(HotKeyTable[wizard.result.index].chars, "81");
    EXPECT_EQ(HotKeyTable[wizard.result.index].commandId, 52);
  }
  EXPECT_EQ(SmartKB, nullptr);
}

}  // namespace

namespace {

// Up and Down in the edit line move the list's row and put the caret back at the end of
// the text; Page Down and Page Up page the list. An instrument's name is drawn in blue on
// a row that is not selected.
TEST_F(SmartKBTest, ArrowAndPageKeysMoveTheListAndKeepTheCaretAtTheEnd) {
  TSmartKB *kb = Wizard();
  kb->Show();
  kb->Edit1->SetFocus();
  driver_.TypeText(".");  // the default page and every stored page
  driver_.Pump();
  const int rows = kb->DrawGrid1->RowCount();
  const int visible = kb->DrawGrid1->VisibleRowCount();
  ASSERT_GT(rows, visible + 1);
  ASSERT_EQ(kb->DrawGrid1->Row(), 0);

  kb->Edit1->SetSelStart(0);
  driver_.PressKey(VK_DOWN);
  driver_.Pump();
  EXPECT_EQ(kb->DrawGrid1->Row(), 1);
  EXPECT_EQ(kb->Edit1->SelStart(), 1);
  EXPECT_EQ(kb->Edit1->Text(), ".");
  EXPECT_EQ(GetFocus(), kb->Edit1->Handle());
  kb->Edit1->SetSelStart(0);
  driver_.PressKey(VK_UP);
  driver_.Pump();
  EXPECT_EQ(kb->DrawGrid1->Row(), 0);
  EXPECT_EQ(kb->Edit1->SelStart(), 1);

  driver_.PressKey(VK_NEXT);
  driver_.Pump();
  const int paged = kb->DrawGrid1->Row();
  EXPECT_GE(paged, visible - 1);
  EXPECT_EQ(kb->Edit1->Text(), ".");
  driver_.PressKey(VK_PRIOR);
  driver_.Pump();
  EXPECT_LT(kb->DrawGrid1->Row(), paged);

  // Row 1 is not selected: its instrument name in blue on white.
  kb->Edit1->SetText("cu");
  driver_.Pump();
  kb->DrawGrid1->Repaint();
  driver_.Pump();
  ASSERT_EQ(kb->DrawGrid1->Row(), 0);
  ASSERT_EQ(kb->Candidates()[1].kind, SMARTKB_INSTRUMENT);
  const std::string name = kb->SecondColumn(kb->Candidates()[1]);
  bool found = false;
  for (const auto &t : driver_.DrawnTexts(kb)) {
    if (t.text != name || t.rect.top < 18) continue;
    found = true;
    EXPECT_EQ(t.color & 0xFFFFFF, 0xFF0000u);
  }
  EXPECT_TRUE(found);
}

}  // namespace

