// Start-up paths and program settings: the user folder and its fall-backs, the user files
// prepared at start-up, the theme tables, the period list, the series length, the clock.
#include <cstdio>
#include <cstring>
#include <string>

#include "DataTestSupport.h"
#include "elib/EMem.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace {

std::string UserIniValue(const std::string &iniPath) {
  char value[300] = {};
  GetPrivateProfileString("Path", "UserPath", "", value, sizeof value, iniPath.c_str());
  return value;
}

TEST_F(DataTest, EmptyUserPathUsesAppDataAndIsNeverWritten) {
  // No UserPath.INI at all.
  Init();
  EXPECT_EQ(std::string(UserPath), sim::WinPath(DefaultUserFolder(), true));
  EXPECT_TRUE(Exists(DefaultUserFolder()));
  EXPECT_FALSE(Exists(tree.cfg + "/UserPath.INI"));

  // An empty value: the file stays as it was.
  ASSERT_TRUE(sim::WriteUserPathIni(tree.cfg, ""));
  const std::string before = sim::ReadFileText(tree.cfg + "/UserPath.INI");
  const ino_t inode = Inode(tree.cfg + "/UserPath.INI");
  Init();
  EXPECT_EQ(std::string(UserPath), sim::WinPath(DefaultUserFolder(), true));
  EXPECT_EQ(sim::ReadFileText(tree.cfg + "/UserPath.INI"), before);
  EXPECT_EQ(Inode(tree.cfg + "/UserPath.INI"), inode);
}

TEST_F(DataTest, WithoutAppDataTheUserFolderIsBelowTheSharedFolder) {
  setenv("APPDATA", "", 1);  // the system gives no application-data folder
  Init();
  EXPECT_STREQ(UserPath, "..\\cfg\\user\\");
  EXPECT_TRUE(Exists(tree.cfg + "/user"));
  EXPECT_TRUE(Exists(tree.cfg + "/user/blocks.ini"));
}

TEST_F(DataTest, WritableUserPathIsKeptWithABackslash) {
  const std::string mine = root + "/profiles/mine";
  ASSERT_TRUE(sim::WriteUserPathIni(tree.cfg, sim::WinPath(mine)));
  const ino_t inode = Inode(tree.cfg + "/UserPath.INI");
  Init();
  EXPECT_EQ(std::string(UserPath), sim::WinPath(mine, true));
  EXPECT_TRUE(Exists(mine));                       // created with its missing parent
  EXPECT_FALSE(Exists(mine + "/AccesChk.tmp"));    // the probe is gone again
  EXPECT_EQ(Inode(tree.cfg + "/UserPath.INI"), inode);  // not rewritten
}

TEST_F(DataTest, UnwritableUserPathIsRewrittenOnce) {
  // A folder below a plain file can be neither created nor written, even as root.
  ASSERT_TRUE(sim::WriteTextFile(root + "/blocker", "x"));
  ASSERT_TRUE(sim::WriteUserPathIni(tree.cfg, sim::WinPath(root + "/blocker/sub/mine", true)));
  Init();
  const std::string expected = sim::WinPath(DefaultUserFolder() + "/mine", true);
  EXPECT_EQ(std::string(UserPath), expected);
  EXPECT_TRUE(Exists(DefaultUserFolder() + "/mine"));
  platform::FlushProfileCache();
  EXPECT_EQ(UserIniValue(tree.cfg + "/UserPath.INI"), expected);

  // The next start finds the replacement writable and leaves the file alone.
  const std::string text = sim::ReadFileText(tree.cfg + "/UserPath.INI");
  const ino_t inode = Inode(tree.cfg + "/UserPath.INI");
  Init();
  EXPECT_EQ(std::string(UserPath), expected);
  EXPECT_EQ(Inode(tree.cfg + "/UserPath.INI"), inode);
  EXPECT_EQ(sim::ReadFileText(tree.cfg + "/UserPath.INI"), text);
}

