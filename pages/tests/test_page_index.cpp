// The page table and its index file: listed pages that pass the page test, the scan of the
// shared and the user folder, the rewrite after a scan, the 128-page limit, the table's
// allocation; the free page file name and LASTPAGE.DAT; page paths compared without ASCII
// case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "PageFixtures.h"
#include "PageTestSupport.h"
#include "elib/EMem.h"
#include "pages/PageStore.h"
#include "pages/PageTable.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

namespace {

// Checks how the global page table is filled, changed and written back. A test puts page files and
// raw index bytes straight into the test folders, calls the table functions, and then compares
// Names() and Paths() with the table and ReadIndex() with the file on disk. PageTable and
// PageCount outlive a single test, as do the allocation failure count, the replace hook and the
// message box record, so SetUp and TearDown both put shared state back. UserNative and UserWin
// give one file in two spellings: the first for touching the disk, the second for what the index
// and the table hold.
class PageIndexTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The allocation test expects PageTable to be null when it starts, so a table left from
    // elsewhere has to go first.
    FreePageTable();
    platform::MessageBoxScript::Clear();
  }
  void TearDown() override {
    FreePageTable();
    // -1 lifts the failure count that a test sets to 0. Repeated here because a test can end early
    // on a failed ASSERT and would leave later allocations failing.
    elib::EMemFailAfterForTests(-1);
    // Some tests end with their hook still installed. Without this line the writes of the next
    // test would run into it.
    pages_internal::SetReplaceHookForTests(nullptr);
    platform::MessageBoxScript::Clear();
    PageTest::TearDown();
  }

  // A valid page (one empty pane) named `name` at a native path.
  static void WritePage(const std::string &native, const char *name) {
    std::vector<uint8_t> page = page_fixture::RawPage(page_fixture::NodeRecord(0, 0, 0, 1, 1.0f));
    // The name starts at byte 8, right behind the 8-byte magic. No terminator is copied, so the
    // name ends correctly only because the bytes after it in the raw page are zero.
    std::memcpy(&page[8], name, std::strlen(name));
    ASSERT_TRUE(sim::WriteBytes(native, page.data(), page.size()));
  }
  std::string UserNative(const std::string &name) const { return DefaultUserFolder() + "/" + name; }
  // Joined without a separator, so UserPath has to end in one.
  std::string UserWin(const std::string &name) const { return std::string(UserPath) + name; }

  // An index file of `version` listing `paths`.
  void WriteIndex(int32_t version, const std::vector<std::string> &paths) const {
    // Layout: a 4-byte version, then one 260-byte record per path, so two paths make 524 bytes.
    // The zero fill supplies each path's terminator; a path must stay under 260 bytes or it runs
    // into the next record.
    std::vector<uint8_t> bytes(4 + 260 * paths.size(), 0);
    std::memcpy(bytes.data(), &version, 4);
    for (size_t i = 0; i < paths.size(); ++i) std::memcpy(&bytes[4 + 260 * i], paths[i].data(), paths[i].size());
    ASSERT_TRUE(sim::WriteBytes(UserNative("nrpage.idx"), bytes.data(), bytes.size()));
  }
  // The index file as (version, paths).
  std::pair<int32_t, std::vector<std::string>> ReadIndex() const {
    const std::vector<uint8_t> bytes = ReadAll(UserNative("nrpage.idx"));
    // Version -1 with no paths stands for a file too short to hold a version, so a comparison with
    // an expected pair fails instead of reading past the end.
    std::pair<int32_t, std::vector<std::string>> out{-1, {}};
    if (bytes.size() < 4) return out;
    std::memcpy(&out.first, bytes.data(), 4);
    // Whole records only: a tail of fewer than 260 bytes is dropped.
    for (size_t at = 4; at + 260 <= bytes.size(); at += 260) {
      out.second.emplace_back(reinterpret_cast<const char *>(&bytes[at]));
    }
    return out;
  }
  // Copied in table order up to PageCount, so one vector comparison checks the number of entries
  // and their order together.
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < PageCount; ++i) out.emplace_back(PageTable[i].name);
    return out;
  }
  static std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (int i = 0; i < PageCount; ++i) out.emplace_back(PageTable[i].path);
    return out;
  }
};

