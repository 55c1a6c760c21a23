// TTabSet: a row of tabs that hang from the top edge of the control, as a bottom tab set
// under a grid or a sheet. The selected tab is drawn in SelectedColor and joins the edge
// above; the others in UnselectedColor. When the tabs do not fit, two arrow buttons at the
// right move the first tab shown (FirstIndex).
//
// Every change of TabIndex, by a press on a tab or by the program, first raises
// OnChange(Sender, NewTab, AllowChange), which may refuse it, and afterwards OnClick.
#pragma once

#include <functional>

#include "forms/TCustomControl.h"
#include "forms/TStringList.h"

using TTabChangeEvent = std::function<void(TObject *Sender, int NewTab, bool &AllowChange)>;

class TTabSet : public TCustomControl {
 public:
  explicit TTabSet(TComponent *AOwner);
  ~TTabSet() override;

  TStrings *Tabs() { return &tabs_; }
  void SetTabs(TStrings *tabs) { tabs_.Assign(tabs); }
  int TabIndex() const { return tabIndex_; }
  // -1 for none; refused by OnChange, or out of range: nothing changes.
  void SetTabIndex(int index);
  int FirstIndex() const { return firstIndex_; }
  void SetFirstIndex(int index);
  TColor SelectedColor() const { return selectedColor_; }
  void SetSelectedColor(TColor value);
  TColor UnselectedColor() const { return unselectedColor_; }
  void SetUnselectedColor(TColor value);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor value);
  int StartMargin() const { return startMargin_; }
  void SetStartMargin(int value);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int value);
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value);

  // The tabs shown whole from FirstIndex on.
  int VisibleTabs();
  // A tab's rectangle (empty when it is not shown), and the tab at a client point (-1).
  RECT ItemRect(int index);
  int ItemAtPos(POINT p);
  // The arrow buttons (empty while every tab fits).
  RECT ScrollerRect();

  TTabChangeEvent OnChange;

 protected:
  // OnChange: false refuses the new tab.
  virtual bool CanChange(int newIndex);
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  struct Item {
    int index;
    RECT rect;
  };
  // The tabs from FirstIndex on that are shown (the last one perhaps cut), and whether all
  // the tabs fit.
  std::vector<Item> Layout(bool *scrolls);
  int TabWidth(HDC dc, int index);
  void TabsChanged();

  TStringList tabs_;
  int tabIndex_ = -1;
  int firstIndex_ = 0;
  TColor selectedColor_ = clBtnFace;
  TColor unselectedColor_ = clWindow;
  TColor backgroundColor_ = clBtnFace;
  int startMargin_ = 5;
  int tabHeight_ = 20;
  bool autoScroll_ = true;
};
