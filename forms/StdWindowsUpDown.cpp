// "msctls_updown32": the up-down control. Two arrow buttons step a position through a range
// (wrapping with UDS_WRAP), asking the parent first with UDN_DELTAPOS (WM_NOTIFY with an
// NMUPDOWN; a non-zero answer refuses the step, a changed iDelta changes it) and telling it
// afterwards with WM_VSCROLL (WM_HSCROLL for UDS_HORZ): SB_THUMBPOSITION with the new
// position, SB_ENDSCROLL when the button is let go. Held, a button repeats on the platform
// clock with the accelerations of UDM_SETACCEL. A buddy window can show the position as
// text (UDS_SETBUDDYINT, with thousands separators unless UDS_NOTHOUSANDS), take the
// up-down beside it (UDS_ALIGNRIGHT, UDS_ALIGNLEFT) and step it with its arrow keys
// (UDS_ARROWKEYS).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "forms/StdWindowsInternal.h"
#include "platform/Clock.h"
#include "platform/ScrollBar.h"
#include "platform/Timer.h"

namespace forms::stdwin {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// Milliseconds from the press to the first repeat; later repeats come every kRepeatDelay.
constexpr UINT kFirstDelay = 500;
constexpr UINT kRepeatDelay = 100;

enum Part { kNone = 0, kIncrement = 1, kDecrement = 2 };

// The state of one up-down window. lower may be greater than upper, as it is at first; then the
// increment button makes the number smaller. Code that needs the true limits takes the minimum and
// maximum of the two.
struct UpDownState {
  HWND hwnd = nullptr;
  int lower = 100;  // the range a new up-down has: 100 down to 0
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and increment: 1 at first, 5 from two seconds on, 20 from five.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  // The button being held. It stays set while the pointer is dragged off the button; over tells
  // whether the pointer is on it, and only then is it drawn pressed and repeated.
  Part pressed = kNone;
  bool over = false;
  uint64_t pressTick = 0;
  // Set when an arrow key in the buddy has stepped, so that letting the key go sends one
  // SB_ENDSCROLL.
  bool keyStepped = false;

