/*
 * Fills the program's table of plug-in entry points by looking up each export name, and empties it
 * again if anything required is missing or the version differs. Other code can therefore test one
 * slot to learn whether the whole binding succeeded.
 */
#include "trading/TradeGateEntries.h"

#include "platform/MessageBox.h"

TradeGateEntries TradeGate;

namespace {

// The order is the contract with the typed accessors, which use fixed indices: OrderInsert must
// stay at 15. The required names must stay the first 28.
const char *const kSlotNames[kTradeGateSlots] = {
    "GetTraderDllVersion", "GetNameOfTradeSystem", "GetShortNameOfTradeSystem", "GetServerCount",
    "GetServerName", "TradeInitialize", "TradeFinalize", "TraderDllFree", "GetTradeDate", "GetInvestor",
    "QueryMoneyHistory", "QuerySettlementInfo", "SettlementInfoConfirm", "QueryContract", "QueryMaxOrderVolume",
    "OrderInsert", "OrderAction", "QueryTradeStatistics", "QueryTradingAccount", "QueryInvestorPosition",
    "QuerySinglePosition", "QueryTrade", "QueryOrder", "QuerySingleOrder", "ChangePassword", "ProcessCloseToday",
    "QueryInvestorPositionDetail", "QueryBrokerNotice", "GetExchangeID", "QueryBank", "QueryBankAccount",
    "QueryBankBalance", "QueryBankTransferDetail", "QueryFutureToBankLimit", "TransferBankToFuture",
    "TransferFutureToBank", "QueryCFMMC"};

// Returns 0 so a caller can report and fail in one statement; the callers empty the table before
// the box opens.
int Refuse(HWND owner, const char *text) {
  MessageBox(owner, text, "错误", MB_ICONERROR | MB_TOPMOST);
  return 0;
}

}  // namespace

const char *TradeGateSlotName(int i) { return i >= 0 && i < kTradeGateSlots ? kSlotNames[i] : ""; }

int BindTradePlugin(HWND owner, const char *libraryName) {
  HMODULE module = GetModuleHandle(libraryName);
  if (!module) module = LoadLibrary(libraryName);
  if (!module) {
    TradeGate.Clear();
    return Refuse(owner, "交易初始化失败，文件 TradeGate.dll 丢失。  ");
  }
  for (int i = 0; i < kTradeGateSlots; ++i) TradeGate.slot[i] = GetProcAddress(module, kSlotNames[i]);
  if (!TradeGate.slot[5]) TradeGate.slot[5] = GetProcAddress(module, "Initialize");
  if (!TradeGate.slot[6]) TradeGate.slot[6] = GetProcAddress(module, "Finalize");
  for (int i = 0; i < kTradeGateRequiredSlots; ++i) {
    if (!TradeGate.slot[i]) {
      TradeGate.Clear();
      return Refuse(owner, "交易初始化失败，请重新安装本软件。  ");
    }
  }
  // Runs after the required slots are checked, so slot 0 is known to be filled when it is called.
  if (TradeGate.GetTraderDllVersion()() != kTradeGateVersion) {
    TradeGate.Clear();
    return Refuse(owner, "文件 tradegate.dll 不匹配，交易初始化失败。  ");
  }
  return 1;
}

int IsCloseTodayExchange(const char *exchange) {
  if (!TradeGate.ProcessCloseToday() || !exchange) return 0;
  return TradeGate.ProcessCloseToday()(exchange) != 0 ? 1 : 0;
}
