// Period bars against a straightforward grouping that asks the calendar routines at every
// bar (IsSameMonth, IsSameQuarter, IsSameDay; for weeks the week range walked from
// EndOfWeek, falling back to IsSameWeek for values that are not dates) and joins bar
// records: on random series with gaps, runs of equal dates and values that are not dates,
// every period gives the same bars, in place too, and today's bars begin where the
// grouping says.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <tuple>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"

namespace {

using Same = std::function<bool(const BarRecord &run, const BarRecord &b, int inRun)>;

std::vector<BarRecord> Reference(const std::vector<BarRecord> &source, bool sumAmount, const Same &same) {
  std::vector<BarRecord> out;
  if (source.empty()) return out;
  BarRecord run = source[0];
  int inRun = 1;
  for (size_t i = 1; i < source.size(); ++i) {
    const BarRecord &b = source[i];
    if (same(run, b, inRun)) {
      run.time = b.time;
      run.close = b.close;
      run.carried = b.carried;
      run.high = std::max(run.high, b.high);
      run.low = std::min(run.low, b.low);
      run.volume += b.volume;
      run.amount = sumAmount ? run.amount + b.amount : b.amount;
      ++inRun;
    } else {
      out.push_back(run);
      run = b;
      inRun = 1;
    }
  }
  out.push_back(run);
  return out;
}

// The week of the running bar walked day by day from EndOfWeek.
struct WalkedWeek {
  PACKTIME start = 1;
  PACKTIME end = 0;
  bool operator()(const BarRecord &run, const BarRecord &b, int) {
    const PACKTIME r = PackTimeDate(run.time);
    if (r < start || r > end) {
      end = PackTimeDate(EndOfWeek(run.time));
      start = end;
      for (int i = 0; i < 6; ++i) PackedDatePrevDay(start);
      if (r < start || r > end) return IsSameWeek(run.time, b.time) != 0;
    }
    const PACKTIME d = PackTimeDate(b.time);
    return d >= start && d <= end;
  }
};

// Days (or minutes) forward from a start, with gaps, repeats and a few values that are not
// dates.
std::vector<BarRecord> Series(std::mt19937 &rng, bool intraday, size_t n) {
  std::vector<BarRecord> bars;
  PACKTIME t = intraday ? PackTime(2024, 2, 26, 9, 0) : PackTime(1998, 12, 20);
  for (size_t i = 0; i < n; ++i) {
    const int r = static_cast<int>(rng() % 100);
    if (intraday) {
      const uint32_t minute = PackTimeHour(t) * 60 + PackTimeMinute(t) + 1 + (r < 5 ? 200 : 0);
      if (minute >= 24 * 60) {
        PackedDateNextDay(t);
        t = PackTimeDate(t) | (9u << 6);
      } else {
        t = PackTimeDate(t) | ((minute / 60) << 6) | (minute % 60);
      }
    } else if (r >= 3) {
      for (int k = r < 10 ? 9 : 1; k > 0; --k) PackedDateNextDay(t);
    }
    BarRecord b{};
    b.time = t;
    if (!intraday && r == 99) b.time = PackTime(PackTimeYear(t), 4, 31);  // not a date
    if (!intraday && r == 98) b.time = PackTime(PackTimeYear(t), 13, 2);
    b.open = 1000 + rng() % 100;
    b.close = 1000 + rng() % 100;
    b.high = 1100 + rng() % 100;
    b.low = 900 + rng() % 100;
    b.volume = static_cast<float>(rng() % 10000) / 7.0f;
    b.amount = static_cast<float>(rng() % 100000) / 3.0f;
    b.carried = rng();
    bars.push_back(b);
  }
  return bars;
}

void ExpectSameBars(const std::vector<BarRecord> &expected, const BarRecord *got, int count, const char *what) {
  ASSERT_EQ(count, static_cast<int>(expected.size())) << what;
  EXPECT_EQ(std::memcmp(expected.data(), got, expected.size() * sizeof(BarRecord)), 0) << what;
}

TEST(PeriodBarsReference, EveryPeriodGroupsAsTheCalendarSays) {
  std::mt19937 rng(2104);
  const auto sameDay = [](int group) {
    return Same([group](const BarRecord &run, const BarRecord &b, int inRun) {
      return inRun < group && IsSameDay(run.time, b.time) != 0;
    });
  };
  struct Case {
    const char *what;
    bool intraday;
    int period, n;
    Same same;
  } const cases[] = {
      {"weeks", false, PERIOD_WEEK, 0, nullptr},  // WalkedWeek, made anew for each series
      {"months", false, PERIOD_MONTH, 0, [](const BarRecord &a, const BarRecord &b, int) { return IsSameMonth(a.time, b.time) != 0; }},
      {"quarters", false, PERIOD_QUARTER, 0, [](const BarRecord &a, const BarRecord &b, int) { return IsSameQuarter(a.time, b.time) != 0; }},
      {"3 days", false, PERIOD_ANYDAY, 3, [](const BarRecord &, const BarRecord &, int inRun) { return inRun < 3; }},
      {"3 minutes", true, PERIOD_MIN3, 0, sameDay(3)},
      {"43 minutes", true, PERIOD_ANYMIN, 43, sameDay(43)},
      {"120 minutes", true, PERIOD_MIN120, 0, sameDay(2)},
  };
  for (int round = 0; round < 20; ++round) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<BarRecord> source = Series(rng, c.intraday, 50 + rng() % 2000);
      for (const bool sumAmount : {false, true}) {
        const int kind = sumAmount ? 1 : 2;
        const std::vector<BarRecord> expected = Reference(source, sumAmount, c.same ? c.same : Same(WalkedWeek{}));
        std::vector<BarRecord> out(source.size());
        ExpectSameBars(expected, out.data(),
                       TDataIO::AggregateBars(source.data(), static_cast<int>(source.size()), out.data(), c.period,
                                              c.n, kind, nullptr),
                       c.what);
        std::vector<BarRecord> inPlace = source;
        ExpectSameBars(expected, inPlace.data(),
                       TDataIO::AggregateBars(inPlace.data(), static_cast<int>(inPlace.size()), inPlace.data(),
                                              c.period, c.n, kind, nullptr),
                       c.what);
      }
    }
  }
}

