/*
 * Negotiates a byte path for a link over a blocking socket and leaves the stream positioned at the
 * first byte after the handshake. OpenLinkPath reads the settings afresh, swaps in the relay as
 * target when it is switched on, connects directly or through a proxy, then runs the relay
 * handshake inside that path. The proxy dialogues share SendAll and the two receive helpers, and
 * leave through Fail on an error, which closes the socket. The settings record carries the proxy
 * password in clear text, so it is wiped after the last step that needs it.
 */
#include "datacore/ProxyConnect.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/ProtectedSecret.h"
#include "datacore/TUtilData.h"
#include "elib/ESock.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "platform/Socket.h"

namespace {

const char kTextProxyUnreachable[] = "无法连接代理服务器。";
const char kTextProxyAuthFailed[] = "代理服务器认证失败。";
const char kTextProxyNeedsAuth[] = "代理服务器需要身份验证。";
const char kTextSocks4NoNames[] = "SOCKS4 代理不支持域名。";
const char kTextProxyTimedOut[] = "代理服务器响应超时。";
const char kTextRelaySendFailed[] = "发送数据失败，无法通过绿色通道中转。";
const char kTextRelayReceiveFailed[] = "接收数据失败，无法通过绿色通道中转。";
const char kTextRelayTimedOut[] = "接收数据超时，无法通过绿色通道中转。";
const char kTextRelayRefused[] = "认证失败，无法通过绿色通道中转。";

// The request is the same for every link: the host and port given to OpenLinkPath are not passed
// on to the relay.
const char kRelayRequest[] = "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Norv/1.0\r\n\r\n";
// Compared byte for byte over its 13 characters, the space after the code included, so an answer
// beginning "HTTP/1.1 200" counts as a refusal.
const char kRelayAccepted[] = "HTTP/1.0 200 ";
constexpr int kAnswerLimit = 8202;  // a link's receive buffer

void SetText(char *message, const char *text) {
  if (message) platform::CopyGbkField(message, kLinkMessageSize, text);
}

// Hands the result back so that a caller can close, report and return in one statement. A null
// text leaves message as it was, which is how the refusals without a text are reported.
int Fail(ESock &sock, char *message, int result, const char *text) {
  sock.Close();
  if (text) SetText(message, text);
  return result;
}

// An expired SO_RCVTIMEO shows up as "would block" on POSIX sockets and as "timed out" on Winsock,
// so both codes count as a time-out.
bool IsTimeout(int error) { return error == WSAEWOULDBLOCK || error == WSAETIMEDOUT; }

// Sends all n bytes; false when fewer left.
bool SendAll(ESock &sock, const void *data, int n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    int sent = sock.Send(p, n, 0);
    // A result of 0 must end the loop too: n would not shrink and the loop would never finish.
    if (sent <= 0) return false;
    p += sent;
    n -= sent;
  }
  return true;
}

// Receives exactly n bytes. The bytes received (n, or fewer when the peer closed first),
// or -1 on an error (*timedOut when the wait ran out).
int ReceiveExactly(ESock &sock, void *buffer, int n, bool *timedOut) {
  *timedOut = false;
  char *p = static_cast<char *>(buffer);
  int got = 0;
  while (got < n) {
    int r = sock.Receive(p + got, n - got, 0);
    if (r == 0) break;
    if (r < 0) {
      *timedOut = IsTimeout(WSAGetLastError());
      // A hard error after some bytes counts as a short answer, so a proxy that resets after 1 of
      // 2 bytes is judged like one that closed. A time-out gives -1 even then, and callers test
      // timedOut before they look at the count.
      return got > 0 && !*timedOut ? got : -1;
    }
    got += r;
  }
  return got;
}

// How an answer head ended.
enum class HeadEnd { Complete, Closed, TimedOut, Error, TooLong };

