// What the main frame needs of the trading panel, which lives in the frame's panel Panel7:
// its set-up, the "交易" tool button's showing and hiding, the order entry that follows the
// quotes of its instrument, the options and layout the frame writes at closing, and the
// focus check of WM_FRAME_FOCUSCHECK. The trading panel implements it; FrameServices
// makes it with the frame.
//
// GUI thread only.
#pragma once

#include <string>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class TControl;

class ITradingPanel {
 public:
  virtual ~ITradingPanel() = default;

  // FormCreate step 1: the trading list headers and the notice page take the panel's
  // window procedures (the previous ones are kept).
  virtual void ReplaceWindowProcs() = 0;
  // SetupTradeSession (stage 0: binds the plug-in and shows the trading login page).
  virtual void SetupTradeSession(int stage) = 0;
  // The "交易" tool button: its down state, and TMFrame::ToolButton17Click (the panel
  // follows the button: shown when down, its layout stored and hidden when up).
  virtual bool TradeButtonDown() const = 0;
  virtual void SetTradeButtonDown(bool down) = 0;
  virtual void FollowTradeButton() = 0;
  // The "交易" menu item and its hot key (TMFrame::N37Click): the button changes state and
  // the panel follows it.
  virtual void ToggleTradeButton() {
    SetTradeButtonDown(!TradeButtonDown());
    FollowTradeButton();
  }

  // ---- Order entry ----
  // The order entry's instrument (the empty handle for none).
  virtual STKPTR OrderEntryInstrument() const = 0;
  // "使用简洁的下单界面。" is set.
  virtual bool SimpleOrderEntry() const = 0;
  // The text of the order entry's price field.
  virtual std::string PriceFieldText() const = 0;
  // UpdateOrderPanelQuote.
  virtual void UpdateOrderPanelQuote(const STKREAL *quote) = 0;
  // SetOrderContract: a tradable instrument becomes the order entry's contract, any other
  // clears it; true when it is tradable (false with an empty contract list, which changes
  // nothing). The views call it and ignore the result.
  virtual bool SetOrderContract(const STKPTR &) { return false; }
  // SetOrderPriceFromChart: a double click on a chart's five-level quote; the instrument
  // becomes the order contract and the price (in the instrument's units) its price, for a
  // buy (an ask level) or a sell (a bid level). False when the instrument is not tradable.
  virtual bool SetOrderPriceFromChart(const STKPTR &, double /*price*/, bool /*buy*/) { return false; }

  // ---- State written at closing ----
  virtual bool PanelVisible() const = 0;
  // Docked at the bottom of the frame (else floating in its own window).
  virtual bool Docked() const = 0;
  // The panel's height (docked) and its window's place (floating: left, top, width, height).
  virtual int PanelHeight() const = 0;
  virtual RECT FloatBounds() const = 0;
  // HideTradePanel ("1"/"0"), PPercent and OrderTag as the panel keeps them.
  virtual bool HideTradePanel() const = 0;
  virtual int PositionPercent() const = 0;
  virtual int OrderTag() const = 0;
  // The id of the trading page shown (Panel11's Tag; above 10 once logged in).
  virtual int ShownPageId() const = 0;
  // "使用浮动的交易窗口。" is set.
  virtual bool FloatingWindowOption() const = 0;

  // WM_FRAME_FOCUSCHECK: the control lost the focus (keypad and order-button panel rules).
  virtual void FocusCheck(TControl *control) = 0;

  // The frame's close (WM_CLOSE) or the session's end (WM_ENDSESSION) asked for while the
  // trading login runs: it lets messages through between its servers, and a session it
  // opens after a shutdown would be ended by nobody. True when the login runs: the panel
  // posts the message to the frame again once the login has returned (the session's end
  // when both were asked for).
  virtual bool PutOffUntilLoginReturns(UINT /*message*/) { return false; }
};
