// Opening the request link's path through each proxy kind and through the relay, against
// the in-process test proxy and the quote-server peer: the handshakes, the refusal texts,
// answers that arrive in pieces, silent proxies and relays, and the real proxy servers of
// the distribution when they are installed.
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datacore/tests/QuoteLinkTestSupport.h"
#include "sim/quote/ProxyProcess.h"
#include "sim/quote/TestProxy.h"

using sim::quote::ProxyBehaviour;
using sim::quote::ProxyKind;
using sim::quote::ProxyProcess;
using sim::quote::Role;
using sim::quote::TestProxy;

namespace {

// The default value stands for a proxy without authentication: CertUser is written as 0 and both
// texts are empty, which is also what the proxy must then have recorded.
struct Credentials {
  bool cert = false;
  std::string user;
  std::string password;
};

// Fixture for one connection at a time through a proxy. A test starts the proxy, writes the
// settings that point to it, and only then connects, because the proxy's port is known only once
// it runs.
class ProxyPathTest : public QuoteLinkTest {
 protected:
  void SetUp() override {
    QuoteLinkTest::SetUp();
    // Straight to the information server, so that each test opens one path.
    ProgramIni("NOJH", "1");
    ProgramIni("Address", kInfoHost);
  }
  void TearDown() override {
    // Destroyed here because as a member it would otherwise live until the fixture's destructor,
    // after the base class has torn down its own state.
    proxy_.reset();
    QuoteLinkTest::TearDown();
  }

  // Writes the user's proxy settings; kind is 1 for SOCKS 5, 2 for SOCKS 4 and 3 for HTTP. The
  // password goes through the secret writer, not UserFile. The ASSERT leaves only this helper, so
  // a failed write marks the test failed but the caller runs on.
  void UseProxy(int kind, uint16_t port, const Credentials &c = {}) {
    UserFile("ProxyServer", "UseProxy", std::to_string(kind));
    UserFile("ProxyServer", "Address", "127.0.0.1");
    UserFile("ProxyServer", "Port", std::to_string(port));
    UserFile("ProxyServer", "CertUser", c.cert ? "1" : "0");
    UserFile("ProxyServer", "UserName", c.user);
    ASSERT_TRUE(WriteSecretSetting(UserIni().c_str(), "ProxyServer", "Password", c.password.c_str()));
  }
  // A fresh proxy (with no handshakes recorded yet).
  void StartProxy(const ProxyBehaviour &b) {
    // Without this the new proxy would be constructed while the old one still exists, since the
    // assignment destroys the old object last.
    proxy_.reset();
    proxy_ = std::make_unique<TestProxy>(b);
    ASSERT_TRUE(proxy_->Start());
  }
  // The number the settings use for a proxy kind; whatever is neither SOCKS 5 nor SOCKS 4 counts
  // as HTTP, 3.
  static int KindOf(ProxyKind kind) { return kind == ProxyKind::Socks5 ? 1 : kind == ProxyKind::Socks4 ? 2 : 3; }

  // Connects once; the result and the link's message text. `release`: let held answers go.
  int ConnectOnce(std::string *text, bool release = false) {
    // Connect blocks until the whole answer has arrived, so the held part must be let go from a
    // second thread. It waits for one held answer first, which ensures the link really sees two
    // pieces.
    std::thread releaser;
    if (release) releaser = std::thread([this] {
      if (proxy().WaitForHeld(1)) proxy().ReleaseHeld();
    });
    TNormalClnt link;
    const int r = link.Connect(nullptr, 0);
    *text = link.MessageText();
    // A std::thread that is still joinable when destroyed ends the program, so the join must come
    // before every return.
    if (releaser.joinable()) releaser.join();
    return r;
  }