// The expected order is the index's own order first, then the shared folder, then the user folder.
// That is why nrpage0 of the user folder comes last, behind nrpage1 of the shared one, although
// its number is lower.
TEST_F(PageIndexTest, ListedPagesFirstThenTheSharedAndTheUserFolder) {
  ASSERT_EQ(mkdir(UserNative("pages").c_str(), 0777), 0);
  WritePage(UserNative("pages/x.npg"), "列表");
  WritePage(UserNative("nrpage0.npg"), "零");
  WritePage(UserNative("nrpage2.npg"), "二");
  WritePage(tree.cfg + "/nrpage1.npg", "共享一");
  // The listed user page is spelled in capitals: the scan finds it listed.
  const std::string listedTwo = platform::GbkUpper(UserWin("nrpage2.npg"));
  WriteIndex(1, {UserWin("pages\\x.npg"), listedTwo});

  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(Names(), (std::vector<std::string>{"列表", "二", "共享一", "零"}));
  // The listed spelling is kept: the entry stays in capitals and the file found by the scan under
  // its small-letter name gives no second entry.
  EXPECT_EQ(Paths(), (std::vector<std::string>{UserWin("pages\\x.npg"), listedTwo, "..\\cfg\\nrpage1.npg",
                                               UserWin("nrpage0.npg")}));
  // The scan added pages: the index is written again.
  EXPECT_EQ(ReadIndex(), std::make_pair(1, Paths()));

  // Nothing new: the index stays as it is.
  const std::vector<uint8_t> before = ReadAll(UserNative("nrpage.idx"));
  // A replace attempt fails the test at once, and returning false also keeps the file as it was.
  // Comparing bytes alone would miss a rewrite with the same content.
  pages_internal::SetReplaceHookForTests([](const char *, const char *) -> bool {
    ADD_FAILURE() << "the index was written";
    return false;
  });
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(PageCount, 4);
  EXPECT_EQ(ReadAll(UserNative("nrpage.idx")), before);
}

// x.npg lies in a subfolder that the scan does not enter, so only the list could bring it in. Its
// absence shows that the list of version 2 was dropped whole, while nrpage5 arrives by the scan
// and the new index carries version 1.
TEST_F(PageIndexTest, AnIndexOfAnotherVersionIsIgnoredAndRewritten) {
  WritePage(UserNative("nrpage5.npg"), "五");
  ASSERT_EQ(mkdir(UserNative("pages").c_str(), 0777), 0);
  WritePage(UserNative("pages/x.npg"), "列表");
  WriteIndex(2, {UserWin("pages\\x.npg")});
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(Names(), (std::vector<std::string>{"五"}));
  EXPECT_EQ(ReadIndex(), std::make_pair(1, std::vector<std::string>{UserWin("nrpage5.npg")}));
}

