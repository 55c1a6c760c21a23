// Layout pieces shared by the minute-trend day (_TickData) and the tick chart (_Tick): the
// split of a chart into a price pane and a volume pane with the corrections for panes too
// small for their captions, the label rule of the grids, the volume grid, the inverse
// mappings from a height to a value, and the point tables.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"
#include "trendchart/TrendTypes.h"

// Price pane from rect's top down to top + trunc((height - 2 x title - bottom) x ratio)
// + 2 x title, the volume pane from there to rect's bottom; both span rect's width.
void SplitPanes(const RECT &rect, float ratio, int title, int bottom, RECT *price, RECT *volume);

// The panes after the corrections for panes too small for their captions (the price pane
// needs more than 2 x title + 1 pixels, the volume pane more than title + bottom + 1):
// a usable price pane above a too small volume pane gives the volume pane room at the
// bottom (dropping the bottom axis when the price pane is itself small); a too small price
// pane takes rect's height down to 3 x title + 1 when the volume pane keeps room below it,
// else all of it (the tick chart: 2 x title + 1). A pane still too small has no caption,
// and the title height becomes 0. Nothing changes when both panes have room.
struct PaneFit {
  bool priceCaption = true;
  bool volumeCaption = true;
};
PaneFit FitPanesToCaptions(const RECT &rect, bool tickChart, RECT *price, RECT *volume, int *title, int *bottom);

// Label flag 1 on every line, 0 on all when the second line lies less than 18 pixels
// below the first.
void MarkGridLabels(GridLine *lines, int count);

// The value at height y between the lines i, i + 1 with y(i) <= y <= y(i+1):
// value(i+1) + trunc(value(i) - value(i+1)) x (y(i+1) - y) / (y(i+1) - y(i)), in integers;
// -1 when no pair encloses y.
int64_t GridValueAtY(const GridLine *lines, int count, int y);

// The height of an open-interest value over the first `count` lines (those that carry one):
// between the first enclosing pair, y(i+1) - trunc(distance x (value - oi(i+1)) /
// (oi(i) - oi(i+1))), one pixel less than the full distance on the top pair; `fallbackY`
// when no pair encloses the value.
int GridOpenInterestToY(const GridLine *lines, int count, double value, int fallbackY);

// v raised to the next multiple of step (kept when it is one already); step > 0.
double RaiseToMultiple(double v, double step);

// Intervals of a volume grid for a plot g pixels high: 2 x (g / 60), within 2..58.
int VolumeIntervals(int g);

// The volume grid: intervals + 1 lines, line i at y = top + i x g / intervals from x1 to x2
// (the last from lastX1 to lastX2); value highest - i x step (when highest is 0:
// zeroValue(i)); percent 100 - i x (100 / intervals); for futures the lines of the upper
// half carry lowOI + (half - i) x (highOI - lowOI) / half. Labels by MarkGridLabels.
struct VolumeGridLayout {
  int top;
  int g;
  int intervals;
  int x1;
  int x2;
  int lastX1;
  int lastX2;
  double highest;
  double step;
  bool zeroByPercent;  // highest 0: the percent as value (else intervals - i)
  bool futures;
  double lowOI;
  double highOI;
};
void LayoutVolumeGrid(const VolumeGridLayout &layout, GridLine *lines);

// A point table from EMemAlloc, made on first use and reused while it is large enough.
class PointTable {
 public:
  PointTable() = default;
  ~PointTable() { Free(); }
  PointTable(const PointTable &) = delete;
  PointTable &operator=(const PointTable &) = delete;
  // Holds at least `need` points (a new zeroed block of `size` points when it is missing or
  // smaller). False after the out-of-memory box, the table then gone.
  bool Ensure(int need, int size);
  void Free();

  TrendPoint *points = nullptr;
  int capacity = 0;
};

// Among `count` points of ascending x: the first whose x equals x, or the one after the
// first pair with x(j) < x <= x(j + 1); -1 when there is none.
int PointIndexAtX(const TrendPoint *points, int count, int x);

// The first pair of lines i, i + 1 whose values (or open-interest values) enclose the
// value (value(i) >= value >= value(i + 1)); -1 when none does.
int EnclosingPair(const GridLine *lines, int count, double value, bool openInterest = false);
