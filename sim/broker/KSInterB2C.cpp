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
// A connection lost while connected (not closed by the back office with a state of its
// own) is taken up again by the library itself: every 100 milliseconds it connects anew
// and sends the login of the session once more, until the back office takes it; the new
// connection then carries on with state 3. The loss is reported at least once: the first
// status query after it gives 6 even when the connection is already back. Pushes that were
// on their way when the connection broke are lost with it.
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
#include <functional>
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
constexpr int kReconnectIntervalMs = 100;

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
  std::atomic<bool> closing{false};  // closed by this side: no reconnection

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

// What KSI_Open_B2C was given, kept (in memory only) for the reconnection.
struct OpenParams {
  std::string brokerId, address;
  int port = 0;
  int proxyKind = 0;
  std::string proxyAddress;
  int proxyPort = 0;
  std::string proxyUser, proxyPassword, loginRequest;

  void Wipe() {
    for (std::string *secret : {&proxyPassword, &loginRequest}) {
      volatile char *p = secret->data();
      for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
      secret->clear();
    }
  }
};

std::mutex g_mutex;  // the session pointer, the open parameters and the flags
std::shared_ptr<Session> g_session;
OpenParams g_open;
bool g_started = false;
int g_initResult = 0, g_startResult = 0;
// Set when a connection is lost; the next status query reports the loss.
std::atomic<bool> g_lossUnreported{false};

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

void NoticeLoss(Session *s);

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
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->closed = true;
    int state = s->state;
    if (state >= 3 && state <= 5) {
      s->state = kStateBroken;
      lost = !s->closing;
    }
    s->cv.notify_all();
  }
  if (lost) NoticeLoss(s);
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
  s->closing = true;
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

// Connects, starts the reader and sends the login (an Open or Reopen frame). The session,
// with the back office's reply text in *reply, or null and the library's code in *code.
std::shared_ptr<Session> OpenSession(const OpenParams &p, FrameKind kind, std::string *reply, int *code,
                                     const std::function<void(const std::shared_ptr<Session> &)> &connected = {}) {
  int fd = ConnectTo(p.address.c_str(), p.port);
  if (fd < 0) {
    *code = kConnectFailed;
    return nullptr;
  }
  auto s = std::make_shared<Session>();
  s->fd = fd;
  s->state = kStateConnected;
  s->reader = std::thread(ReaderLoop, s.get());
  if (connected) connected(s);
  FrameWriter w;
  w.Text(p.brokerId).Int(p.proxyKind).Text(p.proxyAddress).Int(p.proxyPort);
  w.Text(p.proxyUser).Text(p.proxyPassword).Text(p.loginRequest);
  *code = Exchange(s.get(), kind, w.Body(), reply);
  if (*code != 0) {
    CloseSession(s);
    return nullptr;
  }
  return s;
}

// True for a reply whose fourth field is "Y".
bool ReplySucceeded(const std::string &reply) {
  size_t at = 0;
  for (int field = 1; field < 4; ++field) {
    at = reply.find('|', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return reply.compare(at, 2, "Y|") == 0;
}

// The reconnection: one thread per start of the library, woken by a loss.
class Reconnector {
 public:
  ~Reconnector() { Stop(); }

  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
  }

  void Stop() {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      lost_.reset();
      if (attempt_) ::shutdown(attempt_->fd, SHUT_RDWR);
      cv_.notify_all();
      t.swap(thread_);
    }
    if (t.joinable()) t.join();
  }

  void Lost(std::shared_ptr<Session> s) {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_ = std::move(s);
    cv_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || lost_; });
      if (stop_) return;
      if (cv_.wait_for(lock, std::chrono::milliseconds(kReconnectIntervalMs), [this] { return stop_; })) return;
      std::shared_ptr<Session> lost = lost_;
      if (!lost) continue;
      OpenParams params;
      {
        std::lock_guard<std::mutex> sessionLock(g_mutex);
        if (g_session != lost || !g_started) {
          lost_.reset();  // closed or replaced meanwhile
          continue;
        }
        params = g_open;
      }
      lock.unlock();
      std::string reply;
      int code = 0;
      // Stop shuts the attempt's connection, so that its login does not hold it up.
      std::shared_ptr<Session> fresh =
          OpenSession(params, FrameKind::Reopen, &reply, &code, [this](const std::shared_ptr<Session> &attempt) {
            std::lock_guard<std::mutex> attemptLock(mutex_);
            attempt_ = attempt;
            if (stop_) ::shutdown(attempt->fd, SHUT_RDWR);
          });
      params.Wipe();
      bool taken = false;
      if (fresh && ReplySucceeded(reply)) {
        std::lock_guard<std::mutex> sessionLock(g_mutex);
        if (g_session == lost) {
          g_session = fresh;
          taken = true;
        }
      }
      if (fresh && !taken) CloseSession(fresh);
      lock.lock();
      attempt_.reset();
      if (taken && lost_ == lost) lost_.reset();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  bool stop_ = false;
  std::shared_ptr<Session> lost_;
  std::shared_ptr<Session> attempt_;
};

Reconnector g_reconnector;

void NoticeLoss(Session *s) {
  std::shared_ptr<Session> current;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_session.get() != s || !g_started) return;
    current = g_session;
  }
  g_lossUnreported = true;
  g_reconnector.Lost(std::move(current));
}

}  // namespace

KSI_EXPORT int KSI_InitSystem_B2C() { return g_initResult; }

KSI_EXPORT int KSI_Start_B2C() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_startResult != 0) return g_startResult;
    g_started = true;
  }
  g_reconnector.Start();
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
    g_open.Wipe();
  }
  CloseSession(old);

  OpenParams params;
  params.brokerId = OrEmpty(brokerId);
  params.address = serverAddress;
  params.port = port;
  params.proxyKind = proxyKind;
  params.proxyAddress = OrEmpty(proxyAddress);
  params.proxyPort = proxyPort;
  params.proxyUser = OrEmpty(proxyUser);
  params.proxyPassword = OrEmpty(proxyPassword);
  params.loginRequest = loginRequest;
  std::string text;
  int code = 0;
  std::shared_ptr<Session> s = OpenSession(params, FrameKind::Open, &text, &code);
  if (!s) {
    params.Wipe();
    return code;
  }
  CopyText(reply, kReplyBufferSize, text);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_session = s;
  g_open = std::move(params);
  g_lossUnreported = false;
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
  const int state = s ? s->state.load() : kStateNone;
  // A loss is reported once even when the connection came back before anyone asked.
  if (g_lossUnreported.exchange(false) || state == kStateBroken) return kStateBroken;
  return state;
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
    g_open.Wipe();
  }
  g_lossUnreported = false;
  CloseSession(s);
  return 0;
}

KSI_EXPORT int KSI_Stop_B2C() {
  KSI_Close_B2C();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_started = false;
  }
  g_reconnector.Stop();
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
