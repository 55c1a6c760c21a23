// The account library AcctBridge as the login dialog uses it, against the quote peer's
// login server: the verification's results, the request line carried through the relay
// and through a SOCKS 5 proxy, the loopback listener's port, its bounded wait and its
// refusal of a connection from another process.
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "mainframe/LoopbackRelay.h"
#include "mainframe/tests/LoginDialogSupport.h"
#include "platform/Gbk.h"
#include "sim/quote/ProxyProcess.h"
#include "sim/quote/QuotePeer.h"

namespace {

using sim::quote::Role;

class AccountLibraryTest : public LoginDialogTest {
 protected:
  void SetUp() override {
    LoginDialogTest::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);  // the test's own sockets
    ASSERT_TRUE(peer.Start());
    WritePrivateProfileString("Server", "NetTimeoutMs", "2000", kProgramServerIni);
    // One server whose account server and relay are the peer's.
    ServerEntry e;
    std::snprintf(e.name, sizeof e.name, "主站");
    std::snprintf(e.address, sizeof e.address, "127.0.0.1");
    std::snprintf(e.loginServer, sizeof e.loginServer, "127.0.0.1");
    e.loginPort = peer.Port(Role::Login);
    std::snprintf(e.relay, sizeof e.relay, "127.0.0.1");
    e.relayPort = peer.Port(Role::Relay);
    WriteServerEntries({e}, 0);
    WritePrivateProfileString("Server", "Version", "1", userIni);
    WritePrivateProfileString("ProxyServer", "Version", "1", userIni);
    scripted.results = {kConnectFailed};
  }
  void TearDown() override {
    peer.Stop();
    WSACleanup();
    LoginDialogTest::TearDown();
  }
  // Types the account and clicks "联      机"; the dialog's result.
  int Connect(TClientRight *dlg, const std::function<void()> &before = {}) {
    return Run(dlg, [&] {
      if (before) before();
      dlg->Edit1->SetText("alice");
      dlg->Edit2->SetText("pw1234");
      driver.Click(dlg->Button1);
      if (dlg->ModalResult() == 0) driver.Click(dlg->Button2);
    });
  }

  sim::quote::QuotePeer peer;
};

TEST_F(AccountLibraryTest, TheVerificationsResultBelowAtAndAboveZero) {
  InstallAcctBridge("full");
  struct Case {
    int code;
    const char *text;
    const char *title;  // of the one box, or null
    bool connects;
  };
  const Case cases[] = {{-3, "帐户已冻结", "登录失败", false}, {0, "OK", nullptr, true}, {2, "密码将于3日后过期", "提示", true}};
  for (const Case &c : cases) {
    platform::MessageBoxScript::Clear();
    scripted.calls.clear();
    scripted.results = {kConnectFailed};
    peer.SetLoginAnswer(c.code, c.text);
    auto *dlg = new TClientRight(Application, scripted, 0);
    ASSERT_TRUE(dlg->AccountLibraryLoaded());
    EXPECT_EQ(dlg->CheckBox1->Caption(), "保存用户名");
    Connect(dlg);
    const auto boxes = platform::MessageBoxScript::Records();
    if (c.title) {
      ASSERT_EQ(boxes.size(), 1u) << c.code;
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, c.title);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.code;
    }
    EXPECT_EQ(scripted.calls.size(), c.connects ? 1u : 0u) << c.code;
    if (!c.connects) EXPECT_TRUE(dlg->Button1->Enabled());
    delete dlg;
  }
  const auto lines = peer.LoginLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, "ABV1|VERIFY|alice|pw1234");
  EXPECT_FALSE(lines[0].viaRelay);
  // With the library the password is neither filled in nor stored.
  EXPECT_EQ(UserKey("Server", "Password"), "");
}

TEST_F(AccountLibraryTest, NoAnswerOrNoServerIsAFailureOfTheLibrary) {
  InstallAcctBridge("full");
  peer.SetLoginAnswer(0, "", true);
  auto *dlg = new TClientRight(Application, scripted, 0);
  Connect(dlg);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "帐户服务器没有应答。");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "登录失败");
  EXPECT_EQ(peer.LoginLines().size(), 1u);
  delete dlg;

  platform::MessageBoxScript::Clear();
  std::vector<ServerEntry> entries = ReadServerEntries();
  entries[0].loginPort = 1;  // nothing listens there
  WriteServerEntries(entries, 0);
  dlg = new TClientRight(Application, scripted, 0);
  Connect(dlg);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法连接帐户服务器。");
  EXPECT_TRUE(scripted.calls.empty());
  delete dlg;
}

