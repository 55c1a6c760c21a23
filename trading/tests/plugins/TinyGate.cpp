// A small plug-in for the binding tests: every export answers a constant. The variant is
// chosen by one macro: TINYGATE_Full (all 37 names), TINYGATE_Old ("Initialize" and
// "Finalize" instead of the new names), TINYGATE_NoOptional (the 28 required only),
// TINYGATE_Missing (QueryBrokerNotice missing), TINYGATE_V15 / TINYGATE_V17 (versions).
#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(TINYGATE_V15)
#define VERSION 15
#elif defined(TINYGATE_V17)
#define VERSION 17
#else
// The binding test accepts 16 and expects 15 and 17, one step either side, to be refused with the
// mismatch message.
#define VERSION 16
#endif

// C linkage puts only the name in the symbol, so the stubs can leave out parameters and still be
// found by name.
EXPORT int GetTraderDllVersion() { return VERSION; }
// Hands back the caller's buffer without writing to it.
EXPORT char *GetNameOfTradeSystem(char *buf) { return buf; }
EXPORT int GetShortNameOfTradeSystem(char *) { return 1; }
EXPORT int GetServerCount() { return 1; }
EXPORT int GetServerName(int, char *, int) { return 0; }
#if defined(TINYGATE_Old)
// This variant also lacks the optional exports below, yet it must still bind.
EXPORT int Initialize() { return 0; }
EXPORT void Finalize() {}
#else
EXPORT int TradeInitialize() { return 0; }
EXPORT void TradeFinalize() {}
#endif
EXPORT int TraderDllFree(void *) { return 0; }
EXPORT void GetTradeDate(char *) {}
EXPORT void GetInvestor(char *, char *, char *) {}
EXPORT int QueryMoneyHistory() { return 0; }
EXPORT int QuerySettlementInfo() { return 0; }
EXPORT int SettlementInfoConfirm() { return 0; }
EXPORT int QueryContract() { return 0; }
EXPORT int QueryMaxOrderVolume() { return 0; }
EXPORT int OrderInsert() { return 0; }
EXPORT int OrderAction() { return 0; }
EXPORT int QueryTradeStatistics() { return 0; }
EXPORT int QueryTradingAccount() { return 0; }
EXPORT int QueryInvestorPosition() { return 0; }
EXPORT int QuerySinglePosition() { return 0; }
EXPORT int QueryTrade() { return 0; }
EXPORT int QueryOrder() { return 0; }
EXPORT int QuerySingleOrder() { return 0; }
EXPORT int ChangePassword() { return 0; }
// Looks only at the first letter: "SHFE" gives 1, "DCE" gives 0, and null or empty text gives 0.
EXPORT int ProcessCloseToday(const char *exchange) { return exchange && exchange[0] == 'S' ? 1 : 0; }
EXPORT int QueryInvestorPositionDetail() { return 0; }
#if !defined(TINYGATE_Missing)
// One of the 28 required names; without it binding fails and every slot must end up null.
EXPORT int QueryBrokerNotice() { return 0; }
#endif
#if !defined(TINYGATE_Old) && !defined(TINYGATE_NoOptional)
// These nine optional names bring the 28 required ones to 37. The test checks GetExchangeID and
// QueryCFMMC to tell whether they were bound.
EXPORT void GetExchangeID(unsigned, char *) {}
EXPORT int QueryBank() { return 0; }
EXPORT int QueryBankAccount() { return 0; }
EXPORT int QueryBankBalance() { return 0; }
EXPORT int QueryBankTransferDetail() { return 0; }
EXPORT int QueryFutureToBankLimit() { return 0; }
EXPORT int TransferBankToFuture() { return 0; }
EXPORT int TransferFutureToBank() { return 0; }
EXPORT int QueryCFMMC() { return 0; }
#endif
