// What the trading engine calls on the trading panel, on the stop-loss/take-profit dialog
// and on the condition orders. The panel writes its controls under their names (Panel11's
// tag is the page id, Label10 the login page's status line, Splitter2's tag the connection
// state, XPButton4's tag the refresh mark, XPRichEdit1 the confirmation page, ...); the
// engine reaches them only through ITradePanel. ITradingExtensions stands for the condition
// orders and their presets; its plain form does nothing.
//
// GUI thread only.
#pragma once

#include <string>

#include "datacore/StockTypes.h"
#include "frame/TradingRecords.h"
#include "trading/StopEngine.h"

class ITradePanel {
 public:
  virtual ~ITradePanel() = default;

  // TradePageId (Panel11's tag); SetPageId writes it and lays the panel out (Panel7Resize).
  virtual int PageId() const = 0;
  virtual void SetPageId(int id) = 0;
  // Label10 of the login page: blue, or red for a failure.
  virtual void SetLoginStatus(const std::string &text, bool red = false) = 0;
  // TradeConnectionState in Splitter2's tag (the splitter 22 pixels high while negative,
  // else 10), and the panel repainted.
  virtual void SetConnectionState(int state) = 0;
  virtual int ConnectionState() const = 0;
  // XPButton4's tag: a refresh of orders, trades and positions is running.
  virtual int RefreshMark() const = 0;
  virtual void SetRefreshMark(int mark) = 0;
  // XPListBox1: the server being tried (an index past its items is ignored).
  virtual void SelectServer(int index) = 0;
  // XPRichEdit1: emptied and loaded from a file (font size 12 for the statement); its tag
  // gets the login block's status digits.
  virtual void LoadConfirmText(const std::string &text, bool statement) = 0;
  // The trading system's notice in XPRichEdit1: words wrapped, lines centred, web links
  // detected and their clicks reported.
  virtual void LoadNotice(const std::string &text) = 0;
  virtual void SetStatusDigits(int tag) = 0;
  // The application title.
  virtual void SetTitle(const std::string &title) = 0;
  // The four contract combo boxes.
  virtual void ClearContractCombos() = 0;
  virtual void AddContractToCombos(const char *contract) = 0;

