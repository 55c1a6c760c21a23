/*
 * Plays a SOCKS5, SOCKS4 or HTTP CONNECT proxy whose answers can be bent by a ProxyBehaviour. Each
 * connection runs Serve on its own thread: it copies the behaviour, lets the handler of the chosen
 * kind negotiate and connect to the target, records what the client sent, and then pumps bytes if
 * a tunnel was granted. One mutex guards the behaviour, the records and the hold state, and one
 * condition variable announces changes to waiting tests and to answers held halfway.
 */
#include "sim/quote/TestProxy.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>

#include "sim/quote/SocketIo.h"

namespace sim::quote {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reads exactly n bytes and appends them to the handshake record.
bool Take(int fd, ProxyHandshake &h, void *data, size_t n) {
  if (!ReadExact(fd, data, n)) return false;
  const auto *p = static_cast<const uint8_t *>(data);
  h.received.insert(h.received.end(), p, p + n);
  return true;
}

// The numeric address of a target: dotted addresses as they are, names from the table.
std::string Resolve(const ProxyBehaviour &b, const std::string &host) {
  in_addr v4;
  in6_addr v6;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1) return host;
  auto it = b.hosts.find(host);
  // An empty result stands for an unknown name; the callers then skip the connection attempt.
  return it == b.hosts.end() ? std::string() : it->second;
}

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Three bytes become four characters of six bits each: "Man" gives "TWFu". A rest of two or one is
// padded, so "Ma" gives "TWE=" and "M" gives "TQ==".
std::string Base64Encode(const std::string &text) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    const uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == text.size()) {
    const uint32_t v = uint8_t(text[i]) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == text.size()) {
    const uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TQ==", T (19)
// and Q (16) make 1232 in 12 bits; 1232 >> 4 is 77, "M", and the four bits left over are dropped.
// Decoding ends at the first '='.
bool Base64Decode(const std::string &text, std::string *out) {
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const char *p = std::strchr(kAlphabet, c);
    // strchr also finds the terminating zero of the alphabet, so a NUL in the text needs its own
    // test.
    if (!p || c == 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

TestProxy::TestProxy(const ProxyBehaviour &behaviour) : behaviour_(behaviour) {}

TestProxy::~TestProxy() { Stop(); }

bool TestProxy::Start(const std::string &host, uint16_t port) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  return server_.Start(host, port, [this](int fd) { Serve(fd); });
}

void TestProxy::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before server_.Stop(), which joins the handler threads: one held in WriteAnswer
    // would otherwise wait on. The lock is given up first because those threads need it to leave
    // their wait.
    stopping_ = true;
    changed_.notify_all();
  }
  server_.Stop();
}

void TestProxy::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A counter instead of a flag frees the answers held at this moment, while one held later waits
  // for the next call.
  ++releaseGeneration_;
  changed_.notify_all();
}

size_t TestProxy::HeldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

bool TestProxy::WaitForHeld(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before waiting, so answers already held count; false means the time
  // ran out.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ >= n; });
}

// Sends an answer whole or in two pieces. With holdAfter 3, a 10-byte answer sends 3 bytes, waits
// for ReleaseHeld and then sends the other 7. A holdAfter of 0, or one that reaches the end of the
// answer, holds nothing.
bool TestProxy::WriteAnswer(int fd, const std::vector<uint8_t> &bytes, const ProxyBehaviour &b) {
  if (b.holdAfter == 0 || b.holdAfter >= bytes.size()) return WriteAll(fd, bytes);
  if (!WriteAll(fd, bytes.data(), b.holdAfter)) return false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    changed_.notify_all();
    // Read under the same lock that raised held_, so a release by a test that has just seen the
    // new count can't be missed.
    const uint64_t generation = releaseGeneration_;
    changed_.wait(lock, [&] { return stopping_ || releaseGeneration_ != generation; });
    --held_;
    // The rest stays unsent, and the false result makes the caller close its target.
    if (stopping_) return false;
  }
  return WriteAll(fd, bytes.data() + b.holdAfter, bytes.size() - b.holdAfter);
}

