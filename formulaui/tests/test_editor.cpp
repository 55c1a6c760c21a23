// The formula editor: loading a formula, the parameter grid's checks, compile errors shown
// in the text, OK's name checks and field cuts, the function and colour templates typed as
// key strokes, and the edit menu.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "forms/FormsDriver.h"
#include "formulaui/FormulaUiText.h"
#include "formulaui/NrTemplateKeys.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "formulaui/tests/FormulaUiTestSupport.h"
#include "forms/TClipboard.h"

using namespace formulaui_test;

namespace {

// Opens an editor for each test and gives short access to its parameter grid and its status line.
// Column 0 of the grid holds the row numbers, so parameter cells start at column 1 and row 1.
class Editor : public DialogTest<TIndexEditorDlg> {
 protected:
  // The cells are name, minimum, maximum and default, in that order.
  void SetRow(int row, const std::array<const char *, 4> &cells) {
    for (int c = 0; c < 4; ++c) dlg->StringGrid1->SetCells(c + 1, row, cells[c]);
  }
  std::string Status() const { return dlg->StaticText1->Caption(); }
};

// Loads a formula that uses every optional part (password, overlay, description, usage and two
// parameters) and compares each control with it. The kind value 1 in the flags has to check
// RadioButton2.
TEST_F(Editor, LoadsAStoredFormulaWithItsKindPasswordAndParameters) {
  CNrIndex *f = MakeFormula("MACD", "DIF:EMA(C,SHORT)-EMA(C,LONG);", 0x1 | kNrHasPassword | kNrRelativeOverlay,
                            {MakeParam("SHORT", 2, 200, 12, 12), MakeParam("LONG", 0.05, 1e20, 26, 26)}, "pw");
  std::snprintf(f->description, sizeof(f->description), "%s", "平滑异同平均线");
  f->SetUsage("用法：看金叉。");
  Open();
  dlg->LoadFormula(*f);
  driver_.Pump();

  // The name of a loaded formula is locked, and the grey colour has to go with the disabled state.
  EXPECT_FALSE(dlg->Edit1->Enabled());
  EXPECT_EQ(dlg->Edit1->Color(), clBtnFace);
  EXPECT_EQ(dlg->Edit1->GetText(), "MACD");
  EXPECT_TRUE(dlg->CheckBox1->Checked());
  EXPECT_TRUE(dlg->Edit3->Enabled());
  EXPECT_EQ(dlg->Edit3->GetText(), "pw");
  EXPECT_TRUE(dlg->RadioButton2->Checked());
  EXPECT_TRUE(dlg->CheckBox2->Visible());
  EXPECT_TRUE(dlg->CheckBox2->Checked());
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 2), "LONG");
  // Limits appear in general number format: 0.05 as typed, and 1e20 in exponent form, not as a row
  // of zeros.
  EXPECT_EQ(dlg->StringGrid1->Cells(2, 2), "0.05");
  EXPECT_EQ(dlg->StringGrid1->Cells(3, 2), "1e+20");
  EXPECT_EQ(dlg->StringGrid1->Cells(4, 1), "12");
  // Two parameters fill rows 1 and 2; the row after them has to be blank while its row number
  // stays.
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 3), "");
  EXPECT_EQ(dlg->StringGrid1->Cells(0, 9), "   9");
  EXPECT_EQ(dlg->StringGrid1->Cells(0, 16), "  16");
  EXPECT_EQ(dlg->RichEdit1->GetText(), f->source);
  EXPECT_EQ(dlg->Memo1->GetText(), "用法：看金叉。");

  // Switching to "副图" unchecks and hides the overlay box.
  driver_.Click(dlg->RadioButton1);
  EXPECT_FALSE(dlg->CheckBox2->Visible());
  EXPECT_FALSE(dlg->CheckBox2->Checked());

  driver_.SavePng(dlg, PngPath("formulaui_editor.png"));
  EXPECT_TRUE(driver_.FindText(dlg, "指标名称:").has_value());
  EXPECT_TRUE(driver_.FindText(dlg, " 缺省值").has_value());
  // The caption is accepted with its access key as "(F)", as "(&F)" or left out, so the check does
  // not depend on how the key is drawn.
  EXPECT_TRUE(driver_.FindText(dlg, "插入函数(F)").has_value() || driver_.FindText(dlg, "插入函数(&F)").has_value() ||
              driver_.FindText(dlg, "插入函数").has_value());
  // This formula was never added to the store, so the test frees it itself.
  delete f;
}

