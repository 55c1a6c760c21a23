/*
 * Turns SIGTERM, SIGINT and SIGHUP into a window message in two stages: the handler puts one byte
 * into a pipe, and a watcher thread reads it and posts to the window named at that moment. The
 * first window named builds the pipe, the thread and the handlers; a later one only replaces the
 * target; nullptr takes it all down again. Both run under the watcher's lock.
 */
#include "platform/SessionSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/Message.h"

namespace platform {

namespace {

constexpr char kEnd = 'e';   // a signal came
constexpr char kStop = 's';  // the watcher ends

std::atomic<int> g_writeEnd{-1};

// Async-signal-safe: one write, errno kept.
void OnSignal(int) {
  // The interrupted code may be about to read errno, and write can change it.
  const int saved = errno;
  const int fd = g_writeEnd.load();
  if (fd >= 0) {
    const char byte = kEnd;
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

struct Watcher {
  std::mutex lock;
  int pipe[2] = {-1, -1};
  std::thread thread;
  std::atomic<HWND> window{nullptr};
  struct sigaction oldTerm {};
  struct sigaction oldInt {};
  struct sigaction oldHup {};
};

Watcher &TheWatcher() {
  static Watcher w;
  return w;
}

void Watch(int readEnd) {
  Watcher &w = TheWatcher();
  for (;;) {
    char byte = 0;
    const ssize_t n = read(readEnd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kStop) return;
    if (HWND target = w.window.load()) PostMessage(target, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
  }
}

void Stop(Watcher &w) {
  if (!w.thread.joinable()) return;
  // The old actions go back first, so that later signals no longer reach OnSignal while the pipe
  // is taken down.
  sigaction(SIGTERM, &w.oldTerm, nullptr);
  sigaction(SIGINT, &w.oldInt, nullptr);
  sigaction(SIGHUP, &w.oldHup, nullptr);
  const char byte = kStop;
  while (write(w.pipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
  // Watch reads the pipe until it meets kStop, so both ends are closed only after the join.
  w.thread.join();
  g_writeEnd = -1;
  close(w.pipe[0]);
  close(w.pipe[1]);
  w.pipe[0] = w.pipe[1] = -1;
  w.window = nullptr;
}

}  // namespace

bool EndSessionOnSignals(HWND window) {
  Watcher &w = TheWatcher();
  std::lock_guard<std::mutex> guard(w.lock);
  if (window == nullptr) {
    Stop(w);
    return true;
  }
  w.window = window;
  if (w.thread.joinable()) return true;
  if (pipe2(w.pipe, O_CLOEXEC) != 0) return false;
  // The handler never waits on a full pipe; one byte pending is enough to be heard.
  fcntl(w.pipe[1], F_SETFL, fcntl(w.pipe[1], F_GETFL) | O_NONBLOCK);
  g_writeEnd = w.pipe[1];
  w.thread = std::thread(Watch, w.pipe[0]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &w.oldTerm);
  sigaction(SIGINT, &action, &w.oldInt);
  sigaction(SIGHUP, &action, &w.oldHup);
  return true;
}

}  // namespace platform
