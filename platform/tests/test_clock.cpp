// The clock: the test clock drives the tick count and both date-times together, wraps the
// 32-bit tick, and tells its listener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/Clock.h"

namespace {

// Checks that tick count, local time, system time and Unix milliseconds agree on a clock that
// tests can set and move by hand. UseTestClock fixes a start tick, a local time and an offset from
// UTC in minutes; AdvanceTestClock then moves them all and calls the listener. The clock and its
// listener are shared by the process, so TearDown puts both back after every test. The remaining
// tests read the real clock under several TZ settings and convert between Unix milliseconds and
// SYSTEMTIME.
class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A listener may hold references to locals of the test body, which are gone by now.
    platform::SetClockListener(nullptr);
    platform::UseRealClock();
  }
};

TEST_F(ClockTest, TestClockWrapsTheTickAndMovesBothDateTimes) {
  SYSTEMTIME local = {2024, 2, 3, 28, 23, 59, 59, 950};  // a Wednesday, China Standard Time
  // The tick starts 100 ms before 2^32, that is at 0xFFFFFF9C; 480 minutes is UTC+8.
  platform::UseTestClock(0x100000000ULL - 100, local, 480);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF9Cu);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(now.wDay, 28);
  EXPECT_EQ(now.wHour, 23);
  EXPECT_EQ(now.wMilliseconds, 950);

  // 100 ms reach the wrap and 50 remain, so the 32-bit tick reads 50. Local time goes from
  // 23:59:59.950 to 00:00:00.100 on the next day.
  platform::AdvanceTestClock(150);
  EXPECT_EQ(GetTickCount(), 50u);  // wrapped
  EXPECT_EQ(GetTickCount64(), 0x100000000ULL + 50);
  // Unsigned differences still measure elapsed time across the wrap.
  EXPECT_EQ(GetTickCount() - 0xFFFFFF9Cu, 150u);
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2024);
  EXPECT_EQ(now.wMonth, 2);
  EXPECT_EQ(now.wDay, 29);  // a leap year
  EXPECT_EQ(now.wDayOfWeek, 4);
  EXPECT_EQ(now.wHour, 0);
  EXPECT_EQ(now.wSecond, 0);
  EXPECT_EQ(now.wMilliseconds, 100);
  // UTC is eight hours behind the new local time: 00:00:00.100 on the 29th is 16:00:00.100 on the
  // 28th.
  GetSystemTime(&now);
  EXPECT_EQ(now.wDay, 28);
  EXPECT_EQ(now.wHour, 16);
  EXPECT_EQ(now.wMilliseconds, 100);
  EXPECT_EQ(platform::LocalUtcOffsetMinutes(), 480);
  EXPECT_EQ(platform::NowUnixMillis(), platform::DaysFromCivil(2024, 2, 28) * 86400000LL + 16 * 3600000LL + 100);
}

TEST_F(ClockTest, ListenerHearsEveryAdvanceAndTheClockStandsStillOtherwise) {
  SYSTEMTIME local = {2020, 1, 3, 1, 9, 0, 0, 0};
  platform::UseTestClock(1000, local, 0);
  int calls = 0;
  DWORD seen = 0;
  platform::SetClockListener([&] {
    ++calls;
    // Reading the tick here shows that the clock has moved before the listener runs: 1000 + 2 *
    // 500 = 2000 on the last call.
    seen = GetTickCount();
  });
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount(), 1000u);
  platform::AdvanceTestClock(500);
  platform::AdvanceTestClock(500);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, 2000u);
  platform::UseRealClock();
  platform::AdvanceTestClock(500);  // no effect on the real clock
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(platform::IsTestClock());
}

TEST_F(ClockTest, RealClockAgreesWithItself) {
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_GE(utc.wYear, 2020);
  int64_t utcMs = 0, localMs = 0;
  ASSERT_TRUE(platform::UnixMillisFromSystemTime(utc, &utcMs));
  ASSERT_TRUE(platform::UnixMillisFromSystemTime(local, &localMs));
  // The two readings are taken a moment apart, so a few stray milliseconds may remain; the
  // division drops them and the check allows one minute.
  int64_t offset = (localMs - utcMs) / 60000;
  EXPECT_NEAR(static_cast<double>(offset), platform::LocalUtcOffsetMinutes(), 1.0);
  ULONGLONG a = GetTickCount64();
  ULONGLONG b = GetTickCount64();
  // Two quick readings may fall on the same tick, so equality is allowed.
  EXPECT_GE(b, a);
}

// The program's local time is the markets' (UTC+8) whatever zone the machine is set to.
TEST_F(ClockTest, LocalTimeIsChinaTimeInEveryMachineZone) {
  const char *before = std::getenv("TZ");
  // The text is copied because setenv may overwrite or move what getenv pointed to.
  const std::string saved = before ? before : "";
  // POSIX zones count westward, so "<-03>3" is UTC-3 and "CST-8" is UTC+8. The list includes a
  // half-hour offset and a zone with daylight saving.
  for (const char *zone : {"<-03>3", "UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0930>-9:30", "CST-8"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    int64_t utcMs = 0, localMs = 0;
    ASSERT_TRUE(platform::UnixMillisFromSystemTime(utc, &utcMs));
    ASSERT_TRUE(platform::UnixMillisFromSystemTime(local, &localMs));
    EXPECT_NEAR(static_cast<double>(localMs - utcMs) / 60000.0, 480.0, 1.0);
    EXPECT_EQ(platform::LocalUtcOffsetMinutes(), 480);
  }
  // TZ belongs to the whole process, so later tests would inherit the last zone. A variable that
  // was not set has to be removed rather than set.
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(ClockTest, CalendarConversionsRoundTrip) {
  struct Case {
    int64_t ms;
    SYSTEMTIME st;
  };
  // The third field is the day of the week, with Sunday as 0. The -1 case needs rounding down: one
  // millisecond before 1970 is 23:59:59.999 of the day before, not a negative time of day.
  const Case cases[] = {
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {-1, {1969, 12, 3, 31, 23, 59, 59, 999}},
      {951782400000LL, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {4102444799999LL, {2099, 12, 4, 31, 23, 59, 59, 999}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ms);
    SYSTEMTIME st = platform::SystemTimeFromUnixMillis(c.ms);
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wMonth, c.st.wMonth);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(st.wHour, c.st.wHour);
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
    int64_t back = 0;
    ASSERT_TRUE(platform::UnixMillisFromSystemTime(st, &back));
    EXPECT_EQ(back, c.ms);
    // Built from its fields, the same record with the same day of week.
    const SYSTEMTIME made = platform::MakeSystemTime(c.st.wYear, c.st.wMonth, c.st.wDay, c.st.wHour, c.st.wMinute,
                                                     c.st.wSecond, c.st.wMilliseconds);
    // SYSTEMTIME is eight 16-bit fields without padding, so comparing bytes compares all fields,
    // including minute and second.
    EXPECT_EQ(std::memcmp(&made, &c.st, sizeof made), 0);
  }
  // Month 13 has to be refused rather than carried into the next year.
  SYSTEMTIME bad = {2021, 13, 0, 1, 0, 0, 0, 0};
  int64_t ms;
  EXPECT_FALSE(platform::UnixMillisFromSystemTime(bad, &ms));
}

}  // namespace
