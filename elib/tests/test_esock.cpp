// ESock and its notification window against a loopback peer: connect, read, write and
// close as message 883 with their event and error words, the 8-socket table, the host-name
// lookups, and no notice lost or repeated however many arrive during a nested loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elib/ESock.h"
#include "elib/ESockWnd.h"
#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

struct Call {
  std::string what;
  int error;
};

class TestSock : public ESock {
 public:
  void OnReceive(int error) override {
    calls.push_back({"receive", error});
    char buf[256];
    int n;
    while ((n = Receive(buf, sizeof buf, 0)) > 0) data.append(buf, static_cast<size_t>(n));
  }
  void OnSend(int error) override { calls.push_back({"send", error}); }
  void OnConnect(int error) override { calls.push_back({"connect", error}); }
  void OnClose(int error) override {
    calls.push_back({"close", error});
    if (onClose) onClose(error);
  }
  void OnAccept(int error) override { calls.push_back({"accept", error}); }
  void OnOOB(int error) override { calls.push_back({"oob", error}); }
  int Count(const std::string &what) const {
    int n = 0;
    for (auto &c : calls) n += c.what == what;
    return n;
  }
  const Call *Find(const std::string &what) const {
    for (auto &c : calls)
      if (c.what == what) return &c;
    return nullptr;
  }
  std::vector<Call> calls;
  std::string data;
  std::function<void(int)> onClose;
};

// What reaches the notification window, seen through a subclass of its procedure.
std::vector<MSG> g_wndMessages;
WNDPROC g_previous = nullptr;
LRESULT SpyProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ESOCK_EVENT) g_wndMessages.push_back(MSG{h, m, wp, lp, 0, {0, 0}});
  return CallWindowProc(g_previous, h, m, wp, lp);
}

std::vector<DWORD> g_pauses;
void RecordPause(DWORD ms) { g_pauses.push_back(ms); }

class ESockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    g_wndMessages.clear();
  }
  void TearDown() override {
    platform::PumpUntilIdle();
    EXPECT_EQ(ESock::s_nSockets, 0);
    WSACleanup();
  }
  static bool WaitFor(const std::function<bool()> &done) { return platform::PumpUntil(done, 20000); }
  // A blocking loopback listener of the platform layer.
  static SOCKET Listen(u_short *port) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(l, 5);
    int len = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return l;
  }
};

