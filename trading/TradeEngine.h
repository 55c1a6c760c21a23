// The trading engine: the frame's trading members (the six arrays, the position list, the
// tradable contracts, the session flags) and the handler of the plug-in's trading events
// (WM_FRAME_TRADEEVENT), which carries a login from the broker's answer to the trading
// pages, keeps the arrays in step with order and trade returns and refills them after
// breaks. It implements the frame's ITradingEngine.
//
// GUI thread only. Blocks of the plug-in are given back (TraderDllFree) exactly once,
// after what the handler needs of them is copied.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/TradingEngine.h"
#include "trading/ConditionEngine.h"
#include "trading/TradePanel.h"
#include "trading/StopEngine.h"
#include "trading/TradeRecords.h"

class IMainFrame;

constexpr UINT kTradeEventMessage = 2566;

class TTradingEngine : public ITradingEngine {
 public:
  // frameWindow: where the plug-in posts its events and the handler posts its own.
  explicit TTradingEngine(HWND frameWindow);
  ~TTradingEngine() override;

  // ---- ITradingEngine ----
  TradingArrays &Arrays() override { return arrays_; }
  const EArray<InvestorPosition_Lite> &Positions() override { return PositionList(); }
  void CheckStopsOnQuote(const STKPTR &stk, const STKREAL *quote) override;
  void OnTradeEvent(WPARAM wParam, LPARAM lParam) override;
  // The order-script time-outs, then the single-position poll.
  void TradingTick() override;
  // Market 3's new name table: the tradable contracts, the positions and the condition
  // orders follow their contracts into it at once (by trade code; a contract it no longer
  // lists gets no instrument), so that no quote of another contract reaches their stops.
  void FollowNameTable(int market) override;

  // ---- Order scripts ----
  void StartOrderScript();
  void RunOrderScript();
  void OnScriptOrderReturn(const CNorvOrderField *order);
  // 1 when a step took the cancel error.
  int OnScriptCancelError(const char *orderRef, const char *text);
  void CheckScriptTimeouts();
  // Best bid and ask of a tradable contract (divided by the price divisor; 0 none); the
  // market store's quote by default.
  using QuotePrices = std::function<void(const CContractInfo &contract, double *bid, double *ask)>;
  void SetQuotePrices(QuotePrices prices) { quotePrices_ = std::move(prices); }
  // The stop passes of a quote given with its previous deals (CheckStopsOnQuote builds it
  // from the market store).
  void CheckStops(const STKPTR &stk, const StopQuote &quote);
  // The frame's close: the automatic orders disarmed (AutoOrdersEnabled 0), so that nothing
  // fires while the session ends.
  void ClearLoginCheck() override { AutoOrdersEnabled = 0; }
  void GetInvestorAccount(char account[16]) override;
  // The stores whose latest save failed written once more, TradeFinalize, then the events
  // still queued are dropped unread (their blocks belong to the finished session). Every
  // session ends here, so a re-login that waits for a box to close knows that its session
  // has gone.
  void TradeFinalize() override;
  void FreeContractTable() override { TradableContracts().Free(); }
  // The stores whose latest save failed, written once more; those that still fail are
  // logged and kept for ShowFailingStores (the close: nothing tries them again).
  void RetryFailingStores() override;
  // One box names the stores the last retry left failing.
  void ShowFailingStores() override;

  // ---- Seams ----
  // The trading panel (a plain stand-in while none is given).
  void SetPanel(ITradePanel *panel) { panel_ = panel ? panel : &plainPanel_; }
  // The condition orders (the engine's own unless a test stands another in).
  // The condition orders that fired in this run (kept by the engine for its store).
  std::set<std::string> *FiredConditions() { return &firedConditions_; }
  void SetExtensions(ITradingExtensions *ext) { ext_ = ext ? ext : conditions_.get(); }
  TConditionEngine &Conditions() { return *conditions_; }
  // The broker connection is broken (nothing triggers then).
  bool ConnectionBroken() const { return panel_->ConnectionState() < 0; }
  // The owner of the engine's message boxes.
  HWND OwnerWindow() const { return Window(); }
  // The instrument (market 3) and its name-table code of a broker contract; the market
  // store's FindByTradeCode by default.
  using InstrumentLookup = std::function<bool(const char *contract, STKPTR *stk, std::string *code)>;
  void SetInstrumentLookup(InstrumentLookup lookup) { lookup_ = std::move(lookup); }
  bool LookupInstrument(const char *contract, STKPTR *stk, std::string *code) const {
    return lookup_ && lookup_(contract, stk, code);
  }
  // The frame whose window takes the events when none was given at construction (the
  // frame makes the engine before its window exists).
  void SetFrame(IMainFrame *frame) { mainFrame_ = frame; }
  // The user folder (Windows spelling, ending in '\').
  void SetUserFolder(const std::string &folder) { userFolder_ = folder; }
  // The program's build number for the login line (2.2.136).
  static constexpr unsigned kBuildNumber = 20020136;

