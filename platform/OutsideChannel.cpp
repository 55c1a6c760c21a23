#include "platform/OutsideChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/Process.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {
namespace {

// What crosses the socket: a fixed head, then dataLength bytes (WM_COPYDATA only).
enum : uint32_t { kFrameMessage = 1, kFrameCopyData = 2, kFrameForward = 3 };
struct WireFrame {
  uint32_t kind;
  uint32_t from;        // sending window's handle number (WM_COPYDATA), else 0
  uint32_t to;          // target window's handle number in the receiving process
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
  uint64_t dataValue;   // COPYDATASTRUCT::dwData
  uint32_t dataLength;  // bytes that follow
  uint32_t reserved;
};
// The struct is sent as raw memory, so both processes must agree on its layout. Four 4-byte
// fields, three 8-byte ones and two more 4-byte ones make 16 + 24 + 8 = 48, with no hidden
// padding.
static_assert(sizeof(WireFrame) == 48);
// Both ends apply this limit: StandInProc refuses to send more, and ReadLoop ends a connection
// that announces more.
constexpr uint32_t kMaxCopyData = 64 * 1024;
constexpr UINT kDrainMessage = WM_USER + 1;
constexpr auto kAllowWait = std::chrono::seconds(5);

struct Connection {
  int fd = -1;
  DWORD pid = 0;
  std::thread reader;
  // Keeps a frame's head and data together when several threads send, and keeps the descriptor
  // from being closed in the middle of a write.
  std::mutex writeLock;
};

struct Incoming {
  std::shared_ptr<Connection> connection;
  // Marks the end of the connection; the frame and data are then unused.
  bool closed = false;
  WireFrame frame{};
  std::vector<uint8_t> data;
};

struct StandIn {
  std::weak_ptr<Connection> connection;
  DWORD pid = 0;
  DWORD remote = 0;
};

struct ChannelState {
  // Guards what the accept and reader threads share with the GUI thread: the allowed ids, the
  // connections, the queue and the stopping flag.
  std::mutex lock;
  std::condition_variable allowedChanged;
  int listenFd = -1;
  // A pipe: a byte written to [1] wakes AcceptLoop, which polls [0].
  int wakeFds[2] = {-1, -1};
  std::string path;
  std::thread acceptor;
  bool stopping = false;
  std::set<DWORD> allowed;
  std::vector<std::shared_ptr<Connection>> connections;
  std::deque<Incoming> queue;
  HWND dispatch = nullptr;  // on the thread that opened the channel
  // GUI thread only.
  std::map<HWND, StandIn> standIns;
  std::shared_ptr<Connection> starter;  // the started side's one connection
};

ChannelState &State() {
  static auto *state = new ChannelState;  // outlives the program's statics, as the OS would
  return *state;
}

// Set just while Deliver runs on this thread, and null otherwise.
thread_local const ChannelOrigin *g_origin = nullptr;

bool WriteAll(Connection &c, const void *data, size_t n) {
  const auto *p = static_cast<const uint8_t *>(data);
  while (n > 0) {
    // send may take part of the data: of 48 bytes it may accept 20, and the loop goes on with the
    // other 28. MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that
    // would end the process.
    ssize_t w = send(c.fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, void *data, size_t n) {
  auto *p = static_cast<uint8_t *>(data);
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    // A result of 0 means the peer has closed, which counts as failure even halfway through a
    // frame.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool SendFrame(const std::shared_ptr<Connection> &c, const WireFrame &frame, const void *data) {
  std::lock_guard<std::mutex> guard(c->writeLock);
  // EndConnection sets the descriptor to -1 under this same lock, so a late sender stops here
  // instead of writing to a reused number.
  if (c->fd < 0) return false;
  return WriteAll(*c, &frame, sizeof frame) && (frame.dataLength == 0 || WriteAll(*c, data, frame.dataLength));
}

void Queue(Incoming item) {
  ChannelState &s = State();
  HWND dispatch;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.stopping) return;
    s.queue.push_back(std::move(item));
    dispatch = s.dispatch;
  }
  // Posted outside the lock, once per item. One drain may empty the whole queue, and the posts
  // left over then find nothing to do.
  if (dispatch) PostMessage(dispatch, kDrainMessage, 0, 0);
}

// Reads frames until the connection ends or sends something that is not a frame.
void ReadLoop(std::shared_ptr<Connection> c) {
  for (;;) {
    Incoming in;
    in.connection = c;
    if (!ReadAll(c->fd, &in.frame, sizeof in.frame)) break;
    const WireFrame &f = in.frame;
    const bool known = f.kind == kFrameMessage || f.kind == kFrameCopyData || f.kind == kFrameForward;
    // The length is checked before the buffer is sized, so a peer cannot demand more than 64 KiB.
    // After a bad head the start of the next frame is unknown, so the connection ends instead of
    // skipping ahead.
    if (!known || f.dataLength > kMaxCopyData || (f.kind != kFrameCopyData && f.dataLength != 0)) break;
    in.data.resize(f.dataLength);
    if (f.dataLength > 0 && !ReadAll(c->fd, in.data.data(), f.dataLength)) break;
    Queue(std::move(in));
  }
  // The end travels through the same queue, so frames read earlier are delivered first and the GUI
  // thread does the cleanup.
  Incoming closed;
  closed.connection = c;
  closed.closed = true;
  Queue(std::move(closed));
}

bool PeerCredentials(int fd, DWORD *pid, uid_t *uid) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  // The kernel supplies these values; the peer does not state them itself.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *pid = static_cast<DWORD>(cred.pid);
  *uid = cred.uid;
  return true;
}

