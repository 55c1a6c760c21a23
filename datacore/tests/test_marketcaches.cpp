// The tick, latest-deals and minute-detail caches of a market: the age check that deletes
// yesterday's files, counts and reads of whole and damaged files, the loaders with their
// refresh requests, and the plain-name rule for the paths built from codes and folders.
#include <sys/stat.h>

#include <cstring>

#include "MarketTestSupport.h"
#include "elib/EMem.h"

namespace {

class CacheTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    Install(10);
    ASSERT_TRUE(Build());
    m = M(kMarket);
    code = Code(kMarket, kIndex);
    ticks = sim::MakeTicks(Record(kMarket), 0, PackTime(2024, 5, 7), 30, 6300);
  }
  void TearDown() override {
    elib::EMemFailAfterForTests(-1);
    MarketTest::TearDown();
  }
  std::string Path(MarketFile file) const { return FilePath(kMarket, file, code); }
  // Written today (by the program clock) at 09:30 market time.
  void Fresh(MarketFile file) { Stamp(file, 7, 1, 30); }
  void WriteTicks(MarketFile file = MarketFile::Ticks) {
    ASSERT_TRUE(sim::WriteRecords(Path(file), ticks));
    Fresh(file);
  }
  // Written at `hour`:`minute` UTC of the given day of May 2024.
  void Stamp(MarketFile file, int day, int hour, int minute) {
    ASSERT_TRUE(sim::SetFileWriteTime(Path(file), 2024, 5, day, hour, minute));
  }
  static bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  STKPTR Stk() const { return STKPTR(kMarket, 0, kIndex); }

  // The day-only exchange: clock at +8, opening at 09:00.
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 3;
  TMarketData *m = nullptr;
  std::string code;
  std::vector<TickRecord> ticks;
};

