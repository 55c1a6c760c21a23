// The ways out of the program on the road's installation: a start given up at the quote
// login writes nothing it never read; the session's end by a signal while a chart's line
// menu is open or while the trading login goes to its server; the display lost while the
// close stands in its box, or while a trading store waits for its next try.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "forms/TScreen.h"
#include "frame/FrameMessages.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/Menu.h"
#include "platform/ScreenBackend.h"
#include "sim/DataFixtures.h"
#include "trading/PendingOrders.h"
#include "trading/TradingStores.h"

namespace {

// Every file below the folder, by its path, with its bytes.
std::map<std::string, std::string> FilesBelowFolder(const std::string &folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (const auto &e : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!e.is_regular_file(error)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out[e.path().string()] = bytes.str();
  }
  return out;
}

// What changed between two looks at a folder: "written", "made" or "removed" and the path.
std::vector<std::string> FileChanges(const std::map<std::string, std::string> &before,
                                     const std::map<std::string, std::string> &after) {
  std::vector<std::string> out;
  for (const auto &[path, bytes] : after) {
    auto was = before.find(path);
    if (was == before.end()) out.push_back("made " + path);
    else if (was->second != bytes) out.push_back("written " + path);
  }
  for (const auto &[path, bytes] : before)
    if (!after.count(path)) out.push_back("removed " + path);
  return out;
}

// The trader's own settings, none of them what a start writes by default (the time zone
// is the one the market table's load writes back as it reads it).
void WriteTradersSettings() {
  const std::pair<const char *, const char *> keys[] = {
      {"TickFirst", "0"},  {"TrendFirst", "0"},     {"Directbysell", "1"},          {"QuoteBoard", "1"},
      {"QuoteCol", "3"},   {"QuoteBlock", "自选股"}, {"WndPos", "0,120,60,900,640"}, {"TimeZone", "0"}};
  for (const auto &[key, value] : keys) ASSERT_TRUE(WriteUserString("Parameter", key, value));
  platform::FlushProfileCache();
}

// A start given up writes nothing it did not read: neither the settings of [Parameter]
// (read only after the login) nor any other file of the installation. Given up by 退出 in
// the login dialog, and by 脱机浏览 when the market data cannot be read.
TEST_F(RoadTest, RoadAStartGivenUpWritesNothingItNeverRead) {
  struct Case {
    const char *name;
    bool marketDataMissing;
    std::function<TControl *(TClientRight *)> button;
  };
  const Case cases[] = {
      {"退出", false, [](TClientRight *d) -> TControl * { return d->Button2; }},
      {"脱机浏览 without market data", true, [](TClientRight *d) -> TControl * { return d->Button3; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(WriteTradersSettings());
    if (c.marketDataMissing) std::remove(sim::MarketTablePath(tree).c_str());
    const std::map<std::string, std::string> before = FilesBelowFolder(tree.root);
    platform::MessageBoxScript::Clear();
    bool answered = false;
    driver.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      driver.Click(c.button(dialog));
      answered = true;
    });
    EntryOptions options;
    options.modulePath = sim::WinPath(tree.bin) + "\\norvon.exe";
    bool closing = false;
    options.running = [&](TMFrame &f) { closing = f.closingAtStartup != 0; };
    EXPECT_EQ(NorvonEntry(options), 0);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(closing) << "the start went on";
    if (c.marketDataMissing) EXPECT_EQ(Boxes("初始化数据失败。  "), 1u);
    platform::FlushProfileCache();
    for (const std::string &change : FileChanges(before, FilesBelowFolder(tree.root))) ADD_FAILURE() << change;
    char pos[64] = {};
    ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
    EXPECT_STREQ(pos, "0,120,60,900,640");
  }
}

// A screen that wants pictures, as a real one does: popup menus are drawn windows with a
// loop of their own.
class ScreenWithPictures : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override {}
};

