// Sockets on loopback: start-up, addresses and names, blocking and non-blocking calls with
// Windows errors, and WSAAsyncSelect notices with Windows' re-arming rules, also while a
// message box runs its own loop.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

// Numbers from WM_USER up are left to the program, so this one cannot clash with a system message
// such as WM_TIMER, which the same window procedure also handles.
const UINT kSockMsg = WM_USER + 83;

struct Event {
  SOCKET s;
  int event;
  int error;
};
// Kept in order of arrival, so front() is the first notice of a test. SetUp empties it before each
// fixture test.
std::vector<Event> g_events;
int g_timerTicks = 0;

// A notice packs the socket into wParam and the event and error into the low and high words of
// lParam; they are unpacked here so the tests can compare plain values.
LRESULT SockWindowProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kSockMsg) {
    g_events.push_back({static_cast<SOCKET>(wp), WSAGETSELECTEVENT(lp), WSAGETSELECTERROR(lp)});
    return 0;
  }
  if (m == WM_TIMER) ++g_timerTicks;
  return DefWindowProc(h, m, wp, lp);
}

// Each match adds 1. Tests compare the exact number because a repeated notice is as wrong as a
// missing one.
int Count(SOCKET s, int event) {
  int n = 0;
  for (auto &e : g_events) n += (e.s == s && e.event == event);
  return n;
}

// Gives the earliest match, or null when there is none. The pointer goes into g_events, so it must
// be used before more messages are pumped: another push_back may move the elements.
const Event *Find(SOCKET s, int event) {
  for (auto &e : g_events)
    if (e.s == s && e.event == event) return &e;
  return nullptr;
}

