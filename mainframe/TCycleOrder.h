// TCycleOrder ("周期循环次序"): the order of the chart periods that F8 steps through and which
// of them it offers. It edits the program's period list (PeriodOrder, PeriodShown) and saves
// it with TUtilData::SaveCycleOrder when at least two periods are checked. Its "上移" and
// "下移" are MoveSelectedLines (frame/DialogParts.h), shared with the options dialog.
//
// GUI thread only.
#pragma once

#include "controls/TXPButton.h"
#include "controls/TXPCheckListBox.h"
#include "forms/Forms.h"

class TCycleOrder : public TForm {
 public:
  explicit TCycleOrder(TComponent *owner);

  // The caption of a period code (0 "闪电图" … 14 "240分钟"), or null above 14.
  static const char *PeriodCaption(int code);
  // The code of line i of the list.
  int LineCode(int line);

  TLabel *Label1;
  TXPCheckListBox *XPCheckListBox1;
  TXPButton *XPButton3;  // "上移"
  TXPButton *XPButton4;  // "下移"
  TXPButton *XPButton1;  // "确定"
  TXPButton *XPButton2;  // "取消"

  void XPButton1Click(TObject *Sender);
  void XPButton3Click(TObject *Sender);
  void XPButton4Click(TObject *Sender);
};