class RoadExits : public RoadTradingViews {
 protected:
  void TearDown() override {
    RouteSessionEnds(nullptr);
    if (frame && Application->MainForm() == frame) Application->SetMainForm(nullptr);
    platform::SetScreenBackend(nullptr);
    platform::MessageBoxScript::Clear();
    RoadTradingViews::TearDown();
  }
  // The session's ends reach the frame as the program's entry routes them; the frame is
  // the application's main form, as the entry makes it (its close ends the application's
  // loop).
  void RouteToFrame() {
    RouteSessionEnds(frame);
    Application->SetMainForm(frame);
  }
  // The close asked the application's loop to end: its WM_QUIT, taken as that loop takes it.
  static bool QuitTaken() {
    MSG msg;
    return PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
  }
  // The signal sent to the program, and the frame has its WM_ENDSESSION in its queue (the
  // layer's thread posts it): at most 20 s of real time.
  bool Signal(int number) {
    kill(getpid(), number);
    auto seconds = [] {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    };
    const double limit = seconds() + 20;
    MSG msg;
    while (!PeekMessage(&msg, frame->Handle(), WM_ENDSESSION, WM_ENDSESSION, PM_NOREMOVE)) {
      if (seconds() > limit) return false;
      usleep(5000);
    }
    return true;
  }
  // The shutdown has run: the page and the links are gone.
  bool ShutDown() { return Until([&] { return frame->PageHost() == nullptr && frame->ConnectionState() == 0; }); }
  static std::string UserSetting(const char *key) {
    platform::FlushProfileCache();
    char value[128] = {};
    ReadUserString("Parameter", key, "", value, sizeof value);
    return value;
  }
};

// TERM while the line menu of a technical chart is drawn: the menu is closed first, as a
// box is, with nothing chosen; the shutdown comes once its loop has returned, so the chart
// it frees is no longer used by the menu's handler, and it writes the stores.
TEST_F(RoadExits, RoadATermWithAChartsLineMenuOpenClosesTheMenuThenShutsDown) {
  const std::string code = account.contracts.at(0).code;
  ASSERT_NE(OpenChart(code, true), nullptr);
  TTechForm *chart = TechChart();
  ASSERT_NE(chart, nullptr);
  PressDrawingTool(24);
  driver.Click(chart, InMainPane(0.5));
  driver.Pump();
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  ASSERT_TRUE(WriteUserString("Parameter", "WndPos", ""));
  RouteToFrame();
  platform::SetScreenBackend(std::make_unique<ScreenWithPictures>());
  platform::PopupMenuScript::Clear();
  bool menuShown = false, endQueued = false;
  driver.AnswerNextModal([&] {
    menuShown = platform::PopupMenuTracking();
    endQueued = Signal(SIGTERM);
  });
  // The horizontal line crosses the pane: a right click on it away from where it was put.
  driver.RightClick(chart, InMainPane(0.3));
  ASSERT_TRUE(menuShown) << "no line menu";
  ASSERT_TRUE(endQueued);
  chart = nullptr;  // the shutdown frees it
  ASSERT_TRUE(ShutDown());
  EXPECT_TRUE(QuitTaken());
  EXPECT_FALSE(platform::PopupMenuTracking());
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  EXPECT_FALSE(UserSetting("WndPos").empty()) << "the shutdown wrote no settings";
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty()) << "a question at the session's end";
}

