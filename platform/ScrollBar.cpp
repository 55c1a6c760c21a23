// Scroll bars: the shared engine (state, layout, classic drawing, press tracking) and the
// window's own bars in its non-client area.
#include "platform/ScrollBar.h"

#include <algorithm>
#include <memory>

#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// State

int ScrollBarData::Apply(const SCROLLINFO &info) {
  // Fields are taken in a fixed order, range, page, position, because each later limit rests on
  // the earlier ones. An nMax below nMin is raised to nMin, so max is never less than min
  // afterwards.
  if (info.fMask & SIF_RANGE) {
    min = info.nMin;
    max = std::max(info.nMin, info.nMax);
  }
  if (info.fMask & SIF_PAGE) page = info.nPage;
  if (info.fMask & SIF_POS) pos = info.nPos;
  // Counted in 64 bits, as a range from a large negative min to a large positive max does not fit
  // an int.
  const int64_t span = static_cast<int64_t>(max) - min + 1;
  if (static_cast<int64_t>(page) > span) page = static_cast<UINT>(span);
  // Runs even when the mask has no SIF_POS, so a smaller range or a larger page pulls the old
  // position in. With 0..99 and a page of 10, a position of 95 becomes 90.
  pos = std::clamp(pos, min, MaxPos());
  return pos;
}

