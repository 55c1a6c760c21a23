/*
 * Turns a day's trades into screen coordinates for the tick chart. Layout drives the work: it
 * reads the series again, splits the panes, picks the window start_..end_, measures its prices,
 * volumes and open interest, then lays out the price pane and, if the point tables could be had,
 * the volume pane. Grids come before points, because PriceToY and OpenInterestToY interpolate
 * between grid lines. Point tables count from the window start, so point k belongs to trade start_
 * + k; the cursor and the lookups by x depend on that. Scrolling moves first_ and takes effect at
 * the next Layout.
 */
#include "trendchart/_Tick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "datacore/CDataAgent.h"
#include "trendchart/TrendGrid.h"
#include "trendchart/TrendInstrument.h"

namespace {

constexpr float kNoVolumePaneRatio = 0.9f;
// Ticks that fit when the pixels per tick are 0.
constexpr int kTicksWithoutSpacing = 50;
// A trade below this volume weighs 1 in the average.
constexpr float kTinyVolume = 0.001f;

// Trades without volume still count: 100 with volume 2 and 103 with volume 0 average to (200 +
// 103) / 3 = 101. RangeOfWindow and the average line must use the same weights, or the line could
// leave the grid.
float AverageWeight(float volume) { return volume < kTinyVolume ? 1.0f : volume; }

// Room of a point table for `count` ticks.
int TableSize(int count) { return std::max(120, static_cast<int>(static_cast<int64_t>(count) * 133 / 100)); }

}  // namespace

_Tick::_Tick() = default;

_Tick::~_Tick() = default;

// ---------------------------------------------------------------------------------------
// Inputs

void _Tick::Load(int agent, const STKPTR &stk) {
  // Must be set before RefreshSeries, which returns at once for a negative agent.
  agent_ = agent;
  ownTicks_ = nullptr;
  RefreshSeries();
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = static_cast<int>(inst.decimals);
  divisor_ = static_cast<int>(inst.divisor);
  minuteSlots_ = inst.slots;
}

void _Tick::Load(TickRecord *ticks, int count, const STKPTR &stk) {
  // With no agent, RefreshSeries leaves ticks_ and count_ alone, so the caller's buffer survives
  // each layout.
  agent_ = -1;
  ticks_ = ownTicks_ = ticks;
  count_ = ticks != nullptr ? std::max(count, 0) : 0;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = static_cast<int>(inst.decimals);
  divisor_ = static_cast<int>(inst.divisor);
  minuteSlots_ = inst.slots;
}

void _Tick::RefreshSeries() {
  if (agent_ < 0) return;
  int n = 0;
  // Read in place; the series is changed only through the agent (FillOpenInterest).
  const void *data = CDataAgent::GetData(agent_, &n);
  ticks_ = static_cast<const TickRecord *>(data);
  count_ = data != nullptr ? n : 0;
}

// Layout passes the title and bottom margins by address to FitPanesToCaptions, so the values set
// here are starting values that a layout may change.
void _Tick::SetLayout(const RECT &chart, int leftAxis, int rightAxis, int title, int bottomAxis) {
  chart_ = chart;
  margins_ = TrendMargins{leftAxis, rightAxis, title, 0, bottomAxis};
}

// ---------------------------------------------------------------------------------------
// Layout

