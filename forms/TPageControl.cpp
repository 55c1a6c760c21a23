// TTabSheet, TPageControl.
#include "forms/TPageControl.h"

#include <algorithm>

#include "forms/TForm.h"

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent *AOwner) : TWinControl(AOwner) {
  // A sheet starts hidden and is shown by ChangeActivePage when it becomes the active page.
  SetVisible(false);
  SetAlign(alClient);
  SetParentColor(true);
  SetControlStyle(csAcceptsControls | csClickEvents | csDoubleClicks | csCaptureMouse);
}

TTabSheet::~TTabSheet() {
  BeginDestroy();
  // Lets the page control drop its pointer and activate a neighbour while this object still
  // exists.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl *control) {
  if (pageControl_ == control) return;
  if (pageControl_) pageControl_->RemovePage(this);
  // The parent is set before InsertPage, which may show the sheet at once as the first active
  // page.
  SetParent(control);
  if (control) control->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto &pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
  if (pageControl_) pageControl_->MovePage(this, index);
}

void TTabSheet::SetTabVisible(bool value) {
  if (tabVisible_ == value) return;
  tabVisible_ = value;
  if (!pageControl_) return;
  TPageControl *pc = pageControl_;
  // tabVisible_ is already false here, so the search passes over this sheet. When no other tab is
  // shown it gives null and no page stays active.
  if (!value && pc->active_ == this) pc->ChangeActivePage(pc->FindNextPage(this, true, true));
  pc->UpdateTabs();
}

// Counts the shown tabs before this one: with pages A, B and C and B's tab hidden, C has PageIndex
// 2 but TabIndex 1.
int TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int n = 0;
  for (TTabSheet *p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabVisible_) ++n;
  }
  return -1;
}

void TTabSheet::DoShow() { Fire(OnShow, this); }
void TTabSheet::DoHide() { Fire(OnHide, this); }

