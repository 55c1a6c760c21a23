// _TickData: one trading day of the minute trend of one instrument, laid out inside one
// column of the trend chart. It holds the day's minute records and builds, from the common
// ranges its CMultiTrend gives it, everything the trend view draws: the split into a price
// pane and a volume pane, the price, volume and time grids with values and labels, and the
// screen points of the price line, the average-price line, the volume bars and (futures
// markets) the open-interest line. It draws nothing; the cross-hair reads values back
// through its inverse mappings.
//
// Buffers come from EMemAlloc and are made on first use and reused: the record buffer of
// 1,441 records and the four point tables of 1,450 points. A history day keeps its read
// state (read, not read, file missing) apart from its record count, which never goes below 0.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/PackTime.h"
#include "platform/WinTypes.h"
#include "trendchart/TrendGrid.h"
#include "trendchart/TrendTypes.h"

struct TrendInstrument;

// Column position of a day among the days shown.
enum : int { COLUMN_ONLY = 1, COLUMN_FIRST = 2, COLUMN_LAST = 3, COLUMN_MIDDLE = 4 };

// Whether a recalled day's records were read from the instrument's trend file.
enum class DayReadState { NotRead, Read, Missing };

class _TickData {
 public:
  _TickData();
  ~_TickData();
  _TickData(const _TickData &) = delete;
  _TickData &operator=(const _TickData &) = delete;

  // ---- Loading ----
  // The current day from the live minute series (cumulative volumes): the records become
  // per-minute values (BuildTickDifferences). At most 1,441 records; none for a null series
  // or a count below 1. False after the out-of-memory box, the day then without records.
  bool LoadToday(const MinuteRecord *series, int count, const STKPTR &stk);
  // Copies ready per-minute records (at most 1,441); also takes the decimals, divisor and
  // minute slots of the instrument. False after the out-of-memory box.
  bool LoadRecords(const MinuteRecord *records, int count, const STKPTR &stk);
  // Makes the record buffer (1,441 zeroed records when missing). False after the box.
  bool EnsureRecords();

  // ---- Inputs of a layout ----
  void SetMargins(const TrendMargins &margins) { margins_ = margins; }
  void SetRect(const RECT &column);
  // The common ranges (integer prices, volumes and open interest) and the reference price.
  void SetRanges(const TrendRanges &ranges) { ranges_ = ranges; }
  void SetFixedStep(int step) { fixedStep_ = step; }
  void SetColumnPosition(int position) { columnPosition_ = position; }
  void SetHistory(bool history) { history_ = history ? 1 : 0; }
  void SetDate(PACKTIME date) { date_ = PackTimeDate(date); }
  void SetOwnOpenInterest(float highest, float lowest) {
    ownHighestOI_ = highest;
    ownLowestOI_ = lowest;
  }

  // Builds every table for the ratio (share of the price pane; above 0.9 no volume pane)
  // and the price half-line count (0: chosen by height).
  void Layout(const STKPTR &stk, float ratio, int halfLines);

  // ---- Extremes over the records (0 without records; prices of 0 count as none) ----
  DWORD MaxPrice() const;
  DWORD MinPrice() const;
  float MaxVolume() const;
  float MaxOpenInterest() const;
  float MinOpenInterest() const;
  // From the second-last record backwards, a third value not above 0 takes the next one's.
  void FillOpenInterest();

  // ---- Mappings ----
  int PriceToY(double value) const;
  int OpenInterestToY(double value) const;
  // Display-unit price / volume at height y, -1 outside the grid.
  int64_t YToPrice(int y) const;
  int64_t YToVolume(int y) const;
  // Volume pane top + title and bottom - bottom axis; -1, -1 above a ratio of 0.9.
  void GetVolumeTitleSpan(int *top, int *bottom) const;
  // The volume pane less its bottom axis.
  void GetVolumeRect(RECT *rect) const;

  // ---- Records and state ----
  MinuteRecord *Records() const { return records_; }
  int RecordCount() const { return recordCount_; }
  // Count within 0..1,441 (and the buffer's size).
  void SetRecordCount(int count);
  DayReadState ReadState() const { return readState_; }
  void SetReadState(DayReadState state) { readState_ = state; }
  bool IsHistory() const { return history_ != 0; }
  PACKTIME Date() const { return date_; }
  int ColumnPosition() const { return columnPosition_; }
  const char *DateLabel() const { return dateLabel_; }
  unsigned Decimals() const { return decimals_; }
  unsigned Divisor() const { return divisor_; }
  int MinuteSlots() const { return minuteSlots_; }
  float Ratio() const { return ratio_; }
  int Divider() const { return divider_; }
  float OwnHighestOI() const { return ownHighestOI_; }
  float OwnLowestOI() const { return ownLowestOI_; }