void _Tick::Layout(const STKPTR &stk) {
  // Comes first because everything below reads ticks_ and count_, and the agent's block may have
  // moved or grown since the last layout.
  RefreshSeries();
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = static_cast<int>(inst.decimals);
  divisor_ = static_cast<int>(inst.divisor);
  minuteSlots_ = inst.slots;
  futures_ = inst.IsFutures();
  const unsigned unit = PriceUnit(inst.divisor, inst.decimals);

  // 1. Tables cleared, ranges zeroed, the panes split.
  std::memset(priceGrid_, 0, sizeof priceGrid_);
  std::memset(volumeGrid_, 0, sizeof volumeGrid_);
  priceLineCount_ = volumeLineCount_ = 0;
  referenceLine_ = RECT{};
  ranges_ = TrendRanges{};
  SplitPanes(chart_, ratio_, margins_.title, margins_.bottomAxis, &pricePane_, &volumePane_);
  // Without a volume pane the price pane reaches down to the time axis, and the divider gets a
  // fixed place instead of a pane border.
  if (ratio_ > kNoVolumePaneRatio) {
    pricePane_.bottom = chart_.bottom - margins_.bottomAxis;
    volumePane_.top = pricePane_.bottom;
    divider_ = -10;
  }

  // 2. The ticks that fit; back to following when the last window reached the end.
  const int plotWidth = std::max(0, pricePane_.right - pricePane_.left - margins_.leftAxis - margins_.rightAxis);
  // A plot 800 pixels wide at 4.0 pixels per tick holds 200 ticks.
  fit_ = pixelsPerTick_ == 0 ? kTicksWithoutSpacing : static_cast<int>(plotWidth / pixelsPerTick_);
  // The last window ran from the first shown tick to its end: one that ended with about 90 %
  // of the room filled (scrolled to the newest trades) follows them again.
  const int b = static_cast<int>(fit_ * 0.9);
  // end_ still comes from the previous layout, while first_ may have been scrolled since. With
  // room for 200, b is 180: a window 820..1000 has span 180 and follows again, while a full window
  // 620..820 has span 200 and stays where it is.
  const int span = end_ - first_;
  if (first_ >= 0 && span >= b - 1 && span <= b + 1) first_ = -1;
  // Also 1 for a scrolled window when the trades from first_ to the newest fit in the room.
  follow_ = first_ < 0 || count_ - first_ <= fit_ ? 1 : 0;

  // 3. Open interest filled in the series, the window, the price range.
  const int from = first_ < 0 ? 0 : first_;
  // Has to run before the loop below takes the lowest and highest open interest from the amounts.
  if (agent_ >= 0) {
    CDataAgent::FillOpenInterest(agent_, from);
  } else {
    FillTickOpenInterest(ownTicks_, count_, from);
  }
  VisibleRange();
  RangeOfWindow(unit);

  // 4. Open interest and volume of the window; the panes fitted to their captions.
  for (int j = start_; j < end_; ++j) {
    const TickRecord &t = ticks_[j];
    ranges_.highestVolume = std::max(ranges_.highestVolume, t.volume);
    // The first shown tick seeds both ends; starting from the zeroed ranges would pin the lowest
    // value at 0.
    ranges_.highestOI = j == start_ ? t.amount : std::max(ranges_.highestOI, t.amount);
    ranges_.lowestOI = j == start_ ? t.amount : std::min(ranges_.lowestOI, t.amount);
  }
  PaneFit fit;
  if (ratio_ <= kNoVolumePaneRatio) {
    fit = FitPanesToCaptions(chart_, true, &pricePane_, &volumePane_, &margins_.title, &margins_.bottomAxis);
    divider_ = pricePane_.bottom;
  }
  const POINT none{kNoCaption, kNoCaption};
  chartCaption_ = fit.priceCaption ? POINT{chart_.left + 2, chart_.top + 3} : none;
  priceCaption_ = fit.priceCaption ? POINT{pricePane_.left + margins_.leftAxis + 3, pricePane_.top + margins_.title + 4} : none;
  volumeCaption_ = fit.volumeCaption ? POINT{volumePane_.left + margins_.leftAxis + 3, volumePane_.top + 4} : none;
  titleSeparator_ = RECT{pricePane_.left, pricePane_.top + margins_.title, pricePane_.right, pricePane_.top + margins_.title};
  // On failure the volume grid stays empty with a line count of 0, which the volume mappings have
  // to cope with.
  if (!LayoutPricePane(inst, unit)) return;
  LayoutVolumePane(inst);
}

// Fills about 90 % of the room at the newest end, leaving space for coming trades. With 1000
// trades and room for 200, following shows 820..1000. Scrolled to 950, only 50 trades would
// remain, so the start is pulled back to 820 and stored in first_, where the next Layout
// recognises it as the newest end.
void _Tick::VisibleRange() {
  const double c = fit_ * 0.9;
  if (first_ < 0) {
    start_ = std::max(0, static_cast<int>(count_ - c));
    end_ = count_;
  } else {
    end_ = std::min(first_ + fit_, count_);
    start_ = std::min(first_, end_);
    if (end_ - start_ < c) start_ = std::max(0, static_cast<int>(end_ - c));
    first_ = start_;
  }
  shown_ = end_ - start_;
}

