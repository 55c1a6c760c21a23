// POSIX side of the socket layer (see SocketSys.h).
#include "platform/SocketSys.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform::sock::sys {

// Each wrapper makes one POSIX request on a descriptor and translates flags, option names and
// value layouts on the way in and out. Most failures pass through Fail, which hands back the raw
// errno; WsaError turns that number into the Windows one as a separate step. Addresses cross as
// untyped 16-byte blocks copied with memcpy, so the sizes must agree, and the readiness bits in
// the header must equal poll's because that header cannot include poll.h. These checks stop the
// build if either assumption fails.
static_assert(sizeof(sockaddr_in) == 16);
static_assert(kIn == POLLIN && kPri == POLLPRI && kOut == POLLOUT && kErr == POLLERR && kHup == POLLHUP &&
              kRdHup == POLLRDHUP);

namespace {

// Must run directly after the failing call, since any later library call may overwrite errno. The
// constant -1 lets a wrapper report failure in a single return statement.
int Fail(int *err) {
  if (err) *err = errno;
  return -1;
}

// MSG_NOSIGNAL is in every result, so sending to a closed peer yields EPIPE instead of a SIGPIPE
// that would end the process. Windows bits other than these three are dropped; 0x2, for instance,
// becomes MSG_NOSIGNAL | MSG_PEEK.
int PosixFlags(int windowsFlags) {
  int f = MSG_NOSIGNAL;
  if (windowsFlags & 0x1) f |= MSG_OOB;
  if (windowsFlags & 0x2) f |= MSG_PEEK;
  if (windowsFlags & 0x4) f |= MSG_DONTROUTE;
  return f;
}

// Windows level/name -> POSIX level/name; false for an option we do not offer.
bool MapOption(int level, int name, int *plevel, int *pname) {
  // The Windows numbers are written as literals because in this file SOL_SOCKET, SO_LINGER and the
  // rest are the POSIX macros, whose values differ.
  if (level == 0xFFFF) {
    *plevel = SOL_SOCKET;
    switch (name) {
      case 0x0001: *pname = SO_DEBUG; return true;
      case 0x0002: *pname = SO_ACCEPTCONN; return true;
      case 0x0004: *pname = SO_REUSEADDR; return true;
      case 0x0008: *pname = SO_KEEPALIVE; return true;
      case 0x0010: *pname = SO_DONTROUTE; return true;
      case 0x0020: *pname = SO_BROADCAST; return true;
      case 0x0080: *pname = SO_LINGER; return true;
      case 0x0100: *pname = SO_OOBINLINE; return true;
      case 0x1001: *pname = SO_SNDBUF; return true;
      case 0x1002: *pname = SO_RCVBUF; return true;
      case 0x1005: *pname = SO_SNDTIMEO; return true;
      case 0x1006: *pname = SO_RCVTIMEO; return true;
      case 0x1007: *pname = SO_ERROR; return true;
      case 0x1008: *pname = SO_TYPE; return true;
      default: return false;
    }
  }
  if (level == 6 && name == 0x0001) {
    *plevel = IPPROTO_TCP;
    *pname = TCP_NODELAY;
    return true;
  }
  return false;
}

// Takes four bytes through memcpy, so the caller's buffer need not be aligned. A shorter value
// counts as a one-byte flag, and a length below 1 gives 0 without touching the pointer.
int ReadInt(const void *value, int length) {
  if (length >= 4) {
    int v;
    std::memcpy(&v, value, 4);
    return v;
  }
  return length >= 1 ? *static_cast<const unsigned char *>(value) : 0;
}

}  // namespace

int Socket(int type, int protocol, int *err) {
  // SOCK_CLOEXEC keeps the descriptor from leaking into programs this process starts.
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail(err);
  return fd;
}

void Close(int fd, bool wakeBlockedCalls) {
  if (fd < 0) return;
  // Closing a descriptor does not wake a thread already blocked in recv or accept on it; shutting
  // the connection down first makes such a call return.
  if (wakeBlockedCalls) ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

int SetNonBlocking(int fd, bool on, int *err) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return Fail(err);
  // The other status flags are read first and kept, since F_SETFL replaces the whole set.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(fd, F_SETFL, flags) < 0) return Fail(err);
  return 0;
}

