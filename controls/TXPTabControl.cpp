// TXPTabControl.
#include "controls/TXPTabControl.h"

#include "controls/FlatTabs.h"

// Notes the tab under a left press, then offers the message to AnswerSelfPaint with OnPaint as the
// painter, and last to the stock tab control.
TXPTabControl::TXPTabControl(TComponent *AOwner) : TTabControl(AOwner) { SetColor(clWhite); }

void TXPTabControl::WndProc(TMessage &m) {
  if (m.Msg == WM_LBUTTONDOWN && Tabs()->Count() > 0) {
    const POINT p{m.X(), m.Y()};
    for (int i = 0; i < Tabs()->Count(); ++i) {
      const RECT r = TabRect(i);
      if (PtInRect(&r, p)) {
        // Tab 0 is kept as 1 and read back as 0; a press beside the tabs leaves the earlier value.
        clicking_ = i + 1;
        break;
      }
    }
  }
  if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
  TTabControl::WndProc(m);
}

void TXPTabControl::OnPaint(HDC dc) { flattabs::PaintTabs(this, Tabs(), dc); }

namespace Xptabcontrol {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPTabControl>()); }
}  // namespace Xptabcontrol