// TERM, or the frame's close button, while the trading login goes to its server (it lets
// messages through there): the shutdown waits until the login has returned, so the broker
// session the login opens is ended by it.
TEST_F(RoadExits, RoadATermOrACloseWhileTheTradingLoginGoesToItsServerEndsTheSessionItOpens) {
  struct Case {
    const char *name;
    std::function<bool()> end;  // in the login's loop
  };
  const Case cases[] = {
      {"TERM", [&] { return Signal(SIGTERM); }},
      {"the close button",
       [&] {
         // Answered once the login has returned: the default page is not saved.
         platform::MessageBoxScript::QueueAnswer(IDNO);
         const POINT close = MenuBarButtonCentre(frame->menuBar, 2);
         platform::DeliverMouseInput(WM_MOUSEMOVE, close);
         platform::DeliverMouseInput(WM_LBUTTONDOWN, close);
         platform::DeliverMouseInput(WM_LBUTTONUP, close);
         return true;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartShown());
    TTradePanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    RouteToFrame();
    platform::MessageBoxScript::Clear();
    const size_t connections = broker->ConnectionCount(), opens = broker->Opens().size();
    bool ended = false, endAsked = false;
    auto previous = Application->OnMessage;
    Application->OnMessage = [&](MSG &msg, bool &handled) {
      // The login's notice that it goes to a server, taken in its loop.
      if (!ended && msg.hwnd == frame->Handle() && msg.message == WM_FRAME_TRADEEVENT && LOWORD(msg.wParam) == 3) {
        ended = true;
        endAsked = c.end();
      }
      if (previous) previous(msg, handled);
    };
    const bool started = StartTradingLogin(panel);
    // The shutdown puts the application's hook away; a hook left is the test's own.
    if (Application->OnMessage) Application->OnMessage = previous;
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended) << "the login went to no server";
    ASSERT_TRUE(endAsked);
    EXPECT_TRUE(ShutDown());
    EXPECT_TRUE(QuitTaken());
    EXPECT_EQ(broker->Opens().size(), opens + 1) << "the login opened no session";
    EXPECT_TRUE(broker->WaitForConnections(connections, 20000)) << "the broker session outlived the shutdown";
    EXPECT_FALSE(UserSetting("WndPos").empty());
    RouteSessionEnds(nullptr);
    Application->SetMainForm(nullptr);
    EndTrading();
  }
}

