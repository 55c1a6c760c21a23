// The exports other than login and session end (TradeGateLogin.cpp): names, version,
// session values, and the queued requests with the rule by which the worker is obtained.
#include "tradegate/TradeGateApi.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/Gbk.h"
#include "platform/Threads.h"
#include "tradegate/BrokerRequest.h"
#include "tradegate/GateFiles.h"
#include "tradegate/TradeGateReports.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

namespace {

// How an export gets the worker: waiting as long as it takes, or giving up almost at once and
// reporting that the worker is busy.
enum class WaitRule { Waits, Tries };

WaitRule RuleOfFlag(int wait) { return wait != 0 ? WaitRule::Waits : WaitRule::Tries; }

// The queued exports test this before anything else, so without an open session they neither wait
// nor post an event.
bool NoSession() { return !Session().open; }

// The text of a refused query: "前次查询尚未完成，请稍后重试（P<tag>）。".
std::string BusyText(const char *tag) { return std::string("前次查询尚未完成，请稍后重试（P") + tag + "）。"; }

// Obtains the worker by the rule; a query refused by "tries" posts its code with status 4
// and the busy text.
bool ObtainWorker(WaitRule rule, uint16_t code, const char *tag) {
  // The idle event works as the worker's token: a successful wait takes it, and the caller then
  // owns the request area until it hands over through Queue. Every path that returns true must
  // therefore lead to Queue, or later callers find no idle worker.
  HANDLE idle = Session().idleEvent;
  if (rule == WaitRule::Waits) return WaitForSingleObject(idle, INFINITE) == WAIT_OBJECT_0;
  // One millisecond is enough to pick up an idle worker without holding up the caller's thread.
  if (WaitForSingleObject(idle, 1) == WAIT_OBJECT_0) return true;
  // The exports return kResultOk even after this refusal, so the posted event is the only sign of
  // it.
  PostTextEvent(code, kStatusFailure, BusyText(tag).c_str());
  return false;
}

// Fresh request area for the export that holds the worker.
TradeRequestArea &NewRequest() {
  // Call only after ObtainWorker has succeeded, since the area is shared with the worker. Wiping
  // removes passwords left by an earlier request and makes sure that slots and flags an export
  // does not set read as empty or 0.
  TradeRequestArea &area = Session().request;
  WipeSecret(&area, sizeof(area));
  return area;
}

// The type must be stored before the event is set, because the worker may start at once. From then
// on the area is the worker's and the caller must not touch it; OrderInsert does so again only
// after waiting for idle.
void Queue(int32_t type) {
  TradeGateSession &s = Session();
  s.requestType = type;
  SetEvent(s.requestEvent);
}

// A null text becomes an empty slot, so the worker never sees a caller's pointer.
void SetText(TradeRequestArea &area, int slot, const char *text) {
  platform::CopyGbkField(area.text[slot], sizeof(area.text[slot]), text ? text : "");
}

// Keeps the low byte only: 257 becomes 1 and -1 becomes 255. Going through unsigned makes the
// result well defined for negative values.
int32_t Flag(int value) { return static_cast<int32_t>(static_cast<unsigned>(value) & 0xFFu); }

// Every text an export passes on becomes one '|'-closed field of a request: it may hold
// no '|', CR or LF and must fit the request area's text (63 bytes).
constexpr size_t kRequestTextLimit = sizeof(TradeRequestArea::text[0]) - 1;

// One unfit text refuses the whole call. The exports run this before ObtainWorker, so a bad
// argument never leaves the worker taken.
bool AreRequestFields(std::initializer_list<const char *> texts) {
  for (const char *text : texts)
    if (!IsRequestField(text, kRequestTextLimit)) return false;
  return true;
}

// A text field of the order handed to OrderAction: NUL-terminated within its width and fit
// for a request field.
template <size_t N>
bool IsRecordField(const char (&field)[N]) {
  // strnlen comes first, so a field without a terminator is rejected before IsRequestField could
  // read beyond the array.
  return strnlen(field, N) < N && IsRequestField(field, N - 1);
}

}  // namespace

int GetTraderDllVersion() { return kInterfaceVersion; }

// The NUL is copied too, so the buffer needs room for the name and its terminator. A null buffer
// is returned as null.
char *GetNameOfTradeSystem(char *buf) {
  static const char kName[] = "金仕达";
  if (buf) std::memcpy(buf, kName, sizeof(kName));
  return buf;
}

// Four bytes are the three letters and the NUL; the result is 1 even when no buffer is given.
int GetShortNameOfTradeSystem(char *buf) {
  if (buf) std::memcpy(buf, "JSD", 4);
  return 1;
}