TEST_F(AccountLibraryTest, TheLineIsCarriedThroughTheRelayAndTheAnswerParsed) {
  InstallAcctBridge("full");
  sim::quote::RelayBehaviour relay;
  relay.target = Role::Login;
  peer.SetRelayBehaviour(relay);
  peer.SetLoginAnswer(-7, "  用户不存在  ");
  WritePrivateProfileString("ProxyServer", "GreenWay", "1", userIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  EXPECT_TRUE(dlg->CheckBox5->Visible());
  EXPECT_TRUE(dlg->CheckBox5->Checked());
  EXPECT_TRUE(dlg->Expanded());  // the relay box expands the dialog
  Connect(dlg);
  ASSERT_EQ(peer.LoginLines().size(), 1u);
  EXPECT_TRUE(peer.LoginLines()[0].viaRelay);
  EXPECT_EQ(peer.LoginLines()[0].line, "ABV1|VERIFY|alice|pw1234");
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "用户不存在");  // blanks trimmed
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "登录失败");
  EXPECT_TRUE(scripted.calls.empty());
  delete dlg;
}

TEST_F(AccountLibraryTest, TheLineIsCarriedThroughASocks5Proxy) {
  std::string why;
  if (!sim::quote::ProxyProcess::Available(sim::quote::ProxyProcess::Kind::Socks5, &why)) GTEST_SKIP() << why;
  sim::quote::ProxyProcess proxy;
  ASSERT_TRUE(proxy.Start(sim::quote::ProxyProcess::Kind::Socks5, &why)) << why;
  InstallAcctBridge("full");
  peer.SetLoginAnswer(1, "欢迎");
  WritePrivateProfileString("ProxyServer", "UseProxy", "1", userIni);
  WritePrivateProfileString("ProxyServer", "Address", "127.0.0.1", userIni);
  WritePrivateProfileString("ProxyServer", "Port", std::to_string(proxy.Port()).c_str(), userIni);
  WritePrivateProfileString("ProxyServer", "CertUser", "0", userIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  EXPECT_TRUE(dlg->CheckBox3->Checked());
  Connect(dlg);
  ASSERT_EQ(peer.LoginLines().size(), 1u);
  EXPECT_EQ(peer.LoginLines()[0].line, "ABV1|VERIFY|alice|pw1234");
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "欢迎");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
  EXPECT_EQ(scripted.calls.size(), 1u);  // a positive code goes on to the login
  delete dlg;
}

TEST_F(AccountLibraryTest, ARelayHostLongerThanFifteenCharactersIsReadWhole) {
  InstallAcctBridge("full");
  const std::string host = "relay-gateway.accounts.example";  // 30 characters
  platform::SetHostResolver([host](const std::string &name, std::vector<uint32_t> *addresses) {
    if (name != host) return false;
    addresses->push_back(htonl(INADDR_LOOPBACK));
    return true;
  });
  std::vector<ServerEntry> entries = ReadServerEntries();
  std::snprintf(entries[0].relay, sizeof entries[0].relay, "%s", host.c_str());
  WriteServerEntries(entries, 0);
  sim::quote::RelayBehaviour relay;
  relay.target = Role::Login;
  peer.SetRelayBehaviour(relay);
  WritePrivateProfileString("ProxyServer", "GreenWay", "1", userIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  Connect(dlg);
  platform::SetHostResolver(nullptr);
  EXPECT_EQ(ProgramKey("Server", "GC"), host);
  ASSERT_EQ(peer.LoginLines().size(), 1u);
  EXPECT_TRUE(peer.LoginLines()[0].viaRelay);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(scripted.calls.size(), 1u);
  delete dlg;
}

TEST_F(AccountLibraryTest, ALibraryThatNeverConnectsEndsInTheBoundedWait) {
  InstallAcctBridge("silent");
  WritePrivateProfileString("Server", "NetTimeoutMs", "300", kProgramServerIni);
  WritePrivateProfileString("ProxyServer", "GreenWay", "1", userIni);
  auto *dlg = new TClientRight(Application, scripted, 0);
  Connect(dlg, [&] { EXPECT_TRUE(dlg->CheckBox5->Checked()); });
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "网络初始化失败(4)，无法登录服务器。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "错误");
  EXPECT_TRUE(scripted.calls.empty());
  EXPECT_TRUE(peer.LoginLines().empty());
  delete dlg;
}

// True when a socket of this process can bind the port on 127.0.0.1 now.
bool PortIsFree(int port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  const bool free = bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
  closesocket(s);
  return free;
}

// The first port from `from` up that this process can bind on 127.0.0.1 and whose next
// port is free too, held open.
SOCKET HoldFirstFreePort(int from, int *port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  for (int p = from; p < 65535; ++p) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(p));
    if (PortIsFree(p + 1) && bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
      listen(s, 1);
      *port = p;
      return s;
    }
  }
  closesocket(s);
  return INVALID_SOCKET;
}

