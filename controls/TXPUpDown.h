// TXPUpDown: a TUpDown (Position, Min, Max, Increment, Associate, OnClick, OnChanging,
// OnChangingEx) painted flat: a vertical up-down shows two halves in the colours of the
// combo box's drop button, each hot-tracked and pressable, with the arrows in kArrow; the
// left edge, which touches the associated edit, stays open. A horizontal one is left
// unpainted.
//
// The halves along the axis of length c: a coordinate below c >> 1 is the upper (left)
// half, one at or beyond c - (c >> 1) the lower (right) one; an odd c leaves the middle line
// to neither. State: 0 none, 1 upper pressed, 2 lower pressed, 3 upper hot, 4 lower hot.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TUpDown.h"

class TXPUpDown : public TUpDown {
 public:
  explicit TXPUpDown(TComponent *AOwner);

  void WndProc(TMessage &message) override;

  // The state the next paint shows.
  int State() const { return tracker_.state; }

 protected:
  void OnCreate() {}
  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);
  // WM_MOUSEMOVE and WM_MOUSELEAVE (named apart from the controls' OnMouseMove and
  // OnMouseLeave events).
  void OnMouseMoveMsg(WPARAM keys, int x, int y);
  void OnMouseLeaveMsg();
  void OnPaint(HDC dc);

 private:
  // 1 upper half, 2 lower half, 0 the middle line (or outside).
  int HalfAt(int x, int y);

  flatlook::HotState tracker_;
};

// Ties an up-down to the number field it belongs to, as a form does with Associate: the
// up-down takes the field's right end (the field gives that room up, so the field is laid out
// over both and keeps its look), each press steps the number the field holds within the
// up-down's range and shows it there without thousands separators, and the field's own
// change event runs with each step.
void TieUpDownToField(TUpDown *upDown, TWinControl *field);

namespace Xpupdown {
void Register();
}  // namespace Xpupdown