void _Tick::RangeOfWindow(unsigned unit) {
  for (int j = start_; j < end_; ++j) {
    const int64_t p = ticks_[j].price;
    // A price of 0 is no price; it must not become the lowest, where 0 also means that nothing has
    // been found yet.
    if (p == 0) continue;
    ranges_.highest = std::max(ranges_.highest, p);
    ranges_.lowest = ranges_.lowest == 0 ? p : std::min(ranges_.lowest, p);
  }
  if (averageOption_ == 0 || shown_ == 0) return;
  double sum = 0;
  double weight = 0;
  // Starts at the day's first trade, not at start_, because the average line runs over the whole
  // day. Only averages inside the window widen the range, by one display unit beyond the truncated
  // average.
  for (int j = 0; j < end_; ++j) {
    const float w = AverageWeight(ticks_[j].volume);
    sum += static_cast<double>(ticks_[j].price) * w;
    weight += w;
    if (j < start_) continue;
    const double average = sum / weight;
    if (average < ranges_.lowest) ranges_.lowest = static_cast<int64_t>(average) - unit;
    if (average > ranges_.highest) ranges_.highest = static_cast<int64_t>(average) + unit;
  }
}

bool _Tick::LayoutPricePane(const TrendInstrument &inst, unsigned unit) {
  const int size = TableSize(count_);
  // Done before any grid line is built, so a failure leaves the price grid empty.
  if (!price_.Ensure(count_, size) ||
      !average_.Ensure(count_, size) ||
      !volume_.Ensure(count_, size)) {
    return false;
  }
  const int64_t u = unit;
  const int64_t divisor = inst.divisor;
  int64_t r = inst.quote != nullptr ? inst.quote->reference : 0;
  const int h = std::max(0, pricePane_.bottom - pricePane_.top - 2 * margins_.title);

  // 1. Without trades the range comes from the reference (never below 0).
  int64_t hi = ranges_.highest;
  int64_t lo = ranges_.lowest;
  if (hi == 0 && lo == 0) {
    hi = r + 2 * divisor;
    lo = std::max<int64_t>(0, r - 2 * divisor);
  }
  // Without a reference price the middle of the traded range serves as centre; with no trades
  // either, the axis becomes 0 to 2 x divisor around one divisor.
  if (r < 1) {
    if (hi > 0 && lo > 0) {
      r = (hi + lo) / 2;
    } else {
      r = divisor;
      hi = 2 * divisor;
      lo = 0;
    }
  }
  lo = std::max<int64_t>(0, lo);
  // 2. to 6. Four to six intervals of whole display units.
  int64_t c = std::max<int64_t>(3, 2 * (h / 60) + 1);
  int64_t t = hi / u;
  int64_t o = lo / u;
  if (t <= o) {
    t = o + 1;
    o = std::max<int64_t>(0, o - 1);
  }
  while (c > 1 && c >= 1.2 * static_cast<double>(t - o)) c = static_cast<int64_t>(c * 0.8333333333333334);
  if (c > t - o) {
    // The next line uses the raised t. With c = 7 and 1000..1006, t becomes 1006 + 7 - 3 = 1010
    // and o becomes 1000 - (7 - 5) = 998.
    t += c - (t - o) / 2;
    o = std::max<int64_t>(0, o - (c - (t - o) / 2));
  }
  c = std::clamp<int64_t>(c, 4, 6);
  const int64_t n = t - o;
  // There must be at least one display unit per interval, or neighbouring lines would show the
  // same value. A span of 1 with c = 4 gains 1 above and 2 below; what would fall below 0 is added
  // at the top instead.
  if (c > n) {
    if (n >= 4) {
      c = n;
    } else {
      const int64_t widen = c - n;
      t += widen / 2;
      o -= widen - widen / 2;
      if (o < 0) {
        t -= o;
        o = 0;
      }
    }
  }
  int64_t m = (t - o) % c;
  // A remainder under half the intervals, 0 included, switches to four: a span of 13 over six
  // leaves 1, so c = 4 and m = 13 % 4 = 1.
  if (m < c / 2 && c > 4) {
    c = 4;
    m = (t - o) % 4;
  }
  // Makes the span a multiple of c by moving the top alone. The top drops only if it still covers
  // the high; otherwise it rises, so a span of 13 over four grows by 4 - 1 = 3 to 16.
  if (m != 0) t = t - m >= hi / u ? t - m : t + c - m;
  // The ranges now hold the grid's ends instead of the traded extremes; PriceToY clamps against
  // them.
  ranges_.highest = t * u;
  ranges_.lowest = o * u;
  ranges_.reference = r;
  // 7. The lines.
  const int lines = static_cast<int>(c) + 1;
  const int top = pricePane_.top + 2 * margins_.title;
  const int64_t rr = r / u;
  for (int i = 0; i < lines; ++i) {
    GridLine &l = priceGrid_[i];
    l.y1 = l.y2 = top + static_cast<int>(h * i / c);
    l.x1 = pricePane_.left + margins_.leftAxis;
    l.x2 = pricePane_.right - margins_.rightAxis;
    const int64_t v = (ranges_.highest - (ranges_.highest - ranges_.lowest) * i / c) / u;
    l.value = static_cast<float>(v);
    // A line exactly at the reference counts as above.
    l.side = rr > v ? GRID_BELOW : GRID_ABOVE;
    l.percent = r != 0 ? static_cast<float>(static_cast<double>(v - rr) * 100.0 * u / static_cast<double>(r)) : 0.0f;
  }
  // Must be set before the points are built, since PriceToY reads it.
  priceLineCount_ = lines;
  MarkGridLabels(priceGrid_, lines);
  // 8. The reference line, when the reference lies on the grid.
  for (int i = 0; i + 1 < lines; ++i) {
    const GridLine &a = priceGrid_[i];
    const GridLine &z = priceGrid_[i + 1];
    if (!(a.value >= rr && rr >= z.value)) continue;
    // Interpolates upwards from the lower line: between 1012 at y 100 and 1008 at y 160, a
    // reference of 1009 lies at 160 - 60 x 1 / 4 = 145.
    const int y = z.y1 - static_cast<int>((z.y1 - a.y1) * (rr - static_cast<int64_t>(z.value)) /
                                          static_cast<int64_t>(a.value - z.value));
    referenceLine_ = RECT{a.x1, y, a.x2, y};
    break;
  }
  // 9. Price points of the window.
  for (int j = start_; j < end_; ++j) {
    const TickRecord &tick = ticks_[j];
    TrendPoint &p = price_.points[j - start_];
    p = TrendPoint{};
    p.x = TickX(j);
    p.y = PriceToY(static_cast<double>(tick.price / unit));
    p.value = static_cast<float>(static_cast<double>(tick.price) / divisor_);
    p.hour = static_cast<int>(PackTimeHour(tick.time));
    p.minute = static_cast<int>(PackTimeMinute(tick.time));
    p.price = tick.price;
    p.volume = tick.volume;
    p.third = tick.amount;
  }
  // 10. The running average from the day's first trade.
  double sum = 0;
  double weight = 0;
  bool anyVolume = false;
  for (int j = 0; j < count_; ++j) {
    const TickRecord &tick = ticks_[j];
    anyVolume = anyVolume || tick.volume >= kTinyVolume;
    // Past the window the loop just searches for a trade with volume, because the average line is
    // dropped only if the whole day has none.
    if (j >= end_) {
      if (anyVolume) break;
      continue;
    }
    const float w = AverageWeight(tick.volume);
    sum += static_cast<double>(tick.price) * w;
    weight += w;
    if (j < start_) continue;
    const double value = weight < kTinyVolume ? sum : sum / weight;
    TrendPoint &a = average_.points[j - start_];
    a = TrendPoint{};
    a.x = TickX(j);
    a.y = PriceToY(value / u);
    a.value = static_cast<float>(value);
  }
  if (!anyVolume) average_.Free();
  return true;
}

