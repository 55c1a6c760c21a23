// The parameter dialog (caption, layout fitted to the labels, the no-parameter form, OK's
// checks), the reference-line dialog (cells to lines, Enter and Escape from a cell being
// edited) and the text input dialog.
#include <gtest/gtest.h>

#include <string>

#include "forms/FormsDriver.h"
#include "formulaui/TIndexParamDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "formulaui/tests/FormulaUiTestSupport.h"

using namespace formulaui_test;

namespace {

using SmallDialogs = FormulaUiTest;

TEST_F(SmallDialogs, ParameterDialogFitsTheLabelsAndShowsCurrentValues) {
  // MakeParam takes name, minimum, maximum, default and current value, so SHORT is at 10 with 12
  // as its default.
  CNrIndex *f = MakeFormula("MACD", "DIF:EMA(C,SHORT)-EMA(C,LONG);X:M;", 0,
                            {MakeParam("SHORT", 2, 200, 12, 10), MakeParam("LONG", 2, 200, 26, 26.5),
                             MakeParam("M", 2, 200, 9, 9)});
  f->SetUsage("参数SHORT为短期，LONG为长期。");
  // The last argument picks the period named in the caption: 8 gives 日线 here, 4 gives 5分 and 0
  // gives 即时 in the tests below.
  auto *dlg = new TIndexParamDlg(f, Application, 8);
  dlg->Show();
  driver_.Pump();
  EXPECT_EQ(dlg->Caption(), "MACD 指标参数（日线）");
  EXPECT_EQ(dlg->Labels[0]->Caption(), "SHORT:");
  EXPECT_EQ(dlg->Edits[0]->GetText(), "10");
  EXPECT_EQ(dlg->Edits[1]->GetText(), "26.5");
  EXPECT_FALSE(dlg->Edits[3]->Visible());
  EXPECT_FALSE(dlg->Labels[3]->Visible());
  // The edits start 3 pixels after the widest label, not after each one's own, so a long name
  // cannot run under its edit.
  const int widest = std::max({dlg->Labels[0]->Width(), dlg->Labels[1]->Width(), dlg->Labels[2]->Width()});
  EXPECT_EQ(dlg->Edits[0]->Left(), dlg->Labels[0]->Left() + widest + 3);
  EXPECT_EQ(dlg->Edits[1]->Left() - dlg->Edits[0]->Left(), dlg->Labels[1]->Left() - dlg->Labels[0]->Left());
  EXPECT_EQ(dlg->Edits[0]->Width(), dlg->Edits[1]->Width());
  // Check box 11 below the last row, memo 27 below the box, buttons 8 below the memo.
  EXPECT_EQ(dlg->CheckBox1->Top(), dlg->Edits[2]->Top() + dlg->Edits[2]->Height() + 11);
  EXPECT_EQ(dlg->Memo1->Top(), dlg->CheckBox1->Top() + 27);
  EXPECT_EQ(dlg->Button1->Top(), dlg->Memo1->Top() + dlg->Memo1->Height() + 8);
  EXPECT_EQ(dlg->Height(), dlg->Button1->Top() + dlg->Button1->Height() + 40);
  EXPECT_EQ(dlg->Memo1->GetText(), "参数SHORT为短期，LONG为长期。");

  // Button3 writes the defaults into the edits: 10 becomes 12 and 26.5 becomes 26.
  driver_.Click(dlg->Button3);
  EXPECT_EQ(dlg->Edits[0]->GetText(), "12");
  EXPECT_EQ(dlg->Edits[1]->GetText(), "26");
  EXPECT_EQ(f->params[0].current, 10);  // nothing stored
  driver_.SavePng(dlg, PngPath("formulaui_params.png"));
  EXPECT_TRUE(driver_.FindText(dlg, "恢复默认值").has_value());
  delete dlg;
  delete f;
}

TEST_F(SmallDialogs, ParameterDialogOkChecksEveryValue) {
  CNrIndex *f = MakeFormula("RSI", "X:C;", 0, {MakeParam("N", 1, 100, 6, 6), MakeParam("M", 1, 100, 6, 6)});
  auto *dlg = new TIndexParamDlg(f, Application, 4);
  EXPECT_EQ(dlg->Caption(), "RSI 指标参数（5分）");
  dlg->Edits[1]->SetText("");
  // The callback runs inside ShowModal. A refused OK leaves the dialog open, so one callback can
  // press Button1 three times; a failed ASSERT in it leaves only the lambda, not the test.
  driver_.AnswerNextModal([&] {
    driver_.Click(dlg->Button1);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, "参数值不能留空。  ");
    EXPECT_EQ(driver_.FocusedControl(), dlg->Edits[1]);

    // Letters count as 0: Yes keeps the dialog open, No puts the minimum in.
    dlg->Edits[0]->SetText("abc");
    dlg->Edits[1]->SetText("1000");
    driver_.AnswerNextMessageBox(IDYES);
    // Yes stops the check at the first bad value: 1000 in the second edit is also out of range but
    // brings no box yet.
    driver_.Click(dlg->Button1);
    ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
    EXPECT_EQ(driver_.MessageBoxes()[1].text,
              "参数 1 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。");
    EXPECT_EQ(driver_.MessageBoxes()[1].caption, "警告");
    EXPECT_EQ(dlg->Edits[0]->GetText(), "abc");
    // Yes: the value to mend has the focus, its text selected for typing over.
    EXPECT_EQ(driver_.FocusedControl(), dlg->Edits[0]);
    EXPECT_EQ(dlg->Edits[0]->SelText(), "abc");
    // One No for each bad value, queued before the click because both boxes come up during it.
    driver_.AnswerNextMessageBox(IDNO);
    driver_.AnswerNextMessageBox(IDNO);
    driver_.Click(dlg->Button1);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // Each value goes to the limit it passed: abc counts as 0 and becomes 1, 1000 becomes 100.
  EXPECT_EQ(dlg->Edits[0]->GetText(), "1");
  EXPECT_EQ(dlg->Edits[1]->GetText(), "100");
  EXPECT_EQ(driver_.MessageBoxes().size(), 4u);
  delete dlg;
  delete f;
}

TEST_F(SmallDialogs, ParameterDialogWithoutParametersShowsOneCentredButton) {
  CNrIndex *f = MakeFormula("K", "KLINE:CLOSE,KSTICK;");
  auto *dlg = new TIndexParamDlg(f, Application, 0);
  dlg->Show();
  driver_.Pump();
  EXPECT_EQ(dlg->Caption(), "K 指标参数（即时）");
  EXPECT_EQ(dlg->Labels[0]->Caption(), "此指标无需设置参数。");
  EXPECT_TRUE(dlg->Labels[0]->Visible());
  EXPECT_FALSE(dlg->Edits[0]->Visible());
  // The casts give the braced list one element type, which the loop needs because the controls are
  // of different classes.
  for (TControl *c : {static_cast<TControl *>(dlg->CheckBox1), static_cast<TControl *>(dlg->Memo1),
                      static_cast<TControl *>(dlg->Button2), static_cast<TControl *>(dlg->Button3)}) {
    EXPECT_FALSE(c->Visible()) << c->Name();
  }
  EXPECT_EQ(dlg->Button1->Left(), (dlg->ClientWidth() - dlg->Button1->Width()) / 2);
  // With the other controls hidden the button moves up to 8 pixels below the label, and the height
  // follows it.
  EXPECT_EQ(dlg->Button1->Top(), dlg->Labels[0]->Top() + dlg->Labels[0]->Height() + 8);
  EXPECT_EQ(dlg->Button1->TabOrder(), 0);
  EXPECT_EQ(dlg->Height(), dlg->Button1->Top() + dlg->Button1->Height() + 40);
  driver_.SavePng(dlg, PngPath("formulaui_params_none.png"));
  EXPECT_TRUE(driver_.FindText(dlg, "此指标无需设置参数。").has_value());
  delete dlg;
  delete f;
}

TEST_F(SmallDialogs, ReferenceLineCellsGiveNumbersWithTheirDecimals) {
  struct Case {
    const char *cell;
    bool found;
    double value;
    int decimals;
  };
  // The first number in the text counts and leading characters are skipped. A sign or a second
  // point after digits ends it: 1-2 gives 1 and 1.2.3 gives 1.2. The decimals are the digits typed
  // after the point, so 12.50 has 2, and a sign with no digit is no number.
  const Case cases[] = {{"12.50 ", true, 12.5, 2}, {"-3", true, -3, 0}, {"1-2", true, 1, 0},  {"abc", false, 0, 0},
                        {"约 80%", true, 80, 0},    {"-", false, 0, 0}, {"1.2.3", true, 1.2, 1}, {"+.5x", true, 0.5, 1},
                        {"", false, 0, 0}};
  for (const Case &c : cases) {
    double value = 0;
    // Starts at -1 so that an untouched result cannot pass for 0 decimals.
    int decimals = -1;
    ASSERT_EQ(ScrapeRefLineNumber(c.cell, &value, &decimals), c.found) << c.cell;
    if (!c.found) continue;
    EXPECT_EQ(value, c.value) << c.cell;
    EXPECT_EQ(decimals, c.decimals) << c.cell;
  }
}

TEST_F(SmallDialogs, ReferenceLineDialogRebuildsTheLines) {
  CNrIndex *f = MakeFormula("RSI", "X:C;");
  f->AddRefLine(20, 0);
  f->AddRefLine(80.5, 1);
  auto *dlg = new TIndexRefLineDlg(f, Application);
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 1), "20");
  EXPECT_EQ(dlg->StringGrid1->Cells(1, 2), "80.5");
  // Row 0 is the heading, so row r of the second grid is line r + 8, from 9 to 16.
  EXPECT_EQ(dlg->StringGrid2->Cells(0, 1), "   9");
  EXPECT_EQ(dlg->StringGrid2->Cells(0, 8), "  16");
  dlg->StringGrid1->SetCells(1, 1, "12.50 ");
  dlg->StringGrid1->SetCells(1, 2, "无");
  dlg->StringGrid1->SetCells(1, 3, "-3");
  dlg->StringGrid2->SetCells(1, 1, "1-2");
  dlg->StringGrid2->SetCells(1, 5, "12.5");
  dlg->Show();
  driver_.Pump();
  driver_.SavePng(dlg, PngPath("formulaui_reflines.png"));
  EXPECT_TRUE(driver_.FindText(dlg, " 序号").has_value());
  dlg->Hide();

