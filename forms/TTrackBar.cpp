// TTrackBar.
#include "forms/TTrackBar.h"

#include <algorithm>

namespace {

// PixelOf, PositionAt and ThumbRect share these sizes; drawing and mouse handling agree only while
// they use the same ones.
constexpr int kMargin = 8;      // from the ends of the control to the channel
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kTickLength = 4;

}  // namespace

TTrackBar::TTrackBar(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 45);
  SetColor(clBtnFace);
  SetTabStop(true);
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
}

void TTrackBar::Changed() { Fire(OnChange, this); }

void TTrackBar::SetMin(int value) {
  if (value == min_) return;
  min_ = value;
  // The other limit is moved along, so min_ <= max_ holds, which std::clamp in SetPosition
  // requires.
  if (max_ < min_) max_ = min_;
  // Brings the position into the new range; OnChange is raised only if that moves it.
  SetPosition(position_);
  Invalidate();
}

void TTrackBar::SetMax(int value) {
  if (value == max_) return;
  max_ = value;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  Invalidate();
}

void TTrackBar::SetPosition(int value) {
  // Keys and clicks may ask for values outside the range, and they end at the limits here.
  value = std::clamp(value, min_, max_);
  if (value == position_) return;
  position_ = value;
  Invalidate();
  // Comes last, so OnChange reads the new position.
  Changed();
}

void TTrackBar::SetFrequency(int value) {
  // Paint steps by this value, and a step of 0 would never reach the end.
  frequency_ = std::max(1, value);
  Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
  if (value == orientation_) return;
  orientation_ = value;
  // Width and height change places: 150 by 45 becomes 45 by 150.
  SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark value) {
  tickMarks_ = value;
  Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
  tickStyle_ = value;
  Invalidate();
}

void TTrackBar::SetThumbLength(int value) {
  thumbLength_ = std::max(6, value);
  Invalidate();
}

// ---- Geometry (computed along the channel, then turned for a vertical bar) ----

RECT TTrackBar::ChannelRect() {
  const RECT c = ClientRect();
  const int along = Horizontal() ? c.right : c.bottom;
  // Ticks on the top or left side need room before the thumb, so it starts at 10 instead of 4.
  // ThumbRect uses the same formula, which keeps the channel centred on the thumb.
  const int thumbTop = (tickMarks_ == tmBottomRight || tickStyle_ == tsNone) ? 4 : 4 + kTickLength + 2;
  const int mid = thumbTop + thumbLength_ / 2;
  const RECT r{kMargin, mid - 2, std::max(kMargin, along - kMargin), mid + 2};
  return Horizontal() ? r : RECT{r.top, r.left, r.bottom, r.right};
}

// Gives the centre of the thumb. In a control 150 wide the channel runs from 8 to 142, so a is 13
// and b is 136; with a range of 0 to 10, position 5 lies at 13 + 5 * 123 / 10 = 74. The product is
// made in 64 bits so that a wide range does not overflow it.
int TTrackBar::PixelOf(int position) {
  const RECT ch = ChannelRect();
  const int a = (Horizontal() ? ch.left : ch.top) + kThumbWidth / 2;
  const int b = (Horizontal() ? ch.right : ch.bottom) - kThumbWidth / 2 - 1;
  // An empty range or a control too short for the thumb has one place only, and the division by
  // zero is avoided.
  if (max_ <= min_ || b <= a) return a;
  return a + static_cast<int>(static_cast<int64_t>(position - min_) * (b - a) / (max_ - min_));
}

int TTrackBar::PositionAt(int pixel) {
  const RECT ch = ChannelRect();
  const int a = (Horizontal() ? ch.left : ch.top) + kThumbWidth / 2;
  const int b = (Horizontal() ? ch.right : ch.bottom) - kThumbWidth / 2 - 1;
  if (max_ <= min_ || b <= a) return min_;
  const int64_t span = b - a, range = max_ - min_;
  const int64_t off = std::clamp<int64_t>(pixel - a, 0, span);
  // Adding half the span rounds to the nearest position. In the example of PixelOf, pixel 74 gives
  // (61 * 10 + 61) / 123 = 5 again; pixels beyond the ends give the limits.
  return min_ + static_cast<int>((off * range + span / 2) / span);
}

