// Stand-in for the broker's client library KSInterB2C: the eleven C functions the trading
// plug-in calls, carried over a loopback connection to the simulated back office
// (BrokerPeer) by the frames of BrokerWire.h.
//
//   int KSI_InitSystem_B2C(void);  int KSI_Start_B2C(void);
//   int KSI_Open_B2C(const char *brokerId, const char *serverAddress, int port,
//                    int proxyKind, const char *proxyAddress, int proxyPort,
//                    const char *proxyUser, const char *proxyPassword,
//                    const char *loginRequest, char *reply /* 4,096 bytes */);
//   int KSI_SendToServer_B2C(const char *request, char *reply /* 4,096 bytes */);
//   int KSI_CheckPushDataArrival_B2C(void);
//   int KSI_ReceivePushData_B2C(char *buffer, int *length /* in: capacity, out: length */);
//   int KSI_GetConnectionStatus_B2C(void);   also exported as "_KSI_GetConnectionStatus_B2C@0"
//   int KSI_GetErrorMessage_B2C(int code, char *text, int size);
//   int KSI_Close_B2C(void);  int KSI_Stop_B2C(void);  int KSI_CleanUp_B2C(void);
//
// Results: 0 success, otherwise a negative code whose text KSI_GetErrorMessage_B2C gives
// (the library's own codes below, or a code and text the back office sent). Connection
// states: 0 not connected, 3 connected, 6 network broken (the connection was lost), any
// other value as the back office announced it. The proxy settings are passed on to the
// back office as they are (it records them); the connection itself is always direct.
// The server address is a dotted IPv4 address.
//
// NorvonFileVersion holds the file version that platform/Version reads from the file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/broker/BrokerWire.h"

#define KSI_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef NORVON_KSI_BAD_VERSION
KSI_EXPORT const char NorvonFileVersion[] = "1, 4, 2009, 1";
#else
KSI_EXPORT const char NorvonFileVersion[] = "1, 5, 2010, 1021";
#endif

namespace {

using sim::Frame;
using sim::FrameKind;
using sim::FrameReader;
using sim::FrameWriter;

constexpr int kReplyBufferSize = 4096;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 30000;
constexpr size_t kMaxQueuedPushes = 65536;

enum LibraryCode {
  kConnectFailed = -1,
  kConnectionLost = -2,
  kReplyTimeout = -3,
  kNotConnected = -4,
  kBadArgument = -5,
  kBufferTooSmall = -6,
  kNotStarted = -8,
  kNoPushData = -9,
};

enum State { kStateNone = 0, kStateConnected = 3, kStateBroken = 6 };

// GBK-safe copy into a fixed buffer: at most size-1 bytes, never half a character.
void CopyText(char *dst, size_t size, const std::string &src) {
  if (size == 0) return;
  size_t n = 0;
  while (n < src.size()) {
    auto c = static_cast<unsigned char>(src[n]);
    size_t step = (c >= 0x81 && c <= 0xFE && n + 1 < src.size()) ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

struct Session {
  int fd = -1;
  std::thread reader;
  std::mutex writeMutex;
  std::mutex mutex;
  std::condition_variable cv;
  uint32_t nextSequence = 1;
  uint32_t awaited = 0;
  bool replyReady = false;
  int replyCode = 0;
  std::string replyError, replyText;
  bool closed = false;
  std::deque<std::string> pushes;
  std::atomic<int> state{kStateNone};

  // A session still open when the process ends (its owner never closed it) stops its
  // reader here.
  ~Session() {
    if (reader.joinable()) {
      ::shutdown(fd, SHUT_RDWR);
      reader.join();
    }
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_mutex;  // the session pointer and the flags
std::shared_ptr<Session> g_session;
bool g_started = false;
int g_initResult = 0, g_startResult = 0;

std::mutex g_textMutex;
std::map<int, std::string> g_texts;  // texts the back office sent with its codes

std::shared_ptr<Session> CurrentSession() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_session;
}

void RememberText(int code, const std::string &text) {
  if (code == 0 || text.empty()) return;
  std::lock_guard<std::mutex> lock(g_textMutex);
  g_texts[code] = text;
}

std::string TextOf(int code) {
  {
    std::lock_guard<std::mutex> lock(g_textMutex);
    auto it = g_texts.find(code);
    if (it != g_texts.end()) return it->second;
  }
  switch (code) {
    case 0:
      return "成功";
    case kConnectFailed:
      return "无法连接交易服务器";
    case kConnectionLost:
      return "与交易服务器的连接已断开";
    case kReplyTimeout:
      return "等待交易服务器应答超时";
    case kNotConnected:
      return "尚未连接交易服务器";
    case kBadArgument:
      return "参数错误";
    case kBufferTooSmall:
      return "接收缓冲区太小";
    case kNotStarted:
      return "接口尚未启动";
    case kNoPushData:
      return "没有推送数据";
    case -11:
      return "服务器忙，请重新登录";
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "未知错误(%d)", code);
      return buf;
    }
  }
}

void ReaderLoop(Session *s) {
  Frame frame;
  while (sim::ReadFrame(s->fd, &frame)) {
    FrameReader r(frame.body);
    if (frame.kind == FrameKind::Reply) {
      int32_t code = 0;
      std::string error, text;
      if (!r.Int(&code) || !r.Text(&error) || !r.Text(&text)) break;
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->awaited != 0 && frame.sequence == s->awaited) {
        s->replyReady = true;
        s->replyCode = code;
        s->replyError = std::move(error);
        s->replyText = std::move(text);
        s->cv.notify_all();
      }
    } else if (frame.kind == FrameKind::Push) {
      std::string text;
      if (!r.Text(&text)) break;
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->pushes.size() < kMaxQueuedPushes) s->pushes.push_back(std::move(text));
    } else if (frame.kind == FrameKind::State) {
      int32_t state = 0;
      if (!r.Int(&state)) break;
      s->state = state;
    } else {
      break;  // only the library sends the other kinds
    }
  }
  std::lock_guard<std::mutex> lock(s->mutex);
  s->closed = true;
  int state = s->state;
  if (state >= 3 && state <= 5) s->state = kStateBroken;
  s->cv.notify_all();
}

