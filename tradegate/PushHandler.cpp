/*
 * Sorts each pushed broker text by its function number and turns it into records, texts or numbers
 * for the sink. An order or trade push is parsed into a record and given a pool block, then the
 * sequence check decides whether it goes out now, is held back or is dropped. Seat notices are
 * matched against the session's exchange table under its lock. Connection states are compared with
 * one remembered flag, so repeats stay silent.
 */
#include "tradegate/PushHandler.h"

#include <cstring>

#include "platform/Gbk.h"
#include "tradegate/GateFiles.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/TradeGateInterface.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

namespace {

std::string Field(const BrokerReply &push, size_t number) { return push.Text(number, kPushFieldWidth); }

// The raw text after the given field's '|' (empty when the message has no more).
std::string_view RestAfterField(std::string_view raw, size_t number) {
  // Moves just past one '|' per turn: "a|b|c" with number 2 leaves "c".
  size_t at = 0;
  for (size_t i = 0; i < number; ++i) {
    size_t bar = raw.find('|', at);
    if (bar == std::string_view::npos) return std::string_view();
    at = bar + 1;
  }
  return raw.substr(at);
}

}  // namespace

PushHandler::PushHandler(PushSink &sink) : sink_(sink), check_(sink) {}

void PushHandler::HandleMessage(std::string_view text) {
  const BrokerReply push(text);
  const std::string function = Field(push, 4);
  if (function.size() != 5 || function.compare(0, 4, "1600") != 0) return;
  switch (function[4]) {
    case '2':
    case '4':
      HandleOrderReturn(push);
      break;
    case '5':
      HandleTradeReturn(push);
      break;
    case '6':
      HandleNotice(push, text);
      break;
    default:
      break;
  }
}

void PushHandler::Forward(const CNorvOrderField &record, void *block) {
  if (block) std::memcpy(block, &record, sizeof(record));
  sink_.PostBlock(kEventOrderReturn, kStatusSuccess, block);
}

void PushHandler::Hold(const CNorvOrderField &record, void *block) {
  // Once noted with its block, the return belongs to the check and must not be posted here as
  // well. Without a block or a free entry it is sent out of sequence rather than lost.
  if (block && !check_.IsFull()) {
    std::memcpy(block, &record, sizeof(record));
    check_.Note(record, block);
    return;
  }
  Forward(record, block);
}

void PushHandler::HandleOrderReturn(const BrokerReply &push) {
  // Leaves before a block is taken, so there is nothing to give back.
  if (Field(push, 8).empty()) return;
  CNorvOrderField record;
  FillOrder(push, OrderSource::OrderPush, &record);
  // May be null. Each path below must post the block, hold it or free it, and do so once.
  void *block = TakeBlock();
  switch (record.orderStatus) {
    case '3':
      if (record.submitStatus != '3') {
        Forward(record, block);
      } else if (check_.IsStaleAccepted(record)) {
        sink_.Log("委托回报次序颠倒，丢弃");
        if (block) Pool().Free(block);
      } else {
        check_.Note(record);
        Forward(record, block);
      }
      break;
    case '5':
      if (check_.CheckCancel(record) == 1) {
        sink_.Log("撤单回报次序颠倒");
        Hold(record, block);
      } else {
        check_.RemoveOrder(record);
        Forward(record, block);
      }
      break;
    default:
      Forward(record, block);
      break;
  }
}

void PushHandler::HandleTradeReturn(const BrokerReply &push) {
  if (Field(push, 8).empty()) return;
  CNorvOrderField record;
  FillOrder(push, OrderSource::TradePush, &record);
  void *block = TakeBlock();
  if (record.orderStatus != '1' && record.orderStatus != '0') {
    Forward(record, block);
    return;
  }
  // 2 holds the trade back, 1 forwards it although it is out of sequence; otherwise the order
  // status decides how the check is updated.
  const int order = check_.CheckTrade(record);
  if (order == 2) {
    sink_.Log("成交回报次序颠倒");
    Hold(record, block);
  } else if (order == 1) {
    sink_.Log("成交回报次序颠倒，仍转发");
    Forward(record, block);
  } else if (record.orderStatus == '1') {
    check_.Note(record);
    Forward(record, block);
    // Comes after Forward so that the trade reaches the sink ahead of the returns that were held
    // back for it.
    check_.ReleaseHeld(record);
  } else {
    check_.RemoveOrder(record);
    Forward(record, block);
  }
}

void PushHandler::HandleNotice(const BrokerReply &push, std::string_view raw) {
  const std::string field8 = Field(push, 8);
  const std::string field9 = Field(push, 9);
  if (!field8.empty()) {
    if (field9 != "0") return;
    char *block = static_cast<char *>(TakeBlock());
    if (block) push.Copy(17, block, kBlockSize);  // at most 575 characters
    sink_.PostBlock(kEventSystemMessage, kStatusSuccess, block);
    return;
  }
  const std::string field12 = Field(push, 12);
  if (field9 == "2") {
    TradeGateSession &s = Session();
    int index = -1;
    // The worker rewrites this table while it loads contracts, so the search needs the lock;
    // logging and posting wait until it is released.
    EnterCriticalSection(&s.tableLock);
    for (int i = 0; i < kExchangeTableSize && s.exchangeTable[i].code[0] != '\0'; ++i) {
      if (platform::GbkEqualNoCase(field12, s.exchangeTable[i].firstSeat)) {
        index = i;
        break;
      }
    }
    LeaveCriticalSection(&s.tableLock);
    if (index < 0) return;
    const std::string_view notice = RestAfterField(raw, 12);
    int state = 0;
    // The opening word is tested first, so a notice that holds both kinds of word counts as
    // opening.
    if (GbkContains(notice, "开盘"))
      state = 1;
    else if (GbkContains(notice, "收盘") || GbkContains(notice, "暂停"))
      state = 2;
    if (state == 0) return;
    sink_.Log(std::string("席位 ") + field12 + (state == 1 ? " 开盘。" : " 收盘。"));
    // The table row goes above the low 16 bits and the state into them: row 2 opening gives 2 *
    // 65536 + 1 = 131073.
    sink_.PostNumber(kEventSeatState, kStatusSuccess, static_cast<intptr_t>(index) << 16 | state);
    return;
  }
  // The 0 posted here cannot be mistaken for a seat change, whose low bits are 1 or 2.
  if (field12 == "SYSTEM" && Field(push, 15) != Session().tradingDate)
    sink_.PostNumber(kEventSeatState, kStatusSuccess, 0);
}

void PushHandler::HandleConnectionState(int state) {
  if (state >= 3 && state <= 5) {
    // The flag starts out true, so a first connected state is not reported; success is posted only
    // after a loss.
    if (!connected_) {
      connected_ = true;
      sink_.Log("连接服务器成功。");
      sink_.PostNumber(kEventConnection, kStatusSuccess, 1);
    }
    return;
  }
  if (!connected_) return;
  connected_ = false;
  if (state == 6) {
    sink_.Log("网络故障，与服务器的连接已断开。");
    sink_.PostNumber(kEventConnection, kStatusSuccess, -1);
  } else {
    sink_.Log("已被交易服务器断开。");
    sink_.PostNumber(kEventConnection, kStatusSuccess, -2);
  }
}

}  // namespace tradegate
