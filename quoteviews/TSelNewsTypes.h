// TSelNewsTypes ("选择新闻类型"): the dialog in which the user picks the news types of the
// filter. ListBox1 "已选择的类型:" holds the named types in the filter, ListBox2
// "可供选择的类型:" the other named types, both in type-number order. A double click (or
// "删除 ->" / "添加 <-") moves the current line to the end of the other list. It writes
// nothing: after OK with `moved` set, its caller saves SelectedTypes() (SaveNewsFilter).
#pragma once

#include <vector>

#include "forms/Forms.h"

class TSelNewsTypes : public TForm {
 public:
  explicit TSelNewsTypes(TComponent *owner);

  void ListBox1DblClick(TObject *Sender);
  void ListBox2DblClick(TObject *Sender);
  const std::vector<int> &SelectedTypes() const { return types1; }

  TLabel *Label1 = nullptr;
  TLabel *Label2 = nullptr;
  TListBox *ListBox1 = nullptr;
  TListBox *ListBox2 = nullptr;
  TButton *AddButton = nullptr;     // "添加 <-"
  TButton *RemoveButton = nullptr;  // "删除 ->"
  TButton *OkButton = nullptr;
  TButton *CancelButton = nullptr;

  std::vector<int> types1;  // the type numbers of ListBox1's lines
  std::vector<int> types2;
  bool moved = false;

 private:
  void Move(TListBox *from, std::vector<int> &fromTypes, TListBox *to, std::vector<int> &toTypes);
};
