// The order list (XPListView1 on Panel8 inside OwnerDrawPanel2) and the trade list
// (XPListView2 on Panel14) of the trading panel: their columns, the rows built from the
// engine's order and trade arrays (newest at the top, each row's Data the array index),
// the order filters of pages 12 and 13 (XPRadioButton1/2, kept in XPListView1's Tag), the
// trade modes (XPRadioButton3/4/5: single trades, merged by order, merged by contract),
// the filter strip left of the order list on page 12 and the painting of the rows.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPListView.h"
#include "controls/TXPRadioButton.h"
#include "frame/TradingRecords.h"
#include "tradegate/TradeGateRecords.h"

class TTradePanel;

namespace tradepanel {

// A column of the lists: caption, width and its key in Tradecol.ini.
struct ListColumn {
  const char *caption;
  int width;
  const char *key;
};
inline constexpr int kOrderColumnCount = 11;
inline constexpr int kTradeColumnCount = 8;
extern const ListColumn kOrderColumns[kOrderColumnCount];
extern const ListColumn kTradeColumns[kTradeColumnCount];

// Column indexes used by the painting and the merges.
enum OrderColumn { kOrderTime = 0, kOrderContract = 1, kOrderDirection = 2, kOrderOpenClose = 3, kOrderNumber = 10 };
enum TradeColumn { kTradeTime = 0, kTradeContract = 1, kTradeDirection = 2, kTradeOpenClose = 3, kTradePrice = 4,
                   kTradeVolume = 5, kTradeHedge = 6, kTradeNumber = 7 };

// The trade list's modes.
enum TradeMode { kTradeDetail = 0, kTradeByOrder = 1, kTradeByContract = 2 };

const char *DirectionText(char direction);
const char *OpenCloseText(char openClose);
const char *HedgeText(char hedge);
// An order has a number when its system order number or its reference is not empty, or
// when it is a local pending order.
bool OrderHasNumber(const CNorvOrderField &order);

// One row: its cell texts (column order) and its Data (the array index).
struct ListRow {
  std::vector<std::string> cells;
  int index = -1;
};

std::vector<std::string> OrderCells(const CNorvOrderField &order);
std::vector<std::string> TradeCells(const Trade_Lite &trade);

// The rows of the order list, top row first: every order of the array (or only the
// cancellable ones), the last order of the array on top.
std::vector<ListRow> OrderRows(const CNorvOrderField *orders, int count, bool cancellableOnly);
// The rows of the trade list, top row first, in one of the trade modes. A merge adds the
// volumes, shows the volume-weighted price "%.2f" and the later trade's time; the row keeps
// the first trade's Data and order number.
std::vector<ListRow> TradeRows(const Trade_Lite *trades, int count, int mode);

// The list made empty and filled with rows (Data = the row's index).
void FillRows(TCustomListView *list, const std::vector<ListRow> &rows);

// What finds an order again after a message loop (a box, a menu, a request's wait) in
// which returns may have re-sorted or refilled the order array: its reference, its system
// number and whether it is a local pending order.
struct OrderKey {
  std::string ref, number;
  bool pending = false;
};
OrderKey KeyOfOrder(const CNorvOrderField &order);
// The index of the order with the key, or -1 when it is gone.
int FindOrderAgain(const CNorvOrderField *orders, int count, const OrderKey &key);

// A list's selection across a wait (a context menu's loop) in which a return or a fill may
// fill the list anew: the keys of the rows selected before it (key: of a row's Data), and
// those rows selected again afterwards when the selection is no longer theirs, so that the
// command chosen acts on the rows it was chosen for.
using RowKey = std::function<std::string(int data)>;
std::vector<std::string> SelectedRowKeys(TCustomListView *list, const RowKey &key);
void SelectAgain(TCustomListView *list, const std::vector<std::string> &keys, const RowKey &key);

// The text colour of a cell in the 买卖 and 开平 columns; other cells keep fallback.
COLORREF CellTextColour(bool directionColumn, bool openCloseColumn, const std::string &text, COLORREF fallback);

// Paints one row of a trading list: white or 0xF5F5F5 by row, the highlight (focused list)
// or button face when selected, each cell's text 6 pixels in with an ellipsis in the colour
// that colour gives (column, text, the row's text colour), the focus rectangle.
using CellColour = std::function<COLORREF(int column, const std::string &text, COLORREF fallback)>;
void PaintListRow(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, const CellColour &colour);

}  // namespace tradepanel

// The lists' controls and handlers, made on the panel's containers.
class TOrderTradeLists {
 public:
  explicit TOrderTradeLists(TTradePanel &panel);

  // Refill the lists from the engine's arrays (also called by the engine).
  void OnOrderRadioClick(TObject *Sender);
  void OnTradeRadioClick(TObject *Sender);
  // An order return of the engine: the row of the stored order (Data = its index)
  // rewritten, or taken out when the list shows only cancellable orders and it no longer
  // is one; a new order's row at the top, unless the filter leaves it out.
  void OrderChanged(int index);
  void OrderAdded(int index);