TEST_F(Editor, ParameterRowsAreCheckedInOrder) {
  struct Case {
    std::vector<std::array<const char *, 4>> rows;  // from row 1
    std::string status;
  };
  // Each status belongs to the first check that fails. "6", "5", "abc" reports the limits and not
  // the default, and "0x3" reads as 0, which is below the minimum 1. "Ma" and "mA" count as the
  // same name. "周期" passes, while "\x80X" fails because 0x80 begins no GBK character.
  const Case cases[] = {
      {{{"MA5", "1", "100", "5"}}, "测试通过。"},
      {{{"N", "1", "9", "2"}, {"5MA", "1", "9", "2"}},
       "参数 2 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {{{"A-B", "1", "9", "2"}}, "参数 1 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {{{"Ma", "1", "9", "2"}, {"N", "1", "9", "2"}, {"mA", "1", "9", "2"}}, "参数 3 名称与已有参数重复，请使用其它名称。  "},
      {{{"N", "5", "5", "5"}}, "测试通过。"},
      {{{"N", "6", "5", "abc"}}, "错误。参数 1 的最小值必须小于等于最大值。  "},
      {{{"N", "1", "5", "9"}}, "错误。参数 1 的缺省值必须介于最小值与最大值之间。  "},
      {{{"N", "1", "5", "0x3"}}, "错误。参数 1 的缺省值必须介于最小值与最大值之间。  "},
      {{{"周期", "1", "5", "3"}}, "测试通过。"},
      {{{"\x80X", "1", "5", "3"}}, "参数 1 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
  };
  Open();
  for (const Case &c : cases) {
    // All sixteen rows are cleared because the cases share one dialog, and rows of the case before
    // would otherwise be checked again.
    for (int r = 1; r <= 16; ++r) SetRow(r, {"", "", "", ""});
    for (size_t i = 0; i < c.rows.size(); ++i) SetRow(static_cast<int>(i) + 1, c.rows[i]);
    dlg->RichEdit1->SetText("X:CLOSE;");
    // The return value has to agree with the status line: true just for the cases that expect
    // "测试通过。". A failing case is named by the first cell of its last row.
    EXPECT_EQ(dlg->TestFormula(), c.status == "测试通过。") << c.rows.back()[0];
    EXPECT_EQ(Status(), c.status) << c.rows.back()[0];
  }
}

TEST_F(Editor, EmptyNameRowsAreSkippedAndTheGridIsPacked) {
  Open();
  // Row 1 has numbers but no name, so it counts as empty; rows 3 and 7 become parameters 0 and 1.
  SetRow(1, {"", "1", "2", "1"});
  SetRow(3, {"M", "1", "100", "5"});
  SetRow(7, {"N", "2", "9", "3.5"});
  dlg->RichEdit1->SetText("X:MA(C,M)+N;");
  ASSERT_TRUE(dlg->TestFormula()) << Status();
  ASSERT_EQ(dlg->formula.paramCount, 2u);
  EXPECT_EQ(dlg->formula.params[1].defaultValue, 3.5);
  // A new parameter starts with its default as current value and with step 1, as the grid has no
  // column for either.
  EXPECT_EQ(dlg->formula.params[1].current, 3.5);
  EXPECT_EQ(dlg->formula.params[1].step, 1.0);
  // The grid is rewritten from the packed list, so M moves from row 3 to row 1, over the nameless
  // numbers, and N from row 7 to row 2. Their old rows have to end up blank.
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 1), "M");
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 2), "N");
  EXPECT_EQ(dlg->StringGrid1->Cells(4, 2), "3.5");
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(dlg->StringGrid1->Cells(c, 3), "");
    EXPECT_EQ(dlg->StringGrid1->Cells(c, 7), "");
  }
}

