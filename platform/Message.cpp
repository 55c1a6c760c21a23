// Thread queues and the message loop: posting, sending across threads, taking messages in
// Windows' order (sent, posted, input, quit, paint, timers), waiting with poll() on the
// queue's wake-up descriptor and the thread's sockets, dispatching, and the loops that
// tests and modal windows run.
#include "platform/Message.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Threads.h"
#include "platform/WindowInternal.h"

namespace platform::win {

namespace {

struct QueueTable {
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::map<std::string, UINT> registered;
  UINT nextRegistered = 0xC000;
  std::atomic<bool> socketsSet{false};
  SocketHooks sockets;  // set once, before socketsSet
};

QueueTable &Q() {
  static QueueTable *t = new QueueTable;
  return *t;
}

std::atomic<int> g_msgWaiters{0};

// Ends the thread's queue when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (!q) return;
    std::vector<std::shared_ptr<SentMessage>> waiting;
    {
      Lock lk(WinLock());
      q->alive = false;
      auto it = Q().queues.find(q->threadId);
      if (it != Q().queues.end() && it->second == q) Q().queues.erase(it);
      waiting.assign(q->sentIn.begin(), q->sentIn.end());
      q->sentIn.clear();
      for (auto &sm : waiting) {
        sm->done = true;
        if (sm->sender) sm->sender->Wake();
      }
    }
    RemoveThreadWindows(q.get());
    Lock lk(WinLock());
    if (q->wakeFd >= 0) {
      close(q->wakeFd);
      q->wakeFd = -1;
    }
  }
};

thread_local QueueHolder t_queue;

void WakeAllLocked() {
  for (auto &kv : Q().queues) kv.second->Wake();
}

void ClockAdvanced() {
  Lock lk(WinLock());
  WakeAllLocked();
}

bool Matches(const MSG &m, HWND filter, UINT minMsg, UINT maxMsg) {
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    if (m.hwnd) return false;
  } else if (filter && m.hwnd != filter) {
    return false;
  }
  if (minMsg == 0 && maxMsg == 0) return true;
  return m.message >= minMsg && m.message <= maxMsg;
}

bool RangeHas(UINT message, UINT minMsg, UINT maxMsg) {
  return (minMsg == 0 && maxMsg == 0) || (message >= minMsg && message <= maxMsg);
}

// Handles the messages that other threads sent to this thread's windows.
void ProcessIncomingSent(const std::shared_ptr<ThreadQueue> &q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      Lock lk(WinLock());
      if (q->sentIn.empty()) return;
      sm = q->sentIn.front();
      q->sentIn.pop_front();
      q->inSend++;
    }
    LRESULT r = CallProc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    Lock lk(WinLock());
    q->inSend--;
    sm->result = r;
    sm->done = true;
    if (sm->sender) sm->sender->Wake();
  }
}

// Blocks until the queue is woken, a descriptor is ready or the time-out passes. Called
// with the lock held and q->sleeping set; returns with the lock held.
void SleepOnQueue(Lock &lk, const std::shared_ptr<ThreadQueue> &q, int timeoutMs, bool withSockets) {
  std::vector<std::pair<int, short>> extra;
  auto collect = (withSockets && Q().socketsSet.load(std::memory_order_acquire)) ? Q().sockets.collect : nullptr;
  int wakeFd = q->wakeFd;
  lk.unlock();
  PresentDirty();
  if (collect) collect(q->threadId, &extra);
  std::vector<pollfd> fds;
  fds.push_back(pollfd{wakeFd, POLLIN, 0});
  for (auto &e : extra) fds.push_back(pollfd{e.first, e.second, 0});
  int backendFd = withSockets ? platform::Screen().EventFd() : -1;
  // Events the backend has already read off its descriptor would not wake the poll.
  const bool queued = backendFd >= 0 && platform::Screen().EventsQueued();
  if (backendFd >= 0) fds.push_back(pollfd{backendFd, POLLIN, 0});
  int r = poll(fds.data(), fds.size(), queued ? 0 : timeoutMs);
  if (backendFd >= 0 && (queued || (r > 0 && (fds.back().revents & POLLIN)))) platform::Screen().ProcessEvents();
  if (fds[0].revents & POLLIN) {
    uint64_t v;
    ssize_t n = read(wakeFd, &v, sizeof v);
    (void)n;
  }
  lk.lock();
  q->sleeping = false;
}

}  // namespace