RECT TTrackBar::ThumbRect() {
  const int thumbTop = (tickMarks_ == tmBottomRight || tickStyle_ == tsNone) ? 4 : 4 + kTickLength + 2;
  const int p = PixelOf(position_);
  // The thumb is 11 wide around its centre: for 74 it covers 69 up to, but not including, 80.
  const RECT r{p - kThumbWidth / 2, thumbTop, p - kThumbWidth / 2 + kThumbWidth, thumbTop + thumbLength_};
  return Horizontal() ? r : RECT{r.top, r.left, r.bottom, r.right};
}

// ---- Painting ----

void TTrackBar::Paint() {
  TCanvas *c = Canvas();
  HDC dc = c->Handle();
  const RECT client = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  RECT ch = ChannelRect();
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  // Ticks: every Frequency positions, and the last one.
  if (tickStyle_ == tsAuto) {
    const RECT thumb0 = ThumbRect();
    const int nearEdge = Horizontal() ? thumb0.top : thumb0.left;
    const int farEdge = Horizontal() ? thumb0.bottom : thumb0.right;
    c->Pen()->SetColor(clBlack);
    auto tick = [&](int pos) {
      const int p = PixelOf(pos);
      if (tickMarks_ == tmBottomRight || tickMarks_ == tmBoth) {
        if (Horizontal()) {
          c->MoveTo(p, farEdge + 2);
          c->LineTo(p, farEdge + 2 + kTickLength);
        } else {
          c->MoveTo(farEdge + 2, p);
          c->LineTo(farEdge + 2 + kTickLength, p);
        }
      }
      if (tickMarks_ == tmTopLeft || tickMarks_ == tmBoth) {
        if (Horizontal()) {
          c->MoveTo(p, nearEdge - 2 - kTickLength);
          c->LineTo(p, nearEdge - 2);
        } else {
          c->MoveTo(nearEdge - 2 - kTickLength, p);
          c->LineTo(nearEdge - 2, p);
        }
      }
    };
    // A 64-bit counter can step past the largest int without overflow. The last position is drawn
    // separately: 0 to 10 with Frequency 3 gives 0, 3, 6, 9 and 10.
    for (int64_t pos = min_; pos < max_; pos += frequency_) tick(static_cast<int>(pos));
    tick(max_);
  }
  RECT thumb = ThumbRect();
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (HandleAllocated() && GetFocus() == Handle()) {
    RECT f = client;
    DrawFocusRect(dc, &f);
  }
}

// ---- Keys and mouse ----

void TTrackBar::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  // The base class goes first; it may set key to 0, and then the bar leaves the key alone.
  TCustomControl::KeyDown(key, shift);
  if (!alive.Alive() || !key) return;
  switch (key) {
    case VK_LEFT:
    case VK_UP: SetPosition(position_ - lineSize_); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(position_ + lineSize_); break;
    case VK_PRIOR: SetPosition(position_ - pageSize_); break;
    case VK_NEXT: SetPosition(position_ + pageSize_); break;
    case VK_HOME: SetPosition(min_); break;
    case VK_END: SetPosition(max_); break;
    default: return;
  }
  // Zero marks the key as used. Keys not listed above return earlier and keep their value.
  if (alive.Alive()) key = 0;
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  if (button == mbLeft) {
    if (CanFocus() && !(HandleAllocated() && GetFocus() == Handle())) {
      SetFocus();
      // Taking the focus runs handlers that may delete the bar.
      if (!alive.Alive()) return;
    }
    const RECT thumb = ThumbRect();
    const int along = Horizontal() ? x : y;
    if (PtInRect(&thumb, POINT{x, y})) {
      dragging_ = true;
      // Keeps the distance from the thumb's centre, so the thumb does not jump when grabbed.
      // Pressed at 77 with the centre at 74 the offset is 3, and a move to 90 is read as 87.
      grabOffset_ = along - PixelOf(position_);
    } else {
      // A press beside the thumb moves one page towards the mouse, and no drag begins.
      SetPosition(position_ + (along < PixelOf(position_) ? -pageSize_ : pageSize_));
      if (!alive.Alive()) return;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TTrackBar::MouseMove(TShiftState shift, int x, int y) {
  if (dragging_) SetPosition(PositionAt((Horizontal() ? x : y) - grabOffset_));
  TCustomControl::MouseMove(shift, x, y);
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) dragging_ = false;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TTrackBar::DoEnter() {
  // Paint draws the focus rectangle, so gaining or losing the focus needs a repaint.
  Invalidate();
  TCustomControl::DoEnter();
}

void TTrackBar::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TTrackBar::Dispatch(TMessage &m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Asks for the arrow keys, which dialog handling would otherwise use to move the focus.
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(m);
}
