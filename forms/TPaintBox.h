// TPaintBox: a windowless area that the program paints in OnPaint on Canvas.
#pragma once

#include "forms/TCustomControl.h"

class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent *AOwner);

  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};
