// TNRPageTab.
#include "controls/TNRPageTab.h"

#include <algorithm>
#include <cstdlib>

#include "controls/FlatLook.h"

TNRPageTab::TNRPageTab(TComponent *AOwner) : TCustomControl(AOwner), titles_(new TStringList) {
  SetBounds(0, 0, 188, 24);
  // The qualified call stores the colour without going through this class's own setter, which
  // would repaint.
  TControl::SetColor(clBackground);
  TFont *f = Font();
  f->SetName("Tahoma");
  f->SetSize(9);
  f->SetStyle(fsBold);
  f->SetColor(clWhite);
  f->SetCharset(DEFAULT_CHARSET);
}

TNRPageTab::~TNRPageTab() {
  BeginDestroy();
  delete titles_;
}

// The cap keeps indexes below Count() inside the fixed arrays rects_ and widths_.
int TNRPageTab::Count() const { return std::min(titles_->Count(), kMaxTitles); }

RECT TNRPageTab::TabRect(int i) const { return i >= 0 && i < kMaxTitles ? rects_[i] : RECT{0, 0, 0, 0}; }

// Setters may run before the window exists or while the control is being destroyed; they then
// store their value and skip the drawing.
bool TNRPageTab::CanPaintNow() { return HandleAllocated() && !Destroying(); }

void TNRPageTab::WndProc(TMessage &m) {
  TAliveGuard alive(this);
  TCustomControl::WndProc(m);
  // This replaces the inherited answer, so it has to come afterwards. Without it a dialog would
  // use the arrow keys to move the focus and KeyDown would not scroll the titles.
  if (alive.Alive() && m.Msg == WM_GETDLGCODE) m.Result = DLGC_WANTARROWS;
}

// ---- Setters ----

void TNRPageTab::SetColor(TColor c) {
  if (c == Color()) return;
  TControl::SetColor(c);
  PaintTitles();
}

void TNRPageTab::SetFont(TFont *font) {
  if (!font) return;
  Font()->Assign(font);
  CalculateTitlesWidth();
  PaintTitles();
}

void TNRPageTab::SetFontColor(TColor c) {
  Font()->SetColor(c);
  PaintTitles();
}

void TNRPageTab::SetActiveFontColor(TColor c) {
  if (c == activeFontColor_) return;
  activeFontColor_ = c;
  // A title scrolled out of view needs no repaint; last_ is exclusive.
  if (first_ <= active_ && active_ < last_) PaintActiveTitle();
}

void TNRPageTab::SetBorderColor(TColor c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  if (CanPaintNow()) Paint();
}

void TNRPageTab::SetButtonColor(TColor c) {
  if (c == buttonColor_) return;
  buttonColor_ = c;
  if (CanPaintNow()) Paint();
}

void TNRPageTab::SetArrowColor(TColor c) {
  if (c == arrowColor_) return;
  arrowColor_ = c;
  PaintSpinButtons();
}

void TNRPageTab::SetActiveButtonColor(TColor c) {
  if (c == activeButtonColor_) return;
  activeButtonColor_ = c;
  if (first_ - 1 <= active_ && active_ < last_) PaintActiveTitle();
}

void TNRPageTab::SetSlope(int n) {
  if (n == slope_) return;
  slope_ = n;
  PaintTitles();
}

void TNRPageTab::SetTitles(TStrings *list) {
  if (!list) return;
  titles_->Clear();
  // The strings are copied and the list stays with the caller; entries beyond kMaxTitles are
  // dropped.
  for (int i = 0; i < list->Count() && i < kMaxTitles; ++i) titles_->Add(list->Strings(i));
  first_ = last_ = active_ = 0;
  CalculateTitlesWidth();
  PaintTitles();
}

void TNRPageTab::ClearTitle() {
  titles_->Clear();
  first_ = last_ = active_ = 0;
  CalculateTitlesWidth();
  PaintTitles();
}

void TNRPageTab::AddTitle(const char *text) {
  if (!text || titles_->Count() >= kMaxTitles) return;
  titles_->Add(text);
  CalculateTitlesWidth();
  PaintTitles();
}