  // ---- State ----
  bool ReloginInProgress = false;
  int AutoOrdersEnabled = 0;
  // The investor's folder and files; empty while no investor is logged in (nothing is
  // read or written then).
  std::string InvestorFolder() const { return account_.empty() ? std::string() : userFolder_ + account_ + "\\"; }
  std::string InvestorIni() const { return Ini("Consign.ini"); }
  const std::string &TradeDate() const { return tradeDate_; }
  // The investor's pending-order store.
  struct PendingStore Pending() const;
  // Empties the order array with its pending orders (a session's set-up): no pending save
  // writes the store until the login has loaded them again.
  void EmptyOrders();
  // The day entries (stops, condition orders) made after the broker announced a new
  // trading day, while the session still ran on the old one: the loads of the investor's
  // next login give them the new day.
  DayCarry CarriedDay() const;
  // While the re-login of a new trading day waits: the old day's day entries made before
  // the notice, which that login drops (they act no more); nothing otherwise.
  DayCarry DroppingDay() const { return reloginWaiting_ ? CarriedDay() : DayCarry{}; }
  // The text on the connection's line while the re-login of a new trading day waits.
  static constexpr const char *kNewDayWaitText = "新交易日已开始，对话框关闭、交易任务结束后将自动重新登录。";
  // Leaves the session on a failed login step with the text on the login page.
  void LeaveSession(const std::string &text);
  // A stop file could not be written at its latest save: the positions page's status line
  // shows kStopSaveFailedText in red until every failing file has been saved again.
  // ShowStopSaveState brings the line up to date (the engine calls it after every step that
  // saves stops; the panel calls it after its own saves).
  static constexpr const char *kStopSaveFailedText = "错误: 止损止盈单保存失败，请检查磁盘空间和用户目录的权限。";
  bool StopSaveFailed() const;
  void ShowStopSaveState();
  // Empties the ".sto" files of keys that have no position, when the position query of a
  // user's login (not a re-login) found every position; the confirm of the login-time
  // check calls it.
  void ClearStaleStopFiles();

 private:
  struct Event;
  void Dispatch(Event &e);
  void OnConnection(int state);
  void OnLogin(Event &e);
  void OnBrokerNotice(Event &e);
  void OnStatement(Event &e);
  void OnStatementConfirmed(Event &e);
  void OnContract(Event &e);
  void FinishContracts();
  void OnOrderRow(Event &e);
  void OnTradeRow(Event &e);
  void OnPositionRow(Event &e);
  void OnBankRow(Event &e);
  void AfterBanks();
  void OnBankAccount(Event &e);
  void OnBankChanged(Event &e);
  // The combo item of a bank ("name account" with the account masked for systems of kind 1
  // and 2, else the name).
  std::string BankItemText(const CNorvTransferBankField &bank) const;
  // Asks for the account of the first bank without one (QueryBankAccount); true when a
  // query was started (the bank holds "X" until code 37 answers).
  bool AskNextBankAccount();
  // The transfer limit of the first bank, or code 36 posted to move on without it.
  void AskTransferLimit();
  void OnTransferLimit(Event &e);
  void OnOrderReturn(Event &e);
  void RecordTrade(const Trade_Lite &lite, bool fromReturn);
  void OnInsertError(Event &e);
  void OnCancelResult(Event &e);
  void OnSeatState(LPARAM value);
  // The new trading day: the session logged in again once no modal loop runs and no
  // order-script step is out.
  void NewTradingDay();
  // The re-login, once no modal loop runs; it waits further while order-script steps are
  // out (TradingTick asks again when the queue is empty).
  void ScheduleRelogin();
  void RunRelogin();
  void EndReloginWait();
  void LogInAgain();
  // The day carry-over of the investor in his Consign.ini ([Config] NewDayFrom and
  // NewDaySince), so that a restart keeps it; written, read at a login, removed.
  void SaveDayCarry();
  void ReadDayCarry();
  // A key written to a daily file (ordrtime.ini [Insert], scriptorder.ini [Order]); while
  // the re-login of a new day waits it is also listed in the file's [NewDay], and the
  // day's reset keeps it.
  void WriteDailyKey(const char *file, const char *section, const char *key, const char *value);
  void OnReport(Event &e);
  void OnPasswordChanged(Event &e);
  void OnMaxVolume(Event &e);
  void OnSinglePosition(Event &e);
  void OnBankBalance(Event &e);
  void OnTransferRecord(Event &e);
  void OnTransfer(Event &e);
  void OnMarginCentre(Event &e);
  void ShowTransferLimit(bool red);
  bool InInvestorFolder(const std::string &file) const;
  void OnSystemMessage(Event &e);
  void PostSelf(int code, int status);
  void ResetDailyFile(const char *name, const char *section);
  void NormaliseOpenClose(Trade_Lite *t);
  bool TradeKnown(const Trade_Lite &t) const;
  void FillInsertTime(CNorvOrderField *order, bool fromReturn);
  std::string Ini(const char *name) const { return account_.empty() ? std::string() : InvestorFolder() + name; }

