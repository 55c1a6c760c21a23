/*
 * Turns one fill into changes of the position records and of the stop entries hanging on them.
 * TakesTrade decides which record a fill belongs to; AttachStopsOnTrade then raises, lowers,
 * removes or creates that record, and AttachStops derives the stop prices from the fill. Records
 * of one instrument, direction and hedge can share one reference-counted stop list, so removing a
 * record releases the list rather than simply freeing it. Each change of a list is written through
 * SaveStopOrders while the record's index still holds, that is before a removal or a sort.
 */
#include "trading/FillPositions.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/TMarketData.h"
#include "platform/Profile.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"

namespace {

// The values are filled in together or not at all; present stays false when only a trailing
// distance is given.
struct ScriptStops {
  bool present = false;
  double stopLoss = 0, trailing = 0, takeProfit = 0;
};

// [Order] of scriptorder.ini under the order reference: three finite non-negative numbers.
ScriptStops ReadScriptStops(const FillContext &context, const Trade_Lite &trade) {
  ScriptStops s;
  // Thirteen bytes go into fourteen zeroed ones, so the text ends even when the reference fills
  // its field.
  char ref[14] = {};
  std::memcpy(ref, trade.orderRef, 13);
  const char *key = StripSpaces(ref);
  if (context.investorFolder.empty() || !IsPlainFileName(key)) return s;
  char value[128];
  GetPrivateProfileString("Order", key, "", value, sizeof value, (context.investorFolder + "scriptorder.ini").c_str());
  // Both commas are required. "3500,5,3600" gives stop-loss 3500, trailing 5 and take-profit 3600;
  // strtod stops at each comma, and an empty field reads as 0, meaning not set.
  const char *first = std::strchr(value, ',');
  const char *second = first ? std::strchr(first + 1, ',') : nullptr;
  if (!second) return s;
  const double v[3] = {std::strtod(value, nullptr), std::strtod(first + 1, nullptr), std::strtod(second + 1, nullptr)};
  for (double x : v)
    if (!std::isfinite(x) || x < 0) return s;
  s.stopLoss = v[0];
  s.trailing = v[1];
  s.takeProfit = v[2];
  s.present = PriceSet(s.stopLoss) || PriceSet(s.takeProfit);
  return s;
}

// Whether the record p takes the fill t; adds tells an opening fill from a closing one and means
// something only when the result is true. Direction '2' is opened by '0' and '3' by '1'; the
// opposite direction closes.
bool TakesTrade(const InvestorPosition_Lite &p, const Trade_Lite &t, bool *adds) {
  if (p.hedge != t.hedge || strncasecmp(p.contract, t.contract, sizeof p.contract) != 0) return false;
  const char opener = p.direction == '2' ? '0' : (p.direction == '3' ? '1' : 0);
  if (!opener) return false;
  if (t.direction == opener) {
    *adds = true;
    // Part 1 takes no opening fill. With only such a record in the list, an opening trade matches
    // nothing and AttachStopsOnTrade creates a new record.
    return t.openClose == '0' && (p.part == 0 || p.part == 2);
  }
  *adds = false;
  // Offset '1' reduces part 0 or 1, offset '3' only part 2; RunStopPasses chooses the offset of
  // its closing steps by the same rule.
  if (t.openClose == '1') return p.part == 0 || p.part == 1;
  if (t.openClose == '3') return p.part == 2;
  return false;
}

// Attaches the stops of an opening trade; true when an entry was added.
bool AttachStops(EArray<InvestorPosition_Lite> &positions, int record, const Trade_Lite &t, const CContractInfo &info,
                 const FillContext &context) {
  const InvestorPosition_Lite &p = positions.GetItems()[record];
  const bool buy = t.direction == '0';
  const double x = t.price, tick = info.priceTick;
  const int q = t.volume;
  const char *side = buy ? "买" : "卖";
  const char *hedge = t.hedge == '1' ? "投" : "保";
  const char *validity = context.stopExpiredDefault == 1 ? "当日有效" : "永久有效";
  char contract[9] = {};
  std::memcpy(contract, p.contract, 8);
  char line[512];
  double stop = 0, trailing = 0, profit = 0, reference = 0;
  const ScriptStops script = ReadScriptStops(context, t);
  const uint32_t stopTicks = buy ? info.buyStopLoss : info.sellStopLoss;
  const uint32_t profitTicks = buy ? info.buyTakeProfit : info.sellTakeProfit;
  const uint32_t trailTicks = buy ? info.buyTrailing : info.sellTrailing;
  const char *form = "收到成交回报，自动设置止损止盈。%s（%s，%s）%i手，止损: %.2f、浮动止损: %.2f、止盈: %.2f，%s。";
  if (script.present) {
    stop = PriceSet(script.stopLoss) ? script.stopLoss : 0;
    // A trailing distance needs a stop-loss to move, so it is dropped without one.
    trailing = stop > 0 && PriceSet(script.trailing) ? script.trailing : 0;
    profit = PriceSet(script.takeProfit) ? script.takeProfit : 0;
    reference = x;
    form = "收到成交回报，根据条件单参数设置止损止盈。%s（%s，%s）%i手，止损: %.2f、浮动止损: %.2f、止盈: %.2f，%s。";
  } else if (stopTicks != 0) {
    // Ticks count away from the fill price: a buy at 3500 with tick 1, 10 stop ticks and 20 profit
    // ticks gets a stop at 3490 and a profit at 3520; a sell gets 3510 and 3480.
    stop = buy ? x - stopTicks * tick : x + stopTicks * tick;
    profit = profitTicks != 0 ? (buy ? x + profitTicks * tick : x - profitTicks * tick) : 0;
    trailing = trailTicks * tick;
    reference = x;
  } else if (profitTicks != 0) {
    // With a take-profit alone, trailing and reference stay 0, as there is no stop to trail.
    profit = buy ? x + profitTicks * tick : x - profitTicks * tick;
  } else {
    std::snprintf(line, sizeof line, "收到成交回报，未启用自动止损止盈。%s（%s，%s）%i手，成价: %.2f。", contract, side,
                  hedge, q, x);
    WriteTradeLog('c', line, 1);
    WriteTradeLog('1', line, 1);
    return false;
  }
  std::snprintf(line, sizeof line, form, contract, side, hedge, q, stop, trailing, profit, validity);
  WriteTradeLog('c', line, 1);
  WriteTradeLog('1', line, 1);
  const int before = CountStopEntries(p);
  AddStopOrder(positions, record, q, stop, trailing, profit, reference, context.stopExpiredDefault, x, context.tradingDay);
  // AddStopOrder reports nothing here, so success is read from the entry count, on the record
  // fetched again from the array.
  return CountStopEntries(positions.GetItems()[record]) > before;
}

void SaveSorted(EArray<InvestorPosition_Lite> &positions, int record, const FillContext &context) {
  InvestorPosition_Lite &p = positions.GetItems()[record];
  SortStopList(p);
  TrimStopOrders(positions, p.stopList);
  SaveStopOrders(positions, record, true, context.investorFolder);
}

}  // namespace