void ScrollBarData::Fill(SCROLLINFO *info) const {
  if (info->fMask & SIF_RANGE) {
    info->nMin = min;
    info->nMax = max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = page;
  if (info->fMask & SIF_POS) info->nPos = pos;
  // During a thumb drag this is the place under the pointer, while nPos stays at what the owner
  // last set.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = tracking ? trackPos : pos;
}

int ScrollBarData::MaxPos() const {
  // The last page must still fit in the range: 0..99 with a page of 10 ends at 99 - 9 = 90. A page
  // of 0 takes nothing off, the same as a page of 1. A result below min is raised to min, which
  // the clamps elsewhere need.
  const int64_t m = static_cast<int64_t>(max) - (page > 0 ? static_cast<int64_t>(page) - 1 : 0);
  return static_cast<int>(std::max<int64_t>(min, m));
}

// False when the page covers the whole range: 0..9 with a page of 10 has 0 as its last position.
bool ScrollBarData::Scrollable() const { return MaxPos() > min; }

// ---------------------------------------------------------------------------------------
// Layout

ScrollBarLayout LayoutScrollBar(const RECT &bar, bool vertical, const ScrollBarData &data) {
  ScrollBarLayout l;
  l.bar = bar;
  l.vertical = vertical;
  const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  l.length = std::max(0, static_cast<int>(vertical ? bar.bottom - bar.top : bar.right - bar.left));
  // On a short bar the two arrows share the length: 20 pixels long and 16 thick gives two arrows
  // of 10 and no track.
  l.arrow = std::min(thickness, l.length / 2);
  const int track = l.length - 2 * l.arrow;
  // Leaves before the thumb fields are set; hit testing and drawing take a thumbLength of 0 to
  // mean a bar without a thumb.
  if (!data.Scrollable() || data.disabledNoScroll || track <= 0) return l;
  const int64_t span = static_cast<int64_t>(data.max) - data.min + 1;
  // The thumb takes the page's share of the track: a bar 200 long and 16 thick has a track of 168,
  // and a page of 10 in 0..99 gives 16 pixels. With no page the thumb is as long as the bar is
  // thick.
  int thumb = data.page > 0 ? static_cast<int>(static_cast<int64_t>(track) * data.page / span) : thickness;
  // Keeps a thumb for a tiny page big enough to grab, though the next test drops it altogether if
  // the track cannot hold it.
  thumb = std::max(thumb, std::min(8, thickness));
  if (thumb > track) return l;
  const int room = track - thumb;
  const int pos = data.tracking ? data.trackPos : data.pos;
  const int64_t scroll = static_cast<int64_t>(data.MaxPos()) - data.min;
  // Scales the position to the free room, rounded to nearest by adding half the divisor. With room
  // 152 and 90 positions, position 45 gives (152 * 45 + 45) / 90 = 76, so the thumb starts at 16 +
  // 76 = 92.
  const int64_t at = scroll > 0 ? (static_cast<int64_t>(room) * (std::clamp(pos, data.min, data.MaxPos()) - data.min) +
                                   scroll / 2) / scroll
                                : 0;
  l.thumbStart = l.arrow + static_cast<int>(at);
  l.thumbLength = thumb;
  return l;
}

// The point must be in the same coordinates as l.bar. Right and bottom edges lie outside, as with
// any RECT, and the tests run from the ends inwards so that each later one can assume the arrows
// are ruled out.
ScrollPart HitScrollBar(const ScrollBarLayout &l, POINT p) {
  if (p.x < l.bar.left || p.x >= l.bar.right || p.y < l.bar.top || p.y >= l.bar.bottom) return ScrollPart::None;
  const int at = l.vertical ? p.y - l.bar.top : p.x - l.bar.left;
  if (at < l.arrow) return ScrollPart::LineUp;
  if (at >= l.length - l.arrow) return ScrollPart::LineDown;
  if (l.thumbLength == 0) return ScrollPart::None;
  if (at < l.thumbStart) return ScrollPart::PageUp;
  if (at >= l.thumbStart + l.thumbLength) return ScrollPart::PageDown;
  return ScrollPart::Thumb;
}

// The inverse of the thumb placement in LayoutScrollBar. thumbStart is measured from the start of
// the bar, arrow included: 92 gives 76 of 152 pixels, and (90 * 76 + 76) / 152 = 45. Starts beyond
// either end of the track are clamped.
int ScrollPosFromThumb(const ScrollBarLayout &l, const ScrollBarData &data, int thumbStart) {
  const int room = l.length - 2 * l.arrow - l.thumbLength;
  // Without room to move, a pixel offset says nothing about a position (and would divide by zero),
  // so the position stays.
  if (room <= 0 || l.thumbLength == 0) return data.pos;
  const int at = std::clamp(thumbStart - l.arrow, 0, room);
  const int64_t scroll = static_cast<int64_t>(data.MaxPos()) - data.min;
  return data.min + static_cast<int>((scroll * at + room / 2) / room);
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {

void Fill(HDC dc, int l, int t, int r, int b, int sysColor) {
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, GetSysColorBrush(sysColor));
}

// The small black (or, disabled, grey with a white shadow) triangle of an arrow button.
void ArrowGlyph(HDC dc, const RECT &r, bool vertical, bool towardsEnd, bool enabled, int shift) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A 16 x 16 button gets 4 rows, 1, 3, 5 and 7 pixels wide; the floor of 2 keeps a shape on tiny
  // buttons.
  const int size = std::max(2, std::min(w, h) / 4);  // rows of the triangle
  const int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
  auto draw = [&](int dx, int dy, int color) {
    for (int i = 0; i < size; ++i) {
      // Row i of the triangle, widest at the base.
      const int half = towardsEnd ? size - 1 - i : i;
      const int along = (vertical ? cy : cx) - size / 2 + i;
      if (vertical)
        Fill(dc, cx - half + dx, along + dy, cx + half + 1 + dx, along + 1 + dy, color);
      else
        Fill(dc, along + dx, cy - half + dy, along + 1 + dx, cy + half + 1 + dy, color);
    }
  };
  if (!enabled) {
    // The highlight goes first, one pixel down and right; the shadow-coloured glyph then covers
    // all but its edge, which gives the engraved look.
    draw(1, 1, COLOR_3DHILIGHT);
    draw(0, 0, COLOR_3DSHADOW);
  } else {
    draw(0, 0, COLOR_BTNTEXT);
  }
}

}  // namespace

void DrawScrollArrow(HDC dc, const RECT &button, bool vertical, bool towardsEnd, bool enabled, bool pressed) {
  RECT r = button;
  if (r.right <= r.left || r.bottom <= r.top) return;
  // A pressed button is flat with a thin border, and its glyph moves one pixel down and right.
  if (pressed) {
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  ArrowGlyph(dc, r, vertical, towardsEnd, enabled, pressed ? 1 : 0);
}

namespace {

// The track: a dither of highlight and face (pressed: of dark shadow and face).
void Track(HDC dc, RECT r, bool pressed) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const COLORREF dots = GetSysColor(pressed ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT);
  Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_SCROLLBAR);
  // Dots fall where x + y is even. As this depends on the coordinates and not on the rectangle's
  // corner, the track pieces on both sides of the thumb keep one pattern wherever the thumb
  // stands.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left + ((r.left + y) & 1); x < r.right; x += 2) SetPixelV(dc, x, y, dots);
}

}  // namespace

