// Cache freshness: the cut of a bar file's last stored day, the bar-file check (from where a
// partial file is completed, the extend flag, the file completed today), business days
// across weekends for weights and notes lists, and the base index against the login time.
#include <cstring>
#include <string>
#include <vector>

#include "RequestTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TNormalClnt.h"
#include "platform/Clock.h"

namespace {

// Checks when stored market files can be used as they are and when their data must be asked for
// again. Each test writes files with chosen contents and UTC write times, calls CutStaleBarTail or
// CheckCachedFile, and compares the result with what is left on disk or with the bounds handed
// back. The fixture adds path helpers, a maker of minute bars and a writer that stamps its file.
// The outcomes hang on the write time against the program clock or the login time, so a file must
// be stamped after its contents are written, because writing renews the time.
class FreshnessTest : public RequestTest {
 protected:
  // The base set-up has to run first, since m and code come from it. 540 is 9 * 60: the weekend
  // cases need 08:00 to fall before the opening and 09:05 after it.
  void SetUp() override {
    RequestTest::SetUp();
    category = m->GetCategory(kIndex);
    ASSERT_EQ(m->OpenMinute(category), 540) << "the day-only exchange opens at 09:00";
  }
  // MaxDataRecords outlives the fixture, so the cap of 5 that one case sets must not reach later
  // tests.
  void TearDown() override {
    MaxDataRecords = kDefaultMaxDataRecords;
    RequestTest::TearDown();
  }

  // A kind without a case of its own gets the one-minute file.
  std::string BarPath(int fileKind) const {
    switch (fileKind) {
      case BARFILE_DAY: return Native(MarketFile::Day);
      case BARFILE_HOUR: return Native(MarketFile::Hour);
      case BARFILE_MIN5: return Native(MarketFile::Min5);
      default: return Native(MarketFile::Min1);
    }
  }
  // Path of the same file as the program builds it, which is what the functions under test take.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::string WinBarPath(int fileKind) const {
    char path[MAX_PATH];
    EXPECT_TRUE(m->BarFilePath(path, sizeof path, fileKind, code.c_str()));
    return path;
  }
  // Bars of one minute each from `from` on, `n` of them, on the day of `from`.
  static std::vector<BarRecord> Minutes(PACKTIME from, int n) {
    std::vector<BarRecord> bars(static_cast<size_t>(n));
    const int start = static_cast<int>(PackTimeHour(from) * 60 + PackTimeMinute(from));
    for (int i = 0; i < n; ++i) {
      const int minute = start + i;
      // The hour sits above six bits of minutes: from 09:01, start is 541, and i = 59 gives minute
      // 600, stored as 10 << 6 | 0. The hour wraps at 24 but the date does not move on, so a run
      // must end by 23:59 to stay in time order.
      bars[i].time = PackTimeDate(from) | static_cast<PACKTIME>(((minute / 60) % 24) << 6 | (minute % 60));
      bars[i].close = bars[i].open = bars[i].high = bars[i].low = 5000 + static_cast<DWORD>(i);
    }
    return bars;
  }
  // A failed ASSERT in here leaves only this helper; the calling test carries on.
  void WriteBars(int fileKind, const std::vector<BarRecord> &bars, int day, int hour, int minute) {
    ASSERT_TRUE(sim::WriteRecords(BarPath(fileKind), bars));
    ASSERT_TRUE(sim::SetFileWriteTime(BarPath(fileKind), 2024, 5, day, hour, minute));
  }
  // Integer division, so a trailing part of a bar is not counted.
  size_t Records(int fileKind) const { return ReadFileBytes(BarPath(fileKind)).size() / sizeof(BarRecord); }

  int category = 0;
};

