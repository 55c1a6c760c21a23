// The program's binding of the trading plug-in TradeGate: one program-wide table of its 37
// entry points, filled by BindTradePlugin from the library loaded by name. Every part of
// the trading engine and panel calls the plug-in only through this table; an optional slot
// is tested for null before use, and no slot of an empty table is ever called.
//
// GUI thread only (the table is written by the binding and read everywhere).
#pragma once

#include "platform/Library.h"
#include "platform/WinTypes.h"
#include "tradegate/TradeGateInterface.h"

// The two optional exports the shipped plug-in does not have.
using QueryBankFn = int (*)();
using QueryBankAccountFn = int (*)(const char *bankId);
using QueryCFMMCFn = int (*)();

constexpr int kTradeGateSlots = 37;
constexpr int kTradeGateRequiredSlots = 28;
constexpr int kTradeGateVersion = 16;

struct TradeGateEntries {
  FARPROC slot[kTradeGateSlots] = {};

  template <typename F>
  F At(int i) const {
    return reinterpret_cast<F>(slot[i]);
  }
  bool Bound() const { return slot[0] != nullptr; }
  void Clear() {
    for (FARPROC &s : slot) s = nullptr;
  }

  // Typed access by the table's order (slot n is At(n - 1)).
  GetTraderDllVersionFn GetTraderDllVersion() const { return At<GetTraderDllVersionFn>(0); }
  GetNameOfTradeSystemFn GetNameOfTradeSystem() const { return At<GetNameOfTradeSystemFn>(1); }
  GetShortNameOfTradeSystemFn GetShortNameOfTradeSystem() const { return At<GetShortNameOfTradeSystemFn>(2); }
  GetServerCountFn GetServerCount() const { return At<GetServerCountFn>(3); }
  GetServerNameFn GetServerName() const { return At<GetServerNameFn>(4); }
  TradeInitializeFn TradeInitialize() const { return At<TradeInitializeFn>(5); }
  TradeFinalizeFn TradeFinalize() const { return At<TradeFinalizeFn>(6); }
  TraderDllFreeFn TraderDllFree() const { return At<TraderDllFreeFn>(7); }
  GetTradeDateFn GetTradeDate() const { return At<GetTradeDateFn>(8); }
  GetInvestorFn GetInvestor() const { return At<GetInvestorFn>(9); }
  QueryMoneyHistoryFn QueryMoneyHistory() const { return At<QueryMoneyHistoryFn>(10); }
  QuerySettlementInfoFn QuerySettlementInfo() const { return At<QuerySettlementInfoFn>(11); }
  SettlementInfoConfirmFn SettlementInfoConfirm() const { return At<SettlementInfoConfirmFn>(12); }
  QueryContractFn QueryContract() const { return At<QueryContractFn>(13); }
  QueryMaxOrderVolumeFn QueryMaxOrderVolume() const { return At<QueryMaxOrderVolumeFn>(14); }
  OrderInsertFn OrderInsert() const { return At<OrderInsertFn>(15); }
  OrderActionFn OrderAction() const { return At<OrderActionFn>(16); }
  QueryTradeStatisticsFn QueryTradeStatistics() const { return At<QueryTradeStatisticsFn>(17); }
  QueryTradingAccountFn QueryTradingAccount() const { return At<QueryTradingAccountFn>(18); }
  QueryInvestorPositionFn QueryInvestorPosition() const { return At<QueryInvestorPositionFn>(19); }
  QuerySinglePositionFn QuerySinglePosition() const { return At<QuerySinglePositionFn>(20); }
  QueryTradeFn QueryTrade() const { return At<QueryTradeFn>(21); }
  QueryOrderFn QueryOrder() const { return At<QueryOrderFn>(22); }
  QuerySingleOrderFn QuerySingleOrder() const { return At<QuerySingleOrderFn>(23); }
  ChangePasswordFn ChangePassword() const { return At<ChangePasswordFn>(24); }
  ProcessCloseTodayFn ProcessCloseToday() const { return At<ProcessCloseTodayFn>(25); }
  QueryInvestorPositionDetailFn QueryInvestorPositionDetail() const { return At<QueryInvestorPositionDetailFn>(26); }
  QueryBrokerNoticeFn QueryBrokerNotice() const { return At<QueryBrokerNoticeFn>(27); }
  GetExchangeIDFn GetExchangeID() const { return At<GetExchangeIDFn>(28); }
  QueryBankFn QueryBank() const { return At<QueryBankFn>(29); }
  QueryBankAccountFn QueryBankAccount() const { return At<QueryBankAccountFn>(30); }
  QueryBankBalanceFn QueryBankBalance() const { return At<QueryBankBalanceFn>(31); }
  QueryBankTransferDetailFn QueryBankTransferDetail() const { return At<QueryBankTransferDetailFn>(32); }
  QueryFutureToBankLimitFn QueryFutureToBankLimit() const { return At<QueryFutureToBankLimitFn>(33); }
  TransferBankToFutureFn TransferBankToFuture() const { return At<TransferBankToFutureFn>(34); }
  TransferFutureToBankFn TransferFutureToBank() const { return At<TransferFutureToBankFn>(35); }
  QueryCFMMCFn QueryCFMMC() const { return At<QueryCFMMCFn>(36); }
};

// The program-wide table; all slots null until a binding succeeds.
extern TradeGateEntries TradeGate;

// The export name of slot i (0-based) in table order.
const char *TradeGateSlotName(int i);

// Binds the plug-in: the library already loaded, else loaded by its name from the program
// folder; the 37 names looked up ("Initialize"/"Finalize" only when the new names are
// missing); 1 when the 28 required slots are found and the version is 16. Otherwise every
// slot is null, a message box ("错误") on owner says why, and 0. The library is never
// unloaded. libraryName is "TradeGate.dll" for the program (tests bind small plug-ins).
int BindTradePlugin(HWND owner = nullptr, const char *libraryName = "TradeGate.dll");

// 1 when the plug-in says the exchange needs close-today orders (ProcessCloseToday), 0
// otherwise or while the plug-in is not bound.
int IsCloseTodayExchange(const char *exchange);