// The way for the main program to give back a pool block it received with an event; null is
// accepted and ignored.
int TraderDllFree(void *block) {
  if (block) Pool().Free(block);
  return 0;
}

// Copies only the date and its terminator; bytes behind them in the caller's buffer stay as they
// were.
void GetTradeDate(char *buf) {
  if (!buf) return;
  const char *date = Session().tradingDate;
  std::memcpy(buf, date, std::strlen(date) + 1);
}

// Whole session fields are copied, not just their text, so each buffer must be as large as the
// field behind it. Null skips that value.
void GetInvestor(char *name, char *account, char *password) {
  TradeGateSession &s = Session();
  if (name) std::memcpy(name, s.customerName, sizeof(s.customerName));
  if (account) std::memcpy(account, s.account, sizeof(s.account));
  if (password) {
    // A password change on the worker may replace the password meanwhile.
    EnterCriticalSection(&s.tableLock);
    std::memcpy(password, s.password, sizeof(s.password));
    LeaveCriticalSection(&s.tableLock);
  }
}

void GetExchangeID(unsigned index, char *buf) {
  if (!buf) return;
  // Set before the range test, so an index outside the table gives an empty string. A negative
  // index arrives as a large unsigned number and is caught by the same test.
  buf[0] = '\0';
  if (index >= static_cast<unsigned>(kExchangeTableSize)) return;
  TradeGateSession &s = Session();
  EnterCriticalSection(&s.tableLock);
  // Length and bytes are both read under the lock, so they belong to the same code even if the
  // table is changed from another thread.
  std::memcpy(buf, s.exchangeTable[index].code, std::strlen(s.exchangeTable[index].code) + 1);
  LeaveCriticalSection(&s.tableLock);
}

int ProcessCloseToday(const char *exchange) {
  if (!exchange) return 0;
  TradeGateSession &s = Session();
  EnterCriticalSection(&s.tableLock);
  // While no close-today exchange is known the result is 0, even for an empty argument, which
  // would otherwise equal the empty code.
  bool same = s.closeTodayExchange[0] != '\0' && platform::GbkEqualNoCase(exchange, s.closeTodayExchange);
  LeaveCriticalSection(&s.tableLock);
  return same ? 1 : 0;
}

int QuerySettlementInfo(const char *date, unsigned kind, int wait) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({date})) return kResultBadArgument;
  if (!ObtainWorker(RuleOfFlag(wait), kEventSettlementInfo, "1")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, date);
  // The request area has no field of its own for the kind, so it travels in volume.
  r.volume = static_cast<int32_t>(kind);
  Queue(kRequestSettlementInfo);
  return kResultOk;
}

int SettlementInfoConfirm() {
  if (NoSession()) return kResultNoSession;
  // The empty tag is never shown, because the waiting rule does not reach the busy text. The same
  // holds for the other exports that always wait.
  if (!ObtainWorker(WaitRule::Waits, kEventSettlementConfirm, "")) return kResultOk;
  NewRequest();
  Queue(kRequestSettlementConfirm);
  return kResultOk;
}

int QueryContract() {
  if (NoSession()) return kResultNoSession;
  if (!ObtainWorker(WaitRule::Waits, kEventContract, "")) return kResultOk;
  NewRequest();
  Queue(kRequestContracts);
  return kResultOk;
}

int QueryMaxOrderVolume(const char *contract, const char *exchange, double price, int buy, int openClose,
                        int speculation) {
  if (NoSession()) return kResultNoSession;
  // Infinity and NaN are refused here, as neither can be written as a number in a request.
  if (!AreRequestFields({contract, exchange}) || !std::isfinite(price)) return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Tries, kEventMaxVolume, "2")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, contract);
  SetText(r, 1, exchange);
  r.amount = price;
  r.flag[0] = Flag(buy);
  r.flag[1] = Flag(openClose);
  r.flag[2] = Flag(speculation);
  Queue(kRequestMaxVolume);
  return kResultOk;
}

