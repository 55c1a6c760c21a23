// A loopback TCP listener that runs one thread per accepted connection. Used by the
// quote-server peer and the test proxies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim::quote {

class TcpServer {
 public:
  // Serves one connection; the server closes the socket when the handler returns.
  using Handler = std::function<void(int fd)>;

  TcpServer() = default;
  ~TcpServer();
  TcpServer(const TcpServer &) = delete;
  TcpServer &operator=(const TcpServer &) = delete;

  // Listens on host:port (port 0: a free port) and starts accepting; false when the port
  // cannot be bound or the server already runs.
  bool Start(const std::string &host, uint16_t port, Handler handler);
  // Stops accepting, shuts every open connection down (its handler sees the end of the
  // stream) and waits for every handler to return.
  void Stop();
  bool Running() const { return listenFd_ >= 0; }
  uint16_t Port() const { return port_; }
  const std::string &Host() const { return host_; }
  // Connections accepted since Start.
  int Accepted() const { return accepted_.load(); }

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void Reap();

  Handler handler_;
  std::string host_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::atomic<int> accepted_{0};
};

}  // namespace sim::quote
