// The condition orders of the trading engine: loading them and their presets at a log-in,
// the visit of a quote's instrument (the trigger rule, through an index of the orders by
// instrument that is rebuilt whenever the array changes) and FireConditionOrder, which
// turns an order into an order-script step, records it in the fired history and removes
// it. While the broker connection is broken no condition order triggers and none is
// removed.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "trading/ConditionOrders.h"
#include "trading/TradePanel.h"

class TTradingEngine;

class TConditionEngine : public ITradingExtensions {
 public:
  explicit TConditionEngine(TTradingEngine &engine) : engine_(engine) {}

  // ---- ITradingExtensions ----
  void LoadConditionOrders(const char *tradeDate) override;
  void LoadPresets() override;
  // The orders of the instrument in array order; an order that fires is removed and the
  // one that moves into its place is visited next.
  void CheckConditionOrders(const STKPTR &stk, const StopQuote &quote) override;
  // The orders the latest load brought back from those an earlier load of the store had
  // set aside for want of their contract.
  int OrdersBroughtBack() const override { return broughtBack_; }

  // Fires the order at index with the contract's entry (null: looked up). 1 a step was
  // added, 0 the contract is not tradable (the order is removed and the user told), -1 no
  // such order. The caller starts the order scripts.
  int FireConditionOrder(int index, const CContractInfo *info);
  // The investor's condition-order files.
  ConditionStore Store() const;
  int Save();
  int SavePresets();
  // Called after every change of the array made elsewhere (placing, modifying, deleting).
  void Changed() { ++generation_; }
  // Runs after a visit in which an order fired (the page refreshes its list).
  std::function<void()> onFired;

 private:
  // An order of the instrument with its tradable-contract entry (null: not tradable).
  struct Indexed {
    int order;
    const CContractInfo *contract;
  };
  const std::vector<Indexed> &Of(const STKPTR &stk);
  void Rebuild();
  bool Current() const;

  TTradingEngine &engine_;
  // The stored orders the latest load left out for want of their contract (the store's).
  mutable SetAsideConditions setAside_;
  int broughtBack_ = 0;
  std::unordered_map<uint32_t, std::vector<Indexed>> index_;  // market * 65536 + index -> orders
  unsigned generation_ = 0, indexedGeneration_ = ~0u;
  int indexedSize_ = -1;
  const ConditionOrder *indexedItems_ = nullptr;
  const CContractInfo *indexedTable_ = nullptr;  // the contract table the entries point into
  int indexedTableCount_ = -1;
  std::vector<Indexed> none_;
};
