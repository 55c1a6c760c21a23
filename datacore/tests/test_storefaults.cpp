// Every store of the data core under injected faults: for each disk-changing call of a save
// (that call failing with "disk full", the process dying before it, or the call writing
// half its bytes and dying) the file afterwards is exactly the old one or the new one, and
// a save that reports failure kept the old: the bar and advice merges, the snapshot, the
// trend merge, the news index and the name table of a reply.
#include <filesystem>
#include <string>
#include <vector>

#include "RequestTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TNewsIndex.h"
#include "platform/tests/FileFaultTest.h"

namespace {

using file_faults::Bytes;

// The records' memory taken as raw bytes, so a vector can be compared with or written as a file
// image: n records give n * sizeof(T) bytes, and an empty vector gives an empty image. T must be a
// plain struct without pointers for these bytes to mean anything on disk.
template <class T>
Bytes BytesOf(const std::vector<T> &records) {
  const auto *p = reinterpret_cast<const unsigned char *>(records.data());
  return Bytes(p, p + records.size() * sizeof(T));
}

class StoreFaultTest : public RequestTest {
 protected:
  // The fault is disarmed before the base fixture cleans up; one left armed could strike file
  // calls made there or in the next test.
  void TearDown() override {
    platform::ClearFileFault();
    RequestTest::TearDown();
  }
  std::string Win(MarketFile file, PACKTIME day = 0) const { return sim::WinPath(Native(file, day)); }
};

// Ten daily bars from 1 April end before the 15th, with or without weekends, so the later bars
// only append. Six bars from 8 April fall partly on held dates and make the merge replace as well
// as add.
TEST_F(StoreFaultTest, BarMergesKeepTheOldFileOrWriteTheNewOne) {
  const std::vector<BarRecord> held = sim::MakeDayBars(PackTime(2024, 4, 1), 10, 5000);
  const std::vector<BarRecord> later = sim::MakeDayBars(PackTime(2024, 4, 15), 3, 6000);
  const std::vector<BarRecord> overlapping = sim::MakeDayBars(PackTime(2024, 4, 8), 6, 7000);
  char win[MAX_PATH];
  ASSERT_TRUE(m->BarFilePath(win, sizeof win, BARFILE_DAY, code.c_str()));
  const std::string native = Native(MarketFile::Day);
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  struct Case {
    const char *what;
    std::optional<Bytes> before;
    // A reference, so the vectors above must outlive the cases; nullopt in the field before it
    // means that no bar file exists yet.
    const std::vector<BarRecord> &fresh;
  };
  for (const Case &c : {Case{"after the old bars", BytesOf(held), later}, Case{"merged", BytesOf(held), overlapping},
                        Case{"a new file", std::nullopt, later}}) {
    SCOPED_TRACE(c.what);
    const file_faults::Outcome o = file_faults::ExpectOldOrNew(native, c.before, std::nullopt, [] {}, [&] {
      return MergeBarFile(win, c.fresh.data(), BARFILE_DAY, static_cast<int>(c.fresh.size())) == 1;
    });
    // The lower bound on the calls shows that the merge really passes through the faulted file
    // layer, and oldKept that at least one fault left the old file. Without them a run that
    // injected nothing would pass.
    EXPECT_GE(o.calls, 5);
    EXPECT_GT(o.oldKept, 0);
  }
}

TEST_F(StoreFaultTest, TheSnapshotIsTheOldOneOrTheNewOneAndAFailedSaveSaysSo) {
  const std::string native = Native(MarketFile::Snapshot);
  const std::optional<Bytes> before = file_faults::ReadNative(native);
  ASSERT_TRUE(before.has_value());
  // The quote is changed in the preparing step, before the save, so that the new snapshot differs
  // from the bytes read above; otherwise old and new could not be told apart.
  const file_faults::Outcome o = file_faults::ExpectOldOrNew(
      native, before, std::nullopt, [&] { m->quotes[1].last = 123456; }, [&] { return m->WriteSnapshot(m->count) == 1; });
  EXPECT_GE(o.calls, 4);
  EXPECT_GT(o.oldKept, 0);
}

TEST_F(StoreFaultTest, AdviceMergesKeepTheOldFileOrWriteTheNewOne) {
  // Zeroed records with the packed time in bytes 0 to 3 and a marker in byte 8. Both come from
  // first + i, which must stay below 60 as it is the minute: records(10, 5) covers 9:10 to 9:14.
  auto records = [](int first, int n) {
    Bytes b(static_cast<size_t>(n) * kAdviceRecordBytes, 0);
    for (int i = 0; i < n; ++i) {
      const uint32_t t = PackTime(2024, 5, 6, 9, first + i);
      std::memcpy(&b[static_cast<size_t>(i) * kAdviceRecordBytes], &t, 4);
      b[static_cast<size_t>(i) * kAdviceRecordBytes + 8] = static_cast<unsigned char>(first + i);
    }
    return b;
  };
  char win[MAX_PATH];
  ASSERT_TRUE(AdviceFilePath(win, sizeof win, *m, code.c_str()));
  // Built by hand, this must name the same file as the Windows path in win, since the merge writes
  // through one and the check reads through the other.
  const std::string native = tree.data + "/" + std::string(m->Folder()) + "/advice/" + code + ".adv";
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  const Bytes held = records(10, 5);
  // Against held times up to 9:14, the first batch starts at 9:20 and the second covers 9:12 to
  // 9:14.
  for (const Bytes &fresh : {records(20, 2), records(12, 3)}) {  // appended, merged
    const file_faults::Outcome o = file_faults::ExpectOldOrNew(native, held, std::nullopt, [] {}, [&] {
      return MergeAdviceFile(win, fresh.data(), static_cast<int>(fresh.size() / kAdviceRecordBytes)) == 1;
    });
    EXPECT_GT(o.oldKept, 0);
  }
}

TEST_F(StoreFaultTest, TrendMergesKeepTheOldFileOrWriteTheNewOne) {
  // Both days use the market's own point count, because a trend file with another day length is
  // started over instead of merged.
  const int points = m->TrendPoints(0);
  const PACKTIME d1 = PackTime(2024, 5, 6), d2 = PackTime(2024, 5, 7);
  const std::vector<unsigned char> trend =
      sim::TrendFileBytes(static_cast<uint32_t>(points), {{d1, sim::MakeTrendDay(points, 6300, 1)}});
  const std::vector<TrendRecord> day = sim::MakeTrendDay(points, 6400, 2);
  std::filesystem::create_directories(std::filesystem::path(Native(MarketFile::Trend)).parent_path());
  const file_faults::Outcome o = file_faults::ExpectOldOrNew(
      Native(MarketFile::Trend), Bytes(trend.begin(), trend.end()), std::nullopt,
      [&] { ASSERT_TRUE(sim::WriteRecords(Native(MarketFile::TrendDay, d2), day)); },
      [&] { return m->MergeTrendDay(kIndex, d2) == 1; });
  EXPECT_GT(o.oldKept, 0);
}

TEST_F(StoreFaultTest, TheNewsIndexAndANameTableKeepTheOldFileOrWriteTheNewOne) {
  const std::string list = tree.data + "/info/news.ntl";
  std::filesystem::create_directories(tree.data + "/info");
  ASSERT_TRUE(sim::WriteNewsIndexFile(list, sim::MakeNewsItems(4, 1)));
  // NewsIndex is a global that outlives a test, so its count is reset before loading the four-item
  // file.
  NewsIndex.count = 0;
  ASSERT_EQ(NewsIndex.Load(), 1);
  const std::optional<Bytes> before = file_faults::ReadNative(list);
  file_faults::Outcome o = file_faults::ExpectOldOrNew(
      list, before, std::nullopt,
      [&] {
        NewsIndex.Add(sim::MakeNewsItem(1, 99, "new item"), true);
        NewsIndex.dirty = 1;
      },
      [&] { return NewsIndex.Save() == 1; });
  EXPECT_GT(o.oldKept, 0);

  // The name table a reply brings (the reply itself reports nothing).
  const std::string names = Native(MarketFile::NameTable);
  const std::optional<Bytes> table = file_faults::ReadNative(names);
  ASSERT_TRUE(table.has_value());
  std::vector<STKNAME> fresh = sim::MakeNameTable(Record(kMarket), kMarket, 3);
  // The reply body is one market byte followed directly by the raw name records.
  Bytes body{static_cast<unsigned char>(kMarket)};
  const Bytes records = BytesOf(fresh);
  body.insert(body.end(), records.begin(), records.end());
  // The dispatch result does not tell whether the table was stored, hence the closing false: only
  // the file's content can be judged here.
  o = file_faults::ExpectOldOrNew(names, table, std::nullopt, [] {}, [&] {
    return Dispatch(PKG_NAMETABLE, std::vector<BYTE>(body.begin(), body.end())) == 0;
  }, false);
  EXPECT_GT(o.oldKept, 0);
}

}  // namespace
