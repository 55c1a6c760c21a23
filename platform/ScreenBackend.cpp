// The screen backend in use, and the routing of user input: mouse messages to the capture
// window or the window under the pointer, keys to the focus window, mouse tracking, the
// key state and the pointer.
#include "platform/ScreenBackend.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <utility>

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Files.h"
#include "platform/WindowInternal.h"

namespace platform {

namespace {

// The slot is allocated once and never deleted, so it can still be used while static objects are
// torn down at exit. It starts with a HeadlessScreen, and the functions that change it put a new
// one in whenever they have no other screen, so Screen() can dereference it without a null check.
std::unique_ptr<ScreenBackend> &ScreenSlot() {
  static auto *slot = new std::unique_ptr<ScreenBackend>(new HeadlessScreen());
  return *slot;
}

// Two views of the keys live side by side. down changes as soon as input is delivered, syncDown
// only when the thread takes the matching message from its queue. If Shift is pressed and released
// before the thread takes anything, GetAsyncKeyState already says up, while GetKeyState says down
// between taking the press and taking the release.
struct InputState {
  bool down[256] = {};     // as delivered (GetAsyncKeyState)
  bool toggled[256] = {};
  bool syncDown[256] = {};  // as of the input message last taken (GetKeyState)
  bool syncToggled[256] = {};
  POINT cursor{0, 0};
  HCURSOR cursorShape = nullptr;
  int showCount = 0;
  bool clipped = false;
  // right and bottom are exclusive: with left 0 and right 100 the pointer stays within 0 to 99.
  RECT clip{};
  // Double clicks.
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  uint32_t lastClickTime = 0;  // the press's own time, ms (32 bits, as the display server's wrap)
  POINT lastClickPoint{0, 0};
  // TrackMouseEvent.
  HWND leaveTrack = nullptr;
  HWND hoverTrack = nullptr;
  DWORD hoverTime = 400;
  POINT hoverPoint{0, 0};
  // Key state read by the screen that the thread's view (syncDown) takes when it has taken
  // the input queued before it; each waits behind a mark in the input queue (its number).
  struct PendingSync {
    // Equals the wParam of the WM_NULL mark in the queue, which is how TakeInputMessage finds the
    // entry again.
    WPARAM id;
    HeldInput held;
  };
  std::deque<PendingSync> pendingSync;
  WPARAM nextSyncId = 1;
};

// One state serves the whole process. The function takes no lock itself, so callers hold WinLock
// while they use the reference.
InputState &In() {
  static InputState *s = new InputState;
  return *s;
}

// Built from the delivered state (down), not the thread's view, so a mouse message carries the
// keys as they were when it was posted, even if key messages ahead of it are still waiting.
WPARAM KeyFlagsLocked() {
  const InputState &s = In();
  WPARAM k = 0;
  if (s.down[VK_LBUTTON]) k |= MK_LBUTTON;
  if (s.down[VK_RBUTTON]) k |= MK_RBUTTON;
  if (s.down[VK_MBUTTON]) k |= MK_MBUTTON;
  if (s.down[VK_SHIFT]) k |= MK_SHIFT;
  if (s.down[VK_CONTROL]) k |= MK_CONTROL;
  return k;
}

// Posts an input message to the window's thread (WinLock held).
void PostInputLocked(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD mark = 0) {
  // Input for a window that is gone, or whose queue is no longer alive, is dropped without an
  // error.
  win::Window *w = win::Find(hwnd);
  if (!w || !w->queue || !w->queue->alive) return;
  MSG m{hwnd, message, wParam, lParam, static_cast<DWORD>(win::TickNow()),
        POINT{In().cursor.x, In().cursor.y}, mark};
  auto &in = w->queue->input;
  // Only the last entry is looked at, so a press, a key or a key-state mark between two moves
  // keeps them apart and the order of moves and clicks is preserved. The whole message is
  // replaced, so the newer position, keys and time win.
  if (message == WM_MOUSEMOVE && !in.empty() && in.back().message == WM_MOUSEMOVE && in.back().hwnd == hwnd) {
    in.back() = m;  // mouse moves coalesce, as on Windows
  } else {
    in.push_back(m);
  }
  w->queue->Wake();
}

// Leave tracking is one-shot: the window must call TrackMouseEvent again to hear of the next
// leave. A hover pending for the same window is cancelled with it, since the pointer no longer
// rests there.
void PostLeaveLocked() {
  InputState &s = In();
  if (!s.leaveTrack) return;
  PostInputLocked(s.leaveTrack, WM_MOUSELEAVE, 0, 0);
  if (s.hoverTrack == s.leaveTrack) {
    if (win::Window *w = win::Find(s.hoverTrack)) w->queue->hoverDue = 0;
    s.hoverTrack = nullptr;
  }
  s.leaveTrack = nullptr;
}

// Puts one key state (the delivered one or the thread's view) in line with what the screen
// read. True when a key, a button or a toggle changed.
bool ApplyHeld(const HeldInput &h, bool *down, bool *toggled) {
  bool changed = false;
  auto set = [&](int vk, bool value) {
    if (down[vk] != value) changed = true;
    down[vk] = value;
  };
  auto isButton = [](int vk) { return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == 5 || vk == 6; };
  struct Pair {
    int plain, left, right;
  };
  static const Pair kModifiers[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                    {VK_MENU, VK_LMENU, VK_RMENU}};
  if (h.keysKnown) {
    // Buttons are left out here because they have their own part of HeldInput, with its own known
    // flag.
    for (int vk = 1; vk < 256; ++vk)
      if (!isButton(vk)) set(vk, h.keys[vk]);
    // The plain code is down when either side is, so a screen that reports only VK_LSHIFT still
    // gives VK_SHIFT.
    for (const Pair &m : kModifiers) set(m.plain, h.keys[m.plain] || h.keys[m.left] || h.keys[m.right]);
  }
  if (h.buttonsKnown) {
    set(VK_LBUTTON, h.buttons[0]);
    set(VK_RBUTTON, h.buttons[1]);
    set(VK_MBUTTON, h.buttons[2]);
  }
  if (h.locksKnown) {
    changed |= toggled[VK_CAPITAL] != h.capsLock || toggled[VK_NUMLOCK] != h.numLock;
    toggled[VK_CAPITAL] = h.capsLock;
    toggled[VK_NUMLOCK] = h.numLock;
  }
  // These flags can only release. A flag that is off lifts the plain, left and right codes
  // together, while a flag that is on changes nothing, because it does not tell which side is
  // held.
  if (h.flagsKnown) {
    const bool held[] = {h.shift, h.control, h.alt};
    for (int i = 0; i < 3; ++i)
      if (!held[i]) {
        set(kModifiers[i].plain, false);
        set(kModifiers[i].left, false);
        set(kModifiers[i].right, false);
      }
    const int buttons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    for (int i = 0; i < 3; ++i)
      if (!h.flagButtons[i]) set(buttons[i], false);
  }
  return changed;
}

}  // namespace

// The reference is good only until the backend is replaced, since SetScreenBackend destroys the
// old one. Fetch it anew for each use.
ScreenBackend &Screen() { return *ScreenSlot(); }

// A copy of the backend's WantsFrames() answer, so ScreenShowsPictures need not touch the slot.
// Whatever changes the slot must update it too.
std::atomic<bool> g_showsPictures{false};

// A null backend means a return to the headless screen. WantsFrames() is asked once, here; a
// backend that changes its answer later is not noticed.
void SetScreenBackend(std::unique_ptr<ScreenBackend> backend) {
  ScreenSlot() = backend ? std::move(backend) : std::unique_ptr<ScreenBackend>(new HeadlessScreen());
  g_showsPictures = ScreenSlot()->WantsFrames();
}

bool win::ScreenShowsPictures() { return g_showsPictures.load(); }

namespace {

std::function<void()> &LostScreenHandler() {
  static auto *handler = new std::function<void()>();
  return *handler;
}
std::atomic<bool> g_screenLost{false};

}  // namespace

// An empty function is allowed and means that nothing runs before the process ends.
void SetScreenLostHandler(std::function<void()> lastWords) { LostScreenHandler() = std::move(lastWords); }

bool ScreenLost() { return g_screenLost.load(); }

// Never returns. The flag is raised first, so that a second loss is recognised; then a headless
// screen takes the slot, so that the last words may call Screen() without reaching the lost
// connection.
void EndOnLostScreen() {
  // Lost again while the last words ran (they reached the dead screen after all): the end.
  if (g_screenLost.exchange(true)) _exit(1);
  // The dead screen is not deleted: its teardown would talk to the lost connection.
  (void)ScreenSlot().release();
  ScreenSlot().reset(new HeadlessScreen());
  g_showsPictures = false;
  if (const std::function<void()> &lastWords = LostScreenHandler()) lastWords();
  // _exit skips the stdio flush and the exit handlers, so buffered output would be lost without
  // this line.
  std::fflush(nullptr);
  _exit(1);
}

// Works in stages: the pointer and buttons are recorded, the target is found, the window is
// activated and asked for its cursor by sent messages, and only then is the input posted. WinLock
// is released around the sent messages, so windows may change in between. The result is the window
// the input was meant for, or null when none took it. An eventMs of 0 means the current tick is
// used.
HWND DeliverMouseInput(UINT message, POINT pt, int wheelDelta, uint32_t eventMs) {
  const bool isDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  {
    win::Lock lk(win::WinLock());
    InputState &s = In();
    if (s.clipped) {
      // The inner max keeps the upper bound from falling below the lower one when the clip
      // rectangle is empty, which std::clamp requires.
      pt.x = std::clamp(pt.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
      pt.y = std::clamp(pt.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    }
    s.cursor = pt;
    switch (message) {
      case WM_LBUTTONDOWN:
        s.down[VK_LBUTTON] = true;
        break;
      case WM_LBUTTONUP:
        s.down[VK_LBUTTON] = false;
        break;
      case WM_RBUTTONDOWN:
        s.down[VK_RBUTTON] = true;
        break;
      case WM_RBUTTONUP:
        s.down[VK_RBUTTON] = false;
        break;
      case WM_MBUTTONDOWN:
        s.down[VK_MBUTTON] = true;
        break;
      case WM_MBUTTONUP:
        s.down[VK_MBUTTON] = false;
        break;
      default:
        break;
    }
  }
  // A press or release that reaches no window still moves the thread's view of the buttons
  // (GetKeyState) once the input before it is taken, as Windows keeps it.
  auto buttonsFollow = [&] {
    // Moves and wheel turns change no button, so there is nothing to pass on. For the others,
    // buttonsKnown makes SyncHeldInput go on even though down already holds these values.
    if (message == WM_MOUSEMOVE || message == WM_MOUSEWHEEL) return;
    HeldInput held;
    held.buttonsKnown = true;
    {
      win::Lock lk(win::WinLock());
      held.buttons[0] = In().down[VK_LBUTTON];
      held.buttons[1] = In().down[VK_RBUTTON];
      held.buttons[2] = In().down[VK_MBUTTON];
    }
    SyncHeldInput(held);
  };
  HWND capture = GetCapture();
  HWND target = capture;
  // The capture window and the wheel skip the hit test and keep HTCLIENT. A captured drag
  // therefore arrives as client messages even outside the window, with coordinates that can be
  // negative: client origin x 200 and pointer x 150 give -50.
  LRESULT hit = HTCLIENT;
  if (message == WM_MOUSEWHEEL) {
    // The wheel follows the keyboard focus, even past a capture; the window under the pointer gets
    // it only when nothing has the focus.
    target = GetFocus();
    if (!target) target = WindowFromPoint(pt);
  } else if (!target) {
    target = WindowFromPoint(pt);
    // A window that answers HTTRANSPARENT passes the question to its parent. A transparent
    // top-level window has only the desktop above it, which counts as no target. The depth limit
    // bounds the walk.
    for (int depth = 0; target && depth < 16; ++depth) {
      hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      if (hit != HTTRANSPARENT) break;
      HWND parent = GetAncestor(target, GA_PARENT);
      target = parent == GetDesktopWindow() ? nullptr : parent;
    }
  }
  if (!target) {
    {
      win::Lock lk(win::WinLock());
      // The pointer is now over no window, so a window waiting for WM_MOUSELEAVE is told here; no
      // later message would do it.
      PostLeaveLocked();
    }
    buttonsFollow();
    return nullptr;
  }
  // A disabled window gets no mouse message, so the thread's view of the buttons has to be moved
  // separately.
  if (!IsWindowEnabled(target)) {
    buttonsFollow();
    // A press on a window held disabled by a modal window of its own brings that window up
    // with the keys, as a click on a Windows owner behind its modal dialog does.
    if (isDown && !capture) {
      const HWND root = GetAncestor(target, GA_ROOT);
      const HWND popup = root ? GetWindow(root, GW_ENABLEDPOPUP) : nullptr;
      if (popup && popup != root && popup != GetActiveWindow()) SetActiveWindow(popup);
    }
    return nullptr;
  }

  if (isDown && !capture) {
    HWND root = GetAncestor(target, GA_ROOT);
    if (root && root != GetActiveWindow()) {
      // The window may refuse activation or swallow the press. With an "eat" answer the function
      // returns before anything is posted, so neither the click nor the double-click memory sees
      // this press.
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(hit, message));
      if (r != MA_NOACTIVATE && r != 4 /* MA_NOACTIVATEANDEAT */) SetActiveWindow(root);
      if (r == MA_ACTIVATEANDEAT || r == 4) return target;
    }
  }
  if (!capture && message != WM_MOUSEWHEEL)
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));

