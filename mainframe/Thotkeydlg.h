// Thotkeydlg ("快捷键说明"): the fixed list of the system's default hot keys, beside the frame
// (always on top, not modal), a text that is only read. "确定" (also Enter and Esc) closes it;
// "自定义快捷键" runs the frame's "热键定义(&H)".
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPMemo.h"
#include "forms/Forms.h"

class Thotkeydlg : public TForm {
 public:
  explicit Thotkeydlg(TComponent *owner);

  // The help text: "系统默认快捷键", an empty line, then the keys padded to a column and
  // their meanings, one per line.
  static std::string HelpText();

  TXPMemo *Memo1;
  TXPButton *XPButton1;  // "确定", the default and the cancel button
  TXPButton *XPButton2;  // "自定义快捷键"
  // Runs the frame's hot-key editor command.
  std::function<void()> onCustomise;

  void XPButton1Click(TObject *Sender);
  void XPButton2Click(TObject *Sender);
};