// The display lost: the process ends, and its last words write what it keeps. Runs in a
// process of its own (a death test, which sets the fixture up anew) whose installation is
// made under a folder this process names, where its files are found afterwards.
class RoadLostDisplay : public RoadExits {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RoadExits::SetUp();
  }
  // The statement runs in the process of its own with its temporary folder below `folder`;
  // it ends by the lost display (status 1).
  void InProcessOfItsOwn(const std::string &folder, const std::function<void()> &statement) {
    const char *tmp = std::getenv("TMPDIR");
    const std::string saved = tmp ? tmp : "";
    setenv("TMPDIR", folder.c_str(), 1);
    EXPECT_EXIT(
        {
          statement();
          _exit(2);  // the display outlived
        },
        ::testing::ExitedWithCode(1), "");
    if (tmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // The file below the folder whose path ends so (the first found), its bytes.
  static bool Found(const std::string &folder, const std::string &ending, std::string *bytes) {
    for (const auto &[path, content] : FilesBelowFolder(folder)) {
      if (path.size() < ending.size() || path.compare(path.size() - ending.size(), ending.size(), ending) != 0)
        continue;
      *bytes = content;
      return true;
    }
    return false;
  }
  // The ending of a user file's path, as the other process's installation has it.
  std::string UserFileEnding(const std::string &name) const {
    std::string user = platform::ResolvePath(UserPath);
    if (user.compare(0, tree.root.size(), tree.root) == 0) user.erase(0, tree.root.size());
    if (user.empty() || user.back() != '/') user += '/';
    return user + name;
  }
  // The display's connection lost as a screen finds it (the frame's loop runs on).
  static void LoseTheDisplay() { platform::EndOnLostScreen(); }

  // Logs in to trading and stores a pending order on a contract of an exchange whose seat
  // opens later (none held, not the held exchange); *seat is the seat whose opening fires
  // it.
  bool PendingOrderWaiting(std::string *seat) {
    if (!StartShown() || !LogInToTrading(Panel())) {
      std::fprintf(stderr, "no trading login\n");
      return false;
    }
    RouteToFrame();
    TTradingEngine *engine = Engine();
    std::string contract;
    for (const auto &x : account.exchanges) {
      if (x.code == "SHFE" || !seat->empty()) continue;
      for (const auto &c : account.contracts) {
        bool held = false;
        for (const auto &p : account.positions) held |= p.contract == c.code;
        if (c.exchange == x.code && !held && contract.empty()) contract = c.code;
      }
      if (!contract.empty()) *seat = x.firstSeat;
    }
    const CContractInfo *info = contract.empty() ? nullptr : FindTradableContract(contract.c_str());
    if (!info) {
      std::fprintf(stderr, "no contract for a pending order: %s\n", contract.c_str());
      return false;
    }
    const PendingStore store = engine->Pending();
    const sim::BrokerContract *c = Contract(contract);
    engine->Arrays().orders.Add(
        MakePendingOrder(*info, NextPendingOrderNumber(store), '0', '0', '1', c->price + 5 * quotes->Tick(contract), 1));
    SortOrders(engine->Arrays().orders);
    const int saved = SavePendingOrders(engine->Arrays().orders, store);
    return saved > 0 && ReadFileBytes(store.File()).size() == 6u + 200;
  }
  // The pending orders' store cannot be replaced (a folder stands where its replacement is
  // written), or can again.
  bool RefusePendingStore(bool refuse) {
    const std::string replacement = platform::LexicalNativePath(Engine()->Pending().File()) + ".tmp";
    return refuse ? mkdir(replacement.c_str(), 0700) == 0 : rmdir(replacement.c_str()) == 0;
  }
  static std::string ReadFileBytes(const std::string &winPath) {
    std::ifstream in(platform::LexicalNativePath(winPath), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// The close stands in its box that names a trading store it could not write: the display
// is lost there. Every other store is written by then (the settings, ALARM.SET, the last
// page).
TEST_F(RoadLostDisplay, RoadTheDisplayLostUnderTheClosesBoxFindsTheStoresWritten) {
  const std::string folder = sim::MakeTempFolder("norvon-close-box");
  ASSERT_FALSE(folder.empty());
  InProcessOfItsOwn(folder, [&] {
    std::string seat;
    if (!PendingOrderWaiting(&seat) || !RefusePendingStore(true)) _exit(3);
    // Its next save fails: the store waits for its next try.
    SavePendingOrders(Engine()->Arrays().orders, Engine()->Pending());
    if (!TradingStoresFailing()) _exit(5);
    WriteUserString("Parameter", "WndPos", "");
    platform::FlushProfileCache();
    std::remove(UserFileNative("ALARM.SET").c_str());
    std::remove(UserFileNative("LASTPAGE.DAT").c_str());
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page is not saved
    platform::MessageBoxScript::Answer lost;
    lost.onShow = [] {
      const auto shown = platform::MessageBoxScript::Records();
      if (!shown.empty() && shown.back().text.find("写文件失败") != std::string::npos) LoseTheDisplay();
    };
    platform::MessageBoxScript::Queue(lost);
    frame->Close();
  });
  std::string settings, alarms, lastPage;
  EXPECT_TRUE(Found(folder, UserFileEnding("SETTING.INI"), &settings));
  const size_t pos = settings.find("WndPos=");
  EXPECT_TRUE(pos != std::string::npos && pos + 7 < settings.size() && settings[pos + 7] != '\r')
      << "the settings were not written";
  EXPECT_TRUE(Found(folder, UserFileEnding("ALARM.SET"), &alarms)) << "no ALARM.SET";
  EXPECT_TRUE(Found(folder, UserFileEnding("LASTPAGE.DAT"), &lastPage)) << "no LASTPAGE.DAT";
  sim::RemoveTree(folder);
}

// A pending order fires while its store cannot be written; the disk takes writes again and
// the display is lost before the store's next try: the last words write it, without the
// order that fired, so the next login does not send it again.
TEST_F(RoadLostDisplay, RoadTheDisplayLostWritesATradingStoreWhoseSaveFailed) {
  const std::string folder = sim::MakeTempFolder("norvon-lost-store");
  ASSERT_FALSE(folder.empty());
  InProcessOfItsOwn(folder, [&] {
    std::string seat;
    if (!PendingOrderWaiting(&seat) || !RefusePendingStore(true)) _exit(3);
    const size_t sent = broker->RequestsOf("6021").size();
    broker->PushSeatNotice(seat, "开盘");
    if (!Until([&] {
          return broker->RequestsOf("6021").size() == sent + 1 && !HasPendingOrders(Engine()->Arrays().orders);
        }))
      _exit(5);
    if (!TradingStoresFailing() || ReadFileBytes(Engine()->Pending().File()).size() != 6u + 200) _exit(6);
    if (!RefusePendingStore(false)) _exit(7);
    LoseTheDisplay();
  });
  std::string pending;
  ASSERT_TRUE(Found(folder, "/Pending.dat", &pending));
  EXPECT_EQ(pending, "NRPO01") << "the fired order is still stored";
  sim::RemoveTree(folder);
}

}  // namespace