  win::Lock lk(win::WinLock());
  InputState &s = In();
  // Looked up again under the lock, because the handlers of the messages sent above may have
  // destroyed the window.
  win::Window *w = win::Find(target);
  if (!w) return nullptr;
  const WPARAM keys = KeyFlagsLocked();
  if (message == WM_MOUSEWHEEL) {
    // The delta goes through short to WORD to keep its sign in the high word: -120 becomes 0xFF88.
    // Wheel positions stay in screen coordinates, unlike those of client mouse messages.
    PostInputLocked(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(wheelDelta))),
                    MAKELPARAM(pt.x, pt.y));
    return target;
  }
  UINT msg = message;
  if (isDown) {
    const uint32_t now = eventMs ? eventMs : static_cast<uint32_t>(win::TickNow());
    // The 32-bit subtraction stays right when the clock wraps: a last press at 0xFFFFFF00 and a
    // new one at 0x64 differ by 0x164, or 356 ms, which is within the 500 ms limit. The second
    // press must also be the same button, in the same window and within 2 pixels each way.
    bool dbl = (w->cls->style & CS_DBLCLKS) && s.lastClickWindow == target && s.lastClickMessage == message &&
               static_cast<uint32_t>(now - s.lastClickTime) <= 500 && std::abs(pt.x - s.lastClickPoint.x) <= 2 &&
               std::abs(pt.y - s.lastClickPoint.y) <= 2;
    if (dbl) {
      msg = message + 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
      // Forgetting the window makes a third quick press a plain one again, instead of a second
      // double click.
      s.lastClickWindow = nullptr;
    } else {
      s.lastClickWindow = target;
      s.lastClickMessage = message;
      s.lastClickTime = now;
      s.lastClickPoint = pt;
    }
  }
  // Mouse tracking.
  if (s.leaveTrack && (s.leaveTrack != target || hit != HTCLIENT)) PostLeaveLocked();
  // Small jitter does not restart the wait: from a hover point at x 100, a move to 102 leaves the
  // due time alone and 103 starts it over.
  if (s.hoverTrack == target && (std::abs(pt.x - s.hoverPoint.x) > 2 || std::abs(pt.y - s.hoverPoint.y) > 2)) {
    s.hoverPoint = pt;
    w->queue->hoverDue = win::TickNow() + s.hoverTime;
  }
  if (hit == HTCLIENT) {
    POINT org = win::ClientOrigin(w);
    PostInputLocked(target, msg, keys, MAKELPARAM(pt.x - org.x, pt.y - org.y));
  } else {
    // The non-client messages lie in the same order as the client ones, so one shift converts
    // them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. wParam holds the hit
    // code here, so the held keys travel in the mark instead.
    PostInputLocked(target, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y),
                    win::kMouseKeysMark | static_cast<DWORD>(keys));
  }
  return target;
}