TEST_F(ESockTest, EventsOfALoopbackLinkArriveAsMessage883) {
  u_short port;
  SOCKET l = Listen(&port);
  TestSock sock;
  ASSERT_NE(ESock::s_pNotifyWnd, nullptr);
  HWND notify = ESock::s_pNotifyWnd->m_hWnd;
  EXPECT_FALSE(IsWindowVisible(notify));
  RECT r;
  GetWindowRect(notify, &r);
  EXPECT_EQ(r.right - r.left, 0);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(notify, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));

  ASSERT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 1);
  EXPECT_EQ(ESock::FromHandle(sock.m_hSocket), &sock);
  ASSERT_EQ(sock.AsyncSelect(FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 1);
  EXPECT_EQ(sock.Connect("127.0.0.1", port), 0);
  EXPECT_EQ(sock.LastError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(WaitFor([&] { return sock.Count("send") == 1; }));
  SOCKET peer = accept(l, nullptr, nullptr);
  ASSERT_NE(peer, INVALID_SOCKET);
  ASSERT_GE(sock.calls.size(), 2u);
  EXPECT_EQ(sock.calls[0].what, "connect");
  EXPECT_EQ(sock.calls[0].error, 0);
  EXPECT_EQ(sock.calls[1].what, "send");

  ASSERT_EQ(sock.Send("ping", 4, 0), 4);
  char buf[8];
  ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 4);
  ASSERT_EQ(send(peer, "pong!", 5, 0), 5);
  ASSERT_TRUE(WaitFor([&] { return sock.data == "pong!"; }));
  EXPECT_EQ(sock.Count("receive"), 1);
  closesocket(peer);
  ASSERT_TRUE(WaitFor([&] { return sock.Count("close") == 1; }));
  EXPECT_EQ(sock.Find("close")->error, 0);

  // Every notice came as message 883 with the socket in wParam and event | error << 16.
  ASSERT_FALSE(g_wndMessages.empty());
  for (const MSG &m : g_wndMessages) {
    EXPECT_EQ(m.wParam, sock.m_hSocket);
    EXPECT_EQ(WSAGETSELECTERROR(m.lParam), 0);
  }
  EXPECT_EQ(WSAGETSELECTEVENT(g_wndMessages.front().lParam), FD_CONNECT);
  EXPECT_EQ(WSAGETSELECTEVENT(g_wndMessages.back().lParam), FD_CLOSE);
  SetWindowLongPtr(notify, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
  sock.Close();
  closesocket(l);

  // A refused connect reports its error word.
  SOCKET gone = Listen(&port);
  closesocket(gone);
  TestSock refused;
  ASSERT_EQ(refused.Create(SOCK_STREAM, 0, AF_INET), 1);
  refused.AsyncSelect(FD_CONNECT | FD_CLOSE);
  EXPECT_EQ(refused.Connect("127.0.0.1", port), 0);
  ASSERT_TRUE(WaitFor([&] { return refused.Count("connect") == 1; }));
  EXPECT_EQ(refused.Find("connect")->error, WSAECONNREFUSED);
}

TEST_F(ESockTest, NotificationsAreRoutedByEventWithTheirErrorWord) {
  TestSock a;
  ASSERT_EQ(a.Create(SOCK_STREAM, 0, AF_INET), 1);
  HWND notify = ESock::s_pNotifyWnd->m_hWnd;
  struct Case {
    SOCKET s;
    LPARAM lp;
    const char *want;  // null: no handler
    int error;
  } cases[] = {
      {a.m_hSocket, MAKELPARAM(FD_CLOSE, WSAECONNABORTED), "close", WSAECONNABORTED},
      {a.m_hSocket, MAKELPARAM(FD_READ, 0), nullptr, 0},  // nothing to read, no error
      {a.m_hSocket, MAKELPARAM(FD_READ, WSAECONNRESET), "receive", WSAECONNRESET},
      {a.m_hSocket, MAKELPARAM(FD_WRITE, 0), "send", 0},
      {a.m_hSocket, MAKELPARAM(FD_CONNECT, WSAETIMEDOUT), "connect", WSAETIMEDOUT},
      {a.m_hSocket, MAKELPARAM(FD_OOB, 0), "oob", 0},
      {a.m_hSocket, MAKELPARAM(FD_ACCEPT, WSAENETDOWN), "accept", WSAENETDOWN},
      {a.m_hSocket, MAKELPARAM(0x40, 0), nullptr, 0},         // an unknown event
      {a.m_hSocket + 4000, MAKELPARAM(FD_CLOSE, 0), nullptr, 0},  // not in the table
      {0, 0, nullptr, 0},
  };
  for (const Case &c : cases) {
    a.calls.clear();
    PostMessage(notify, WM_ESOCK_EVENT, c.s, c.lp);
    platform::PumpUntilIdle();
    if (!c.want) {
      EXPECT_TRUE(a.calls.empty()) << c.lp;
    } else {
      ASSERT_EQ(a.calls.size(), 1u) << c.want;
      EXPECT_EQ(a.calls[0].what, c.want);
      EXPECT_EQ(a.calls[0].error, c.error);
    }
  }
}

TEST_F(ESockTest, EightSocketsAtMostAndClosingKeepsTheOrder) {
  std::vector<std::unique_ptr<TestSock>> socks;
  for (int i = 0; i < 9; ++i) socks.push_back(std::make_unique<TestSock>());
  for (int i = 0; i < 8; ++i) ASSERT_EQ(socks[i]->Create(SOCK_STREAM, 0, AF_INET), 1) << i;
  EXPECT_EQ(socks[8]->Create(SOCK_STREAM, 0, AF_INET), 0);
  EXPECT_EQ(socks[8]->m_hSocket, INVALID_SOCKET);
  socks[1]->Close();
  EXPECT_EQ(ESock::s_nSockets, 7);
  EXPECT_EQ(ESock::s_pSockets[0], socks[0].get());
  EXPECT_EQ(ESock::s_pSockets[1], socks[2].get());  // later entries move up
  EXPECT_EQ(ESock::FromHandle(socks[1]->m_hSocket), nullptr);
  EXPECT_EQ(socks[8]->Create(SOCK_STREAM, 0, AF_INET), 1);
  EXPECT_EQ(ESock::s_pSockets[7], socks[8].get());
  socks.clear();  // the destructors close
}

// A link created before anything started Windows Sockets starts them itself (version 1.1)
// and gets its socket.
TEST_F(ESockTest, ASocketMadeBeforeTheNetworkIsStartedStartsIt) {
  int started = 0;
  while (WSACleanup() == 0) ++started;
  ASSERT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  ASSERT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  {
    TestSock sock;
    EXPECT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 1);
    EXPECT_NE(sock.m_hSocket, INVALID_SOCKET);
  }
  // The link's start is the one left; the fixture's own starts are put back.
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_NE(WSACleanup(), 0);
  WSADATA d;
  for (int i = 0; i < started; ++i) WSAStartup(MAKEWORD(2, 2), &d);
}

