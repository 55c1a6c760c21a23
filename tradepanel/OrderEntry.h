// Order entry in its two layouts and the quick-deal bar, and the manual order sent from
// them. The classic panel (Panel12): the contract box, volume, price type and price with its
// step, the best bid and ask, funds and openable volume, the six order buttons with 全部撤单
// and 查可开, 保值 and 一键下单. The simple panel (Panel1012): contract, open/close mode,
// hedge, volume, price type and price, and the two large buttons 买入 and 卖出 showing the
// price they would use. The quick-deal bar (PanelQuickDeal) mirrors the shown layout and
// runs its handlers. The order instrument, the last 查可开 and the query interval are shared.
// SendManualOrder checks what the shown layout holds, logs it, asks for confirmation unless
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
// The price step from price p (0 for "当前价" or empty) by one tick up (+1) or down (-1),
// starting from the best ask (up) or bid (down) when p is not set. False when nothing can
// be stepped (no price and both sides 0). Never below one tick; snapped to a tick multiple.
bool StepPrice(double p, double tick, int direction, double bid, double ask, double *out);
// True when p is a multiple of tick within 0.0001.
bool OnTick(double p, double tick);
// Writes a text the program gives a price edit (only when it differs); when the edit has
// the keys, its whole text is selected afterwards, as when Tab enters it, so that typed
// digits replace a "当前价" that a quote wrote under the caret.
void ShowPriceText(TCustomEdit *edit, const std::string &text);

// The entry's controls: a volume up-down (1..32767 at 1) tied to its volume edit at the
// edit's right end, a price up-down (-1..1 at 0, its changing handler given), a price-type
// box ("1.限价", "3.市价" at 0, its change handler).
TXPUpDown *MakeVolumeStep(TComponent *owner, TWinControl *parent, const char *name, TXPEdit *volume);
TXPUpDown *MakePriceStep(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int h,
                         TUDChangingEventEx changing);
TXPComboBox *MakePriceType(TComponent *owner, TWinControl *parent, const char *name, int x, int y, int w,
                           TNotifyEvent change);
// The place of sender among the six order buttons given in the order buy-open, sell-open,
// buy-close-today, sell-close-today, buy-close, sell-close: its side and kind (0 open,
// 1 close today, 2 close). False when it is none of them.
bool OrderOfButton(const TObject *sender, std::initializer_list<const TObject *> buttons, bool *buy, int *kind);
// The 16-pixel "system" font of the buttons' key numbers and price lines (delete it).
HFONT SystemFont(bool underline);
// A simple entry's order button of height h draws its price above y = PriceBottomOf(h)
// and its rule 2 pixels below that; PriceRowOf is the part both take.
int PriceBottomOf(int height);
RECT PriceRowOf(int width, int height);

}  // namespace orderentry

// The quote of a tradable contract: best bid and ask in price units and the number of price
// decimals.
struct EntryQuote {
  double bid = 0, ask = 0;
  int decimals = 2;
};

// The controls of one layout that the shared routines work on.
struct EntryLayout {
  TXPComboBox *contract = nullptr, *priceType = nullptr;
  TXPPriceEdit *price = nullptr;
  TXPUpDown *priceStep = nullptr;
  TXPEdit *volume = nullptr;
  TXPUpDown *volumeStep = nullptr;
  TXPCheckBox *hedge = nullptr, *oneClick = nullptr;
  TWinControl *panel = nullptr;  // Panel12 or Panel1012
  TWinControl *block = nullptr;  // the button block: OwnerDrawPanel1, or Panel1012 itself
};

// What the order entry needs of the trading panel around it (each may be empty).
struct EntryHooks {
  std::function<bool()> panelVisible;  // the trading area Panel7 is shown
  std::function<bool()> folded;        // the entry panel is folded away (XPButton48)
  std::function<void()> showPanel;     // the trading command (N37Click)
  std::function<void()> resetPage;     // [Script] ResetUI: back to page 12 unless 12 or 13
  std::function<void()> focusClick;    // the panel's focus click (page tree or tab strip)
  // The condition-order page's contract box (XPComboBox6) shows a code.
  std::function<void(const std::string &)> conditionContract;
  // The position list scrolls to an instrument's positions.
  std::function<void(const STKPTR &)> ensurePositionVisible;
  // The focus is in the order, trade or position list.
  std::function<bool()> focusInLists;
  // [Script] SyncContract: the page's active view follows a new order instrument.
  std::function<void(const STKPTR &)> syncContract;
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
  // Makes the simple panel's controls on Panel1012 and the quick-deal bar's on
  // PanelQuickDeal; sets what the entry asks of the trading panel.
  void MakeSimplePanel(TComponent *owner, TWinControl *panel1012);
  void MakeQuickDeal(TComponent *owner, TWinControl *bar);
  void SetHooks(EntryHooks hooks) { hooks_ = std::move(hooks); }
  // The user folder (Windows spelling, ending in '\'): the investor's Consign.ini is there.
  void SetUserFolder(std::string folder) { userFolder_ = std::move(folder); }
  // The simple layout is shown ([Script] SimpleUI).
  bool Simple() const;
  // The shown layout's controls.
  EntryLayout Shown() const;
  EntryLayout Classic() const;
  EntryLayout SimpleLayout() const;

