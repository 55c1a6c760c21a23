// The trading engine's own records beside the frame's (frame/TradingRecords.h): the
// tradable-contract entry, short codes, the stop entry and list, and the pure routines on
// the trading arrays: the order merge rule, TradeToLite, the sort orders, FIFO matching,
// positions built from the plug-in's rows, frozen volumes, order status texts.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "frame/TradingRecords.h"

#pragma pack(push, 1)
// One entry of TradableContracts, also the 64-byte record of Contract.dat.
struct CContractInfo {
  char contract[8];   // at most 7 characters
  char exchange[8];   // at most 7 characters
  int32_t multiplier;
  int32_t defaultVolume;  // [DefVol], default 1
  double priceTick;
  uint32_t buyStopLoss;     // [AutoBuyStop] first value, in ticks
  uint32_t sellStopLoss;    // [AutoSellStop] first value
  uint32_t buyTakeProfit;   // second values
  uint32_t sellTakeProfit;
  uint32_t buyTrailing;     // third values, 0 when the first is 0
  uint32_t sellTrailing;
  STKPTR stk;               // the instrument in market 3
  uint8_t unused[4];
};
#pragma pack(pop)
static_assert(sizeof(CContractInfo) == 64);
static_assert(offsetof(CContractInfo, multiplier) == 16 && offsetof(CContractInfo, defaultVolume) == 20);
static_assert(offsetof(CContractInfo, priceTick) == 24 && offsetof(CContractInfo, buyStopLoss) == 32);
static_assert(offsetof(CContractInfo, buyTrailing) == 48 && offsetof(CContractInfo, stk) == 56);

struct ShortContractName {
  char shortCode[8];
  char contract[8];
};
static_assert(sizeof(ShortContractName) == 16);

// One stop-loss/take-profit entry in memory (the 56-byte file record is read and written
// field by field; here the link is a pointer).
struct StopEntry {
  uint32_t reserved;
  uint32_t setTime;  // PackDateTime32 of the local time
  int32_t quantity;
  StopEntry *next;
  double stopLoss;    // set when > 0.0001
  double trailing;    // only with a stop-loss
  double takeProfit;  // set when > 0.0001
  double reference;   // the trailing stop's reference price
  int32_t expiry;     // trading day yyyymmdd for a day entry, 0 permanent
  uint32_t reserved2;
};

// The entries of one contract, direction and hedge key, shared by that key's records.
struct StopList {
  StopEntry *first;
  int32_t refCount;
};

// The day entries (stops, condition orders valid "today") made after the broker announced
// a new trading day while the session still ran on the old one carry the old day; read for
// a later trading day, an entry of fromDay made at or after `since` (PackDateTime32 of the
// local time) belongs to that later day.
struct DayCarry {
  int32_t fromDay = 0;  // 0: nothing is carried
  uint32_t since = 0;
  // The day an entry of `day` made at `made` has when read for tradingDay.
  int32_t Day(int32_t day, uint32_t made, unsigned tradingDay) const {
    const bool carried = fromDay != 0 && day == fromDay && made >= since &&
                         static_cast<int64_t>(tradingDay) > static_cast<int64_t>(fromDay);
    return carried ? static_cast<int32_t>(tradingDay) : day;
  }
  // A day entry of fromDay (or earlier) made before `since`: the next login, on the later
  // day, drops it.
  bool Drops(int32_t day, uint32_t made) const {
    return fromDay != 0 && day != 0 && day <= fromDay && made < since;
  }
};

// ---- Program-wide arrays and the tradable-contract table ----
constexpr int kPositionStep = 16;
constexpr int kShortCutStep = 32;
EArray<InvestorPosition_Lite> &PositionList();
EArray<ShortContractName> &ShortCuts();

// A plain block sorted by instrument; null and 0 before the contract query.
struct TradableContractTable {
  CContractInfo *items = nullptr;
  int count = 0;
  void Free();
  // Takes a block of count entries (allocated with new[]) and sorts it.
  void Take(CContractInfo *block, int count);
};
TradableContractTable &TradableContracts();
// The first entry whose contract code equals `contract` ignoring case, or null.
CContractInfo *FindTradableContract(const char *contract);

