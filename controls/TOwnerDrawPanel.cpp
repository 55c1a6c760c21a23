// TOwnerDrawPanel.
#include "controls/TOwnerDrawPanel.h"

// Offers each message to AnswerSelfPaint first, which paints through OnPaint, and then turns a few
// window messages into events. A message whose event has no handler goes on to TPanel. A handled
// one returns early, except that WM_SETCURSOR also goes on when its handler leaves the flag false.
TOwnerDrawPanel::TOwnerDrawPanel(TComponent *AOwner) : TPanel(AOwner) {}

void TOwnerDrawPanel::WndProc(TMessage &m) {
  if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
  switch (m.Msg) {
    case WM_SETCURSOR:
      if (OnSetCursor) {
        bool handled = false;
        // The handler may destroy the panel, so the guard is checked before TPanel::WndProc can
        // run on it.
        TAliveGuard alive(this);
        Fire(OnSetCursor, this, static_cast<int>(m.LParamLo()), &handled);
        if (!alive.Alive()) return;
        if (handled) {
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_GETMINMAXINFO:
      if (OnGetMinMaxInfo) {
        Fire(OnGetMinMaxInfo, this, reinterpret_cast<MINMAXINFO *>(m.LParam));
        m.Result = 0;
        return;
      }
      break;
    case WM_NCHITTEST:
      if (OnNcHittest) {
        // The handler starts from the result already in the message; if it changes nothing, that
        // value is the answer.
        int result = static_cast<int>(m.Result);
        Fire(OnNcHittest, this, static_cast<int>(m.LParamLo()), static_cast<int>(m.LParamHi()), &result);
        m.Result = result;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      const TPanelMouseEvent &handler = m.Msg == WM_LBUTTONDOWN ? OnLButtonDown : OnLButtonUp;
      if (handler) {
        Fire(handler, this, static_cast<int>(m.LParamLo()), static_cast<int>(m.LParamHi()));
        m.Result = 0;
        return;
      }
      break;
    }
    default:
      break;
  }
  TPanel::WndProc(m);
}

void TOwnerDrawPanel::OnPaint(HDC dc) {
  if (!flatlook::FireDraw(OnDraw, this, dc, Width(), Height()))
    flatlook::FillSolid(dc, RECT{0, 0, Width(), Height()}, ColorToRGB(Color()));
}

namespace Ownerdrawpanel {
void Register() { flatlook::RegisterOnPalette(ClassOf<TOwnerDrawPanel>()); }
}  // namespace Ownerdrawpanel
