/*
 * Answers every question about time from one shared state, which is either in test mode or not.
 * The readers lock the state and return its stored values in test mode; otherwise they let go of
 * the lock and ask the system. Switching or advancing the clock changes the state under the lock,
 * then wakes timed waits after the lock is released. Date-times are all derived from one count of
 * milliseconds since 1970, split into a day number and a time of day. Sleep stands apart and never
 * looks at the state.
 */
#include "platform/Clock.h"

#include <time.h>

#include <mutex>
#include <thread>

namespace platform {

// Wakes timed waits of the thread module when the test clock moves (defined in Threads.cpp).
void WakeWaitersForClock();

namespace {

// The mutex guards every other field. The tick, the UTC time and the offset count only while test
// is true; the listener is kept through a switch of clocks.
struct ClockState {
  std::mutex mutex;
  bool test = false;
  uint64_t tick = 0;          // test tick, milliseconds
  int64_t unixMillis = 0;     // test UTC time, milliseconds since 1970
  int offsetMinutes = 0;      // test local offset from UTC
  std::function<void()> listener;
};

ClockState &State() {
  static ClockState *s = new ClockState;  // never destroyed: threads may read it at exit
  return *s;
}

// The monotonic clock does not jump when someone sets the machine's date, so differences between
// ticks stay usable.
uint64_t RealTick() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int64_t RealUnixMillis() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The program's local time is the markets' time, China Standard Time (UTC+8, no summer
// time), whatever zone the machine is set to: the frame's clock, the alerts, the orders and
// the logs must agree on one time.
constexpr int kProgramUtcOffsetMinutes = 480;

// C++ division rounds toward zero, which would put times before 1970 in the wrong day. One is
// taken off when there is a remainder and the signs differ: FloorDiv(-1, 86400000) is 0 - 1 = -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last, where it shifts no other month.
  int64_t y = static_cast<int64_t>(year) - (month <= 2);
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: y 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// 0 Sunday .. 6 Saturday for a count of days since 1970-01-01, which was a Thursday (4).
static WORD DayOfWeekFromDays(int64_t days) { return static_cast<WORD>(((days % 7) + 7 + 4) % 7); }

SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDayOfWeek = DayOfWeekFromDays(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(milliseconds);
  return st;
}

SYSTEMTIME SystemTimeFromUnixMillis(int64_t ms) {
  // Flooring keeps msOfDay within 0..86399999 for negative input too: -1 gives day -1 and
  // 86399999, that is 23:59:59.999 on 1969-12-31.
  int64_t days = FloorDiv(ms, 86400000);
  int64_t msOfDay = ms - days * 86400000;
  // Civil date from days since 1970 (Howard Hinnant's algorithm).
  int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing by 365. On the last day of an era, doe
  // 146096, they give 145999 / 365 = 399; without the last term it would be year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives mp 10, d 1 and m 1, so January 1, and the year
  // then moves on by one.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += (m <= 2);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wDayOfWeek = DayOfWeekFromDays(days);
  st.wHour = static_cast<WORD>(msOfDay / 3600000);
  st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
  st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
  return st;
}

bool UnixMillisFromSystemTime(const SYSTEMTIME &st, int64_t *ms) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
  // The month was checked above, so the index stays inside the table. On any failure *ms is left
  // untouched.
  unsigned maxDay = kDays[st.wMonth - 1] + (st.wMonth == 2 && leap ? 1 : 0);
  if (st.wDay > maxDay) return false;
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  *ms = days * 86400000 + st.wHour * 3600000LL + st.wMinute * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
  return true;
}

void UseTestClock(uint64_t startTick, const SYSTEMTIME &localTime, int utcOffsetMinutes) {
  int64_t localMs = 0;
  // A local time that is not a valid date starts the test clock at 1970-01-01 00:00 local.
  if (!UnixMillisFromSystemTime(localTime, &localMs)) localMs = 0;
  ClockState &s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.test = true;
    s.tick = startTick;
    s.offsetMinutes = utcOffsetMinutes;
    s.unixMillis = localMs - static_cast<int64_t>(utcOffsetMinutes) * 60000;
  }
  WakeWaitersForClock();
}

void AdvanceTestClock(uint64_t milliseconds) {
  ClockState &s = State();
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.test) return;
    s.tick += milliseconds;
    s.unixMillis += static_cast<int64_t>(milliseconds);
    // The listener is copied so that it can run after the unlock: one that reads the clock or
    // calls SetClockListener would otherwise lock the same mutex twice.
    listener = s.listener;
  }
  WakeWaitersForClock();
  if (listener) listener();
}

void UseRealClock() {
  ClockState &s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.test = false;
  }
  WakeWaitersForClock();
}

bool IsTestClock() {
  ClockState &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.test;
}

void SetClockListener(std::function<void()> listener) {
  ClockState &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.listener = std::move(listener);
}

int LocalUtcOffsetMinutes() {
  ClockState &s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.test) return s.offsetMinutes;
  }
  return kProgramUtcOffsetMinutes;
}

int64_t NowUnixMillis() {
  ClockState &s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.test) return s.unixMillis;
  }
  return RealUnixMillis();
}

namespace {

uint64_t CurrentTick64() {
  ClockState &s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.test) return s.tick;
  }
  return RealTick();
}

}  // namespace

}  // namespace platform

// Keeps the low 32 bits: a count of 0x100000005 reads as 5.
DWORD GetTickCount() { return static_cast<DWORD>(platform::CurrentTick64()); }

ULONGLONG GetTickCount64() { return platform::CurrentTick64(); }

void GetSystemTime(SYSTEMTIME *time) {
  if (time) *time = platform::SystemTimeFromUnixMillis(platform::NowUnixMillis());
}

void GetLocalTime(SYSTEMTIME *time) {
  if (!time) return;
  int64_t utc = platform::NowUnixMillis();
  const int offset = platform::LocalUtcOffsetMinutes();
  *time = platform::SystemTimeFromUnixMillis(utc + static_cast<int64_t>(offset) * 60000);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