  // Dereferences without a check: StartProxy must have run. Tests against a real server don't use
  // it, and must not pass release to ConnectOnce.
  TestProxy &proxy() { return *proxy_; }
  std::unique_ptr<TestProxy> proxy_;
};

// Each row must give a working tunnel, whatever form the proxy's answer takes. Bytes of the answer
// left unread would be taken for the start of the server's reply, so a successful login also
// proves that the handshake was consumed to its exact end.
TEST_F(ProxyPathTest, EachProxyKindOpensATunnelToTheServer) {
  struct Case {
    const char *name;
    ProxyBehaviour behaviour;
    Credentials credentials;
    const char *address = nullptr;  // the server's host as the settings name it
    // Must be true for a row that sets holdAfter; otherwise nobody releases the rest of the answer
    // and the link waits in vain.
    bool hold = false;
  };
  std::vector<Case> cases;
  auto behaviour = [](ProxyKind kind) {
    ProxyBehaviour b;
    b.kind = kind;
    // Only the proxy is given an address for this name. The row that uses it expects the name
    // itself as target, so the link has to pass it on unresolved.
    b.hosts["infohost"] = "127.0.0.2";
    return b;
  };
  cases.push_back({"socks5", behaviour(ProxyKind::Socks5), {}});
  ProxyBehaviour socks5Auth = behaviour(ProxyKind::Socks5);
  socks5Auth.user = "puser";
  socks5Auth.password = "ppass";
  cases.push_back({"socks5 with user and password", socks5Auth, {true, "puser", "ppass"}});
  ProxyBehaviour domainBound = behaviour(ProxyKind::Socks5);
  domainBound.bound = ProxyBehaviour::Bound::Domain;
  // The first three bytes of a SOCKS 5 reply are version, code and a reserved byte. The address
  // type, which decides how long the rest is, therefore comes only with the second piece.
  domainBound.holdAfter = 3;  // and the reply in two pieces
  cases.push_back({"socks5 reply with a domain bound address", domainBound, {}, nullptr, true});
  ProxyBehaviour v6Bound = behaviour(ProxyKind::Socks5);
  // An IPv6 address makes the reply 4 + 16 + 2 = 22 bytes long instead of the 10 of an IPv4 one; a
  // reader with a fixed length would leave 12 bytes in the stream.
  v6Bound.bound = ProxyBehaviour::Bound::IPv6;
  cases.push_back({"socks5 reply with an IPv6 bound address", v6Bound, {}});
  cases.push_back({"socks5 to a host name", behaviour(ProxyKind::Socks5), {}, "infohost"});
  ProxyBehaviour socks4Held = behaviour(ProxyKind::Socks4);
  // A SOCKS 4 reply has 8 bytes. The first two already hold the result code, but the other six
  // must still be read before the login starts.
  socks4Held.holdAfter = 2;
  cases.push_back({"socks4", socks4Held, {}, nullptr, true});
  cases.push_back({"http", behaviour(ProxyKind::HttpConnect), {}});
  ProxyBehaviour httpAuth = behaviour(ProxyKind::HttpConnect);
  httpAuth.user = "puser";
  httpAuth.password = "ppass";
  cases.push_back({"http with Basic credentials", httpAuth, {true, "puser", "ppass"}});
  ProxyBehaviour lower = behaviour(ProxyKind::HttpConnect);
  lower.httpStatus = "http/1.1 200 connection established";
  cases.push_back({"http status in lower case", lower, {}});
  ProxyBehaviour httpHeld = behaviour(ProxyKind::HttpConnect);
  httpHeld.httpAnswer = "HTTP/1.1 200 OK\r\nProxy-Agent: test\r\n\r\n";
  // "HTTP/1.1 200 OK" has 15 characters, and its CR LF makes 17. The success code is thus known
  // before the blank line that ends the head has arrived.
  httpHeld.holdAfter = 17;  // the status line first, the rest of the head later
  cases.push_back({"http answer in two pieces", httpHeld, {}, nullptr, true});

  for (const Case &c : cases) {
    StartProxy(c.behaviour);
    UseProxy(KindOf(c.behaviour.kind), proxy().Port(), c.credentials);
    ProgramIni("Address", c.address ? c.address : kInfoHost);
    // The peer serves all rows, so the count of exactly one login below holds only if the log is
    // emptied for each row.
    peer.ClearLog();
    std::string text;
    EXPECT_EQ(ConnectOnce(&text, c.hold), kConnectOk) << c.name << ": " << text;
    ASSERT_TRUE(proxy().WaitForHandshakes(1)) << c.name;
    const auto h = proxy().Handshakes();
    ASSERT_EQ(h.size(), 1u) << c.name;
    EXPECT_TRUE(h[0].tunnelled) << c.name;
    EXPECT_EQ(h[0].targetHost, c.address ? c.address : kInfoHost) << c.name;
    EXPECT_EQ(h[0].targetPort, peer.Port(Role::Info)) << c.name;
    if (c.behaviour.kind == ProxyKind::Socks5) {
      // SOCKS 5 address types: 1 is an IPv4 address, 3 a domain name.
      EXPECT_EQ(h[0].addressType, c.address ? 3 : 1) << c.name;
    }
    EXPECT_EQ(h[0].user, c.credentials.user) << c.name;
    EXPECT_EQ(h[0].password, c.credentials.password) << c.name;
    // The login went through the tunnel, with nothing of the handshake left in front of it.
    const auto logins = peer.FramesOf(PKG_LOGIN);
    ASSERT_EQ(logins.size(), 1u) << c.name;
    EXPECT_TRUE(logins[0].headOk) << c.name;
  }
}

// The results fall into two groups. kConnectFailed with a text means that the proxy itself could
// not be used: unreachable, silent, or failing at authentication. kConnectFirstUnreachable means
// that the proxy answered but did not open the way to the server.
TEST_F(ProxyPathTest, RefusalsGiveTheirResultsAndTexts) {
  struct Case {
    const char *name;
    ProxyBehaviour behaviour;
    Credentials credentials;
    int result;
    const char *text;  // null: not checked
    const char *address = nullptr;
  };
  auto make = [](ProxyKind kind) {
    ProxyBehaviour b;
    b.kind = kind;
    return b;
  };
  std::vector<Case> cases;
  ProxyBehaviour noMethod = make(ProxyKind::Socks5);
  // In SOCKS 5 the method 0xFF says that none of the offered methods is acceptable.
  noMethod.methodReply = 0xFF;
  cases.push_back({"socks5 accepts no method", noMethod, {}, kConnectFailed, "代理服务器认证失败。"});
  ProxyBehaviour wantsAuth = make(ProxyKind::Socks5);
  // Method 2 is user name and password. The row leaves CertUser at 0, so the link has nothing to
  // send and reports that authentication is required, not that it failed.
  wantsAuth.methodReply = 0x02;
  cases.push_back({"socks5 asks for credentials the settings lack", wantsAuth, {}, kConnectFailed,
                   "代理服务器需要身份验证。"});
  ProxyBehaviour socks5Auth = make(ProxyKind::Socks5);
  socks5Auth.user = "puser";
  socks5Auth.password = "right";
  cases.push_back({"socks5 wrong password", socks5Auth, {true, "puser", "wrong"}, kConnectFailed, "代理服务器认证失败。"});
  ProxyBehaviour version = make(ProxyKind::Socks5);
  version.methodVersion = 4;
  cases.push_back({"socks5 answer of another version", version, {}, kConnectFailed, "代理服务器认证失败。"});
  ProxyBehaviour unreachable = make(ProxyKind::Socks5);
  unreachable.connectCode = 5;
  cases.push_back({"socks5 target refused", unreachable, {}, kConnectFirstUnreachable, nullptr});
  cases.push_back({"socks4 with a host name", make(ProxyKind::Socks4), {}, kConnectFailed, "SOCKS4 代理不支持域名。",
                   "infohost"});
  ProxyBehaviour rejected4 = make(ProxyKind::Socks4);
  rejected4.socks4Code = 91;
  cases.push_back({"socks4 request rejected", rejected4, {}, kConnectFirstUnreachable, nullptr});
  ProxyBehaviour httpAuth = make(ProxyKind::HttpConnect);
  httpAuth.user = "puser";
  httpAuth.password = "right";
  cases.push_back({"http 407 without credentials", httpAuth, {}, kConnectFailed, "代理服务器需要身份验证。"});
  cases.push_back({"http 407 with wrong credentials", httpAuth, {true, "puser", "wrong"}, kConnectFailed,
                   "代理服务器认证失败。"});
  ProxyBehaviour forbidden = make(ProxyKind::HttpConnect);
  forbidden.httpAnswer = "HTTP/1.1 403 Forbidden\r\n\r\n";
  cases.push_back({"http forbidden", forbidden, {}, kConnectFirstUnreachable, nullptr});
  ProxyBehaviour tiny = make(ProxyKind::HttpConnect);
  // The head is formally complete, 6 characters and two line ends, but it stops before any status
  // code. The expected text is the one for an unreachable proxy, not for a refusal.
  tiny.httpAnswer = "HTTP/1\r\n\r\n";
  cases.push_back({"http answer of 10 bytes", tiny, {}, kConnectFailed, "无法连接代理服务器。"});
  for (ProxyKind kind : {ProxyKind::Socks5, ProxyKind::Socks4, ProxyKind::HttpConnect}) {
    ProxyBehaviour silent = make(kind);
    silent.silent = true;
    cases.push_back({"silent proxy", silent, {}, kConnectFailed, "代理服务器响应超时。"});
  }

  for (const Case &c : cases) {
    StartProxy(c.behaviour);
    UseProxy(KindOf(c.behaviour.kind), proxy().Port(), c.credentials);
    ProgramIni("Address", c.address ? c.address : kInfoHost);
    TimeoutFor(c.behaviour.silent);
    std::string text;
    EXPECT_EQ(ConnectOnce(&text), c.result) << c.name;
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.name;
    }
    // The log is not cleared between rows, so a login that slipped through in one row makes the
    // later rows fail too; the first failing name is the one to look at.
    EXPECT_TRUE(peer.FramesOf(PKG_LOGIN).empty()) << c.name;
  }
  // SOCKS 4 refuses a host name before it sends anything.
  StartProxy(make(ProxyKind::Socks4));
  UseProxy(2, proxy().Port());
  ProgramIni("Address", "infohost");
  std::string text;
  ConnectOnce(&text);
  ASSERT_TRUE(proxy().WaitForHandshakes(1));
  // The handshake is recorded although no byte came: the link did connect to the proxy and gave up
  // only then.
  EXPECT_TRUE(proxy().Handshakes()[0].received.empty());

