// What the main frame needs of the trading engine: the six trading arrays (created with
// their growth steps when the engine is made, in the frame's constructor, and freed with
// it), the open positions, the checks run on every quote push and every second, the
// handler of the trading events and the steps of closing. The trading engine implements
// it; FrameServices makes it.
//
// GUI thread only.
#pragma once

#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "frame/TradingRecords.h"
#include "platform/WinTypes.h"

// The frame's trading arrays, elements by value, with the growth steps of the frame.
struct TradingArrays {
  static constexpr int kOrderStep = 128;
  static constexpr int kTradeStep = 256;
  static constexpr int kScriptStep = 32;
  static constexpr int kConditionStep = 16;
  static constexpr int kPresetStep = 16;
  static constexpr int kBankStep = 4;

  EArray<CNorvOrderField> orders{kOrderStep};
  EArray<Trade_Lite> trades{kTradeStep};
  EArray<OrderScript> scripts{kScriptStep};
  EArray<ConditionOrder> conditionOrders{kConditionStep};
  EArray<ConditionOrderPreset> presets{kPresetStep};
  EArray<CNorvTransferBankField> banks{kBankStep};
};

class ITradingEngine {
 public:
  virtual ~ITradingEngine() = default;

  virtual TradingArrays &Arrays() = 0;
  // The program-wide list of open positions.
  virtual const EArray<InvestorPosition_Lite> &Positions() = 0;

  // TMFrame::CheckStopsOnQuote: trailing stops, stop-loss, take-profit and condition orders
  // of the instrument, then the queued order-script steps.
  virtual void CheckStopsOnQuote(const STKPTR &stk, const STKREAL *quote) = 0;
  // TMFrame::OnTradeEvent (WM_FRAME_TRADEEVENT): frees every block through the plug-in.
  virtual void OnTradeEvent(WPARAM wParam, LPARAM lParam) = 0;
  // TMFrame::TradingTick: order-script time-outs, then the position poll.
  virtual void TradingTick() = 0;
  // A market's new name table has replaced the old one: what the engine holds of the
  // market's instruments by their index follows them into it at once.
  virtual void FollowNameTable(int market) = 0;

  // ---- Closing (in this order) ----
  // Clears the login-check flag: the automatic orders are disarmed.
  virtual void ClearLoginCheck() = 0;
  // GetInvestor with only the 16-byte account buffer; zero-filled when the plug-in lacks it.
  virtual void GetInvestorAccount(char account[16]) = 0;
  // TradeFinalize when the plug-in has it.
  virtual void TradeFinalize() = 0;
  // Frees the table of tradable contracts.
  virtual void FreeContractTable() = 0;
  // Writes the trading stores whose latest save failed once more and logs those that still
  // fail; no box (it runs where no box may stand, the last words of a lost display too).
  virtual void RetryFailingStores() = 0;
  // One box names the trading stores that the last retry left failing; none when every
  // store is written.
  virtual void ShowFailingStores() = 0;
};