inline bool PriceSet(double price) { return price > 0.0001; }

// ---- Orders ----
// Merges src into dst by the order merge rule.
void MergeOrder(CNorvOrderField *dst, const CNorvOrderField &src);
// EArray<CNorvOrderField>::Add with the merge rule: a zeroed element takes src by the rule.
int32_t AddOrder(EArray<CNorvOrderField> &orders, const CNorvOrderField &src);
// The index of the first stored order whose reference equals ref ignoring case, never a
// pending order (status 'p'); -1 when there is none.
int32_t FindOrderIndex(const EArray<CNorvOrderField> &orders, const char *ref);
// The system order number of that order into out (21 bytes); empty when there is none.
void FindOrderRef(const EArray<CNorvOrderField> &orders, const char *ref, char out[21]);
// The text of the order status column.
const char *OrderStatusText(const CNorvOrderField &order);
bool IsOrderCancellable(const CNorvOrderField &order);
// The text without blanks, in one static buffer of 43 bytes (overwritten by the next call).
const char *StripSpaces(const char *text);

// ---- Trades ----
void TradeToLite(const CNorvTradeField &trade, Trade_Lite *out);

// ---- Sort orders (64-bit comparisons of numbers read from texts) ----
int CompareOrderRef(const CNorvOrderField &a, const CNorvOrderField &b);
// Trades by their time within the trading day, then by trade number. A trading day begins
// in the evening before it: times from 18:00 on come before the others.
int CompareTradeTime(const Trade_Lite &a, const Trade_Lite &b);
int ComparePositions(const InvestorPosition_Lite &a, const InvestorPosition_Lite &b);
int CompareTradableByStock(const CContractInfo &a, const CContractInfo &b);
int CompareStopEntries(const InvestorPosition_Lite &position, const StopEntry &a, const StopEntry &b);
void SortOrders(EArray<CNorvOrderField> &orders);
void SortTrades(EArray<Trade_Lite> &trades);
// The array sorted but for its last element: moves that element to its place (after the
// equal ones), which gives the same order as SortTrades.
void SortLastTrade(EArray<Trade_Lite> &trades);
void SortPositions(EArray<InvestorPosition_Lite> &positions);

// ---- Positions ----
// The position built from a plug-in row (part 0, no stop list, instrument in market 3).
InvestorPosition_Lite PositionFromRow(const CNorvPositionField &row);
// Today's remaining opened volume *v and its average price *a of a side (direction '2' or
// '3'), first-in first-out; todayMode: closes are the close-today trades; otherwise the
// units opened beyond the position volume count as closed.
void MatchTradesFifo(const EArray<Trade_Lite> &trades, const char *contract, char direction, char hedge,
                     bool todayMode, int32_t positionVolume, int32_t *v, double *a);
// Builds one plug-in row into the position list (amount rows, the close-today split, the
// old-part prices). False when an append failed; rows of volume 0 or less add nothing.
bool AddPositionRow(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                    const CNorvPositionField &row);
// Whether a close order takes today's part ('3' kept) or the older parts ('1'); 0 for an
// order that is not a working close.
char EffectiveCloseFlag(const CNorvOrderField &order);
// Frozen volumes of every position from the working close orders.
void RecalcFrozenVolumes(EArray<InvestorPosition_Lite> &positions, const EArray<CNorvOrderField> &orders);
// The same for the side that one order closes; false when the order is not a close.
bool RecalcFrozenVolume(EArray<InvestorPosition_Lite> &positions, const EArray<CNorvOrderField> &orders,
                        const CNorvOrderField &order);

// ---- Short codes ----
// Reads [ShortCut] sc1, sc2, ... of the investor's Consign.ini; 0 when memory ran out.
int LoadShortCuts(const char *iniPath);
void SaveShortCuts(const char *iniPath);
