// The trading panel: every control of the trading pages as children of the frame's Panel7
// (PanelQuickDeal a child of the frame), the page table and its layout, docking and
// floating, showing and hiding with the [UI] keys it keeps, closing the session, session
// set-up, the trading login with its keypad, the post-login confirmation pages and the
// login-time order check. It is the frame's ITradingPanel and the engine's ITradePanel.
//
// The order entry, the order/trade/position lists, the queries, the bank page and the
// condition-order page fill the containers made here (Panel12, Panel1012, Panel4 with
// OwnerDrawPanel3/Splitter3/OwnerDrawPanel2, Panel14, XPTabControl2..4, PanelQuickDeal).
//
// GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/TOwnerDrawPanel.h"
#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListBox.h"
#include "controls/TXPListView.h"
#include "forms/TImage.h"
#include "controls/TXPMemo.h"
#include "controls/TXPRichEdit.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPTreeView.h"
#include "forms/Forms.h"
#include "frame/MainFrame.h"
#include "frame/TradingPanel.h"
#include "frame/TradingPanelKeys.h"
#include "trading/ConditionOrderPage.h"
#include "trading/TradePanel.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TradePanelLayout.h"

class IMainFrame;
class TAccountQueries;
class TBankPage;
class TOrderTradeLists;
class TPositionList;
class TTradingEngine;

// What the panel needs of its frame: the frame's form, Panel7, Splitter2 and the tool-bar
// button "交易", the window that takes the trading events and the focus checks, and the
// engine (null: the panel works without one).
struct TradePanelHost {
  TCustomForm *form = nullptr;
  TPanel *panel7 = nullptr;
  TSplitter *splitter2 = nullptr;
  TSpeedButton *toolButton17 = nullptr;
  HWND window = nullptr;
  TTradingEngine *engine = nullptr;
  IMainFrame *frame = nullptr;
  // The user folder (Windows spelling, ending in '\').
  std::string userFolder;
};

// One row of the login-time check list: its kind (1 pending order, 2 stop entry, 3
// condition order, 0 separator) and the key of its item, found again when acted on.
struct CheckRowKey {
  int kind = 0;
  // Pending order: its number (OrderSysID of the 'p' order).
  std::string pendingNumber;
  // Stop entry: the position's key and the entry's values (its set time and prices).
  std::string contract;
  char direction = 0, hedge = 0;
  StopEntry stopEntry{};
  // Condition order: its record's bytes.
  std::string condition;
};

class TTradePanel : public ITradingPanel, public ITradePanel, public ITradingPanelKeys {
  friend class TOrderTradeLists;
  friend class TAccountQueries;
  friend class TBankPage;
  friend class TPositionList;

 public:
  explicit TTradePanel(const TradePanelHost &host);
  ~TTradePanel() override;

  // ---- ITradingPanel (the frame) ----
  void ReplaceWindowProcs() override;
  void SetupTradeSession(int stage) override;
  bool TradeButtonDown() const override;
  void SetTradeButtonDown(bool down) override;
  void FollowTradeButton() override;
  void ToggleTradeButton() override { N37Click(nullptr); }
  STKPTR OrderEntryInstrument() const override { return orderEntry_ ? orderEntry_->OrderInstrument() : STKPTR{}; }
  bool SimpleOrderEntry() const override;
  std::string PriceFieldText() const override;
  bool SetOrderContract(const STKPTR &stk) override;
  bool SetOrderPriceFromChart(const STKPTR &stk, double price, bool buy) override;
  void UpdateOrderPanelQuote(const STKREAL *) override {
    if (orderEntry_) orderEntry_->UpdateOrderPanelQuote();
  }
  bool PanelVisible() const override;
  bool Docked() const override;
  int PanelHeight() const override;
  RECT FloatBounds() const override;
  bool HideTradePanel() const override;
  int PositionPercent() const override { return PositionShare; }
  int OrderTag() const override;
  int ShownPageId() const override { return PageId(); }
  bool FloatingWindowOption() const override;
  void FocusCheck(TControl *control) override;
  bool PutOffUntilLoginReturns(UINT message) override;

