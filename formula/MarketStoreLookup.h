// The market store behind the formula engine's instrument lookup. The market store cannot
// depend on the formula library, so the formula library brings the adapter: markets and
// codes come from the program-wide state of TDataIO (datacore/TDataIO.h).
//
// The program entry installs it once, after the market store exists; it reads the store's
// current table at every call, so it stays right across a rebuild of the table, and while
// no table exists it finds nothing (no markets).
#pragma once

#include "formula/InstrumentLookup.h"

class CNrMarketStoreLookup : public CNrInstrumentLookup {
 public:
  // TDataIO's market count, 0..48.
  int MarketCount() const override;
  // The entry of `code` in `market` (TDataIO::FindStockPtr, that market only), the code
  // compared without regard to case.
  bool FindInMarket(const char *code, int market, STKPTR *found) const override;
};

// Installs the program-wide adapter as the instrument lookup (SetInstrumentLookup).
void InstallMarketStoreLookup();
