/*
 * Gathers an instrument's market records into one bundle, whose defaults stand in when the lookup
 * fails, and derives the price step from it. GetPriceUnit runs Of first and feeds its divisor and
 * decimals to PriceUnit.
 */
#include "trendchart/TrendInstrument.h"

#include <algorithm>

#include "datacore/TDataIO.h"
#include "platform/MessageBox.h"
#include "trendchart/TrendTypes.h"

TrendInstrument TrendInstrument::Of(const STKPTR &stk) {
  TrendInstrument t;
  const STKNAME *entry = TDataIO::GetNameEntry(stk.Packed());
  TMarketData *m = entry ? TDataIO::Market(stk.market) : nullptr;
  if (m == nullptr) return t;
  t.market = m;
  t.entry = entry;
  t.quote = m->quotes ? &m->quotes[stk.index] : nullptr;
  t.day = m->days ? &m->days[stk.index] : nullptr;
  t.category = m->GetCategory(stk.index);
  t.marketKind = m->Kind();
  // The category is clamped only for this index; t.category keeps the number as GetCategory gave
  // it.
  t.categoryFlag = m->info.categories[std::clamp(t.category, 0, kMaxCategories - 1)].flag;
  t.decimals = std::min<unsigned>(entry->decimals, kMaxDecimals);
  t.divisor = entry->priceDivisor != 0 ? entry->priceDivisor : 1;
  t.volumeUnit = entry->volumeUnit != 0 ? entry->volumeUnit : 1;
  t.slots = std::clamp(m->TrendPoints(t.category), 2, kTrendDayRecords);
  return t;
}

unsigned PriceUnit(unsigned divisor, unsigned decimals) {
  int digits = 0;
  for (unsigned d = divisor != 0 ? divisor : 1; d != 0; d /= 10) ++digits;
  // Divisor 1000 with 2 decimals has 4 digits, so the power is 4 - 2 - 1 = 1 and the unit 10.
  const int power = digits - static_cast<int>(std::min(decimals, kMaxDecimals)) - 1;
  unsigned unit = 1;
  for (int i = 0; i < power; ++i) unit *= 10;
  return unit;
}

unsigned GetPriceUnit(const STKPTR &stk) {
  const TrendInstrument t = TrendInstrument::Of(stk);
  return PriceUnit(t.divisor, t.decimals);
}

void ShowChartMemoryError() {
  MessageBox(DataMessageOwner(), "内存不足，图形无法显示。", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}
