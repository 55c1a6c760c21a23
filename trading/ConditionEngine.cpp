#include "trading/ConditionEngine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/TradeEngine.h"
#include "trading/TradeLog.h"

namespace {

uint32_t Key(const STKPTR &stk) { return static_cast<uint32_t>(stk.market) * 65536u + stk.index; }

}  // namespace

ConditionStore TConditionEngine::Store() const { return ConditionStore{engine_.InvestorFolder(), engine_.OwnerWindow()}; }

int TConditionEngine::Save() { return SaveConditionOrders(engine_.Arrays().conditionOrders, Store()); }

int TConditionEngine::SavePresets() { return SaveConditionPresets(engine_.Arrays().presets, Store()); }

void TConditionEngine::LoadConditionOrders(const char *tradeDate) {
  const unsigned day = tradeDate ? static_cast<unsigned>(std::strtoul(tradeDate, nullptr, 10)) : 0;
  ::LoadConditionOrders(engine_.Arrays().conditionOrders, Store(), day);
  Changed();
}

void TConditionEngine::LoadPresets() { LoadConditionPresets(engine_.Arrays().presets, Store()); }

void TConditionEngine::Rebuild() {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  index_.clear();
  for (int i = 0; i < orders.GetSize(); ++i) index_[Key(orders.GetItems()[i].stk)].push_back(i);
  indexedGeneration_ = generation_;
  indexedSize_ = orders.GetSize();
  indexedItems_ = orders.GetItems();
}

const std::vector<int> &TConditionEngine::Of(const STKPTR &stk) {
  const EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  auto current = [&] {
    return indexedGeneration_ == generation_ && indexedSize_ == orders.GetSize() && indexedItems_ == orders.GetItems();
  };
  if (!current()) Rebuild();
  auto it = index_.find(Key(stk));
  if (it == index_.end()) return none_;
  // A record changed in place since the index was made: make it again.
  for (int i : it->second) {
    if (i >= orders.GetSize() || !(orders.GetItems()[i].stk == stk)) {
      Rebuild();
      it = index_.find(Key(stk));
      return it == index_.end() ? none_ : it->second;
    }
  }
  return it->second;
}

void TConditionEngine::CheckConditionOrders(const STKPTR &stk, const StopQuote &quote) {
  if (engine_.ConnectionBroken() || quote.last == 0) return;
  const std::vector<int> visit = Of(stk);
  EArray<ConditionOrder> &orders = engine_.Arrays().conditionOrders;
  int removed = 0;
  bool fired = false;
  for (int i : visit) {
    const int at = i - removed;
    if (at < 0 || at >= orders.GetSize()) break;
    const ConditionOrder &element = orders.GetItems()[at];
    if (!(element.stk == stk)) continue;
    const ConditionOrder_Save_14 o = SavedOrder(element);
    const CContractInfo *info = FindTradableContract(ConditionContract(o).c_str());
    if (!info || !ConditionMet(o, quote)) continue;
    if (FireConditionOrder(at, info) >= 0) {
      ++removed;
      fired = true;
    }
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
  engine_.Arrays().scripts.Add(ConditionStep(o, info->priceTick, decimals));
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppendFiredOrder(Store(), o, now);
  orders.RemoveAt(index);
  Changed();
  Save();
  return 1;
}
