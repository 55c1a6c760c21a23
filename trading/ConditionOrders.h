// Condition orders: orders prepared in advance and sent by the program when a price
// condition on one contract is met. The stored record (ConditionOrder_Save_14, 104 bytes)
// and its older prefixes, the presets of the entry form (120 bytes), the fired-order
// history record (88 bytes), their per-investor files, the snapshot in the event log, the
// trigger rule and the firing of an order into an order-script step.
//
// Files in the investor folder (each a 6-byte magic, then whole records; a trailing part of
// a record is ignored):
//   DEALLIST.SET  "NRDL14" (written), "NRDL13".."NRDL10" read and rewritten at once
//   Dealed.dat    "NRDD11" fired orders, oldest first (appended; trimmed through Dealed2.dat)
//   pcorder.dat   "NRPCO1" presets
// DEALLIST.SET and pcorder.dat are replaced through a temporary file. A file that cannot be
// read as a whole (unknown magic, too short, a record with a field out of its range) is
// kept as "<name>.bad" before anything replaces it, with one line naming both files in the
// event log's category 'c'; what is valid of it loads. A file that is there but cannot be
// read at all loads as empty and no save replaces it (TradingStores.h).
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "elib/EArray.h"
#include "platform/WinTypes.h"
#include "trading/StopEngine.h"
#include "trading/TradeRecords.h"

#pragma pack(push, 1)
struct ConditionOrder_Save_14 {
  char contract[8];      // NUL-terminated, at most 7 characters
  char direction;        // '0' buy, '1' sell
  char offset;           // '0' open, '1' close, '3' close today
  char hedge;            // '1' speculation, '3' hedge
  uint8_t priceKind;     // price watched: 0 last, 1 best bid, 2 best ask
  uint8_t consecutive;   // quotes that must meet the condition, 1..6
  uint8_t comparison;    // 0 watched >= trigger, 1 watched <= trigger
  uint8_t priceRule;     // 1 opposite best price + offset ticks, 2 fixed price
  uint8_t reserved15;
  int32_t quantity;      // 1..32767
  int32_t tickOffset;    // rule 1, 0..32767
  int32_t timeout;       // seconds before an unfilled order is cancelled; -1 not used
  int32_t reserved28;
  double triggerPrice;
  double fixedPrice;     // rule 2
  double stopLoss;       // opening orders only; 0 none
  double takeProfit;
  double trailing;
  int32_t validDay;      // last trading day yyyymmdd; 0 until fired or deleted
  int32_t reserved76;
  uint8_t reInput;       // 1: order again after the time-out cancel
  uint8_t reserved81[7];
  SYSTEMTIME placed;     // local time of placing
};
static_assert(sizeof(ConditionOrder_Save_14) == 104);
static_assert(offsetof(ConditionOrder_Save_14, priceKind) == 11 && offsetof(ConditionOrder_Save_14, priceRule) == 14);
static_assert(offsetof(ConditionOrder_Save_14, quantity) == 16 && offsetof(ConditionOrder_Save_14, timeout) == 24);
static_assert(offsetof(ConditionOrder_Save_14, triggerPrice) == 32 && offsetof(ConditionOrder_Save_14, stopLoss) == 48);
static_assert(offsetof(ConditionOrder_Save_14, validDay) == 72 && offsetof(ConditionOrder_Save_14, reInput) == 80);
static_assert(offsetof(ConditionOrder_Save_14, placed) == 88);

// A preset of the entry form: the order's bytes 0..71 and 76..87, the validity choice
// (0 "永久", 1 "当日") at 72 and the name (at most 31 characters) at 88.
struct ConditionPresetRecord {
  uint8_t order[72];
  int32_t validity;
  uint8_t orderTail[12];
  char name[32];
};
static_assert(sizeof(ConditionPresetRecord) == 120);
static_assert(offsetof(ConditionPresetRecord, validity) == 72 && offsetof(ConditionPresetRecord, name) == 88);

// A fired order in Dealed.dat: the order's first 72 bytes and the local time of firing.
struct FiredConditionRecord {
  uint8_t order[72];
  SYSTEMTIME fired;
};
static_assert(sizeof(FiredConditionRecord) == 88);
#pragma pack(pop)

constexpr size_t kConditionRecordSize = 104;
constexpr size_t kFiredRecordSize = 88;
constexpr size_t kPresetRecordSize = 120;
constexpr int kFiredShown = 100;     // records the fired list reads
constexpr int kFiredTrimAbove = 150;  // a longer history is cut back to those

