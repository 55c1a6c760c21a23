// The chart's search of a bar (or a packed time) by its exact time.
#include <gtest/gtest.h>

#include <vector>

#include "datacore/ChartSearch.h"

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

// Lookups in the orders a painting makes them (one shown time after another, the newest
// bar, going back) and at random give the bar with the time, also right after a lookup in
// another series and where two bars share a time; times between bars give -1.
TEST(FindBarByTime, LookupsInAnyOrder) {
  std::vector<BarRecord> bars(1000), other(10);
  for (size_t i = 0; i < bars.size(); ++i) bars[i].time = static_cast<PACKTIME>(100 + 3 * i);
  bars[501].time = bars[500].time;  // a shared time
  for (size_t i = 0; i < other.size(); ++i) other[i].time = static_cast<PACKTIME>(100 + 3 * i);
  const int n = static_cast<int>(bars.size());
  auto check = [&](int i) {
    const PACKTIME t = bars[static_cast<size_t>(i)].time;
    const int at = FindBarByTime(bars.data(), n, t);
    ASSERT_GE(at, 0) << i;
    EXPECT_EQ(bars[static_cast<size_t>(at)].time, t) << i;
    if (i != 500 && i != 501) EXPECT_EQ(at, i);
    EXPECT_EQ(FindBarByTime(bars.data(), n, t + 1), -1) << i;
  };
  for (int i = 0; i < n; ++i) check(i);
  for (int i = n - 1; i >= 0; --i) check(i);
  for (int i = 0; i < 2000; ++i) {
    check((i * 7919) % n);
    check(n - 1);
    EXPECT_EQ(FindBarByTime(other.data(), 10, other[static_cast<size_t>(i % 10)].time), i % 10);
  }
  EXPECT_EQ(FindBarByTime(bars.data(), 500, bars[500].time), -1) << "past the count";
}

}  // namespace