int AttachStopsOnTrade(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                       const Trade_Lite &t, const FillContext &context) {
  char contract[9] = {};
  std::memcpy(contract, t.contract, 8);
  const CContractInfo *info = FindTradableContract(contract);
  if (!info || t.volume <= 0) return kFillNothing;
  // Makes every PositionIndex rebuild at its next use, because the loop below may change, remove
  // or add records.
  ++PositionListGeneration();
  for (int i = 0; i < positions.GetSize(); ++i) {
    bool adds = false;
    if (!TakesTrade(positions.GetItems()[i], t, &adds)) continue;
    InvestorPosition_Lite &p = positions.GetItems()[i];
    const double v = p.volume, q = t.volume;
    if (adds) {
      // Volume-weighted: 2 units at 3500 and 1 at 3530 give 10530 / 3 = 3510. The divisor is above
      // zero for any held volume, as fills of 0 or less were turned away above.
      p.openAverage = (v * p.openAverage + q * t.price) / (v + q);
      p.holdAverage = (v * p.holdAverage + q * t.price) / (v + q);
      p.volume += t.volume;
      // The volume has grown already, so the entries are attached and trimmed against a record
      // that includes the new units.
      if (AttachStops(positions, i, t, *info, context)) SaveSorted(positions, i, context);
      return i;
    }
    p.volume -= t.volume;
    if (p.volume > 0) {
      if (p.part == 1) {
        // The averages of what remains in part 1 are not worked out here; the record is only
        // flagged.
        p.requery = 1;
      } else {
        int32_t rv = 0;
        double ra = 0;
        MatchTradesFifo(trades, p.contract, p.direction, p.hedge, p.part == 2, p.volume, &rv, &ra);
        if (p.part == 2) {
          p.openAverage = p.holdAverage = ra;
        } else {
          const double n = p.volume;
          // rv of the remaining n units are priced at ra from the trades, the others at the old
          // price. With n = 5, rv = 2, ra = 3520 and an old price of 3500 the average is (3 * 3500
          // + 2 * 3520) / 5 = 3508.
          p.openAverage = ((n - rv) * p.oldOpenPrice + rv * ra) / n;
          p.holdAverage = ((n - rv) * p.oldHoldPrice + rv * ra) / n;
          if (rv < p.volume) p.requery = 1;
        }
      }
      if (TrimStopOrders(positions, p.stopList)) SaveStopOrders(positions, i, true, context.investorFolder);
      return i;
    }
    // Counted before the list is released, since the save below needs to know whether there were
    // entries.
    const int entries = CountStopEntries(p);
    StopList *list = p.stopList;
    if (ReleaseStopList(list)) {
      FreeStopList(list);
      p.stopList = nullptr;
    } else if (list) {
      // Other records still use the list. This one is detached with volume 0 so that the trim does
      // not count it, then attached again only so that the save finds the list.
      p.volume = 0;
      p.stopList = nullptr;
      TrimStopOrders(positions, list);
      p.stopList = list;
    }
    // The record's file: the shared list as trimmed, or the magic alone once freed.
    SaveStopOrders(positions, i, entries > 0, context.investorFolder);
    positions.RemoveAt(i);
    return kFillListRebuilt;
  }
  // A closing fill that no record takes changes nothing; only an opening one creates a record.
  if (t.openClose != '0') return kFillNothing;
  InvestorPosition_Lite p;
  std::memset(&p, 0, sizeof p);
  std::memcpy(p.contract, t.contract, 7);
  p.direction = t.direction == '0' ? '2' : '3';
  p.hedge = t.hedge;
  p.part = IsCloseTodayExchange(info->exchange) ? 2 : 0;
  p.volume = t.volume;
  p.openAverage = p.holdAverage = p.oldOpenPrice = p.oldHoldPrice = t.price;
  p.market = info->stk.market;
  p.category = info->stk.category;
  p.index = info->stk.index;
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &o = positions.GetItems()[i];
    // Part is not compared: a new part 2 record joins the stop list of the part 1 record of the
    // same instrument, direction and hedge.
    if (o.direction == p.direction && o.hedge == p.hedge && o.market == p.market && o.index == p.index &&
        strncasecmp(o.contract, p.contract, sizeof p.contract) == 0 && o.stopList) {
      p.stopList = RetainStopList(o.stopList);
      break;
    }
  }
  const int record = positions.Add(p);
  if (record < 0) {
    // The reference taken above must be given back when the record could not be added.
    if (ReleaseStopList(p.stopList)) FreeStopList(p.stopList);
    return kFillNothing;
  }
  AttachStops(positions, record, t, *info, context);
  // Saved even when AttachStops added nothing, because the record may have joined an existing
  // list. Sorting comes last, since it moves records and makes the index stale; hence
  // kFillListRebuilt.
  if (positions.GetItems()[record].stopList) SaveSorted(positions, record, context);
  SortPositions(positions);
  return kFillListRebuilt;
}

int AttachStopsOfHeldFill(EArray<InvestorPosition_Lite> &positions, const Trade_Lite &t, const FillContext &context) {
  char contract[9] = {};
  std::memcpy(contract, t.contract, 8);
  const CContractInfo *info = FindTradableContract(contract);
  if (!info || t.volume <= 0 || t.openClose != '0') return kFillNothing;
  for (int i = 0; i < positions.GetSize(); ++i) {
    bool adds = false;
    // Only opening fills count, and the volume and averages stay untouched because the list
    // already includes this fill.
    if (!TakesTrade(positions.GetItems()[i], t, &adds) || !adds) continue;
    if (AttachStops(positions, i, t, *info, context)) SaveSorted(positions, i, context);
    return i;
  }
  return kFillNothing;
}
