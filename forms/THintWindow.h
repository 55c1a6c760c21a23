// THintWindow: the small bordered popup window that shows a control's hint near the
// mouse, in clInfoBk with clInfoText.
#pragma once

#include <string>

#include "forms/TCustomControl.h"

class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent *AOwner);

  // The size the text needs (lines broken at maxWidth), at 0, 0.
  RECT CalcHintRect(int maxWidth, const std::string &text);
  // Shows the text in r (screen coordinates) without taking the activation.
  void ActivateHint(const RECT &r, const std::string &text);
  // Hides the window and gives it up.
  void ReleaseHandle();

 protected:
  void CreateParams(TCreateParams &params) override;
  void Paint() override;
};