  // A proxy that cannot be reached at all.
  UseProxy(1, 1);
  // Relies on nothing listening on port 1 of the loopback address. The proxy started above still
  // runs, but on its own port.
  EXPECT_EQ(ConnectOnce(&text), kConnectFailed);
  EXPECT_EQ(text, "无法连接代理服务器。");
}

// This proxy demands no credentials, yet the header must be in the one request it receives: the
// link sends them at once and does not wait for a 407. Both pairs encode to 84 characters, longer
// than the 76 at which MIME encoders break lines, so an inserted line end would show.
TEST_F(ProxyPathTest, BasicCredentialsAreOneLineOfStandardBase64) {
  ProxyBehaviour b;
  b.kind = ProxyKind::HttpConnect;
  // Pairs of 63 bytes (a multiple of three: no padding) and 62 bytes (one '=').
  for (const std::string &password : {std::string(31, 'p'), std::string(30, 'q')}) {
    // With the colon the pairs have 31 + 1 + 31 = 63 and 31 + 1 + 30 = 62 bytes.
    const std::string user(31, 'u');
    StartProxy(b);
    UseProxy(3, proxy().Port(), {true, user, password});
    std::string text;
    EXPECT_EQ(ConnectOnce(&text), kConnectOk) << text;
    ASSERT_TRUE(proxy().WaitForHandshakes(1));
    const std::string expected = sim::quote::Base64Encode(user + ":" + password);
    const auto h = proxy().Handshakes();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NE(h[0].authorization.find(expected), std::string::npos) << h[0].authorization;
    EXPECT_EQ(expected.find('\n'), std::string::npos);
    const std::string sent(h[0].received.begin(), h[0].received.end());
    // Compares the exact bytes, with no space after the colon; the CR LF directly behind the text
    // shows that nothing follows it on the line.
    EXPECT_NE(sent.find("Proxy-Authorization:Basic " + expected + "\r\n"), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks that the request begins
    // with the CONNECT line.
    EXPECT_EQ(sent.rfind("CONNECT 127.0.0.2:" + std::to_string(peer.Port(Role::Info)) + " HTTP/1.0\r\n", 0), 0u);
  }
  char out[16];
  // Checks the link side's encoder against fixed values, independently of the simulator's encoder
  // used for the expected text above.
  Base64Encode("ab", 2, out, sizeof out);
  EXPECT_STREQ(out, "YWI=");
  Base64Encode("abc", 3, out, sizeof out);
  EXPECT_STREQ(out, "YWJj");
}

TEST_F(ProxyPathTest, AProxyPasswordInClearTextIsStoredProtectedOnceItServed) {
  ProxyBehaviour b;
  b.kind = ProxyKind::Socks5;
  b.user = "puser";
  b.password = "pp";
  StartProxy(b);
  UseProxy(1, proxy().Port(), {true, "puser", ""});
  // Must follow UseProxy, which has just written the same key through the secret writer; this puts
  // the clear text in its place.
  UserFile("ProxyServer", "Password", "pp");  // as an earlier version wrote it
  std::string text;
  ASSERT_EQ(ConnectOnce(&text), kConnectOk) << text;
  char stored[512];
  // Reads the raw value from the file, past the secret reader, to see the form in which it is
  // stored. The read below then shows that the password itself survived the change.
  GetPrivateProfileString("ProxyServer", "Password", "", stored, sizeof stored, UserIni().c_str());
  EXPECT_TRUE(IsProtectedSecret(stored)) << stored;
  char plain[32];
  EXPECT_EQ(ReadSecretSetting(UserIni().c_str(), "ProxyServer", "Password", plain, sizeof plain), kSecretProtected);
  EXPECT_STREQ(plain, "pp");
}

// ---- The relay ----

class RelayPathTest : public QuoteLinkTest {
 protected:
  // NOJH is not set here, unlike in the proxy fixture, so a login takes two hops: first the
  // balancer, then the information server.
  void SetUp() override {
    QuoteLinkTest::SetUp();
    ProgramIni("GC", "127.0.0.1");
    ProgramIni("GCPort", std::to_string(peer.Port(Role::Relay)));
    UserFile("ProxyServer", "GreenWay", "1");
  }
};

TEST_F(RelayPathTest, BothHopsOfABalancerLoginGoThroughTheRelay) {
  TNormalClnt link;
  ASSERT_EQ(link.Connect(nullptr, 0), kConnectOk) << link.MessageText();
  const auto requests = peer.RelayRequests();
  ASSERT_EQ(requests.size(), 2u);
  // The whole request is compared, and it is the same for both hops.
  for (const auto &r : requests) EXPECT_EQ(r, "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Norv/1.0\r\n\r\n");
  const auto frames = peer.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].viaRelay);
  EXPECT_EQ(frames[1].head.type, PKG_LOGIN2);
  // Counts connections made directly to the balancer's own port; zero means that its login came in
  // through the relay alone.
  EXPECT_EQ(peer.Accepted(Role::Balancer), 0);
}

