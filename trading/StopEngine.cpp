/*
 * Checks stop-loss and take-profit entries against each quote and queues a closing step for those
 * that trigger. RunStopPasses takes the records of the quoted instrument, from PositionIndex when
 * one is given, moves trailing stops, asks PriceReached about each level and appends OrderScript
 * steps; it sends nothing itself. Units already queued are tracked in each record's claimed field,
 * so several entries cannot close the same units in one call. PositionIndex is a cache that
 * depends on PositionListGeneration being raised whenever the list changes.
 */
#include "trading/StopEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elib/EMem.h"
#include "elib/PackTime.h"
#include "platform/Gbk.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"

namespace {

void LogBoth(const char *text) {
  WriteTradeLog('c', text, 1);
  WriteTradeLog('1', text, 1);
}

// Whole steps of the trailing distance the price has gone beyond the reference.
void MoveTrailing(StopEntry &e, double price, bool longSide, bool *moved) {
  if (!PriceSet(e.stopLoss) || !PriceSet(e.trailing)) return;
  if (!PriceSet(e.reference)) {
    e.reference = price;
    *moved = true;
    return;
  }
  const double distance = longSide ? price - e.reference : e.reference - price;
  if (distance < e.trailing) return;
  const double steps = std::floor(distance / e.trailing);
  if (!std::isfinite(steps) || steps < 1) return;
  const double move = steps * e.trailing;
  e.reference += longSide ? move : -move;
  e.stopLoss += longSide ? move : -move;
  *moved = true;
}

}  // namespace

// Returned by reference so that whoever changes the list can raise it. PositionIndex compares it
// for equality only.
unsigned &PositionListGeneration() {
  static unsigned generation = 0;
  return generation;
}

void PositionIndex::Rebuild(const EArray<InvestorPosition_Lite> &positions) {
  byKey_.clear();
  keys_.clear();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    // Market in the upper bits, index in the lower 16: market 1, index 5 gives 65541.
    const uint32_t key = static_cast<uint32_t>(p.market) << 16 | p.index;
    // keys_ stays sorted by key, each paired with its slot in byKey_. Slots start at 0, so
    // searching with -1 lands on the pair of that key if there is one, otherwise on the place to
    // insert it.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(key, -1));
    if (it == keys_.end() || it->first != key) {
      it = keys_.insert(it, {key, static_cast<int>(byKey_.size())});
      byKey_.emplace_back();
    }
    byKey_[static_cast<size_t>(it->second)].push_back(i);
  }
  generation_ = PositionListGeneration();
  size_ = positions.GetSize();
  items_ = positions.GetItems();
}

// The result refers into the index and is valid until the next rebuild. A record altered in place
// to become this instrument is noticed only when the generation, the size or the array address
// differs, so such a change must raise the generation.
const std::vector<int> &PositionIndex::Of(const EArray<InvestorPosition_Lite> &positions, const STKPTR &stk) {
  if (generation_ != PositionListGeneration() || size_ != positions.GetSize() || items_ != positions.GetItems())
    Rebuild(positions);
  const uint32_t key = static_cast<uint32_t>(stk.market) << 16 | stk.index;
  auto it = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(key, -1));
  if (it == keys_.end() || it->first != key) return none_;
  const std::vector<int> &records = byKey_[static_cast<size_t>(it->second)];
  for (int i : records) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (p.market != stk.market || p.index != stk.index) {
      Rebuild(positions);  // changed in place
      // Calls itself at most once more, as the fresh index holds only records that match.
      return Of(positions, stk);
    }
  }
  return records;
}

// count includes the current price: 3 asks for the current and the two previous prices, 1 or less
// for the current alone. With level 3490, atOrBelow, count 3, current 3489 and previous 3490 and
// 3491 the result is false, because 3491 has not reached the level. A previous price of 0 means
// none is known and also fails.
bool PriceReached(double current, const double previous[5], int count, double level, bool atOrBelow) {
  auto reached = [&](double p) { return atOrBelow ? p <= level : p >= level; };
  if (!reached(current)) return false;
  // The current price and the five previous ones are all there is to look at.
  if (count > 6) count = 6;
  for (int i = 0; i < count - 1; ++i)
    if (previous[i] == 0 || !reached(previous[i])) return false;
  return true;
}

