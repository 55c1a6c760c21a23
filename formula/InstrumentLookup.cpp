/*
 * Keeps the installed lookup as a borrowed pointer and resolves references through it.
 */
#include "formula/InstrumentLookup.h"

namespace {

const CNrInstrumentLookup *g_lookup = nullptr;

}  // namespace

void SetInstrumentLookup(const CNrInstrumentLookup *lookup) { g_lookup = lookup; }

const CNrInstrumentLookup *GetInstrumentLookup() { return g_lookup; }

bool ResolveReferencedInstrument(BYTE market, const char *code, STKPTR *found, int *marketFound) {
  if (!g_lookup || !code || !*code) return false;
  STKPTR result;
  // A given market is final: a miss there returns false without trying the others.
  if (market != kNrNoMarket) {
    if (!g_lookup->FindInMarket(code, market, &result)) return false;
    if (found) *found = result;
    if (marketFound) *marketFound = market;
    return true;
  }
  int count = g_lookup->MarketCount();
  // With a count of 4 this tries markets 2 and 3; with 2 or fewer it tries none.
  for (int m = kNrFirstUnprefixedMarket; m < count; ++m) {
    if (g_lookup->FindInMarket(code, m, &result)) {
      if (found) *found = result;
      if (marketFound) *marketFound = m;
      return true;
    }
  }
  return false;
}