TEST_F(CacheTest, AgeCheckDeletesYesterdaysAndPreOpeningFiles) {
  struct Case {
    const char *what;
    PACKTIME clock;  // program clock (UTC)
    int day, hour, minute;  // write time (UTC)
    bool kept;
  };
  const Case cases[] = {
      {"written yesterday", PackTime(2024, 5, 7, 2, 0), 6, 6, 0, false},
      {"08:50 before a 09:00 opening", PackTime(2024, 5, 7, 2, 0), 7, 0, 50, false},
      {"09:05 after the opening", PackTime(2024, 5, 7, 2, 0), 7, 1, 5, true},
      {"before the opening, category not open yet", PackTime(2024, 5, 7, 0, 40), 7, 0, 10, true},
      {"Saturday: the opening rule does not apply", PackTime(2024, 5, 11, 2, 0), 11, 0, 50, true},
      {"written on Friday, read on Saturday", PackTime(2024, 5, 11, 2, 0), 10, 7, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    m->SetClock(c.clock);
    m->ResetTradingDates();
    for (MarketFile file : {MarketFile::Ticks, MarketFile::Nnt}) {
      WriteTicks(file);
      Stamp(file, c.day, c.hour, c.minute);
    }
    EXPECT_EQ(m->TickCount(kIndex), c.kept ? 30 : 0);
    EXPECT_EQ(Exists(Path(MarketFile::Ticks)), c.kept);
    int n = 30;
    std::vector<TickRecord> buffer(30);
    m->ReadNnt(kIndex, buffer.data(), &n);
    EXPECT_EQ(n, c.kept ? 30 : 0);
    EXPECT_EQ(Exists(Path(MarketFile::Nnt)), c.kept);
  }
}

TEST_F(CacheTest, WholeRecordsAreReadFromDamagedFiles) {
  // Ticks with a torn last record: the whole ones count.
  std::vector<unsigned char> bytes(ticks.size() * sizeof(TickRecord) + 7, 0xEE);
  std::memcpy(bytes.data(), ticks.data(), ticks.size() * sizeof(TickRecord));
  ASSERT_TRUE(sim::WriteBytes(Path(MarketFile::Ticks), bytes.data(), bytes.size()));
  Fresh(MarketFile::Ticks);
  EXPECT_EQ(m->TickCount(kIndex), 30);
  std::vector<TickRecord> buffer(40);
  int n = 10;
  ASSERT_EQ(m->ReadTicks(kIndex, buffer.data(), &n), 1);
  ASSERT_EQ(n, 10);
  EXPECT_EQ(std::memcmp(buffer.data(), ticks.data(), 10 * sizeof(TickRecord)), 0);
  n = 40;
  m->ReadTicks(kIndex, buffer.data(), &n);
  EXPECT_EQ(n, 30);

  // Minute details: the head, then whole records.
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(25, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  ASSERT_TRUE(sim::WriteMinuteDetail(Path(MarketFile::Trd), head, minutes));
  {
    FILE *f = fopen(Path(MarketFile::Trd).c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("torn", f);
    fclose(f);
  }
  Fresh(MarketFile::Trd);
  EXPECT_EQ(m->TrdCount(kIndex), 25);
  std::vector<MinuteRecord> rec(30);
  TrdHeader got{};
  n = 30;
  ASSERT_EQ(m->ReadTrd(kIndex, rec.data(), &n, &got), 1);
  EXPECT_EQ(n, 25);
  EXPECT_EQ(std::memcmp(&got, &head, sizeof head), 0);
  EXPECT_EQ(std::memcmp(rec.data(), minutes.data(), 25 * sizeof(MinuteRecord)), 0);

  // A minute-detail file shorter than its head gives no records and a zero head.
  ASSERT_TRUE(sim::WriteBytes(Path(MarketFile::Trd), "0123456789", 10));
  Fresh(MarketFile::Trd);
  EXPECT_EQ(m->TrdCount(kIndex), 0);
  n = 30;
  got.fallbackPrice = 99;
  EXPECT_EQ(m->ReadTrd(kIndex, rec.data(), &n, &got), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got.fallbackPrice, 0u);

  // An index outside the table reads nothing.
  EXPECT_EQ(m->TickCount(-1), 0);
  EXPECT_EQ(m->TickCount(10), 0);
  n = 5;
  EXPECT_EQ(m->ReadTicks(10, buffer.data(), &n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(CacheTest, LoadersReadAndAskForRefreshes) {
  RecordingOps ops;
  SetRequestOps(&ops);
  TickRecord *buffer = nullptr;
  int n = -1;

  // Empty cache, request id 0: 1 with count 0 and nothing asked.
  EXPECT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 0), 1);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ops.calls.empty());
  // With an id the ticks are asked for.
  EXPECT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 7), 1);
  ASSERT_EQ(ops.calls.size(), 1u);
  EXPECT_EQ(ops.calls[0].op, "RequestTicks");
  EXPECT_EQ(ops.calls[0].market, kMarket);
  EXPECT_EQ(ops.calls[0].index, kIndex);
  EXPECT_EQ(ops.calls[0].owner, 7u);

  // A cache: a buffer that is too small is replaced, one that is big enough is kept.
  WriteTicks();
  buffer = static_cast<TickRecord *>(EMemAlloc(3 * sizeof(TickRecord)));
  ASSERT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 9), 1);
  ASSERT_EQ(n, 30);
  EXPECT_GE(EMemSize(buffer), 30 * sizeof(TickRecord));
  EXPECT_EQ(std::memcmp(buffer, ticks.data(), 30 * sizeof(TickRecord)), 0);
  EXPECT_EQ(ops.calls.back().op, "RequestTicks");
  TickRecord *kept = buffer;
  ASSERT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 0), 1);
  EXPECT_EQ(buffer, kept);
  EXPECT_EQ(ops.calls.size(), 2u);

  // Latest deals ask for the latest 50; minute details give the head.
  WriteTicks(MarketFile::Nnt);
  ASSERT_EQ(TDataIO::LoadNnt(Stk(), &buffer, &n, 4), 1);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(ops.calls.back().op, "RequestNnt");
  EXPECT_EQ(ops.calls.back().a, 50);
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(12, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  ASSERT_TRUE(sim::WriteMinuteDetail(Path(MarketFile::Trd), head, minutes));
  Fresh(MarketFile::Trd);
  MinuteRecord *rec = nullptr;
  TrdHeader got{};
  ASSERT_EQ(TDataIO::LoadTrd(Stk(), &rec, &n, &got, 5), 1);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(got.fallbackPrice, 6300u);
  EXPECT_EQ(ops.calls.back().op, "RequestTrades");

  // Allocation failure: 0 with count 0.
  EMemFree(buffer);
  buffer = nullptr;
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 0), 0);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(buffer, nullptr);

  // Unknown instruments and a null buffer pointer.
  EXPECT_EQ(TDataIO::LoadTicks(STKPTR(kMarket, 0, 10), &buffer, &n, 3), 0);
  EXPECT_EQ(TDataIO::LoadTicks(STKPTR(9, 0, 0), &buffer, &n, 3), 0);
  EXPECT_EQ(TDataIO::LoadTicks(Stk(), nullptr, &n, 3), 0);
  EXPECT_EQ(TDataIO::TickCount(STKPTR(kMarket, 0, 0xFFFF)), 0);
  EXPECT_EQ(TDataIO::TickCount(Stk()), 30);

  // Without a request link nothing is asked and nothing breaks.
  SetRequestOps(nullptr);
  const size_t calls = ops.calls.size();
  EXPECT_EQ(TDataIO::LoadTicks(Stk(), &buffer, &n, 3), 1);
  EXPECT_EQ(ops.calls.size(), calls);
  EMemFree(buffer);
  EMemFree(rec);
}

