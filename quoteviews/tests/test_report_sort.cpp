// The board's row orders and the keys of a sorted-data reply: exact orders with ties for
// both directions, codes and positions turned round by the direction, missing and NaN keys
// last, the record sizes and formulas of the reply, and the fast-change values written only
// inside the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ReportTestSupport.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/ReportSort.h"

namespace {

// Rows numbered by their position field 0..n-1 (the instrument is not looked at).
std::vector<ReportRow> NumberedRows(int n) {
  std::vector<ReportRow> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)].ordinal = static_cast<WORD>(i);
  return rows;
}

std::vector<int> Ordinals(const std::vector<ReportRow> &rows) {
  std::vector<int> out;
  for (const ReportRow &r : rows) out.push_back(r.ordinal);
  return out;
}

TEST(ReportSortTest, ValueSortGivesTheExactOrderOfTiesInBothDirections) {
  struct Case {
    std::vector<double> keys;
    int d;
    std::vector<int> order;
  };
  const Case cases[] = {
      // Descending: ties keep their order here.
      {{3, 1, 3, 2}, 1, {0, 2, 3, 1}},
      {{2, 1, 1, 2, 3}, 1, {4, 0, 3, 1, 2}},
      // Ascending: the gap-2 stage moves row 2 over its equal row 1.
      {{2, 1, 1, 2, 3}, 0, {2, 1, 0, 3, 4}},
      {{5, 5, 5, 5}, 1, {0, 1, 2, 3}},
      {{5, 5, 5, 5}, 0, {0, 1, 2, 3}},
      {{1, 2, 3, 4, 5, 6, 7}, 1, {6, 5, 4, 3, 2, 1, 0}},
      {{7}, 0, {0}},
  };
  for (const Case &c : cases) {
    std::vector<ReportRow> rows = NumberedRows(static_cast<int>(c.keys.size()));
    std::vector<double> keys = c.keys;
    SortRowsByValue(rows.data(), keys.data(), static_cast<int>(rows.size()), c.d);
    EXPECT_EQ(Ordinals(rows), c.order) << "d=" << c.d << " n=" << c.keys.size();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(keys[i], c.keys[static_cast<size_t>(rows[i].ordinal)]);
  }
  SortRowsByValue(nullptr, nullptr, 3, 1);  // nothing to sort
}

// The value order as the plain exchange sort makes it: one compare-exchange pass per
// halving gap, then the cocktail sort of neighbours with its shrinking bounds. The
// board's sort must give exactly this order, ties and keys that are not numbers included.
void ReferenceValueSort(std::vector<ReportRow> &rows, std::vector<double> &keys, int d) {
  const int n = static_cast<int>(rows.size());
  auto bad = [&](int i, int j) { return d != 0 ? keys[j] > keys[i] : keys[j] < keys[i]; };
  auto exchange = [&](int i, int j) {
    std::swap(rows[i], rows[j]);
    std::swap(keys[i], keys[j]);
  };
  for (int gap = n / 2; gap >= 1; gap /= 2)
    for (int s = 0; s < gap; ++s)
      for (int k = s + gap; k < n; k += gap)
        if (bad(k - gap, k)) exchange(k - gap, k);
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    int b = lo;
    for (int i = lo; i < hi; ++i)
      if (bad(i, i + 1)) exchange(i, i + 1), b = i;
    int c = b;
    for (int i = b; i > lo; --i)
      if (bad(i - 1, i)) exchange(i - 1, i), c = i;
    lo = c;
    hi = b;
  }
}

TEST(ReportSortTest, ValueSortMatchesTheExchangeSortOnRandomTablesWithTiesAndNaNs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffff; };
  for (int table = 0; table < 300; ++table) {
    const int n = static_cast<int>(next() % (table < 200 ? 40 : 700));
    const int distinct = 1 + static_cast<int>(next() % 12);  // few values: many ties
    const int nanPercent = static_cast<int>(next() % 4) * 5;  // none, or 5 to 15 in 100
    std::vector<double> keys(static_cast<size_t>(n));
    for (double &k : keys) {
      const unsigned r = next();
      if (static_cast<int>(r % 100) < nanPercent) k = nan;
      else if (r % 97 == 0) k = (r & 1) ? inf : -inf;
      else if (r % 89 == 0) k = -0.0;
      else k = static_cast<double>(static_cast<int>(next() % distinct) - 3) / 2;
    }
    for (int d = 0; d <= 1; ++d) {
      std::vector<ReportRow> rows = NumberedRows(n), want = rows;
      std::vector<double> got = keys, wantKeys = keys;
      SortRowsByValue(rows.data(), got.data(), n, d);
      ReferenceValueSort(want, wantKeys, d);
      ASSERT_EQ(Ordinals(rows), Ordinals(want)) << "table " << table << " n=" << n << " d=" << d;
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(std::isnan(got[static_cast<size_t>(i)]), std::isnan(wantKeys[static_cast<size_t>(i)]));
    }
  }
}