void ThreadQueue::Wake() {
  if (sleeping && wakeFd >= 0) {
    uint64_t one = 1;
    ssize_t n = write(wakeFd, &one, sizeof one);
    (void)n;
  }
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (t_queue.q) return t_queue.q;
  auto q = std::make_shared<ThreadQueue>();
  q->threadId = GetCurrentThreadId();
  q->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  {
    Lock lk(WinLock());
    Q().queues[q->threadId] = q;
  }
  t_queue.q = q;
  return q;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  auto it = Q().queues.find(threadId);
  return it == Q().queues.end() ? nullptr : it->second;
}

void WakeThread(DWORD threadId) {
  Lock lk(WinLock());
  if (auto q = QueueOf(threadId)) q->Wake();
}

void SetSocketHooks(SocketHooks hooks) {
  Lock lk(WinLock());
  if (Q().socketsSet.load()) return;
  Q().sockets = hooks;
  Q().socketsSet.store(true, std::memory_order_release);
}

void AdjustModalDepth(int delta) {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  q->modalDepth += delta;
}

uint64_t SteadyMillis() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool TakeMessage(MSG *msg, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, bool wait, uint64_t deadlineMs) {
  std::shared_ptr<ThreadQueue> q = CurrentQueue();
  const bool remove = (flags & PM_REMOVE) != 0;
  bool hooked = false;
  bool polled = false;
  for (;;) {
    ProcessIncomingSent(q);
    if (Q().socketsSet.load(std::memory_order_acquire) && Q().sockets.hasSockets(q->threadId))
      Q().sockets.postReady(q->threadId);

    Lock lk(WinLock());
    if (!q->sentIn.empty()) continue;
    auto takeFrom = [&](std::deque<MSG> &d) -> bool {
      for (auto it = d.begin(); it != d.end(); ++it) {
        if (!Matches(*it, filter, minMsg, maxMsg)) continue;
        *msg = *it;
        if (remove) d.erase(it);
        return true;
      }
      return false;
    };
    // Key-state marks at the head of the input: what was delivered before them has been
    // taken (and handled), so the key state moves on as a message is taken now.
    while (remove && !q->input.empty() && q->input.front().lPrivate == kKeyStateMark) {
      TakeInputMessage(q->input.front());
      q->input.pop_front();
    }
    // Keys typed ahead go to the window that has the focus when they are taken, as
    // Windows gives them: a dialog or a view that took the focus meanwhile gets them.
    if (!q->input.empty()) {
      HWND focus = FocusLocked();
      if (!focus) focus = ActiveLocked();
      Window *fw = Find(focus);
      if (fw && fw->queue == q)
        for (MSG &m : q->input)
          if (m.lPrivate == kInputFollowsFocus) m.hwnd = focus;
    }
    // Mouse input goes to the window that has the capture when it is taken, as Windows
    // routes it: the moves and the release that came in after a press reach the control
    // that captured the mouse on that press, however late the press was handled. Each
    // goes as a client message at the place where the pointer was.
    if (!q->input.empty()) {
      const HWND capture = CaptureLocked();
      Window *cw = Find(capture);
      if (cw && cw->queue == q) {
        const POINT org = ClientOrigin(cw);
        for (MSG &m : q->input) {
          if (m.hwnd == capture) continue;
          const bool client = m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK && m.lPrivate == 0;
          const bool nonClient = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK &&
                                 (m.lPrivate & kMouseKeysMark) != 0;
          if (!client && !nonClient) continue;
          if (nonClient) {
            m.message = m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
            m.wParam = m.lPrivate & ~kMouseKeysMark;
            m.lPrivate = 0;
          }
          m.hwnd = capture;
          m.lParam = MAKELPARAM(m.pt.x - org.x, m.pt.y - org.y);
        }
      }
    }
    // Input, in order; the key-state marks before the message taken apply before it.
    // A key for a window whose top-level window is disabled (a modal dialog runs over it,
    // whatever has the screen's keyboard) reaches nothing: it is taken off (the key state
    // follows it) and dropped.
    auto toDisabled = [&](const MSG &m) {
      if (m.lPrivate != kInputFollowsFocus) return false;
      Window *t = Find(RootOf(m.hwnd));
      return t && (t->style & WS_DISABLED);
    };
    auto takeInput = [&]() -> bool {
      std::deque<MSG> &d = q->input;
      for (;;) {
        size_t at = 0;
        while (at < d.size() && (d[at].lPrivate == kKeyStateMark || !Matches(d[at], filter, minMsg, maxMsg))) ++at;
        if (at == d.size()) return false;
        *msg = d[at];
        if (!remove) {
          if (!toDisabled(*msg)) return true;
          // Peeking: the dropped key is taken off all the same.
        }
        d.erase(d.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t j = 0; j < at;) {
          if (d[j].lPrivate == kKeyStateMark) {
            TakeInputMessage(d[j]);
            d.erase(d.begin() + static_cast<std::ptrdiff_t>(j));
            --at;
          } else {
            ++j;
          }
        }
        TakeInputMessage(*msg);
        if (!toDisabled(*msg)) return true;
      }
    };
    bool found = takeFrom(q->posted);
    if (!found && takeInput()) found = true;
    if (!found && q->quit) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, static_cast<DWORD>(TickNow()), POINT{0, 0}};
      if (remove) q->quit = false;
      found = true;
    }
    if (!found && q->paintCount > 0 && RangeHas(WM_PAINT, minMsg, maxMsg)) {
      // The thread's windows that need painting, in the order of their handles; those
      // found hidden are left out until a window is shown, hidden, moved or destroyed.
      if (q->paintableEpoch != VisibilityEpoch()) {
        q->paintable = q->needPaint;
        q->paintableEpoch = VisibilityEpoch();
      }
      for (auto it = q->paintable.begin(); it != q->paintable.end();) {
        Window *w = Find(*it);
        if (!w || !w->needsPaint || w->queue != q) {
          ++it;
          continue;
        }
        if (filter && filter != w->hwnd) {
          ++it;
          continue;
        }
        if (!VisibleChain(w)) {
          it = q->paintable.erase(it);
          continue;
        }
        *msg = MSG{w->hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(TickNow()), POINT{0, 0}};
        found = true;
        break;
      }
    }
    if (!found && !polled && NextTimerDue(q.get()) <= TickNow()) {
      // A timer comes only when nothing else waits. A loop that always finds one due (a busy
      // program, a slow machine) would never sleep, and so never read the screen's events
      // (a map, an expose) nor show what it painted and the caret's blink: it looks once
      // without waiting, as its sleep does, before it takes the timer.
      polled = true;
      if (ScreenShowsPictures()) CaretBlinkDueLocked(q.get());
      q->sleeping = true;
      SleepOnQueue(lk, q, 0, true);
      continue;
    }
    if (!found) found = TakeTimer(q.get(), filter, minMsg, maxMsg, remove, msg);
    if (!found) found = TakeHover(q.get(), filter, minMsg, maxMsg, remove, msg);
    if (found) {
      if (remove) {
        q->messageTime = msg->time;
        q->messagePos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
      }
      return true;
    }
    if (!wait) return false;

    // Nothing to take: wait.
    int timeout = -1;
    uint64_t due = NextTimerDue(q.get());
    if (ScreenShowsPictures()) due = std::min(due, CaretBlinkDueLocked(q.get()));  // the caret blinks on screen
    if (due != UINT64_MAX) {
      uint64_t now = TickNow();
      if (platform::IsTestClock()) {
        timeout = due <= now ? 0 : -1;  // the test clock moves only when a test advances it
      } else {
        timeout = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, INT_MAX));
      }
    }
    if (deadlineMs) {
      uint64_t now = SteadyMillis();
      if (now >= deadlineMs) return false;
      int left = static_cast<int>(std::min<uint64_t>(deadlineMs - now, INT_MAX));
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (platform::IsTestClock() && !hooked) {
      // Timers run on the platform clock: an advance of the test clock wakes every loop so
      // that due timers fire. The hook is set before each wait, since the clock has room
      // for one listener only and a test may have taken it.
      hooked = true;
      lk.unlock();
      platform::SetClockListener(ClockAdvanced);
      lk.lock();
      continue;
    }
    q->sleeping = true;
    SleepOnQueue(lk, q, timeout, true);
  }
}

}  // namespace platform::win

