/*
 * Formats broker replies as the Chinese text reports for settlement, funds, money movements,
 * statistics, trades and bank transfers. Table reports are built from a heading and one row per
 * reply; the funds and statistics reports come whole from a single reply. The functions return
 * strings and write no file; only ReportPath reads the session, so it needs a login that has set
 * the folder and account.
 */
#include "tradegate/TradeGateReports.h"

#include "tradegate/BrokerRequest.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

namespace {

// Fields that are not record fields are read with a width of 256.
std::string F(const BrokerReply &r, size_t number) { return r.Text(number); }
double D(const BrokerReply &r, size_t number) { return r.Double(number); }

}  // namespace

// The account appears twice, as folder and as start of the file name: account 123 gives "<user
// folder>123\123" followed by the suffix.
std::string ReportPath(const char *suffix) {
  TradeGateSession &s = Session();
  return s.investorFolder + s.account + suffix;
}

std::string SettlementLine(const BrokerReply &row) { return F(row, 4) + "\r\n"; }

// Amounts are right-aligned in 13 places with two decimals, so 1234.5 is printed after six blanks
// as 1234.50. The risk figure at the end has four decimals.
std::string FundsReportToday(const BrokerReply &r) {
  std::string out;
  out += FormatText("\r\n 动态权益:   % 13.2f        可用资金:   % 13.2f\r\n", D(r, 14), D(r, 13));
  out += FormatText(" 上日结存:   % 13.2f        当日出入金: % 13.2f\r\n\r\n", D(r, 6), D(r, 22));
  out += FormatText(" 持仓盈亏:   % 13.2f        平仓盈亏:   % 13.2f\r\n", D(r, 18), D(r, 19));
  out += FormatText(" 手续费:     % 13.2f\r\n\r\n", D(r, 17));
  out += FormatText(" 买入冻结:   % 13.2f        卖出冻结:   % 13.2f\r\n", D(r, 7), D(r, 8));
  out += FormatText(" 买入保证金: % 13.2f        卖出保证金: % 13.2f\r\n", D(r, 9), D(r, 10));
  out += FormatText(" 总保证金:   % 13.2f        动态风险:   % 13.4f", D(r, 25), D(r, 15));
  return out;
}

// This reply numbers its fields differently from today's: available funds are field 11 here and 13
// there, so the two layouts cannot share code by field number.
std::string FundsReportOtherDay(const BrokerReply &r) {
  std::string out;
  out += FormatText("\r\n 当日结存:   % 13.2f        可用资金:   % 13.2f\r\n", D(r, 13), D(r, 11));
  out += FormatText(" 上日结存:   % 13.2f\r\n\r\n", D(r, 5));
  out += FormatText(" 持仓盈亏:   % 13.2f        平仓盈亏:   % 13.2f\r\n", D(r, 10), D(r, 6));
  out += FormatText(" 手续费:     % 13.2f\r\n", D(r, 7));
  out += FormatText(" 保证金:     % 13.2f        风险:       % 13.2f", D(r, 9), D(r, 12));
  return out;
}

std::string MoneyReportHeading(bool hasRows) {
  if (!hasRows) return "\r\n 查询时段内无出入金记录。";
  return "\r\n   日期   | 流水号 |  币种  |     银行     |     出金     |     入金     |    摘要\r\n"
         "          |        |        |              |              |              |\r\n";
}

// Values are printed as the broker's own text. The widths only pad, so a longer value shifts the
// columns after it; the free text comes last, without a width.
std::string MoneyReportRow(const BrokerReply &r) {
  return FormatText(" %8s | %6s | %6s | %12s | %12s | %12s | %s\r\n", F(r, 4).c_str(), F(r, 5).c_str(),
                    F(r, 10).c_str(), F(r, 13).c_str(), F(r, 6).c_str(), F(r, 7).c_str(), F(r, 8).c_str());
}

std::string StatReport(const BrokerReply &r) {
  return FormatText("\r\n 手续费：  %16s\r\n 盈亏：    %16s\r\n 成交额：  %16s", F(r, 5).c_str(), F(r, 8).c_str(),
                    F(r, 9).c_str());
}

std::string TradeReportHeading(bool hasRows) {
  if (!hasRows) return "\r\n 查询时段内无成交。";
  return "\r\n   日期      时间      合约  买卖  开平   成交价格  数量   手续费    投保  成交号\r\n\r\n";
}

// The field numbers follow the order of the heading's columns, not the order of the reply; a
// change to one needs the same change in the other.
std::string TradeReportRow(const BrokerReply &r) {
  return FormatText(" %8s  %8s  %6s  %4s  %4s  %9s  %4s  %7s    %4s  %6s\r\n", F(r, 20).c_str(), F(r, 24).c_str(),
                    F(r, 7).c_str(), F(r, 10).c_str(), F(r, 12).c_str(), F(r, 16).c_str(), F(r, 15).c_str(),
                    F(r, 21).c_str(), F(r, 14).c_str(), F(r, 19).c_str());
}

std::string TransferHistoryHeading() {
  return "\r\n     流水号     |   银行简称   |       银行帐号       |   日期   |   时间   | 操作类别 |     金额     |"
         "   处理状态   | 处理结果\r\n"
         "                |              |                      |          |          |          |              |"
         "              |\r\n";
}

// Keeps the last four characters and the length: "123456789" becomes "*****6789". Four characters
// or fewer stay as they are.
std::string MaskBankAccount(const std::string &account) {
  if (account.size() <= 4) return account;
  return std::string(account.size() - 4, '*') + account.substr(account.size() - 4);
}

// The bank account is masked before formatting, so a number longer than four characters does not
// reach the report in full.
std::string TransferHistoryRow(const BrokerReply &r) {
  return FormatText(" %14s | %12s | %20s | %8s | %8s | %8s | %12s | %12s | %s\r\n", F(r, 4).c_str(), F(r, 6).c_str(),
                    MaskBankAccount(F(r, 7)).c_str(), F(r, 9).c_str(), F(r, 10).c_str(), F(r, 11).c_str(),
                    F(r, 12).c_str(), F(r, 13).c_str(), F(r, 14).c_str());
}

}  // namespace tradegate
