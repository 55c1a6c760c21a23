// TToolButton, TToolBar.
#include "forms/TToolBar.h"

#include <algorithm>

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kDropArrowWidth = 12;
constexpr int kTop = 2;  // the gap above the first row

// Right and bottom edges are exclusive: a rectangle ending at x = 23 does not meet one starting at
// 23.
bool Intersects(const RECT &a, const RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ---- TToolButton ----

TToolButton::TToolButton(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  SetControlStyle(csCaptureMouse | csDoubleClicks);
}

TToolButton::~TToolButton() {
  BeginDestroy();
  // The bar keeps plain pointers, so the button must leave the list before it is gone.
  if (TToolBar *bar = ToolBar()) bar->RemoveButton(this);
}

// Null without a parent, and also when the parent is some other kind of control.
TToolBar *TToolButton::ToolBar() const { return dynamic_cast<TToolBar *>(Parent()); }

int TToolButton::Index() const {
  TToolBar *bar = ToolBar();
  if (!bar) return -1;
  const auto &b = bar->buttons_;
  const auto it = std::find(b.begin(), b.end(), this);
  return it == b.end() ? -1 : static_cast<int>(it - b.begin());
}

void TToolButton::SetParent(TWinControl *parent) {
  if (parent == Parent()) return;
  // ToolBar() goes by Parent(), so the old bar has to be told before the parent changes and the
  // new bar after it.
  if (TToolBar *old = ToolBar()) old->RemoveButton(this);
  TGraphicControl::SetParent(parent);
  if (TToolBar *bar = ToolBar()) bar->AddButton(this);
}

void TToolButton::Redraw() { Invalidate(); }

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (value == style_) return;
  style_ = value;
  // Only gaps get a width here, because ArrangeButtons keeps the width of a gap but sets that of
  // the other buttons itself.
  if (value == tbsSeparator || value == tbsDivider) SetWidth(kSeparatorWidth);
  if (TToolBar *bar = ToolBar()) bar->ArrangeButtons();
  Redraw();
}

void TToolButton::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Redraw();
}

// Walks both ways from this button for as long as the neighbours are grouped check buttons. With
// A, B, a separator and C, where all but the separator are grouped checks, the group of B is A and
// B. A button that is not a grouped check on a bar is a group of its own.
std::vector<TToolButton *> TToolButton::Group() const {
  std::vector<TToolButton *> group;
  TToolBar *bar = ToolBar();
  auto *self = const_cast<TToolButton *>(this);
  if (!bar || !grouped_ || style_ != tbsCheck) return {self};
  const auto &b = bar->buttons_;
  const int at = Index();
  auto member = [](const TToolButton *t) { return t->grouped_ && t->style_ == tbsCheck; };
  int first = at, last = at;
  while (first > 0 && member(b[static_cast<size_t>(first - 1)])) --first;
  while (last + 1 < static_cast<int>(b.size()) && member(b[static_cast<size_t>(last + 1)])) ++last;
  for (int i = first; i <= last; ++i) group.push_back(b[static_cast<size_t>(i)]);
  return group;
}

void TToolButton::SetDown(bool value) {
  if (value == down_) return;
  // Only going down touches the others. Letting a button up leaves the whole group up, which
  // SetDown allows whatever AllowAllUp says; that rule is applied in MouseUp.
  if (value)
    for (TToolButton *other : Group())
      if (other != this && other->down_) {
        other->down_ = false;
        other->Redraw();
      }
  down_ = value;
  Redraw();
}

void TToolButton::SetGrouped(bool value) {
  if (value == grouped_) return;
  grouped_ = value;
  // Two buttons of a new group that are down: the later ones come up.
  if (value && down_)
    for (TToolButton *other : Group())
      if (other != this && other->down_) {
        // This button gives way, and the one that was already down in the group it joins stays
        // down.
        down_ = false;
        Redraw();
        break;
      }
}

void TToolButton::SetIndeterminate(bool value) {
  if (value == indeterminate_) return;
  indeterminate_ = value;
  Redraw();
}

void TToolButton::SetMarked(bool value) {
  if (value == marked_) return;
  marked_ = value;
  Redraw();
}

void TToolButton::SetWrap(bool value) {
  if (value == wrap_) return;
  wrap_ = value;
  if (TToolBar *bar = ToolBar()) bar->ArrangeButtons();
}

