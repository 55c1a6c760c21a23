// The file layer: mode texts, opening without truncation, append, seek, truncate, and the
// creation of directory chains. Paths are native absolute folders with Windows-style
// backslashes below them, resolved by the platform without regard to case.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "elib/EFile.h"

namespace {

namespace fs = std::filesystem;

class EFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/elib_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  // root + "\" + a Windows-style relative path
  std::string Win(const std::string &rel) const { return root_ + "\\" + rel; }
  std::string Native(const std::string &rel) const { return root_ + "/" + rel; }

  void MakeFile(const std::string &rel, const std::string &contents) const {
    std::ofstream(Native(rel), std::ios::binary) << contents;
  }
  std::string ReadFile(const std::string &rel) const {
    std::ifstream in(Native(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root_;
};

TEST(EFileMode, ParseOpenModeTable) {
  struct Case {
    const char *mode;
    uint8_t expected;
  } cases[] = {
      {"r", 0x11},   {"R", 0x11},  {"rb", 0x01}, {"r+", 0x13}, {"r+b", 0x03}, {"w", 0x12},
      {"wb", 0x02},  {"W+", 0x13}, {"a", 0x32},  {"ab", 0x22}, {"a+", 0x33},  {"a+B", 0x23},
      {"x", 0x11},   {"", 0x11},   {"rt", 0x11}, {"wbx", 0x02}, {"w+bq", 0x03},
  };
  for (const Case &c : cases) EXPECT_EQ(ParseOpenMode(c.mode), c.expected) << '"' << c.mode << '"';
  EXPECT_EQ(ParseOpenMode(nullptr), 0x11);
}

TEST_F(EFileTest, WriteModesOpenWithoutTruncating) {
  MakeFile("old.dat", std::string(100, 'o'));
  int32_t h = EFileOpen(Win("old.dat").c_str(), "w");
  ASSERT_GT(h, 0);
  EXPECT_EQ(EFileWrite(h, "0123456789", 1, 10), 10);
  EFileClose(h);
  EXPECT_EQ(ReadFile("old.dat"), "0123456789" + std::string(90, 'o'));

  // "a+" reads and writes and starts at the end.
  h = EFileOpen(Win("old.dat").c_str(), "a+");
  ASSERT_GT(h, 0);
  EXPECT_EQ(EFileSeek(h, 0, EFILE_SEEK_CURRENT), 100);
  EXPECT_EQ(EFileWrite(h, "xy", 2, 1), 2);
  EXPECT_EQ(EFileSeek(h, 0, EFILE_SEEK_BEGIN), 0);
  char buf[4] = {};
  EXPECT_EQ(EFileRead(h, buf, 1, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(EFileSize(h), 102u);
  // Truncate shortens and leaves the position at the cut.
  EXPECT_EQ(EFileTruncate(h, 12), 12);
  EXPECT_EQ(EFileSize(h), 12u);
  EXPECT_EQ(EFileSeek(h, -2, EFILE_SEEK_END), 10);
  EXPECT_EQ(EFileRead(h, buf, 2, 2), 2);  // only 2 bytes are left
  EXPECT_EQ(EFileSeek(h, -20, EFILE_SEEK_BEGIN), -1);
  EFileClose(h);
  EXPECT_EQ(ReadFile("old.dat"), "0123456789oo");
}

TEST_F(EFileTest, OpenResultsAndTheCallersPathStaysAsGiven) {
  EXPECT_EQ(EFileOpen(Win("missing.dat").c_str(), "rb"), -1);
  EXPECT_FALSE(fs::exists(Native("missing.dat")));
  EXPECT_EQ(EFileOpen(nullptr, "rb"), -1);
  EXPECT_EQ(EFileOpen("", "rb"), -1);
  EXPECT_EQ(EFileOpen(Win("x").c_str(), nullptr), -1);

  int32_t h = EFileOpen(Win("new.dat").c_str(), "wb");
  ASSERT_GT(h, 0);
  EFileClose(h);
  EXPECT_TRUE(fs::exists(Native("new.dat")));

  // A lower-case path finds the upper-case file; the caller's text is not touched.
  fs::create_directory(Native("DATA"));
  MakeFile("DATA/X.DAT", "abc");
  char path[256];
  std::snprintf(path, sizeof(path), "%s\\data\\x.dat", root_.c_str());
  const std::string before = path;
  h = EFileOpen(path, "rb");
  ASSERT_GT(h, 0);
  EXPECT_EQ(std::string(path), before);
  char buf[8] = {};
  EXPECT_EQ(EFileRead(h, buf, 1, 8), 3);
  EXPECT_EQ(EFileWrite(h, "z", 1, 1), 0);  // read only
  EFileClose(h);
  EFileClose(-1);  // nothing happens
  EFileClose(0);
  EXPECT_EQ(EFileRead(-1, buf, 1, 1), 0);
}

TEST_F(EFileTest, CreateDirsMakesEveryMissingLevel) {
  fs::create_directory(Native("a"));
  EXPECT_TRUE(CreateDirs(Win("a\\b\\c").c_str()));
  EXPECT_TRUE(fs::is_directory(Native("a/b/c")));
  EXPECT_TRUE(CreateDirs(Win("a\\b\\c").c_str()));  // exists already
  EXPECT_TRUE(CreateDirs(Win("d\\e\\").c_str()));
  EXPECT_TRUE(fs::is_directory(Native("d/e")));

  std::string longPath = root_ + "\\";
  while (longPath.size() < 1020) longPath += "long\\";
  longPath.resize(1020);
  EXPECT_FALSE(CreateDirs(longPath.c_str()));
  EXPECT_FALSE(fs::exists(Native("long")));
  EXPECT_FALSE(CreateDirs(nullptr));
}

}  // namespace
