/*
 * Turns the minute records of one trading day into grids, labels and screen points that a view can
 * draw, and maps screen heights back to values. Loading fills the record buffer and takes the
 * instrument's units; the caller then supplies column, margins, ranges and date before asking for
 * a layout. A layout clears the old tables, splits the column into panes, builds the price grid,
 * and places points by looking them up in that grid. The volume pane comes last because it reuses
 * the x positions of the price points. Margins, ranges and tables are shared state, so the reverse
 * mappings answer for the latest layout.
 */
#include "trendchart/_TickData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TTradeTime.h"
#include "elib/EMem.h"
#include "techchart/TickDifferences.h"
#include "trendchart/TrendGrid.h"
#include "trendchart/TrendInstrument.h"

namespace {

// Compared with a strict "above", so a ratio of exactly 0.9f still gets a volume pane.
constexpr float kNoVolumePaneRatio = 0.9f;

// The clock time of minute slot k in minutes after midnight (0 without a market).
int SlotTime(const TrendInstrument &inst, int k) {
  return inst.market ? inst.market->MinuteToTime(inst.category, k) : 0;
}

}  // namespace

_TickData::_TickData() = default;

_TickData::~_TickData() {
  // The object owns this block, and copying is deleted in the header, so it has one owner to free
  // it.
  if (records_ != nullptr) EMemFree(records_);
}

// ---------------------------------------------------------------------------------------
// Loading

bool _TickData::EnsureRecords() {
  const size_t bytes = static_cast<size_t>(kTrendDayRecords) * sizeof(MinuteRecord);
  // A block that is large enough is kept with its contents. A smaller one is freed before the new
  // request, so its records are lost rather than copied over.
  if (records_ != nullptr && EMemSize(records_) >= bytes) return true;
  if (records_ != nullptr) EMemFree(records_);
  records_ = static_cast<MinuteRecord *>(EMemAlloc(bytes));
  if (records_ == nullptr) {
    // The failed allocation has already left records_ null, so the destructor has nothing to free;
    // the count must agree with that.
    recordCount_ = 0;
    ShowChartMemoryError();
    return false;
  }
  return true;
}

bool _TickData::StartLoad(const STKPTR &stk) {
  // Zeroed before anything can fail, so a failed load leaves an empty day instead of the previous
  // instrument's records.
  recordCount_ = 0;
  if (!EnsureRecords()) return false;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = inst.decimals;
  divisor_ = inst.divisor;
  minuteSlots_ = inst.slots;
  return true;
}

bool _TickData::LoadToday(const MinuteRecord *series, int count, const STKPTR &stk) {
  if (!StartLoad(stk)) return false;
  if (series != nullptr && count > 0) {
    // The cap matches the size of the buffer made by StartLoad. The count kept is the one the
    // builder returns, not the one passed in.
    recordCount_ = BuildTickDifferences(stk, series, std::min(count, kTrendDayRecords), records_);
  }
  readState_ = DayReadState::Read;
  return true;
}

// Unlike LoadToday this leaves readState_ alone, so the caller sets it. A null source or a count
// of 0 or less gives an empty day and still returns true.
bool _TickData::LoadRecords(const MinuteRecord *records, int count, const STKPTR &stk) {
  if (!StartLoad(stk)) return false;
  const int n = records != nullptr ? std::clamp(count, 0, kTrendDayRecords) : 0;
  if (n > 0) std::memcpy(static_cast<void *>(records_), records, static_cast<size_t>(n) * sizeof(MinuteRecord));
  recordCount_ = n;
  return true;
}

void _TickData::SetRecordCount(int count) {
  // Changes only how many records count as valid; the contents of the buffer are not touched.
  // Without a buffer the count stays 0, which keeps the loops over records_ from running.
  recordCount_ = records_ != nullptr ? std::clamp(count, 0, kTrendDayRecords) : 0;
}

void _TickData::SetRect(const RECT &column) { column_ = column; }

// ---------------------------------------------------------------------------------------
// Extremes