// Receives one byte at a time until the text ends with a blank line (the bytes after it
// stay in the stream for the tunnel). `check` may stop early after every byte.
template <class Check>
HeadEnd ReceiveHead(ESock &sock, std::string *head, Check check) {
  head->clear();
  for (;;) {
    // Tested before each receive, so the head stops growing at 8201 bytes even if the peer never
    // sends a blank line.
    if (static_cast<int>(head->size()) >= kAnswerLimit - 1) return HeadEnd::TooLong;
    char c;
    int r = sock.Receive(&c, 1, 0);
    if (r == 0) return HeadEnd::Closed;
    if (r < 0) return IsTimeout(WSAGetLastError()) ? HeadEnd::TimedOut : HeadEnd::Error;
    head->push_back(c);
    // A stop asked for by check is also reported as Complete, so a caller whose check can stop
    // must keep its own flag and test that first, as RelayHandshake does.
    if (!check(*head)) return HeadEnd::Complete;
    const size_t n = head->size();
    if (n >= 4 && head->compare(n - 4, 4, "\r\n\r\n") == 0) return HeadEnd::Complete;
  }
}

// Works in up to three exchanges: method choice, user name and password if the proxy picks method
// 2, then the connect request. Each answer is read to its exact length, because a surplus byte
// taken or left would shift what the link reads next.
int Socks5(ESock &sock, const ProxySettings &s, const char *host, int port, char *message) {
  bool timedOut = false;
  // Only one method is offered. With certUser set, a proxy may still answer 0x00, and the password
  // exchange is then skipped.
  const BYTE method = s.certUser ? 0x02 : 0x00;
  const BYTE greeting[3] = {0x05, 0x01, method};
  if (!SendAll(sock, greeting, sizeof greeting)) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  BYTE answer[2];
  int got = ReceiveExactly(sock, answer, 2, &timedOut);
  if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
  if (got < 2 || answer[0] != 0x05 || (answer[1] != 0x00 && answer[1] != 0x02))
    return Fail(sock, message, kPathAuthFailed, kTextProxyAuthFailed);
  if (answer[1] == 0x02) {
    if (!s.certUser) return Fail(sock, message, kPathAuthFailed, kTextProxyNeedsAuth);
    BYTE request[3 + 255 + 255];
    // The limit of 31 bytes keeps the length within its one-byte field and stops the scan inside
    // the array even without a terminator.
    const size_t userLength = strnlen(s.user, sizeof s.user - 1);
    const size_t passwordLength = strnlen(s.password, sizeof s.password - 1);
    size_t n = 0;
    request[n++] = 0x01;
    request[n++] = static_cast<BYTE>(userLength);
    std::memcpy(request + n, s.user, userLength);
    n += userLength;
    request[n++] = static_cast<BYTE>(passwordLength);
    std::memcpy(request + n, s.password, passwordLength);
    n += passwordLength;
    const bool sent = SendAll(sock, request, static_cast<int>(n));
    // Wiped before the result of the send is looked at, so the failure return leaves no password
    // in this buffer either.
    WipeSecret(request, sizeof request);
    if (!sent) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
    got = ReceiveExactly(sock, answer, 2, &timedOut);
    if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
    if (got < 2 || answer[0] != 0x01 || answer[1] != 0x00) return Fail(sock, message, kPathAuthFailed, kTextProxyAuthFailed);
  }
  // Exactly fits the longest case: 3 fixed bytes, address type, length byte, 255 bytes of name and
  // 2 of port make 262.
  BYTE request[7 + 255];
  size_t n = 0;
  request[n++] = 0x05;
  request[n++] = 0x01;
  request[n++] = 0x00;
  BYTE dotted[4];
  if (ParseDottedIPv4(host, dotted)) {
    request[n++] = 0x01;
    std::memcpy(request + n, dotted, 4);
    n += 4;
  } else {
    // A name that is not a dotted address goes to the proxy unresolved. Its length must fit one
    // byte, hence the cut at 255.
    const size_t length = strnlen(host, 255);
    request[n++] = 0x03;
    request[n++] = static_cast<BYTE>(length);
    std::memcpy(request + n, host, length);
    n += length;
  }
  // The port goes high byte first: 443 is sent as 0x01 0xBB.
  request[n++] = static_cast<BYTE>((port >> 8) & 0xFF);
  request[n++] = static_cast<BYTE>(port & 0xFF);
  if (!SendAll(sock, request, static_cast<int>(n))) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  // The reply: version, code, reserved, address type, the bound address (by its type) and
  // the port. It is read whole so that none of it is left in front of the first frame.
  BYTE reply[4 + 1 + 255 + 2];
  got = ReceiveExactly(sock, reply, 4, &timedOut);
  if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
  if (got < 2 || reply[1] != 0x00 || got < 4) return Fail(sock, message, kPathRefused, nullptr);
  int rest;
  // rest counts the address bytes still to come plus 2 for the port. A name of 10 bytes gives 12;
  // the longest, 255, gives 257, which ends exactly at the end of reply when read from offset 5.
  switch (reply[3]) {
    case 0x01: rest = 4 + 2; break;
    case 0x04: rest = 16 + 2; break;
    case 0x03:
      got = ReceiveExactly(sock, reply + 4, 1, &timedOut);
      if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
      if (got < 1) return Fail(sock, message, kPathRefused, nullptr);
      rest = reply[4] + 2;
      break;
    default:
      return Fail(sock, message, kPathRefused, nullptr);
  }
  got = ReceiveExactly(sock, reply + 5, rest, &timedOut);
  if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
  if (got < rest) return Fail(sock, message, kPathRefused, nullptr);
  return kPathOpen;
}

