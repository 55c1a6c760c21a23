// The news index: news.ntl, its load cap, replacing items, the queries and saving.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "datacore/TNewsIndex.h"
#include "elib/EMem.h"

namespace {

// Runs TNewsIndex against a news list file in the fixture's tree and checks both its public fields
// and the bytes it saves. The fixture builds the index without loading it, so a test first puts
// its file in place, then calls Load, and only then adds, queries or saves. Items stay in
// ascending id order, oldest first, and the dirty flag decides whether Save writes. The last test
// needs no fixture, because the search for an item's place is a static function over a plain
// array.
class NewsIndexTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    index = std::make_unique<TNewsIndex>(sim::WinPath(tree.root, true).c_str());
    file = sim::NewsIndexPath(tree);
  }
  void TearDown() override {
    index.reset();
    // The failure setting is not tied to the index or the tree, so it is cleared here even when an
    // ASSERT ends a test early; otherwise it could reach the next test.
    elib::EMemFailAfterForTests(-1);
    DataTest::TearDown();
  }
  // Makes the folder itself, since the index may not have been loaded yet. A failed ASSERT ends
  // only this helper, and the calling test runs on.
  void WriteList(const std::vector<NEWSITEM> &items, const char *magic = "nrni01") {
    std::error_code ec;
    std::filesystem::create_directories(tree.data + "/info", ec);
    ASSERT_TRUE(sim::WriteNewsIndexFile(file, items, magic));
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < index->count; ++i) ids.push_back(index->entries[i].id);
    return ids;
  }
  std::unique_ptr<TNewsIndex> index;
  std::string file;
};

TEST_F(NewsIndexTest, LoadKeepsTheNewest5000) {
  WriteList(sim::MakeNewsItems(6000, 1));
  EXPECT_EQ(index->Load(), 1);
  ASSERT_EQ(index->count, 5000u);
  // Ids 1 to 6000 less the 5,000 kept leaves 1,000 dropped from the front, so the list starts at
  // 1001.
  EXPECT_EQ(index->entries[0].id, 1001u);
  EXPECT_EQ(index->entries[4999].id, 6000u);
  // At least 1,000 free places must remain after the 5,000 loaded items.
  EXPECT_GE(index->capacity, 6000u);
  EXPECT_EQ(index->dirty, 0);
  EXPECT_STREQ(index->entries[0].title, "新闻1001");
}

TEST_F(NewsIndexTest, BadFilesGiveAnEmptyListWithRoom) {
  struct Case {
    const char *name;
    std::string bytes;
    uint32_t count;
    size_t firstTitle;  // length of the first title after loading
  };
  const std::vector<NEWSITEM> two = sim::MakeNewsItems(2, 10);
  std::string twoBytes(reinterpret_cast<const char *>(two.data()), 2 * sizeof(NEWSITEM));
  std::string unterminated = twoBytes;
  // The title starts at byte 12 of the record. Of its 80 bytes one must become the closing zero;
  // the 79 left would split the 40th two-byte character, so 39 characters, 78 bytes, remain.
  for (int i = 0; i < 40; ++i) std::memcpy(&unterminated[12 + 2 * i], "北", 2);  // 80 bytes, no zero
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"short magic", "nrn", 0, 0},
      {"wrong magic", "nrni02" + twoBytes, 0, 0},
      {"magic only", "nrni01", 0, 0},
      {"partial record", "nrni01" + twoBytes + std::string(50, '\x7f'), 2, 6},
      {"unterminated title", "nrni01" + unterminated, 2, 78},  // cut before the last whole character
  };
  for (const Case &c : cases) {
    std::error_code ec;
    std::filesystem::create_directories(tree.data + "/info", ec);
    ASSERT_TRUE(sim::WriteTextFile(file, c.bytes));
    // A new index for each case, so nothing loaded by the previous one can hide a failure.
    index = std::make_unique<TNewsIndex>(sim::WinPath(tree.root, true).c_str());
    index->Load();
    EXPECT_EQ(index->count, c.count) << c.name;
    ASSERT_NE(index->entries, nullptr) << c.name;
    EXPECT_GE(index->capacity, 1000u) << c.name;
    if (index->count > 0) {
      EXPECT_EQ(std::strlen(index->entries[0].title), c.firstTitle) << c.name;
    }
  }
  // A missing file: the folder is made and the list is empty.
  sim::RemoveTree(tree.data);
  index = std::make_unique<TNewsIndex>(sim::WinPath(tree.root, true).c_str());
  EXPECT_EQ(index->Load(), 0);
  EXPECT_EQ(index->count, 0u);
  EXPECT_EQ(index->capacity, 1000u);
  EXPECT_TRUE(Exists(tree.data + "/info"));
}