  // The session's course on the panel: closing the session and going back to the login
  // page (OnTradeCloseClick); readying the panel before a login (stage 0: the plug-in bound
  // again, the login page shown) and after it (stage 1: the investor's settings, columns
  // and order entry); the confirmation page's "确认" (XPButton19Click).
  virtual void OnTradeCloseClick() = 0;
  virtual void SetupTradeSession(int stage) = 0;
  virtual void XPButton19Click() = 0;
  // The login page's account and password fields (the password is not kept elsewhere),
  // the panel shown (N37Click) and the login button (XPButton5Click).
  virtual void FillLogin(const char *account, const char *password) = 0;
  virtual void ShowPanel() = 0;
  virtual void XPButton5Click() = 0;
  virtual bool HasLocalOrders() = 0;
  virtual void FillLoginOrderCheck() = 0;
  virtual void XPButton50Click() = 0;  // arms the automatic orders
  virtual void OnOrderRadioClick() = 0;
  virtual void OnTradeRadioClick() = 0;
  virtual void RefillPositions() = 0;
  // The lists' own refreshes, run with no sender: the orders page's 刷新 (XPButton4Click:
  // the order list and array emptied, QueryOrder waiting while the page id is below 11, the
  // status text shown, a refusal leaving the session on page 3 and otherwise shown on the
  // page with the refresh mark cleared), the trades page's (XPButton20Click) and the
  // positions' (OnPositionRefreshClick), each emptying its list with its array.
  virtual void XPButton4Click() = 0;
  virtual void XPButton20Click() = 0;
  virtual void OnPositionRefreshClick() = 0;
  // After a broken link came back: the last order-refresh time cleared, then the full
  // refresh of the orders page as its button runs it (trades and positions emptied with
  // their lists, the refresh mark set, the orders queried).
  virtual void RefreshAfterReconnection() = 0;
  // The order entry's contract set again after the position list gained or lost a record.
  virtual void OrderContractAgain() = 0;
  // One position row rewritten after a fill (its volume, averages, profits, "√").
  virtual void PositionChanged(int index) = 0;
  virtual void FocusOrderPanel() = 0;
  // The pages' status lines: page 0 orders (Label13), 1 trades (Label15), 2 positions,
  // 3 queries (Label22); red for errors.
  virtual void ShowPageStatus(int page, const std::string &text, bool red) = 0;
  // Bank page: the combo box and the transfer limit (PanelBank's tag).
  virtual void ClearBanks() = 0;
  virtual void AddBank(const std::string &text) = 0;
  virtual int BankCount() const = 0;
  virtual void SelectFirstBank() = 0;
  // Item index rewritten, or removed (the selection, when it was lost, moves to the first
  // item left).
  virtual void SetBank(int index, const std::string &text) = 0;
  virtual void RemoveBank(int index) = 0;
  virtual void SetTransferLimit(int limit) = 0;
  // Rows of the orders and trades lists.
  virtual void OrderChanged(int index) = 0;
  virtual void OrderAdded(int index) = 0;
  virtual void TradeAdded(int index) = 0;
  // Texts of the panel's other controls by their names (Label22, Label1005,
  // LabelBankNotice, PanelBank2, PanelBank3, XPEdit6, XPEdit7, XPPriceEditBank2,
  // XPMemo3, XPMemoBank, ComboBox1, ComboBox1001); colour 0 as it is, 1 blue, 2 red.
  virtual void SetText(const char *control, const std::string &text, int colour) = 0;
  virtual std::string Text(const char *control) const = 0;
  // A memo by its name (XPMemoBank) scrolled to its end, its last lines in view.
  virtual void ScrollToEnd(const char *control) = 0;
  // Check boxes (CheckBox4, CheckBox1004) and the item of a combo box (ComboBox1002).
  virtual bool Checked(const char *control) const = 0;
  virtual int ItemIndex(const char *control) const = 0;
  // A bank request (transfer or balance) refused by the broker with this text: the bank
  // page gives the keys back to the password at fault (the funds password unless the text
  // blames the bank's).
  virtual void BankRequestRefused(const std::string &text) { (void)text; }
  // PanelBank's tag: the transfer limit.
  virtual int TransferLimit() const = 0;
  // The queries page's day/month choice (XPRadioButton6Click), its tab (XPTabControl2).
  virtual void XPRadioButton6Click() = 0;
  virtual int QueriesTab() const = 0;
  // A position row rebuilt from a single-position answer (RebuildPositionRow).
  virtual void RebuildPositionRow(const CNorvPositionField &row) = 0;
  // The positions' 可用 cells after the frozen volumes were recomputed.
  virtual void ShowAvailableVolumes() {}
  // A notice of the session on the line that tells the connection's state (the splitter
  // above the docked panel, the floating panel's caption), shown while the connection is
  // sound; empty: none.
  virtual void ShowSessionNotice(const std::string &text) { (void)text; }
  // The order-script progress page (page 20): its pane (XPRichEdit1) and its button
  // (XPButton19, "中止"/"确定"); the page to go back to is kept in Panel7's tag.
  virtual void AppendPane(const std::string &line) = 0;
  virtual void ClearPane() = 0;
  virtual void SetProgressButton(const std::string &caption) = 0;
  virtual void RememberPage(int page) = 0;
  // Focus back on the panel after a message box.
  virtual void FocusClick() = 0;
  // The panel is visible.
  virtual bool Visible() const = 0;
};

