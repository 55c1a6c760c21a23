// The frame's connection against the quote peer on loopback, with the real login dialog:
// the start-up through "联      机", "退      出", "脱机浏览" and "-auto"; the reconnect after a
// dropped link with the subscription, quotes, news and charts back; a peer that refuses
// twelve times; the manual disconnect and connect; the forced logout; a cancelled reconnect
// login; the timer during the reconnect dialog.
#include <algorithm>

#include "datacore/TDataIO.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestRing.h"
#include "datacore/TRequestOperations.h"
#include "elib/PackTime.h"
#include "frame/FrameMessages.h"
#include "mainframe/AcctBridge.h"
#include "mainframe/ClientRight.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/MenuBarSupport.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "quoteviews/TAlarm.h"
#include "platform/Gbk.h"
#include "platform/Process.h"
#include "sim/quote/SocketIo.h"

namespace {

using sim::quote::Role;

// Counts the reconnect schedule's calls and the link heartbeats of the timer's ticks.
class ReconnectCountingFrame : public TMFrame {
 public:
  using TMFrame::TMFrame;
  void AutoReconnect() override {
    ++attempts;
    TMFrame::AutoReconnect();
  }
  int attempts = 0;
};

class ReconnectTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    FrameServices services = RecordingFrameServices();
    services.loginDialog = MakeClientRightLogin;
    if (realMenus) services.menus = MakeFrameMenus;
    SetFrameServices(std::move(services));
    PrepareLoginDialog();
  }
  void TearDown() override {
    if (HMODULE m = GetModuleHandle(kAcctBridgeModule)) FreeLibrary(m);
    TNormalClnt::SetAccountLibraryLogin(nullptr, nullptr);
    platform::SetCommandLine("");
    ConnectedFrameTest::TearDown();
  }
  // Starts the frame; the login dialog's next modal loop runs inLoop.
  ReconnectCountingFrame *StartWith(std::function<void(TClientRight *)> inLoop) {
    driver.AnswerNextModal([this, inLoop] {
      auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      inLoop(dlg);
    });
    return Start<ReconnectCountingFrame>();
  }
  ReconnectCountingFrame *StartOnline() {
    auto *f = StartWith([this](TClientRight *dlg) { driver.Click(dlg->Button1); });
    return f;
  }
  // The peer has taken the frame's real-time link: it takes a connection on a thread of
  // its own, and what it pushes or drops before that reaches nobody.
  bool PushLinkTaken() {
    return Until([&] { return peer.PushConnections() == 1; });
  }
  // The next login dialog (mode 1) runs inLoop.
  void AnswerLogin(std::function<void(TClientRight *)> inLoop) {
    driver.AnswerNextModal([this, inLoop] {
      auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      inLoop(dlg);
    });
  }
  size_t RequestsOf(uint8_t type) const { return peer.FramesOf(type).size(); }
  bool realMenus = false;  // the frame's own menus instead of the recording ones
  // Ticks of the frame's one-second timer.
  static void DumpBoxes() {
    for (const auto &b : platform::MessageBoxScript::Records())
      std::printf("BOX [%s] [%s]\n", platform::GbkToUtf8(b.text).c_str(), platform::GbkToUtf8(b.caption).c_str());
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) driver.Advance(1000);
  }
};

