// Reading a store file whole (ReadStoreFile): a missing file is told from one that is there
// but cannot be read; the unreadable one is held (said once, by whatever spelling of its
// path) until a read finds it readable again or gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "elib/StoreFileRead.h"

namespace {

namespace fs = std::filesystem;

class StoreFileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/elib_storeread_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    chmod(Native("store.dat").c_str(), 0600);
    fs::remove_all(root_);
  }
  std::string Native(const std::string &name) const { return root_ + "/" + name; }
  std::string Win(const std::string &name) const { return root_ + "\\" + name; }
  void Write(const std::string &bytes) const {
    std::ofstream out(Native("store.dat"), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string root_;
};

TEST_F(StoreFileReadTest, AnUnreadableFileIsHeldUntilItReadsAgainOrIsGone) {
  struct Way {
    const char *name;
    std::function<void()> make;  // the file there, unreadable
    std::function<void()> undo;  // readable again
  };
  std::vector<Way> ways = {
      {"a folder in its place",
       [&] {
         fs::remove(Native("store.dat"));
         fs::create_directory(Native("store.dat"));
       },
       [&] { fs::remove(Native("store.dat")); }},
  };
  if (geteuid() != 0) {
    ways.push_back({"no permission", [&] {
                      Write("kept");
                      chmod(Native("store.dat").c_str(), 0);
                    },
                    [&] { chmod(Native("store.dat").c_str(), 0600); }});
  }
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    std::string bytes = "left over";
    bool newlyHeld = true;
    // Missing: not held.
    fs::remove(Native("store.dat"));
    EXPECT_EQ(ReadStoreFile(Win("store.dat"), &bytes, &newlyHeld), StoreFileRead::Missing);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(newlyHeld);
    EXPECT_FALSE(StoreFileHeld(Win("store.dat")));
    // A missing folder on the way is missing too.
    EXPECT_EQ(ReadStoreFile(Win("nofolder\\store.dat"), &bytes), StoreFileRead::Missing);
    EXPECT_FALSE(StoreFileHeld(Win("nofolder\\store.dat")));

    // Unreadable: held, newly only at the first read, by any spelling of the path.
    way.make();
    EXPECT_EQ(ReadStoreFile(Win("store.dat"), &bytes, &newlyHeld), StoreFileRead::Unreadable);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(newlyHeld);
    EXPECT_TRUE(StoreFileHeld(Win("store.dat")));
    EXPECT_TRUE(StoreFileHeld(Win("STORE.DAT")));
    EXPECT_EQ(ReadStoreFile(Win("Store.Dat"), &bytes, &newlyHeld), StoreFileRead::Unreadable);
    EXPECT_FALSE(newlyHeld) << "said again";
    EXPECT_FALSE(StoreFileHeld(Win("other.dat")));

    // Readable again: its bytes, and let go.
    way.undo();
    Write("NRXX01 records");
    EXPECT_EQ(ReadStoreFile(Win("store.dat"), &bytes, &newlyHeld), StoreFileRead::Read);
    EXPECT_EQ(bytes, "NRXX01 records");
    EXPECT_FALSE(newlyHeld);
    EXPECT_FALSE(StoreFileHeld(Win("store.dat")));

    // Held again, then gone: let go as well.
    way.make();
    EXPECT_EQ(ReadStoreFile(Win("store.dat"), &bytes, &newlyHeld), StoreFileRead::Unreadable);
    EXPECT_TRUE(newlyHeld);
    way.undo();
    fs::remove(Native("store.dat"));
    EXPECT_EQ(ReadStoreFile(Win("store.dat"), &bytes, &newlyHeld), StoreFileRead::Missing);
    EXPECT_FALSE(StoreFileHeld(Win("store.dat")));
  }
}

}  // namespace
