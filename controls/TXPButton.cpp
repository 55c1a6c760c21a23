// TXPButton.
#include "controls/TXPButton.h"

#include "controls/ButtonFaces.h"

TXPButton::TXPButton(TComponent *AOwner) : TOwnerDrawnButton<TButton>(AOwner) {}

bool TXPButton::RepaintsOn(UINT message) const { return message == CM_ENABLEDCHANGED || message == CN_DRAWITEM; }

void TXPButton::OnPaint(HDC paintDC) {
  TAliveGuard alive(this);
  buttonfaces::PaintBuffered(paintDC, Width(), Height(), [&](HDC dc) {
    if (!Enabled())
      DrawDisabled(dc);
    else if (tracker_.pressed)
      DrawPressed(dc);
    else if (tracker_.hot)
      DrawHot(dc);
    else if (Default())
      DrawDefault(dc);
    else
      DrawNormal(dc);
    if (!alive.Alive()) return;
    const bool focus = tracker_.pressed || HasFocusState();
    if (!NoteFocusMark(focus)) return;
    if (focus) {
      const RECT r{3, 3, Width() - 3, Height() - 3};
      DrawFocusRect(dc, &r);
    }
  });
}

void TXPButton::DrawFace(HDC dc, flatlook::Face face) {
  buttonfaces::PaintFace(Handle(), dc, face, Width(), Height(), [this](HDC d) { DrawCaption(d); });
}

void TXPButton::DrawNormal(HDC dc) { DrawFace(dc, flatlook::Face::Normal); }
void TXPButton::DrawDefault(HDC dc) { DrawFace(dc, flatlook::Face::Default); }
void TXPButton::DrawHot(HDC dc) { DrawFace(dc, flatlook::Face::Hot); }
void TXPButton::DrawPressed(HDC dc) { DrawFace(dc, flatlook::Face::Pressed); }
void TXPButton::DrawDisabled(HDC dc) { DrawFace(dc, flatlook::Face::Disabled); }

void TXPButton::DrawCaption(HDC dc) { buttonfaces::DrawPushCaption(this, dc, OnDrawCaption); }

namespace Xpbutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPButton>()); }
}  // namespace Xpbutton
