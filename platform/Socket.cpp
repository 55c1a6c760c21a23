// Windows Sockets on POSIX sockets: the socket table, the calls with Windows errors, host
// names, and WSAAsyncSelect's notices, which the message loop of the window's thread
// posts when it finds the socket ready (see the re-arming rules in Socket.h).
#include "platform/Socket.h"

#include <poll.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/SocketSys.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace platform::sock {

namespace {

// A blocking connect gives up after this long, as Windows' does.
constexpr int kBlockingConnectMs = 21000;

// One open socket. It starts out neither listening, connecting nor connected; listen, connect and
// accept move it on. Calls hold it by shared_ptr, so it outlives its removal from the table for as
// long as a call still uses it.
struct Sock {
  SOCKET handle = INVALID_SOCKET;
  int fd = -1;
  int type = SOCK_STREAM;
  // Read by calls without the lock as well.
  std::atomic<bool> nonBlocking{false};
  std::atomic<bool> listening{false};
  std::atomic<bool> connecting{false};
  std::atomic<bool> connected{false};
  std::atomic<bool> sendShut{false};
  bool peerClosed = false;  // end of stream or a broken connection seen
  // WSAAsyncSelect.
  HWND hwnd = nullptr;
  UINT message = 0;
  long events = 0;
  // The thread that owns hwnd, whose message loop watches the socket; 0 when no notices are asked
  // for.
  DWORD thread = 0;
  // An armed flag allows one notice of its kind. Evaluate clears it with the notice, and the
  // matching call sets it again: recv for readArmed and oobArmed, accept for acceptArmed, a send
  // that finds no room for writeArmed.
  bool readArmed = true;
  bool writeArmed = false;
  bool acceptArmed = true;
  bool oobArmed = true;
  // Set with the FD_CLOSE notice, after which the socket gives no more notices.
  bool closeNotified = false;
};

struct Table {
  std::mutex lock;
  std::map<SOCKET, std::shared_ptr<Sock>> sockets;
  SOCKET next = 0x100;
  // WSAStartup calls not yet matched by WSACleanup; at 0 Get refuses every handle.
  int started = 0;
  HostResolver resolver;
};

// The table is allocated once and not deleted, so a thread still inside a socket call while the
// process exits finds it intact.
Table &T() {
  static Table *t = new Table;
  return *t;
}

using Lock = std::unique_lock<std::mutex>;

// A copy of what a message needs, so that it can be posted after the lock is released, even if the
// socket has changed by then.
struct Notice {
  HWND hwnd;
  UINT message;
  SOCKET s;
  WORD event;
  WORD error;
};

int Fail(int wsaError) {
  WSASetLastError(wsaError);
  return SOCKET_ERROR;
}

bool Started() {
  Lock lk(T().lock);
  return T().started > 0;
}

// The socket of a handle, or null with the error set.
std::shared_ptr<Sock> Get(SOCKET s) {
  Lock lk(T().lock);
  if (T().started <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  auto it = T().sockets.find(s);
  if (it == T().sockets.end()) {
    WSASetLastError(WSAENOTSOCK);
    return nullptr;
  }
  return it->second;
}

bool Registered(const Sock &k) { return k.hwnd && k.events; }

// Wakes the loop that watches the socket when it runs on another thread.
void WakeWatcher(DWORD thread) {
  // Thread 0 means nobody watches. The calling thread is not asleep in its own loop, so it needs
  // no waking; another one may be waiting on a set of descriptors that is now out of date.
  if (thread && thread != GetCurrentThreadId()) win::WakeThread(thread);
}

// Call without the table's lock: the window layer's hooks take the same mutex, which is not
// recursive. The event goes in the low word of lParam and the error in the high word.
void Post(const std::vector<Notice> &notices) {
  for (const Notice &n : notices)
    PostMessage(n.hwnd, n.message, static_cast<WPARAM>(n.s),
                static_cast<LPARAM>(WSAMAKESELECTREPLY(n.event, n.error)));
}

void Add(std::vector<Notice> *out, const Sock &k, int event, int error) {
  out->push_back(Notice{k.hwnd, k.message, k.handle, static_cast<WORD>(event), static_cast<WORD>(error)});
}

// Works out the notices of one socket from its readiness (sockets lock held).
void Evaluate(Sock &k, short revents, std::vector<Notice> *out) {
  // A listener gives FD_ACCEPT alone, once until accept arms it again, however many connections
  // wait.
  if (k.listening) {
    if ((revents & sys::kIn) && (k.events & FD_ACCEPT) && k.acceptArmed) {
      Add(out, k, FD_ACCEPT, 0);
      k.acceptArmed = false;
    }
    return;
  }
  if (k.connecting) {
    // A connect has ended, well or badly, once the socket turns writable or reports an error or
    // hang-up; until then nothing changes.
    if (!(revents & (sys::kOut | sys::kErr | sys::kHup))) return;
    int e = sys::PendingError(k.fd);
    k.connecting = false;
    if (e == 0) {
      k.connected = true;
      k.writeArmed = true;
    }
    if (k.events & FD_CONNECT) Add(out, k, FD_CONNECT, e ? sys::WsaError(e) : 0);
    // A failed connect leaves the socket neither connecting nor connected, so another connect may
    // be tried. A successful one goes on, and the same readiness can add FD_READ or FD_WRITE
    // behind FD_CONNECT.
    if (e) return;
  }
  if (!k.connected) return;
  if (k.closeNotified) return;
  // A broken connection is reported as FD_CLOSE with its error code, ahead of any data notice. An
  // error flag with no pending error falls through to the ordinary checks.
  if (revents & sys::kErr) {
    int e = sys::PendingError(k.fd);
    if (e) {
      k.peerClosed = true;
      if (k.events & FD_CLOSE) {
        Add(out, k, FD_CLOSE, sys::WsaError(e));
        k.closeNotified = true;
      }
      return;
    }
  }
  int err = 0;
  int avail = sys::Available(k.fd, &err);
  if (avail < 0) avail = 0;
  if (avail > 0 && (k.events & FD_READ) && k.readArmed) {
    Add(out, k, FD_READ, 0);
    k.readArmed = false;
  }
  if ((revents & sys::kPri) && (k.events & FD_OOB) && k.oobArmed) {
    Add(out, k, FD_OOB, 0);
    k.oobArmed = false;
  }
  // Readable with no bytes waiting is how a stream shows its end; a hang-up counts as well, even
  // while bytes are still unread.
  if ((revents & (sys::kRdHup | sys::kHup)) || ((revents & sys::kIn) && avail == 0)) k.peerClosed = true;
  // FD_CLOSE waits until the data is read if the window also asked for FD_READ. Say the peer sends
  // 10 bytes and closes: the first pass gives FD_READ only, since avail is 10; once recv has taken
  // all 10, avail is 0 and the next pass gives FD_CLOSE. Without FD_READ it comes at once.
  if (k.peerClosed && (k.events & FD_CLOSE) && (avail == 0 || !(k.events & FD_READ))) {
    Add(out, k, FD_CLOSE, 0);
    k.closeNotified = true;
  }
  // writeArmed is set by a finished connect, by accept and by a send that found no room, so a
  // socket that merely stays writable does not flood the window with FD_WRITE.
  if ((revents & sys::kOut) && !k.peerClosed && (k.events & FD_WRITE) && k.writeArmed) {
    Add(out, k, FD_WRITE, 0);
    k.writeArmed = false;
  }
}

// Finishes the state of a connect in progress that has ended, with its notices, when a
// call needs to know before the message loop has looked.
void Refresh(const std::shared_ptr<Sock> &k) {
  std::vector<Notice> notices;
  {
    Lock lk(T().lock);
    if (!k->connecting) return;
    // A timeout of 0 only asks for the present state, so the lock is not held while waiting.
    pollfd p{k->fd, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) return;
    Evaluate(*k, p.revents, &notices);
  }
  Post(notices);
}

bool HasSockets(DWORD thread) {
  Lock lk(T().lock);
  for (auto &kv : T().sockets)
    if (Registered(*kv.second) && kv.second->thread == thread) return true;
  return false;
}

// What the loop of a thread waits for while it sleeps.
void Collect(DWORD thread, std::vector<std::pair<int, short>> *fds) {
  Lock lk(T().lock);
  for (auto &kv : T().sockets) {
    const Sock &k = *kv.second;
    // A hang-up stays ready for good and would wake the loop again at once, so a socket whose peer
    // has closed is not waited for. PostReady still looks at it, which is how a delayed FD_CLOSE
    // gets out.
    if (!Registered(k) || k.thread != thread || k.closeNotified || k.peerClosed) continue;
    short ev = 0;
    if (k.listening) {
      if ((k.events & FD_ACCEPT) && k.acceptArmed) ev = sys::kIn;
    } else if (k.connecting) {
      // The end of a connect shows as writable, so this is waited for even when FD_CONNECT was not
      // asked for: the state has to move on as well.
      ev = sys::kOut;
    } else if (k.connected) {
      if ((k.events & FD_READ) && k.readArmed) ev |= sys::kIn;
      if ((k.events & FD_WRITE) && k.writeArmed) ev |= sys::kOut;
      if ((k.events & FD_OOB) && k.oobArmed) ev |= sys::kPri;
      // Watched even while FD_READ is disarmed, so that the peer's closing is noticed before the
      // program calls recv again.
      if (k.events & (FD_CLOSE | FD_READ)) ev |= sys::kRdHup;
    }
    if (ev) fds->push_back({k.fd, ev});
  }
}

// Posts the notices of the thread's sockets that are ready now.
void PostReady(DWORD thread) {
  std::vector<Notice> notices;
  {
    Lock lk(T().lock);
    // mine and fds run in parallel: fds[i] holds the readiness of mine[i]. Every kind of readiness
    // is asked for here, and Evaluate picks by the events wanted and the armed flags.
    std::vector<std::shared_ptr<Sock>> mine;
    std::vector<pollfd> fds;
    for (auto &kv : T().sockets) {
      Sock &k = *kv.second;
      if (!Registered(k) || k.thread != thread || k.closeNotified) continue;
      if (!k.listening && !k.connecting && !k.connected) continue;
      mine.push_back(kv.second);
      fds.push_back(pollfd{k.fd, static_cast<short>(POLLIN | POLLOUT | POLLPRI | POLLRDHUP), 0});
    }
    if (mine.empty()) return;
    if (poll(fds.data(), fds.size(), 0) < 0) return;
    for (size_t i = 0; i < mine.size(); ++i) Evaluate(*mine[i], fds[i].revents, &notices);
  }
  Post(notices);
}

// The hooks connect the message loop to the sockets. They are set at the first successful
// WSAStartup and stay for the life of the process, however often it is called.
void InstallHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    win::SocketHooks h;
    h.hasSockets = HasSockets;
    h.collect = Collect;
    h.postReady = PostReady;
    win::SetSocketHooks(std::move(h));
  });
}

