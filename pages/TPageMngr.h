// TPageMngr ("页面管理"): the page manager dialog. Two uses:
//   - save as (TMultiViewMain::SavePage): the caller hides "上移" and "下移"; "确定" checks
//     the name and the chosen page and closes with OK; the result is the page record to
//     write (an empty path: a new page file) and the chosen table index;
//   - managing the stored pages (the frame's "页面管理(&M)"): UseDeleteMode turns "确定"
//     into "删除" and "取消" into the default "关闭"; pages are deleted (never the one
//     shown) and moved up and down in the page table; Changed() tells the caller to write
//     the index and rebuild its page menu.
// The list shows the names of the page table (PageTable.h) in order.
//
// GUI thread only.
#pragma once

#include "forms/Forms.h"
#include "pages/PageTable.h"

class TPageMngr : public TForm {
 public:
  static constexpr int kNameChars = 10;

  // The dialog with the result cleared, not changed, the list filled from the page table.
  explicit TPageMngr(TComponent *owner);

  // What the frame makes of the dialog for managing pages: Button1 at left 144 captioned
  // "删除", no longer default and without modal result; Button2 the default "关闭"; the
  // name edit disabled; the shown page's path (at most 259 characters).
  void UseDeleteMode(const char *currentPagePath);

  void ListBox1Click(TObject *Sender);
  void Button1Click(TObject *Sender);
  void Button3Click(TObject *Sender);
  void Button4Click(TObject *Sender);

  const CPageData &Result() const { return result_; }
  int ChosenIndex() const { return chosenIndex_; }
  bool Changed() const { return changed_; }

  TLabel *Label1;
  TEdit *Edit1;
  TLabel *Label2;
  TListBox *ListBox1;
  TButton *Button1;  // "确定" / "删除"
  TButton *Button2;  // "取消" / "关闭"
  TButton *Button3;  // "上移"
  TButton *Button4;  // "下移"

 private:
  void SaveChosen();
  void DeleteChosen();
  void Move(int by);

  CPageData result_{};
  int chosenIndex_ = -1;
  bool changed_ = false;
  bool deleteMode_ = false;
  char currentPath_[kPagePathBytes] = {};
};
