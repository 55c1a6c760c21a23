// _Tick: the model of the tick chart ("闪电走势"): the day's trades one after the other, a
// fixed number of pixels apart, in a window that follows the newest trade or is scrolled
// back by the user. It lays out a price pane and a volume pane in the chart rectangle,
// chooses a price grid of four to six intervals on whole display units, marks the reference
// price and builds the points of the price line, the average-price line, the volume bars
// and (futures markets) the open-interest line. It draws nothing.
//
// The trades are the shared tick series of a CDataAgent (read in place, never freed here;
// the open-interest fill writes into it through the agent) or a caller's own buffer.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"
#include "trendchart/TrendGrid.h"
#include "trendchart/TrendTypes.h"

struct TrendInstrument;

class _Tick {
 public:
  _Tick();
  ~_Tick();
  _Tick(const _Tick &) = delete;
  _Tick &operator=(const _Tick &) = delete;

  // ---- Inputs ----
  // The tick series of agent `agent` (CDataAgent::GetData; read again by every layout, so a
  // series block that moved is followed); the decimals, divisor and minute slots.
  void Load(int agent, const STKPTR &stk);
  // A caller's own trades (kept by pointer, the caller keeps them alive).
  void Load(TickRecord *ticks, int count, const STKPTR &stk);
  void SetLayout(const RECT &chart, int leftAxis, int rightAxis, int title, int bottomAxis);
  void SetAverageOption(bool on) { averageOption_ = on ? 1 : 0; }
  bool AverageOption() const { return averageOption_ != 0; }
  void SetPriceRatio(float ratio) { ratio_ = ratio; }
  float PriceRatio() const { return ratio_; }
  // Pixels between two trades: 4.0 after construction.
  void SetPixelsPerTick(float pixels) { pixelsPerTick_ = pixels; }
  float PixelsPerTick() const { return pixelsPerTick_; }

  // Builds every table.
  void Layout(const STKPTR &stk);

  // ---- Window ----
  // Back to following the newest trade.
  void Follow() { first_ = -1; }
  bool IsFollowing() const { return first_ < 0; }
  BYTE FollowFlag() const { return follow_; }
  // The first shown tick is moved back (forward) by the ticks that fit, or half of them
  // with `half`; within 0..count - 1. The view lays the chart out again.
  void ScrollBack(bool half);
  void ScrollForward(bool half);
  // The window starts at trade `first` (the caller keeps it within the trades).
  void ScrollTo(int first) { first_ = first; }
  int FirstShown() const { return first_; }
  int ShownStart() const { return start_; }
  int ShownEnd() const { return end_; }
  int ShownCount() const { return shown_; }
  int TicksThatFit() const { return fit_; }

  // ---- Mappings and cursor ----
  int PriceToY(double value) const;
  int OpenInterestToY(double value) const;
  // With the flag: the price of the cursor tick (0 outside the records); else the
  // display-unit price at y, -1 outside the grid.
  int64_t PriceAtY(int y, bool cursorPrice) const;
  int64_t VolumeAtY(int y) const;
  const TickRecord *SetCursorAtX(int x);
  const TickRecord *CursorNext(int *x, int *y);
  const TickRecord *CursorPrev(int *x, int *y);
  int CursorTick() const { return cursorTick_; }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  // The average price at x (integer units, truncated); 0 outside.
  int64_t AveragePriceAtX(int x) const;

  // ---- Rectangles ----
  // The plot: the chart less the axes, two title rows and the bottom axis.
  void GetPlotRect(RECT *rect) const;
  // The plot less one title row only.
  void GetPlotBounds(RECT *rect) const;
  // The volume pane less the axes and the bottom axis.
  void GetVolumeRect(RECT *rect) const;
  // The bottom axis strip below the plot.
  void GetTimeAxisRect(RECT *rect) const;
  // The volume plot's top and bottom; -1, -1 above a ratio of 0.9.
  void GetVolumeTitleSpan(int *top, int *bottom) const;