std::shared_ptr<Sock> NewSock(int fd, int type) {
  auto k = std::make_shared<Sock>();
  k->fd = fd;
  k->type = type;
  // NewSock takes the table's lock itself, so callers must not hold it.
  Lock lk(T().lock);
  // Numbers grow and are not reused, so a late notice of a closed socket names no other.
  do {
    k->handle = T().next;
    T().next += 4;
    // Handles run 0x100, 0x104, 0x108 and so on, and start over near the top of the range; the
    // loop's test then passes over those still open.
    if (T().next >= 0x7FFFFFF0u) T().next = 0x100;
  } while (T().sockets.count(k->handle));
  T().sockets[k->handle] = k;
  return k;
}

bool ValidAddress(const sockaddr *name, int length) {
  return name && length >= static_cast<int>(sizeof(sockaddr_in));
}

// The storage behind the hostent that gethostbyname returns: h points into the other fields, so
// they must stay put as long as the caller reads it.
struct HostBuffer {
  hostent h{};
  std::string name;
  std::vector<uint32_t> addresses;
  std::vector<char *> list;
  char *aliases[1] = {nullptr};
};

thread_local HostBuffer t_host;
thread_local char t_ntoa[16];

}  // namespace
}  // namespace platform::sock

using namespace platform::sock;

