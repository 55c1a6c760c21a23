// TPageControl: a tab control whose tabs are pages (TTabSheet). Each sheet is a container
// that fills the page area; only the active page is visible (the first page put in becomes
// the active one). The tabs are the captions of
// the sheets whose TabVisible is on, in page order. A user's tab press or arrow key (and
// Ctrl+Tab, Ctrl+Shift+Tab while the focus is inside) asks OnChanging, changes the active
// page and raises OnChange; ActivePage set by the program changes the page without them.
// A sheet raises OnShow when it becomes the visible page and OnHide when it stops being
// it.
#pragma once

#include <vector>

#include "forms/TTabControl.h"

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent *AOwner);
  ~TTabSheet() override;

  TPageControl *PageControl() const { return pageControl_; }
  // Moves the sheet to the end of another page control's pages (null: out of any).
  void SetPageControl(TPageControl *control);
  // The place among the pages, -1 outside a page control.
  int PageIndex() const;
  void SetPageIndex(int index);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  // The place of the sheet's tab among the shown tabs, -1 when it has none.
  int TabIndex() const;

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  virtual void DoShow();
  virtual void DoHide();

 private:
  friend class TPageControl;
  TPageControl *pageControl_ = nullptr;
  bool tabVisible_ = true;
};

class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent *AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet *Pages(int index) const;
  TTabSheet *ActivePage() const { return active_; }
  void SetActivePage(TTabSheet *page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The page after (or before) current, wrapping around; with checkTabVisible only pages
  // with a shown tab. Null when there is none.
  TTabSheet *FindNextPage(TTabSheet *current, bool forward, bool checkTabVisible) const;
  // As the user would: asks OnChanging, activates the next page, raises OnChange.
  void SelectNextPage(bool forward, bool checkTabVisible = true);

  void Dispatch(TMessage &message) override;

 protected:
  void Change() override;
  void CreateWindowDone() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet *page);
  void RemovePage(TTabSheet *page);
  void MovePage(TTabSheet *page, int index);
  // The tabs again from the pages, the active page's tab selected.
  void UpdateTabs();
  void UpdateTab(TTabSheet *page);
  void ChangeActivePage(TTabSheet *page);

  std::vector<TTabSheet *> pages_;
  TTabSheet *active_ = nullptr;
};