// On a non-blocking socket a connect that has only begun returns -1 with EINPROGRESS, and
// FinishConnect can then wait for its outcome.
int Connect(int fd, const void *address16, int *err) {
  sockaddr_in a;
  std::memcpy(&a, address16, sizeof a);
  a.sin_family = AF_INET;
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return 0;
    if (errno != EINTR) return Fail(err);
  }
}

int FinishConnect(int fd, int timeoutMs, int *err) {
  pollfd p{fd, POLLOUT, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r == 0) {
    *err = ETIMEDOUT;
    return -1;
  }
  if (r < 0) return Fail(err);
  // poll also reports a refused connect as ready, so readiness alone does not prove success; the
  // socket's pending error decides.
  int e = PendingError(fd);
  if (e) {
    *err = e;
    return -1;
  }
  return 0;
}

int Bind(int fd, const void *address16, int *err) {
  sockaddr_in a;
  std::memcpy(&a, address16, sizeof a);
  a.sin_family = AF_INET;
  // A port that only lingers in TIME_WAIT can be bound again, as on Windows; one that a
  // live socket holds still cannot.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) return Fail(err);
  return 0;
}

int Listen(int fd, int backlog, int *err) {
  if (::listen(fd, backlog) < 0) return Fail(err);
  return 0;
}

int Accept(int fd, void *address16, int *err) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  int r;
  do {
    // The accepted descriptor starts out blocking whatever the listener's mode, because accept4 is
    // given no SOCK_NONBLOCK.
    r = ::accept4(fd, reinterpret_cast<sockaddr *>(&a), &len, SOCK_CLOEXEC);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Fail(err);
  if (address16) std::memcpy(address16, &a, sizeof a);
  return r;
}

long Send(int fd, const void *data, size_t length, int windowsFlags, int *err) {
  ssize_t r;
  do {
    r = ::send(fd, data, length, PosixFlags(windowsFlags));
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Fail(err);
  // The count may be smaller than length, so the caller has to send the remainder itself.
  return static_cast<long>(r);
}

long Recv(int fd, void *data, size_t length, int windowsFlags, int *err) {
  ssize_t r;
  do {
    // MSG_NOSIGNAL only has meaning for sending and is taken out again. A result of 0 for a
    // non-zero length means the peer has ended its stream.
    r = ::recv(fd, data, length, PosixFlags(windowsFlags) & ~MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return Fail(err);
  return static_cast<long>(r);
}

int Shutdown(int fd, int how, int *err) {
  int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd, h) < 0) return Fail(err);
  return 0;
}

int Available(int fd, int *err) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) < 0) return Fail(err);
  return n;
}

int PendingError(int fd) {
  int e = 0;
  socklen_t len = sizeof e;
  // If the query itself fails, its errno is returned, so a bad descriptor is not mistaken for a
  // socket without error.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) < 0) return errno;
  return e;
}

int SetOption(int fd, int level, int name, const void *value, int length, int *err) {
  // Handled before MapOption, which has no entry for this inverted name and would reject it. A
  // non-zero value switches lingering off.
  if (name == static_cast<int>(~0x0080) && level == 0xFFFF) {  // SO_DONTLINGER
    struct linger l{0, 0};
    l.l_onoff = ReadInt(value, length) ? 0 : 1;
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0) return Fail(err);
    return 0;
  }
  int plevel, pname;
  if (!MapOption(level, name, &plevel, &pname)) {
    *err = ENOPROTOOPT;
    return -1;
  }
  if (!value || length < 1) {
    *err = EFAULT;
    return -1;
  }
  int r;
  if (pname == SO_LINGER && plevel == SOL_SOCKET) {
    if (length < 4) {
      *err = EFAULT;
      return -1;
    }
    // The Windows record is two 16-bit fields, the POSIX one two ints, so the fields are widened
    // one by one: {1, 5} becomes on, 5 seconds.
    unsigned short w[2];
    std::memcpy(w, value, 4);
    struct linger l{w[0] ? 1 : 0, w[1]};
    r = setsockopt(fd, plevel, pname, &l, sizeof l);
  } else if ((pname == SO_RCVTIMEO || pname == SO_SNDTIMEO) && plevel == SOL_SOCKET) {
    unsigned ms = static_cast<unsigned>(ReadInt(value, length));
    // Windows gives timeouts in milliseconds: 2500 becomes 2 s and 500000 µs. Zero means no
    // timeout on both sides.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    r = setsockopt(fd, plevel, pname, &tv, sizeof tv);
  } else {
    int v = ReadInt(value, length);
    r = setsockopt(fd, plevel, pname, &v, sizeof v);
  }
  if (r < 0) return Fail(err);
  return 0;
}