// Accepts plain or left/right key codes. The delivered state is updated even when there is no
// window to take the message; then null is returned.
HWND DeliverKeyInput(UINT message, UINT vk) {
  vk &= 0xFF;
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  win::Lock lk(win::WinLock());
  InputState &s = In();
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool wasDown = s.down[vk];
  s.down[vk] = down;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) s.down[VK_SHIFT] = down;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) s.down[VK_CONTROL] = down;
  if (vk == VK_LMENU || vk == VK_RMENU) s.down[VK_MENU] = down;
  // Auto-repeat sends further presses without a release; the wasDown test keeps a held Caps Lock
  // from flipping each time.
  if (down && !wasDown && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) s.toggled[vk] = !s.toggled[vk];
  if (!target) return nullptr;
  // A left or right Shift, Ctrl or Alt comes as the plain key, its side in the scan code
  // (Shift) or the extended-key bit (right Ctrl and Alt), as a keyboard gives it.
  UINT key = vk;
  LPARAM side = 0;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) key = VK_SHIFT, side = static_cast<LPARAM>(vk == VK_RSHIFT ? 0x36 : 0x2A) << 16;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) key = VK_CONTROL, side = (0x1DL << 16) | (vk == VK_RCONTROL ? 1L << 24 : 0);
  if (vk == VK_LMENU || vk == VK_RMENU) key = VK_MENU, side = (0x38L << 16) | (vk == VK_RMENU ? 1L << 24 : 0);
  // Ctrl together with Alt does not count as Alt, so such keys arrive as WM_KEYDOWN rather than
  // WM_SYSKEYDOWN. Alt itself and F10 use the system messages in either case.
  const bool alt = s.down[VK_MENU] && !s.down[VK_CONTROL];
  UINT msg = down ? (alt || key == VK_MENU || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN)
                  : (alt || key == VK_MENU || key == VK_F10 ? WM_SYSKEYUP : WM_KEYUP);
  // The repeat count is 1, and the upper bits follow the Windows key message layout. A first press
  // of right Ctrl gives 0x011D0001, a repeat 0x411D0001 and the release 0xC11D0001.
  LPARAM lp = 1 | side;
  if (alt) lp |= 1 << 29;
  if (wasDown) lp |= 1 << 30;
  if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
  PostInputLocked(target, msg, key, lp, win::kInputFollowsFocus);
  return target;
}

