// The switches and what they change: silent runs show no box and end quietly, a refused
// copy asks Retry/Cancel (and fails quietly in silent mode, starting nothing), and the
// package starts with the loader's own switches in the program folder.
#include "Loader/tests/LoaderTestSupport.h"

namespace loadertest {
namespace {

TEST(LoaderSwitches, ExactCaseSensitiveSubstringsAnywhere) {
  struct Case {
    const char *line;
    bool silent, runByNorv;
  };
  const Case cases[] = {
      {"", false, false},
      {"-Silently -runbynorv", true, true},
      {"-runbynorv", false, true},
      {"x-Silentlyy", true, false},
      {"-silently -RunByNorv", false, false},
      {"/path/with-Silently/in it", true, false},
      {"-SILENTLY", false, false},
      {"a-runbynorvb -Silently", true, true},
  };
  for (const auto &c : cases) {
    const auto s = loader::ParseSwitches(c.line);
    EXPECT_EQ(s.silent, c.silent) << c.line;
    EXPECT_EQ(s.runByNorv, c.runByNorv) << c.line;
  }
  EXPECT_EQ(loader::SwitchArguments({true, true}), (std::vector<std::string>{"-Silently", "-runbynorv"}));
  EXPECT_EQ(loader::SwitchArguments({false, false}), std::vector<std::string>{});
}

class SilentTest : public LoaderFixture {};

TEST_F(SilentTest, ARefusedCopyAsksRetryOrCancel) {
  ASSERT_EQ(mkdir(Path("Update.Dll").c_str(), 0700), 0);
  // Cancel: the update fails.
  {
    platform::MessageBoxScript::QueueAnswer(IDCANCEL);
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "无法更新 Update.Dll \r\n请确认该文件不在使用中, 并且不具有只读属性, 然后点击\"重试\".\r\n"
              "如果仍然无法更新, 建议重新启动计算机, 然后再次运行本升级程序.\r\n\r\n"
              "选择\"重试\"以再次尝试更新此文件.\r\n选择\"取消\"跳过对该文件的更新.");
    EXPECT_EQ(boxes[0].caption, "错误");
    EXPECT_EQ(boxes[0].type, MB_TOPMOST | MB_RETRYCANCEL | MB_ICONWARNING);
    EXPECT_EQ(boxes[1].text, "更新失败。  ");
    EXPECT_TRUE(starts.empty());
  }
  // Retry after the folder went: the copy is made and the package started.
  {
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::Answer retry;
    retry.result = IDRETRY;
    retry.onShow = [this] { rmdir(Path("Update.Dll").c_str()); };
    platform::MessageBoxScript::Queue(retry);
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
    EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(Bytes("Update.Dll"), package);
    EXPECT_EQ(starts.size(), 1u);
  }
}

TEST_F(SilentTest, ASilentCopyFailureStartsNothingAndShowsNothing) {
  ASSERT_EQ(mkdir(Path("Update.Dll").c_str(), 0700), 0);
  HeadlessClient client({true, true});
  SetServer(client);
  client.Connect();
  ASSERT_TRUE(client.RunUntilQuit());
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_TRUE(starts.empty());
}

TEST_F(SilentTest, SilentFailuresShowNoBox) {
  // Unreachable: the program ends instead of going back a page.
  {
    HeadlessClient client({true, false});
    client.m_nPort = 0;
    std::strcpy(client.m_szAddress, "127.0.0.1");
    client.Connect();
    EXPECT_EQ(client.quits, 1);
    EXPECT_EQ(client.connectFailures, 0);
  }
  // A bad package.
  peer.SetPackage(Pattern(2000), kPackageTime);
  {
    HeadlessClient client({true, false});
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
  }
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_TRUE(starts.empty());
}

// The real stand-in, downloaded, verified and started by its full path.
class PackageStartTest : public LoaderFixture {};

TEST_F(PackageStartTest, ThePackageStartsWithTheLoadersSwitchesInTheProgramFolder) {
  bool ok = false;
  const auto standIn = sim::update::ReadAll(NORVON_UPDATE_PACKAGE_STANDIN, &ok);
  ASSERT_TRUE(ok);
  package = Signed(standIn);
  peer.SetPackage(package, kPackageTime);
  loader::SetPackageStarter(nullptr);
  // A program named like the loader beside it must not be the one started.
  ASSERT_TRUE(WriteText(Path("update"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/wrong\"\n"));
  ASSERT_EQ(chmod(Path("update").c_str(), 0700), 0);
  struct Case {
    loader::LoaderSwitches switches;
    std::vector<std::string> args;
  };
  const Case cases[] = {{{true, true}, {"-Silently", "-runbynorv"}},
                        {{false, true}, {"-runbynorv"}},
                        {{true, false}, {"-Silently"}},
                        {{false, false}, {}}};
  for (const auto &c : cases) {
    std::remove(Path("UpdatePackageRun.txt").c_str());
    std::remove(Path("Update.Dll").c_str());
    HeadlessClient client(c.switches);
    SetServer(client);
    client.Connect();
    ASSERT_TRUE(client.RunUntilQuit());
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    ASSERT_TRUE(WaitForFile(folder, "UpdatePackageRun.txt", 20000));
    const PackageRun run = ReadPackageRun(folder);
    EXPECT_EQ(run.args, c.args);
    EXPECT_EQ(run.cwd, folder);
  }
  EXPECT_FALSE(Exists(Path("wrong")));
}

}  // namespace
}  // namespace loadertest
