// The position list kept current by fills between two position queries, and the automatic
// stop-loss/take-profit entries attached to the units a fill opens (from the condition
// order's values in scriptorder.ini, or the contract's [AutoBuyStop]/[AutoSellStop] ticks).
//
// GUI thread only.
#pragma once

#include <string>

#include "elib/EArray.h"
#include "trading/TradeRecords.h"

struct FillContext {
  std::string investorFolder;  // Windows spelling, ending in '\'; empty: no files
  unsigned tradingDay = 0;     // yyyymmdd
  int stopExpiredDefault = 0;  // 1: attached entries are day entries
};

// What AttachStopsOnTrade changed.
constexpr int kFillNothing = -1;
constexpr int kFillListRebuilt = -2;  // a record was created or removed

// Applies a recorded trade (already in trades) to the positions; the index of the record
// whose row changed, kFillListRebuilt or kFillNothing.
int AttachStopsOnTrade(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                       const Trade_Lite &trade, const FillContext &context);

// Attaches the automatic stops of an opening trade that came while the position list was
// being rebuilt (the rebuilt list holds its units already): to the record of its key that
// opens take, sorted, trimmed and saved. The record's index, or kFillNothing.
int AttachStopsOfHeldFill(EArray<InvestorPosition_Lite> &positions, const Trade_Lite &trade,
                          const FillContext &context);
