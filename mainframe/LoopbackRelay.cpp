/*
 * Receives one text line over a loopback socket on a helper thread that shares a block with its
 * owner. Listen sets the deadline, starts the thread and sleeps until a port or an error is
 * published; WaitForLine then sleeps until the line or an error is there, ends the socket work and
 * joins the thread. Listen has to come first, because WaitForLine takes its deadline from it. One
 * mutex guards the socket handles and the block, and the thread notifies the condition variable
 * after each result it publishes.
 */
#include "mainframe/LoopbackRelay.h"

#include <cstring>

namespace {

constexpr int kLineLimit = 126;  // bytes of a line, so that its terminator fits the field

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void SetReceiveTimeout(SOCKET s, uint64_t deadline) {
  const uint64_t now = NowMs();
  // At least 1 ms, even when the deadline has passed: a value of 0 would mean no time-out at all
  // to Windows Sockets.
  DWORD ms = deadline > now ? static_cast<DWORD>(deadline - now) : 1;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
}

}  // namespace

LoopbackRelay::LoopbackRelay(int firstPort) : firstPort_(firstPort) { std::memset(&block_, 0, sizeof block_); }

LoopbackRelay::~LoopbackRelay() {
  CloseListener();
  if (thread_.joinable()) thread_.join();
}

int LoopbackRelay::Port() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return block_.port;
}

int LoopbackRelay::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return block_.error;
}

void LoopbackRelay::Fail(int32_t error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  listener_ = INVALID_SOCKET;
  block_.error = error;
  changed_.notify_all();
}

void LoopbackRelay::CloseListener() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A blocking accept or receive on the thread ends when its socket goes.
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  listener_ = INVALID_SOCKET;
  // Only shut down, not closed: the thread may still be in recv on this handle and closes it
  // itself afterwards.
  if (connection_ != INVALID_SOCKET) shutdown(connection_, 2);
}

bool LoopbackRelay::Listen(int timeoutMs) {
  timeoutMs_ = timeoutMs > 0 ? timeoutMs : 1;
  // Set before the thread starts, because the thread reads the deadline without taking the lock.
  deadline_ = NowMs() + static_cast<uint64_t>(timeoutMs_);
  thread_ = std::thread([this] { LoopbackRelayThread(*this); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_),
                      [this] { return block_.port != 0 || block_.error != 0; });
  return block_.port != 0 && block_.error == 0;
}

bool LoopbackRelay::WaitForLine() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t now = NowMs();
    const auto left = std::chrono::milliseconds(deadline_ > now ? deadline_ - now : 0);
    changed_.wait_for(lock, left, [this] { return block_.lineReceived != 0 || block_.error != 0; });
  }
  // Whatever happened, the thread ends now: its sockets are closed under it.
  CloseListener();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked at again after the join, so a line that arrived just as the wait ran out still counts
  // as success.
  if (block_.lineReceived) return true;
  if (block_.error == 0) block_.error = kRelayAcceptFailed;
  return false;
}

void LoopbackRelayThread(LoopbackRelay &relay) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return relay.Fail(kRelayStartupFailed);
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return relay.Fail(kRelaySocketFailed);
  {
    std::lock_guard<std::mutex> lock(relay.mutex_);
    relay.listener_ = listener;
  }
  int port = relay.firstPort_ > 0 ? relay.firstPort_ : kRelayFirstPort;
  for (; port <= 65535; ++port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    // The same socket is tried on the next port after a failed bind: with 800 and 801 taken it
    // ends on 802. If nothing is free, port leaves the loop as 65536.
    if (bind(listener, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) break;
  }
  if (port > 65535) return relay.Fail(kRelayNoFreePort);
  if (listen(listener, 5) != 0) return relay.Fail(kRelayListenFailed);
  {
    std::lock_guard<std::mutex> lock(relay.mutex_);
    if (relay.listener_ == INVALID_SOCKET) {
      // Closed by the waiting side already.
      relay.block_.error = kRelayAcceptFailed;
      relay.changed_.notify_all();
      return;
    }
    // Published only after listen succeeded, since Listen takes a port other than 0 as the sign
    // that a client can connect.
    relay.block_.port = port;
    relay.changed_.notify_all();
  }
  // One connection from this process, within the wait.
  SOCKET connection = INVALID_SOCKET;
  for (;;) {
    SetReceiveTimeout(listener, relay.deadline_);
    connection = accept(listener, nullptr, nullptr);
    if (connection == INVALID_SOCKET || platform::PeerIsThisProcess(connection)) break;
    closesocket(connection);
    connection = INVALID_SOCKET;
    if (NowMs() >= relay.deadline_) break;
  }
  if (connection == INVALID_SOCKET) return relay.Fail(kRelayAcceptFailed);
  {
    std::lock_guard<std::mutex> lock(relay.mutex_);
    relay.connection_ = connection;
  }
  char line[kLineLimit + 1] = {};
  int got = 0;
  bool whole = false;
  SetReceiveTimeout(connection, relay.deadline_);
  while (got < kLineLimit) {
    const int n = recv(connection, line + got, kLineLimit - got, 0);
    if (n <= 0) break;
    got += n;
    if (line[got - 1] == '\n') {
      whole = true;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(relay.mutex_);
    // Cleared under the lock before the close below, so that CloseListener cannot shut down a
    // handle that is already closed.
    relay.connection_ = INVALID_SOCKET;
  }
  closesocket(connection);
  if (!whole) return relay.Fail(kRelayReceiveFailed);
  std::lock_guard<std::mutex> lock(relay.mutex_);
  if (relay.listener_ != INVALID_SOCKET) closesocket(relay.listener_);
  relay.listener_ = INVALID_SOCKET;
  std::memcpy(relay.block_.line, line, static_cast<size_t>(got));
  // got is at most 126, so the terminator lands at the latest in the last byte of the 127-byte
  // field.
  relay.block_.line[got] = 0;
  relay.block_.lineReceived = 1;
  relay.changed_.notify_all();
}