TEST_F(NewsIndexTest, AddReplacesBySameIdAndDeletesTheOldText) {
  WriteList({sim::MakeNewsItem(1, 3, "a"), sim::MakeNewsItem(1, 5, "b"), sim::MakeNewsItem(2, 9, "c")});
  ASSERT_EQ(index->Load(), 1);
  const std::string text = tree.data + "/info/00000005.txt";
  ASSERT_TRUE(sim::WriteTextFile(text, "old text"));

  // Kind and title differ from the stored item; the id alone makes it a replacement, so the count
  // stays 3.
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(3, 5, "b2"), true));
  EXPECT_EQ(index->count, 3u);
  EXPECT_STREQ(index->entries[1].title, "b2");
  EXPECT_EQ(index->entries[1].Kind(), 3u);
  EXPECT_FALSE(Exists(text));
  EXPECT_EQ(index->dirty, 1);

  // New ids go to their place by id; the flag decides whether the list is dirty.
  index->dirty = 0;
  // Ids 7, 1 and 20 cover the three places an insert can go: between items, at the front and at
  // the end.
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, 7, "d"), false));
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, 1, "e"), false));
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, 20, "f"), false));
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 3, 5, 7, 9, 20}));
  EXPECT_EQ(index->dirty, 0);
}

TEST_F(NewsIndexTest, FullBlockWithoutMemoryDropsTheOldest) {
  index->Load();
  const uint32_t capacity = index->capacity;
  // Fills the block exactly, so the next Add must ask for memory.
  for (uint32_t id = 1; id <= capacity; ++id) ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, id, "x"), false));
  elib::EMemFailAfterForTests(0);
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, capacity + 1, "new"), true));
  EXPECT_EQ(index->count, capacity);
  // Id 1 made way for the new item, and Add still reports success.
  EXPECT_EQ(index->entries[0].id, 2u);
  EXPECT_EQ(index->entries[capacity - 1].id, capacity + 1);
  // With memory again the block grows.
  ASSERT_TRUE(index->Add(sim::MakeNewsItem(1, capacity + 2, "more"), true));
  EXPECT_EQ(index->count, capacity + 1);
}

TEST_F(NewsIndexTest, SaveWritesMagicAndNewestItems) {
  // An empty list marked dirty: the magic alone.
  index->Load();
  index->dirty = 1;
  ASSERT_EQ(index->Save(), 1);
  EXPECT_EQ(sim::ReadFileText(file), "nrni01");
  EXPECT_EQ(index->dirty, 0);

  // A clean list is not written.
  ASSERT_TRUE(sim::WriteTextFile(file, "untouched"));
  ASSERT_EQ(index->Save(), 1);
  EXPECT_EQ(sim::ReadFileText(file), "untouched");

  // More than 5,000 items: the newest 5,000; a longer old file is cut.
  WriteList(sim::MakeNewsItems(10, 1));
  index->Load();
  for (const NEWSITEM &item : sim::MakeNewsItems(5200, 100)) index->Add(item, true);
  ASSERT_EQ(index->Save(), 1);
  EXPECT_EQ(sim::ReadFileText(file).size(), 6 + 5000 * sizeof(NEWSITEM));
  // A second index reads the file back, so the checks rest on what was written and not on the
  // first index's memory.
  TNewsIndex reread(sim::WinPath(tree.root, true).c_str());
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.count, 5000u);
  // 10 + 5200 = 5210 items, so 210 are dropped: ids 1 to 10 and the 200 ids 100 to 299.
  EXPECT_EQ(reread.entries[0].id, 300u);  // ids 1..10 and 100..5299: the newest 5,000
  EXPECT_EQ(reread.entries[4999].id, 5299u);

  // Shrinks the list by hand; records left over from the longer file would be loaded again as
  // items.
  index->count = 2;
  index->dirty = 1;
  ASSERT_EQ(index->Save(), 1);
  EXPECT_EQ(sim::ReadFileText(file).size(), 6 + 2 * sizeof(NEWSITEM));
}

