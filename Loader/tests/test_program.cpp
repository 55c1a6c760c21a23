// The entry function and the built program: the path too deep, one loader at a time (also
// across processes), the built `update` run from a copy in a temporary folder updating
// against the `updatepeer` program, and the request link's version check starting that
// copy silently.
#include "Loader/tests/LoaderTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Loader/UpdateMain.h"
#include "Loader/tests/ScreenUser.h"
#include "datacore/tests/QuoteLinkTestSupport.h"
#include "platform/tests/VirtualDisplay.h"

extern char **environ;

namespace loadertest {
namespace {

// A program of the build started without a shell; its standard output can be read.
struct Child {
  pid_t pid = -1;
  int out = -1;
  bool Start(const std::vector<std::string> &argv, bool captureOutput) {
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (captureOutput) {
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    }
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput) {
      close(fds[1]);
      out = fds[0];
    }
    return rc == 0;
  }
  // The next line of output (bounded wait).
  std::string ReadLine(int timeoutMs = 20000) {
    std::string line;
    char c;
    while (true) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return line;
      if (read(out, &c, 1) != 1 || c == '\n') return line;
      line.push_back(c);
    }
  }
  int Wait() {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    if (pid > 0) kill(pid, SIGTERM);
    Wait();
    if (out >= 0) close(out);
    out = -1;
  }
  ~Child() { Stop(); }
};

