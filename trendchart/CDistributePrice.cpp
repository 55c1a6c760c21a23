/*
 * Turns a private copy of the day's trades into price levels and classified volume totals.
 * SetTicks fills the copy and Build derives the rest from it: a trade passes through AddTick,
 * which finds or inserts its level, and then through the classification by open-interest change.
 * SetTicks must therefore run before Build. The copy's amounts are overwritten once with
 * differences, and changesMade_ records that until new trades come.
 */
#include "trendchart/CDistributePrice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "elib/EMem.h"
#include "trendchart/TrendInstrument.h"

namespace {

DWORD Whole(float v) { return v > 0 ? static_cast<DWORD>(v) : 0; }

}  // namespace

CDistributePrice::CDistributePrice(TDrawGrid *grid) : grid_(grid) {}

CDistributePrice::~CDistributePrice() {
  if (copy_ != nullptr) EMemFree(copy_);
}

void CDistributePrice::TakeInstrument(const STKPTR &stk) {
  const TrendInstrument inst = TrendInstrument::Of(stk);
  decimals_ = inst.decimals;
  divisor_ = static_cast<float>(inst.divisor);
}

bool CDistributePrice::SetTicks(const TickRecord *ticks, int count, const STKPTR &stk) {
  TakeInstrument(stk);
  count = ticks != nullptr ? std::max(count, 0) : 0;
  if (copy_ == nullptr || capacity_ < count) {
    if (copy_ != nullptr) EMemFree(copy_);
    // A third more than needed and at least 120 records, so that later calls with a few more
    // trades reuse the block; 1000 trades allocate 1330. The product is taken in 64 bits because
    // count * 133 could overflow an int.
    const int size = std::max(120, static_cast<int>(static_cast<int64_t>(count) * 133 / 100));
    copy_ = static_cast<TickRecord *>(EMemAlloc(static_cast<size_t>(size) * sizeof(TickRecord)));
    capacity_ = copy_ ? size : 0;
    count_ = 0;
    if (copy_ == nullptr) {
      ShowChartMemoryError();
      return false;
    }
  }
  if (count > 0) std::memcpy(static_cast<void *>(copy_), ticks, static_cast<size_t>(count) * sizeof(TickRecord));
  count_ = count;
  // The new copy holds absolute open interest again, so the next Build must form the differences
  // anew.
  changesMade_ = false;
  return true;
}

void CDistributePrice::Clear() {
  levels_.RemoveAll();
  largestLevel_ = totalVolume_ = 0;
  std::memset(totals_, 0, sizeof totals_);
}

void CDistributePrice::OpenInterestChanges(const STKPTR &stk) {
  if (copy_ == nullptr || count_ == 0) return;
  // Runs from the end so that each subtraction still sees the unchanged value before it: 100, 130,
  // 120 becomes 100, 30, -10.
  for (int i = count_ - 1; i >= 1; --i) copy_[i].amount -= copy_[i - 1].amount;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const float previous = inst.day != nullptr ? inst.day->refVolume : 0.0f;
  copy_[0].amount = previous != 0 ? copy_[0].amount - previous : 0.0f;
  changesMade_ = true;
}

void CDistributePrice::Build(const STKPTR &stk) {
  // 1.
  TakeInstrument(stk);
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const DWORD reference = inst.quote != nullptr ? inst.quote->reference : 0;
  // Emptied before the test for a copy, so that old levels do not outlast a failed SetTicks.
  Clear();
  if (copy_ == nullptr) return;
  const double unit = inst.volumeUnit;
  // 2. Once per copy: a second build must not take differences of differences.
  if (!changesMade_) OpenInterestChanges(stk);
  // 3.
  for (int i = 0; i < count_; ++i) {
    const TickRecord &t = copy_[i];
    const float volume = AddTick(t, reference);
    const DWORD whole = Whole(volume);
    totalVolume_ += whole;
    const bool buyer = t.side == 0;
    const double change = t.amount;
    // Both values are cut to whole volume units, so a change below one unit counts as none.
    // Testing c == 0 first keeps a trade smaller than one unit, where m is 0 too, out of the
    // double-open total.
    const int64_t c = static_cast<int64_t>(change / unit);
    const int64_t m = static_cast<int64_t>(volume / unit);
    const bool coversChange = std::fabs(volume) >= std::fabs(change);
    if (c == 0) {
      totals_[buyer ? DIST_LONG_SWAP : DIST_SHORT_SWAP] += whole;
    } else if (c == m) {
      totals_[DIST_DOUBLE_OPEN] += whole;
    } else if (c == -m) {
      totals_[DIST_DOUBLE_CLOSE] += whole;
    } else if (c >= 1) {
      totals_[buyer ? DIST_LONG_OPEN : DIST_SHORT_OPEN] += whole;
      // With a unit of 1, a volume of 10 and a change of 4 put 10 in the open total and 6 in its
      // rest. A change larger than the volume adds nothing to the rest.
      totals_[buyer ? DIST_LONG_OPEN_REST : DIST_SHORT_OPEN_REST] += coversChange ? Whole(static_cast<float>(volume - change)) : 0;
    } else {
      totals_[buyer ? DIST_SHORT_CLOSE : DIST_LONG_CLOSE] += whole;
      totals_[buyer ? DIST_SHORT_CLOSE_REST : DIST_LONG_CLOSE_REST] += coversChange ? Whole(static_cast<float>(volume + change)) : 0;
    }
  }
  // 4.
  MaxLevelVolume(&largestLevel_);
}

float CDistributePrice::AddTick(const TickRecord &tick, DWORD reference) {
  const DWORD volume = Whole(tick.volume);
  const bool buyer = tick.side == 0;
  PriceBar *items = levels_.GetItems();
  // Searching from the lowest level upwards, the first level not below the price is the
  // last one (in descending order) whose price is at least the tick's: found by halving.
  int lo = 0;
  int hi = levels_.GetSize();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    // Equal prices move lo on as well, so a matching level ends up at lo - 1. With levels 105,
    // 103, 100 a price of 103 or 101 gives lo = 2.
    if (items[mid].price >= tick.price) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo > 0 && items[lo - 1].price == tick.price) {
    (buyer ? items[lo - 1].buyVolume : items[lo - 1].sellVolume) += volume;
    return tick.volume;
  }
  const int at = lo;  // just below the first higher level, at the front when none is higher
  PriceBar bar{};
  bar.price = tick.price;
  (buyer ? bar.buyVolume : bar.sellVolume) = volume;
  bar.relation = tick.price > reference ? LEVEL_ABOVE : tick.price == reference ? LEVEL_EQUAL : LEVEL_BELOW;
  if (levels_.Add(bar) < 0) return tick.volume;
  items = levels_.GetItems();
  const int n = levels_.GetSize();
  // The bar was appended at the end; unless that is its place already, the lower levels move down
  // one slot and it is written at its position.
  if (at < n - 1) {
    std::memmove(static_cast<void *>(items + at + 1), static_cast<const void *>(items + at),
                 static_cast<size_t>(n - 1 - at) * sizeof(PriceBar));
    items[at] = bar;
  }
  return tick.volume;
}

int CDistributePrice::MaxLevelVolume(DWORD *largest) const {
  DWORD best = 0;
  const PriceBar *items = levels_.GetItems();
  for (int i = 0; i < levels_.GetSize(); ++i) best = std::max(best, items[i].buyVolume + items[i].sellVolume);
  if (largest) *largest = best;
  return levels_.GetSize();
}
