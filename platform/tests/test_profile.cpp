// INI files through the profile functions: Windows lookup rules, buffer cuts, lists,
// writes and deletes, and the cache that notices outside changes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/tests/FileFaultTest.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

class ProfileTest : public PlatformTempTest {
 protected:
  void SetUp() override {
    PlatformTempTest::SetUp();
    MakeDirs("app/bin");
    MakeDirs("app/CFG");
    ChangeDir("app/bin");
  }
  void TearDown() override {
    platform::FlushProfileCache();
    PlatformTempTest::TearDown();
  }
  static std::string Get(const char *section, const char *key, const char *def, const char *file, DWORD size = 256,
                         DWORD *ret = nullptr) {
    std::vector<char> buf(size + 1, '#');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
    if (ret) *ret = n;
    return std::string(buf.data());
  }
  // A double-NUL list as its items.
  static std::vector<std::string> Items(const char *buf, DWORD n) {
    std::vector<std::string> items;
    std::string cur;
    for (DWORD i = 0; i < n; ++i) {
      if (buf[i] == '\0') {
        items.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(buf[i]);
      }
    }
    if (!cur.empty()) items.push_back(cur);
    return items;
  }
};

const char kSample[] =
    "; settings written by hand\r\n"
    "[Parameter]\r\n"
    "  LastTheme =  2  \r\n"
    "Name=\"  quoted value  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    ";Commented=1\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[ 行情 ]\n"  // a line ending without CR
    "名称=上海期货\r\n"
    "[parameter]\r\n"
    "LastTheme=9\r\n";

TEST_F(ProfileTest, LookupFollowsWindowsRules) {
  WriteNative("app/CFG/SETTING.INI", kSample);
  struct Case {
    const char *section;
    const char *key;
    const char *expected;
  };
  const Case cases[] = {
      {"Parameter", "LastTheme", "2"},          // trimmed; the first of two sections wins
      {"PARAMETER", "lasttheme", "2"},          // names match without case
      {"parameter", "Name", "  quoted value  "},  // quotes around the whole value go
      {"Parameter", "Single", "x"},
      {"Parameter", "Half", "\"open"},          // an unpaired quote stays
      {"Parameter", "Commented", "dflt"},       // ';' lines are comments
      {"Parameter", ";Commented", "dflt"},
      {"Parameter", "Empty", ""},               // present and empty: not the default
      {"Parameter", "Missing", "dflt"},
      {"Nowhere", "LastTheme", "dflt"},
      {"行情", "名称", "上海期货"},              // GBK bytes pass untouched
      {" 行情", " 名称 ", "上海期货"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, "dflt", "..\\cfg\\setting.ini"), c.expected);
  }
  // A missing file gives the default too, without its trailing blanks.
  EXPECT_EQ(Get("Parameter", "LastTheme", "abc  ", "..\\CFG\\NONE.INI"), "abc");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Get("Parameter", "LastTheme", nullptr, "..\\CFG\\NONE.INI"), "");
}

TEST_F(ProfileTest, IntegersParseLeadingDecimalDigits) {
  struct Case {
    const char *value;
    UINT expected;
  };
  const Case cases[] = {
      {"123", 123},   {"-5", static_cast<UINT>(-5)}, {"+7", 7}, {"42abc", 42}, {"abc", 77},
      {"", 77},       {"0x10", 0},                  {"007", 7}, {"\"15\"", 15}, {"- 3", 77},
      {"4294967297", 1},  // wraps as the system does
  };
  std::string text = "[N]\r\n";
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
  WriteNative("app/CFG/n.ini", text);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(cases[i].value);
    EXPECT_EQ(GetPrivateProfileInt("n", ("K" + std::to_string(i)).c_str(), 77, "..\\cfg\\N.INI"), cases[i].expected);
  }
  EXPECT_EQ(GetPrivateProfileInt("n", "absent", -1, "..\\cfg\\N.INI"), static_cast<UINT>(-1));
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  WriteNative("app/CFG/cut.ini", "[S]\r\nAscii=abcdefghij\r\nGbk=中文字\r\n");
  DWORD n = 0;
  EXPECT_EQ(Get("S", "Ascii", "", "..\\cfg\\cut.ini", 5, &n), "abcd");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Get("S", "Ascii", "", "..\\cfg\\cut.ini", 11, &n), "abcdefghij");
  EXPECT_EQ(n, 10u);
  // Never half a GBK character: 4 bytes hold one character and its NUL, not 1.5.
  EXPECT_EQ(Get("S", "Gbk", "", "..\\cfg\\cut.ini", 4, &n), "中");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Get("S", "Gbk", "", "..\\cfg\\cut.ini", 5, &n), "中文");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Get("S", "Missing", "0123456789", "..\\cfg\\cut.ini", 3, &n), "01");
  EXPECT_EQ(n, 2u);
  char none[1] = {'#'};
  EXPECT_EQ(GetPrivateProfileString("S", "Ascii", "", none, 0, "..\\cfg\\cut.ini"), 0u);
  EXPECT_EQ(none[0], '#');
}

