/*
 * Keeps a position within a range and draws it as a row of blocks. Position changes from code or
 * from PBM_ messages go through SetPosition, which limits the value and repaints only when it
 * differs; SetRange pulls the position into the new limits. Paint asks FilledWidth how far the
 * blocks reach. Sums and spans are worked out in long long, since the int limits may lie at the
 * extremes.
 */
#include "forms/TProgressBar.h"

#include <algorithm>

#include "forms/TPanel.h"

TProgressBar::TProgressBar(TComponent *AOwner) : TCustomControl(AOwner) {
  SetControlStyle(csOpaque);
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::SetRange(int minimum, int maximum) {
  if (minimum == min_ && maximum == max_) return;
  min_ = minimum;
  max_ = maximum;
  // The ends may be given in reverse, and std::clamp needs its lower bound first.
  position_ = std::clamp(position_, std::min(min_, max_), std::max(min_, max_));
  Invalidate();
}

void TProgressBar::SetPosition(int value) {
  value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (value == position_) return;
  position_ = value;
  Invalidate();
}

void TProgressBar::StepBy(int delta) {
  const long long next = static_cast<long long>(position_) + delta;
  // Limited to int before narrowing, so a large step can't wrap round; SetPosition then applies
  // the range.
  SetPosition(static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
}

// The overshoot carries over when the bar wraps. With 0 to 100 and a step of 10, 95 goes to 105
// and so to 5, while 90 goes to 100 and stays there because only values beyond an end wrap. A step
// of -10 from 0 gives 90.
void TProgressBar::StepIt() {
  long long next = static_cast<long long>(position_) + step_;
  const long long span = static_cast<long long>(max_) - min_;
  // Past either end the bar starts over from the other.
  if (span > 0 && (next > max_ || next < min_)) next = ((next - min_) % span + span) % span + min_;
  SetPosition(static_cast<int>(next));
}

int TProgressBar::FilledWidth() {
  const RECT client = ClientRect();
  const int inner = (client.right - client.left) - 4;  // inside the frame and a pixel of space
  const long long span = static_cast<long long>(max_) - min_;
  if (inner <= 0 || span <= 0) return 0;
  // Rounds down: position 50 of 0 to 100 over 146 pixels gives 73.
  return static_cast<int>((static_cast<long long>(position_) - min_) * inner / span);
}

void TProgressBar::Paint() {
  TCanvas *c = Canvas();
  RECT r = ClientRect();
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);  // r is now inside the frame
  InflateRect(&r, -1, -1);                        // a pixel of space around the blocks
  const int filled = FilledWidth();
  const int height = r.bottom - r.top;
  if (filled <= 0 || height <= 0) return;
  const int chunk = std::max(1, height * 2 / 3);
  const int end = r.left + filled;
  c->Brush()->SetColor(clHighlight);
  // The last block is cut at the inner edge, not at end. With an inner height of 12, blocks are 8
  // wide and start 10 apart; for 73 filled pixels the last starts at 70 and reaches 78.
  for (int x = r.left; x < end; x += chunk + 2) {
    RECT block{x, r.top, std::min(x + chunk, r.right), r.bottom};
    c->FillRect(block);
  }
}

void TProgressBar::Dispatch(TMessage &message) {
  // Taken before the change, because the position messages answer with the previous position.
  const int old = position_;
  switch (message.Msg) {
    case PBM_SETRANGE:
      // The casts to int16_t keep the sign of negative limits packed into 16 bits.
      SetRange(static_cast<int16_t>(LOWORD(message.LParam)), static_cast<int16_t>(HIWORD(message.LParam)));
      message.Result = MAKELONG(static_cast<WORD>(min_), static_cast<WORD>(max_));
      return;
    case PBM_SETRANGE32: {
      const int oldMin = min_, oldMax = max_;
      SetRange(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
      message.Result = MAKELONG(static_cast<WORD>(oldMin), static_cast<WORD>(oldMax));
      return;
    }
    case PBM_GETRANGE: message.Result = message.WParam ? min_ : max_; return;
    case PBM_SETPOS: SetPosition(static_cast<int>(message.WParam)); message.Result = old; return;
    case PBM_DELTAPOS: StepBy(static_cast<int>(message.WParam)); message.Result = old; return;
    case PBM_SETSTEP: message.Result = step_; step_ = static_cast<int>(message.WParam); return;
    case PBM_STEPIT: StepIt(); message.Result = old; return;
    case PBM_GETPOS: message.Result = position_; return;
    default: TCustomControl::Dispatch(message);
  }
}
