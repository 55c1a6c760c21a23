/*
 * Builds the Windows calls for threads, waiting, events, mutexes, critical sections and
 * interlocked counters on pthreads, Linux file locks and atomic built-ins. Threads, events and
 * mutexes share one lock, WaitMutex(), and one condition, WaitCondition(). A call that can make an
 * object ready changes its state under the lock and then wakes all waiters, which test their own
 * objects again in WaitImpl through TryAcquire. A named mutex also takes byte locks in a file,
 * because the condition does not reach other processes. Critical sections and interlocked counters
 * use none of this shared state.
 */
#include "platform/Threads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Handles.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// ---- Events ----

struct EventObject : Waitable {
  EventObject(bool manual, bool signaled) : Waitable(Kind::Event), manual(manual), signaled(signaled) {}
  // Call with WaitMutex() held, as WaitImpl does. An auto-reset event is cleared by the waiter
  // that takes it, so one SetEvent lets one wait through; a manual one stays signaled for all.
  bool TryAcquire(DWORD) override {
    if (!signaled) return false;
    if (!manual) signaled = false;
    return true;
  }
  // Gives back the signal when a wait for all objects took this event but could not get a later
  // one. A manual event lost nothing in TryAcquire, so nothing is restored.
  void Undo(DWORD) override {
    if (!manual) signaled = true;
  }
  bool manual;
  bool signaled;
};

// ---- Mutexes ----

bool ThreadAlive(DWORD tid) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%u", tid);
  struct stat st;
  return stat(path, &st) == 0;
}

bool LockByte(int fd, short type, off_t byte, bool wait) {
  struct flock fl;
  // Open-file-description locks require l_pid to be 0, which the clearing ensures.
  std::memset(&fl, 0, sizeof(fl));
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  for (;;) {
    // These locks belong to the open file description, not to the process: closing another
    // descriptor of the same file does not drop them, and they do not tell threads apart.
    // MutexState::owner does that.
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    // A signal can interrupt the blocking form, so only other errors count as failure. Without
    // wait, a lock held elsewhere also ends here as false.
    if (errno != EINTR) return false;
  }
}

// Lock-file bytes of a named mutex: 0 guards creation, 1 is held shared by every process
// that has the mutex open (its existence), 2 is held exclusively by the owning process.
constexpr off_t kGuardByte = 0;
constexpr off_t kPresenceByte = 1;
constexpr off_t kOwnerByte = 2;

// Ownership shared by all MutexObjects of one name in this process. When the last of them goes,
// the destructor closes the file and other processes no longer see this one as a holder.
struct MutexState {
  ~MutexState() {
    if (fd >= 0) close(fd);  // drops every lock this process held
  }
  std::string name;
  int fd = -1;  // lock file of a named mutex
  // Thread of this process that owns the mutex, or 0. For a named mutex 0 does not mean free, as
  // another process may hold the owner byte.
  DWORD owner = 0;
  // Depth of recursive acquisition; 0 when owner is 0.
  LONG count = 0;
  bool lastAbandoned = false;
};

