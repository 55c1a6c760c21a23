// TMsgDrawGrid.
#include "controls/TMsgDrawGrid.h"

#include "controls/FlatLook.h"

namespace {

// Runs a handler with a flag that starts true; true when the handler kept it (the message
// is taken). False without a handler.
template <class Event, class... A>
bool TakenBy(const Event &handler, A... args) {
  if (!handler) return false;
  bool handled = true;
  // The handler receives the address of a local, so the pointer is valid only during this call.
  Fire(handler, args..., &handled);
  return handled;
}

}  // namespace

void TMsgDrawGrid::WndProc(TMessage &m) {
  const TGridMouseEvent *handler = nullptr;
  switch (m.Msg) {
    case WM_LBUTTONDOWN: handler = &OnLButtonDown; break;
    case WM_LBUTTONUP: handler = &OnLButtonUp; break;
    case WM_RBUTTONDOWN: handler = &OnRButtonDown; break;
    case WM_RBUTTONUP: handler = &OnRButtonUp; break;
    default: break;
  }
  // handler points at a member of this grid. With no event set there, TakenBy gives false and the
  // message goes on to the inherited procedure.
  if (handler) {
    TAliveGuard alive(this);
    const bool taken =
        TakenBy(*handler, static_cast<TObject *>(this), static_cast<int>(m.LParamLo()), static_cast<int>(m.LParamHi()));
    // The handler may have freed the grid, so this test comes before m.Result is set or the
    // inherited code runs.
    if (!alive.Alive()) return;
    if (taken) {
      m.Result = 0;
      return;
    }
  }
  TDrawGrid::WndProc(m);
}

void TMsgDrawGrid::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  // The key is passed by value, so a handler can take it but not change it. A taken key or a freed
  // grid both end here, before the inherited handling.
  if (TakenBy(OnKeyDown2, static_cast<TObject *>(this), static_cast<WPARAM>(key)) || !alive.Alive()) return;
  TDrawGrid::KeyDown(key, shift);
}

void TMsgDrawGrid::KeyUp(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  if (TakenBy(OnKeyUp2, static_cast<TObject *>(this), static_cast<WPARAM>(key)) || !alive.Alive()) return;
  TDrawGrid::KeyUp(key, shift);
}

namespace Msgdrawgrid {
void Register() { flatlook::RegisterOnPalette(ClassOf<TMsgDrawGrid>()); }
}  // namespace Msgdrawgrid
