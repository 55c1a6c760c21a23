// TListColumn(s), TListItem(s), TCustomListView.
#include "forms/TListView.h"

#include <algorithm>

#include "forms/ListControlSupport.h"

// ---- Sub-items ----

// The texts of a row's columns after the first: kept with the item and sent to the window
// as they change (sub-item k is string k - 1).
class TSubItemStrings : public TStrings {
 public:
  // The item is kept as a plain back pointer, through which Send finds the view and the row. The
  // item deletes this object in its destructor, so the pointer does not outlive it.
  explicit TSubItemStrings(TListItem *item) : item_(item) {}

  int Count() const override { return static_cast<int>(texts_.size()); }
  std::string Get(int index) const override {
    return index >= 0 && index < Count() ? texts_[static_cast<size_t>(index)] : std::string();
  }
  TObject *GetObject(int index) const override {
    return index >= 0 && index < Count() ? objects_[static_cast<size_t>(index)] : nullptr;
  }
  // Objects stay on this side and are not sent to the window. texts_ and objects_ must keep the
  // same length, because Count looks at texts_ alone.
  void PutObject(int index, TObject *object) override {
    if (index >= 0 && index < Count()) objects_[static_cast<size_t>(index)] = object;
  }
  void Put(int index, const std::string &text) override {
    if (index < 0 || index >= Count()) return;
    texts_[static_cast<size_t>(index)] = text;
    Send(index, index + 1);
  }
  void Insert(int index, const std::string &text) override {
    if (index < 0 || index > Count()) return;
    texts_.insert(texts_.begin() + index, text);
    objects_.insert(objects_.begin() + index, nullptr);
    // Each string from index on has moved one column to the right, so all of them are sent again.
    // Inserting "n" before "x", "y" sends "n", "x", "y" to sub-items 1, 2 and 3.
    Send(index, Count());
  }
  void Delete(int index) override {
    if (index < 0 || index >= Count()) return;
    texts_.erase(texts_.begin() + index);
    objects_.erase(objects_.begin() + index);
    // Goes one past the new end to blank the column that the last string left. Deleting the first
    // of "x", "y", "z" leaves a Count of 2 and sends "y", "z" and an empty text to sub-items 1, 2
    // and 3.
    Send(index, Count() + 1);
  }
  void Clear() override {
    // The old count is taken before the clear, so that Send(0, n) blanks every column that had a
    // text.
    const int n = Count();
    texts_.clear();
    objects_.clear();
    Send(0, n);
  }
  // Sends the texts of strings [from, to) (past the end: empty).
  void Send(int from, int to) {
    TCustomListView *view = item_->ListView();
    if (!view || !view->HandleAllocated()) return;
    // The row is looked up on each call, since inserting or deleting other items moves it. An item
    // without an owner has no view, and one not in the list gives -1; either way nothing is sent.
    const int row = item_->Index();
    if (row < 0) return;
    for (int k = from; k < to; ++k) view->SendItemText(row, k + 1, Get(k));
  }

 private:
  TListItem *item_;
  std::vector<std::string> texts_;
  std::vector<TObject *> objects_;
};

// ---- TListColumn ----

void TListColumn::Send() const {
  HWND h = view_->Window();
  if (!h) return;
  LVCOLUMN col{};
  // The mask includes the width, so every call also sets the column to width_. Callers that change
  // something else must refresh width_ from the window first.
  col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
  col.fmt = alignment_ == taRightJustify ? LVCFMT_RIGHT : alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
  col.cx = width_;
  col.pszText = const_cast<char *>(caption_.c_str());
  SendMessage(h, LVM_SETCOLUMN, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&col));
}

void TListColumn::SetCaption(const std::string &caption) {
  caption_ = caption;
  // The user may have dragged the column to another width. Reading it back first keeps Send from
  // returning the column to the old one.
  width_ = Width();
  Send();
}

// While the window exists its own width counts, as the user can change it there; width_ serves for
// the time without a window.
int TListColumn::Width() const {
  HWND h = view_->Window();
  return h ? static_cast<int>(SendMessage(h, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index_), 0)) : width_;
}

void TListColumn::SetWidth(int width) {
  // Negative widths become 0, so the list view's special negative values for automatic sizing do
  // not get through.
  width_ = std::max(0, width);
  if (HWND h = view_->Window())
    SendMessage(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index_), MAKELPARAM(static_cast<WORD>(width_), 0));
}

