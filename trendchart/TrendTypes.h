// The screen records of the intraday trend and tick charts: points of the lines and bars,
// horizontal grid lines with their values, vertical time lines and time labels. The models
// (_TickData, CMultiTrend, _Tick) fill them; the trend view draws from them. They live only
// in memory.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// Records of one trend day: the trading minutes of the longest day plus one.
constexpr int kTrendDayRecords = 1441;
// Entries of each point table of a trend day.
constexpr int kTrendPointSlots = 1450;
// Entries of a grid table and of the time-label table.
constexpr int kGridLineSlots = 60;
constexpr int kTimeLabelSlots = 50;
// Half-lines of a price grid: 2 x 29 + 1 = 59 lines stay within a grid table.
constexpr int kMaxHalfLines = 29;
// Intervals of a volume grid: 58 + 1 lines.
constexpr int kMaxVolumeIntervals = 58;
// Grid lines closer than this carry no labels.
constexpr int kLabelSpacing = 18;
// A caption anchor at this place means there is no room for the caption.
constexpr int kNoCaption = -16;

// Axis widths and title rows of a chart or a column, in pixels.
struct TrendMargins {
  int leftAxis = 0;
  int rightAxis = 0;
  int title = 0;
  int timeLabelWidth = 0;
  int bottomAxis = 0;
};

// Value ranges of a chart: integer prices, volumes and open interest, and the reference
// price at the centre of the price axis.
struct TrendRanges {
  int64_t highest = 0;
  int64_t lowest = 0;
  int64_t reference = 0;
  float highestVolume = 0;
  float highestOI = 0;
  float lowestOI = 0;
};

// One screen point. Price line: value = price / divisor, hour and minute the clock time
// shown for that minute, and the record's raw fields; average line: value = the average
// price in integer price units.
struct TrendPoint {
  int32_t x;
  int32_t y;
  float value;
  int32_t hour;
  int32_t minute;
  DWORD price;
  float volume;
  float third;
};
static_assert(sizeof(TrendPoint) == 32);

// Side of a price-grid line against the reference price.
enum : BYTE { GRID_ABOVE = 1, GRID_REFERENCE = 2, GRID_BELOW = 3 };

// One horizontal grid line.
struct GridLine {
  int32_t x1;
  int32_t y1;
  int32_t x2;
  int32_t y2;
  float value;         // price grid: display units; volume grid: volume
  float percent;
  float openInterest;  // volume grid of futures markets, upper half
  BYTE side;           // price grid: GRID_ABOVE, GRID_REFERENCE, GRID_BELOW
  BYTE labelled;       // 1 = the value is labelled
};

// One vertical time line of the price pane.
struct TimeLine {
  int32_t x1;
  int32_t y1;
  int32_t x2;
  int32_t y2;
  int32_t time;  // hour x 100 + minute x 100 / 60
  BYTE draw;     // 1 = drawn
};

// One time label: "%02d:%02d" with the hour in the user's time zone.
struct TimeLabel {
  int32_t x;
  int32_t y;
  char text[8];
  BYTE shown;
  int32_t minute;  // minute of the hour
};
