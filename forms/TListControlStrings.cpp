// TListControlStrings.
#include "forms/TListControlStrings.h"

#include <algorithm>

#include "platform/Gbk.h"

// Changes items_ first and then repeats the change in the control's window, if there is one, using
// the message numbers in Messages, so one class can serve different control types. Rows are
// addressed by index alone, so row i of the window must stay items_[i]. Add only picks a position
// and leaves the rest to Insert, and Exchange is built from Put and PutObject. Insert, Delete,
// Clear and a sort finish by calling OnItemsChanged; Put and PutObject do not.
TListControlStrings::TListControlStrings(TWinControl *control, const Messages &messages)
    : control_(control), messages_(messages) {}

HWND TListControlStrings::Window() const { return control_->HandleAllocated() ? control_->Handle() : nullptr; }

void TListControlStrings::SendItem(HWND window, int index) const {
  const Item &it = items_[static_cast<size_t>(index)];
  SendMessage(window, messages_.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(it.text.c_str()));
  SendMessage(window, messages_.setData, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(it.object));
}

// The reset comes first, so a window that already has rows gets no duplicates. SetSorted passes
// Window() straight in, which is null before the window exists.
void TListControlStrings::SendAll(HWND window) const {
  if (!window) return;
  SendMessage(window, messages_.reset, 0, 0);
  for (int i = 0; i < Count(); ++i) SendItem(window, i);
}

std::string TListControlStrings::Get(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].text : std::string();
}

TObject *TListControlStrings::GetObject(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].object : nullptr;
}

void TListControlStrings::PutObject(int index, TObject *object) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)].object = object;
  if (HWND h = Window())
    SendMessage(h, messages_.setData, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
}

void TListControlStrings::Put(int index, const std::string &text) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)].text = text;
  HWND h = Window();
  if (!h) return;
  // The row is replaced by removing and inserting it again, which would lose the selection if it
  // is the selected one. The index is therefore read first and set again afterwards; a negative
  // answer means there was no selection.
  const LRESULT sel = SendMessage(h, messages_.getCurSel, 0, 0);
  SendMessage(h, messages_.remove, static_cast<WPARAM>(index), 0);
  SendItem(h, index);
  if (sel >= 0) SendMessage(h, messages_.setCurSel, static_cast<WPARAM>(sel), 0);
}

int TListControlStrings::Add(const std::string &text) {
  int at = Count();
  if (sorted_) {
    // Needs items_ to be in order already, and gives the place after equal strings: adding "b" to
    // "a", "b", "c" gives 2.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [this](const std::string &t, const Item &x) { return CompareStrings(t, x.text) < 0; });
    at = static_cast<int>(it - items_.begin());
  }
  Insert(at, text);
  return at;
}

void TListControlStrings::Insert(int index, const std::string &text) {
  if (index < 0 || index > Count()) return;
  items_.insert(items_.begin() + index, Item{text, nullptr});
  if (HWND h = Window()) SendItem(h, index);
  if (OnItemsChanged) OnItemsChanged(index, 1);
}

void TListControlStrings::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  if (HWND h = Window()) SendMessage(h, messages_.remove, static_cast<WPARAM>(index), 0);
  if (OnItemsChanged) OnItemsChanged(index, -1);
}

void TListControlStrings::Clear() {
  items_.clear();
  if (HWND h = Window()) SendMessage(h, messages_.reset, 0, 0);
  if (OnItemsChanged) OnItemsChanged(-1, 0);
}

void TListControlStrings::Exchange(int a, int b) {
  if (a < 0 || b < 0 || a >= Count() || b >= Count() || a == b) return;
  // Both items are copied, because Put(a) overwrites the text that b still has to receive.
  const Item ia = items_[static_cast<size_t>(a)], ib = items_[static_cast<size_t>(b)];
  Put(a, ib.text);
  PutObject(a, ib.object);
  Put(b, ia.text);
  PutObject(b, ia.object);
}

int TListControlStrings::IndexOf(const std::string &text) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].text, text) == 0) return i;
  return -1;
}

void TListControlStrings::SetSorted(bool value) {
  if (sorted_ == value) return;
  sorted_ = value;
  if (!value) return;
  // Any row may move, so the window is refilled and the listener gets -1 and 0, as after Clear.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item &a, const Item &b) { return CompareStrings(a.text, b.text) < 0; });
  SendAll(Window());
  if (OnItemsChanged) OnItemsChanged(-1, 0);
}