  // ---- ITradePanel (the engine) ----
  int PageId() const override;
  void SetPageId(int id) override;
  void SetLoginStatus(const std::string &text, bool red = false) override;
  void SetConnectionState(int state) override;
  int ConnectionState() const override;
  int RefreshMark() const override { return refreshMark_; }
  void SetRefreshMark(int mark) override { refreshMark_ = mark; }
  void SelectServer(int index) override;
  void LoadConfirmText(const std::string &text, bool statement) override;
  void LoadNotice(const std::string &text) override;
  void SetStatusDigits(int tag) override;
  void SetTitle(const std::string &title) override;
  void ClearContractCombos() override;
  void AddContractToCombos(const char *contract) override;
  void OnTradeCloseClick() override { OnTradeCloseClick(nullptr); }
  void XPButton19Click() override { XPButton19Click(nullptr); }
  void FillLogin(const char *account, const char *password) override;
  void ShowPanel() override;
  void XPButton5Click() override { XPButton5Click(nullptr); }
  bool HasLocalOrders() override;
  void FillLoginOrderCheck() override;
  void XPButton50Click() override { XPButton50Click(nullptr); }
  void OnOrderRadioClick() override;
  void OnTradeRadioClick() override;
  void RefillPositions() override;
  void XPButton4Click() override;
  void XPButton20Click() override;
  void OnPositionRefreshClick() override;
  void RefreshAfterReconnection() override;
  void OrderContractAgain() override;
  void PositionChanged(int index) override;
  void ShowAvailableVolumes() override;
  void ShowSessionNotice(const std::string &text) override;
  const std::string &SessionNotice() const { return sessionNotice_; }
  void FocusOrderPanel() override;
  void ShowPageStatus(int page, const std::string &text, bool red) override;
  void ClearBanks() override;
  void AddBank(const std::string &text) override;
  int BankCount() const override;
  void SelectFirstBank() override;
  void SetBank(int index, const std::string &text) override;
  void RemoveBank(int index) override;
  void SetTransferLimit(int limit) override { transferLimit_ = limit; }
  void OrderChanged(int index) override;
  void OrderAdded(int index) override;
  // A trade that comes in during the session shows in the trade list at once.
  void TradeAdded(int) override { OnTradeRadioClick(); }
  void SetText(const char *control, const std::string &text, int colour) override;
  std::string Text(const char *control) const override;
  void ScrollToEnd(const char *control) override;
  bool Checked(const char *control) const override;
  int ItemIndex(const char *control) const override;
  int TransferLimit() const override { return transferLimit_; }
  void BankRequestRefused(const std::string &text) override;
  // Shows or hides the quick-deal bar; shown, it takes what the shown entry holds (contract,
  // volume, price), which may have changed while it was hidden.
  void ShowQuickDealBar(bool show);
  void XPRadioButton6Click() override;
  int QueriesTab() const override;
  void RebuildPositionRow(const CNorvPositionField &row) override;
  void AppendPane(const std::string &line) override;
  void ClearPane() override;
  void SetProgressButton(const std::string &caption) override;
  void RememberPage(int page) override;
  void FocusClick() override;
  bool Visible() const override { return PanelVisible(); }

  // ---- ITradingPanelKeys (the frame's key routing) ----
  TWinControl *Root() override { return host_.form; }
  int PageState() const override { return PageId(); }
  bool KeyboardOp() const override;
  bool SimpleUI() const override { return SimpleOrderEntry(); }
  bool FloatUIAutoHide() const override;
  bool Collapsed() const override { return HideTradePanel(); }
  bool XPTreeView1Changing(TTreeNode *node) override;
  void XPTreeView1Change(TTreeNode *node) override { XPTreeView1Change(nullptr, node); }
  void XPUpDown3ChangingEx(int direction) override;
  void XPUpDown1003ChangingEx(int direction) override;
  void ComboBox5Change(TObject *Sender) override;
  void ComboBox1005Change(TObject *Sender) override;
  void ComboBox1002Change(TObject *Sender) override;
  void XPButton32Click(TObject *Sender) override;
  void XPButton39Click(TObject *Sender) override;
  void OnOrderCancelAllClick(TObject *Sender) override;