DWORD _TickData::MaxPrice() const {
  DWORD v = 0;
  for (int i = 0; i < recordCount_; ++i) v = std::max(v, records_[i].close);
  return v;
}

DWORD _TickData::MinPrice() const {
  DWORD v = 0;
  for (int i = 0; i < recordCount_; ++i) {
    const DWORD p = records_[i].close;
    // A close of 0 is skipped and v == 0 means nothing found yet: closes of 0, 4010 and 3990 give
    // 3990.
    if (p != 0 && (v == 0 || p < v)) v = p;
  }
  return v;
}

float _TickData::MaxVolume() const {
  float v = 0;
  // The first record seeds the result, so a day of purely negative values gives its true maximum
  // rather than 0.
  for (int i = 0; i < recordCount_; ++i) v = i == 0 ? records_[i].volume : std::max(v, records_[i].volume);
  return v;
}

float _TickData::MaxOpenInterest() const {
  float v = 0;
  for (int i = 0; i < recordCount_; ++i) v = i == 0 ? records_[i].amount : std::max(v, records_[i].amount);
  return v;
}

float _TickData::MinOpenInterest() const {
  float v = 0;
  // Zeros count here, unlike in MinPrice: 0, 500, 480 gives 0. After FillOpenInterest the same
  // records give 480.
  for (int i = 0; i < recordCount_; ++i) v = i == 0 ? records_[i].amount : std::min(v, records_[i].amount);
  return v;
}

void _TickData::FillOpenInterest() {
  // Running backwards carries one value over a whole run of gaps: 0, 0, 500 becomes 500, 500, 500.
  // The last record has no successor and keeps its value.
  for (int i = recordCount_ - 2; i >= 0; --i) {
    if (records_[i].amount <= 0) records_[i].amount = records_[i + 1].amount;
  }
}

// ---------------------------------------------------------------------------------------
// Layout

void _TickData::Layout(const STKPTR &stk, float ratio, int halfLines) {
  // 1. The instrument, the ratio, the date label; every table cleared.
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = inst.decimals;
  divisor_ = inst.divisor;
  minuteSlots_ = inst.slots;
  futures_ = inst.IsFutures();
  ratio_ = ratio;
  if (recordCount_ > 0) {
    std::snprintf(dateLabel_, sizeof dateLabel_, "%02u/%02u", PackTimeMonth(date_), PackTimeDay(date_));
  } else {
    dateLabel_[0] = 0;  // a day emptied since (reloaded, another instrument) shows no old date
  }
  // Cleared before the first possible early return, so a layout that runs out of memory shows no
  // lines or points of the previous one.
  std::memset(priceGrid_, 0, sizeof priceGrid_);
  std::memset(volumeGrid_, 0, sizeof volumeGrid_);
  std::memset(timeLines_, 0, sizeof timeLines_);
  std::memset(timeLabels_, 0, sizeof timeLabels_);
  priceLineCount_ = volumeLineCount_ = timeLineCount_ = timeLabelCount_ = 0;
  pointCount_ = 0;
  for (TrendPoint *t : {price_.points, volume_.points, average_.points, oi_.points}) {
    // A table can still be null here: before its first use, or after the average or open-interest
    // table was freed.
    if (t != nullptr) std::memset(static_cast<void *>(t), 0, static_cast<size_t>(kTrendPointSlots) * sizeof(TrendPoint));
  }
  // 2. and 3. The panes, corrected for panes too small for their captions.
  SplitPanes(column_, ratio, margins_.title, margins_.bottomAxis, &pricePane_, &volumePane_);
  PaneFit fit;
  // May change the title and bottom-axis heights in margins_ itself, so the steps below must read
  // them after this call. The change lasts until SetMargins is called again.
  if (ratio <= kNoVolumePaneRatio) fit = FitPanesToCaptions(column_, false, &pricePane_, &volumePane_, &margins_.title, &margins_.bottomAxis);
  // 4.
  if (!LayoutPricePane(inst, halfLines, fit.priceCaption, fit.volumeCaption)) return;
  LayoutVolumePane();
}