TEST_F(DataTest, UserFilesArePreparedOnce) {
  sim::SettingOptions shared;
  shared.maxDataRecords = 20000;
  shared.cycleOrder = "1D,0T";
  shared.extra = {{"Report", {{"Font", "3"}}}};
  ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, shared));
  const std::string user = DefaultUserFolder();
  Init();

  // The user SETTING.INI starts as a copy of the shared file, plus the theme defaults.
  platform::FlushProfileCache();
  const std::string userIni = user + "/SETTING.INI";
  char value[64];
  GetPrivateProfileString("Report", "Font", "", value, sizeof value, userIni.c_str());
  EXPECT_STREQ(value, "3");
  EXPECT_EQ(GetPrivateProfileInt("Parameter", "ThemeVer", 0, userIni.c_str()), 1u);
  struct Key {
    const char *section;
    const char *key;
    const char *value;
  };
  const Key theme[] = {
      {"COLOR0", "Color32", "15198183"}, {"COLOR0", "Color40", "5263440"}, {"COLOR1", "Color32", "16761992"},
      {"COLOR1", "Color40", ""},         {"COLOR2", "Color61", "2631720"}, {"COLOR2", "Color40", ""},
      {"COLOR3", "Color40", "5263440"},  {"Font0", "Font01", "0,19,黑体"}, {"Font3", "Font11", "0,32,Tahoma"},
  };
  for (const Key &k : theme) {
    GetPrivateProfileString(k.section, k.key, "", value, sizeof value, userIni.c_str());
    EXPECT_STREQ(value, k.value) << k.section << "/" << k.key;
  }
  // Theme 0 is read: COLOR32 is entry 31, FONT01 entry 0.
  EXPECT_EQ(ColorTable[31], 15198183u);
  EXPECT_EQ(ColorTable[39], 5263440u);
  EXPECT_EQ(FontTable[0].size, 19);
  EXPECT_STREQ(FontTable[0].face, "黑体");
  EXPECT_EQ(FontTable[1].size, 11);  // the built-in default "0,11,宋体"
  EXPECT_STREQ(FontTable[1].face, "宋体");

  // blocks.ini: the 37 bytes of an empty block file.
  const std::string blocks = sim::ReadFileText(user + "/blocks.ini");
  EXPECT_EQ(blocks, std::string("[FileInfo]\r\nVersion=1\r\n\r\n[我的板块]\r\n"));
  EXPECT_EQ(blocks.size(), 37u);

  // A second start changes nothing the user has changed since.
  ASSERT_TRUE(WritePrivateProfileString("COLOR0", "Color32", "123", userIni.c_str()));
  ASSERT_TRUE(sim::WriteTextFile(user + "/blocks.ini", "[FileInfo]\r\nVersion=1\r\n"));
  ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{}));
  Init();
  EXPECT_EQ(ColorTable[31], 123u);
  EXPECT_EQ(sim::ReadFileText(user + "/blocks.ini"), "[FileInfo]\r\nVersion=1\r\n");
  GetPrivateProfileString("Report", "Font", "", value, sizeof value, userIni.c_str());
  EXPECT_STREQ(value, "3");
}

TEST_F(DataTest, ACutBlockFileWriteIsWrittenAgainAtTheNextStart) {
  const std::string full("[FileInfo]\r\nVersion=1\r\n\r\n[我的板块]\r\n");
  const std::string blocks = DefaultUserFolder() + "/blocks.ini";
  Init();  // the user folder and its settings are in place from here on
  ASSERT_EQ(std::remove(blocks.c_str()), 0);
  platform::ClearFileFault();
  Init();
  const int calls = platform::FileCallCount();
  ASSERT_EQ(sim::ReadFileText(blocks), full);
  ASSERT_GT(calls, 0);
  for (platform::FileFault fault : {platform::FileFault::Fail, platform::FileFault::Stop, platform::FileFault::HalfWrite}) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at call " << call << " of " << calls);
      std::remove(blocks.c_str());
      platform::InjectFileFault(call, fault);
      Init();
      platform::ClearFileFault();
      // The whole file or none, never a piece of it, and no temporary file left behind
      // by a failure the program lives through.
      if (Exists(blocks)) {
        EXPECT_EQ(sim::ReadFileText(blocks), full);
      }
      if (fault == platform::FileFault::Fail) {
        EXPECT_FALSE(Exists(blocks + ".tmp"));
      }
      Init();
      EXPECT_EQ(sim::ReadFileText(blocks), full);
    }
  }
}

