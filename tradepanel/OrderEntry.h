// The classic order entry panel (the controls of Panel12) and the manual order sent from
// it: the contract box, volume, price type and price with its step, the best bid and ask,
// funds and openable volume, the six order buttons with 全部撤单 and 查可开, 保值 and 一键下单.
// SendManualOrder checks what the panel holds, logs it, asks for confirmation unless
// one-click ordering is on and sends it through the plug-in's OrderInsert.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPUpDown.h"
#include "datacore/StockTypes.h"
#include "forms/Forms.h"
#include "trading/TradeRecords.h"

class TTradingEngine;

namespace orderentry {

constexpr int kVolumeMin = 1;
constexpr int kVolumeMax = 32767;
constexpr const char *kCurrentPrice = "当前价";
constexpr const char *kMarketPrice = "市价";

// The value of a price or amount text; a text that is no finite number ("1e400", "inf",
// "nan") counts as 0, so it is never taken for a price.
double PriceValue(const std::string &text);
// p formatted with decimals ("%.<decimals>f").
std::string FormatPrice(double p, int decimals);
// A volume text clamped to 1..32767 (empty or 0 gives 1).
int ClampVolume(const std::string &text);
// The price step from price p (0 for "当前价" or empty) by one tick up (+1) or down (-1),
// starting from the best ask (up) or bid (down) when p is not set. False when nothing can
// be stepped (no price and both sides 0). Never below one tick; snapped to a tick multiple.
bool StepPrice(double p, double tick, int direction, double bid, double ask, double *out);
// True when p is a multiple of tick within 0.0001.
bool OnTick(double p, double tick);

}  // namespace orderentry

// The quote of a tradable contract: best bid and ask in price units and the number of price
// decimals.
struct EntryQuote {
  double bid = 0, ask = 0;
  int decimals = 2;
};

class TOrderEntry {
 public:
  // owner: the form that owns the controls; panel: Panel12; window: the owner of the boxes
  // (asked for when a box is shown, so that making the panel makes no window);
  // queryIntervalMs: the least time between two 查可开 of one contract (the session's
  // [UI] QueryInterval, kept by the panel).
  TOrderEntry(TComponent *owner, TWinControl *panel, std::function<HWND()> window, const int *queryIntervalMs);

  // Where an order refused on a closed seat is kept as a pending order: the engine's order
  // array and store, and the refill of the order list. Without an engine none is kept.
  void SetEngine(TTradingEngine *engine, std::function<void()> ordersChanged) {
    engine_ = engine;
    ordersChanged_ = std::move(ordersChanged);
  }

  // The quote of a contract; the market store's by default.
  using QuoteSource = std::function<EntryQuote(const CContractInfo &contract)>;
  void SetQuoteSource(QuoteSource source) { quotes_ = std::move(source); }
  EntryQuote QuoteOf(const CContractInfo &contract) const;

  STKPTR OrderInstrument() const { return instrument_; }
  // Run when the contract box is left on a tradable contract (the position list scrolls to
  // its positions).
  std::function<void(const STKPTR &stk)> onContractFound;

  // ---- Handlers (the frame's names) ----
  void ComboBox1Change(TObject *Sender);
  void ComboBox1Exit(TObject *Sender);
  // Label20 (bid) and Label36 (ask): the clicked price becomes the order price.
  void Label20Click(TObject *Sender);
  void ComboBox5Change(TObject *Sender);
  void XPEdit2Exit(TObject *Sender);
  void XPUpDown3ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPButton32Click(TObject *Sender);
  // 查可开; Sender null when run by the panel itself (no interval check then).
  void XPButton39Click(TObject *Sender);
  // Refreshes the price text and the bid and ask labels from the order instrument's quote.
  void UpdateOrderPanelQuote();
  // buy, kind 0 open / 1 close today / 2 close; 1 when the plug-in accepted the order.
  int SendManualOrder(bool buy, int kind);

  // ---- Controls (names of the form) ----
  TXPComboBox *ComboBox1 = nullptr, *ComboBox5 = nullptr;
  TXPEdit *XPEdit1 = nullptr, *XPEdit6 = nullptr, *XPEdit7 = nullptr;
  TXPUpDown *UpDown1 = nullptr, *XPUpDown3 = nullptr;
  TXPPriceEdit *XPEdit2 = nullptr;
  TLabel *Label20 = nullptr, *Label36 = nullptr;
  TOwnerDrawPanel *OwnerDrawPanel1 = nullptr;
  TXPButton *XPButton32 = nullptr, *XPButton2 = nullptr, *XPButton35 = nullptr, *XPButton33 = nullptr,
            *XPButton34 = nullptr, *XPButton37 = nullptr, *XPButton38 = nullptr, *XPButton39 = nullptr;
  TXPCheckBox *CheckBox4 = nullptr, *CheckBox1 = nullptr;

 private:
  void MakeControls(TComponent *owner, TWinControl *panel);
  void PriceError(const std::string &text);
  void FocusButtons();
  int KeepPending(const CContractInfo &c, bool buy, int kind, bool hedge, double price, int volume);

  TWinControl *panel_;
  std::function<HWND()> window_;
  QuoteSource quotes_;
  STKPTR instrument_;
  TTradingEngine *engine_ = nullptr;
  std::function<void()> ordersChanged_;
  const int *queryIntervalMs_;
  // The last 查可开: its tick count (never 0 once made) and contract.
  DWORD lastQueryTick_ = 0;
  std::string lastQueryContract_;
};
