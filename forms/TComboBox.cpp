// TCustomComboBox, TComboBox.
#include "forms/TComboBox.h"

#include <algorithm>

#include "forms/TForm.h"

namespace {

// Keeps the items, selection and text of a combo box usable with or without a window. Without one,
// itemIndex_ and text_ hold the state; CreateWindowDone sends it to a new window, and DestroyWnd
// reads the selection back before the window goes. The item list talks to the window through the
// messages in this table. Notices from the window arrive in Dispatch, which turns them into events
// or hands them to DrawItem.
const TListControlStrings::Messages kComboMessages{CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                                   CB_SETITEMDATA,  CB_GETCURSEL,    CB_SETCURSEL};

}  // namespace

TCustomComboBox::TCustomComboBox(TComponent *AOwner)
    : TWinControl(AOwner), items_(new TListControlStrings(this, kComboMessages)) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetControlStyle(csSetCaption | csOpaque);
  items_->OnItemsChanged = [this](int index, int delta) {
    // An existing window tracks its own selection; itemIndex_ needs adjusting only while there is
    // none.
    if (HandleAllocated()) return;
    // Keeps the selection on the same item: with item 3 selected, an insertion at 1 makes it 4, a
    // deletion at 1 makes it 2, and a deletion at 3 makes it -1.
    if (delta == 0 || (delta < 0 && index == itemIndex_))
      itemIndex_ = -1;
    else if (index <= itemIndex_)
      itemIndex_ += delta;
  };
}

TCustomComboBox::~TCustomComboBox() {
  BeginDestroy();
  delete items_;
}

void TCustomComboBox::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_COMBOBOX);
  p.Style |= CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  p.Style &= ~WS_CLIPCHILDREN;
  switch (style_) {
    case csDropDown:
    case csSimple: p.Style |= CBS_DROPDOWN; break;
    case csDropDownList: p.Style |= CBS_DROPDOWNLIST; break;
    // Both owner-drawn styles are lists without an edit part, which is what HasEdit relies on.
    case csOwnerDrawFixed: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
}

void TCustomComboBox::CreateWindowDone() {
  HWND h = Handle();
  if (OwnerDrawn()) SendMessage(h, CB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight_, 0));
  SendMessage(h, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
  if (maxLength_ > 0) SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  // Copied before the items are sent, so the text restored below does not depend on what filling
  // the list does to text_.
  const std::string text = text_;
  items_->SendAll(h);
  // Selecting an item also shows its text, so the saved text is sent only when nothing is selected
  // and there is an edit to hold it.
  if (itemIndex_ >= 0)
    SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  else if (HasEdit() && !text.empty())
    SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomComboBox::DestroyWnd() {
  // The window must still exist for this query, so it comes before the inherited call.
  if (HandleAllocated()) itemIndex_ = ItemIndex();
  TWinControl::DestroyWnd();
}

void TCustomComboBox::Clear() {
  items_->Clear();
  itemIndex_ = -1;
  // Calls the base method directly, because the override would look the empty string up among the
  // items.
  TWinControl::SetText(std::string());
}

int TCustomComboBox::ItemIndex() {
  return HandleAllocated() ? static_cast<int>(SendMessage(Handle(), CB_GETCURSEL, 0, 0)) : itemIndex_;
}

void TCustomComboBox::SetItemIndex(int index) {
  // Any index out of range clears the selection: with 5 items, 5 becomes -1.
  if (index < -1 || index >= items_->Count()) index = -1;
  itemIndex_ = index;
  if (HandleAllocated())
    SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  else
    text_ = index >= 0 ? items_->Get(index) : std::string();
}

void TCustomComboBox::SetText(const std::string &text) {
  if (!HandleAllocated()) {
    itemIndex_ = items_->IndexOf(text);
    // Without an edit only an item's text is accepted: with items "A" and "B", setting "C" leaves
    // index -1 and an empty text.
    text_ = (HasEdit() || itemIndex_ >= 0) ? text : std::string();
    return;
  }
  if (!HasEdit()) {
    SetItemIndex(items_->IndexOf(text));
    return;
  }
  TWinControl::SetText(text);
}

std::string TCustomComboBox::GetText() const {
  if (!HandleAllocated()) return text_;
  return TWinControl::GetText();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) { forms::SetWindowStyleField(this, style_, value); }

void TCustomComboBox::SetDropDownCount(int value) {
  dropDownCount_ = std::max(1, value);
  if (HandleAllocated()) SendMessage(Handle(), CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
}

void TCustomComboBox::SetItemHeight(int value) {
  // Heights outside 1 to 255 are ignored and the old one stays.
  if (value <= 0 || value > 255) return;
  // Stored for every style, so a later change to an owner-drawn style finds it in
  // CreateWindowDone.
  itemHeight_ = value;
  if (HandleAllocated() && OwnerDrawn()) SendMessage(Handle(), CB_SETITEMHEIGHT, 0, MAKELPARAM(value, 0));
}

void TCustomComboBox::SetMaxLength(int value) {
  maxLength_ = std::max(0, value);
  // Zero is sent as well, since it lifts a limit set earlier; a new window has none to lift, so
  // CreateWindowDone skips it.
  if (HandleAllocated()) SendMessage(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

bool TCustomComboBox::DroppedDown() {
  return HandleAllocated() && SendMessage(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value) { SendMessage(Handle(), CB_SHOWDROPDOWN, value ? TRUE : FALSE, 0); }

void TCustomComboBox::SelectAll() {
  if (HandleAllocated()) SendMessage(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void TCustomComboBox::Change() { Fire(OnChange, this); }

void TCustomComboBox::Select() {
  if (OnSelect)
    Fire(OnSelect, this);
  else
    Change();
}

void TCustomComboBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    Fire(OnDrawItem, this, index, rect, state);
    return;
  }
  canvas_.FillRect(rect);
  RECT text{rect.left + 2, rect.top, rect.right, rect.bottom};
  // The row is already filled, so the text is drawn without a background of its own. The brush
  // goes back to solid because the canvas is reused for the next row.
  canvas_.Brush()->SetStyle(bsClear);
  canvas_.DrawText(items_->Get(index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  canvas_.Brush()->SetStyle(bsSolid);
}

void TCustomComboBox::Dispatch(TMessage &m) {
  if (forms::OwnerDrawNotice(this, &canvas_, m, ODT_COMBOBOX, OwnerDrawn(), itemHeight_,
                             [this](int i, RECT r, TOwnerDrawState st) { DrawItem(i, r, st); }))
    return;
  switch (m.Msg) {
    case CN_COMMAND: {
      // A Click handler may free this combo box; Select must not run on it after that.
      TAliveGuard alive(this);
      switch (static_cast<int>(HIWORD(m.WParam))) {
        case CBN_SELCHANGE:
          Click();
          if (alive.Alive()) Select();
          break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_SETFOCUS:
          // A click or a key can put the focus straight into the edit part, whose window
          // is no control of the form: the form learns from the box that the focus is in
          // it, so that the box is entered now and exited when the focus leaves it.
          if (TCustomForm *form = GetTopParentForm(this)) form->SetFocusedControl(this);
          break;
        case CBN_DROPDOWN: Fire(OnDropDown, this); break;
        case CBN_CLOSEUP: Fire(OnCloseUp, this); break;
        default: break;
      }
      return;
    }
    default:
      TWinControl::Dispatch(m);
      return;
  }
}