int TNRPageTab::FirstToShowActive() const {
  const int s = slope_;
  int x = RightEdge() - 2 * s;
  int first = 0;
  // Walks back from the active title, taking widths off the right edge until the left edge is
  // passed. With slope 0, edges 12 and 176, widths of 60 and title 3 active, x runs 116, 56, -4,
  // so title 1 no longer fits and 2 is the result.
  for (int j = active_; j >= 0; --j) {
    x -= widths_[j] + 4 * s;
    if (x < LeftEdge()) {
      first = j + 1;
      break;
    }
  }
  // If even the active title alone does not fit, first is active_ + 1; the minimum keeps it the
  // first one shown.
  return std::min(first, active_);
}

void TNRPageTab::SetActiveTabItem(int n) {
  if (n == active_ || n < 0 || n >= Count()) return;
  active_ = n;
  // This refreshes last_ for the current scroll position, which the comparison below relies on.
  CalculateTitlesWidth();
  if (active_ < first_)
    first_ = active_;
  else if (active_ >= last_)
    first_ = FirstToShowActive();
  TAliveGuard alive(this);
  // The event comes before the layout and the repaint, so the handler can change titles or free
  // the control; the guard covers the second case.
  Fire(OnTitleChange, this, active_);
  if (!alive.Alive()) return;
  CalculateTabRects();
  PaintTitles();
}

TColor TNRPageTab::ShadeColor(TColor colour, int p, bool lighten) {
  p = std::clamp(p, 0, 100);
  // With c = 100 and p = 40, lightening gives 100 + 155 * 40 / 100 = 162 and darkening gives 60.
  // The clamp on p keeps both within 0..255.
  auto shade = [&](int c) { return lighten ? c + (255 - c) * p / 100 : c - c * p / 100; };
  return RGB(static_cast<BYTE>(shade(GetRValue(colour))), static_cast<BYTE>(shade(GetGValue(colour))),
             static_cast<BYTE>(shade(GetBValue(colour))));
}

// ---- Layout ----

void TNRPageTab::UpdateButtons() {
  const int w = Width(), h = Height(), fh = Font()->Height();
  // The buttons are as wide as the negated font height, so the height has to be negative: -12
  // gives 0..12 on the left and w - 12..w on the right.
  leftButton_ = RECT{0, 0, -fh, h};
  rightButton_ = RECT{w + fh, 0, w, h};
}

void TNRPageTab::CalculateTitlesWidth() {
  // A memory DC lets the titles be measured before the control has a window.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  for (int i = 0; i < kMaxTitles; ++i) {
    // Slots past the last title are set to 0 too, so no width of a removed title remains.
    widths_[i] = 0;
    if (i >= Count()) continue;
    const std::string t = titles_->Strings(i);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
    widths_[i] = size.cx;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The rectangles are built from these widths, so each measurement ends by laying them out again.
  CalculateTabRects();
}

void TNRPageTab::CalculateTabRects() {
  UpdateButtons();
  const int s = slope_, lb = LeftEdge(), rb = RightEdge(), h = Height(), n = Count();
  // last_ is one past the last visible title. It starts as if all fit and is lowered when a title
  // reaches the right edge.
  last_ = n;
  // The title before first_ is included because a small corner of it stays visible and clickable
  // at the left edge.
  for (int i = first_ - 1; i < n; ++i) {
    if (i < 0) continue;
    RECT r{0, 0, 0, h};
    if (i == first_ - 1) {
      r.left = lb;
      r.right = lb + s;
    } else {
      r.left = i == first_ ? lb + s : rects_[i - 1].right;
      // The extra room is 2 * s + 4 on each side of the text. A width of 50 with slope 3 gives 70,
      // with the text starting 10 in.
      r.right = r.left + widths_[i] + 4 * s + 8;
    }
    // The slanted top corner reaches s beyond the rectangle, so the cut is made at rb - s.
    // Rectangles from last_ on keep old values, so loops over them must stop at last_.
    if (r.right > rb - s) {
      r.right = rb - s;
      rects_[i] = r;
      last_ = i + 1;
      break;
    }
    rects_[i] = r;
  }
}

// ---- Painting ----

