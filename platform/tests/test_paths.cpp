// Windows paths on the Linux file system: case-insensitive components, relative and
// drive paths, the current folder and the program's own path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

class PathsTest : public PlatformTempTest {};

TEST_F(PathsTest, EverySpellingOfAComponentFindsTheSameFile) {
  MakeDirs("app/bin");
  MakeDirs("app/CFG");
  WriteNative("app/CFG/SETTING.INI", "x");
  ChangeDir("app/bin");
  const std::string expected = Native("app/CFG/SETTING.INI");
  for (const char *spelling : {"..\\CFG\\SETTING.INI", "..\\cfg\\setting.ini", "..\\CFG\\SETTING.ini",
                               "../Cfg/Setting.Ini", ".\\..\\.\\cfg\\\\SETTING.INI"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(platform::ResolvePath(spelling), expected);
    HANDLE h = CreateFile(spelling, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char c = 0;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(c, 'x');
    CloseHandle(h);
  }
}

TEST_F(PathsTest, CreatedFileKeepsItsCaseUnlessAnotherCaseExists) {
  MakeDirs("app/Data");
  ChangeDir("app");
  HANDLE h = CreateFile(".\\DATA\\NewFile.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(ListNative("app/Data"), std::vector<std::string>{"NewFile.Txt"});
  // A later create in another case writes the same file.
  h = CreateFile(".\\data\\NEWFILE.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DWORD put = 0;
  WriteFile(h, "abc", 3, &put, nullptr);
  CloseHandle(h);
  EXPECT_EQ(ListNative("app/Data"), std::vector<std::string>{"NewFile.Txt"});
  EXPECT_EQ(ReadNative("app/Data/NewFile.Txt"), "abc");
}

// A folder's names are kept between look-ups while it is unchanged: a file added, removed or
// renamed later, in the same second as the folder's last change or long after it, is seen.
TEST_F(PathsTest, LookUpsSeeFilesAddedRemovedAndRenamedAfterThem) {
  MakeDirs("lib");
  WriteNative("lib/Other.txt", "x");
  const std::string folder = Native("lib");
  // The folder's modification time set back, as a copy that keeps times sets it.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN.SO"), "");
    EXPECT_EQ(platform::FindEntryNoCase(folder, "OTHER.TXT"), "Other.txt");
  }
  WriteNative("lib/Plugin.so", "x");
  EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN.SO"), "Plugin.so");
  // Renamed now, in the same second as the change before.
  ASSERT_EQ(std::rename(Native("lib/Plugin.so").c_str(), Native("lib/plugin2.so").c_str()), 0);
  EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN.SO"), "");
  EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN2.SO"), "plugin2.so");
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
  EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN2.SO"), "plugin2.so");
  ASSERT_EQ(std::remove(Native("lib/plugin2.so").c_str()), 0);
  EXPECT_EQ(platform::FindEntryNoCase(folder, "PLUGIN2.SO"), "");
}

TEST_F(PathsTest, GbkTrailBytesAreNeverFolded) {
  MakeDirs("d");
  // 0xB0 0x61 and 0xB0 0x41 are two different characters whose trail bytes look like 'a' and 'A'.
  WriteNative("d/x\xB0\x61Y.txt", "1");
  ChangeDir("d");
  EXPECT_EQ(platform::ResolvePath("X\xB0\x61y.TXT"), Native("d/x\xB0\x61Y.txt"));
  EXPECT_EQ(platform::ResolvePath("x\xB0\x41Y.txt"), Native("d/x\xB0\x41Y.txt"));  // not found: kept as given
  EXPECT_EQ(GetFileAttributes("x\xB0\x41Y.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// "数据" ends in the trail byte 0x5C: it is part of the character, not a separator.
TEST_F(PathsTest, TrailByteBackslashIsNotASeparator) {
  const std::string folder = "\xCA\xFD\xBE\x5C";  // 数据
  MakeDirs("d/" + folder);
  WriteNative("d/" + folder + "/A.dat", "1");
  ChangeDir("d");
  EXPECT_EQ(platform::ResolvePath(".\\" + folder + "\\a.DAT"), Native("d/" + folder + "/A.dat"));
  EXPECT_EQ(platform::LastPathSeparator(folder), std::string_view::npos);
  EXPECT_EQ(platform::LastPathSeparator("x\\" + folder), 1u);
}

TEST_F(PathsTest, DriveLettersLiveUnderTheDriveRoot) {
  ASSERT_TRUE(CreateDirectory("C:\\norvon", nullptr));
  ASSERT_TRUE(CreateDirectory("c:\\Norvon\\Bin", nullptr));
  EXPECT_TRUE(ExistsNative("drives/c/norvon/Bin"));
  ASSERT_TRUE(SetCurrentDirectory("C:\\NORVON\\BIN"));
  char buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectory(sizeof(buf), buf), 13u);
  EXPECT_STREQ(buf, "C:\\norvon\\Bin");
  // Buffer too small: the size needed, with the NUL.
  EXPECT_EQ(GetCurrentDirectory(5, buf), 14u);

  struct Case {
    const char *win;
    std::string native;
  };
  const Case cases[] = {
      {".\\a.txt", "drives/c/norvon/Bin/a.txt"},
      {"..\\CFG\\x.ini", "drives/c/norvon/CFG/x.ini"},
      {"\\top.txt", "drives/c/top.txt"},              // root of the current drive
      {"C:\\..\\..\\escape", "drives/c/escape"},      // ".." never leaves the drive
      {"..\\..\\..\\..\\up", "drives/c/up"},
      {"D:/other/file", "drives/d/other/file"},
      {"C:\\norvon\\bin\\", "drives/c/norvon/Bin"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.win);
    EXPECT_EQ(platform::ResolvePath(c.win), Native(c.native));
  }

  char full[MAX_PATH];
  LPSTR filePart = nullptr;
  EXPECT_GT(GetFullPathName("..\\cfg\\x.ini", sizeof(full), full, &filePart), 0u);
  EXPECT_STREQ(full, "C:\\norvon\\cfg\\x.ini");
  ASSERT_NE(filePart, nullptr);
  EXPECT_STREQ(filePart, "x.ini");

  EXPECT_EQ(platform::WindowsPathFromNative(Native("drives/c/norvon")), "C:\\norvon");
  EXPECT_EQ(platform::WindowsPathFromNative("/usr/lib"), "Z:\\usr\\lib");
  EXPECT_EQ(platform::ResolvePath("Z:\\usr\\lib"), "/usr/lib");
}

TEST_F(PathsTest, SetCurrentDirectoryFailsOnAMissingFolder) {
  EXPECT_FALSE(SetCurrentDirectory("C:\\no\\such\\folder"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(platform::ResolvePath(""), "");
  EXPECT_EQ(platform::ResolvePath("\\\\server\\share"), "");
}

TEST_F(PathsTest, ProgramPathHasAWindowsSpellingThatResolvesBack) {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, buf, sizeof(buf));
  ASSERT_GT(n, 0u);
  std::string win(buf, n);
  EXPECT_EQ(win.find('/'), std::string::npos);
  EXPECT_EQ(platform::ResolvePath(win), platform::ProgramPath());
  // The program's start-up: cut at the last backslash and make that folder current.
  std::string folder = win.substr(0, win.rfind('\\'));
  ASSERT_TRUE(SetCurrentDirectory(folder.c_str()));
  EXPECT_EQ(platform::ResolvePath(".\\platform_tests"), platform::ProgramPath());
  // A short buffer is cut and reported.
  char small[4];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof(small)), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], '\0');
}

}  // namespace
