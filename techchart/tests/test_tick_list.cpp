// The tick-detail list's rules: the nature of a futures deal, the open-interest change of
// the first tick before and after the day record, the big-order filter at its edge and the
// units of an index tick's amount.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "techchart/TickList.h"

namespace {

TickRecord ListTick(float volume, float openInterest, int side) {
  TickRecord t{};
  t.price = 551000;
  t.volume = volume;
  t.amount = openInterest;
  t.side = static_cast<BYTE>(side);
  return t;
}

TEST(TickListNature, TestedInOrder) {
  struct Case {
    double k, lots;
    int side;
    const char *nature;
  } cases[] = {
      {5, 5, 0, "双开"},  {-5, 5, 1, "双平"}, {0, 5, 0, "多换"},  {0, 5, 1, "空换"}, {0, 5, 2, "空换"},
      {2, 5, 0, "多开"},  {2, 5, 1, "空开"},  {-2, 5, 0, "空平"}, {-2, 5, 1, "多平"},
      {0, 0, 0, "多换"},  // no volume and no change: the unchanged test comes first
      {0.6, 0.4, 1, "空换"},  // both cut to whole lots
  };
  for (const Case &c : cases) EXPECT_STREQ(DealNature(c.k, c.lots, c.side), c.nature) << c.k << " " << c.lots;
}

TEST(TickListNature, FirstTickChangeWaitsForTheDayRecord) {
  const TickRecord ticks[] = {ListTick(5, 1005, 0), ListTick(3, 1003, 1)};
  EXPECT_EQ(OpenInterestChange(ticks, 0, false, 1000), 0);
  EXPECT_EQ(OpenInterestChange(ticks, 0, true, 1000), 5);
  EXPECT_EQ(OpenInterestChange(ticks, 1, false, 1000), -2);
  EXPECT_EQ(OpenInterestChange(ticks, 1, true, 1000), -2);
}

TEST(TickListFilter, KeepsTicksAtTheThresholdAndGrowsTheTable) {
  std::vector<TickRecord> ticks = {ListTick(9.5f, 0, 0), ListTick(10, 0, 0), ListTick(1, 0, 1), ListTick(30, 0, 1)};
  int32_t *rows = static_cast<int32_t *>(std::calloc(1, sizeof(int32_t)));
  uint32_t capacity = 1;
  ASSERT_EQ(FilterBigOrders(ticks.data(), 4, 10, 1, &rows, &capacity), 2);
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], 3);
  EXPECT_GE(capacity, 2u);
  // In lots of 10 units: 9.5 lots hidden, 10 shown.
  ticks = {ListTick(95, 0, 0), ListTick(100, 0, 0)};
  EXPECT_EQ(FilterBigOrders(ticks.data(), 2, 10, 10, &rows, &capacity), 1);
  EXPECT_EQ(rows[0], 1);
  // A unit of 0 counts as 1.
  EXPECT_EQ(FilterBigOrders(ticks.data(), 2, 96, 0, &rows, &capacity), 1);
  std::free(rows);
}

TEST(TickListAmount, IndexAmountUnits) {
  struct Case {
    double amount;
    const char *text;
  } cases[] = {{2.5e12, "2.50万亿"}, {1e12, "1.00万亿"}, {3.25e8, "3.25亿"}, {12345, "1.23万"}, {9999, "9999.00"}, {0, "0.00"}};
  char text[32];
  for (const Case &c : cases) {
    FormatIndexAmount(c.amount, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.amount;
  }
}

}  // namespace