struct MutexObject : Waitable {
  explicit MutexObject(std::shared_ptr<MutexState> s) : Waitable(Kind::Mutex), state(std::move(s)) {}
  // Call with WaitMutex() held. The abandoned flag is reset at each attempt, so WasAbandoned is
  // only meaningful right after a successful one.
  bool TryAcquire(DWORD tid) override {
    MutexState &s = *state;
    s.lastAbandoned = false;
    if (s.owner == tid) {
      ++s.count;
      return true;
    }
    if (s.owner != 0) {
      if (ThreadAlive(s.owner)) return false;
      // The owner ended without releasing: the mutex is abandoned and passes on.
      s.owner = tid;
      // The file lock on the owner byte, if there is one, was taken through the shared descriptor
      // and is still held, so only the thread changes here.
      s.count = 1;
      s.lastAbandoned = true;
      return true;
    }
    // Must not block: the caller holds WaitMutex(), and waiting here for another process would
    // stall all other waits in this one. WaitImpl tries again later instead.
    if (s.fd >= 0 && !LockByte(s.fd, F_WRLCK, kOwnerByte, false)) return false;
    s.owner = tid;
    s.count = 1;
    return true;
  }
  void Undo(DWORD) override { Release(); }
  // Another process releasing the file lock cannot signal our condition, so waits on a named mutex
  // have to look again at intervals.
  bool NeedsPolling() const override { return state->fd >= 0; }
  bool WasAbandoned() const override { return state->lastAbandoned; }
  // Undoes one acquisition. After two successful TryAcquire calls the first Release leaves count 1
  // and the owner in place; the second clears the owner and lets other processes in. The caller
  // must have checked ownership.
  void Release() {
    MutexState &s = *state;
    if (--s.count <= 0) {
      s.count = 0;
      s.owner = 0;
      if (s.fd >= 0) LockByte(s.fd, F_UNLCK, kOwnerByte, false);
    }
  }
  std::shared_ptr<MutexState> state;
};

// Access only under WaitMutex(). The weak references do not keep a mutex open, so an entry can
// outlive its state and lock() must be tested. The map is not freed, so it can still be used while
// statics are destroyed at exit.
std::map<std::string, std::weak_ptr<MutexState>> &NamedMutexes() {
  static auto *m = new std::map<std::string, std::weak_ptr<MutexState>>;
  return *m;
}

// Guards g_runtimeFolder. It may be taken while WaitMutex() is held (CreateMutex reaches
// RuntimeFolder that way), so never take WaitMutex() while holding it.
std::mutex g_runtimeMutex;
std::string &g_runtimeFolder = *new std::string;  // outlives the program's statics, as the OS would

bool EnsurePrivateFolder(const std::string &folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // Refuse a folder that is a link or belongs to someone else (it could be planted in /tmp).
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  return true;
}

// Order of choice: the folder set by SetRuntimeFolder, then one under XDG_RUNTIME_DIR if that is
// an absolute path, then one in /tmp carrying the user id. Empty when neither default can be had.
std::string RuntimeFolder() {
  std::lock_guard<std::mutex> lock(g_runtimeMutex);
  if (!g_runtimeFolder.empty()) {
    EnsurePrivateFolder(g_runtimeFolder);
    return g_runtimeFolder;
  }
  const char *xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/') {
    std::string folder = std::string(xdg) + "/norvon";
    if (EnsurePrivateFolder(folder)) return folder;
  }
  std::string folder = "/tmp/norvon-" + std::to_string(getuid());
  if (EnsurePrivateFolder(folder)) return folder;
  return std::string();
}

// Bytes outside letters, digits, '_', '-' and '.' become % and two hex digits, so a name with a
// slash or backslash stays one file name: "Local\A b" gives "mutex-Local%5cA%20b.lock". The
// percent sign is itself escaped.
std::string LockFileName(const std::string &name) {
  std::string out = "mutex-";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  // With the suffix the name is at most 205 characters, below the usual Linux limit of 255.
  if (out.size() > 200) out.resize(200);
  return out + ".lock";
}

// Opens the lock file of a named mutex and registers this process as a holder. *existed
// tells whether another process held it open already. With mustExist, fails (-1) when no
// process holds it.
int OpenNamedLock(const std::string &name, bool mustExist, bool *existed) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) {
    errno = EACCES;
    return -1;
  }
  std::string path = folder + "/" + LockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (mustExist ? 0 : O_CREAT), 0600);
  if (fd < 0) return -1;
  // Openers take turns here. Otherwise the brief exclusive lock of an OpenMutex that is about to
  // fail could make a creating process believe the mutex already existed.
  if (!LockByte(fd, F_WRLCK, kGuardByte, true)) {
    close(fd);
    return -1;
  }
  // An exclusive lock is granted only when nobody holds the shared one. The file itself proves
  // nothing, since it may remain after its last holder has gone.
  bool alone = LockByte(fd, F_WRLCK, kPresenceByte, false);
  *existed = !alone;
  if (alone && mustExist) {
    close(fd);
    errno = ENOENT;
    return -1;
  }
  // Stay registered with a shared lock (an exclusive one becomes shared in place).
  bool ok = LockByte(fd, F_RDLCK, kPresenceByte, true);
  // Only now may the next opener probe: this process already holds its shared presence lock and
  // will be seen.
  LockByte(fd, F_UNLCK, kGuardByte, false);
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

