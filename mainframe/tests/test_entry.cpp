// The program entry in-process: the write probe, the hand-over to swapper, the free-space
// warnings and the purge of old broker-library logs, with the folder, the free space and
// the clock injected.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace {

class EntryTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    LoginScript().result = kLoginCancelled;  // the frame closes by itself
    options.modulePath = sim::WinPath(tree.bin) + "\\norvon.exe";
    options.running = [this](TMFrame &) { ++framesRun; };
  }
  int Run() { return NorvonEntry(options); }
  void PendingUpdate(const char *result) {
    ::mkdir((tree.bin + "/update").c_str(), 0700);
    ASSERT_TRUE(sim::WriteIni(tree.bin + "/update/update.ini", {{"Update", {{"Result", result}}}}));
    platform::FlushProfileCache();
  }
  bool Exists(const std::string &name) const {
    struct stat st;
    return stat((tree.bin + "/" + name).c_str(), &st) == 0;
  }

  EntryOptions options;
  int framesRun = 0;
};

TEST_F(EntryTest, AFolderThatCannotBeWrittenEndsAfterTheMessage) {
  // The probe's name is taken by a folder, so it cannot be created (root may write anywhere).
  ASSERT_EQ(::mkdir((tree.bin + "/___wt___.dat").c_str(), 0700), 0);
  PendingUpdate("1");
  ASSERT_TRUE(LinkStandIn(tree.bin, "swapper"));
  sim::WriteBytes(tree.bin + "/KSInterB2C20000101.klg", "x", 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(framesRun, 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].text.substr(0, std::string("由于以下原因").size()), "由于以下原因");
  EXPECT_NE(boxes[0].text.find("您没有写入澜川50-启衡版安装目录的权限。"), std::string::npos);
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
  EXPECT_FALSE(Exists("swapper.log"));
  EXPECT_TRUE(Exists("KSInterB2C20000101.klg"));
}

// A program path that does not fit the 1,024-byte buffer ends the program after the
// path message, before the write probe or any window; one byte shorter starts it.
TEST_F(EntryTest, AProgramPathTooLongForItsBufferEndsAfterTheMessage) {
  const std::string base = sim::WinPath(tree.bin) + "\\";
  options.modulePath = base + std::string(1024 - base.size(), 'a');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(framesRun, 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "澜川50-启衡版安装路径太深，无法正常运行。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
  EXPECT_FALSE(Exists("___wt___.dat"));
  platform::MessageBoxScript::Clear();
  options.modulePath = base + std::string(1023 - base.size(), 'a');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(framesRun, 1);
}

TEST_F(EntryTest, AFinishedUpdateStartsSwapperWithTheProgramsOwnNameAndEnds) {
  PendingUpdate("1");
  ASSERT_TRUE(LinkStandIn(tree.bin, "swapper"));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(framesRun, 0);
  EXPECT_FALSE(Exists("___wt___.dat"));
  EXPECT_TRUE(WaitForFileText(tree.bin + "/swapper.log", "-start:norvon.exe\n")) << ReadText(tree.bin + "/swapper.log");
}

TEST_F(EntryTest, WithoutSwapperOrWithoutAFinishedUpdateTheProgramStarts) {
  for (const char *result : {"1", "0"}) {
    SCOPED_TRACE(result);
    PendingUpdate(result);
    if (std::string(result) == "0") ASSERT_TRUE(LinkStandIn(tree.bin, "swapper"));
    framesRun = 0;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(framesRun, 1);
    EXPECT_FALSE(Exists("swapper.log"));
  }
}

TEST_F(EntryTest, BothFreeSpaceWarningsCanAppearInOneStart) {
  std::vector<std::string> asked;
  options.freeSpace = [&](const char *path, uint64_t *available) {
    asked.push_back(path);
    *available = 9 * 1024 * 1024;
    return true;
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(framesRun, 1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], std::string(UserPath));
  std::vector<std::string> warnings;
  for (const auto &b : platform::MessageBoxScript::Records())
    if (b.caption == "警告") warnings.push_back(b.text);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], asked[0].substr(0, 2) + "盘剩余空间小于20M，澜川50-启衡版可能无法正常运行。  ");
  EXPECT_EQ(warnings[1], asked[1].substr(0, 2) + "盘剩余空间小于10M，澜川50-启衡版可能无法正常运行。  ");

  // Enough space, or a query that fails, warns of nothing.
  platform::MessageBoxScript::Clear();
  options.freeSpace = [](const char *, uint64_t *available) {
    *available = 20971520;
    return true;
  };
  Run();
  options.freeSpace = [](const char *, uint64_t *) { return false; };
  Run();
  for (const auto &b : platform::MessageBoxScript::Records()) EXPECT_NE(b.caption, "警告") << b.text;
}

TEST_F(EntryTest, BrokerLogsOlderThanThirtyDaysAreDeleted) {
  struct Case {
    const char *name;
    int day;  // of the clock: 31 January or 1 February 2025
    bool kept;
  };
  const Case cases[] = {
      {"KSInterB2C20250101.klg", 31, true},
      {"KSInterB2C20250101.klg", 32, false},
      {"ksinterb2c20241231.KLG", 31, false},
      {"KSInterB2C2025010.klg", 32, true},
      {"KSInterB2C20251340.klg", 32, true},
      {"KSInterB2Cbad.klg", 32, true},
      {"KSInterB2C.klg", 32, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " day " + std::to_string(c.day));
    ASSERT_TRUE(sim::WriteBytes(tree.bin + "/" + c.name, "log", 3));
    platform::UseTestClock(kStartTick, platform::MakeSystemTime(2025, c.day == 31 ? 1 : 2, c.day == 31 ? 31 : 1, 9),
                           480);
    PurgeBrokerLogs();
    EXPECT_EQ(Exists(c.name), c.kept);
    ::unlink((tree.bin + "/" + c.name).c_str());
  }
  // A folder of such a name stays; the entry purges as well.
  ASSERT_EQ(::mkdir((tree.bin + "/KSInterB2C20200101.klg").c_str(), 0700), 0);
  ASSERT_TRUE(sim::WriteBytes(tree.bin + "/KSInterB2C20200102.klg", "log", 3));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Exists("KSInterB2C20200101.klg"));
  EXPECT_FALSE(Exists("KSInterB2C20200102.klg"));
}

}  // namespace