  void OwnerDrawPanel2Draw(TObject *Sender, HDC dc, const RECT *rect);
  void OwnerDrawPanel2Click(TObject *Sender, int y);
  void Panel8Resize(TObject *Sender);
  void Panel14Resize(TObject *Sender);
  void XPListView1CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw);
  void XPListView2CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw);

  // 撤单 (XPButton1) and 全部撤单 (XPButton3): local pending orders are removed without
  // the plug-in, others cancelled through it. Each order is found again by its reference
  // and system number right before its request, as the wait of each request lets returns
  // re-sort the array.
  void OnOrderCancelClick(TObject *Sender);
  void OnOrderCancelAllClick(TObject *Sender);

  // The filter digit of a page (12 the tens digit of XPListView1's Tag, 13 its units).
  int FilterOf(int page) const;
  // The radio buttons set from the filter digit of page 12 or 13. The list shows what the
  // radio buttons show on every page: only cancellable orders while "可撤单" is checked.
  void ShowFilterOf(int page);
  bool CancellableOnly() const;

  // 改单 (XPButton30): the order cancelled (after the questions) and put into the shown
  // entry for the user to send again with a new price.
  void XPButton30Click(TObject *Sender);
  // A double click on an order: a filled opening order becomes a closing order in the
  // entry ([Script] ClickOrderToClose), else a cancellable order is cancelled.
  void XPListView1LButtonDblClk(int X, int Y);
  // A selected row's contract goes into the shown entry's contract box.
  void XPListView1SelectItem(TObject *Sender, TListItem *Item, bool Selected);
  void XPListView2SelectItem(TObject *Sender, TListItem *Item, bool Selected);
  // The contract into the shown layout's contract box (index and text), whose exit handler
  // then runs with no sender (the position list's selection uses it too).
  void SelectContract(const std::string &contract);
  // 刷新 of the orders page (XPButton4) and of the trades page (XPButton20). Sender null:
  // run by the engine (never refused, only that list queried again).
  void XPButton4Click(TObject *Sender);
  void XPButton20Click(TObject *Sender);
  // After a broken link came back: the last refresh time forgotten, then the full refresh
  // as 刷新 runs it (nothing refuses it: the engine has cleared the refresh mark).
  void RefreshAfterReconnection();
  // What a list query's result shows: success the sending text, on the login page during
  // the login chain (its step loginPage) or in blue on the list's status line (status, as
  // ShowPageStatus counts them); failure the text of failFormat (with the result) that ends
  // the session during the login chain, else in red on the status line and in a box titled
  // title unless the list's own page (frontPage) is in front; the refresh mark cleared.
  struct ListQuery {
    int loginPage, status, frontPage;
    const char *failFormat, *title, *sending;
  };
  void ShowQueryResult(const ListQuery &query, int result);
  // The context menus of the order list and of the filter strip.
  void XPListView1ContextPopup(TObject *Sender, POINT MousePos, bool &Handled);
  void OwnerDrawPanel2ContextPopup(TObject *Sender, POINT MousePos, bool &Handled);

  // The quick actions on a filled opening order of the list (快捷平仓 XPButton40, 快捷反手
  // XPButton26, 快捷锁仓 XPButton41) belong to the position list, which sets them; the
  // menu's items are greyed while they are empty.
  std::function<void(TObject *)> XPButton40Click, XPButton26Click, XPButton41Click;
  // The quick-deal bar's copy of the shown entry (contract, volume, price), set by the bar.
  std::function<void()> CopyPanelToQuickDeal;

  // A prepared order in the shown entry (改单, the double clicks on an order or a
  // position): the hedge (true: 保值), in the simple layout the kind (0 open, 1 close
  // today, 2 close) in its open/close box, the contract with its box's exit handler, the
  // volume, the price cleared and the type limit. Unfolded, the price edit takes the focus
  // and the pointer goes to the order button of side and kind; then the quick-deal bar
  // takes the entry, and folded with the bar shown, the bar's price edit and button do.
  void PrepareEntry(const std::string &contract, bool hedge, int kind, bool buy, int volume);

  TXPButton *XPButton30 = nullptr, *XPButton4 = nullptr, *XPButton20 = nullptr;

  TXPRadioButton *XPRadioButton1 = nullptr, *XPRadioButton2 = nullptr;
  TXPButton *XPButton1 = nullptr, *XPButton3 = nullptr;
  TXPRadioButton *XPRadioButton3 = nullptr, *XPRadioButton4 = nullptr, *XPRadioButton5 = nullptr;

 private:
  // Sends the cancels of the orders of keys (reference, system number) found again; a
  // pending order of an index in pendings is marked first. False after a failed request
  // (its text shown); failed counts the orders that could not be cancelled.
  bool CancelOrders(const std::vector<int> &indexes, int *cancelled, int *failed);
  void ShowHint();
  void PaintRow(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, int directionColumn,
                int openCloseColumn);

  void PrepareEntry(const CNorvOrderField &order, int kind, bool buy, int volume);
  bool Folded() const;
  // A refused cancel: "撤单出错 (%i) " in red on the status line and, on page 12, in a box.
  void CancelFailed(int result);

  TTradePanel &panel_;
  DWORD lastRefreshTick_ = 0;  // the last user refresh (0: none yet)
};