void RunStopPasses(EArray<InvestorPosition_Lite> &positions, EArray<OrderScript> &scripts, const STKPTR &stk,
                   const StopQuote &q, const StopSettings &s, bool connectionBroken,
                   const std::string &investorFolder, StopPassResult *result, PositionIndex *index) {
  if (q.last == 0) return;
  const double P = q.last;
  bool firstTrigger = true;
  std::vector<int> all;
  if (!index) {
    // Without an index every record is visited, and the instrument test in the loop filters them.
    for (int i = 0; i < positions.GetSize(); ++i) all.push_back(i);
  }
  // A copy: saving and removing entries never changes the records themselves.
  const std::vector<int> records = index ? index->Of(positions, stk) : all;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i : records) {
      InvestorPosition_Lite &p = positions.GetItems()[i];
      // Pass 0 handles parts 0 and 2, pass 1 only part 1. With a shared list the second pass sees
      // what the first left: an entry of 5 with 3 units available in part 2 shrinks to 2, which
      // part 1 then closes.
      if ((pass == 0) == (p.part == 1)) continue;
      if (!p.stopList || !p.stopList->first || p.volume <= 0 || p.market != stk.market || p.index != stk.index) continue;
      // The table is sorted by instrument: the first entry of it (a scan when the market
      // table changed the categories since).
      const TradableContractTable &table = TradableContracts();
      const CContractInfo *info = nullptr;
      if (table.items) {
        CContractInfo probe{};
        probe.stk = stk;
        const CContractInfo *at = std::lower_bound(
            table.items, table.items + table.count, probe,
            [](const CContractInfo &a, const CContractInfo &b) { return CompareTradableByStock(a, b) < 0; });
        if (at != table.items + table.count && at->stk.market == stk.market && at->stk.index == stk.index) info = at;
        for (int c = 0; c < table.count && !info; ++c)
          if (table.items[c].stk.market == stk.market && table.items[c].stk.index == stk.index) info = &table.items[c];
      }
      if (!info) continue;
      const bool longSide = p.direction == '2';
      const bool shared = p.stopList->refCount >= 2;
      bool changed = false, triggeredHere = false;
      // at points to the link leading to the entry, so an entry can be unlinked without tracking
      // its predecessor; after a removal at stays where it is and already leads to the next one.
      for (StopEntry **at = &p.stopList->first; *at;) {
        StopEntry &e = **at;
        if (s.dropping.Drops(e.expiry, e.setTime)) {
          at = &e.next;
          continue;
        }
        bool moved = false;
        // Trailing goes on while the connection is broken; only the triggering below is held back.
        MoveTrailing(e, P, longSide, &moved);
        changed |= moved;
        // Stop-loss first, take-profit only when it did not trigger.
        bool isStop = false, fire = false;
        if (!connectionBroken && PriceSet(e.stopLoss)) {
          double cur = P;
          const double *prev = q.prevLast;
          if (s.methodL == 1) {
            // Method 1 tests the side a close would trade against, the bid for a long position and
            // the ask for a short one. If that is 0 the last price stands in, while the previous
            // prices still come from the chosen side.
            cur = longSide ? q.bid : q.ask;
            if (cur == 0) cur = P;
            prev = longSide ? q.prevBid : q.prevAsk;
          }
          fire = isStop = PriceReached(cur, prev, s.triggerL, e.stopLoss, longSide);
        }
        if (!connectionBroken && !fire && PriceSet(e.takeProfit)) {
          double cur = P;
          const double *prev = q.prevLast;
          if (s.methodP == 1) {
            cur = longSide ? q.bid : q.ask;
            if (cur == 0) cur = P;
            prev = longSide ? q.prevBid : q.prevAsk;
          }
          // The comparison is the reverse of the stop-loss: a long position takes profit at or
          // above the level.
          fire = PriceReached(cur, prev, s.triggerP, e.takeProfit, !longSide);
        }
        if (!fire) {
          at = &e.next;
          if (moved) SaveStopOrders(positions, i, true, investorFolder);
          continue;
        }
        if (firstTrigger) {
          // Claims of an earlier call are cleared once, at the first trigger, on all records.
          // Later triggers of both passes then add to them.
          for (int k = 0; k < positions.GetSize(); ++k) positions.GetItems()[k].claimed = 0;
          firstTrigger = false;
        }
        // Volume 5 with 1 frozen and 2 claimed leaves 2 for this entry.
        const int available = p.volume - p.frozenVolume - p.claimed;
        // With a shared list the entry stays, since another record holding the list may still have
        // units to close.
        if (shared && available <= 0) {
          at = &e.next;
          continue;
        }
        const int reported = shared ? std::min(e.quantity, available) : e.quantity;
        char contract[9] = {};
        std::memcpy(contract, p.contract, 8);
        const char *side = longSide ? "买" : "卖";
        const char *hedge = p.hedge == '1' ? "投" : (p.hedge == '3' ? "保" : "");
        const char *part = p.part == 1 ? ",昨仓" : (p.part == 2 ? ",今仓" : "");
        const SYSTEMTIME set = UnpackDateTime32(e.setTime);
        char line[512];
        if (isStop) {
          std::snprintf(line, sizeof line,
                        pass == 0 && longSide
                            ? "止损 %s(%s,%s%s) 已触发，数量: %i，止损价: %.2f，浮动止损: %.2f，设置时间: %u-%02u-%02u %02u:%02u:%02u。"
                            : "止损: %s(%s,%s%s) 已触发，数量: %i，止损价: %.2f，浮动止损: %.2f，设置时间: %u-%02u-%02u %02u:%02u:%02u。",
                        contract, side, hedge, part, reported, e.stopLoss, e.trailing, set.wYear, set.wMonth, set.wDay,
                        set.wHour, set.wMinute, set.wSecond);
        } else {
          std::snprintf(line, sizeof line,
                        "止盈: %s(%s,%s%s) 已触发，数量: %i，止盈价: %.2f，设置时间: %u-%02u-%02u %02u:%02u:%02u。", contract,
                        side, hedge, part, reported, e.takeProfit, set.wYear, set.wMonth, set.wDay, set.wHour, set.wMinute,
                        set.wSecond);
        }
        LogBoth(line);
        if (!shared) {
          // An unshared entry is used up by its trigger even when nothing or too little is
          // available, so the log says what was not closed.
          if (available < 1) {
            LogBoth("错误: 持仓可用数量为 0，未能平仓。");
          } else if (available < e.quantity) {
            std::snprintf(line, sizeof line,
                          isStop ? "警告: 持仓可用数量（%i）小于止损数量，以可用数量下单。"
                                 : "警告: 持仓可用数量（%i）小于止盈数量，以可用数量下单。",
                          available);
            LogBoth(line);
          }
        }
        if (available > 0) {
          OrderScript step;
          std::memset(&step, 0, sizeof step);
          std::memcpy(step.contract, p.contract, 7);
          char description[256];
          if (isStop) {
            std::snprintf(description, sizeof description, "对 %s(%s,%s%s) 执行止损（止损触发: %.2f，浮动: %.2f）", contract,
                          side, hedge, part, e.stopLoss, e.trailing);
          } else {
            std::snprintf(description, sizeof description, "对 %s(%s,%s%s) 执行止盈（止盈触发: %.2f）", contract, side,
                          hedge, part, e.takeProfit);
          }
          platform::CopyGbkField(step.description, sizeof step.description, description);
          // Closing is the opposite trade: '1' sells a long position, '0' buys back a short one.
          step.direction = longSide ? '1' : '0';
          step.offset = p.part == 2 ? '3' : '1';
          step.hedge = p.hedge;
          step.kind = 1;
          step.quantity = std::min(available, e.quantity);
          // Without the matching price setting, priceMode, timeout and price keep their zeros from
          // memset.
          if ((isStop && s.stopLossPrice) || (!isStop && s.stopProfitPrice)) {
            const double price = isStop ? e.stopLoss : e.takeProfit;
            step.priceMode = 2;
            step.timeout = -1;
            // Rounds down to a whole tick: 3490.5 with tick 0.2 is 17452.5 ticks and becomes
            // 3490.4. The small addition keeps a quotient such as 17451.9999999 from losing a
            // tick.
            step.price = info->priceTick > 0 ? std::floor(price / info->priceTick + 0.000001) * info->priceTick : price;
          }
          if (scripts.Add(step) < 0) {
            // No step could be queued: the entry stays for the next quote.
            std::snprintf(line, sizeof line, "错误: 内存不足，%s未能执行。", description);
            LogBoth(line);
            at = &e.next;
            if (moved) SaveStopOrders(positions, i, true, investorFolder);
            continue;
          }
          // Raised only after the step is queued, so a failed Add leaves the units free for other
          // entries.
          p.claimed += step.quantity;
          ++result->steps;
        }
        triggeredHere = changed = true;
        const std::string file = StopFilePath(investorFolder, p);
        if (!shared || available >= e.quantity) {
          // The mark is built from the entry and therefore has to be made before the entry is
          // freed. The last argument is the quantity left, 0 here and the reduced quantity below.
          RememberFiredStop(result->fired, FiredStopMark(file, e, 0));
          *at = e.next;
          EMemFree(&e);
        } else {
          // Only a shared list gets here; the rest stays for another record or a later quote.
          e.quantity -= available;
          RememberFiredStop(result->fired, FiredStopMark(file, e, e.quantity));
          at = &e.next;
        }
        // Saved after each trigger, not once per record, so the file already lacks this entry or
        // holds its reduced quantity when the next one is examined.
        SaveStopOrders(positions, i, true, investorFolder);
      }
      if (triggeredHere) result->triggered.push_back(i);
      // Also covers records whose trailing stop merely moved, whereas triggered lists only those
      // where an entry fired.
      if (changed) result->changed.push_back(i);
    }
  }
}