TEST(ReportSortTest, PositionSortIsTurnedRoundByTheDirection) {
  std::vector<ReportRow> rows = NumberedRows(9);
  const std::vector<int> shuffled = {4, 8, 0, 3, 7, 1, 6, 2, 5};
  for (size_t i = 0; i < rows.size(); ++i) rows[i].ordinal = static_cast<WORD>(shuffled[i]);
  SortRowsByPosition(rows.data(), nullptr, 9, 1);
  EXPECT_EQ(Ordinals(rows), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  SortRowsByPosition(rows.data(), nullptr, 9, 0);
  EXPECT_EQ(Ordinals(rows), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));

  // Equal positions keep their order in both directions; the keys move with the rows.
  const struct {
    int d;
    std::vector<double> keys;  // the rows' keys (their old places) in the order wanted
  } ties[] = {{1, {3, 1, 4, 0, 2}}, {0, {0, 2, 1, 4, 3}}};
  for (const auto &t : ties) {
    std::vector<ReportRow> tied = NumberedRows(5);
    const int positions[] = {2, 1, 2, 0, 1};
    std::vector<double> keys;
    for (int i = 0; i < 5; ++i) {
      tied[static_cast<size_t>(i)].ordinal = static_cast<WORD>(positions[i]);
      keys.push_back(i);
    }
    SortRowsByPosition(tied.data(), keys.data(), 5, t.d);
    EXPECT_EQ(keys, t.keys) << t.d;
  }
}

TEST(ReportSortTest, PartialSortPutsThePlacesInOrder) {
  std::vector<STKPTR> h;
  for (int i = 0; i < 6; ++i) h.emplace_back(0, 0, static_cast<WORD>(i));
  std::vector<double> k = {3, 9, 1, 7, 9, 5};
  SortContractsByValue(h.data(), k.data(), 6, 2, 1);
  EXPECT_EQ(k[0], 9);
  EXPECT_EQ(k[1], 9);
  EXPECT_EQ(h[0].index, 1);  // the earlier of the equal keys first
  EXPECT_EQ(h[1].index, 4);
  std::vector<double> a = {3, 9, 1, 7, 9, 5};
  SortContractsByValue(h.data(), a.data(), 6, 3, 0);
  EXPECT_EQ(std::vector<double>(a.begin(), a.begin() + 3), (std::vector<double>{1, 3, 5}));
}

TEST(ReportSortTest, FieldClassesAndRecordSizes) {
  for (int f : {0, 1, 9}) EXPECT_TRUE(IsLocalSortField(f)) << f;
  for (int f : {22, 23, 30, 31, 32, 33}) EXPECT_TRUE(IsUnsortedField(f)) << f;
  for (int f : {2, 6, 21, 29, 34}) EXPECT_FALSE(IsLocalSortField(f) || IsUnsortedField(f)) << f;
  for (int f : {10, 11, 13, 14, 20, 21}) EXPECT_EQ(SortReplyRecordSize(f), 11) << f;
  EXPECT_EQ(SortReplyRecordSize(12), 15);
  for (int f : {2, 6, 7, 8, 15, 24, 39}) EXPECT_EQ(SortReplyRecordSize(f), 8) << f;
  EXPECT_EQ(MissingSortKey(1), 0.0);
  EXPECT_EQ(MissingSortKey(0), 1e15);
}