  void Attach(HWND h) { hwnd = h; }
};

bool Horizontal(HWND hwnd) { return (Style(hwnd) & UDS_HORZ) != 0; }

// ---- The buddy's text ----

std::string FormatPos(const UpDownState *s) {
  char buf[32];
  // At least four digits: 255 becomes 0x00FF. Thousands separators are used for decimal only.
  if (s->base == 16) {
    std::snprintf(buf, sizeof(buf), "0x%04X", static_cast<unsigned>(s->pos));
    return buf;
  }
  std::snprintf(buf, sizeof(buf), "%d", s->pos);
  std::string digits = buf;
  if (Style(s->hwnd) & UDS_NOTHOUSANDS) return digits;
  const size_t start = digits[0] == '-' ? 1 : 0;
  // Works from the right, putting a comma before each group of three: 1234567 becomes 1234,567 and
  // then 1,234,567. start keeps the sign out of the count, so -123 stays as it is and -1234
  // becomes -1,234.
  for (size_t i = digits.size(); i > start + 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// The buddy's text as a position; false when it is not a number in the range.
bool ReadBuddy(const UpDownState *s, int *value) {
  std::string text = WindowTextOf(s->buddy), clean;
  // Drops the separators, so that text written by FormatPos can be read back.
  for (char c : text)
    if (c != ',' && c != ' ') clean.push_back(c);
  if (clean.empty()) return false;
  char *end = nullptr;
  // In base 16, strtol accepts the 0x prefix as well as bare digits.
  const long v = std::strtol(clean.c_str(), &end, s->base == 16 ? 16 : 10);
  // Anything left behind the number, as in 12a, makes the whole text invalid.
  if (!end || *end) return false;
  const int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  if (v < lo || v > hi) return false;
  *value = static_cast<int>(v);
  return true;
}

// The buddy may have been destroyed since it was set, so the handle is tested each time.
bool HasBuddyInt(const UpDownState *s) { return s->buddy && IsWindow(s->buddy) && (Style(s->hwnd) & UDS_SETBUDDYINT); }

void ShowPosInBuddy(const UpDownState *s) {
  if (HasBuddyInt(s)) SetWindowText(s->buddy, FormatPos(s).c_str());
}

// UDM_GETPOS and a step read the buddy's number first, as the user may have typed one.
bool SyncFromBuddy(UpDownState *s) {
  // Having no buddy text to read counts as success, and pos stands as it is.
  if (!HasBuddyInt(s)) return true;
  int v;
  // Text that cannot be used leaves pos at its last good value.
  if (!ReadBuddy(s, &v)) return false;
  s->pos = v;
  return true;
}

// Limits v to the range whichever way round it is; std::clamp needs the smaller limit first.
int Clamp(const UpDownState *s, int v) {
  const int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  return std::clamp(v, lo, hi);
}

// ---- The buddy's arrow keys (a subclass of the buddy) ----

struct BuddyHook {
  // Null when the up-down has let go of the buddy but the hook had to stay in the chain.
  HWND upDown = nullptr;
  WNDPROC old = nullptr;
};

// The hooks, one for each buddy window. The map is made on first use and not freed, so it still
// exists for a message that arrives while the program shuts down.
std::map<HWND, BuddyHook> &BuddyHooks() {
  static auto *m = new std::map<HWND, BuddyHook>;
  return *m;
}

void Step(UpDownState *s, int direction, UINT increment);
void SendEnd(UpDownState *s);

// Takes the two arrow keys along the up-down's direction from the buddy and passes everything else
// on to the buddy's former procedure.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = BuddyHooks().find(hwnd);
  if (it == BuddyHooks().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
  // A copy, because the entry may be erased on the next line, or by a handler during Step, while
  // hook.old is still needed.
  const BuddyHook hook = it->second;
  // This is the last message a window gets. The entry has to go, as the system may give the same
  // handle to a new window.
  if (msg == WM_NCDESTROY) BuddyHooks().erase(hwnd);
  UpDownState *s = hook.upDown ? StateOf<UpDownState>(hook.upDown) : nullptr;
  if (s && (msg == WM_KEYDOWN || msg == WM_KEYUP)) {
    const bool horz = Horizontal(s->hwnd);
    const WPARAM inc = horz ? VK_RIGHT : VK_UP, dec = horz ? VK_LEFT : VK_DOWN;
    if (wParam == inc || wParam == dec) {
      if (msg == WM_KEYDOWN) {
        s->keyStepped = true;
        // Keys use the first entry of the acceleration table however long they are held. Returning
        // 0 afterwards keeps the buddy from also moving its text cursor.
        Step(s, wParam == inc ? 1 : -1, s->accel.empty() ? 1 : s->accel[0].nInc);
      } else if (s->keyStepped) {
        s->keyStepped = false;
        SendEnd(s);
      }
      return 0;
    }
  }
  // Asks a dialog to leave the arrow keys to the buddy, as they would otherwise move the focus.
  if (s && msg == WM_GETDLGCODE) return CallWindowProc(hook.old, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
  return CallWindowProc(hook.old, hwnd, msg, wParam, lParam);
}

void HookBuddy(UpDownState *s) {
  if (!s->buddy || !(Style(s->hwnd) & UDS_ARROWKEYS)) return;
  auto &hooks = BuddyHooks();
  auto it = hooks.find(s->buddy);
  // The buddy is subclassed already, so only the owner changes. Subclassing again would store
  // BuddyProc as its own old procedure, and passing a message on would never end.
  if (it != hooks.end()) {
    it->second.upDown = s->hwnd;
    return;
  }
  BuddyHook hook;
  hook.upDown = s->hwnd;
  hook.old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc)));
  hooks[s->buddy] = hook;
}

void UnhookBuddy(UpDownState *s) {
  auto &hooks = BuddyHooks();
  auto it = hooks.find(s->buddy);
  // Another up-down may have taken over the hook; then it is not ours to remove.
  if (it == hooks.end() || it->second.upDown != s->hwnd) return;
  // Put the buddy's own procedure back when nobody subclassed it after us; otherwise the
  // hook stays in the chain and only passes messages on.
  if (IsWindow(s->buddy) &&
      reinterpret_cast<WNDPROC>(GetWindowLongPtr(s->buddy, GWLP_WNDPROC)) == BuddyProc) {
    SetWindowLongPtr(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old));
    hooks.erase(it);
  } else {
    it->second.upDown = nullptr;
  }
}

