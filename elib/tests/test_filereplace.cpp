// Replacing a whole file (ReplaceFileWith) and cutting a file (EFileTruncate) under injected
// faults: the file is always the old one or the new one, a failure is reported, and the
// temporary file does not stay behind after a failure the program lives through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "elib/EFile.h"
#include "elib/FileReplace.h"
#include "platform/tests/FileFaultTest.h"

namespace {

namespace fs = std::filesystem;
using file_faults::Bytes;

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/elib_replace_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    platform::ClearFileFault();
    fs::remove_all(root_);
  }
  std::string Native(const std::string &name) const { return root_ + "/" + name; }
  std::string Win(const std::string &name) const { return root_ + "\\" + name; }

  std::string root_;
};

TEST_F(FileReplaceTest, TheFileIsTheOldOneOrTheNewOneWhateverCallFails) {
  const Bytes old(5000, 'o');
  Bytes fresh(3000);
  for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<unsigned char>(i * 7);
  const std::string head = "HEAD";
  struct Case {
    const char *what;
    std::optional<Bytes> before;
  };
  for (const Case &c : {Case{"over an old file", old}, Case{"a new file", std::nullopt}, Case{"over an empty file", Bytes{}}}) {
    SCOPED_TRACE(c.what);
    Bytes expected(head.begin(), head.end());
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    const file_faults::Outcome o = file_faults::ExpectOldOrNew(
        Native("store.dat"), c.before, expected, [] {},
        [&] {
          return ReplaceFileWith(Win("store.dat").c_str(),
                                 {FilePiece{head.data(), head.size()}, FilePiece{fresh.data(), fresh.size()}});
        });
    // Create, two writes, flush, rename, folder flush.
    EXPECT_EQ(o.calls, 6);
    EXPECT_GT(o.oldKept, 0);
    EXPECT_GT(o.newWritten, 0);
  }
}

TEST_F(FileReplaceTest, AFailureTheProgramLivesThroughLeavesNoTemporaryFile) {
  const Bytes old(100, 'o');
  const Bytes fresh(50, 'n');
  for (int call = 1; call <= 4; ++call) {  // create, write, flush, rename
    SCOPED_TRACE(call);
    file_faults::WriteNative(Native("a.dat"), old);
    platform::InjectFileFault(call, platform::FileFault::Fail);
    EXPECT_FALSE(ReplaceFileWith(Win("a.dat").c_str(), fresh.data(), fresh.size()));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    platform::ClearFileFault();
    EXPECT_EQ(file_faults::ReadNative(Native("a.dat")), std::optional<Bytes>(old));
    EXPECT_FALSE(fs::exists(Native("a.dat.tmp")));
  }
  // A temporary file left by a process that died is overwritten by the next replace.
  file_faults::WriteNative(Native("a.dat.tmp"), Bytes(9999, 'x'));
  EXPECT_TRUE(ReplaceFileWith(Win("a.dat").c_str(), fresh.data(), fresh.size()));
  EXPECT_EQ(file_faults::ReadNative(Native("a.dat")), std::optional<Bytes>(fresh));
  EXPECT_FALSE(fs::exists(Native("a.dat.tmp")));
  // A folder that does not exist: nothing is made, failure.
  EXPECT_FALSE(ReplaceFileWith(Win("none\\a.dat").c_str(), fresh.data(), fresh.size()));
}

TEST_F(FileReplaceTest, ATruncationThatFailsIsReported) {
  file_faults::WriteNative(Native("t.dat"), Bytes(100, 'o'));
  const int32_t h = EFileOpen(Win("t.dat").c_str(), "r+b");
  ASSERT_GT(h, 0);
  platform::InjectFileFault(1, platform::FileFault::Fail);
  EXPECT_EQ(EFileTruncate(h, 10), -1);
  platform::ClearFileFault();
  EXPECT_EQ(EFileSize(h), 100u);
  EXPECT_EQ(EFileTruncate(h, 10), 10);
  EXPECT_EQ(EFileSize(h), 10u);
  EFileClose(h);
}

// The new file takes the permissions of the file it replaces before a byte is written to
// it, whatever the umask gives a new file: a store closed to other users stays closed, and
// so is the temporary file that a process dying in the middle of the write leaves.
TEST_F(FileReplaceTest, TheReplacedFileKeepsItsPermissions) {
  const mode_t mask = umask(022);
  const auto modeOf = [this](const char *name) {
    struct stat st {};
    return stat(Native(name).c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
  };
  const Bytes old(10, 'o'), fresh(64, 'n');
  for (mode_t mode : {0600, 0640, 0660, 0644}) {
    SCOPED_TRACE(mode);
    file_faults::WriteNative(Native("s.dat"), old);
    ASSERT_EQ(chmod(Native("s.dat").c_str(), mode), 0);
    EXPECT_TRUE(ReplaceFileWith(Win("s.dat").c_str(), fresh.data(), fresh.size()));
    EXPECT_EQ(modeOf("s.dat"), mode);
    EXPECT_EQ(file_faults::ReadNative(Native("s.dat")), std::optional<Bytes>(fresh));
    // Dead in the middle of the write (the create is the first call, the write the second).
    platform::InjectFileFault(2, platform::FileFault::HalfWrite);
    EXPECT_FALSE(ReplaceFileWith(Win("s.dat").c_str(), old.data(), old.size()));
    platform::ClearFileFault();
    EXPECT_EQ(modeOf("s.dat.tmp"), mode);
    EXPECT_EQ(modeOf("s.dat"), mode);
    fs::remove(Native("s.dat.tmp"));
  }
  // A file that was not there: what the umask leaves.
  EXPECT_TRUE(ReplaceFileWith(Win("new.dat").c_str(), fresh.data(), fresh.size()));
  EXPECT_EQ(modeOf("new.dat"), 0644u);
  umask(mask);
}

}  // namespace
