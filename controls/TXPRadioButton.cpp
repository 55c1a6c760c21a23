// TXPRadioButton.
#include "controls/TXPRadioButton.h"

#include "controls/CheckMarks.h"

// Paints a radio button in layers: DrawFace lays the parent's background, then the outline, the
// disc, the dot and the caption, each over the one before.
TXPRadioButton::TXPRadioButton(TComponent *AOwner) : TOwnerDrawnButton<TRadioButton>(AOwner) {}

bool TXPRadioButton::RepaintsOn(UINT message) const {
  return TOwnerDrawnButton::RepaintsOn(message) || message == CM_CHANGED || message == CM_TABSTOPCHANGED;
}

void TXPRadioButton::DrawFace(HDC dc, flatlook::Face face) {
  // Centres the 13-pixel mark: a height of 17 gives top 2, so the mark takes rows 2 to 14 and the
  // outline's centre, top + 6, is row 8.
  const int top = (Height() - 13) >> 1;
  const bool disabled = face == flatlook::Face::Disabled;
  flatlook::FillParentBackground(Handle(), dc, Width(), Height());
  checkmarks::DrawRoundOutline(dc, 7, top + 6, 6, disabled ? flatlook::kDisabledMark : flatlook::kMarkBorder);
  if (!disabled) checkmarks::DrawRadioImage(dc, face, top);
  if (Checked()) DrawCheckMarker(dc);
  DrawCaption(dc);
}

void TXPRadioButton::DrawCheckMarker(HDC dc) { checkmarks::DrawDot(dc, Height(), Enabled()); }

void TXPRadioButton::DrawCaption(HDC dc) {
  checkmarks::DrawMarkCaption(this, dc, tracker_.pressed || HasFocusState());
}

namespace Xpradiobutton {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPRadioButton>()); }
}  // namespace Xpradiobutton