  // ---- Tables (points: RecordCount() of each table, up to 1,450) ----
  const TrendPoint *PricePoints() const { return price_.points; }
  const TrendPoint *VolumePoints() const { return volume_.points; }
  // Null when the day has no average line (every minute flat).
  const TrendPoint *AveragePoints() const { return average_.points; }
  // Futures markets only, else null.
  const TrendPoint *OpenInterestPoints() const { return oi_.points; }
  int PointCount() const { return pointCount_; }
  const GridLine *PriceLines() const { return priceGrid_; }
  int PriceLineCount() const { return priceLineCount_; }
  const GridLine *VolumeLines() const { return volumeGrid_; }
  int VolumeLineCount() const { return volumeLineCount_; }
  TimeLine *TimeLines() { return timeLines_; }
  const TimeLine *TimeLines() const { return timeLines_; }
  int TimeLineCount() const { return timeLineCount_; }
  const TimeLabel *TimeLabels() const { return timeLabels_; }
  int TimeLabelCount() const { return timeLabelCount_; }

  // ---- Geometry ----
  const RECT &Column() const { return column_; }
  const RECT &PricePane() const { return pricePane_; }
  const RECT &VolumePane() const { return volumePane_; }
  // Border segments of the price pane (x1, y1, x2, y2): at top + title and at the bottom.
  const RECT &TopBorder() const { return topBorder_; }
  const RECT &BottomBorder() const { return bottomBorder_; }
  // The margins in use (a pane too small for its caption sets the title height, and the
  // bottom axis, to 0 until they are set again).
  const TrendMargins &Margins() const { return margins_; }
  // Caption anchors; x and y kNoCaption when there is no room.
  POINT DayCaption() const { return dayCaption_; }
  POINT PriceCaption() const { return priceCaption_; }
  POINT VolumeCaption() const { return volumeCaption_; }
  const TrendRanges &Ranges() const { return ranges_; }
  int FixedStep() const { return fixedStep_; }

 private:
  // Empties the day, makes its buffer and takes the instrument's values.
  bool StartLoad(const STKPTR &stk);
  bool LayoutPricePane(const TrendInstrument &inst, int halfLines, bool priceCaption, bool volumeCaption);
  void LayoutPriceGrid(int halfLines, unsigned unit);
  void LayoutTimeAxis(const TrendInstrument &inst);
  void ThinLabels();
  void LayoutPricePoints(unsigned unit);
  void LayoutAverage(unsigned unit);
  void LayoutVolumePane();
  int PlotLeft() const { return pricePane_.left + margins_.leftAxis; }
  int PlotWidth() const { return pricePane_.right - pricePane_.left - margins_.leftAxis - margins_.rightAxis; }

  unsigned decimals_ = 0;
  unsigned divisor_ = 1;
  RECT topBorder_{};
  RECT bottomBorder_{};
  float ratio_ = 0.7f;
  TrendRanges ranges_;
  int divider_ = 0;
  int columnPosition_ = COLUMN_ONLY;
  char dateLabel_[16] = {};
  RECT pricePane_{};
  RECT volumePane_{};
  BYTE history_ = 0;
  int fixedStep_ = 0;
  float ownHighestOI_ = 0;
  float ownLowestOI_ = 0;
  PACKTIME date_ = 0;
  MinuteRecord *records_ = nullptr;
  int recordCount_ = 0;
  DayReadState readState_ = DayReadState::Read;
  PointTable price_;
  PointTable volume_;
  PointTable average_;
  PointTable oi_;
  int pointCount_ = 0;
  GridLine priceGrid_[kGridLineSlots] = {};
  GridLine volumeGrid_[kGridLineSlots] = {};
  TimeLine timeLines_[kGridLineSlots] = {};
  int minuteSlots_ = 2;
  TrendMargins margins_;
  int priceLineCount_ = 0;
  int timeLineCount_ = 0;
  int volumeLineCount_ = 0;
  RECT column_{};
  TimeLabel timeLabels_[kTimeLabelSlots] = {};
  int timeLabelCount_ = 0;
  POINT dayCaption_{};
  POINT priceCaption_{};
  POINT volumeCaption_{};
  // The instrument of the last layout is in a futures market (open-interest line).
  bool futures_ = false;
};