void _Tick::LayoutVolumePane(const TrendInstrument &inst) {
  const int g = volumePane_.bottom - volumePane_.top - margins_.title - margins_.bottomAxis;
  const int lines = VolumeIntervals(std::max(g, 0));
  // 1. The volume range on whole steps.
  double highest = ranges_.highestVolume;
  // Keeps every step at one unit of volume or more.
  if (highest < lines) highest = lines;
  highest = RaiseToMultiple(highest, lines);
  ranges_.highestVolume = static_cast<float>(highest);
  // 2. The open-interest range on whole halves.
  const int half = lines / 2;
  double high = ranges_.highestOI;
  const double low = ranges_.lowestOI;
  // Widens a range too narrow for its lines: high 1, low 0 and half 3 give 1 + 2 + 1 = 4, and the
  // remainder step below raises that to 6. The low end stays as measured.
  if (high - low < half) high = high + std::fabs(high - half) + 1;
  const int64_t spread = static_cast<int64_t>(high - low);
  if (spread % half != 0) high += static_cast<double>(half - spread % half);
  ranges_.highestOI = static_cast<float>(high);
  // 3. The lines.
  if (g > 0) {
    VolumeGridLayout layout{};
    layout.top = volumePane_.top + margins_.title;
    layout.g = g;
    layout.intervals = lines;
    layout.x1 = volumePane_.left + margins_.leftAxis;
    layout.x2 = volumePane_.right - margins_.rightAxis;
    layout.lastX1 = volumePane_.left;
    layout.lastX2 = volumePane_.right;
    layout.highest = highest;
    layout.step = highest / lines;
    layout.zeroByPercent = true;
    layout.futures = futures_;
    layout.lowOI = low;
    layout.highOI = high;
    LayoutVolumeGrid(layout, volumeGrid_);
    volumeLineCount_ = lines + 1;
  }
  // 4. Volume bars.
  const int base = volumePane_.bottom - margins_.bottomAxis;
  // Guards the division and the g - 2 below. The two spare pixels keep the tallest bar clear of
  // the plot's top: with g = 102 and a highest of 400, a volume of 100 is 25 pixels tall.
  const bool flat = highest == 0 || g < 3;
  for (int j = start_; j < end_; ++j) {
    TrendPoint &v = volume_.points[j - start_];
    v = TrendPoint{};
    v.x = TickX(j);
    v.y = flat ? base : base - static_cast<int>(ticks_[j].volume * (g - 2) / highest);
    v.value = ticks_[j].volume;
    v.price = ticks_[j].price;
    v.volume = ticks_[j].volume;
    v.third = ticks_[j].amount;
  }
  // 5. Open interest of futures markets.
  if (!inst.IsFutures()) {
    oi_.Free();
    return;
  }
  if (!oi_.Ensure(count_, TableSize(count_))) return;
  for (int j = start_; j < end_; ++j) {
    TrendPoint &o = oi_.points[j - start_];
    o = TrendPoint{};
    o.x = TickX(j);
    o.y = OpenInterestToY(ticks_[j].amount);
    o.value = ticks_[j].amount;
  }
}