TEST_F(ProfileTest, SectionAndKeyListsAreDoubleNulTerminated) {
  WriteNative("app/CFG/list.ini", "[One]\r\na=1\r\nB = 2\r\n;c=3\r\n[Two]\r\n[三]\r\nx=y\r\n");
  const char *file = "..\\CFG\\LIST.INI";
  char buf[64];
  using V = std::vector<std::string>;
  DWORD n = GetPrivateProfileSectionNames(buf, sizeof(buf), file);
  EXPECT_EQ(n, 11u);  // "One\0Two\0三\0"
  EXPECT_EQ(buf[n], '\0');
  EXPECT_EQ(Items(buf, n), (V{"One", "Two", "三"}));
  n = GetPrivateProfileString("one", nullptr, "", buf, sizeof(buf), file);
  EXPECT_EQ(Items(buf, n), (V{"a", "B"}));
  n = GetPrivateProfileSection("ONE", buf, sizeof(buf), file);
  EXPECT_EQ(Items(buf, n), (V{"a=1", "B=2"}));
  n = GetPrivateProfileString("two", nullptr, "", buf, sizeof(buf), file);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], '\0');
  // Too small: cut, two NULs at the end, size-2 returned.
  n = GetPrivateProfileSectionNames(buf, 7, file);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, 7), std::string("One\0T\0\0", 7));
  // A cut inside a GBK name leaves no half character.
  n = GetPrivateProfileSectionNames(buf, 11, file);
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(std::string(buf, 11), std::string("One\0Two\0\0\0\0", 11));
}

TEST_F(ProfileTest, WritesRoundTripAndKeepTheRestOfTheFile) {
  WriteNative("app/CFG/SETTING.INI", "; keep me\r\n[Parameter]\r\nA=1\r\n\r\n[Other]\r\nZ=9\r\n");
  const char *file = "..\\cfg\\setting.ini";
  ASSERT_TRUE(WritePrivateProfileString("PARAMETER", "b", "中文 值", file));
  ASSERT_TRUE(WritePrivateProfileString("parameter", "a", "2", file));
  ASSERT_TRUE(WritePrivateProfileString("行情", "名称", "上海", file));
  EXPECT_EQ(Get("Parameter", "B", "", file), "中文 值");
  EXPECT_EQ(Get("Parameter", "A", "", file), "2");
  EXPECT_EQ(Get("行情", "名称", "", file), "上海");
  // The file keeps its name, its comment and its other sections; lines end in CRLF.
  EXPECT_EQ(ListNative("app/CFG"), std::vector<std::string>{"SETTING.INI"});
  EXPECT_EQ(ReadNative("app/CFG/SETTING.INI"),
            "; keep me\r\n[Parameter]\r\nA=2\r\nb=中文 值\r\n\r\n[Other]\r\nZ=9\r\n\r\n[行情]\r\n名称=上海\r\n");

  // Null value deletes the key, null key the section.
  ASSERT_TRUE(WritePrivateProfileString("Parameter", "A", nullptr, file));
  EXPECT_EQ(Get("Parameter", "A", "gone", file), "gone");
  ASSERT_TRUE(WritePrivateProfileString("OTHER", nullptr, nullptr, file));
  EXPECT_EQ(Get("Other", "Z", "gone", file), "gone");
  EXPECT_EQ(ReadNative("app/CFG/SETTING.INI"), "; keep me\r\n[Parameter]\r\nb=中文 值\r\n\r\n[行情]\r\n名称=上海\r\n");
  // Deleting what is not there succeeds and writes nothing.
  EXPECT_TRUE(WritePrivateProfileString("Nothing", "x", nullptr, file));
  EXPECT_TRUE(WritePrivateProfileString("Nothing", nullptr, nullptr, file));
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileButNotItsFolder) {
  ASSERT_TRUE(WritePrivateProfileString("Path", "UserPath", "C:\\user\\", "..\\CFG\\UserPath.INI"));
  EXPECT_EQ(ListNative("app/CFG"), std::vector<std::string>{"UserPath.INI"});
  EXPECT_EQ(ReadNative("app/CFG/UserPath.INI"), "[Path]\r\nUserPath=C:\\user\\\r\n");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "..\\nofolder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(ExistsNative("app/nofolder"));
  // No temporary file is left behind.
  EXPECT_EQ(ListNative("app/CFG"), std::vector<std::string>{"UserPath.INI"});
}