void TNRPageTab::Paint() {
  TCanvas *c = Canvas();
  c->Pen()->SetWidth(1);
  UpdateButtons();
  const int y = Height() >> 1;
  const int a = leftButton_.left + ((leftButton_.right - leftButton_.left) >> 1);
  const int cx = rightButton_.right - ((rightButton_.right - rightButton_.left) >> 1);
  const POINT left[3] = {{a - 2, y}, {a + 2, y - 4}, {a + 2, y + 4}};
  const POINT right[3] = {{cx + 2, y}, {cx - 2, y - 4}, {cx - 2, y + 4}};
  for (int i = 0; i < 3; ++i) {
    arrows_[0][i] = left[i];
    arrows_[1][i] = right[i];
    // Entries 2 and 3 are the same arrows moved one pixel outwards, shown while their button is
    // pressed.
    arrows_[2][i] = POINT{left[i].x - 1, left[i].y};
    arrows_[3][i] = POINT{right[i].x + 1, right[i].y};
  }
  // The arrow points are filled in just above, so the buttons can be drawn only after them.
  PaintSpinButtons();
  CalculateTitlesWidth();
  PaintTitles();
}

void TNRPageTab::PaintSpinButtons() {
  if (!CanPaintNow()) return;
  HDC dc = Canvas()->Handle();
  if (!dc) return;
  // The colours go to GDI as they are.
  HPEN pen = CreatePen(PS_SOLID, 1, borderColor_);
  HBRUSH brush = CreateSolidBrush(buttonColor_);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  Rectangle(dc, leftButton_.left, leftButton_.top, leftButton_.right, leftButton_.bottom);
  Rectangle(dc, rightButton_.left, rightButton_.top, rightButton_.right, rightButton_.bottom);
  HPEN arrowPen = CreatePen(PS_SOLID, 1, arrowColor_);
  HBRUSH arrowBrush = CreateSolidBrush(arrowColor_);
  SelectObject(dc, arrowPen);
  SelectObject(dc, arrowBrush);
  // pressed_ is 0 for the left button and 1 for the right; another value draws both arrows at
  // rest.
  Polygon(dc, arrows_[pressed_ == 0 ? 2 : 0], 3);
  Polygon(dc, arrows_[pressed_ == 1 ? 3 : 1], 3);
  // The DC's own pen and brush go back first, because GDI does not delete a pen or brush that is
  // still selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(arrowPen);
  DeleteObject(arrowBrush);
}

void TNRPageTab::PaintTitles() {
  if (!CanPaintNow()) return;
  TCanvas *c = Canvas();
  const int s = slope_, lb = LeftEdge(), rb = RightEdge(), h = Height();
  const TBrushStyle oldStyle = c->Brush()->Style();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(RECT{lb, 0, rb, h});
  c->Font()->Assign(Font());
  const int fontHeight = std::abs(Font()->Height());
  for (int i = first_ - 1; i < last_; ++i) {
    // The active title is painted after the loop, since slanted neighbours share 2 * s pixels at
    // the top and would cover its corners.
    if (i < 0 || i == active_) continue;
    c->Pen()->SetColor(borderColor_);
    c->Brush()->SetColor(buttonColor_);
    c->Brush()->SetStyle(bsSolid);
    if (i == first_ - 1) {
      // With slope 0 the corner has no width, so nothing is drawn for the title before first_.
      if (s != 0) c->Polygon({POINT{lb, 0}, POINT{lb + 2 * s, 0}, POINT{lb, h}});
      continue;
    }
    const RECT &r = rects_[i];
    // The shape is s wider than the rectangle at the top and s narrower at the bottom, on each
    // side.
    c->Polygon({POINT{r.left - s, r.top}, POINT{r.right + s, r.top}, POINT{r.right - s, r.bottom},
                POINT{r.left + s, r.bottom}});
    // A clear brush keeps the text from painting a box over the shape.
    c->Brush()->SetStyle(bsClear);
    c->TextRect(r, r.left + 2 * s + 4, r.top + ((r.bottom - r.top - fontHeight) >> 1), titles_->Strings(i));
  }
  c->Brush()->SetStyle(oldStyle);
  if (first_ - 1 <= active_ && active_ < last_) PaintActiveTitle();
}

