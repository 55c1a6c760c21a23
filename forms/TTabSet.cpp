// TTabSet.
#include "forms/TTabSet.h"

#include <algorithm>

#include "platform/ScrollBar.h"

namespace {

constexpr int kSlant = 5;         // how far a tab's side leans in from its top corner
constexpr int kTextPad = 6;       // beside the text, inside the slants
// Width of one arrow button; the scroller holds two side by side.
constexpr int kScrollerButton = 16;

}  // namespace

TTabSet::TTabSet(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 21);
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
  tabs_.OnChange = [this](TObject *) { TabsChanged(); };
}

TTabSet::~TTabSet() {
  BeginDestroy();
  // The handler captures this and tabs_ is destroyed only after this body, so the link is cut
  // here.
  tabs_.OnChange = nullptr;
}

void TTabSet::TabsChanged() {
  const int n = tabs_.Count();
  // With five tabs and tab 4 selected, shrinking to three selects tab 2; an empty list gives -1,
  // while firstIndex_ stays at least 0. This correction asks no handler and calls no Click.
  if (tabIndex_ >= n) tabIndex_ = n - 1;
  if (firstIndex_ >= n) firstIndex_ = std::max(0, n - 1);
  Invalidate();
}

bool TTabSet::CanChange(int newIndex) {
  bool allow = true;
  Fire(OnChange, this, newIndex, allow);
  return allow;
}

void TTabSet::SetTabIndex(int index) {
  if (index == tabIndex_ || index < -1 || index >= tabs_.Count()) return;
  TAliveGuard alive(this);
  // The handler may refuse the change or free the control, so the guard is checked after CanChange
  // and before any field is written.
  if (!CanChange(index) || !alive.Alive()) return;
  tabIndex_ = index;
  if (index >= 0) {
    // Brought into view.
    if (index < firstIndex_) firstIndex_ = index;
    // Scrolls one tab at a time until the wanted tab fits completely. Layout is computed anew on
    // each pass because it depends on firstIndex_. The loop ends at the latest when the tab is the
    // first one shown, even if it is wider than the control.
    while (firstIndex_ < index) {
      const RECT r = ItemRect(index);
      bool scrolls = false;
      Layout(&scrolls);
      const int limit = scrolls ? ScrollerRect().left : ClientWidth();
      // ItemRect gives an empty rectangle for a tab beyond the laid out part, so the width test
      // keeps such a tab from counting as visible.
      if (r.right > r.left && r.right <= limit) break;
      ++firstIndex_;
    }
  }
  Invalidate();
  Click();
}

void TTabSet::SetFirstIndex(int index) {
  // The arrow buttons pass firstIndex_ - 1 and + 1 and rely on this clamp at both ends. Without
  // tabs the result is 0.
  index = std::clamp(index, 0, std::max(0, tabs_.Count() - 1));
  if (index == firstIndex_) return;
  firstIndex_ = index;
  Invalidate();
}

// Repainting is enough, since positions are not stored but computed by Layout whenever they are
// needed.
#define TABSET_SETTER(field, value) \
  if ((field) == (value)) return;   \
  (field) = (value);                \
  Invalidate();

void TTabSet::SetSelectedColor(TColor value) { TABSET_SETTER(selectedColor_, value) }
void TTabSet::SetUnselectedColor(TColor value) { TABSET_SETTER(unselectedColor_, value) }
void TTabSet::SetBackgroundColor(TColor value) { TABSET_SETTER(backgroundColor_, value) }
void TTabSet::SetStartMargin(int value) { TABSET_SETTER(startMargin_, std::max(0, value)) }
void TTabSet::SetTabHeight(int value) { TABSET_SETTER(tabHeight_, std::max(4, value)) }
void TTabSet::SetAutoScroll(bool value) { TABSET_SETTER(autoScroll_, value) }

int TTabSet::TabWidth(HDC dc, int index) {
  const std::string text = tabs_.Strings(index);
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  // Room for a slant and a margin on both sides: a text 40 pixels wide makes a tab of 40 + 2 * (5
  // + 6) = 62. The caller must have selected the font into dc.
  return sz.cx + 2 * (kSlant + kTextPad);
}

RECT TTabSet::ScrollerRect() {
  bool scrolls = false;
  Layout(&scrolls);
  // An empty rectangle means that there is no scroller; MouseDown tests for it.
  if (!scrolls) return RECT{0, 0, 0, 0};
  const RECT c = ClientRect();
  return RECT{c.right - 2 * kScrollerButton - 2, 1, c.right - 2, std::min(static_cast<int>(c.bottom), tabHeight_) - 1};
}

