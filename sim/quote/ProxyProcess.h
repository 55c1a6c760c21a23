// Runs a real proxy server of the distribution as a child process for tests: the SOCKS
// server "danted" (package dante-server) or the HTTP proxy "tinyproxy" (package
// tinyproxy), each with a generated configuration on a free loopback port. Both run as an
// ordinary user. A test that finds the program missing skips itself:
//
//   std::string why;
//   if (!ProxyProcess::Available(ProxyProcess::Kind::Socks5, &why)) GTEST_SKIP() << why;
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace sim::quote {

class ProxyProcess {
 public:
  enum class Kind {
    Socks5,  // danted, no authentication (SOCKS 4 and 5)
    Http,    // tinyproxy, CONNECT to any port; Basic authorisation when a user is given
  };

  ProxyProcess() = default;
  ~ProxyProcess();
  ProxyProcess(const ProxyProcess &) = delete;
  ProxyProcess &operator=(const ProxyProcess &) = delete;

  // True when the program is installed; otherwise *why says what is missing.
  static bool Available(Kind kind, std::string *why);

  // Writes the configuration into a fresh temporary folder, starts the program on a free
  // loopback port and waits (at most timeoutMs) until it accepts connections. user and
  // password: credentials the HTTP proxy requires (ignored by the SOCKS server).
  bool Start(Kind kind, std::string *error, const std::string &user = "", const std::string &password = "",
             int timeoutMs = 10000);
  // Stops the program and its children (its own process group) and removes the folder.
  void Stop();
  uint16_t Port() const { return port_; }
  bool Running() const { return pid_ > 0; }
  // What the program wrote to its output so far.
  std::string Output() const;

 private:
  enum class Launched { Listening, EndedAtOnce, Failed };
  Launched Launch(Kind kind, const std::string &program, const std::string &user, const std::string &password,
                  int timeoutMs, std::string *why);

  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string folder_;
};

}  // namespace sim::quote
