/*
 * Builds a small fixed-layout form in code and lets it close with mrOk only when the entered
 * values pass its checks. Nothing is stored here: the caller may preset the controls, shows the
 * form modally and reads them back after mrOk. Cancelling closes it through the button's modal
 * result, without running a check.
 */
#include "mainframe/AddServerDialog.h"

#include "datacore/ProxyConnect.h"
#include "frame/DialogParts.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

using dialogparts::Label;
using dialogparts::Place;

TForm_AddSrv::TForm_AddSrv(TComponent *owner) : TForm(owner) {
  SetName("Form_AddSrv");
  SetCaption("新增服务器");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetWidth(252);
  SetHeight(224);
  SetColor(clWhite);
  Label1 = Label(this, this, "Label1", "服务器名称 ( 如: 电信主站 ):", 16, 12);
  Edit_Co = Place<TXPEdit>(this, this, "Edit_Co", 16, 30, 212, 21);
  Edit_Co->SetMaxLength(31);
  Label2 = Label(this, this, "Label2", "网络类型:", 16, 62);
  RadioButton1 = Place<TXPRadioButton>(this, this, "RadioButton1", 88, 60, 60, 17);
  RadioButton1->SetCaption("电信");
  RadioButton1->SetChecked(true);
  RadioButton2 = Place<TXPRadioButton>(this, this, "RadioButton2", 156, 60, 60, 17);
  RadioButton2->SetCaption("网通");
  Label3 = Label(this, this, "Label3", "服务器地址:", 16, 88);
  Edit_IP = Place<TXPEdit>(this, this, "Edit_IP", 16, 106, 212, 21);
  Edit_IP->SetMaxLength(63);
  Label4 = Label(this, this, "Label4", "服务器端口:", 16, 138);
  Edit1 = Place<TXPEdit>(this, this, "Edit1", 100, 134, 64, 21);
  Edit1->SetMaxLength(5);
  Edit1->SetText("13130");
  Button1 = Place<TXPButton>(this, this, "Button1", 40, 164, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  // This button gets a handler and no modal result, so a refused field leaves the dialog open.
  Button1->OnClick = Method(this, &TForm_AddSrv::Button1Click);
  Button2 = Place<TXPButton>(this, this, "Button2", 136, 164, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  if (GetPrivateProfileInt("Server", "NOJH", 0, kProgramServerIni) != 0) {
    for (TControl *c : std::initializer_list<TControl *>{Label2, RadioButton1, RadioButton2, Label4, Edit1}) {
      // Hidden controls keep their values, and the caller still reads them: a new server gets port
      // 13130 and network kind 1, an edited one keeps what the caller filled in.
      c->SetVisible(false);
    }
  }
}

void TForm_AddSrv::Button1Click(TObject *) {
  // A refused field says so, keeps what was typed and takes the keys with its text selected.
  auto refuse = [this](TXPEdit *field, const char *text) {
    MessageBox(Handle(), text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    // The box has taken the focus, so it is handed back, provided the field has a window and can
    // accept it.
    if (field->HandleAllocated() && field->CanFocus()) field->SetFocus();
    field->SelectAll();
  };
  if (Edit_Co->Text().empty()) {
    refuse(Edit_Co, "服务器名称不能为空。  ");
    return;
  }
  if (Edit_IP->Text().empty()) {
    refuse(Edit_IP, "服务器地址不能为空。  ");
    return;
  }
  // A shown port that is no number of 1 to 65535 would be stored as port 0, a server that
  // can never be reached; it is refused instead. (Hidden, the port keeps its text.)
  if (Edit1->Visible() && !IsServerPortText(Edit1->Text().c_str())) {
    refuse(Edit1, "服务器端口不正确。  ");
    return;
  }
  SetModalResult(mrOk);
}

bool TForm_AddSrv::IsServerPortText(const char *text) {
  if (!text || !*text) return false;
  long v = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Testing after each digit keeps v small, so a long row of digits cannot overflow it. "65536"
    // fails at its last digit, while "00080" passes as 80.
    if (v > 65535) return false;
  }
  // Catches "0" and "000", which consist of digits but name no usable port.
  return v >= 1;
}
