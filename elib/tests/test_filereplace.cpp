// Replacing a whole file (ReplaceFileWith) and cutting a file (EFileTruncate) under injected
// faults: the file is always the old one or the new one, a failure is reported, and the
// temporary file does not stay behind after a failure the program lives through.
#include <gtest/gtest.h>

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

}  // namespace