int WSAStartup(WORD version, WSADATA *data) {
  if (LOBYTE(version) == 0) return WSAVERNOTSUPPORTED;
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  // The low byte is the major version and the high byte the minor. 2.2 and above are answered with
  // 2.2, so 3.0 becomes 2.2, while 1.1 or 2.0 is given back as asked.
  WORD use = (LOBYTE(version) > 2 || (LOBYTE(version) == 2 && HIBYTE(version) >= 2)) ? MAKEWORD(2, 2) : version;
  data->wVersion = use;
  data->wHighVersion = MAKEWORD(2, 2);
  std::snprintf(data->szDescription, sizeof data->szDescription, "norvon sockets");
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  data->iMaxSockets = 32767;
  data->iMaxUdpDg = 65467;
  InstallHooks();
  Lock lk(T().lock);
  T().started++;
  return 0;
}

int WSACleanup() {
  // Gives back one WSAStartup; the sockets stay usable while others are outstanding.
  Lock lk(T().lock);
  if (T().started <= 0) return Fail(WSANOTINITIALISED);
  T().started--;
  return 0;
}

// Socket errors share the thread's last-error value with the other calls, so read the code before
// anything else can set it.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int af, int type, int protocol) {
  if (!Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  if (af != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    WSASetLastError(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  int err = 0;
  int fd = sys::Socket(type, protocol, &err);
  if (fd < 0) {
    WSASetLastError(sys::WsaError(err));
    return INVALID_SOCKET;
  }
  return NewSock(fd, type)->handle;
}

int closesocket(SOCKET s) {
  std::shared_ptr<Sock> k;
  {
    // The handle leaves the table before the descriptor is closed, so later calls with it, a
    // second closesocket included, get WSAENOTSOCK.
    Lock lk(T().lock);
    if (T().started <= 0) return Fail(WSANOTINITIALISED);
    auto it = T().sockets.find(s);
    if (it == T().sockets.end()) return Fail(WSAENOTSOCK);
    k = it->second;
    T().sockets.erase(it);
  }
  // A listener may have a blocking accept waiting on another thread: wake it.
  sys::Close(k->fd, k->listening);
  // The watching loop may be asleep on this descriptor and has to collect its set anew.
  WakeWatcher(k->thread);
  return 0;
}

int bind(SOCKET s, const sockaddr *name, int length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  if (!ValidAddress(name, length)) return Fail(WSAEFAULT);
  if (reinterpret_cast<const sockaddr_in *>(name)->sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
  int err = 0;
  // POSIX gives EINVAL for a socket that already has an address, and Windows' bind reports that as
  // WSAEINVAL.
  if (sys::Bind(k->fd, name, &err) < 0) return Fail(err == EINVAL ? WSAEINVAL : sys::WsaError(err));
  return 0;
}

int listen(SOCKET s, int backlog) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  if (k->connected || k->connecting) return Fail(WSAEISCONN);
  int err = 0;
  if (sys::Listen(k->fd, backlog, &err) < 0) return Fail(sys::WsaError(err));
  Lock lk(T().lock);
  k->listening = true;
  k->acceptArmed = true;
  return 0;
}

SOCKET accept(SOCKET s, sockaddr *address, int *addressLength) {
  auto k = Get(s);
  if (!k) return INVALID_SOCKET;
  if (!k->listening) {
    WSASetLastError(WSAEINVAL);
    return INVALID_SOCKET;
  }
  // Checked before accepting, so that a bad buffer does not cost the caller a waiting connection.
  if (address && (!addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in)))) {
    WSASetLastError(WSAEFAULT);
    return INVALID_SOCKET;
  }
  sockaddr_in peer{};
  int err = 0;
  int fd = sys::Accept(k->fd, &peer, &err);
  std::shared_ptr<Sock> n;
  DWORD watcher;
  {
    Lock lk(T().lock);
    k->acceptArmed = true;  // accept re-arms FD_ACCEPT, even when it fails
    // With FD_ACCEPT armed again, a loop on another thread must add the listener to its set once
    // more.
    watcher = Registered(*k) ? k->thread : 0;
  }
  WakeWatcher(watcher);
  if (fd < 0) {
    // EINVAL is taken to mean that the listener was closed under a waiting accept, which Windows
    // reports as WSAEINTR.
    WSASetLastError(err == EINVAL ? WSAEINTR : sys::WsaError(err));
    return INVALID_SOCKET;
  }
  n = NewSock(fd, k->type);
  {
    Lock lk(T().lock);
    // The new socket has the listener's properties, its WSAAsyncSelect among them.
    n->connected = true;
    // A fresh connection has room to send, so the window gets a first FD_WRITE without having to
    // fail a send before it.
    n->writeArmed = true;
    n->nonBlocking = k->nonBlocking.load();
    n->hwnd = k->hwnd;
    n->message = k->message;
    n->events = k->events;
    n->thread = k->thread;
  }
  // The flag in Sock does not change the descriptor, so the mode is set on it too.
  if (n->nonBlocking) sys::SetNonBlocking(fd, true, &err);
  if (address) {
    std::memcpy(address, &peer, sizeof peer);
    *addressLength = sizeof peer;
  }
  WakeWatcher(n->thread);
  return n->handle;
}