// ---- Threads ----

struct ThreadObject : Waitable {
  ThreadObject() : Waitable(Kind::Thread) {}
  // Taking changes nothing, so an ended thread satisfies any number of waits and Undo is empty.
  bool TryAcquire(DWORD) override { return finished; }
  void Undo(DWORD) override {}
  std::function<DWORD()> body;
  DWORD tid = 0;
  bool started = false;
  // Set at creation and cleared by ResumeThread; there is one level, not a count.
  bool suspended = false;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
};

thread_local ThreadObject *t_currentThread = nullptr;
// Written by ExitThread or from the start routine's result, and read by ThreadEndGuard as the
// thread ends.
thread_local DWORD t_exitCode = 0;
thread_local DWORD t_threadId = 0;

// Marks the thread ended when its start routine returns or ExitThread unwinds it.
struct ThreadEndGuard {
  std::shared_ptr<ThreadObject> self;
  ~ThreadEndGuard() {
    {
      std::lock_guard<std::mutex> lock(WaitMutex());
      self->finished = true;
      self->exitCode = t_exitCode;
    }
    WaitCondition().notify_all();
    t_currentThread = nullptr;
  }
};

// Takes over the heap-allocated reference from StartThread, which keeps the object alive even if
// the handle is closed while the thread runs.
void *ThreadMain(void *arg) {
  auto *holder = static_cast<std::shared_ptr<ThreadObject> *>(arg);
  std::shared_ptr<ThreadObject> self = std::move(*holder);
  delete holder;
  {
    std::unique_lock<std::mutex> lock(WaitMutex());
    self->tid = GetCurrentThreadId();
    // Reported before the suspension wait, because StartThread blocks until it is set; the other
    // order would hang the creator of a suspended thread.
    self->started = true;
    WaitCondition().notify_all();
    WaitCondition().wait(lock, [&] { return !self->suspended; });
  }
  t_currentThread = self.get();
  // Must exist before the body runs, so that it also acts when ExitThread unwinds past the
  // assignment below.
  ThreadEndGuard guard{self};
  t_exitCode = self->body();
  return nullptr;
}

HANDLE StartThread(SIZE_T stackSize, std::function<DWORD()> body, bool suspended, DWORD *threadId) {
  auto thread = std::make_shared<ThreadObject>();
  thread->body = std::move(body);
  thread->suspended = suspended;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads; their end is seen through the finished flag.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    size_t size = stackSize < static_cast<SIZE_T>(PTHREAD_STACK_MIN) ? static_cast<size_t>(PTHREAD_STACK_MIN) : stackSize;
    // Rounds up to a multiple of 64 KiB: 100,000 becomes 131,072. A size of 0 skips this block and
    // keeps the default stack.
    size = (size + 65535) & ~static_cast<size_t>(65535);
    pthread_attr_setstacksize(&attr, size);
  }
  auto *holder = new std::shared_ptr<ThreadObject>(thread);
  pthread_t pt;
  int rc = pthread_create(&pt, &attr, ThreadMain, holder);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // ThreadMain never ran, so the reference is still ours to free.
    delete holder;
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(rc));
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(WaitMutex());
    // Makes tid valid before it is handed out.
    WaitCondition().wait(lock, [&] { return thread->started; });
  }
  if (threadId) *threadId = thread->tid;
  return AddHandle(thread);
}