TEST_F(ESockTest, AnUnknownHostIsLookedUpThreeTimesThenGivesError10022) {
  int lookups = 0;
  platform::SetHostResolver([&](const std::string &name, std::vector<uint32_t> *out) {
    ++lookups;
    if (name == "quotes.example" && lookups == 2) {  // known on the second try
      out->push_back(htonl(INADDR_LOOPBACK));
      return true;
    }
    return false;
  });
  g_pauses.clear();
  auto savedPause = ESock::s_pfnLookupPause;
  ESock::s_pfnLookupPause = RecordPause;
  TestSock sock;
  ASSERT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 1);
  EXPECT_EQ(sock.Connect("nowhere.example", 80), 0);
  EXPECT_EQ(sock.LastError(), WSAEINVAL);
  EXPECT_EQ(lookups, 3);
  EXPECT_EQ(g_pauses, (std::vector<DWORD>{500, 500}));

  // A name found on the second lookup is connected to (nobody listens on port 1 here).
  lookups = 1;
  g_pauses.clear();
  EXPECT_EQ(sock.Connect("quotes.example", 1), 0);
  EXPECT_EQ(lookups, 2);
  EXPECT_TRUE(g_pauses.empty());
  EXPECT_EQ(sock.LastError(), WSAECONNREFUSED);  // blocking connect: refused at once
  ESock::s_pfnLookupPause = savedPause;
  platform::SetHostResolver(nullptr);
}

TEST_F(ESockTest, NoNoticeIsLostOrRepeatedWhenManyArriveDuringANestedLoop) {
  TestSock sock;
  ASSERT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 1);
  HWND notify = ESock::s_pNotifyWnd->m_hWnd;
  const int kNotices = 100;  // far more than the 32 the queue once held
  std::vector<int> order;
  sock.onClose = [&](int error) {
    order.push_back(error);
    if (error == 0) {
      // The first handler shows a message box: the others arrive in its loop.
      platform::MessageBoxScript::Answer a;
      a.until = [&] { return static_cast<int>(order.size()) == kNotices; };
      platform::MessageBoxScript::Queue(a);
      MessageBox(nullptr, "网络断开", "提示", MB_OK);
    }
  };
  for (int i = 0; i < kNotices; ++i) PostMessage(notify, WM_ESOCK_EVENT, sock.m_hSocket, MAKELPARAM(FD_CLOSE, i));
  platform::PumpUntilIdle();
  ASSERT_EQ(static_cast<int>(order.size()), kNotices);
  for (int i = 0; i < kNotices; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(ESock::s_pNotifyWnd->m_Queue.empty());
  platform::MessageBoxScript::Clear();
}

TEST_F(ESockTest, AcceptHandsTheConnectionToAnotherObjectOutsideTheTable) {
  TestSock server;
  ASSERT_EQ(server.Create(SOCK_STREAM, 0, AF_INET), 1);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server.m_hSocket, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(server.m_hSocket, 5), 0);
  int len = sizeof a;
  getsockname(server.m_hSocket, reinterpret_cast<sockaddr *>(&a), &len);
  ASSERT_EQ(server.AsyncSelect(FD_ACCEPT), 1);
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_TRUE(WaitFor([&] { return server.Count("accept") == 1; }));
  TestSock other;
  sockaddr_in peer{};
  int peerLen = sizeof peer;
  ASSERT_EQ(server.Accept(other, reinterpret_cast<sockaddr *>(&peer), &peerLen), 1);
  EXPECT_NE(other.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(ESock::FromHandle(other.m_hSocket), nullptr);
  EXPECT_EQ(ESock::s_nSockets, 1);
  EXPECT_EQ(server.Accept(other, nullptr, nullptr), 0);  // nothing pending: would block
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEWOULDBLOCK));
  closesocket(other.m_hSocket);
  other.m_hSocket = INVALID_SOCKET;
  closesocket(client);
}

// Without a notification window no link can work: the construction says so in a box of its
// own (no owner, topmost, error icon), Create refuses, and the next construction tries again.
TEST_F(ESockTest, AMissingNotificationWindowIsReportedRefusedAndTriedAgain) {
  // The window cannot be made while its class is missing; every other window of the class
  // is gone by now, so the class can be taken away for a moment (once a first window object
  // has registered it).
  { TestSock first; }
  ASSERT_NE(ESock::s_pNotifyWnd, nullptr);
  delete ESock::s_pNotifyWnd;
  ESock::s_pNotifyWnd = nullptr;
  ASSERT_TRUE(UnregisterClass("EWnd", nullptr)) << "a window of class EWnd is still alive";
  platform::MessageBoxScript::Clear();
  {
    TestSock sock;
    EXPECT_EQ(ESock::s_pNotifyWnd, nullptr);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, "网络窗口初始化失败。  ");
    EXPECT_EQ(boxes[0].caption, "错误");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(boxes[0].type & MB_TOPMOST, 0u);
    EXPECT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 0);
    EXPECT_EQ(sock.m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(ESock::s_nSockets, 0);
    EXPECT_EQ(sock.AsyncSelect(FD_READ), 0);
  }
  // The class is back (as the first window object registered it): the next link makes the
  // window and works.
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EWnd::SharedWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "EWnd";
  ASSERT_NE(RegisterClass(&wc), 0);
  platform::MessageBoxScript::Clear();
  TestSock sock;
  ASSERT_NE(ESock::s_pNotifyWnd, nullptr);
  EXPECT_NE(ESock::s_pNotifyWnd->m_hWnd, nullptr);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(sock.Create(SOCK_STREAM, 0, AF_INET), 1);
  sock.Close();
}

}  // namespace
