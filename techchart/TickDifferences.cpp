/*
 * Turns a minute series of running totals into per-minute figures in a second array, with the
 * market's kind deciding whether amounts are differenced as well as volumes.
 */
#include "techchart/TickDifferences.h"

#include <cstring>

#include "datacore/TDataIO.h"

int BuildTickDifferences(const STKPTR &stk, const MinuteRecord *source, int count, MinuteRecord *target) {
  if (count < 1 || source == nullptr || target == nullptr) return 0;
  std::memset(static_cast<void *>(target), 0, static_cast<size_t>(count) * sizeof(MinuteRecord));
  for (int i = 0; i < count; ++i) {
    target[i].close = source[i].close;
    target[i].volume = source[i].volume;
    target[i].amount = source[i].amount;
    target[i].money = source[i].money;
  }
  const TMarketData *market = TDataIO::GetNameEntry(stk.Packed()) ? TDataIO::Market(stk.market) : nullptr;
  const int kind = market ? market->Kind() : 0;
  const bool amounts = kind == 1 || kind == 6;
  // Runs backwards so that target[i - 1] is still cumulative when subtracted: volumes 10, 25, 45
  // become 10, 15, 20.
  for (int i = count - 1; i >= 1; --i) {
    target[i].volume -= target[i - 1].volume;
    if (amounts) target[i].amount -= target[i - 1].amount;
  }
  return count;
}
