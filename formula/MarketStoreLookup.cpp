/*
 * Answers the formula engine's instrument lookups from the current state of TDataIO.
 */
#include "formula/MarketStoreLookup.h"

#include "datacore/TDataIO.h"

namespace {

CNrMarketStoreLookup g_marketStoreLookup;

}  // namespace

int CNrMarketStoreLookup::MarketCount() const {
  const int count = TDataIO::marketCount;
  return count < 0 ? 0 : (count > kMaxMarkets ? kMaxMarkets : count);
}

bool CNrMarketStoreLookup::FindInMarket(const char *code, int market, STKPTR *found) const {
  if (!code || !*code || market < 0 || market >= MarketCount()) return false;
  int where = market;
  STKPTR stk;
  // The market goes in by address and is compared afterwards, so a hit reported in another market
  // counts as a miss and leaves found untouched.
  if (!TDataIO::FindStockPtr(code, &where, &stk, 0) || where != market) return false;
  if (found) *found = stk;
  return true;
}

void InstallMarketStoreLookup() { SetInstrumentLookup(&g_marketStoreLookup); }
