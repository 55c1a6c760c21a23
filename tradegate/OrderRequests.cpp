// The worker's routines that change something at the broker: order insert (type 5),
// cancel (6) and password change (11).
#include <cmath>
#include <cstring>

#include "platform/Gbk.h"
#include "tradegate/BrokerRequest.h"
#include "tradegate/GateFiles.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/TradeGateInterface.h"
#include "tradegate/WorkerRequests.h"

namespace tradegate {

namespace {

// A text field of a record handed in by the caller, read only within its width.
template <size_t N>
std::string RecordText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The price as the order request carries it. A negative price means "at any price" and is
// sent as 0; a positive price stays a limit price even when it is below the request's
// two decimals (it is then sent as the smallest price they can carry).
double OrderPrice(double price) {
  if (!(price > 0.0)) return 0.0;
  return price < 0.005 ? 0.01 : price;
}

void PostCancelError(const char *orderRef, const std::string &text) {
  auto *block = static_cast<CancelErrorBlock *>(TakeBlock());
  if (block) {
    std::memcpy(block->orderRef, orderRef, sizeof(block->orderRef));
    platform::CopyGbkField(block->text, sizeof(block->text), text);
  }
  PostBlockEvent(kEventCancelRefused, kStatusFailure, block);
}

}  // namespace

void TakeInsertAnswer(const BrokerReply &reply, void *block, TradeRequestArea *out) {
  CNorvOrderField order;
  FillOrder(reply, OrderSource::InsertAnswer, &order);
  // The order reference comes from the broker's reply, not from the block: with no block
  // free the caller still learns which order it placed (and can follow or cancel it).
  std::memcpy(out->orderRef, order.orderRef, sizeof(out->orderRef));
  if (block) std::memcpy(block, &order, sizeof(order));
  out->result = 0;
}

void RunOrderInsert(const TradeRequestArea &r) {
  RequestFinisher finish;
  TradeRequestArea &out = Session().request;
  const ExchangeSeats seats = FindExchange(r.text[1]);
  const char direction = r.flag[0] ? '0' : '1';
  const char openClose = static_cast<char>('0' + r.flag[1]);
  const char hedge = r.flag[2] ? '0' : '1';
  BrokerAnswer a = SendRequest(BuildRequest("6021", "%s|%s|%c|%c|%c|%i|%.2f|%s|%s|", r.text[1], r.text[0], direction,
                                            openClose, hedge, r.volume, OrderPrice(r.amount),
                                            seats.second.c_str(), seats.first.c_str()));
  if (a.libraryCode != 0) {
    out.result = a.libraryCode;
    platform::CopyGbkField(out.errorText, sizeof(out.errorText), a.errorText);
    return;
  }
  if (!a.ok) {
    const int number = a.reply.Int(5);
    out.result = number == 0 ? -1 : number;
    platform::CopyGbkField(out.errorText, sizeof(out.errorText), a.errorText);
    return;
  }
  void *block = TakeBlock();
  TakeInsertAnswer(a.reply, block, &out);
  // Posted before the worker is handed back: OrderInsert returns only then, so the order
  // record is always on its way to the main window when the caller learns the result.
  PostBlockEvent(kEventOrderReturn, kStatusSuccess, block);
  finish.Done();
}

void RunOrderAction(const TradeRequestArea &r) {
  RequestFinisher finish;
  const CNorvOrderField &o = r.order;
  const char direction = o.direction == '0' ? '0' : '1';
  const char openClose = o.openClose == '0' ? '0' : o.openClose == '1' ? '1' : '2';
  const char hedge = o.hedge == '1' ? '0' : '1';
  const std::string exchange = RecordText(o.exchange), contract = RecordText(o.contract),
                    ref = RecordText(o.orderRef), systemNo = RecordText(o.systemOrderNo),
                    brokerText = RecordText(o.brokerText);
  SecretText request = BuildRequest("6022", "%s|%s|%c|%c|%c|%i|%.2f|%s|%i|%s|%s|", exchange.c_str(), contract.c_str(),
                                    direction, openClose, hedge, o.volume, o.price, ref.c_str(), o.remainingVolume,
                                    systemNo.c_str(), brokerText.c_str());
  if (Session().cancelFormVersion >= 8) request += FormatText("%i|", o.brokerOrderNumber);
  BrokerAnswer a = SendRequest(request);
  if (!a.ok) {
    finish.Done();
    PostCancelError(o.orderRef, a.errorText);
    return;
  }
  CNorvOrderField answer;
  std::memcpy(&answer, &o, sizeof(answer));
  ApplyOrderStateLetter(a.reply.FirstChar(8), &answer.submitStatus, &answer.orderStatus);
  AdjustCancelSubmitted(answer.submitStatus, answer.tradedVolume, &answer.orderStatus);
  std::memset(answer.statusText, 0, sizeof(answer.statusText));
  a.reply.Copy(9, answer.statusText, sizeof(answer.statusText));
  void *block = TakeBlock();
  if (block) std::memcpy(block, &answer, sizeof(answer));
  finish.Done();
  PostBlockEvent(kEventOrderReturn, kStatusSuccess, block);
}

void RunPasswordChange(const TradeRequestArea &r) {
  RequestFinisher finish;
  TradeGateSession &s = Session();
  const int32_t kind = r.flag[0];
  if (kind != 0 && kind != 1) {
    finish.Done();
    PostTextEvent(kEventPasswordChanged, kStatusFailure, "需修改的密码的类型不正确。  ");
    return;
  }
  if (kind == 0 && std::strcmp(r.text[0], s.password) != 0) {
    finish.Done();
    PostTextEvent(kEventPasswordChanged, kStatusFailure, "输入的“当前密码”不正确。  ");
    return;
  }
  SecretText request = RequestHeadWith(kind == 0 ? "6023" : "6024", r.text[0]);
  request += r.text[1];
  request += "|";
  BrokerAnswer a = SendRequest(request);
  if (!a.ok) {
    finish.Done();
    PostTextEvent(kEventPasswordChanged, kStatusFailure, a.errorText.c_str());
    return;
  }
  if (kind == 0) {
    EnterCriticalSection(&s.tableLock);
    WipeSecret(s.password, sizeof(s.password));
    platform::CopyGbkField(s.password, sizeof(s.password), r.text[1]);
    LeaveCriticalSection(&s.tableLock);
  }
  finish.Done();
  PostEvent(kEventPasswordChanged, kStatusSuccess, kind);
}

}  // namespace tradegate
