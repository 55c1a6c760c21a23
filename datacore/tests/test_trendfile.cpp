// The multi-day trend file: merging delivered days (sizes, order, replacing in place,
// filling missing and empty minutes), leaving the file alone when the day cannot be read,
// and reading a day back with the repair of damaged files.
#include <cstring>
#include <fstream>

#include "MarketTestSupport.h"

namespace {

class TrendTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    Install(10);
    ASSERT_TRUE(Build());
  }
  // Day-only exchange, kind 7: 225 trading minutes, 226 points.
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 1;
  int Points() { return M(kMarket)->TrendPoints(0); }
  uint32_t Block() { return 4 + 12 * static_cast<uint32_t>(Points()); }
  std::string Trend(int market = kMarket) const { return FilePath(market, MarketFile::Trend, Code(market, kIndex)); }
  std::string Day(PACKTIME d, int market = kMarket) const {
    return FilePath(market, MarketFile::TrendDay, Code(market, kIndex), d);
  }
  bool Deliver(PACKTIME d, const std::vector<TrendRecord> &records, int market = kMarket) {
    return sim::WriteRecords(Day(d, market), records);
  }
  std::vector<unsigned char> Bytes(const std::string &path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<TrendRecord> Read(PACKTIME d, int market = kMarket) {
    std::vector<TrendRecord> out(kMaxTrendPoints);
    int n = 0;
    if (!M(market)->ReadTrendDay(kIndex, d, out.data(), &n)) return {};
    out.resize(n);
    return out;
  }
  // A trend file of whole blocks for the given days.
  void WriteTrend(const std::vector<PACKTIME> &dates) {
    std::vector<sim::TrendDay> days;
    for (PACKTIME d : dates) days.push_back({d, sim::MakeTrendDay(Points(), 6300, d)});
    ASSERT_TRUE(sim::WriteTrendFile(Trend(), static_cast<uint32_t>(Points()), days));
  }
  void SetByte(const std::string &path, size_t at, const void *data, size_t n) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(static_cast<const char *>(data), static_cast<std::streamsize>(n));
  }

  const PACKTIME d1 = PackTime(2024, 5, 6);
  const PACKTIME d2 = PackTime(2024, 5, 7);
  const PACKTIME d3 = PackTime(2024, 5, 8);
};

TEST_F(TrendTest, MergesDaysInOrderAndReplacesInPlace) {
  const int n = Points();
  ASSERT_EQ(n, 226);
  const std::vector<TrendRecord> day2 = sim::MakeTrendDay(n, 6300, 2);
  ASSERT_TRUE(Deliver(d2, day2));
  // Into a missing (empty) trend file: head and one block.
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2 | 0x3C5), 1);  // time bits ignored
  EXPECT_EQ(Bytes(Trend()).size(), 4 + Block());
  std::vector<TrendRecord> got = Read(d2);
  ASSERT_EQ(got.size(), static_cast<size_t>(n));
  EXPECT_EQ(std::memcmp(got.data(), day2.data(), n * sizeof(TrendRecord)), 0);

  // Later and earlier days go to their places.
  const std::vector<TrendRecord> day1 = sim::MakeTrendDay(n, 6200, 1);
  const std::vector<TrendRecord> day3 = sim::MakeTrendDay(n, 6400, 3);
  ASSERT_TRUE(Deliver(d3, day3));
  ASSERT_TRUE(Deliver(d1, day1));
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d3), 1);
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d1), 1);
  std::vector<unsigned char> bytes = Bytes(Trend());
  ASSERT_EQ(bytes.size(), 4 + 3 * Block());
  const PACKTIME order[] = {d1, d2, d3};
  for (int b = 0; b < 3; ++b) {
    PACKTIME d;
    std::memcpy(&d, bytes.data() + 4 + b * Block(), 4);
    EXPECT_EQ(d, order[b]);
  }
  EXPECT_EQ(Read(d1)[5].price, day1[5].price);
  EXPECT_EQ(Read(d3)[n - 1].price, day3[n - 1].price);

  // The same day again replaces it and keeps the length.
  const std::vector<TrendRecord> again = sim::MakeTrendDay(n, 7000, 9);
  ASSERT_TRUE(Deliver(d2, again));
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2), 1);
  EXPECT_EQ(Bytes(Trend()).size(), 4 + 3 * Block());
  EXPECT_EQ(Read(d2)[7].price, again[7].price);
  EXPECT_EQ(Read(d1)[7].price, day1[7].price);

  // The store's loader with a request for a day it does not have.
  RecordingOps ops;
  SetRequestOps(&ops);
  std::vector<TrendRecord> buffer(kMaxTrendPoints);
  int count = 0;
  EXPECT_EQ(TDataIO::LoadTrend(STKPTR(kMarket, 0, kIndex), d3, buffer.data(), &count, 0), 1);
  EXPECT_EQ(count, n);
  EXPECT_EQ(TDataIO::LoadTrend(STKPTR(kMarket, 0, kIndex), PackTime(2024, 5, 9, 10, 5), buffer.data(), &count, 6), 0);
  ASSERT_EQ(ops.calls.size(), 1u);
  EXPECT_EQ(ops.calls[0].op, "RequestTrend");
  EXPECT_EQ(ops.calls[0].day, PackTime(2024, 5, 9));
}

