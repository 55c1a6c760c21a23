// Dates and times as the class library keeps them: TDateTime is a number of days since
// 1899-12-30 00:00, its fraction the time of day. Today and now come from the platform
// clock (a test clock in tests).
#pragma once

#include <string>

#include "platform/WinTypes.h"

using TDateTime = double;

// False (and the result 0) for a date or time that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond);
// The date part and the time-of-day part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// 1 for Sunday .. 7 for Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// The same day of the month n months later (the last day when that month is shorter).
TDateTime IncMonth(TDateTime value, int months);
TDateTime Date();
TDateTime Now();
SYSTEMTIME DateTimeToSystemTime(TDateTime value);
TDateTime SystemTimeToDateTime(const SYSTEMTIME &st);
