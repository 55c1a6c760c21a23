// TIndexParamDlg ("%s 指标参数（%s）"): the parameter values P1..P16 of one formula of a
// chart. The caller reads Edit1..Edit16 and CheckBox1 ("应用到所有周期") after OK and
// applies them; the dialog itself stores nothing.
//
// TIndexRefLineDlg ("参考线"): the up to 16 reference lines of a formula, lines 1..8 in
// StringGrid1 and 9..16 in StringGrid2. OK rebuilds the formula's reference lines from the
// numbers in the cells.
#pragma once

#include "formula/CNrIndex.h"
#include "formulaui/FormulaUiControls.h"

// The names of the chart periods by period code (0 "即时" .. 14 "240分"); "" for others.
const char *PeriodName(int period);

class TIndexParamDlg : public TForm {
 public:
  // formula: not owned; period: the chart's period code, for the caption.
  TIndexParamDlg(CNrIndex *formula, TComponent *AOwner, int period);

  void Button1Click(TObject *Sender);  // "确定"
  void Button3Click(TObject *Sender);  // "恢复默认值"

  TLabel *Labels[16];     // Label1..Label16, "P1:".. (Tag 0..15)
  TXPEdit *Edits[16];     // Edit1..Edit16
  TXPCheckBox *CheckBox1; // "应用到所有周期"
  TXPMemo *Memo1;         // the usage text
  TXPButton *Button3;     // "恢复默认值"
  TXPButton *Button1;     // "确定"
  TXPButton *Button2;     // "取消"

 private:
  int UsedCount() const;
  CNrIndex *formula_;
};

class TIndexRefLineDlg : public TForm {
 public:
  TIndexRefLineDlg(CNrIndex *formula, TComponent *AOwner);

  void Button1Click(TObject *Sender);  // "确定"
  void StringGrid1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);

  TFormulaStringGrid *StringGrid1;  // lines 1..8
  TFormulaStringGrid *StringGrid2;  // lines 9..16
  TXPButton *Button1;               // "确定"
  TXPButton *Button2;               // "取消"

 private:
  CNrIndex *formula_;
};

// The number a reference-line cell holds: leading characters up to the first "+", "-",
// "." or digit are skipped; then digits, a sign only first and one "." are taken. False
// when the taken text holds no digit; *decimals the digits after its ".".
bool ScrapeRefLineNumber(const std::string &cell, double *value, int *decimals);