HWND DeliverTextInput(const char *text) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target || !text) return nullptr;
  win::Lock lk(win::WinLock());
  // One WM_CHAR goes out per byte, so a double-byte character arrives as two messages, such as
  // 0xD6 and then 0xD0. Reading through unsigned char keeps bytes from 0x80 up from becoming
  // negative values. An empty text posts nothing but still returns the target.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    PostInputLocked(target, WM_CHAR, *p, 1, win::kInputFollowsFocus);
  return target;
}

void DeliverPointerLeft() {
  win::Lock lk(win::WinLock());
  // While a window holds the capture, the mouse still belongs to it, so leaving the screen is not
  // reported.
  if (win::CaptureLocked()) return;
  PostLeaveLocked();
}

void ForgetLastClick() {
  win::Lock lk(win::WinLock());
  // Clearing the window is enough: the double-click test compares it with a real target first.
  In().lastClickWindow = nullptr;
}

// The pointer position, cursor shape, show count and clip rectangle are kept. Marks still queued
// find no entry in pendingSync and do nothing; nextSyncId runs on, so a later entry cannot be
// mistaken for theirs.
void ResetInputState() {
  win::Lock lk(win::WinLock());
  InputState &s = In();
  std::fill(std::begin(s.down), std::end(s.down), false);
  std::fill(std::begin(s.toggled), std::end(s.toggled), false);
  std::fill(std::begin(s.syncDown), std::end(s.syncDown), false);
  std::fill(std::begin(s.syncToggled), std::end(s.syncToggled), false);
  s.lastClickWindow = nullptr;
  s.leaveTrack = nullptr;
  s.hoverTrack = nullptr;
  s.pendingSync.clear();
}

