// One request line to a TCP server and its answer line, as the account-library stand-in
// and its test client speak to the login server: connect (numeric IPv4 or "localhost"),
// send the line, read up to a line feed, the end of the stream or 511 bytes. POSIX,
// blocking, every step bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace acctbridge {

enum class ExchangeResult { Answered, NoAnswer, NoConnection };

inline int ConnectWithin(const char *host, int port, int timeoutMs) {
  if (!host || port <= 0 || port > 65535) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  const char *numeric = std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, numeric, &a.sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int r = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  if (r < 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    r = poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
  }
  if (r < 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, flags);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

// Sends line (which ends in its line feed) and reads the answer line without its feed.
inline ExchangeResult ExchangeLine(const char *host, int port, const std::string &line, std::string *answer,
                                   int timeoutMs = 5000) {
  answer->clear();
  const int fd = ConnectWithin(host, port, timeoutMs);
  if (fd < 0) return ExchangeResult::NoConnection;
  size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  bool whole = false;
  char c;
  while (sent == line.size() && answer->size() < 511) {
    const ssize_t n = recv(fd, &c, 1, 0);
    if (n != 1) break;
    if (c == '\n') {
      whole = true;
      break;
    }
    answer->push_back(c);
  }
  close(fd);
  return whole ? ExchangeResult::Answered : ExchangeResult::NoAnswer;
}

}  // namespace acctbridge
