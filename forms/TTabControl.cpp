// TCustomTabControl, TTabControl.
#include "forms/TTabControl.h"

#include <algorithm>

// The tab texts of a tab control: kept in the object and copied into the window as they
// change, so they outlive a remade window.
class TTabStrings : public TStrings {
 public:
  explicit TTabStrings(TCustomTabControl *control) : control_(control) {}

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override { return Valid(index) ? items_[static_cast<size_t>(index)].text : ""; }
  TObject *GetObject(int index) const override {
    return Valid(index) ? items_[static_cast<size_t>(index)].object : nullptr;
  }
  void PutObject(int index, TObject *object) override {
    if (Valid(index)) items_[static_cast<size_t>(index)].object = object;
  }
  // Changes the entry in place. The inherited Put would delete and insert the tab, which can move
  // the selection and would do two window updates.
  void Put(int index, const std::string &text) override {
    if (!Valid(index)) return;
    items_[static_cast<size_t>(index)].text = text;
    if (!control_->HandleAllocated()) return;
    TCITEM item = Item(index);
    SendMessage(control_->Handle(), TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    control_->Realign();
  }
  void Insert(int index, const std::string &text) override {
    if (index < 0 || index > Count()) return;
    items_.insert(items_.begin() + index, Entry{text, nullptr});
    if (control_->HandleAllocated()) {
      TCITEM item = Item(index);
      SendMessage(control_->Handle(), TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
      // A new or changed tab can alter the space the tabs take, so the aligned children are laid
      // out again.
      control_->Realign();
      return;
    }
    // The same rules as the window's: the first tab is selected, the selection stays on its tab.
    int &sel = control_->tabIndex_;
    // With tab 1 selected, an insertion at 0 or 1 makes the selection 2, and one at 2 leaves it at
    // 1. With -1 the next line selects tab 0.
    if (sel >= index) ++sel;
    if (sel < 0) sel = 0;
  }
  void Delete(int index) override {
    if (!Valid(index)) return;
    items_.erase(items_.begin() + index);
    if (control_->HandleAllocated()) {
      SendMessage(control_->Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
      control_->Realign();
      return;
    }
    int &sel = control_->tabIndex_;
    // Count() is already the number after the erase. With tab 2 of three selected, deleting tab 0
    // or tab 2 gives 1. Deleting a selected tab in the middle keeps the number, which now means
    // the tab that followed; deleting the only tab gives -1.
    if (sel > index || (sel == index && sel >= Count())) --sel;
  }
  void Clear() override {
    items_.clear();
    control_->tabIndex_ = -1;
    if (!control_->HandleAllocated()) return;
    SendMessage(control_->Handle(), TCM_DELETEALLITEMS, 0, 0);
    control_->Realign();
  }

  // Puts every tab into a new window.
  void Fill() {
    // Sends the stored entries in order, so window index and list index agree. The window must
    // still have no tabs, or they would appear twice.
    HWND h = control_->Handle();
    for (int i = 0; i < Count(); ++i) {
      TCITEM item = Item(i);
      SendMessage(h, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
  }

 private:
  struct Entry {
    std::string text;
    TObject *object = nullptr;
  };
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // The index must be valid. pszText points into the stored string, so the result may be used only
  // until items_ changes; callers send it at once.
  TCITEM Item(int index) {
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = items_[static_cast<size_t>(index)].text.data();
    item.iImage = -1;
    return item;
  }

  // The control that owns this list; its tabIndex_ is kept up to date here while it has no window.
  TCustomTabControl *control_;
  std::vector<Entry> items_;
};

TCustomTabControl::TCustomTabControl(TComponent *AOwner) : TWinControl(AOwner), tabs_(new TTabStrings(this)) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  SetColor(clBtnFace);
  SetControlStyle(csAcceptsControls | csDoubleClicks | csCaptureMouse | csClickEvents);
}

TCustomTabControl::~TCustomTabControl() {
  BeginDestroy();
  delete tabs_;
}

void TCustomTabControl::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  // Makes the window a subclass of the standard tab class. The styles below are read from the
  // fields only when a window is created, which is why their setters remake it.
  CreateSubClass(p, WC_TABCONTROL);
  if (multiLine_) p.Style |= TCS_MULTILINE;
  if (hotTrack_) p.Style |= TCS_HOTTRACK;
  if (raggedRight_) p.Style |= TCS_RAGGEDRIGHT;
  if (tabWidth_ > 0) p.Style |= TCS_FIXEDWIDTH;
}

void TCustomTabControl::CreateWindowDone() {
  // Taken before the tabs are inserted, since inserting the first one makes the window select it.
  // The saved choice, -1 included, is set again after Fill.
  const int index = tabIndex_;
  SendTabSize();
  static_cast<TTabStrings *>(tabs_)->Fill();
  if (index >= -1 && index < tabs_->Count()) SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  Realign();
}

void TCustomTabControl::DestroyWnd() {
  // The selection must be fetched while the window still exists. TabIndex returns this copy until
  // there is a new window, and CreateWindowDone restores it there.
  if (HandleAllocated()) tabIndex_ = static_cast<int>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  TWinControl::DestroyWnd();
}

void TCustomTabControl::SendTabSize() {
  if (!HandleAllocated()) return;
  // Width goes in the low word and height in the high word: 80 by 20 is sent as MAKELPARAM(80,
  // 20).
  SendMessage(Handle(), TCM_SETITEMSIZE, 0,
              MAKELPARAM(static_cast<WORD>(std::max(0, tabWidth_)), static_cast<WORD>(std::max(0, tabHeight_))));
}

int TCustomTabControl::TabIndex() const {
  // While a window exists it holds the true selection; tabIndex_ can be behind, because inserting
  // and deleting tabs then leaves it alone.
  if (HandleAllocated()) return static_cast<int>(SendMessage(const_cast<TCustomTabControl *>(this)->Handle(), TCM_GETCURSEL, 0, 0));
  return tabIndex_;
}

void TCustomTabControl::SetTabIndex(int index) {
  if (index < -1 || index >= tabs_->Count()) return;
  tabIndex_ = index;
  if (!HandleAllocated()) return;
  // TCM_SETCURSEL sends no selection notifications, so Dispatch runs neither CanChange nor Change
  // for it.
  SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  Realign();
}

RECT TCustomTabControl::TabRect(int index) {
  RECT r{0, 0, 0, 0};
  if (index < 0 || index >= tabs_->Count()) return r;
  SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  TCHITTESTINFO info{POINT{x, y}, 0};
  return static_cast<int>(SendMessage(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

RECT TCustomTabControl::DisplayRect() {
  RECT r = TWinControl::ClientRect();
  // FALSE asks for the conversion from the whole window area to the page area inside it. Without a
  // window the full client rectangle is returned.
  if (HandleAllocated()) SendMessage(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

int TCustomTabControl::RowCount() { return static_cast<int>(SendMessage(Handle(), TCM_GETROWCOUNT, 0, 0)); }

void TCustomTabControl::AdjustClientRect(RECT &rect) {
  TWinControl::AdjustClientRect(rect);
  if (!HandleAllocated()) return;
  RECT d = DisplayRect();
  // Intersecting keeps whatever the inherited method has already cut off and takes the tabs away
  // as well.
  IntersectRect(&rect, &rect, &d);
}

// The return leaves the setter that uses the macro, so an unchanged value does not remake the
// window. The value is evaluated twice and must have no side effects.
#define TAB_STYLE_SETTER(field, value) \
  if ((field) == (value)) return;      \
  (field) = (value);                   \
  RecreateWnd();

void TCustomTabControl::SetMultiLine(bool value) { TAB_STYLE_SETTER(multiLine_, value) }
void TCustomTabControl::SetHotTrack(bool value) { TAB_STYLE_SETTER(hotTrack_, value) }
void TCustomTabControl::SetRaggedRight(bool value) { TAB_STYLE_SETTER(raggedRight_, value) }
void TCustomTabControl::SetTabWidth(int value) { TAB_STYLE_SETTER(tabWidth_, std::max(0, value)) }

// Height is no window style, so a message and a new layout are enough and the window stays.
void TCustomTabControl::SetTabHeight(int value) {
  value = std::max(0, value);
  if (tabHeight_ == value) return;
  tabHeight_ = value;
  SendTabSize();
  Realign();
}

bool TCustomTabControl::CanChange() {
  // Starts as true, so without a handler every change is allowed.
  bool allow = true;
  Fire(OnChanging, this, allow);
  return allow;
}

void TCustomTabControl::Change() { Fire(OnChange, this); }

void TCustomTabControl::Dispatch(TMessage &m) {
  if (m.Msg == CN_NOTIFY && m.LParam) {
    const UINT code = reinterpret_cast<const NMHDR *>(m.LParam)->code;
    if (code == TCN_SELCHANGING) {
      // The answer is reversed: for TCN_SELCHANGING a nonzero result forbids the change.
      m.Result = CanChange() ? 0 : 1;
      return;
    }
    if (code == TCN_SELCHANGE) {
      // Guards against the control being freed during Realign; Change is a member call and must
      // not run on a dead object.
      TAliveGuard alive(this);
      // The window has already switched, so the field is brought in line before the OnChange
      // handler runs.
      tabIndex_ = TabIndex();
      Realign();
      if (alive.Alive()) Change();
      return;
    }
  }
  TWinControl::Dispatch(m);
}
