// The exported interface of the trading plug-in TradeGate, as the main program binds it:
// 36 functions under plain C names (looked up with GetProcAddress after
// LoadLibrary("TradeGate.dll")), the result codes, the event codes of the event message
// and the interface version. The records the events carry are in TradeGateRecords.h.
//
// Texts are NUL-terminated GBK strings; a flag argument is a 32-bit integer of which only
// the low byte counts. Results come back later as the event message (the number given to
// TradeInitialize) posted to the main window: wParam = event code | status << 16 (status 0
// success, 4 failure; for code 3 the 0-based index of the server being tried), lParam a
// block of the plug-in's pool (given back with TraderDllFree once read), a plain number or
// 0.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"
#include "tradegate/TradeGateRecords.h"

namespace tradegate {

constexpr int kInterfaceVersion = 16;

// Results of the exports.
constexpr int kResultOk = 0;
constexpr int kResultNoSession = 0x7FFFFFFA;     // no broker session, library missing or of a wrong version
constexpr int kResultStartFailed = 0x7FFFFFFB;   // the broker library failed to start
constexpr int kResultLoginRefused = 0x7FFFFFFC;  // login refused
constexpr int kResultBadArgument = 0x7FFFFFFD;   // bad argument or incomplete server entry
constexpr int kResultOutOfMemory = 0x7FFFFFFE;   // out of memory or a thread failed to start

// Event codes (low word of wParam).
enum TradeEventCode : uint16_t {
  kEventConnection = 2,
  kEventServerAttempt = 3,
  kEventSettlementInfo = 4,
  kEventSettlementConfirm = 5,
  kEventCancelRefused = 7,
  kEventContract = 8,
  kEventLogin = 9,
  kEventReport = 10,
  kEventPosition = 11,
  kEventTrade = 12,
  kEventOrder = 13,
  kEventPasswordChanged = 14,
  kEventMaxVolume = 15,
  kEventSinglePosition = 16,
  kEventOrderReturn = 21,
  kEventBank = 23,
  kEventBankBalance = 24,
  kEventTransferDetail = 25,
  kEventBankToFuture = 26,
  kEventFutureToBank = 27,
  kEventBrokerNotice = 28,
  kEventSystemMessage = 29,
  kEventSeatState = 30,
  kEventQuote = 31,
  kEventFutureToBankLimit = 36,
};

constexpr uint16_t kStatusSuccess = 0;
constexpr uint16_t kStatusFailure = 4;

}  // namespace tradegate

// Types of the exported functions.
using GetTraderDllVersionFn = int (*)();
using GetNameOfTradeSystemFn = char *(*)(char *buf);
using GetShortNameOfTradeSystemFn = int (*)(char *buf);
using GetServerCountFn = int (*)();
using GetServerNameFn = int (*)(int index, char *buf, int size);
using TradeInitializeFn = int (*)(HWND mainWindow, UINT message, int serverIndex, const char *account,
                                  const char *password, const char *consignIniPath);
using TradeFinalizeFn = void (*)();
using TraderDllFreeFn = int (*)(void *block);
using GetTradeDateFn = void (*)(char *buf);
// name: 32 bytes, account: 16 bytes, password: 41 bytes; each may be null.
using GetInvestorFn = void (*)(char *name, char *account, char *password);
using GetExchangeIDFn = void (*)(unsigned index, char *buf);
using ProcessCloseTodayFn = int (*)(const char *exchange);
using QuerySettlementInfoFn = int (*)(const char *date, unsigned kind, int wait);
using SettlementInfoConfirmFn = int (*)();
using QueryContractFn = int (*)();
using QueryMaxOrderVolumeFn = int (*)(const char *contract, const char *exchange, double price, int buy,
                                      int openClose, int speculation);
using OrderInsertFn = int (*)(const char *contract, const char *exchange, double price, int volume, int buy,
                              int openClose, int speculation, char *orderRef, char *errorText);
using OrderActionFn = int (*)(const CNorvOrderField *order, int ignored);
using QueryTradingAccountFn = int (*)(const char *date, int wait);
using QueryInvestorPositionFn = int (*)(int wait);
using QueryTradeFn = int (*)(const char *fromDate, const char *toDate, int wait);
using QueryOrderFn = int (*)(int wait);
using QuerySingleOrderFn = int (*)(int ignored);
using ChangePasswordFn = int (*)(int kind, const char *oldPassword, const char *newPassword);
using QueryMoneyHistoryFn = int (*)(const char *fromDate, const char *toDate);
using QueryTradeStatisticsFn = int (*)(const char *fromDate, const char *toDate);
using QuerySinglePositionFn = int (*)(const char *contract, int direction, int hedge, int wait);
using QueryQuoteFn = int (*)(const char *contract, const char *exchange, int wait);
using QueryInvestorPositionDetailFn = int (*)();
using QueryBrokerNoticeFn = int (*)();
using QueryBankFn = int (*)();
using QueryFutureToBankLimitFn = int (*)(const char *ignored1, const char *ignored2);
using QueryBankBalanceFn = int (*)(const char *bankId, const char *bankAccount, const char *fundPassword,
                                   const char *bankPassword);
using QueryBankTransferDetailFn = int (*)(const char *ignored1, const char *ignored2);
using TransferBankToFutureFn = int (*)(const char *bankId, const char *bankAccount, const char *fundPassword,
                                       const char *bankPassword, double amount);
using TransferFutureToBankFn = TransferBankToFutureFn;