void DrawScrollBar(HDC dc, const RECT &bar, bool vertical, const ScrollBarData &data, bool enabled,
                   ScrollPart pressed) {
  const ScrollBarLayout l = LayoutScrollBar(bar, vertical, data);
  if (l.length <= 0) return;
  // An inactive bar greys both arrows; on an active one, disabledArrows can still grey either one
  // by itself.
  const bool active = enabled && data.Scrollable() && !data.disabledNoScroll;
  // Turns a stretch along the bar into a rectangle across its full thickness, so the rest need not
  // care about the direction.
  auto span = [&](int from, int to) {
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
  };
  const bool upOn = active && !(data.disabledArrows & ESB_DISABLE_LTUP);
  const bool downOn = active && !(data.disabledArrows & ESB_DISABLE_RTDN);
  DrawScrollArrow(dc, span(0, l.arrow), vertical, false, upOn, pressed == ScrollPart::LineUp);
  DrawScrollArrow(dc, span(l.length - l.arrow, l.length), vertical, true, downOn, pressed == ScrollPart::LineDown);
  if (l.length - 2 * l.arrow <= 0) return;
  if (l.thumbLength == 0) {
    Track(dc, span(l.arrow, l.length - l.arrow), false);
    return;
  }
  Track(dc, span(l.arrow, l.thumbStart), pressed == ScrollPart::PageUp);
  Track(dc, span(l.thumbStart + l.thumbLength, l.length - l.arrow), pressed == ScrollPart::PageDown);
  RECT thumb = span(l.thumbStart, l.thumbStart + l.thumbLength);
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// ---------------------------------------------------------------------------------------
// Tracking a press

bool ScrollBarTracker::Press(ScrollBarHost *host, POINT p) {
  // A tracker follows one press; an earlier one is ended first so that its host loses its timer
  // and pressed look.
  if (host_) Cancel();
  const ScrollBarData data = host->Data();
  // A refused press returns before host_ is set and before the host is asked for capture, so there
  // is nothing to undo.
  if (!data.Scrollable() || data.disabledNoScroll) return false;
  const ScrollBarLayout l = LayoutScrollBar(host->BarRect(), host->Vertical(), data);
  const ScrollPart part = HitScrollBar(l, p);
  if (part == ScrollPart::None) return false;
  if (part == ScrollPart::LineUp && (data.disabledArrows & ESB_DISABLE_LTUP)) return false;
  if (part == ScrollPart::LineDown && (data.disabledArrows & ESB_DISABLE_RTDN)) return false;
  // The press is recorded in full before the first call that changes the host, since capture and
  // scroll messages can run window code that comes back to this tracker.
  host_ = host;
  part_ = part;
  over_ = true;
  last_ = p;
  host_->Capture(true);
  if (part == ScrollPart::Thumb) {
    // Where in the thumb it was grabbed: a press 100 pixels along the bar on a thumb starting at
    // 92 gives 8. Subtracting it later keeps the thumb from jumping to the pointer.
    grabOffset_ = (l.vertical ? p.y - l.bar.top : p.x - l.bar.left) - l.thumbStart;
    startPos_ = data.pos;
    lastTrack_ = data.pos;
    host_->SetTrack(true, data.pos);
    host_->Redraw(part_);
    return true;
  }
  host_->Redraw(part_);
  Step();
  // The owner's handler for the first step may have cancelled the press, hence the second look at
  // host_. The first wait is kFirstDelay; Repeat then goes on with kRepeatDelay.
  if (host_) host_->SetRepeat(kFirstDelay);
  return true;
}

// Sends one line or page message while the pointer is on the pressed part. The bar itself does not
// move: the owner answers by setting a new position.
void ScrollBarTracker::Step() {
  if (!host_ || !over_) return;
  switch (part_) {
    case ScrollPart::LineUp: host_->Send(SB_LINEUP, 0); break;
    case ScrollPart::LineDown: host_->Send(SB_LINEDOWN, 0); break;
    case ScrollPart::PageUp: host_->Send(SB_PAGEUP, 0); break;
    case ScrollPart::PageDown: host_->Send(SB_PAGEDOWN, 0); break;
    default: break;
  }
}

// Whether the pointer is on the pressed part; for the track beside the thumb, on the same
// side of the thumb as it was pressed (the thumb moves towards the pointer as it pages).
bool ScrollBarTracker::PointerOnPart(POINT p) {
  // Laid out afresh on each call, because the owner moves the thumb while it handles the messages.
  const ScrollBarLayout l = LayoutScrollBar(host_->BarRect(), host_->Vertical(), host_->Data());
  return HitScrollBar(l, p) == part_;
}

int ScrollBarTracker::ThumbPosAt(POINT p) {
  const RECT bar = host_->BarRect();
  const bool vertical = host_->Vertical();
  ScrollBarData data = host_->Data();
  data.tracking = false;
  const ScrollBarLayout l = LayoutScrollBar(bar, vertical, data);
  // Too far off the bar across it, and the thumb goes back where it started.
  const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  // A bar 16 thick allows the pointer to stray 64 pixels to either side; thinner than 8 still
  // allows 32.
  const int margin = 4 * std::max(thickness, 8);
  const bool off = vertical ? (p.x < bar.left - margin || p.x >= bar.right + margin)
                            : (p.y < bar.top - margin || p.y >= bar.bottom + margin);
  if (off) return startPos_;
  // With the grab offset of 8, a pointer 110 pixels along puts the thumb's start at 102, which
  // comes out as position 51 in the 0..99 example.
  const int at = (vertical ? p.y - bar.top : p.x - bar.left) - grabOffset_;
  return ScrollPosFromThumb(l, data, at);
}

void ScrollBarTracker::Move(POINT p) {
  if (!host_) return;
  last_ = p;
  if (part_ == ScrollPart::Thumb) {
    const int pos = ThumbPosAt(p);
    // Several pixels can map to one position; the owner hears of a position only when it changes.
    if (pos == lastTrack_) return;
    lastTrack_ = pos;
    // Stored before the message goes out, so that a handler asking GetScrollInfo for SIF_TRACKPOS
    // gets the new place.
    host_->SetTrack(true, pos);
    host_->Redraw(part_);
    host_->Send(SB_THUMBTRACK, pos);
    return;
  }
  const bool over = PointerOnPart(p);
  // For arrows and track, moving changes only the look and over_; the stepping comes from the
  // timer in Repeat.
  if (over != over_) {
    over_ = over;
    host_->Redraw(ShownPressed());
  }
}

void ScrollBarTracker::Repeat() {
  if (!host_) return;
  // The thumb may have come under the pointer while paging: then the paging stops.
  over_ = PointerOnPart(last_);
  // Set again before Step, so that a Cancel made by the owner's handler, which stops the timer, is
  // not undone. It also keeps running while the pointer is off the part, and stepping resumes when
  // the pointer returns.
  host_->SetRepeat(kRepeatDelay);
  if (over_) {
    Step();
    if (host_) host_->Redraw(ShownPressed());
  }
}

void ScrollBarTracker::Release(POINT p) {
  if (!host_) return;
  ScrollBarHost *host = host_;
  const ScrollPart part = part_;
  // Takes in the release point as a last move, so the final position is that of the button-up and
  // not of the last mouse move.
  if (part == ScrollPart::Thumb) Move(p);
  const int pos = lastTrack_;
  // Cleared before the host is called: letting go of the capture can notify the window, and a
  // Cancel from there must find no press.
  host_ = nullptr;
  part_ = ScrollPart::None;
  over_ = false;
  host->SetRepeat(0);
  host->Capture(false);
  if (part == ScrollPart::Thumb) host->Send(SB_THUMBPOSITION, pos);
  // Comes after SB_THUMBPOSITION so that its handler can still read the track position. From here
  // the bar shows the stored position again: an owner that set none in answer sees the thumb go
  // back.
  host->SetTrack(false, pos);
  host->Send(SB_ENDSCROLL, 0);
  host->Redraw(ScrollPart::None);
}

// Ends the press without SB_THUMBPOSITION or SB_ENDSCROLL, and, unlike Release, leaves the mouse
// capture alone. Does nothing when no press is tracked.
void ScrollBarTracker::Cancel() {
  if (!host_) return;
  ScrollBarHost *host = host_;
  host_ = nullptr;
  part_ = ScrollPart::None;
  over_ = false;
  host->SetRepeat(0);
  host->SetTrack(false, 0);
  host->Redraw(ScrollPart::None);
}

}  // namespace platform

