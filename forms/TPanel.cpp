// TCustomPanel and Frame3D.
#include "forms/TPanel.h"

// Draws one ring per pass, from the outside in. The right and bottom of r are exclusive but the
// lines run on their own coordinates, so both are pulled in by one for the loop and put back after
// it. With r = {0, 0, 10, 10} and width 1, the lines run at 0 and 9 and r comes back as {1, 1, 9,
// 9}.
void Frame3D(TCanvas *canvas, RECT &r, TColor topColor, TColor bottomColor, int width) {
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetMode(pmCopy);
  --r.bottom;
  --r.right;
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(topColor);
    canvas->Polyline({POINT{r.left, r.bottom}, POINT{r.left, r.top}, POINT{r.right, r.top}});
    canvas->Pen()->SetColor(bottomColor);
    // Polyline leaves out its last point, so ending at left - 1 still paints the bottom left
    // corner.
    canvas->Polyline({POINT{r.right, r.top}, POINT{r.right, r.bottom}, POINT{r.left - 1, r.bottom}});
    InflateRect(&r, -1, -1);
  }
  ++r.bottom;
  ++r.right;
}

TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

// The return leaves the setter itself when nothing changes. The value compared is the limited one:
// SetBevelWidth(0) on a width of 1 does nothing.
#define PANEL_SETTER(field, value) \
  if ((field) == (value)) return;  \
  (field) = (value);               \
  Realign();                       \
  Invalidate();

void TCustomPanel::SetBevelOuter(TBevelCut value) { PANEL_SETTER(bevelOuter_, value) }
void TCustomPanel::SetBevelInner(TBevelCut value) { PANEL_SETTER(bevelInner_, value) }
void TCustomPanel::SetBevelWidth(int value) { PANEL_SETTER(bevelWidth_, value < 1 ? 1 : value) }
void TCustomPanel::SetBorderWidth(int value) { PANEL_SETTER(borderWidth_, value < 0 ? 0 : value) }
void TCustomPanel::SetAlignment(TAlignment value) { PANEL_SETTER(alignment_, value) }

void TCustomPanel::AdjustClientRect(RECT &r) {
  // Must add up to what Paint draws around the middle, or children would cover the frames. Both
  // bevels at width 2 and a border of 3 give 2 + 3 + 2 = 7.
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  InflateRect(&r, -inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas *c = Canvas();
  RECT r = ClientRect();
  // Anything but bvLowered, bvSpace included, gets the raised colours.
  auto colours = [](TBevelCut cut, TColor *top, TColor *bottom) {
    *top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    *bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor top, bottom;
  if (bevelOuter_ != bvNone) {
    colours(bevelOuter_, &top, &bottom);
    Frame3D(c, r, top, bottom, bevelWidth_);
  }
  // The border is a frame in the panel's own colour; at width 0 it draws nothing and leaves r as
  // it was.
  Frame3D(c, r, Color(), Color(), borderWidth_);
  if (bevelInner_ != bvNone) {
    colours(bevelInner_, &top, &bottom);
    Frame3D(c, r, top, bottom, bevelWidth_);
  }
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  const std::string text = Caption();
  if (text.empty()) return;
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(bsClear);
  const UINT align = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
  c->DrawText(text, r, DT_SINGLELINE | DT_VCENTER | align);
}

void TCustomPanel::Dispatch(TMessage &m) {
  if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_COLORCHANGED || m.Msg == CM_FONTCHANGED) Invalidate();
  TCustomControl::Dispatch(m);
}
