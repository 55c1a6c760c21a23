// TListControlStrings: the Items of a list box or a combo box. The strings and their objects
// are kept here, so a list can be filled before its window exists and keeps its items when
// the window is made again; every change goes into the window at once (the object as the
// item's data value). A sorted list finds the place of each new string itself, so the
// window and the strings always agree on the order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/TStringList.h"
#include "forms/TWinControl.h"

class TListControlStrings : public TStrings {
 public:
  // The window's messages for the list's items.
  struct Messages {
    UINT insert;     // LB_INSERTSTRING / CB_INSERTSTRING
    UINT remove;     // LB_DELETESTRING / CB_DELETESTRING
    UINT reset;      // LB_RESETCONTENT / CB_RESETCONTENT
    UINT setData;    // LB_SETITEMDATA / CB_SETITEMDATA
    UINT getCurSel;  // LB_GETCURSEL / CB_GETCURSEL
    UINT setCurSel;  // LB_SETCURSEL / CB_SETCURSEL
  };

  TListControlStrings(TWinControl *control, const Messages &messages);

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  // Replaces a string; the selected index stays.
  void Put(int index, const std::string &text) override;
  TObject *GetObject(int index) const override;
  void PutObject(int index, TObject *object) override;
  int Add(const std::string &text) override;
  void Insert(int index, const std::string &text) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int a, int b) override;
  int IndexOf(const std::string &text) const override;

  bool Sorted() const { return sorted_; }
  // Sorting a list sorts its strings now.
  void SetSorted(bool value);

  // Puts every item into a new window.
  void SendAll(HWND window) const;

  // Told after an item was inserted (+1) or deleted (-1) at index, or the list was
  // cleared (index -1, delta 0).
  std::function<void(int index, int delta)> OnItemsChanged;

 private:
  struct Item {
    std::string text;
    TObject *object = nullptr;
  };
  HWND Window() const;
  void SendItem(HWND window, int index) const;

  TWinControl *control_;
  Messages messages_;
  std::vector<Item> items_;
  bool sorted_ = false;
};
