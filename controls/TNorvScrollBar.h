// TNorvScrollBar: a TScrollBar painted by its OnDraw event (sender, DC and {0, 0, Width,
// Height}) when one is set; without one it paints itself as usual. It never erases its
// background.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TScrollBar.h"

class TNorvScrollBar : public TScrollBar {
 public:
  explicit TNorvScrollBar(TComponent *AOwner);

  void WndProc(TMessage &message) override;

  flatlook::TDrawEvent OnDraw;

 protected:
  void OnCreate() {}
  void OnPaint(HDC dc);
};

namespace Norvscrollbar {
void Register();
}  // namespace Norvscrollbar