// The relay is held to a stricter rule than an HTTP proxy: a 200 under HTTP/1.1 opens a proxy
// tunnel but is refused here.
TEST_F(RelayPathTest, RelayAnswersOtherThanHttp10With200AreRefused) {
  struct Case {
    const char *name;
    sim::quote::RelayBehaviour behaviour;
    int result;
    const char *text;
  };
  std::vector<Case> cases;
  sim::quote::RelayBehaviour http11;
  http11.answer = "HTTP/1.1 200 Connection established\r\n\r\n";
  cases.push_back({"HTTP/1.1 200", http11, kConnectFailed, "认证失败，无法通过绿色通道中转。"});
  sim::quote::RelayBehaviour refused;
  refused.answer = "HTTP/1.0 403 Forbidden\r\n\r\n";
  cases.push_back({"403", refused, kConnectFailed, "认证失败，无法通过绿色通道中转。"});
  sim::quote::RelayBehaviour closes;
  // Version and status would be accepted, but the blank line never comes. The closed connection
  // must give the receive error, which differs from the timeout text of the silent relay.
  closes.answer = "HTTP/1.0 200";
  closes.closeAfterAnswer = true;
  cases.push_back({"closed before the head ends", closes, kConnectFailed, "接收数据失败，无法通过绿色通道中转。"});
  sim::quote::RelayBehaviour silent;
  silent.silent = true;
  cases.push_back({"silent", silent, kConnectFailed, "接收数据超时，无法通过绿色通道中转。"});
  for (const Case &c : cases) {
    peer.SetRelayBehaviour(c.behaviour);
    TimeoutFor(c.behaviour.silent);
    TNormalClnt link;
    EXPECT_EQ(link.Connect(nullptr, 0), c.result) << c.name;
    EXPECT_STREQ(link.MessageText(), c.text) << c.name;
  }
}

