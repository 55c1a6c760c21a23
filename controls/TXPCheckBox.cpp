// TXPCheckBox.
#include "controls/TXPCheckBox.h"

#include "controls/CheckMarks.h"

// Paints the check box from back to front: the parent's background, the mark, the tick when
// checked, and last the caption with its focus rectangle.
TXPCheckBox::TXPCheckBox(TComponent *AOwner) : TOwnerDrawnButton<TCheckBox>(AOwner) {}

bool TXPCheckBox::RepaintsOn(UINT message) const {
  return TOwnerDrawnButton::RepaintsOn(message) || message == CM_CHANGED;
}

void TXPCheckBox::DrawFace(HDC dc, flatlook::Face face) {
  // Centres the 13-pixel mark: a height of 17 gives top 2, so the mark covers rows 2 to 14.
  const int top = (Height() - 13) >> 1;
  flatlook::FillParentBackground(Handle(), dc, Width(), Height());
  if (face == flatlook::Face::Disabled)
    flatlook::FrameSolid(dc, RECT{1, top, 14, top + 13}, flatlook::kDisabledMark);
  else
    checkmarks::DrawCheckBoxImage(dc, face, top);
  if (Checked()) DrawCheckMarker(dc);
  DrawCaption(dc);
}

void TXPCheckBox::DrawCheckMarker(HDC dc) { checkmarks::DrawTick(dc, Height(), Enabled()); }

void TXPCheckBox::DrawCaption(HDC dc) {
  const bool focus = tracker_.pressed || HasFocusState();
  // NoteFocusMark can raise events, so it comes last.
  if (checkmarks::DrawMarkCaption(this, dc, focus)) NoteFocusMark(focus);
}

namespace Xpcheckbox {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPCheckBox>()); }
}  // namespace Xpcheckbox
