// Scroll bars: the bars of a window (WS_HSCROLL, WS_VSCROLL, drawn in its non-client area)
// and the scroll-bar engine that both they and a scroll-bar control stand on.
//
// A press on a bar gives WM_HSCROLL/WM_VSCROLL as Windows does: an arrow SB_LINEUP/
// SB_LINEDOWN, the track beside the thumb SB_PAGEUP/SB_PAGEDOWN, both repeated while the
// button is held (after 200 ms, then every 50 ms of the platform clock) and followed by
// SB_ENDSCROLL on release; dragging the thumb gives SB_THUMBTRACK for every new position,
// then SB_THUMBPOSITION and SB_ENDSCROLL on release. The 16-bit position rides in the high
// word of wParam; GetScrollInfo with SIF_TRACKPOS gives the full one. A window's own bars
// send lParam 0; a scroll-bar control sends to its parent with its handle in lParam.
//
// The bars of a window come and go with its range: SetScrollInfo with a range or page
// that leaves nothing to scroll hides the bar (or, with SIF_DISABLENOSCROLL, disables it),
// one that gives something to scroll shows it again; the client area follows.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// ---- Bars ----
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// ---- Scroll codes (LOWORD of WM_HSCROLL / WM_VSCROLL's wParam) ----
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// ---- SCROLLINFO::fMask ----
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

// ---- EnableScrollBar ----
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_BOTH 0x0003u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

// ---- Scroll-bar control styles and messages ----
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBS_TOPALIGN 0x0002u
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);
using LPSCROLLINFO = SCROLLINFO *;
using LPCSCROLLINFO = const SCROLLINFO *;

// bar: SB_HORZ, SB_VERT (the window's own bars) or SB_CTL (a scroll-bar control, through
// its SBM_ messages). SetScrollInfo returns the new position.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
// The previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int *minPos, int *maxPos);
// SB_HORZ, SB_VERT, SB_BOTH: the window's bars (the client area follows); SB_CTL: the control.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// arrows: ESB_ flags of the arrows to disable.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

namespace platform {

// The state of one scroll bar: kept by the window layer for a window's bars and by a
// scroll-bar control for itself.
struct ScrollBarData {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;     // the thumb is being dragged: it stands at trackPos
  UINT disabledArrows = 0;   // ESB_DISABLE_ flags
  bool disabledNoScroll = false;  // shown disabled because nothing can be scrolled

  // SetScrollInfo's fields (page and position kept inside the range); the new position.
  int Apply(const SCROLLINFO &info);
  void Fill(SCROLLINFO *info) const;
  // The highest position the thumb reaches (max less a page).
  int MaxPos() const;
  // Something to scroll: the range is larger than a page.
  bool Scrollable() const;
};

// Parts of a scroll bar, top (left) to bottom (right).
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Where the parts lie along a bar (offsets from the bar's top or left edge).
struct ScrollBarLayout {
  RECT bar{};
  bool vertical = true;
  int length = 0;       // along the bar
  int arrow = 0;        // each arrow button
  int thumbStart = 0;   // 0 when there is no thumb
  int thumbLength = 0;  // 0: no thumb (too small, or nothing to scroll)
};

ScrollBarLayout LayoutScrollBar(const RECT &bar, bool vertical, const ScrollBarData &data);
ScrollPart HitScrollBar(const ScrollBarLayout &layout, POINT point);
// The position a thumb whose top (left) edge stands at thumbStart means.
int ScrollPosFromThumb(const ScrollBarLayout &layout, const ScrollBarData &data, int thumbStart);
// One arrow button of a bar (up or left; towardsEnd: down or right), as an up-down control
// draws its buttons too.
void DrawScrollArrow(HDC dc, const RECT &button, bool vertical, bool towardsEnd, bool enabled, bool pressed);
// Draws a bar in the classic look; pressed is drawn pushed in; enabled false greys it all.
void DrawScrollBar(HDC dc, const RECT &bar, bool vertical, const ScrollBarData &data, bool enabled,
                   ScrollPart pressed);

// What a scroll-bar tracker works on: the window's bars or a scroll-bar control.
class ScrollBarHost {
 public:
  virtual ~ScrollBarHost() = default;
  // The bar's rectangle, in the coordinates of the points the tracker is given.
  virtual RECT BarRect() = 0;
  virtual bool Vertical() = 0;
  virtual ScrollBarData Data() = 0;
  // The thumb is dragged to trackPos (tracking) or let go.
  virtual void SetTrack(bool tracking, int trackPos) = 0;
  // Sends the scroll code (with pos for the thumb codes) to whoever listens.
  virtual void Send(int code, int pos) = 0;
  // Repaints the bar with the part drawn pressed.
  virtual void Redraw(ScrollPart pressed) = 0;
  // Calls the tracker's Repeat after ms milliseconds of the platform clock, again and again
  // with the last delay given (0 stops).
  virtual void SetRepeat(UINT ms) = 0;
  virtual void Capture(bool on) = 0;
};

// One press on a scroll bar, from the button going down to its release.
class ScrollBarTracker {
 public:
  static constexpr UINT kFirstDelay = 200;
  static constexpr UINT kRepeatDelay = 50;

  // Starts a press at point; false when it hits no part (or the part is disabled).
  bool Press(ScrollBarHost *host, POINT point);
  void Move(POINT point);
  void Release(POINT point);
  // The repeat timer fell due.
  void Repeat();
  // Ends a press without the release codes (the capture went elsewhere).
  void Cancel();
  bool Active() const { return host_ != nullptr; }
  ScrollPart Part() const { return part_; }
  // The part to draw pressed now (the pressed part while the pointer is on it).
  ScrollPart ShownPressed() const { return over_ ? part_ : ScrollPart::None; }

 private:
  void Step();
  bool PointerOnPart(POINT point);
  int ThumbPosAt(POINT point);

  ScrollBarHost *host_ = nullptr;
  ScrollPart part_ = ScrollPart::None;
  bool over_ = false;
  int grabOffset_ = 0;   // pointer's distance from the thumb's start when it was pressed
  int startPos_ = 0;
  int lastTrack_ = 0;
  POINT last_{0, 0};     // where the pointer was last seen
};

}  // namespace platform
