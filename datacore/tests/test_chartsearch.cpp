// The chart's search of a bar (or a packed time) by its exact time.
#include <gtest/gtest.h>

#include <vector>

#include "techchart/ChartSearch.h"

namespace {

TEST(FindBarByTime, ExactTimesOnly) {
  const uint32_t times[] = {10, 20, 30, 40, 50};
  std::vector<BarRecord> bars;
  for (uint32_t t : times) bars.push_back(BarRecord{t, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    uint32_t time;
    int index;
  };
  const Case cases[] = {
      {10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4},
      {5, -1}, {55, -1},                      // outside the first and last times
      {25, -1}, {15, -1}, {45, -1}, {35, -1},  // between two bars
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FindBarByTime(bars.data(), 5, c.time), c.index) << c.time;
    EXPECT_EQ(FindTimeIndex(times, 5, c.time), c.index) << c.time;
  }
  EXPECT_EQ(FindBarByTime(bars.data(), 0, 10), -1);
  EXPECT_EQ(FindBarByTime(nullptr, 5, 10), -1);
  EXPECT_EQ(FindBarByTime(bars.data(), 1, 10), 0);
  EXPECT_EQ(FindTimeIndex(times, 1, 20), -1);
  // -1 has every bit set, so an unsigned test against the count fails.
  EXPECT_GE(static_cast<unsigned>(FindBarByTime(bars.data(), 5, 25)), 5u);
  // Comparisons are unsigned: times with the high bit set order above the others.
  const uint32_t high[] = {0x7FFFFFF0u, 0x80000010u, 0xF0000000u};
  EXPECT_EQ(FindTimeIndex(high, 3, 0x80000010u), 1);
  EXPECT_EQ(FindTimeIndex(high, 3, 0x80000000u), -1);
  EXPECT_EQ(FindTimeIndex(high, 3, 0xF0000000u), 2);
}

TEST(FindBarByTime, EveryTimeOfALongSeries) {
  std::vector<uint32_t> times;
  for (uint32_t t = 100; t < 100 + 3 * 1000; t += 3) times.push_back(t);
  const int n = static_cast<int>(times.size());
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(FindTimeIndex(times.data(), n, times[i]), i);
    ASSERT_EQ(FindTimeIndex(times.data(), n, times[i] + 1), -1);
  }
}

}  // namespace