void AddConnection(int fd, DWORD pid) {
  ChannelState &s = State();
  auto c = std::make_shared<Connection>();
  c->fd = fd;
  c->pid = pid;
  // Held until reader is assigned. A reader that fails at once needs this lock to queue its end,
  // so EndConnection cannot look at the thread object before it is set.
  std::lock_guard<std::mutex> guard(s.lock);
  s.connections.push_back(c);
  c->reader = std::thread(ReadLoop, c);
}

void AcceptLoop() {
  ChannelState &s = State();
  for (;;) {
    // These descriptors are read without the lock: they are set before this thread starts and
    // closed after it is joined.
    pollfd fds[2] = {{s.listenFd, POLLIN, 0}, {s.wakeFds[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    DWORD pid = 0;
    uid_t uid = 0;
    bool ok = PeerCredentials(fd, &pid, &uid) && uid == getuid();
    if (ok) {
      // The started program may connect before its starter has heard its process id.
      std::unique_lock<std::mutex> guard(s.lock);
      // Waits up to 5 seconds for StartChannelProcess to record the id. Setting stopping ends the
      // wait early, so closing the channel is not held up.
      ok = s.allowedChanged.wait_for(guard, kAllowWait, [&] { return s.stopping || s.allowed.count(pid) > 0; }) &&
           !s.stopping;
    }
    if (!ok) {
      close(fd);
      continue;
    }
    AddConnection(fd, pid);
  }
}

HWND StandInFor(const std::shared_ptr<Connection> &c, DWORD remote);

void Deliver(const Incoming &in) {
  const WireFrame &f = in.frame;
  HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(f.to));
  if (f.to == 0 || !IsWindow(target) || IsChannelPeerWindow(target)) return;
  const ChannelOrigin origin{in.connection->pid};
  // A handler may run its own message loop and so deliver another frame inside this one. Restoring
  // the old value afterwards gives the outer handler its own origin back.
  const ChannelOrigin *before = g_origin;
  g_origin = &origin;
  switch (f.kind) {
    case kFrameMessage:
      // Messages below WM_USER are dropped, so a peer cannot send system messages such as WM_CLOSE
      // this way.
      if (f.message >= WM_USER && f.message <= 0xFFFF) {
        SendMessage(target, f.message, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
      }
      break;
    case kFrameCopyData: {
      COPYDATASTRUCT cds;
      cds.dwData = static_cast<ULONG_PTR>(f.dataValue);
      cds.cbData = f.dataLength;
      // Points into the queued item, so the receiver must copy whatever it wants to keep after
      // SendMessage returns.
      cds.lpData = f.dataLength ? const_cast<uint8_t *>(in.data.data()) : nullptr;
      HWND sender = f.from ? StandInFor(in.connection, f.from) : nullptr;
      SendMessage(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
      break;
    }
    case kFrameForward:
      if (!IsWindowVisible(target)) {
        ShowWindow(target, SW_SHOW);
      } else if (IsIconic(target)) {
        ShowWindow(target, SW_RESTORE);
      } else {
        SetForegroundWindow(target);
      }
      break;
    default:
      break;
  }
  g_origin = before;
}

void DropStandIns(const std::shared_ptr<Connection> &c) {
  ChannelState &s = State();
  std::vector<HWND> gone;
  for (auto &[hwnd, standIn] : s.standIns) {
    auto owner = standIn.connection.lock();
    if (!owner || owner == c) gone.push_back(hwnd);
  }
  for (HWND h : gone) DestroyWindow(h);
}

void EndConnection(const std::shared_ptr<Connection> &c) {
  ChannelState &s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto it = s.connections.begin(); it != s.connections.end(); ++it) {
      if (*it == c) {
        s.connections.erase(it);
        break;
      }
    }
    if (s.starter == c) s.starter.reset();
  }
  {
    std::lock_guard<std::mutex> guard(c->writeLock);
    // Wakes a reader blocked in recv. The descriptor itself stays open until the join, since a
    // closed number could be reused while the reader still reads from it.
    if (c->fd >= 0) shutdown(c->fd, SHUT_RDWR);
  }
  // s.lock must not be held here, because the reader's last Queue call needs it. The joinable test
  // allows a second call for the same connection.
  if (c->reader.joinable() && c->reader.get_id() != std::this_thread::get_id()) c->reader.join();
  {
    std::lock_guard<std::mutex> guard(c->writeLock);
    if (c->fd >= 0) close(c->fd);
    c->fd = -1;
  }
  DropStandIns(c);
}

LRESULT CALLBACK DispatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kDrainMessage) return DefWindowProc(hwnd, message, wParam, lParam);
  ChannelState &s = State();
  for (;;) {
    Incoming in;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.queue.empty()) break;
      in = std::move(s.queue.front());
      // The item leaves the queue under the lock but is handled without it, so a handler may send,
      // close the channel or re-enter this loop.
      s.queue.pop_front();
    }
    if (in.closed) {
      EndConnection(in.connection);
    } else {
      Deliver(in);
    }
  }
  return 0;
}

LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ChannelState &s = State();
  if (message == WM_NCDESTROY) {
    // Done on WM_NCDESTROY, so the entry goes however the window came to be destroyed.
    s.standIns.erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  const bool own = message >= WM_USER && message <= 0xFFFF;
  if (message != WM_COPYDATA && !own) return DefWindowProc(hwnd, message, wParam, lParam);
  auto it = s.standIns.find(hwnd);
  if (it == s.standIns.end()) return 0;
  auto c = it->second.connection.lock();
  if (!c) return 0;
  WireFrame f{};
  f.to = it->second.remote;
  if (message == WM_COPYDATA) {
    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (cds == nullptr || cds->cbData > kMaxCopyData || (cds->cbData > 0 && cds->lpData == nullptr)) return 0;
    f.kind = kFrameCopyData;
    f.from = WindowHandleNumber(reinterpret_cast<HWND>(wParam));
    f.message = WM_COPYDATA;
    f.dataValue = cds->dwData;
    f.dataLength = cds->cbData;
    SendFrame(c, f, cds->lpData);
    // Returned without waiting for the remote window's answer, unlike a SendMessage inside one
    // process.
    return 1;
  }
  f.kind = kFrameMessage;
  f.message = message;
  // Both parameters cross as bare numbers, so a pointer would mean nothing on the other side.
  f.wParam = wParam;
  f.lParam = lParam;
  SendFrame(c, f, nullptr);
  return 0;
}

bool RegisterClasses() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = DispatchProc;
  wc.lpszClassName = "platform.ChannelDispatch";
  RegisterClass(&wc);
  wc.lpfnWndProc = StandInProc;
  wc.lpszClassName = "platform.ChannelPeer";
  RegisterClass(&wc);
  registered = true;
  return true;
}

// The dispatch window of the calling thread's channel; made on first use.
bool EnsureDispatchWindow() {
  ChannelState &s = State();
  // The window belongs to the thread that made it, and that thread must pump messages for frames
  // to arrive. If it has been destroyed, a new one is made.
  if (s.dispatch && IsWindow(s.dispatch)) return true;
  RegisterClasses();
  HWND w = CreateWindowEx(0, "platform.ChannelDispatch", "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                          nullptr);
  if (!w) return false;
  std::lock_guard<std::mutex> guard(s.lock);
  s.dispatch = w;
  s.stopping = false;
  return true;
}

HWND StandInFor(const std::shared_ptr<Connection> &c, DWORD remote) {
  ChannelState &s = State();
  for (const auto &[hwnd, standIn] : s.standIns) {
    if (standIn.connection.lock() == c && standIn.remote == remote) return hwnd;
  }
  RegisterClasses();
  HWND w = CreateWindowEx(0, "platform.ChannelPeer", "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                          nullptr);
  if (!w) return nullptr;
  s.standIns[w] = StandIn{c, c->pid, remote};
  return w;
}

bool OpenListener() {
  ChannelState &s = State();
  if (s.listenFd >= 0) return true;
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty()) return false;
  static std::atomic<int> counter{0};
  // The process id and a counter keep names apart, for example chan-1234-0.sock and then
  // chan-1234-1.sock.
  std::string path = folder + "/chan-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".sock";
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // A path that exactly fills the field is refused too, as the terminator needs a byte.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A leftover socket file of the same name would make bind fail.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  chmod(path.c_str(), 0600);
  // The pipe must exist before the thread starts, since AcceptLoop polls it from its first turn.
  if (pipe2(s.wakeFds, O_CLOEXEC) != 0) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  s.listenFd = fd;
  s.path = path;
  s.acceptor = std::thread(AcceptLoop);
  // Set in this process so that programs started afterwards inherit it; ConnectToStarter reads it
  // there.
  setenv(kOutsideChannelVariable, path.c_str(), 1);
  return true;
}

}  // namespace