// Unlike the other exports, this one blocks until the worker has finished, and returns the answer
// directly. It waits twice on the idle event: first to obtain the worker, then to learn that the
// request is done.
int OrderInsert(const char *contract, const char *exchange, double price, int volume, int buy, int openClose,
                int speculation, char *orderRef, char *errorText) {
  if (NoSession()) return kResultNoSession;
  // A negative price is the market-order signal and goes as 0; only a price that is no
  // number at all is refused. Open/close is 0, 1 or 2.
  if (!AreRequestFields({contract, exchange}) || !std::isfinite(price) || Flag(openClose) > 2)
    return kResultBadArgument;
  TradeGateSession &s = Session();
  if (!ObtainWorker(WaitRule::Waits, kEventOrderReturn, "")) return -1;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, contract);
  SetText(r, 1, exchange);
  r.amount = price;
  r.volume = volume;
  r.flag[0] = Flag(buy);
  r.flag[1] = Flag(openClose);
  r.flag[2] = Flag(speculation);
  r.result = -1;  // stays so unless the worker reports the broker's answer
  Queue(kRequestOrderInsert);
  // The worker signals idle once the broker has answered.
  WaitForSingleObject(s.idleEvent, INFINITE);
  const int result = r.result;
  // Only one output is written: the order reference on 0, the error text on anything else. Both
  // are copied at full field width, so the caller's buffers must be that large.
  if (result == 0) {
    if (orderRef) std::memcpy(orderRef, r.orderRef, sizeof(r.orderRef));
  } else if (errorText) {
    std::memcpy(errorText, r.errorText, sizeof(r.errorText));
  }
  // The second wait took the idle signal, so it has to be given back or the next export would find
  // no worker. This comes after the results are copied, because another export may wipe the area
  // as soon as the signal is set.
  SetEvent(s.idleEvent);
  return result;
}

int OrderAction(const CNorvOrderField *order, int) {
  if (NoSession()) return kResultNoSession;
  if (!order) return kResultBadArgument;
  // The record comes from the caller, so each text is checked against its own array width, not
  // against the request slot limit.
  if (!IsRecordField(order->exchange) || !IsRecordField(order->contract) || !IsRecordField(order->brokerText) ||
      !IsRecordField(order->orderRef) || !IsRecordField(order->systemOrderNo) || !std::isfinite(order->price))
    return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Waits, kEventOrderReturn, "")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  // The whole record is copied before the worker starts, so the caller may release its own as soon
  // as this returns.
  std::memcpy(&r.order, order, sizeof(r.order));
  Queue(kRequestOrderAction);
  return kResultOk;
}

int QueryTradingAccount(const char *date, int wait) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({date})) return kResultBadArgument;
  if (!ObtainWorker(RuleOfFlag(wait), kEventReport, "3")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, date);
  Queue(kRequestFunds);
  return kResultOk;
}

int QueryInvestorPosition(int wait) {
  if (NoSession()) return kResultNoSession;
  if (!ObtainWorker(RuleOfFlag(wait), kEventPosition, "4")) return kResultOk;
  NewRequest();
  Queue(kRequestPositions);
  return kResultOk;
}

int QueryTrade(const char *fromDate, const char *toDate, int wait) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({fromDate, toDate})) return kResultBadArgument;
  // This code is used only for the busy answer: a call with a start date is refused as a report,
  // one without as a trade query.
  const uint16_t code = fromDate ? kEventReport : kEventTrade;
  if (!ObtainWorker(RuleOfFlag(wait), code, "8")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, fromDate);
  SetText(r, 1, toDate);
  Queue(kRequestTrades);
  return kResultOk;
}

int QueryOrder(int wait) {
  if (NoSession()) return kResultNoSession;
  if (!ObtainWorker(RuleOfFlag(wait), kEventOrder, "9")) return kResultOk;
  NewRequest();
  Queue(kRequestOrders);
  return kResultOk;
}

// Gives -1 for any argument, without looking at the session or the worker.
int QuerySingleOrder(int) { return -1; }

int ChangePassword(int kind, const char *oldPassword, const char *newPassword) {
  if (NoSession()) return kResultNoSession;
  // A new trading password must fit the session's (40 characters).
  if (!AreRequestFields({oldPassword, newPassword}) ||
      (kind == 0 && newPassword && std::strlen(newPassword) >= sizeof(Session().password)))
    return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Waits, kEventPasswordChanged, "")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  // Passed on whole, not cut to a byte as the flags of the other requests are.
  r.flag[0] = kind;
  SetText(r, 0, oldPassword);
  SetText(r, 1, newPassword);
  Queue(kRequestPassword);
  return kResultOk;
}

int QueryMoneyHistory(const char *fromDate, const char *toDate) {
  if (NoSession()) return kResultNoSession;
  // Both dates are checked together, and the query then tries for the worker without offering the
  // caller a choice to wait.
  if (!AreRequestFields({fromDate, toDate})) return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Tries, kEventReport, "6")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, fromDate);
  SetText(r, 1, toDate);
  Queue(kRequestMoneyHistory);
  return kResultOk;
}

int QueryTradeStatistics(const char *fromDate, const char *toDate) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({fromDate, toDate})) return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Tries, kEventReport, "7")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, fromDate);
  SetText(r, 1, toDate);
  Queue(kRequestTradeStatistics);
  return kResultOk;
}

