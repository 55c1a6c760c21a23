// TXPCheckBox: a TCheckBox (toggling, keyboard, OnClick) that paints itself: the 13 x 13
// mark at (1, (H - 13) >> 1) in its normal, hot, pressed or disabled face, the tick when
// checked, and the caption at x = 19 with a focus rectangle while it is pressed or focused.
// The focus mark raises OnEnter when it first shows and OnExit when it first goes, as the
// push button's does.
#pragma once

#include "controls/OwnerDrawnButton.h"
#include "forms/TButton.h"

class TXPCheckBox : public TOwnerDrawnButton<TCheckBox> {
 public:
  explicit TXPCheckBox(TComponent *AOwner);

 protected:
  bool RepaintsOn(UINT message) const override;
  void OnPaint(HDC dc) override { DrawCurrentFace(dc); }
  void DrawFace(HDC dc, flatlook::Face face) override;
  void DrawCheckMarker(HDC dc);
  void DrawCaption(HDC dc);
};

namespace Xpcheckbox {
void Register();
}  // namespace Xpcheckbox