TEST(PeriodBarsReference, WeeksAcrossYearEndsLeapDaysAndMonthEnds) {
  // Day series over the dates where a week's range is hardest to get right: weeks that span
  // a month's or a year's end, February of leap years and of century years, and the last
  // years a week is worked out for; with every day, working days only, gaps of more than a
  // week, and values that are not dates inside and between the weeks.
  struct Span {
    PACKTIME from;
    int days;
  } const spans[] = {
      {PackTime(1999, 12, 1), 120},  {PackTime(2000, 2, 20), 20},  {PackTime(2100, 2, 15), 30},
      {PackTime(2023, 12, 20), 50}, {PackTime(2024, 2, 24), 14},  {PackTime(1900, 2, 20), 20},
      {PackTime(1601, 1, 1), 40},   {PackTime(4094, 12, 10), 22}, {PackTime(2019, 4, 25), 12},
  };
  const PACKTIME notDates[] = {PackTime(2024, 4, 31), PackTime(2023, 2, 29), PackTime(2024, 13, 2),
                               PackTime(2024, 6, 0), PackTime(1600, 12, 31), PackTime(4095, 1, 2)};
  std::mt19937 rng(1230);
  for (int variant = 0; variant < 6; ++variant) {
    std::vector<BarRecord> source;
    for (const Span &span : spans) {
      PACKTIME t = span.from | (15u << 6);
      for (int i = 0; i < span.days; ++i, PackedDateNextDay(t)) {
        if (variant >= 1 && (DayOfWeek(t) == 0 || DayOfWeek(t) == 6)) continue;  // working days
        if (variant >= 2 && rng() % 9 == 0) {
          for (int k = 0; k < 8; ++k) PackedDateNextDay(t);  // a gap past the next week
        }
        BarRecord b{};
        b.time = t;
        if (variant >= 3 && rng() % 13 == 0) b.time = notDates[rng() % std::size(notDates)];
        b.open = 1000 + rng() % 100;
        b.close = 1000 + rng() % 100;
        b.high = 1100 + rng() % 100;
        b.low = 900 + rng() % 100;
        b.volume = static_cast<float>(rng() % 1000);
        b.amount = static_cast<float>(rng() % 10000) / 3.0f;
        b.carried = rng();
        source.push_back(b);
        if (variant >= 4 && rng() % 4 == 0) source.push_back(b);  // the same day again
      }
      if (variant == 5) source.push_back(BarRecord{notDates[rng() % std::size(notDates)], 1, 1, 1, 1, 1, 1, 1});
    }
    SCOPED_TRACE(variant);
    for (const bool sumAmount : {false, true}) {
      const std::vector<BarRecord> expected = Reference(source, sumAmount, Same(WalkedWeek{}));
      std::vector<BarRecord> out(source.size());
      ExpectSameBars(expected, out.data(),
                     TDataIO::AggregateBars(source.data(), static_cast<int>(source.size()), out.data(), PERIOD_WEEK,
                                            0, sumAmount ? 1 : 2, nullptr),
                     "weeks");
      std::vector<BarRecord> inPlace = source;
      ExpectSameBars(expected, inPlace.data(),
                     TDataIO::AggregateBars(inPlace.data(), static_cast<int>(inPlace.size()), inPlace.data(),
                                            PERIOD_WEEK, 0, sumAmount ? 1 : 2, nullptr),
                     "weeks in place");
    }
  }
}

TEST(PeriodBarsReference, TodaysBarsBeginWhereTheGroupingSays) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const std::vector<BarRecord> minutes = Series(rng, true, 1 + rng() % 1400);
    for (const auto &[period, n, group] : {std::tuple{PERIOD_MIN5, 0, 5}, std::tuple{PERIOD_ANYMIN, 43, 43},
                                          std::tuple{PERIOD_MIN1, 0, 1}}) {
      std::vector<BarRecord> out(minutes.size());
      std::vector<int> starts(minutes.size());
      const int made = TDataIO::AggregateTodayBars(minutes.data(), static_cast<int>(minutes.size()), out.data(),
                                                   period, n, 2, starts.data());
      ASSERT_GT(made, 0);
      EXPECT_EQ(starts[0], 0);
      for (int i = 0; i < made; ++i) {
        const int end = i + 1 < made ? starts[static_cast<size_t>(i) + 1] : static_cast<int>(minutes.size());
        ASSERT_LT(starts[static_cast<size_t>(i)], end);
        // Each period bar opens with the first of its minutes and closes with the last.
        EXPECT_EQ(out[static_cast<size_t>(i)].open, minutes[static_cast<size_t>(starts[static_cast<size_t>(i)])].open);
        EXPECT_EQ(out[static_cast<size_t>(i)].time, minutes[static_cast<size_t>(end) - 1].time);
        EXPECT_LE(end - starts[static_cast<size_t>(i)], group);
      }
    }
  }
}

}  // namespace
