// PACKTIME, the program's packed date-time, and its calendar routines.
//
//   year << 20 | month << 16 | day << 11 | hour << 6 | minute
//
// minute in bits 0-5, hour in bits 6-10, day in bits 11-15, month in bits 16-19, year in
// bits 20-31. The day routines change bits 11-31 only; hour and minute ride along.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

using PACKTIME = uint32_t;

// Packing and unpacking.
constexpr PACKTIME PackTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour = 0,
                            uint32_t minute = 0) {
  return (year << 20) | ((month & 0xF) << 16) | ((day & 0x1F) << 11) | ((hour & 0x1F) << 6) |
         (minute & 0x3F);
}
constexpr uint32_t PackTimeYear(PACKTIME t) { return t >> 20; }
constexpr uint32_t PackTimeMonth(PACKTIME t) { return (t >> 16) & 0xF; }
constexpr uint32_t PackTimeDay(PACKTIME t) { return (t >> 11) & 0x1F; }
constexpr uint32_t PackTimeHour(PACKTIME t) { return (t >> 6) & 0x1F; }
constexpr uint32_t PackTimeMinute(PACKTIME t) { return t & 0x3F; }
// The date alone (hour and minute cleared), and the time of day alone (bits 0-10).
constexpr PACKTIME PackTimeDate(PACKTIME t) { return t & ~static_cast<PACKTIME>(0x7FF); }
constexpr uint32_t PackTimeTimeOfDay(PACKTIME t) { return t & 0x7FF; }
// From a system date-time record (seconds and milliseconds dropped).
constexpr PACKTIME PackTimeFromSystemTime(const SYSTEMTIME &st) {
  return PackTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
}
// To a system date-time record: seconds and milliseconds 0, day of week filled in.
SYSTEMTIME SystemTimeFromPackTime(PACKTIME t);

// Gregorian leap year, and the length of a month (29 for February of a leap year;
// 31 for a month number outside 1-12, so that unchecked stepping never reads out of range).
constexpr bool IsLeapYear(uint32_t year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}
uint32_t MonthLength(uint32_t year, uint32_t month);

// One calendar day back / forward, in place. A value whose month is not 1-12, day not
// 1-31, hour above 23 or minute above 59 is left unchanged; so is (forward) a day beyond
// the length of its month.
void PackedDatePrevDay(PACKTIME &t);
void PackedDateNextDay(PACKTIME &t);

// 0 Sunday .. 6 Saturday (Zeller's congruence).
int DayOfWeek(PACKTIME t);
// One day later without any validation.
PACKTIME NextDay(PACKTIME t);
// The Saturday that ends t's week (weeks run Sunday to Saturday).
PACKTIME EndOfWeek(PACKTIME t);

// The Sunday and the Saturday (dates only) of the week of a valid date of the years 1601 to
// 4094, from its weekday and the lengths of the months instead of walking the days: the
// same days as EndOfWeek and six PackedDatePrevDay from it. False, with nothing set, for
// any other value.
bool WeekOfDate(PACKTIME t, PACKTIME *sunday, PACKTIME *saturday);

int IsSameWeek(PACKTIME a, PACKTIME b);
int IsSameMonth(PACKTIME a, PACKTIME b);
int IsSameQuarter(PACKTIME a, PACKTIME b);
int IsSameDay(PACKTIME a, PACKTIME b);

// -1, 0 or 1 as a is below, equal to or above b.
int CompareUnsigned(uint32_t a, uint32_t b);
// -1, 0 or 1 as a's date is earlier than, the same as or later than b's (times ignored).
int CompareDateOnly(PACKTIME a, PACKTIME b);

// Packed local date-time with seconds, used by the stop-order store:
//   (year - 2000) << 26 | month << 22 | day << 17 | hour << 12 | minute << 6 | second
void PackDateTime32(const SYSTEMTIME &st, uint32_t &out);
// The reverse of PackDateTime32 (day of week and milliseconds 0).
SYSTEMTIME UnpackDateTime32(uint32_t v);