TEST_F(ReconnectTest, TheLoginDialogLogsInAndTheStartUpConnects) {
  auto *f = StartOnline();
  EXPECT_EQ(f->closingAtStartup, 0);
  EXPECT_NE(f->marketStore, nullptr);
  EXPECT_EQ(TDataIO::status, 0);
  ASSERT_NE(RequestLink(), nullptr);
  ASSERT_NE(RealTimeLink(), nullptr);
  EXPECT_EQ(f->reconnectCounter, 12);
  EXPECT_EQ(f->ConnectionState(), 3);
  EXPECT_STREQ(f->quoteUser, "trader");
  EXPECT_STREQ(f->quotePassword, "secret1");
  EXPECT_FALSE(f->ModalDialogOpen());
  EXPECT_FALSE(f->LoginDialogOpen());
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(ReconnectTest, WithTheAccountLibraryTheLoginCarriesTheDeploymentsPair) {
  const std::string target = std::string(NORVON_STANDIN_FOLDER) + "/acctbridge/full/AcctBridge.so";
  ASSERT_EQ(symlink(target.c_str(), (tree.bin + "/AcctBridge.so").c_str()), 0);
  std::vector<ServerEntry> entries = ReadServerEntries();
  std::snprintf(entries[0].loginServer, sizeof entries[0].loginServer, "127.0.0.1");
  entries[0].loginPort = peer.Port(Role::Login);
  WriteServerEntries(entries, 0);
  WritePrivateProfileString("AcctBridge", "UserName", "deploy", kProgramServerIni);
  ASSERT_TRUE(WriteSecretSetting(kProgramServerIni, "AcctBridge", "Password", "dpw77"));
  peer.AddAccount("deploy", "dpw77");  // the user's own account would be refused
  auto *f = StartWith([this](TClientRight *dlg) {
    EXPECT_TRUE(dlg->AccountLibraryLoaded());
    EXPECT_EQ(dlg->Edit2->Text(), "");  // no saved password with the library
    dlg->Edit2->SetText("secret1");
    driver.Click(dlg->Button1);
  });
  EXPECT_EQ(f->ConnectionState(), 3);
  ASSERT_EQ(peer.LoginLines().size(), 1u);
  EXPECT_EQ(peer.LoginLines()[0].line, "ABV1|VERIFY|trader|secret1");
}

TEST_F(ReconnectTest, AutoConnectsWithoutAClick) {
  platform::SetCommandLine("norvon -auto");
  auto *f = StartWith([](TClientRight *) {});
  EXPECT_NE(RealTimeLink(), nullptr);
  EXPECT_EQ(f->reconnectCounter, 12);
}

TEST_F(ReconnectTest, ExitClosesTheFrameWithoutQuestions) {
  auto *f = StartWith([this](TClientRight *dlg) { driver.Click(dlg->Button2); });
  EXPECT_EQ(f->closingAtStartup, 1);
  EXPECT_EQ(RequestLink(), nullptr);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(ReconnectTest, OfflineBrowsingWarnsAndStaysOffline) {
  auto *f = StartWith([this](TClientRight *dlg) { driver.Click(dlg->Button3); });
  Show();
  EXPECT_EQ(Boxes("脱机浏览时不会显示即时数据。  "), 1u);
  EXPECT_EQ(f->ConnectionState(), 0);
  EXPECT_NE(f->marketStore, nullptr);
  EXPECT_EQ(f->reconnectCounter, -1);
  Ticks(12);
  EXPECT_EQ(f->attempts, 0);
  EXPECT_TRUE(peer.Subscriptions().empty());
}

TEST_F(ReconnectTest, ADroppedLinkIsReconnectedWithNothingLost) {
  auto *f = StartOnline();
  FakePageHost *host = Show();
  ASSERT_NE(host, nullptr);
  FakeView *chart = host->Add(VIEW_TECH, STKPTR(2, 0, 1));
  chart->subscriptions = {STKMS{2, 1}};
  FakeView *news = host->Add(VIEW_NEWS);
  f->UpdatePushSubscription(false);
  ASSERT_TRUE(Until([&] {
    const auto s = Subscribed();
    return std::find(s.begin(), s.end(), std::make_pair(2, 1)) != s.end();
  }));
  auto before = Subscribed();
  std::sort(before.begin(), before.end());
  // The start-up's requests are answered first: a news list still on its way when the link
  // drops would take the reconnect's news request into it, and no new one would be sent.
  ASSERT_TRUE(Until([] { return RequestRing().Count() == 0; }));
  const size_t newsBefore = RequestsOf(sim::quote::kReqNews);
  const int reloadsBefore = chart->reloads;
  const int newsRefreshesBefore = news->newsRefreshes;

  ASSERT_TRUE(PushLinkTaken());
  ASSERT_EQ(peer.DropPushConnections(), 1);
  ASSERT_TRUE(Until([] { return RealTimeLink() == nullptr; }));
  EXPECT_NE(RequestLink(), nullptr);
  Ticks(1);  // counter 12: at once
  EXPECT_EQ(f->attempts, 1);
  ASSERT_NE(RealTimeLink(), nullptr);
  EXPECT_EQ(f->reconnectCounter, 12);
  ASSERT_TRUE(Until([&] { return peer.PushConnections() == 1 && !peer.Subscribed().empty(); }));
  auto after = Subscribed();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  // The news is asked again, the chart reloaded, the news view refreshed.
  ASSERT_TRUE(Until([&] { return RequestsOf(sim::quote::kReqNews) > newsBefore; }));
  EXPECT_GT(chart->reloads, reloadsBefore);
  EXPECT_GT(news->newsRefreshes, newsRefreshesBefore);
  // Quotes reach the windows again.
  chart->notices.clear();
  ASSERT_EQ(peer.PushQuote(2, 1), 1);
  ASSERT_TRUE(Until([&] {
    for (const auto &n : chart->notices)
      if (n.code == kNotifyQuote) return true;
    return false;
  }));
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(ReconnectTest, APeerThatRefusesIsTriedTwelveTimesThenTheUserIsAskedOnce) {
  auto *f = StartOnline();
  Show();
  peer.Stop();
  ASSERT_TRUE(Until([] { return RealTimeLink() == nullptr && RequestLink() == nullptr; }));
  platform::MessageBoxScript::QueueAnswer(IDNO);
  for (int tick = 0; tick < 80 && platform::MessageBoxScript::Count() == 0; ++tick) Ticks(1);
  EXPECT_EQ(f->attempts, 12);
  EXPECT_EQ(Boxes("网络故障，与服务器的连接已断开。是否重新连接？  "), 1u);
  EXPECT_EQ(f->reconnectCounter, -1);
  EXPECT_EQ(f->Panel5->Hint(), "未联机");
  Ticks(20);
  EXPECT_EQ(f->attempts, 12);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
}

TEST_F(ReconnectTest, ManualDisconnectAndConnect) {
  auto *f = StartOnline();
  Show();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  f->C1Click(f);
  EXPECT_EQ(f->ConnectionState(), 3);  // no: nothing
  platform::MessageBoxScript::QueueAnswer(IDYES);
  f->C1Click(f);
  EXPECT_EQ(Boxes("断开与服务器的连接？  "), 2u);
  EXPECT_EQ(f->ConnectionState(), 0);
  EXPECT_EQ(f->reconnectCounter, -1);
  EXPECT_EQ(f->Panel5->Hint(), "未联机");
  Ticks(12);
  EXPECT_EQ(f->attempts, 0);

  // Connect: the reconnect login (offline browsing off, "取      消"), then the real-time link.
  const size_t sysBefore = RequestsOf(sim::quote::kReqSysMessages);
  AnswerLogin([this](TClientRight *dlg) {
    EXPECT_FALSE(dlg->Button3->Enabled());
    EXPECT_EQ(dlg->Button2->Caption(), "取      消");
    driver.Click(dlg->Button1);
  });
  f->C1Click(f);
  EXPECT_EQ(f->ConnectionState(), 3);
  EXPECT_EQ(f->reconnectCounter, 12);
  EXPECT_TRUE(Until([&] { return RequestsOf(sim::quote::kReqSysMessages) > sysBefore; }));
  EXPECT_TRUE(Until([&] { return peer.PushConnections() == 1 && !peer.Subscribed().empty(); }));
}

TEST_F(ReconnectTest, ACancelledReconnectLoginLeavesTheFrameOfflineWithoutAMessage) {
  auto *f = StartOnline();
  Show();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  f->C1Click(f);
  platform::MessageBoxScript::Clear();
  AnswerLogin([this](TClientRight *dlg) { driver.Click(dlg->Button2); });
  f->C1Click(f);
  EXPECT_EQ(f->ConnectionState(), 0);
  EXPECT_EQ(f->closingAtStartup, 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(ReconnectTest, TheTimerTouchesNoLinkWhileTheReconnectDialogIsUp) {
  auto *f = StartOnline();
  Show();
  // A drop was seen (counter 12); the user reconnects by hand while the link is missing.
  ASSERT_TRUE(PushLinkTaken());
  ASSERT_EQ(peer.DropPushConnections(), 1);
  ASSERT_TRUE(Until([] { return RealTimeLink() == nullptr; }));
  const size_t beatsBefore = Heartbeats(Role::Info);
  AnswerLogin([&](TClientRight *dlg) {
    EXPECT_TRUE(f->LoginDialogOpen());
    Ticks(60);  // the reconnect schedule and the 57-tick heartbeat fall due
    EXPECT_EQ(f->attempts, 0);
    driver.Click(dlg->Button1);
  });
  f->C1Click(f);
  EXPECT_FALSE(f->LoginDialogOpen());
  EXPECT_EQ(f->ConnectionState(), 3);
  peer.WaitFor([] { return false; }, 100);
  EXPECT_EQ(Heartbeats(Role::Info), beatsBefore);
}

TEST_F(ReconnectTest, AForcedLogoutDropsBothLinksAndTellsWhy) {
  auto *f = StartOnline();
  Show();
  ASSERT_TRUE(PushLinkTaken());
  ASSERT_EQ(peer.PushLogout("您的帐号已在其他地点登录。"), 1);
  ASSERT_TRUE(Until([] { return platform::MessageBoxScript::Count() == 1; }));
  EXPECT_EQ(Boxes("您的帐号已在其他地点登录。"), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
  EXPECT_EQ(f->ConnectionState(), 0);
  EXPECT_EQ(f->reconnectCounter, -1);
  EXPECT_EQ(f->Panel5->Hint(), "未联机");
  Ticks(12);
  EXPECT_EQ(f->attempts, 0);

  // Without a notice block, and with a notice of no text: the fixed text.
  for (bool block : {false, true}) {
    platform::MessageBoxScript::Clear();
    LPARAM notice = 0;
    if (block) notice = reinterpret_cast<LPARAM>(EMemAlloc(kLogoutNoticeSize));
    PostMessage(f->Handle(), WM_FRAME_CONNECTIONEVENT, kConnectionForcedLogout, notice);
    driver.Pump();
    EXPECT_EQ(Boxes("由于其他同名用户登录，您已被行情服务器断开。  "), 1u) << block;
  }
}

// The frame with its real menus: the connection is made and dropped from the "系统" menu
// opened on the menu bar.
class ReconnectMenuTest : public ReconnectTest {
 protected:
  ReconnectMenuTest() { realMenus = true; }
  // The port the real-time link connects to.
  static void SetPushPort(int port) {
    WritePrivateProfileString("Server", "Port2", std::to_string(port).c_str(), kProgramServerIni);
  }
  // A loopback port that nobody listens on: bound a moment ago and let go.
  static int DeadPort() {
    uint16_t port = 0;
    int fd = sim::quote::ListenTcp("127.0.0.1", 0, &port);
    if (fd < 0) return 0;
    sim::quote::CloseFd(fd);
    return port;
  }
  // The connect item's caption as the "系统" menu shows it, "" when neither is shown.
  std::string ConnectItem(TMFrame *f, const std::string &choose = "") {
    const platform::ShownPopupMenu menu = OpenBarMenu(driver, f, "系统", choose);
    for (const char *caption : {"连接主站(&C)", "断开连接(&D)"}) {
      if (FindShownItem(menu.items, caption)) return caption;
    }
    return "";
  }
};

// A real-time link that cannot connect at start-up is reported once and not retried by the
// timer; "系统" offers the connection, which logs in again and brings both links; online it
// offers the disconnection, which asks first; a connection whose real-time part fails again
// keeps the request link, asks it for the system messages and reports the failure.
TEST_F(ReconnectMenuTest, TheSystemMenuConnectsAndDisconnectsAfterARealTimeLinkThatFailed) {
  const int dead = DeadPort();
  ASSERT_GT(dead, 0);
  SetPushPort(dead);
  auto *f = StartOnline();
  Show();
  ASSERT_EQ(Boxes("连接服务器失败，无法取得即时数据。  "), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "网络错误");
  EXPECT_EQ(f->ConnectionState(), 1);
  EXPECT_EQ(f->reconnectCounter, -1);
  Ticks(15);
  EXPECT_EQ(f->attempts, 0);
  EXPECT_EQ(ConnectItem(f), "连接主站(&C)");

  // The port back: "连接主站" runs the reconnect login and connects the real-time link.
  SetPushPort(peer.Port(Role::Push));
  AnswerLogin([this](TClientRight *dlg) {
    EXPECT_EQ(dlg->Button2->Caption(), "取      消");
    driver.Click(dlg->Button1);
  });
  ConnectItem(f, "连接主站(&C)");
  EXPECT_EQ(f->ConnectionState(), 3);
  EXPECT_EQ(f->reconnectCounter, 12);
  EXPECT_TRUE(Until([&] { return peer.PushConnections() == 1; }));

  // Online: "断开连接" asks, then drops both links.
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  EXPECT_EQ(ConnectItem(f, "断开连接(&D)"), "断开连接(&D)");
  EXPECT_EQ(Boxes("断开与服务器的连接？  "), 1u);
  EXPECT_EQ(f->ConnectionState(), 0);
  EXPECT_EQ(f->Panel5->Hint(), "未联机");
  EXPECT_EQ(ConnectItem(f), "连接主站(&C)");

  // The real-time part fails again: the request link stays and is asked for the messages.
  SetPushPort(dead);
  const size_t sysBefore = RequestsOf(sim::quote::kReqSysMessages);
  platform::MessageBoxScript::Clear();
  AnswerLogin([this](TClientRight *dlg) { driver.Click(dlg->Button1); });
  ConnectItem(f, "连接主站(&C)");
  EXPECT_EQ(Boxes("连接服务器失败，无法取得即时数据。  "), 1u);
  EXPECT_EQ(f->ConnectionState(), 1);
  EXPECT_EQ(RealTimeLink(), nullptr);
  EXPECT_TRUE(Until([&] { return RequestsOf(sim::quote::kReqSysMessages) > sysBefore; }));
  EXPECT_EQ(ConnectItem(f), "连接主站(&C)");
}

// A new name table, a reconnect and a new trading day that arrive while a box of the
// program is up (系统 → 断开连接's question) leave the charts and the boards' blocks as
// they are until the box is answered; then each chart is reloaded once, however many came.
// Without a box they reload at once.
TEST_F(ReconnectMenuTest, ReloadsWaitForTheBoxUpAndRunOnceWhenItCloses) {
  auto *f = StartOnline();
  FakePageHost *host = Show();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(PushLinkTaken());
  FakeView *chart = host->Add(VIEW_TECH, STKPTR(0, 0, 1));
  FakeView *board = host->Add(VIEW_REPORT);
  TMarketData *m0 = TDataIO::Market(0);
  TMarketData *m1 = TDataIO::Market(1);
  ASSERT_TRUE(m0 && m1);
  ASSERT_TRUE(m0->IsCategoryOpen(0));
  ASSERT_NE(DayOfWeek(m0->clock), 0);
  ASSERT_NE(DayOfWeek(m0->clock), 6);
  auto boardRebuilds = [&] {
    int n = 0;
    for (const auto &call : board->notices) n += call.code == kNotifyMarketData;
    return n;
  };
  // The arrivals, each waited for until the frame has taken it.
  auto nameTable = [&] {
    m1->quotes[5].last = 777;
    RequestOperations().RequestNameTable(0);
    RequestOperations().RequestNameTable(1);
    ASSERT_TRUE(Until([&] { return m1->quotes[5].last == 0; })) << "no name table came";
  };
  auto reconnect = [&] {
    const int attempts = f->attempts;
    ASSERT_EQ(peer.DropPushConnections(), 1);
    ASSERT_TRUE(Until([] { return RealTimeLink() == nullptr; }));
    Ticks(1);
    ASSERT_EQ(f->attempts, attempts + 1);
    ASSERT_NE(RealTimeLink(), nullptr);
    ASSERT_TRUE(PushLinkTaken());
  };
  auto newDay = [&] {
    for (int c = 0; c < m0->CategoryCount(); ++c) {
      m0->tradingDate[c] = m0->clock;
      PackedDatePrevDay(m0->tradingDate[c]);
    }
    do {
      Ticks(1);
    } while (TMFrame::timerState.tickCount % 63 != 0);
    ASSERT_EQ(PackTimeDate(m0->tradingDate[0]), PackTimeDate(m0->clock));
    // The name tables the new day asks for later are not this case's.
    TMFrame::timerState.nameTableCountdown = 0;
  };
  struct Case {
    const char *name;
    std::vector<std::function<void()>> arrivals;
    int nameTables;  // arrivals of the two markets' name tables
  };
  const Case cases[] = {
      {"a name table, twice", {nameTable, nameTable}, 2},
      {"a reconnect", {reconnect}, 0},
      {"a new trading day", {newDay}, 0},
      {"all three", {newDay, reconnect, nameTable}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without a box: at once.
    int reloads = chart->reloads;
    int rebuilds = boardRebuilds();
    for (const auto &arrive : c.arrivals) {
      arrive();
      if (HasFatalFailure()) return;
    }
    driver.Pump();
    EXPECT_EQ(chart->reloads, reloads + static_cast<int>(c.arrivals.size()));
    // Each market's table rebuilds the blocks when it arrives.
    EXPECT_EQ(boardRebuilds(), rebuilds + 2 * c.nameTables);

    // Under the box: nothing until it is answered, then once.
    reloads = chart->reloads;
    rebuilds = boardRebuilds();
    bool arrived = false;
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::Answer answer;
    answer.result = IDNO;
    answer.onShow = [&] {
      for (const auto &arrive : c.arrivals) arrive();
      driver.Pump();
      EXPECT_EQ(chart->reloads, reloads);
      EXPECT_EQ(boardRebuilds(), rebuilds);
      arrived = true;
    };
    platform::MessageBoxScript::Queue(answer);
    EXPECT_EQ(ConnectItem(f, "断开连接(&D)"), "断开连接(&D)");
    ASSERT_EQ(Boxes("断开与服务器的连接？  "), 1u);
    ASSERT_TRUE(arrived);
    driver.Pump();
    EXPECT_EQ(f->ConnectionState(), 3);
    EXPECT_EQ(chart->reloads, reloads + 1);
    EXPECT_EQ(boardRebuilds(), rebuilds + (c.nameTables > 0 ? 1 : 0));
  }
}

// While a box holds back the reloads of a new name table, the alerts have followed the
// table already: a push tests them, and the alert fires at once. Once the box is answered
// it is still on its contract and still fired (the reloads do not arm it again).
TEST_F(ReconnectMenuTest, AlertsAreTestedWhileTheReloadsOfANewNameTableWaitForABox) {
  auto *f = StartOnline();
  ASSERT_NE(Show(), nullptr);
  ASSERT_TRUE(PushLinkTaken());
  ASSERT_NE(AlarmEngine, nullptr);
  AlarmEngine->soundOption = false;
  AlarmData alarm;
  alarm.instrument = STKPTR(0, 0, 1);
  alarm.priceUpper = 0.0001f;
  ASSERT_GE(AlarmEngine->Add(alarm), 0);
  TMarketData *m0 = TDataIO::Market(0);
  auto push = [&] {
    m0->quotes[1].last = 0;
    ASSERT_EQ(peer.PushQuote(0, 1), 1);
    ASSERT_TRUE(Until([&] { return m0->quotes[1].last != 0; })) << "no push came";
  };
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::Answer answer;
  answer.result = IDNO;
  bool pushed = false;
  answer.onShow = [&] {
    TMarketData *m1 = TDataIO::Market(1);
    m1->quotes[5].last = 777;
    RequestOperations().RequestNameTable(0);
    RequestOperations().RequestNameTable(1);
    ASSERT_TRUE(Until([&] { return m1->quotes[5].last == 0; })) << "no name table came";
    push();
    EXPECT_NE(AlarmEngine->At(0).reasons, 0u) << "no alert was tested under the box";
    pushed = true;
  };
  platform::MessageBoxScript::Queue(answer);
  EXPECT_EQ(ConnectItem(f, "断开连接(&D)"), "断开连接(&D)");
  ASSERT_TRUE(pushed);
  driver.Pump();
  ASSERT_EQ(AlarmEngine->Count(), 1);
  EXPECT_EQ(AlarmEngine->At(0).instrument, STKPTR(0, 0, 1));
  EXPECT_NE(AlarmEngine->At(0).reasons, 0u) << "armed again once the box went";
}

}  // namespace