std::vector<TTabSet::Item> TTabSet::Layout(bool *scrolls) {
  std::vector<Item> items;
  const RECT c = ClientRect();
  // A memory DC allows measuring outside of painting. The old font is selected back before the DC
  // is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  // Adds up all tabs, also those scrolled out on the left. The scroller also stays while
  // firstIndex_ is above 0, so there remains a way back after the control has grown.
  int total = startMargin_;
  for (int i = 0; i < tabs_.Count(); ++i) total += TabWidth(dc, i);
  *scrolls = autoScroll_ && (total > c.right || firstIndex_ > 0);
  // In a client area 185 wide the scroller starts at 185 - 32 - 2 = 151 and the limit is 149, two
  // pixels before it.
  const int limit = *scrolls ? static_cast<int>(c.right) - 2 * kScrollerButton - 4 : static_cast<int>(c.right);
  int x = startMargin_;
  // Only the left edge is compared with the limit, so the last item may reach past it. Callers
  // that need whole tabs check the right edge themselves.
  for (int i = firstIndex_; i < tabs_.Count() && x < limit; ++i) {
    const int w = TabWidth(dc, i);
    items.push_back(Item{i, RECT{x, 0, x + w, tabHeight_}});
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return items;
}

RECT TTabSet::ItemRect(int index) {
  bool scrolls = false;
  for (const Item &it : Layout(&scrolls))
    if (it.index == index) return it.rect;
  return RECT{0, 0, 0, 0};
}

int TTabSet::ItemAtPos(POINT p) {
  bool scrolls = false;
  const std::vector<Item> items = Layout(&scrolls);
  if (scrolls) {
    const RECT s = ScrollerRect();
    // A partly covered tab can continue under the scroller, so points from there on never count as
    // a tab.
    if (p.x >= s.left) return -1;
  }
  for (const Item &it : items)
    if (PtInRect(&it.rect, p)) return it.index;
  return -1;
}

int TTabSet::VisibleTabs() {
  bool scrolls = false;
  const std::vector<Item> items = Layout(&scrolls);
  const int limit = scrolls ? ScrollerRect().left : ClientWidth();
  int n = 0;
  for (const Item &it : items)
    if (it.rect.right <= limit) ++n;
  return n;
}

void TTabSet::Paint() {
  TCanvas *c = Canvas();
  c->Font()->Assign(Font());
  const RECT client = ClientRect();
  bool scrolls = false;
  const std::vector<Item> items = Layout(&scrolls);
  const RECT scroller = ScrollerRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(backgroundColor_);
  c->FillRect(client);
  // The edge the tabs hang from.
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, 0);
  c->LineTo(client.right, 0);
  const int limit = scrolls ? scroller.left : client.right;
  HDC dc = c->Handle();
  const int saved = SaveDC(dc);
  // Keeps a tab that runs past the limit from being drawn into the scroller. The saved state comes
  // back before the arrows are drawn, which lie outside this clip.
  IntersectClipRect(dc, 0, 0, limit, client.bottom);
  auto drawTab = [&](const Item &it) {
    const bool selected = it.index == tabIndex_;
    const RECT &r = it.rect;
    // Wide at the top and narrower below: a tab from 0 to 62 with height 20 has the corners (0,0),
    // (5,19), (57,19) and (62,0).
    const std::vector<POINT> shape{{r.left, 0}, {r.left + kSlant, r.bottom - 1}, {r.right - kSlant, r.bottom - 1}, {r.right, 0}};
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(selected ? selectedColor_ : unselectedColor_);
    c->Polygon(shape);
    if (selected) {
      // The selected tab joins the edge above: no line over it.
      c->Pen()->SetColor(selectedColor_);
      c->MoveTo(r.left + 1, 0);
      // LineTo leaves out its end point, so the black corners at r.left and r.right remain.
      c->LineTo(r.right, 0);
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(Font()->Color());
    RECT tr{r.left + kSlant, r.top + 1, r.right - kSlant, r.bottom - 1};
    c->DrawText(tabs_.Strings(it.index), tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  // Neighbours share the x of their common edge, so the selected tab is drawn last and its outline
  // stays on top.
  for (const Item &it : items)
    if (it.index != tabIndex_) drawTab(it);
  for (const Item &it : items)
    if (it.index == tabIndex_) drawTab(it);
  RestoreDC(dc, saved);
  if (scrolls) {
    const RECT left{scroller.left, scroller.top, scroller.left + kScrollerButton, scroller.bottom};
    const RECT right{scroller.left + kScrollerButton, scroller.top, scroller.right, scroller.bottom};
    bool fits = true;
    // True only if the last tab is laid out and ends before the scroller; the right arrow depends
    // on it. MouseDown scrolls on under the same condition, so the two must stay in step.
    if (!items.empty()) fits = items.back().index == tabs_.Count() - 1 && items.back().rect.right <= scroller.left;
    platform::DrawScrollArrow(dc, left, false, false, firstIndex_ > 0, false);
    platform::DrawScrollArrow(dc, right, false, true, !fits, false);
  }
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  if (button == mbLeft) {
    const RECT scroller = ScrollerRect();
    const POINT p{x, y};
    if (scroller.right > scroller.left && PtInRect(&scroller, p)) {
      if (x < scroller.left + kScrollerButton) {
        SetFirstIndex(firstIndex_ - 1);
      } else {
        bool scrolls = false;
        const std::vector<Item> items = Layout(&scrolls);
        if (!items.empty() && (items.back().index < tabs_.Count() - 1 || items.back().rect.right > scroller.left))
          SetFirstIndex(firstIndex_ + 1);
      }
    } else {
      const int i = ItemAtPos(p);
      // A press beside the tabs gives -1 and is ignored, as SetTabIndex(-1) would clear the
      // selection.
      if (i >= 0) SetTabIndex(i);
      // SetTabIndex runs handlers that may free the control, and the inherited call below would
      // then use a dead object.
      if (!alive.Alive()) return;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}