bool _TickData::LayoutPricePane(const TrendInstrument &inst, int halfLines, bool priceCaption, bool volumeCaption) {
  // Asked for at each layout because LayoutAverage frees its table on a day without an average
  // line.
  if (!price_.Ensure(kTrendPointSlots, kTrendPointSlots) ||
      !volume_.Ensure(kTrendPointSlots, kTrendPointSlots) ||
      !average_.Ensure(kTrendPointSlots, kTrendPointSlots)) {
    return false;
  }
  const POINT none{kNoCaption, kNoCaption};
  const int captionX = pricePane_.left + margins_.leftAxis + 2;
  dayCaption_ = priceCaption ? POINT{column_.left + 2, column_.top + 2} : none;
  priceCaption_ = priceCaption ? POINT{captionX, column_.top + margins_.title + 4} : none;
  volumeCaption_ = volumeCaption ? POINT{captionX, volumePane_.top + 4} : none;
  topBorder_ = RECT{pricePane_.left - 1, pricePane_.top + margins_.title, pricePane_.right + 1, pricePane_.top + margins_.title};
  bottomBorder_ = RECT{pricePane_.left - 1, pricePane_.bottom, pricePane_.right + 1, pricePane_.bottom};
  divider_ = ratio_ > kNoVolumePaneRatio ? -10 : pricePane_.bottom;

  const unsigned unit = PriceUnit(divisor_, decimals_);
  // The order matters: PriceToY reads the price grid, the time axis writes hours and minutes for
  // pointCount_ points, label thinning needs the labels, and the average copies x and y from the
  // price points.
  LayoutPriceGrid(halfLines, unit);
  pointCount_ = std::min(recordCount_, kTrendPointSlots);
  LayoutTimeAxis(inst);
  ThinLabels();
  LayoutPricePoints(unit);
  LayoutAverage(unit);
  return true;
}

void _TickData::LayoutPriceGrid(int halfLines, unsigned unit) {
  const int plotHeight = std::max(0, pricePane_.bottom - pricePane_.top - 2 * margins_.title);
  int lines = 0;
  if (halfLines > 0) {
    lines = 2 * std::min(halfLines, kMaxHalfLines) + 1;
  } else {
    // About one half-line per 60 pixels: a height of 130 gives 2 above, 2 below and the reference,
    // 5 lines, unless kMaxHalfLines caps it. The lower bound of 2 keeps at least 3 lines, so h and
    // lines - 1 are not 0.
    lines = std::clamp(2 * (plotHeight / 60), 2, 2 * kMaxHalfLines) + 1;
  }
  const int h = (lines - 1) / 2;
  const int top = pricePane_.top + 2 * margins_.title;
  const int64_t u = unit;
  const int64_t ref = ranges_.reference / u;
  for (int i = 0; i < lines; ++i) {
    GridLine &l = priceGrid_[i];
    // Multiplying before dividing puts the last line exactly at the bottom of the plot: 5 lines
    // over 250 pixels lie at 0, 62, 125, 187 and 250.
    l.y1 = l.y2 = top + plotHeight * i / (lines - 1);
    l.x1 = PlotLeft();
    l.x2 = pricePane_.right - margins_.rightAxis;
    int64_t v = ref;
    if (i != h && fixedStep_ != 0) {
      // The step is in display units and ignores the day's range: reference 400, step 5 and h = 2
      // give 410, 405, 400, 395, 390.
      v = i < h ? ref + static_cast<int64_t>(fixedStep_) * (h - i) : ref - static_cast<int64_t>(i - h) * fixedStep_;
    } else if (i < h) {
      // Each half has its own scale, so the reference stays in the middle. With unit 1, reference
      // 4000, highest 4050, lowest 3960 and h = 2 the lines read 4050, 4025, 4000, 3980, 3960.
      v = (ranges_.reference + (ranges_.highest - ranges_.reference) * (h - i) / h) / u;
    } else if (i > h) {
      v = ref - (ranges_.reference - ranges_.lowest) * (i - h) / h / u;
    }
    l.value = static_cast<float>(v);
    // A reference below one display unit gives no percent.
    l.percent = ref != 0 ? static_cast<float>(static_cast<double>(v - ref) * 100.0 / static_cast<double>(ref)) : 0.0f;
    l.side = i < h ? GRID_ABOVE : i == h ? GRID_REFERENCE : GRID_BELOW;
  }
  priceLineCount_ = lines;
  MarkGridLabels(priceGrid_, lines);
}

