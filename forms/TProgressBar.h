// TProgressBar: a progress bar in the classic look of "msctls_progress32": a sunken
// one-pixel frame on the button face and, from the left, blocks of the highlight colour
// (two thirds of the bar's height wide, two pixels apart) up to the position's share of
// the range. Min, Max, Position, Step and StepIt as the common control has them; it also
// answers the control's messages (PBM_SETRANGE, PBM_SETPOS, PBM_DELTAPOS, PBM_SETSTEP,
// PBM_STEPIT, PBM_SETRANGE32, PBM_GETRANGE, PBM_GETPOS).
#pragma once

#include "forms/TCustomControl.h"

constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

class TProgressBar : public TCustomControl {
 public:
  explicit TProgressBar(TComponent *AOwner);

  int Min() const { return min_; }
  void SetMin(int value) { SetRange(value, max_); }
  int Max() const { return max_; }
  void SetMax(int value) { SetRange(min_, value); }
  // Both ends at once; the position is kept within them.
  void SetRange(int minimum, int maximum);
  int Position() const { return position_; }
  void SetPosition(int value);
  int Step() const { return step_; }
  void SetStep(int value) { step_ = value; }
  // Moves the position by Step; past Max it starts again from Min, as the control does.
  void StepIt();
  void StepBy(int delta);

  // The filled width in pixels of the bar's inner area for the current position.
  int FilledWidth();

  void Dispatch(TMessage &message) override;

 protected:
  void Paint() override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
};