int QuerySinglePosition(const char *contract, int direction, int hedge, int wait) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({contract})) return kResultBadArgument;
  if (!ObtainWorker(RuleOfFlag(wait), kEventSinglePosition, "5")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, contract);
  // Slot 0 carries the contract, flag 0 the direction and flag 1 the hedge code; the worker reads
  // them by these positions.
  r.flag[0] = Flag(direction);
  r.flag[1] = Flag(hedge);
  Queue(kRequestSinglePosition);
  return kResultOk;
}

int QueryQuote(const char *contract, const char *exchange, int wait) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({contract, exchange})) return kResultBadArgument;
  if (!ObtainWorker(RuleOfFlag(wait), kEventQuote, "10")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, contract);
  SetText(r, 1, exchange);
  Queue(kRequestQuote);
  return kResultOk;
}

int QueryInvestorPositionDetail() {
  if (NoSession()) return kResultNoSession;
  // Answered on the caller's thread without taking the worker, so it works even while another
  // request is running. The failure is in the event; the call itself returns kResultOk.
  PostTextEvent(kEventReport, kStatusFailure, "暂不支持此功能。");
  return kResultOk;
}

int QueryBrokerNotice() {
  if (NoSession()) return kResultNoSession;
  PostEvent(kEventBrokerNotice, kStatusFailure, 0);
  return kResultOk;
}

int QueryBank() {
  if (NoSession()) return kResultNoSession;
  if (!ObtainWorker(WaitRule::Waits, kEventBank, "")) return kResultOk;
  NewRequest();
  Queue(kRequestBanks);
  return kResultOk;
}

int QueryFutureToBankLimit(const char *, const char *) {
  // Needs only a window to post to, not an open session, and leaves the worker alone.
  if (!Session().mainWindow) return kResultOk;
  void *block = TakeBlock();  // holds the 32-bit limit 0
  PostBlockEvent(kEventFutureToBankLimit, kStatusSuccess, block);
  return kResultOk;
}

int QueryBankBalance(const char *bankId, const char *bankAccount, const char *fundPassword,
                     const char *bankPassword) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({bankId, bankAccount, fundPassword, bankPassword})) return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Tries, kEventBankBalance, "A")) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, bankId);
  SetText(r, 1, bankAccount);
  // Both passwords stay in the shared area after queuing; the wipe in NewRequest clears them at
  // the latest when the next request is made.
  SetText(r, 2, fundPassword);
  SetText(r, 3, bankPassword);
  Queue(kRequestBankBalance);
  return kResultOk;
}

int QueryBankTransferDetail(const char *, const char *) {
  if (NoSession()) return kResultNoSession;
  if (!ObtainWorker(WaitRule::Tries, kEventTransferDetail, "B")) return kResultOk;
  // Written while this export holds the worker, so no other queued request is running, and before
  // Queue, so the heading is in place when the worker starts. A refused query leaves the report
  // file as it was.
  WriteNewFile(ReportPath(kMoneySuffix), TransferHistoryHeading());
  NewRequest();
  Queue(kRequestTransferDetail);
  return kResultOk;
}

namespace {

// Common path of both transfer directions, which differ only in request type, event code and busy
// tag. The checks come before the worker is tried for, so a refused argument posts no event, while
// a busy worker posts the direction's own code.
int QueueTransfer(int32_t type, uint16_t code, const char *tag, const char *bankId, const char *bankAccount,
                  const char *fundPassword, const char *bankPassword, double amount) {
  if (NoSession()) return kResultNoSession;
  if (!AreRequestFields({bankId, bankAccount, fundPassword, bankPassword}) || !std::isfinite(amount))
    return kResultBadArgument;
  if (!ObtainWorker(WaitRule::Tries, code, tag)) return kResultOk;
  TradeRequestArea &r = NewRequest();
  SetText(r, 0, bankId);
  SetText(r, 1, bankAccount);
  SetText(r, 2, fundPassword);
  SetText(r, 3, bankPassword);
  // The amount has the same field that carries the price in order and volume requests; the request
  // type tells the worker which it is.
  r.amount = amount;
  Queue(type);
  return kResultOk;
}

}  // namespace

int TransferBankToFuture(const char *bankId, const char *bankAccount, const char *fundPassword,
                         const char *bankPassword, double amount) {
  return QueueTransfer(kRequestBankToFuture, kEventBankToFuture, "C", bankId, bankAccount, fundPassword,
                       bankPassword, amount);
}

int TransferFutureToBank(const char *bankId, const char *bankAccount, const char *fundPassword,
                         const char *bankPassword, double amount) {
  return QueueTransfer(kRequestFutureToBank, kEventFutureToBank, "D", bankId, bankAccount, fundPassword,
                       bankPassword, amount);
}

}  // namespace tradegate