using namespace platform::win;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      Lock lk(WinLock());
      tops = TopLevels();
    }
    for (HWND h : tops) SendMessage(h, message, wParam, lParam);
    return 0;
  }
  std::shared_ptr<ThreadQueue> target;
  WNDPROC proc = nullptr;
  {
    // One look-up gives the window procedure for a window of this thread, the usual case.
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return 0;
    if (w->queue->threadId != GetCurrentThreadId())
      target = w->queue;
    else if (!(proc = w->proc))
      return 0;
  }
  if (proc) return proc(hwnd, message, wParam, lParam);

  // Another thread's window: queue the message there and wait, handling what is sent to us.
  std::shared_ptr<ThreadQueue> me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = message;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    Lock lk(WinLock());
    if (!target->alive) return 0;
    target->sentIn.push_back(sm);
    target->Wake();
  }
  if (g_msgWaiters.load() > 0) platform::WakeWaiters();
  for (;;) {
    ProcessIncomingSent(me);
    Lock lk(WinLock());
    if (sm->done) return sm->result;
    if (!target->alive) return 0;
    if (!me->sentIn.empty()) continue;
    me->sleeping = true;
    int fd = me->wakeFd;
    lk.unlock();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) > 0) {
      uint64_t v;
      ssize_t n = read(fd, &v, sizeof v);
      (void)n;
    }
    lk.lock();
    me->sleeping = false;
  }
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  DWORD now = GetTickCount();
  if (hwnd == HWND_BROADCAST) {
    Lock lk(WinLock());
    POINT pt = CursorPosLocked();
    for (HWND h : TopLevels()) {
      Window *w = Find(h);
      if (!w || !w->queue->alive) continue;
      w->queue->posted.push_back(MSG{h, message, wParam, lParam, now, pt});
      w->queue->Wake();
    }
    return TRUE;
  }
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || !w->queue->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    w->queue->posted.push_back(MSG{hwnd, message, wParam, lParam, now, CursorPosLocked()});
    w->queue->Wake();
  }
  if (g_msgWaiters.load() > 0) platform::WakeWaiters();
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  DWORD now = GetTickCount();
  {
    Lock lk(WinLock());
    auto q = QueueOf(threadId);
    if (!q || !q->alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    q->posted.push_back(MSG{nullptr, message, wParam, lParam, now, POINT{0, 0}});
    q->Wake();
  }
  if (g_msgWaiters.load() > 0) platform::WakeWaiters();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  q->quit = true;
  q->quitCode = exitCode;
}

