// How the formula engine finds the instrument that an other-instrument reference names
// ("SH600000$CLOSE", "CU1009$CLOSE").
//
// The engine reaches the market store only through this small interface: the program entry
// installs the adapter over the market store once (InstallMarketStoreLookup in
// formula/MarketStoreLookup.h), which reads whatever table the store holds at each call;
// tests install a fake. With none installed no instrument exists.
//
// One rule resolves a reference, at compile time (the existence check of the formula
// editor) and at calculation time (the subscription of the series) alike:
//   - a code written with the prefix "SH" or "SZ" and 6 digits names the instrument of those
//     6 digits in market 0 ("SH") or market 1 ("SZ"), and only there;
//   - any other code (unprefixed) is searched in the markets from market 2 to the last, in
//     ascending order, the code compared without regard to case; the first market that
//     holds it wins. Markets 0 and 1 are reached only through the prefix, so an unprefixed
//     code never silently means a stock of market 0 or 1.
// ResolveReferencedInstrument is that rule; both sides call it.
#pragma once

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

// The market number that a reference without a market prefix carries.
constexpr BYTE kNrNoMarket = 255;
// First market searched for an unprefixed code.
constexpr int kNrFirstUnprefixedMarket = 2;

class CNrInstrumentLookup {
 public:
  // Number of markets in the store (0..48).
  virtual int MarketCount() const = 0;
  // The instrument of `code` in market `market`, the code compared without regard to case;
  // false when the market does not exist or does not hold the code.
  virtual bool FindInMarket(const char *code, int market, STKPTR *found) const = 0;

 protected:
  ~CNrInstrumentLookup() = default;
};

// The program-wide lookup; null while there is none. GUI thread only.
void SetInstrumentLookup(const CNrInstrumentLookup *lookup);
const CNrInstrumentLookup *GetInstrumentLookup();

// The rule above. `market` is the reference's market byte (0 or 1 for a prefixed code,
// kNrNoMarket for an unprefixed one), `code` its code (the 6 digits for a prefixed one).
// On success fills `found` and, when given, `marketFound` (the market where the code was
// found) and returns true; false when no lookup is installed, the code is empty or the
// instrument does not exist.
bool ResolveReferencedInstrument(BYTE market, const char *code, STKPTR *found, int *marketFound = nullptr);