TEST_F(RelayPathTest, TheRelayCanBeReachedThroughAProxyAndItsPortDefaultsTo443) {
  TestProxy proxy;
  ProxyBehaviour b;
  b.kind = ProxyKind::Socks5;
  proxy.SetBehaviour(b);
  ASSERT_TRUE(proxy.Start());
  UserFile("ProxyServer", "UseProxy", "1");
  UserFile("ProxyServer", "Address", "127.0.0.1");
  UserFile("ProxyServer", "Port", std::to_string(proxy.Port()));
  TNormalClnt link;
  EXPECT_EQ(link.Connect(nullptr, 0), kConnectOk) << link.MessageText();
  // One handshake for each hop, since each opens its own connection.
  ASSERT_TRUE(proxy.WaitForHandshakes(2));
  // The proxy is asked for the relay, not for the server: the path runs from the link to the
  // proxy, on to the relay and from there to the server.
  for (const auto &h : proxy.Handshakes()) EXPECT_EQ(h.targetPort, peer.Port(Role::Relay));
  proxy.Stop();

  // A null value deletes the key, so the read below has to fall back on the default port.
  WritePrivateProfileString("Server", "GCPort", nullptr, kProgramServerIni);
  ProxySettings s;
  ReadProxySettings(&s);
  EXPECT_EQ(s.relayPort, 443);
  EXPECT_STREQ(s.relayHost, "127.0.0.1");
  EXPECT_EQ(s.greenWay, 1);
}