TEST_F(ProfileTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  MakeDirs("app/CFG/Locked.ini");  // a folder where the file should be: present, unreadable as a file
  EXPECT_EQ(Get("S", "k", "dflt", "..\\cfg\\locked.ini"), "dflt");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "..\\cfg\\locked.ini"));
  if (getuid() != 0) {
    WriteNative("app/CFG/secret.ini", "[S]\r\nk=keep\r\n");
    ASSERT_EQ(chmod(Native("app/CFG/secret.ini").c_str(), 0200), 0);
    EXPECT_FALSE(WritePrivateProfileString("S", "other", "v", "..\\cfg\\secret.ini"));
    ASSERT_EQ(chmod(Native("app/CFG/secret.ini").c_str(), 0600), 0);
    EXPECT_EQ(ReadNative("app/CFG/secret.ini"), "[S]\r\nk=keep\r\n");
  }
}

TEST_F(ProfileTest, CacheNoticesOutsideChanges) {
  WriteNative("app/CFG/c.ini", "[S]\r\nk=one\r\n");
  EXPECT_EQ(Get("S", "k", "", "..\\cfg\\c.ini"), "one");
  // Another size.
  WriteNative("app/CFG/c.ini", "[S]\r\nk=three\r\n");
  EXPECT_EQ(Get("S", "k", "", "..\\cfg\\c.ini"), "three");
  // The same size, written in place: the modification time tells.
  WriteNative("app/CFG/c.ini", "[S]\r\nk=seven\r\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Native("app/CFG/c.ini").c_str(), times, 0), 0);
  EXPECT_EQ(Get("S", "k", "", "..\\cfg\\c.ini"), "seven");
  // Removed, and written again in another case of its name.
  ASSERT_EQ(remove(Native("app/CFG/c.ini").c_str()), 0);
  EXPECT_EQ(Get("S", "k", "none", "..\\cfg\\c.ini"), "none");
  WriteNative("app/CFG/C.INI", "[S]\r\nk=back\r\n");
  EXPECT_EQ(Get("S", "k", "none", "..\\cfg\\c.ini"), "back");
}

TEST_F(ProfileTest, ManyThreadsWriteAndReadOneFile) {
  const char *file = "..\\cfg\\threads.ini";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, file] {
      for (int i = 0; i < 25; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        WritePrivateProfileString("S", key.c_str(), std::to_string(i).c_str(), file);
        char buf[16];
        GetPrivateProfileString("S", key.c_str(), "", buf, sizeof(buf), file);
        EXPECT_EQ(std::string(buf), std::to_string(i));
      }
    });
  }
  for (auto &th : threads) th.join();
  platform::FlushProfileCache();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) {
      std::string key = "K" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(GetPrivateProfileInt("s", key.c_str(), -1, file), static_cast<UINT>(i));
    }
}

}  // namespace