TEST(PlainFileName, OnlyPlainNamesBecomePathParts) {
  struct Case {
    const char *name;
    bool plain;
  };
  const Case cases[] = {
      {"cu2405", true}, {"SR-1.x_2", true}, {"", false},     {nullptr, false}, {".", false},
      {"..", false},    {"a..b", false},    {"a\\b", false}, {"a/b", false},   {"c:x", false},
      {"沪铜", false},  {"a b", false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << (c.name ? c.name : "(null)");
  EXPECT_FALSE(IsPlainFileName("abcdefghij", 9));
  EXPECT_TRUE(IsPlainFileName("abcdefghi", 9));
}

TEST_F(CacheTest, CodesAndFoldersThatAreNotPlainNamesReachNoFile) {
  // A name-table entry whose code climbs out of the market folder.
  std::strcpy(m->names[4].code, "..");
  char path[MAX_PATH];
  EXPECT_FALSE(m->FilePath(path, sizeof path, MarketFile::Ticks, m->names[4].code));
  EXPECT_EQ(m->TickCount(4), 0);
  EXPECT_TRUE(m->FilePath(path, sizeof path, MarketFile::Ticks, "SR2405"));
  EXPECT_STREQ(path, "..\\data\\CZCE\\tick\\SR2405.tik");
  EXPECT_TRUE(m->FilePath(path, sizeof path, MarketFile::TrendDay, "SR2405", PackTime(2024, 5, 7)));
  EXPECT_EQ(std::string(path), "..\\data\\CZCE\\trend\\SR2405" + std::to_string(PackTime(2024, 5, 7)) + ".trn");

  // A market whose folder is not a plain name has no files at all.
  MKINFO bad = Record(kMarket);
  std::memcpy(bad.folder, "..\\x", 5);
  TMarketData other(kMarket, bad);
  EXPECT_STREQ(other.Folder(), "");
  EXPECT_FALSE(other.FilePath(path, sizeof path, MarketFile::NameTable));
  EXPECT_EQ(other.LoadNameTable(), 0);
}

}  // namespace
