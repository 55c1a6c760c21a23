// TListView over the standard "SysListView32" window class, in report view: Columns
// (caption, width, alignment) over Items (Caption, SubItems, Data, Selected, Focused).
//
// Items are objects of their own that may be made before the window exists; each row of
// the window carries its TListItem as its data value. OnCustomDrawItem and
// OnCustomDrawSubItem run for each row (and cell) as it is painted, with Canvas on the
// painting device context; setting DefaultDraw to false leaves the row (or cell) to the
// handler. Rows are painted only when they are in view. OnSelectItem and OnChange tell of
// state changes, OnColumnClick of a click on the header, OnClick and OnDblClick of clicks
// on the rows. The header is a window of its own (LVM_GETHEADER); its columns are sized by
// dragging a divider and, with LVS_EX_HEADERDRAGDROP, moved by dragging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/CustomDraw.h"
#include "forms/TCanvas.h"
#include "forms/TEdit.h"
#include "forms/TPanel.h"
#include "forms/TStringList.h"
#include "forms/TWinControl.h"
#include "platform/ListControls.h"

class TCustomListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TItemChange { ctText, ctImage, ctState };

// A custom-drawn row's state is the control's CDIS_ state, bit for bit.
static_assert(cdsSelected == CDIS_SELECTED && cdsGrayed == CDIS_GRAYED && cdsDisabled == CDIS_DISABLED &&
              cdsChecked == CDIS_CHECKED && cdsFocused == CDIS_FOCUS && cdsDefault == CDIS_DEFAULT &&
              cdsHot == CDIS_HOT);

using TItemStates = uint32_t;
enum TItemStateFlag : uint32_t { isNone = 0, isFocused = LVIS_FOCUSED, isSelected = LVIS_SELECTED };

class TListColumn : public TPersistent {
 public:
  TListColumn(TCustomListView *view, int index) : view_(view), index_(index) {}

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &caption);
  // The width shown now (a column the user sized reads its new width).
  int Width() const;
  void SetWidth(int width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  int Index() const { return index_; }

 private:
  friend class TListColumns;
  friend class TCustomListView;
  void Send() const;

  TCustomListView *view_;
  int index_;
  std::string caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns {
 public:
  explicit TListColumns(TCustomListView *view) : view_(view) {}
  ~TListColumns();

  TListColumn *Add();
  int Count() const { return static_cast<int>(columns_.size()); }
  TListColumn *Items(int index) const;
  TListColumn *operator[](int index) const { return Items(index); }
  void Delete(int index);
  void Clear();

 private:
  friend class TCustomListView;
  TCustomListView *view_;
  std::vector<TListColumn *> columns_;
};

class TListItem : public TPersistent {
 public:
  explicit TListItem(TListItems *owner);
  ~TListItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &caption);
  TStrings *SubItems() { return subItems_; }
  void *Data() const { return data_; }
  void SetData(void *data) { data_ = data; }
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const;
  void SetFocused(bool value);
  // The place in the list (-1 once deleted).
  int Index() const;
  TListItems *Owner() const { return owner_; }
  TCustomListView *ListView() const;
  void Delete();
  void MakeVisible(bool partialOK);
  RECT DisplayRect(TDisplayCode code) const;

 private:
  friend class TListItems;
  friend class TCustomListView;
  friend class TSubItemStrings;
  void SetState(UINT state, UINT mask);

  TListItems *owner_;
  std::string caption_;
  TStrings *subItems_;
  void *data_ = nullptr;
  UINT state_ = 0;  // while there is no window
};

class TListItems {
 public:
  explicit TListItems(TCustomListView *view) : view_(view) {}
  ~TListItems();

  TListItem *Add();
  TListItem *Insert(int index);
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TListItem *Item(int index) const;
  TListItem *operator[](int index) const { return Item(index); }
  int IndexOf(const TListItem *item) const;
  // Painting waits until the outer EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  TCustomListView *Owner() const { return view_; }

 private:
  friend class TCustomListView;
  TCustomListView *view_;
  std::vector<TListItem *> items_;
  int updating_ = 0;
};

using TLVCustomDrawItemEvent =
    std::function<void(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw)>;
using TLVCustomDrawSubItemEvent = std::function<void(TCustomListView *Sender, TListItem *Item, int SubItem,
                                                     TCustomDrawState State, bool &DefaultDraw)>;
using TLVSelectItemEvent = std::function<void(TObject *Sender, TListItem *Item, bool Selected)>;
using TLVChangeEvent = std::function<void(TObject *Sender, TListItem *Item, TItemChange Change)>;
using TLVColumnClickEvent = std::function<void(TObject *Sender, TListColumn *Column)>;

class TCustomListView : public TWinControl {
 public:
  explicit TCustomListView(TComponent *AOwner);
  ~TCustomListView() override;

  TListColumns *Columns() { return &columns_; }
  TListItems *Items() { return &items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  // The whole row selects and shows selected (LVS_EX_FULLROWSELECT).
  bool RowSelect() { return (ExtendedStyle() & LVS_EX_FULLROWSELECT) != 0; }
  void SetRowSelect(bool value) { SetExtendedStyle(LVS_EX_FULLROWSELECT, value); }
  bool GridLines() { return (ExtendedStyle() & LVS_EX_GRIDLINES) != 0; }
  void SetGridLines(bool value) { SetExtendedStyle(LVS_EX_GRIDLINES, value); }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool value);
  TEditBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TEditBorderStyle value);
  // LVS_EX_ bits, kept over a remade window.
  DWORD ExtendedStyle();
  void SetExtendedStyle(DWORD bits, bool on);

  // The first selected item, or null.
  TListItem *Selected();
  void SetSelected(TListItem *item);
  TListItem *ItemFocused();
  void SetItemFocused(TListItem *item);
  int SelCount();
  void ClearSelection();
  // The next item after start (null: from the first) in a direction with all the states.
  TListItem *GetNextItem(TListItem *start, TSearchDirection direction, TItemStates states);
  TListItem *TopItem();
  TListItem *GetItemAt(int x, int y);
  int VisibleRowCount();
  void Scroll(int dx, int dy);
  HWND HeaderHandle();
  TCanvas *Canvas() { return &canvas_; }

  void Dispatch(TMessage &message) override;

  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
  TLVSelectItemEvent OnSelectItem;
  TLVChangeEvent OnChange;
  TLVColumnClickEvent OnColumnClick;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  virtual bool CustomDrawItem(TListItem *item, TCustomDrawState state);
  virtual bool CustomDrawSubItem(TListItem *item, int subItem, TCustomDrawState state);

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  friend class TSubItemStrings;
  HWND Window() const;
  void InsertRow(int index, TListItem *item);
  void SendItemText(int index, int subItem, const std::string &text);
  LRESULT CustomDraw(NMLVCUSTOMDRAW *cd);
  void ItemChanged(const NMLISTVIEW *nm);

  TListColumns columns_;
  TListItems items_;
  TCanvas canvas_;
  TViewStyle viewStyle_ = vsReport;
  bool multiSelect_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
  TEditBorderStyle borderStyle_ = ebsSingle;
  DWORD exStyle_ = 0;
  int topIndex_ = 0;
  bool filling_ = false;  // pushing the items into a new window: no events
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent *AOwner) : TCustomListView(AOwner) {}
};
