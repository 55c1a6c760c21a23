// The 36 exports of the shared library TradeGate under their plain C names. Only these
// leave the library (exports/TradeGate.map); everything else, the core included, is
// hidden. The Windows services (platform layer) are the host program's: the library
// takes them from the program that loads it.
#include <type_traits>

#include "tradegate/TradeGateApi.h"

// Gives the main program plain C entry points, each passing its arguments and any result unchanged
// to the function of the same name in namespace tradegate. The tradegate:: prefix in each body
// matters: without it the name would find the export itself and the call would recurse. C linkage
// keeps the names unmangled, so they can be looked up as written. The checks at the end tie each
// signature to a function type, so the two must change together.
#define TRADEGATE_EXPORT extern "C" __attribute__((visibility("default")))

TRADEGATE_EXPORT int GetTraderDllVersion() { return tradegate::GetTraderDllVersion(); }
TRADEGATE_EXPORT char *GetNameOfTradeSystem(char *buf) { return tradegate::GetNameOfTradeSystem(buf); }
TRADEGATE_EXPORT int GetShortNameOfTradeSystem(char *buf) { return tradegate::GetShortNameOfTradeSystem(buf); }
TRADEGATE_EXPORT int GetServerCount() { return tradegate::GetServerCount(); }
TRADEGATE_EXPORT int GetServerName(int index, char *buf, int size) { return tradegate::GetServerName(index, buf, size); }
// The window and message number are the way back for events: the low word of wParam carries the
// event code, the high word the status, and lParam a block or another value. The window's thread
// must pump messages for results to arrive.
TRADEGATE_EXPORT int TradeInitialize(HWND mainWindow, UINT message, int serverIndex, const char *account,
                                     const char *password, const char *consignIniPath) {
  return tradegate::TradeInitialize(mainWindow, message, serverIndex, account, password, consignIniPath);
}
TRADEGATE_EXPORT void TradeFinalize() { tradegate::TradeFinalize(); }
// Blocks received in lParam return to the library's pool through here; the host must not release
// them with free or delete.
TRADEGATE_EXPORT int TraderDllFree(void *block) { return tradegate::TraderDllFree(block); }
TRADEGATE_EXPORT void GetTradeDate(char *buf) { tradegate::GetTradeDate(buf); }
// The three buffers have one type, so exchanging two of them compiles and also passes the type
// check below; the order name, account, password has to be kept by eye.
TRADEGATE_EXPORT void GetInvestor(char *name, char *account, char *password) {
  tradegate::GetInvestor(name, account, password);
}
TRADEGATE_EXPORT void GetExchangeID(unsigned index, char *buf) { tradegate::GetExchangeID(index, buf); }
TRADEGATE_EXPORT int ProcessCloseToday(const char *exchange) { return tradegate::ProcessCloseToday(exchange); }
TRADEGATE_EXPORT int QuerySettlementInfo(const char *date, unsigned kind, int wait) {
  return tradegate::QuerySettlementInfo(date, kind, wait);
}
TRADEGATE_EXPORT int SettlementInfoConfirm() { return tradegate::SettlementInfoConfirm(); }
TRADEGATE_EXPORT int QueryContract() { return tradegate::QueryContract(); }
TRADEGATE_EXPORT int QueryMaxOrderVolume(const char *contract, const char *exchange, double price, int buy,
                                         int openClose, int speculation) {
  return tradegate::QueryMaxOrderVolume(contract, exchange, price, buy, openClose, speculation);
}
// Four ints stand side by side after the price, and the compiler cannot tell them apart:
// exchanging volume and buy would turn volume 3, buy 1 into volume 1, buy 3. QueryMaxOrderVolume
// has no volume, so there buy follows the price directly.
TRADEGATE_EXPORT int OrderInsert(const char *contract, const char *exchange, double price, int volume, int buy,
                                 int openClose, int speculation, char *orderRef, char *errorText) {
  return tradegate::OrderInsert(contract, exchange, price, volume, buy, openClose, speculation, orderRef, errorText);
}
// The second parameter is part of the type the main program calls with; dropping it would fail the
// check for OrderAction below.
TRADEGATE_EXPORT int OrderAction(const CNorvOrderField *order, int ignored) {
  return tradegate::OrderAction(order, ignored);
}
TRADEGATE_EXPORT int QueryTradingAccount(const char *date, int wait) {
  return tradegate::QueryTradingAccount(date, wait);
}
TRADEGATE_EXPORT int QueryInvestorPosition(int wait) { return tradegate::QueryInvestorPosition(wait); }
TRADEGATE_EXPORT int QueryTrade(const char *fromDate, const char *toDate, int wait) {
  return tradegate::QueryTrade(fromDate, toDate, wait);
}
TRADEGATE_EXPORT int QueryOrder(int wait) { return tradegate::QueryOrder(wait); }
TRADEGATE_EXPORT int QuerySingleOrder(int ignored) { return tradegate::QuerySingleOrder(ignored); }
TRADEGATE_EXPORT int ChangePassword(int kind, const char *oldPassword, const char *newPassword) {
  return tradegate::ChangePassword(kind, oldPassword, newPassword);
}
TRADEGATE_EXPORT int QueryMoneyHistory(const char *fromDate, const char *toDate) {
  return tradegate::QueryMoneyHistory(fromDate, toDate);
}
TRADEGATE_EXPORT int QueryTradeStatistics(const char *fromDate, const char *toDate) {
  return tradegate::QueryTradeStatistics(fromDate, toDate);
}
TRADEGATE_EXPORT int QuerySinglePosition(const char *contract, int direction, int hedge, int wait) {
  return tradegate::QuerySinglePosition(contract, direction, hedge, wait);
}
TRADEGATE_EXPORT int QueryQuote(const char *contract, const char *exchange, int wait) {
  return tradegate::QueryQuote(contract, exchange, wait);
}
TRADEGATE_EXPORT int QueryInvestorPositionDetail() { return tradegate::QueryInvestorPositionDetail(); }
TRADEGATE_EXPORT int QueryBrokerNotice() { return tradegate::QueryBrokerNotice(); }
TRADEGATE_EXPORT int QueryBank() { return tradegate::QueryBank(); }
TRADEGATE_EXPORT int QueryFutureToBankLimit(const char *ignored1, const char *ignored2) {
  return tradegate::QueryFutureToBankLimit(ignored1, ignored2);
}
TRADEGATE_EXPORT int QueryBankBalance(const char *bankId, const char *bankAccount, const char *fundPassword,
                                      const char *bankPassword) {
  return tradegate::QueryBankBalance(bankId, bankAccount, fundPassword, bankPassword);
}
TRADEGATE_EXPORT int QueryBankTransferDetail(const char *ignored1, const char *ignored2) {
  return tradegate::QueryBankTransferDetail(ignored1, ignored2);
}
// This export and TransferFutureToBank have the same type, so the checks cannot notice if one
// forwards to the other's function, which would move the money the opposite way. The four texts
// before the amount are just as interchangeable to the compiler.
TRADEGATE_EXPORT int TransferBankToFuture(const char *bankId, const char *bankAccount, const char *fundPassword,
                                          const char *bankPassword, double amount) {
  return tradegate::TransferBankToFuture(bankId, bankAccount, fundPassword, bankPassword, amount);
}
TRADEGATE_EXPORT int TransferFutureToBank(const char *bankId, const char *bankAccount, const char *fundPassword,
                                          const char *bankPassword, double amount) {
  return tradegate::TransferFutureToBank(bankId, bankAccount, fundPassword, bankPassword, amount);
}

