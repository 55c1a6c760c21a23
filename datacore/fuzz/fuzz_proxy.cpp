// libFuzzer target for the answers of proxies and of the relay: SOCKS 5 (with and without a
// user name), SOCKS 4 and HTTP CONNECT, and the relay handshake, read from a socket whose
// received bytes are the input.
//
// Input: byte 0 chooses the proxy kind, the login and the target host form; the rest is
// what the proxy answers (then the connection closes).
#include <cstdint>
#include <cstring>
#include <string>

#include "datacore/ProxyConnect.h"
#include "datacore/TNormalClnt.h"
#include "elib/ESock.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

// A socket that sends nowhere and receives the input.
class InputSock : public ESock {
 public:
  void Give(const uint8_t *data, size_t size) {
    data_ = data;
    left_ = size;
  }
  int Receive(void *buffer, int length, int) override {
    const size_t n = std::min(left_, static_cast<size_t>(length < 0 ? 0 : length));
    if (n > 0) std::memcpy(buffer, data_, n);
    data_ += n;
    left_ -= n;
    return static_cast<int>(n);
  }
  int Send(const void *, int length, int) override { return length; }
  void OnReceive(int) override {}

 private:
  const uint8_t *data_ = nullptr;
  size_t left_ = 0;
};

void Seeds(fuzz::Seeds &seeds) {
  auto add = [&](const char *name, int first, const std::string &answer) {
    std::string b(1, static_cast<char>(first));
    b += answer;
    seeds.Add(name, b.data(), b.size());
  };
  add("socks5", 0, std::string("\x05\x00\x05\x00\x00\x01\x7F\x00\x00\x01\x33\x51", 12));
  add("socks5-login", 4, std::string("\x05\x02\x01\x00\x05\x00\x00\x03\x04host\x33\x51", 16));
  add("socks5-ipv6", 0, std::string("\x05\x00\x05\x00\x00\x04", 6) + std::string(18, '\x01'));
  add("socks4", 1, std::string("\x00\x5A\x33\x51\x7F\x00\x00\x01", 8));
  add("http", 2, "HTTP/1.1 200 Connection established\r\nProxy-Agent: x\r\n\r\n");
  add("http-refused", 6, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
  add("relay", 3, "HTTP/1.1 200 OK\r\n\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static InputSock *sock = new InputSock;
  sock->Give(data + 1, size - 1);
  char message[kLinkMessageSize];
  message[0] = '\0';
  const int kind = data[0] & 3;
  if (kind == 3) {
    RelayHandshake(*sock, message);
  } else {
    ProxySettings s;
    s.useProxy = kind + 1;
    s.certUser = (data[0] >> 2) & 1;
    std::strcpy(s.user, "user");
    std::strcpy(s.password, "secret");
    const char *host = (data[0] >> 3) & 1 ? "quote.example" : "127.0.0.1";
    NegotiateProxy(*sock, s, host, 7709, message);
  }
  if (strnlen(message, sizeof message) >= sizeof message) __builtin_trap();
  return 0;
}
