// The trade parameters: the [Script] values of the investor's Consign.ini held in memory
// for the whole run (numbers as the file has them), their loader with defaults and the
// shared fall-back to "..\cfg\Consign.ini", the [Config] flags, and the per-contract
// [DefVol], [AutoBuyStop] and [AutoSellStop] values read into the tradable-contract table.
#pragma once

#include <cstdint>
#include <string>

struct TradeParams {
  // Panel
  int FloatUI = 0;
  int FloatUIAutoHide = 1;
  int QuickDeal = 1;
  int Alpha = 0;
  int SimpleUI = 1;
  int KeyboardOp = 0;
  int SyncContract = 1;
  int DirectCancelOrder = 1;
  int ClickOrderToClose = 1;
  int FastClosePosition = 0;
  int ResetToNow = 0;
  int ResetUI = 1;
  int ResetToOpen = 1;
  int ManualOffset = 0;
  int PlayDealSound = 0;
  std::string DealSound = ".\\成交.wav";
  int Autopending1 = 0;
  int Autopending3 = 1;
  // Quick actions and automatic stops
  int PriceOffset = 0;
  int TimeOut = 5;
  int ReInputOrder = 1;
  int ActionOnLimit = 0;
  int PriceOffsetS = 0;
  int TimeOutS = 5;
  int ReInputOrderS = 1;
  int ActionOnLimitS = 0;
  int StopTrigger = 2;
  int StopTriggerMethodL = 0;
  int StopTriggerP = 1;
  int StopTriggerMethodP = 1;
  int StopLossPrice = 0;
  int StopProfitPrice = 0;
  int StopExpiredDefault = 0;
  int COExpiredDefault = 0;
  // [Config]
  int ExpressOrder = 0;
  int Venture = 1;
};

// The program-wide memory copy.
TradeParams &Params();

// Fills *out from the investor's file (investorIni) with the shared file sharedIni
// ("..\cfg\Consign.ini") for the shared keys; hasPending false when the trading system has
// no pending orders (Autopending1 then 2, Autopending3 0).
void LoadTradeParams(TradeParams *out, const char *investorIni, const char *sharedIni, bool hasPending);
// Writes every [Script] value but COExpiredDefault to the investor's file (flags "1"/"0",
// numbers "%i"); nothing without a file.
void SaveTradeParams(const TradeParams &params, const char *investorIni);

// The automatic stops of one side of a contract: [AutoBuyStop]/[AutoSellStop] under the
// instrument code as "%u,%u,%u" (empty or missing = "0,0,0"), each 0 to 32767; the trailing
// distance is 0 without a stop-loss.
struct AutoStopTicks {
  uint32_t stopLoss = 0, takeProfit = 0, trailing = 0;
};
AutoStopTicks ReadAutoStop(const char *section, const char *instrumentCode, const char *investorIni);
// [DefVol] under the instrument code as read (default 1); a volume made from it is held to
// 1..32767 where it is made.
int ReadDefaultVolume(const char *instrumentCode, const char *investorIni);

// The order-script settings by the origin of a step (1 stop-loss/take-profit, 2 a step of
// its own re-input flag, otherwise quick actions).
int ScriptPriceOffset(int origin);
int ScriptTimeOut(int origin);
int ScriptActionOnLimit(int origin);
int ScriptReInput(int origin, int stepReInput);
