// Window and thread timers, due on the platform clock. WM_TIMER is made by the message
// loop (Message.cpp) when a timer is due and nothing else is waiting.
#include "platform/Timer.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Threads.h"
#include "platform/WindowInternal.h"

namespace platform::win {

// Every due time in this file is a value of this clock plus an interval in milliseconds.
uint64_t TickNow() { return GetTickCount64(); }

// Walks only the queue it is given, so the caller passes the queue of the window's own thread.
// RemoveLocked in Window.cpp calls it with WinLock held.
void RemoveWindowTimers(ThreadQueue *q, HWND hwnd) {
  auto &t = q->timers;
  t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer &x) { return x.hwnd == hwnd; }), t.end());
}

// With nothing pending the result is UINT64_MAX, so a caller can take the minimum with other
// times. A hoverDue of 0 means that no hover is awaited.
uint64_t NextTimerDue(const ThreadQueue *q) {
  uint64_t due = UINT64_MAX;
  for (const Timer &t : q->timers) due = std::min(due, t.due);
  if (q->hoverDue) due = std::min(due, q->hoverDue);
  return due;
}

bool TakeTimer(ThreadQueue *q, HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG *msg) {
  if (q->timers.empty()) return false;
  // A range of 0 to 0 lets every message through.
  if (!(minMsg == 0 && maxMsg == 0) && (WM_TIMER < minMsg || WM_TIMER > maxMsg)) return false;
  const uint64_t now = TickNow();
  Timer *best = nullptr;
  for (Timer &t : q->timers) {
    if (t.due > now) continue;
    // A filter of -1 takes only timers without a window, a null filter takes all of them, and a
    // handle takes that window's own.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) ? t.hwnd != nullptr : (filter && t.hwnd != filter))
      continue;
    // The longest overdue timer goes first, so one with a short period cannot starve the others.
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), POINT{0, 0}};
  // Missed periods are not made up: the next one counts from now.
  if (remove) best->due = now + best->elapse;
  return true;
}

}  // namespace platform::win

using namespace platform::win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // A window's timer goes into the queue of the window's thread, which need not be the calling
  // one.
  std::shared_ptr<ThreadQueue> q = hwnd ? nullptr : CurrentQueue();
  const uint64_t now = TickNow();
  Lock lk(WinLock());
  if (hwnd) {
    Window *w = FindOrFail(hwnd);
    if (!w) return 0;
    q = w->queue;
  } else {
    bool replace = false;
    for (const Timer &t : q->timers)
      if (!t.hwnd && t.id == id && id) replace = true;
    if (!replace) {
      // A fresh id for a thread timer.
      for (;;) {
        id = q->nextThreadTimerId++;
        // Ids wrap from 0x7FFF to 1, skipping 0, which means failure to callers. The scan below
        // passes over ids still in use.
        if (q->nextThreadTimerId > 0x7FFF) q->nextThreadTimerId = 1;
        bool used = false;
        for (const Timer &t : q->timers)
          if (!t.hwnd && t.id == id) used = true;
        if (!used) break;
      }
    }
  }
  for (Timer &t : q->timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = callback;
      t.due = now + elapse;
      q->Wake();
      // A window timer may have id 0 and is stored under it. The answer is then 1, since 0 would
      // read as failure.
      return hwnd ? (id ? id : 1) : id;
    }
  }
  q->timers.push_back(Timer{hwnd, id, elapse, callback, now + elapse});
  q->Wake();
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q = hwnd ? nullptr : CurrentQueue();
  Lock lk(WinLock());
  if (hwnd) {
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  auto &t = q->timers;
  auto it = std::find_if(t.begin(), t.end(), [hwnd, id](const Timer &x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}
