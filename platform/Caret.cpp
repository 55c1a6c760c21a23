// The caret: one for the program, owned by a window, shown over the composed picture.
#include "platform/Caret.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform::win {

namespace {

// Keeps the state of the program's one caret and works out when it is lit and where it is painted.
// The API functions change the state under WinLock, and moving, showing or hiding it marks the
// owner window for presenting again. Composition then asks whether the caret lies over a window
// and inverts its pixels in the finished picture, so nothing has to be erased from the window
// itself. Blinking needs no stored on/off flag: it is computed from the clock and the tick at
// which the current blink began.
struct CaretGlobals {
  HWND owner = nullptr;
  int width = 1;
  int height = 0;
  POINT pos{0, 0};
  int hideCount = 1;  // made hidden
  bool grey = false;
  uint64_t phaseStart = 0;  // the tick an "on" half of the blink began
  UINT blinkTime = 530;
  uint64_t markedPhase = 0;  // the half of the blink last marked for presenting
};

CaretGlobals &C() {
  // Never deleted, so the state stays usable while static objects are destroyed at exit.
  static CaretGlobals *c = new CaretGlobals;
  return *c;
}

// Even halves are lit. With 530 ms, ticks 0 to 529 after the start are on, 530 to 1059 off, and
// 1060 is on again. A blink time of 0 or INFINITE means a steady caret.
bool BlinkOnLocked(const CaretGlobals &c) {
  if (c.blinkTime == 0 || c.blinkTime == INFINITE) return true;
  const uint64_t now = TickNow();
  const uint64_t since = now >= c.phaseStart ? now - c.phaseStart : 0;
  return (since / c.blinkTime) % 2 == 0;
}

// The caret's window is shown anew (WinLock held).
void ChangedLocked(CaretGlobals &c) {
  // Restarting the blink makes the caret visible at once after a change, not up to half a blink
  // later.
  c.phaseStart = TickNow();
  c.markedPhase = 0;
  if (c.owner) MarkScreenDirty(c.owner);
}

}  // namespace

// Returns the tick of the next blink change for the thread whose queue is q, or UINT64_MAX when it
// has none to wait for. With a start at 1000, 530 ms and now 1600, the half is 1 and the result is
// 1000 + 2 * 530 = 2060.
uint64_t CaretBlinkDueLocked(const ThreadQueue *q) {
  CaretGlobals &c = C();
  // Testing for 0 here also protects the division below.
  if (!c.owner || c.hideCount > 0 || c.blinkTime == 0 || c.blinkTime == INFINITE) return UINT64_MAX;
  const Window *o = Find(c.owner);
  if (!o || o->queue.get() != q) return UINT64_MAX;
  const uint64_t now = TickNow();
  const uint64_t phase = (now >= c.phaseStart ? now - c.phaseStart : 0) / c.blinkTime;
  if (phase != c.markedPhase) {  // the caret turned on or off since its window was presented
    c.markedPhase = phase;
    MarkScreenDirty(c.owner);
  }
  return c.phaseStart + (phase + 1) * c.blinkTime;
}

// Size, position and hide count keep their old values until CreateCaret sets them again.
void ForgetWindowCaret(HWND hwnd) {
  CaretGlobals &c = C();
  if (c.owner == hwnd) c.owner = nullptr;
}

namespace {

// The caret's owner when the caret is drawn over w now (the owner is w or inside it).
const Window *CaretOwnerIn(const Window *w) {
  CaretGlobals &c = C();
  if (!c.owner || c.hideCount > 0 || !BlinkOnLocked(c)) return nullptr;
  const Window *o = Find(c.owner);
  if (!o || !VisibleChain(o)) return nullptr;
  // The climb goes on only through child windows, so a caret in a popup is not drawn into the
  // picture of the popup's owner.
  for (const Window *x = o; x; x = (x->style & WS_CHILD) ? Find(x->parent) : nullptr)
    if (x == w) return o;
  return nullptr;
}

}  // namespace

bool CaretDrawnOver(const Window *w) { return CaretOwnerIn(w) != nullptr; }