void TestProxy::SetBehaviour(const ProxyBehaviour &behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  behaviour_ = behaviour;
}

std::vector<ProxyHandshake> TestProxy::Handshakes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshakes_;
}

bool TestProxy::WaitForHandshakes(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return handshakes_.size() >= n; });
}

void TestProxy::Record(const ProxyHandshake &h) {
  std::lock_guard<std::mutex> lock(mutex_);
  handshakes_.push_back(h);
  changed_.notify_all();
}

void TestProxy::Serve(int fd) {
  ProxyBehaviour b;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Working on a copy lets SetBehaviour change the next connections without altering a handshake
    // under way.
    b = behaviour_;
  }
  ProxyHandshake h;
  // Takes in everything without a reply until the client gives up or Stop shuts the socket down;
  // the record appears only then.
  if (b.silent) {
    uint8_t buf[256];
    long n;
    while ((n = ReadSome(fd, buf, sizeof buf)) > 0) h.received.insert(h.received.end(), buf, buf + n);
    Record(h);
    return;
  }
  int target = -1;
  switch (b.kind) {
    case ProxyKind::Socks5: target = Socks5(fd, b, h); break;
    case ProxyKind::Socks4: target = Socks4(fd, b, h); break;
    case ProxyKind::HttpConnect: target = Http(fd, b, h); break;
  }
  h.tunnelled = target >= 0 && !b.closeAfterHandshake;
  // Recorded ahead of Pump, which blocks for the life of the tunnel; a test in WaitForHandshakes
  // would otherwise wait until the tunnel closed.
  Record(h);
  if (h.tunnelled) Pump(fd, target);
  // Does nothing for -1. The client's socket is left to TcpServer, which closes it after the
  // handler returns.
  CloseFd(target);
}