void TTabSheet::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
      TWinControl::Dispatch(m);
      // A new caption is written into the existing tab, with no rebuild of the others.
      if (pageControl_) pageControl_->UpdateTab(this);
      return;
    case CM_VISIBLECHANGED: {
      TAliveGuard alive(this);
      TWinControl::Dispatch(m);
      if (!alive.Alive()) return;
      if (m.WParam)
        DoShow();
      else
        DoHide();
      return;
    }
    default:
      break;
  }
  TWinControl::Dispatch(m);
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent *AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
  BeginDestroy();
  // A sheet destroyed after this finds no page control and does not call back into one that is
  // gone.
  for (TTabSheet *p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TTabSheet *TPageControl::Pages(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::InsertPage(TTabSheet *page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  if (!active_ && page->TabVisible()) ChangeActivePage(page);  // the first page is shown
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet *page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  // The neighbour is looked up before the erase, while the page still has an index. Removing the
  // active last page of three wraps to the first. A sole page finds itself, which the next line
  // turns into null.
  TTabSheet *next = active_ == page ? FindNextPage(page, true, true) : active_;
  if (next == page) next = nullptr;
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (active_ == page) {
    active_ = nullptr;
    if (!Destroying()) ChangeActivePage(next);
  }
  if (!Destroying()) UpdateTabs();
}

void TPageControl::MovePage(TTabSheet *page, int index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // The page is already out of the list, so index is its final place: moving A to 2 in A, B, C, D
  // gives B, C, A, D. Larger values put it at the end.
  index = std::clamp(index, 0, PageCount());
  pages_.insert(pages_.begin() + index, page);
  UpdateTabs();
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

void TPageControl::SetActivePage(TTabSheet *page) {
  // A page of another control is ignored, whereas null is accepted and leaves no page active and
  // no tab selected. An index out of range in SetActivePageIndex comes here as null.
  if (page && page->pageControl_ != this) return;
  ChangeActivePage(page);
  SetTabIndex(page ? page->TabIndex() : -1);
}

void TPageControl::ChangeActivePage(TTabSheet *page) {
  if (active_ == page) return;
  TAliveGuard alive(this);
  TCustomForm *form = GetParentForm(this);
  TTabSheet *old = active_;
  // The focus leaves the page that goes.
  if (old && form && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
    // Done while the old page is still visible, so the focus is not left on a control inside a
    // hidden page. Focus handlers may destroy this control, hence the check after it.
    if (CanFocus()) SetFocus();
    if (!alive.Alive()) return;
  }
  // Set before the visibility changes, so an OnShow handler already sees the new active page. The
  // new page is shown before the old one is hidden, so OnShow comes before OnHide.
  active_ = page;
  if (page) {
    page->BringToFront();
    page->SetVisible(true);
    if (!alive.Alive()) return;
  }
  // The OnShow handler may have moved the old page to another control, which then decides on its
  // visibility.
  if (old && old != page && old->pageControl_ == this) old->SetVisible(false);
}

TTabSheet *TPageControl::FindNextPage(TTabSheet *current, bool forward, bool checkTabVisible) const {
  const int n = PageCount();
  if (n == 0) return nullptr;
  int start = current ? current->PageIndex() : -1;
  // Without a valid start, the search begins one step outside: forward from the last page so that
  // page 0 is tried first, backward from page 0 so that the last one is.
  if (start < 0 || start >= n) start = forward ? n - 1 : 0;
  int i = start;
  // The n-th step returns to the start, so current itself can be the result; callers that need a
  // different page must compare.
  for (int step = 0; step < n; ++step) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet *p = pages_[static_cast<size_t>(i)];
    if (!checkTabVisible || p->TabVisible()) return p;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool forward, bool checkTabVisible) {
  TTabSheet *page = FindNextPage(active_, forward, checkTabVisible);
  if (!page || page == active_) return;
  TAliveGuard alive(this);
  if (!CanChange() || !alive.Alive()) return;
  // This selects the tab too, so Change finds the page already active and goes on to the inherited
  // notification.
  SetActivePage(page);
  if (alive.Alive()) Change();
}

void TPageControl::Change() {
  // The user chose a tab: its page becomes the active one first.
  const int tab = TabIndex();
  TTabSheet *page = nullptr;
  // Tab positions skip hidden pages, so the page is taken from the object UpdateTabs stored with
  // the tab, not from pages_ by the same index.
  if (tab >= 0 && tab < TabStrings()->Count()) page = dynamic_cast<TTabSheet *>(TabStrings()->Objects(tab));
  TAliveGuard alive(this);
  if (page != active_) ChangeActivePage(page);
  if (alive.Alive()) TCustomTabControl::Change();
}

void TPageControl::UpdateTabs() {
  if (Destroying()) return;
  TStrings *tabs = TabStrings();
  tabs->BeginUpdate();
  tabs->Clear();
  for (TTabSheet *p : pages_)
    if (p->TabVisible()) tabs->AddObject(p->Caption(), p);
  tabs->EndUpdate();
  // Clearing the strings invalidates the old position, so the selection is set again from the
  // active page; -1 when it has no tab.
  SetTabIndex(active_ ? active_->TabIndex() : -1);
}

void TPageControl::UpdateTab(TTabSheet *page) {
  const int i = page->TabIndex();
  if (i >= 0) TabStrings()->SetStrings(i, page->Caption());
}

void TPageControl::CreateWindowDone() {
  TCustomTabControl::CreateWindowDone();
  // Selects the active page's tab again once the inherited set-up of the new window is done.
  SetTabIndex(active_ ? active_->TabIndex() : -1);
}

void TPageControl::Dispatch(TMessage &m) {
  if (m.Msg == CM_DIALOGKEY && m.WParam == VK_TAB && (KeyDataToShiftState(m.LParam) & ssCtrl)) {
    TCustomForm *form = GetParentForm(this);
    TWinControl *current = form ? form->ActiveControl() : nullptr;
    // Acts only while the focus is inside this control; otherwise the key goes on to the inherited
    // handling. Result 1 reports the key as used, even when there was no other page to go to.
    if (current && ContainsControl(current)) {
      SelectNextPage(!(KeyDataToShiftState(m.LParam) & ssShift));
      m.Result = 1;
      return;
    }
  }
  TCustomTabControl::Dispatch(m);
}
