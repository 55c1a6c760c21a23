// TIndexEditorDlg ("指标编辑器"): writes or changes one indicator formula: name,
// description, password, pane kind, up to 16 parameters, the formula text and its usage.
// It works on its own `formula`; after OK the caller copies `formula` where it belongs.
// A dialog that is not loaded edits a new formula (the name can be typed); LoadFormula
// loads a stored one (the name is fixed).
#pragma once

#include "formula/CNrIndex.h"
#include "formulaui/FormulaUiControls.h"

class TIndexEditorDlg : public TForm {
 public:
  explicit TIndexEditorDlg(TComponent *AOwner);

  void LoadFormula(const CNrIndex &stored);
  // Rows 1..16 of the grid from `formula`'s parameters (the rest empty).
  void ShowParams();
  // Checks the grid and compiles the formula text into `formula`: true when valid; else
  // the status line says why (and a compile error is selected in the text).
  bool TestFormula();

  CNrIndex formula;

  // Handlers.
  void Button1Click(TObject *Sender);  // "确定"
  void Button3Click(TObject *Sender);  // "测试(&T)"
  void Button4Click(TObject *Sender);  // "插入函数(&F)"
  void Button5Click(TObject *Sender);  // "插入颜色(&C)"
  void Button6Click(TObject *Sender);  // "帮助(&H)"
  void CheckBox1Click(TObject *Sender);
  void RadioButtonClick(TObject *Sender);
  void TabControl1Change(TObject *Sender);
  void PopupMenu1Popup(TObject *Sender);
  void FormResize(TObject *Sender);

  TLabel *Label1;            // "指标名称:"
  TLabel *Label2;            // "指标描述:"
  TXPEdit *Edit1;            // name
  TXPEdit *Edit2;            // description
  TXPCheckBox *CheckBox1;    // "密码:"
  TXPEdit *Edit3;            // password
  TXPRadioButton *RadioButton1;  // "副图"
  TXPRadioButton *RadioButton2;  // "主图叠加"
  TXPRadioButton *RadioButton3;  // "主图"
  TXPCheckBox *CheckBox2;    // "以相对坐标叠加"
  TFormulaStringGrid *StringGrid1;
  TStaticText *StaticText1;  // status line
  TFormulaTabControl *TabControl1;
  TFormulaRichEdit *RichEdit1;  // formula text
  TXPMemo *Memo1;            // usage text
  TXPButton *Button3;        // "测试(&T)"
  TXPButton *Button4;        // "插入函数(&F)"
  TXPButton *Button5;        // "插入颜色(&C)"
  TXPButton *Button6;        // "帮助(&H)"
  TXPButton *Button1;        // "确定"
  TXPButton *Button2;        // "取消"
  TColorDialog *ColorDialog1;
  TPopupMenu *PopupMenu1;
  TMenuItem *N4;  // "撤销(&U)"
  TMenuItem *N1;  // "剪切(&T)"
  TMenuItem *N3;  // "复制(&C)"
  TMenuItem *N5;  // "粘贴(&P)"
  TMenuItem *N6;  // "删除(&D)"
  TMenuItem *N8;  // "全选(&A)"

 private:
  void ApplyPasswordBox();
  void SetStatus(const std::string &text);
  // Focuses the formula text and types the text there as key strokes.
  void TypeIntoFormula(const std::string &text);
};

// Whether a parameter name is made only of letters, "_", digits (not first) and
// double-byte characters (a lead byte above 128, then a byte of at least 64 that is
// neither 127 nor 255).
bool ValidParamName(const std::string &name);