// Returns the connected target socket when the tunnel is granted, else -1 (after answering).
int TestProxy::Socks5(int fd, const ProxyBehaviour &b, ProxyHandshake &h) {
  uint8_t greeting[2];
  // The greeting holds the version and the number of method bytes that follow.
  if (!Take(fd, h, greeting, 2) || greeting[0] != 5) return -1;
  uint8_t methods[255];
  if (!Take(fd, h, methods, greeting[1])) return -1;
  const bool wantAuth = !b.user.empty();
  // 0x02 is user name and password, 0x00 no authentication.
  const uint8_t wanted = wantAuth ? 0x02 : 0x00;
  const bool offered = std::memchr(methods, wanted, greeting[1]) != nullptr;
  // A configured methodReply goes out even if the client did not offer it; without one, 0xFF tells
  // the client that no offered method is acceptable.
  const uint8_t method = b.methodReply >= 0 ? static_cast<uint8_t>(b.methodReply) : (offered ? wanted : 0xFF);
  const uint8_t answer[2] = {b.methodVersion, method};
  if (!WriteAll(fd, answer, 2) || method == 0xFF || b.methodVersion != 5) return -1;
  // Follows the method sent, not wantAuth, so a forced 0x02 runs the password exchange even when
  // no user is configured.
  if (method == 0x02) {
    uint8_t v[2];
    if (!Take(fd, h, v, 2)) return -1;
    std::string user(v[1], '\0');
    if (!Take(fd, h, user.data(), user.size())) return -1;
    uint8_t plen;
    if (!Take(fd, h, &plen, 1)) return -1;
    std::string password(plen, '\0');
    if (!Take(fd, h, password.data(), password.size())) return -1;
    h.user = user;
    h.password = password;
    // This exchange has its own version number, 1, apart from the 5 of the protocol around it.
    // Status 0 means success.
    const bool ok = v[0] == 1 && user == b.user && password == b.password;
    const uint8_t status[2] = {1, static_cast<uint8_t>(ok ? 0 : 1)};
    if (!WriteAll(fd, status, 2) || !ok) return -1;
  }
  uint8_t request[4];
  if (!Take(fd, h, request, 4) || request[0] != 5) return -1;
  h.addressType = request[3];
  // Address types: 1 is four bytes of IPv4, 3 a name after a length byte, 4 sixteen bytes of IPv6.
  // All end up as text in targetHost, so Resolve can treat them alike.
  if (request[3] == 1) {
    uint8_t a[4];
    if (!Take(fd, h, a, 4)) return -1;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, a, text, sizeof text);
    h.targetHost = text;
  } else if (request[3] == 3) {
    uint8_t len;
    if (!Take(fd, h, &len, 1)) return -1;
    h.targetHost.assign(len, '\0');
    if (!Take(fd, h, h.targetHost.data(), len)) return -1;
  } else if (request[3] == 4) {
    uint8_t a[16];
    if (!Take(fd, h, a, 16)) return -1;
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, a, text, sizeof text);
    h.targetHost = text;
  } else {
    return -1;
  }
  uint8_t port[2];
  if (!Take(fd, h, port, 2)) return -1;
  // The port arrives high byte first: 0x1F 0x90 is 31 * 256 + 144 = 8080.
  h.targetPort = static_cast<uint16_t>(port[0] << 8 | port[1]);

  const std::string address = Resolve(b, h.targetHost);
  // Command 1 is CONNECT; other commands get no target and so a failure code, unless connectCode
  // overrides it.
  int target = request[1] == 1 && !address.empty() ? ConnectTcp(address, h.targetPort) : -1;
  // 4 reports an unreachable host, used for names missing from the table; 5 reports a refused
  // connection.
  uint8_t code = target >= 0 ? 0 : (address.empty() ? 4 : 5);
  // Replaces the code alone. A forced 0 without a target claims success to the client, but the -1
  // returned keeps Serve from pumping.
  if (b.connectCode >= 0) code = static_cast<uint8_t>(b.connectCode);
  std::vector<uint8_t> reply = {5, code, 0};
  switch (b.bound) {
    case ProxyBehaviour::Bound::IPv4: reply.insert(reply.end(), {1, 127, 0, 0, 1}); break;
    case ProxyBehaviour::Bound::Domain:
      reply.insert(reply.end(), {3, 9});
      reply.insert(reply.end(), {'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't'});
      break;
    case ProxyBehaviour::Bound::IPv6:
      reply.push_back(4);
      // Fifteen zeros and a one are the address ::1.
      reply.insert(reply.end(), 15, 0);
      reply.push_back(1);
      break;
  }
  reply.insert(reply.end(), {0x1F, 0x90});  // bound port 8080
  // CloseFd also sets target to -1, so the return below reports that there is no tunnel, even if
  // the connection itself had succeeded.
  if (!WriteAnswer(fd, reply, b) || code != 0) CloseFd(target);
  return target;
}

int TestProxy::Socks4(int fd, const ProxyBehaviour &b, ProxyHandshake &h) {
  uint8_t request[8];
  // Eight fixed bytes: version 4, command, two of port and four of IPv4 address.
  if (!Take(fd, h, request, 8) || request[0] != 4) return -1;
  // The user id, up to its NUL.
  for (int i = 0; i < 256; ++i) {
    uint8_t c;
    if (!Take(fd, h, &c, 1)) return -1;
    if (c == 0) break;
  }
  h.targetPort = static_cast<uint16_t>(request[2] << 8 | request[3]);
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, request + 4, text, sizeof text);
  h.targetHost = text;
  int target = request[1] == 1 ? ConnectTcp(h.targetHost, h.targetPort) : -1;
  // 90 grants the request and 91 rejects it.
  uint8_t code = target >= 0 ? 90 : 91;
  if (b.socks4Code >= 0) code = static_cast<uint8_t>(b.socks4Code);
  const std::vector<uint8_t> reply = {0, code, request[2], request[3], request[4], request[5], request[6], request[7]};
  if (!WriteAnswer(fd, reply, b) || code != 90) CloseFd(target);
  return target;
}