  // ---- Handlers (the frame's names) ----
  void Panel7Resize(TObject *Sender);
  void Panel4Resize(TObject *Sender);
  void Splitter3Moved(TObject *Sender);
  void Panel11Resize(TObject *Sender);
  void Panel13Resize(TObject *Sender);
  void Panel21Resize(TObject *Sender);
  void XPTreeView1Changing(TObject *Sender, TTreeNode *Node, bool &AllowChange);
  void XPTreeView1Change(TObject *Sender, TTreeNode *Node);
  void XPTabControl1Changing(TObject *Sender, bool &AllowChange);
  void XPTabControl1Change(TObject *Sender);
  // The event log's tabs: the category's day file in XPMemo2, its newest line in view.
  void XPTabControl5Change(TObject *Sender);
  // Entries 0-6 and 9; TradeNavigateAway: true when it took the entry (7, 8, 10).
  void TradeNavigate(int entry);
  bool TradeNavigateAway(int entry);
  void ToolButton17Click(TObject *Sender);
  void N37Click(TObject *Sender);
  void OnTradeMinimizeClick(TObject *Sender);
  void OnTradeFloatClick(TObject *Sender);
  void OnTradeCloseClick(TObject *Sender);
  void XPButton48Click(TObject *Sender);
  void XPButton48DrawCaption(TObject *Sender, HDC dc, const RECT *rect);
  void Panel7Draw(TObject *Sender, HDC dc, const RECT *rect);
  void Splitter2Paint(TObject *Sender);
  void XPButton5Click(TObject *Sender);
  void XPEdit5Enter(TObject *Sender);
  void XPEdit5Exit(TObject *Sender);
  void XPButton7Click(TObject *Sender);
  // The password edit's text: typing stops at its 31 characters, the keypad and a re-login
  // fill it up to 63.
  void SetPasswordText(const std::string &text);
  void Label27Click(TObject *Sender);
  void XPButton19Click(TObject *Sender);
  void XPButton50Click(TObject *Sender);
  void XPButton51Click(TObject *Sender);
  void XPListView5MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void XPListView5ContextPopup(TObject *Sender, POINT MousePos, bool &Handled);
  void XPListView5SelectItem(TObject *Sender, TListItem *Item, bool Selected);
  // [Script] SyncContract: the page's active chart shows the instrument, a quote board selects it.
  void ShowInActiveView(const STKPTR &stk);
  void XPListView5CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, bool &DefaultDraw);

  // ---- State ----
  int PositionShare = 500000;
  int QueryIntervalMs = 10000;
  // The check list's rows (one per list item, in order).
  const std::vector<CheckRowKey> &CheckRows() const { return checkRows_; }
  // Deletes the check row at index (the 操作 link or the menu's "删除"); true when removed.
  bool DeleteCheckRow(int index);
  // The help page's address (the host is a setting: [UI] HelpSite of "..\cfg\Consign.ini").
  std::string HelpAddress() const;
  // The user's Consign.ini and the investor's (empty without an investor).
  std::string UserConsign() const { return host_.userFolder + "Consign.ini"; }
  std::string InvestorFile(const char *name) const;

  TConditionOrderPage *ConditionPage() { return conditionPage_.get(); }
  // The classic order entry on Panel12.
  TOrderEntry *OrderEntry() { return orderEntry_.get(); }
  // The order and trade lists (XPListView1, XPListView2) with their radio buttons.
  TOrderTradeLists *Lists() { return lists_.get(); }
  // The queries page (XPTabControl2) and the bank page (XPTabControl3).
  TAccountQueries *Queries() { return queries_.get(); }
  TBankPage *Bank() { return bank_.get(); }
  TTradingEngine *Engine() const { return host_.engine; }
  // The position list (XPListView3) with its buttons, links and quick actions.
  TPositionList *Positions() { return positions_.get(); }
  IMainFrame *Frame() const { return host_.frame; }
  // The trade parameter dialog, modal, on tab (0 "交易界面", 1 "快捷操作、止损止盈"), then the
  // parameters logged and a changed layout choice applied.
  void OpenOptionDialog(int tab);
  // The help page with an anchor ("position", "option1", ...) through the browser opener;
  // false when it could not be opened (or the help site is not an https address).
  bool OpenHelpPage(const std::string &anchor);

  // ---- Controls (names of the form) ----
  TPanel *Panel7 = nullptr;
  TSplitter *Splitter2 = nullptr;
  TSpeedButton *ToolButton17 = nullptr;
  TXPTreeView *XPTreeView1 = nullptr;
  TXPTabControl *XPTabControl1 = nullptr;
  TPanel *Panel20 = nullptr;
  TSpeedButton *SpeedButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton2 = nullptr;
  TXPButton *XPButton48 = nullptr;
  // Login page.
  TPanel *Panel11 = nullptr;
  TLabel *Label26 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label10 = nullptr, *Label27 = nullptr;
  TXPListBox *XPListBox1 = nullptr;
  TXPEdit *XPEdit4 = nullptr, *XPEdit5 = nullptr;
  TXPCheckBox *XPCheckBox1 = nullptr;
  TXPButton *XPButton5 = nullptr, *XPButton6 = nullptr;
  TXPButton *Keypad[11] = {};  // XPButton7 .. XPButton17 ("←退格")
  // Confirmation page.
  TPanel *Panel13 = nullptr;
  TXPRichEdit *XPRichEdit1 = nullptr;
  TXPButton *XPButton19 = nullptr, *XPButton18 = nullptr;
  // Login-time order check.
  TPanel *Panel21 = nullptr;
  TLabel *Label47 = nullptr;
  // The information sign before the check page's notice.
  TImage *ImageNotice = nullptr;
  TXPListView *XPListView5 = nullptr;
  TXPButton *XPButton51 = nullptr, *XPButton50 = nullptr, *XPButton52 = nullptr;
  // Containers of the later pages.
  TPanel *Panel12 = nullptr, *Panel1012 = nullptr, *Panel4 = nullptr, *Panel14 = nullptr, *PanelQuickDeal = nullptr;
  TOwnerDrawPanel *OwnerDrawPanel3 = nullptr, *OwnerDrawPanel2 = nullptr;
  TSplitter *Splitter3 = nullptr;
  TPanel *Panel8 = nullptr, *Panel16 = nullptr;
  // Status lines: orders (Label13), positions (Label14; also the place of a failed stop-list
  // save, in red through ShowPageStatus(2, text, true)), trades (Label15), queries (Label22).
  TLabel *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr, *Label22 = nullptr;
  TXPListView *XPListView1 = nullptr, *XPListView2 = nullptr, *XPListView3 = nullptr, *XPListView4 = nullptr;
  TXPTabControl *XPTabControl2 = nullptr, *XPTabControl3 = nullptr, *XPTabControl4 = nullptr, *XPTabControl5 = nullptr;
  TXPMemo *XPMemo2 = nullptr;

 private:
  void MakeControls();
  void MakeLoginPage();
  TXPButton *MakeLoginButton(const char *name, const char *caption, int left, int top, int width, int height);
  void MakeConfirmPage();
  void MakeCheckPage();
  void MakeContainers();
  // The order entry's simple panel, quick-deal bar and what it asks of the panel.
  void WireOrderEntry();
  // The four contract boxes that list the tradable contracts: the classic and simple
  // entries', the quick-deal bar's and the condition form's (XPComboBox6).
  std::vector<TXPComboBox *> ContractCombos() const;
  tradepanel::PanelMetrics Metrics() const;
  void LaySplitter2();
  void PlaceParts();
  void SetupStage0();
  void SetupStage1();
  void ShuffleKeypad();
  void EnableLogin(bool enabled);
  void SaveUiKeys(const char *investor);
  void LeaveForLogin(const char *format, int error);
  bool OpenLink(const std::string &url);
  void NoticePanelProc(TMessage &m);
  void Panel7Proc(TMessage &m);
  void HeaderProc(int list, HWND header, TMessage &m);
  std::string ShortName() const;
  void RemoveCheckItem(const CheckRowKey &row);
  int FindCheckOrder(const CheckRowKey &row) const;
  void CloseSession(TObject *Sender);
  bool IsCloseButton(TObject *Sender) const;

  HWND Window() const { return host_.frame ? host_.frame->FrameWindow() : host_.window; }

  TradePanelHost host_;
  // The condition-order page (page 22) of the engine, on Panel7.
  std::unique_ptr<TConditionOrderPage> conditionPage_;
  std::unique_ptr<TOrderEntry> orderEntry_;
  std::unique_ptr<TOrderTradeLists> lists_;
  std::unique_ptr<TAccountQueries> queries_;
  std::unique_ptr<TBankPage> bank_;
  std::unique_ptr<TPositionList> positions_;
  int connectionState_ = 0;  // without Splitter2
  std::string sessionNotice_;  // shown on the connection's line while the link is sound
  int partMargin_ = 30;      // the orders' and positions' caption margin
  std::map<std::string, std::string> texts_;  // texts of controls the later pages make
  std::vector<TControl *> made_;  // deleted with the panel (their children with them)
  std::function<void(TMessage &)> panel7Proc_, panel13Proc_;
  bool attached_ = true;  // the navigation change handlers are attached
  int refreshMark_ = 0;
  int transferLimit_ = 0;
  int orderTag_ = 10;
  bool loginRunning_ = false;      // TradeInitialize has not returned
  TObject *closeWaiting_ = nullptr;  // a close asked for while it runs
  bool closeAsked_ = false;
  UINT putOff_ = 0;  // the frame's close or the session's end asked for while it runs
  std::vector<std::string> contracts_;
  std::vector<CheckRowKey> checkRows_;
  std::vector<std::string> pane_;
  std::string title_;
};

namespace tradepanel {
// The login-page text of a TradeInitialize result.
const char *LoginResultText(int result);
// The keypad's order: position i of the ten digit keys gets digit order[i]; a permutation
// of 0-9 drawn from the system's cryptographic random source.
void ShuffledDigits(int order[10]);
// Text padded with blanks on the right to width bytes (GBK; a longer text is kept whole).
std::string PadRight(const std::string &text, size_t width);
// The condition text of a stop entry in the check list.
std::string StopConditionText(double stopLoss, double trailing, double takeProfit);
}  // namespace tradepanel