TEST_F(Editor, ACompileErrorSelectsTheBadTextAfterChineseAndLineBreaks) {
  Open();
  // The unknown name sits behind a Chinese comment and a line break: the selection counts
  // a double-byte character and a line break as one position each.
  const std::string text = "{中文}X:CLOSE;\r\nY:FOOBAR+1;";
  // In GBK, FOOBAR starts at byte 18: 6 for the comment, 8 for the first statement, 2 for the line
  // break and 2 for "Y:". As a selection position that is 15, one less for each Chinese character
  // and one less for the break.
  dlg->RichEdit1->SetText(text);
  EXPECT_FALSE(dlg->TestFormula());
  EXPECT_EQ(Status(), std::string(dlg->formula.errorText));
  EXPECT_NE(Status(), "");
  const std::string plain = dlg->RichEdit1->GetText();
  // Has to hold before the next line, where a negative position would turn into a huge index.
  ASSERT_GE(dlg->formula.errorPos, 0);
  const std::string bad = plain.substr(static_cast<size_t>(dlg->formula.errorPos), dlg->formula.errorLen);
  EXPECT_NE(bad.find("FOOBAR"), std::string::npos) << bad;
  // errorPos and errorLen cut the text by bytes, while SelText comes from the selection; the two
  // agree only when the editor converts the position.
  EXPECT_EQ(dlg->RichEdit1->SelText(), bad);
}

TEST_F(Editor, OkKeepsTheDialogOpenOnEveryFailure) {
  AddGroup("其它", {MakeFormula("TAKEN", "X:C;")});
  Open();
  // Sets mrOk before the handler runs, so that an mrNone afterwards proves the handler withdrew
  // it.
  auto ok = [&] {
    dlg->SetModalResult(mrOk);
    dlg->Button1Click(dlg->Button1);
    return dlg->ModalResult();
  };
  dlg->RichEdit1->SetText("X:CLOSE;");
  EXPECT_EQ(ok(), mrNone);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "请指定指标的名称。  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");

  // The store holds "TAKEN"; the lower-case spelling shows that names are compared without regard
  // to case.
  dlg->Edit1->SetText("taken");
  EXPECT_EQ(ok(), mrNone);
  EXPECT_EQ(driver_.MessageBoxes().back().text, "指标名称已被占用，请使用其它名称。  ");

  dlg->Edit1->SetText("NEW");
  dlg->RichEdit1->SetText("");
  EXPECT_EQ(ok(), mrNone);
  // A fault in the formula text is reported in the status line, while the two name faults above
  // came in message boxes.
  EXPECT_EQ(Status(), "指标公式不能为空。");

  SetRow(1, {"9X", "1", "2", "1"});
  dlg->RichEdit1->SetText("X:CLOSE;");
  EXPECT_EQ(ok(), mrNone);
  // Still the two boxes of the name checks, so neither the empty text nor the bad parameter name
  // opened another.
  EXPECT_EQ(driver_.MessageBoxes().size(), 2u);

  // With the bad row emptied, the same name and text go through, which shows that the earlier
  // refusals left nothing behind.
  SetRow(1, {"", "", "", ""});
  EXPECT_EQ(ok(), mrOk);
  EXPECT_STREQ(dlg->formula.name, "NEW");
}