TEST_F(DataTest, ThemeAndFontsFollowLastTheme) {
  Init();
  ASSERT_TRUE(WriteUserString("Parameter", "LastTheme", "1"));
  ASSERT_TRUE(WriteUserString("Font1", "FONT02", "1,12,Arial"));
  ASSERT_TRUE(WriteUserString("Font1", "FONT03", "3,-2,"));
  // 'A' and eight two-byte characters: 17 bytes for a 14-byte face.
  ASSERT_TRUE(WriteUserString("Font1", "FONT04", "0,9,A微软雅黑微软雅黑"));
  ASSERT_TRUE(WriteUserString("Font1", "FONT05", "garbage"));
  TUtilData::LoadSettings();
  EXPECT_EQ(CurrentTheme, 1);
  EXPECT_EQ(ColorTable[31], 16761992u);
  EXPECT_EQ(ColorTable[39], 0u);  // theme 1 has no Color40
  EXPECT_EQ(FontTable[1].bold, 1);
  EXPECT_EQ(FontTable[1].size, 12);
  EXPECT_STREQ(FontTable[1].face, "Arial");
  EXPECT_EQ(FontTable[2].bold, 1);  // bit 0 of 3
  EXPECT_EQ(FontTable[2].size, -2);
  EXPECT_STREQ(FontTable[2].face, "");
  EXPECT_STREQ(FontTable[3].face, "A微软雅黑微软");  // cut before a whole character
  EXPECT_EQ(FontTable[4].size, 11);                  // unreadable: the default font
  EXPECT_STREQ(FontTable[4].face, "宋体");
}

