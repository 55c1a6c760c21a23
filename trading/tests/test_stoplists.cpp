// Stop lists and their store: sharing by key, trimming, the list order, the file versions
// and the old INI, day entries, damaged files kept as ".bad", and fuzzed files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elib/PackTime.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"

namespace {

// A failed stat of whatever cause counts as absent, and a folder counts as present.
bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Fixture for the stop store: tests write .sto files or an INI by hand, add positions, call
// LoadStopOrders() and compare both the lists in memory and the files written back. A file name is
// contract, direction and hedge, so cu260121.sto belongs to cu2601, direction '2', hedge '1'. The
// part is not in it, which is why today's and older records share one list.
class StopListTest : public ::testing::Test {
 protected:
  // The working directory must be prog before the log place is set or a load runs, because folder_
  // is relative to it.
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-stops"));
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog", "user/8001/stoporder"})
      mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    SetTradeLogPlace(folder_, "20261215");
  }
  // Lists are released while the records still point to them; the log place and the profile cache
  // are reset because they outlast the fixture.
  void TearDown() override {
    FreeStopLists(positions_);
    SetTradeLogPlace("", "");
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  int Position(const char *contract, char direction, int part, int volume) {
    InvestorPosition_Lite p{};
    std::strcpy(p.contract, contract);
    p.direction = direction;
    p.hedge = '1';
    p.part = static_cast<uint8_t>(part);
    p.volume = volume;
    p.market = 255;
    p.index = 0xFFFF;
    return positions_.Add(p);
  }
  InvestorPosition_Lite &At(int i) { return positions_.GetItems()[i]; }
  std::string Native(const std::string &rel) const { return scratch_.root + "/" + rel; }
  std::string StoFile(const char *name) const { return Native(std::string("user/8001/stoporder/") + name); }
  // Encodes an entry at full size and returns its first size bytes; 48 gives the shorter record of
  // an nrstop1 file. The explicit length keeps the zero bytes inside the binary record. The set
  // time stays zero.
  static std::string Record(int quantity, double stop, double trail, double profit, double ref, int expiry,
                            size_t size = kStopRecordSize) {
    StopEntry e{};
    e.quantity = quantity;
    e.stopLoss = stop;
    e.trailing = trail;
    e.takeProfit = profit;
    e.reference = ref;
    e.expiry = expiry;
    uint8_t rec[kStopRecordSize];
    EncodeStopEntry(e, rec);
    return std::string(reinterpret_cast<char *>(rec), size);
  }
  // The temporary stream closes at the end of the statement, so the data is in the file before the
  // next call reads it. Binary mode keeps the bytes as given.
  void WriteFile(const std::string &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }
  // Follows the list from its first entry, so the result shows order as well as content; a record
  // without a list gives an empty vector.
  std::vector<int> Quantities(const InvestorPosition_Lite &p) {
    std::vector<int> q;
    for (const StopEntry *e = p.stopList ? p.stopList->first : nullptr; e; e = e->next) q.push_back(e->quantity);
    return q;
  }

  ScratchFolder scratch_;
  const std::string folder_ = "..\\user\\8001\\";
  EArray<InvestorPosition_Lite> positions_{16};
};

TEST_F(StopListTest, OldVersionIsRewrittenAndYesterdaysDayEntryDropped) {
  // The old magic goes with records cut to 48 bytes. Loading must step through them at that size
  // and write the file back with the new magic and full-size records, 8 + 2 * kStopRecordSize
  // bytes.
  WriteFile(StoFile("cu260121.sto"), std::string("nrstop1\0", 8) + Record(1, 70000, 0, 0, 0, 0, 48) +
                                        Record(1, 0, 0, 72000, 0, 0, 48));
  WriteFile(StoFile("m260531.sto"), std::string("nrstop2\0", 8) + Record(1, 3100, 0, 0, 0, 20261214) +
                                       Record(1, 3200, 0, 0, 0, 20261215) + Record(1, 3300, 0, 0, 0, 0));
  Position("cu2601", '2', 0, 2);
  Position("m2605", '3', 0, 5);
  EXPECT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  EXPECT_EQ(CountStopEntries(At(0)), 2);
  EXPECT_EQ(CountStopEntries(At(1)), 2);
  const std::string cu = ReadAll(StoFile("cu260121.sto"));
  ASSERT_EQ(cu.size(), 8u + 2 * kStopRecordSize);
  EXPECT_EQ(cu.substr(0, 8), std::string("nrstop2\0", 8));
  const std::string m = ReadAll(StoFile("m260531.sto"));
  ASSERT_EQ(m.size(), 8u + 2 * kStopRecordSize);  // yesterday's day entry gone
  StopEntry first;
  // The records begin after the 8-byte magic.
  ASSERT_TRUE(DecodeStopEntry(reinterpret_cast<const uint8_t *>(m.data()) + 8, kStopRecordSize, &first));
  EXPECT_EQ(first.stopLoss, 3200);  // the short's lowest stop first
  EXPECT_EQ(first.expiry, 20261215);
  // An expired day entry is normal content, not damage, so dropping it must not leave a ".bad"
  // copy.
  EXPECT_FALSE(Exists(StoFile("m260531.sto.bad")));
  // A record without a list gets the magic alone.
  Position("rb2605", '2', 0, 1);
  EXPECT_EQ(SaveStopOrders(positions_, 2, false, folder_), 0);
  EXPECT_EQ(ReadAll(StoFile("rb260521.sto")), std::string("nrstop2\0", 8));
}

// Day entries of the old day made once the broker had announced the new one (at or after
// the carry's moment) are read for the new day as its own, and the file is written so;
// those made before it, and entries of earlier days, are dropped; a read for the old day
// itself changes nothing.
TEST_F(StopListTest, DayEntriesMadeAfterTheNewDayWasAnnouncedBelongToIt) {
  // Times on 14 December 2026 in the packed form that setTime and DayCarry::since use.
  auto packed = [](WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 14;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    uint32_t p = 0;
    PackDateTime32(t, p);
    return p;
  };
  // Entries for the 14th that were set at 20:59:00 or later count as made for the next day.
  DayCarry carry;
  carry.fromDay = 20261214;
  carry.since = packed(20, 59, 0);
  struct Entry {
    const char *what;
    double stop;
    int32_t expiry;
    uint32_t set;
    int32_t read14, read15;  // the expiry read for each day, -1 dropped
  };
  // The first two rows lie one second apart on either side of the notice, and the moment itself
  // already belongs to the new day. The last row is set after the notice but expires on the 13th;
  // it is not carried, since the carry applies to entries of fromDay alone. An expiry of 0 has no
  // day and stays as it is.
  const Entry entries[] = {
      {"old day, before the notice", 3100, 20261214, packed(20, 58, 59), 20261214, -1},
      {"old day, at the notice", 3090, 20261214, packed(20, 59, 0), 20261214, 20261215},
      {"old day, after it", 3080, 20261214, packed(21, 30, 0), 20261214, 20261215},
      {"permanent", 3070, 0, packed(21, 30, 0), 0, 0},
      {"an earlier day", 3060, 20261213, packed(21, 30, 0), -1, -1},
  };
  std::string file("nrstop2\0", 8);
  for (const Entry &e : entries) {
    StopEntry entry{};
    entry.quantity = 1;
    entry.stopLoss = e.stop;
    entry.setTime = e.set;
    entry.expiry = e.expiry;
    uint8_t record[kStopRecordSize];
    EncodeStopEntry(entry, record);
    file.append(reinterpret_cast<char *>(record), kStopRecordSize);
  }
  // The file is written anew for each day because a load rewrites it; the second day would
  // otherwise start from what the first one left.
  for (const unsigned day : {20261214u, 20261215u}) {
    SCOPED_TRACE(day);
    WriteFile(StoFile("m260521.sto"), file);
    FreeStopLists(positions_);
    positions_.RemoveAll();
    // Five held against five entries of one each, so trimming to the position cannot remove an
    // entry and hide a mistake in the day rule.
    Position("m2605", '2', 0, 5);
    ASSERT_EQ(LoadStopOrders(positions_, folder_, day, carry), 0);
    // Keyed by stop price, which is different for each entry, so the comparison does not depend on
    // list or file order.
    std::map<double, int32_t> expected, read, written;
    for (const Entry &e : entries) {
      const int32_t x = day == 20261214u ? e.read14 : e.read15;
      if (x >= 0) expected[e.stop] = x;
    }
    for (const StopEntry *e = At(0).stopList ? At(0).stopList->first : nullptr; e; e = e->next)
      read[e->stopLoss] = e->expiry;
    const std::string saved = ReadAll(StoFile("m260521.sto"));
    // Starts behind the magic and stops before a partial record, so decoding never reads past the
    // end of the string.
    for (size_t at = 8; at + kStopRecordSize <= saved.size(); at += kStopRecordSize) {
      StopEntry e;
      ASSERT_TRUE(DecodeStopEntry(reinterpret_cast<const uint8_t *>(saved.data()) + at, kStopRecordSize, &e));
      written[e.stopLoss] = e.expiry;
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(written, expected);
  }
}

TEST_F(StopListTest, TodaysAndOlderRecordsShareOneList) {
  Position("cu2601", '2', 1, 2);
  Position("cu2601", '2', 2, 3);
  Position("cu2601", '3', 0, 1);  // the other side: its own key
  // One entry is added through row 1 and the other through row 0, yet both rows must end up with
  // the same list, counted as held twice. Row 2 is the short side and stays without one.
  ASSERT_EQ(AddStopOrder(positions_, 1, 2, 69000, 0, 0, 0, 0, 0, 20261215), 1);
  ASSERT_EQ(AddStopOrder(positions_, 0, 1, 0, 0, 71000, 0, 1, 0, 20261215), 1);
  EXPECT_EQ(At(0).stopList, At(1).stopList);
  EXPECT_EQ(At(0).stopList->refCount, 2);
  EXPECT_EQ(At(2).stopList, nullptr);
  EXPECT_EQ(CountStopEntries(At(0)), 2);
  EXPECT_EQ(At(1).stopList->first->next->expiry, 20261215);
  // The list survives releasing one holder.
  EXPECT_EQ(ReleaseStopList(At(0).stopList), 0);
  // The holder's count was given up by the release, so the pointer has to go too; if it stayed,
  // TearDown would release the same list through this row again.
  At(0).stopList = nullptr;
  EXPECT_EQ(CountStopEntries(At(1)), 2);
  // Nothing to add: no quantity, or neither price.
  EXPECT_EQ(AddStopOrder(positions_, 1, 0, 69000, 0, 0, 0, 0, 0, 0), 1);
  // A trailing distance of 5 without a stop or take-profit adds nothing. The result is still 1, so
  // the return value does not tell whether an entry was added; the count below does.
  EXPECT_EQ(AddStopOrder(positions_, 1, 1, 0, 5, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(CountStopEntries(At(1)), 2);
  // A trailing stop without a reference takes the last price.
  ASSERT_EQ(AddStopOrder(positions_, 2, 1, 72000, 10, 0, 0, 0, 71500, 0), 1);
  EXPECT_EQ(At(2).stopList->first->reference, 71500);
  EXPECT_EQ(AddStopOrder(positions_, 2, 1, 0, 10, 70000, 0, 0, 71500, 0), 1);
  EXPECT_EQ(At(2).stopList->first->next->trailing, 0);  // no trailing without a stop-loss
}

TEST_F(StopListTest, TrimmingTable) {
  struct Entry {
    int quantity;
    double stop, profit;
  };
  // after holds the quantities left, in list order. reduced is the return value of the trim; it is
  // 1 even where two entries shrink, as in "2+2 on 1".
  struct Case {
    const char *name;
    int volume;
    std::vector<Entry> entries;
    std::vector<int> after;
    int reduced;
  };
  // Stops and take-profits are totalled separately against the volume. For 3+2 on 4 the excess of
  // 1 comes off the stop at 99, the one nearest the market. For 2+2 on 1 the excess is 3: the stop
  // at 99 goes entirely and the one at 95 loses 1. In the third case the stops fit but the
  // take-profits total 3 on 2, so the entry with a take-profit alone is dropped and the one with
  // both prices stays whole.
  const Case cases[] = {
      {"3+2 on 4", 4, {{3, 99, 0}, {2, 95, 0}}, {2, 2}, 1},
      {"2+2 on 1", 1, {{2, 99, 0}, {2, 95, 0}}, {1}, 1},
      {"take-profit excess taken from take-profit-only entries", 2, {{2, 99, 110}, {1, 0, 105}}, {2}, 1},
      {"entries with both prices keep their take-profit", 2, {{1, 0, 104}, {2, 99, 110}}, {2}, 1},
      {"within the position", 5, {{2, 99, 0}, {3, 0, 110}}, {2, 3}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FreeStopLists(positions_);
    positions_.RemoveAll();
    Position("cu2601", '2', 0, c.volume);
    for (const Entry &e : c.entries) ASSERT_EQ(AddStopOrder(positions_, 0, e.quantity, e.stop, 0, e.profit, 0, 0, 0, 0), 1);
    SortStopList(At(0));
    EXPECT_EQ(TrimStopOrders(positions_, At(0).stopList), c.reduced);
    EXPECT_EQ(Quantities(At(0)), c.after);
  }
}

TEST_F(StopListTest, ASecondLoadOfADamagedFileTrimsNoFurther) {
  // Quantities whose totals pass the 32-bit range, on a long position of 10.
  const int huge = std::numeric_limits<int32_t>::max();
  // Each side totals 4294967294, which a 32-bit sum would turn into a negative number that looks
  // like no excess. The excess over 10 is 4294967284: the nearest entry takes 2147483647 of it and
  // the next 2147483637, leaving 10.
  WriteFile(StoFile("cu260121.sto"), std::string("nrstop2\0", 8) + Record(huge, 95, 0, 0, 0, 0) +
                                        Record(huge, 0, 0, 120, 0, 0) + Record(huge, 99, 0, 0, 0, 0) +
                                        Record(huge, 0, 0, 110, 0, 0));
  Position("cu2601", '2', 0, 10);
  EXPECT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  // The stop and the take-profit nearest the market are used up; the next ones keep 10.
  EXPECT_EQ(Quantities(At(0)), (std::vector<int>{10, 10}));
  EXPECT_EQ(At(0).stopList->first->stopLoss, 95);
  EXPECT_EQ(At(0).stopList->first->next->takeProfit, 120);
  const std::string first = ReadAll(StoFile("cu260121.sto"));
  ASSERT_EQ(first.size(), 8u + 2 * kStopRecordSize);

  // The first load wrote the trimmed list back, so this one reads quantities that already fit. It
  // has to leave the list and the file bytes unchanged, or repeated queries would eat away the
  // stops.
  EXPECT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  EXPECT_EQ(Quantities(At(0)), (std::vector<int>{10, 10}));
  EXPECT_EQ(ReadAll(StoFile("cu260121.sto")), first);
}

TEST_F(StopListTest, LegacyIniIsReadOnceAndDeleted) {
  WriteFile(Native("user/8001/stopordr.ini"), "[Stop]\r\ncu260121=70000,0,72000,0,x\r\nm260521=3000,0,3200\r\n");
  // The INI was written through a plain stream, behind the back of the profile cache, so the cache
  // is flushed before the load looks for it.
  platform::FlushProfileCache();
  Position("cu2601", '2', 0, 3);
  Position("m2605", '2', 0, 2);
  EXPECT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  ASSERT_EQ(CountStopEntries(At(0)), 1);
  // The INI line has no quantity; the entry takes the whole position of 3.
  EXPECT_EQ(At(0).stopList->first->quantity, 3);
  EXPECT_EQ(At(0).stopList->first->takeProfit, 72000);
  EXPECT_EQ(CountStopEntries(At(1)), 0);  // three commas: ignored
  // Once moved to the .sto file the old INI must be gone, or a later load could bring its entries
  // in again.
  EXPECT_FALSE(Exists(Native("user/8001/stopordr.ini")));
  EXPECT_EQ(ReadAll(StoFile("cu260121.sto")).size(), 8u + kStopRecordSize);
}

TEST_F(StopListTest, DamagedFilesAreKeptAsBadAndWhatIsValidLoads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Two kinds of damage in one file: a record whose stop is not a number, and three stray bytes
  // too short for a record. The records before and between them must still load.
  WriteFile(StoFile("cu260121.sto"), std::string("nrstop2\0", 8) + Record(1, 70000, 0, 0, 0, 0) +
                                        Record(1, nan, 0, 0, 0, 0) + Record(2, 69000, 0, 0, 0, 0) + "cut");
  // Exactly as long as the magic but with other content, so a check of the length alone would
  // accept it.
  WriteFile(StoFile("m260521.sto"), "garbage!");
  Position("cu2601", '2', 0, 3);
  Position("m2605", '2', 0, 1);
  EXPECT_EQ(LoadStopOrders(positions_, folder_, 20261215), 0);
  EXPECT_EQ(Quantities(At(0)), (std::vector<int>{1, 2}));
  EXPECT_EQ(CountStopEntries(At(1)), 0);
  EXPECT_TRUE(Exists(StoFile("cu260121.sto.bad")));
  // The ".bad" copy keeps the original bytes, while the file itself is replaced by a valid one
  // without entries.
  EXPECT_EQ(ReadAll(StoFile("m260521.sto.bad")), "garbage!");
  EXPECT_EQ(ReadAll(StoFile("m260521.sto")), std::string("nrstop2\0", 8));
  const std::string log = ReadAll(Native("user/8001/tradelog/20261215traderec.txt"));
  EXPECT_NE(log.find("m260521.sto.bad"), std::string::npos);
  // The snapshot in category 's'.
  const std::string snapshot = ReadAll(Native("user/8001/tradelog/20261215traderes.txt"));
  // An expiry of 0 is printed as permanent.
  EXPECT_NE(snapshot.find("cu2601买投 1手，止损:70000.00、浮动止损:0.00、止盈:0.00、参考价:0.00，有效期：永久。"),
            std::string::npos);
}

TEST_F(StopListTest, FuzzedFilesNeverCrash) {
  // A fixed seed gives the same 200 files on each run, so a failing round can be repeated.
  std::mt19937 rng(5);
  Position("cu2601", '2', 0, 4);
  for (int round = 0; round < 200; ++round) {
    // The magic is valid and alternates between the two versions, so the random bytes, up to 299
    // of them, reach the record parsing of both instead of being turned away at the header.
    std::string data = round % 2 ? std::string("nrstop2\0", 8) : std::string("nrstop1\0", 8);
    const size_t n = rng() % 300;
    for (size_t i = 0; i < n; ++i) data += static_cast<char>(rng());
    WriteFile(StoFile("cu260121.sto"), data);
    LoadStopOrders(positions_, folder_, 20261215);
    int total = 0;
    // Whatever the bytes decode to, an entry with a zero or negative quantity must not get into
    // the list.
    for (int q : Quantities(At(0))) {
      EXPECT_GT(q, 0);
      total += q;
    }
    (void)total;
  }
}

}  // namespace
