// TXPRadioButton: a TRadioButton (grouping, arrows, OnClick) that paints itself: a round
// antialiased outline, the 13 x 13 disc in its normal, hot or pressed face (a disabled one
// shows only the grey outline), the dot when checked, and the caption at x = 19 with a focus
// rectangle while it is pressed or focused.
#pragma once

#include "controls/OwnerDrawnButton.h"
#include "forms/TButton.h"

class TXPRadioButton : public TOwnerDrawnButton<TRadioButton> {
 public:
  explicit TXPRadioButton(TComponent *AOwner);

 protected:
  bool RepaintsOn(UINT message) const override;
  void OnPaint(HDC dc) override { DrawCurrentFace(dc); }
  void DrawFace(HDC dc, flatlook::Face face) override;
  void DrawCheckMarker(HDC dc);
  void DrawCaption(HDC dc);
};

namespace Xpradiobutton {
void Register();
}  // namespace Xpradiobutton
