// Packed dates: day stepping across months, leap years and years; weekday, week, month,
// quarter and day comparisons; CTime64; the 32-bit packing with seconds.
#include <gtest/gtest.h>

#include "elib/CTime64.h"
#include "elib/PackTime.h"
#include "platform/Clock.h"

namespace {

// Year, month, day, hour and minute lie from the highest bits to the lowest, with 12, 4, 5, 5 and
// 6 bits. Larger units come first, so comparing two packed values as plain numbers orders them in
// time.
TEST(PackTime, FieldsRoundTrip) {
  const PACKTIME t = PackTime(2024, 5, 6, 7, 8);
  EXPECT_EQ(t, (2024u << 20) | (5u << 16) | (6u << 11) | (7u << 6) | 8u);
  EXPECT_EQ(PackTimeYear(t), 2024u);
  EXPECT_EQ(PackTimeMonth(t), 5u);
  EXPECT_EQ(PackTimeDay(t), 6u);
  EXPECT_EQ(PackTimeHour(t), 7u);
  EXPECT_EQ(PackTimeMinute(t), 8u);
  EXPECT_EQ(PackTimeDate(t), PackTime(2024, 5, 6));
  // As a system date-time record and back: no seconds, the day of week filled in.
  const SYSTEMTIME st = SystemTimeFromPackTime(t);
  EXPECT_EQ(st.wDayOfWeek, 1);  // a Monday
  EXPECT_EQ(st.wSecond, 0);
  EXPECT_EQ(st.wMilliseconds, 0);
  EXPECT_EQ(PackTimeFromSystemTime(st), t);
}

TEST(PackTime, DayStepping) {
  // Stepping keeps the time of day, and a value that isn't a valid date and time comes back
  // unchanged. Hour 24 and minute 60 fit their bit fields, so the packing itself doesn't stop
  // them.
  struct Case {
    PACKTIME from;
    bool forward;
    PACKTIME to;
  } cases[] = {
      {PackTime(2024, 2, 28), true, PackTime(2024, 2, 29)},
      {PackTime(2023, 2, 28), true, PackTime(2023, 3, 1)},
      {PackTime(2023, 2, 29), true, PackTime(2023, 2, 29)},  // not a date: unchanged
      {PackTime(2023, 12, 31, 10, 30), true, PackTime(2024, 1, 1, 10, 30)},
      {PackTime(2024, 4, 30, 23, 59), true, PackTime(2024, 5, 1, 23, 59)},
      {PackTime(2024, 1, 0), true, PackTime(2024, 1, 0)},  // day 0: unchanged
      {PackTime(2000, 3, 1), false, PackTime(2000, 2, 29)},
      {PackTime(2100, 3, 1), false, PackTime(2100, 2, 28)},
      {PackTime(2024, 1, 1, 9, 15), false, PackTime(2023, 12, 31, 9, 15)},
      {PackTime(2024, 5, 1), false, PackTime(2024, 4, 30)},
      {PackTime(2024, 5, 17), false, PackTime(2024, 5, 16)},
      {PackTime(2024, 5, 17, 24, 0), false, PackTime(2024, 5, 17, 24, 0)},  // hour 24
      {PackTime(2024, 0, 17), false, PackTime(2024, 0, 17)},                // month 0
      {PackTime(2024, 5, 17, 10, 60), false, PackTime(2024, 5, 17, 10, 60)},  // minute 60
  };
  for (const Case &c : cases) {
    // The step changes its argument in place, so it works on a copy and the original value stays
    // available for the message.
    PACKTIME t = c.from;
    if (c.forward) PackedDateNextDay(t);
    else PackedDatePrevDay(t);
    EXPECT_EQ(t, c.to) << std::hex << c.from << (c.forward ? " next" : " prev");
  }
}

TEST(PackTime, WeekdaysAndWeeks) {
  EXPECT_EQ(DayOfWeek(PackTime(2024, 1, 1)), 1);   // Monday
  EXPECT_EQ(DayOfWeek(PackTime(2000, 2, 29)), 2);  // Tuesday
  EXPECT_EQ(DayOfWeek(PackTime(2024, 1, 7)), 0);   // Sunday
  EXPECT_EQ(DayOfWeek(PackTime(2024, 3, 2)), 6);   // Saturday
  // Every day of 1999-2001 in turn: the weekday advances by one each day.
  PACKTIME t = PackTime(1999, 1, 1);
  int dow = DayOfWeek(t);  // a Friday
  EXPECT_EQ(dow, 5);
  // 1098 steps, slightly more than the 1096 days of the three years, so the walk passes the leap
  // day of 2000 and ends on 3 January 2002.
  for (int i = 0; i < 3 * 366; ++i) {
    PackedDateNextDay(t);
    dow = (dow + 1) % 7;
    ASSERT_EQ(DayOfWeek(t), dow) << std::hex << t;
  }

  // Weeks run from Sunday to Saturday. A Saturday is its own end of week and keeps its time of
  // day.
  EXPECT_EQ(EndOfWeek(PackTime(2024, 1, 13, 8, 0)), PackTime(2024, 1, 13, 8, 0));
  EXPECT_EQ(EndOfWeek(PackTime(2024, 1, 7)), PackTime(2024, 1, 13));
  EXPECT_EQ(EndOfWeek(PackTime(2023, 12, 31)), PackTime(2024, 1, 6));
  EXPECT_EQ(IsSameWeek(PackTime(2024, 1, 7), PackTime(2024, 1, 13, 15, 0)), 1);
  // Adjacent days, but a Saturday and a Sunday, so the week changes between them.
  EXPECT_EQ(IsSameWeek(PackTime(2024, 1, 6), PackTime(2024, 1, 7)), 0);
  EXPECT_EQ(IsSameWeek(PackTime(2023, 12, 31), PackTime(2024, 1, 5)), 1);
}

TEST(PackTime, PeriodComparisons) {
  EXPECT_EQ(IsSameQuarter(PackTime(2024, 3, 31), PackTime(2024, 4, 1)), 0);
  EXPECT_EQ(IsSameQuarter(PackTime(2024, 4, 1), PackTime(2024, 6, 30)), 1);
  // The same quarter or month of another year doesn't count as the same period.
  EXPECT_EQ(IsSameQuarter(PackTime(2023, 4, 1), PackTime(2024, 4, 1)), 0);
  EXPECT_EQ(IsSameMonth(PackTime(2024, 4, 1), PackTime(2024, 4, 30, 23, 59)), 1);
  EXPECT_EQ(IsSameMonth(PackTime(2023, 4, 1), PackTime(2024, 4, 1)), 0);
  EXPECT_EQ(IsSameDay(PackTime(2024, 4, 1, 9, 0), PackTime(2024, 4, 1, 15, 0)), 1);
  EXPECT_EQ(IsSameDay(PackTime(2024, 4, 1), PackTime(2024, 4, 2)), 0);

  EXPECT_EQ(CompareUnsigned(1, 2), -1);
  EXPECT_EQ(CompareUnsigned(2, 2), 0);
  // Fails if the values are compared as signed numbers, where 0xFFFFFFFF is -1, or if the sign of
  // their difference is used.
  EXPECT_EQ(CompareUnsigned(0xFFFFFFFFu, 1), 1);
  EXPECT_EQ(CompareDateOnly(PackTime(2024, 4, 1, 23, 0), PackTime(2024, 4, 1, 9, 30)), 0);
  // Only one minute lies between these two times, but midnight falls between them and the dates
  // differ.
  EXPECT_EQ(CompareDateOnly(PackTime(2024, 4, 1, 0, 0), PackTime(2024, 3, 31, 23, 59)), 1);
  EXPECT_EQ(CompareDateOnly(PackTime(2024, 3, 31, 23, 59), PackTime(2024, 4, 1, 0, 0)), -1);
}

TEST(CTime64, LayoutStepAndOrder) {
  const SYSTEMTIME st = platform::MakeSystemTime(2024, 5, 6, 7, 8, 9, 999);
  CTime64 t;
  EXPECT_EQ(t.GetValue(), 0u);
  t.FromSystemTime(st);
  EXPECT_EQ(t.GetPackTime(), PackTime(2024, 5, 6, 7, 8));
  // The packed time fills the upper 32 bits and the second sits in the top six bits of the lower
  // half. The whole lower half is compared, so the 999 milliseconds must leave no trace.
  EXPECT_EQ(t.GetValue() & 0xFFFFFFFFu, 9u << 26);
  EXPECT_EQ(t.GetSecond(), 9u);

  CTime64 d(2023, 12, 31);
  EXPECT_EQ(d.GetValue(), static_cast<uint64_t>(PackTime(2023, 12, 31)) << 32);
  d.NextDay();
  EXPECT_EQ(d, CTime64(2024, 1, 1));
  CTime64 leap(2024, 2, 28);
  leap.NextDay();
  EXPECT_EQ(leap, CTime64(2024, 2, 29));

  EXPECT_LT(CTime64(2024, 1, 1), t);
  // A date without a time counts as its midnight, so it comes before any later time on the same
  // day.
  EXPECT_LT(CTime64(2024, 5, 6), t);
  EXPECT_GT(CTime64(2024, 5, 7), t);
}

// This layout differs from PACKTIME: seconds take the lowest six bits and the year is counted from
// 2000 in the top six, which hold 0 to 63. Values of the two kinds must not be mixed or compared.
TEST(PackTime, DateTime32WithSeconds) {
  const SYSTEMTIME st = platform::MakeSystemTime(2024, 12, 31, 23, 59, 58);
  uint32_t v = 0;
  PackDateTime32(st, v);
  EXPECT_EQ(v, (24u << 26) | (12u << 22) | (31u << 17) | (23u << 12) | (59u << 6) | 58u);
  const SYSTEMTIME back = UnpackDateTime32(v);
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 12);
  EXPECT_EQ(back.wDay, 31);
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
}

