// TNorvScrollBar.
#include "controls/TNorvScrollBar.h"

// Paints through the OnDraw handler when one is set and otherwise leaves WM_PAINT to the stock
// scroll bar.
TNorvScrollBar::TNorvScrollBar(TComponent *AOwner) : TScrollBar(AOwner) {}

void TNorvScrollBar::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_CREATE:
      OnCreate();
      break;
    case WM_PAINT:
      if (OnDraw) {
        flatlook::AnswerPaint(Handle(), m, [this](HDC dc) { OnPaint(dc); });
        return;
      }
      break;
    case WM_ERASEBKGND:
      // A nonzero result tells Windows that the background needs no erasing, whether or not a
      // handler does the painting.
      m.Result = 1;
      return;
    default:
      break;
  }
  TScrollBar::WndProc(m);
}

void TNorvScrollBar::OnPaint(HDC dc) { flatlook::FireDraw(OnDraw, this, dc, Width(), Height()); }

namespace Norvscrollbar {
void Register() { flatlook::RegisterOnPalette(ClassOf<TNorvScrollBar>()); }
}  // namespace Norvscrollbar