int Socks4(ESock &sock, const char *host, int port, char *message) {
  BYTE dotted[4];
  // The SOCKS 4 request has room for four address bytes only, so a host name is turned down before
  // anything is sent.
  if (!ParseDottedIPv4(host, dotted)) return Fail(sock, message, kPathAuthFailed, kTextSocks4NoNames);
  // The final zero byte ends an empty user id; without it the proxy would go on waiting for the
  // rest of the request.
  const BYTE request[9] = {0x04, 0x01, static_cast<BYTE>((port >> 8) & 0xFF), static_cast<BYTE>(port & 0xFF),
                           dotted[0], dotted[1], dotted[2], dotted[3], 0x00};
  if (!SendAll(sock, request, sizeof request)) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  BYTE reply[8];
  bool timedOut = false;
  int got = ReceiveExactly(sock, reply, 8, &timedOut);
  if (timedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
  // Code 90 is the grant; any other code, or fewer than 8 bytes, is a refusal without a text.
  if (got < 8 || reply[1] != 90) return Fail(sock, message, kPathRefused, nullptr);
  return kPathOpen;
}

int HttpConnect(ESock &sock, const ProxySettings &s, const char *host, int port, char *message) {
  std::string request = "CONNECT ";
  request += host;
  char portText[32];
  std::snprintf(portText, sizeof portText, ":%u HTTP/1.0\r\n", static_cast<unsigned>(port));
  request += portText;
  if (s.certUser) {
    char pair[sizeof s.user + sizeof s.password + 2];
    std::snprintf(pair, sizeof pair, "%s:%s", s.user, s.password);
    // Large enough for the longest pair: 31 + 1 + 31 = 63 bytes become 84 characters and a NUL.
    char encoded[128];
    Base64Encode(pair, std::strlen(pair), encoded, sizeof encoded);
    request += "Proxy-Authorization:Basic ";
    request += encoded;
    request += "\r\n";
    WipeSecret(pair, sizeof pair);
    WipeSecret(encoded, sizeof encoded);
  }
  request += "\r\n";
  const bool sent = SendAll(sock, request.data(), static_cast<int>(request.size()));
  WipeSecret(&request[0], request.size());
  if (!sent) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  std::string answer;
  HeadEnd end = ReceiveHead(sock, &answer, [](const std::string &) { return true; });
  if (end == HeadEnd::TimedOut) return Fail(sock, message, kPathFailed, kTextProxyTimedOut);
  // A status such as "HTTP/1.0 200" takes 12 characters, so anything shorter holds no code. A
  // proxy that closes right after a 407 passes this test and still gets the authentication text
  // below.
  if (answer.size() <= 11 || end == HeadEnd::TooLong) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  const std::string upper = platform::GbkUpper(answer);
  if (upper.find("HTTP/1.0 407") != std::string::npos || upper.find("HTTP/1.1 407") != std::string::npos)
    return Fail(sock, message, kPathAuthFailed, s.certUser ? kTextProxyAuthFailed : kTextProxyNeedsAuth);
  if (upper.find("HTTP/1.0 200") != std::string::npos || upper.find("HTTP/1.1 200") != std::string::npos)
    return kPathOpen;
  return Fail(sock, message, kPathRefused, nullptr);
}

}  // namespace

