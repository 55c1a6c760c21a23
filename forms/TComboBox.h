// TComboBox over the standard "COMBOBOX" window class: csDropDown (an edit with a list),
// csDropDownList (a choice only) and csOwnerDrawFixed (a choice drawn by OnDrawItem, the
// face with odComboBoxEdit). Items may be filled before the window exists; ItemIndex and
// Text survive a remade window. DropDownCount rows drop at most. OnChange runs when the
// user chose another item or typed into the edit; OnSelect (when set, instead of OnChange
// for a choice), OnDropDown and OnCloseUp as the list drops and closes.
#pragma once

#include <functional>

#include "forms/TCanvas.h"
#include "forms/TListBox.h"
#include "forms/TListControlStrings.h"
#include "forms/TWinControl.h"
#include "platform/ListControls.h"

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent *AOwner);
  ~TCustomComboBox() override;

  TStrings *Items() { return items_; }
  void SetItems(TStrings *items) { items_->Assign(items); }
  void Clear();
  int ItemIndex();
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  bool Sorted() const { return items_->Sorted(); }
  void SetSorted(bool value) { items_->SetSorted(value); }
  // The edit's byte limit (csDropDown), 0 for none.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool DroppedDown();
  void SetDroppedDown(bool value);
  void SelectAll();
  TCanvas *Canvas() { return &canvas_; }

  // A drop-down list takes the item with that text (none when no item has it).
  void SetText(const std::string &text) override;
  std::string GetText() const override;

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  virtual void Change();
  virtual void Select();
  virtual void DrawItem(int index, RECT rect, TOwnerDrawState state);

 private:
  bool OwnerDrawn() const { return style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable; }
  bool HasEdit() const { return style_ == csDropDown || style_ == csSimple; }

  TListControlStrings *items_;
  TCanvas canvas_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int itemHeight_ = 16;
  int maxLength_ = 0;
  int itemIndex_ = -1;  // while there is no window
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent *AOwner) : TCustomComboBox(AOwner) {}
};