  HWND Window() const;
  void Pane(int kind, const char *format, ...) __attribute__((format(printf, 3, 4)));
  void FailStep(int index);
  void FinishQueueIfEmpty();
  // The script time-outs wait while the link is down and until the reconnection's refresh
  // has brought the orders back; the time held is added to every sent step's send tick.
  bool TimeoutsHeld() const;
  void RetryFailedSaves();
  bool timeoutsHeld_ = false;
  DWORD timeoutsHeldSince_ = 0;
  int retryCounter_ = 0;
  // Opening fills pushed while the position list was being rebuilt: their automatic stops
  // are attached once the lists are loaded again.
  std::vector<Trade_Lite> heldFills_;
  // What fired in this run (stop entries, pending numbers, condition orders): a store that
  // could not be saved since still holds them, and no read of it brings them back.
  std::vector<FiredStop> firedStops_;
  mutable std::set<std::string> firedPending_;  // the store handed out by the const Pending()
  mutable bool pendingLoaded_ = false;         // the order array holds the pending orders
  std::set<std::string> firedConditions_;
  int scriptFailures_ = 0;
  bool stopSaveShown_ = false;  // the positions status line shows the failed save
  std::string unsavedText_;     // the stores RetryFailingStores left failing, as the box names them
  bool checkingStops_ = false;
  std::vector<STKPTR> quotesWaiting_;
  int pollCounter_ = 0;
  PositionIndex positionIndex_;
  QuotePrices quotePrices_;
  HWND frame_;
  IMainFrame *mainFrame_ = nullptr;
  TradingArrays arrays_;
  PlainTradePanel plainPanel_;
  ITradePanel *panel_ = &plainPanel_;
  std::unique_ptr<TConditionEngine> conditions_;
  ITradingExtensions *ext_ = nullptr;
  InstrumentLookup lookup_;
  std::string userFolder_;
  std::string account_;
  std::string tradeDate_;
  int contractCount_ = 0;  // tradable rows written to Contract.dat during the query
  bool contractFileFailed_ = false;
  bool ordersMemoryMessage_ = false;
  bool tradesMemoryMessage_ = false;
  bool positionsMemoryMessage_ = false;
  bool staleStopFilesDue_ = false;  // the login's position query found every position
  bool bankAccountAsked_ = false;   // the login chain waits for a bank's account (code 37)
  // The re-login of a new trading day: asked for and not yet run; the session it belongs
  // to (counted up by every TradeFinalize); work kept for later holds a weak reference.
  bool reloginWaiting_ = false;
  bool reloginAfterQueue_ = false;  // the box has gone; the steps of the queue are still out
  unsigned reloginSession_ = 0;
  unsigned sessionSerial_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The old day and the moment of the announcement, for the investor who had it (kept in
  // his Consign.ini too, until a login for a later day has read his lists).
  DayCarry dayCarry_;
  std::string dayCarryAccount_;
};
