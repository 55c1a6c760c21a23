// TOwnerDrawPanel.
#include "controls/TOwnerDrawPanel.h"

TOwnerDrawPanel::TOwnerDrawPanel(TComponent *AOwner) : TPanel(AOwner) {}

void TOwnerDrawPanel::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_PAINT: {
      flatlook::AnswerPaint(Handle(), m, [this](HDC dc) { OnPaint(dc); });
      return;
    }
    case WM_ERASEBKGND:
      m.Result = 1;
      return;
    case WM_SETCURSOR:
      if (OnSetCursor) {
        bool handled = false;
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
  RECT r{0, 0, Width(), Height()};
  if (OnDraw) {
    Fire(OnDraw, this, dc, &r);
    return;
  }
  flatlook::FillSolid(dc, r, ColorToRGB(Color()));
}

namespace Ownerdrawpanel {
void Register() { flatlook::RegisterOnPalette(ClassOf<TOwnerDrawPanel>()); }
}  // namespace Ownerdrawpanel
