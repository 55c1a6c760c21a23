// TXPPushRadioButton.
#include "controls/TXPPushRadioButton.h"

#include "controls/ButtonFaces.h"

TXPPushRadioButton::TXPPushRadioButton(TComponent *AOwner) : TOwnerDrawnButton<TRadioButton>(AOwner) {}

bool TXPPushRadioButton::RepaintsOn(UINT message) const {
  return message == CM_ENABLEDCHANGED || message == CM_TABSTOPCHANGED || message == CM_CHANGED ||
         message == CN_DRAWITEM;
}

void TXPPushRadioButton::OnPaint(HDC paintDC) {
  buttonfaces::PaintBuffered(paintDC, Width(), Height(), [&](HDC dc) {
    if (!Enabled())
      DrawDisabled(dc);
    else if (tracker_.pressed || Checked())
      DrawPressed(dc);
    else if (tracker_.hot)
      DrawHot(dc);
    else
      DrawNormal(dc);
  });
}

void TXPPushRadioButton::DrawFace(HDC dc, flatlook::Face face) {
  buttonfaces::PaintFace(Handle(), dc, face, Width(), Height(), [this](HDC d) { DrawCaption(d); });
}

void TXPPushRadioButton::DrawNormal(HDC dc) { DrawFace(dc, flatlook::Face::Normal); }
void TXPPushRadioButton::DrawHot(HDC dc) { DrawFace(dc, flatlook::Face::Hot); }
void TXPPushRadioButton::DrawPressed(HDC dc) { DrawFace(dc, flatlook::Face::Pressed); }
void TXPPushRadioButton::DrawDisabled(HDC dc) { DrawFace(dc, flatlook::Face::Disabled); }

void TXPPushRadioButton::DrawCaption(HDC dc) { buttonfaces::DrawPushCaption(this, dc, OnDrawCaption); }

namespace Xppushradiobutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPPushRadioButton>()); }
}  // namespace Xppushradiobutton
