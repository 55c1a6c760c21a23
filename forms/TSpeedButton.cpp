// TSpeedButton.
#include "forms/TSpeedButton.h"

#include <algorithm>

#include "forms/TPanel.h"
#include "forms/TWinControl.h"

// Runs a button without a window of its own as a small state machine: mouse and CM_ messages
// change down_, state_ and mouseIn_, and Paint derives the whole look from them. down_ is the
// lasting state of a grouped button, while state_ is what is drawn at the moment, including a
// press not yet finished. A click is completed in MouseUp, which toggles grouped buttons through
// SetDown before it calls Click. Buttons of a group keep no list of each other; they are told
// through their common parent with CM_BUTTONPRESSED.
TSpeedButton::TSpeedButton(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  // Transparent at first: not opaque, so that the parent paints what it leaves undrawn (a
  // flat button, up and without the mouse, draws nothing over it).
  SetControlStyle(csCaptureMouse | csDoubleClicks);
  SetParentFont(true);
  SetParentColor(true);
  glyph_.OnChange = [this](TObject *) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() {
  BeginDestroy();
  // The handler captures this, so it is taken off before the members are destroyed.
  glyph_.OnChange = nullptr;
}

// Expands to a whole setter body, with a return that leaves the setter when nothing changes. The
// value is evaluated twice, so it must have no side effects.
#define SPEED_SETTER(field, value) \
  if ((field) == (value)) return;  \
  (field) = (value);               \
  Invalidate();

void TSpeedButton::SetFlat(bool value) { SPEED_SETTER(flat_, value) }
// The lower limit of 1 matters because the glyph's width is divided by this number.
void TSpeedButton::SetNumGlyphs(int value) { SPEED_SETTER(numGlyphs_, std::clamp(value, 1, 4)) }
void TSpeedButton::SetAllowAllUp(bool value) { SPEED_SETTER(allowAllUp_, value) }
void TSpeedButton::SetLayout(TButtonLayout value) { SPEED_SETTER(layout_, value) }
void TSpeedButton::SetSpacing(int value) { SPEED_SETTER(spacing_, value) }
void TSpeedButton::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  // The style must follow the field: an opaque control promises to cover its whole area, which a
  // transparent one does not do in Paint.
  SetControlStyle(value ? (ControlStyle() & ~csOpaque) : (ControlStyle() | csOpaque));
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  // A button that is already down brings up the down button of the group it joins.
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
  // Without a group there is no lasting down state, so a request for it turns into a request for
  // up.
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  // A down button refuses to come up by itself unless allowAllUp_ is set. The message from another
  // button of the group gets round this by clearing down_ directly in Dispatch.
  if (down_ && !allowAllUp_) return;
  down_ = value;
  state_ = value ? bsExclusive : bsUp;
  Invalidate();
  if (value) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || !Parent() || !down_) return;
  TWinControl *p = Parent();
  // The message goes to the parent's other controls of whatever kind; the receiver compares the
  // group number in WParam with its own and ignores the rest.
  for (int i = 0; i < p->ControlCount(); ++i)
    if (p->Controls(i) != this)
      p->Controls(i)->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this));
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its bsExclusive look during the press, but dragging_ is
  // still set so that the release counts.
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
  // An up button looks pressed only while the mouse is over it, so dragging off shows that the
  // release will not click; a down one looks the same either way. At 23 by 22, x from 0 to 22 and
  // y from 0 to 21 are inside.
  const TButtonState now = inside ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
  if (now != state_) {
    state_ = now;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The inherited method can run user code that destroys the button, so the fields are read only
  // after the guard has been asked.
  TAliveGuard alive(this);
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!alive.Alive() || !dragging_ || button != mbLeft) return;
  dragging_ = false;
  const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
  if (groupIndex_ == 0) {
    state_ = bsUp;
    mouseIn_ = mouseIn_ && inside;
  } else if (inside) {
    // SetDown may refuse: clicking the down button of a group without allowAllUp_ leaves it down,
    // and Click still runs.
    SetDown(!down_);
    if (down_) state_ = bsExclusive;
  }
  Invalidate();
  // Last, because the click handler may destroy the button and nothing after it touches the
  // fields.
  if (inside) Click();
}

void TSpeedButton::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED:
      // LParam holds the sender, compared by address only, and down_ is cleared without SetDown,
      // which would refuse when allowAllUp_ is off.
      if (reinterpret_cast<TSpeedButton *>(m.LParam) != this && static_cast<int>(m.WParam) == groupIndex_ && down_) {
        down_ = false;
        state_ = bsUp;
        Invalidate();
      }
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      mouseIn_ = m.Msg == CM_MOUSEENTER;
      if (flat_ && Enabled()) Invalidate();
      break;
    case CM_ENABLEDCHANGED:
      // down_ outlives disabling, so a grouped button that was down returns to bsExclusive when
      // enabled again.
      state_ = !Enabled() ? bsDisabled : (down_ ? bsExclusive : bsUp);
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(m);
}