void _TickData::LayoutTimeAxis(const TrendInstrument &inst) {
  const int n = minuteSlots_;
  const int width = PlotWidth();
  const int plotTop = pricePane_.top + 2 * margins_.title;
  const bool firstColumn = columnPosition_ == COLUMN_ONLY || columnPosition_ == COLUMN_FIRST;
  const bool lastColumn = columnPosition_ == COLUMN_ONLY || columnPosition_ == COLUMN_LAST;
  int previous = 0;
  for (int k = 0; k < n; ++k) {
    const int raw = SlotTime(inst, k);
    const int t = k == n - 1 ? raw + 1 : raw;
    if (k < pointCount_) {
      // The slot after a break shows the minute after the slot before it.
      const int shown = k > 0 && t > previous + 1 ? previous + 1 : t;
      price_.points[k].hour = shown / 60;
      price_.points[k].minute = shown % 60;
    }
    previous = raw;
    // An inner slot is judged by the minute that ends it, so 09:29 yields the 09:30 line, drawn
    // one position further on. Slot n - 2 keeps its own time and place, since one step further is
    // the last slot, which has a line of its own.
    const int labelTime = k == 0 || k == n - 2 ? raw : raw + 1;
    const int position = k == 0 ? 0 : k == n - 1 ? n - 1 : k == n - 2 ? n - 2 : k + 1;
    // The first and last slots get a line whatever their time; the others only on full and half
    // hours.
    if (labelTime % 30 != 0 && k != 0 && k != n - 1) continue;
    // Position n - 1 falls on the full plot width. The division needs minuteSlots_ to be at least
    // 2.
    const int x = PlotLeft() + static_cast<int>(static_cast<int64_t>(position) * width / (n - 1));
    if (timeLineCount_ < kGridLineSlots) {
      TimeLine &line = timeLines_[timeLineCount_++];
      line.x1 = line.x2 = x;
      const bool fromTitle = (k == 0 && firstColumn) || (k == n - 1 && lastColumn);
      line.y1 = fromTitle ? pricePane_.top + margins_.title : plotTop;
      line.y2 = pricePane_.bottom;
      // Hours times 100 plus the minutes as hundredths of an hour, so 10:30 becomes 1050, not
      // 1030.
      line.time = (labelTime / 60) * 100 + (labelTime % 60) * 100 / 60;
      line.draw = 1;
    }
    if (timeLabelCount_ < kTimeLabelSlots) {
      TimeLabel &label = timeLabels_[timeLabelCount_++];
      label.x = x - margins_.timeLabelWidth / 2;
      label.y = volumePane_.bottom - margins_.bottomAxis + 2;
      int hour = labelTime / 60;
      // Only the label text uses the hour after this call; line.time above is built from the
      // unshifted time.
      if (inst.market != nullptr) TTradeTime::ShiftHour(inst.market->marketNo, inst.category, hour);
      label.minute = labelTime % 60;
      std::snprintf(label.text, sizeof label.text, "%02d:%02d", hour % 100, label.minute);
    }
  }
  if (timeLineCount_ > 0) {
    --timeLines_[0].x1;
    --timeLines_[0].x2;
  }
  if (timeLabelCount_ > 0) --timeLabels_[0].x;
}

void _TickData::ThinLabels() {
  const int n = timeLabelCount_;
  if (n == 0) return;
  const int gap = margins_.timeLabelWidth + 5;
  // Finds the smallest stride at which neighbouring kept labels are at least gap apart. If none
  // fits, s ends at n and only the first label is shown.
  int s = 1;
  for (; s < n; ++s) {
    bool apart = true;
    for (int j = 0; j + s < n && apart; j += s) apart = timeLabels_[j + s].x - timeLabels_[j].x >= gap;
    if (apart) break;
  }
  // Keeps the labels on the same minute as the first. With half-hourly labels from 09:00, a stride
  // of 3 would show 10:30 next, so it becomes 4 and shows 11:00.
  if (s != 1 && s < n && timeLabels_[s].minute != timeLabels_[0].minute) ++s;
  for (int j = 0; j < n; ++j) timeLabels_[j].shown = j % s == 0 ? 1 : 0;
}