int connect(SOCKET s, const sockaddr *name, int length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  // An earlier connect may have ended since the loop last looked; settling it first makes the
  // checks below answer WSAEISCONN, or allow a new try, rather than WSAEALREADY.
  Refresh(k);
  if (!ValidAddress(name, length)) return Fail(WSAEFAULT);
  {
    Lock lk(T().lock);
    if (k->listening) return Fail(WSAEINVAL);
    if (k->connected) return Fail(WSAEISCONN);
    if (k->connecting) return Fail(WSAEALREADY);
  }
  const sockaddr_in *a = reinterpret_cast<const sockaddr_in *>(name);
  if (a->sin_addr.s_addr == INADDR_ANY || a->sin_port == 0) return Fail(WSAEADDRNOTAVAIL);
  int err = 0;
  if (k->nonBlocking) {
    int r = sys::Connect(k->fd, name, &err);
    if (r < 0 && err != EINPROGRESS) return Fail(sys::WsaError(err));
    DWORD watcher;
    {
      Lock lk(T().lock);
      k->connecting = true;  // the outcome arrives as FD_CONNECT, also for an immediate one
      watcher = Registered(*k) ? k->thread : 0;
    }
    WakeWatcher(watcher);
    // With nobody registered no FD_CONNECT will come, so an immediate success is settled and
    // returned here. A registered socket gets WSAEWOULDBLOCK even then, and its notice follows
    // from the loop.
    if (r == 0 && !watcher) {
      Lock lk(T().lock);
      k->connecting = false;
      k->connected = true;
      k->writeArmed = true;
      return 0;
    }
    return Fail(WSAEWOULDBLOCK);
  }
  // Blocking: started without blocking, so that it gives up in Windows' time.
  sys::SetNonBlocking(k->fd, true, &err);
  // An unfinished connect is waited for up to kBlockingConnectMs, 21 seconds. nonBlocking stays
  // false meanwhile, since the descriptor's mode is changed for this call only.
  int r = sys::Connect(k->fd, name, &err);
  if (r < 0 && err == EINPROGRESS) r = sys::FinishConnect(k->fd, kBlockingConnectMs, &err);
  int e2 = 0;
  // A separate error variable keeps the connect's own error in err for the return below.
  sys::SetNonBlocking(k->fd, false, &e2);
  if (r < 0) return Fail(sys::WsaError(err));
  Lock lk(T().lock);
  k->connected = true;
  k->writeArmed = true;
  return 0;
}