// Each export has the type the main program binds it with.
#define TRADEGATE_CHECK_TYPE(name) static_assert(std::is_same_v<decltype(&::name), name##Fn>, #name)
// C symbols carry no parameter types, so a signature that differs from the main program's would
// still load and then misread its arguments. Comparing the types here moves that error to the
// build: if the volume of OrderInsert became a double, the assertion would fail with the text
// OrderInsert. A new export needs its own line here.
TRADEGATE_CHECK_TYPE(GetTraderDllVersion);
TRADEGATE_CHECK_TYPE(GetNameOfTradeSystem);
TRADEGATE_CHECK_TYPE(GetShortNameOfTradeSystem);
TRADEGATE_CHECK_TYPE(GetServerCount);
TRADEGATE_CHECK_TYPE(GetServerName);
TRADEGATE_CHECK_TYPE(TradeInitialize);
TRADEGATE_CHECK_TYPE(TradeFinalize);
TRADEGATE_CHECK_TYPE(TraderDllFree);
TRADEGATE_CHECK_TYPE(GetTradeDate);
TRADEGATE_CHECK_TYPE(GetInvestor);
TRADEGATE_CHECK_TYPE(GetExchangeID);
TRADEGATE_CHECK_TYPE(ProcessCloseToday);
TRADEGATE_CHECK_TYPE(QuerySettlementInfo);
TRADEGATE_CHECK_TYPE(SettlementInfoConfirm);
TRADEGATE_CHECK_TYPE(QueryContract);
TRADEGATE_CHECK_TYPE(QueryMaxOrderVolume);
TRADEGATE_CHECK_TYPE(OrderInsert);
TRADEGATE_CHECK_TYPE(OrderAction);
TRADEGATE_CHECK_TYPE(QueryTradingAccount);
TRADEGATE_CHECK_TYPE(QueryInvestorPosition);
TRADEGATE_CHECK_TYPE(QueryTrade);
TRADEGATE_CHECK_TYPE(QueryOrder);
TRADEGATE_CHECK_TYPE(QuerySingleOrder);
TRADEGATE_CHECK_TYPE(ChangePassword);
TRADEGATE_CHECK_TYPE(QueryMoneyHistory);
TRADEGATE_CHECK_TYPE(QueryTradeStatistics);
TRADEGATE_CHECK_TYPE(QuerySinglePosition);
TRADEGATE_CHECK_TYPE(QueryQuote);
TRADEGATE_CHECK_TYPE(QueryInvestorPositionDetail);
TRADEGATE_CHECK_TYPE(QueryBrokerNotice);
TRADEGATE_CHECK_TYPE(QueryBank);
TRADEGATE_CHECK_TYPE(QueryFutureToBankLimit);
TRADEGATE_CHECK_TYPE(QueryBankBalance);
TRADEGATE_CHECK_TYPE(QueryBankTransferDetail);
TRADEGATE_CHECK_TYPE(TransferBankToFuture);
TRADEGATE_CHECK_TYPE(TransferFutureToBank);
