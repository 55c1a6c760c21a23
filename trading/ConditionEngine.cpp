#include "trading/ConditionEngine.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/TradeEngine.h"
#include "trading/TradeLog.h"

namespace {

uint32_t Key(const STKPTR &stk) { return static_cast<uint32_t>(stk.market) * 65536u + stk.index; }

// The indexed entry still names the order's contract (a record changed in place).
bool SameContract(const ConditionOrder_Save_14 &o, const CContractInfo &c) {
  return strncasecmp(o.contract, c.contract, sizeof c.contract) == 0;
}

}  // namespace

ConditionStore TConditionEngine::Store() const {
  return ConditionStore{engine_.InvestorFolder(), engine_.OwnerWindow(), engine_.FiredConditions(), &setAside_};
}

int TConditionEngine::Save() { return SaveConditionOrders(engine_.Arrays().conditionOrders, Store()); }

int TConditionEngine::SavePresets() { return SaveConditionPresets(engine_.Arrays().presets, Store()); }

void TConditionEngine::LoadConditionOrders(const char *tradeDate) {
  const unsigned day = tradeDate ? static_cast<unsigned>(std::strtoul(tradeDate, nullptr, 10)) : 0;
  // What the latest load of this store set aside for want of its contract.
  const std::vector<ConditionOrder_Save_14> aside =
      setAside_.investorFolder == engine_.InvestorFolder() ? setAside_.orders : std::vector<ConditionOrder_Save_14>{};
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  ::LoadConditionOrders(engine_.Arrays().conditionOrders, Store(), day, engine_.CarriedDay());
  Changed();
  // Those this login's table lists again are loaded: the trader has not seen them since.
  broughtBack_ = 0;
  constexpr size_t kDay = offsetof(ConditionOrder_Save_14, validDay), kAfter = kDay + sizeof(int32_t);
  for (int i = 0; i < orders.GetSize(); ++i) {
    const uint8_t *loaded = orders.GetItems()[i].saved;
    for (const ConditionOrder_Save_14 &o : aside) {
      const auto *before = reinterpret_cast<const uint8_t *>(&o);
      // The validity day aside: a load for a later day may have carried it over.
      if (std::memcmp(loaded, before, kDay) == 0 &&
          std::memcmp(loaded + kAfter, before + kAfter, kConditionRecordSize - kAfter) == 0) {
        ++broughtBack_;
        break;
      }
    }
  }
}

void TConditionEngine::LoadPresets() { LoadConditionPresets(engine_.Arrays().presets, Store()); }

void TConditionEngine::Rebuild() {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  index_.clear();
  for (int i = 0; i < orders.GetSize(); ++i) {
    const ConditionOrder &e = orders.GetItems()[i];
    index_[Key(e.stk)].push_back({i, FindTradableContract(ConditionContract(SavedOrder(e)).c_str())});
  }
  indexedGeneration_ = generation_;
  indexedSize_ = orders.GetSize();
  indexedItems_ = orders.GetItems();
  indexedTable_ = TradableContracts().items;
  indexedTableCount_ = TradableContracts().count;
}

bool TConditionEngine::Current() const {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  return indexedGeneration_ == generation_ && indexedSize_ == orders.GetSize() && indexedItems_ == orders.GetItems() &&
         indexedTable_ == TradableContracts().items && indexedTableCount_ == TradableContracts().count;
}

const std::vector<TConditionEngine::Indexed> &TConditionEngine::Of(const STKPTR &stk) {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  if (!Current()) Rebuild();
  auto it = index_.find(Key(stk));
  if (it == index_.end()) return none_;
  // A record changed in place since the index was made: make it again.
  for (const Indexed &x : it->second) {
    if (x.order >= orders.GetSize() || !(orders.GetItems()[x.order].stk == stk)) {
      Rebuild();
      it = index_.find(Key(stk));
      return it == index_.end() ? none_ : it->second;
    }
  }
  return it->second;
}

