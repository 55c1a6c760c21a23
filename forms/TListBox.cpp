// TCustomListBox, TListBox, TCheckListBox.
#include "forms/TListBox.h"

#include <algorithm>

#include "forms/StdWindows.h"

namespace {

constexpr int kCheckWidth = 17;  // the check box column of a check list box

// The initialiser goes by position, so the messages must stay in the order of the fields of
// Messages.
const TListControlStrings::Messages kListBoxMessages{LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                                     LB_SETITEMDATA,  LB_GETCURSEL,    LB_SETCURSEL};

}  // namespace

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent *AOwner)
    : TWinControl(AOwner), items_(new TListControlStrings(this, kListBoxMessages)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  SetControlStyle(csSetCaption | csOpaque);
  // Reports each change of the strings, so that the selection kept in fields can follow while
  // there is no window.
  items_->OnItemsChanged = [this](int index, int delta) { ItemsChanged(index, delta); };
}

TCustomListBox::~TCustomListBox() {
  BeginDestroy();
  delete items_;
}

void TCustomListBox::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_LISTBOX);
  p.Style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
  // A list in columns scrolls sideways only.
  p.Style |= columns_ > 0 ? LBS_MULTICOLUMN : WS_VSCROLL;
  // extendedSelect_ only picks the kind of multiple selection; without multiSelect_ it has no
  // effect.
  if (multiSelect_) p.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (OwnerDrawn()) p.Style |= style_ == lbOwnerDrawVariable ? LBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWFIXED;
  if (borderStyle_ == ebsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Brings a new window to the state kept in the fields, the counterpart of DestroyWnd. The strings
// must be sent before the selection, because an item has to exist before it can be selected.
void TCustomListBox::CreateWindowDone() {
  HWND h = Handle();
  if (OwnerDrawn()) SendMessage(h, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight_, 0));
  SetColumnWidth();
  items_->SendAll(h);
  if (multiSelect_) {
    for (size_t i = 0; i < selected_.size(); ++i)
      if (selected_[i]) SendMessage(h, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    // In a multiple selection itemIndex_ is the caret item, restored apart from the selected
    // items.
    if (itemIndex_ >= 0) SendMessage(h, LB_SETCARETINDEX, static_cast<WPARAM>(itemIndex_), 0);
  } else if (itemIndex_ >= 0) {
    SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  }
  // Comes last because selecting an item can scroll the list.
  SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex_), 0);
}

void TCustomListBox::DestroyWnd() {
  // While the window exists it holds the real selection and scroll position, so they are copied
  // out before the base class destroys it. ItemIndex, TopIndex and Selected still ask the window
  // at this point.
  if (HandleAllocated()) {
    itemIndex_ = ItemIndex();
    topIndex_ = TopIndex();
    selected_.assign(static_cast<size_t>(Count()), false);
    for (int i = 0; i < Count(); ++i) selected_[static_cast<size_t>(i)] = Selected(i);
  }
  TWinControl::DestroyWnd();
}

// Moves the stored selection along with the strings: delta 0 means the list was reset, a positive
// delta an insertion at index and a negative one a deletion. With a window this is skipped, as the
// list box keeps its own state and DestroyWnd reads it back.
void TCustomListBox::ItemsChanged(int index, int delta) {
  if (HandleAllocated()) return;
  if (delta == 0) {
    itemIndex_ = -1;
    selected_.clear();
    topIndex_ = 0;
    return;
  }
  if (delta > 0) {
    // selected_ may be shorter than the list, and missing entries count as not selected, so a
    // change beyond its end needs no update.
    if (static_cast<size_t>(index) <= selected_.size()) selected_.insert(selected_.begin() + index, false);
    // The index stays with its item: 3 becomes 4 after an insertion at 1, and goes back to 3 when
    // that row is deleted. Deleting the chosen item itself leaves -1.
    if (itemIndex_ >= index) ++itemIndex_;
  } else {
    if (static_cast<size_t>(index) < selected_.size()) selected_.erase(selected_.begin() + index);
    if (itemIndex_ == index)
      itemIndex_ = -1;
    else if (itemIndex_ > index)
      --itemIndex_;
  }
}