void TSpeedButton::DrawGlyph(TCanvas *canvas, int x, int y) {
  if (glyph_.Empty()) return;
  platform::Surface all;
  if (!glyph_.ToSurface(&all, nullptr)) return;
  const uint32_t key = platform::PixelFromColor(ColorToRGB(glyph_.TransparentColor()));
  const int w = all.width / numGlyphs_, h = all.height;
  int part = 0;
  // A picture is chosen only if the strip has it, otherwise the first one serves: with two
  // pictures a pressed button still shows picture 0.
  if (!Enabled() && numGlyphs_ > 1) part = 1;
  else if (state_ == bsDown && numGlyphs_ > 2) part = 2;
  else if (state_ == bsExclusive && numGlyphs_ > 3) part = 3;
  platform::Surface pic;
  pic.Resize(w, h, 0);
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 1);
  const uint32_t shadow = platform::PixelFromColor(ColorToRGB(clBtnShadow));
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // Rows are those of the whole strip, so the step is its full width. In a strip 64 wide with
      // four pictures of 16, pixel (3, 2) of picture 1 is at 2 * 64 + 16 + 3 = 147.
      const size_t src = static_cast<size_t>(yy) * all.width + part * w + xx;
      // A disabled button with a single picture gets a silhouette in the shadow colour. The mask
      // below still compares the original pixels with the key, so the shape is kept.
      pic.SetPixel(xx, yy, (!Enabled() && numGlyphs_ == 1) ? shadow : all.pixels[src]);
      mask[static_cast<size_t>(yy) * w + xx] = all.pixels[src] != key;
    }
  DrawMaskedPicture(canvas->Handle(), RECT{x, y, x + w, y + h}, pic, mask);
}

void TSpeedButton::Paint() {
  TCanvas *c = Canvas();
  RECT r = ClientRect();
  const bool pressed = state_ == bsDown || state_ == bsExclusive;
  if (!flat_ || pressed || (mouseIn_ && Enabled())) {
    c->Brush()->SetStyle(bsSolid);
    // A button held down is lighter while the mouse is elsewhere, and takes the normal face colour
    // under it.
    c->Brush()->SetColor(state_ == bsExclusive && !mouseIn_ ? cl3DLight : clBtnFace);
    c->FillRect(r);
    RECT f = r;
    if (pressed)
      Frame3D(c, f, clBtnShadow, clBtnHighlight, 1);
    else if (flat_)
      Frame3D(c, f, clBtnHighlight, clBtnShadow, 1);
    else {
      Frame3D(c, f, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(c, f, clBtnFace, clBtnShadow, 1);
    }
  } else if (!transparent_) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  // Glyph and caption as one block in the middle.
  const std::string text = Caption();
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  SIZE ts{0, 0};
  if (!text.empty()) {
    RECT calc{0, 0, 0, 0};
    // Only measures: DT_CALCRECT puts the text's size into calc and draws nothing.
    c->DrawText(text, calc, DT_SINGLELINE | DT_CALCRECT);
    ts = SIZE{calc.right, calc.bottom};
  }
  const int gw = glyph_.Empty() ? 0 : glyph_.Width() / numGlyphs_, gh = glyph_.Empty() ? 0 : glyph_.Height();
  // The spacing counts only when there are both a picture and a text, so that one alone is centred
  // exactly.
  const int gap = (gw && ts.cx) ? spacing_ : 0;
  const bool vertical = layout_ == blGlyphTop || layout_ == blGlyphBottom;
  const int bw = vertical ? std::max<int>(gw, ts.cx) : gw + gap + ts.cx;
  const int bh = vertical ? gh + gap + ts.cy : std::max<int>(gh, ts.cy);
  // For a 16 by 16 glyph left of a 30 by 13 text with spacing 4, the block is 50 by 16. On a 100
  // by 22 button it starts at (25, 3), and the text at (45, 4).
  int x = (r.right - bw) / 2, y = (r.bottom - bh) / 2;
  // The contents move one pixel right and down with the pressed frame.
  if (pressed) {
    ++x;
    ++y;
  }
  // These are the places for blGlyphLeft, which falls to the default case; the other layouts
  // replace what differs.
  int gx = x, gy = y + (bh - gh) / 2, tx = x + gw + gap, ty = y + (bh - ts.cy) / 2;
  switch (layout_) {
    case blGlyphRight:
      tx = x;
      gx = x + ts.cx + gap;
      break;
    case blGlyphTop:
      gx = x + (bw - gw) / 2;
      gy = y;
      tx = x + (bw - ts.cx) / 2;
      ty = y + gh + gap;
      break;
    case blGlyphBottom:
      tx = x + (bw - ts.cx) / 2;
      ty = y;
      gx = x + (bw - gw) / 2;
      gy = y + ts.cy + gap;
      break;
    default:
      break;
  }
  if (gw) DrawGlyph(c, gx, gy);
  if (!text.empty()) {
    // A clear brush keeps the text from painting a background over the face or the parent.
    c->Brush()->SetStyle(bsClear);
    RECT tr{tx, ty, tx + ts.cx, ty + ts.cy};
    c->DrawText(text, tr, DT_SINGLELINE);
  }
}
