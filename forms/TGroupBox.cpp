// TGroupBox.
#include "forms/TGroupBox.h"

#include "platform/Controls.h"

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
}

void TGroupBox::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_BUTTON);
  p.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
}

void TGroupBox::AdjustClientRect(RECT &r) {
  // Inside the frame, below the caption's line.
  const int text = Font()->Height() < 0 ? -Font()->Height() : Font()->Height();
  r.top += text + 2;
  InflateRect(&r, -2, -2);
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
}

void TGroupBox::Dispatch(TMessage &m) {
  if (m.Msg == WM_NCHITTEST) {
    // The group box itself takes the mouse (the class lets it through to the parent).
    m.Result = HTCLIENT;
    return;
  }
  TWinControl::Dispatch(m);
}
