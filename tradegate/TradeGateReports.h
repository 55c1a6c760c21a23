// The text reports some queries answer with. The plug-in writes each into the investor's
// folder, named after the account (owner-only), and posts its name; the main program
// shows the file. Every text here is GBK, with CR LF line ends, laid out byte for byte as
// the main program and the users expect it.
#pragma once

#include <string>

#include "tradegate/BrokerReply.h"

namespace tradegate {

// Names of the report files in the investor folder ("<folder><account><suffix>").
constexpr const char *kSettlementSuffix = "settle.tmp";
constexpr const char *kFundsSuffix = "Account.txt";
constexpr const char *kMoneySuffix = "Money.txt";
constexpr const char *kStatSuffix = "Stat.txt";
constexpr const char *kTradeSuffix = "Trade.txt";
constexpr const char *kLoginSuffix = ".txt";

// The session's report path: investor folder, account, suffix.
std::string ReportPath(const char *suffix);

// Settlement statement: one line per row, the row's field 4 and CR LF.
std::string SettlementLine(const BrokerReply &row);

// Funds of the trading day (function 6012) and of another date (function 6032).
std::string FundsReportToday(const BrokerReply &reply);
std::string FundsReportOtherDay(const BrokerReply &reply);

// Money movements (function 6016): the heading (or the "no movements" text when there are
// no rows) and one line per row.
std::string MoneyReportHeading(bool hasRows);
std::string MoneyReportRow(const BrokerReply &row);

// Trade statistics (function 6015, no rows).
std::string StatReport(const BrokerReply &reply);

// Trades between two dates (function 6053).
std::string TradeReportHeading(bool hasRows);
std::string TradeReportRow(const BrokerReply &row);

// Transfer history: the heading QueryBankTransferDetail writes, and one line per row of
// the transfer query by dates; the bank account shows only its last four characters.
std::string TransferHistoryHeading();
std::string TransferHistoryRow(const BrokerReply &row);
std::string MaskBankAccount(const std::string &account);

}  // namespace tradegate
