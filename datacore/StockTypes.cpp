/*
 * Derives instrument categories from the installed market table, shifts quote histories, and
 * searches and checks packed times. Copying or assigning a handle goes through DeriveCategory, so
 * the copy reflects the table as it is now, not the source's category byte. A handle left alone
 * keeps its old category until Rederive.
 */
#include "datacore/StockTypes.h"

#include <cstring>

#include "datacore/MarketTable.h"

BYTE DeriveCategory(BYTE market, WORD index) {
  if (index == 0xFFFF) return 255;
  const IMarketTable *table = GetMarketTable();
  // A market number the table does not have (or no table at all) reads nothing.
  if (table == nullptr || market >= table->MarketCount()) return 255;
  return table->GetCategory(market, index);
}

STKPTR::STKPTR(BYTE marketNo, BYTE /*categoryIgnored*/, WORD indexNo)
    : market(marketNo), category(DeriveCategory(marketNo, indexNo)), index(indexNo) {}

STKPTR::STKPTR(const STKPTR &other)
    : market(other.market), category(DeriveCategory(other.market, other.index)), index(other.index) {}

STKPTR &STKPTR::operator=(const STKPTR &other) {
  market = other.market;
  index = other.index;
  // Must follow the two assignments above, whose results it reads.
  category = DeriveCategory(market, index);
  return *this;
}

STKPTR STKPTR::FromPacked(DWORD packed) {
  return STKPTR(static_cast<BYTE>(packed & 0xFF), 0, static_cast<WORD>(packed >> 16));
}

void STKPTR::Rederive() { category = DeriveCategory(market, index); }

void STKHIST::Push(DWORD lastPrice, DWORD bestBid, DWORD bestAsk) {
  // Four of the five entries move; the ranges overlap, hence memmove.
  std::memmove(&last[1], &last[0], 4 * sizeof(DWORD));
  std::memmove(&bid[1], &bid[0], 4 * sizeof(DWORD));
  std::memmove(&ask[1], &ask[0], 4 * sizeof(DWORD));
  last[0] = lastPrice;
  bid[0] = bestBid != 0 ? bestBid : lastPrice;
  ask[0] = bestAsk != 0 ? bestAsk : lastPrice;
}

int BinarySearchTime(const void *records, int count, int recordSize, PACKTIME time) {
  if (records == nullptr || count <= 0 || recordSize < 4) return 0;
  const auto *base = static_cast<const unsigned char *>(records);
  auto timeAt = [&](int i) {
    PACKTIME t;
    // Copied out because a record size that is no multiple of 4 leaves times unaligned.
    std::memcpy(&t, base + static_cast<size_t>(i) * static_cast<size_t>(recordSize), sizeof t);
    return t;
  };
  if (timeAt(0) >= time) return 0;
  if (timeAt(count - 1) < time) return count;
  // Invariant: timeAt(lo) < time <= timeAt(hi).
  int lo = 0;
  int hi = count - 1;
  // Times 10, 20, 30, 40 searched for 25: mid 1 moves lo to 1, mid 2 moves hi to 2, and 2 is
  // returned. Among equal times the first wins.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (timeAt(mid) < time) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

bool IsValidPackTime(PACKTIME time) {
  const uint32_t month = PackTimeMonth(time);
  const uint32_t day = PackTimeDay(time);
  if (month < 1 || month > 12) return false;
  // Relies on the month check above, so MonthLength gets only 1 to 12.
  if (day < 1 || day > MonthLength(PackTimeYear(time), month)) return false;
  return PackTimeHour(time) <= 23 && PackTimeMinute(time) <= 59;
}