int _Tick::TickX(int j) const {
  // Multiplies from the window start instead of adding up rounded steps, so fractions don't
  // accumulate: 2.5 pixels per tick gives offsets 0, 2, 5, 7. The extra pixel keeps the first
  // point off the left edge of the grid.
  return static_cast<int>((j - start_) * pixelsPerTick_) + pricePane_.left + margins_.leftAxis + 1;
}

// ---------------------------------------------------------------------------------------
// Mappings

int _Tick::PriceToY(double value) const {
  // Expects display units, not integer prices, and needs the finished grid. Values at or beyond
  // the ends are held just inside the outer lines.
  const int n = priceLineCount_;
  if (n < 2) return n == 1 ? priceGrid_[0].y1 : 0;
  const GridLine *l = priceGrid_;
  const int64_t u = PriceUnit(static_cast<unsigned>(divisor_), static_cast<unsigned>(decimals_));
  if (value >= static_cast<double>(ranges_.highest / u)) return l[0].y1 + 1;
  if (value <= static_cast<double>(ranges_.lowest / u)) return l[n - 1].y1 - 2;
  const int i = EnclosingPair(l, n, value);
  if (i >= 0) {
    const double hi = l[i].value;
    const double lo = l[i + 1].value;
    const int span = l[i + 1].y1 - l[i].y1;
    int j = hi == lo ? 0 : static_cast<int>(span * (value - lo) / (hi - lo));
    // These two corrections keep interpolated points off the bottom and top lines; at the top the
    // result equals the clamped place, one pixel below the line.
    if (j == 0 && i + 2 == n) j = 2;
    if (j == span && i == 0) j -= 2;
    return l[i + 1].y1 - j - 1;
  }
  return l[n - 1].y1 - 2;
}

int _Tick::OpenInterestToY(double value) const {
  const int plotBottom = volumePane_.bottom - margins_.bottomAxis;
  if (ranges_.highestOI == ranges_.lowestOI || volumeLineCount_ == 0) return plotBottom;
  // Open interest belongs to the upper half of the grid: 7 lines are 6 intervals, so the first 3 +
  // 1 = 4 lines carry it.
  const int carrying = futures_ ? (volumeLineCount_ - 1) / 2 + 1 : 0;
  return GridOpenInterestToY(volumeGrid_, carrying, value, volumeGrid_[volumeLineCount_ - 1].y1);
}

