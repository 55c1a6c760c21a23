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
  void DrawNormal(HDC dc);
  void DrawHot(HDC dc);
  void DrawPressed(HDC dc);
  void DrawDisabled(HDC dc);
  void DrawCaption(HDC dc);

 private:
  void DrawFace(HDC dc, flatlook::Face face);
};

namespace Xppushradiobutton {
void Register();
}  // namespace Xppushradiobutton
