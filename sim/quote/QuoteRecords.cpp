/*
 * Does calendar arithmetic on packed times by turning dates into day numbers and back, so that
 * steps over midnight, month ends and leap days become integer sums. The rest converts packed
 * times to other number formats and moves text in and out of fixed-size fields.
 */
#include "sim/quote/QuoteRecords.h"

#include <cstring>

namespace sim::quote {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count with the year before, which puts the leap day at the year's end.
  // 1970-01-01 becomes year 1969, day 306, and yields 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int *year, int *month, int *day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
  // civil year.
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = d;
}

}  // namespace

int64_t PackDays(PackedTime date) { return DaysFromCivil(PackYear(date), PackMonth(date), PackDay(date)); }

PackedTime DateFromDays(int64_t days) {
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  return PackTime(y, m, d);
}

// Any time in date is dropped. minuteOfDay must not be negative; 1500 gives 01:00 the next day.
PackedTime AtMinute(PackedTime date, int minuteOfDay) {
  const int64_t days = PackDays(PackDate(date)) + minuteOfDay / 1440;
  const int m = minuteOfDay % 1440;
  return DateFromDays(days) | static_cast<PackedTime>(m / 60) << 6 | static_cast<PackedTime>(m % 60);
}

int PackWeekday(PackedTime date) {
  const int64_t days = PackDays(date);  // 1970-01-01 was a Thursday
  // The remainder is negative before 1970, hence the + 7; Sunday is 0.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

bool IsWeekend(PackedTime date) {
  const int w = PackWeekday(date);
  return w == 0 || w == 6;
}

PackedTime AddMinutes(PackedTime t, int64_t minutes) {
  int64_t total = PackDays(t) * 1440 + MinuteOfDay(t) + minutes;
  // Rounds down for negative totals too: -1 gives day -1, minute 1439.
  int64_t days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
  const int m = static_cast<int>(total - days * 1440);
  return DateFromDays(days) | static_cast<PackedTime>(m / 60) << 6 | static_cast<PackedTime>(m % 60);
}

uint32_t NewsTime(PackedTime t) {
  const uint32_t hhmm = static_cast<uint32_t>(PackHour(t) * 100 + PackMinute(t));
  const uint32_t yymmdd = static_cast<uint32_t>((PackYear(t) % 100) * 10000 + PackMonth(t) * 100 + PackDay(t));
  // yymmdd is at most 991231, which fits the low 20 bits; the century is lost.
  return hhmm << 20 | yymmdd;
}

uint32_t DecimalDate(PackedTime t) {
  return static_cast<uint32_t>(PackYear(t) * 10000 + PackMonth(t) * 100 + PackDay(t));
}

std::string CodeText(const char *field, size_t size) {
  std::string s(field, strnlen(field, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void CopyFieldFull(char *field, size_t size, const std::string &text) {
  // Text that fills the field leaves no NUL, so readers must bound the length as CodeText does.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

}  // namespace sim::quote