int send(SOCKET s, const char *buffer, int length, int flags) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  Refresh(k);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  // A connect still under way answers WSAEWOULDBLOCK, so the program tries again, rather than
  // WSAENOTCONN.
  if (!k->connected) return Fail(k->connecting ? WSAEWOULDBLOCK : WSAENOTCONN);
  int err = 0;
  long n = sys::Send(k->fd, buffer, static_cast<size_t>(length), flags, &err);
  if (n >= 0) return static_cast<int>(n);
  DWORD watcher = 0;
  {
    Lock lk(T().lock);
    if (err == EAGAIN || err == EWOULDBLOCK) {
      k->writeArmed = true;  // FD_WRITE comes once there is room again
      watcher = Registered(*k) ? k->thread : 0;
    }
  }
  WakeWatcher(watcher);
  // On a blocking socket EAGAIN means that a send timeout set on it ran out, hence WSAETIMEDOUT.
  if (err == EAGAIN || err == EWOULDBLOCK) return Fail(k->nonBlocking ? WSAEWOULDBLOCK : WSAETIMEDOUT);
  // EPIPE comes both after our own shutdown and after the peer broke off; sendShut tells the two
  // apart.
  if (err == EPIPE && k->sendShut) return Fail(WSAESHUTDOWN);
  return Fail(sys::WsaError(err));
}

