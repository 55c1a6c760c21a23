// The technical chart's horizontal and vertical geometry, apart from any window: the 29
// zoom levels (bar width and gap in pixels), the search on the merged time axis, the
// visible range of the axis, the pane layout inside the chart area and the pane ratios
// a page record gives.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

constexpr int kZoomLevels = 29;
constexpr int kDefaultZoomLevel = 16;
constexpr int kMaxChartPanes = 6;

// Fixed rows of the chart area: the title row at its top, the time-axis row at its bottom
// and the legend row at the top of every pane.
constexpr int kChartTitleHeight = 18;
constexpr int kChartTimeAxisHeight = 16;
constexpr int kPaneLegendHeight = 17;

// Bar body width and gap of a zoom level (0..28); level 16 for any other value.
double ZoomBarWidth(int level);
double ZoomBarGap(int level);
// Width + gap: the pixels one bar occupies.
double ZoomBarStep(int level);

// The first index of `count` ascending times whose time is >= t (unsigned comparison);
// `count` when all are smaller; 0 for an empty array or when the first is already >= t.
uint32_t LowerBoundTime(const uint32_t *times, uint32_t count, uint32_t t);

// The first axis position shown. firstBar -1 is automatic: the newest bar stands at about
// 93 % of the usable width. A usable width or bar count below 0 counts as 0, and the
// result stays below a non-empty axis (0 for an empty one).
int32_t FirstVisibleBar(int32_t firstBar, uint32_t axisCount, int32_t usableWidth, int zoomLevel);
// Bars shown from `first`.
int32_t VisibleBarCount(int32_t first, uint32_t axisCount, int32_t usableWidth, int zoomLevel);

// Default pane ratios of a pane count (1..6; any other count is one pane).
void DefaultPaneRatios(int paneCount, double ratios[kMaxChartPanes]);
// Ratios from a page record: the first stored ratio 0 takes the defaults, else every pane
// but the last its stored ratio and the last the remainder. Counts outside 2..6 are one
// pane. Returns the pane count used.
int PaneRatiosFromRecord(int paneCount, const float stored[5], double ratios[kMaxChartPanes]);

// Stacks the panes inside the chart area: from top + 18 to bottom - 16, full width; each
// pane but the last ends at trunc(available x ratio + y).
void LayoutPanes(const RECT &chart, int paneCount, const double ratios[kMaxChartPanes], RECT panes[kMaxChartPanes]);

// Ratios from the pane heights; left as they are when the heights do not sum above 0.
void StorePaneRatios(const RECT panes[kMaxChartPanes], int paneCount, double ratios[kMaxChartPanes]);