  // A cell being edited: Enter reaches the dialog as OK, and the typed text counts.
  driver_.AnswerNextModal([&] {
    // Rows are 19 pixels high: seven of them and 10 more fall inside row 7.
    driver_.Click(dlg->StringGrid2, POINT{90, 19 * 7 + 10});  // line 15
    driver_.PressKey("F2");
    driver_.TypeText("99");
    ASSERT_TRUE(dlg->StringGrid2->EditorMode());
    driver_.PressKey("Enter");
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // 12.5, -3, 1 and 99 remain in grid order, not sorted. The second 12.5 is dropped and the first
  // keeps its 2 decimals, so equal values count as one even when written differently.
  ASSERT_EQ(f->refLineCount, 4u);
  EXPECT_EQ(f->refLines[0].value, 12.5);
  EXPECT_EQ(f->refLines[0].decimals, 2);
  EXPECT_EQ(f->refLines[1].value, -3);
  EXPECT_EQ(f->refLines[2].value, 1);
  EXPECT_EQ(f->refLines[3].value, 99);

  // Escape from a cell being edited cancels the dialog.
  driver_.AnswerNextModal([&] {
    driver_.Click(dlg->StringGrid1, POINT{90, 19 + 10});
    driver_.PressKey("F2");
    ASSERT_TRUE(dlg->StringGrid1->EditorMode());
    driver_.PressKey("Esc");
  });
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  delete dlg;
  delete f;
}

TEST_F(SmallDialogs, InputTextKeepsItsCheckBoxAndLimitsPasswords) {
  auto *dlg = new TInputTextDlg(Application);
  // The 1 does not tick the box: the second Setup passes it too and the box stays cleared. The 31
  // limits the text length.
  dlg->Setup("输入密码", "请输入指标 MACD 的密码:", "所有加密指标均使用此密码", 1, 31);
  EXPECT_TRUE(dlg->CheckBox1->Checked());
  driver_.AnswerNextModal([&] {
    EXPECT_EQ(driver_.FocusedControl(), dlg->Edit1);
    // 40 characters typed, 31 kept: the mask below and the returned text both show the cut.
    driver_.TypeText(std::string(40, 'x'));
    driver_.Click(dlg->CheckBox1);
    driver_.SavePng(dlg, PngPath("formulaui_inputtext.png"));
    EXPECT_TRUE(driver_.FindText(dlg, "请输入指标 MACD 的密码:").has_value());
    EXPECT_TRUE(driver_.FindText(dlg, std::string(31, '*')).has_value());
    driver_.PressKey("Enter");
  });
  std::string text;
  EXPECT_TRUE(InputText(dlg, &text));
  EXPECT_EQ(text, std::string(31, 'x'));
  EXPECT_FALSE(dlg->CheckBox1->Checked());

  // The next prompt keeps the box as the user left it; no caption hides it.
  dlg->Setup("输入密码", "请输入指标 KDJ 的密码:", "所有加密指标均使用此密码", 1, 31);
  EXPECT_FALSE(dlg->CheckBox1->Checked());
  // Setup empties the edit, so the last password does not show up in the next prompt.
  EXPECT_EQ(dlg->Edit1->GetText(), "");
  dlg->Setup("新建指标分组", "请输入指标分组名称:", nullptr, 0, 31);
  EXPECT_FALSE(dlg->CheckBox1->Visible());
  driver_.AnswerNextModal([&] { driver_.PressKey("Esc"); });
  EXPECT_FALSE(InputText(dlg, &text));
  delete dlg;
}

}  // namespace