TEST(PackTime, WeekOfDateIsTheWeekOfEndOfWeek) {
  // Every day of the years at both ends of the range and around today, with a time of
  // day: the week found directly is the one the day walks give.
  int checked = 0;
  // 1601 and 4094 are the first and last years WeekOfDate accepts. With the leap years 1604 and
  // 4092 the ten years have 3652 days, the count checked below.
  for (uint32_t y : {1601u, 1602u, 1603u, 1604u, 1605u, 4090u, 4091u, 4092u, 4093u, 4094u}) {
    for (uint32_t m = 1; m <= 12; ++m) {
      for (uint32_t d = 1; d <= MonthLength(y, m); ++d) {
        const PACKTIME t = PackTime(y, m, d, 14, 30);
        PACKTIME sunday = 0, saturday = 0;
        ASSERT_TRUE(WeekOfDate(t, &sunday, &saturday)) << y << "-" << m << "-" << d;
        // EndOfWeek keeps the time of day while WeekOfDate gives bare dates, so the 14:30 is
        // removed before comparing.
        PACKTIME end = PackTimeDate(EndOfWeek(t));
        PACKTIME start = end;
        // Six steps lead from Saturday back to Sunday. For 1 January 1601, a Monday, they end on
        // 31 December 1600, so a week's first day may lie before the accepted range.
        for (int i = 0; i < 6; ++i) PackedDatePrevDay(start);
        ASSERT_EQ(saturday, end) << y << "-" << m << "-" << d;
        ASSERT_EQ(sunday, start) << y << "-" << m << "-" << d;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 3652);
  // This span takes in 1900 and 2100, which are not leap years, and 2000, which is.
  for (PACKTIME t = PackTime(1895, 1, 1); t < PackTime(2105, 1, 1); PackedDateNextDay(t)) {
    PACKTIME sunday = 0, saturday = 0;
    ASSERT_TRUE(WeekOfDate(t, &sunday, &saturday));
    ASSERT_EQ(DayOfWeek(sunday), 0);
    ASSERT_EQ(DayOfWeek(saturday), 6);
    // Adding 1 << 11 raises the day field by one, an upper bound just past the Saturday. For a
    // 31st it carries into the month field as day 0 of the next month, which still sorts after the
    // 31st and before the 1st.
    ASSERT_TRUE(sunday <= t && t < saturday + (PACKTIME{1} << 11)) << t;
    ASSERT_EQ(saturday, PackTimeDate(EndOfWeek(t)));
  }
  // Values that are not plain dates of the range are left to the day walks.
  PACKTIME sunday = 7, saturday = 7;
  for (PACKTIME t : {PackTime(2024, 0, 5), PackTime(2024, 13, 5), PackTime(2024, 4, 31), PackTime(2023, 2, 29),
                     PackTime(2024, 5, 0), PackTime(1600, 12, 31), PackTime(4095, 1, 1)}) {
    EXPECT_FALSE(WeekOfDate(t, &sunday, &saturday)) << t;
  }
  EXPECT_EQ(sunday, 7u);
  EXPECT_EQ(saturday, 7u);
}

}  // namespace
