// The technical chart's painting geometry and the small rules its painters share: the
// value area between the value-axis column and the other edge, the x of a time-axis entry,
// the value-range margins of the main pane, the period names, the colour and font tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

class TTechChart;
class TTechForm;

// The context a painter draws on: the one given, else the window's (taken and released
// here) or, with backBuffer, the back buffer's memory context with its bitmap selected.
class ChartDc {
 public:
  ChartDc(TTechForm &form, HDC given, bool backBuffer = false);
  ~ChartDc();
  ChartDc(const ChartDc &) = delete;
  ChartDc &operator=(const ChartDc &) = delete;
  HDC get() const { return dc_; }

 private:
  TTechForm &form_;
  HDC dc_;
  bool own_ = false;
};

// The value area of the chart: where bars and outputs are drawn, without the axis column.
struct ChartValueArea {
  int axis = 0;          // axis width in use: 0 when the value axis is hidden
  bool axisLeft = false;
  bool axisRight = false;
  int left = 0;
  int right = 0;
  double pitch = 1;      // bar width + gap
  double width = 0;      // bar width
  double gap = 0;
  int first = 0;         // FirstVisibleBar
  int count = 0;         // visible entries

  // The x of time-axis entry i.
  int X(int64_t i) const;
  // The entry under x (first + trunc((x - left) / pitch)); -1 when it reaches axisCount.
  int EntryAt(int x, uint32_t axisCount) const;
};
ChartValueArea ChartValueAreaOf(const TTechChart &chart);
// The value-axis column of a pane, where the current pane's mark is framed: inside the
// axis on the left or on the right, an empty column at the pane's left without an axis.
RECT PaneAxisColumn(const TTechChart &chart, int pane);

// Margins of a value range on a value rectangle of `height` pixels: 2 % and at least 7 px
// beyond the maximum, 3 % and at least 14 px beyond the minimum; swapped when reversed;
// none when together they reach the whole height.
void ApplyValueMargins(double *min, double *max, int height, bool reverse);

// The period name of a code: "%d分" / "%d天" with the multiple for 3 and 12, else the
// entry of the period-name table; empty for a code outside 0..14.
const char *ChartPeriodName(int code, int multiple, char *out, size_t size);

// year x 10000 + month x 100 + day.
uint32_t ChartDecimalDate(uint32_t packedTime);
// One minute on: 59 rolls to the next hour, 23:59 to 00:00 of the next day; a time with a
// field out of range (month, day, hour, minute) stays as it is.
uint32_t ChartNextMinute(uint32_t packedTime);

// Intraday period codes: 1..7, 13, 14.
bool IntradayPeriod(int code);

// Entry n (1-based, "COLORnn") of the program colour table; 0 outside 1..64.
COLORREF SchemeColour(int n);
// A font made from entry n (1-based, "FONTnn") of the font table: bold or normal, the
// default character set. The caller deletes it.
HFONT CreateTableFont(int n);