// The stop-loss/take-profit dialog while it is shown (ActiveStopOrderDlg, null otherwise).
// The engine tells it when a fill or a trigger changed the stop list of a position record
// (null: the position list was rebuilt, the dialog finds its position again).
class IStopOrderDialog {
 public:
  virtual ~IStopOrderDialog() = default;
  virtual void RefreshIfShowing(const InvestorPosition_Lite *position) = 0;
};
extern IStopOrderDialog *ActiveStopOrderDlg;

class ITradingExtensions {
 public:
  virtual ~ITradingExtensions() = default;
  virtual void LoadConditionOrders(const char * /*tradeDate*/) {}
  virtual void LoadPresets() {}
  // The condition orders of an instrument on a quote (FireConditionOrder adds the steps);
  // the quote's prices divided by the price divisor, with the five deals before it.
  virtual void CheckConditionOrders(const STKPTR & /*stk*/, const StopQuote & /*quote*/) {}
  // The orders the latest load brought back that an earlier load had set aside (their
  // contract missing from that session's table).
  virtual int OrdersBroughtBack() const { return 0; }
};

// The panel used while there is none: it keeps the page id, the connection state and the
// refresh mark, and does nothing else.
class PlainTradePanel : public ITradePanel {
 public:
  int PageId() const override { return page; }
  void SetPageId(int id) override { page = id; }
  void SetLoginStatus(const std::string &, bool = false) override {}
  void SetConnectionState(int state) override { connection = state; }
  int ConnectionState() const override { return connection; }
  int RefreshMark() const override { return refreshMark; }
  void SetRefreshMark(int mark) override { refreshMark = mark; }
  void SelectServer(int) override {}
  void LoadConfirmText(const std::string &, bool) override {}
  void LoadNotice(const std::string &) override {}
  void SetStatusDigits(int) override {}
  void SetTitle(const std::string &) override {}
  void ClearContractCombos() override {}
  void AddContractToCombos(const char *) override {}
  void OnTradeCloseClick() override {}
  void SetupTradeSession(int) override {}
  void XPButton19Click() override {}
  void FillLogin(const char *, const char *) override {}
  void ShowPanel() override {}
  void XPButton5Click() override {}
  bool HasLocalOrders() override { return false; }
  void FillLoginOrderCheck() override {}
  void XPButton50Click() override {}
  void OnOrderRadioClick() override {}
  void OnTradeRadioClick() override {}
  void RefillPositions() override {}
  // No lists to refresh: the login chain stops before the orders until a panel is given.
  void XPButton4Click() override {}
  void XPButton20Click() override {}
  void OnPositionRefreshClick() override {}
  void RefreshAfterReconnection() override {}
  void OrderContractAgain() override {}
  void PositionChanged(int) override {}
  void FocusOrderPanel() override {}
  void ShowPageStatus(int, const std::string &, bool) override {}
  void ClearBanks() override {}
  void AddBank(const std::string &) override {}
  int BankCount() const override { return 0; }
  void SelectFirstBank() override {}
  void SetBank(int, const std::string &) override {}
  void RemoveBank(int) override {}
  void SetTransferLimit(int) override {}
  void OrderChanged(int) override {}
  void OrderAdded(int) override {}
  void TradeAdded(int) override {}
  void SetText(const char *, const std::string &, int) override {}
  std::string Text(const char *) const override { return std::string(); }
  void ScrollToEnd(const char *) override {}
  bool Checked(const char *) const override { return false; }
  int ItemIndex(const char *) const override { return -1; }
  int TransferLimit() const override { return 0; }
  void XPRadioButton6Click() override {}
  int QueriesTab() const override { return 0; }
  void RebuildPositionRow(const CNorvPositionField &) override {}
  void AppendPane(const std::string &) override {}
  void ClearPane() override {}
  void SetProgressButton(const std::string &) override {}
  void RememberPage(int) override {}
  void FocusClick() override {}
  bool Visible() const override { return false; }

  int page = 0;
  int connection = 0;
  int refreshMark = 0;
};
