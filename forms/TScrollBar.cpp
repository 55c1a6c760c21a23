// TScrollBar.
#include "forms/TScrollBar.h"

#include <algorithm>

#include "platform/Controls.h"
#include "platform/ScrollBar.h"

// Keeps a scroll bar's range, position and page size in fields and copies them to the window once
// there is one. Reflected scroll messages go from Dispatch to DoScroll, which turns the code into
// a candidate position, lets Scroll run OnScroll on it and stores the outcome through SetPosition.
// That setter, like those of the range, ends in SetParams, which enforces the limits and raises
// OnChange.
TScrollBar::TScrollBar(TComponent *AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 17);
  SetTabStop(true);
  SetControlStyle(csFramed | csDoubleClicks);
}

void TScrollBar::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_SCROLLBAR);
  p.Style &= ~WS_CLIPCHILDREN;
  p.Style |= kind_ == sbVertical ? SBS_VERT : SBS_HORZ;
}

// Values set before the window existed got no further than the fields, so they are sent here.
void TScrollBar::CreateWindowDone() { UpdateWindow(); }

void TScrollBar::UpdateWindow() {
  if (!HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  si.nMin = min_;
  si.nMax = max_;
  si.nPage = static_cast<UINT>(std::max(0, pageSize_));
  si.nPos = position_;
  SetScrollInfo(Handle(), SB_CTL, &si, TRUE);
}

void TScrollBar::SetKind(TScrollBarKind value) {
  if (kind_ == value) return;
  kind_ = value;
  // Swaps the sides, so the default 121 by 17 bar becomes 17 by 121. The window is then recreated
  // because CreateParams picks the direction style from kind_.
  SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

void TScrollBar::SetPageSize(int value) {
  if (pageSize_ == value) return;
  pageSize_ = std::max(0, value);
  UpdateWindow();
}

void TScrollBar::SetParams(int position, int min, int max) {
  // The minimum wins over a smaller maximum: SetMin(150) on the range 0 to 100 gives 150 to 150
  // and moves the position to 150. It must come before the clamp, which needs ordered limits.
  if (max < min) max = min;
  position = std::clamp(position, min, max);
  const bool changed = position != position_;
  if (min == min_ && max == max_ && !changed) return;
  min_ = min;
  max_ = max;
  position_ = position;
  UpdateWindow();
  // Runs last, so a handler sees the new range and position; a change of range alone does not
  // raise it.
  if (changed) Change();
}

void TScrollBar::Change() { Fire(OnChange, this); }

void TScrollBar::Scroll(TScrollCode code, int &scrollPos) { Fire(OnScroll, this, code, scrollPos); }

void TScrollBar::DoScroll(UINT code) {
  int pos = position_;
  TScrollCode sc = scEndScroll;
  switch (code) {
    case SB_LINEUP: sc = scLineUp; pos -= smallChange_; break;
    case SB_LINEDOWN: sc = scLineDown; pos += smallChange_; break;
    case SB_PAGEUP: sc = scPageUp; pos -= largeChange_; break;
    case SB_PAGEDOWN: sc = scPageDown; pos += largeChange_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      sc = code == SB_THUMBTRACK ? scTrack : scPosition;
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_TRACKPOS | SIF_POS;
      // The message carries just 16 bits of thumb position, so the full value is asked of the
      // control. If the call fails, the current position stands.
      if (GetScrollInfo(Handle(), SB_CTL, &si)) pos = si.nTrackPos;
      break;
    }
    case SB_TOP: sc = scTop; pos = min_; break;
    case SB_BOTTOM: sc = scBottom; pos = max_; break;
    case SB_ENDSCROLL: sc = scEndScroll; break;
    default: return;
  }
  // An OnScroll handler may destroy the scroll bar, so the position is stored only if it survived.
  TAliveGuard alive(this);
  Scroll(sc, pos);
  if (alive.Alive()) SetPosition(pos);
}

void TScrollBar::Dispatch(TMessage &m) {
  if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
    DoScroll(LOWORD(m.WParam));
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}
