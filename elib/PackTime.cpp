/*
 * Does calendar arithmetic on packed 32-bit date-times. The day-stepping routines split a value
 * into year, month and day, find the neighbouring date with MonthLength and repack it through
 * WithDate, which carries hour and minute over. The in-place routines validate first, whereas
 * NextDay and EndOfWeek take their argument unchecked. Since larger units sit in higher bits,
 * packed dates compare as plain unsigned numbers.
 */
#include "elib/PackTime.h"

namespace {

constexpr uint32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The day is checked against 31 whatever the month, so 30 February passes here; PackedDateNextDay
// tests the month's real length itself.
bool IsValid(PACKTIME t) {
  const uint32_t month = PackTimeMonth(t);
  const uint32_t day = PackTimeDay(t);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && PackTimeHour(t) <= 23 &&
         PackTimeMinute(t) <= 59;
}

// PackTime leaves hour and minute zero, so the OR puts t's time of day into empty bits.
PACKTIME WithDate(PACKTIME t, uint32_t year, uint32_t month, uint32_t day) {
  return PackTime(year, month, day) | PackTimeTimeOfDay(t);
}

}  // namespace

uint32_t MonthLength(uint32_t year, uint32_t month) {
  if (month < 1 || month > 12) return 31;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kMonthLengths[month - 1];
}

void PackedDatePrevDay(PACKTIME &t) {
  if (!IsValid(t)) return;
  const uint32_t year = PackTimeYear(t);
  const uint32_t month = PackTimeMonth(t);
  const uint32_t day = PackTimeDay(t);
  if (day > 1) {
    t = WithDate(t, year, month, day - 1);
  } else if (month == 1) {
    t = WithDate(t, year - 1, 12, 31);
  } else {
    t = WithDate(t, year, month - 1, MonthLength(year, month - 1));
  }
}

void PackedDateNextDay(PACKTIME &t) {
  if (!IsValid(t)) return;
  const uint32_t year = PackTimeYear(t);
  const uint32_t month = PackTimeMonth(t);
  const uint32_t day = PackTimeDay(t);
  const uint32_t length = MonthLength(year, month);
  if (day > length) return;
  t = NextDay(t);
}

PACKTIME NextDay(PACKTIME t) {
  const uint32_t year = PackTimeYear(t);
  const uint32_t month = PackTimeMonth(t);
  const uint32_t day = PackTimeDay(t);
  if (day == MonthLength(year, month)) {
    if (month >= 12) return WithDate(t, year + 1, 1, 1);
    return WithDate(t, year, month + 1, 1);
  }
  return WithDate(t, year, month, day + 1);
}

int DayOfWeek(PACKTIME t) {
  // March counts as month 1, and January and February as months 11 and 12 of the year before,
  // which puts the leap day at the year's end. For 1 January 2024, m is 11 and y 2023, and the sum
  // 1 + 28 + 23 + 5 + 5 - 40 = 22 leaves 1, a Monday.
  int m = static_cast<int>(PackTimeMonth(t)) - 2;
  int y = static_cast<int>(PackTimeYear(t));
  if (m <= 0) {
    m += 12;
    y -= 1;
  }
  const int c = y / 100;
  const int k = y % 100;
  int r = (static_cast<int>(PackTimeDay(t)) + (13 * m - 1) / 5 + k + k / 4 + c / 4 - 2 * c) % 7;
  // The century term can make the sum negative, and C++ keeps that sign in the remainder: 1 March
  // 2000 sums to -32, giving -4, then 3, a Wednesday.
  if (r < 0) r += 7;
  return r;
}

PACKTIME EndOfWeek(PACKTIME t) {
  for (int n = 6 - DayOfWeek(t); n > 0; --n) t = NextDay(t);
  return t;
}

bool WeekOfDate(PACKTIME t, PACKTIME *sunday, PACKTIME *saturday) {
  const uint32_t year = PackTimeYear(t);
  const uint32_t month = PackTimeMonth(t);
  const uint32_t day = PackTimeDay(t);
  if (year < 1601 || year > 4094 || month < 1 || month > 12) return false;
  const uint32_t length = MonthLength(year, month);
  if (day < 1 || day > length) return false;
  const uint32_t w = static_cast<uint32_t>(DayOfWeek(t));  // 0 Sunday
  if (day > w) {
    *sunday = PackTime(year, month, day - w);
  } else {
    // The Sunday falls in the month before. For Wednesday 1 May 2024, w is 3, so it is 30 - (3 -
    // 1) = 28 April.
    const uint32_t y = month == 1 ? year - 1 : year;
    const uint32_t m = month == 1 ? 12 : month - 1;
    *sunday = PackTime(y, m, MonthLength(y, m) - (w - day));
  }
  const uint32_t last = day + 6 - w;
  if (last <= length) {
    *saturday = PackTime(year, month, last);
  } else {
    *saturday = PackTime(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, last - length);
  }
  return true;
}

int IsSameWeek(PACKTIME a, PACKTIME b) { return IsSameDay(EndOfWeek(a), EndOfWeek(b)); }

int IsSameMonth(PACKTIME a, PACKTIME b) {
  return PackTimeYear(a) == PackTimeYear(b) && PackTimeMonth(a) == PackTimeMonth(b);
}

int IsSameQuarter(PACKTIME a, PACKTIME b) {
  // Adding 2 before dividing maps months 1-3 to 1 and 10-12 to 4.
  return PackTimeYear(a) == PackTimeYear(b) &&
         (PackTimeMonth(a) + 2) / 3 == (PackTimeMonth(b) + 2) / 3;
}

int IsSameDay(PACKTIME a, PACKTIME b) { return PackTimeDate(a) == PackTimeDate(b); }

int CompareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareDateOnly(PACKTIME a, PACKTIME b) {
  // Giving a's date the time of b makes the low bits equal, so the date decides alone.
  return CompareUnsigned(PackTimeDate(a) | PackTimeTimeOfDay(b), b);
}

void PackDateTime32(const SYSTEMTIME &st, uint32_t &out) {
  // The year has six bits, so only 2000 to 2063 survive a round trip through UnpackDateTime32.
  out = ((static_cast<uint32_t>(st.wYear - 2000) & 0x3F) << 26) |
        ((static_cast<uint32_t>(st.wMonth) & 0xF) << 22) |
        ((static_cast<uint32_t>(st.wDay) & 0x1F) << 17) |
        ((static_cast<uint32_t>(st.wHour) & 0x1F) << 12) |
        ((static_cast<uint32_t>(st.wMinute) & 0x3F) << 6) | (static_cast<uint32_t>(st.wSecond) & 0x3F);
}

SYSTEMTIME SystemTimeFromPackTime(PACKTIME t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(PackTimeYear(t));
  st.wMonth = static_cast<WORD>(PackTimeMonth(t));
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(t));
  st.wDay = static_cast<WORD>(PackTimeDay(t));
  st.wHour = static_cast<WORD>(PackTimeHour(t));
  st.wMinute = static_cast<WORD>(PackTimeMinute(t));
  return st;
}

SYSTEMTIME UnpackDateTime32(uint32_t v) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(2000 + (v >> 26));
  st.wMonth = static_cast<WORD>((v >> 22) & 0xF);
  st.wDay = static_cast<WORD>((v >> 17) & 0x1F);
  st.wHour = static_cast<WORD>((v >> 12) & 0x1F);
  st.wMinute = static_cast<WORD>((v >> 6) & 0x3F);
  st.wSecond = static_cast<WORD>(v & 0x3F);
  return st;
}