// The editor shown modally and worked with clicks and keys: a refused name puts the focus
// on the name; 测试 of a faulty text marks the fault with the focus in the text; a good
// test says so with the caret at the start of the text; 确定 then closes with OK.
TEST_F(Editor, ClicksLeaveTheFocusWhereTheFaultIs) {
  // Made by hand and not through Open, because ShowModal has to do the showing. The fixture does
  // not know this dialog, so the test deletes it at the end.
  auto *editor = new TIndexEditorDlg(Application);
  // Queued before ShowModal, which returns only when the form closes; the steps run while it is
  // open.
  driver_.AnswerNextModal([this, editor] {
    driver_.Click(editor->RichEdit1);
    driver_.TypeText("X:CLOSE+NOSUCH;");
    driver_.Click(editor->Button1);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, "请指定指标的名称。  ");
    EXPECT_EQ(driver_.FocusedControl(), editor->Edit1);

    // Typed without a click first: the text reaches the name only because the refused OK moved the
    // focus there.
    driver_.TypeText("MINE");
    driver_.Click(editor->Button3);
    EXPECT_NE(editor->StaticText1->Caption(), "");
    EXPECT_NE(editor->StaticText1->Caption(), "测试通过。");
    EXPECT_EQ(driver_.FocusedControl(), editor->RichEdit1);
    // Only the unknown name is selected, so the next typing replaces exactly that and leaves
    // "X:CLOSE+OPEN;".
    EXPECT_EQ(editor->RichEdit1->SelText(), "NOSUCH");

    // The marked text typed over with a good name, 测试 again.
    driver_.TypeText("OPEN");
    driver_.Click(editor->Button3);
    EXPECT_EQ(editor->StaticText1->Caption(), "测试通过。");
    EXPECT_EQ(driver_.FocusedControl(), editor->RichEdit1);
    EXPECT_EQ(editor->RichEdit1->SelStart(), 0);
    driver_.SavePng(editor, PngPath("formulaui_editor_tested.png"));

    // The password box: off at first, its edit greyed; a click opens the edit for typing.
    EXPECT_FALSE(editor->Edit3->Enabled());
    EXPECT_EQ(editor->Edit3->Color(), clBtnFace);
    driver_.Click(editor->CheckBox1);
    EXPECT_TRUE(editor->Edit3->Enabled());
    EXPECT_EQ(editor->Edit3->Color(), clWindow);
    driver_.Click(editor->Edit3);
    driver_.TypeText("pw");
    driver_.Click(editor->Button1);
  });
  EXPECT_EQ(editor->ShowModal(), mrOk);
  EXPECT_STREQ(editor->formula.name, "MINE");
  EXPECT_STREQ(editor->formula.password, "pw");
  EXPECT_NE(editor->formula.flags & kNrHasPassword, 0u);
  EXPECT_NE(std::string(editor->formula.source).find("CLOSE+OPEN"), std::string::npos);
  // The single box is the one about the missing name; neither 测试 nor the final OK showed another.
  EXPECT_EQ(driver_.MessageBoxes().size(), 1u);
  delete editor;
}

TEST_F(Editor, OkFillsTheFormulaWithGbkSafeCutsAndFlags) {
  Open();
  // 7 Chinese characters and one letter: 15 bytes end in the middle of the 8th character.
  dlg->Edit1->SetMaxLength(0);
  // Eight Chinese characters and a letter make 17 bytes. The limit of the edit was lifted above,
  // so it is OK that has to shorten the name, to 1 + 7 * 2 = 15 bytes.
  dlg->Edit1->SetText("A一二三四五六七八");
  dlg->Edit2->SetText("描述");
  dlg->CheckBox1->SetChecked(true);
  dlg->Edit3->SetText("secret");
  // The kind is chosen before the overlay box is ticked, since the box belongs to this kind.
  driver_.Click(dlg->RadioButton2);
  dlg->CheckBox2->SetChecked(true);
  dlg->Memo1->SetText("第一行\r\n第二行");
  dlg->RichEdit1->SetText("X:CLOSE;");
  dlg->formula.flags = 0x100;  // a bit the dialog does not own stays
  dlg->Button1Click(dlg->Button1);
  EXPECT_STREQ(dlg->formula.name, "A一二三四五六七");
  EXPECT_EQ(std::strlen(dlg->formula.name), 15u);
  EXPECT_STREQ(dlg->formula.description, "描述");
  EXPECT_STREQ(dlg->formula.password, "secret");
  // The whole flag word is compared, so a lost foreign bit shows up as well as a missing password,
  // kind or overlay bit.
  EXPECT_EQ(dlg->formula.flags, 0x100u | kNrHasPassword | 1u | kNrRelativeOverlay);
  EXPECT_STREQ(dlg->formula.usage, "第一行\r\n第二行");

  // Another kind leaves the overlay bit as it was; the box off clears the password.
  driver_.Click(dlg->RadioButton3);
  dlg->CheckBox1->SetChecked(false);
  dlg->Button1Click(dlg->Button1);
  // The kind value 1 is replaced by 2, not combined with it, and the password bit goes together
  // with the password.
  EXPECT_EQ(dlg->formula.flags, 0x100u | 2u | kNrRelativeOverlay);
  EXPECT_STREQ(dlg->formula.password, "");
}