int recv(SOCKET s, char *buffer, int length, int flags) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  Refresh(k);
  if (length < 0 || (!buffer && length > 0)) return Fail(WSAEFAULT);
  // A datagram socket can receive without a connect, so the connected test is for streams only.
  if (k->listening || (!k->connected && k->type == SOCK_STREAM)) return Fail(k->connecting ? WSAEWOULDBLOCK : WSAENOTCONN);
  int err = 0;
  long n = sys::Recv(k->fd, buffer, static_cast<size_t>(length), flags, &err);
  DWORD watcher;
  {
    Lock lk(T().lock);
    // recv re-arms FD_READ (and FD_OOB), whatever its result.
    k->readArmed = true;
    k->oobArmed = true;
    // No bytes for a request of more than none is the end of the stream; a request for 0 bytes
    // says nothing about the peer.
    if (n == 0 && length > 0) k->peerClosed = true;
    watcher = Registered(*k) ? k->thread : 0;
  }
  WakeWatcher(watcher);
  if (n >= 0) return static_cast<int>(n);
  if (err == EAGAIN || err == EWOULDBLOCK) return Fail(k->nonBlocking ? WSAEWOULDBLOCK : WSAETIMEDOUT);
  return Fail(sys::WsaError(err));
}

int shutdown(SOCKET s, int how) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  Refresh(k);
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  if (!k->connected) return Fail(WSAENOTCONN);
  int err = 0;
  if (sys::Shutdown(k->fd, how, &err) < 0) return Fail(sys::WsaError(err));
  Lock lk(T().lock);
  // Remembered so that a later send can answer WSAESHUTDOWN.
  if (how != SD_RECEIVE) k->sendShut = true;
  return 0;
}

