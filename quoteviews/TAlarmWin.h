// TAlarmWin: the fired-alert window ("预警系统"). One program-wide window (AlertWindows.h
// makes it, the frame deletes it at closing) that stays on top, opens centred and only
// hides when closed. Its grid lists the fired alerts of the alert engine, newest first:
// instrument name, fired time in the market's time zone, current price and reason.
//
// Controls, by name: StringGrid1 (four columns "商品名称", "报警时间", "当前价格",
// "报警原因"), Label1 (the note), XPButton4 "中止声音", XPButton1 "查看走势", XPButton2
// "设置", XPButton3 "关闭".
//
// GUI thread only.
#pragma once

#include <functional>

#include "controls/TXPButton.h"
#include "controls/TXPStringGrid.h"
#include "datacore/HeldInstrument.h"
#include "elib/EArray.h"
#include "forms/Forms.h"
#include "quoteviews/TAlarm.h"

// The reason text of a fired alert: the first set bit of 0x01, 0x02, 0x10, 0x20, 0x40
// ("" for none).
const char *AlarmReasonText(DWORD reasons);

class TAlarmWin : public TForm {
 public:
  explicit TAlarmWin(TComponent *owner);

  TXPStringGrid *StringGrid1 = nullptr;
  TLabel *Label1 = nullptr;
  TXPButton *XPButton1 = nullptr;  // "查看走势"
  TXPButton *XPButton2 = nullptr;  // "设置"
  TXPButton *XPButton3 = nullptr;  // "关闭"
  TXPButton *XPButton4 = nullptr;  // "中止声音"

  // Rebuilds the grid from the engine's fired alerts (one empty row when there are none).
  void RefreshList();

  void XPButton1Click(TObject *Sender);
  void XPButton2Click(TObject *Sender);
  void XPButton3Click(TObject *Sender);
  void XPButton4Click(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);

  // "设置": the alert list window's command, set by whoever owns both windows.
  std::function<void()> OnShowSettings;

  // The instrument of each data row (row r is entry r - 1), with the market and code that
  // named it when the row was made: "查看走势" opens that contract wherever a new name table
  // has put it since.
  const EArray<HeldInstrument> &RowInstruments() const { return rows_; }

 private:
  EArray<HeldInstrument> rows_{100};
};