void SyncHeldInput(const HeldInput &held) {
  win::Lock lk(win::WinLock());
  InputState &s = In();
  // The delivered state changes at once, whatever happens to the thread's view below.
  const bool changed = ApplyHeld(held, s.down, s.toggled);
  // An event's flags that agree with the keys delivered change nothing; a read of the
  // whole state (the keyboard came back) always reaches the thread's view too.
  if (!changed && !held.keysKnown && !held.buttonsKnown && !held.locksKnown) return;
  // Input delivered before and not yet taken still moves the thread's view when it is
  // taken: the new state waits behind it.
  HWND target = win::FocusLocked();
  if (!target) target = win::ActiveLocked();
  win::Window *w = win::Find(target);
  if (w && w->queue && w->queue->alive && !w->queue->input.empty()) {
    // The state is stored aside because a MSG has no room for it; only its number travels in the
    // queue.
    const WPARAM id = s.nextSyncId++;
    s.pendingSync.push_back(InputState::PendingSync{id, held});
    w->queue->input.push_back(
        MSG{nullptr, WM_NULL, id, 0, static_cast<DWORD>(win::TickNow()), s.cursor, win::kKeyStateMark});
  } else {
    // No input is waiting ahead, so the thread's view can follow at once.
    ApplyHeld(held, s.syncDown, s.syncToggled);
  }
}