TEST_F(DataTest, CycleOrderTables) {
  Init();
  struct Case {
    const char *text;
    BYTE order[PERIOD_COUNT];
    BYTE shown[PERIOD_COUNT];
  };
  const Case cases[] = {
      // The default order.
      {"0T,11,13,15,115,130,160,1120,1240,0Y,1D,1W,1M,1S,0X",
       {0, 1, 2, 4, 5, 6, 7, 13, 14, 3, 8, 9, 10, 11, 12},
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}},
      // The first occurrence wins; the missing codes follow in ascending order, hidden.
      {"1D,1D,0T", {8, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}, {1, 0}},
      // "115" is the shown 15-minute code; "11,5" the shown 1-minute code and a stray 5.
      {"115", {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {1}},
      {"11,5", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {1}},
      // Nothing readable.
      {"zz,9Q", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {0}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(WriteUserString("Parameter", "CycleOrder", c.text));
    TUtilData::LoadCycleOrder();
    for (int i = 0; i < PERIOD_COUNT; ++i) {
      EXPECT_EQ(PeriodOrder[i], c.order[i]) << c.text << " position " << i;
      EXPECT_EQ(PeriodShown[i], c.shown[i]) << c.text << " position " << i;
    }
  }

  // Saving writes flag and text per position.
  ASSERT_TRUE(WriteUserString("Parameter", "CycleOrder", "1D,1D,0T"));
  TUtilData::LoadCycleOrder();
  TUtilData::SaveCycleOrder();
  char text[128];
  ReadUserString("Parameter", "CycleOrder", "", text, sizeof text);
  EXPECT_STREQ(text, "1D,0T,01,03,0Y,05,015,030,060,0W,0M,0S,0X,0120,0240");
  // A position holding no valid code is skipped.
  PeriodOrder[1] = 200;
  TUtilData::SaveCycleOrder();
  ReadUserString("Parameter", "CycleOrder", "", text, sizeof text);
  EXPECT_STREQ(text, "1D,01,03,0Y,05,015,030,060,0W,0M,0S,0X,0120,0240");
}

TEST(PriceColor, ComparesUnsigned) {
  struct Case {
    DWORD price;
    DWORD reference;
    int color;
  };
  const Case cases[] = {
      {0, 0, 19},    {0, 500, 19}, {0, 0xFFFFFFFFu, 19}, {100, 0, 20}, {500, 500, 19},
      {501, 500, 20}, {499, 500, 18}, {0x80000000u, 1, 20},  // unsigned: a high price is above
  };
  for (const Case &c : cases) EXPECT_EQ(TUtilData::PriceColor(c.price, c.reference), c.color) << c.price << " vs " << c.reference;
}

TEST_F(DataTest, MaxDataRecordsIsRangeCheckedBeforeSizingTheBarBuffer) {
  struct Case {
    const char *text;  // null: key absent
    int expected;
  };
  const Case cases[] = {
      {nullptr, 15000}, {"20000", 20000}, {"0", 15000}, {"-5", 15000},
      {"abc", 15000},   {"99999999", kMaxDataRecordsLimit},
  };
  for (const Case &c : cases) {
    sim::SettingOptions shared;
    shared.maxDataRecords = -1;
    if (c.text) shared.extra = {{"Parameter", {{"MaxDataRecords", c.text}}}};
    ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, shared));
    Init();
    EXPECT_EQ(MaxDataRecords, c.expected) << (c.text ? c.text : "(absent)");
    void *buffer = TUtilData::GetBarBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(EMemSize(buffer), static_cast<size_t>(MaxDataRecords) * 32 + 100);
    EXPECT_EQ(TUtilData::GetBarBuffer(), buffer);  // kept across calls
  }
}

TEST_F(DataTest, FailedBarBufferIsAskedForAgain) {
  ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{}));
  Init();
  TUtilData::FreeBarBuffer();
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(TUtilData::GetBarBuffer(), nullptr);
  elib::EMemFailAfterForTests(-1);
  EXPECT_NE(TUtilData::GetBarBuffer(), nullptr);
}

TEST_F(DataTest, ProgramClockIsUtc) {
  const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 6, 7, 30);
  platform::UseTestClock(1000, local, 480);
  Init();
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 5, 23, 30));
  platform::AdvanceTestClock(45 * 60 * 1000);
  TUtilData::UpdateDate();
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 6, 0, 15));
  platform::UseRealClock();
}

TEST_F(DataTest, UserKeysFallBackToTheSharedFile) {
  sim::SettingOptions shared;
  shared.extra = {{"Quote", {{"Only", "shared"}, {"Both", "shared"}, {"Number", "7"}}}};
  ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, shared));
  Init();
  ASSERT_TRUE(WritePrivateProfileString("Quote", "Only", nullptr, UserSettingFile()));  // drop from the copy
  ASSERT_TRUE(WritePrivateProfileString("Quote", "Number", nullptr, UserSettingFile()));
  ASSERT_TRUE(WriteUserString("Quote", "Both", "user"));
  char value[32];
  ReadSettingString("Quote", "Only", "dflt", value, sizeof value);
  EXPECT_STREQ(value, "shared");
  ReadSettingString("Quote", "Both", "dflt", value, sizeof value);
  EXPECT_STREQ(value, "user");
  ReadSettingString("Quote", "Neither", "dflt", value, sizeof value);
  EXPECT_STREQ(value, "dflt");
  EXPECT_EQ(ReadSettingInt("Quote", "Number", 1), 7);
  EXPECT_EQ(ReadSettingInt("Quote", "Missing", 9), 9);
  ReadUserString("Quote", "Only", "dflt", value, sizeof value);
  EXPECT_STREQ(value, "dflt");  // the user file alone does not fall back
}

}  // namespace
