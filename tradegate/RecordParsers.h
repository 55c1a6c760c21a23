// Translation of the broker's one-character codes into the codes of the plug-in's records,
// and the filling of each record from the reply field that carries it.
#pragma once

#include "tradegate/BrokerReply.h"
#include "tradegate/TradeGateRecords.h"

namespace tradegate {

// Broker '0' gives '0' (buy); any other character '1' (sell).
char TranslateDirection(char broker);
// Broker '0' gives '1' (speculation); any other character '3' (hedge).
char TranslateHedge(char broker);
// '0' and '1' stay; '2' gives '3' (close today); any other character '2'. When the result
// is '2', the text of the following field decides: exactly "开仓" '0', "平仓" '1',
// "平今" '3'; any other text leaves '2'.
char TranslateOpenClose(char broker, const std::string &nextField);
// '1' (at any price) for a price of 0, else '2'.
char PriceTypeOf(double price);
// Sets the submit and order status from the broker's order state letter; an unknown letter
// leaves the submit status as it is and sets the order status 'a'.
void ApplyOrderStateLetter(char letter, char *submitStatus, char *orderStatus);
// After the traded volume is known: a cancel submitted ('1') is '3' while nothing is
// traded, else '1'.
void AdjustCancelSubmitted(char submitStatus, int32_t tradedVolume, char *orderStatus);

// Where an order record comes from.
enum class OrderSource {
  InsertAnswer,  // the answer to an order insert (function 6021)
  QueryRow,      // a row of the order query (function 6019)
  OrderPush,     // a pushed order or cancel return
  TradePush,     // a pushed trade return
};

// Each fills a zeroed record from a reply (for rows: the row reply). The result says
// whether the source yields a record: an order query row needs a contract and a volume
// other than 0, a trade row a contract and a volume other than 0, a position side a contract
// and a volume above 0, a bank row an id that does not begin with "合" (the summary row); the others
// always yield one.
bool FillOrder(const BrokerReply &reply, OrderSource source, CNorvOrderField *order);
bool FillTrade(const BrokerReply &row, CNorvTradeField *trade);
// One side of a position row: long ('2') or short ('3').
bool FillPositionSide(const BrokerReply &row, char side, CNorvPositionField *position);
bool FillContract(const BrokerReply &row, CNorvContractField *contract);
bool FillBank(const BrokerReply &row, CNorvTransferBankField *bank);

}  // namespace tradegate
