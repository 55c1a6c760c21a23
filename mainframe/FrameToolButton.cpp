/*
 * Paints a tool button by hand in the frame's skin colours, which are read at each paint, so a
 * changed skin shows at the next redraw.
 */
#include "mainframe/FrameToolButton.h"

#include "forms/TCanvas.h"
#include "mainframe/TMFrame.h"

TFrameToolButton::TFrameToolButton(TComponent *owner, const TMFrame &frame) : TSpeedButton(owner), frame_(frame) {
  SetFlat(true);
  SetTransparent(true);
}

void TFrameToolButton::Paint() {
  // A button cut off at the bar's right end is not drawn at all.
  if (Parent() && Left() + Width() > Parent()->ClientWidth()) return;
  TCanvas *c = Canvas();
  const RECT r = ClientRect();
  const bool pressed = State() == bsDown || State() == bsExclusive;
  if (pressed || Down() || (MouseInControl() && Enabled())) {
    HDC dc = c->Handle();
    HBRUSH brush = CreateSolidBrush(frame_.skinHotBackground);
    HPEN pen = CreatePen(PS_SOLID, 1, frame_.skinCtrlBorder);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
    // The old brush and pen go back first, since a GDI object must not be deleted while selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  const std::string text = Caption();
  if (text.empty()) return;
  // The canvas gets a copy of the button's font, so greying it leaves the button's own colour
  // untouched.
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  RECT t = r;
  if (pressed) OffsetRect(&t, 1, 1);
  c->DrawText(text, t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}