BOOL InSendMessage() {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  return q->inSend > 0 ? TRUE : FALSE;
}

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  Lock lk(WinLock());
  std::string key = platform::GbkUpper(name);
  auto &reg = Q().registered;
  auto it = reg.find(key);
  if (it != reg.end()) return it->second;
  if (Q().nextRegistered == 0) return 0;  // all 16,384 numbers are taken
  UINT v = Q().nextRegistered++;
  if (Q().nextRegistered > 0xFFFF) Q().nextRegistered = 0;
  reg[key] = v;
  return v;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || w->queue->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
  }
  TakeMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE, true, 0);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG tmp;
  if (!msg) msg = &tmp;
  return TakeMessage(msg, hwnd, filterMin, filterMax, removeFlags, false, 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  MSG m;
  TakeMessage(&m, nullptr, 0, 0, PM_NOREMOVE, true, 0);
  return TRUE;
}

// ---- Message filter hooks ----

namespace {

struct FilterHook {
  HHOOK id;
  HOOKPROC proc;
  DWORD thread;
};

struct FilterHooks {
  std::mutex lock;
  std::vector<FilterHook> hooks;  // newest last
  uintptr_t next = 1;
};

FilterHooks &Hooks() {
  static FilterHooks *h = new FilterHooks;
  return *h;
}

// The hook installed before `after` on the same thread (null `after`: the newest).
const FilterHook *HookBefore(HHOOK after, DWORD thread, FilterHook *out) {
  FilterHooks &h = Hooks();
  std::lock_guard<std::mutex> g(h.lock);
  bool passed = after == nullptr;
  for (auto it = h.hooks.rbegin(); it != h.hooks.rend(); ++it) {
    if (it->thread != thread) continue;
    if (passed) {
      *out = *it;
      return out;
    }
    passed = it->id == after;
  }
  return nullptr;
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_MSGFILTER || !proc) return nullptr;
  FilterHooks &h = Hooks();
  std::lock_guard<std::mutex> g(h.lock);
  const HHOOK id = reinterpret_cast<HHOOK>(h.next++);
  h.hooks.push_back(FilterHook{id, proc, threadId ? threadId : GetCurrentThreadId()});
  return id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  FilterHooks &h = Hooks();
  std::lock_guard<std::mutex> g(h.lock);
  const size_t before = h.hooks.size();
  h.hooks.erase(std::remove_if(h.hooks.begin(), h.hooks.end(), [&](const FilterHook &f) { return f.id == hook; }),
                h.hooks.end());
  return h.hooks.size() != before;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  FilterHook next;
  if (!HookBefore(hook, GetCurrentThreadId(), &next)) return 0;
  return next.proc(code, wParam, lParam);
}