void TListColumn::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  width_ = Width();
  Send();
}

// ---- TListColumns ----

TListColumns::~TListColumns() {
  for (TListColumn *c : columns_) delete c;
}

TListColumn *TListColumns::Add() {
  // Count() is read before the push_back, so it is the index of the new column.
  auto *c = new TListColumn(view_, Count());
  columns_.push_back(c);
  if (HWND h = view_->Window()) {
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.cx = c->width_;
    col.pszText = const_cast<char *>("");
    col.iSubItem = c->index_;
    SendMessage(h, LVM_INSERTCOLUMN, static_cast<WPARAM>(c->index_), reinterpret_cast<LPARAM>(&col));
  }
  return c;
}

TListColumn *TListColumns::Items(int index) const {
  return index >= 0 && index < Count() ? columns_[static_cast<size_t>(index)] : nullptr;
}

void TListColumns::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  delete columns_[static_cast<size_t>(index)];
  columns_.erase(columns_.begin() + index);
  // The later columns move down by one, and index_ has to follow because each column uses it to
  // address the window. After deleting 1 of 0, 1, 2, the old column 2 has index_ 1.
  for (int k = index; k < Count(); ++k) columns_[static_cast<size_t>(k)]->index_ = k;
  if (HWND h = view_->Window()) SendMessage(h, LVM_DELETECOLUMN, static_cast<WPARAM>(index), 0);
}

// Deletes from the end, so Delete never has later columns to renumber.
void TListColumns::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// ---- TListItem ----

TListItem::TListItem(TListItems *owner) : owner_(owner), subItems_(new TSubItemStrings(this)) {}

TListItem::~TListItem() { delete subItems_; }

TCustomListView *TListItem::ListView() const { return owner_ ? owner_->Owner() : nullptr; }

// Found by a linear search through the owner's items, so it is right after any insert or delete
// but costs time in long lists. It is -1 without an owner.
int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

void TListItem::SetCaption(const std::string &caption) {
  caption_ = caption;
  if (TCustomListView *v = ListView(); v && v->HandleAllocated()) v->SendItemText(Index(), 0, caption);
}

// The window is asked when it exists; state_ answers otherwise, holding what was set before the
// window was made or saved by DestroyWnd.
bool TListItem::Selected() const {
  TCustomListView *v = ListView();
  if (v && v->HandleAllocated())
    return SendMessage(v->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_SELECTED) != 0;
  return (state_ & LVIS_SELECTED) != 0;
}

bool TListItem::Focused() const {
  TCustomListView *v = ListView();
  if (v && v->HandleAllocated())
    return SendMessage(v->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_FOCUSED) != 0;
  return (state_ & LVIS_FOCUSED) != 0;
}

void TListItem::SetState(UINT state, UINT mask) {
  // Only the bits in mask change. With selected (2) and focused (1) both set, state_ is 3; a state
  // of 0 with mask 2 leaves 1, so the focus stays.
  state_ = (state_ & ~mask) | (state & mask);
  TCustomListView *v = ListView();
  if (!v || !v->HandleAllocated()) return;
  LVITEM lv{};
  lv.state = state;
  lv.stateMask = mask;
  // The window reports a change with LVN_ITEMCHANGED before SendMessage returns, so handlers can
  // run inside this call, also for a change made by code.
  SendMessage(v->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&lv));
}

void TListItem::SetSelected(bool value) { SetState(value ? LVIS_SELECTED : 0, LVIS_SELECTED); }
void TListItem::SetFocused(bool value) { SetState(value ? LVIS_FOCUSED : 0, LVIS_FOCUSED); }

void TListItem::Delete() {
  // The owner deletes this object, so neither this method nor its caller may use the item
  // afterwards.
  if (owner_) owner_->Delete(Index());
}

void TListItem::MakeVisible(bool partialOK) {
  TCustomListView *v = ListView();
  if (v) SendMessage(v->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), partialOK ? TRUE : FALSE);
}

