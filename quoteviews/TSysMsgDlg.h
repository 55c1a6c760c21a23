// TSysMsgDlg: a text file of the program folder in a dialog: the system messages ('a',
// ".\sysmsg.txt"), the broker's trading notice ('d', ".\tradead.txt") or, for any other
// mode letter, the disclaimer (".\notice.txt", closed only with "确定"). The first two take
// a first line "URL:<link>" as the link that "查看" opens. The caller sets the caption.
//
// Controls, by name: RichEdit1 (read-only), Button1 "关闭" (or "确定"), XPButton2 "查看".
//
// GUI thread only.
#pragma once

#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPRichEdit.h"
#include "forms/Forms.h"

class TSysMsgDlg : public TForm {
 public:
  TSysMsgDlg(TComponent *owner, char mode);
  ~TSysMsgDlg() override;

  TXPRichEdit *RichEdit1 = nullptr;
  TXPButton *Button1 = nullptr;
  TXPButton *XPButton2 = nullptr;

  char Mode() const { return mode_; }
  const std::string &Link() const { return link_; }

  void Button1Click(TObject *Sender);
  void XPButton2Click(TObject *Sender);
  void WndProc(TMessage &m) override;

 private:
  char mode_;
  std::string link_;
};