bool StartChannelProcess(const std::vector<std::string> &argv, const std::string &workingDir, DWORD *processId) {
  if (processId) *processId = 0;
  // The window and the listener come before CreateProcess, so the child finds the variable set and
  // a socket to connect to.
  if (argv.empty() || !EnsureDispatchWindow() || !OpenListener()) return false;
  std::string line;
  for (const std::string &a : argv) {
    if (!line.empty()) line += ' ';
    // An empty argument or one with a space is quoted, so it stays one argument: app, "a b" and an
    // empty one become app "a b" "".
    bool plain = !a.empty() && a.find_first_of(" \t\"") == std::string::npos;
    line += plain ? a : "\"" + a + "\"";
  }
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  STARTUPINFO si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  if (!CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     workingDir.empty() ? nullptr : workingDir.c_str(), &si, &pi)) {
    return false;
  }
  // Closing these handles does not end the process; the channel knows it by its id alone.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ChannelState &s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.allowed.insert(pi.dwProcessId);
  }
  // Wakes AcceptLoop if the child connected before its id was recorded.
  s.allowedChanged.notify_all();
  if (processId) *processId = pi.dwProcessId;
  return true;
}

bool ConnectToStarter() {
  ChannelState &s = State();
  if (s.starter) return true;
  const char *path = std::getenv(kOutsideChannelVariable);
  if (!path || !*path || !EnsureDispatchWindow()) return false;
  sockaddr_un addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) return false;
  std::strcpy(addr.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  DWORD pid = 0;
  uid_t uid = 0;
  // The listener must run as the same user and be this process's direct parent; with another
  // process in between, the connection is refused.
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || !PeerCredentials(fd, &pid, &uid) ||
      uid != getuid() || pid != static_cast<DWORD>(getppid())) {
    close(fd);
    return false;
  }
  AddConnection(fd, pid);
  std::lock_guard<std::mutex> guard(s.lock);
  s.starter = s.connections.back();
  return true;
}

HWND StarterWindow(DWORD handleNumber) {
  ChannelState &s = State();
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // The shared pointer is copied under the lock and used after it, so no window is created while
    // the lock is held.
    c = s.starter;
  }
  return c ? StandInFor(c, handleNumber) : nullptr;
}

const ChannelOrigin *CurrentChannelOrigin() { return g_origin; }

HWND ChannelPeerWindow(DWORD processId, DWORD handleNumber) {
  ChannelState &s = State();
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto &x : s.connections)
      if (x->pid == processId) c = x;
  }
  return c && handleNumber ? StandInFor(c, handleNumber) : nullptr;
}

bool IsChannelPeerWindow(HWND window) { return State().standIns.count(window) > 0; }

bool BringPeerWindowForward(HWND peerWindow) {
  ChannelState &s = State();
  auto it = s.standIns.find(peerWindow);
  if (it == s.standIns.end()) return false;
  auto c = it->second.connection.lock();
  if (!c) return false;
  WireFrame f{};
  f.kind = kFrameForward;
  f.to = it->second.remote;
  // True means that the frame was written, not that the remote window has come forward.
  return SendFrame(c, f, nullptr);
}

void CloseOutsideChannel() {
  ChannelState &s = State();
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // From here Queue discards new items, and a wait in AcceptLoop gives up.
    s.stopping = true;
    // A copy, because EndConnection erases from s.connections while the loop below runs.
    connections = s.connections;
    s.queue.clear();
  }
  s.allowedChanged.notify_all();
  if (s.acceptor.joinable()) {
    if (write(s.wakeFds[1], "x", 1) < 0) {
    }
    s.acceptor.join();
  }
  for (auto &c : connections) EndConnection(c);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.queue.clear();
    s.allowed.clear();
    s.starter.reset();
  }
  if (s.listenFd >= 0) {
    close(s.listenFd);
    unlink(s.path.c_str());
    s.listenFd = -1;
    s.path.clear();
    unsetenv(kOutsideChannelVariable);
  }
  for (int &fd : s.wakeFds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  HWND dispatch = s.dispatch;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Cleared before the window is destroyed, so Queue has no dead handle to post to. Resetting
    // stopping lets the channel be opened again later.
    s.dispatch = nullptr;
    s.stopping = false;
  }
  if (dispatch && IsWindow(dispatch)) DestroyWindow(dispatch);
}

std::vector<DWORD> ConnectedChannelPeers() {
  ChannelState &s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  std::vector<DWORD> out;
  // A snapshot of process ids; in a started program it includes the starter's.
  for (const auto &c : s.connections) out.push_back(c->pid);
  return out;
}

}  // namespace platform
