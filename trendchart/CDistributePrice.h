// CDistributePrice: the model of the price-volume distribution (" 价量分布－%s(%s)"): from
// the day's trades one PriceBar per traded price with the volume each side traded there,
// the day's total volume, the largest volume of one price and, for futures, eight totals
// that classify every trade by the change of open interest it caused, with the part of
// four of them that changed no open interest.
//
// The trades are copied (the copy's open interest becomes per-trade changes); side 0 counts
// as active buying, any other value as active selling.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "platform/WinTypes.h"

// The grid of the trend view that shows the distribution (not owned here).
class TDrawGrid;

// Relation of a price level to the reference price.
enum : DWORD { LEVEL_ABOVE = 1, LEVEL_EQUAL = 2, LEVEL_BELOW = 3 };

// One price level.
struct PriceBar {
  DWORD price;        // integer price
  DWORD reserved1;
  DWORD sellVolume;   // trades of side 1 (any side byte other than 0)
  DWORD reserved3;
  DWORD buyVolume;    // trades of side 0
  DWORD relation;     // LEVEL_ABOVE, LEVEL_EQUAL, LEVEL_BELOW
};
static_assert(sizeof(PriceBar) == 24);

// The twelve totals, in this order.
enum : int {
  DIST_LONG_SWAP = 0,     // 多换: side 0, open interest unchanged
  DIST_SHORT_SWAP,        // 空换: side 1, unchanged
  DIST_DOUBLE_OPEN,       // 双开: rose by the whole volume
  DIST_DOUBLE_CLOSE,      // 双平: fell by the whole volume
  DIST_LONG_OPEN,         // 多开: side 0, rose by part of the volume
  DIST_SHORT_OPEN,        // 空开: side 1, rose by part
  DIST_SHORT_CLOSE,       // 空平: side 0, fell by part
  DIST_LONG_CLOSE,        // 多平: side 1, fell by part
  DIST_LONG_OPEN_REST,    // the part of 多开 that changed no open interest
  DIST_SHORT_OPEN_REST,
  DIST_SHORT_CLOSE_REST,
  DIST_LONG_CLOSE_REST,
  DIST_TOTALS = 12,
};

class CDistributePrice {
 public:
  explicit CDistributePrice(TDrawGrid *grid = nullptr);
  ~CDistributePrice();
  CDistributePrice(const CDistributePrice &) = delete;
  CDistributePrice &operator=(const CDistributePrice &) = delete;

  // Copies the trades. False after the out-of-memory box: the copy is gone and Build then
  // shows no levels.
  bool SetTicks(const TickRecord *ticks, int count, const STKPTR &stk);
  // Rebuilds the levels and the totals from the copy (the levels emptied without a copy).
  void Build(const STKPTR &stk);
  // Adds a trade to its level (inserted in price order when new): the trade's volume.
  float AddTick(const TickRecord &tick, DWORD reference);
  // The number of levels; the largest volume of one level (both sides) in *largest.
  int MaxLevelVolume(DWORD *largest) const;
  // The copy's open interest becomes each trade's change against the trade before (the
  // first against the previous day's open interest of the day record, 0 without one).
  void OpenInterestChanges(const STKPTR &stk);

  // ---- Results ----
  int LevelCount() const { return levels_.GetSize(); }
  const PriceBar *Levels() const { return levels_.GetItems(); }
  DWORD Total(int which) const { return which >= 0 && which < DIST_TOTALS ? totals_[which] : 0; }
  DWORD TotalVolume() const { return totalVolume_; }
  DWORD LargestLevelVolume() const { return largestLevel_; }
  unsigned Decimals() const { return decimals_; }
  float Divisor() const { return divisor_; }
  const TickRecord *TickCopy() const { return copy_; }
  int TickCount() const { return count_; }
  TDrawGrid *Grid() const { return grid_; }

 private:
  void Clear();
  void TakeInstrument(const STKPTR &stk);

  unsigned decimals_ = 0;
  float divisor_ = 1;
  EArray<PriceBar> levels_{128};
  DWORD largestLevel_ = 0;
  DWORD totalVolume_ = 0;
  DWORD totals_[DIST_TOTALS] = {};
  TickRecord *copy_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  bool changesMade_ = false;  // OpenInterestChanges ran over this copy
  TDrawGrid *grid_ = nullptr;
};
