// The order scripts of the trading engine: the queue of steps sent, watched, cancelled on
// time-out and sent again; the trading tick; the stop passes on quotes.
#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "frame/MainFrame.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "trading/StopEngine.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace {

std::string Stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char s[64];
  std::snprintf(s, sizeof s, "<%u-%02u-%02u %02u:%02u:%02u.%03u> ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return s;
}

// strnlen stops at 128 bytes, so a description that fills its field without a terminator is still
// read within bounds.
std::string Description(const OrderScript &s) { return std::string(s.description, strnlen(s.description, 128)); }

const char *OffsetWord(char offset) { return offset == '0' ? "开仓" : (offset == '3' ? "平今" : "平仓"); }

// Both prices stay 0 when the market, its quotes, the index or the divisor is missing, and
// RunOrderScript reads 0 as "nobody on that side". Stored prices are integers: 35125 with a
// divisor of 10 gives 3512.5.
void DefaultQuotePrices(const CContractInfo &c, double *bid, double *ask) {
  *bid = *ask = 0;
  TMarketData *m = TDataIO::Market(c.stk.market);
  if (!m || !m->quotes || c.stk.index >= m->count) return;
  const DWORD divisor = m->names[c.stk.index].priceDivisor;
  if (divisor == 0) return;  // no price
  *bid = static_cast<double>(m->quotes[c.stk.index].bid[0].price) / divisor;
  *ask = static_cast<double>(m->quotes[c.stk.index].ask[0].price) / divisor;
}

}  // namespace