void TConditionEngine::CheckConditionOrders(const STKPTR &stk, const StopQuote &quote) {
  if (engine_.ConnectionBroken() || quote.last == 0) return;
  const std::vector<Indexed> &indexed = Of(stk);
  if (indexed.empty()) return;
  // The orders to visit, by value: a firing removes its order, and a box of a firing (the
  // contract gone, a failed save) lets anything change the array and the contract table,
  // so each order is found again before it is tested.
  struct Visit {
    ConditionOrder element;
    const CContractInfo *contract;
  };
  EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  std::vector<Visit> visit;
  visit.reserve(indexed.size());
  for (const Indexed &x : indexed) {
    if (x.order >= 0 && x.order < orders.GetSize()) visit.push_back({orders.GetItems()[x.order], x.contract});
  }
  const CContractInfo *table = TradableContracts().items;
  const int tableCount = TradableContracts().count;
  // Once the broker has begun a new trading day, the day orders of the old day that the
  // coming login drops no longer fire.
  const DayCarry dropping = engine_.DroppingDay();
  int next = visit.empty() ? 0 : indexed.front().order;  // where the next order should be
  bool fired = false;
  for (const Visit &v : visit) {
    // Where it should be first (after the one before it), else anywhere.
    auto same = [&](int i) { return SameConditionOrder(orders.GetItems()[i], v.element); };
    int at = -1;
    for (int i = std::max(next, 0); i < orders.GetSize() && at < 0; ++i)
      if (same(i)) at = i;
    for (int i = 0; i < std::min(next, orders.GetSize()) && at < 0; ++i)
      if (same(i)) at = i;
    if (at < 0) continue;  // gone meanwhile
    next = at;
    const ConditionOrder_Save_14 o = SavedOrder(v.element);
    // The entry of a table that was rebuilt meanwhile is looked up again.
    const bool tableKept = TradableContracts().items == table && TradableContracts().count == tableCount;
    const CContractInfo *contract = tableKept ? v.contract : FindTradableContract(ConditionContract(o).c_str());
    if (!contract || !(v.element.stk == stk)) continue;
    if (!SameContract(o, *contract) || dropping.Drops(o.validDay, ConditionPlacedTime(o)) || !ConditionMet(o, quote)) {
      ++next;
      continue;
    }
    if (FireConditionOrder(at, contract) >= 0) fired = true;
    else ++next;
  }
  if (fired && onFired) onFired();
}

int TConditionEngine::FireConditionOrder(int index, const CContractInfo *info) {
  EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  if (index < 0 || index >= orders.GetSize()) return -1;
  const ConditionOrder element = orders.GetItems()[index];
  const ConditionOrder_Save_14 o = SavedOrder(element);
  const std::string contract = ConditionContract(o);
  if (!info) info = FindTradableContract(contract.c_str());
  if (!info) {
    RememberFiredCondition(Store(), element);
    orders.RemoveAt(index);
    Changed();
    WriteTradeLog('s', "条件单触发，但合约不可交易。", 1);
    Save();
    const std::string text = "合约 " + contract + " 不可交易。  ";
    MessageBox(engine_.OwnerWindow(), text.c_str(), "提示", MB_ICONERROR | MB_TOPMOST);
    return 0;
  }
  const int decimals = InstrumentDecimals(element.stk);
  char line[512];
  std::snprintf(line, sizeof line, "条件单 %s(%s) %s %.*f 已触发，设置时间: %u-%02u-%02u %02u:%02u:%02u。",
                contract.c_str(), WatchedPriceName(o.priceKind), o.comparison == 1 ? "<=" : ">=", decimals,
                o.triggerPrice, o.placed.wYear, o.placed.wMonth, o.placed.wDay, o.placed.wHour, o.placed.wMinute,
                o.placed.wSecond);
  WriteTradeLog('c', line, 1);
  WriteTradeLog('2', line, 1);
  if (engine_.Arrays().scripts.Add(ConditionStep(o, info->priceTick, decimals)) < 0) {
    // No step could be queued: the order stays and is tried again by the next quote.
    WriteTradeLog('c', "错误: 内存不足，条件单未能执行。", 1);
    WriteTradeLog('2', "错误: 内存不足，条件单未能执行。", 1);
    return -1;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppendFiredOrder(Store(), o, now);
  RememberFiredCondition(Store(), element);
  orders.RemoveAt(index);
  Changed();
  Save();
  return 1;
}