BOOL CallMsgFilter(MSG *msg, int code) {
  FilterHook newest;
  if (!msg || !HookBefore(nullptr, GetCurrentThreadId(), &newest)) return FALSE;
  return newest.proc(code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

BOOL TranslateMessage(const MSG *msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
    return (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) ? TRUE : FALSE;
  }
  Lock lk(WinLock());
  UINT ch = CharFromKey(static_cast<UINT>(msg->wParam));
  if (!ch) return TRUE;
  Window *w = Find(msg->hwnd);
  if (!w) return TRUE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  w->queue->input.push_front(MSG{msg->hwnd, m, ch, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT DispatchMessage(const MSG *msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a callback that was set for this timer is called.
    std::shared_ptr<ThreadQueue> q = CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      Lock lk(WinLock());
      for (const Timer &t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) proc = t.proc;
    }
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) {
    // Boxes that other threads handed to this one are shown by its loop.
    if (msg->message == HandedOverBoxesMessage()) platform::ShowHandedOverBoxes();
    return 0;
  }
  if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST && TakeScrollTrackInput(*msg)) return 0;
  const DWORD me = GetCurrentThreadId();
  if (msg->message != WM_PAINT) {
    WNDPROC proc;
    {
      Lock lk(WinLock());
      Window *w = Find(msg->hwnd);
      if (!w || w->queue->threadId != me || !w->proc) return 0;
      proc = w->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }
  {
    Lock lk(WinLock());
    Window *w = Find(msg->hwnd);
    if (!w || w->queue->threadId != me) return 0;
  }
  uint64_t serial;
  {
    Lock lk(WinLock());
    Window *w = Find(msg->hwnd);
    if (!w) return 0;
    serial = w->invalidateSerial;
  }
  LRESULT r = CallProc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
  // A procedure that neither painted nor validated would get WM_PAINT for ever: what was
  // invalid before the call counts as handled.
  Lock lk(WinLock());
  Window *w = Find(msg->hwnd);
  if (w && w->needsPaint && w->invalidateSerial == serial) {
    w->update = RECT{0, 0, 0, 0};
    w->erase = false;
    w->internalPaint = false;
    SetNeedsPaint(w, false);
  }
  return r;
}

DWORD GetMessageTime() {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  return q->messageTime;
}

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  return q->messagePos;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  DWORD s = 0;
  if (!q->posted.empty()) s |= QS_POSTMESSAGE;
  for (const MSG &m : q->input) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) s |= QS_KEY;
    if (m.message == WM_MOUSEMOVE) s |= QS_MOUSEMOVE;
    if (m.message > WM_MOUSEMOVE && m.message <= WM_MOUSELAST) s |= QS_MOUSEBUTTON;
  }
  if (!q->sentIn.empty()) s |= QS_SENDMESSAGE;
  if (q->paintCount > 0) s |= QS_PAINT;
  if (NextTimerDue(q.get()) <= TickNow()) s |= QS_TIMER;
  s &= flags;
  return (s << 16) | s;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  auto q = CurrentQueue();
  auto ready = [q, wakeMask]() -> bool {
    // Called by the thread module under its wait lock; WinLock is taken inside it only.
    Lock lk(WinLock());
    if ((wakeMask & QS_POSTMESSAGE) && !q->posted.empty()) return true;
    if ((wakeMask & QS_INPUT) && std::any_of(q->input.begin(), q->input.end(), [](const MSG &m) {
          return m.lPrivate != kKeyStateMark;
        }))
      return true;
    if ((wakeMask & QS_SENDMESSAGE) && !q->sentIn.empty()) return true;
    if ((wakeMask & QS_PAINT) && q->paintCount > 0) return true;
    if ((wakeMask & QS_TIMER) && NextTimerDue(q.get()) <= TickNow()) return true;
    return false;
  };
  g_msgWaiters++;
  DWORD r = platform::WaitForObjectsOr(count, handles, waitAll, milliseconds, ready);
  g_msgWaiters--;
  return r;
}

