/*
 * Turns zoom levels, axis times and pane ratios into bar ranges and pane rectangles, without a
 * window or stored state. The bar functions share ZoomBarStep, so the first visible bar and the
 * number of bars shown agree on the pixels per bar. Pane ratios come from DefaultPaneRatios or
 * PaneRatiosFromRecord, LayoutPanes turns them into rectangles, and StorePaneRatios turns
 * rectangles back into ratios. Out-of-range levels and pane counts are replaced by valid ones
 * before they index an array.
 */
#include "techchart/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The widths as the chart has always used them (1.142857 and 0.61538461 as written).
constexpr double kWidths[kZoomLevels] = {
    0.5,         0.533333333, 0.571428571, 0.61538461, 0.666666667, 0.727272727, 0.8,  0.888888889,
    1.0,         1.142857,    1.333333333, 1.5,        1.5,         2.166666667, 2.4,  3.0,
    5.0,         5.5,         6.0,         7.0,        9.0,         11.0,        13.0, 15.0,
    17.0,        19.0,        21.0,        23.0,       25.0};
constexpr double kGaps[kZoomLevels] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0.1, 0.5, 0.5, 0.8,
                                       1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 3.0, 3.0, 3.0, 3.0, 3.0};

int ValidLevel(int level) { return level >= 0 && level < kZoomLevels ? level : kDefaultZoomLevel; }

}  // namespace

double ZoomBarWidth(int level) { return kWidths[ValidLevel(level)]; }
double ZoomBarGap(int level) { return kGaps[ValidLevel(level)]; }
double ZoomBarStep(int level) { return ZoomBarWidth(level) + ZoomBarGap(level); }

uint32_t LowerBoundTime(const uint32_t *times, uint32_t count, uint32_t t) {
  // These two exits establish the loop's invariant. For {10, 20, 30} and t = 20 the search starts
  // with lo 0 and hi 2, finds 20 at mid 1, moves hi there and returns 1.
  if (times == nullptr || count == 0 || times[0] >= t) return 0;
  if (times[count - 1] < t) return count;
  uint32_t lo = 0, hi = count - 1;  // times[lo] < t <= times[hi]
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (times[mid] < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

int32_t FirstVisibleBar(int32_t firstBar, uint32_t axisCount, int32_t usableWidth, int zoomLevel) {
  if (axisCount == 0) return 0;
  const int32_t last = static_cast<int32_t>(axisCount - 1);
  if (firstBar != -1) return std::clamp(firstBar, 0, last);
  const double w = std::max(usableWidth, 0);
  // With 640 usable pixels at level 16, 640 x 0.93 / 6 gives 99 bars, so an axis of 500 starts at
  // 401.
  const int64_t n = std::max<int64_t>(static_cast<int64_t>(w * 0.93 / ZoomBarStep(zoomLevel)), 0);
  const int64_t first = static_cast<int64_t>(axisCount) > n ? static_cast<int64_t>(axisCount) - n : 0;
  return static_cast<int32_t>(std::min<int64_t>(first, last));
}

int32_t VisibleBarCount(int32_t first, uint32_t axisCount, int32_t usableWidth, int zoomLevel) {
  if (axisCount == 0 || first < 0) return 0;
  const double w = std::max(usableWidth, 0);
  const int64_t f = std::max<int64_t>(static_cast<int64_t>(w / ZoomBarStep(zoomLevel)), 0);
  // Near the end of the axis only the remaining bars count: from 401 of 500, 106 would fit in 640
  // pixels but 99 are returned.
  if (static_cast<int64_t>(axisCount) < first + f) return std::max<int32_t>(static_cast<int32_t>(axisCount) - first, 0);
  return static_cast<int32_t>(f);
}

void DefaultPaneRatios(int paneCount, double ratios[kMaxChartPanes]) {
  static constexpr double kDefaults[kMaxChartPanes][kMaxChartPanes - 1] = {
      {}, {0.7}, {0.6, 0.16}, {0.52, 0.16, 0.16}, {0.44, 0.14, 0.14, 0.14}, {0.4, 0.12, 0.12, 0.12, 0.12}};
  for (int i = 0; i < kMaxChartPanes; ++i) ratios[i] = 0;
  if (paneCount < 2 || paneCount > kMaxChartPanes) {
    ratios[0] = 1.0;
    return;
  }
  double sum = 0;
  for (int i = 0; i < paneCount - 1; ++i) {
    ratios[i] = kDefaults[paneCount - 1][i];
    sum += ratios[i];
  }
  // The last pane takes the rest, so the ratios sum to 1: three panes get 0.6, 0.16 and 0.24.
  ratios[paneCount - 1] = 1.0 - sum;
}

int PaneRatiosFromRecord(int paneCount, const float stored[5], double ratios[kMaxChartPanes]) {
  if (paneCount < 2 || paneCount > kMaxChartPanes) paneCount = 1;
  // The defaults go in first, so the early return leaves a complete set and the entries past the
  // last pane are 0.
  DefaultPaneRatios(paneCount, ratios);
  if (paneCount == 1 || stored == nullptr || stored[0] == 0) return paneCount;
  double sum = 0;
  for (int i = 0; i < paneCount - 1; ++i) {
    ratios[i] = stored[i];
    sum += ratios[i];
  }
  ratios[paneCount - 1] = 1.0 - sum;
  return paneCount;
}

void LayoutPanes(const RECT &chart, int paneCount, const double ratios[kMaxChartPanes], RECT panes[kMaxChartPanes]) {
  paneCount = std::clamp(paneCount, 1, kMaxChartPanes);
  int32_t y = chart.top + kChartTitleHeight;
  const int32_t available = chart.bottom - chart.top - kChartTitleHeight - kChartTimeAxisHeight;
  for (int i = 0; i < paneCount - 1; ++i) {
    // Each pane starts where the one above ended, so truncation leaves no gaps. For a chart from 0
    // to 434 with ratios 0.6 and 0.16, 400 pixels are shared: the panes end at 258, 322 and 418.
    const int32_t next = static_cast<int32_t>(std::trunc(available * ratios[i] + y));
    panes[i] = RECT{chart.left, y, chart.right, next};
    y = next;
  }
  panes[paneCount - 1] = RECT{chart.left, y, chart.right, chart.bottom - kChartTimeAxisHeight};
  for (int i = paneCount; i < kMaxChartPanes; ++i) panes[i] = RECT{0, 0, 0, 0};
}

void StorePaneRatios(const RECT panes[kMaxChartPanes], int paneCount, double ratios[kMaxChartPanes]) {
  paneCount = std::clamp(paneCount, 1, kMaxChartPanes);
  double sum = 0;
  for (int i = 0; i < paneCount; ++i) sum += panes[i].bottom - panes[i].top;
  if (!(sum > 0)) return;
  for (int i = 0; i < paneCount; ++i) ratios[i] = (panes[i].bottom - panes[i].top) / sum;
}