// Shared core of all waits. Each round tries the objects, then extraReady, then the time limit,
// and sleeps only if all fail; so a ready object wins over an expired time-out, and 0 milliseconds
// means one try. The limit of 64 handles keeps WAIT_OBJECT_0 + count (at most 0x40) below the
// abandoned codes from 0x80.
DWORD WaitImpl(DWORD count, const HANDLE *handles, bool waitAll, DWORD milliseconds,
               const std::function<bool()> *extraReady) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !extraReady) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive if another thread closes a handle during the wait.
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(count);
  bool poll = false;
  for (DWORD i = 0; i < count; ++i) {
    auto w = std::dynamic_pointer_cast<Waitable>(FindHandle(handles[i]));
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    poll = poll || w->NeedsPolling();
    objects.push_back(std::move(w));
  }
  const DWORD tid = GetCurrentThreadId();
  const bool timed = milliseconds != INFINITE;
  const auto realDeadline = Clock::now() + std::chrono::milliseconds(timed ? milliseconds : 0);
  const bool testClock = IsTestClock();
  const uint64_t testStart = testClock ? GetTickCount64() : 0;

  std::unique_lock<std::mutex> lock(WaitMutex());
  for (;;) {
    // With no handles "all" would hold at once and hide extraReady, hence the count test.
    if (waitAll && count > 0) {
      DWORD taken = 0;
      bool abandoned = false;
      while (taken < count && objects[taken]->TryAcquire(tid)) {
        abandoned = abandoned || objects[taken]->WasAbandoned();
        ++taken;
      }
      if (taken == count) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      while (taken > 0) objects[--taken]->Undo(tid);
    } else {
      // The lowest ready index wins. An abandoned mutex at index 2 returns 0x82, and the caller
      // owns it all the same.
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->TryAcquire(tid))
          return (objects[i]->WasAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      }
    }
    if (extraReady && (*extraReady)()) return WAIT_OBJECT_0 + count;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (timed) {
      if (Clock::now() >= realDeadline) return WAIT_TIMEOUT;
      // The test clock is asked for again because it may have been switched off during the wait;
      // the tick difference would then mix two clocks.
      if (testClock && IsTestClock() && GetTickCount64() - testStart >= milliseconds) return WAIT_TIMEOUT;
    }
    auto wake = timed ? realDeadline : Clock::time_point::max();
    // With a named mutex among the objects even an endless wait wakes about every 5 ms.
    if (poll) wake = std::min(wake, Clock::now() + std::chrono::milliseconds(5));
    if (wake == Clock::time_point::max()) WaitCondition().wait(lock);
    else WaitCondition().wait_until(lock, wake);
  }
}

template <class T>
std::shared_ptr<T> ObjectOf(HANDLE h, KernelObject::Kind kind) {
  auto o = FindHandleOf<T>(h, kind);
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

}  // namespace

// The empty locked block matters: a waiter that has tested its condition but not yet slept still
// holds the lock, so the notification cannot fall in that gap and be lost. Do not call with
// WaitMutex() held.
void WakeWaiters() {
  { std::lock_guard<std::mutex> lock(WaitMutex()); }
  WaitCondition().notify_all();
}

void WakeWaitersForClock() { WakeWaiters(); }

// extraReady runs with WaitMutex() held, so it must not wait, set events or call WakeWaiters
// itself.
DWORD WaitForObjectsOr(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds,
                       const std::function<bool()> &extraReady) {
  return WaitImpl(count, handles, waitAll, milliseconds, &extraReady);
}

std::string PrivateRuntimeFolder() { return RuntimeFolder(); }

// Affects lock files opened from now on; mutexes already open keep theirs.
void SetRuntimeFolder(const char *path) {
  std::lock_guard<std::mutex> lock(g_runtimeMutex);
  g_runtimeFolder = path ? path : "";
}

}  // namespace platform

using platform::KernelObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD *threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::StartThread(
      stackSize, [start, parameter] { return start(parameter); }, creationFlags & CREATE_SUSPENDED, threadId);
}

