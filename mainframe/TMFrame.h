// TMFrame: the main window of the terminal and the only form the program entry makes. Its
// creation runs the start-up of the whole terminal in a fixed order (the modal quote-server
// login among it), its first showing opens the page host, its closing saves the user's
// settings and tears everything down in a fixed order. Its window procedure is the hub of
// the program's own messages (frame/FrameMessages.h): it fans them out to the views, the
// price series, the trading engine and panel, the alert engine, the status bar and the quote
// strip. Timer1 is the terminal's one-second pulse, Timer2 scrolls the ticker. It owns the
// connection to the quote server (both links) and builds the push subscription.
//
// The parts other work builds (page host, menus, strip, status bar, trading panel and
// engine, alert and message windows, keyboard wizard, login dialog) come from the factories
// of frame/FrameServices.h; the frame reaches them only through their interfaces (frame/).
//
// Controls, by name (the control pack's classes go where noted once it is in the build):
//   Panel9 (top, menu bar host), ToolBar1 (tool bar) with ToolButton17 "交易", ToolButton21
//   "报价排", ToolButton23 "页面循环 Ctrl+S", LineBtn "画线工具 Alt+F12"; DrawGrid1 (quote strip,
//   right) and Splitter1; Panel7 (trading panel, bottom; TOwnerDrawPanel) and Splitter2
//   (minimum 214); StatusBar (bottom, 15 pixels) with Panel2, Panel1, Panel3, Panel5, Panel6
//   (TOwnerDrawPanel); Timer1 (1,000 ms, disabled until start-up enables it), Timer2 (30 ms);
//   MainMenu1, PopupMenu1 to PopupMenu3.
//
// GUI thread only, except StartRealData (the login dialog's start-up thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "elib/EArray.h"
#include "elib/EMenuBar.h"
#include "controls/TOwnerDrawPanel.h"
#include "forms/Forms.h"
#include "frame/AlarmFrame.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "frame/ViewCommands.h"

class EToolTip;
class TDataIO;
class TBlockGroup;
struct _nrapp_pkg_;
struct NEWSITEM;

// Program-wide values of the frame's one-second timer (one set for the run).
struct FrameTimerState {
  DWORD tickCount = 0;            // Timer1 ticks so far
  int32_t nameTableCountdown = 0; // seconds until markets 0 and 1's name tables are asked again; 0 none
  DWORD lastResortTick = 0;
  DWORD lastNextPageTick = 0;
  DWORD lastRefreshTick = 0;
  DWORD sortTime = 30;            // [Parameter] SortTime of ..\CFG\SETTING.INI
  DWORD pageTime = 15;            // PageTime
  DWORD refreshTime = 30;         // RefreshTime
};

// The incremental send of a rebuilt push list against the previous subscription: the list
// is reordered new elements first and the number of new ones returned (0 when some were
// only dropped); -1 when it holds the same set (nothing is sent).
int PlanIncrementalSubscription(EArray<STKMS> *list, const EArray<STKMS> &previous);

class TMFrame : public TForm, public IMainFrame, public IFrameHandlers, private IAlarmFrame {
 public:
  static constexpr int kTradePanelMinimum = 214;  // Splitter2's minimum size
  static constexpr int kReconnectAttempts = 12;
  static constexpr int kHintMaxChars = 63;

  explicit TMFrame(TComponent *owner);
  ~TMFrame() override;

  // ---- Controls ----
  TPanel *Panel9 = nullptr;
  TPanel *ToolBar1 = nullptr;       // TToolBar
  TPanel *ToolBarEdge = nullptr;    // the tool bar's right edge line
  TSpeedButton *ToolButton17 = nullptr;
  TSpeedButton *ToolButton21 = nullptr;
  TSpeedButton *ToolButton23 = nullptr;
  TSpeedButton *LineBtn = nullptr;
  TDrawGrid *DrawGrid1 = nullptr;   // the quote strip (QuoteStripGrid.cpp)
  TSplitter *Splitter1 = nullptr;
  TPanel *Panel7 = nullptr;         // TOwnerDrawPanel
  TSplitter *Splitter2 = nullptr;
  TPanel *StatusBar = nullptr;
  TOwnerDrawPanel *Panel2 = nullptr;  // the index panel (FrameStatusBar.cpp draws it)
  TOwnerDrawPanel *Panel1 = nullptr;  // the news ticker (FrameStatusBar.cpp draws it)
  TOwnerDrawPanel *Panel3 = nullptr;  // the page name (FrameStatusBar.cpp draws it)
  TOwnerDrawPanel *Panel5 = nullptr;  // the connection (Tag: its animation) (FrameStatusBar.cpp draws it)
  TOwnerDrawPanel *Panel6 = nullptr;  // the clock (FrameStatusBar.cpp draws it)
  TTimer *Timer1 = nullptr;
  TTimer *Timer2 = nullptr;
  TMainMenu *MainMenu1 = nullptr;
  TPopupMenu *PopupMenu1 = nullptr;
  TPopupMenu *PopupMenu2 = nullptr;
  TPopupMenu *PopupMenu3 = nullptr;