namespace win {

POINT CursorPosLocked() { return In().cursor; }

// Clears the references to a window's handle, so that tracking or a double click cannot carry over
// to another window given the same handle. Takes no lock; the caller holds it.
void ForgetWindowInput(HWND hwnd) {
  InputState &s = In();
  if (s.leaveTrack == hwnd) s.leaveTrack = nullptr;
  if (s.hoverTrack == hwnd) s.hoverTrack = nullptr;
  if (s.lastClickWindow == hwnd) s.lastClickWindow = nullptr;
}

// WM_MOUSEHOVER is not queued but made on demand once hoverDue has passed. It must still respect
// the caller's window and message filter, where 0 and 0 mean no range. With remove false the hover
// stays due and can be taken again.
bool TakeHover(ThreadQueue *q, HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG *msg) {
  InputState &s = In();
  if (!q->hoverDue || !s.hoverTrack) return false;
  if (!(minMsg == 0 && maxMsg == 0) && (WM_MOUSEHOVER < minMsg || WM_MOUSEHOVER > maxMsg)) return false;
  if (filter && filter != s.hoverTrack) return false;
  uint64_t now = TickNow();
  if (now < q->hoverDue) return false;
  Window *w = Find(s.hoverTrack);
  // The due time belongs to a queue but the tracked window is shared by all threads, so a due time
  // left over from another window is dropped here.
  if (!w || w->queue.get() != q) {
    q->hoverDue = 0;
    return false;
  }
  POINT org = ClientOrigin(w);
  *msg = MSG{s.hoverTrack, WM_MOUSEHOVER, KeyFlagsLocked(), MAKELPARAM(s.hoverPoint.x - org.x, s.hoverPoint.y - org.y),
             static_cast<DWORD>(now), s.hoverPoint};
  if (remove) {
    q->hoverDue = 0;
    s.hoverTrack = nullptr;
  }
  return true;
}

// To be called for input messages in the order they are taken, since each one moves syncDown and
// syncToggled to the moment of that message. Takes no lock itself.
void TakeInputMessage(const MSG &m) {
  InputState &s = In();
  if (m.lPrivate == kKeyStateMark) {  // the input before it is taken: the state read applies
    for (auto it = s.pendingSync.begin(); it != s.pendingSync.end(); ++it)
      if (it->id == m.wParam) {
        ApplyHeld(it->held, s.syncDown, s.syncToggled);
        s.pendingSync.erase(it);
        break;
      }
    return;
  }
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
      const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      // Every key toggles here, not just the lock keys, as GetKeyState has it on Windows; only the
      // change from up to down counts.
      if (down && !s.syncDown[vk]) s.syncToggled[vk] = !s.syncToggled[vk];
      s.syncDown[vk] = down;
      // The side of a Shift, Ctrl or Alt key (scan code or extended-key bit).
      const bool right = vk == VK_SHIFT ? ((m.lParam >> 16) & 0xFF) == 0x36 : ((m.lParam >> 24) & 1) != 0;
      if (vk == VK_SHIFT) s.syncDown[right ? VK_RSHIFT : VK_LSHIFT] = down;
      if (vk == VK_CONTROL) s.syncDown[right ? VK_RCONTROL : VK_LCONTROL] = down;
      if (vk == VK_MENU) s.syncDown[right ? VK_RMENU : VK_LMENU] = down;
      if (vk == VK_LSHIFT || vk == VK_RSHIFT) s.syncDown[VK_SHIFT] = down;
      if (vk == VK_LCONTROL || vk == VK_RCONTROL) s.syncDown[VK_CONTROL] = down;
      if (vk == VK_LMENU || vk == VK_RMENU) s.syncDown[VK_MENU] = down;
      break;
    }
    default:
      if (m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL) {
        s.syncDown[VK_LBUTTON] = (m.wParam & MK_LBUTTON) != 0;
        s.syncDown[VK_RBUTTON] = (m.wParam & MK_RBUTTON) != 0;
        s.syncDown[VK_MBUTTON] = (m.wParam & MK_MBUTTON) != 0;
      }
      break;
  }
}