// Returns 0 on failure, and then leaves *threadId untouched.
uintptr_t _beginthreadex(void *, unsigned stackSize, unsigned(WINAPI *start)(void *), void *arg, unsigned initFlags,
                         unsigned *threadId) {
  if (!start) return 0;
  DWORD tid = 0;
  HANDLE h = platform::StartThread(
      stackSize, [start, arg] { return static_cast<DWORD>(start(arg)); }, initFlags & CREATE_SUSPENDED, &tid);
  if (!h) return 0;
  if (threadId) *threadId = tid;
  return reinterpret_cast<uintptr_t>(h);
}

void ExitThread(DWORD exitCode) {
  // Stored first, because pthread_exit unwinds the stack and ThreadEndGuard publishes this value
  // on the way.
  platform::t_exitCode = exitCode;
  pthread_exit(nullptr);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

// Returns 1 if the thread was waiting to start, 0 if it was already released, and -1 for a bad
// handle.
DWORD ResumeThread(HANDLE thread) {
  auto t = platform::ObjectOf<platform::ThreadObject>(thread, KernelObject::Kind::Thread);
  if (!t) return static_cast<DWORD>(-1);
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    previous = t->suspended ? 1 : 0;
    t->suspended = false;
  }
  platform::WaitCondition().notify_all();
  return previous;
}

// A thread that ends with code 259 (STILL_ACTIVE) looks like a running one here; waiting on the
// handle tells them apart.
BOOL GetExitCodeThread(HANDLE thread, DWORD *exitCode) {
  auto t = platform::ObjectOf<platform::ThreadObject>(thread, KernelObject::Kind::Thread);
  if (!t || !exitCode) {
    if (t) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  *exitCode = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Cached per thread to save the system call; 0 is not a valid thread id, so it can mark "not
  // asked yet".
  if (platform::t_threadId == 0) platform::t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return platform::t_threadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return platform::WaitImpl(1, &handle, false, milliseconds, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds) {
  return platform::WaitImpl(count, handles, waitAll, milliseconds, nullptr);
}

namespace {

std::map<std::string, std::weak_ptr<platform::KernelObject>> &NamedEvents() {
  static auto *m = new std::map<std::string, std::weak_ptr<platform::KernelObject>>;
  return *m;
}

}  // namespace

// For a name still in use the existing event is returned and manualReset and initialState are
// ignored; the caller can tell only by ERROR_ALREADY_EXISTS. Lookup and registration share one
// lock, so two threads cannot both create the name.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  // Named events are shared within the process only.
  std::shared_ptr<platform::EventObject> event;
  bool existed = false;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    if (name && *name) {
      auto &named = NamedEvents();
      auto it = named.find(name);
      auto alive = it == named.end() ? nullptr : it->second.lock();
      if (alive) {
        if (alive->kind() != KernelObject::Kind::Event) {
          SetLastError(6u);  // ERROR_INVALID_HANDLE: the name belongs to another kind
          return nullptr;
        }
        event = std::static_pointer_cast<platform::EventObject>(alive);
        existed = true;
      }
    }
    if (!event) {
      event = std::make_shared<platform::EventObject>(manualReset != FALSE, initialState != FALSE);
      if (name && *name) NamedEvents()[name] = event;
    }
  }
  HANDLE h = platform::AddHandle(event);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL SetEvent(HANDLE event) {
  auto e = platform::ObjectOf<platform::EventObject>(event, KernelObject::Kind::Event);
  if (!e) return FALSE;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    e->signaled = true;
  }
  platform::WaitCondition().notify_all();
  return TRUE;
}