int ioctlsocket(SOCKET s, long command, u_long *argument) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  if (!argument) return Fail(WSAEFAULT);
  int err = 0;
  if (command == FIONBIO) {
    bool on = *argument != 0;
    {
      Lock lk(T().lock);
      // To go back to blocking, the program first ends the notices with WSAAsyncSelect and events
      // 0.
      if (!on && Registered(*k)) return Fail(WSAEINVAL);  // WSAAsyncSelect keeps it non-blocking
    }
    if (sys::SetNonBlocking(k->fd, on, &err) < 0) return Fail(sys::WsaError(err));
    Lock lk(T().lock);
    k->nonBlocking = on;
    return 0;
  }
  if (command == FIONREAD) {
    // A listener carries no data of its own, so the answer is 0 without asking the system.
    if (k->listening) {
      *argument = 0;
      return 0;
    }
    int n = sys::Available(k->fd, &err);
    if (n < 0) return Fail(sys::WsaError(err));
    *argument = static_cast<u_long>(n);
    return 0;
  }
  if (command == SIOCATMARK) {
    *argument = 1;  // no urgent data is kept apart
    return 0;
  }
  return Fail(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int name, const char *value, int length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  int err = 0;
  if (sys::SetOption(k->fd, level, name, value, length, &err) < 0) return Fail(sys::WsaError(err));
  return 0;
}

int getsockopt(SOCKET s, int level, int name, char *value, int *length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  int err = 0;
  if (sys::GetOption(k->fd, level, name, value, length, &err) < 0) return Fail(sys::WsaError(err));
  return 0;
}

int getsockname(SOCKET s, sockaddr *name, int *length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  if (!name || !length || *length < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
  int err = 0;
  if (sys::LocalName(k->fd, name, &err) < 0) return Fail(sys::WsaError(err));
  *length = sizeof(sockaddr_in);
  return 0;
}

int getpeername(SOCKET s, sockaddr *name, int *length) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  Refresh(k);
  if (!name || !length || *length < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
  int err = 0;
  if (sys::PeerName(k->fd, name, &err) < 0) return Fail(sys::WsaError(err));
  *length = sizeof(sockaddr_in);
  return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  auto k = Get(s);
  if (!k) return SOCKET_ERROR;
  DWORD thread = 0;
  if (events) {
    // The notices belong to the window's thread, not the caller's. A handle with no thread is no
    // window and is refused before the socket is changed.
    thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread) return Fail(WSAEINVAL);
  }
  int err = 0;
  if (sys::SetNonBlocking(k->fd, true, &err) < 0) return Fail(sys::WsaError(err));
  DWORD oldThread;
  {
    Lock lk(T().lock);
    oldThread = k->thread;
    k->nonBlocking = true;
    // Events 0 ends the notices: the window and the thread are cleared, but the socket stays
    // non-blocking.
    k->hwnd = events ? hwnd : nullptr;
    k->message = message;
    k->events = events & FD_ALL_EVENTS;
    k->thread = thread;
    // Asking again re-arms the events that persist while their condition holds.
    k->readArmed = true;
    k->acceptArmed = true;
    k->oobArmed = true;
  }
  // The old thread must stop waiting on the descriptor and the new one must begin; they may be the
  // same.
  WakeWatcher(oldThread);
  WakeWatcher(thread);
  return 0;
}

hostent *gethostbyname(const char *name) {
  if (!Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return nullptr;
  }
  if (!name || !*name || std::strlen(name) > 255) {
    WSASetLastError(name ? WSAHOST_NOT_FOUND : WSAEFAULT);
    return nullptr;
  }
  // The result lives in this thread's buffer and lasts until the thread's next gethostbyname.
  HostBuffer &b = t_host;
  b.addresses.clear();
  uint32_t dotted = inet_addr(name);
  if (dotted != INADDR_NONE) {
    b.addresses.push_back(dotted);
  } else {
    // The resolver is copied out so that a slow lookup does not hold up every other socket call,
    // and so that it may use sockets itself.
    platform::HostResolver resolver;
    {
      Lock lk(T().lock);
      resolver = T().resolver;
    }
    bool ok = resolver ? resolver(name, &b.addresses) : sys::Resolve(name, &b.addresses);
    if (!ok || b.addresses.empty()) {
      b.addresses.clear();
      WSASetLastError(WSAHOST_NOT_FOUND);
      return nullptr;
    }
  }
  b.name = name;
  b.list.clear();
  // The list points at the elements of addresses, so it is built only after the last one is in;
  // growing the vector later would leave the pointers dangling.
  for (uint32_t &a : b.addresses) b.list.push_back(reinterpret_cast<char *>(&a));
  b.list.push_back(nullptr);
  b.h.h_name = b.name.data();
  b.h.h_aliases = b.aliases;
  b.h.h_addrtype = AF_INET;
  b.h.h_length = 4;
  b.h.h_addr_list = b.list.data();
  return &b.h;
}