TEST_F(Editor, EditingAStoredFormulaNeverChecksItsName) {
  CNrIndex *stored = MakeFormula("VOL", "VOLUME:VOL,VOLSTICK;");
  // The formula is in the store under its own name, so a name check on OK would find "VOL" taken
  // and open a box.
  AddGroup("成交量", {stored});
  Open();
  dlg->LoadFormula(*stored);
  dlg->Button1Click(dlg->Button1);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_EQ(Status(), "测试通过。");
}

// The picker answered with the first function-list item whose name is `name`.
void ChooseInPicker(forms::FormsDriver &driver, const std::string &name) {
  // The steps run later, when the picker opens and this function has returned. That is why name is
  // captured by copy, while the driver is captured by reference and must still exist then.
  driver.AnswerNextModal([&driver, name] {
    auto *picker = dynamic_cast<TIndexFunctionDlg *>(driver.ActiveForm());
    ASSERT_NE(picker, nullptr);
    for (int i = 0; i < picker->ListBox2->Count(); ++i) {
      const std::string item = picker->ListBox2->Items()->Strings(i);
      // The name is the part of an item before its first blank. An empty name picks the item that
      // begins with two quote marks.
      if (item.substr(0, item.find(' ')) == name || (name.empty() && item.rfind("\"\"", 0) == 0)) {
        picker->ListBox2->SetItemIndex(i);
        // Setting the index from code does not raise the click event, so the handler is called by
        // hand.
        picker->ListBox2Click(picker->ListBox2);
        break;
      }
    }
    driver.Click(picker->Button1);
  });
}

