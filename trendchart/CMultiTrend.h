// CMultiTrend: the minute-trend chart's model. An ordered list of days (_TickData), oldest
// first and the current or chosen day last, shown side by side in equal columns with common
// axes: it loads the current day from the live minute series, adds days recalled from the
// instrument's trend file, decides the common price, volume and open-interest ranges (the
// price axis centred on a reference price), lays every day out in its column, and answers
// the cross-hair (the minute under the mouse, the value at a height).
//
// The instrument comes as a handle and the view's options word (bit 0x8: the middle line is
// the middle of the range rather than the previous close) where a view attribute record
// would be read.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "platform/WinTypes.h"
#include "trendchart/_TickData.h"

// Options-word bit: "分时图以昨收为中线" is off.
constexpr DWORD kTrendOptionRangeCentre = 0x8;

class CMultiTrend {
 public:
  CMultiTrend();
  ~CMultiTrend();
  CMultiTrend(const CMultiTrend &) = delete;
  CMultiTrend &operator=(const CMultiTrend &) = delete;

  // ---- Days ----
  // Refreshes the newest day from the live minute series (useCount of its seriesCount
  // records, none while the quote has no last price) and dates it; a recalled newest day
  // stays as it is. False when a new day cannot be made.
  bool LoadToday(const MinuteRecord *series, int seriesCount, int useCount, const STKPTR &stk);
  // A recalled day in front of all others, with a copy of the records (none: an empty day
  // to be read by LoadHistoryDay). False after the out-of-memory box; the list unchanged.
  bool AddHistoryDay(const MinuteRecord *records, int count, const STKPTR &stk);
  void Clear();
  void RemoveOldest();
  void KeepNewest();
  int DayCount() const { return days_.GetSize(); }
  // Day i, oldest first (null outside).
  _TickData *Day(int i) const { return i >= 0 && i < days_.GetSize() ? days_.GetItems()[i] : nullptr; }
  _TickData *Newest() const { return Day(days_.GetSize() - 1); }

  // Reads the recalled days again (instrument changed, refresh): each becomes not read and
  // empty, then they are read newest first, with a download request by `requestId` (0: none);
  // once one is missing the older ones stay not read. The number read.
  int ReadHistoryAgain(const STKPTR &stk, DWORD requestId);
  // The trend file brought `date`: that day is read again without a request (empty while the
  // file still lacks it); then the older days not read are read with requests, newest first,
  // stopping at the first still missing. The number read.
  int HistoryArrived(const STKPTR &stk, PACKTIME date, DWORD requestId);

  // ---- Layout ----
  void SetRect(const RECT &chart) { chart_ = chart; }
  const RECT &Rect() const { return chart_; }
  void Layout(const STKPTR &stk, DWORD options, int leftAxis, int rightAxis, int title, int timeLabelWidth,
              int bottomAxis);
  // The reference price; makes the range symmetric around it.
  int64_t ReferencePrice(const STKPTR &stk, DWORD options);
  // Columns of the last layout (one per day).
  int ColumnCount() const { return columns_.GetSize(); }
  const RECT *Columns() const { return columns_.GetItems(); }

  // ---- Cross-hair ----
  // The price point under x (columns contain left <= x <= right); null outside every column.
  const TrendPoint *SetCursorAtX(int x);
  const TrendPoint *PointAtX(int x, bool *history) const;
  // The average price at x (integer units), 0 outside or without an average line.
  float AveragePriceAtX(int x) const;
  // The first day's YToPrice / YToVolume; -1 without days.
  int64_t PriceAtY(int y) const;
  int64_t VolumeAtY(int y) const;
  // The next / previous minute across days; stays on the very last / first. Null when the
  // cursor's day no longer exists or has no points.
  const TrendPoint *CursorNext(int *x);
  const TrendPoint *CursorPrev(int *x);
  int CursorDay() const { return cursorDay_; }
  int CursorMinute() const { return cursorMinute_; }
  int CursorX() const { return cursorX_; }
  void GetPlotRect(RECT *rect) const;

  // ---- Panes ----
  void SetPriceRatio(float ratio) { ratio_ = ratio; }
  float GetPriceRatio() const;
  int DividerY() const;
  void SetDragging(bool dragging) { dragging_ = dragging ? 1 : 0; }
  bool IsDragging() const { return dragging_ != 0; }

  // ---- Ranges and margins of the last layout ----
  const TrendRanges &Ranges() const { return ranges_; }
  const TrendMargins &Margins() const { return margins_; }
  // Price half-lines and fixed step chosen by the last layout (0: by height, none).
  int HalfLines() const { return halfLines_; }
  int FixedStep() const { return fixedStep_; }

 private:
  bool IsSingleHistoryDay() const { return DayCount() == 1 && Day(0)->IsHistory(); }
  int DayAtX(int x) const;
  void WidenToDayRange(const STKPTR &stk);
  void ChoosePriceLines(const STKPTR &stk, bool hadRange);
  void ChooseVolumeRange(const STKPTR &stk);
  const TrendPoint *MoveCursor(int step, int *x);

  TrendMargins margins_;
  int cursorDay_ = 0;
  int cursorMinute_ = 0;
  int cursorX_ = 0;
  EArray<_TickData *> days_{16};
  EArray<RECT> columns_{16};
  float ratio_ = 0.7f;
  RECT chart_{};
  BYTE dragging_ = 0;
  TrendRanges ranges_;
  int halfLines_ = 0;
  int fixedStep_ = 0;
};

// Reads a recalled day from the instrument's trend file (the day's date set): the day's
// records are zeroed and the price, volume and third value of each trend record read are
// copied in. With `request`, a missing day is asked of the server under `requestId`.
// The minutes read; -1 when the file has no such day (the day then Missing with no
// records) or after the out-of-memory box (the day unchanged).
int LoadHistoryDay(_TickData *day, const STKPTR &stk, bool request, DWORD requestId);

// The current trading date of the instrument: its market's clock, stepped back one day at a
// time, while it is a weekend day or not the category's trading date, to a weekday; no time.
PACKTIME CurrentTradingDate(const STKPTR &stk);
// The weekday before (direction < 0) or after `date`, at most 7 days away; 0 for a date that
// is not valid.
PACKTIME StepToWeekday(PACKTIME date, int direction);
// The date itself when it is a weekday, else the weekday before; 0 for an invalid date.
PACKTIME WeekdayOnOrBefore(PACKTIME date);