void DrawCaretOver(const Window *w, POINT originOnScreen, Surface *out) {
  CaretGlobals &c = C();
  const Window *o = CaretOwnerIn(w);
  if (!o) return;
  const POINT org = ClientOrigin(o);
  // Turns client coordinates into picture coordinates: a client origin at 300 in a picture that
  // starts at 250 puts client x 10 at pixel 60.
  const int ox = org.x - originOnScreen.x, oy = org.y - originOnScreen.y;
  // Inside the owner's client area only.
  const int l = std::max(0, static_cast<int>(c.pos.x)), t = std::max(0, static_cast<int>(c.pos.y));
  const int r = std::min(ClientWidth(o), static_cast<int>(c.pos.x) + c.width);
  const int b = std::min(ClientHeight(o), static_cast<int>(c.pos.y) + c.height);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      const int px = ox + x, py = oy + y;
      if (!out->Contains(px, py)) continue;
      const uint32_t v = out->Pixel(px, py);
      // White becomes black for a solid caret and 0x7F7F7F for a grey one.
      out->SetPixel(px, py, c.grey ? (v ^ 0x808080u) : (~v & 0xFFFFFFu));
    }
}

}  // namespace platform::win

using namespace platform::win;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  CaretGlobals &c = C();
  // The former owner must be presented again, or the old caret would remain in its picture.
  if (c.owner) MarkScreenDirty(c.owner);
  c.owner = hwnd;
  c.width = width > 0 ? width : 1;
  c.height = height > 0 ? height : 16;
  c.pos = POINT{0, 0};
  // One ShowCaret is needed before the new caret appears.
  c.hideCount = 1;
  c.grey = reinterpret_cast<uintptr_t>(bitmap) == 1;
  c.phaseStart = TickNow();
  c.markedPhase = 0;
  return TRUE;
}

BOOL DestroyCaret() {
  Lock lk(WinLock());
  CaretGlobals &c = C();
  if (!c.owner) return FALSE;
  MarkScreenDirty(c.owner);
  c.owner = nullptr;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Lock lk(WinLock());
  CaretGlobals &c = C();
  if (!c.owner) return FALSE;
  // Setting the same position again does not restart the blink, so repeated calls cannot hold the
  // caret lit.
  if (c.pos.x == x && c.pos.y == y) return TRUE;
  c.pos = POINT{x, y};
  ChangedLocked(c);
  return TRUE;
}

BOOL GetCaretPos(POINT *point) {
  if (!point) return FALSE;
  Lock lk(WinLock());
  CaretGlobals &c = C();
  if (!c.owner) return FALSE;
  *point = c.pos;
  return TRUE;
}

// Hides add up: after two HideCaret calls it takes two ShowCaret calls to show the caret. The
// count cannot fall below 0.
static BOOL CountCaret(HWND hwnd, int delta) {
  Lock lk(WinLock());
  CaretGlobals &c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
  if (delta < 0 && c.hideCount == 0) return FALSE;  // shown already
  c.hideCount += delta;
  ChangedLocked(c);
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) { return CountCaret(hwnd, -1); }

BOOL HideCaret(HWND hwnd) { return CountCaret(hwnd, 1); }

UINT GetCaretBlinkTime() {
  Lock lk(WinLock());
  return C().blinkTime;
}

BOOL SetCaretBlinkTime(UINT ms) {
  Lock lk(WinLock());
  C().blinkTime = ms;
  return TRUE;
}

bool platform::GetCaretState(CaretState *state) {
  if (!state) return false;
  *state = CaretState{};
  Lock lk(WinLock());
  CaretGlobals &c = C();
  Window *w = Find(c.owner);
  if (!w) return false;
  state->hwnd = c.owner;
  // The whole caret rectangle, not clipped to the client area as the drawing is.
  state->rect = RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  const POINT org = ClientOrigin(w);
  state->screenRect = state->rect;
  state->screenRect.left += org.x, state->screenRect.right += org.x;
  state->screenRect.top += org.y, state->screenRect.bottom += org.y;
  state->shown = c.hideCount == 0 && VisibleChain(w);
  state->blinkOn = state->shown && BlinkOnLocked(c);
  state->grey = c.grey;
  return true;
}