int TestProxy::Http(int fd, const ProxyBehaviour &b, ProxyHandshake &h) {
  std::string head;
  const bool complete = ReadHttpHead(fd, &head);
  // Stored before the check, so a head that broke off is recorded as well.
  h.received.assign(head.begin(), head.end());
  if (!complete) return -1;
  // Request line: CONNECT host:port HTTP/1.x
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  // The method and its blank are 8 characters, which is where the target starts in the lines
  // below.
  if (line.rfind("CONNECT ", 0) != 0) {
    WriteAll(fd, std::string("HTTP/1.0 405 Method Not Allowed\r\n\r\n"));
    return -1;
  }
  const size_t targetEnd = line.find(' ', 8);
  const std::string authority = line.substr(8, targetEnd == std::string::npos ? std::string::npos : targetEnd - 8);
  // The last colon separates the port, so colons within the host stay part of it.
  const size_t colon = authority.rfind(':');
  if (colon != std::string::npos) {
    h.targetHost = authority.substr(0, colon);
    h.targetPort = static_cast<uint16_t>(std::strtoul(authority.c_str() + colon + 1, nullptr, 10));
  }
  // Headers.
  size_t at = lineEnd + 2;
  while (at < head.size()) {
    const size_t end = head.find("\r\n", at);
    // A line end right at the start of a line is the blank line that closes the head.
    if (end == std::string::npos || end == at) break;
    const std::string header = head.substr(at, end - at);
    const size_t sep = header.find(':');
    if (sep != std::string::npos && Lower(header.substr(0, sep)) == "proxy-authorization") {
      size_t v = sep + 1;
      while (v < header.size() && header[v] == ' ') ++v;
      h.authorization = header.substr(v);
      // The scheme name is compared without regard to case; "basic " is six characters, and the
      // rest is the encoded pair.
      if (Lower(h.authorization.substr(0, 6)) == "basic ") {
        std::string pair;
        if (Base64Decode(h.authorization.substr(6), &pair)) {
          // Split at the first colon, so a password may contain more: "ann:a:b" gives user "ann"
          // and password "a:b".
          const size_t c = pair.find(':');
          h.user = pair.substr(0, c);
          if (c != std::string::npos) h.password = pair.substr(c + 1);
        }
      }
    }
    at = end + 2;
  }
  // Tested before connecting, so a client with wrong credentials causes no connection to the
  // target.
  if (!b.user.empty() && (h.user != b.user || h.password != b.password)) {
    WriteAll(fd, std::string("HTTP/1.0 407 Proxy Authentication Required\r\n"
                             "Proxy-Authenticate: Basic realm=\"norvon\"\r\n\r\n"));
    return -1;
  }
  const std::string address = Resolve(b, h.targetHost);
  int target = address.empty() ? -1 : ConnectTcp(address, h.targetPort);
  std::string answer;
  // A configured answer is sent as it is, whatever became of the connection attempt.
  if (!b.httpAnswer.empty()) {
    answer = b.httpAnswer;
  } else if (target < 0) {
    answer = "HTTP/1.0 502 Bad Gateway\r\n\r\n";
  } else {
    answer = b.httpStatus + "\r\n\r\n";
  }
  // The tunnel depends on the first line of the answer actually sent: without " 200" in it, the
  // target is closed even though it was reached.
  const std::string status = Lower(answer.substr(0, answer.find('\r')));
  if (!WriteAnswer(fd, std::vector<uint8_t>(answer.begin(), answer.end()), b) ||
      status.find(" 200") == std::string::npos) {
    CloseFd(target);
  }
  return target;
}

}  // namespace sim::quote
