// A button of the frame's tool bar in the program's skin (the bar itself is in the skin's
// Background with a line in Border at its right edge): while pressed, checked or under the
// mouse a rounded rectangle (corner 5 x 5) in HotBackground outlined in CtrlBorder, then
// its caption centred, one pixel right and down while pressed. The default button face is
// never drawn, nor a button that does not fit wholly into the bar's width.
#pragma once

#include "platform/Gdi.h"

#include "forms/TSpeedButton.h"

class TMFrame;

class TFrameToolButton : public TSpeedButton {
 public:
  TFrameToolButton(TComponent *owner, const TMFrame &frame);

 protected:
  void Paint() override;

 private:
  const TMFrame &frame_;
};
