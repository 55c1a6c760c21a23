// TIndexFunctionDlg ("指标函数"): the function picker of the formula editor. The left list
// holds the 11 categories, the right one the functions of the chosen category (the built-in
// table's rows, then the picker's own drawing, keyword and operator rows), sorted; the memo
// shows the help text of the function chosen. After OK the caller reads Chosen(): the row
// of the chosen function, or a zeroed row when none was chosen.
#pragma once

#include "formula/NrFunctions.h"
#include "formulaui/FormulaUiControls.h"

class TIndexFunctionDlg : public TForm {
 public:
  explicit TIndexFunctionDlg(TComponent *AOwner);

  const BuiltinFunction &Chosen() const { return chosen_; }

  // Fills the function list with category c (0 all); nothing when c is already shown.
  void FillList(int category);
  // Shows the help of the function list's current item; nothing when it is already shown.
  void ShowHelp();

  void ListBox1Click(TObject *Sender);
  void ListBox2Click(TObject *Sender);

  TLabel *Label1;           // "函数类型:"
  TLabel *Label2;           // "函数列表:"
  TFormulaListBox *ListBox1;  // categories
  TFormulaListBox *ListBox2;  // functions, sorted
  TXPMemo *Memo1;           // help text
  TXPButton *Button1;       // "确定"
  TXPButton *Button2;       // "取消"

 private:
  int category_ = -1;
  int item_ = -1;
  BuiltinFunction chosen_{};
};

// The item text of a function row: the name padded with blanks to 16 characters and the
// first line of the help text, cut to 47 bytes without cutting a character in half.
std::string FunctionListItem(const BuiltinFunction &row);
