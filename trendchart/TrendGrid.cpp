/*
 * Turns a chart rectangle into a price pane and a volume pane, places the grid lines, and maps
 * heights and values onto each other. A caller splits the rectangle first, then corrects the
 * panes, then lays out the lines. The inverse lookups walk neighbouring lines, so they need the
 * array ordered from top to bottom with falling values. Nothing is kept between calls except the
 * block held by PointTable.
 */
#include "trendchart/TrendGrid.h"

#include <algorithm>
#include <cmath>

#include "elib/EMem.h"
#include "trendchart/TrendInstrument.h"

void SplitPanes(const RECT &rect, float ratio, int title, int bottom, RECT *price, RECT *volume) {
  // Captions and the bottom axis are taken out before the ratio applies: from top 0, height 400,
  // title 20, bottom 20 and ratio 0.5 give h = 340, so the price pane ends at 170 + 40 = 210.
  const int h = rect.bottom - rect.top - 2 * title - bottom;
  *price = rect;
  price->bottom = rect.top + static_cast<int>(static_cast<float>(h) * ratio) + 2 * title;
  *volume = rect;
  volume->top = price->bottom;
}

PaneFit FitPanesToCaptions(const RECT &rect, bool tickChart, RECT *price, RECT *volume, int *title, int *bottom) {
  PaneFit fit;
  const int t = *title;
  const int priceHeight = price->bottom - price->top;
  const int volumeHeight = volume->bottom - volume->top;
  if (priceHeight > 2 * t + 1 && volumeHeight > t + *bottom + 1) return fit;
  if (priceHeight > 2 * t + 1) {
    volume->bottom = rect.bottom;
    if (priceHeight <= 4 * t + 1) {
      // This leaves the volume pane exactly title + bottom + 1 pixels, which passes the later
      // caption test only because bottom then becomes 0.
      volume->top = rect.bottom - t - *bottom - 1;
      *bottom = 0;
    } else {
      volume->top = rect.bottom - 2 * t - *bottom - 1;
    }
    price->bottom = volume->top;
  } else {
    const int split = rect.top + 3 * t + 1;
    if (rect.bottom - split > 3 * t + *bottom + 1) {
      price->bottom = split;
    } else {
      price->bottom = tickChart ? rect.top + 2 * t + 1 : rect.bottom;
    }
    volume->top = price->bottom;
    volume->bottom = rect.bottom;
  }
  fit.priceCaption = price->bottom - price->top > 2 * t + 1;
  fit.volumeCaption = volume->bottom - volume->top > t + *bottom + 1;
  if (!fit.priceCaption || !fit.volumeCaption) *title = 0;
  return fit;
}

void MarkGridLabels(GridLine *lines, int count) {
  const BYTE flag = count >= 2 && lines[1].y1 - lines[0].y1 < kLabelSpacing ? 0 : 1;
  for (int i = 0; i < count; ++i) lines[i].labelled = flag;
}

int64_t GridValueAtY(const GridLine *lines, int count, int y) {
  for (int i = 0; i + 1 < count; ++i) {
    const int y0 = lines[i].y1;
    const int y1 = lines[i + 1].y1;
    if (y < y0 || y > y1) continue;
    const int64_t below = static_cast<int64_t>(lines[i + 1].value);
    // Also keeps two lines at the same height from dividing by zero below. Otherwise 1000 at y 100
    // and 800 at y 140 give 800 + 200 * 30 / 40 = 950 at y 110.
    if (y == y1) return below;
    const int64_t span = static_cast<int64_t>(lines[i].value - lines[i + 1].value);
    return below + span * (y1 - y) / (y1 - y0);
  }
  return -1;
}

int GridOpenInterestToY(const GridLine *lines, int count, double value, int fallbackY) {
  const int i = EnclosingPair(lines, count, value, true);
  if (i < 0) return fallbackY;
  const double hi = lines[i].openInterest;
  const double lo = lines[i + 1].openInterest;
  const int span = lines[i + 1].y1 - lines[i].y1;
  int c = hi == lo ? 0 : static_cast<int>(span * (value - lo) / (hi - lo));
  if (i == 0 && c == span) --c;
  return lines[i + 1].y1 - c;
}

double RaiseToMultiple(double v, double step) {
  const double rest = std::fmod(v, step);
  return rest != 0 ? v - rest + step : v;
}

// Doubling keeps the count even, so LayoutVolumeGrid has a line exactly at half; 200 pixels give 2
// * 3 = 6.
int VolumeIntervals(int g) { return std::clamp(2 * (g / 60), 2, kMaxVolumeIntervals); }

void LayoutVolumeGrid(const VolumeGridLayout &s, GridLine *lines) {
  const int n = s.intervals;
  const int half = n / 2;
  for (int i = 0; i <= n; ++i) {
    GridLine &l = lines[i];
    l = GridLine{};
    // Multiplying before dividing spreads the rounding, so the last line lands exactly on top + g.
    l.y1 = l.y2 = s.top + i * s.g / n;
    l.x1 = i == n ? s.lastX1 : s.x1;
    l.x2 = i == n ? s.lastX2 : s.x2;
    l.percent = static_cast<float>(100 - i * (100 / n));
    if (s.highest != 0) {
      l.value = static_cast<float>(s.highest - i * s.step);
    } else {
      l.value = s.zeroByPercent ? l.percent : static_cast<float>(n - i);
    }
    if (s.futures && i <= half && half > 0) {
      l.openInterest = static_cast<float>(s.lowOI + (half - i) * (s.highOI - s.lowOI) / half);
    }
  }
  MarkGridLabels(lines, n + 1);
}

bool PointTable::Ensure(int need, int size) {
  if (points != nullptr && capacity >= need) return true;
  // The old points are discarded, not copied, so callers must fill the table again after growth.
  Free();
  points = static_cast<TrendPoint *>(EMemAlloc(static_cast<size_t>(size) * sizeof(TrendPoint)));
  if (points == nullptr) {
    ShowChartMemoryError();
    return false;
  }
  capacity = size;
  return true;
}

void PointTable::Free() {
  if (points != nullptr) EMemFree(points);
  points = nullptr;
  capacity = 0;
}

int PointIndexAtX(const TrendPoint *points, int count, int x) {
  if (points == nullptr) return -1;
  for (int j = 0; j < count; ++j) {
    if (points[j].x == x) return j;
    if (j + 1 < count && points[j].x < x && x <= points[j + 1].x) return j + 1;
  }
  return -1;
}

int EnclosingPair(const GridLine *lines, int count, double value, bool openInterest) {
  for (int i = 0; i + 1 < count; ++i) {
    const double hi = openInterest ? lines[i].openInterest : lines[i].value;
    const double lo = openInterest ? lines[i + 1].openInterest : lines[i + 1].value;
    if (hi >= value && value >= lo) return i;
  }
  return -1;
}