TEST_F(FreshnessTest, AStaleBarFileLosesItsLastStoredDayOnceAndKeepsItsFileTime) {
  std::vector<BarRecord> lastDay300 = Minutes(PackTime(2024, 5, 3, 9, 0), 200);
  const std::vector<BarRecord> monday = Minutes(PackTime(2024, 5, 6, 9, 1), 300);
  lastDay300.insert(lastDay300.end(), monday.begin(), monday.end());
  struct Case {
    const char *what;
    int fileKind;
    std::vector<BarRecord> bars;
    int day, hour;  // written (UTC)
    size_t left;
  };
  // A day file loses its last five bars (10 leave 5, 6 leave 1, 4 leave none), while a minute file
  // loses the bars that share the date of its last one.
  const std::vector<Case> cases = {
      {"day file of 10 written yesterday", BARFILE_DAY, sim::MakeDayBars(PackTime(2024, 4, 22), 10, 5000), 6, 7, 5},
      {"day file of 6", BARFILE_DAY, sim::MakeDayBars(PackTime(2024, 4, 22), 6, 5000), 6, 7, 1},
      {"day file of 4 is emptied", BARFILE_DAY, sim::MakeDayBars(PackTime(2024, 4, 22), 4, 5000), 6, 7, 0},
      {"day file written today stays", BARFILE_DAY, sim::MakeDayBars(PackTime(2024, 4, 22), 10, 5000), 7, 1, 10},
      {"one-minute file: the 300 bars of its last day go", BARFILE_MIN1, lastDay300, 6, 7, 200},
      {"one-minute file of one bar is emptied", BARFILE_MIN1, Minutes(PackTime(2024, 5, 6, 9, 1), 1), 6, 7, 0},
      {"a last day of more than 1,440 bars empties the file", BARFILE_MIN5,
       [] {
         // 1,440 bars fill the day from 00:00 to 23:59. The 60 added ones are all moved to 23:59,
         // so the times never go back and 1,500 bars share one date.
         std::vector<BarRecord> b = Minutes(PackTime(2024, 5, 6, 0, 0), 1440);
         std::vector<BarRecord> more = Minutes(PackTime(2024, 5, 6, 0, 0), 60);
         for (auto &x : more) x.time = PackTime(2024, 5, 6, 23, 59);
         b.insert(b.end(), more.begin(), more.end());
         return b;
       }(),
       6, 7, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse the same paths on one market date. Without the reset, the day file of 6
    // could pass for already cut and keep all its bars.
    ResetStaleBarCuts();
    WriteBars(c.fileKind, c.bars, c.day, c.hour, 0);
    const time_t before = FileMTime(BarPath(c.fileKind));
    CutStaleBarTail(*m, WinBarPath(c.fileKind).c_str(), c.fileKind);
    EXPECT_EQ(Records(c.fileKind), c.left);
    EXPECT_EQ(FileMTime(BarPath(c.fileKind)), before) << "the file still counts as stale";
    // Proves the stamp took effect; otherwise the comparison above could hold for a file that was
    // never stale.
    EXPECT_EQ(before, UtcSeconds(2024, 5, c.day, c.hour, 0));
    // Asked again the same market date (a request that timed out): no second cut.
    CutStaleBarTail(*m, WinBarPath(c.fileKind).c_str(), c.fileKind);
    // A second cut would show here: the first case would drop from 5 bars to 0, and the one-minute
    // file would lose Friday's 200 as well.
    EXPECT_EQ(Records(c.fileKind), c.left);
  }
}

TEST_F(FreshnessTest, BarFilesAreCompletedFromTheirLastBarOrExtendedBeforeTheirFirst) {
  struct Case {
    const char *what;
    int fileKind;
    std::vector<BarRecord> bars;
    int present;  // 0 missing, 1 the bars, 2 half a bar, 3 an empty file
    int day, hour;  // written (UTC)
    int extend;
    int maxRecords;  // 0: the default
    int result;
    // Bounds handed back: first is where completing starts, second is where extending ends, and 0
    // means no bound on that side.
    PACKTIME first, second;
  };
  const std::vector<BarRecord> fridayLast = sim::MakeDayBars(PackTime(2024, 4, 29), 5, 5000);  // to Fri 3 May
  // Stamped alike on 6 May, the two series differ only in their last bar: the one ending on Friday
  // is asked for from 4 May, the one ending on Monday is current.
  const std::vector<BarRecord> mondayLast = sim::MakeDayBars(PackTime(2024, 4, 30), 5, 5000);  // to Mon 6 May
  const std::vector<Case> cases = {
      {"missing: everything", BARFILE_DAY, {}, 0, 6, 7, 0, 0, kCacheAsk, 0, 0},
      {"half a bar written yesterday", BARFILE_MIN1, {}, 2, 6, 7, 0, 0, kCacheAsk, 0, 0},
      {"empty, answered today", BARFILE_MIN1, {}, 3, 7, 1, 0, 0, kCacheCurrent, 0, 0},
      {"written yesterday: from the day after the last bar", BARFILE_DAY, fridayLast, 1, 6, 7, 0, 0, kCacheAsk,
       PackTime(2024, 5, 4), 0},
      {"completed earlier today", BARFILE_DAY, fridayLast, 1, 7, 1, 0, 0, kCacheCurrent, 0, 0},
      {"last bar yesterday", BARFILE_DAY, mondayLast, 1, 6, 7, 0, 0, kCacheCurrent, 0, 0},
      {"extend: the day before the first bar", BARFILE_DAY, mondayLast, 1, 7, 1, 1, 0, kCacheAsk, 0,
       PackTime(2024, 4, 29)},
      {"extend: the minute before the first bar", BARFILE_MIN1, Minutes(PackTime(2024, 5, 6, 9, 1), 5), 1, 7, 1, 1,
       0, kCacheAsk, 0, PackTime(2024, 5, 6, 9, 0)},
      {"extend: 10:00 goes to 09:59", BARFILE_MIN5, Minutes(PackTime(2024, 5, 6, 10, 0), 5), 1, 7, 1, 1, 0,
       kCacheAsk, 0, PackTime(2024, 5, 6, 9, 59)},
      {"extend: midnight goes to the day before", BARFILE_HOUR, Minutes(PackTime(2024, 5, 6, 0, 0), 5), 1, 7, 1, 1,
       0, kCacheAsk, 0, PackTime(2024, 5, 5, 23, 59)},
      {"extend with a full file", BARFILE_DAY, mondayLast, 1, 7, 1, 1, 5, kCacheCurrent, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have left a file of this kind, and the missing case needs none.
    std::remove(BarPath(c.fileKind).c_str());
    // Set anew for each case so that a cap does not carry over. With a cap of 5, the five bars
    // already fill the file and extending has no room.
    MaxDataRecords = c.maxRecords ? c.maxRecords : kDefaultMaxDataRecords;
    if (c.present == 1) {
      WriteBars(c.fileKind, c.bars, c.day, c.hour, 0);
    } else if (c.present > 1) {
      ASSERT_TRUE(sim::WriteBytes(BarPath(c.fileKind), "0123456789abcdef", c.present == 2 ? 16 : 0));
      ASSERT_TRUE(sim::SetFileWriteTime(BarPath(c.fileKind), 2024, 5, c.day, c.hour, 0));
    }
    // Both arguments go in and come out: first enters as the file kind and returns as a bound. The
    // 77 must be overwritten, even when the file is current.
    intptr_t first = c.fileKind;
    intptr_t second = 77;
    // Hour, five-minute and one-minute files share one request kind, so only the value in first
    // tells them apart.
    const int kind = c.fileKind == BARFILE_DAY ? REQ_KIND_DAYBARS : REQ_KIND_BARS;
    EXPECT_EQ(CheckCachedFile(kind, kMarket, kIndex, WinBarPath(c.fileKind).c_str(), &first, &second, c.extend),
              c.result);
    EXPECT_EQ(static_cast<PACKTIME>(first), c.first);
    EXPECT_EQ(static_cast<PACKTIME>(second), c.second);
  }
}

TEST_F(FreshnessTest, WeightsAndNotesListsCountForTheBusinessDayAcrossTheWeekend) {
  char weights[MAX_PATH];
  ASSERT_TRUE(WeightsFilePath(weights, sizeof weights, *m, code.c_str()));
  const std::string native = tree.data + "/" + std::string(m->Folder()) + "/weight/" + code + ".wgt";
  struct Case {
    const char *what;
    int writtenDay, writtenHour;  // UTC; the market clock is 8 hours ahead
    PACKTIME clock;               // program clock (UTC)
    int result;
  };
  // Before the 09:00 opening, a time belongs to the previous business day. Monday 00:00 UTC is
  // 08:00 at the market and counts for Friday, matching a file of Friday 15:00; 02:00 UTC is
  // 10:00, counts for Monday, and the same file is stale.
  const Case cases[] = {
      {"Friday 15:00, asked Monday 08:00 before the opening", 3, 7, PackTime(2024, 5, 6, 0, 0), kCacheCurrent},
      {"Friday 15:00, asked Monday 10:00", 3, 7, PackTime(2024, 5, 6, 2, 0), kCacheAsk},
      {"Monday 08:00 counts for Friday, asked Monday 08:30", 6, 0, PackTime(2024, 5, 6, 0, 30), kCacheCurrent},
      {"Monday 08:00 counts for Friday, asked Monday 10:00", 6, 0, PackTime(2024, 5, 6, 2, 0), kCacheAsk},
      {"Monday 09:05 counts for Monday, asked Tuesday 08:00", 6, 1, PackTime(2024, 5, 7, 0, 0), kCacheCurrent},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetClock(c.clock);
    // Written again for each case, because the check itself deletes a stale file.
    ASSERT_TRUE(sim::WriteBytes(native, "weights", 7));
    // Hour 1 gets minute 5, which makes 09:05 market time, just past the opening; the other hours
    // are stamped on the hour.
    ASSERT_TRUE(sim::SetFileWriteTime(native, 2024, 5, c.writtenDay, c.writtenHour, c.writtenHour == 1 ? 5 : 0));
    EXPECT_EQ(CheckCachedFile(REQ_KIND_WEIGHTS, kMarket, kIndex, weights, nullptr, nullptr, 0), c.result);
    EXPECT_EQ(Exists(native), c.result == kCacheCurrent) << "a stale file is deleted";
  }

  // A notes list is checked against market list / 2 (list 4: the day-only exchange).
  char list[MAX_PATH];
  ASSERT_TRUE(NotesListPath(list, sizeof list, 4));
  const std::string listNative = tree.data + "/notes/notes4.ls2";
  // Back to Monday 08:00, since the last case left the clock on Tuesday.
  SetClock(PackTime(2024, 5, 6, 0, 0));
  ASSERT_TRUE(sim::WriteBytes(listNative, "x", 1));
  ASSERT_TRUE(sim::SetFileWriteTime(listNative, 2024, 5, 3, 7, 0));
  EXPECT_EQ(CheckCachedFile(REQ_KIND_NOTESLIST, 2, 0, list, nullptr, nullptr, 0), kCacheCurrent);
  // Only the clock moves, to 10:00 at the market; the file is still the one written on Friday.
  SetClock(PackTime(2024, 5, 6, 2, 0));
  EXPECT_EQ(CheckCachedFile(REQ_KIND_NOTESLIST, 2, 0, list, nullptr, nullptr, 0), kCacheAsk);
  EXPECT_FALSE(Exists(listNative));
}

TEST_F(FreshnessTest, ABaseIndexFromBeforeTheLoginGoesWithItsTextFile) {
  TNormalClnt link;
  link.m_LoginTime = platform::MakeSystemTime(2024, 5, 7, 1, 30);
  // The check takes the login time from this link, so it must be set before the first call.
  SetRequestLink(&link);
  const std::string base = tree.data + "/" + std::string(m->Folder()) + "/base/" + code;
  struct Case {
    const char *what;
    int section;
    int day, hour, minute;  // written (UTC)
    int result;
    // Count of whole records returned through first; it stays 0 when the file is deleted or
    // current.
    intptr_t held;
    bool kept;
  };
  const Case cases[] = {
      {"written before the login", 1, 7, 1, 20, kCacheAsk, 0, false},
      {"section 1 written after the login", 1, 7, 1, 40, kCacheCurrent, 0, true},
      {"section 2 written after the login", 2, 7, 1, 40, kCacheCurrent, 0, true},
      {"section 3: the records held", 3, 7, 1, 40, kCacheAsk, 3, true},
      {"section 5: the records held", 5, 7, 1, 40, kCacheAsk, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string index = base + std::to_string(c.section) + ".idx";
    const std::string text = base + std::to_string(c.section) + ".txt";
    // Three records of 256 bytes and 10 bytes over: 778 / 256 gives 3, so the incomplete record
    // must not be counted.
    ASSERT_TRUE(sim::WriteBytes(index, std::string(3 * 256 + 10, 'i').data(), 3 * 256 + 10));
    ASSERT_TRUE(sim::WriteBytes(text, "text", 4));
    // Only the index is stamped. The text file keeps the time of this run, yet goes with the
    // index, so the index time decides for both.
    ASSERT_TRUE(sim::SetFileWriteTime(index, 2024, 5, c.day, c.hour, c.minute));
    char path[MAX_PATH];
    ASSERT_TRUE(BaseIndexFilePath(path, sizeof path, *m, code.c_str(), static_cast<unsigned>(c.section)));
    intptr_t first = 0;
    intptr_t second = c.section;
    EXPECT_EQ(CheckCachedFile(REQ_KIND_BASEINDEX, kMarket, kIndex, path, &first, &second, 0), c.result);
    EXPECT_EQ(first, c.held);
    EXPECT_EQ(Exists(index), c.kept);
    EXPECT_EQ(Exists(text), c.kept);
  }
  // The link is a local object, so the pointer to it must be cleared before it is destroyed.
  SetRequestLink(nullptr);
}

}  // namespace
