// The loopback relay of the account library's request line. When the user's connection
// runs through a proxy or the relay, the account library AcctBridge cannot reach the login
// server by itself: it is given 127.0.0.1 and the port of a one-shot listener instead, the
// listener takes the one request line it sends, and the caller carries the line to the
// login server over its own link (AcctBridge.h, ForwardAccountRequest). The login dialog's
// AccountListenerThread and the password change's LoopbackRelayThread are this listener.
//
// The listener binds 127.0.0.1 on the first free port from 800 up, accepts one connection,
// and only one that comes from this process (the library runs in it); a connection from
// anywhere else is closed unread. Every wait is bounded by the link time-out
// (NetTimeoutMs): a library that never connects ends the wait with the accept failure.
//
// The relay block is shared with the thread: the thread writes the port, the error code
// and, last, the line flag, under the relay's lock; the waiting thread reads them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/Socket.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct LoopbackRelayBlock {
  BYTE lineReceived;  // 1 when a whole line has been received
  char line[127];     // the received line, zero-terminated after its line feed
  int32_t port;       // the loopback port the thread listens on, 0 until it listens
  int32_t error;      // error of the thread (kRelay...), 0 none
};
#pragma pack(pop)
static_assert(sizeof(LoopbackRelayBlock) == 136);
static_assert(offsetof(LoopbackRelayBlock, line) == 1 && offsetof(LoopbackRelayBlock, port) == 128 &&
              offsetof(LoopbackRelayBlock, error) == 132);

// Errors of the listener thread.
enum : int32_t {
  kRelayStartupFailed = 1,  // Windows Sockets 2.2 could not be started
  kRelaySocketFailed = 2,   // no socket
  kRelayNoFreePort = 3,     // no free port from 800 to 65,535
  kRelayListenFailed = 4,
  kRelayAcceptFailed = 5,   // no connection from this process within the wait
  kRelayReceiveFailed = 6,  // the connection ended (or 126 bytes came) before a line feed
};

constexpr int kRelayFirstPort = 800;

class LoopbackRelay {
 public:
  // firstPort: where the search for a free port starts (800; tests give a range of their own).
  explicit LoopbackRelay(int firstPort = kRelayFirstPort);
  // Closes what is still open and joins the thread.
  ~LoopbackRelay();
  LoopbackRelay(const LoopbackRelay &) = delete;
  LoopbackRelay &operator=(const LoopbackRelay &) = delete;

  // Starts the thread and waits until it listens (true, Port()) or has failed (false,
  // Error()). The whole life of the relay is bounded by timeoutMs.
  bool Listen(int timeoutMs);
  // Waits until the line has come (true, Line()) or the thread has failed (false). When the
  // time runs out first the listening socket is closed and the thread joined: Error() is
  // then kRelayAcceptFailed (or the thread's own failure).
  bool WaitForLine();

  int Port() const;
  int Error() const;
  // The line with its line feed (valid once WaitForLine returned true).
  const char *Line() const { return block_.line; }
  const LoopbackRelayBlock &Block() const { return block_; }

 private:
  friend void LoopbackRelayThread(LoopbackRelay &relay);
  void Fail(int32_t error);
  void CloseListener();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  LoopbackRelayBlock block_{};
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET connection_ = INVALID_SOCKET;
  uint64_t deadline_ = 0;  // tick count (real time, ms) at which every wait ends
  int timeoutMs_ = 0;
  int firstPort_ = kRelayFirstPort;
  std::thread thread_;
};

// The listener thread (the design's LoopbackRelayThread and AccountListenerThread).
void LoopbackRelayThread(LoopbackRelay &relay);
