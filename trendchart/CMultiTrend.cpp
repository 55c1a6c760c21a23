/*
 * Keeps a list of trading days, oldest at index 0, and turns it into one chart with shared axes.
 * Days enter at the end from the live series or at the front as recalled days, and the list owns
 * them. Layout places the columns, gathers the extremes in ranges_, settles the reference price
 * and the line steps, and hands the result to the days; the order matters because the steps build
 * on what earlier ones left in ranges_. The cross-hair methods search the columns and points of
 * the last layout, so Layout has to follow a change of the days.
 */
#include "trendchart/CMultiTrend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "datacore/TDataIO.h"
#include "elib/EMem.h"
#include "platform/MessageBox.h"
#include "trendchart/TrendGrid.h"
#include "trendchart/TrendInstrument.h"

namespace {

bool IsWeekendDate(PACKTIME d) {
  const int w = DayOfWeek(d);
  return w == 0 || w == 6;
}

// Steps back a weekday at most this often: an invalid date does not move.
constexpr int kMaxDateSteps = 7;

void ShowNoMoreDays() {
  MessageBox(DataMessageOwner(), "内存不足，无法显示更多数据。", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// The first price point of `day` under x, or -1.
int MinuteAtX(const _TickData &day, int x) { return PointIndexAtX(day.PricePoints(), day.PointCount(), x); }

int64_t Midpoint(int64_t a, int64_t b) { return (a + b) / 2; }
int64_t Trunc(double v) { return static_cast<int64_t>(v); }

}  // namespace

CMultiTrend::CMultiTrend() = default;

CMultiTrend::~CMultiTrend() { Clear(); }

// ---------------------------------------------------------------------------------------
// Days

bool CMultiTrend::LoadToday(const MinuteRecord *series, int seriesCount, int useCount, const STKPTR &stk) {
  _TickData *day = Newest();
  if (day != nullptr && day->IsHistory()) return true;
  if (day == nullptr) {
    day = new (std::nothrow) _TickData;
    if (day == nullptr) return false;
    if (days_.Add(day) < 0) {
      delete day;
      return false;
    }
  }
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const int use = inst.quote != nullptr && inst.quote->last != 0 ? std::min(useCount, seriesCount) : 0;
  day->LoadToday(series, use, stk);
  // The date: the market clock, stepped back to a weekday when it falls on a weekend or is
  // not the category's trading date (before the open).
  day->SetDate(CurrentTradingDate(stk));
  return true;
}

PACKTIME CurrentTradingDate(const STKPTR &stk) {
  const TrendInstrument inst = TrendInstrument::Of(stk);
  PACKTIME date = 0;
  if (inst.market != nullptr) {
    date = inst.market->clock;
    const PACKTIME trading = inst.market->tradingDate[std::clamp(inst.category, 0, kMaxCategories - 1)];
    if (IsWeekendDate(date) || PackTimeDate(date) != PackTimeDate(trading)) {
      int steps = 0;
      // At least one step back is taken, then weekend days are skipped; the trading date is not
      // compared again. A Monday clock before the open goes over Sunday and Saturday to Friday.
      do {
        PackedDatePrevDay(date);
      } while (IsWeekendDate(date) && ++steps < kMaxDateSteps);
    }
  }
  return PackTimeDate(date);
}

PACKTIME StepToWeekday(PACKTIME date, int direction) {
  if (!IsValidPackTime(PackTimeDate(date))) return 0;
  PACKTIME d = PackTimeDate(date);
  // The step comes before the test, so the date itself is never the result: Friday forwards gives
  // Monday after three steps.
  for (int steps = 0; steps < kMaxDateSteps; ++steps) {
    if (direction < 0) {
      PackedDatePrevDay(d);
    } else {
      PackedDateNextDay(d);
    }
    if (!IsWeekendDate(d)) return d;
  }
  return 0;
}

PACKTIME WeekdayOnOrBefore(PACKTIME date) {
  if (!IsValidPackTime(PackTimeDate(date))) return 0;
  PACKTIME d = PackTimeDate(date);
  return IsWeekendDate(d) ? StepToWeekday(d, -1) : d;
}

bool CMultiTrend::AddHistoryDay(const MinuteRecord *records, int count, const STKPTR &stk) {
  _TickData *day = new (std::nothrow) _TickData;
  if (day == nullptr) {
    ShowNoMoreDays();
    return false;
  }
  if (!day->LoadRecords(records, count, stk)) {
    delete day;
    return false;
  }
  day->SetHistory(true);
  // A day added without records stays NotRead, which is what lets HistoryArrived pick it up later.
  day->SetReadState(records != nullptr ? DayReadState::Read : DayReadState::NotRead);
  // Add only makes room at the end; the older pointers then shift up one place over that last
  // slot, and the new day goes to the front.
  if (days_.Add(day) < 0) {
    delete day;
    ShowNoMoreDays();
    return false;
  }
  _TickData **items = days_.GetItems();
  std::memmove(static_cast<void *>(items + 1), static_cast<const void *>(items),
               static_cast<size_t>(days_.GetSize() - 1) * sizeof(_TickData *));
  items[0] = day;
  return true;
}

void CMultiTrend::Clear() {
  // The list holds bare pointers, so the days are deleted before it is emptied.
  for (int i = 0; i < days_.GetSize(); ++i) delete days_.GetItems()[i];
  days_.RemoveAll();
  columns_.RemoveAll();
}

void CMultiTrend::RemoveOldest() {
  if (days_.GetSize() == 0) return;
  delete days_.GetItems()[0];
  days_.RemoveAt(0, 1);
}

void CMultiTrend::KeepNewest() {
  while (days_.GetSize() > 1) RemoveOldest();
}

int CMultiTrend::ReadHistoryAgain(const STKPTR &stk, DWORD requestId) {
  // The recalled days are emptied before the first read, so that those behind a missing day show
  // nothing stale and stay open for HistoryArrived.
  for (int i = 0; i < DayCount(); ++i) {
    _TickData *d = Day(i);
    if (!d->IsHistory()) continue;
    d->SetRecordCount(0);
    d->SetReadState(DayReadState::NotRead);
  }
  int read = 0;
  for (int i = DayCount() - 1; i >= 0; --i) {
    _TickData *d = Day(i);
    if (!d->IsHistory()) continue;
    // With a request id the missing day has now been asked for; the older ones wait until it
    // arrives, when HistoryArrived goes on from there.
    if (LoadHistoryDay(d, stk, true, requestId) < 0) break;
    ++read;
  }
  return read;
}

int CMultiTrend::HistoryArrived(const STKPTR &stk, PACKTIME date, DWORD requestId) {
  int at = -1;
  for (int i = 0; i < DayCount() && at < 0; ++i) {
    if (Day(i)->IsHistory() && PackTimeDate(Day(i)->Date()) == PackTimeDate(date)) at = i;
  }
  // A date that is not among the recalled days reads nothing, not even the days still waiting.
  if (at < 0) return 0;
  int read = LoadHistoryDay(Day(at), stk, false, 0) >= 0 ? 1 : 0;
  for (int i = at - 1; i >= 0; --i) {
    _TickData *d = Day(i);
    // Days already read or found missing are passed over; only those not yet tried are read.
    if (d->ReadState() != DayReadState::NotRead) continue;
    if (LoadHistoryDay(d, stk, true, requestId) < 0) break;
    ++read;
  }
  return read;
}

int LoadHistoryDay(_TickData *day, const STKPTR &stk, bool request, DWORD requestId) {
  if (day == nullptr) return -1;
  // The file delivers TrendRecord, the day stores MinuteRecord, so the data goes through a buffer
  // and is copied field by field.
  TrendRecord *buffer = static_cast<TrendRecord *>(EMemAlloc(kTrendDayRecords * sizeof(TrendRecord)));
  if (buffer == nullptr) {
    MessageBox(DataMessageOwner(), "内存不足，无法显示更多历史回忆。  ", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return -1;
  }
  if (!day->EnsureRecords()) {
    EMemFree(buffer);
    return -1;
  }
  int count = 0;
  const int found = TDataIO::LoadTrend(stk, day->Date(), buffer, &count, request ? requestId : 0);
  count = found ? std::clamp(count, 0, kTrendDayRecords) : 0;
  MinuteRecord *records = day->Records();
  // The whole day is cleared, so that minutes past count hold zeros rather than the values of an
  // earlier read.
  std::memset(static_cast<void *>(records), 0, kTrendDayRecords * sizeof(MinuteRecord));
  for (int i = 0; i < count; ++i) {
    records[i].close = buffer[i].price;
    records[i].volume = buffer[i].volume;
    records[i].amount = buffer[i].amount;
  }
  EMemFree(buffer);
  day->SetRecordCount(count);
  day->SetReadState(found ? DayReadState::Read : DayReadState::Missing);
  // A day found with no minutes returns 0, and the callers, which test for a negative result,
  // count it as read.
  return found ? count : -1;
}

// ---------------------------------------------------------------------------------------
// Layout

void CMultiTrend::Layout(const STKPTR &stk, DWORD options, int leftAxis, int rightAxis, int title, int timeLabelWidth,
                         int bottomAxis) {
  // 1.
  margins_ = TrendMargins{leftAxis, rightAxis, title, timeLabelWidth, bottomAxis};
  // Zero means "no value yet" in these ranges, so they start empty at every layout; otherwise
  // extremes of removed days would survive.
  ranges_ = TrendRanges{};
  columns_.RemoveAll();
  const int n = DayCount();
  if (n == 0) return;
  // 2. and 3. Column positions and columns.
  const int width = chart_.right - chart_.left - leftAxis - rightAxis;
  for (int a = 0; a < n; ++a) {
    _TickData *d = Day(a);
    d->SetColumnPosition(n == 1 ? COLUMN_ONLY : a == 0 ? COLUMN_FIRST : a == n - 1 ? COLUMN_LAST : COLUMN_MIDDLE);
    RECT c{};
    const int64_t w = width;
    // The edges come from a * w / n rather than from a summed column width, so rounding leaves no
    // gaps. With chart_.left 0, a left axis of 60, w 1000 and three days, the columns are 1 to
    // 393, 394 to 726, and 727 to 1060 plus the right axis. The outer columns contain the axes.
    c.left = a == 0 ? chart_.left + 1 : chart_.left + leftAxis + static_cast<LONG>(a * w / n) + 1;
    c.right = chart_.left + leftAxis + static_cast<LONG>((a + 1) * w / n) + (a == n - 1 ? rightAxis : 0);
    c.top = chart_.top;
    c.bottom = chart_.bottom;
    d->SetRect(c);
    d->SetMargins(TrendMargins{a == 0 ? leftAxis : 0, a == n - 1 ? rightAxis : 0, title, timeLabelWidth, bottomAxis});
    columns_.Add(c);
  }
  // 4. Extremes over the days.
  bool haveHighOI = false;
  bool haveLowOI = false;
  for (int a = 0; a < n; ++a) {
    _TickData *d = Day(a);
    d->FillOpenInterest();
    const DWORD hi = d->MaxPrice();
    const DWORD lo = d->MinPrice();
    const float highOI = d->MaxOpenInterest();
    const float lowOI = d->MinOpenInterest();
    d->SetOwnOpenInterest(highOI, lowOI);
    // A highest price of 0 marks a day without prices; its lowest must not enter the common
    // minimum.
    if (hi != 0) {
      ranges_.highest = std::max<int64_t>(ranges_.highest, hi);
      ranges_.lowest = ranges_.lowest == 0 ? lo : std::min<int64_t>(ranges_.lowest, lo);
    }
    ranges_.highestVolume = std::max(ranges_.highestVolume, d->MaxVolume());
    if (highOI != 0) {
      // The flag makes the first non-zero value replace the initial one instead of being compared
      // with it.
      ranges_.highestOI = haveHighOI ? std::max(ranges_.highestOI, highOI) : highOI;
      haveHighOI = true;
    }
    if (lowOI != 0) {
      ranges_.lowestOI = haveLowOI ? std::min(ranges_.lowestOI, lowOI) : lowOI;
      haveLowOI = true;
    }
  }
  // 5. to 9.
  WidenToDayRange(stk);
  // Recorded before ReferencePrice, which makes up a range when there is none; ChoosePriceLines
  // must not fit line steps to a made-up range.
  const bool hadRange = ranges_.highest != 0 || ranges_.lowest != 0;
  ReferencePrice(stk, options);
  ChoosePriceLines(stk, hadRange);
  ChooseVolumeRange(stk);
  // 10. Every day with the common ranges.
  for (int a = 0; a < n; ++a) {
    _TickData *d = Day(a);
    // Shared ranges, step and pane ratio are meant to give equal heights in all columns, which is
    // why PriceAtY and VolumeAtY ask the first day alone.
    d->SetRanges(ranges_);
    d->SetFixedStep(fixedStep_);
    d->Layout(stk, ratio_, halfLines_);
  }
  // 11. Several days: only the first and the last time line of each.
  if (n > 1) {
    for (int a = 0; a < n; ++a) {
      _TickData *d = Day(a);
      TimeLine *lines = d->TimeLines();
      for (int i = 1; i + 1 < d->TimeLineCount(); ++i) lines[i].draw = 0;
    }
  }
}

void CMultiTrend::WidenToDayRange(const STKPTR &stk) {
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const bool hasPrice = ranges_.highest != 0 || ranges_.lowest != 0;
  auto widen = [this](DWORD low, DWORD high) {
    // A lowest of 0 stands for none yet, and a plain minimum would keep it.
    if (low != 0) ranges_.lowest = ranges_.lowest == 0 ? low : std::min<int64_t>(ranges_.lowest, low);
    if (high != 0) ranges_.highest = std::max<int64_t>(ranges_.highest, high);
  };
  if (IsSingleHistoryDay()) {
    char code[8] = {};
    BarRecord bars[2];
    if (inst.market != nullptr && inst.market->CodeOf(stk.index, code) &&
        TDataIO::LoadBars(stk.market, code, Day(0)->Date(), bars)) {
      widen(bars[1].low, bars[1].high);
    }
    return;
  }
  if (inst.quote == nullptr) return;
  if (DayCount() == 1) {
    // Without price points the quote alone sets no range, and ReferencePrice then builds one
    // around the reference.
    if (!hasPrice) return;
    // For the current day alone the quote's low and high replace the extremes of the minutes; with
    // several days they can only widen them.
    if (inst.quote->low != 0) ranges_.lowest = inst.quote->low;
    if (inst.quote->high != 0) ranges_.highest = inst.quote->high;
    return;
  }
  widen(inst.quote->low, inst.quote->high);
}

int64_t CMultiTrend::ReferencePrice(const STKPTR &stk, DWORD options) {
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const int64_t divisor = inst.divisor;
  // Step 3 uses this unit to raise a reference whose remainder is at least half a unit: with u =
  // 10, 1237 becomes 1240. 1233 is left as it is, and the division in ChoosePriceLines drops its
  // remainder.
  const int64_t u = PriceUnit(inst.divisor, inst.decimals);
  const bool hasRange = ranges_.highest != 0 || ranges_.lowest != 0;
  // 1.
  int64_t ref = 0;
  if (IsSingleHistoryDay()) {
    const _TickData *day = Day(0);
    char code[8] = {};
    BarRecord bars[2];
    if (inst.market != nullptr && inst.market->CodeOf(stk.index, code) &&
        TDataIO::LoadBars(stk.market, code, day->Date(), bars)) {
      ref = bars[0].carried != 0 ? bars[0].carried : bars[0].close;
    } else if (day->RecordCount() == 0) {
      ref = Midpoint(ranges_.highest, ranges_.lowest);
    } else {
      ref = day->Records()[0].close;
    }
  } else if (inst.quote != nullptr) {
    ref = inst.quote->reference;
  }
  // 2.
  if (ref == 0 && !hasRange) {
    // With neither a reference nor prices, 100 times the divisor serves as the middle, so that the
    // axis still has a range.
    ref = divisor * 100;
  } else if (ref == 0 || ((options & kTrendOptionRangeCentre) && hasRange)) {
    ref = Midpoint(ranges_.highest, ranges_.lowest);
  }
  // 3.
  if (u != 1 && ref % u >= u * 5 / 10) ref += u - ref % u;
  // 4.
  if (!hasRange) {
    // Ten per cent either way: a reference of 1000 gives 900 to 1100.
    ranges_.highest = Trunc(ref + ref * 0.1);
    ranges_.lowest = Trunc(ref - ref * 0.1);
  }
  // 5.
  if (ref < 1) {
    // The reference is still below 1: a range with an end at 0 is replaced by 0 to twice the
    // divisor, centred on the divisor, and any other range gives its midpoint.
    if (ranges_.highest == 0 || ranges_.lowest == 0) {
      ranges_.highest = divisor * 2;
      ranges_.lowest = 0;
      ref = divisor;
    } else {
      ref = Midpoint(ranges_.highest, ranges_.lowest);
    }
  }
  // 6.
  if (ref == ranges_.highest && ref == ranges_.lowest) {
    ranges_.highest = Trunc(ref + ref * 0.1);
    ranges_.lowest = Trunc(ref - ref * 0.1);
  } else if (ref >= ranges_.highest) {
    ranges_.highest = 2 * ref - ranges_.lowest;
  } else if (ranges_.lowest >= ref) {
    ranges_.lowest = 2 * ref - ranges_.highest;
  } else if (ranges_.highest - ref >= ref - ranges_.lowest) {
    // The end farther from the reference stays and the other is mirrored: a reference of 100 with
    // 90 to 130 becomes 70 to 130.
    ranges_.lowest = 2 * ref - ranges_.highest;
  } else {
    ranges_.highest = 2 * ref - ranges_.lowest;
  }
  // 7.
  if (ref > 0 && static_cast<double>(ranges_.highest - ref) / static_cast<double>(ref) < 0.0001) {
    // Keeps a nearly flat day from stretching over the whole pane: around 100000 the range is at
    // least 99990 to 100010.
    ranges_.highest = Trunc(ref + ref * 0.0001);
    ranges_.lowest = Trunc(ref - ref * 0.0001);
  }
  ranges_.reference = ref;
  return ref;
}

void CMultiTrend::ChoosePriceLines(const STKPTR &stk, bool hadRange) {
  halfLines_ = 0;
  fixedStep_ = 0;
  if (!hadRange) return;
  const int chartHeight = chart_.bottom - chart_.top;
  // Height of the price pane: the chart without two title rows and the bottom axis, times the pane
  // ratio.
  const int e = static_cast<int>(static_cast<float>(chartHeight - 2 * margins_.title - margins_.bottomAxis) * ratio_);
  // At most 29 half-lines: 59 lines stay within a day's grid table.
  const int j = std::clamp(static_cast<int>(e / 2.0 / 35 + 0.5), 1, kMaxHalfLines);
  // j allows about 35 pixels per line and k about 45, so k is never the larger count. A pane of
  // 500 pixels gives j = 7 and k = 6.
  const int k = std::clamp(static_cast<int>(e / 2.0 / 45 + 0.5), 1, kMaxHalfLines);
  const int64_t u = GetPriceUnit(stk);
  // The top is rounded to the nearest unit and the bottom is cut to a whole one; m then counts the
  // units from the bottom to the reference.
  const int64_t top = (u * 5 / 10 + ranges_.highest) / u;
  const int64_t bottom = ranges_.lowest / u;
  const int64_t m = ranges_.reference / u - bottom;
  const int c = std::max(k, std::min(j, 7));
  // So few units that each line can stand for a single one; spare lines are accepted.
  if (m <= c) {
    halfLines_ = c;
    fixedStep_ = 1;
  } else {
    // Takes the smallest count from k to j that divides m: with 6 and 7, m = 14 gives 7 half-lines
    // of 2 units. When none divides it, as for 13, both values stay 0.
    for (int count = k; count <= j; ++count) {
      if (m % count != 0) continue;
      halfLines_ = count;
      fixedStep_ = static_cast<int>(m / count);
      break;
    }
  }
  ranges_.highest = top * u;
  ranges_.lowest = bottom * u;
}

void CMultiTrend::ChooseVolumeRange(const STKPTR &stk) {
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const int chartHeight = chart_.bottom - chart_.top;
  const int e = static_cast<int>(static_cast<float>(chartHeight - 2 * margins_.title - margins_.bottomAxis) * ratio_);
  const int g = chartHeight - e - margins_.bottomAxis - 3 * margins_.title;
  const int lines = VolumeIntervals(g);
  // 8.
  // Volumes labelled in hundreds take whole hundreds per line, so that every label is a
  // whole number of its own (not 1, 1, 1, 0 for a highest volume of 120).
  const double unit = inst.VolumeInHundreds() ? 100.0 : 1.0;
  double volume = ranges_.highestVolume;
  // A volume below the number of lines is raised so that each interval covers at least one unit.
  if (lines > volume) volume = lines * unit;
  ranges_.highestVolume = static_cast<float>(RaiseToMultiple(volume, lines * unit));
  // 9.
  const double h = lines / 2;
  double high = ranges_.highestOI;
  const double low = ranges_.lowestOI;
  // A constant open interest has no span to divide, so its top is lifted: with 6 lines h is 3, and
  // 100 to 100 becomes 100 to 103.
  if (high == low) high += h;
  if (high - low < h) high = high - h > 0 ? 2 * high - h : h;
  // The span is fitted to h, not the top value itself, so the lower end stays where the data put
  // it.
  high = low + RaiseToMultiple(high - low, h);
  ranges_.highestOI = static_cast<float>(high);
}

// ---------------------------------------------------------------------------------------
// Cross-hair

int CMultiTrend::DayAtX(int x) const {
  const RECT *c = columns_.GetItems();
  // The columns belong to the last layout while the days may have changed since, so both counts
  // limit the search.
  for (int i = 0; i < columns_.GetSize() && i < DayCount(); ++i) {
    if (c[i].left <= x && x <= c[i].right) return i;
  }
  return -1;
}

const TrendPoint *CMultiTrend::SetCursorAtX(int x) {
  const int d = DayAtX(x);
  if (d < 0) return nullptr;
  const int m = MinuteAtX(*Day(d), x);
  if (m < 0) return nullptr;
  // The cursor changes only once both a day and a point are found; a miss leaves it where it was.
  // cursorX_ takes the point's x, not the x passed in.
  cursorDay_ = d;
  cursorMinute_ = m;
  const TrendPoint *p = Day(d)->PricePoints() + m;
  cursorX_ = p->x;
  return p;
}

const TrendPoint *CMultiTrend::PointAtX(int x, bool *history) const {
  const int d = DayAtX(x);
  if (d < 0) return nullptr;
  const int m = MinuteAtX(*Day(d), x);
  if (m < 0) return nullptr;
  if (history) *history = Day(d)->IsHistory();
  return Day(d)->PricePoints() + m;
}

float CMultiTrend::AveragePriceAtX(int x) const {
  const int d = DayAtX(x);
  if (d < 0) return 0;
  const int m = MinuteAtX(*Day(d), x);
  const TrendPoint *a = Day(d)->AveragePoints();
  // The average line is indexed like the price points, so the minute found for the price serves
  // here too.
  return m < 0 || a == nullptr ? 0.0f : a[m].value;
}

int64_t CMultiTrend::PriceAtY(int y) const { return DayCount() > 0 ? Day(0)->YToPrice(y) : -1; }

int64_t CMultiTrend::VolumeAtY(int y) const { return DayCount() > 0 ? Day(0)->YToVolume(y) : -1; }

const TrendPoint *CMultiTrend::MoveCursor(int step, int *x) {
  const _TickData *day = Day(cursorDay_);
  if (day == nullptr || day->PointCount() == 0 || day->PricePoints() == nullptr) return nullptr;
  int d = cursorDay_;
  // The day may hold fewer points than when the cursor was set, so the stored minute is limited
  // before stepping.
  int m = std::min(cursorMinute_, day->PointCount() - 1) + step;
  if (m < 0 || m >= day->PointCount()) {
    // Into the neighbouring day with points, or stay at this day's end.
    m -= step;
    // From minute 239 of a day with 240 points a step forwards leads to minute 0 of the next day
    // that has points; days without points are skipped. If there is none, the cursor stays at 239.
    for (int next = d + step; next >= 0 && next < DayCount(); next += step) {
      const _TickData *o = Day(next);
      if (o->PointCount() == 0 || o->PricePoints() == nullptr) continue;
      d = next;
      m = step > 0 ? 0 : o->PointCount() - 1;
      break;
    }
  }
  cursorDay_ = d;
  cursorMinute_ = m;
  const TrendPoint *p = Day(d)->PricePoints() + m;
  cursorX_ = p->x;
  if (x) *x = p->x;
  return p;
}

const TrendPoint *CMultiTrend::CursorNext(int *x) { return MoveCursor(1, x); }

const TrendPoint *CMultiTrend::CursorPrev(int *x) { return MoveCursor(-1, x); }

void CMultiTrend::GetPlotRect(RECT *rect) const {
  rect->left = chart_.left + margins_.leftAxis;
  rect->top = chart_.top + 2 * margins_.title;
  rect->right = chart_.right - margins_.rightAxis;
  rect->bottom = chart_.bottom - margins_.bottomAxis;
}

// Without days the result is 0.7, the value ratio_ starts with, and not a ratio set since.
float CMultiTrend::GetPriceRatio() const { return DayCount() > 0 ? Day(0)->Ratio() : 0.7f; }

int CMultiTrend::DividerY() const { return DayCount() > 0 ? Day(0)->Divider() : 0; }