  // ---- Tables and values (points: ShownCount() of each table) ----
  const TrendPoint *PricePoints() const { return price_.points; }
  // Null when every trade of the day is without volume.
  const TrendPoint *AveragePoints() const { return average_.points; }
  const TrendPoint *VolumePoints() const { return volume_.points; }
  // Futures markets only, else null.
  const TrendPoint *OpenInterestPoints() const { return oi_.points; }
  int PointCapacity() const { return price_.capacity; }
  const GridLine *PriceLines() const { return priceGrid_; }
  int PriceLineCount() const { return priceLineCount_; }
  const GridLine *VolumeLines() const { return volumeGrid_; }
  int VolumeLineCount() const { return volumeLineCount_; }
  // The reference line (x1, y, x2, y); all 0 when the reference is outside the grid.
  const RECT &ReferenceLine() const { return referenceLine_; }
  const RECT &TitleSeparator() const { return titleSeparator_; }
  const TickRecord *Ticks() const { return ticks_; }
  int TickCount() const { return count_; }
  int MinuteSlots() const { return minuteSlots_; }
  int Decimals() const { return decimals_; }
  int Divisor() const { return divisor_; }
  int Divider() const { return divider_; }
  // The ranges of the shown ticks after the grid was chosen.
  const TrendRanges &Ranges() const { return ranges_; }
  const RECT &Chart() const { return chart_; }
  const RECT &PricePane() const { return pricePane_; }
  const RECT &VolumePane() const { return volumePane_; }
  const TrendMargins &Margins() const { return margins_; }
  POINT ChartCaption() const { return chartCaption_; }
  POINT PriceCaption() const { return priceCaption_; }
  POINT VolumeCaption() const { return volumeCaption_; }

  // ---- Drags (the view's mouse handling) ----
  void SetDividerDrag(bool on) { dividerDrag_ = on ? 1 : 0; }
  bool IsDividerDrag() const { return dividerDrag_ != 0; }
  void SetTimeDrag(bool on, int x) {
    timeDrag_ = on ? 1 : 0;
    dragStartX_ = x;
  }
  bool IsTimeDrag() const { return timeDrag_ != 0; }
  int DragStartX() const { return dragStartX_; }

 private:
  void RefreshSeries();
  void VisibleRange();
  void RangeOfWindow(unsigned unit);
  bool LayoutPricePane(const TrendInstrument &inst, unsigned unit);
  void LayoutPriceGrid(unsigned unit);
  void LayoutVolumePane(const TrendInstrument &inst);
  int TickX(int j) const;
  int TickAtX(int x) const;
  const TickRecord *StepCursor(int step, int *x, int *y);

  float pixelsPerTick_ = 4.0f;
  int decimals_ = 0;
  int divisor_ = 1;
  int first_ = -1;
  int end_ = -1;
  float ratio_ = 0.7f;
  int divider_ = 0;
  int cursorTick_ = -1;
  int cursorX_ = 0;
  int cursorY_ = 0;
  int dragStartX_ = 0;
  BYTE dividerDrag_ = 0;
  BYTE timeDrag_ = 0;
  POINT chartCaption_{};
  POINT priceCaption_{};
  POINT volumeCaption_{};
  RECT titleSeparator_{};
  RECT referenceLine_{};
  BYTE follow_ = 1;
  int fit_ = 0;
  TrendMargins margins_;
  BYTE averageOption_ = 1;
  int agent_ = -1;
  const TickRecord *ticks_ = nullptr;
  TickRecord *ownTicks_ = nullptr;  // a caller's own buffer (Load with records), else null
  int count_ = 0;
  PointTable price_;
  PointTable average_;
  PointTable volume_;
  PointTable oi_;
  GridLine priceGrid_[kGridLineSlots] = {};
  GridLine volumeGrid_[kGridLineSlots] = {};
  int minuteSlots_ = 2;
  RECT pricePane_{};
  RECT volumePane_{};
  RECT chart_{};
  TrendRanges ranges_;
  int priceLineCount_ = 0;
  int shown_ = 0;
  int volumeLineCount_ = 0;
  int start_ = 0;
  bool futures_ = false;
};