void TToolButton::SetDropdownMenu(TPopupMenu *menu) {
  if (dropdownMenu_ == menu) return;
  // The menu is not owned. Being registered with it lets Notification clear the pointer when the
  // menu is destroyed first.
  if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TToolButton::Notification(TComponent *component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

TCustomDrawState TToolButton::DrawState() const {
  TCustomDrawState s = 0;
  // A button held down looks pressed only while the mouse is over it, so dragging off shows that
  // letting go there will not click.
  if (pressed_ && pressedInside_) s |= cdsSelected;
  if (down_) s |= cdsChecked;
  if (!Enabled()) s |= cdsDisabled | cdsGrayed;
  if (hot_ && Enabled()) s |= cdsHot;
  if (indeterminate_) s |= cdsIndeterminate;
  if (marked_) s |= cdsMarked;
  return s;
}

void TToolButton::Click() { TGraphicControl::Click(); }

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The menu and the event handlers may delete this button, so the guard is asked before members
  // are used again.
  TAliveGuard alive(this);
  if (button == mbLeft && Enabled() && style_ != tbsSeparator && style_ != tbsDivider) {
    // The last 12 pixels are the arrow part: on a button 35 wide, x from 23 on. A press there
    // opens the menu and leaves pressed_ false, so MouseUp makes no click of it. Without a menu
    // the arrow part acts like the rest of the button.
    if (style_ == tbsDropDown && dropdownMenu_ && x >= Width() - kDropArrowWidth) {
      // The menu opens at the lower left corner of the button.
      const POINT at = ClientToScreen(POINT{0, Height()});
      dropdownMenu_->SetPopupComponent(this);
      dropdownMenu_->Popup(at.x, at.y);
      if (!alive.Alive()) return;
    } else {
      pressed_ = pressedInside_ = true;
      Redraw();
    }
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseMove(TShiftState shift, int x, int y) {
  if (pressed_) {
    // The mouse is captured during a press, so coordinates outside the button arrive here too and
    // need this test.
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      Redraw();
    }
  }
  TGraphicControl::MouseMove(shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  // A click needs both the press and the release on the button, since pressed_ is set only by a
  // press here.
  if (button == mbLeft && pressed_) {
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    // Cleared before Click, so that OnClick finds the button released even if it shows a dialog.
    pressed_ = pressedInside_ = false;
    Redraw();
    if (inside) {
      // Down changes before Click, so OnClick sees the new state. A grouped button that is down,
      // without AllowAllUp, skips the toggle but is still clicked.
      if (style_ == tbsCheck && !(grouped_ && down_ && !allowAllUp_)) SetDown(!down_);
      Click();
      if (!alive.Alive()) return;
    }
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      hot_ = m.Msg == CM_MOUSEENTER;
      Redraw();
      break;
    case CM_ENABLEDCHANGED:
      Redraw();
      break;
    case CM_TEXTCHANGED:
    case CM_VISIBLECHANGED: {
      // The base class handles the message first, then the bar is laid out with the new caption or
      // visibility. The handling may delete the button, hence the guard, and the return keeps the
      // message from being dispatched twice.
      TAliveGuard alive(this);
      TGraphicControl::Dispatch(m);
      if (!alive.Alive()) return;
      if (TToolBar *bar = ToolBar()) bar->ArrangeButtons();
      return;
    }
    default:
      break;
  }
  TGraphicControl::Dispatch(m);
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
  BeginDestroy();
  // This only empties the list and deletes no button.
  buttons_.clear();
}

TToolButton *TToolBar::Buttons(int index) const {
  return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void TToolBar::AddButton(TToolButton *button) {
  // A button already listed keeps its place, so it is never laid out or drawn twice.
  if (std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end()) return;
  buttons_.push_back(button);
  ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton *button) {
  buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
  if (!Destroying()) ArrangeButtons();
}

void TToolBar::SetImages(TImageList *images) {
  if (images_ == images) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images) images->FreeNotification(this);
  ArrangeButtons();
  Invalidate();
}

void TToolBar::Notification(TComponent *component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // The image list belongs to someone else; once it is destroyed, the buttons are drawn without
  // pictures.
  if (operation == opRemove && component == images_) {
    images_ = nullptr;
    Invalidate();
  }
}

// The body of a whole setter: it returns from the function when nothing changes, and it evaluates
// value twice, so the argument must have no side effects. The limited value is what gets compared
// and stored: SetButtonWidth(0) stores 1.
#define TOOLBAR_SETTER(field, value) \
  if ((field) == (value)) return;    \
  (field) = (value);                 \
  ArrangeButtons();                  \
  Invalidate();

void TToolBar::SetButtonWidth(int value) { TOOLBAR_SETTER(buttonWidth_, std::max(1, value)) }
void TToolBar::SetButtonHeight(int value) { TOOLBAR_SETTER(buttonHeight_, std::max(1, value)) }
void TToolBar::SetShowCaptions(bool value) { TOOLBAR_SETTER(showCaptions_, value) }
void TToolBar::SetFlat(bool value) { TOOLBAR_SETTER(flat_, value) }
void TToolBar::SetWrapable(bool value) { TOOLBAR_SETTER(wrapable_, value) }
void TToolBar::SetIndent(int value) { TOOLBAR_SETTER(indent_, std::max(0, value)) }

void TToolBar::Resize() {
  // A new client width can move the points where rows wrap.
  ArrangeButtons();
  TCustomControl::Resize();
}

void TToolBar::ArrangeButtons() {
  // Placing a button can lead back here through its own notifications; arranging_ makes such an
  // inner call return at once.
  if (arranging_ || Destroying()) return;
  arranging_ = true;
  const int right = ClientWidth();
  int width = buttonWidth_;
  if (showCaptions_) {
    // Buttons with captions are as wide as the widest caption needs.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    for (TToolButton *b : buttons_) {
      const std::string text = b->Caption();
      SIZE sz{0, 0};
      GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
      // Adds 8 pixels of room around the text: a widest caption of 40 makes the buttons 48 wide.
      // Hidden buttons count here too, so hiding one does not narrow the rest.
      width = std::max(width, static_cast<int>(sz.cx) + 8);
    }
    // The old font goes back in before the DC is deleted, as a GDI object should not stay selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  int x = indent_, y = kTop;
  rows_ = buttons_.empty() ? 0 : 1;
  bool wrapNext = false;
  for (TToolButton *b : buttons_) {
    // A hidden button takes no room, and its Wrap has no effect.
    if (!b->Visible()) continue;
    const bool gap = b->style_ == tbsSeparator || b->style_ == tbsDivider;
    int w = gap ? b->Width() : width;
    if (b->style_ == tbsDropDown) w += kDropArrowWidth;
    // With no indent, buttons 23 wide and a client width of 150, six buttons end at 138. The
    // seventh would end at 161, so it starts the next row at x = 0, y = 24. A gap does not wrap
    // for lack of room, and x > indent_ keeps a button wider than the bar from leaving an empty
    // row behind. Wrap on the button before forces a new row even when Wrapable is off.
    if (wrapNext || (wrapable_ && !gap && x > indent_ && x + w > right)) {
      x = indent_;
      y += buttonHeight_;
      // Rows are only counted; the height of the bar is not adjusted to them here.
      ++rows_;
    }
    wrapNext = b->wrap_;
    b->SetBounds(x, y, w, buttonHeight_);
    x += w;
  }
  arranging_ = false;
}

void TToolBar::Paint() {
  TCanvas *c = Canvas();
  // Set anew for each painting, because DrawButton and the handlers change the canvas font.
  c->Font()->Assign(Font());
  const RECT client = ClientRect();
  const RECT clip = c->ClipRect();
  bool defaultDraw = true;
  Fire(OnAdvancedCustomDraw, this, client, cdPreErase, defaultDraw);
  if (defaultDraw) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
  }
  // Handlers get this flag by reference, so it is set back to true before each stage. After
  // cdPostErase and cdPostPaint the answer is not used.
  defaultDraw = true;
  Fire(OnAdvancedCustomDraw, this, client, cdPostErase, defaultDraw);
  defaultDraw = true;
  Fire(OnAdvancedCustomDraw, this, client, cdPrePaint, defaultDraw);
  if (defaultDraw) {
    // A copy, so a handler that adds or moves buttons does not invalidate the loop.
    const std::vector<TToolButton *> buttons = buttons_;
    for (TToolButton *b : buttons) {
      if (!b->Visible() || !Intersects(b->BoundsRect(), clip)) continue;
      // Taken once, so both stages and the default drawing see the same state. Flags set in
      // cdPrePaint are passed on to DrawButton.
      const TCustomDrawState state = b->DrawState();
      TTBCustomDrawFlags flags = 0;
      bool buttonDefault = true;
      Fire(OnAdvancedCustomDrawButton, this, b, state, cdPrePaint, flags, buttonDefault);
      if (buttonDefault) DrawButton(b, state, flags);
      buttonDefault = true;
      Fire(OnAdvancedCustomDrawButton, this, b, state, cdPostPaint, flags, buttonDefault);
    }
  }
  defaultDraw = true;
  Fire(OnAdvancedCustomDraw, this, client, cdPostPaint, defaultDraw);
}

void TToolBar::DrawButton(TToolButton *button, TCustomDrawState state, TTBCustomDrawFlags flags) {
  TCanvas *c = Canvas();
  HDC dc = c->Handle();
  // The button has no window of its own, so its bounds in the bar are already the coordinates to
  // draw at.
  RECT r = button->BoundsRect();
  if (button->style_ == tbsSeparator) return;
  if (button->style_ == tbsDivider) {
    // A strip 2 pixels wide at the middle: for a divider from 100 to 108 it runs from 103 to 105.
    RECT line{(r.left + r.right) / 2 - 1, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  const bool pressed = (state & cdsSelected) != 0;
  const bool checked = (state & cdsChecked) != 0;
  const bool hot = (state & cdsHot) != 0;
  const bool enabled = !(state & cdsDisabled);
  RECT face = r;
  // Picture and caption are centred in the face, which leaves out the arrow part.
  if (button->style_ == tbsDropDown) face.right -= kDropArrowWidth;
  c->Brush()->SetStyle(bsSolid);
  // The light fill marks a button that is down and at rest. Under the mouse or while pressed it
  // gives way to the plain background or, if the handler asked for it, the highlight.
  if (checked && !pressed && !hot) {
    c->Brush()->SetColor(cl3DLight);
    c->FillRect(face);
  } else if (hot && (flags & tbHiliteHotTrack)) {
    c->Brush()->SetColor(clHighlight);
    c->FillRect(face);
  }
  if (!(flags & tbNoEdges)) {
    RECT e = r;
    // Sunken wins over raised. A flat bar shows a raised edge only under the mouse, other bars
    // show it all the time.
    if (pressed || checked)
      DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
    else if (hot || !flat_)
      DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
    if (button->style_ == tbsDropDown && (pressed || checked || hot || !flat_)) {
      RECT split{face.right, r.top, r.right, r.bottom};
      DrawEdge(dc, &split, BDR_RAISEDINNER, BF_LEFT);
    }
  }
  // Contents move by one pixel right and down with the sunken edge, unless tbNoOffset is set.
  const int offset = (pressed || checked) && !(flags & tbNoOffset) ? 1 : 0;
  const int fw = face.right - face.left, fh = face.bottom - face.top;
  int textTop = face.top + 3;
  if (images_ && button->imageIndex_ >= 0 && button->imageIndex_ < images_->Count()) {
    const int iw = images_->Width(), ih = images_->Height();
    const int ix = face.left + (fw - iw) / 2 + offset;
    // With captions the picture sits at the top to leave room below it, otherwise it is centred.
    // For a face top of 2 and a picture 16 high, iy is 5 and the text starts at 22.
    const int iy = (showCaptions_ ? face.top + 3 : face.top + (fh - ih) / 2) + offset;
    images_->Draw(c, ix, iy, button->imageIndex_, enabled);
    textTop = iy + ih + 1;
  }
  if (showCaptions_) {
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(enabled ? Font()->Color() : clGrayText);
    // The textTop taken from a picture already contains the offset, so it is not added a second
    // time.
    RECT t{face.left + offset, textTop + (images_ ? 0 : offset), face.right + offset, face.bottom};
    c->DrawText(button->Caption(), t, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (button->style_ == tbsDropDown) {
    // A small arrow pointing down in the arrow part.
    const int ax = face.right + kDropArrowWidth / 2, ay = (r.top + r.bottom) / 2 - 1;
    c->Pen()->SetColor(enabled ? clBtnText : clGrayText);
    // LineTo leaves out its end point, so the three lines are 5, 3 and 1 pixels long and form the
    // arrow.
    for (int i = 0; i < 3; ++i) {
      c->MoveTo(ax - 2 + i, ay + i);
      c->LineTo(ax + 3 - i, ay + i);
    }
  }
  if (state & cdsMarked && !(flags & tbNoMark)) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clHighlight);
    // One pixel inside the bounds, so the button's edge stays visible around the mark.
    c->FrameRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  }
}