// The named mutex lives in a runtime folder of the test, which child processes find
// through XDG_RUNTIME_DIR.
void ShareRuntimeFolder(const std::string &root) {
  const std::string xdg = root + "/xdg";
  mkdir(xdg.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
  platform::SetRuntimeFolder((xdg + "/norvon").c_str());
}

// Copies the built loader into a folder as "update".
void InstallLoader(const std::string &folder) {
  bool ok = false;
  const auto bytes = sim::update::ReadAll(NORVON_UPDATE_PROGRAM, &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(sim::update::WriteAll(folder + "/update", bytes, 0700));
}

class EntryTest : public LoaderFixture {};

TEST_F(EntryTest, APathTooDeepIsReported) {
  const std::string deep = folder + "/" + std::string(1020, 'd');
  for (bool silent : {false, true}) {
    platform::MessageBoxScript::Clear();
    EXPECT_EQ(loader::UpdateMain(silent ? "-Silently" : "", deep.c_str()), 0);
    EXPECT_EQ(BoxTexts(), silent ? std::vector<std::string>{}
                                 : std::vector<std::string>{"程序安装路径太深，无法正常运行。  "});
  }
}

TEST_F(EntryTest, ASecondLoaderWhileOneRunsEnds) {
  ShareRuntimeFolder(scratch.root);
  HANDLE held = CreateMutex(nullptr, TRUE, loader::kMutexName);
  ASSERT_NE(held, nullptr);
  for (bool silent : {false, true}) {
    platform::MessageBoxScript::Clear();
    EXPECT_EQ(loader::UpdateMain(silent ? "-Silently -runbynorv" : "-runbynorv", folder.c_str()), 0);
    const auto boxes = platform::MessageBoxScript::Records();
    if (silent) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "软件升级程序已经运行。   ");
      EXPECT_EQ(boxes[0].caption, "错误");
      EXPECT_EQ(boxes[0].type, MB_TOPMOST | MB_ICONERROR);
    }
  }
  // Another process: it ends at once with 0 and touches nothing.
  InstallLoader(folder);
  Child second;
  ASSERT_TRUE(second.Start({folder + "/update", "-Silently", "-runbynorv"}, false));
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(peer.Connections(), 0);
  EXPECT_FALSE(Exists(Path("nutmp.tmp")));
  CloseHandle(held);
  unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(EntryTest, ASilentRunInProcessDownloadsAndStartsThePackage) {
  ShareRuntimeFolder(scratch.root);
  ASSERT_TRUE(WriteText(Path("SERVER.ini"),
                        "[UPDATESERVER]\r\nIP=127.0.0.1\r\nPORT=" + std::to_string(peer.Port()) + "\r\n"));
  platform::FlushProfileCache();
  EXPECT_EQ(loader::UpdateMain("x-Silentlyy -runbynorv", folder.c_str()), 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(Bytes("Update.Dll"), package);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].argv, (std::vector<std::string>{Path("Update.Dll"), "-Silently", "-runbynorv"}));
  // The mutex was given up before the start and the loader can run again.
  HANDLE again = CreateMutex(nullptr, TRUE, loader::kMutexName);
  EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(again);
  unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(EntryTest, TheBuiltProgramUpdatesAgainstThePeerProgram) {
  ShareRuntimeFolder(scratch.root);
  InstallLoader(folder);
  const std::string privateKey = scratch.root + "/private.pem";
  ASSERT_TRUE(sim::update::WriteAll(privateKey, {Keys().privatePem.begin(), Keys().privatePem.end()}, 0600));
  Child server;
  ASSERT_TRUE(server.Start({NORVON_UPDATE_PEER, "--package", NORVON_UPDATE_PACKAGE_STANDIN, "--key", privateKey}, true));
  const std::string where = server.ReadLine();
  ASSERT_EQ(where.rfind("update 127.0.0.1:", 0), 0u) << where;
  ASSERT_EQ(server.ReadLine(), "ready");
  const std::string port = where.substr(where.find(':') + 1);
  ASSERT_TRUE(WriteText(Path("SERVER.ini"), "[UPDATESERVER]\r\nIP=127.0.0.1\r\nPORT=" + port + "\r\n"));

  Child loader;
  ASSERT_TRUE(loader.Start({folder + "/update", "-Silently"}, false));
  EXPECT_EQ(loader.Wait(), 0);
  ASSERT_TRUE(WaitForFile(folder, "UpdatePackageRun.txt", 20000));
  const PackageRun run = ReadPackageRun(folder);
  EXPECT_EQ(run.args, std::vector<std::string>{"-Silently"});
  EXPECT_EQ(run.cwd, folder);
  EXPECT_EQ(server.ReadLine(), "conn 1 request size 0 time 0");
  unsetenv("XDG_RUNTIME_DIR");
}

// Run from the terminal's menu (not silent), the built loader shows its wizard on the
// display, and the user clicks it through to the end: 下一步 on the welcome page, 下一步
// on the server page, the download, the package started and the program gone.
TEST_F(EntryTest, TheBuiltProgramShowsItsWizardOnTheDisplay) {
  VirtualDisplay display;
  std::string why;
  if (!display.Start(&why)) GTEST_SKIP() << why;
  ShareRuntimeFolder(scratch.root);
  InstallLoader(folder);
  bool ok = false;
  peer.SetPackage(Signed(sim::update::ReadAll(NORVON_UPDATE_PACKAGE_STANDIN, &ok)), kPackageTime);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(WriteText(Path("SERVER.ini"),
                        "[UPDATESERVER]\r\nIP=127.0.0.1\r\nPORT=" + std::to_string(peer.Port()) + "\r\n"));
  ScreenUser user;
  ASSERT_TRUE(user.Open(display.Name()));

  setenv("DISPLAY", display.Name().c_str(), 1);
  Child loader;
  const bool started = loader.Start({folder + "/update", "-runbynorv"}, false);
  unsetenv("DISPLAY");
  ASSERT_TRUE(started);
  const long pid = loader.pid;
  ScreenUser::Place place;
  ASSERT_TRUE(user.WaitForWindow(pid, 20000, &place)) << "the wizard never showed";
  // The form's client area is 360 x 180 inside an even border under its caption; 下一步 is
  // the button at (94, 148) of size 75 x 23 there.
  const int border = (place.width - 360) / 2;
  const int top = place.height - 180 - border;
  ASSERT_GE(border, 0);
  ASSERT_GE(top, border);
  const int x = place.x + border + 94 + 37, y = place.y + top + 148 + 11;
  user.Click(x, y);
  user.Click(x, y);

  ASSERT_TRUE(WaitForFile(folder, "UpdatePackageRun.txt", 20000));
  const PackageRun run = ReadPackageRun(folder);
  EXPECT_EQ(run.args, std::vector<std::string>{"-runbynorv"});
  EXPECT_EQ(run.cwd, folder);
  EXPECT_EQ(loader.Wait(), 0);
  EXPECT_FALSE(user.Shows(pid));
  EXPECT_EQ(Bytes("Update.Dll"), Signed(sim::update::ReadAll(NORVON_UPDATE_PACKAGE_STANDIN, &ok)));
  unsetenv("XDG_RUNTIME_DIR");
}

// The terminal's request link finds a newer client version and starts the loader copy of
// its program folder, which updates silently and starts the package.
class VersionCheckTest : public QuoteLinkTest {
 protected:
  void SetUp() override {
    QuoteLinkTest::SetUp();
    ProgramIni("NOJH", "1");
    ProgramIni("Address", kInfoHost);
    ShareRuntimeFolder(root);
  }
  void TearDown() override {
    updatePeer.Stop();
    platform::SetRuntimeFolder("");
    unsetenv("XDG_RUNTIME_DIR");
    QuoteLinkTest::TearDown();
  }
  sim::update::UpdatePeer updatePeer;
};

TEST_F(VersionCheckTest, ANewerVersionStartsTheLoaderSilently) {
  InstallLoader(tree.bin);
  ASSERT_TRUE(WriteText(tree.bin + "/UpdateKey.pem", Keys().publicPem));
  bool ok = false;
  updatePeer.SetPackage(Signed(sim::update::ReadAll(NORVON_UPDATE_PACKAGE_STANDIN, &ok)), 132670062000000000ull);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(updatePeer.Start());
  WritePrivateProfileString("UPDATESERVER", "IP", "127.0.0.1", ".\\SERVER.ini");
  WritePrivateProfileString("UPDATESERVER", "PORT", std::to_string(updatePeer.Port()).c_str(), ".\\SERVER.ini");
  ASSERT_TRUE(WriteText(tree.bin + "/version.txt", "1203"));
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.clientVersion = 1204; });

  HANDLE process = nullptr;
  TNormalClnt::SetProcessStarter([&](const char *commandLine) {
    process = TNormalClnt::StartUpdateProcess(commandLine);
    return process != nullptr;
  });
  TNormalClnt link;
  ASSERT_EQ(link.Connect(nullptr, 0), kConnectOk) << link.MessageText();
  ASSERT_EQ(link.CheckVersion(nullptr), 0);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
  CloseHandle(process);
  ASSERT_TRUE(WaitForFile(tree.bin, "UpdatePackageRun.txt", 20000));
  const PackageRun run = ReadPackageRun(tree.bin);
  EXPECT_EQ(run.args, (std::vector<std::string>{"-Silently", "-runbynorv"}));
  EXPECT_EQ(run.cwd, tree.bin);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

}  // namespace
}  // namespace loadertest
