/*
 * Opens, reads and writes blocking sockets for the servers and proxies. Addresses are parsed as
 * numbers and not looked up, and outgoing connections go to loopback alone. The transfer loops
 * repeat a call that a signal interrupted, go on after a partial transfer and report failure
 * through their return value. Pump builds on them to join two open sockets, and neither it nor the
 * read and write functions close a descriptor; that stays with the caller.
 */
#include "sim/quote/SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim::quote {

namespace {

bool MakeAddress(const std::string &host, uint16_t port, sockaddr_storage *addr, socklen_t *len) {
  std::memset(addr, 0, sizeof *addr);
  auto *v4 = reinterpret_cast<sockaddr_in *>(addr);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    *len = sizeof(sockaddr_in);
    return true;
  }
  auto *v6 = reinterpret_cast<sockaddr_in6 *>(addr);
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

int ListenTcp(const std::string &host, uint16_t port, uint16_t *boundPort) {
  sockaddr_storage addr;
  socklen_t len = 0;
  if (!MakeAddress(host, port, &addr, &len)) return -1;
  int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets a restarted server bind its port again while old connections are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  if (boundPort) {
    sockaddr_storage got;
    socklen_t gotLen = sizeof got;
    // With port 0 the kernel picks the port, so the number has to be read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr *>(&got), &gotLen);
    *boundPort = got.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&got)->sin_port)
                                          : ntohs(reinterpret_cast<sockaddr_in6 *>(&got)->sin6_port);
  }
  return fd;
}

int ConnectTcp(const std::string &host, uint16_t port) {
  // Checked before a socket exists, so a request for an outside address sends nothing.
  if (!IsLoopbackAddress(host)) return -1;
  sockaddr_storage addr;
  socklen_t len = 0;
  if (!MakeAddress(host, port, &addr, &len)) return -1;
  int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsLoopbackAddress(const std::string &host) {
  in_addr v4;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool ReadExact(int fd, void *data, size_t size) {
  auto *p = static_cast<uint8_t *>(data);
  while (size > 0) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the peer closed its side; bytes read up to then stay in data although the result is
    // false.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long ReadSome(int fd, void *data, size_t size) {
  for (;;) {
    ssize_t n = recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool WriteAll(int fd, const void *data, size_t size) {
  const auto *p = static_cast<const uint8_t *>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadHttpHead(int fd, std::string *head, size_t limit) {
  head->clear();
  while (head->size() < limit) {
    char c;
    if (!ReadExact(fd, &c, 1)) return false;
    head->push_back(c);
    if (head->size() >= 4 && head->compare(head->size() - 4, 4, "\r\n\r\n") == 0) return true;
  }
  return false;
}

void Pump(int a, int b) {
  uint8_t buf[16384];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors count as readable too, because the read then reports the end; ignoring
      // them would make poll return at once again and again.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        long n = ReadSome(fds[i].fd, buf, sizeof buf);
        // The end of one direction ends both.
        if (n <= 0) return;
        if (!WriteAll(fds[1 - i].fd, buf, static_cast<size_t>(n))) return;
      }
    }
  }
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void CloseFd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace sim::quote
