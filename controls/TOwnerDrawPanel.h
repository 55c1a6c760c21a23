// TOwnerDrawPanel: a TPanel painted entirely by its OnDraw event (without one, a plain fill
// of Color: no bevel, no caption), which also hands the cursor, hit testing, size limits and
// left-button presses to the form:
// - OnDraw(Sender, hDC, pRect): paints {0, 0, Width, Height};
// - OnSetCursor(Sender, iHitTest, pHandled): setting *pHandled answers WM_SETCURSOR with 1,
//   else the library chooses the cursor;
// - OnNcHittest(Sender, x, y, piResult): the screen point (unsigned words of lParam) and the
//   hit-test result to fill in;
// - OnGetMinMaxInfo(Sender, pmmi): the size limits to fill in;
// - OnLButtonDown, OnLButtonUp(Sender, x, y): the client point (unsigned words); a press or
//   release with a handler does not reach the stock panel (its mouse events, focus, click).
#pragma once

#include <functional>

#include "controls/FlatLook.h"
#include "forms/TPanel.h"

using TPanelMouseEvent = std::function<void(TObject *Sender, int x, int y)>;
using TSetCursorEvent = std::function<void(TObject *Sender, int iHitTest, bool *pHandled)>;
using TNcHitTestEvent = std::function<void(TObject *Sender, int x, int y, int *piResult)>;
using TGetMinMaxInfoEvent = std::function<void(TObject *Sender, MINMAXINFO *pmmi)>;

class TOwnerDrawPanel : public TPanel {
 public:
  explicit TOwnerDrawPanel(TComponent *AOwner);

  void WndProc(TMessage &message) override;

  flatlook::TDrawEvent OnDraw;
  TPanelMouseEvent OnLButtonDown;
  TPanelMouseEvent OnLButtonUp;
  TSetCursorEvent OnSetCursor;
  TNcHitTestEvent OnNcHittest;
  TGetMinMaxInfoEvent OnGetMinMaxInfo;

 protected:
  void OnPaint(HDC dc);
};

namespace Ownerdrawpanel {
void Register();
}  // namespace Ownerdrawpanel