// Reply records as the quote server writes them.
class Reply {
 public:
  void Add(int market, int index, float a, float b = 0, float c = 0, int size = 11) {
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(size));
    bytes[at] = static_cast<BYTE>(market);
    bytes[at + 1] = static_cast<BYTE>(index & 0xFF);
    bytes[at + 2] = static_cast<BYTE>(index >> 8);
    std::memcpy(&bytes[at + 3], &a, 4);
    if (size >= 11) std::memcpy(&bytes[at + 7], &b, 4);
    if (size >= 15) std::memcpy(&bytes[at + 11], &c, 4);
  }
  std::vector<BYTE> bytes;
};

class ReportReplyKeysTest : public ReportTest {
 protected:
  // Rows of market 0, instruments 0..n-1, with their index as position.
  std::vector<ReportRow> Rows(int n) {
    std::vector<ReportRow> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      rows[static_cast<size_t>(i)].stk = Stk(0, i);
      rows[static_cast<size_t>(i)].ordinal = static_cast<WORD>(i);
      SetQuote(Stk(0, i));
    }
    return rows;
  }
  std::vector<double> Keys(int field, const Reply &r, std::vector<ReportRow> &rows, int d) {
    std::vector<double> keys(rows.size(), -7.0);
    SortReplyKeys(field, r.bytes.data(), r.bytes.size(), rows.data(), static_cast<int>(rows.size()), d, keys.data());
    return keys;
  }
};

TEST_F(ReportReplyKeysTest, MissingNanAndSmallReferencesGoLastInBothDirections) {
  std::vector<ReportRow> rows = Rows(5);
  Reply r;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r.Add(0, 0, 110, 100);    // +10 %
  r.Add(0, 1, 105, 0.5f);   // reference below 1: missing
  r.Add(0, 2, 120, 100);    // +20 %
  r.Add(0, 3, nan, 100);    // not a number: missing
  r.Add(0, 4, 101, 100);    // +1 %
  for (int d : {1, 0}) {
    std::vector<ReportRow> sorted = rows;
    std::vector<double> keys = Keys(11, r, sorted, d);
    EXPECT_EQ(keys[1], MissingSortKey(d));
    EXPECT_EQ(keys[3], MissingSortKey(d));
    EXPECT_NEAR(keys[2], 20.0, 1e-9);
    SortRowsByValue(sorted.data(), keys.data(), 5, d);
    const std::vector<int> first3 = d != 0 ? std::vector<int>{2, 0, 4} : std::vector<int>{4, 0, 2};
    const std::vector<int> order = Ordinals(sorted);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), first3) << d;
    EXPECT_EQ((std::vector<int>{order[3], order[4]}), (std::vector<int>{1, 3})) << d;
  }
}

TEST_F(ReportReplyKeysTest, RecordSizesFormulasAndAShortReply) {
  std::vector<ReportRow> rows = Rows(3);
  // 8-byte records: a / the price divisor (100); the third row is not in the reply.
  Reply eight;
  eight.Add(0, 0, 505000, 0, 0, 8);
  eight.Add(0, 1, 12300, 0, 0, 8);
  eight.bytes.resize(eight.bytes.size() + 5);  // a cut record
  std::vector<double> k = Keys(FIELD_VOLUME, eight, rows, 1);
  EXPECT_EQ(k, (std::vector<double>{5050.0, 123.0, 0.0}));
  k = Keys(FIELD_VOLUME, eight, rows, 0);
  EXPECT_EQ(k[2], 1e15);

  // 15-byte records (field 12): (a - b) * 100 / c, 0 when c truncates to 0 or is missing.
  Reply fifteen;
  fifteen.Add(0, 0, 120, 100, 40, 15);
  fifteen.Add(0, 1, 120, 100, 0.9f, 15);
  k = Keys(12, fifteen, rows, 0);
  EXPECT_NEAR(k[0], 50.0, 1e-9);
  EXPECT_EQ(k[1], 0.0);
  EXPECT_EQ(k[2], 0.0);

  // Field 20: (a - b) * 100 / (a + b); field 10: (a - b) / the divisor.
  Reply eleven;
  eleven.Add(0, 0, 300, 100);
  eleven.Add(0, 1, 0, 0);
  k = Keys(20, eleven, rows, 1);
  EXPECT_NEAR(k[0], 50.0, 1e-9);
  EXPECT_EQ(k[1], 0.0);
  k = Keys(10, eleven, rows, 0);
  EXPECT_NEAR(k[0], 2.0, 1e-9);
  EXPECT_EQ(k[2], 1e15);
}