TEST_F(NewsIndexTest, Queries) {
  std::vector<NEWSITEM> items = {
      sim::MakeNewsItem(3, 1, "Alpha"), sim::MakeNewsItem(1, 2, "alpha"), sim::MakeNewsItem(3, 3, "铜价上涨"),
      sim::MakeNewsItem(2, 4, "ALPHA"), sim::MakeNewsItem(3, 5, "x"),     sim::MakeNewsItem(1, 6, "y"),
      sim::MakeNewsItem(3, 7, "z"),
  };
  WriteList(items);
  ASSERT_EQ(index->Load(), 1);

  NEWSITEM buf[10];
  ASSERT_EQ(index->GetLatest(3, buf, 10), 4);  // only four of kind 3: all, oldest first
  EXPECT_EQ(buf[0].id, 1u);
  EXPECT_EQ(buf[3].id, 7u);
  // Kind 0 matches every kind. With room for two, the newest two are returned, still oldest first.
  ASSERT_EQ(index->GetLatest(0, buf, 2), 2);
  EXPECT_EQ(buf[0].id, 6u);
  EXPECT_EQ(buf[1].id, 7u);
  EXPECT_EQ(index->GetLatest(9, buf, 10), 0);

  // True asks for the oldest id, false for the newest; a kind without items gives -1.
  EXPECT_EQ(index->FirstId(true, 0), 1);
  EXPECT_EQ(index->FirstId(false, 0), 7);
  EXPECT_EQ(index->FirstId(true, 1), 2);
  EXPECT_EQ(index->FirstId(false, 2), 4);
  EXPECT_EQ(index->FirstId(false, 9), -1);

  NEWSITEM found;
  ASSERT_TRUE(index->FindByTitle(0, "alpha", &found));
  EXPECT_EQ(found.id, 4u);  // the newest, case ignored
  ASSERT_TRUE(index->FindByTitle(3, "ALPHA", &found));
  EXPECT_EQ(found.id, 1u);
  EXPECT_TRUE(index->FindByTitle(0, "铜价上涨", &found));
  // The title exists as id 5, but under kind 3.
  EXPECT_FALSE(index->FindByTitle(2, "x", &found));

  EXPECT_FALSE(index->GetById(42, &found));
  EXPECT_EQ(index->dirty, 0);
  // This lookup changes the list: it marks the item as read in both the copy and the stored entry,
  // so the list becomes dirty. A miss leaves it clean.
  ASSERT_TRUE(index->GetById(5, &found));
  EXPECT_TRUE(found.IsRead());
  EXPECT_TRUE(index->entries[4].IsRead());
  EXPECT_EQ(index->dirty, 1);
}

TEST(NewsIndexPlace, FindPlaceTable) {
  std::vector<NEWSITEM> list;
  for (uint32_t id : {10u, 20u, 30u}) list.push_back(sim::MakeNewsItem(1, id, ""));
  struct Case {
    uint32_t id;
    uint32_t place;
  };
  // The place is the first entry whose id is not smaller: 15 gives 1, 20 gives its own place 1,
  // and 35 gives 3, the end.
  for (const Case c : {Case{5, 0}, Case{10, 0}, Case{15, 1}, Case{20, 1}, Case{25, 2}, Case{30, 2}, Case{35, 3}}) {
    EXPECT_EQ(TNewsIndex::FindPlace(list.data(), 3, sim::MakeNewsItem(1, c.id, "")), c.place) << c.id;
  }
  // The count passed in sets the range, so the three items in the array are ignored.
  EXPECT_EQ(TNewsIndex::FindPlace(list.data(), 0, sim::MakeNewsItem(1, 99, "")), 0u);
}

}  // namespace