// ---------------------------------------------------------------------------------------
// The window's own bars

using namespace platform;
using namespace platform::win;

namespace {

// The bar's rectangle in the window's frame surface (window coordinates).
RECT BarInWindow(const Window *w, int bar) {
  const int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  // The client area is what the insets leave. The bars lie just outside its right and bottom
  // edges, so with both shown the corner square belongs to neither.
  const RECT c{w->insets.left, w->insets.top, W - w->insets.right, H - w->insets.bottom};
  if (bar == SB_VERT) return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

bool HasBar(const Window *w, int bar) { return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0; }

// Anything but SB_VERT gives the horizontal bar, so callers sort out SB_CTL and SB_BOTH
// beforehand. The reference points into the window: use it under the lock.
ScrollBarData &DataOf(Window *w, int bar) { return bar == SB_VERT ? w->vscroll : w->hscroll; }

// The press being tracked on a window's bar (one at a time: there is one pointer).
struct WindowBarHost : ScrollBarHost {
  // Null once the window is gone. The methods look the window up by handle each time, as a scroll
  // handler may destroy it between two calls.
  HWND hwnd = nullptr;
  int bar = SB_VERT;
  UINT_PTR timer = 0;
  ScrollBarTracker tracker;
  // The part last drawn as pressed, kept so that a repaint for another reason shows it pressed
  // too.
  ScrollPart shown = ScrollPart::None;

  RECT BarRect() override {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return RECT{0, 0, 0, 0};
    RECT r = BarInWindow(w, bar);
    const POINT org = ClientOrigin(w);
    // From window to screen coordinates, those of the pointer: the client origin less the insets
    // is the window's own corner.
    OffsetRect(&r, org.x - w->insets.left, org.y - w->insets.top);
    return r;
  }
  bool Vertical() override { return bar == SB_VERT; }
  ScrollBarData Data() override {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    return w ? DataOf(w, bar) : ScrollBarData{};
  }
  void SetTrack(bool tracking, int pos) override {
    Lock lk(WinLock());
    if (Window *w = Find(hwnd)) {
      DataOf(w, bar).tracking = tracking;
      // When tracking ends, the pos argument is ignored and the stored position counts.
      DataOf(w, bar).trackPos = tracking ? pos : DataOf(w, bar).pos;
    }
  }
  void Send(int code, int pos) override {
    // Sent without the lock, as it runs the window's procedure. The message carries 16 bits of the
    // position: 70000 arrives as 4464, so owners of long ranges read nTrackPos instead.
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  }
  void Redraw(ScrollPart pressed) override {
    // Set before painting, because PaintWindowScrollBars takes the pressed part from here.
    shown = pressed;
    Lock lk(WinLock());
    if (Window *w = Find(hwnd)) PaintWindowScrollBars(w);
  }
  void SetRepeat(UINT ms) override;
  void Capture(bool on) override {
    if (on)
      SetCapture(hwnd);
    else if (GetCapture() == hwnd)
      ReleaseCapture();
  }
};

// One tracked press per thread (each thread has its own pointer capture loop).
thread_local std::unique_ptr<WindowBarHost> t_track;

void CALLBACK RepeatTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // A thread timer has no window to die with, so each tick checks that its press still exists and
  // otherwise stops the timer itself.
  if (!t_track || t_track->timer != id || !t_track->hwnd) {
    KillTimer(nullptr, id);
    if (t_track && t_track->timer == id) t_track.reset();  // its window went away
    return;
  }
  t_track->tracker.Repeat();
}

void WindowBarHost::SetRepeat(UINT ms) {
  if (ms == 0) {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
    return;
  }
  // With timer at 0 this makes a new timer; with an existing id it replaces that one, so changing
  // the delay never leaves two running.
  timer = SetTimer(nullptr, timer, ms, RepeatTimer);
}

// Applies a change of a window bar's state and shows, hides or disables the bar as its
// range asks. Returns the new position.
int SetWindowBar(HWND hwnd, int bar, const SCROLLINFO &info, bool redraw) {
  bool changeStyle = false, show = false;
  int pos;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return 0;
    ScrollBarData &d = DataOf(w, bar);
    pos = d.Apply(info);
    // A change of position alone never shows or hides the bar.
    if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
      const bool scrollable = d.Scrollable();
      // With 0..9 and a page of 10 nothing can scroll: the bar goes away, or with
      // SIF_DISABLENOSCROLL stays and is drawn grey.
      d.disabledNoScroll = !scrollable && (info.fMask & SIF_DISABLENOSCROLL);
      show = scrollable || (info.fMask & SIF_DISABLENOSCROLL);
      changeStyle = show != HasBar(w, bar);
    }
    // Not painted when the style is about to change, since the frame is then worked out anew.
    if (!changeStyle && redraw && HasBar(w, bar)) PaintWindowScrollBars(w);
  }
  // Called after the lock is released, because it ends in SetWindowPos, which sends messages to
  // the window.
  if (changeStyle) ShowScrollBar(hwnd, bar, show ? TRUE : FALSE);
  return pos;
}