void TNRPageTab::PaintActiveTitle() {
  // The last test covers an empty list, where active_ is still 0 but there is no title to draw.
  if (!CanPaintNow() || !(first_ - 1 <= active_ && active_ < last_) || active_ >= Count()) return;
  TCanvas *c = Canvas();
  const int s = slope_, lb = LeftEdge(), h = Height();
  c->Pen()->SetColor(activeButtonColor_);
  c->Brush()->SetColor(activeButtonColor_);
  c->Brush()->SetStyle(bsSolid);
  if (active_ == first_ - 1) {
    c->Polygon({POINT{lb, 0}, POINT{lb + 2 * s, 0}, POINT{lb, h}});
    return;
  }
  const RECT &r = rects_[active_];
  c->Polygon({POINT{r.left - s, r.top}, POINT{r.right + s, r.top}, POINT{r.right - s, r.bottom},
              POINT{r.left + s, r.bottom}});
  // Upright titles get a gradient that is buttonColor_ in the middle row and lighter towards both
  // ends. For a height of 24 the middle is 12, and row 1 is lightened by 11 * 80 / 24 = 36
  // percent.
  if (s == 0) {
    const int m = (r.top + r.bottom) / 2, span = std::max<int>(1, r.bottom - r.top);
    for (int i = m; i >= r.top + 1; --i) {
      c->Pen()->SetColor(ShadeColor(buttonColor_, (m - i) * 80 / span, true));
      c->MoveTo(r.left, i);
      c->LineTo(r.right, i);
    }
    for (int i = m; i <= r.bottom - 1; ++i) {
      c->Pen()->SetColor(ShadeColor(buttonColor_, (i - m) * 80 / span, true));
      c->MoveTo(r.left, i);
      c->LineTo(r.right, i);
    }
  }
  const int fontHeight = std::abs(Font()->Height());
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  c->Font()->SetColor(activeFontColor_);
  c->TextRect(r, r.left + ((r.right - r.left - widths_[active_]) >> 1), r.top + ((r.bottom - r.top - fontHeight) >> 1),
              titles_->Strings(active_));
  c->Font()->SetColor(Font()->Color());
}

// ---- Mouse and keys ----

void TNRPageTab::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  TCustomControl::MouseDown(button, shift, x, y);
  if (!alive.Alive() || button != mbLeft) return;
  const POINT p{x, y};
  const int s = slope_, rb = RightEdge();
  if (PtInRect(&leftButton_, p)) {
    pressed_ = 0;
    PaintSpinButtons();
    // The buttons scroll by one title and leave active_ as it is, so no change event is fired.
    if (first_ > 0) {
      --first_;
      CalculateTabRects();
      PaintTitles();
    }
    return;
  }
  if (PtInRect(&rightButton_, p)) {
    pressed_ = 1;
    PaintSpinButtons();
    const int k = last_ - 1;
    // The test adds up the full text width because the rectangle itself is cut at the edge. When
    // the last title fits, the list does not scroll further.
    if (k >= 0 && rects_[k].left + widths_[k] + 9 * s > rb) {
      ++first_;
      CalculateTabRects();
      PaintTitles();
    }
    return;
  }
  for (int i = first_ - 1; i < last_; ++i) {
    if (i < 0 || !PtInRect(&rects_[i], p)) continue;
    if (i == active_) return;
    active_ = i;
    // A click on the corner at the left edge scrolls back by one, and a click on a last title that
    // is cut off scrolls until it shows.
    if (i == first_ - 1)
      first_ = i;
    else if (i == last_ - 1 && rects_[i].left + widths_[i] + 5 * s > rb)
      first_ = FirstToShowActive();
    CalculateTabRects();
    PaintTitles();
    // Here the event comes last, after painting, and nothing touches the control afterwards, so a
    // handler may free it.
    Fire(OnTitleChange, this, active_);
    return;
  }
}

void TNRPageTab::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  TCustomControl::MouseUp(button, shift, x, y);
  if (!alive.Alive()) return;
  // 255 matches neither button, so both arrows return to rest, whichever mouse button was
  // released.
  pressed_ = 255;
  PaintSpinButtons();
}

void TNRPageTab::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  TCustomControl::KeyDown(key, shift);
  if (!alive.Alive()) return;
  const int s = slope_;
  if (key == VK_LEFT) {
    // The arrow keys scroll the view without selecting a title; other keys return before the
    // repaint.
    if (first_ >= 1) --first_;
  } else if (key == VK_RIGHT) {
    const int k = last_ - 1;
    if (k >= 0 && rects_[k].left + widths_[k] + 5 * s > RightEdge()) ++first_;
  } else {
    return;
  }
  CalculateTabRects();
  PaintTitles();
}

void TNRPageTab::KeyUp(WORD &key, TShiftState shift) { TCustomControl::KeyUp(key, shift); }

namespace Nrpagetab {
void Register() { flatlook::RegisterOnPalette(ClassOf<TNRPageTab>()); }
}  // namespace Nrpagetab
