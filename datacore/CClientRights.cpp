/*
 * Copies the rights tables and account date of a login record into one program-wide holder, which
 * the free functions query by bit lookup. Until Apply has run, the tables are all zero and every
 * right is refused.
 */
#include "datacore/CClientRights.h"

#include <cstring>

namespace {

// Bit `bit` of a table counted from the most significant bit of its first byte.
bool TableBit(const BYTE *table, int bit) { return (table[bit >> 3] >> (7 - (bit & 7))) & 1; }

}  // namespace

void CClientRights::Clear() { *this = CClientRights(); }

// Replaces both tables whole, so no right of an earlier login survives; the link bits and the
// frame window stay as they were.
void CClientRights::Apply(const DSINFO &record) {
  std::memcpy(marketRights_, record.marketRights, sizeof marketRights_);
  std::memcpy(serviceRights_, record.serviceRights, sizeof serviceRights_);
  accountDate_ = AccountDateOf(record);
}

bool CClientRights::HasMarketRight(int market, int category) const {
  if (market < 0 || market > 47 || category < 0 || category > 14) return false;
  // Each market takes 16 bits: market 2, category 3 is bit 35, mask 0x10 of byte 4.
  return TableBit(marketRights_, market * 16 + category);
}

bool CClientRights::HasServiceRight(int service) const {
  if (service < 1 || service > 128) return false;
  return TableBit(serviceRights_, service - 1);
}

// 250314 gives 2005, 3, 14; before any login the result is 1980, 0, 0, not a real date.
void CClientRights::AccountCalendarDate(int *year, int *month, int *day) const {
  *year = static_cast<int>(accountDate_ / 10000) + 1980;
  *month = static_cast<int>(accountDate_ / 100 % 100);
  *day = static_cast<int>(accountDate_ % 100);
}

CClientRights &ClientRights() {
  static CClientRights holder;
  return holder;
}

bool HasMarketRight(int market, int category) { return ClientRights().HasMarketRight(market, category); }
bool HasServiceRight(int service) { return ClientRights().HasServiceRight(service); }
int ConnectionState() { return ClientRights().ConnectionState(); }
