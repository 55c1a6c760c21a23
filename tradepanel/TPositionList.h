// The position list (XPListView3 on Panel16 inside OwnerDrawPanel3) of the trading panel:
// its columns, the rows built from the program-wide position list (one row per record,
// each row's index the record's), the 可用 cells from the frozen volumes, the row rebuilt
// after a single-position answer, the quick actions (close, reverse, lock) on positions and
// on filled opening orders, the close by double click, the stop-loss/take-profit dialog
// with its "√" marks, the refresh, the links, the context menu, the strip "持"/"仓" on
// the trading page and the painting of the rows.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPListView.h"
#include "forms/Forms.h"
#include "frame/TradingRecords.h"
#include "tradegate/TradeGateRecords.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TOrderTradeLists.h"

class TTradePanel;

namespace tradepanel {

inline constexpr int kPositionColumnCount = 11;
extern const ListColumn kPositionColumns[kPositionColumnCount];
enum PositionColumn {
  kPosContract = 0, kPosDirection = 1, kPosPart = 2, kPosVolume = 3, kPosAvailable = 4, kPosOpenAverage = 5,
  kPosHoldAverage = 6, kPosFloating = 7, kPosHolding = 8, kPosStops = 9, kPosHedge = 10
};

// "买", "卖" or "净"; "-", "昨仓" or "今仓".
const char *PositionDirectionText(char direction);
const char *PositionPartText(int part);

// The cells of a position's row. quote: the instrument's last price (or its reference
// price) in price units, 0 when it has none; multiplier of its tradable entry (0: the
// contract is not tradable, so no prices are shown). holdColumns false leaves 持仓均价 and
// 持仓盈亏 empty (a trading system without the second price).
std::vector<std::string> PositionCells(const InvestorPosition_Lite &p, int multiplier, double quote, bool holdColumns);
// The profit of a position against an average price: s × (q − average) × volume ×
// multiplier, s = 1 long, −1 short.
double PositionProfit(const InvestorPosition_Lite &p, double average, double quote, int multiplier);
// The text colour of a position cell: 方向 "买" red, else green; 属性 "昨…" 0xD200D2,
// "今…" 0xFF0000, else black; the two profits green when negative, else red.
COLORREF PositionCellColour(int column, const std::string &text, COLORREF fallback);

// After a single-position answer: the record whose prices it gives is rewritten (average
// and old-part prices, re-query mark cleared) and its index returned; -1 when nothing is
// done (the listed volume differs, the contract is not tradable, no old part is left).
int RebuildPosition(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                    const CNorvPositionField &row);

// The quick actions.
enum QuickAction { kQuickClose = 0, kQuickReverse = 1, kQuickLock = 2 };
// The steps of a quick action on one position, appended to steps; nothing for a net
// position, for a close or reverse without an available volume, for a lock without volume.
void PositionSteps(const InvestorPosition_Lite &p, int action, std::vector<OrderScript> *steps);
// The steps of a quick action on a filled opening order (fully traded, or cancelled after
// fills): its traded volume, the opposite direction; closeToday when its exchange needs
// close-today orders. Nothing for other orders.
void FilledOrderSteps(const CNorvOrderField &o, int action, bool closeToday, std::vector<OrderScript> *steps);

}  // namespace tradepanel

// The position list's controls and handlers, made on the panel's containers.
class TPositionList {
 public:
  explicit TPositionList(TTradePanel &panel);

  // The last price of a contract's instrument (or its reference price), in price units;
  // the market store's by default.
  using QuoteSource = std::function<double(const InvestorPosition_Lite &position)>;
  void SetQuoteSource(QuoteSource source) { quotes_ = std::move(source); }

  // ---- Called by the engine through the panel ----
  // The list rebuilt from the position list.
  void RefillPositions();
  // One row rewritten (volume, available, averages, profits, "√").
  void PositionChanged(int index);
  void RebuildPositionRow(const CNorvPositionField &row);
  // Every row's 可用 from the frozen volumes (when the list has one row per position).
  void ShowAvailableVolumes();
  // Scrolls so that every row of the instrument is visible.
  void EnsurePositionVisible(const STKPTR &stk);

  // ---- Handlers (the frame's names) ----
  void OnPositionCloseClick(TObject *Sender);
  void OnPositionReverseClick(TObject *Sender);
  void OnPositionLockClick(TObject *Sender);
  // The same on the order list's selected filled opening orders.
  void XPButton40Click(TObject *Sender);
  void XPButton26Click(TObject *Sender);
  void XPButton41Click(TObject *Sender);
  void XPButton31Click(TObject *Sender);
  void OnPositionRefreshClick(TObject *Sender);
  void OnPositionOptionClick(TObject *Sender);
  void OnPositionHelpClick(TObject *Sender);
  void XPListView3LButtonDblClk(int X, int Y);
  void XPListView3MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void XPListView3SelectItem(TObject *Sender, TListItem *Item, bool Selected);
  void XPListView3ContextPopup(TObject *Sender, POINT MousePos, bool &Handled);
  void XPListView3CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw);
  void Panel16Resize(TObject *Sender);
  void OwnerDrawPanel3Draw(TObject *Sender, HDC dc, const RECT *rect);
  // Opens the stop-loss/take-profit dialog of the position at index, then marks its rows.
  void EditPositionStops(int index);

  // The full refresh of the orders page that a user's 刷新 runs (set by the order list).
  std::function<void(TObject *Sender)> fullRefresh;

  TXPButton *XPButton21 = nullptr, *XPButton22 = nullptr, *XPButton23 = nullptr, *XPButton24 = nullptr,
            *XPButton31 = nullptr;
  TLabel *Label21 = nullptr, *Label23 = nullptr, *Label24 = nullptr;

 private:
  // Runs the steps (true) or shows the refusal when there are none.
  bool RunSteps(const std::vector<OrderScript> &steps);
  void QuickOnPositions(int action);
  void QuickOnOrders(int action);
  void WriteRow(int index);
  void MarkStops(const InvestorPosition_Lite &key);
  std::vector<int> SelectedRows() const;
  void ShowCloseHint();
  void Message(const char *text, UINT icon);
  double QuoteOf(const InvestorPosition_Lite &p) const;
  bool HoldColumns() const;

  TTradePanel &panel_;
  QuoteSource quotes_;
};