TEST_F(PageIndexTest, ListedFilesThatFailThePageTestAreLeftOut) {
  std::vector<uint8_t> wrongLength = page_fixture::RawPage(page_fixture::NodeRecord(0, 0, 0, 1, 1.0f));
  // Byte 72 is the low byte of N, the last field of the 76-byte head. One more than the true value
  // makes the stated length disagree with the file.
  wrongLength[72] += 1;
  ASSERT_TRUE(sim::WriteBytes(UserNative("wrong.npg"), wrongLength.data(), wrongLength.size()));
  // Five bytes do not even hold the 8-byte magic, so the page test has to cope with a file shorter
  // than its first field.
  ASSERT_TRUE(sim::WriteBytes(UserNative("five.npg"), "nrpag", 5));
  // 76 bytes: the head of a page whose N is 0.
  std::vector<uint8_t> head(76, 0);
  std::memcpy(head.data(), "nrpage12", 8);
  ASSERT_TRUE(sim::WriteBytes(UserNative("head.npg"), head.data(), head.size()));
  std::vector<uint8_t> magic = page_fixture::RawPage(page_fixture::NodeRecord(0, 0, 0, 1, 1.0f), 6);
  ASSERT_TRUE(sim::WriteBytes(UserNative("six.npg"), magic.data(), magic.size()));
  WritePage(UserNative("good.npg"), "好");
  // A missing file and an empty path stand in the middle of the list, with the good page last: a
  // refused entry must be skipped, not end the reading.
  WriteIndex(1, {UserWin("wrong.npg"), UserWin("five.npg"), UserWin("head.npg"), UserWin("six.npg"),
                 UserWin("missing.npg"), "", UserWin("good.npg")});
  const std::vector<uint8_t> index = ReadAll(UserNative("nrpage.idx"));

  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(Names(), (std::vector<std::string>{"好"}));
  // Nothing was scanned in: the index and the refused files are as they were.
  EXPECT_EQ(ReadAll(UserNative("nrpage.idx")), index);
  EXPECT_EQ(ReadAll(UserNative("wrong.npg")), wrongLength);
  EXPECT_EQ(ReadAll(UserNative("five.npg")).size(), 5u);

  // An index cut inside a path ends the list there.
  std::vector<uint8_t> cut = index;
  // 1664 of the 1824 bytes remain: six whole records and 100 bytes of the seventh, which is
  // good.npg. The other six are refused and the scan does not pick up a file of that name, hence
  // no pages at all.
  cut.resize(4 + 260 * 6 + 100);
  ASSERT_TRUE(sim::WriteBytes(UserNative("nrpage.idx"), cut.data(), cut.size()));
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(PageCount, 0);
}

TEST_F(PageIndexTest, WithOneHundredTwentyEightPagesNoScannedFileIsAdded) {
  ASSERT_EQ(mkdir(UserNative("pages").c_str(), 0777), 0);
  std::vector<std::string> listed;
  // Two more than the table holds, so the limit is met while the list is still being read and
  // before the scan starts.
  for (int i = 0; i < 130; ++i) {
    const std::string name = "p" + std::to_string(i) + ".npg";
    WritePage(UserNative("pages/" + name), ("页" + std::to_string(i)).c_str());
    listed.push_back(UserWin("pages\\" + name));
  }
  WritePage(UserNative("nrpage0.npg"), "零");
  WritePage(tree.cfg + "/nrpage0.npg", "共享");
  WriteIndex(1, listed);
  const std::vector<uint8_t> index = ReadAll(UserNative("nrpage.idx"));
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(PageCount, kMaxPages);
  // Slot 127 is the last one and holds the page listed at 127, so it is the tail of the list that
  // is dropped, pages 128 and 129.
  EXPECT_STREQ(PageTable[127].name, "页127");
  EXPECT_EQ(FindPageByPath(UserWin("nrpage0.npg").c_str()), -1);
  // Leaving pages out does not count as a change: the index still lists all 130 paths, which a
  // rewrite from the table would have cut to 128.
  EXPECT_EQ(ReadAll(UserNative("nrpage.idx")), index);
  // A full table refuses the entry with -1, where a successful append returns the new entry's
  // position.
  EXPECT_EQ(AppendPage("多", "x"), -1);
}

TEST_F(PageIndexTest, TheTableIsAllocatedOnFirstUse) {
  EXPECT_EQ(PageTable, nullptr);
  // With a count of 0 the very next allocation fails, which is the one for the table.
  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(LoadPageIndex());
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(PageTable, nullptr);
  EXPECT_EQ(PageCount, 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "内存不足，无法打开页面。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  // Only the icon and the topmost bit are compared; other style bits may differ.
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));

  // The failed attempt must leave nothing that blocks a second one. With no page files the table
  // is still allocated, merely empty.
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_NE(PageTable, nullptr);
  EXPECT_EQ(PageCount, 0);
}

