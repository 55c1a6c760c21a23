// What the trend models read of an instrument in the market store, gathered once per
// operation: its market, name-table entry, quote and day records, category and the values
// derived from them, with the guards every model applies (a price divisor or volume unit of
// 0 counts as 1, the decimals shown are kept within 0..10, a day has at least 2 minute
// slots so that no position divides by zero).
#pragma once

#include "datacore/StockTypes.h"
#include "datacore/TMarketData.h"

constexpr unsigned kMaxDecimals = 10;

struct TrendInstrument {
  TMarketData *market = nullptr;    // null when the handle names no instrument
  const STKNAME *entry = nullptr;
  const STKREAL *quote = nullptr;
  const STKDAY *day = nullptr;
  int category = 0;
  int marketKind = 0;
  BYTE categoryFlag = 0;   // first byte of the category record
  unsigned decimals = 0;   // 0..10
  unsigned divisor = 1;    // at least 1
  unsigned volumeUnit = 1; // at least 1
  int slots = 2;           // minute slots of the trading day: trading minutes + 1, 2..1,441

  static TrendInstrument Of(const STKPTR &stk);
  bool IsFutures() const { return marketKind == 2; }
  // Markets whose third minute value is a cumulative amount.
  bool SumsAmount() const { return marketKind == 1 || marketKind == 6; }
  // Volumes shown in hundreds: markets of kinds 1 and 4 and flagged categories.
  bool VolumeInHundreds() const { return marketKind == 1 || marketKind == 4 || categoryFlag != 0; }
};

// The price display unit: 10 to the power (digits of the divisor - decimals - 1), 1 when
// that power is not positive: the integer price units in one step of the last decimal shown.
unsigned PriceUnit(unsigned divisor, unsigned decimals);
// The same for an instrument (1 for none).
unsigned GetPriceUnit(const STKPTR &stk);

// The trend charts' out-of-memory box: "内存不足，图形无法显示。", title "错误".
void ShowChartMemoryError();
