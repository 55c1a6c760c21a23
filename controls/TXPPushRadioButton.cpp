// TXPPushRadioButton.
#include "controls/TXPPushRadioButton.h"

#include "controls/ButtonFaces.h"

// Draws a radio button with the push button's faces. RepaintsOn adds two notices to those the base
// repaints on, OnPaint passes the checked state along when the face is chosen, and DrawFace takes
// the plain path unless a caption handler is set.
TXPPushRadioButton::TXPPushRadioButton(TComponent *AOwner) : TOwnerDrawnButton<TRadioButton>(AOwner) {}

bool TXPPushRadioButton::RepaintsOn(UINT message) const {
  return TOwnerDrawnButton::RepaintsOn(message) || message == CM_TABSTOPCHANGED || message == CM_CHANGED;
}

void TXPPushRadioButton::OnPaint(HDC paintDC) {
  buttonfaces::PaintBuffered(paintDC, Width(), Height(), [&](HDC dc) { DrawCurrentFace(dc, Checked()); });
}

void TXPPushRadioButton::DrawFace(HDC dc, flatlook::Face face) {
  // The plain caption stays inside its rectangle; a handler may paint anywhere.
  if (!OnDrawCaption) return buttonfaces::PaintPlainFace(this, dc, face);
  // The caption is drawn from inside PaintFace, on the DC it hands over as d.
  buttonfaces::PaintFace(Handle(), dc, face, Width(), Height(), [this](HDC d) { DrawCaption(d); });
}

void TXPPushRadioButton::DrawCaption(HDC dc) { buttonfaces::DrawPushCaption(this, dc, OnDrawCaption); }

namespace Xppushradiobutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPPushRadioButton>()); }
}  // namespace Xppushradiobutton