TEST_F(PageIndexTest, EntriesAreAppendedRemovedAndSwapped) {
  // No load comes first, so the first append has to allocate the table itself. The files do not
  // exist either: appending does not run the page test.
  ASSERT_EQ(AppendPage("一", "a.npg"), 0);
  ASSERT_EQ(AppendPage("二", "b.npg"), 1);
  ASSERT_EQ(AppendPage("三", "c.npg"), 2);
  EXPECT_EQ(FindPageByPath("B.NPG"), 1);
  EXPECT_TRUE(SwapPages(0, 2));
  EXPECT_EQ(Names(), (std::vector<std::string>{"三", "二", "一"}));
  // Valid positions run from 0 to PageCount - 1. With three entries 3 is refused, and after the
  // removal below 2 is refused as well.
  EXPECT_FALSE(SwapPages(2, 3));
  EXPECT_FALSE(SwapPages(-1, 0));
  EXPECT_TRUE(RemovePageAt(0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"二", "一"}));
  EXPECT_FALSE(RemovePageAt(2));

  ASSERT_EQ(WritePageIndex(), 1);
  EXPECT_EQ(ReadIndex(), std::make_pair(1, std::vector<std::string>{"b.npg", "a.npg"}));
  // A write that fails leaves the old index.
  const std::vector<uint8_t> index = ReadAll(UserNative("nrpage.idx"));
  pages_internal::SetReplaceHookForTests([](const char *, const char *) { return false; });
  // The table shrinks to one entry before the failing write. A new index would have 264 bytes
  // instead of 524, so the comparison below would notice it.
  RemovePageAt(0);
  EXPECT_EQ(WritePageIndex(), 0);
  EXPECT_EQ(ReadAll(UserNative("nrpage.idx")), index);
}

TEST_F(PageIndexTest, PagePathsIgnoreTheCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(SamePagePath("..\\CFG\\NrPage1.NPG", "..\\cfg\\nrpage1.npg"));
  EXPECT_TRUE(SamePagePath("D:\\用户\\页面.npg", "d:\\用户\\页面.NPG"));
  // Two GBK characters whose trail bytes are 'a' and 'A' are different characters.
  EXPECT_FALSE(SamePagePath("\x81\x61.npg", "\x81\x41.npg"));
  // Nothing is trimmed: a trailing blank makes a different path.
  EXPECT_FALSE(SamePagePath("a.npg", "a.npg "));
  EXPECT_FALSE(SamePagePath(nullptr, "a"));
}

TEST_F(PageIndexTest, NewPagesTakeTheFirstFreeFileName) {
  WritePage(UserNative("nrpage0.npg"), "零");
  WritePage(UserNative("nrpage1.npg"), "一");
  WritePage(UserNative("nrpage3.npg"), "三");
  char path[260];
  // 0, 1 and 3 are taken, so the gap at 2 is used rather than the number after the highest.
  ASSERT_TRUE(NextFreePagePath(path));
  EXPECT_EQ(std::string(path), UserWin("nrpage2.npg"));
  // Fills each number below kMaxPageFiles, writing over the three files already there. With no gap
  // left the function returns false.
  for (int d = 0; d < kMaxPageFiles; ++d) WritePage(UserNative("nrpage" + std::to_string(d) + ".npg"), "满");
  EXPECT_FALSE(NextFreePagePath(path));
}

TEST_F(PageIndexTest, LastPageFile) {
  char path[260];
  // Filled with junk so that the empty string below can only come from ReadLastPage, which has no
  // file to read at this point.
  std::memset(path, 'x', sizeof path);
  ReadLastPage(path);
  EXPECT_STREQ(path, "");
  ASSERT_TRUE(WriteLastPage(UserWin("nrpage7.npg").c_str()));
  const std::vector<uint8_t> bytes = ReadAll(UserNative("LASTPAGE.DAT"));
  // The file is a fixed 260-byte record whatever the length of the path, and its last byte is
  // zero.
  ASSERT_EQ(bytes.size(), 260u);
  EXPECT_EQ(bytes[259], 0);
  ReadLastPage(path);
  EXPECT_EQ(std::string(path), UserWin("nrpage7.npg"));
  // A short file gives an empty path.
  ASSERT_TRUE(sim::WriteBytes(UserNative("LASTPAGE.DAT"), bytes.data(), 259));
  ReadLastPage(path);
  EXPECT_STREQ(path, "");
}

}  // namespace
