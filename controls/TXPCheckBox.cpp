// TXPCheckBox.
#include "controls/TXPCheckBox.h"

#include "controls/CheckMarks.h"

TXPCheckBox::TXPCheckBox(TComponent *AOwner) : TOwnerDrawnButton<TCheckBox>(AOwner) {}

bool TXPCheckBox::RepaintsOn(UINT message) const {
  return message == CM_ENABLEDCHANGED || message == CM_CHANGED || message == CN_DRAWITEM;
}

void TXPCheckBox::OnPaint(HDC dc) {
  if (!Enabled())
    DrawDisabled(dc);
  else if (tracker_.pressed)
    DrawPressed(dc);
  else if (tracker_.hot)
    DrawHot(dc);
  else
    DrawNormal(dc);
}

void TXPCheckBox::DrawFace(HDC dc, flatlook::Face face) {
  const int top = (Height() - 13) >> 1;
  flatlook::FillParentBackground(Handle(), dc, Width(), Height());
  if (face == flatlook::Face::Disabled)
    flatlook::FrameSolid(dc, RECT{1, top, 14, top + 13}, flatlook::kDisabledMark);
  else
    checkmarks::DrawCheckBoxImage(dc, face, top);
  if (Checked()) DrawCheckMarker(dc);
  DrawCaption(dc);
}

void TXPCheckBox::DrawNormal(HDC dc) { DrawFace(dc, flatlook::Face::Normal); }
void TXPCheckBox::DrawHot(HDC dc) { DrawFace(dc, flatlook::Face::Hot); }
void TXPCheckBox::DrawPressed(HDC dc) { DrawFace(dc, flatlook::Face::Pressed); }
void TXPCheckBox::DrawDisabled(HDC dc) { DrawFace(dc, flatlook::Face::Disabled); }

void TXPCheckBox::DrawCheckMarker(HDC dc) { checkmarks::DrawTick(dc, Height(), Enabled()); }

void TXPCheckBox::DrawCaption(HDC dc) {
  const bool focus = tracker_.pressed || HasFocusState();
  if (checkmarks::DrawMarkCaption(this, dc, focus)) NoteFocusMark(focus);
}

namespace Xpcheckbox {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPCheckBox>()); }
}  // namespace Xpcheckbox
