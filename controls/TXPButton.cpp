// TXPButton.
#include "controls/TXPButton.h"

#include <typeinfo>

#include "controls/ButtonFaces.h"

// Draws the push button in layers into the buffer that PaintBuffered supplies: first the face with
// its caption, then the focus rectangle. The Default face replaces only the Normal one, so
// disabled, pressed and hot win over it.
TXPButton::TXPButton(TComponent *AOwner) : TOwnerDrawnButton<TButton>(AOwner) {}

void TXPButton::OnPaint(HDC paintDC) {
  TAliveGuard alive(this);
  buttonfaces::PaintBuffered(paintDC, Width(), Height(), [&](HDC dc) {
    if (CurrentFace() == flatlook::Face::Normal && Default())
      DrawDefault(dc);
    else
      DrawCurrentFace(dc);
    // Drawing the caption can run a handler that destroys the button, and then no member may be
    // read.
    if (!alive.Alive()) return;
    const bool focus = tracker_.pressed || HasFocusState();
    // Noting the mark can raise OnEnter or OnExit, so a false result ends the paint here.
    if (!NoteFocusMark(focus)) return;
    if (focus) {
      const RECT r{3, 3, Width() - 3, Height() - 3};
      DrawFocusRect(dc, &r);
    }
  });
}

void TXPButton::DrawFace(HDC dc, flatlook::Face face) {
  // The plain caption stays inside its rectangle; a handler or a derived class's caption
  // may paint anywhere.
  if (!OnDrawCaption && typeid(*this) == typeid(TXPButton)) return buttonfaces::PaintPlainFace(this, dc, face);
  buttonfaces::PaintFace(Handle(), dc, face, Width(), Height(), [this](HDC d) { DrawCaption(d); });
}

void TXPButton::DrawCaption(HDC dc) { buttonfaces::DrawPushCaption(this, dc, OnDrawCaption); }

namespace Xpbutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPButton>()); }
}  // namespace Xpbutton
