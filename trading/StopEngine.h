// The stop-loss/take-profit passes of one quote: trailing stops moved in whole steps,
// stop-loss before take-profit, the consecutive-deal counts, claim counters keeping two
// closing steps of one quote off the same units, the log lines and the closing
// order-script steps (kind 1). While the broker connection is broken nothing triggers
// and nothing is removed; trailing stops still move. Once the broker has begun a new
// trading day, the day entries of the old day that the coming login drops are left alone.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "elib/EArray.h"
#include "trading/StopLists.h"
#include "trading/TradeRecords.h"

// One quote with the prices of the five previous deals (newest first), all divided by the
// name table's price divisor; 0 means none.
struct StopQuote {
  double last = 0, bid = 0, ask = 0;
  double prevLast[5] = {}, prevBid[5] = {}, prevAsk[5] = {};
};

struct StopSettings {
  int methodL = 0, methodP = 1;    // 0 last price, 1 best bid (long) / ask (short)
  int triggerL = 2, triggerP = 1;  // consecutive deals
  int stopLossPrice = 0, stopProfitPrice = 0;
  // The day entries the coming login drops (the broker has begun a new trading day): they
  // neither trigger nor trail.
  DayCarry dropping;
};

struct StopPassResult {
  std::vector<int> changed;    // records whose list moved or triggered (saved with the log flag)
  std::vector<int> triggered;  // records with a trigger (their "√" is rewritten)
  int steps = 0;               // closing steps appended
  std::vector<FiredStop> fired;  // entries removed or cut by a trigger
};

// Whether an entry's price is reached: the current price and the N - 1 previous ones (none
// of them 0) at or beyond it. longSide: at or below for a stop, at or above for a profit.
bool PriceReached(double current, const double previous[5], int count, double level, bool atOrBelow);

// The records of each instrument in list order, so that a quote visits only its own
// records. Rebuilt when the list was changed (its generation, its size or a record that no
// longer matches).
class PositionIndex {
 public:
  const std::vector<int> &Of(const EArray<InvestorPosition_Lite> &positions, const STKPTR &stk);

 private:
  void Rebuild(const EArray<InvestorPosition_Lite> &positions);
  std::vector<std::vector<int>> byKey_;  // market * 65536 + index -> slot
  std::vector<std::pair<uint32_t, int>> keys_;  // sorted key -> slot
  unsigned generation_ = ~0u;
  int size_ = -1;
  const InvestorPosition_Lite *items_ = nullptr;
  std::vector<int> none_;
};

// Bumped by every change of the program-wide position list's records or order.
unsigned &PositionListGeneration();

// The stop passes (today's parts and whole positions, then the older parts) of the
// records of the instrument (every record when index is null).
void RunStopPasses(EArray<InvestorPosition_Lite> &positions, EArray<OrderScript> &scripts, const STKPTR &stk,
                   const StopQuote &quote, const StopSettings &settings, bool connectionBroken,
                   const std::string &investorFolder, StopPassResult *result, PositionIndex *index = nullptr);
