// TXPPushRadioButton: a TRadioButton drawn as the pack's push button. A checked one shows
// the pressed face (also while the mouse is over it); it draws no focus mark.
#pragma once

#include "controls/FlatLook.h"
#include "controls/OwnerDrawnButton.h"
#include "forms/TButton.h"

class TXPPushRadioButton : public TOwnerDrawnButton<TRadioButton> {
 public:
  explicit TXPPushRadioButton(TComponent *AOwner);

  flatlook::TDrawEvent OnDrawCaption;

 protected:
  bool RepaintsOn(UINT message) const override;
  void OnPaint(HDC dc) override;
  void DrawFace(HDC dc, flatlook::Face face) override;
  void DrawCaption(HDC dc);
};

namespace Xppushradiobutton {
void Register();
}  // namespace Xppushradiobutton