TEST_F(TrendTest, ADayThatCannotBeReadLeavesTheTrendFileAlone) {
  WriteTrend({d1, d3});
  const std::vector<unsigned char> before = Bytes(Trend());
  // No day file; a day file of fewer than 12 bytes.
  EXPECT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2), 0);
  EXPECT_EQ(Bytes(Trend()), before);
  ASSERT_TRUE(sim::WriteBytes(Day(d2), "12345678901", 11));
  EXPECT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2), 0);
  EXPECT_EQ(Bytes(Trend()), before);

  // A trend file shorter than 4 bytes, or of another day length, starts over.
  ASSERT_TRUE(Deliver(d2, sim::MakeTrendDay(Points(), 6300)));
  ASSERT_TRUE(sim::WriteBytes(Trend(), "xy", 2));
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2), 1);
  EXPECT_EQ(Bytes(Trend()).size(), 4 + Block());
  std::vector<sim::TrendDay> other = {{d1, sim::MakeTrendDay(100, 6300)}};
  ASSERT_TRUE(sim::WriteTrendFile(Trend(), 100, other));
  ASSERT_EQ(M(kMarket)->MergeTrendDay(kIndex, d2), 1);
  EXPECT_EQ(Bytes(Trend()).size(), 4 + Block());
  EXPECT_FALSE(Read(d2).empty());
}

TEST_F(TrendTest, ShortDaysAndEmptyMinutesAreCarriedForward) {
  struct Case {
    int market;
    bool keepsThird;  // open interest is carried; a flow (kinds 1 and 6) restarts at 0
  };
  const Case cases[] = {{sim::kFixtureCzce, true}, {sim::kFixtureIndex, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.market);
    const int n = M(c.market)->TrendPoints(0);
    std::vector<TrendRecord> day = {{100, 5, 50}, {0, 7, 70}, {120, 2, 60}, {130, 1, 65}};
    ASSERT_TRUE(Deliver(d2, day, c.market));
    ASSERT_EQ(M(c.market)->MergeTrendDay(kIndex, d2), 1);
    std::vector<TrendRecord> out(kMaxTrendPoints);
    int count = 0;
    ASSERT_EQ(M(c.market)->ReadTrendDay(kIndex, d2, out.data(), &count), 1);
    ASSERT_EQ(count, n);
    EXPECT_EQ(out[0].price, 100u);
    // A minute without a price takes the previous price, no volume.
    EXPECT_EQ(out[1].price, 100u);
    EXPECT_EQ(out[1].volume, 0.0f);
    EXPECT_EQ(out[1].amount, c.keepsThird ? 50.0f : 0.0f);
    EXPECT_EQ(out[3].price, 130u);
    // The minutes after the delivered ones repeat the last price.
    for (int i = 4; i < n; ++i) {
      EXPECT_EQ(out[i].price, 130u);
      EXPECT_EQ(out[i].volume, 0.0f);
      EXPECT_EQ(out[i].amount, c.keepsThird ? 65.0f : 0.0f);
    }
  }
}

