// Dates and times.
#include "forms/DateUtils.h"

#include <cmath>

#include "platform/Clock.h"

namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kEpochOffset = -25569;
constexpr double kMsPerDay = 86400000.0;

// The whole milliseconds of a value, rounded (so 0.1 days is exactly 2:24).
int64_t TotalMs(TDateTime value) { return static_cast<int64_t>(std::llround(value * kMsPerDay)); }

// Days are rounded down, not toward zero, so msOfDay stays within 0 to 86399999 for dates before
// 1899-12-30 too. For -0.25, ms is -21600000, days becomes -1 and msOfDay 64800000, which is 18:00
// on 1899-12-29.
void SplitMs(TDateTime value, int64_t &days, int64_t &msOfDay) {
  const int64_t ms = TotalMs(value);
  days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  msOfDay = ms - days * 86400000;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result) {
  result = 0;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  result = static_cast<double>(platform::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kEpochOffset);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &result) {
  result = 0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  // 2:24 comes to 8640000 ms, which the division below turns into 0.1 day.
  result = ((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond;
  result /= kMsPerDay;
  return true;
}

// A date that does not exist gives 0, that is 1899-12-30, since TryEncodeDate clears the result
// before its checks; a caller that must tell the two apart needs TryEncodeDate.
TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  TryEncodeDate(year, month, day, r);
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime r;
  TryEncodeTime(hour, minute, second, millisecond, r);
  return r;
}

SYSTEMTIME DateTimeToSystemTime(TDateTime value) {
  int64_t days, ms;
  SplitMs(value, days, ms);
  return platform::SystemTimeFromUnixMillis((days + kEpochOffset) * 86400000 + ms);
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME &st) {
  TDateTime d, t;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, d)) return 0;
  // An impossible time leaves t at 0, so the date is kept at midnight, whereas an impossible date
  // above drops the time as well.
  TryEncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, t);
  return d + t;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day) {
  const SYSTEMTIME st = DateTimeToSystemTime(value);
  year = st.wYear;
  month = st.wMonth;
  day = st.wDay;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond) {
  const SYSTEMTIME st = DateTimeToSystemTime(value);
  hour = st.wHour;
  minute = st.wMinute;
  second = st.wSecond;
  millisecond = st.wMilliseconds;
}

TDateTime DateOf(TDateTime value) {
  int64_t days, ms;
  SplitMs(value, days, ms);
  return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) {
  int64_t days, ms;
  SplitMs(value, days, ms);
  return static_cast<double>(ms) / kMsPerDay;
}

// Adding 6 lines day 0 up with Saturday, and the second modulo keeps days before 1899-12-30 in
// range: day -8 gives -2, then 5, then 6 for Friday.
int DayOfWeek(TDateTime value) {
  int64_t days, ms;
  SplitMs(value, days, ms);
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  // Months are counted from year 0 with January as 0, so the division carries the year: 2024-01-31
  // plus 1 gives 24289, thus year 2024, month 2, and the day is cut to 29.
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  d = std::min(d, DaysInAMonth(y, m));
  TDateTime r;
  // A result outside the years 1 to 9999 hands the value back unchanged.
  if (!TryEncodeDate(y, m, d, r)) return value;
  return r + TimeOf(value);
}

TDateTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

TDateTime Date() { return DateOf(Now()); }