// No separator is added, so UserPath has to end with one.
void UserServerIni(char *out, size_t outSize) { std::snprintf(out, outSize, "%sSERVER.INI", UserPath); }

int LinkTimeoutMs() {
  int ms = static_cast<int>(GetPrivateProfileInt("Server", "NetTimeoutMs", kDefaultLinkTimeoutMs, kProgramServerIni));
  return ms > 0 ? ms : kDefaultLinkTimeoutMs;
}

// The value is passed as a DWORD of milliseconds, the form Winsock takes. OpenLinkPath does not
// call this, so a caller sets the limits on the socket beforehand.
void ApplyLinkTimeouts(ESock &sock, int milliseconds) {
  DWORD ms = static_cast<DWORD>(milliseconds);
  setsockopt(sock.m_hSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
  setsockopt(sock.m_hSocket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
}

// The proxy entries come from the user's file, the relay's from the program folder. The record
// holds the password in clear text afterwards; pair each call with WipeProxySettings.
void ReadProxySettings(ProxySettings *s) {
  char user[MAX_PATH];
  UserServerIni(user, sizeof user);
  *s = ProxySettings();
  s->useProxy = static_cast<int>(GetPrivateProfileInt("ProxyServer", "UseProxy", 0, user));
  s->greenWay = static_cast<int>(GetPrivateProfileInt("ProxyServer", "GreenWay", 0, user));
  GetPrivateProfileString("ProxyServer", "Address", "", s->address, sizeof s->address, user);
  s->port = static_cast<int>(GetPrivateProfileInt("ProxyServer", "Port", 0, user));
  s->certUser = static_cast<int>(GetPrivateProfileInt("ProxyServer", "CertUser", 0, user));
  GetPrivateProfileString("ProxyServer", "UserName", "", s->user, sizeof s->user, user);
  s->passwordForm = ReadSecretSetting(user, "ProxyServer", "Password", s->password, sizeof s->password);
  GetPrivateProfileString("Server", "GC", "", s->relayHost, sizeof s->relayHost, kProgramServerIni);
  s->relayPort = static_cast<int>(GetPrivateProfileInt("Server", "GCPort", 443, kProgramServerIni));
}

void WipeProxySettings(ProxySettings *s) { WipeSecret(s->password, sizeof s->password); }

int ConnectProxy(ESock &sock, const ProxySettings &s, const char *host, int port, char *message) {
  if (!sock.Connect(s.address, s.port)) return Fail(sock, message, kPathFailed, kTextProxyUnreachable);
  return NegotiateProxy(sock, s, host, port, message);
}

// Expects a non-zero useProxy: 0 would fall through to HTTP CONNECT, and OpenLinkPath rules it out
// beforehand.
int NegotiateProxy(ESock &sock, const ProxySettings &s, const char *host, int port, char *message) {
  if (s.useProxy == 1) return Socks5(sock, s, host, port, message);
  if (s.useProxy == 2) return Socks4(sock, host, port, message);
  return HttpConnect(sock, s, host, port, message);
}

int RelayHandshake(ESock &sock, char *message) {
  const int length = static_cast<int>(sizeof kRelayRequest - 1);
  if (!SendAll(sock, kRelayRequest, length)) return Fail(sock, message, kPathFailed, kTextRelaySendFailed);
  const size_t accepted = sizeof kRelayAccepted - 1;
  bool refused = false;
  std::string answer;
  HeadEnd end = ReceiveHead(sock, &answer, [&](const std::string &head) {
    // The start is judged once, when the 13th byte arrives, so a refusal ends the wait without a
    // blank line.
    if (head.size() == accepted && head.compare(0, accepted, kRelayAccepted) != 0) refused = true;
    return !refused;
  });
  if (refused) return Fail(sock, message, kPathAuthFailed, kTextRelayRefused);
  if (end == HeadEnd::TimedOut) return Fail(sock, message, kPathFailed, kTextRelayTimedOut);
  if (end != HeadEnd::Complete) return Fail(sock, message, kPathFailed, kTextRelayReceiveFailed);
  if (answer.size() < accepted) return Fail(sock, message, kPathAuthFailed, kTextRelayRefused);
  return kPathOpen;
}

int OpenLinkPath(ESock &sock, const char *host, int port, char *message) {
  ProxySettings s;
  ReadProxySettings(&s);
  if (s.greenWay) {
    // host now points into s, which therefore has to outlive the connection steps below.
    host = s.relayHost;
    port = s.relayPort;
  }
  int result;
  if (s.useProxy != 0) {
    result = ConnectProxy(sock, s, host, port, message);
  } else {
    // A failed direct connection is a refusal without a text, whereas an unreachable proxy yields
    // kPathFailed with one.
    result = sock.Connect(host, port) ? kPathOpen : kPathRefused;
    if (result != kPathOpen) sock.Close();
  }
  if (result == kPathOpen && s.greenWay) result = RelayHandshake(sock, message);
  // A proxy password still in clear text from an earlier version is stored protected once
  // it has served an opening.
  if (result == kPathOpen && s.useProxy != 0 && s.certUser && s.passwordForm == kSecretClear && s.password[0]) {
    char user[MAX_PATH];
    UserServerIni(user, sizeof user);
    // The result is not needed: if the password cannot be protected nothing is written, and the
    // next successful opening tries again.
    WriteSecretSetting(user, "ProxyServer", "Password", s.password);
  }
  WipeProxySettings(&s);
  return result;
}

bool ParseDottedIPv4(const char *host, BYTE out[4]) {
  if (!host) return false;
  const char *p = host;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*p != '.') return false;
      ++p;
    }
    if (*p < '0' || *p > '9') return false;
    unsigned value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<unsigned>(*p - '0');
      if (++digits > 3 || value > 255) return false;
      ++p;
    }
    out[part] = static_cast<BYTE>(value);
  }
  return *p == 0;
}

// Turns three bytes into four characters: "Man" gives "TWFu", and a lone "M" gives "TQ==".
void Base64Encode(const void *data, size_t size, char *out, size_t outSize) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (outSize == 0) return;
  const auto *in = static_cast<const unsigned char *>(data);
  size_t o = 0;
  for (size_t i = 0; i < size; i += 3) {
    // Keeps a place for the NUL and cuts only between groups: an out of 8 bytes receives 4
    // characters, one of 9 receives 8.
    if (o + 4 >= outSize) break;
    const unsigned b0 = in[i];
    const unsigned b1 = i + 1 < size ? in[i + 1] : 0;
    const unsigned b2 = i + 2 < size ? in[i + 2] : 0;
    out[o++] = kAlphabet[b0 >> 2];
    out[o++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[o++] = i + 1 < size ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    out[o++] = i + 2 < size ? kAlphabet[b2 & 63] : '=';
  }
  out[o] = 0;
}
