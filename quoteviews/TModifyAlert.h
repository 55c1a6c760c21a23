// TModifyAlert: the alert editor ("修改预警条件"), a modal dialog on a copy of one alert:
// five limits, each behind a check box that enables its edit, and the alert's own wave
// file with "浏览..." and a play button. The alert list window, the quote board and the
// chart make it on an alert and read Alarm() back after mrOk.
//
// Controls, by name: Label1 (the instrument), CheckBox1..CheckBox5 "价格上限", "价格下限",
// "现手上限", "成交量上限", "持仓（金额）上限" with Edit1..Edit5, Label2, Edit6 (wave file),
// XPButton1 "浏览...", XPButton2 (play), Button1 "确定" (default), Button2 "取消".
//
// GUI thread only.
#pragma once

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPPriceEdit.h"
#include "forms/Forms.h"
#include "quoteviews/TAlarm.h"

extern const char *const kNoAlarmConditionText;  // "必须设定至少一项报警条件。  " (title "错误")
extern const char *const kMissingWaveFormat;     // "指定的报警声音“%s”不存在或路径太深，是否重新指定？  "
extern const char *const kMissingPlayWaveText;   // "指定的报警声音不存在。  " (title "提示")

class TModifyAlert : public TForm {
 public:
  // Copies the alert and fills the controls from the copy.
  TModifyAlert(TComponent *owner, const AlarmData &alarm);

  TLabel *Label1 = nullptr;
  TXPCheckBox *CheckBoxes[5] = {};
  TXPPriceEdit *Edits[5] = {};
  TLabel *Label2 = nullptr;
  TXPEdit *Edit6 = nullptr;
  TXPButton *XPButton1 = nullptr;  // "浏览..."
  TXPButton *XPButton2 = nullptr;  // play
  TXPButton *Button1 = nullptr;    // "确定"
  TXPButton *Button2 = nullptr;    // "取消"

  // The edited copy (the limits and wave path written by "确定").
  const AlarmData &Alarm() const { return alarm_; }

  void CheckBoxClick(int box);
  void Button1Click(TObject *Sender);
  void XPButton1Click(TObject *Sender);
  void XPButton2Click(TObject *Sender);
  void XPButton2DrawCaption(TObject *Sender, HDC dc, RECT *rect);

 private:
  AlarmData alarm_;
};

class IMainFrame;

extern const char *const kAlarmContractGoneFormat;  // "商品“%s”已不在码表中，预警未能保存。  " (title "提示")

// How a run of the alert editor ended.
enum class AlarmEditResult {
  kEdited,     // "确定": the alert is the edited copy
  kCancelled,  // "取消": the alert as it was
  kGone,       // the contract left the name table meanwhile; the box said so
};

// Runs the alert editor (owner `owner`; its label "name(code)" from `name` when given, else
// from the current table) on `alarm` while the frame's modal flag is set (the frame's hot
// keys wait). The alert's instrument is held by its market and code across the editor's
// loop, in which a new name table may move instrument indexes: afterwards (kEdited and
// kCancelled) the alert is on the same contract in the table of now. kGone leaves `alarm`
// as it was, after kAlarmContractGoneFormat with the code (title "提示").
AlarmEditResult EditAlarm(TWinControl *owner, AlarmData &alarm, const STKNAME *name, IMainFrame *frame);

// "加入预警" of a view (the quote board's and the charts'): a new alert on `stk` with every
// limit unset, edited in TModifyAlert (owner `owner`, its label "name(code)") while the
// frame's modal flag is set, then added to the engine, and the push subscription rebuilt.
// `name` is the instrument's name-table entry as the view knows it (no label without one).
// Nothing without the engine or for an instrument without a name entry; with 100 alerts the
// editor does not open: kAlarmListFullText is shown instead. The alert is added on the
// contract the view gave, also when a new name table moved it meanwhile (EditAlarm). True
// when one was added.
bool AddAlertOfView(TWinControl *owner, const STKPTR &stk, const STKNAME *name, IMainFrame *frame);

// The limit's text: the two prices with the instrument's decimals, the others "%.0f".
std::string AlarmLimitText(const AlarmData &alarm, int limit);
// The five limits of an alert in the editor's order.
float *AlarmLimits(AlarmData &alarm);