int gethostname(char *name, int length) {
  if (!name || length <= 0) return Fail(WSAEFAULT);
  if (!Started()) return Fail(WSANOTINITIALISED);
  if (sys::HostName(name, static_cast<size_t>(length)) < 0) return Fail(WSAEFAULT);
  return 0;
}

// Reads one to four parts, each decimal, octal (leading 0) or hexadecimal (leading 0x), and
// returns the address in network order, or INADDR_NONE for bad text.
uint32_t inet_addr(const char *text) {
  if (!text) return INADDR_NONE;
  uint64_t parts[4];
  int count = 0;
  const char *p = text;
  while (*p == ' ') ++p;
  for (;;) {
    if (count == 4) return INADDR_NONE;
    if (!(*p >= '0' && *p <= '9')) return INADDR_NONE;
    uint64_t v = 0;
    int base = 10;
    // A lone 0 also passes here: it has no further digits and gives 0. 010 gives 8, and 0x10 gives
    // 16.
    if (*p == '0') {
      base = 8;
      ++p;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return INADDR_NONE;
      }
    }
    for (;; ++p) {
      int d;
      if (*p >= '0' && *p <= '9')
        d = *p - '0';
      else if (base == 16 && *p >= 'a' && *p <= 'f')
        d = *p - 'a' + 10;
      else if (base == 16 && *p >= 'A' && *p <= 'F')
        d = *p - 'A' + 10;
      else
        break;
      // Refuses 8 and 9 in an octal part, so 08 is no address.
      if (d >= base) return INADDR_NONE;
      v = v * base + d;
      // Tested after each digit, so v stays within 32 bits before the next multiplication and the
      // 64-bit value cannot overflow.
      if (v > 0xFFFFFFFFu) return INADDR_NONE;
    }
    parts[count++] = v;
    if (*p == '.') {
      ++p;
      continue;
    }
    // A space ends the address and whatever follows it is ignored; other trailing characters make
    // it invalid.
    if (*p != 0 && *p != ' ') return INADDR_NONE;
    break;
  }
  uint64_t host;
  switch (count) {
    case 1:
      host = parts[0];
      break;
    case 2:
      if (parts[0] > 0xFF || parts[1] > 0xFFFFFF) return INADDR_NONE;
      host = (parts[0] << 24) | parts[1];
      break;
    case 3:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFFFF) return INADDR_NONE;
      host = (parts[0] << 24) | (parts[1] << 16) | parts[2];
      break;
    default:
      if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFF || parts[3] > 0xFF) return INADDR_NONE;
      host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
      break;
  }
  return htonl(static_cast<uint32_t>(host));
}

char *inet_ntoa(struct in_addr address) {
  // The address is in network order, so its bytes in memory are already in the order they are
  // written.
  const u_char *b = reinterpret_cast<const u_char *>(&address.S_un.S_addr);
  std::snprintf(t_ntoa, sizeof t_ntoa, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return t_ntoa;
}

// Replaces the lookup gethostbyname uses for names; dotted addresses do not reach it. An empty
// resolver brings sys::Resolve back.
void platform::SetHostResolver(HostResolver resolver) {
  Lock lk(T().lock);
  T().resolver = std::move(resolver);
}

size_t platform::OpenSocketCount() {
  Lock lk(T().lock);
  return T().sockets.size();
}
