// TSetHotkeyDlg ("设置快捷键"): the hot-key table (commands 1 to 82) in an editable grid, one
// row per command at its list position (name, binding). "确定" parses every binding, offers
// the formatted text where the typed one differs, and saves the table
// (TUtilData::SaveHotKeys); the tab "帮助" shows the key names that may be typed.
//
// GUI thread only.
#pragma once

#include "controls/TXPButton.h"
#include "controls/TXPMemo.h"
#include "controls/TXPTabControl.h"
#include "forms/Forms.h"

class TSetHotkeyDlg : public TForm {
 public:
  static constexpr int kRows = 82;

  explicit TSetHotkeyDlg(TComponent *owner);

  TXPTabControl *TabControl1;  // "快捷键", "帮助"
  TStringGrid *StringGrid1;
  TXPMemo *Memo1;              // the help text
  TXPButton *XPButton1;        // "确定"
  TXPButton *XPButton2;        // "取消"

  void TabControl1Change(TObject *Sender);
  void XPButton1Click(TObject *Sender);
};