// Takes the port in host order and converts it. Port 0 makes bind choose a free one.
sockaddr_in Loopback(u_short port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
    // The fixture object is new for each test but a window class stays registered, so the flag
    // must be static: registering the same name again would fail the assertion.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = SockWindowProc;
      wc.lpszClassName = "SocketTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    hwnd_ = CreateWindowEx(0, "SocketTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    g_events.clear();
    g_timerTicks = 0;
    // Taken before the test opens anything; TearDown expects the same number again, so a socket
    // that was neither passed to Keep nor closed shows up as a failure.
    openBefore_ = platform::OpenSocketCount();
  }
  void TearDown() override {
    // The order matters: sockets are closed first, messages still queued are handled while the
    // window exists, and the count is compared before WSACleanup ends this test's use of the
    // library.
    for (SOCKET s : open_) closesocket(s);
    platform::PumpUntilIdle();
    DestroyWindow(hwnd_);
    EXPECT_EQ(platform::OpenSocketCount(), openBefore_);
    WSACleanup();
  }
  SOCKET Keep(SOCKET s) {
    EXPECT_NE(s, INVALID_SOCKET);
    open_.push_back(s);
    return s;
  }
  // Takes the socket off open_ first, so that TearDown does not close the same handle a second
  // time. The loop must stop after erase, which invalidates the iterator.
  void Close(SOCKET s) {
    for (auto it = open_.begin(); it != open_.end(); ++it)
      if (*it == s) {
        open_.erase(it);
        break;
      }
    EXPECT_EQ(closesocket(s), 0);
  }
  // A listener on 127.0.0.1 with a free port.
  SOCKET Listener(u_short *port) {
    SOCKET l = Keep(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a = Loopback(0);
    EXPECT_EQ(bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(listen(l, 5), 0);
    // bind was given port 0, so the real number is known only by asking the bound socket for its
    // address.
    int len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return l;
  }
  bool WaitFor(const std::function<bool()> &done) { return platform::PumpUntil(done, 20000); }
  // A connected pair: an async client c and the server side s (blocking until registered).
  void Pair(SOCKET *c, SOCKET *s, long clientEvents) {
    u_short port;
    SOCKET l = Listener(&port);
    *c = Keep(socket(AF_INET, SOCK_STREAM, 0));
    // Asking for notices also makes the socket non-blocking. The connect below therefore reports
    // WSAEWOULDBLOCK and its result comes as FD_CONNECT, which clientEvents must include or the
    // wait cannot succeed.
    ASSERT_EQ(WSAAsyncSelect(*c, hwnd_, kSockMsg, clientEvents), 0);
    sockaddr_in a = Loopback(port);
    ASSERT_EQ(connect(*c, reinterpret_cast<sockaddr *>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    SOCKET cc = *c;
    ASSERT_TRUE(WaitFor([cc] { return Find(cc, FD_CONNECT) != nullptr; }));
    *s = Keep(accept(l, nullptr, nullptr));
    // The accepted connection does not depend on the listener, which can go now.
    Close(l);
  }
  HWND hwnd_ = nullptr;
  std::vector<SOCKET> open_;
  size_t openBefore_ = 0;
};

TEST(SocketBasics, StartUpAddressesAndNames) {
  // Start-ups are counted, so cleaning up until it fails undoes any left over, and the calls below
  // meet a library that is not started.
  while (WSACleanup() == 0) {
  }
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  WSADATA d;
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
  EXPECT_EQ(d.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(d.wHighVersion, MAKEWORD(2, 2));

  // A part may be hexadecimal (0x7f) or octal (010 is 8). With fewer than four parts the last
  // fills the remaining bytes: in 1.2.3 the 3 takes 16 bits, giving 0x01020003. A part above 255
  // or a fifth part gives 0xFFFFFFFF.
  struct Case {
    const char *text;
    uint32_t want;  // host order
  } cases[] = {
      {"127.0.0.1", 0x7F000001u}, {"10.1.2.3", 0x0A010203u}, {"0x7f.1", 0x7F000001u}, {"010.0.0.1", 0x08000001u},
      {"1.2.3", 0x01020003u},     {"", 0xFFFFFFFFu},         {"1.2.3.256", 0xFFFFFFFFu}, {"quotes.example", 0xFFFFFFFFu},
      {"1.2.3.4.5", 0xFFFFFFFFu},
  };
  for (const Case &c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.want) << c.text;
  in_addr ia;
  ia.s_addr = inet_addr("192.168.0.7");
  EXPECT_STREQ(inet_ntoa(ia), "192.168.0.7");
  EXPECT_EQ(htons(0x1234), 0x3412);

  int lookups = 0;
  // The addresses are handed over in network order, as inet_addr returns them. Returning false
  // becomes WSAHOST_NOT_FOUND below.
  platform::SetHostResolver([&](const std::string &name, std::vector<uint32_t> *out) {
    ++lookups;
    if (name != "quotes.example") return false;
    out->push_back(inet_addr("10.0.0.9"));
    out->push_back(inet_addr("10.0.0.10"));
    return true;
  });
  hostent *h = gethostbyname("quotes.example");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_length, 4);
  EXPECT_EQ(*reinterpret_cast<uint32_t *>(h->h_addr), inet_addr("10.0.0.9"));
  EXPECT_NE(h->h_addr_list[1], nullptr);
  EXPECT_EQ(h->h_addr_list[2], nullptr);
  EXPECT_EQ(gethostbyname("nowhere.example"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  ASSERT_NE(gethostbyname("127.0.0.1"), nullptr);  // a dotted name needs no lookup
  // One lookup for quotes.example and one for nowhere.example.
  EXPECT_EQ(lookups, 2);
  // The resolver refers to the local variable lookups, so it must be removed before this function
  // returns.
  platform::SetHostResolver(nullptr);
  EXPECT_EQ(closesocket(12345), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  WSACleanup();
}

TEST_F(SocketTest, BlockingCallsTimeOutAndModesFollowTheWindowsRules) {
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = Keep(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = Loopback(port);
  // The listener's queue completes the connection, so this returns before accept is called on the
  // same thread.
  ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);  // blocking connect
  SOCKET s = Keep(accept(l, nullptr, nullptr));
  ASSERT_NE(s, INVALID_SOCKET);
  // Windows takes this timeout as a DWORD of milliseconds, not as a timeval.
  DWORD ms = 50;
  ASSERT_EQ(setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms), 0);
  char buf[16];
  EXPECT_EQ(recv(c, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(c, FIONBIO, &on), 0);
  EXPECT_EQ(recv(c, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(send(s, "abcde", 5, 0), 5);
  u_long avail = 0;
  ASSERT_EQ(ioctlsocket(c, FIONREAD, &avail), 0);
  EXPECT_EQ(avail, 5u);
  // Peeking leaves the five bytes in place, so the next recv gets the same five.
  EXPECT_EQ(recv(c, buf, sizeof buf, MSG_PEEK), 5);
  EXPECT_EQ(recv(c, buf, sizeof buf, 0), 5);
  // While notices are asked for, the socket cannot go back to blocking.
  ASSERT_EQ(WSAAsyncSelect(c, hwnd_, kSockMsg, FD_READ), 0);
  u_long off = 0;
  EXPECT_EQ(ioctlsocket(c, FIONBIO, &off), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
  // A listener that is not listening cannot accept; a bound port cannot be bound twice.
  SOCKET other = Keep(socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(bind(other, reinterpret_cast<sockaddr *>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  EXPECT_EQ(accept(other, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(SocketTest, ConnectWriteReadAndCloseNoticesFollowTheRearmingRules) {
  SOCKET c, s;
  Pair(&c, &s, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
  platform::PumpUntilIdle();
  // Connected: FD_CONNECT without error, then one FD_WRITE.
  ASSERT_NE(Find(c, FD_CONNECT), nullptr);
  EXPECT_EQ(Find(c, FD_CONNECT)->error, 0);
  EXPECT_EQ(Count(c, FD_WRITE), 1);
  EXPECT_EQ(g_events.front().event, FD_CONNECT);

  ASSERT_EQ(send(s, "hello", 5, 0), 5);
  ASSERT_TRUE(WaitFor([c] { return Count(c, FD_READ) == 1; }));
  ASSERT_EQ(send(s, "world", 5, 0), 5);
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_READ), 1);  // not again before a recv
  char buf[64];
  // Ten bytes were sent and three are taken. The recv re-arms FD_READ, and the seven left bring
  // the second notice; reading those seven leaves nothing to announce.
  ASSERT_EQ(recv(c, buf, 3, 0), 3);
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_READ), 2);  // data remains: announced again
  ASSERT_EQ(recv(c, buf, sizeof buf, 0), 7);
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_READ), 2);
  EXPECT_EQ(Count(c, FD_WRITE), 1);  // sends that go through re-arm nothing

  // The peer writes and closes: the data is announced first, the close once it is read.
  ASSERT_EQ(send(s, "bye", 3, 0), 3);
  Close(s);
  ASSERT_TRUE(WaitFor([c] { return Count(c, FD_READ) == 3; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_CLOSE), 0);
  ASSERT_EQ(recv(c, buf, sizeof buf, 0), 3);
  ASSERT_TRUE(WaitFor([c] { return Count(c, FD_CLOSE) == 1; }));
  EXPECT_EQ(Find(c, FD_CLOSE)->error, 0);
  // Zero bytes is the orderly end of the stream, not an error.
  EXPECT_EQ(recv(c, buf, sizeof buf, 0), 0);
  WSAAsyncSelect(c, hwnd_, kSockMsg, FD_READ | FD_CLOSE);  // asking again gives no second close
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_CLOSE), 1);
}

TEST_F(SocketTest, RefusedConnectAndResetConnectionCarryTheirErrors) {
  // A port nobody listens on: FD_CONNECT with 10061.
  u_short port;
  SOCKET l = Listener(&port);
  // Closing the listener leaves a port number that was free a moment ago and now refuses
  // connections.
  Close(l);
  SOCKET c = Keep(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(WSAAsyncSelect(c, hwnd_, kSockMsg, FD_CONNECT | FD_WRITE | FD_CLOSE), 0);
  sockaddr_in a = Loopback(port);
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a), SOCKET_ERROR);
  ASSERT_TRUE(WaitFor([c] { return Find(c, FD_CONNECT) != nullptr; }));
  EXPECT_EQ(Find(c, FD_CONNECT)->error, WSAECONNREFUSED);
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_WRITE), 0);
  EXPECT_EQ(Count(c, FD_CLOSE), 0);

  // A peer that resets: FD_CLOSE with 10054.
  SOCKET c2, s2;
  Pair(&c2, &s2, FD_READ | FD_CLOSE | FD_CONNECT);
  // Lingering switched on with a time of zero makes closesocket reset the connection instead of
  // ending it in order.
  linger hard{1, 0};
  ASSERT_EQ(setsockopt(s2, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&hard), sizeof hard), 0);
  Close(s2);
  ASSERT_TRUE(WaitFor([c2] { return Find(c2, FD_CLOSE) != nullptr; }));
  EXPECT_EQ(Find(c2, FD_CLOSE)->error, WSAECONNRESET);
}

TEST_F(SocketTest, WriteNoticeReturnsAfterASendWouldBlock) {
  SOCKET c, s;
  Pair(&c, &s, FD_WRITE | FD_CONNECT);
  platform::PumpUntilIdle();
  ASSERT_EQ(Count(c, FD_WRITE), 1);
  std::vector<char> chunk(65536, 'x');
  size_t sent = 0;
  // Nobody reads on s, so the buffers fill until send refuses. A send may take only part of the
  // chunk, hence the sum of n; the 64 MiB limit ends the test if send never refuses.
  for (;;) {
    int n = send(c, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (n == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
      break;
    }
    sent += static_cast<size_t>(n);
    ASSERT_LT(sent, 64u << 20);
  }
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_WRITE), 1);  // full: no notice yet
  // The peer (still blocking) drains everything.
  std::vector<char> buf(65536);
  size_t got = 0;
  while (got < sent) {
    int n = recv(s, buf.data(), static_cast<int>(buf.size()), 0);
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  // The refused send re-armed FD_WRITE, so the room made by draining brings exactly one more
  // notice, from 1 to 2.
  ASSERT_TRUE(WaitFor([c] { return Count(c, FD_WRITE) == 2; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(Count(c, FD_WRITE), 2);
}

TEST_F(SocketTest, AMessageBoxsLoopKeepsSocketAndTimerNoticesFlowing) {
  SYSTEMTIME t = {2024, 5, 3, 15, 9, 30, 0, 0};
  // With the test clock the timer falls due only when the clock is advanced: one step of 1000 ms
  // against a period of 1000 ms is one tick.
  platform::UseTestClock(1000, t);
  SOCKET c, s;
  Pair(&c, &s, FD_READ | FD_CLOSE | FD_CONNECT);
  platform::PumpUntilIdle();
  SetTimer(hwnd_, 1, 1000, nullptr);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::Answer answer;
  answer.onShow = [s] {
    send(s, "quote", 5, 0);
    platform::AdvanceTestClock(1000);
  };
  // Both values change only when SockWindowProc runs, so the condition can come true during the
  // box only if the box's loop dispatches this window's messages.
  answer.until = [c] { return Count(c, FD_READ) == 1 && g_timerTicks == 1; };
  platform::MessageBoxScript::Queue(answer);
  EXPECT_EQ(MessageBox(hwnd_, "网络断开", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST), IDOK);
  EXPECT_EQ(Count(c, FD_READ), 1);
  EXPECT_EQ(g_timerTicks, 1);
  platform::MessageBoxScript::Clear();
  platform::UseRealClock();
}

TEST_F(SocketTest, NoticesGoToTheThreadOfTheWindow) {
  // A socket used on a worker posts to a window of the GUI thread.
  u_short port;
  SOCKET l = Listener(&port);
  SOCKET c = Keep(socket(AF_INET, SOCK_STREAM, 0));
  std::thread worker([&] {
    WSAAsyncSelect(c, hwnd_, kSockMsg, FD_CONNECT | FD_READ);
    sockaddr_in a = Loopback(port);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
  });
  // The worker has ended before any message is pumped here, so the notice cannot depend on that
  // thread, and g_events is filled on this thread without a lock.
  worker.join();
  ASSERT_TRUE(WaitFor([c] { return Find(c, FD_CONNECT) != nullptr; }));
  SOCKET s = Keep(accept(l, nullptr, nullptr));
  // accept inherits the listener's (empty) registration; the server side stays blocking.
  ASSERT_EQ(send(s, "x", 1, 0), 1);
  ASSERT_TRUE(WaitFor([c] { return Count(c, FD_READ) == 1; }));
}

}  // namespace