// ---- Real proxy servers ----

TEST_F(ProxyPathTest, RealSocksServer) {
  std::string why;
  if (!ProxyProcess::Available(ProxyProcess::Kind::Socks5, &why)) GTEST_SKIP() << why;
  ProxyProcess socks;
  ASSERT_TRUE(socks.Start(ProxyProcess::Kind::Socks5, &why)) << why;
  ProgramIni("NetTimeoutMs", "10000");  // a real server may take its time over the first request
  // The same server process is used for both versions, 5 first and then 4.
  for (int kind : {1, 2}) {
    UseProxy(kind, socks.Port());
    std::string text;
    EXPECT_EQ(ConnectOnce(&text), kConnectOk) << "kind " << kind << ": " << text << "\n" << socks.Output();
  }
}

TEST_F(ProxyPathTest, RealHttpProxyWithBasicCredentials) {
  std::string why;
  if (!ProxyProcess::Available(ProxyProcess::Kind::Http, &why)) GTEST_SKIP() << why;
  ProxyProcess http;
  ASSERT_TRUE(http.Start(ProxyProcess::Kind::Http, &why, "puser", "ppass")) << why;
  ProgramIni("NetTimeoutMs", "10000");
  UseProxy(3, http.Port(), {true, "puser", "ppass"});
  std::string text;
  EXPECT_EQ(ConnectOnce(&text), kConnectOk) << text << "\n" << http.Output();
  // Without credentials it answers 407; wrong ones it answers with 401, which is neither 407
  // nor 200: a refusal without text.
  UseProxy(3, http.Port());
  EXPECT_EQ(ConnectOnce(&text), kConnectFailed);
  EXPECT_EQ(text, "代理服务器需要身份验证。");
  UseProxy(3, http.Port(), {true, "puser", "wrong"});
  EXPECT_EQ(ConnectOnce(&text), kConnectFirstUnreachable);
  // The log covers all three attempts, so a count of one means that only the first, with the right
  // credentials, reached the server.
  EXPECT_TRUE(peer.FramesOf(PKG_LOGIN).size() == 1u);
}

}  // namespace