// The stored order of an element, and back (the instrument is not touched).
ConditionOrder_Save_14 SavedOrder(const ConditionOrder &order);
void SetSavedOrder(ConditionOrder &order, const ConditionOrder_Save_14 &saved);
std::string ConditionContract(const ConditionOrder_Save_14 &order);
// The placing time packed as the stop entries' set times are (0 when the record has none).
uint32_t ConditionPlacedTime(const ConditionOrder_Save_14 &order);

// The same order, found again after a wait: its stored bytes (the placing time among them)
// but the validity day, which a load for a later day may carry over, and its instrument.
bool SameConditionOrder(const ConditionOrder &a, const ConditionOrder &b);

// Every field within its range (price watched 0..2, count 1..6, comparison 0..1, rule
// 1..2, quantity 1..32767, offset 0..32767, prices finite).
bool ConditionFieldsValid(const ConditionOrder_Save_14 &order);

// The stored orders of DEALLIST.SET that its latest load set aside only because their
// contract is not in this session's contract table (valid, not expired, not fired): every
// save writes them back after the array's orders, and a login whose table lists their
// contract loads them again.
struct SetAsideConditions {
  std::string investorFolder;  // the store they were read from
  std::vector<ConditionOrder_Save_14> orders;
};

struct ConditionStore {
  std::string investorFolder;  // Windows spelling, ending in '\'; empty: no files
  HWND owner = nullptr;        // owner of the message boxes
  // The orders that fired (or were removed as untradable) in this run: never loaded again,
  // so that a store that could not be saved since does not bring them back. Null: none kept.
  std::set<std::string> *fired = nullptr;
  // Filled by the load, written back by every save. Null: none kept.
  SetAsideConditions *setAside = nullptr;
  std::string File(const char *name) const { return investorFolder.empty() ? std::string() : investorFolder + name; }
};

// Replaces the orders with those of DEALLIST.SET valid on the trading day (yyyymmdd) whose
// contracts are tradable (the carried orders valid on that day); the valid ones of other
// contracts are set aside. An older version, and a file with carried orders, is rewritten
// at once. The number loaded. A store whose latest save failed is read from the bytes that
// save was to write.
int LoadConditionOrders(EArray<ConditionOrder> &orders, const ConditionStore &store, unsigned tradingDay,
                        const DayCarry &carry = DayCarry{});
// Writes DEALLIST.SET (nothing at all while the tradable-contract table is empty): the
// orders of the array, then those set aside; then the snapshot. 1 written, 0 not.
int SaveConditionOrders(const EArray<ConditionOrder> &orders, const ConditionStore &store);
// Adds the order to the store's fired orders.
void RememberFiredCondition(const ConditionStore &store, const ConditionOrder &order);
// Whether the latest save of a DEALLIST.SET failed (RetryTradingStores writes it again).
bool ConditionSaveFailing();
int LoadConditionPresets(EArray<ConditionOrderPreset> &presets, const ConditionStore &store);
// Writes pcorder.dat (nothing at all while the tradable-contract table is empty or while the
// file could not be read); 1 written.
int SaveConditionPresets(const EArray<ConditionOrderPreset> &presets, const ConditionStore &store);
// Appends the fired order to Dealed.dat (a missing or damaged file starts anew).
void AppendFiredOrder(const ConditionStore &store, const ConditionOrder_Save_14 &order, const SYSTEMTIME &firedAt);
// The newest 100 fired orders, oldest first; a history of more than 150 is cut back to
// them. False when the file is missing or damaged (nothing changed).
bool ReadFiredOrders(const ConditionStore &store, std::vector<FiredConditionRecord> *out);

// The snapshot in category 's': "当前条件单设置:", then one line per order, last first.
void LogConditionOrders(const EArray<ConditionOrder> &orders);
// Price decimals of an instrument from its name-table entry (2 when it has none).
int InstrumentDecimals(const STKPTR &stk);
// "最新价", "买一价", "卖一价".
const char *WatchedPriceName(int kind);

// The trigger rule: the watched price (a best bid or ask of 0 replaced by the last price)
// and the same price at the N - 1 deals before meet the comparison; an earlier 0 fails.
bool ConditionMet(const ConditionOrder_Save_14 &order, const StopQuote &quote);
// The quote of an instrument with the five previous deals of its history, in prices of the
// name table (divided by its price divisor); false when the instrument has no prices.
bool StopQuoteOf(const STKPTR &stk, const STKREAL &real, StopQuote *out);

// The order-script step of a fired order (kind 2) with the contract's tick.
OrderScript ConditionStep(const ConditionOrder_Save_14 &order, double tick, int decimals);