// Uses the thread's view, so the character fits the Shift and Caps Lock state at the time of the
// key message, not at the time of the call. 0 means the key gives no character.
UINT CharFromKey(UINT vk) {
  const InputState &s = In();
  const bool shift = s.syncDown[VK_SHIFT];
  const bool ctrl = s.syncDown[VK_CONTROL] && !s.syncDown[VK_MENU];
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives a control code: A gives 1 and Z gives 26.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
    // small letter.
    bool upper = shift != s.syncToggled[VK_CAPITAL];
    return upper ? vk : vk - 'A' + 'a';
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? static_cast<unsigned char>(")!@#$%^&*("[vk - '0']) : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  struct Pair {
    UINT vk;
    char plain, shifted;
  };
  static const Pair kPairs[] = {{VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'}, {VK_BACK, 8, 8},
                                {VK_TAB, 9, 9},           {VK_ESCAPE, 27, 27},     {VK_MULTIPLY, '*', '*'},
                                {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
                                {VK_DIVIDE, '/', '/'},    {0xBA, ';', ':'},        {0xBB, '=', '+'},
                                {0xBC, ',', '<'},         {0xBD, '-', '_'},        {0xBE, '.', '>'},
                                {0xBF, '/', '?'},         {0xC0, '`', '~'},        {0xDB, '[', '{'},
                                {0xDC, '\\', '|'},        {0xDD, ']', '}'},        {0xDE, '\'', '"'}};
  for (const Pair &p : kPairs)
    if (p.vk == vk) return static_cast<unsigned char>(shift ? p.shifted : p.plain);
  return 0;
}

}  // namespace win
}  // namespace platform

using namespace platform;

SHORT GetKeyState(int vk) {
  win::Lock lk(win::WinLock());
  const auto &s = In();
  if (vk < 0 || vk > 255) return 0;
  // 0x8000 turns negative as a SHORT, so callers may test either the high bit or the sign. The low
  // bit is the toggle.
  return static_cast<SHORT>((s.syncDown[vk] ? 0x8000 : 0) | (s.syncToggled[vk] ? 1 : 0));
}

SHORT GetAsyncKeyState(int vk) {
  win::Lock lk(win::WinLock());
  if (vk < 0 || vk > 255) return 0;
  return static_cast<SHORT>(In().down[vk] ? 0x8000 : 0);
}