  // ---- Operations called from elsewhere ----
  // A tradable instrument becomes the order contract (false: not tradable, or no table).
  bool SetOrderContract(const STKPTR &stk);
  // A price from a chart's five-level quote: the contract, the price in the shown layout
  // and the pointer on the buy (ask level) or sell (bid level) button.
  bool SetOrderPriceFromChart(const STKPTR &stk, double price, bool buy);
  // The simple layout's closable volumes in its close modes (Label1005).
  void ShowClosableVolumes();
  // After [Script] SimpleUI changed: the layout now shown takes over the contract, volume
  // and price of the other (and the order contract follows), and the quick-deal bar the
  // layout's.
  void TakeOverLayout();
  // The quick-deal bar from the shown layout and back (contract, volume, price as asked);
  // the written controls' handlers are detached meanwhile.
  void CopyPanelToQuickDeal(bool contract, bool volume, bool price);
  void CopyQuickDealToPanel(bool contract, bool volume, bool price);
  // The session set-up for a new investor: one-click and hedge from the settings, funds,
  // openable volume, price types, prices, hints, mode and volumes at their defaults.
  void ResetForSession();
  // A focus click on the button block of the shown layout (not while folded away).
  void FocusOrderPanel();
  // The focus where a click on the shown layout's button block puts it: the simple panel's
  // click (the window its Tag names, else the contract box), the classic block's (查可开).
  void ClickBlock();

  // ---- Handlers (the frame's names) ----
  void ComboBox1Change(TObject *Sender);
  void ComboBox1Exit(TObject *Sender);
  // Label20 (bid) and Label36 (ask): the clicked price becomes the order price.
  void Label20Click(TObject *Sender);
  void ComboBox5Change(TObject *Sender);
  void XPEdit2Exit(TObject *Sender);
  // Volume and price changes are copied to the quick-deal bar.
  void XPEdit1Change(TObject *) { CopyPanelToQuickDeal(false, true, false); }
  void XPEdit2Change(TObject *) { CopyPanelToQuickDeal(false, false, true); }
  void Panel12Click(TObject *) { FocusFromTag(panel_, ComboBox1); }
  void XPUpDown3ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPButton32Click(TObject *Sender);
  // 查可开; Sender null when run by the panel itself (no interval check then).
  void XPButton39Click(TObject *Sender);
  // Refreshes the price text and the bid and ask labels from the order instrument's quote.
  void UpdateOrderPanelQuote();
  // buy, kind 0 open / 1 close today / 2 close; 1 when the plug-in accepted the order.
  int SendManualOrder(bool buy, int kind);
  void CheckBox1Click(TObject *Sender);
  void CheckBox4Click(TObject *Sender);
  void XPButton32DrawCaption(TObject *Sender, HDC dc, const RECT *rect);
  void XPButton38DrawCaption(TObject *Sender, HDC dc, const RECT *rect);
  void OwnerDrawPanel1Enter(TObject *Sender);
  void OwnerDrawPanel1Exit(TObject *Sender);

  // ---- The simple panel's handlers ----
  void ComboBox1001Change(TObject *Sender);
  void ComboBox1001Exit(TObject *Sender);
  void ComboBox1002Change(TObject *Sender);
  void ComboBox1002DrawItem(TWinControl *Control, int Index, const RECT &Rect, TOwnerDrawState State);
  void CheckBox1004Click(TObject *Sender);
  void XPButton1026Click(TObject *Sender);
  void ComboBox1005Change(TObject *Sender);
  void XPEdit1002Change(TObject *Sender);
  void XPEdit1002Exit(TObject *Sender);
  void XPEdit1001Change(TObject *Sender);
  void XPUpDown1003ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPButton1002Click(TObject *Sender);
  void CheckBox1001Click(TObject *Sender);
  void XPButton1032Click(TObject *Sender);
  void XPButton1032DrawCaption(TObject *Sender, HDC dc, const RECT *rect);
  void Panel1012Click(TObject *Sender);