// 插入函数 worked by mouse: a click on a category fills the function list, a click on a
// function shows its help, Enter takes it, and the editor types its template with the
// caret where the argument goes.
TEST_F(Editor, ThePickerIsWorkedByClicksAndItsChoiceIsTyped) {
  Open();
  driver_.AnswerNextModal([this] {
    auto *picker = dynamic_cast<TIndexFunctionDlg *>(driver_.ActiveForm());
    ASSERT_NE(picker, nullptr);
    auto centre = [](const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    driver_.Click(picker->ListBox1, centre(picker->ListBox1->ItemRect(3)));  // "数学"
    int sqrt = -1;
    for (int i = 0; i < picker->ListBox2->Count(); ++i) {
      // The blank after the name keeps longer names that begin the same way from matching.
      if (picker->ListBox2->Items()->Strings(i).rfind("SQRT ", 0) == 0) sqrt = i;
      EXPECT_EQ(picker->ListBox2->Items()->Strings(i).rfind("ABS ", 0), std::string::npos) << "ABS is arithmetic";
    }
    ASSERT_GE(sqrt, 0);
    // Scrolls the item to the top first; otherwise its rectangle could lie outside the list and
    // the click would miss it.
    picker->ListBox2->SetTopIndex(sqrt);
    driver_.Click(picker->ListBox2, centre(picker->ListBox2->ItemRect(sqrt)));
    EXPECT_EQ(picker->ListBox2->ItemIndex(), sqrt);
    EXPECT_EQ(picker->Memo1->GetText().rfind("求平方根", 0), 0u) << picker->Memo1->GetText();
    driver_.SavePng(picker, PngPath("formulaui_picker.png"));
    driver_.PressKey("Enter");
  });
  driver_.Click(dlg->Button4);
  // The template arrives as key strokes, which have to be worked off before the text is read.
  driver_.Pump();
  EXPECT_EQ(dlg->RichEdit1->GetText(), "SQRT()");
  EXPECT_EQ(driver_.FocusedControl(), dlg->RichEdit1);
  // The letter lands between the brackets, which proves the caret position by use.
  driver_.TypeText("C");
  EXPECT_EQ(dlg->RichEdit1->GetText(), "SQRT(C)");
}

TEST_F(Editor, InsertFunctionTypesTheTemplateAndPlacesTheCaret) {
  struct Case {
    const char *pick;  // "" for the other-instrument entry
    const char *text;
    int caret;
  };
  // caret counts from 0 in the finished text. "DRAWTEXT(" has 9 characters, so 9 is just behind
  // the bracket. " AND " and ",ALIGN" take no argument and leave the caret at their end, while in
  // "{}" and "\"$\"" it goes behind the first character.
  const Case cases[] = {
      {"DRAWTEXT", "DRAWTEXT(,,'')", 9},
      {"MA", "MA(,)", 3},
      {"SAR_NORV", "SAR_NORV(,,)", 9},
      {"AND", " AND ", 5},
      {"", "\"$\"", 1},
      {"REFLINE", "REFLINE:;", 8},
      {"ALIGN", ",ALIGN", 6},
      {"<>", "<>", 2},
      {"{}", "{}", 1},
      {"VERTLINE", "VERTLINE()", 9},
  };
  Open();
  for (const Case &c : cases) {
    dlg->RichEdit1->SetText("");
    ChooseInPicker(driver_, c.pick);
    driver_.Click(dlg->Button4);
    driver_.Pump();
    EXPECT_EQ(dlg->RichEdit1->GetText(), c.text) << c.pick;
    EXPECT_EQ(dlg->RichEdit1->SelStart(), c.caret) << c.pick;
  }
  // Typed with Caps Lock on, the letters keep their case.
  dlg->RichEdit1->SetText("");
  driver_.PressKey(VK_CAPITAL);
  ChooseInPicker(driver_, "MA");
  driver_.Click(dlg->Button4);
  driver_.Pump();
  // Pressed a second time to switch Caps Lock off again, after the pump, so that the whole
  // template was typed with it on.
  driver_.PressKey(VK_CAPITAL);
  EXPECT_EQ(dlg->RichEdit1->GetText(), "MA(,)");
}

// Fills the template the way a user would. The caret starts behind the bracket, each Right steps
// over one comma, and End passes the closing bracket so that the semicolon ends the statement.
TEST_F(Editor, TheTypedSarTemplateCompiles) {
  Open();
  dlg->RichEdit1->SetText("");
  ChooseInPicker(driver_, "SAR_NORV");
  driver_.Click(dlg->Button4);
  driver_.Pump();
  driver_.TypeText("10");
  driver_.PressKey("Right");
  driver_.TypeText("2");
  driver_.PressKey("Right");
  driver_.TypeText("20");
  driver_.PressKey("End");
  driver_.TypeText(";");
  EXPECT_EQ(dlg->RichEdit1->GetText(), "SAR_NORV(10,2,20);");
  EXPECT_TRUE(dlg->TestFormula()) << Status();
}

TEST_F(Editor, InsertColourTypesBlueGreenRedInUpperCaseHex) {
  Open();
  dlg->RichEdit1->SetText("X:C");
  // Position 3 is the end of "X:C", where the colour is to be added.
  dlg->RichEdit1->SetSelStart(3);
  // A TColor keeps red in its lowest byte, so pure red written as blue, green, red gives 0000FF.
  driver_.AnswerColorDialog(static_cast<TColor>(0x0000FF));  // pure red
  driver_.Click(dlg->Button5);
  driver_.Pump();
  EXPECT_EQ(dlg->RichEdit1->GetText(), "X:C,COLOR0000FF");

  // Three different bytes, all with letter digits, show both the order and the upper case. The
  // caret was not moved, so the second colour follows the first.
  driver_.AnswerColorDialog(static_cast<TColor>(0xABCDEF));
  driver_.Click(dlg->Button5);
  driver_.Pump();
  EXPECT_EQ(dlg->RichEdit1->GetText(), "X:C,COLOR0000FF,COLORABCDEF");

  // Cancel types nothing; on the usage tab the button does nothing.
  driver_.CancelNextDialog();
  driver_.Click(dlg->Button5);
  driver_.Pump();
  dlg->TabControl1->SetTabIndex(1);
  // Called by hand because setting the tab index from code does not run the change handler.
  dlg->TabControl1Change(dlg->TabControl1);
  driver_.AnswerColorDialog(clBlue);
  driver_.Click(dlg->Button5);
  driver_.Pump();
  EXPECT_EQ(dlg->RichEdit1->GetText(), "X:C,COLOR0000FF,COLORABCDEF");
  EXPECT_EQ(forms::PendingDialogAnswers(), 1u);  // the colour dialog did not show
  // The unused answer has to be removed here, since TearDown fails a test that leaves one queued.
  forms::ClearDialogAnswers();
  EXPECT_FALSE(dlg->RichEdit1->Visible());
  EXPECT_TRUE(dlg->Memo1->Visible());
}

TEST_F(Editor, TheEditMenuFollowsTextSelectionUndoAndClipboard) {
  Open();
  Clipboard()->SetAsText("");
  dlg->RichEdit1->SetText("");
  // Runs the popup handler first, because that is where the enabled states are renewed. The
  // expectations below list the six items in this same order.
  auto menu = [&] {
    dlg->PopupMenu1Popup(dlg->PopupMenu1);
    return std::array<bool, 6>{dlg->N4->Enabled, dlg->N1->Enabled, dlg->N3->Enabled,
                               dlg->N5->Enabled, dlg->N6->Enabled, dlg->N8->Enabled};
  };
  EXPECT_EQ(menu(), (std::array<bool, 6>{false, false, false, false, false, false}));

  driver_.Click(dlg->RichEdit1);
  driver_.TypeText("ABC");
  EXPECT_EQ(menu(), (std::array<bool, 6>{true, false, false, false, false, true}));

  // Selects just the "A" of "ABC"; the items that need a selection come on, while N5 stays off
  // because the clipboard is still empty.
  SendMessage(dlg->RichEdit1->Handle(), EM_SETSEL, 0, 1);
  driver_.Pump();
  EXPECT_EQ(menu(), (std::array<bool, 6>{true, true, true, false, true, true}));

  dlg->N3->Click();  // copy
  dlg->N8->Click();  // select all
  // Copying filled the clipboard, which turns N5 on. With the whole text selected, N8 has nothing
  // left to do and goes off.
  EXPECT_EQ(menu(), (std::array<bool, 6>{true, true, true, true, true, false}));
  dlg->N6->Click();  // delete
  EXPECT_EQ(dlg->RichEdit1->GetText(), "");
  dlg->N5->Click();  // paste
  // The paste brings back "A" and not "ABC": the copy was made before everything was selected, and
  // deleting did not change the clipboard.
  EXPECT_EQ(dlg->RichEdit1->GetText(), "A");
}

TEST_F(Editor, HelpOpensTheSettingsHostOrSaysTheBrowserCannotStart) {
  Open();
  // A file address names no web host, so the click has to end in the message box.
  WriteUserString(kNrKeySection, formulaui::kHelpHostKey, "file:///etc");
  driver_.Click(dlg->Button6);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "无法启动浏览器。  ");
  // An empty setting names no web host either.
  WriteUserString(kNrKeySection, formulaui::kHelpHostKey, "");
  driver_.Click(dlg->Button6);
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].text, "无法启动浏览器。  ");
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "错误");
}

