// A small in-process proxy for deterministic tests of the terminal's proxy handshakes:
// SOCKS 5 (with or without user name and password), SOCKS 4 and HTTP CONNECT (with or
// without Basic authorisation), with scripted refusals, odd answers and a silent mode.
// After a successful handshake it tunnels to the target, which must be a loopback
// address (names are resolved only through its own host table).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/quote/TcpServer.h"

namespace sim::quote {

enum class ProxyKind { Socks5, Socks4, HttpConnect };

struct ProxyBehaviour {
  ProxyKind kind = ProxyKind::Socks5;
  // When user is not empty the proxy requires these credentials (SOCKS 5 method 0x02, HTTP
  // Basic); SOCKS 4 ignores them.
  std::string user;
  std::string password;
  bool silent = false;               // accept and read, never answer
  bool closeAfterHandshake = false;  // answer a successful handshake, then close (no tunnel)
  // When non-zero: the final answer (HTTP answer, SOCKS connect reply) is written in two
  // pieces, the first holdAfter bytes at once and the rest only after ReleaseHeld.
  size_t holdAfter = 0;
  // Names the proxy resolves (SOCKS 5 domain targets, HTTP targets).
  std::map<std::string, std::string> hosts = {{"localhost", "127.0.0.1"}};

  // SOCKS 5.
  int methodReply = -1;        // method byte answered; -1: 0x02 with credentials, else 0x00
                               // (0xFF when the client did not offer it)
  uint8_t methodVersion = 5;   // version byte of the method answer
  int connectCode = -1;        // reply code of the connect request; -1: 0, or 5 when the
                               // target cannot be reached, 4 for an unknown name
  enum class Bound { IPv4, Domain, IPv6 };
  Bound bound = Bound::IPv4;   // address type of the bound address in the connect reply

  // SOCKS 4.
  int socks4Code = -1;         // -1: 90 (granted), or 91 when the target cannot be reached

  // HTTP CONNECT.
  std::string httpStatus = "HTTP/1.0 200 Connection established";  // status line of a success
  std::string httpAnswer;      // when set: the whole answer, sent as it is instead
};

// What one client did.
struct ProxyHandshake {
  std::vector<uint8_t> received;  // every byte of the handshake, in order
  std::string targetHost;         // as asked (dotted address or name)
  uint16_t targetPort = 0;
  int addressType = 0;            // SOCKS 5 address type (1, 3, 4); 0 for the others
  std::string user;               // credentials presented (SOCKS 5 sub-negotiation, HTTP Basic decoded)
  std::string password;
  std::string authorization;      // value of the HTTP Proxy-Authorization header, as received
  bool tunnelled = false;         // the tunnel to the target was opened
};

class TestProxy {
 public:
  explicit TestProxy(const ProxyBehaviour &behaviour = {});
  ~TestProxy();
  TestProxy(const TestProxy &) = delete;
  TestProxy &operator=(const TestProxy &) = delete;

  bool Start(const std::string &host = "127.0.0.1", uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return server_.Port(); }
  void SetBehaviour(const ProxyBehaviour &behaviour);

  // Lets every answer held by holdAfter go on.
  void ReleaseHeld();
  size_t HeldCount() const;
  // Waits until n answers are held; false after timeoutMs.
  bool WaitForHeld(size_t n, int timeoutMs = 20000) const;

  std::vector<ProxyHandshake> Handshakes() const;
  // Waits until n handshakes have ended (successful or not); false after timeoutMs.
  bool WaitForHandshakes(size_t n, int timeoutMs = 20000) const;

 private:
  void Serve(int fd);
  int Socks5(int fd, const ProxyBehaviour &b, ProxyHandshake &h);
  int Socks4(int fd, const ProxyBehaviour &b, ProxyHandshake &h);
  int Http(int fd, const ProxyBehaviour &b, ProxyHandshake &h);
  void Record(const ProxyHandshake &h);
  // Writes a final answer, held in two pieces when the behaviour says so.
  bool WriteAnswer(int fd, const std::vector<uint8_t> &bytes, const ProxyBehaviour &b);

  TcpServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ProxyBehaviour behaviour_;
  std::vector<ProxyHandshake> handshakes_;
  size_t held_ = 0;
  uint64_t releaseGeneration_ = 0;
  bool stopping_ = false;
};

// Standard base64 of a text, one line, padded.
std::string Base64Encode(const std::string &text);
// Decodes standard base64; false on a character outside the alphabet.
bool Base64Decode(const std::string &text, std::string *out);

}  // namespace sim::quote