  // ---- The quick-deal bar's handlers ----
  void XPComboBox8Change(TObject *Sender);
  void XPComboBox8Exit(TObject *Sender);
  void XPEdit12Change(TObject *Sender);
  void XPPriceEdit2Change(TObject *Sender);
  void XPPriceEdit2Exit(TObject *Sender);
  void XPUpDown2ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPButton42Click(TObject *Sender);
  void XPButton42DrawCaption(TObject *Sender, HDC dc, const RECT *rect);
  void XPCheckBox2Click(TObject *Sender);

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
  // The simple panel.
  TWinControl *Panel1012 = nullptr;
  TXPComboBox *ComboBox1001 = nullptr, *ComboBox1002 = nullptr, *ComboBox1005 = nullptr;
  TXPCheckBox *CheckBox1004 = nullptr, *CheckBox1001 = nullptr;
  TXPButton *XPButton1026 = nullptr, *XPButton1002 = nullptr, *XPButton1032 = nullptr, *XPButton1033 = nullptr;
  TXPEdit *XPEdit1001 = nullptr;
  TXPUpDown *UpDown1001 = nullptr, *XPUpDown1003 = nullptr;
  TXPPriceEdit *XPEdit1002 = nullptr;
  TLabel *Label1005 = nullptr;
  // The quick-deal bar.
  TWinControl *PanelQuickDeal = nullptr;
  TXPComboBox *XPComboBox8 = nullptr;
  TXPEdit *XPEdit12 = nullptr;
  TXPUpDown *XPUpDown1 = nullptr, *XPUpDown2 = nullptr;
  TXPPriceEdit *XPPriceEdit2 = nullptr;
  TXPButton *XPButton42 = nullptr, *XPButton43 = nullptr, *XPButton44 = nullptr, *XPButton45 = nullptr,
            *XPButton46 = nullptr, *XPButton47 = nullptr;
  TXPCheckBox *XPCheckBox2 = nullptr;

 private:
  void MakeControls(TComponent *owner, TWinControl *panel);
  // A simple entry's order button shows its price hint ("^" and the price) above its rule;
  // a change repaints that row only.
  static void ShowPriceHint(TXPButton *button, const std::string &hint);
  void PriceError(const std::string &text);
  // After a box: the panel's focus click (the button block of the shown layout on the
  // trading page, else the page tree or tab strip); FocusBlock the block itself.
  void FocusButtons();
  void FocusBlock();
  // The simple panel's information line: 0 as it is, 1 blue, 2 red.
  void Info(const std::string &text, int colour);
  // Steps the shown layout's price by one tick (the classic and simple price steps).
  void StepShownPrice(const EntryLayout &l, int direction, TWinControl *focus);
  // The price edit's exit: not above 0.0001 becomes "当前价" (empty without an instrument).
  void PriceExit(TXPPriceEdit *edit);
  // The openable-volume query of either layout; messages by box (classic) or in Label1005.
  void QueryOpenable(TObject *Sender, bool simple);
  // The one-click state of a layout's box, asked for and spread to the others.
  void OneClickChanged(TXPCheckBox *box, const char *warning);
  // A contract typed into a box: the short-cut replacement (first match, or every match
  // over the whole list); the text after it.
  std::string ReplaceShortCut(TXPComboBox *box, bool wholeList);
  // A click on an entry panel or its labels: the focus to the window whose handle the
  // panel's Tag holds (the Tag cleared), else to the fallback.
  void FocusFromTag(TWinControl *panel, TWinControl *fallback);
  static void CopyVolume(TXPEdit *from, TXPEdit *to, TXPUpDown *toStep);
  int DefaultVolume() const;
  void SetVolume(const EntryLayout &l, int volume);
  void AfterSent(bool fromBar);
  int KeepPending(const CContractInfo &c, bool buy, int kind, bool hedge, double price, int volume);

  TWinControl *panel_;
  std::function<HWND()> window_;
  EntryHooks hooks_;
  std::string userFolder_;
  QuoteSource quotes_;
  STKPTR instrument_;
  // Set while an order of the quick-deal bar runs: a refused volume is shown in the bar's
  // own field, where the trader typed it.
  bool fromBar_ = false;
  TTradingEngine *engine_ = nullptr;
  std::function<void()> ordersChanged_;
  const int *queryIntervalMs_;
  // The last 查可开: its tick count (never 0 once made) and contract.
  DWORD lastQueryTick_ = 0;
  std::string lastQueryContract_;
};
