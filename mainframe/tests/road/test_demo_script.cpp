// The demo script (scripts/demo) on this build's programs: under a virtual display it runs
// the terminal against the peers, writes screenshots and leaves no process behind; a
// missing program or a peer that ends at once is said in one line and nothing is left
// running, while a process the script did not start stays. These start the whole terminal with its outside programs, so they run only when
// asked for (NORVON_DEMO_SCRIPT_TEST=1) and where Xvfb is installed. The demo folder's
// keeping from one run to the next (short runs) is checked wherever Xvfb is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "platform/Gdi.h"
#include "platform/Surface.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(NORVON_SOURCE_FOLDER) + "/scripts/demo";
const std::string kBin = NORVON_STANDIN_FOLDER;

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

struct ScriptRun {
  int status = -1;
  std::string output;
};

// Runs the script with its output (both streams) collected.
ScriptRun RunScript(const std::string &bin, const std::string &demo, int seconds) {
  const std::string log = demo + ".log";
  const std::string command = "env -u DISPLAY NORVON_RUN_SECONDS=" + std::to_string(seconds) +
                              " NORVON_RUN_SHOT_EVERY=4 '" + kScript + "' '" + bin + "' '" + demo + "' >'" + log +
                              "' 2>&1";
  ScriptRun run;
  run.status = std::system(command.c_str());
  std::ifstream in(log);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// True when a process other than this one has `text` in its command line or in the path of
// its program (the terminal runs as "./norvon" from the demo's program folder).
bool AnyProcessMentions(const std::string &text) {
  const std::string self = std::to_string(getpid());
  std::error_code error;  // processes come and go while the folder is read
  for (const auto &e : fs::directory_iterator("/proc", error)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) return true;
    const fs::path program = fs::read_symlink(e.path() / "exe", error);
    if (!error && program.string().find(text) != std::string::npos) return true;
  }
  return false;
}