namespace platform {

namespace {

thread_local MessageFilter t_filter;

// Translates and dispatches a message unless the thread's filter takes it.
void FilterAndDispatch(MSG *m) {
  if (t_filter) {
    MessageFilter filter = t_filter;  // the filter may replace itself while it runs
    if (filter(m)) return;
  }
  TranslateMessage(m);
  DispatchMessage(m);
}

}  // namespace

void SetMessageFilter(MessageFilter filter) { t_filter = std::move(filter); }

size_t PumpUntilIdle() {
  size_t n = 0;
  MSG m;
  while (TakeMessage(&m, nullptr, 0, 0, PM_REMOVE, false, 0)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    FilterAndDispatch(&m);
    ++n;
  }
  PresentDirty();
  return n;
}

bool PumpUntil(const std::function<bool()> &done, DWORD realTimeoutMs) {
  // The condition may be made true by another thread without any message for this one:
  // the wait is cut into short slices, after each of which the condition is looked at again.
  constexpr uint64_t kConditionPollMs = 10;
  uint64_t deadline = realTimeoutMs == INFINITE ? 0 : SteadyMillis() + realTimeoutMs;
  MSG m;
  for (;;) {
    if (done()) return true;
    const uint64_t now = SteadyMillis();
    if (deadline && now >= deadline) return done();
    const uint64_t slice = deadline ? std::min(deadline, now + kConditionPollMs) : now + kConditionPollMs;
    if (!TakeMessage(&m, nullptr, 0, 0, PM_REMOVE, true, slice)) continue;
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return done();
    }
    FilterAndDispatch(&m);
  }
}

bool RunModalLoop(const volatile bool *endLoop) {
  win::AdjustModalDepth(1);
  bool ok = true;
  MSG m;
  while (!*endLoop) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      ok = false;
      break;
    }
    FilterAndDispatch(&m);
  }
  win::AdjustModalDepth(-1);
  return ok;
}

int ModalLoopDepth() {
  auto q = CurrentQueue();
  Lock lk(WinLock());
  return q->modalDepth;
}

}  // namespace platform
