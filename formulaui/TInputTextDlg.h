// TInputTextDlg: the program's one-line text input ("请输入:"), used for group names and
// formula passwords here, for the any-minute and any-day periods of the chart, the cycling
// time of the main frame and the names of condition-order presets.
//
//   TInputTextDlg *dlg = new TInputTextDlg(owner);          // owner: the calling form
//   dlg->Setup("循环报价时间设定", "请输入秒数:", nullptr, 0, 10);
//   if (dlg->ShowModal() == mrOk) seconds = dlg->Edit1->GetText();
//   delete dlg;
//
// Setup can be called again before each showing: the check box keeps the state the user
// left it in (it is checked when the dialog is made), so a dialog used for several prompts
// carries the user's choice from one to the next. Mode 1 shows "*" for every character.
// "确定" (Button1, default) closes with mrOk, "取消" (Button2, Esc) with mrCancel; showing
// puts the focus into the edit.
#pragma once

#include "formulaui/FormulaUiControls.h"

class TInputTextDlg : public TForm {
 public:
  explicit TInputTextDlg(TComponent *AOwner);

  // checkCaption null (or empty): no check box. mode 1: password characters. maxLength
  // negative: no limit.
  void Setup(const char *caption, const char *prompt, const char *checkCaption, int mode, int maxLength);

  TLabel *Label1;         // the prompt
  TXPEdit *Edit1;         // the text
  TXPCheckBox *CheckBox1; // "全部" unless Setup names it
  TXPButton *Button1;     // "确定"
  TXPButton *Button2;     // "取消"

  void FormShow(TObject *Sender);
};

// Shows a set-up dialog and returns true with the text after OK. For callers that need
// only the text.
bool InputText(TInputTextDlg *dialog, std::string *text);