void _TickData::LayoutPricePoints(unsigned unit) {
  const int n = minuteSlots_;
  const int width = PlotWidth();
  const int right = pricePane_.right - margins_.rightAxis - 1;
  for (int k = 0; k < pointCount_; ++k) {
    const MinuteRecord &r = records_[k];
    TrendPoint &p = price_.points[k];
    // The last slot would land on the right edge of the plot; the limit holds it one pixel inside.
    p.x = std::min(PlotLeft() + static_cast<int>(static_cast<int64_t>(k) * width / (n - 1)), right);
    // Rounds the close to the nearest display unit: with unit 10, 40056 becomes (5 + 40056) / 10 =
    // 4006.
    p.y = PriceToY(static_cast<double>((static_cast<int64_t>(unit) * 5 / 10 + r.close) / unit));
    p.value = static_cast<float>(static_cast<double>(r.close) / divisor_);
    p.price = r.close;
    p.volume = r.volume;
    p.third = r.amount;
  }
}

void _TickData::LayoutAverage(unsigned unit) {
  double turnover = 0;
  double volume = 0;
  bool any = false;
  for (int k = 0; k < pointCount_; ++k) {
    const MinuteRecord &r = records_[k];
    // A record with turnover supplies the running total itself and replaces the sum; one without
    // adds close times volume. Closes of 4000 on volume 10 and 4010 on volume 30 average 160300 /
    // 40 = 4007.5.
    turnover = r.money != 0 ? r.money : turnover + static_cast<double>(r.close) * r.volume;
    volume += r.volume;
    TrendPoint &a = average_.points[k];
    // A minute without volume repeats the previous average at its own x. In the first slot the
    // line starts at the price point's height instead. The test also keeps a zero volume sum out
    // of the division below.
    if (volume == 0 || std::fabs(r.volume) <= 0.00001) {
      if (k == 0) {
        a = TrendPoint{};
        a.y = price_.points[0].y;
        a.value = static_cast<float>(r.close);
      } else {
        a = average_.points[k - 1];
      }
      a.x = price_.points[k].x;
      continue;
    }
    any = true;
    const double average = turnover / volume;
    a = TrendPoint{};
    a.x = price_.points[k].x;
    a.y = PriceToY(average / unit);
    // Not divided by divisor_, unlike the value of a price point.
    a.value = static_cast<float>(average);
  }
  // Freeing the table makes AveragePoints return null, which is how a reader learns there is no
  // line.
  if (!any) average_.Free();
}

