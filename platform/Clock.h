// Time as the program sees it: the tick count, the local and UTC date-time, Sleep.
//
// Everything reads one clock. By default it is the real clock of the system; a test can
// switch to a test clock that stands still until the test advances it. The tick count and
// both date-times then move together, and the clock listener (the window layer, which
// delivers its timers from this clock) is told after every advance.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/WinTypes.h"

#define INFINITE 0xFFFFFFFFu

// Milliseconds since an arbitrary start; wraps around at 2^32.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetLocalTime(SYSTEMTIME *time);
void GetSystemTime(SYSTEMTIME *time);
// Waits for real, under either clock (worker threads poll with it); Sleep(0) yields.
void Sleep(DWORD milliseconds);

namespace platform {

// Switches to the test clock: the tick count starts at startTick (a full 64-bit count;
// GetTickCount returns its low 32 bits), the local date-time at localTime, and UTC is
// local time minus utcOffsetMinutes (480 for China Standard Time).
void UseTestClock(uint64_t startTick, const SYSTEMTIME &localTime, int utcOffsetMinutes = 480);
// Moves the test clock forward and tells the clock listener. Does nothing under the real clock.
void AdvanceTestClock(uint64_t milliseconds);
// Back to the system clock.
void UseRealClock();
bool IsTestClock();

// Called (on the advancing thread) after every AdvanceTestClock. One listener; an empty
// function removes it.
void SetClockListener(std::function<void()> listener);

// Offset of local time from UTC in minutes (east positive), from the system or the test clock.
int LocalUtcOffsetMinutes();

// Milliseconds since 1970-01-01 00:00 UTC, from the clock in use. Other modules that need
// an absolute time (timers, file stamps set "now") use this.
int64_t NowUnixMillis();

// Calendar helpers shared by the clock and the file times.
// Days since 1970-01-01 for a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int year, unsigned month, unsigned day);
// A SYSTEMTIME of the given date and time of day, day of week filled in (month 1..12).
SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int milliseconds = 0);
// SYSTEMTIME (all fields, day of week filled in) from milliseconds since 1970 UTC.
SYSTEMTIME SystemTimeFromUnixMillis(int64_t ms);
// Milliseconds since 1970 from a SYSTEMTIME read as UTC (day of week ignored); false when
// a field is out of range.
bool UnixMillisFromSystemTime(const SYSTEMTIME &st, int64_t *ms);

}  // namespace platform