// Puts the up-down beside its buddy, the buddy giving up the room.
void AlignToBuddy(UpDownState *s) {
  const DWORD style = Style(s->hwnd);
  if (!s->buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  HWND parent = GetParent(s->hwnd);
  // The positions below are in the parent's coordinates, so both windows must have the same
  // parent.
  if (GetParent(s->buddy) != parent) return;
  RECT b, me;
  GetWindowRect(s->buddy, &b);
  GetWindowRect(s->hwnd, &me);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&b), 2);
  const int w = me.right - me.left, h = b.bottom - b.top;
  // The buddy gives up the width of the up-down: 100 wide beside one of 16 leaves 84. With its
  // left edge at 10, the up-down then goes to 94 on the right; on the left it takes 10 and the
  // buddy moves to 26.
  const int bw = std::max(0, static_cast<int>(b.right - b.left) - w);
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(s->buddy, nullptr, 0, 0, bw, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(s->hwnd, nullptr, b.left + bw, b.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(s->buddy, nullptr, b.left + w, b.top, bw, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(s->hwnd, nullptr, b.left, b.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND SetBuddy(UpDownState *s, HWND buddy) {
  HWND old = s->buddy;
  // Has to come before s->buddy changes, because UnhookBuddy finds the hook by that handle.
  if (old) UnhookBuddy(s);
  // A handle that is not a window leaves the up-down without a buddy.
  s->buddy = IsWindow(buddy) ? buddy : nullptr;
  HookBuddy(s);
  AlignToBuddy(s);
  ShowPosInBuddy(s);
  return old;
}

// ---- Stepping ----

void SendScroll(UpDownState *s, int code) {
  HWND parent = GetParent(s->hwnd);
  if (!parent) return;
  // The message has room for the low 16 bits of the position only: 70000 arrives as 4464.
  // UDM_GETPOS32 gives the full value.
  SendMessage(parent, Horizontal(s->hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(s->pos)),
              reinterpret_cast<LPARAM>(s->hwnd));
}

void SendEnd(UpDownState *s) { SendScroll(s, SB_ENDSCROLL); }

// One step towards the upper end of the range (direction 1) or the lower (-1).
void Step(UpDownState *s, int direction, UINT increment) {
  // The result is ignored: if the text is no valid number, the step starts from the last position.
  SyncFromBuddy(s);
  int delta = direction * static_cast<int>(increment);
  // In a reversed range the way to the upper end goes down: with lower 100 and upper 0, direction
  // 1 turns an increment of 5 into -5.
  if (s->upper < s->lower) delta = -delta;
  HWND parent = GetParent(s->hwnd);
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = s->hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(s->hwnd));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (parent && SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
  if (!IsWindow(s->hwnd)) return;
  const int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  // Added in 64 bits, since a position near the limit of int plus the delta could overflow.
  const int64_t target = static_cast<int64_t>(s->pos) + nm.iDelta;
  int next;
  // A step past the end goes exactly to the other end with UDS_WRAP, without carrying the excess:
  // in 0 to 10, 8 plus 5 gives 0, and without the style 10.
  if (target > hi)
    next = (Style(s->hwnd) & UDS_WRAP) ? lo : hi;
  else if (target < lo)
    next = (Style(s->hwnd) & UDS_WRAP) ? hi : lo;
  else
    next = static_cast<int>(target);
  // At the end of the range nothing changed, so neither the buddy nor the parent is told.
  if (next == s->pos) return;
  s->pos = next;
  ShowPosInBuddy(s);
  SendScroll(s, SB_THUMBPOSITION);
}

// The increment for a button held since pressTick, by the acceleration table.
UINT HeldIncrement(const UpDownState *s) {
  const uint64_t seconds = (GetTickCount64() - s->pressTick) / 1000;
  UINT inc = s->accel.empty() ? 1 : s->accel[0].nInc;
  // The last entry whose time has been reached wins, so the table has to be in rising order of
  // seconds. With the default one, 3 seconds give 5 and 6 seconds give 20.
  for (const UDACCEL &a : s->accel)
    if (seconds >= a.nSec) inc = a.nInc;
  return inc;
}

// Splits the control in two halves. The right or upper one increments, and the exact middle
// belongs to the right or lower one: at a height of 21, y 9 increments and y 10 decrements.
Part PartAt(HWND hwnd, POINT p) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (!PtInRect(&r, p)) return kNone;
  if (Horizontal(hwnd)) return p.x >= (r.left + r.right) / 2 ? kIncrement : kDecrement;
  return p.y < (r.top + r.bottom) / 2 ? kIncrement : kDecrement;
}

void Paint(HWND hwnd, UpDownState *s, WPARAM wParam) {
  PaintScope paint(hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &r = paint.client();
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const bool horz = Horizontal(hwnd);
  const Part shown = s->over ? s->pressed : kNone;
  if (horz) {
    const int mid = (r.left + r.right) / 2;
    platform::DrawScrollArrow(dc, RECT{r.left, r.top, mid, r.bottom}, false, false, enabled, shown == kDecrement);
    platform::DrawScrollArrow(dc, RECT{mid, r.top, r.right, r.bottom}, false, true, enabled, shown == kIncrement);
  } else {
    const int mid = (r.top + r.bottom) / 2;
    platform::DrawScrollArrow(dc, RECT{r.left, r.top, r.right, mid}, true, false, enabled, shown == kIncrement);
    platform::DrawScrollArrow(dc, RECT{r.left, mid, r.right, r.bottom}, true, true, enabled, shown == kDecrement);
  }
}

// Ends a press, whether the button was let go or the capture was lost.
void Release(HWND hwnd, UpDownState *s) {
  if (s->pressed == kNone) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED and so calls Release again. That
  // inner call returns at the test above, and SB_ENDSCROLL is sent once.
  s->pressed = kNone;
  s->over = false;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  RedrawNow(hwnd);
  SendEnd(s);
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  UpDownState *s = StateFor<UpDownState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (Style(hwnd) & UDS_AUTOBUDDY) SetBuddy(s, GetWindow(hwnd, GW_HWNDNEXT));  // the sibling made before
      return 0;
    case WM_DESTROY:
      // Without this the buddy's hook would keep the handle of a destroyed up-down.
      if (s->buddy) UnhookBuddy(s);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(hwnd, s, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const Part part = PartAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (part == kNone || !IsWindowEnabled(hwnd)) return 0;
      // With the capture, the button-up arrives here even when the pointer has left the control.
      SetCapture(hwnd);
      s->pressed = part;
      s->over = true;
      // Set before the first step, so that HeldIncrement counts from zero seconds.
      s->pressTick = GetTickCount64();
      RedrawNow(hwnd);
      Step(s, part == kIncrement ? 1 : -1, HeldIncrement(s));
      // The parent's handlers run inside Step and may have destroyed the window or ended the
      // press, for instance by taking the capture; then no timer may start.
      if (IsWindow(hwnd) && s->pressed != kNone) SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->pressed != kNone) {
        const bool over = PartAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == s->pressed;
        if (over != s->over) {
          s->over = over;
          RedrawNow(hwnd);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      Release(hwnd, s);
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window that gains the capture; the press ends unless that is the up-down
      // itself.
      if (reinterpret_cast<HWND>(lParam) != hwnd) Release(hwnd, s);
      return 0;
    case WM_TIMER:
      if (wParam != kRepeatTimer) return DefWindowProc(hwnd, msg, wParam, lParam);
      if (s->pressed == kNone) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      // Setting the same timer again replaces the longer first delay. It is done before Step,
      // because a handler may end the press there, and a timer set afterwards would run on.
      SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      // Off the button the timer keeps running without stepping, so the repeat goes on when the
      // pointer returns.
      if (s->over) Step(s, s->pressed == kIncrement ? 1 : -1, HeldIncrement(s));
      return 0;
    case UDM_SETRANGE:
      // The limits are signed 16-bit numbers, the upper one in the low word; the casts to short
      // keep negative limits negative.
      s->upper = static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam)));
      s->lower = static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)));
      s->pos = Clamp(s, s->pos);
      return 0;
    case UDM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->upper), static_cast<WORD>(s->lower)));
    case UDM_SETRANGE32:
      s->lower = static_cast<int>(wParam);
      s->upper = static_cast<int>(lParam);
      s->pos = Clamp(s, s->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int *>(wParam) = s->lower;
      if (lParam) *reinterpret_cast<int *>(lParam) = s->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = s->pos;
      // UDM_SETPOS carries 16 bits, so 0xFFFF means -1; UDM_SETPOS32 uses the whole value.
      const int want = msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))) : static_cast<int>(lParam);
      s->pos = Clamp(s, want);
      ShowPosInBuddy(s);
      return old;
    }
    case UDM_GETPOS: {
      const bool ok = SyncFromBuddy(s);
      // The high word is 1 when the buddy's text was not a valid position; the low word then holds
      // the last good one.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->pos), ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
      const bool ok = SyncFromBuddy(s);
      if (lParam) *reinterpret_cast<BOOL *>(lParam) = ok ? FALSE : TRUE;
      return s->pos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL: {
      const auto *a = reinterpret_cast<const UDACCEL *>(lParam);
      if (!a || wParam == 0) return FALSE;
      s->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto *a = reinterpret_cast<UDACCEL *>(lParam);
      const size_t n = std::min(static_cast<size_t>(wParam), s->accel.size());
      for (size_t i = 0; a && i < n; ++i) a[i] = s->accel[i];
      // Returns the size of the whole table, even if fewer entries were copied, so a caller can
      // ask for the size first with a null pointer.
      return static_cast<LRESULT>(s->accel.size());
    }
    case UDM_SETBASE: {
      // Other bases are refused with 0, which cannot be mistaken for a former base.
      if (wParam != 10 && wParam != 16) return 0;
      const int old = s->base;
      s->base = static_cast<int>(wParam);
      ShowPosInBuddy(s);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