RECT TListItem::DisplayRect(TDisplayCode code) const {
  RECT r{0, 0, 0, 0};
  TCustomListView *v = ListView();
  if (!v || !v->HandleAllocated()) return r;
  // LVM_GETITEMRECT reads the wanted part of the item from r.left and then overwrites the whole
  // rectangle. If it fails, r is set back to zeros so that the code in left is not returned as a
  // coordinate.
  r.left = code == drIcon ? LVIR_ICON : code == drLabel ? LVIR_LABEL : code == drSelectBounds ? LVIR_SELECTBOUNDS : LVIR_BOUNDS;
  if (!SendMessage(v->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&r)))
    r = RECT{0, 0, 0, 0};
  return r;
}

// ---- TListItems ----

TListItems::~TListItems() {
  for (TListItem *it : items_) delete it;
}

TListItem *TListItems::Insert(int index) {
  // An index out of range is moved to the nearest end instead of being refused as in Delete: with
  // 3 items, -5 becomes 0 and 99 becomes 3.
  index = std::clamp(index, 0, Count());
  auto *item = new TListItem(this);
  // The item goes into items_ before the window gets its row, since notifications are matched to
  // items by row index.
  items_.insert(items_.begin() + index, item);
  if (view_->HandleAllocated()) view_->InsertRow(index, item);
  return item;
}

TListItem *TListItems::Add() { return Insert(Count()); }

void TListItems::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TListItem *item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  if (view_->HandleAllocated()) SendMessage(view_->Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  // Without an owner the item has no view and no index, so nothing done during its destruction can
  // reach the window.
  item->owner_ = nullptr;
  delete item;
}

void TListItems::Clear() {
  std::vector<TListItem *> gone;
  // items_ is emptied before the window is, so a notification sent while the rows go finds no item
  // and is ignored. The items are deleted last, when the window has no rows left.
  gone.swap(items_);
  if (view_->HandleAllocated()) SendMessage(view_->Handle(), LVM_DELETEALLITEMS, 0, 0);
  for (TListItem *it : gone) {
    it->owner_ = nullptr;
    delete it;
  }
}

TListItem *TListItems::Item(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
}

int TListItems::IndexOf(const TListItem *item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TListItems::BeginUpdate() { forms::BeginRedrawLock(view_, updating_); }
void TListItems::EndUpdate() { forms::EndRedrawLock(view_, updating_); }

// ---- TCustomListView ----

TCustomListView::TCustomListView(TComponent *AOwner) : TWinControl(AOwner), columns_(this), items_(this) {
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetColor(clWindow);
  SetControlStyle(csSetCaption | csOpaque | csCaptureMouse);
}

// The window goes here in the body, while columns_ and items_ still exist; as members they are
// destroyed only after it.
TCustomListView::~TCustomListView() {
  BeginDestroy();
  if (HandleAllocated()) DestroyHandle();
}

// Gives null when there is no window, so callers can test and use it in one step. The cast is
// there because Handle() is called on a const object.
HWND TCustomListView::Window() const {
  return HandleAllocated() ? const_cast<TCustomListView *>(this)->Handle() : nullptr;
}

// The base fills in the parameters first, and the list's own bits are then added to them. Any view
// style other than list, icon or small icon becomes a report.
void TCustomListView::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_LISTVIEW);
  p.Style |= viewStyle_ == vsList ? LVS_LIST : viewStyle_ == vsIcon ? LVS_ICON : viewStyle_ == vsSmallIcon ? LVS_SMALLICON : LVS_REPORT;
  if (!multiSelect_) p.Style |= LVS_SINGLESEL;
  if (!hideSelection_) p.Style |= LVS_SHOWSELALWAYS;
  if (!showColumnHeaders_) p.Style |= LVS_NOCOLUMNHEADER;
  if (borderStyle_ == ebsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// The item must already stand at index in items_. Its saved selection and focus go in with the
// row, but LVM_INSERTITEM takes only the caption, so the sub-item texts follow one by one.
void TCustomListView::InsertRow(int index, TListItem *item) {
  LVITEM lv{};
  lv.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  lv.iItem = index;
  lv.pszText = const_cast<char *>(item->caption_.c_str());
  lv.lParam = reinterpret_cast<LPARAM>(item);
  lv.state = item->state_;
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  HWND h = Handle();
  SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lv));
  for (int k = 0; k < item->subItems_->Count(); ++k) SendItemText(index, k + 1, item->subItems_->Get(k));
}

