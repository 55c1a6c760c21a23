// The market store as the instrument handle sees it: how many markets exist and which
// category an instrument of a market belongs to.
//
// STKPTR derives its category through this interface on every construction and copy. The
// market store installs its implementation while the market table exists and removes it
// (SetMarketTable(nullptr)) before the table goes away; with none installed there are no
// markets, and every handle gets category 255.
#pragma once

#include "platform/WinTypes.h"

class IMarketTable {
 public:
  // Markets in the table (0..48).
  virtual int MarketCount() const = 0;
  // Category of the instrument at `index` of market `market` (0 <= market < MarketCount());
  // the market's last category (category count - 1) when the market has no name table or
  // the index lies outside it.
  virtual BYTE GetCategory(int market, WORD index) const = 0;

 protected:
  ~IMarketTable() = default;
};

// The program-wide table; null while there is none. GUI thread only.
void SetMarketTable(const IMarketTable *table);
const IMarketTable *GetMarketTable();
