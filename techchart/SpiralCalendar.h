// The spiral calendar (螺历): a table of 36 future dates the technical chart lays over its
// main pane while the palette's 螺历 button is down. From a base date (YYYYMMDD) each cell
// adds √(Fibonacci number) × an astronomical period in days: rows for the Fibonacci
// numbers 1 to 55, columns "Sun" 25.2, "Moon" 29.53, "Mer2" 87.97 and "Mer1" 58.6 days.
// Drawn only; nothing is stored.
//
// GUI thread only (SpiralCarry passes from SpiralOffset to FormatSpiralDate).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

constexpr int kSpiralRows = 9;
constexpr int kSpiralColumns = 4;

// Hundreds of days SpiralOffset carried out of the day field; FormatSpiralDate reads and
// clears it.
extern int32_t SpiralCarry;

// The date number with the cell's offset added to its day field (kept below 100, the
// hundreds in SpiralCarry). A row outside 0..8 counts as row 0; a column outside 0..3 as 0.
double SpiralOffset(double date, int row, int column);
// "YY-MM-DD" of a date number whose day field may run past its month (by SpiralCarry
// hundreds of days besides): the days roll over months and years, February by the leap
// rule of the two-digit year. Writes at most size bytes.
void FormatSpiralDate(char *buffer, size_t size, int32_t date);
// Draws the table at (left, top) in the theme's FONT10 and the chart colours; returns its
// rectangle (left, top, left + 4 × cw - 2, top + 11 × rh) with cw = 4h + 5, rh = h + 1.
RECT DrawSpiralCalendar(HDC dc, int left, int top, int32_t baseDate);