// Sends one frame and waits for the reply with its sequence number.
int Exchange(Session *s, FrameKind kind, const std::string &body, std::string *reply) {
  uint32_t sequence;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->closed) return kConnectionLost;
    sequence = s->nextSequence++;
    if (s->nextSequence == 0) s->nextSequence = 1;
    s->awaited = sequence;
    s->replyReady = false;
  }
  Frame frame;
  frame.kind = kind;
  frame.sequence = sequence;
  frame.body = body;
  bool sent;
  {
    std::lock_guard<std::mutex> lock(s->writeMutex);
    sent = sim::SendAll(s->fd, sim::EncodeFrame(frame));
  }
  std::unique_lock<std::mutex> lock(s->mutex);
  if (sent) {
    s->cv.wait_for(lock, std::chrono::milliseconds(kReplyTimeoutMs), [s] { return s->replyReady || s->closed; });
  }
  s->awaited = 0;
  if (!s->replyReady) return s->closed || !sent ? kConnectionLost : kReplyTimeout;
  s->replyReady = false;
  if (s->replyCode != 0) {
    RememberText(s->replyCode, s->replyError);
    return s->replyCode;
  }
  *reply = std::move(s->replyText);
  return 0;
}

int ConnectTo(const char *address, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int r = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  if (r != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    if (::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
        error == 0) {
      r = 0;
    }
  }
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void CloseSession(std::shared_ptr<Session> s) {
  if (!s) return;
  {
    Frame frame;
    frame.kind = FrameKind::Close;
    std::lock_guard<std::mutex> lock(s->writeMutex);
    bool stillOpen;
    {
      std::lock_guard<std::mutex> stateLock(s->mutex);
      stillOpen = !s->closed;
    }
    if (stillOpen) sim::SendAll(s->fd, sim::EncodeFrame(frame));
  }
  ::shutdown(s->fd, SHUT_RDWR);
  if (s->reader.joinable()) s->reader.join();
}

std::string OrEmpty(const char *s) { return s ? std::string(s) : std::string(); }

}  // namespace

KSI_EXPORT int KSI_InitSystem_B2C() { return g_initResult; }

KSI_EXPORT int KSI_Start_B2C() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_startResult != 0) return g_startResult;
  g_started = true;
  return 0;
}