// Connects to the port from this process and sends the text.
SOCKET SendFromHere(int port, const std::string &text) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  if (connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  send(s, text.data(), static_cast<int>(text.size()), 0);
  return s;
}

TEST_F(AccountLibraryTest, TheListenerTakesTheNextPortAndOnlyThisProcess) {
  // The search starts at 800: the relay takes a port there, below the system's own ports.
  // (Relays of tests running beside this one take and free ports from 800 up at any time,
  // so which one is not fixed.)
  const int from = 20000 + static_cast<int>(getpid() % 4000) * 2;
  {
    LoopbackRelay first;
    ASSERT_TRUE(first.Listen(5000));
    EXPECT_GE(first.Port(), kRelayFirstPort);
    EXPECT_LT(first.Port(), from);
  }
  // In a range that is this process's alone, a taken port is passed over for the next one.
  int held = 0;
  const SOCKET taken = HoldFirstFreePort(from, &held);
  ASSERT_NE(taken, INVALID_SOCKET);
  LoopbackRelay relay(held);
  ASSERT_TRUE(relay.Listen(5000));
  EXPECT_EQ(relay.Port(), held + 1);
  EXPECT_EQ(relay.Block().port, relay.Port());

  // Another process is refused: its connection is closed unread.
  const std::string client = std::string(NORVON_STANDIN_FOLDER) + "/acctbridge_client 127.0.0.1 " +
                             std::to_string(relay.Port()) + " FROM-ELSEWHERE";
  const int status = std::system(client.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // connected, no answer
  // This process's line is taken.
  const SOCKET mine = SendFromHere(relay.Port(), "ABV1|VERIFY|x|y\n");
  ASSERT_NE(mine, INVALID_SOCKET);
  ASSERT_TRUE(relay.WaitForLine());
  EXPECT_STREQ(relay.Line(), "ABV1|VERIFY|x|y\n");
  EXPECT_EQ(relay.Block().lineReceived, 1);
  closesocket(mine);
  closesocket(taken);
  WSACleanup();
}

TEST_F(AccountLibraryTest, TheListenersFailuresAreBoundedAndReported) {
  // Nobody connects: the wait ends with the accept failure.
  {
    LoopbackRelay relay;
    ASSERT_TRUE(relay.Listen(200));
    EXPECT_FALSE(relay.WaitForLine());
    EXPECT_EQ(relay.Error(), kRelayAcceptFailed);
  }
  // The connection ends before a line feed.
  {
    LoopbackRelay relay;
    ASSERT_TRUE(relay.Listen(2000));
    const SOCKET s = SendFromHere(relay.Port(), "no line feed");
    shutdown(s, 1);  // the end of its data, the socket still ours
    EXPECT_FALSE(relay.WaitForLine());
    EXPECT_EQ(relay.Error(), kRelayReceiveFailed);
    closesocket(s);
  }
  // 126 bytes without a line feed.
  {
    LoopbackRelay relay;
    ASSERT_TRUE(relay.Listen(2000));
    const SOCKET s = SendFromHere(relay.Port(), std::string(200, 'a'));
    EXPECT_FALSE(relay.WaitForLine());
    EXPECT_EQ(relay.Error(), kRelayReceiveFailed);
    closesocket(s);
  }
}

TEST(SplitReplyFieldsTest, FieldsAreCutAtBarsTrimmedAndBounded) {
  const char *answer = "x| -12 |  冻结帐户  \n";
  char field[8];
  const char *p = SplitReplyFields(answer, field, sizeof field);
  EXPECT_STREQ(field, "x");
  p = SplitReplyFields(p, field, sizeof field);
  EXPECT_STREQ(field, "-12");
  char text[32];
  p = SplitReplyFields(p, text, sizeof text);
  EXPECT_STREQ(text, "冻结帐户");
  EXPECT_EQ(*p, 0);
  // A field longer than the buffer is cut to size - 1.
  SplitReplyFields("abcdefghijkl|z", field, sizeof field);
  EXPECT_STREQ(field, "abcdefg");
  // Never inside a double-byte character.
  SplitReplyFields("abcdef冻结", field, sizeof field);
  EXPECT_STREQ(field, "abcdef");
}

}  // namespace
