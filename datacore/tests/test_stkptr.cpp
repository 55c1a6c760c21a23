// The instrument handle: its category is always derived from the market table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datacore/MarketTable.h"
#include "datacore/StockTypes.h"
#include "elib/EArray.h"

namespace {

// Two markets: market 0 with 3 instruments of categories 0, 1, 2 (3 categories),
// market 1 without a name table (2 categories). Counts every table read.
class FakeMarkets : public IMarketTable {
 public:
  int MarketCount() const override { return 2; }
  BYTE GetCategory(int market, WORD index) const override {
    ++reads;
    if (market == 0) return index < 3 ? static_cast<BYTE>(index) : 2;  // past the table: last category
    return 1;  // no name table: category count - 1
  }
  mutable int reads = 0;
};

class StkPtrTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMarketTable(&markets); }
  void TearDown() override { SetMarketTable(nullptr); }
  FakeMarkets markets;
};

TEST_F(StkPtrTest, CategoryIsDerivedNeverTaken) {
  struct Case {
    BYTE market;
    BYTE passed;
    WORD index;
    BYTE category;
  };
  const Case cases[] = {
      {0, 200, 1, 1},         // the entry's category, whatever was passed
      {0, 0, 0xFFFF, 255},    // no instrument
      {0, 7, 9, 2},           // past the table: the market's last category
      {1, 0, 4, 1},           // market without a name table: its last category
      {2, 0, 5, 255},         // market number at the market count
      {255, 0, 7, 255},       // far beyond it
      {255, 255, 0xFFFF, 255},
  };
  for (const Case &c : cases) {
    const STKPTR p(c.market, c.passed, c.index);
    EXPECT_EQ(p.market, c.market);
    EXPECT_EQ(p.index, c.index);
    EXPECT_EQ(p.category, c.category) << int(c.market) << "/" << c.index;
  }
}

TEST_F(StkPtrTest, OutOfRangeMarketReadsNoTable) {
  markets.reads = 0;
  const STKPTR a(255, 0, 12);
  const STKPTR b(2, 0, 0);
  STKPTR c = a;
  c = b;
  EXPECT_EQ(markets.reads, 0);
  EXPECT_EQ(c.market, 2);
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(c.category, 255);
}

TEST_F(StkPtrTest, CopyAndAssignmentRederive) {
  // Bytes from a file carry a category nobody should trust.
  STKPTR raw;
  const unsigned char bytes[4] = {0, 99, 9, 0};  // market 0, index 9 (past the table)
  std::memcpy(static_cast<void *>(&raw), bytes, 4);
  EXPECT_EQ(raw.category, 99);
  const STKPTR copy(raw);
  EXPECT_EQ(copy.category, 2);
  STKPTR assigned;
  assigned = raw;
  EXPECT_EQ(assigned.category, 2);
  raw.Rederive();
  EXPECT_EQ(raw.category, 2);
}

TEST_F(StkPtrTest, PackedFormAndIdentity) {
  const STKPTR p(0, 0, 2);
  EXPECT_EQ(p.Packed(), 0u | (2u << 8) | (2u << 16));
  const STKPTR q = STKPTR::FromPacked(0x0002FF00u);  // category byte 0xFF ignored
  EXPECT_EQ(q.category, 2);
  EXPECT_TRUE(p == q);
  EXPECT_TRUE(p != STKPTR(0, 0, 1));
  const STKPTR empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Packed(), 0xFFFFFFFFu);
}

TEST(StkPtrWithoutTable, EveryHandleHasNoCategory) {
  SetMarketTable(nullptr);
  const STKPTR p(0, 3, 1);
  EXPECT_EQ(p.category, 255);
  EXPECT_EQ(p.market, 0);
  EXPECT_EQ(p.index, 1);
}

}  // namespace

// Lists of handles (subscriptions, views' instruments) live in EArrays: adding a handle
// goes through its assignment, so the category is derived from the current table.
TEST_F(StkPtrTest, ArrayOfHandlesDerivesOnAdd) {
  EArray<STKPTR> list(2);
  STKPTR raw = STKPTR::Empty();
  std::memcpy(static_cast<void *>(&raw), "\x00\x63\x01\x00", 4);  // market 0, category 99, index 1
  ASSERT_EQ(list.Add(raw), 0);
  ASSERT_EQ(list.Add(STKPTR(0, 0, 2)), 1);
  ASSERT_EQ(list.Add(STKPTR(0, 0, 0xFFFF)), 2);  // grows: elements move bytewise
  EXPECT_EQ(list.GetAt(0).category, 1);
  EXPECT_EQ(list.GetAt(1).category, 2);
  EXPECT_EQ(list.GetAt(2).category, 255);
}