bool IsControlBar(int bar) { return bar == SB_CTL; }

}  // namespace

namespace platform::win {

// Paints into the window's frame surface and marks it for the screen. The callers here hold the
// window lock throughout.
void PaintWindowScrollBars(Window *w) {
  if (!(w->style & (WS_HSCROLL | WS_VSCROLL))) return;
  SyncSurfaces(w);
  if (!w->frame) return;
  HDC dc = CreateSurfaceDC(w->frame.get());
  if (!dc) return;
  const bool enabled = !(w->style & WS_DISABLED);
  for (int bar : {SB_VERT, SB_HORZ}) {
    if (!HasBar(w, bar)) continue;
    ScrollPart pressed = ScrollPart::None;
    // t_track belongs to the calling thread, so a pressed part shows when the painting is done by
    // the thread that tracks the press.
    if (t_track && t_track->hwnd == w->hwnd && t_track->bar == bar) pressed = t_track->shown;
    DrawScrollBar(dc, BarInWindow(w, bar), bar == SB_VERT, DataOf(w, bar), enabled, pressed);
  }
  DeleteSurfaceDC(dc);
  MarkScreenDirty(w->hwnd);
}

void StartWindowScrollTrack(HWND hwnd, int bar, POINT screenPoint) {
  if (t_track && t_track->tracker.Active()) t_track->tracker.Cancel();
  auto host = std::make_unique<WindowBarHost>();
  host->hwnd = hwnd;
  host->bar = bar;
  // Stored before Press, which already redraws and sends the first step: the painting finds the
  // pressed part through t_track.
  t_track = std::move(host);
  if (!t_track->tracker.Press(t_track.get(), screenPoint)) t_track.reset();
}

bool TakeScrollTrackInput(const MSG &msg) {
  // A false return leaves the message to the normal path; this covers messages for other windows
  // while a bar is held.
  if (!t_track || !t_track->tracker.Active() || msg.hwnd != t_track->hwnd) return false;
  POINT p = msg.pt;
  if (msg.message == WM_MOUSEMOVE) {
    t_track->tracker.Move(p);
  } else if (msg.message == WM_LBUTTONUP) {
    t_track->tracker.Release(p);
    t_track.reset();
  }
  return true;  // other buttons and the wheel are swallowed while the bar is held
}

// A held arrow or track is cleaned up by the next timer tick. A thumb drag has no timer, so its
// record stays until the next StartWindowScrollTrack on this thread replaces it.
void ForgetWindowScrollTrack(HWND hwnd) {
  // Called with the window lock held: only the record is dropped; its timer finds no press.
  if (t_track && t_track->hwnd == hwnd) t_track->hwnd = nullptr;
}

}  // namespace platform::win