void _TickData::LayoutVolumePane() {
  // Height between title and bottom axis. Below 1 no volume grid is built and the line count stays
  // at the 0 set by Layout.
  const int g = volumePane_.bottom - volumePane_.top - margins_.title - margins_.bottomAxis;
  if (g >= 1) {
    VolumeGridLayout layout{};
    layout.top = volumePane_.top + margins_.title;
    layout.g = g;
    layout.intervals = VolumeIntervals(g);
    layout.x1 = volumePane_.left + margins_.leftAxis;
    layout.x2 = volumePane_.right - margins_.rightAxis;
    layout.lastX1 = pricePane_.left;
    layout.lastX2 = pricePane_.right;
    layout.highest = ranges_.highestVolume;
    layout.step = static_cast<double>(ranges_.highestVolume) / layout.intervals;
    layout.futures = futures_;
    layout.lowOI = ranges_.lowestOI;
    layout.highOI = ranges_.highestOI;
    LayoutVolumeGrid(layout, volumeGrid_);
    volumeLineCount_ = layout.intervals + 1;
  }
  // Volume bars.
  const int base = volumePane_.bottom - margins_.bottomAxis;
  // Avoids dividing by a highest volume of 0; in this case, or with under 3 pixels of height, the
  // bars lie on the base line.
  const bool flat = ranges_.highestVolume == 0 || g < 3;
  for (int k = 0; k < pointCount_; ++k) {
    const MinuteRecord &r = records_[k];
    TrendPoint &b = volume_.points[k];
    b.x = price_.points[k].x;
    // The highest volume stops 2 pixels below the top grid line. With g = 102 and a highest volume
    // of 200, a volume of 50 rises 25 pixels.
    b.y = flat ? base : base - static_cast<int>(static_cast<double>(r.volume) * (g - 2) / ranges_.highestVolume);
    b.value = r.volume;
    b.price = r.close;
    b.volume = r.volume;
    b.third = r.amount;
  }
  // Open interest of futures markets.
  if (!futures_) {
    oi_.Free();
    return;
  }
  // Failure here costs only the open-interest line; the grid and bars are already complete.
  if (!oi_.Ensure(kTrendPointSlots, kTrendPointSlots)) return;
  const int right = pricePane_.right - margins_.rightAxis - 1;
  for (int k = 0; k < pointCount_; ++k) {
    TrendPoint &o = oi_.points[k];
    o = TrendPoint{};
    o.x = std::min(price_.points[k].x, right);
    o.y = OpenInterestToY(records_[k].amount);
    o.value = records_[k].amount;
  }
}

// ---------------------------------------------------------------------------------------
// Mappings

int _TickData::PriceToY(double value) const {
  const int n = priceLineCount_;
  if (n < 2) return n == 1 ? priceGrid_[0].y1 : 0;
  const GridLine *l = priceGrid_;
  // Line values fall from top to bottom. Values outside the grid are held just inside it, 1 pixel
  // below the top line or 2 above the bottom one.
  if (value > l[0].value) return l[0].y1 + 1;
  if (value < l[n - 1].value) return l[n - 1].y1 - 2;
  const int i = EnclosingPair(l, n, value);
  if (i >= 0) {
    const double hi = l[i].value;
    const double lo = l[i + 1].value;
    const int span = l[i + 1].y1 - l[i].y1;
    // Interpolates upwards from the lower line: between 4050 at y 100 and 4025 at y 160, a value
    // of 4035 gives 60 * 10 / 25 = 24, so y 136. Two lines of equal value would divide by 0 and
    // use the lower line.
    int c = hi == lo ? 0 : static_cast<int>(span * (value - lo) / (hi - lo));
    // Gives values exactly on the outer lines the same inset as values beyond them.
    if (i == 0 && c == span) --c;
    if (i + 2 == n && c == 0) c = 2;
    return l[i + 1].y1 - c;
  }
  return l[n - 1].y1 - 2;
}

int _TickData::OpenInterestToY(double value) const {
  const int last = volumeLineCount_ > 0 ? volumeGrid_[volumeLineCount_ - 1].y1 : volumePane_.bottom - margins_.bottomAxis;
  // Only the first half of the volume lines, including the middle one, is handed over as the
  // open-interest scale: 5 of 9 lines. Outside futures markets the count is 0.
  const int carrying = futures_ && volumeLineCount_ > 0 ? (volumeLineCount_ - 1) / 2 + 1 : 0;
  return GridOpenInterestToY(volumeGrid_, carrying, value, last);
}

int64_t _TickData::YToPrice(int y) const { return GridValueAtY(priceGrid_, priceLineCount_, y); }

int64_t _TickData::YToVolume(int y) const { return GridValueAtY(volumeGrid_, volumeLineCount_, y); }

void _TickData::GetVolumeTitleSpan(int *top, int *bottom) const {
  if (ratio_ > kNoVolumePaneRatio) {
    *top = *bottom = -1;
    return;
  }
  *top = volumePane_.top + margins_.title;
  *bottom = volumePane_.bottom - margins_.bottomAxis;
}

void _TickData::GetVolumeRect(RECT *rect) const {
  *rect = volumePane_;
  rect->bottom -= margins_.bottomAxis;
}