// A probe of a saved screenshot: true when it is not blank and shows the quote board where
// the board stands (below the menu and tool bars, from the left edge): its title texts in
// the theme's yellow and its red grid lines on black.
bool ShowsTheBoard(const std::string &png) {
  platform::Surface shot;
  if (!platform::LoadSurfacePng(png.c_str(), &shot) || shot.width < 900 || shot.height < 300) return false;
  std::set<uint32_t> colours;
  int yellow = 0, red = 0, black = 0;
  for (int y = 45; y < 280; ++y) {
    for (int x = 0; x < 900; ++x) {
      const uint32_t p = shot.Pixel(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      colours.insert(p);
      yellow += r > 180 && g > 180 && b < 100;
      red += r > 120 && g < 60 && b < 60;
      black += r < 16 && g < 16 && b < 16;
    }
  }
  return colours.size() > 8 && yellow > 100 && red > 500 && black > 20000;
}

// A process of someone else's that looks like a program of the demo folder: its command line
// names `program`. Ended (and reaped) when the object goes.
class Bystander {
 public:
  explicit Bystander(const std::string &program) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sleep", program.c_str(), "60", static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~Bystander() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // True while it has not ended.
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

class DemoScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *asked = std::getenv("NORVON_DEMO_SCRIPT_TEST");
    if (!asked || std::string(asked) != "1") GTEST_SKIP() << "set NORVON_DEMO_SCRIPT_TEST=1 to run the demo script";
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    char pattern[] = "/tmp/norvon-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  std::string root;
};

TEST_F(DemoScriptTest, RoadTheDemoRunsTheTerminalWritesScreenshotsAndLeavesNothingRunning) {
  const std::string demo = root + "/demo";
  const ScriptRun run = RunScript(kBin, demo, 12);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
  EXPECT_NE(run.output.find("trading account:"), std::string::npos) << run.output;
  // A bank transfer can be tried: the fund password and the bank password it asks for are
  // printed with the account.
  const std::regex passwords("\nbank transfer: fund password [0-9]+, bank password [0-9]+\n");
  EXPECT_TRUE(std::regex_search(run.output, passwords)) << run.output;
  int shots = 0;
  bool board = false;
  for (const auto &e : fs::directory_iterator(demo + "/screenshots")) {
    shots += e.path().extension() == ".png" && fs::file_size(e.path()) > 1000 ? 1 : 0;
    board = board || (e.path().extension() == ".png" && ShowsTheBoard(e.path().string()));
  }
  EXPECT_GE(shots, 3) << run.output;
  EXPECT_TRUE(board) << "no screenshot shows the logged-in frame with the board";
  // The broker's trading date is the quote peer's market date.
  EXPECT_NE(run.output.find("market and trading date: "), std::string::npos) << run.output;
  // The terminal logged in: the quote peer saw its requests; the user's settings are the
  // demo's own.
  std::ifstream peerLog(demo + "/logs/quotepeer.log");
  const std::string peer((std::istreambuf_iterator<char>(peerLog)), std::istreambuf_iterator<char>());
  EXPECT_NE(peer.find("info conn"), std::string::npos);
  EXPECT_TRUE(fs::exists(demo + "/user/SETTING.INI"));
  // The broker server list names the broker id the broker peer printed for its account.
  std::ifstream brokerLog(demo + "/logs/brokerpeer.log");
  const std::string broker((std::istreambuf_iterator<char>(brokerLog)), std::istreambuf_iterator<char>());
  const size_t at = broker.find(", broker ");
  ASSERT_NE(at, std::string::npos) << broker;
  const std::string id = broker.substr(at + 9, broker.find(',', at + 9) - at - 9);
  std::ifstream consign(demo + "/cfg/Consign.ini");
  const std::string ini((std::istreambuf_iterator<char>(consign)), std::istreambuf_iterator<char>());
  EXPECT_NE(ini.find("Broker=" + id + "\r\n"), std::string::npos) << ini;
  // The web menu's links are in the shared settings the terminal reads them from.
  std::ifstream shared(demo + "/cfg/SETTING.INI");
  const std::string settings((std::istreambuf_iterator<char>(shared)), std::istreambuf_iterator<char>());
  const size_t web = settings.find("[WEB]\r\n");
  ASSERT_NE(web, std::string::npos);
  for (const char *entry : {"Web1=上海期货交易所:http://www.shfe.com.cn\r\n", "Web2=大连商品交易所:http://www.dce.com.cn\r\n",
                            "Web3=郑州商品交易所:http://www.czce.com.cn\r\n"})
    EXPECT_NE(settings.find(entry, web), std::string::npos) << entry;
  EXPECT_FALSE(AnyProcessMentions(demo));
}

TEST_F(DemoScriptTest, AMissingProgramOrAPeerThatEndsAtOnceIsSaidInOneLine) {
  // A program folder without the terminal.
  const std::string partial = root + "/partial";
  fs::create_directories(partial);
  for (const char *name : {"quotepeer", "brokerpeer", "updatepeer", "updatekey", "updatepackage", "screenshot"})
    fs::create_symlink(kBin + "/" + name, partial + "/" + name);
  ScriptRun run = RunScript(partial, root + "/demo1", 5);
  EXPECT_NE(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output, "demo: the program norvon is missing in " + partial + " (build it first)\n");

  // A quote peer that ends at once.
  fs::create_symlink(kBin + "/norvon", partial + "/norvon");
  fs::remove(partial + "/quotepeer");
  {
    std::ofstream fake(partial + "/quotepeer");
    fake << "#!/bin/sh\necho 'quotepeer: cannot open the listeners' >&2\nexit 1\n";
  }
  fs::permissions(partial + "/quotepeer", fs::perms::owner_all);
  {
    // The script ends only what it started: a process that merely looks like a program of
    // its demo folder (another run's, a user's) is left alone.
    Bystander other(root + "/demo2/program/norvon");
    ASSERT_TRUE(other.Running());
    run = RunScript(partial, root + "/demo2", 5);
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "demo: quotepeer ended at once: quotepeer: cannot open the listeners\n");
    EXPECT_TRUE(other.Running()) << "the demo script ended a process it did not start";
  }
  EXPECT_FALSE(AnyProcessMentions(root));
}

}  // namespace

