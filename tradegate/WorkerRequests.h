// The request routines the worker runs, one per request type. Each gets its own copy of
// the request area (the export's arguments), hands the worker back (FinishRequest, which
// signals idle) before it posts its final message, and posts per-row messages before that.
#pragma once

#include <cstdint>
#include <string>

#include "tradegate/BrokerReply.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

// Calls FinishRequest once: at Done(), or when it goes out of scope.
class RequestFinisher {
 public:
  RequestFinisher() = default;
  ~RequestFinisher() { Done(); }
  RequestFinisher(const RequestFinisher &) = delete;
  RequestFinisher &operator=(const RequestFinisher &) = delete;
  void Done() {
    if (!done_) {
      done_ = true;
      FinishRequest();
    }
  }

 private:
  bool done_ = false;
};

// The two seat texts of an exchange of the ExchangeTable (both empty when it has none).
struct ExchangeSeats {
  std::string first;
  std::string second;
};
ExchangeSeats FindExchange(const char *exchange);

// Posts a QueryReportBlock: the report's name, NUL, then the two doubles (unaligned).
void PostReportBlock(uint16_t code, const std::string &name, double value);

// Queries (types 1 to 4, 7 to 10, 12 to 15).
void RunSettlementInfo(const TradeRequestArea &r);
void RunSettlementConfirm(const TradeRequestArea &r);
void RunContracts(const TradeRequestArea &r);
void RunMaxVolume(const TradeRequestArea &r);
void RunFunds(const TradeRequestArea &r);
void RunPositions(const TradeRequestArea &r, bool single);
void RunTrades(const TradeRequestArea &r);
void RunOrders(const TradeRequestArea &r);
void RunMoneyHistory(const TradeRequestArea &r);
void RunTradeStatistics(const TradeRequestArea &r);
void RunQuote(const TradeRequestArea &r);

// Orders, cancels and the password (types 5, 6, 11).
void RunOrderInsert(const TradeRequestArea &r);
// An accepted order insert: the order reference and result 0 into out, the order record
// into block when there is one (null when no block was free).
void TakeInsertAnswer(const BrokerReply &reply, void *block, TradeRequestArea *out);
void RunOrderAction(const TradeRequestArea &r);
void RunPasswordChange(const TradeRequestArea &r);

// Banks (types 16 to 20).
void RunBanks(const TradeRequestArea &r);
void RunBankRequest(const TradeRequestArea &r, int32_t type);
void RunTransferHistory(const TradeRequestArea &r);

}  // namespace tradegate