// Sub-item 0 is the caption and sub-item k is string k - 1 of SubItems. A row of -1, from an item
// not in the list, is dropped here, which lets SetCaption pass Index() unchecked.
void TCustomListView::SendItemText(int index, int subItem, const std::string &text) {
  if (index < 0) return;
  LVITEM lv{};
  lv.iSubItem = subItem;
  lv.pszText = const_cast<char *>(text.c_str());
  SendMessage(Handle(), LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
}

void TCustomListView::CreateWindowDone() {
  HWND h = Handle();
  // Inserting rows with a saved selection can make the window report state changes. ItemChanged
  // ignores them while this is set, so rebuilding the window does not look like a new selection to
  // the handlers.
  filling_ = true;
  // A mask of 0 replaces all extended styles at once, unlike SetExtendedStyle, which passes the
  // bits it wants to change.
  SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle_));
  SendMessage(h, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  SendMessage(h, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
  for (TListColumn *c : columns_.columns_) {
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = c->alignment_ == taRightJustify ? LVCFMT_RIGHT : c->alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
    col.cx = c->width_;
    col.pszText = const_cast<char *>(c->caption_.c_str());
    col.iSubItem = c->index_;
    SendMessage(h, LVM_INSERTCOLUMN, static_cast<WPARAM>(c->index_), reinterpret_cast<LPARAM>(&col));
  }
  for (int i = 0; i < items_.Count(); ++i) InsertRow(i, items_.items_[static_cast<size_t>(i)]);
  // LVM_SCROLL takes a distance and not a row, so the saved top index is multiplied by the height
  // of row 0: index 10 with rows 17 pixels high scrolls by 170. An empty list has no row to
  // measure and is skipped.
  if (topIndex_ > 0 && items_.Count() > 0) {
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(h, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(h, LVM_SCROLL, 0, static_cast<LPARAM>(topIndex_ * (r.bottom - r.top)));
  }
  filling_ = false;
}

// Saves what the user may have changed in the window, and must do so before the base call destroys
// it. CreateWindowDone puts the same values into the next window.
void TCustomListView::DestroyWnd() {
  if (HandleAllocated()) {
    HWND h = Handle();
    exStyle_ = static_cast<DWORD>(SendMessage(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    topIndex_ = static_cast<int>(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
    for (TListColumn *c : columns_.columns_) c->width_ = c->Width();
    for (int i = 0; i < items_.Count(); ++i)
      items_.items_[static_cast<size_t>(i)]->state_ =
          static_cast<UINT>(SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED));
  }
  TWinControl::DestroyWnd();
}

// The five setters here change fields that CreateParams turns into style bits, so they all go
// through SetWindowStyleField.
void TCustomListView::SetViewStyle(TViewStyle value) { forms::SetWindowStyleField(this, viewStyle_, value); }
void TCustomListView::SetMultiSelect(bool value) { forms::SetWindowStyleField(this, multiSelect_, value); }
void TCustomListView::SetHideSelection(bool value) { forms::SetWindowStyleField(this, hideSelection_, value); }
void TCustomListView::SetShowColumnHeaders(bool value) { forms::SetWindowStyleField(this, showColumnHeaders_, value); }
void TCustomListView::SetBorderStyle(TEditBorderStyle value) { forms::SetWindowStyleField(this, borderStyle_, value); }

// Refreshes exStyle_ from the window when there is one, so the saved copy catches up with changes
// made there directly.
DWORD TCustomListView::ExtendedStyle() {
  if (HandleAllocated()) exStyle_ = static_cast<DWORD>(SendMessage(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  return exStyle_;
}

void TCustomListView::SetExtendedStyle(DWORD bits, bool on) {
  exStyle_ = on ? (ExtendedStyle() | bits) : (ExtendedStyle() & ~bits);
  // The first argument names the bits to touch and the second their new values, so the other
  // styles stay. Switching off 0x20 sends 0x20 and 0; with 0x21 set, 0x01 remains.
  if (HandleAllocated()) SendMessage(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, bits, on ? static_cast<LPARAM>(bits) : 0);
}

// The search starts next to start and does not include it; a null start gives -1, which means from
// the beginning. The window's -1 for no match becomes null in Item.
TListItem *TCustomListView::GetNextItem(TListItem *start, TSearchDirection direction, TItemStates states) {
  const int from = start ? start->Index() : -1;
  if (HandleAllocated()) {
    // The same bits are used as LVNI flags here and against the LVIS bits in state_ below, which
    // works because selected is 2 and focused is 1 in both sets.
    UINT flags = states & (LVNI_SELECTED | LVNI_FOCUSED);
    if (direction == sdAbove) flags |= LVNI_ABOVE;
    if (direction == sdBelow) flags |= LVNI_BELOW;
    return items_.Item(static_cast<int>(SendMessage(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(from), flags)));
  }
  // Without a window the items are walked by index: from item 3, sdAbove tries 2, 1, 0, and any
  // other direction goes forward.
  const int step = direction == sdAbove ? -1 : 1;
  if (direction == sdAbove && from < 0) return nullptr;
  for (int i = from + step; i >= 0 && i < items_.Count(); i += step) {
    TListItem *it = items_.Item(i);
    // All requested bits must be set, so asking for selected and focused together skips an item
    // that has only one of them.
    if ((it->state_ & states) == states) return it;
  }
  return nullptr;
}

TListItem *TCustomListView::Selected() { return GetNextItem(nullptr, sdAll, isSelected); }

// The old selection is cleared first, so in a multi-select list only this item stays selected.
// With null the selection is cleared and the focus stays where it was.
void TCustomListView::SetSelected(TListItem *item) {
  ClearSelection();
  if (item) {
    item->SetSelected(true);
    item->SetFocused(true);
  }
}

TListItem *TCustomListView::ItemFocused() { return GetNextItem(nullptr, sdAll, isFocused); }

// Null takes the focus away from the item that has it, if there is one.
void TCustomListView::SetItemFocused(TListItem *item) {
  if (item)
    item->SetFocused(true);
  else if (TListItem *f = ItemFocused())
    f->SetFocused(false);
}

int TCustomListView::SelCount() {
  if (HandleAllocated()) return static_cast<int>(SendMessage(Handle(), LVM_GETSELECTEDCOUNT, 0, 0));
  int n = 0;
  for (TListItem *it : items_.items_) n += (it->state_ & LVIS_SELECTED) ? 1 : 0;
  return n;
}

void TCustomListView::ClearSelection() {
  if (HandleAllocated()) {
    LVITEM lv{};
    lv.stateMask = LVIS_SELECTED;
    // A row of -1 means every row. The mask holds only the selected bit, so the focus is kept.
    SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
  }
  // Runs with a window too, so state_ does not depend on a notification arriving for each row.
  for (TListItem *it : items_.items_) it->state_ &= ~LVIS_SELECTED;
}

// Without a window this uses the index saved by DestroyWnd. Items may have been deleted since, and
// Item then gives null for an index past the end.
TListItem *TCustomListView::TopItem() {
  if (!HandleAllocated()) return items_.Item(topIndex_);
  return items_.Item(static_cast<int>(SendMessage(Handle(), LVM_GETTOPINDEX, 0, 0)));
}

TListItem *TCustomListView::GetItemAt(int x, int y) {
  if (!HandleAllocated()) return nullptr;
  LVHITTESTINFO info{};
  info.pt = POINT{x, y};
  return items_.Item(static_cast<int>(SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))));
}

int TCustomListView::VisibleRowCount() {
  return HandleAllocated() ? static_cast<int>(SendMessage(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)) : 0;
}

void TCustomListView::Scroll(int dx, int dy) { SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), dy); }

HWND TCustomListView::HeaderHandle() { return reinterpret_cast<HWND>(SendMessage(Handle(), LVM_GETHEADER, 0, 0)); }

bool TCustomListView::CustomDrawItem(TListItem *item, TCustomDrawState state) {
  bool defaultDraw = true;
  if (OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  return defaultDraw;
}

bool TCustomListView::CustomDrawSubItem(TListItem *item, int subItem, TCustomDrawState state) {
  bool defaultDraw = true;
  if (OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
  return defaultDraw;
}

LRESULT TCustomListView::CustomDraw(NMLVCUSTOMDRAW *cd) {
  const DWORD stage = cd->nmcd.dwDrawStage;
  // The first call is for the whole list. Item calls are requested only if a handler is set, so a
  // list without handlers is drawn entirely by the window.
  if (stage == CDDS_PREPAINT) return (OnCustomDrawItem || OnCustomDrawSubItem) ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  // Lets through the stage before an item or a sub-item is drawn. The stage after an item has the
  // item bit but not the prepaint bit and is left alone.
  if (!(stage & CDDS_ITEM) || !(stage & CDDS_PREPAINT)) return CDRF_DODEFAULT;
  TListItem *item = items_.Item(static_cast<int>(cd->nmcd.dwItemSpec));
  if (!item) return CDRF_DODEFAULT;
  TAliveGuard alive(this);
  canvas_.SetHandle(cd->nmcd.hdc);
  // The canvas starts with the list's own font and colour, so any difference found after the
  // handler must be the handler's choice.
  canvas_.SetFont(Font());
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(Color());
  const bool sub = (stage & CDDS_SUBITEM) != 0;
  const bool defaultDraw =
      sub ? CustomDrawSubItem(item, cd->iSubItem, cd->nmcd.uItemState) : CustomDrawItem(item, cd->nmcd.uItemState);
  // The handler may have destroyed the list, and canvas_ with it, so no member may be touched from
  // here on.
  if (!alive.Alive()) return CDRF_SKIPDEFAULT;
  LRESULT r = CDRF_DODEFAULT;
  if (!defaultDraw) {
    r = CDRF_SKIPDEFAULT;
  } else {
    // Colours the handler chose for the default drawing.
    if (canvas_.Font()->Color() != Font()->Color()) cd->clrText = ColorToRGB(canvas_.Font()->Color());
    if (canvas_.Brush()->Color() != Color()) cd->clrTextBk = ColorToRGB(canvas_.Brush()->Color());
    // Sub-items are requested only from the item stage and only if the item is drawn by default. A
    // handler that draws the whole row itself therefore gets no sub-item calls for it.
    if (!sub && OnCustomDrawSubItem) r = CDRF_NOTIFYSUBITEMDRAW;
  }
  // The device context belongs to the notification, so the canvas must let go of it before
  // returning.
  canvas_.SetHandle(nullptr);
  return r;
}

void TCustomListView::ItemChanged(const NMLISTVIEW *nm) {
  // Changes other than state, such as a new text, are ignored, as is everything during
  // CreateWindowDone.
  if (filling_ || !(nm->uChanged & LVIF_STATE)) return;
  TListItem *item = items_.Item(nm->iItem);
  if (!item) return;
  item->state_ = nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED);
  TAliveGuard alive(this);
  // The exclusive or keeps only bits that changed. A click taking a row from 0 to 3 runs
  // OnSelectItem and then OnChange; a row that only gains the focus, 0 to 1, runs OnChange alone.
  if ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)
    Fire(OnSelectItem, this, item, (nm->uNewState & LVIS_SELECTED) != 0);
  // The OnSelectItem handler may destroy the list, so OnChange runs only if it is still there.
  if (alive.Alive()) Fire(OnChange, this, item, ctState);
}

void TCustomListView::Dispatch(TMessage &m) {
  switch (m.Msg) {
    // Notifications end here and do not go on to the base class. Codes not listed leave Result as
    // it was.
    case CN_NOTIFY: {
      const auto *hdr = reinterpret_cast<const NMHDR *>(m.LParam);
      if (!hdr) return;
      switch (hdr->code) {
        case NM_CUSTOMDRAW:
          m.Result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW *>(m.LParam));
          return;
        case LVN_ITEMCHANGED:
          ItemChanged(reinterpret_cast<const NMLISTVIEW *>(m.LParam));
          return;
        case LVN_DELETEALLITEMS:
          m.Result = TRUE;  // no LVN_DELETEITEM for each row
          return;
        case LVN_COLUMNCLICK:
          // For this notification iSubItem is the index of the clicked column; Items gives null if
          // it is out of range.
          Fire(OnColumnClick, this, columns_.Items(reinterpret_cast<const NMLISTVIEW *>(m.LParam)->iSubItem));
          return;
        case NM_CLICK:
          Click();
          return;
        case NM_DBLCLK:
          DblClick();
          return;
        default:
          return;
      }
    }
    // The window keeps its own background colour, so it has to be told of each change. The base
    // handles the message first, and ColorToRGB turns system colours into the plain values the
    // window takes.
    case CM_COLORCHANGED:
      TWinControl::Dispatch(m);
      if (HandleAllocated()) SendMessage(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
      return;
    // The text colour is part of the font here but a separate setting in the window, so it is sent
    // again after the base has handled the new font.
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      if (HandleAllocated())
        SendMessage(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
      return;
    default:
      TWinControl::Dispatch(m);
      return;
  }
}