// SB_CTL means hwnd is itself a scroll bar control, which gets the request as a message. A result
// of 0 may be a failure or simply position 0.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  if (IsControlBar(bar))
    return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  return SetWindowBar(hwnd, bar, *info, redraw != FALSE);
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (IsControlBar(bar)) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  DataOf(w, bar).Fill(info);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // Read before the change, as SetScrollInfo returns the new position and this call gives the old
  // one.
  const int old = GetScrollPos(hwnd, bar);
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  // Checked here because the result of SetScrollInfo cannot tell a missing window from position 0.
  if (!IsWindow(hwnd)) return FALSE;
  // Page and position are kept but clamped to the new range. A range such as 0..0 leaves nothing
  // to scroll, which hides a window's bar.
  SCROLLINFO si{sizeof(si), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int *minPos, int *maxPos) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (IsControlBar(bar)) return ShowWindow(hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE), TRUE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) return FALSE;
  bool changed;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    const DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    // Setting a style that is already there skips the costly frame change, and with it the
    // messages it sends.
    changed = style != w->style;
    w->style = style;
  }
  if (changed)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (IsControlBar(static_cast<int>(bar)))
    return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  // The mask replaces the earlier one, so 0 enables both arrows. It does not touch the range: a
  // bar with nothing to scroll stays grey.
  if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll.disabledArrows = arrows & ESB_DISABLE_BOTH;
  if (bar == SB_VERT || bar == SB_BOTH) w->vscroll.disabledArrows = arrows & ESB_DISABLE_BOTH;
  PaintWindowScrollBars(w);
  return TRUE;
}