// Wakes nobody, since clearing an event cannot complete a wait.
BOOL ResetEvent(HANDLE event) {
  auto e = platform::ObjectOf<platform::EventObject>(event, KernelObject::Kind::Event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  e->signaled = false;
  return TRUE;
}

namespace {

// Finds or creates the state of a mutex; *existed as CreateMutex reports it.
std::shared_ptr<platform::MutexState> MutexStateFor(LPCSTR name, bool create, bool *existed) {
  *existed = false;
  // Unnamed mutexes get a state of their own, with no file and no map entry.
  if (!name || !*name) return std::make_shared<platform::MutexState>();
  auto &named = platform::NamedMutexes();
  auto it = named.find(name);
  // This process is searched first, so a living name has a single descriptor here; a second one
  // would conflict with our own locks.
  if (it != named.end()) {
    if (auto alive = it->second.lock()) {
      *existed = true;
      return alive;
    }
  }
  bool otherProcess = false;
  int fd = platform::OpenNamedLock(name, !create, &otherProcess);
  if (fd < 0) return nullptr;
  auto state = std::make_shared<platform::MutexState>();
  state->name = name;
  state->fd = fd;
  named[name] = state;
  *existed = otherProcess;
  return state;
}

}  // namespace

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  bool existed = false;
  std::shared_ptr<platform::MutexObject> mutex;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    auto state = MutexStateFor(name, true, &existed);
    if (!state) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // Each call makes a new object, but ownership lives in the shared state, so handles of one
    // name act as one mutex.
    mutex = std::make_shared<platform::MutexObject>(state);
    // An existing mutex is opened, not taken (Windows ignores initialOwner then).
    if (initialOwner && !existed) mutex->TryAcquire(GetCurrentThreadId());
  }
  HANDLE h = platform::AddHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<platform::MutexObject> mutex;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    bool existed = false;
    auto state = MutexStateFor(name, false, &existed);
    if (!state) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    mutex = std::make_shared<platform::MutexObject>(state);
  }
  SetLastError(ERROR_SUCCESS);
  return platform::AddHandle(mutex);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = platform::ObjectOf<platform::MutexObject>(mutex, KernelObject::Kind::Mutex);
  if (!m) return FALSE;
  {
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    // Also refuses a mutex that nobody owns, as owner is then 0. Without this check Release could
    // drop another thread's ownership.
    if (m->state->owner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    m->Release();
  }
  platform::WaitCondition().notify_all();
  return TRUE;
}

// ---- Critical sections ----

void InitializeCriticalSection(CRITICAL_SECTION *cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so a thread may enter again what it already holds.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->owningThread = 0;
  cs->recursionCount = 0;
  cs->initialised = true;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION *cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION *cs) {
  pthread_mutex_lock(&cs->mutex);
  // owningThread and recursionCount are written only while the mutex is held and need no lock of
  // their own.
  cs->owningThread = GetCurrentThreadId();
  ++cs->recursionCount;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION *cs) {
  if (pthread_mutex_trylock(&cs->mutex) != 0) return FALSE;
  cs->owningThread = GetCurrentThreadId();
  ++cs->recursionCount;
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION *cs) {
  // Must come before the unlock, after which the next owner may be writing the same fields. After
  // two enters the first leave keeps the owner and the second clears it.
  if (--cs->recursionCount == 0) cs->owningThread = 0;
  pthread_mutex_unlock(&cs->mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION *cs) {
  // Makes a second delete harmless. The flag must be false in a structure that was not
  // initialised.
  if (!cs->initialised) return;
  pthread_mutex_destroy(&cs->mutex);
  cs->initialised = false;
}

// ---- Interlocked ----

LONG InterlockedIncrement(volatile LONG *value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
// Returns the new value, while InterlockedExchangeAdd returns the old one: from 5 this gives 4,
// and adding -1 there gives 5.
LONG InterlockedDecrement(volatile LONG *value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG *target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG *target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Returns the old value in both cases: on a mismatch the built-in writes the current value into
// comparand, on a match they are equal. With target 3 and comparand 3 the exchange happens and 3
// is returned; with target 4 nothing changes and 4 is returned. The strong form (false) is needed,
// as a spurious failure would return comparand and look like success.
LONG InterlockedCompareExchange(volatile LONG *target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
