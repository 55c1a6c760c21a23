// The worker's query routines (request types 1 to 4, 7 to 10 and 12 to 15).
#include "tradegate/QueryRequests.h"

#include <cmath>
#include <cstring>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "tradegate/BrokerLibrary.h"
#include "tradegate/BrokerRequest.h"
#include "tradegate/GateFiles.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/TradeGateInterface.h"
#include "tradegate/TradeGateReports.h"
#include "tradegate/WorkerRequests.h"

namespace tradegate {

namespace {

// Posts a record of type T taken into a fresh block; a row without a block is left out.
template <typename T>
void PostRow(uint16_t code, const T &record) {
  // T must fit in one pool block; the copy does not check its size.
  void *block = TakeBlock();
  if (!block) return;
  std::memcpy(block, &record, sizeof(T));
  PostBlockEvent(code, kStatusSuccess, block);
}

// The worker is handed back before the event goes out, so a receiver that reacts with a new
// request does not find this one still running.
void Fail(RequestFinisher &finish, uint16_t code, const std::string &text) {
  finish.Done();
  PostTextEvent(code, kStatusFailure, text.c_str());
}

// Posts the closing event of a list: the same code as its rows, but with 0 in place of a block.
void End(RequestFinisher &finish, uint16_t code) {
  finish.Done();
  PostEvent(code, kStatusSuccess, 0);
}

// Copied bytewise because the offsets used, such as 10 and 14, are not multiples of four.
void PutInt(unsigned char *block, size_t offset, int32_t value) { std::memcpy(block + offset, &value, 4); }
// Stores thousandths shifted left by one, leaving bit 0 clear: 12.5 becomes 12500 and is stored as
// 25000. The shift is done unsigned so that it is defined for negative values too.
void PutPacked(unsigned char *block, size_t offset, double value) {
  uint32_t packed = static_cast<uint32_t>(ThousandthsOf(value)) << 1;
  std::memcpy(block + offset, &packed, 4);
}

}  // namespace

// Copies the seats out under the lock, since RunContracts may rewrite the table. A null or unknown
// exchange gives two empty seats, which the callers send as empty fields.
ExchangeSeats FindExchange(const char *exchange) {
  ExchangeSeats seats;
  if (!exchange) return seats;
  TradeGateSession &s = Session();
  EnterCriticalSection(&s.tableLock);
  for (const ExchangeEntry &e : s.exchangeTable) {
    if (e.code[0] != '\0' && platform::GbkEqualNoCase(exchange, e.code)) {
      seats.first = e.firstSeat;
      seats.second = e.secondSeat;
      break;
    }
  }
  LeaveCriticalSection(&s.tableLock);
  return seats;
}

void PostReportBlock(uint16_t code, const std::string &name, double value) {
  char *block = static_cast<char *>(TakeBlock());
  if (block) {
    // The two doubles follow the name's terminator directly, unaligned: after a 20-byte name they
    // sit at offsets 21 and 29. The reduced width keeps room for both behind the longest name.
    size_t n = platform::CopyGbkField(block, kBlockSize - 2 * sizeof(double), name);
    std::memcpy(block + n + 1, &value, sizeof(double));
    std::memcpy(block + n + 1 + sizeof(double), &value, sizeof(double));
  }
  PostBlockEvent(code, kStatusSuccess, block);
}

int32_t ThousandthsOf(double value) {
  // The small addend makes up for binary fractions that land just below a whole number: 1.005 *
  // 1000 comes out slightly under 1005 and would otherwise be cut to 1004.
  double scaled = std::trunc(value * 1000.0 + 0.000001);
  // Written as a negated comparison so that NaN lands here too; it gives 0, while values below the
  // range give INT32_MIN.
  if (!(scaled >= static_cast<double>(INT32_MIN))) return scaled != scaled ? 0 : INT32_MIN;
  if (scaled > static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(scaled);
}

// Lays the reply out at fixed byte offsets, which the receiver has to share. The clearing matters
// because bytes 0, 1, 42 to 45, 50 to 53 and 62 to 65 are not written afterwards.
void FillQuoteBlock(const BrokerReply &r, unsigned char *block) {
  std::memset(block, 0, kQuoteBlockSize);
  r.Copy(7, reinterpret_cast<char *>(block) + 2, 8);
  PutInt(block, 10, ThousandthsOf(r.Double(9)));
  PutInt(block, 14, ThousandthsOf(r.Double(23)));
  for (size_t i = 0; i < 4; ++i) PutInt(block, 18 + 4 * i, ThousandthsOf(r.Double(10 + i)));
  PutInt(block, 34, ThousandthsOf(r.Double(21)));
  PutInt(block, 38, ThousandthsOf(r.Double(22)));
  PutInt(block, 46, ThousandthsOf(r.Double(24)));
  const float f14 = static_cast<float>(r.Double(14));
  const float f27 = static_cast<float>(r.Double(27));
  std::memcpy(block + 54, &f14, 4);
  std::memcpy(block + 58, &f27, 4);
  const double f15 = r.Double(15);
  std::memcpy(block + 66, &f15, 8);
  PutPacked(block, 74, r.Double(17));
  PutInt(block, 78, r.Int(19));
  // Each pair names the field stored packed and the field stored as a plain integer, in block
  // order. The fifth pair puts field 18 at offset 114 and field 20 at 118.
  static const int kPairs[9][2] = {{30, 29}, {32, 31}, {34, 33}, {36, 35}, {18, 20},
                                   {38, 37}, {40, 39}, {42, 41}, {44, 43}};
  for (size_t i = 0; i < 9; ++i) {
    PutPacked(block, 82 + 8 * i, r.Double(static_cast<size_t>(kPairs[i][0])));
    PutInt(block, 86 + 8 * i, r.Int(static_cast<size_t>(kPairs[i][1])));
  }
  PutInt(block, 154, -4096);
}

bool IsCloseTodayContract(const char *contract) {
  // Both characters are checked first, so a one-character text is not read past its end. Below,
  // "cu" and "CU" match but the mixed "Cu" does not.
  if (!contract || !contract[0] || !contract[1]) return false;
  static const char *const kPairs[] = {"cu", "al", "au", "fu", "ru", "zn"};
  for (const char *pair : kPairs) {
    if (contract[0] == pair[0] && contract[1] == pair[1]) return true;
    if (contract[0] == pair[0] - 'a' + 'A' && contract[1] == pair[1] - 'a' + 'A') return true;
  }
  return false;
}

// Returns the row of the code, whether found or newly added, and -1 when the table is full. Rows
// fill from the front without gaps, which lets searches stop at the first empty code. For the
// session's table the caller must hold the table lock.
int AddExchange(ExchangeEntry (&table)[kExchangeTableSize], const char *code) {
  for (int i = 0; i < kExchangeTableSize; ++i) {
    if (table[i].code[0] == '\0') {
      platform::CopyGbkField(table[i].code, sizeof(table[i].code), code);
      return i;
    }
    if (platform::GbkEqualNoCase(table[i].code, code)) return i;
  }
  return -1;
}

void RunSettlementInfo(const TradeRequestArea &r) {
  RequestFinisher finish;
  const std::string path = ReportPath(kSettlementSuffix);
  // The rows are appended one by one, so an old report must go first or the new text would follow
  // it.
  DeleteFile(path.c_str());
  BrokerAnswer a =
      SendRequest(BuildRequest("6072", "%u|%s|", static_cast<unsigned>(r.volume), r.text[0]), kBrokerReplySize);
  if (!a.ok) return Fail(finish, kEventSettlementInfo, a.errorText);
  FetchRows(a.RowCount(), [&](const BrokerReply &row) { AppendToFile(path, SettlementLine(row)); });
  finish.Done();
  PostTextEvent(kEventSettlementInfo, kStatusSuccess, path.c_str());
}

void RunSettlementConfirm(const TradeRequestArea &) {
  RequestFinisher finish;
  BrokerAnswer a = SendRequest(RequestHead("6071", false), kBrokerReplySize);
  if (!a.ok) return Fail(finish, kEventSettlementConfirm, a.errorText);
  End(finish, kEventSettlementConfirm);
}

void RunContracts(const TradeRequestArea &) {
  RequestFinisher finish;
  TradeGateSession &s = Session();
  EnterCriticalSection(&s.tableLock);
  // From here until the rows and seats have been loaded again, FindExchange can come back with
  // empty seats.
  std::memset(s.exchangeTable, 0, sizeof(s.exchangeTable));
  LeaveCriticalSection(&s.tableLock);

  BrokerAnswer a = SendRequest(RequestHead("6018"), kBrokerReplySize);
  if (!a.ok) return Fail(finish, kEventContract, a.errorText);
  FetchRows(a.RowCount(), [&](const BrokerReply &row) {
    CNorvContractField contract;
    FillContract(row, &contract);
    EnterCriticalSection(&s.tableLock);
    // Only the first matching contract sets this, and later loads keep it because the clearing
    // above leaves it alone.
    if (s.closeTodayExchange[0] == '\0' && IsCloseTodayContract(contract.contract))
      std::memcpy(s.closeTodayExchange, contract.exchange, sizeof(s.closeTodayExchange));
    AddExchange(s.exchangeTable, contract.exchange);
    LeaveCriticalSection(&s.tableLock);
    PostRow(kEventContract, contract);
  });

  // The seats of each exchange: the first row of function 6040.
  for (int i = 0; i < kExchangeTableSize; ++i) {
    char code[sizeof(ExchangeEntry::code)];
    EnterCriticalSection(&s.tableLock);
    std::memcpy(code, s.exchangeTable[i].code, sizeof(code));
    LeaveCriticalSection(&s.tableLock);
    if (code[0] == '\0') break;
    BrokerAnswer seats = SendRequest(BuildRequest("6040", "%s||", code), kBrokerReplySize);
    if (!seats.ok) return Fail(finish, kEventContract, seats.errorText);
    bool first = true;
    FetchRows(seats.RowCount(), [&](const BrokerReply &row) {
      // The remaining rows are still fetched, but only the first one sets the seats.
      if (!first) return;
      first = false;
      EnterCriticalSection(&s.tableLock);
      row.Copy(8, s.exchangeTable[i].firstSeat, sizeof(s.exchangeTable[i].firstSeat));
      row.Copy(6, s.exchangeTable[i].secondSeat, sizeof(s.exchangeTable[i].secondSeat));
      LeaveCriticalSection(&s.tableLock);
    });
  }
  End(finish, kEventContract);
}

void RunMaxVolume(const TradeRequestArea &r) {
  RequestFinisher finish;
  const char direction = r.flag[0] ? '0' : '1';
  const char hedge = r.flag[2] ? '0' : '1';
  const int openClose = r.flag[1];
  int32_t maximum = 0;
  // Opening (0) gets one number from field 5 of the answer. 1 and 2 ask a different function and
  // add up column 7 or 8 over its rows. Any other value ends the request without an event.
  if (openClose == 0) {
    BrokerAnswer a =
        SendRequest(BuildRequest("6044", "%s|%s|%.2f|%c|%c|", r.text[0], r.text[1], r.amount, direction, hedge));
    if (!a.ok) return Fail(finish, kEventMaxVolume, a.errorText);
    maximum = a.reply.Int(5);
  } else if (openClose == 1 || openClose == 2) {
    const ExchangeSeats seats = FindExchange(r.text[1]);
    BrokerAnswer a = SendRequest(BuildRequest("6068", "%s|%s|%.2f|%c|%c|%s||", r.text[0], r.text[1], r.amount,
                                              direction, hedge, seats.first.c_str()));
    if (!a.ok) return Fail(finish, kEventMaxVolume, a.errorText);
    const size_t column = openClose == 1 ? 7 : 8;
    int64_t sum = 0;
    FetchRows(a.RowCount(), [&](const BrokerReply &row) { sum += row.Int(column); });
    // Summed in 64 bits and then limited: two rows of 2,000,000,000 give 2,147,483,647 instead of
    // wrapping round.
    maximum = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
  } else {
    return;  // nothing to ask: the worker is only handed back
  }
  auto *block = static_cast<MaxVolumeBlock *>(TakeBlock());
  if (block) {
    platform::CopyGbkField(block->contract, sizeof(block->contract), r.text[0]);
    block->direction = direction;
    // The block's letters differ from the request's: openClose 2 becomes '3', and a set hedge
    // flag, sent as '0', is reported as '1'.
    block->openClose = openClose == 0 ? '0' : openClose == 1 ? '1' : '3';
    block->hedge = r.flag[2] ? '1' : '3';
    block->maxVolume = maximum;
  }
  finish.Done();
  PostBlockEvent(kEventMaxVolume, kStatusSuccess, block);
}

void RunFunds(const TradeRequestArea &r) {
  RequestFinisher finish;
  // The session's trading date has its own function and report layout; any other date uses the
  // second pair.
  const bool today = std::strcmp(r.text[0], Session().tradingDate) == 0;
  BrokerAnswer a = SendRequest(BuildRequest(today ? "6012" : "6032", "%s||", r.text[0]));
  if (!a.ok) return Fail(finish, kEventReport, a.errorText);
  const std::string path = ReportPath(kFundsSuffix);
  const bool written =
      WriteNewFile(path, today ? FundsReportToday(a.reply) : FundsReportOtherDay(a.reply));
  // Stays 0 for another day or when the report could not be written, so an amount comes only with
  // a report on disk.
  const double available = today && written ? a.reply.Double(13) : 0.0;
  finish.Done();
  PostReportBlock(kEventReport, path, available);
}

void RunPositions(const TradeRequestArea &r, bool single) {
  RequestFinisher finish;
  const uint16_t code = single ? kEventSinglePosition : kEventPosition;
  const char *date = Session().tradingDate;
  BrokerAnswer a = SendRequest(BuildRequest("6014", "%s|%s|", date, date));
  if (!a.ok) return Fail(finish, code, a.errorText);
  FetchRows(a.RowCount(), [&](const BrokerReply &row) {
    // One row can yield two records, one for each side that FillPositionSide accepts.
    for (char side : {'2', '3'}) {
      CNorvPositionField position;
      if (!FillPositionSide(row, side, &position)) continue;
      // Here the flags carry character codes to compare with the record, not the 0 or 1 that
      // RunMaxVolume tests. If nothing matches, the receiver gets only the closing event.
      if (single && !(platform::GbkEqualNoCase(position.contract, r.text[0]) &&
                      position.direction == static_cast<char>(r.flag[0]) &&
                      position.hedge == static_cast<char>(r.flag[1])))
        continue;
      PostRow(code, position);
    }
  });
  End(finish, code);
}

void RunTrades(const TradeRequestArea &r) {
  RequestFinisher finish;
  // An empty first text asks for the trading date's trades, posted as records. Otherwise the two
  // texts go into the request and the rows become one report file, announced with the report code,
  // also on failure.
  if (r.text[0][0] == '\0') {
    const char *date = Session().tradingDate;
    BrokerAnswer a = SendRequest(BuildRequest("6013", "%s|%s|", date, date));
    if (!a.ok) return Fail(finish, kEventTrade, a.errorText);
    FetchRows(a.RowCount(), [&](const BrokerReply &row) {
      CNorvTradeField trade;
      if (FillTrade(row, &trade)) PostRow(kEventTrade, trade);
    });
    return End(finish, kEventTrade);
  }
  BrokerAnswer a = SendRequest(BuildRequest("6053", "%s|%s|||1|", r.text[0], r.text[1]));
  if (!a.ok) return Fail(finish, kEventReport, a.errorText);
  std::string report = TradeReportHeading(a.RowCount() > 0);
  // Collected in memory so that the file is written in one go after the last fetch.
  FetchRows(a.RowCount(), [&](const BrokerReply &row) { report += TradeReportRow(row); });
  const std::string path = ReportPath(kTradeSuffix);
  WriteNewFile(path, report);
  finish.Done();
  PostReportBlock(kEventReport, path, 0.0);
}

void RunOrders(const TradeRequestArea &) {
  RequestFinisher finish;
  const char *date = Session().tradingDate;
  BrokerAnswer a = SendRequest(BuildRequest("6019", "%s|%s|", date, date));
  if (!a.ok) return Fail(finish, kEventOrder, a.errorText);
  FetchRows(a.RowCount(), [&](const BrokerReply &row) {
    CNorvOrderField order;
    // Rows that FillOrder turns down are left out without a message.
    if (FillOrder(row, OrderSource::QueryRow, &order)) PostRow(kEventOrder, order);
  });
  End(finish, kEventOrder);
}

void RunMoneyHistory(const TradeRequestArea &r) {
  RequestFinisher finish;
  BrokerAnswer a = SendRequest(BuildRequest("6016", "%s|%s|", r.text[0], r.text[1]));
  if (!a.ok) return Fail(finish, kEventReport, a.errorText);
  std::string report = MoneyReportHeading(a.RowCount() > 0);
  FetchRows(a.RowCount(), [&](const BrokerReply &row) { report += MoneyReportRow(row); });
  const std::string path = ReportPath(kMoneySuffix);
  WriteNewFile(path, report);
  finish.Done();
  // A report without an amount passes 0.0; only RunFunds puts a figure here.
  PostReportBlock(kEventReport, path, 0.0);
}

void RunTradeStatistics(const TradeRequestArea &r) {
  RequestFinisher finish;
  BrokerAnswer a = SendRequest(BuildRequest("6015", "%s|%s|", r.text[0], r.text[1]));
  if (!a.ok) return Fail(finish, kEventReport, a.errorText);
  const std::string path = ReportPath(kStatSuffix);
  // The whole report comes from the answer itself, so no rows are fetched.
  WriteNewFile(path, StatReport(a.reply));
  finish.Done();
  PostReportBlock(kEventReport, path, 0.0);
}

void RunQuote(const TradeRequestArea &r) {
  RequestFinisher finish;
  // The second text goes first here, the reverse of the order RunMaxVolume uses.
  BrokerAnswer a = SendRequest(BuildRequest("6017", "%s|%s|", r.text[1], r.text[0]));
  if (!a.ok) return Fail(finish, kEventQuote, a.errorText);
  auto *block = static_cast<unsigned char *>(TakeBlock());
  if (block) FillQuoteBlock(a.reply, block);
  finish.Done();
  // Posted even with a null block, so the request still gets its event when the pool is empty,
  // unlike the rows sent by PostRow.
  PostBlockEvent(kEventQuote, kStatusSuccess, block);
}

}  // namespace tradegate
