// TMsgDrawGrid: a TDrawGrid that lets its form see key and button messages first, each with
// a handled flag that starts true: when the handler leaves it true the message is taken and
// the grid's own handling (its cursor moves, its mouse and key events) does not run; when
// the handler clears it, or no handler is set, the grid handles the message as usual.
// - OnKeyDown2, OnKeyUp2(Sender, dwKey, pHandled): the virtual key, where keys reach the
//   grid (after the form's KeyPreview, ahead of the grid's OnKeyDown and cursor keys);
// - OnLButtonDown, OnLButtonUp, OnRButtonDown, OnRButtonUp(Sender, x, y, pHandled): the
//   client point (the unsigned words of lParam).
#pragma once

#include <functional>

#include "forms/TCustomGrid.h"

using TGridMouseEvent = std::function<void(TObject *Sender, int x, int y, bool *pHandled)>;
using TGridKeyEvent = std::function<void(TObject *Sender, WPARAM dwKey, bool *pHandled)>;

class TMsgDrawGrid : public TDrawGrid {
 public:
  explicit TMsgDrawGrid(TComponent *AOwner) : TDrawGrid(AOwner) {}

  void WndProc(TMessage &message) override;

  TGridMouseEvent OnLButtonDown;
  TGridMouseEvent OnLButtonUp;
  TGridMouseEvent OnRButtonDown;
  TGridMouseEvent OnRButtonUp;
  TGridKeyEvent OnKeyDown2;
  TGridKeyEvent OnKeyUp2;

 protected:
  void KeyDown(WORD &key, TShiftState shift) override;
  void KeyUp(WORD &key, TShiftState shift) override;
};

namespace Msgdrawgrid {
void Register();
}  // namespace Msgdrawgrid