// Leave and hover tracking each have one slot for the whole process, so a new request takes over
// from an earlier window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT *t) {
  if (!t || t->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT cursor;
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  win::Lock lk(win::WinLock());
  InputState &s = In();
  if (t->dwFlags & TME_QUERY) {
    t->dwFlags = 0;
    // A query writes its answer into the caller's structure; no flags set means nothing is being
    // tracked.
    t->hwndTrack = s.leaveTrack ? s.leaveTrack : s.hoverTrack;
    if (s.leaveTrack) t->dwFlags |= TME_LEAVE;
    if (s.hoverTrack) t->dwFlags |= TME_HOVER;
    t->dwHoverTime = s.hoverTime;
    return TRUE;
  }
  win::Window *w = win::Find(t->hwndTrack);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (t->dwFlags & TME_CANCEL) {
    if ((t->dwFlags & TME_LEAVE) && s.leaveTrack == t->hwndTrack) s.leaveTrack = nullptr;
    if ((t->dwFlags & TME_HOVER) && s.hoverTrack == t->hwndTrack) {
      s.hoverTrack = nullptr;
      w->queue->hoverDue = 0;
    }
    return TRUE;
  }
  if (t->dwFlags & TME_LEAVE) {
    // With the pointer already elsewhere no later move would trigger the leave, so it is posted at
    // once and tracking does not start.
    if (under != t->hwndTrack) {
      PostInputLocked(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    } else {
      if (s.leaveTrack && s.leaveTrack != t->hwndTrack) PostLeaveLocked();
      s.leaveTrack = t->hwndTrack;
    }
  }
  if (t->dwFlags & TME_HOVER) {
    s.hoverTrack = t->hwndTrack;
    s.hoverTime = t->dwHoverTime == HOVER_DEFAULT ? 400 : t->dwHoverTime;
    s.hoverPoint = s.cursor;
    w->queue->hoverDue = win::TickNow() + s.hoverTime;
    w->queue->Wake();
  }
  return TRUE;
}

BOOL _TrackMouseEvent(TRACKMOUSEEVENT *t) { return TrackMouseEvent(t); }

BOOL GetCursorPos(POINT *p) {
  if (!p) return FALSE;
  win::Lock lk(win::WinLock());
  *p = In().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT p{x, y};
  {
    win::Lock lk(win::WinLock());
    In().cursor = p;
  }
  // Called with WinLock released, as the move below sends messages to windows.
  Screen().OnCursorPos(p);
  DeliverMouseInput(WM_MOUSEMOVE, p);  // what a real pointer that moves gives
  return TRUE;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
  DeliverKeyInput((flags & KEYEVENTF_KEYUP) ? WM_KEYUP : WM_KEYDOWN, vk);
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
  POINT p;
  GetCursorPos(&p);
  if (flags & MOUSEEVENTF_MOVE) {
    if (flags & MOUSEEVENTF_ABSOLUTE) {
      const SIZE size = Screen().ScreenSize();
      // Absolute coordinates span 0 to 65535 over the screen: 32768 on a screen 1920 wide gives
      // 960.
      p.x = static_cast<LONG>((static_cast<int64_t>(dx & 0xFFFF) * size.cx) / 65536);
      p.y = static_cast<LONG>((static_cast<int64_t>(dy & 0xFFFF) * size.cy) / 65536);
    } else {
      // Relative moves arrive as unsigned numbers, so the cast restores the sign: 0xFFFFFFFF is a
      // step of -1.
      p.x += static_cast<int32_t>(dx);
      p.y += static_cast<int32_t>(dy);
    }
    DeliverMouseInput(WM_MOUSEMOVE, p);
  }
  static const std::pair<DWORD, UINT> kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},     {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
      {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},   {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
      {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
  // The table lists each press before its release, so one call with both flags makes a full click,
  // at the position reached by the move above.
  for (const auto &b : kButtons)
    if (flags & b.first) DeliverMouseInput(b.second, p);
  if (flags & MOUSEEVENTF_WHEEL) DeliverMouseInput(WM_MOUSEWHEEL, p, static_cast<int>(static_cast<int32_t>(data)));
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  if (name && !IS_INTRESOURCE(name)) return FindNamedCursor(name);
  if (!name) return nullptr;
  // A numeric resource id becomes the handle itself, so a cursor handle may be a small number and
  // not a pointer to anything.
  return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    win::Lock lk(win::WinLock());
    old = In().cursorShape;
    In().cursorShape = cursor;
  }
  // The screen hears only of real changes, and outside the lock. Windows set the same cursor again
  // on many mouse moves.
  if (old != cursor) Screen().OnCursor(cursor);
  return old;
}

HCURSOR GetCursor() {
  win::Lock lk(win::WinLock());
  return In().cursorShape;
}

int ShowCursor(BOOL show) {
  win::Lock lk(win::WinLock());
  // Calls add up: two calls with FALSE from 0 give -2 and need two with TRUE to get back.
  In().showCount += show ? 1 : -1;
  return In().showCount;
}

BOOL ClipCursor(const RECT *rect) {
  win::Lock lk(win::WinLock());
  // The rectangle is copied, and null lifts the limit. DeliverMouseInput applies it to the next
  // mouse input.
  In().clipped = rect != nullptr;
  if (rect) In().clip = *rect;
  return TRUE;
}

BOOL GetClipCursor(RECT *rect) {
  if (!rect) return FALSE;
  SIZE size = Screen().ScreenSize();
  win::Lock lk(win::WinLock());
  *rect = In().clipped ? In().clip : RECT{0, 0, size.cx, size.cy};
  return TRUE;
}
