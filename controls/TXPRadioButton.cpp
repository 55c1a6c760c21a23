// TXPRadioButton.
#include "controls/TXPRadioButton.h"

#include "controls/CheckMarks.h"

TXPRadioButton::TXPRadioButton(TComponent *AOwner) : TOwnerDrawnButton<TRadioButton>(AOwner) {}

bool TXPRadioButton::RepaintsOn(UINT message) const {
  return message == CM_ENABLEDCHANGED || message == CM_CHANGED || message == CM_TABSTOPCHANGED ||
         message == CN_DRAWITEM;
}

void TXPRadioButton::OnPaint(HDC dc) {
  if (!Enabled())
    DrawDisabled(dc);
  else if (tracker_.pressed)
    DrawPressed(dc);
  else if (tracker_.hot)
    DrawHot(dc);
  else
    DrawNormal(dc);
}

void TXPRadioButton::DrawFace(HDC dc, flatlook::Face face) {
  const int top = (Height() - 13) >> 1;
  const bool disabled = face == flatlook::Face::Disabled;
  flatlook::FillParentBackground(Handle(), dc, Width(), Height());
  checkmarks::DrawRoundOutline(dc, 7, top + 6, 6, disabled ? flatlook::kDisabledMark : flatlook::kMarkBorder);
  if (!disabled) checkmarks::DrawRadioImage(dc, face, top);
  if (Checked()) DrawCheckMarker(dc);
  DrawCaption(dc);
}

void TXPRadioButton::DrawNormal(HDC dc) { DrawFace(dc, flatlook::Face::Normal); }
void TXPRadioButton::DrawHot(HDC dc) { DrawFace(dc, flatlook::Face::Hot); }
void TXPRadioButton::DrawPressed(HDC dc) { DrawFace(dc, flatlook::Face::Pressed); }
void TXPRadioButton::DrawDisabled(HDC dc) { DrawFace(dc, flatlook::Face::Disabled); }

void TXPRadioButton::DrawCheckMarker(HDC dc) { checkmarks::DrawDot(dc, Height(), Enabled()); }

void TXPRadioButton::DrawCaption(HDC dc) {
  checkmarks::DrawMarkCaption(this, dc, tracker_.pressed || HasFocusState());
}

namespace Xpradiobutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPRadioButton>()); }
}  // namespace Xpradiobutton