int GetOption(int fd, int level, int name, void *value, int *length, int *err) {
  int plevel, pname;
  if (!MapOption(level, name, &plevel, &pname)) {
    *err = ENOPROTOOPT;
    return -1;
  }
  // Every value is returned as exactly four bytes, so a smaller buffer is refused before anything
  // is written.
  if (!value || !length || *length < 4) {
    *err = EFAULT;
    return -1;
  }
  if (pname == SO_LINGER && plevel == SOL_SOCKET) {
    struct linger l{};
    socklen_t len = sizeof l;
    if (getsockopt(fd, plevel, pname, &l, &len) < 0) return Fail(err);
    unsigned short w[2] = {static_cast<unsigned short>(l.l_onoff ? 1 : 0), static_cast<unsigned short>(l.l_linger)};
    std::memcpy(value, w, 4);
    *length = 4;
    return 0;
  }
  if ((pname == SO_RCVTIMEO || pname == SO_SNDTIMEO) && plevel == SOL_SOCKET) {
    timeval tv{};
    socklen_t len = sizeof tv;
    if (getsockopt(fd, plevel, pname, &tv, &len) < 0) return Fail(err);
    // The reverse of SetOption's split: 2 s and 500000 µs give 2500.
    int ms = static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    std::memcpy(value, &ms, 4);
    *length = 4;
    return 0;
  }
  int v = 0;
  socklen_t len = sizeof v;
  if (getsockopt(fd, plevel, pname, &v, &len) < 0) return Fail(err);
  // Reading SO_ERROR clears it, so this is the caller's one chance to see the error, already as a
  // Windows number.
  if (pname == SO_ERROR) v = v ? WsaError(v) : 0;
  if (pname == SO_TYPE) v = v == SOCK_STREAM ? 1 : v == SOCK_DGRAM ? 2 : v;
  std::memcpy(value, &v, 4);
  *length = 4;
  return 0;
}

int LocalName(int fd, void *address16, int *err) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) < 0) return Fail(err);
  std::memcpy(address16, &a, sizeof a);
  return 0;
}

int PeerName(int fd, void *address16, int *err) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) < 0) return Fail(err);
  std::memcpy(address16, &a, sizeof a);
  return 0;
}

bool Resolve(const std::string &name, std::vector<uint32_t> *addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type, getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  for (addrinfo *p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    uint32_t a = reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr.s_addr;
    bool dup = false;
    // Addresses already in the vector count as duplicates too. New ones are appended in resolver
    // order and stay in network byte order.
    for (uint32_t x : *addresses) dup = dup || x == a;
    if (!dup) addresses->push_back(a);
  }
  freeaddrinfo(res);
  return !addresses->empty();
}

int HostName(char *name, size_t length) { return ::gethostname(name, length); }

int WsaError(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10038;
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return 10035;
    // Winsock reports a non-blocking connect that has just begun as WSAEWOULDBLOCK, so this shares
    // 10035 with EAGAIN.
    case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // An errno without a counterpart becomes WSAEINVAL, so a failure never turns into 0.
    default: return 10022;
  }
}

}  // namespace platform::sock::sys
