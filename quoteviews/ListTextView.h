// TListTextView: what the news view and the notes view share. Each shows either a list of
// owner-drawn lines or a read-only text in the same place; the text goes back to the list
// on Esc or Enter, on its "后退        ESC" item and on a second left press within 300 ms;
// the frame's page tick pages an open text down (Notify 8/0) and the size step (Notify 15)
// changes the fonts; links in the text open through OpenTextLink; printing prints the text,
// or the list from its first visible line for one page. Of the frame's commands both take
// only 系统 → 打印 (each kind's Print) and, for the news view, 新闻 (its way back).
//
// GUI thread only.
#pragma once

#include "controls/TXPRichEdit.h"
#include "forms/Forms.h"
#include "pages/TChildView.h"

class IMainFrame;

class TListTextView : public TChildView {
 public:
  TXPRichEdit *RichEdit1 = nullptr;
  int fontStep = 1;  // 0..10

  void BackToList();
  // "后退": posts WM_PAGE_BACK with the view to the page.
  void PostBack();
  // Esc or Enter in the text: back to the list.
  void RichEdit1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  // Every press makes the view active and gives the text the keys; a second left press
  // within 300 ms goes back.
  void RichEdit1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // ---- IViewCommands: the text views hold no instrument list, take no user block and carry
  // out none of the frame's chart or board menu commands ----
  DWORD ListHandle() const override { return 0; }
  int32_t ListPosition() const override { return 0; }
  void AddToUserBlock(int /*block*/) override {}
  void RunMenuCommand(ViewMenuCommand /*command*/, int /*arg*/) override {}

 protected:
  // `lastPress`: where the time of the last left press in the text is kept.
  TListTextView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data, DWORD *lastPress);

  // Makes the owner-drawn list (named listName) and the hidden text; the list's lines are
  // drawn by DrawListLine.
  TListBox *MakeListAndText(const char *listName);
  IMainFrame *Frame() const;
  void ShowList();
  void ShowText();
  void FocusList();
  void FocusText();

  // Focuses the list when it shows, else the text.
  void FocusShown(TObject *Sender);
  // Prints the text, or one page of the list from its first visible line.
  void PrintShown(const char *title);
  // Codes 8 (page tick) and 15 (size step, by `extraHeight` above the text height of
  // "证"); true when the code was one of them.
  bool PaneNotify(int code, DWORD param, int extraHeight);
  // Fonts of the text, the list and its canvas: FONT02's face, its size plus the step - 1.
  void ApplyPaneFonts(COLORREF listColour, COLORREF textColour);
  void DrawListLine(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State);
  // Places the list and the text below `top`.
  void PlacePane(int top);

  void WndProc(TMessage &message) override;
  // The layout of the whole view, run at every size change.
  virtual void LayoutView() = 0;

  TListBox *list_ = nullptr;

 private:
  DWORD *lastPress_;
};
