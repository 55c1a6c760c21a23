// List boxes over the standard "LISTBOX" window class: TListBox and TCheckListBox.
//
// Items (with Objects) may be filled before the window exists; ItemIndex, Selected[],
// TopIndex and the selection survive a remade window. Style lbOwnerDrawFixed draws each
// visible item through OnDrawItem(Control, Index, Rect, State) on Canvas, from the
// WM_DRAWITEM that the parent reflects as CN_DRAWITEM (0xBC2B); without a handler the item
// is drawn as a standard one. OnClick runs when the user changes the selection
// (LBN_SELCHANGE), OnDblClick on a double click (LBN_DBLCLK). With Columns above 0 the
// items flow top to bottom and on into the next column, each column the client width
// divided by Columns, and the list scrolls sideways by a bar that comes when the columns
// do not all fit. TCheckListBox draws a check box before each item, toggled by a click on
// it or by Space (OnClickCheck).
#pragma once

#include <vector>

#include "forms/ListControlSupport.h"
#include "forms/TCanvas.h"
#include "forms/TEdit.h"
#include "forms/TListControlStrings.h"
#include "forms/TWinControl.h"
#include "platform/ListControls.h"

// The width of a column of a list in columns (LBS_MULTICOLUMN), wParam in pixels.
#ifndef LB_SETCOLUMNWIDTH
#define LB_SETCOLUMNWIDTH 0x0195u
#endif

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent *AOwner);
  ~TCustomListBox() override;

  TStrings *Items() { return items_; }
  void SetItems(TStrings *items) { items_->Assign(items); }
  int Count() const { return items_->Count(); }
  void Clear() { items_->Clear(); }

  // The selected item (the focused one in a multi-select list), -1 for none.
  int ItemIndex();
  void SetItemIndex(int index);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  // With MultiSelect: Shift extends and Ctrl toggles (otherwise every click toggles).
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool value);
  bool Selected(int index);
  void SetSelected(int index, bool value);
  int SelCount();
  void ClearSelection();
  void SelectAll();
  bool Sorted() const { return items_->Sorted(); }
  void SetSorted(bool value) { items_->SetSorted(value); }
  int TopIndex();
  void SetTopIndex(int index);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  // The columns in view at once; 0 for a single column with a vertical bar.
  int Columns() const { return columns_; }
  void SetColumns(int value);
  TEditBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TEditBorderStyle value);
  // The item at a client point; with existing false, the place after the last item counts
  // as Count. -1 when none.
  int ItemAtPos(POINT p, bool existing);
  RECT ItemRect(int index);
  TCanvas *Canvas() { return &canvas_; }

  void Dispatch(TMessage &message) override;

  TDrawItemEvent OnDrawItem;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  // Gives the window the column width that makes Columns columns fit its client width.
  void SetColumnWidth();
  // Draws an owner-drawn item: OnDrawItem, or the text as a standard item.
  virtual void DrawItem(int index, RECT rect, TOwnerDrawState state);
  virtual void ItemsChanged(int index, int delta);
  virtual bool OwnerDrawn() const { return style_ != lbStandard; }

 private:
  TListControlStrings *items_;
  TCanvas canvas_;
  TListBoxStyle style_ = lbStandard;
  TEditBorderStyle borderStyle_ = ebsSingle;
  int itemHeight_ = 16;
  int columns_ = 0;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  // What the window holds while there is none.
  int itemIndex_ = -1;
  int topIndex_ = 0;
  std::vector<bool> selected_;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent *AOwner) : TCustomListBox(AOwner) {}
};

class TCheckListBox : public TCustomListBox {
 public:
  explicit TCheckListBox(TComponent *AOwner) : TCustomListBox(AOwner) {}

  bool Checked(int index) const;
  void SetChecked(int index, bool value);

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnClickCheck;

 protected:
  void DrawItem(int index, RECT rect, TOwnerDrawState state) override;
  void ItemsChanged(int index, int delta) override;
  bool OwnerDrawn() const override { return true; }
  // The user toggled an item.
  void ToggleChecked(int index);

 private:
  std::vector<bool> checked_;
};
