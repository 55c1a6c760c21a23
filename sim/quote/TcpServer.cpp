/*
 * Accepts connections on one thread and gives each its own thread, which runs the handler, closes
 * the socket and sets done. The accept thread joins the finished ones when the next connection
 * arrives. mutex_ guards the list and the descriptors in it, and a pipe wakes the accept thread
 * when Stop is called.
 */
#include "sim/quote/TcpServer.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/quote/SocketIo.h"

namespace sim::quote {

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(const std::string &host, uint16_t port, Handler handler) {
  if (listenFd_ >= 0) return false;
  uint16_t bound = 0;
  int fd = ListenTcp(host, port, &bound);
  if (fd < 0) return false;
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  handler_ = std::move(handler);
  host_ = host;
  port_ = bound;
  listenFd_ = fd;
  accepted_ = 0;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listener, so a stop wins over a connection that is still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    SetNoDelay(fd);
    Reap();
    auto connection = std::make_unique<Connection>();
    Connection *c = connection.get();
    c->fd = fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(std::move(connection));
    }
    ++accepted_;
    c->thread = std::thread([this, c, fd] {
      handler_(fd);
      // Closing under the lock keeps Stop from shutting down a descriptor number that the system
      // has already given to another socket.
      std::lock_guard<std::mutex> lock(mutex_);
      CloseFd(c->fd);
      c->done = true;
    });
  }
}

void TcpServer::Reap() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto &c : finished) {
    if (c->thread.joinable()) c->thread.join();
  }
}

void TcpServer::Stop() {
  if (listenFd_ < 0) return;
  char b = 1;
  (void)!write(wakeFds_[1], &b, 1);
  // After this join the list can't grow, so the swap below catches every connection.
  if (acceptThread_.joinable()) acceptThread_.join();
  CloseFd(listenFd_);
  CloseFd(wakeFds_[0]);
  CloseFd(wakeFds_[1]);
  std::list<std::unique_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &c : connections_) {
      if (c->fd >= 0) shutdown(c->fd, SHUT_RDWR);
    }
    all.swap(connections_);
  }
  // Joined without the lock, since each handler thread needs mutex_ to close its socket.
  for (auto &c : all) {
    if (c->thread.joinable()) c->thread.join();
  }
}

}  // namespace sim::quote