int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return itemIndex_;
  // With multiple selection this is the item with the caret, which need not be selected.
  return static_cast<int>(SendMessage(Handle(), multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int index) {
  // An index out of range becomes -1, which stands for no item.
  if (index < -1 || index >= Count()) index = -1;
  itemIndex_ = index;
  if (!HandleAllocated()) return;
  if (multiSelect_)
    SendMessage(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
  else
    SendMessage(Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool TCustomListBox::Selected(int index) {
  if (index < 0 || index >= Count()) return false;
  // LB_GETSEL is positive for a selected item and negative on an error, so the comparison treats
  // an error as not selected.
  if (HandleAllocated()) return SendMessage(Handle(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  if (!multiSelect_) return index == itemIndex_;
  return static_cast<size_t>(index) < selected_.size() && selected_[static_cast<size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value) {
  if (index < 0 || index >= Count()) return;
  // In a single selection, deselecting matters only for the current item; for another item it
  // changes nothing.
  if (!multiSelect_) {
    if (value)
      SetItemIndex(index);
    else if (ItemIndex() == index)
      SetItemIndex(-1);
    return;
  }
  if (HandleAllocated()) {
    // LB_SETSEL takes the flag first and the index second, unlike the other selection messages
    // here.
    SendMessage(Handle(), LB_SETSEL, value ? TRUE : FALSE, index);
    return;
  }
  // Without a window the flags are grown on demand to one per item before the index is used.
  if (selected_.size() < static_cast<size_t>(Count())) selected_.resize(static_cast<size_t>(Count()), false);
  selected_[static_cast<size_t>(index)] = value;
}

int TCustomListBox::SelCount() {
  if (!multiSelect_) return ItemIndex() >= 0 ? 1 : 0;
  int n = 0;
  // Asks Selected for each item, so the count works with or without a window.
  for (int i = 0; i < Count(); ++i) n += Selected(i) ? 1 : 0;
  return n;
}

void TCustomListBox::ClearSelection() {
  if (!multiSelect_) {
    SetItemIndex(-1);
    return;
  }
  for (int i = 0; i < Count(); ++i) SetSelected(i, false);
}

void TCustomListBox::SelectAll() {
  if (!multiSelect_) return;
  for (int i = 0; i < Count(); ++i) SetSelected(i, true);
}

int TCustomListBox::TopIndex() {
  return HandleAllocated() ? static_cast<int>(SendMessage(Handle(), LB_GETTOPINDEX, 0, 0)) : topIndex_;
}

void TCustomListBox::SetTopIndex(int index) {
  // Kept in the field as well, so a position set before the window exists is applied by
  // CreateWindowDone.
  topIndex_ = std::max(0, index);
  if (HandleAllocated()) SendMessage(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(topIndex_), 0);
}

// CreateParams turns these fields into window styles, so a plain assignment would not reach a
// window that already exists; the helper gets both the field and its new value.
void TCustomListBox::SetMultiSelect(bool value) { forms::SetWindowStyleField(this, multiSelect_, value); }
void TCustomListBox::SetExtendedSelect(bool value) { forms::SetWindowStyleField(this, extendedSelect_, value); }
void TCustomListBox::SetStyle(TListBoxStyle value) { forms::SetWindowStyleField(this, style_, value); }
void TCustomListBox::SetBorderStyle(TEditBorderStyle value) { forms::SetWindowStyleField(this, borderStyle_, value); }

void TCustomListBox::SetColumns(int value) { forms::SetWindowStyleField(this, columns_, std::max(0, value)); }

void TCustomListBox::SetColumnWidth() {
  if (!HandleAllocated() || columns_ <= 0) return;
  RECT c{};
  GetClientRect(Handle(), &c);
  // Shares the client width among the columns: 300 pixels and 3 columns give 100 each. The lower
  // bound of 1 covers a client area narrower than the number of columns.
  const int width = std::max(1, static_cast<int>(c.right - c.left) / columns_);
  SendMessage(Handle(), LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width), 0);
}

void TCustomListBox::SetItemHeight(int value) {
  // A list box takes item heights up to 255; a value outside 1 to 255 leaves the old height in
  // force.
  if (value <= 0 || value > 255 || value == itemHeight_) return;
  itemHeight_ = value;
  // Otherwise the height is only stored, and CreateWindowDone sends it once an owner-drawn window
  // is made.
  if (HandleAllocated() && OwnerDrawn()) {
    SendMessage(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(value, 0));
    Invalidate();
  }
}

int TCustomListBox::ItemAtPos(POINT p, bool existing) {
  if (!HandleAllocated()) return -1;
  const LRESULT r = SendMessage(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
  const int index = LOWORD(r);
  // The low word names the nearest item even for a miss, and the high word is non-zero when the
  // point is outside. The check against Count() covers an empty list.
  if (HIWORD(r) == 0 && index < Count()) return index;
  // With existing false, a place after the last item counts as the position to append at: in a
  // list of 5 items the answer is 5.
  if (!existing && p.y >= 0 && Count() > 0) {
    const RECT last = ItemRect(Count() - 1);
    // In columns the place after the last item is below it or right of its column.
    if (columns_ > 0 ? (p.x >= last.right || (p.x >= last.left && p.y >= last.bottom)) : p.y >= last.bottom)
      return Count();
  }
  return -1;
}

RECT TCustomListBox::ItemRect(int index) {
  RECT r{0, 0, 0, 0};
  if (HandleAllocated()) SendMessage(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomListBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  // A handler replaces the default drawing completely, background included.
  if (OnDrawItem) {
    Fire(OnDrawItem, this, index, rect, state);
    return;
  }
  canvas_.FillRect(rect);
  RECT text{rect.left + 2, rect.top, rect.right, rect.bottom};
  const std::string s = items_->Get(index);
  // The row is already filled, so the text is drawn without a background. The brush goes back to
  // solid because canvas_ is used again for later rows.
  canvas_.Brush()->SetStyle(bsClear);
  canvas_.DrawText(s, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  canvas_.Brush()->SetStyle(bsSolid);
}

void TCustomListBox::Dispatch(TMessage &m) {
  // Owner-draw messages are tried first, with DrawItem as the callback; those the helper handles
  // do not reach the switch.
  if (forms::OwnerDrawNotice(this, &canvas_, m, ODT_LISTBOX, OwnerDrawn(), itemHeight_,
                             [this](int i, RECT r, TOwnerDrawState st) { DrawItem(i, r, st); }))
    return;
  switch (m.Msg) {
    case WM_SIZE: {
      // Handling the new size can run code that destroys this list, so the guard is asked before
      // the column width is touched.
      TAliveGuard alive(this);
      TWinControl::Dispatch(m);
      if (alive.Alive()) SetColumnWidth();
      return;
    }
    case CN_COMMAND:
      if (HIWORD(m.WParam) == LBN_SELCHANGE) Click();
      if (HIWORD(m.WParam) == LBN_DBLCLK) DblClick();
      return;
    default:
      TWinControl::Dispatch(m);
      return;
  }
}

// ---- TCheckListBox ----

bool TCheckListBox::Checked(int index) const {
  // checked_ can be shorter than the list; an item without an entry is unchecked.
  return index >= 0 && static_cast<size_t>(index) < checked_.size() && checked_[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value) {
  if (index < 0 || index >= Count()) return;
  if (checked_.size() < static_cast<size_t>(Count())) checked_.resize(static_cast<size_t>(Count()), false);
  // Leaves before the repaint when nothing changes; otherwise just the item's own row is redrawn.
  if (checked_[static_cast<size_t>(index)] == value) return;
  checked_[static_cast<size_t>(index)] = value;
  if (HandleAllocated()) {
    const RECT r = ItemRect(index);
    InvalidateRect(Handle(), &r, FALSE);
  }
}

// The path for user input: it ignores a disabled list and an index of -1, and fires OnClickCheck
// after the change, so the handler sees the new state. SetChecked does not fire the event.
void TCheckListBox::ToggleChecked(int index) {
  if (index < 0 || index >= Count() || !Enabled()) return;
  SetChecked(index, !Checked(index));
  Fire(OnClickCheck, this);
}

void TCheckListBox::ItemsChanged(int index, int delta) {
  TCustomListBox::ItemsChanged(index, delta);
  // The window knows nothing of the check marks, so they are shifted here whether it exists or
  // not. With marks {true, false}, an insertion at 0 gives {false, true, false}; a reset leaves
  // them all unchecked.
  if (delta > 0 && static_cast<size_t>(index) <= checked_.size())
    checked_.insert(checked_.begin() + index, false);
  else if (delta < 0 && static_cast<size_t>(index) < checked_.size())
    checked_.erase(checked_.begin() + index);
  else if (delta == 0)
    checked_.assign(static_cast<size_t>(Count()), false);
}

void TCheckListBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  TCanvas *c = Canvas();
  // The check box stands on the list's own colour, left of the item.
  const TColor itemBrush = c->Brush()->Color();
  c->Brush()->SetColor(Color());
  const RECT column{rect.left, rect.top, rect.left + kCheckWidth, rect.bottom};
  c->FillRect(column);
  // Puts the item's brush colour back, since the inherited drawing fills the rest of the row with
  // it.
  c->Brush()->SetColor(itemBrush);
  HDC dc = c->Handle();
  // Centres a box of 13 pixels in the row: a row 17 high leaves 2 above and 2 below. Across, 2 +
  // 13 + 2 fills kCheckWidth.
  RECT box{rect.left + 2, rect.top + (rect.bottom - rect.top - 13) / 2, 0, 0};
  box.right = box.left + 13;
  box.bottom = box.top + 13;
  FillRect(dc, &box, GetSysColorBrush((state & odDisabled) ? COLOR_BTNFACE : COLOR_WINDOW));
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
  if (Checked(index)) {
    // A tick of seven short columns.
    HBRUSH ink = GetSysColorBrush((state & odDisabled) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    static const int kDrop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int k = 0; k < 7; ++k) {
      // Each column is 1 wide and 3 high. The first covers rows 6 to 8 of the box, the third is
      // lowest at 8 to 10, and the last ends at 4 to 6, all inside the sunken edge.
      RECT v{box.left + 3 + k, box.top + 4 + kDrop[k], box.left + 4 + k, box.top + 7 + kDrop[k]};
      FillRect(dc, &v, ink);
    }
  }
  // The rectangle passed on starts right of the check column, so an OnDrawItem handler gets only
  // the remaining part.
  TCustomListBox::DrawItem(index, RECT{rect.left + kCheckWidth, rect.top, rect.right, rect.bottom}, state);
}

void TCheckListBox::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{m.X(), m.Y()};
      // The item is looked up before the inherited handling, which may scroll the list, and
      // toggled after it, if the list still exists. Double clicks are included so that the second
      // of two quick clicks toggles too.
      const int index = p.x < kCheckWidth ? ItemAtPos(p, true) : -1;
      TAliveGuard alive(this);
      TCustomListBox::Dispatch(m);
      if (alive.Alive() && index >= 0) ToggleChecked(index);
      return;
    }
    case WM_CHAR:
      // The space bar toggles the current item and is not passed on to the list box; with no
      // current item nothing changes.
      if (m.WParam == ' ') {
        ToggleChecked(ItemIndex());
        return;
      }
      break;
    default:
      break;
  }
  TCustomListBox::Dispatch(m);
}
