// TXPPageControl: a TPageControl (pages, ActivePage, OnChanging, OnChange, keys) on white
// that paints its tabs and page frame flat (see FlatTabs.h).
#pragma once

#include "forms/TPageControl.h"

class TXPPageControl : public TPageControl {
 public:
  explicit TXPPageControl(TComponent *AOwner);

  void WndProc(TMessage &message) override;

 protected:
  void OnPaint(HDC dc);
};

namespace Xppagecontrol {
void Register();
}  // namespace Xppagecontrol