TEST(FormulaUiText, NumbersAreReadTheSameWhateverTheLocale) {
  struct Case {
    const char *text;
    double value;
  };
  // The longest decimal number at the start counts: "1e" gives 1 because its exponent has no
  // digits, "1,5" stops at the comma and "0x1F" at the x. Blanks around the number do no harm.
  // Text without a number, "inf", "nan" and the overflowing "1e999" give 0.
  const Case cases[] = {{"12.50 ", 12.5}, {" -3", -3}, {"+7", 7},     {"1e3", 1000}, {"1e", 1},   {"abc", 0},
                        {"inf", 0},       {"nan", 0},  {"0x1F", 0},   {"", 0},       {"1e999", 0}, {".5", 0.5},
                        {"5.", 5},        {"-", 0},    {"1,5", 1}};
  for (const Case &c : cases) EXPECT_EQ(formulaui::TextToDouble(c.text), c.value) << c.text;
  EXPECT_EQ(formulaui::FormatGeneral(5), "5");
  // Fifteen significant digits hide the binary rounding error of the sum; in the next line they
  // round the long number to ...346e+17.
  EXPECT_EQ(formulaui::FormatGeneral(0.1 + 0.2), "0.3");
  EXPECT_EQ(formulaui::FormatGeneral(123456789012345678.0), "1.23456789012346e+17");
  // Five bytes end inside the third two-byte character, so the cut goes back to four.
  EXPECT_EQ(formulaui::CutGbk("一二三", 5), "一二");
}

}  // namespace