  // ---- Handlers ----
  void FormCreate(TObject *Sender);
  void FormShow(TObject *Sender);
  // A new page host of `mode` (1 a new empty page, 0 the start page) takes the old one's
  // place; the old one is closed and freed.
  void ReplacePageHost(int mode);
  void FormCloseQuery(TObject *Sender, bool &CanClose);
  void FormClose(TObject *Sender, TCloseAction &Action);
  // The screen is gone and the process ends, inside whatever loop runs now: every store
  // is written as the close writes it (SaveStores), with no box. Nothing once the close has
  // written them and begun to tear down what they are written from.
  void SaveOnLostScreen();
  void FormResize(TObject *Sender);
  void FormActivate(TObject *Sender) {}
  void AppHint(TObject *Sender);
  void Timer1Timer(TObject *Sender);
  void Timer2Timer(TObject *Sender);
  void ReadTimerSettings();

  // ---- Message hub ----
  void WndProc(TMessage &message) override;
  void Dispatch(TMessage &message) override;
  void OnViewNotify(TMessage &message);
  void NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD extra) override;

  // ---- Connection ----
  // Mode 0 start-up, 1 reconnect: 1 go on, 0 stop.
  int QuoteLogin(int mode);
  int ConnectInfoClient(HWND dialog, int mode, int refresh, int useCached) override;
  void StartRealData(HWND dialog, int mode) override;
  // Virtual so that a test can count the reconnect schedule's calls.
  virtual void AutoReconnect();
  void C1Click(TObject *Sender);
  // "修改密码(&P)" (PasswordChange.cpp).
  void N73Click(TObject *Sender);
  int ConnectionState() override;
  bool HasMarketRight(int market, int category) override;
  bool HasServiceRight(int service) override;
  void UpdatePushSubscription(bool incremental) override;
  // The current colour scheme (CurrentTheme) read again and applied: fonts, every view,
  // the information-mine window, the page panel and host, the quote strip (its grid in the
  // scheme's grid colour, laid out, the subscription rebuilt incrementally, repainted).
  void ApplyColourScheme();
  // The two lists of a rebuild from the seven sources in order (positions, condition
  // orders, armed alerts, the views last to first with their snapshots, live price series,
  // the index instruments, the quote strip): rights and repeats checked, at most 256 each.
  void CollectSubscriptionLists(EArray<STKMS> *push, EArray<STKMS> *snapshots);

  // ---- Key and mouse routing (TMFrameRouting.cpp) ----
  // The application's message hook, installed by FormCreate.
  void AppMessage(MSG &msg, bool &handled);
  // The menus' hot-key captions, then the frame's own command captions and tool-button
  // hints, then every view's (UpdateFrameHotKeyCaptions).
  void UpdateMenuHotKeys();

  // ---- IFrameHandlers (TMFrameHandlers.cpp): the menu handlers that commands and keys
  // run by name, carried out by the frame's menus (TFrameMenus) ----
  void N55Click(TObject *Sender) override;
  void MenuItem95Click(TObject *Sender) override;
  void ToolButton23Click(TObject *Sender) override;
  void ToolButton9Click(TObject *Sender) override;
  void ToolButton22Click(TObject *Sender) override;
  void MenuItem109Click(TObject *Sender) override;
  void S1Click(TObject *Sender) override;
  void Y1Click(TObject *Sender) override;
  void OpenPageClick(TObject *Sender, int pageNumber) override;
  void N37Click(TObject *Sender) override;
  void OnTradeMinimizeClick(TObject *Sender) override;

  // ---- IMainFrame ----
  TCustomForm *Form() override { return this; }
  HWND FrameWindow() override { return Handle(); }
  bool ModalDialogOpen() const override { return modalDialogOpen_ || Application->ModalLevel() > 0; }
  // While the login dialog is up its threads replace the links: the timer leaves them alone.
  bool LoginDialogOpen() const { return loginDialogOpen_; }
  void SetModalDialogOpen(bool open) override { modalDialogOpen_ = open; }
  IPageHost *PageHost() override { return pageHost_; }
  ITradingPanel *TradingPanel() override { return tradingPanel_.get(); }
  ITradingEngine *TradingEngine() override { return tradingEngine_.get(); }
  IQuoteStrip *QuoteStrip() override { return quoteStrip_.get(); }
  IFrameMenus *Menus() override { return menus_.get(); }
  FrameStatus &Status() override { return status_; }
  int QuoteBoardOptions(const STKPTR &stk, int wheel) override;

  // ---- Fields (read by the tests and the frame's parts) ----
  BYTE quoteCycling = 0;            // "循环报价" is on
  BYTE closingAtStartup = 0;        // the start-up was given up: no page host, no questions
  BYTE sessionEnding = 0;           // the session ends (log-out, TERM): no questions
  int32_t reconnectCounter = -1;    // -1 idle; 12 after a connect
  DWORD skinBackground = 16777215;  // skin.ini [Color] Background
  DWORD skinHotBackground = 13041111;
  DWORD skinBorder = 12566463;
  DWORD skinCtrlBorder = 0;
  TDataIO *marketStore = nullptr;   // owned
  TBlockGroup *blockStore = nullptr;  // owned
  EToolTip *hintTip = nullptr;      // owned, made at the first hint
  TCustomForm *lineToolBox = nullptr;  // the drawing-tool box (TLineToolBox), owned
  HWND messengerWindow = nullptr;   // the messenger's window (a stand-in of the channel)
  DWORD messengerProcess = 0;       // the messenger process this frame started
  int32_t currentDrawingTool = -1;
  char quoteUser[32] = {};          // saved quote account, read after every login dialog
  char quotePassword[32] = {};
  EMenuBar *menuBar = nullptr;      // built on MainMenu1
  static FrameTimerState timerState;

  // True once the frame has processed SC_RESTORE (WM_GETMINMAXINFO's smaller minimum).
  bool RestoredOnce() const { return restoredOnce_; }
  IAlertWindows *AlertWindows() { return alertWindows_.get(); }
  IKeyboardWizard *KeyboardWizard() { return keyboardWizard_.get(); }
  IMessageWindows *MessageWindows() { return messageWindows_.get(); }

 protected:
  // The frame's layout. Windows keeps a frame's caption and menu bar outside its client
  // area, where nothing a form aligns can cover them; here the menu bar, which draws the
  // caption too, is Panel9, kept the same way: laid across the top, the other controls
  // aligned below it. Among those the tool bar heads the strips along the top, the status
  // bar ends the ones along the bottom, and the docked trading panel keeps to what its
  // splitter's limit leaves the page.
  void AdjustClientRect(RECT &rect) override;
  void AlignControls(TControl *control, RECT &rect) override;

 private:
  // IAlarmFrame
  bool RefreshAlarmWinIfVisible() override;
  void RefreshAlartfmIfVisible() override;
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override;

  void MakeControls();
  void ReadSkinColours();
  void ApplyViewSettings();
  void PlaceFromWndPos();
  // The normal place of the maximised frame (where a restore takes it): a kept one is
  // usable unless it covers the work area; the default one is centred in the work area and
  // holds the frame's parts with the trading panel.
  bool UsableNormalPlace(const RECT &r) const;
  RECT DefaultNormalPlace();
  void KeepNormalPlace(const RECT &r);
  void FindIndexInstruments();
  void StartMessenger();
  void OnMessengerAnnounce(LPARAM lParam);
  void ShowMessenger();
  void ReadQuoteAccount();
  void WriteTradePanelState(const char *account);
  // Every store the frame keeps, written from the state it has now, as the close writes
  // them: the trading stores whose latest save failed (tried again, those still failing
  // logged), the trading panel's state in the account's folder, the settings and the
  // window's place (not when the start was given up: it read none of them), the column
  // schemes, ALARM.SET, LASTPAGE.DAT and the page when it saves itself, the user blocks
  // whose save failed and each market's quote snapshot. The close runs it before it shows
  // any box or tears anything down; the last words of a lost display run it too.
  void SaveStores(const char *account);
  void WriteShutdownSettings();
  void ShowTaskBar();
  // WM_ENDSESSION: the frame closes through its shutdown without the exit questions, once
  // the drawn menus and the modal boxes up have been ended and their loops have returned,
  // and once the trading login has returned.
  void EndSession();

  // Hub handlers.
  void OnServerReply(WPARAM wParam, LPARAM lParam);
  void OnNameTableReply(int market);
  void OnStyleChanged(LPARAM lParam);
  void OnTickerMessage(const NEWSITEM *item);
  void OnConnectionEvent(WPARAM wParam, LPARAM lParam);
  void OnLinkViews(LPARAM lParam);
  void OnBlockRemoved(int block);
  void SendToTechCharts(UINT message, WPARAM wParam, LPARAM lParam);
  void PostToActiveView(UINT message);
  void StripChanged();
  void OfflineNow();

  // Routing steps (TMFrameRouting.cpp).
  void RouteKeyDown(MSG &msg, bool &handled);
  void RouteChar(MSG &msg, bool &handled);
  void RouteSysCommand(MSG &msg, bool &handled);
  void RouteWheel(MSG &msg, bool &handled);
  void HideFloatingTradePanel(HWND target);
  bool FocusInTradingPanel(HWND focus);
  bool ActOnWizardChoice(IKeyboardWizard &wizard);
  bool TypedIntoSecondInstrumentDialog(HWND target);
  void HandWizardInstrumentToChooser(IKeyboardWizard &wizard);

  // Reloads that replace what a handler waiting in a modal loop may hold (a chart's drawn
  // lines and objects, the block store's numbers) wait until no modal loop of the program
  // runs and then run once, however often they were asked for meanwhile.
  // Charts by market and category; 255 for any (market 255: every chart, also an empty one).
  void ReloadChartsWhenNoModal(int market, int category);
  void ScheduleWaitingReloads();
  void RunWaitingReloads();
  // The name-table reply's part that rebuilds the block store.
  void FinishNameTable();
  struct WaitingReloads {
    bool scheduled = false;
    bool nameTable = false;
    std::vector<std::pair<int, int>> charts;
    // Charts by their window, whatever their instrument (a series of theirs, an overlay's
    // too, is of a market whose name table was replaced).
    std::vector<HWND> chartWindows;
  } waitingReloads_;

  // Connection helpers.
  void DeleteRequestLink();
  void DeleteRealTimeLink();
  void ReRequestAfterConnect(bool withRequestLinkPart);
  void RequestLinkPart();
  // Runs f on the GUI thread (at once when called there).
  void RunOnGuiThread(const std::function<void()> &f);

  FrameStatus status_;
  bool modalDialogOpen_ = false;
  bool loginDialogOpen_ = false;
  bool restoredOnce_ = false;
  bool shutDown_ = false;
  bool tornDown_ = false;  // the close has written every store and tears down what they come from
  // The trading panel came back on its login page at the start: until the trader presses a
  // key or a button in the frame, its next activation (the start box closing) gives the
  // login page the keys again.
  bool loginKeysAtStart_ = false;
  int endSessionTries_ = 0;
  int32_t previousClock_ = -1;
  SIZE pageSize_{0, 0};  // the page's size at the last layout
  // The docked trading panel cut to the room a small frame leaves: the height it had and the
  // height it was cut to. It grows back when the frame has room again, unless its height
  // was set meanwhile (a drag of its splitter, a new layout of the panel).
  int panelWantedHeight_ = 0;
  int panelCutHeight_ = -1;
  IPageHost *pageHost_ = nullptr;
  std::unique_ptr<ITradingEngine> tradingEngine_;
  std::unique_ptr<IFrameMenus> menus_;
  std::unique_ptr<IStatusBar> statusBar_;
  std::unique_ptr<IQuoteStrip> quoteStrip_;
  std::unique_ptr<ITradingPanel> tradingPanel_;
  std::unique_ptr<IAlertWindows> alertWindows_;
  std::unique_ptr<IMessageWindows> messageWindows_;
  std::unique_ptr<IInfoWindows> infoWindows_;
  std::unique_ptr<IKeyboardWizard> keyboardWizard_;
  DWORD guiThread_ = 0;
};
