// "SCROLLBAR": a scroll-bar control (SBS_HORZ or SBS_VERT) on the platform's scroll-bar
// engine. It speaks the codes of a window's bars, sent to its parent as WM_HSCROLL or
// WM_VSCROLL with its own handle in lParam; with the focus the arrow keys, Page Up/Down,
// Home and End scroll it (SB_TOP, SB_BOTTOM), each followed by SB_ENDSCROLL on release.
#include "forms/StdWindowsInternal.h"
#include "platform/ScrollBar.h"
#include "platform/Timer.h"

namespace forms::stdwin {

namespace {

// Turns mouse, timer and key messages into scroll codes for the parent and answers the SBM_
// messages from one ScrollBarData per control. Mouse input and timer ticks go to the tracker,
// which gets the control as its host at Press; keys bypass it and go straight to Send. Sending a
// code does not change the position: the parent has to answer with SBM_SETPOS or
// SBM_SETSCROLLINFO, which reach the data through SetInfo.
constexpr UINT_PTR kRepeatTimer = 1;

struct ScrollBarCtl : platform::ScrollBarHost {
  HWND hwnd = nullptr;
  platform::ScrollBarData data;
  platform::ScrollBarTracker tracker;
  // Kept from the last Redraw, because a later WM_PAINT must draw the same part pressed.
  platform::ScrollPart shown = platform::ScrollPart::None;
  // Set by a key that scrolled, so that the release of an unrelated key sends no SB_ENDSCROLL; a
  // held key sends many codes but ends once.
  bool keyScrolled = false;

  ScrollBarCtl() { data.max = 0; }  // a new control has nothing to scroll
  void Attach(HWND h) { hwnd = h; }

  RECT BarRect() override {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
  }
  bool Vertical() override { return (Style(hwnd) & SBS_VERT) != 0; }
  platform::ScrollBarData Data() override { return data; }
  // When tracking ends, pos is ignored and trackPos falls back to the real position: with data.pos
  // 10, a drag to 37 gives trackPos 37, then 10 again unless the parent has moved the bar.
  void SetTrack(bool tracking, int pos) override {
    data.tracking = tracking;
    data.trackPos = tracking ? pos : data.pos;
  }
  void Send(int code, int pos) override {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // Only the low 16 bits of pos fit beside the code, so 70000 arrives as 4464; trackPos keeps
    // the full int.
    SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(hwnd));
  }
  void Redraw(platform::ScrollPart pressed) override {
    shown = pressed;
    RedrawNow(hwnd);
  }
  void SetRepeat(UINT ms) override {
    // SetTimer with the same id replaces the running timer, so a new interval needs no KillTimer
    // first; zero stops it.
    if (ms)
      SetTimer(hwnd, kRepeatTimer, ms, nullptr);
    else
      KillTimer(hwnd, kRepeatTimer);
  }
  void Capture(bool on) override {
    if (on)
      SetCapture(hwnd);
    else if (GetCapture() == hwnd)
      ReleaseCapture();
  }
};

int SetInfo(ScrollBarCtl *s, const SCROLLINFO &info, bool redraw) {
  const int pos = s->data.Apply(info);
  if (redraw) RedrawNow(s->hwnd);
  return pos;
}

void Paint(ScrollBarCtl *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  ControlColors(s->hwnd, dc, WM_CTLCOLORSCROLLBAR);
  if (Style(s->hwnd) & SBS_SIZEBOX) {
    FillSys(dc, client, COLOR_3DFACE);
    return;
  }
  platform::DrawScrollBar(dc, client, s->Vertical(), s->data, IsWindowEnabled(s->hwnd) != FALSE, s->shown);
}

// Returns false for keys that do not scroll this bar, which then get default handling. An arrow
// key of the other axis is marked -1; the final test is >= 0 because SB_LINEUP and SB_LINELEFT are
// 0.
bool KeyCode(bool vertical, WPARAM key, int *code) {
  switch (key) {
    case VK_UP: *code = vertical ? SB_LINEUP : -1; break;
    case VK_DOWN: *code = vertical ? SB_LINEDOWN : -1; break;
    case VK_LEFT: *code = vertical ? -1 : SB_LINELEFT; break;
    case VK_RIGHT: *code = vertical ? -1 : SB_LINERIGHT; break;
    case VK_PRIOR: *code = SB_PAGEUP; break;
    case VK_NEXT: *code = SB_PAGEDOWN; break;
    case VK_HOME: *code = SB_TOP; break;
    case VK_END: *code = SB_BOTTOM; break;
    default: return false;
  }
  return *code >= 0;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ScrollBarCtl *s = StateFor<ScrollBarCtl>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a bar that is a tab stop takes the focus; a click on another leaves the keyboard
      // where it was.
      if ((Style(hwnd) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      s->tracker.Press(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      s->tracker.Move(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      s->tracker.Release(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture; taking it again for this same window must not
      // cancel a drag.
      if (s->tracker.Active() && reinterpret_cast<HWND>(lParam) != hwnd) s->tracker.Cancel();
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) {
        s->tracker.Repeat();
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN: {
      int code;
      if (!KeyCode(s->Vertical(), wParam, &code)) return DefWindowProc(hwnd, msg, wParam, lParam);
      s->keyScrolled = true;
      s->Send(code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (s->keyScrolled) {
        s->keyScrolled = false;
        s->Send(SB_ENDSCROLL, 0);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case SBM_SETSCROLLINFO:
      if (!lParam) return s->data.pos;
      return SetInfo(s, *reinterpret_cast<const SCROLLINFO *>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO:
      if (!lParam) return FALSE;
      s->data.Fill(reinterpret_cast<SCROLLINFO *>(lParam));
      return TRUE;
    case SBM_SETPOS: {
      // Read before SetInfo, since this message returns the previous position while SetInfo
      // returns what Apply gives.
      const int old = s->data.pos;
      SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      SetInfo(s, si, lParam != 0);
      return old;
    }
    case SBM_GETPOS:
      return s->data.pos;
    case SBM_SETRANGE:
    // wParam and lParam already hold the two limits, so the message itself says whether to redraw.
    case SBM_SETRANGEREDRAW: {
      const int old = s->data.pos;
      SCROLLINFO si{sizeof(si), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      SetInfo(s, si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int *>(wParam) = s->data.min;
      if (lParam) *reinterpret_cast<int *>(lParam) = s->data.max;
      return 0;
    case SBM_ENABLE_ARROWS:
      // Replaces the earlier setting and drops other bits; 0 enables both arrows again.
      s->data.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      RedrawNow(hwnd);
      return TRUE;
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