TEST_F(TrendTest, DamagedFilesAreCutBackToTheirLastSoundBlock) {
  const uint32_t B = Block();
  const PACKTIME d4 = PackTime(2024, 5, 9);
  const PACKTIME d5 = PackTime(2024, 5, 10);
  const PACKTIME bad = PackTime(2024, 13, 40);
  const uint32_t otherHead = 5;
  struct Case {
    const char *what;
    size_t at;           // where the damage goes (-1: none)
    const void *data;
    size_t n;
    size_t extra;        // bytes appended after the blocks
    PACKTIME wanted;
    bool found;
    size_t size;         // file size afterwards
  };
  const Case cases[] = {
      {"another head", 0, &otherHead, 4, 0, d2, false, 0},
      {"first date invalid", 4, &bad, 4, 0, d2, false, 4},
      {"last date invalid", 4 + 4 * B, &bad, 4, 0, d2, false, 4 + 4 * B},
      {"probed date invalid", 4 + 2 * B, &bad, 4, 0, d4, false, 4 + 2 * B},
      {"torn block after the last", size_t(-1), nullptr, 0, 100, d5, true, 4 + 5 * B + 100},
      {"before the first", size_t(-1), nullptr, 0, 0, PackTime(2024, 5, 1), false, 4 + 5 * B},
      {"after the last", size_t(-1), nullptr, 0, 0, PackTime(2024, 5, 20), false, 4 + 5 * B},
      {"a middle day", size_t(-1), nullptr, 0, 0, d4, true, 4 + 5 * B},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteTrend({d1, d2, d3, d4, d5});
    if (c.at != size_t(-1)) SetByte(Trend(), c.at, c.data, c.n);
    if (c.extra) {
      std::ofstream f(Trend(), std::ios::binary | std::ios::app);
      f << std::string(c.extra, 'z');
    }
    EXPECT_EQ(!Read(c.wanted).empty(), c.found);
    EXPECT_EQ(Bytes(Trend()).size(), c.size);
  }

  // A block that cannot be read whole is cut.
  WriteTrend({d1, d2});
  std::vector<unsigned char> bytes = Bytes(Trend());
  bytes.resize(4 + B + 4 + 20);  // the second block's date and a few records
  ASSERT_TRUE(sim::WriteBytes(Trend(), bytes.data(), bytes.size()));
  EXPECT_TRUE(Read(d2).empty());
  EXPECT_FALSE(Read(d1).empty());
}

TEST_F(TrendTest, OpenInterestBeforeTheFirstDealIsThatOfTheFirstDeal) {
  // Kind 2 (metals exchange): the minutes before the first volume take its open interest.
  const int market = sim::kFixtureShfe;
  const int n = M(market)->TrendPoints(0);
  std::vector<TrendRecord> day(n, TrendRecord{500, 0, 10});
  day[3] = {510, 4, 777};
  for (int i = 4; i < n; ++i) day[i] = {510, 1, 800};
  ASSERT_TRUE(Deliver(d2, day, market));
  ASSERT_EQ(M(market)->MergeTrendDay(kIndex, d2), 1);
  const std::vector<TrendRecord> got = Read(d2, market);
  ASSERT_EQ(got.size(), static_cast<size_t>(n));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i].amount, 777.0f) << i;
  EXPECT_EQ(got[4].amount, 800.0f);
}

}  // namespace
