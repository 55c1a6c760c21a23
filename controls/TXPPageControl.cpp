// TXPPageControl.
#include "controls/TXPPageControl.h"

#include "controls/FlatTabs.h"

// Offers each message to AnswerSelfPaint, which is given OnPaint to draw the tabs from
// TabStrings(); a message it does not answer goes on to the stock page control.
TXPPageControl::TXPPageControl(TComponent *AOwner) : TPageControl(AOwner) { SetColor(clWhite); }

void TXPPageControl::WndProc(TMessage &m) {
  if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
  TPageControl::WndProc(m);
}

void TXPPageControl::OnPaint(HDC dc) { flattabs::PaintTabs(this, TabStrings(), dc); }

namespace Xppagecontrol {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPPageControl>()); }
}  // namespace Xppagecontrol
