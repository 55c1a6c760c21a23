/*
 * Computes dates at fixed offsets from a base date and draws them as a table. For each cell
 * SpiralOffset adds the offset to the day digits of the date number, and FormatSpiralDate turns
 * the overlong day count back into a calendar date. Days that do not fit two digits pass between
 * them in the global SpiralCarry, so each offset must be formatted before the next is computed.
 */
#include "techchart/SpiralCalendar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TUtilData.h"
#include "platform/Gdi.h"

int32_t SpiralCarry = 0;

namespace {
constexpr double kFibonacci[kSpiralRows] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
constexpr double kPeriods[kSpiralColumns] = {25.2, 29.53, 87.97, 58.6};
constexpr const char *kHeadings[kSpiralColumns] = {"Sun", "Moon", "Mer2", "Mer1"};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool LeapTwoDigit(int year) { return year % 400 == 0 || (year % 100 != 0 && year % 4 == 0); }
}  // namespace

double SpiralOffset(double x, int row, int column) {
  if (row < 0 || row >= kSpiralRows) row = 0;
  if (column < 0 || column >= kSpiralColumns) column = 0;
  const double a = std::sqrt(kFibonacci[row]) * kPeriods[column];
  const int64_t whole = static_cast<int64_t>(x);
  // The hundreds are split off so they cannot run into the month digits. For 20240115, row 8,
  // column 2 the offset is about 652.4: 15 + 652.4 gives carry 6, and the result is 20240167.4.
  const int32_t carry = static_cast<int32_t>(((whole % 100) + a) * 0.01);
  SpiralCarry = carry;
  return x + a - carry * 100.0;
}

void FormatSpiralDate(char *buffer, size_t size, int32_t n) {
  const int32_t carry = SpiralCarry;
  SpiralCarry = 0;
  int days[12];
  std::memcpy(days, kMonthDays, sizeof days);
  // Month fields outside 1 to 12 are folded into the year: 13 becomes January of the next year, 0
  // December of the year before, and 12 stays in its own year.
  const int c = (n % 10000) / 100;
  int year = (n / 10000) % 100 + c / 12 - (c % 12 == 0 ? 1 : 0);
  int month = c % 12 == 0 ? 12 : c % 12;
  if (month < 1) month = 12;
  days[1] = LeapTwoDigit(year) ? 29 : 28;
  // Continuing the example, 67 + 600 gives day 667 of January 2024. Taking off month after month
  // ends at 25-10-28.
  int64_t day = (n % 10000) % 100 + static_cast<int64_t>(carry) * 100;
  while (day > days[month - 1]) {
    day -= days[month - 1];
    if (++month > 12) {
      ++year;
      // February has to be set again for each new year before its length is used.
      days[1] = LeapTwoDigit(year) ? 29 : 28;
      month = 1;
    }
  }
  std::snprintf(buffer, size, "%02d-%02d-%02d", year, month, static_cast<int>(day));
}

RECT DrawSpiralCalendar(HDC dc, int left, int top, int32_t base) {
  const FONTITEM &item = FontTable[9];  // FONT10
  const int h = item.size;
  const int cw = 4 * h + 5, rh = h + 1;
  char face[16] = {};
  std::memcpy(face, item.face, sizeof item.face);
  HFONT font = CreateFont(h, 0, 0, 0, item.bold == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                          DEFAULT_PITCH, face);
  HBRUSH brush = CreateSolidBrush(ColorTable[0] & 0xFFFFFF);
  HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[12] & 0xFFFFFF);
  HGDIOBJ oldFont = SelectObject(dc, font), oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  const COLORREF oldColour = SetTextColor(dc, ColorTable[29] & 0xFFFFFF);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const RECT r{left, top, left + 4 * cw - 2, top + 11 * rh};
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  char text[32];
  // Clears a leftover carry, which would otherwise shift the base date in the title.
  SpiralCarry = 0;
  FormatSpiralDate(text, sizeof text, base);
  TextOut(dc, left + static_cast<int>(cw * 1.5), top + 1, text, static_cast<int>(std::strlen(text)));
  for (int col = 0; col < kSpiralColumns; ++col)
    TextOut(dc, left + h + col * cw, top + rh, kHeadings[col], static_cast<int>(std::strlen(kHeadings[col])));
  for (int row = 0; row < kSpiralRows; ++row) {
    for (int col = 0; col < kSpiralColumns; ++col) {
      const int32_t date = static_cast<int32_t>(SpiralOffset(base, row, col));
      FormatSpiralDate(text, sizeof text, date);
      TextOut(dc, left + 2 + col * cw, top + (2 + row) * rh, text, static_cast<int>(std::strlen(text)));
    }
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
  return r;
}