TEST_F(ReportReplyKeysTest, VolumeRatioWithNoElapsedMinutesDividesByOne) {
  std::vector<ReportRow> rows = Rows(2);
  TMarketData *m = M(0);
  MKCATEGORY &cat = m->info.categories[m->GetCategory(0)];
  cat.minuteIndex = 0;
  const int t = cat.tradingMinutes;
  ASSERT_GT(t, 0);
  Reply r;
  r.Add(0, 0, 500, 250);
  r.Add(0, 1, 500, 0.001f);  // reference volume out of range: 1.0
  const std::vector<double> k = Keys(13, r, rows, 1);
  EXPECT_NEAR(k[0], t * 2.0, 1e-6);
  EXPECT_EQ(k[1], 1.0);
}

TEST_F(ReportReplyKeysTest, StrengthSkipsTheLeadingRecordAndSubtractsTheBenchmark) {
  std::vector<ReportRow> rows = Rows(2);
  STKREAL &first = Quote(Stk(0, 0));
  first.reference = 1000;
  first.last = 1050;  // benchmark +5 %
  Reply r;
  r.Add(9, 9, 999, 1);  // the leading record is not read
  r.Add(0, 0, 120, 100);
  r.Add(0, 1, 90, 100);
  std::vector<double> k = Keys(14, r, rows, 1);
  EXPECT_NEAR(k[0], 15.0, 1e-6);
  EXPECT_NEAR(k[1], -15.0, 1e-6);
  // A benchmark without a reference price: every key missing.
  first.reference = 0;
  k = Keys(14, r, rows, 0);
  EXPECT_EQ(k, (std::vector<double>{1e15, 1e15}));
}

TEST_F(ReportReplyKeysTest, FastChangeValuesAreWrittenOnlyInsideTheStore) {
  std::vector<ReportRow> rows = Rows(3);
  for (int i = 0; i < M(0)->count; ++i) M(0)->quotes[i].quickChange = -1.0f;
  Reply r;
  r.Add(0, 2, 110, 100);                 // written into instrument 2 (not the row's own)
  r.Add(0, M(0)->count + 5, 130, 100);   // past the market's instruments: not written
  r.Add(47, 0, 150, 100);                // a market that is not loaded: not written
  const std::vector<double> k = Keys(21, r, rows, 1);
  EXPECT_NEAR(k[0], 10.0, 1e-6);
  EXPECT_NEAR(k[1], 30.0, 1e-6);
  EXPECT_NEAR(M(0)->quotes[2].quickChange, 10.0f, 1e-5);
  EXPECT_EQ(M(0)->quotes[0].quickChange, -1.0f);
  EXPECT_EQ(M(0)->quotes[1].quickChange, -1.0f);
}

TEST_F(ReportReplyKeysTest, CodeSortIsTurnedRoundAndStopsAtARowWithoutAName) {
  std::vector<ReportRow> rows = Rows(M(0)->count);
  // The order wanted: by category, then by code.
  using Key = std::pair<int, std::string>;
  auto keyOf = [&](const ReportRow &r) { return Key(Name(r.stk).category, Code(0, r.stk.index)); };
  std::vector<Key> up;
  for (const ReportRow &r : rows) up.push_back(keyOf(r));
  std::sort(up.begin(), up.end());
  ASSERT_GE(up.size(), 3u);
  std::reverse(rows.begin(), rows.end());
  ASSERT_TRUE(SortRowsByCode(rows.data(), nullptr, static_cast<int>(rows.size()), 1));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(keyOf(rows[i]), up[i]);
  ASSERT_TRUE(SortRowsByCode(rows.data(), nullptr, static_cast<int>(rows.size()), 0));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(keyOf(rows[i]), up[up.size() - 1 - i]);

  // A row whose instrument has no name entry: the sort stops and leaves the rows as found.
  std::vector<ReportRow> broken = Rows(3);
  broken[0].stk = STKPTR(46, 0, 0);
  const std::vector<int> before = Ordinals(broken);
  EXPECT_FALSE(SortRowsByCode(broken.data(), nullptr, 3, 0));
  EXPECT_EQ(Ordinals(broken), before);
}

}  // namespace