namespace {

// The demo folder from one run to the next, on the terminal's real runs (a few seconds
// each, headless on a virtual display): what the trader made in the user folder stays, the program folder,
// the peers' world and what matches it are renewed, and NORVON_DEMO_FRESH=1 starts afresh.
class DemoFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    char pattern[] = "/tmp/norvon-demo-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    demo = root + "/demo";
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  // A run of `seconds` (enough for the terminal to log in on a loaded machine).
  ScriptRun Run(int seconds, bool fresh = false) {
    if (fresh) setenv("NORVON_DEMO_FRESH", "1", 1);
    ScriptRun run = RunScript(kBin, demo, seconds);
    unsetenv("NORVON_DEMO_FRESH");
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    return run;
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Append(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
  }
  // The terminal logged in to this run's quote peer and fetched the market data: the peer
  // saw its name-table requests.
  bool LoggedIn() const { return Read(demo + "/logs/quotepeer.log").find(" type 6 ") != std::string::npos; }
  std::string root, demo;
};

TEST_F(DemoFolderTest, TheTradersFolderStaysBetweenRunsAndGoesOnlyWhenAskedFor) {
  Run(5);
  ASSERT_TRUE(LoggedIn());
  // The terminal has turned the saved quote password into its protected form.
  const std::string account = Read(demo + "/user/SERVER.INI");
  ASSERT_EQ(account.find("Password=demo888"), std::string::npos) << account;
  ASSERT_NE(account.find("Password="), std::string::npos) << account;

  // What the trader made meanwhile: a setting, a page, a user block; and what the last run
  // left of the peers' world.
  const std::string setting = "[Trader]\r\nChanged=1\r\n";
  Append(demo + "/user/SETTING.INI", setting);
  const std::string page = "a page of the trader's";
  Append(demo + "/user/nrpage0.npg", page);
  Append(demo + "/user/blocks.ini", "[我的板块2]\r\n");
  const std::string oldServer = Read(demo + "/program/SERVER.INI");
  Append(demo + "/data/left.dat", "cached");

  Run(5);
  EXPECT_TRUE(LoggedIn()) << "the second run could not log in with the kept account";
  const std::string settings = Read(demo + "/user/SETTING.INI");
  EXPECT_NE(settings.find(setting), std::string::npos);
  // The settings the first run made (the widened name column) are not made again.
  EXPECT_EQ(settings.find("[TableDef1]"), settings.rfind("[TableDef1]"));
  EXPECT_EQ(Read(demo + "/user/nrpage0.npg"), page);
  EXPECT_NE(Read(demo + "/user/blocks.ini").find("[我的板块2]"), std::string::npos);
  EXPECT_EQ(Read(demo + "/user/SERVER.INI").find("Password=demo888"), std::string::npos);
  // Renewed: the program folder names this run's peers, the data of the last world is gone,
  // and the shared settings hold their web links once.
  EXPECT_NE(Read(demo + "/program/SERVER.INI"), oldServer);
  EXPECT_FALSE(fs::exists(demo + "/data/left.dat"));
  const std::string shared = Read(demo + "/cfg/SETTING.INI");
  EXPECT_EQ(shared.find("[WEB]"), shared.rfind("[WEB]"));
  // The program folder holds the disclaimer that "免责条款" shows, in GBK with CRLF lines.
  const std::string notice = Read(demo + "/program/notice.txt");
  EXPECT_EQ(notice.compare(0, 10, "\xC3\xE2\xD4\xF0\xB9\xAB\xB8\xE6\r\n"), 0) << notice.substr(0, 20);

  // Asked for: a fresh start.
  Run(1, true);
  EXPECT_EQ(Read(demo + "/user/SETTING.INI").find(setting), std::string::npos);
  EXPECT_FALSE(fs::exists(demo + "/user/nrpage0.npg"));
  EXPECT_FALSE(AnyProcessMentions(demo));
}

}  // namespace
