// Pending orders ("预埋单"): orders kept locally with status 'p' in the order array until the
// seat of their exchange opens, stored per investor in "Pending.dat" ("NRPO01" and one
// 200-byte record per order, replaced through a temporary file), numbered from [Config]
// Pending of the investor's Consign.ini.
//
// A store that cannot be read as a whole (another magic, too short, a cut record, a record
// that is not a pending order or lacks the NULs of its texts) is kept as "Pending.dat.bad"
// before it is rewritten, with one line in the event log; its valid records load. A store
// that is there but cannot be read at all loads as empty and is left alone (TradingStores.h).
//
// GUI thread only.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "elib/EArray.h"
#include "platform/WinTypes.h"
#include "trading/TradeRecords.h"

struct PendingStore {
  std::string investorFolder;  // Windows spelling, ending in '\'; empty: no store
  HWND owner = nullptr;        // owner of the message boxes
  // The pending orders sent (or refused) in this run, by store and number: a store that
  // could not be saved since still holds them, and they are never read back. Null: none kept.
  std::set<std::string> *fired = nullptr;
  // Whether the order array holds the store's pending orders: set by LoadPendingOrders,
  // cleared where the array is emptied with them (a session's set-up). While it is false
  // nothing writes the store, which would lose every pending order. Null: always.
  bool *loaded = nullptr;
  std::string File() const { return investorFolder.empty() ? std::string() : investorFolder + "Pending.dat"; }
  std::string Ini() const { return investorFolder.empty() ? std::string() : investorFolder + "Consign.ini"; }
};

bool HasPendingOrders(const EArray<CNorvOrderField> &orders);
// A pending order of a tradable contract (the fields of the store's record).
CNorvOrderField MakePendingOrder(const CContractInfo &contract, unsigned number, char direction, char offset,
                                 char hedge, double price, int volume);
// The next pending number ([Config] Pending, 10000001 first), the key moved on by one.
unsigned NextPendingOrderNumber(const PendingStore &store);
// Replaces the pending orders of the array with those of the store (the bytes of a failed
// save while they are not written); the array sorted, the store loaded.
void LoadPendingOrders(EArray<CNorvOrderField> &orders, const PendingStore &store);
// Writes the store (nothing while it is not loaded); the number of orders in the array. A
// failure is shown and logged, and the engine writes the store again later.
int SavePendingOrders(const EArray<CNorvOrderField> &orders, const PendingStore &store);
// Removes the pending orders marked for cancellation (submit status '1'); the number removed.
// When any left the array, ordersLeft runs (the order list refilled) before the store is
// saved (whose failure shows a box).
int DeletePendingOrder(EArray<CNorvOrderField> &orders, const PendingStore &store,
                       const std::function<void()> &ordersLeft = {});
// Sends the pending orders of the exchange, saving the store after each one (every exchange for null) while armed; the
// number removed. Orders refused because the seat is still closed stay. When any left the
// array, ordersLeft runs (the order list refilled) before the box of the errors.
int FirePendingOrders(EArray<CNorvOrderField> &orders, const char *exchange, bool armed, const PendingStore &store,
                      const std::function<void()> &ordersLeft = {});
// Whether the latest write of a pending-order store failed (RetryTradingStores writes it
// again).
bool PendingSaveFailing();
