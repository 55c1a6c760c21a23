// The plug-in's exported functions as C++ functions of the core library. The shared
// library TradeGate exports each of them under its plain C name (exports/); tests and
// tools may call them directly. Arguments, results and events: TradeGateInterface.h.
//
// Calling order: GetTraderDllVersion (16); the names and server list at any time;
// TradeInitialize, which returns after the login (0: the session runs and event 9 was
// posted); then the queries and orders; TradeFinalize ends the session. Every export from
// QuerySettlementInfo on (but QuerySingleOrder and QueryFutureToBankLimit) returns
// kResultNoSession at once without a session.
//
// Obtaining the request worker: "waits" blocks until the worker is idle; "tries" waits at
// most 1 millisecond and otherwise posts the export's event code with status 4 and the
// text "前次查询尚未完成，请稍后重试（P<tag>）。"; a wait flag chooses between the two.
#pragma once

#include "tradegate/TradeGateInterface.h"

namespace tradegate {

int GetTraderDllVersion();
char *GetNameOfTradeSystem(char *buf);
int GetShortNameOfTradeSystem(char *buf);
int GetServerCount();
int GetServerName(int index, char *buf, int size);
int TradeInitialize(HWND mainWindow, UINT message, int serverIndex, const char *account, const char *password,
                    const char *consignIniPath);
void TradeFinalize();
int TraderDllFree(void *block);
void GetTradeDate(char *buf);
void GetInvestor(char *name, char *account, char *password);
void GetExchangeID(unsigned index, char *buf);
int ProcessCloseToday(const char *exchange);
int QuerySettlementInfo(const char *date, unsigned kind, int wait);  // flag, request 1, tag 1
int SettlementInfoConfirm();                                         // waits, request 2
int QueryContract();                                                 // waits, request 3
int QueryMaxOrderVolume(const char *contract, const char *exchange, double price, int buy, int openClose,
                        int speculation);  // tries, request 4, tag 2
int OrderInsert(const char *contract, const char *exchange, double price, int volume, int buy, int openClose,
                int speculation, char *orderRef, char *errorText);  // waits for the worker and the answer
int OrderAction(const CNorvOrderField *order, int ignored);         // waits, request 6
int QueryTradingAccount(const char *date, int wait);                // flag, request 7, tag 3
int QueryInvestorPosition(int wait);                                // flag, request 8, tag 4
int QueryTrade(const char *fromDate, const char *toDate, int wait);  // flag, request 9, tag 8
int QueryOrder(int wait);                                            // flag, request 10, tag 9
int QuerySingleOrder(int ignored);                                   // -1
int ChangePassword(int kind, const char *oldPassword, const char *newPassword);  // waits, request 11
int QueryMoneyHistory(const char *fromDate, const char *toDate);     // tries, request 12, tag 6
int QueryTradeStatistics(const char *fromDate, const char *toDate);  // tries, request 13, tag 7
int QuerySinglePosition(const char *contract, int direction, int hedge, int wait);  // flag, request 14, tag 5
int QueryQuote(const char *contract, const char *exchange, int wait);  // flag, request 15, tag 10
int QueryInvestorPositionDetail();
int QueryBrokerNotice();
int QueryBank();  // waits, request 16
int QueryFutureToBankLimit(const char *ignored1, const char *ignored2);
int QueryBankBalance(const char *bankId, const char *bankAccount, const char *fundPassword,
                     const char *bankPassword);  // tries, request 17, tag A
int QueryBankTransferDetail(const char *ignored1, const char *ignored2);  // tries, request 18, tag B
int TransferBankToFuture(const char *bankId, const char *bankAccount, const char *fundPassword,
                         const char *bankPassword, double amount);  // tries, request 19, tag C
int TransferFutureToBank(const char *bankId, const char *bankAccount, const char *fundPassword,
                         const char *bankPassword, double amount);  // tries, request 20, tag D

}  // namespace tradegate
