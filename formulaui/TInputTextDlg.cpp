/*
 * Builds a one-line prompt form that Setup relabels and empties for each use, and that InputText
 * shows and reads for callers who want just the text.
 */
#include "formulaui/TInputTextDlg.h"

using formulaui::MakeControl;

TInputTextDlg::TInputTextDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName("InputTextDlg");
  SetCaption("输入");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(353);
  SetClientHeight(102);

  Label1 = MakeControl<TLabel>(this, this, "Label1", 12, 12, 329, 14);
  Label1->SetAutoSize(false);
  Label1->SetCaption("请输入:");
  Edit1 = MakeControl<TXPEdit>(this, this, "Edit1", 12, 32, 329, 21);
  CheckBox1 = MakeControl<TXPCheckBox>(this, this, "CheckBox1", 12, 70, 170, 17);
  CheckBox1->SetCaption("全部");
  CheckBox1->SetChecked(true);
  Button1 = MakeControl<TXPButton>(this, this, "Button1", 186, 66, 75, 25);
  Button1->SetCaption("确定");
  Button2 = MakeControl<TXPButton>(this, this, "Button2", 266, 66, 75, 25);
  Button2->SetCaption("取消");
  formulaui::SetOkCancel(Button1, Button2);
  SetActiveControl(Edit1);
  OnShow = Method(this, &TInputTextDlg::FormShow);
}

void TInputTextDlg::Setup(const char *caption, const char *prompt, const char *checkCaption, int mode, int maxLength) {
  SetCaption(caption ? caption : "");
  Label1->SetCaption(prompt ? prompt : "");
  const bool withBox = checkCaption && checkCaption[0];
  // Without a caption the box is only hidden: its old caption and its check mark stay, so
  // Checked() can still be true while nothing is visible.
  if (withBox) CheckBox1->SetCaption(checkCaption);
  CheckBox1->SetVisible(withBox);
  Edit1->SetText("");
  Edit1->SetPasswordChar(mode == 1 ? '*' : '\0');
  Edit1->SetMaxLength(maxLength < 0 ? 0 : maxLength);
}

// Needed at every showing, because a dialog used again would otherwise keep the focus where the
// last use left it, for instance on a button.
void TInputTextDlg::FormShow(TObject *) {
  SetActiveControl(Edit1);
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

// On cancel *text is not touched; text may be null when only the answer matters. The dialog stays
// the caller's to delete.
bool InputText(TInputTextDlg *dialog, std::string *text) {
  if (dialog->ShowModal() != mrOk) return false;
  if (text) *text = dialog->Edit1->GetText();
  return true;
}
