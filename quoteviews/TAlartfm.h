// TAlartfm: the alert list window ("预警设置"). One program-wide window (AlertWindows.h
// makes it on first use; the frame deletes it at closing) that stays on top, opens
// centred and only hides when closed or on Esc. Its grid shows every alert of the engine:
// code, name, the five limits and the state picture (armed or fired); its commands add,
// modify, delete and clear alerts, show the fired alerts and set the engine's options.
//
// Controls, by name: MainMenu1 ("控制(&C)": N1 "报警记录(&W)", N2 "添加行(&A)", N3
// "删除行(&D)", N4 "清空列表(&E)", N5 "关闭(&C)"; "显示(&V)": N8 "工具栏(&T)"), ToolBar1
// with BAdd "添加", BModify "修改", BEraise "删除", BRemoveAll "清空列表", tbToolBar1
// "报警记录", BaseGrid (eight columns), CBSound "预警时播放声音", CBPopWin (hidden)
// "预警时弹出提示窗口".
//
// GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "controls/TXPCheckBox.h"
#include "forms/TStringGrid.h"
#include "datacore/StockTypes.h"
#include "forms/Forms.h"
#include "quoteviews/TAlarm.h"

extern const char *const kAlarmListFullText;  // "报警项目个数已达到上限，无法添加。  " (title "错误")

class TModifyAlert;

class TAlartfm : public TForm {
 public:
  explicit TAlartfm(TComponent *owner);

  TMainMenu *MainMenu1 = nullptr;
  TMenuItem *N8 = nullptr;  // "工具栏(&T)"
  TToolBar *ToolBar1 = nullptr;
  TToolButton *BAdd = nullptr;
  TToolButton *BModify = nullptr;
  TToolButton *BEraise = nullptr;
  TToolButton *BRemoveAll = nullptr;
  TToolButton *tbToolBar1 = nullptr;
  TStringGrid *BaseGrid = nullptr;  // a stock grid: its state column is drawn by BaseGridDrawCell
  TXPCheckBox *CBSound = nullptr;
  TXPCheckBox *CBPopWin = nullptr;

  // Rebuilds the grid from the engine's list (one empty row when it is empty). The current
  // row stays on the alert it showed (by market, code, limits and sound), wherever the list
  // has put it meanwhile; when that alert is gone, on the same row number. The rows scrolled
  // off above stay so.
  void RefreshList();

  void BAddClick(TObject *Sender);
  void BModifyClick(TObject *Sender);
  void BEraiseClick(TObject *Sender);
  void BRemoveAllClick(TObject *Sender);
  void tbToolBar1Click(TObject *Sender);
  void CBSoundClick(TObject *Sender);
  void CBPopWinClick(TObject *Sender);
  void N8Click(TObject *Sender);
  void BaseGridDrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);
  void BaseGridKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);

  // The instrument chooser of "添加" (in the program the second-instrument dialog,
  // ChooseAlertInstrument of TSelStockDlg.h): true and the instrument when one was chosen.
  // Without one, "添加" adds nothing.
  std::function<bool(STKPTR *chosen)> ChooseInstrument;
  // "报警记录": the fired-alert window refreshed (made when it does not exist) and shown.
  std::function<void()> OnShowFiredAlerts;

 private:
  // The alerts as the grid's rows show them (row r: alert r - 1), to find the current row's
  // alert again when the engine's list has changed under the grid.
  std::vector<AlarmData> shownAlarms_;
};