namespace {

// The writer's temporary files in a folder.
std::vector<std::string> WriterTemps(const std::string &folder) {
  std::vector<std::string> out;
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 1 && name[0] == '.' && name.find(".~w") != std::string::npos) out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

// An interrupted write leaves the file as it was; a write that fails before the rename
// (the flush among them) takes its temporary file away, and one of a process that died
// is removed by the next write into the folder once it is older than the running program
// (a younger one may belong to a write still going on, and stays).
TEST_F(ProfileTest, InterruptedWritesKeepTheOldFileAndLeaveNoTemporaryFilesBehind) {
  const char *file = "..\\CFG\\SETTING.INI";
  const std::string folder = Native("app/CFG");
  ASSERT_TRUE(WritePrivateProfileString("Server", "Port", "1", file));
  const std::string one = ReadNative("app/CFG/SETTING.INI");
  // Create, write, flush, rename: each failing keeps the old file and no temporary file.
  for (int call = 1; call <= 4; ++call) {
    SCOPED_TRACE(call);
    platform::InjectFileFault(call, platform::FileFault::Fail);
    EXPECT_FALSE(WritePrivateProfileString("Server", "Port", "2", file));
    platform::ClearFileFault();
    platform::FlushProfileCache();
    EXPECT_EQ(ReadNative("app/CFG/SETTING.INI"), one);
    EXPECT_TRUE(WriterTemps(folder).empty());
  }
  // The process dies before the rename, or in the middle of the write.
  for (platform::FileFault fault : {platform::FileFault::Stop, platform::FileFault::HalfWrite}) {
    platform::InjectFileFault(fault == platform::FileFault::Stop ? 4 : 2, fault);
    EXPECT_FALSE(WritePrivateProfileString("Server", "Port", "3", file));
    platform::ClearFileFault();
    platform::FlushProfileCache();
    EXPECT_EQ(ReadNative("app/CFG/SETTING.INI"), one);
  }
  std::vector<std::string> left = WriterTemps(folder);
  ASSERT_EQ(left.size(), 2u);
  // One of them as an earlier run left it; the other as young as this program.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + left[0]).c_str(), old, 0), 0);
  ASSERT_TRUE(WritePrivateProfileString("Server", "Port", "4", file));
  EXPECT_EQ(WriterTemps(folder), std::vector<std::string>{left[1]});
  EXPECT_EQ(Get("Server", "Port", "", file), "4");
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + left[1]).c_str(), old, 0), 0);
  ASSERT_TRUE(WritePrivateProfileString("Server", "Port", "5", file));
  EXPECT_TRUE(WriterTemps(folder).empty());
  EXPECT_EQ(Get("Server", "Port", "", file), "5");
}

// A whole section in one write: its lines are replaced where it stands (a repeat of it
// goes too, the blank line before the next section stays), a missing one is made at the
// end, an empty list leaves it without keys and no list deletes it. Whatever call of the
// write fails, or wherever the program dies, the file is the old one or the new one.
TEST_F(ProfileTest, ASectionIsWrittenWholeInOneWrite) {
  using namespace std::string_literals;
  struct Case {
    const char *what;
    std::string before;
    const char *section;
    std::optional<std::string> list;
    std::string after;
  };
  const Case cases[] = {
      {"replaced in place", "; top\r\n[RIGHT]\r\nsvraddr0=a\r\ncompany0=甲\r\n\r\n[Server]\r\nNOJH=1\r\n[right]\r\nx=1\r\n",
       "Right", "lastindex=1\0svraddr0=b\0company0=乙\0"s,
       "; top\r\n[RIGHT]\r\nlastindex=1\r\nsvraddr0=b\r\ncompany0=乙\r\n\r\n[Server]\r\nNOJH=1\r\n"},
      {"made at the end", "[UI]\r\nFloatUI=1\r\n", "ShortCut", "sc1=cu,cu2601\0sc2=m,m2605\0"s,
       "[UI]\r\nFloatUI=1\r\n\r\n[ShortCut]\r\nsc1=cu,cu2601\r\nsc2=m,m2605\r\n"},
      {"left without keys", "[S]\r\nk=1\r\n[B]\r\nz=2\r\n", "s", "\0"s, "[S]\r\n[B]\r\nz=2\r\n"},
      {"deleted", "[S]\r\nk=1\r\n[B]\r\nz=2\r\n", "S", std::nullopt, "[B]\r\nz=2\r\n"},
  };
  const char *file = "..\\CFG\\SERVER.INI";
  const std::string native = Native("app/CFG/SERVER.INI");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteNative("app/CFG/SERVER.INI", c.before);
    platform::FlushProfileCache();
    ASSERT_TRUE(WritePrivateProfileSection(c.section, c.list ? c.list->c_str() : nullptr, file));
    EXPECT_EQ(ReadNative("app/CFG/SERVER.INI"), c.after);
    const auto bytes = [](const std::string &text) { return file_faults::Bytes(text.begin(), text.end()); };
    file_faults::ExpectOldOrNew(native, bytes(c.before), bytes(c.after), [] { platform::FlushProfileCache(); },
                                [&] { return WritePrivateProfileSection(c.section, c.list ? c.list->c_str() : nullptr, file) != FALSE; });
  }
}

}  // namespace