// One stamped line goes to the panel, to the 'c' log and, when kind is 0 or more, to the log of
// that kind; -1 is for lines about the whole queue. The body is cut at 1023 bytes. The logs are
// told not to stamp, since the line already carries its time.
void TTradingEngine::Pane(int kind, const char *format, ...) {
  char body[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(body, sizeof body, format, args);
  va_end(args);
  const std::string line = Stamp() + body;
  panel_->AppendPane(line);
  WriteTradeLog('c', line.c_str(), 0);
  if (kind >= 0) WriteTradeLog(static_cast<char>('0' + kind), line.c_str(), 0);
}

// Counts one failure and removes the step, together with a dependent step directly behind it.
// Afterwards index names the next surviving step, so a loop that calls this must continue without
// advancing.
void TTradingEngine::FailStep(int index) {
  EArray<OrderScript> &q = arrays_.scripts;
  ++scriptFailures_;
  q.RemoveAt(index);
  if (index < q.GetSize() && q.GetItems()[index].dependent) {
    const OrderScript dropped = q.GetItems()[index];
    // Dropped with the step it depends on: one failure for both.
    Pane(dropped.kind, "由于前一任务未能完成，[%s]已被撤销。", Description(dropped).c_str());
    q.RemoveAt(index);
  }
}

// After failures the page stays up so that the messages can be read, and its button turns to "确定".
// Without failures the page is left through its own button handler, if it is still showing. The
// count is zeroed so the next queue starts clean.
void TTradingEngine::FinishQueueIfEmpty() {
  if (arrays_.scripts.GetSize() > 0) return;
  if (scriptFailures_ > 0) {
    Pane(-1, "所有任务均已结束，其中 %i 个任务失败。", scriptFailures_);
    panel_->SetProgressButton("确定");
    scriptFailures_ = 0;
  } else {
    WriteTradeLog('c', "所有任务均已结束。\r\n\r\n", 1);
    if (panel_->PageId() == 20) panel_->XPButton19Click();
  }
}

// Entry for a queue that has just been filled: it resets the pane and the failure count, which
// RunOrderScript alone would keep.
void TTradingEngine::StartOrderScript() {
  if (arrays_.scripts.GetSize() == 0) return;
  panel_->ClearPane();
  panel_->SetProgressButton("中止");
  scriptFailures_ = 0;
  // Must come before the switch, or page 20 itself would be remembered as the page to return to.
  panel_->RememberPage(panel_->PageId());
  panel_->SetPageId(20);
  RunOrderScript();
}

// Walks the queue and sends what can go now. A step accepted with a time-out stays, carrying its
// order reference, and is then driven by OnScriptOrderReturn and CheckScriptTimeouts; the others
// are removed or failed on the spot. The index advances only past steps that stay. It may be
// called at any time, since steps already sent are skipped, and a call on an empty queue just
// writes the closing lines.
void TTradingEngine::RunOrderScript() {
  EArray<OrderScript> &q = arrays_.scripts;
  bool pendingAdded = false;
  for (int i = 0; i < q.GetSize();) {
    OrderScript &s = q.GetItems()[i];
    // A reference means the step is already sent. A dependent step waits for the one ahead of it;
    // at index 0 nothing is ahead, so it goes.
    if (s.orderRef[0] || (s.dependent && i != 0)) {
      ++i;
      continue;
    }
    const int kind = s.kind;
    const std::string description = Description(s);
    char contract[9] = {};
    std::memcpy(contract, s.contract, 8);
    const CContractInfo *info = FindTradableContract(contract);
    if (!info) {
      Pane(kind, "错误: 合约不可交易，[%s]无法完成。", description.c_str());
      FailStep(i);
      continue;
    }
    panel_->AppendPane("");
    WriteTradeLog('c', "", 1);
    WriteTradeLog(static_cast<char>('0' + kind), "", 1);
    Pane(kind, "%s。", description.c_str());
    double bid = 0, ask = 0;
    (quotePrices_ ? quotePrices_ : DefaultQuotePrices)(*info, &bid, &ask);
    const bool sell = s.direction == '1';
    // Kind 1 reads its own set of settings and the other kinds share set 0; the price offset and
    // the time-out below are chosen the same way.
    const int limitFallback = ScriptActionOnLimit(kind == 1 ? 1 : 0);
    if (limitFallback) {
      // A sell needs a bid, a buy needs an ask. If only the needed side is empty, the step is
      // rewritten to a fixed price on its own side with time-out -1, so it is sent once and not
      // watched. With both sides empty nothing is rewritten, and a step without a fixed price
      // fails below.
      if (sell && bid == 0 && ask != 0) {
        Pane(kind, "警告: 没有买盘，可能为跌停状态。使用卖一价下单（可能无法成交）。");
        s.priceMode = 2;
        s.timeout = -1;
        s.price = ask;
      } else if (!sell && ask == 0 && bid != 0) {
        Pane(kind, "警告: 没有卖盘，可能为涨停状态。使用买一价下单（可能无法成交）。");
        s.priceMode = 2;
        s.timeout = -1;
        s.price = bid;
      }
    }
    double price = s.price;
    const bool fixed = s.priceMode == 2;
    if (!fixed) {
      if ((sell && bid == 0) || (!sell && ask == 0)) {
        Pane(kind, sell ? "错误: 没有买盘，任务无法完成。" : "错误: 没有卖盘，任务无法完成。");
        FailStep(i);
        continue;
      }
      // In mode 1 the step's price is itself the offset; otherwise the offset is a configured
      // number of ticks. It moves the price through the spread: with a tick of 1 and an offset of
      // 2, a sell against a bid of 3500 goes at 3498 and a buy against an ask of 3501 at 3503.
      const double offset = s.priceMode == 1 ? s.price : ScriptPriceOffset(kind == 1 ? 1 : 0) * info->priceTick;
      price = sell ? bid - offset : ask + offset;
    }
    Pane(kind, "自动下单: %s %s %s %i手 价格: %.2f，%s。", contract, sell ? "卖出" : "买入", OffsetWord(s.offset), s.quantity,
         price, s.hedge == '1' ? "投机" : "保值");
    char exchange[9] = {};
    std::memcpy(exchange, info->exchange, 8);
    char ref[64] = {}, error[1024] = {};
    // The plug-in numbers the offsets differently: '0' becomes 0, '3' becomes 2 and the rest
    // become 1. Direction is mapped in the call, 0 for sell and 1 for buy.
    const int sendOffset = s.offset == '0' ? 0 : (s.offset == '3' ? 2 : 1);
    const int r = TradeGate.OrderInsert()(contract, exchange, price, s.quantity, sell ? 0 : 1, sendOffset,
                                          s.hedge == '1' ? 1 : 0, ref, error);
    OrderScript &step = q.GetItems()[i];  // the array did not move; the step as it is now
    const DWORD tick = GetTickCount();
    // A sendTick of 0 means "not sent", so a clock reading of exactly 0 is stored as 1.
    step.sendTick = tick == 0 ? 1 : tick;
    if (r == 0) {
      ref[sizeof ref - 1] = 0;
      platform::CopyGbkField(step.orderRef, sizeof step.orderRef, ref);
      const char *key = StripSpaces(step.orderRef);
      // Stop prices attached to an opening step are written to the day's file under the order
      // reference, because the step itself may leave the queue right below.
      if (step.offset == '0' && (PriceSet(step.attachStop) || PriceSet(step.attachProfit)) && IsPlainFileName(key) &&
          !account_.empty()) {
        char value[96];
        std::snprintf(value, sizeof value, "%.2f,%.2f,%.2f", step.attachStop, step.attachTrailing, step.attachProfit);
        WriteDailyKey("scriptorder.ini", "Order", key, value);
      }
      // A fixed-price step ends once it is accepted. If it was first, a dependent step behind it
      // slides to index 0 and is sent in this same pass.
      if (fixed) {
        Pane(kind, "完成: 下单完毕。");
        q.RemoveAt(i);
        continue;
      }
      // The step's own time-out wins unless it is 0, which means the configured one. A result of 0
      // or less means the order is not watched: a step value of -1 ends here even if 10 seconds
      // are configured.
      const int timeout = step.timeout != 0 ? step.timeout : ScriptTimeOut(kind == 1 ? 1 : 0);
      if (timeout > 0) {
        ++i;
        continue;
      }
      Pane(kind, "完成: 下单完毕（不保证成交）。");
      q.RemoveAt(i);
      continue;
    }
    error[sizeof error - 1] = 0;
    std::string text = error;
    // What follows this marker is left out of the messages shown to the user.
    const size_t cut = text.find("Server message:");
    if (cut != std::string::npos) text.resize(cut);
    // An order refused because the market is not open becomes a pending order instead of a
    // failure, for kind 1 and when the setting allows it. A price that came from the quote is
    // stored as 0, since that quote says nothing about the opening.
    if (kind == 1 && Params().Autopending3 && text.find("未处于开盘状态") != std::string::npos) {
      const unsigned number = NextPendingOrderNumber(Pending());
      const CNorvOrderField pending =
          MakePendingOrder(*info, number, step.direction, step.offset, step.hedge, fixed ? price : 0, step.quantity);
      if (arrays_.orders.Add(pending) >= 0) {
        if (fixed) Pane(kind, "下单出错，已添加为预埋单。%s", text.c_str());
        else Pane(kind, "下单出错，已添加为预埋单 %u。%s", number, text.c_str());
        q.RemoveAt(i);
        pendingAdded = true;
      } else {
        Pane(kind, "错误: 下单出错。内存不足，添加预埋单失败。%s", text.c_str());
        FailStep(i);
      }
      continue;
    }
    Pane(kind, fixed ? "错误: 下单出错，任务无法完成。%s" : "错误: 任务无法完成。%s", text.c_str());
    FailStep(i);
  }
  if (pendingAdded) {
    // The sort moves the orders: the list is refilled before a box of the save can run.
    SortOrders(arrays_.orders);
    panel_->OnOrderRadioClick();
    SavePendingOrders(arrays_.orders, Pending());
  }
  FinishQueueIfEmpty();
}

// Finds the step by its order reference, ignoring case, and ends, resends or fails it by the
// order's status. Statuses not handled in the switch just mark the return as seen. A null order
// reports that one could not be stored.
void TTradingEngine::OnScriptOrderReturn(const CNorvOrderField *order) {
  EArray<OrderScript> &q = arrays_.scripts;
  if (!order) {
    if (q.GetSize() > 0) Pane(-1, "内存不足，部分委托未能保存，程序可能无法正常运行。");
    return;
  }
  char ref[14] = {};
  std::memcpy(ref, order->orderRef, 13);
  int i = 0;
  for (; i < q.GetSize(); ++i)
    if (q.GetItems()[i].orderRef[0] && strcasecmp(q.GetItems()[i].orderRef, ref) == 0) break;
  if (i >= q.GetSize()) return;
  OrderScript &s = q.GetItems()[i];
  s.returnSeen = 1;
  const int kind = s.kind;
  const std::string description = Description(s);
  // Clearing the dependent mark lets the next step be sent even when it is not at index 0. On an
  // empty queue the run sends nothing and writes the closing lines.
  auto done = [&](int index) {
    q.RemoveAt(index);
    if (index < q.GetSize() && q.GetItems()[index].dependent) {
      q.GetItems()[index].dependent = 0;
      RunOrderScript();
    } else if (q.GetSize() == 0) {
      RunOrderScript();
    }
  };
  switch (order->orderStatus) {
    case '0':
      Pane(kind, "委托已全部成交。");
      done(i);
      break;
    case '5':
      if (s.cancelAsked) {
        // Only the unfilled part is left to do: 5 lots with 2 traded leave 3. A negative traded
        // volume counts as 0.
        s.quantity = std::max(0, s.quantity - std::max(0, order->tradedVolume));
        // Without a reference the step counts as unsent again, so the next run prices it from the
        // current quote and sends it.
        std::memset(s.orderRef, 0, sizeof s.orderRef);
        s.returnSeen = 0;
        s.sendTick = 0;
        s.cancelAsked = 0;
        if (s.quantity > 0) {
          const bool again = ScriptReInput(kind, s.reInput) != 0;
          Pane(kind, "撤单成功%s。", again ? "" : "，任务完成");
          if (again) RunOrderScript();
          else done(i);
        } else {
          done(i);
        }
      } else {
        // A cancellation that this queue did not ask for counts as a failure, and the step is not
        // sent again.
        char name[64] = {};
        if (TradeGate.GetNameOfTradeSystem()) TradeGate.GetNameOfTradeSystem()(name);
        name[sizeof name - 1] = 0;
        Pane(kind, "错误: 委托被%s交易系统撤销，[%s]无法完成。", name, description.c_str());
        FailStep(i);
        if (q.GetSize() == 0) RunOrderScript();
      }
      break;
    case '4':
    case '2': {
      char name[64] = {};
      if (TradeGate.GetNameOfTradeSystem()) TradeGate.GetNameOfTradeSystem()(name);
      name[sizeof name - 1] = 0;
      Pane(kind, "错误: 委托被%s交易系统挂起，[%s]无法完成。", name, description.c_str());
      FailStep(i);
      if (q.GetSize() == 0) RunOrderScript();
      break;
    }
    default:
      break;
  }
}

// Returns 1 when the error belongs to a queued step and has been dealt with here, 0 when it
// concerns some other order. Steps whose order has not yet come back are not matched.
int TTradingEngine::OnScriptCancelError(const char *orderRef, const char *text) {
  EArray<OrderScript> &q = arrays_.scripts;
  for (int i = 0; i < q.GetSize(); ++i) {
    const OrderScript &s = q.GetItems()[i];
    if (!s.returnSeen || !s.orderRef[0] || strcasecmp(s.orderRef, orderRef) != 0) continue;
    const std::string t = text ? text : "";
    if (t.find("不允许撤销全部成交状态的委托单") != std::string::npos || t.find("委托已全部成交，不可撤单") != std::string::npos)
      return 1;  // its fill ends the step
    Pane(s.kind, "错误: 撤单出错，%s，[%s]无法完成。", t.c_str(), Description(s).c_str());
    FailStep(i);
    if (q.GetSize() == 0) RunOrderScript();
    return 1;
  }
  return 0;
}

// A lost connection starts the hold. After it the hold lasts while the refresh mark is 1; a
// refresh with no break before it holds nothing.
bool TTradingEngine::TimeoutsHeld() const {
  return panel_->ConnectionState() < 0 || (timeoutsHeld_ && panel_->RefreshMark() == 1);
}

// Called on each trading tick. While the link is down it just notes when the hold began; after it,
// the send times are shifted; then overdue steps are cancelled, retried on the next tick or
// failed. A successful cancel request does not end the step: the return with status '5' does.
void TTradingEngine::CheckScriptTimeouts() {
  EArray<OrderScript> &q = arrays_.scripts;
  bool released = false, ended = false;
  const DWORD now = GetTickCount();
  // A step sent before a break is not judged on a dead link: what the break did to its
  // order is known only once the reconnection's refresh has brought the orders back.
  if (TimeoutsHeld()) {
    if (!timeoutsHeld_) {
      timeoutsHeld_ = true;
      timeoutsHeldSince_ = now;
    }
    return;
  }
  if (timeoutsHeld_) {
    // A step sent before the hold gets the time held added; one sent since starts now.
    timeoutsHeld_ = false;
    // Example: sent at 1000, held from 4000 to 9000. The send time becomes 6000, so at 9000 the
    // step has used 3000 ms, as it had when the hold began.
    const DWORD held = now - timeoutsHeldSince_;
    for (int i = 0; i < q.GetSize(); ++i) {
      OrderScript &s = q.GetItems()[i];
      if (s.sendTick == 0) continue;
      // The signed difference orders the two ticks correctly even when GetTickCount wraps to 0
      // between them.
      const bool sentBefore = static_cast<int32_t>(timeoutsHeldSince_ - s.sendTick) >= 0;
      s.sendTick = sentBefore ? s.sendTick + held : now;
      if (s.sendTick == 0) s.sendTick = 1;
    }
  }
  for (int i = 0; i < q.GetSize();) {
    OrderScript &s = q.GetItems()[i];
    // Every sent step is timed from its send, also when no return of it ever came.
    if (!s.orderRef[0] || s.sendTick == 0 || s.cancelAsked) {
      ++i;
      continue;
    }
    const int kind = s.kind;
    const std::string description = Description(s);
    const int configured = ScriptTimeOut(kind == 1 ? 1 : 0);
    // RunOrderScript normally ends such steps at the send; this also ends a step whose configured
    // time-out was set to 0 while it was out.
    if (s.timeout < 0 || (s.timeout == 0 && configured < 1)) {
      Pane(kind, "完成: [%s]下单完毕（不保证成交）。", description.c_str());
      q.RemoveAt(i);
      if (i < q.GetSize() && q.GetItems()[i].dependent) {
        // The released step is sent after the loop, because a run here would change the queue
        // under the index.
        q.GetItems()[i].dependent = 0;
        released = true;
      }
      ended = true;
      continue;
    }
    const int T = s.timeout > 0 ? s.timeout : configured;
    const DWORD elapsed = now - s.sendTick;
    if (elapsed < static_cast<DWORD>(T) * 1000u) {
      ++i;
      continue;
    }
    // Trouble with cancelling is tolerated until 20 seconds after the send. With T = 5 the attempt
    // repeats on each tick from 5 s and fails from 20 s on; with T = 30 it fails at the first
    // check.
    const int limit = std::max(T, 20);
    const int index = FindOrderIndex(arrays_.orders, s.orderRef);
    const CNorvOrderField *order = index >= 0 ? &arrays_.orders.GetItems()[index] : nullptr;
    // An order can be cancelled only once it is in the list and has its system number.
    if (order && order->systemOrderNo[0]) {
      if (IsOrderCancellable(*order)) {
        Pane(kind, "%d 秒内未全部成交，撤单。", configured);
        CNorvOrderField cancel = *order;
        const int r = TradeGate.OrderAction()(&cancel, 0);
        if (r != 0) {
          Pane(kind, "错误: 撤单出错 (%i)，[%s]无法完成。", r, description.c_str());
          FailStep(i);
          ended = true;
          continue;
        }
        // Stops further timing of this step and tells OnScriptOrderReturn that the coming
        // cancellation is the queue's own.
        q.GetItems()[i].cancelAsked = 1;
      } else if (elapsed < 20000u) {
        Pane(kind, "异常: %d 秒内未全部成交，但委托不可撤销。", configured);
      } else {
        Pane(kind, "错误: %i 秒内未能撤单。[%s]无法完成。", limit, description.c_str());
        FailStep(i);
        ended = true;
        continue;
      }
    } else if (elapsed < 20000u) {
      Pane(kind, "异常: %d 秒内未全部成交，但委托号为空，无法撤单。", configured);
    } else {
      Pane(kind, "错误: 由于委托号为空，%i 秒内未能撤单。[%s]无法完成。", limit, description.c_str());
      FailStep(i);
      ended = true;
      continue;
    }
    ++i;
  }
  if (released || (ended && q.GetSize() == 0)) RunOrderScript();
}

// Time-outs come first, so a queue that ends in this tick also releases the waiting re-login in
// the same tick.
void TTradingEngine::TradingTick() {
  if (!TradeGate.Bound()) return;
  CheckScriptTimeouts();
  // The new day's re-login waited for the steps that were out: the queue has ended.
  if (reloginAfterQueue_ && arrays_.scripts.GetSize() == 0) {
    reloginAfterQueue_ = false;
    ScheduleRelogin();
  }
  RetryFailedSaves();
  // The single-position poll: every third tick, the positions marked by fills.
  if (panel_->PageId() <= 11) return;
  if (++pollCounter_ <= 2) return;
  pollCounter_ = 0;
  for (int i = 0; i < PositionList().GetSize(); ++i) {
    const InvestorPosition_Lite &p = PositionList().GetItems()[i];
    // The mark is only read here, so a position that is still marked is asked for again at the
    // next poll.
    if (!p.requery || !TradeGate.QuerySinglePosition()) continue;
    char contract[9] = {};
    std::memcpy(contract, p.contract, 8);
    TradeGate.QuerySinglePosition()(contract, p.direction, p.hedge, 1);
  }
}

// Runs the stop passes and then the condition orders, repaints the instrument's rows, and sends
// whatever steps are queued last. A call that arrives while a check is running only notes the
// instrument.
void TTradingEngine::CheckStops(const STKPTR &stk, const StopQuote &quote) {
  if (checkingStops_) {
    // A box's loop inside a check: this quote is checked right after.
    quotesWaiting_.push_back(stk);
    return;
  }
  checkingStops_ = true;
  // Read before the passes can add steps. A queue already under way must go on through
  // RunOrderScript, as StartOrderScript would wipe its messages and failure count.
  const bool queueWasEmpty = arrays_.scripts.GetSize() == 0;
  if (AutoOrdersEnabled == 1) {
    StopSettings s;
    const TradeParams &p = Params();
    s.methodL = p.StopTriggerMethodL;
    s.methodP = p.StopTriggerMethodP;
    s.triggerL = p.StopTrigger;
    s.triggerP = p.StopTriggerP;
    s.stopLossPrice = p.StopLossPrice;
    s.stopProfitPrice = p.StopProfitPrice;
    s.dropping = DroppingDay();
    StopPassResult result;
    RunStopPasses(PositionList(), arrays_.scripts, stk, quote, s, panel_->ConnectionState() < 0, InvestorFolder(),
                  &result, &positionIndex_);
    for (const FiredStop &f : result.fired) RememberFiredStop(firedStops_, f);
    if (ActiveStopOrderDlg) {
      for (int i : result.changed) {
        if (i >= 0 && i < PositionList().GetSize()) ActiveStopOrderDlg->RefreshIfShowing(&PositionList().GetItems()[i]);
      }
    }
    // No box here: a failed save shows on the positions page's status line.
    ShowStopSaveState();
    // Then the condition orders of the instrument, before the queue is started.
    if (quote.last != 0) ext_->CheckConditionOrders(stk, quote);
  }
  // The rows of the instrument follow its price (their profit columns), armed or not; a
  // row whose entry triggered shows its new "√" the same way.
  const std::vector<int> rows = positionIndex_.Of(PositionList(), stk);
  for (int i : rows) panel_->PositionChanged(i);
  if (AutoOrdersEnabled == 1 && arrays_.scripts.GetSize() > 0) {
    if (queueWasEmpty) StartOrderScript();
    else RunOrderScript();
  }
  // Cleared after the queue has run, so quotes arriving while orders are being sent are still put
  // aside.
  checkingStops_ = false;
}

// Checks the quote, then the instruments put aside meanwhile. Those are checked on the market's
// current quote, not on the one that was interrupted.
void TTradingEngine::CheckStopsOnQuote(const STKPTR &stk, const STKREAL *real) {
  StopQuote q;
  if (!real || !StopQuoteOf(stk, *real, &q)) return;
  CheckStops(stk, q);
  while (!checkingStops_ && !quotesWaiting_.empty()) {
    const STKPTR next = quotesWaiting_.front();
    // Taken off before the nested call, which itself drains the rest of the list.
    quotesWaiting_.erase(quotesWaiting_.begin());
    TMarketData *market = TDataIO::Market(next.market);
    if (market && market->quotes && next.index < market->count) CheckStopsOnQuote(next, &market->quotes[next.index]);
  }
}
