// The window-free half of the ranking board (TInteSort): the six stages of a ranking chain,
// each a server sort of the board's block whose reply file gives one value per member, and
// the entries of a ranking list. The board, its tests and the benchmark use the same code.
//
// Stages and their chain: 1 (field 11) -> 6 (21) -> 2 (20) -> 3 (12) -> 4 (13) -> 5 (8).
// Stage 1 writes the last price and the previous close of each record into the member's
// quote record, stage 3 the high, the low and the previous close; a reply value that is no
// number, negative or too large for a price word leaves the quote record as it was and
// the member at the stage's default.
//
// GUI thread only (stages 1 and 3 write into the market store).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"

// One entry of a ranking list (an InteSortChild's list).
struct ISCI {
  char name[12];      // the instrument's name, GBK, NUL-terminated
  double firstValue;  // the last price
  double secondValue; // the ranked value (panels 0 and 3: the quote's rise in percent)
  uint32_t flags;     // ISCI_* colour flags
  STKPTR stk;
};

// Colour flags of an entry.
enum : uint32_t {
  ISCI_SECOND_RISE = 0x02,     // second value in the rise colour
  ISCI_SECOND_NEUTRAL = 0x04,  // ... in the neutral colour
  ISCI_SECOND_FLAT = 0x08,     // ... in the flat colour (none of the three: fall colour)
  ISCI_PRICE_UP = 0x20,        // last price above the previous close
  ISCI_PRICE_NONE = 0x40,      // no quote (first value 0)
  ISCI_PRICE_FLAT = 0x80,      // last price equal to the previous close (none: below)
};

constexpr int kRankingPanels = 9;
constexpr int kRankingMaxMembers = 7168;
// The fewest places a list orders and fills (more when a panel shows more rows).
constexpr int kRankingMinPlaces = 20;

// The quote field a stage asks the server for (0 for a stage outside 1..6).
int RankingStageField(int stage);
// The stage after `stage` (0 after stage 5 and for a stage outside 1..6).
int NextRankingStage(int stage);
// The panel a stage fills largest first, and the one it fills smallest first (-1: none).
int RankingTopPanel(int stage);
int RankingBottomPanel(int stage);
// Bytes of one record of a stage's reply file (0 for a stage outside 1..6).
int RankingRecordSize(int stage);
// The value a member gets when its record is missing or its value cannot be computed;
// bottom: for the smallest-first list (stage 1: +1e15 instead of -1e15).
double RankingDefault(int stage, bool bottom);
// The decimals a panel shows its second value with (3 for panels 2, 5 and 7, else 2).
int RankingSecondDecimals(int panel);

// What a stage needs besides the reply: the trading minutes of a day and the current
// trading-minute index of the first member's category (stage 4).
struct RankingDay {
  int tradingMinutes = 0;
  int minuteIndex = 0;
};
// The category numbers of the first member (its market's category record).
RankingDay RankingDayOf(const STKPTR &first);

// Computes one value per member (count members in block order, values[i] for member i)
// from the reply `data` of `size` bytes; a member whose record is not all there keeps the
// default. Stages 1 and 3 write into the members' quote records (see above) unless
// writeQuotes is false. Nothing happens for a stage outside 1..6.
void ComputeRankingValues(int stage, bool bottom, const uint8_t *data, size_t size, const STKPTR *members,
                          int count, const RankingDay &day, bool writeQuotes, double *values);

// The places a list orders: min(max(rows, 20), count).
int RankingPlaces(int rows, int count);

// One entry for member `stk` whose computed value is `value` in `panel`: name, last price
// and flags from the market store.
ISCI MakeRankingEntry(int panel, const STKPTR &stk, double value);
