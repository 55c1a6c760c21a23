// TForm_AddSrv: the small modal dialog "新增服务器" (or, for editing, "修改服务器") in which
// the user enters one quote server of the login dialog's list: name (Edit_Co, 31
// characters), network kind ("电信" or "网通"), address (Edit_IP, 63) and port (Edit1, 5,
// "13130" at creation). With [Server] NOJH of ".\SERVER.INI" set the kind and the port are
// hidden. "确定" refuses an empty name first, then an empty address, then a shown port that
// is not a number of 1 to 65535; the refused field takes the focus.
#pragma once

#include "controls/TXPButton.h"
#include "controls/TXPEdit.h"
#include "controls/TXPRadioButton.h"
#include "forms/Forms.h"

class TForm_AddSrv : public TForm {
 public:
  explicit TForm_AddSrv(TComponent *owner);

  TLabel *Label1 = nullptr;  // "服务器名称 ( 如: 电信主站 ):"
  TXPEdit *Edit_Co = nullptr;
  TLabel *Label2 = nullptr;  // "网络类型:"
  TXPRadioButton *RadioButton1 = nullptr;  // "电信"
  TXPRadioButton *RadioButton2 = nullptr;  // "网通"
  TLabel *Label3 = nullptr;  // "服务器地址:"
  TXPEdit *Edit_IP = nullptr;
  TLabel *Label4 = nullptr;  // "服务器端口:"
  TXPEdit *Edit1 = nullptr;
  TXPButton *Button1 = nullptr;  // "确定"
  TXPButton *Button2 = nullptr;  // "取消"

  void Button1Click(TObject *Sender);
  // True for the text of a port the dialog accepts: only digits, 1 to 65535.
  static bool IsServerPortText(const char *text);
  // 1 "电信", 2 "网通".
  int NetworkKind() const { return RadioButton1->Checked() ? 1 : 2; }
};
