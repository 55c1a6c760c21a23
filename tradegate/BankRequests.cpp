// The worker's bank routines (request types 16 to 20).
#include "tradegate/BankRequests.h"

#include <cstring>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Threads.h"
#include "tradegate/BrokerRequest.h"
#include "tradegate/GateFiles.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/TradeGateInterface.h"
#include "tradegate/TradeGateReports.h"
#include "tradegate/WorkerRequests.h"

namespace tradegate {

namespace {

// Ties a request type to what RunBankRequest needs for it: operation is sent as a field of the
// 6041 request, and code goes on each event posted about the outcome.
struct BankOperation {
  int32_t type;
  const char *operation;
  uint16_t code;
  const char *successText;  // null: the balance block
  const char *timeoutText;
};

// A transfer that times out may still have been carried out: the user is told to look at
// the transfer history before trying again, so that no transfer is made twice.
constexpr BankOperation kBankOperations[] = {
    {kRequestBankBalance, "05", kEventBankBalance, nullptr, "查询超时。请在交易时段执行银期转账操作。"},
    {kRequestBankToFuture, "01", kEventBankToFuture, "银行资金转期货成功。",
     "转账超时，结果未知。请先查询转账明细，确认本次转账是否已完成，切勿重复转账。"},
    {kRequestFutureToBank, "02", kEventFutureToBank, "期货资金转银行成功。",
     "转账超时，结果未知。请先查询转账明细，确认本次转账是否已完成，切勿重复转账。"},
};

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void PostBankSuccess(const BankOperation &op, double balance) {
  if (op.successText) {
    PostTextEvent(op.code, kStatusSuccess, op.successText);
    return;
  }
  // PostBlockEvent is called even when no block could be had, then with null.
  auto *block = static_cast<BankBalanceBlock *>(TakeBlock());
  if (block) block->balance = balance;
  PostBlockEvent(op.code, kStatusSuccess, block);
}

// A final status: success when it says so (IsSuccessStatus), else failure with the result
// text.
void PostFinal(RequestFinisher &finish, const BankOperation &op, const std::string &status, double balance,
               const std::string &resultText) {
  finish.Done();
  if (IsSuccessStatus(status))
    PostBankSuccess(op, balance);
  else
    PostTextEvent(op.code, kStatusFailure, resultText.c_str());
}

// Waits between two polls; false when the session is ending meanwhile.
bool WaitBeforePoll() {
  TradeGateSession &s = Session();
  // The wait is both the pause between polls and the check for kRequestEnd. A timeout, or a signal
  // with another request type, returns true and the next poll goes ahead.
  if (WaitForSingleObject(s.requestEvent, kBankPollIntervalMs) == WAIT_OBJECT_0 &&
      s.requestType.load() == kRequestEnd) {
    SetEvent(s.requestEvent);  // the worker loop still has to see the end
    return false;
  }
  return true;
}

}  // namespace

bool IsSuccessStatus(const std::string &status) {
  static constexpr std::string_view kSuccess = "成功";
  // Words that deny or undo what follows them.
  static constexpr std::string_view kDenials[] = {"不", "未", "没", "非", "无", "否", "失败", "冲正",
                                                  "撤", "退", "反", "部分", "取消"};
  // Where char is signed, GBK bytes from 0x80 up are negative; without the cast they would pass as
  // blanks and be trimmed.
  std::string_view text(status);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  if (text.size() < kSuccess.size()) return false;
  // "成功" must be the last character pair, on a character boundary of the text.
  const size_t at = text.size() - kSuccess.size();
  // Walks whole characters from the start. In an eight-byte text with a four-byte ending, at is 4
  // and two two-byte characters land on it; a character that straddles at carries i past it, and
  // the match is refused.
  size_t i = 0;
  while (i < at) i += platform::GbkCharLength(text, i);
  if (i != at || text.substr(at) != kSuccess) return false;
  const std::string_view before = text.substr(0, at);
  for (std::string_view denial : kDenials)
    if (GbkContains(before, denial)) return false;
  return true;
}

uint32_t PackDate(int year, int month, int day) {
  // No part is masked, so a day above 31 would spill into the month bits. 2024-03-01 packs to
  // 0x7E830800.
  return static_cast<uint32_t>(year) << 20 | static_cast<uint32_t>(month) << 16 | static_cast<uint32_t>(day) << 11;
}

uint32_t PreviousDay(uint32_t packed) {
  int year = static_cast<int>(packed >> 20);
  int month = static_cast<int>(packed >> 16 & 0xF);
  int day = static_cast<int>(packed >> 11 & 0x1F);
  if (month < 1 || month > 12) return packed;
  if (day > 1) return PackDate(year, month, day - 1);
  if (month > 1) {
    --month;
  } else {
    month = 12;
    --year;
  }
  // From 2024-03-01 the month is now 2 and the day becomes 28 + 1 = 29; from 2023-03-01 it becomes
  // 28.
  int days = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return PackDate(year, month, days);
}

int PackedDateNumber(uint32_t packed) {
  return static_cast<int>(packed >> 20) * 10000 + static_cast<int>(packed >> 16 & 0xF) * 100 +
         static_cast<int>(packed >> 11 & 0x1F);
}

int DaysBefore(const std::string &date, int days) {
  int number = 0;
  for (char c : date) {
    // Stops at the first non-digit, and once the number exceeds 9999999, so that the int cannot
    // overflow.
    if (c < '0' || c > '9' || number > 99999999 / 10) break;
    number = number * 10 + (c - '0');
  }
  uint32_t packed = PackDate(number / 10000 & 0xFFF, number / 100 % 100 & 0xF, number % 100 & 0x1F);
  // Goes one calendar day at a time: 20240315 with days 30 is at 20240301 after 14 steps, 20240229
  // after 15 and 20240214 after 30. An empty date stays 0, because PreviousDay returns month 0
  // unchanged.
  for (int i = 0; i < days; ++i) packed = PreviousDay(packed);
  return PackedDateNumber(packed);
}

void RunBanks(const TradeRequestArea &) {
  RequestFinisher finish;
  BrokerAnswer a = SendRequest(RequestHead("6042"));
  if (!a.ok) {
    finish.Done();
    PostTextEvent(kEventBank, kStatusFailure, a.errorText.c_str());
    return;
  }
  // Each usable row becomes an event of its own; a row that FillBank refuses, or that gets no
  // block, is left out and the rest go on.
  FetchRows(a.RowCount(), [](const BrokerReply &row) {
    CNorvTransferBankField bank;
    if (!FillBank(row, &bank)) return;
    void *block = TakeBlock();
    if (!block) return;
    std::memcpy(block, &bank, sizeof(bank));
    PostBlockEvent(kEventBank, kStatusSuccess, block);
  });
  finish.Done();
  // Closes the list: this event carries 0 instead of a block, and it is the only one when no bank
  // was posted.
  PostEvent(kEventBank, kStatusSuccess, 0);
}

void RunBankRequest(const TradeRequestArea &r, int32_t type) {
  RequestFinisher finish;
  const BankOperation *found = nullptr;
  for (const BankOperation &op : kBankOperations)
    if (op.type == type) found = &op;
  if (!found) return;
  const BankOperation &op = *found;
  TradeGateSession &s = Session();

  // The fund and bank passwords stand where other requests carry the trading password.
  SecretText request(std::string("R|"));
  request += s.stationCode;
  request += "||6041|||";
  request += s.account;
  request += "|";
  request += r.text[2];
  request += "|";
  request += r.text[3];
  request += "|";
  // A balance query sends 0.00 whatever r.amount holds; a transfer of 1500.5 sends 1500.50.
  request += FormatText("%.2f|%s|%s|%s|", type == kRequestBankBalance ? 0.0 : r.amount, op.operation, r.text[0],
                        r.text[1]);
  BrokerAnswer first = SendRequest(request);
  request.Wipe();
  if (!first.ok) {
    finish.Done();
    PostTextEvent(op.code, kStatusFailure, first.errorText.c_str());
    return;
  }
  // The serial number is the key for the polls below: it goes out with each 6043 request and is
  // compared with field 4 of the rows.
  const std::string serial = first.reply.Text(6, 32);
  const std::string status = first.reply.Text(13, 32);
  bool pollAtOnce = false;
  if (status != kTransferInProgress) {
    // Already final. A transfer's answer says all; the balance of a balance query is read
    // from the row of its serial number, so that one is polled once at once.
    if (!(type == kRequestBankBalance && IsSuccessStatus(status)))
      return PostFinal(finish, op, status, 0.0, first.reply.Text(14));
    pollAtOnce = true;
  }

  // The clock starts after the first answer and is read only after a poll that found nothing
  // final, so the whole wait can run past kBankTimeoutMs. The unsigned difference stays right when
  // the tick count wraps round.
  const DWORD start = GetTickCount();
  for (;;) {
    if (!pollAtOnce && !WaitBeforePoll()) return;
    pollAtOnce = false;
    BrokerAnswer poll = SendRequest(BuildRequest("6043", "%s|", serial.c_str()));
    if (!poll.ok) {
      finish.Done();
      PostTextEvent(op.code, kStatusFailure, poll.errorText.c_str());
      return;
    }
    bool final = false;
    std::string rowStatus, resultText;
    double balance = 0.0;
    // FetchRows reads on after a match, so final also keeps later rows from overwriting the result
    // already found.
    FetchRows(poll.RowCount(), [&](const BrokerReply &row) {
      if (final || row.Text(4) != serial) return;
      rowStatus = row.Text(13, 32);
      if (rowStatus == kTransferInProgress) return;
      final = true;
      balance = row.Double(12);
      resultText = row.Text(14);
    });
    if (final) return PostFinal(finish, op, rowStatus, balance, resultText);
    if (GetTickCount() - start >= kBankTimeoutMs) {
      finish.Done();
      PostTextEvent(op.code, kStatusFailure, op.timeoutText);
      return;
    }
  }
}

void RunTransferHistory(const TradeRequestArea &) {
  RequestFinisher finish;
  const std::string date = Session().tradingDate;
  const int to = DaysBefore(date, 0);
  const int from = DaysBefore(date, 30);
  // The same function as the status poll, here with the serial field empty and a date range after
  // it: trading date 20240315 gives "|20240214|20240315|".
  BrokerAnswer a = SendRequest(BuildRequest("6043", "|%i|%i|", from, to));
  if (!a.ok) {
    finish.Done();
    PostTextEvent(kEventTransferDetail, kStatusFailure, a.errorText.c_str());
    return;
  }
  std::string lines;
  FetchRows(a.RowCount(), [&](const BrokerReply &row) { lines += TransferHistoryRow(row); });
  const std::string path = ReportPath(kMoneySuffix);
  // With no rows the file is not appended to, yet the success event still carries its path.
  if (!lines.empty()) AppendToFile(path, lines);
  finish.Done();
  PostTextEvent(kEventTransferDetail, kStatusSuccess, path.c_str());
}

}  // namespace tradegate