KSI_EXPORT int KSI_Open_B2C(const char *brokerId, const char *serverAddress, int port, int proxyKind,
                            const char *proxyAddress, int proxyPort, const char *proxyUser,
                            const char *proxyPassword, const char *loginRequest, char *reply) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_started) return kNotStarted;
  }
  if (!serverAddress || !loginRequest || !reply || port <= 0 || port > 65535) return kBadArgument;
  std::shared_ptr<Session> old;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    old.swap(g_session);
  }
  CloseSession(old);

  int fd = ConnectTo(serverAddress, port);
  if (fd < 0) return kConnectFailed;
  auto s = std::make_shared<Session>();
  s->fd = fd;
  s->state = kStateConnected;
  s->reader = std::thread(ReaderLoop, s.get());

  FrameWriter w;
  w.Text(OrEmpty(brokerId)).Int(proxyKind).Text(OrEmpty(proxyAddress)).Int(proxyPort);
  w.Text(OrEmpty(proxyUser)).Text(OrEmpty(proxyPassword)).Text(loginRequest);
  std::string text;
  int code = Exchange(s.get(), FrameKind::Open, w.Body(), &text);
  if (code != 0) {
    CloseSession(s);
    return code;
  }
  CopyText(reply, kReplyBufferSize, text);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_session = s;
  return 0;
}

KSI_EXPORT int KSI_SendToServer_B2C(const char *request, char *reply) {
  if (!request || !reply) return kBadArgument;
  std::shared_ptr<Session> s = CurrentSession();
  if (!s) return kNotConnected;
  std::string text;
  int code = Exchange(s.get(), FrameKind::Request, FrameWriter().Text(request).Body(), &text);
  if (code == 0) CopyText(reply, kReplyBufferSize, text);
  return code;
}

KSI_EXPORT int KSI_CheckPushDataArrival_B2C() {
  std::shared_ptr<Session> s = CurrentSession();
  if (!s) return 0;
  std::lock_guard<std::mutex> lock(s->mutex);
  return static_cast<int>(s->pushes.size());
}

KSI_EXPORT int KSI_ReceivePushData_B2C(char *buffer, int *length) {
  if (!buffer || !length || *length <= 0) return kBadArgument;
  std::shared_ptr<Session> s = CurrentSession();
  if (!s) return kNotConnected;
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->pushes.empty()) return kNoPushData;
  std::string message = std::move(s->pushes.front());
  s->pushes.pop_front();
  // A message that does not fit is dropped, so that it cannot block the ones behind it.
  if (message.size() > static_cast<size_t>(*length)) return kBufferTooSmall;
  std::memcpy(buffer, message.data(), message.size());
  if (message.size() < static_cast<size_t>(*length)) buffer[message.size()] = '\0';
  *length = static_cast<int>(message.size());
  return 0;
}

KSI_EXPORT int KSI_GetConnectionStatus_B2C() {
  std::shared_ptr<Session> s = CurrentSession();
  return s ? s->state.load() : kStateNone;
}

// The decorated name of the Windows library. A linker reads '@' in a symbol name as a
// symbol version, so the library is linked with a placeholder of the same length that the
// build renames afterwards (see ExportAlias.cpp).
KSI_EXPORT int KSI_GetConnectionStatus_B2C_alias() __asm__("_KSI_GetConnectionStatus_B2C_0")
    __attribute__((alias("KSI_GetConnectionStatus_B2C")));

KSI_EXPORT int KSI_GetErrorMessage_B2C(int code, char *text, int size) {
  if (!text || size <= 0) return kBadArgument;
  CopyText(text, static_cast<size_t>(size), TextOf(code));
  return 0;
}

KSI_EXPORT int KSI_Close_B2C() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    s.swap(g_session);
  }
  CloseSession(s);
  return 0;
}

KSI_EXPORT int KSI_Stop_B2C() {
  KSI_Close_B2C();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_started = false;
  return 0;
}

KSI_EXPORT int KSI_CleanUp_B2C() {
  KSI_Stop_B2C();
  std::lock_guard<std::mutex> lock(g_textMutex);
  g_texts.clear();
  return 0;
}

// Test hook: the results KSI_InitSystem_B2C and KSI_Start_B2C give from now on (0, 0 is
// the normal library).
KSI_EXPORT void NorvonKsiSetStartResults(int initSystem, int start) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_initResult = initSystem;
  g_startResult = start;
}