int64_t _Tick::PriceAtY(int y, bool cursorPrice) const {
  if (cursorPrice) return cursorTick_ >= 0 && cursorTick_ < count_ ? ticks_[cursorTick_].price : 0;
  return GridValueAtY(priceGrid_, priceLineCount_, y);
}

int64_t _Tick::VolumeAtY(int y) const { return GridValueAtY(volumeGrid_, volumeLineCount_, y); }

int _Tick::TickAtX(int x) const { return PointIndexAtX(price_.points, shown_, x); }

const TickRecord *_Tick::SetCursorAtX(int x) {
  // The result counts from the window start. A miss leaves the previous cursor in place.
  const int k = TickAtX(x);
  if (k < 0) return nullptr;
  cursorTick_ = start_ + k;
  cursorX_ = price_.points[k].x;
  cursorY_ = price_.points[k].y;
  return &ticks_[cursorTick_];
}

const TickRecord *_Tick::StepCursor(int step, int *x, int *y) {
  if (shown_ == 0 || price_.points == nullptr || cursorTick_ < 0) return nullptr;
  // Stepping stops at the window's edges and never scrolls. A cursor the window has left lands on
  // an edge: from trade 500 with a window starting at 820, a step forward gives 820.
  const int k = std::clamp(cursorTick_ - start_ + step, 0, shown_ - 1);
  cursorTick_ = start_ + k;
  cursorX_ = price_.points[k].x;
  cursorY_ = price_.points[k].y;
  if (x) *x = cursorX_;
  if (y) *y = cursorY_;
  return &ticks_[cursorTick_];
}

const TickRecord *_Tick::CursorNext(int *x, int *y) { return StepCursor(1, x, y); }

const TickRecord *_Tick::CursorPrev(int *x, int *y) { return StepCursor(-1, x, y); }

int64_t _Tick::AveragePriceAtX(int x) const {
  const int k = TickAtX(x);
  if (k < 0 || average_.points == nullptr) return 0;
  return static_cast<int64_t>(average_.points[k].value);
}

// ---------------------------------------------------------------------------------------
// Scrolling and rectangles

void _Tick::ScrollBack(bool half) {
  const int step = half ? fit_ / 2 : fit_;
  // While following, first_ is -1, so the scroll starts from the window on screen: from 820 with
  // room for 200, a full step back gives 620 and a half step 720. Storing it ends the following.
  const int base = first_ < 0 ? start_ : first_;
  first_ = std::max(0, base - step);
}

void _Tick::ScrollForward(bool half) {
  const int step = half ? fit_ / 2 : fit_;
  const int base = first_ < 0 ? start_ : first_;
  // May land close to the newest trade; VisibleRange then pulls the start back so that the window
  // stays about 90 % full.
  first_ = std::max(0, std::min(count_ - 1, base + step));
}

void _Tick::GetPlotRect(RECT *rect) const {
  *rect = RECT{chart_.left + margins_.leftAxis, chart_.top + 2 * margins_.title, chart_.right - margins_.rightAxis, chart_.bottom - margins_.bottomAxis};
}

void _Tick::GetPlotBounds(RECT *rect) const {
  *rect = RECT{chart_.left + margins_.leftAxis, chart_.top + margins_.title, chart_.right - margins_.rightAxis, chart_.bottom - margins_.bottomAxis};
}

void _Tick::GetVolumeRect(RECT *rect) const {
  *rect = RECT{volumePane_.left + margins_.leftAxis, volumePane_.top, volumePane_.right - margins_.rightAxis,
               volumePane_.bottom - margins_.bottomAxis};
}

void _Tick::GetTimeAxisRect(RECT *rect) const {
  *rect = RECT{chart_.left + margins_.leftAxis, chart_.bottom - margins_.bottomAxis, chart_.right - margins_.rightAxis, chart_.bottom};
}

void _Tick::GetVolumeTitleSpan(int *top, int *bottom) const {
  if (ratio_ > kNoVolumePaneRatio) {
    *top = *bottom = -1;
    return;
  }
  *top = volumePane_.top + margins_.title;
  *bottom = volumePane_.bottom - margins_.bottomAxis;
}
