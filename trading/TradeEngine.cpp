/*
 * Turns the events of the trading plug-in into the program's orders, trades, positions, stops and
 * panel texts. An event arrives as a window message, OnTradeEvent wraps its block, Dispatch picks
 * the handler, and the block goes back to the plug-in once. The login is a chain in which each
 * answer starts the next query: statement, contracts, orders, trades, positions, banks, transfer
 * limit; the panel's page number says which step is running, so the same handlers also serve later
 * refreshes. Pushed returns and queried rows may report the same fill, so both paths check the
 * trade list before adding. Stops are attached only while the stop lists are loaded, and a new
 * trading day is answered by a re-login that waits for dialogs and script steps to end.
 */
#include "trading/TradeEngine.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "forms/TApplication.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Sound.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/FillPositions.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradingStores.h"

namespace {

constexpr size_t kBlockSize = tradegate::kBlockSize;

// A NUL-terminated text of a block (at most the block's size).
std::string BlockText(const void *block, size_t offset = 0) {
  // The length is bounded by what is left of the block after the offset, so a text without a
  // closing zero ends with the block. No block gives an empty text.
  if (!block) return std::string();
  const char *p = static_cast<const char *>(block) + offset;
  return std::string(p, strnlen(p, kBlockSize - offset));
}

// Fields of the plug-in's records may fill their whole width without a closing zero, so they go
// through here instead of being read as C strings.
std::string FieldText(const char *field, size_t width) { return std::string(field, strnlen(field, width)); }

// The stamp-free local time "hh:mm:ss".
std::string LocalClock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return buf;
}

// Year * 10000 + month * 100 + day, so that days compare as plain numbers.
unsigned TodayNumber() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wYear * 10000u + t.wMonth * 100u + t.wDay;
}

}  // namespace

// One event as the handler sees it; the block is given back at most once.
struct TTradingEngine::Event {
  uint16_t code = 0;
  uint16_t status = 0;
  LPARAM lParam = 0;
  void *block = nullptr;

  // The pointer is cleared, so a second call does nothing. Handlers call it early, before a
  // message box or a session change, and must copy the text first: after this Text() is empty,
  // while code and status stay readable.
  void Free() {
    if (block && TradeGate.TraderDllFree()) TradeGate.TraderDllFree()(block);
    block = nullptr;
  }
  bool Ok() const { return status == 0; }
  std::string Text() const { return BlockText(block); }
};

IStopOrderDialog *ActiveStopOrderDlg = nullptr;

TTradingEngine::TTradingEngine(HWND frameWindow)
    : frame_(frameWindow), conditions_(std::make_unique<TConditionEngine>(*this)) {
  ext_ = conditions_.get();
  // Finds the instrument in market 3 by its trading code. When there is none, the outputs stay
  // untouched and the result is false.
  lookup_ = [](const char *contract, STKPTR *stk, std::string *code) {
    STKNAME *name = TDataIO::FindByTradeCode(contract, 3);
    if (!name) return false;
    *stk = STKPTR(3, 0, name->selfIndex);
    *code = std::string(name->code, strnlen(name->code, sizeof name->code));
    return true;
  };
}

// alive_ goes first: a re-login still queued in the application holds a weak pointer to it and
// then returns without touching the engine.
TTradingEngine::~TTradingEngine() {
  alive_.reset();
  FreeStopLists(PositionList());
  ClearStopSaveFailures();
  // The close has written them once more and named those that still failed.
  ForgetTradingStores();
}

// Hands out addresses of the engine's own members, so the result must not outlive the engine. It
// is made anew for each call and so names the current investor's folder.
PendingStore TTradingEngine::Pending() const {
  return PendingStore{InvestorFolder(), Window(), &firedPending_, &pendingLoaded_};
}

// Pending orders sit in the same array as the broker's orders, so emptying it also marks them as
// not loaded until they are read again.
void TTradingEngine::EmptyOrders() {
  arrays_.orders.RemoveAll();
  pendingLoaded_ = false;
}

// The text of what still fails is kept for ShowFailingStores, so the retry and the message box can
// happen at different moments.
void TTradingEngine::RetryFailingStores() {
  const std::vector<UnsavedStore> failing = RetryTradingStores();
  ShowStopSaveState();
  unsavedText_ = UnsavedStoresText(failing);
  if (!unsavedText_.empty()) WriteTradeLog('c', unsavedText_.c_str(), 1);
}

void TTradingEngine::ShowFailingStores() {
  if (unsavedText_.empty() || !TradingStoresFailing()) return;
  // A copy: the box's loop may try the stores again.
  const std::string text = unsavedText_;
  MessageBox(Window(), text.c_str(), "错误", MB_ICONWARNING | MB_TOPMOST);
}

// A window given at construction wins; otherwise the main frame is asked each time, so the engine
// can be made before that window exists. Null when there is neither.
HWND TTradingEngine::Window() const { return frame_ || !mainFrame_ ? frame_ : mainFrame_->FrameWindow(); }

std::unique_ptr<ITradingEngine> MakeTradingEngine(IMainFrame &frame) {
  auto engine = std::make_unique<TTradingEngine>(nullptr);
  engine->SetFrame(&frame);
  engine->SetUserFolder(UserPath);
  return engine;
}

// Cleared before the call, so the caller gets an empty text when the plug-in has no such entry.
void TTradingEngine::GetInvestorAccount(char account[16]) {
  std::memset(account, 0, 16);
  if (TradeGate.GetInvestor()) TradeGate.GetInvestor()(nullptr, account, nullptr);
}

namespace {

// Events whose lParam is a plain number, not a block of the plug-in's pool.
bool IsPlainNumberEvent(uint16_t code, uint16_t status) {
  // Treating such a number as an address would hand a false block to the plug-in's free function.
  // Code 14 is a number on success but carries a text block on failure.
  return code == 2 || code == 3 || code == 30 || (code == 14 && status == 0);
}

}  // namespace

// The raised serial lets a waiting re-login see that its session is over. The plug-in is closed
// before the queue is emptied, so events it posted up to then are caught too.
void TTradingEngine::TradeFinalize() {
  ++sessionSerial_;
  // Nothing waits for an ended session: a re-login that waited is given up.
  if (reloginWaiting_) EndReloginWait();
  // The stores whose latest save failed are tried once more as the session ends (the
  // retry goes on after it; the close names what still fails).
  if (TradingStoresFailing()) {
    RetryTradingStores();
    ShowStopSaveState();
  }
  if (!TradeGate.TradeFinalize()) return;
  TradeGate.TradeFinalize()();
  // Events of the finished session still queued are dropped unread. The plug-in keeps its
  // pool for the life of the library, so each dropped event's block is given back.
  MSG msg;
  // The filter takes the trade events alone; other messages of the window stay in the queue.
  while (PeekMessage(&msg, Window(), kTradeEventMessage, kTradeEventMessage, PM_REMOVE)) {
    const uint16_t code = LOWORD(msg.wParam), status = HIWORD(msg.wParam);
    if (IsPlainNumberEvent(code, status) || msg.lParam == 0 || !TradeGate.TraderDllFree()) continue;
    TradeGate.TraderDllFree()(reinterpret_cast<void *>(msg.lParam));
  }
}

// Sends the engine an event without a block, so the next step runs after the present handler has
// returned. Status 4 with code 23 or 36 stands for an answer without data and moves the login
// chain past a step that could not be asked.
void TTradingEngine::PostSelf(int code, int status) {
  PostMessage(Window(), kTradeEventMessage, MAKEWPARAM(code, status), 0);
}

// The common way out of a failed login step. The text comes last, after the panel has been set
// back to its state without a session.
void TTradingEngine::LeaveSession(const std::string &text) {
  panel_->OnTradeCloseClick();
  TradeFinalize();
  panel_->SetupTradeSession(0);
  panel_->SetLoginStatus(text);
}

void TTradingEngine::OnTradeEvent(WPARAM wParam, LPARAM lParam) {
  if (!TradeGate.Bound()) return;  // no plug-in: ignored, nothing to give a block back to
  Event e;
  e.code = LOWORD(wParam);
  e.status = HIWORD(wParam);
  e.lParam = lParam;
  // A number event gets no block, so neither a handler nor the Free below can take it for an
  // address.
  e.block = IsPlainNumberEvent(e.code, e.status) ? nullptr : reinterpret_cast<void *>(lParam);
  Dispatch(e);
  e.Free();
}

// A handler may free the block itself or leave it to OnTradeEvent; both work because Free acts
// once.
void TTradingEngine::Dispatch(Event &e) {
  switch (e.code) {
    case 2: OnConnection(static_cast<int>(e.lParam)); break;
    case 3: panel_->SelectServer(e.status); break;
    case 4: OnStatement(e); break;
    case 5: OnStatementConfirmed(e); break;
    case 6: OnInsertError(e); break;
    case 7: OnCancelResult(e); break;
    case 8: OnContract(e); break;
    case 9: OnLogin(e); break;
    case 10: OnReport(e); break;
    case 11: OnPositionRow(e); break;
    case 12: OnTradeRow(e); break;
    case 13: OnOrderRow(e); break;
    case 14: OnPasswordChanged(e); break;
    case 15: OnMaxVolume(e); break;
    case 16: OnSinglePosition(e); break;
    case 21: OnOrderReturn(e); break;
    case 22: {
      if (!e.block) {
        panel_->ShowPageStatus(1, "内存不足，部分成交未能保存，程序可能无法正常运行。", true);
        WriteTradeLog('c', "内存不足，部分成交未能保存。", 1);
        break;
      }
      // The fill is copied out and the block given back before RecordTrade, which plays sounds,
      // writes files and updates the panel.
      CNorvTradeField t;
      std::memcpy(&t, e.block, sizeof t);
      e.Free();
      Trade_Lite lite;
      TradeToLite(t, &lite);
      RecordTrade(lite, false);
      break;
    }
    case 23: OnBankRow(e); break;
    case 37: OnBankAccount(e); break;
    case 38: OnBankChanged(e); break;
    case 24: OnBankBalance(e); break;
    case 25: OnTransferRecord(e); break;
    // Both directions of a transfer share a handler, which tells them apart by the code.
    case 26:
    case 27: OnTransfer(e); break;
    case 35: OnMarginCentre(e); break;
    case 28: OnBrokerNotice(e); break;
    case 29: OnSystemMessage(e); break;
    case 30: OnSeatState(e.lParam); break;
    case 36: OnTransferLimit(e); break;
    default: break;  // nothing to do; the block (if any) is given back
  }
}

// ---- The trading market's name table ----

void TTradingEngine::FollowNameTable(int market) {
  // Instrument handles are positions in the name table, so a new table makes the stored ones
  // wrong. Contracts come first, then positions, then condition orders, because the last take
  // their handle from the contract table just renewed.
  if (market != 3) return;  // the trading market (the contracts' instruments)
  auto instrumentOf = [this](const char *field, size_t width) {
    char contract[16] = {};
    std::memcpy(contract, field, std::min(width, sizeof contract - 1));
    STKPTR stk;
    std::string code;
    // An unknown contract gets an empty handle rather than keeping one that may now name another
    // instrument.
    return lookup_(contract, &stk, &code) ? stk : STKPTR();
  };
  TradableContractTable &table = TradableContracts();
  for (int i = 0; i < table.count; ++i) {
    CContractInfo &c = table.items[i];
    c.stk = instrumentOf(c.contract, sizeof c.contract);
  }
  EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    const STKPTR stk = instrumentOf(p.contract, sizeof p.contract);
    p.market = stk.market;
    p.category = stk.category;
    p.index = stk.index;
  }
  // Makes PositionIndex rebuild: the number of records is the same, but their instrument keys have
  // moved.
  ++PositionListGeneration();
  EArray<ConditionOrder> &conditions = arrays_.conditionOrders;
  for (int i = 0; i < conditions.GetSize(); ++i) {
    ConditionOrder &o = conditions.GetItems()[i];
    const CContractInfo *info = FindTradableContract(ConditionContract(SavedOrder(o)).c_str());
    o.stk = info ? info->stk : STKPTR();
  }
  conditions_->Changed();
  quotesWaiting_.clear();  // handles of the old table
  if ((positions.GetSize() > 0 || conditions.GetSize() > 0) && MFrame) MFrame->UpdatePushSubscription(true);
}

// ---- Connection ----

void TTradingEngine::OnConnection(int state) {
  // The mark is dropped first, so an answer still coming in does not carry on the refresh that ran
  // before the change.
  panel_->SetRefreshMark(0);
  // Pages below 12 belong to the login, where the connection state is neither stored nor warned
  // about.
  if (panel_->PageId() < 12) return;
  const int previous = panel_->ConnectionState();
  panel_->SetConnectionState(state);
  // Back from a break: orders, trades and positions queried again through the orders
  // page's refresh, which empties each list with its array.
  if (previous < 0 && state > 0) panel_->RefreshAfterReconnection();
  if (state == -1 && !account_.empty()) {
    const std::string ini = InvestorIni();
    const unsigned shown = GetPrivateProfileInt("Config", "lndw", 0, ini.c_str());
    const unsigned today = TodayNumber();
    // The warning appears at most once a day for an investor. The day is written before the box
    // opens, so a further break reported while the box waits does not open a second one.
    if (shown < today) {
      char value[16];
      std::snprintf(value, sizeof value, "%u%02u%02u", today / 10000, today / 100 % 100, today % 100);
      WritePrivateProfileString("Config", "lndw", value, ini.c_str());
      MessageBox(Window(),
                 "与交易服务器的网络连接已断开，正在重新连接。网络断开期间，止损止盈、条件单等功能将不可用。  ",
                 "警告", MB_ICONWARNING | MB_TOPMOST);
    }
  }
}

// ---- The login chain ----

void TTradingEngine::WriteDailyKey(const char *file, const char *section, const char *key, const char *value) {
  // While a re-login waits, the key is also listed in [NewDay], which lets ResetDailyFile tell it
  // from the keys of the day that has ended. Without a path nothing is written.
  const std::string path = Ini(file);
  if (path.empty()) return;
  WritePrivateProfileString(section, key, value, path.c_str());
  if (reloginWaiting_) WritePrivateProfileString("NewDay", key, "1", path.c_str());
}

// Starts the file afresh when its date is not the trading day of this login. With the same date it
// returns at once, so a second login on one day keeps what was written.
void TTradingEngine::ResetDailyFile(const char *name, const char *section) {
  const std::string path = Ini(name);
  char date[16];
  GetPrivateProfileString("General", "Date", "", date, sizeof date, path.c_str());
  if (std::strncmp(date, tradeDate_.c_str(), 8) == 0) return;
  // The keys written after the broker announced this day, while the session still ran on
  // the old one (listed in [NewDay]), are this day's: the reset keeps them.
  std::vector<std::pair<std::string, std::string>> kept;
  const DayCarry carry = CarriedDay();
  const long fileDay = std::strtol(std::string(date, strnlen(date, 8)).c_str(), nullptr, 10);
  // Keys are kept only if the file is from the very day the carry started on and this login is for
  // a later one. A file from some other day is dropped whole.
  if (carry.fromDay != 0 && fileDay == carry.fromDay && std::strtol(tradeDate_.c_str(), nullptr, 10) > carry.fromDay) {
    std::vector<char> keys(4096);
    // With a null key the call returns the key names, each ended by a zero and the list by one
    // more; a result of size - 2 means they did not fit. The buffer then grows fourfold, from 4096
    // up to 16777216 bytes.
    while (GetPrivateProfileString("NewDay", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), path.c_str()) ==
               keys.size() - 2 &&
           keys.size() < (1u << 24))
      keys.resize(keys.size() * 4);
    for (const char *key = keys.data(); *key; key += std::strlen(key) + 1) {
      char value[256] = {};
      GetPrivateProfileString(section, key, "", value, sizeof value, path.c_str());
      if (value[0]) kept.emplace_back(key, value);
    }
  }
  // Deleted only after the kept values have been read. The profile cache is flushed so that the
  // writes below do not bring back the old content. [NewDay] is not written again, so a key is
  // carried over one time.
  DeleteFile(path.c_str());
  platform::FlushProfileCache();
  WritePrivateProfileString("General", "Date", tradeDate_.c_str(), path.c_str());
  for (const auto &[key, value] : kept) WritePrivateProfileString(section, key.c_str(), value.c_str(), path.c_str());
}

// Sets up the state of the new session before the panel goes on: account, trading day, log place
// and daily files. A failed login frees the block and leaves the session with the broker's text.
void TTradingEngine::OnLogin(Event &e) {
  if (!e.Ok() || !e.block) {
    const std::string text = e.Text();
    e.Free();
    LeaveSession(text);
    return;
  }
  LoginResultBlock login;
  std::memcpy(&login, e.block, sizeof login);
  e.Free();

  char name[32] = {}, account[16] = {};
  TradeGate.GetInvestor()(name, account, nullptr);
  account_ = FieldText(account, sizeof account);
  // The account becomes a folder name, so one that is not a plain name is treated as none, and the
  // steps that need the investor's folder are skipped.
  if (!IsPlainFileName(account_.c_str())) account_.clear();
  // The investor's folder holds the orders, stops and trade logs: closed to other users,
  // as the plug-in's own files are.
  if (!account_.empty()) platform::KeepToOwner((userFolder_ + account_).c_str());
  panel_->SetTitle(std::string("澜川50-启衡版 ") + FieldText(name, sizeof name));
  char date[16] = {};
  TradeGate.GetTradeDate()(date);
  tradeDate_ = FieldText(date, 8);
  // Set before the first log line of this session, which would otherwise go to the place of the
  // session before.
  SetTradeLogPlace(account_.empty() ? std::string() : InvestorFolder(), tradeDate_);
  if (!account_.empty()) {
    PurgeOldTradeLogs(userFolder_, InvestorFolder(), static_cast<unsigned>(std::strtoul(tradeDate_.c_str(), nullptr, 10)));
    // Must come before the two resets, which ask the carry whether keys of the new day are to be
    // kept.
    ReadDayCarry();
    ResetDailyFile("ordrtime.ini", "Insert");
    ResetDailyFile("scriptorder.ini", "Order");
  }
  // Automatic orders stay off until the end of the login chain, and the leftovers of an earlier
  // session are cleared: the due clean-up, the awaited bank account and the held fills.
  AutoOrdersEnabled = 0;
  staleStopFilesDue_ = false;
  bankAccountAsked_ = false;
  heldFills_.clear();
  char line[128];
  // The build number is split by decimal places: 12345678 gives 1, then 2345678 / 10000 = 234,
  // then 5678, shown as 1.234.5678.
  std::snprintf(line, sizeof line, "登录成功，%u.%u.%u，止损止盈和条件单已禁用。", kBuildNumber / 10000000,
                kBuildNumber % 10000000 / 10000, kBuildNumber % 10000);
  WriteTradeLog('c', line, 1);
  panel_->SetupTradeSession(1);
  panel_->SetPageId(2);
  // The two digits travel in one number, the first in the low 16 bits and the second above: "01"
  // gives 65536 and "10" gives 1.
  const int first = login.status[0] - '0', second = login.status[1] - '0';
  panel_->SetStatusDigits((first & 0xFFFF) | (second << 16));
  // The login report: read and deleted only inside the investor folder.
  const std::string report = FieldText(login.reportName, sizeof login.reportName);
  const std::string folder = InvestorFolder();
  std::string text;
  // The report's name comes in the event and the file is deleted after reading, so it must lie
  // directly in the investor's folder: the folder as prefix, then a plain name without a further
  // path.
  if (!account_.empty() && report.size() > folder.size() && strncasecmp(report.c_str(), folder.c_str(), folder.size()) == 0 &&
      IsPlainFileName(report.c_str() + folder.size()) && ReadWholeFile(report, &text)) {
    DeleteFile(report.c_str());
  }
  panel_->LoadConfirmText(text, false);
  // A re-login goes on without a click. Otherwise the step is skipped only for system kind 0:
  // digits "10" wait for the trader, while "11" or a first digit 0 go on.
  if (ReloginInProgress || (TradeGate.GetShortNameOfTradeSystem()(nullptr) == 0 && (first == 0 || second != 0))) {
    panel_->XPButton19Click();
  }
}

// The login stops at the notice for the trader to read it. It goes on by itself when there is no
// readable notice, or during a re-login, where nobody may be at the screen.
void TTradingEngine::OnBrokerNotice(Event &e) {
  std::string text;
  const bool ok = e.Ok() && ReadWholeFile(".\\BrokerNote.txt", &text);
  e.Free();
  panel_->SetPageId(8);
  if (ok) {
    panel_->LoadNotice(text);
    if (!ReloginInProgress) return;
  }
  panel_->XPButton19Click();
}

// Page 0 is the statement step of the login and page 16 the trader's own query; on other pages the
// answer is ignored and its block is freed by the caller.
void TTradingEngine::OnStatement(Event &e) {
  const int page = panel_->PageId();
  if (page == 0) {
    std::string text;
    // The name is copied out before the block is freed, since the file is read afterwards.
    const std::string file = e.block ? e.Text() : std::string();
    const std::string folder = InvestorFolder();
    const bool inFolder = file.size() > folder.size() && strncasecmp(file.c_str(), folder.c_str(), folder.size()) == 0 &&
                          IsPlainFileName(file.c_str() + folder.size());
    if (e.Ok() && e.block && inFolder) {
      e.Free();
      panel_->SetPageId(1);
      if (ReadWholeFile(file, &text)) DeleteFile(file.c_str());
      panel_->LoadConfirmText(text, true);
      if (ReloginInProgress) panel_->XPButton19Click();
      return;
    }
    const std::string message = e.block && !e.Ok() ? e.Text() : std::string("查询结算单失败，系统内存不足。");
    e.Free();
    panel_->SetLoginStatus(message);
    // A statement that cannot be shown does not end the login: the engine posts itself the success
    // event of the confirmation, and the chain goes on with the contracts.
    PostSelf(5, 0);
  } else if (page == 16) {
    if (e.Ok() && e.block) {
      const std::string file = e.Text();
      e.Free();
      std::string text;
      if (InInvestorFolder(file) && ReadWholeFile(file, &text)) DeleteFile(file.c_str());
      panel_->SetText("XPMemo3", text, 0);
      panel_->XPRadioButton6Click();
    } else {
      panel_->SetText("Label22", e.block ? e.Text() : std::string("查询结算单失败，系统内存不足。"), 2);
      e.Free();
    }
  }
}

// Begins the contract query. The contract step depends on a clean start, because OnContract takes
// a count of 0 as the sign to create its file anew.
void TTradingEngine::OnStatementConfirmed(Event &e) {
  if (!e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string("确认结算单失败，系统内存不足。");
    e.Free();
    LeaveSession(text);
    return;
  }
  e.Free();
  // Table, count and failure flag are reset together; a flag left from an earlier try would make
  // FinishContracts refuse a good list.
  TradableContracts().Free();
  contractCount_ = 0;
  contractFileFailed_ = false;
  panel_->ClearContractCombos();
  const int r = TradeGate.QueryContract()();
  if (r == 0) {
    panel_->SetLoginStatus("更新合约列表...");
    panel_->SetPageId(0);
    panel_->LoadConfirmText(std::string(), false);
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "查询合约失败 (%i) ", r);
    LeaveSession(text);
  }
}

// Called once for each contract and once more without a block at the end. Rows are gathered in a
// file, with the investor's settings added, and FinishContracts turns the file into the table.
void TTradingEngine::OnContract(Event &e) {
  if (!e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string("查询合约失败，系统内存不足。");
    e.Free();
    DeleteFile(Ini("Contract.dat").c_str());
    LeaveSession(text);
    return;
  }
  if (!e.block) {
    FinishContracts();
    return;
  }
  CNorvContractField row;
  std::memcpy(&row, e.block, sizeof row);
  e.Free();
  char contract[9] = {};
  std::memcpy(contract, row.contract, 7);
  STKPTR stk;
  std::string code;
  // Contracts that are closed to trading or have no instrument in the name table are left out
  // without a message and are not counted.
  if (row.tradable == 0 || !lookup_(contract, &stk, &code)) return;
  // A row whose tick or multiplier cannot price anything is not tradable.
  if (!(row.priceTick > 0 && row.priceTick < 1e12) || row.multiplier < 1) {
    // The test above is written as "not within range", so that a tick that is not a number fails
    // it as well.
    WriteTradeLog('c', (std::string("合约 ") + contract + " 的最小变动价位或合约乘数无效，不能交易。").c_str(), 1);
    return;
  }
  CContractInfo info{};
  std::memcpy(info.contract, row.contract, 7);
  std::memcpy(info.exchange, row.exchange, 7);
  info.multiplier = row.multiplier;
  info.priceTick = row.priceTick;
  const std::string ini = InvestorIni();
  // Volume and automatic stops are stored under the name table's code, not under the broker's
  // contract name.
  info.defaultVolume = ReadDefaultVolume(code.c_str(), ini.c_str());
  const AutoStopTicks buy = ReadAutoStop("AutoBuyStop", code.c_str(), ini.c_str());
  const AutoStopTicks sell = ReadAutoStop("AutoSellStop", code.c_str(), ini.c_str());
  info.buyStopLoss = buy.stopLoss;
  info.buyTakeProfit = buy.takeProfit;
  info.buyTrailing = buy.trailing;
  info.sellStopLoss = sell.stopLoss;
  info.sellTakeProfit = sell.takeProfit;
  info.sellTrailing = sell.trailing;
  info.stk = stk;
  const std::string path = Ini("Contract.dat");
  const std::string native = path.empty() ? std::string() : platform::LexicalNativePath(path);
  // The first row creates the file and so drops what a broken earlier login left; later rows
  // append to it.
  FILE *f = native.empty() ? nullptr : std::fopen(native.c_str(), contractCount_ == 0 ? "wb" : "ab");
  if (!f) {
    // One lost row spoils the list. The flag is kept until the end of the answer, where the login
    // is given up, while further rows may still arrive.
    contractFileFailed_ = true;
    panel_->SetLoginStatus("写入临时文件失败。");
    return;
  }
  const bool written = std::fwrite(&info, sizeof info, 1, f) == 1;
  std::fclose(f);
  ++contractCount_;  // counted locally; the table stays empty until the read-back
  if (!written) {
    contractFileFailed_ = true;
    panel_->SetLoginStatus("写入临时文件失败。");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "更新合约列表...%i", contractCount_);
  panel_->SetLoginStatus(text);
}

// Checks the gathered file, loads it and hands it over as the contract table. A failure on the way
// deletes the file and ends the session, so no half table is used.
void TTradingEngine::FinishContracts() {
  const std::string path = Ini("Contract.dat");
  // A row that could not be written is missing from the file: the table would lack its
  // contract (and the orders of that contract would be set aside) without a word.
  if (contractFileFailed_) {
    DeleteFile(path.c_str());
    LeaveSession("写入临时文件失败。");
    return;
  }
  if (contractCount_ < 1) {
    DeleteFile(path.c_str());
    LeaveSession("没有可以交易的合约。");
    return;
  }
  const std::string native = platform::LexicalNativePath(path);
  auto fail = [&](FILE *f, const char *text) {
    if (f) std::fclose(f);
    DeleteFile(path.c_str());
    LeaveSession(text);
  };
  FILE *f = std::fopen(native.c_str(), "rb");
  if (!f) return fail(nullptr, "读取临时文件失败。");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // The 64 is the size of one written record: 3 contracts need 192 bytes. A short write or a stray
  // row shows here, and a change of CContractInfo's size needs this figure changed too.
  if (size != static_cast<long>(contractCount_) * 64) return fail(f, "写入临时文件失败。");
  auto *table = new (std::nothrow) CContractInfo[static_cast<size_t>(contractCount_)];
  if (!table) return fail(f, "内存不足。");
  for (int i = 0; i < contractCount_; ++i) {
    if (std::fread(&table[i], sizeof(CContractInfo), 1, f) != 1) {
      delete[] table;
      return fail(f, "读取临时文件失败。");
    }
    table[i].stk.Rederive();
  }
  std::fclose(f);
  DeleteFile(path.c_str());
  // The table passes into the ownership of TradableContracts, so it is not freed here; the failure
  // paths above free it themselves.
  TradableContracts().Take(table, contractCount_);
  for (int i = 0; i < TradableContracts().count; ++i) panel_->AddContractToCombos(TradableContracts().items[i].contract);
  LoadShortCuts(InvestorIni().c_str());
  // These loads come after the table is in place, because condition orders find their contract and
  // instrument through it. Only then does the order query start.
  LoadPendingOrders(arrays_.orders, Pending());
  ext_->LoadConditionOrders(tradeDate_.c_str());
  ext_->LoadPresets();
  panel_->SetPageId(3);
  panel_->SetRefreshMark(0);
  panel_->XPButton4Click();
}

// ---- List queries ----
// The queries themselves are sent by the lists' refreshes on the panel (XPButton4Click,
// XPButton20Click, OnPositionRefreshClick), which empty each list with its array; the rows
// and the end of each answer come here. A page's memory marker holds until a query of its
// list ends without a shortage.

void TTradingEngine::FillInsertTime(CNorvOrderField *order, bool fromReturn) {
  // Gives an order its insert time. A time that came with a return is stored under the order
  // reference; a row without one looks it up there. A return that finds nothing takes the local
  // clock, while a queried row stays empty, since the present time would be wrong for an old
  // order.
  char ref[14] = {};
  std::memcpy(ref, order->orderRef, 13);
  const char *key = StripSpaces(ref);
  const std::string ini = Ini("ordrtime.ini");
  // The reference becomes a key of the ini file, so one that is empty or has odd characters is not
  // used for it.
  const bool plainKey = IsPlainFileName(key) && !ini.empty();
  if (order->insertTime[0]) {
    if (fromReturn && plainKey) WriteDailyKey("ordrtime.ini", "Insert", key, FieldText(order->insertTime, 9).c_str());
    return;
  }
  char time[9] = {};
  if (plainKey) GetPrivateProfileString("Insert", key, "", time, sizeof time, ini.c_str());
  if (!time[0] && fromReturn) std::snprintf(time, sizeof time, "%s", LocalClock().c_str());
  std::memcpy(order->insertTime, time, sizeof order->insertTime);
}

// Serves three kinds of event: a failure, one order row, and the end of the answer, which has no
// block. The end runs the follow-up work over the whole list and starts the next query.
void TTradingEngine::OnOrderRow(Event &e) {
  const int page = panel_->PageId();
  if (!e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string("查询当日委托失败，系统内存不足。");
    e.Free();
    panel_->SetRefreshMark(0);
    ordersMemoryMessage_ = false;
    // During the login a failed query ends the session. Later it is reported, with a box unless
    // the trader already looks at the page that shows the message.
    if (page == 3) return LeaveSession(text);
    panel_->ShowPageStatus(0, text, true);
    if (page != 13) {
      MessageBox(Window(), text.c_str(), "提示", MB_ICONERROR | MB_TOPMOST);
      panel_->FocusOrderPanel();
    }
    return;
  }
  if (e.block) {
    CNorvOrderField order;
    std::memcpy(&order, e.block, sizeof order);
    e.Free();
    FillInsertTime(&order, false);
    if (AddOrder(arrays_.orders, order) < 0) {
      ordersMemoryMessage_ = true;
      panel_->ShowPageStatus(0, "内存不足，部分委托未能保存，程序可能无法正常运行。", true);
      if (page == 3) panel_->SetLoginStatus("内存不足，部分委托未能保存，程序可能无法正常运行。");
    } else if (page == 3) {
      char text[64];
      std::snprintf(text, sizeof text, "正在查询当日委托...%i", arrays_.orders.GetSize());
      panel_->SetLoginStatus(text);
    }
    return;
  }
  // The usual hint would cover the memory warning, so it is written only if no row was lost; the
  // marker is then ready for the next query.
  if (!ordersMemoryMessage_) panel_->ShowPageStatus(0, "提示: 双击未完成的委托即可撤单", false);
  ordersMemoryMessage_ = false;
  SortOrders(arrays_.orders);
  RecalcFrozenVolumes(PositionList(), arrays_.orders);
  LoadPendingOrders(arrays_.orders, Pending());
  panel_->OnOrderRadioClick();
  // The scripts learn what the query says of their orders (filled during a break).
  for (int i = 0; i < arrays_.orders.GetSize(); ++i) OnScriptOrderReturn(&arrays_.orders.GetItems()[i]);
  if (page == 3) {
    panel_->SetPageId(4);
    // The trade query follows in the login and also in a full refresh, marked by 1; an order
    // refresh alone stops here.
    panel_->XPButton20Click();
  } else if (panel_->RefreshMark() == 1) {
    panel_->XPButton20Click();
  }
}

// Leaves '0' for opening, '1' for closing and '3' for closing today's part. The '3' survives only
// on exchanges that keep the two closings apart; an unknown contract counts as one that does not.
void TTradingEngine::NormaliseOpenClose(Trade_Lite *t) {
  if (t->openClose == '3') {
    char contract[9] = {};
    std::memcpy(contract, t->contract, 8);
    const CContractInfo *info = FindTradableContract(contract);
    if (!(info && IsCloseTodayExchange(info->exchange))) t->openClose = '1';
  } else if (t->openClose == '2' || t->openClose == '4') {
    t->openClose = '1';
  }
}

// Tells whether the fill is in the list already, from a query or a push. A fill without a trade
// number cannot be recognised and counts as new. The direction is part of the comparison, so the
// same number on the other side is another trade.
bool TTradingEngine::TradeKnown(const Trade_Lite &t) const {
  if (!t.tradeNo[0]) return false;
  for (int i = 0; i < arrays_.trades.GetSize(); ++i) {
    const Trade_Lite &s = arrays_.trades.GetItems()[i];
    if (s.direction == t.direction && strncasecmp(s.contract, t.contract, sizeof s.contract) == 0 &&
        std::strncmp(s.tradeNo, t.tradeNo, sizeof s.tradeNo) == 0)
      return true;
  }
  return false;
}

// Works like OnOrderRow, one step later in the chain. It relies on the orders being in place,
// because a trade may need its order to be completed.
void TTradingEngine::OnTradeRow(Event &e) {
  const int page = panel_->PageId();
  if (!e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string("查询当日成交失败，系统内存不足。");
    e.Free();
    panel_->SetRefreshMark(0);
    tradesMemoryMessage_ = false;
    if (page == 4) return LeaveSession(text);
    panel_->ShowPageStatus(1, text, true);
    if (page != 14) {
      MessageBox(Window(), text.c_str(), "提示", MB_ICONERROR | MB_TOPMOST);
      panel_->FocusOrderPanel();
    }
    return;
  }
  if (e.block) {
    CNorvTradeField row;
    std::memcpy(&row, e.block, sizeof row);
    e.Free();
    Trade_Lite t;
    TradeToLite(row, &t);
    // A row without the system order number takes it from the order with the same reference.
    if (!t.systemOrderNo[0]) {
      char ref[14] = {};
      std::memcpy(ref, t.orderRef, 13);
      FindOrderRef(arrays_.orders, ref, t.systemOrderNo);
    }
    NormaliseOpenClose(&t);
    if (TradeKnown(t)) return;  // pushed meanwhile: recorded already
    if (arrays_.trades.Add(t) < 0) {
      tradesMemoryMessage_ = true;
      panel_->ShowPageStatus(1, "内存不足，部分成交未能保存，程序可能无法正常运行。", true);
      if (page == 4) panel_->SetLoginStatus("内存不足，部分成交未能保存，程序可能无法正常运行。");
    } else if (page == 4) {
      char text[64];
      std::snprintf(text, sizeof text, "正在查询当日成交...%i", arrays_.trades.GetSize());
      panel_->SetLoginStatus(text);
    }
    return;
  }
  if (!tradesMemoryMessage_) panel_->ShowPageStatus(1, "", false);
  tradesMemoryMessage_ = false;
  SortTrades(arrays_.trades);
  panel_->OnTradeRadioClick();
  if (page == 4) {
    panel_->SetPageId(5);
    // The position query comes last, since AddPositionRow is given the trades as well as the row.
    panel_->OnPositionRefreshClick();
  } else if (panel_->RefreshMark() == 1) {
    panel_->OnPositionRefreshClick();
  }
}

// The rows build the position list; the end of the answer brings back the stops, fired marks and
// held fills in that order, and then redraws. During the login it goes on to the banks.
void TTradingEngine::OnPositionRow(Event &e) {
  const int page = panel_->PageId();
  if (!e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string("查询持仓失败，系统内存不足。  ");
    e.Free();
    panel_->SetRefreshMark(0);
    positionsMemoryMessage_ = false;
    staleStopFilesDue_ = false;
    if (page == 5) return LeaveSession(text);
    panel_->ShowPageStatus(2, text, true);
    if (page != 15) {
      MessageBox(Window(), text.c_str(), "提示", MB_ICONERROR | MB_TOPMOST);
      panel_->FocusOrderPanel();
    }
    return;
  }
  if (e.block) {
    CNorvPositionField row;
    std::memcpy(&row, e.block, sizeof row);
    e.Free();
    if (!AddPositionRow(PositionList(), arrays_.trades, row)) {
      positionsMemoryMessage_ = true;
      panel_->ShowPageStatus(2, "内存不足，部分持仓未能保存，程序可能无法正常运行。", true);
      if (page == 5) panel_->SetLoginStatus("内存不足，部分持仓未能保存，程序可能无法正常运行。");
    }
    return;
  }
  if (!positionsMemoryMessage_) {
    panel_->ShowPageStatus(2, "提示: 双击持仓合约即可平仓", false);
    // The hint has just overwritten the status line, so the save warning counts as not shown and
    // ShowStopSaveState below writes it again if it still holds.
    stopSaveShown_ = false;
  }
  SortPositions(PositionList());
  RecalcFrozenVolumes(PositionList(), arrays_.orders);
  const unsigned day = static_cast<unsigned>(std::strtoul(tradeDate_.c_str(), nullptr, 10));
  const DayCarry carry = CarriedDay();
  // The marks get the same change of day as the entries read from the files. The expiry is part of
  // what identifies an entry, so a mark left on the old day would no longer match.
  for (FiredStop &f : firedStops_) f.expiry = carry.Day(f.expiry, f.setTime, day);
  const bool shortage = LoadStopOrders(PositionList(), InvestorFolder(), day, carry) == 1;
  if (shortage) panel_->ShowPageStatus(2, "警告: 内存不足，止损止盈单未能完全读入", true);
  SetStopListsLoaded(true);
  // Runs after the load and before the lists are used, so an entry that has fired cannot trigger
  // again from a file whose save had failed.
  ApplyFiredStops(PositionList(), InvestorFolder(), firedStops_);
  // A login's lists are read for a later day: the entries of the old day are carried over
  // once.
  if (page == 5 && carry.fromDay != 0 && static_cast<int64_t>(day) > carry.fromDay) {
    // The empty carry is saved while the account still matches, which removes the keys from the
    // ini; SaveDayCarry sees the carry through that account, so it is cleared afterwards.
    dayCarry_ = DayCarry{};
    SaveDayCarry();
    dayCarryAccount_.clear();
  }
  // The files of keys without a position are emptied only after a user's login, once the
  // login-time check has been confirmed: a reply of a reconnection or a refresh that
  // briefly lacks a position must not wipe that position's stops.
  staleStopFilesDue_ = page == 5 && !ReloginInProgress && !shortage && !positionsMemoryMessage_;
  positionsMemoryMessage_ = false;
  if (!heldFills_.empty()) {
    FillContext context;
    context.investorFolder = InvestorFolder();
    context.tradingDay = day;
    context.stopExpiredDefault = Params().StopExpiredDefault;
    // The fills are moved out before the work begins, so the member is empty and ready for new
    // ones while the old ones get their stops.
    const std::vector<Trade_Lite> held = std::move(heldFills_);
    heldFills_.clear();
    for (const Trade_Lite &t : held) AttachStopsOfHeldFill(PositionList(), t, context);
  }
  ShowStopSaveState();
  panel_->RefillPositions();
  if (ActiveStopOrderDlg) ActiveStopOrderDlg->RefreshIfShowing(nullptr);
  if (MFrame) MFrame->UpdatePushSubscription(true);
  // Bank data is asked for in the login alone. If the plug-in lacks the query or refuses it, the
  // posted event stands for the end of an empty answer.
  if (page == 5) {
    arrays_.banks.RemoveAll();
    panel_->ClearBanks();
    if (TradeGate.QueryBank() && TradeGate.QueryBank()() == 0) {
      panel_->SetLoginStatus("正在查询转帐银行...");
    } else {
      PostSelf(23, 4);
    }
  }
  panel_->SetRefreshMark(0);
}

// ---- Banks ----

namespace {

// The bank record of an id, or -1.
int FindBank(const EArray<CNorvTransferBankField> &banks, const std::string &id) {
  for (int i = 0; i < banks.GetSize(); ++i) {
    const CNorvTransferBankField &b = banks.GetItems()[i];
    if (FieldText(b.bankId, sizeof b.bankId) == id) return i;
  }
  return -1;
}

// An account with every character but the last 4 shown as '*' (4 or fewer: whole).
std::string MaskedAccount(const CNorvTransferBankField &bank) {
  std::string account = FieldText(bank.bankAccount, sizeof bank.bankAccount);
  if (account.size() > 4) account = std::string(account.size() - 4, '*') + account.substr(account.size() - 4);
  return account;
}

constexpr const char *kAccountAsked = "X";  // the account of a bank whose account query runs

}  // namespace

// System kinds 1 and 2 show the masked account behind the name; the others show the name alone.
std::string TTradingEngine::BankItemText(const CNorvTransferBankField &bank) const {
  const std::string name = FieldText(bank.bankName, sizeof bank.bankName);
  const int kind = TradeGate.GetShortNameOfTradeSystem()(nullptr);
  return kind == 1 || kind == 2 ? name + " " + MaskedAccount(bank) : name;
}

// Adds a bank for each row; an event without a block or with an error ends the list. An error is
// shown but does not stop the login, which goes on with the banks received.
void TTradingEngine::OnBankRow(Event &e) {
  if (e.Ok() && e.block) {
    CNorvTransferBankField bank;
    std::memcpy(&bank, e.block, sizeof bank);
    e.Free();
    const std::string id = FieldText(bank.bankId, sizeof bank.bankId);
    const std::string name = FieldText(bank.bankName, sizeof bank.bankName);
    // The name is stored under the id because a later change notice is given its name from here.
    // The id is part of a key and must be a plain name.
    if (IsPlainFileName(id.c_str()) && !account_.empty()) {
      WritePrivateProfileString("Bank", ("B" + id).c_str(), name.c_str(), Ini("consign.ini").c_str());
    }
    // Item i of the combo box is bank record i: no item without its record.
    if (arrays_.banks.Add(bank) < 0) return;
    panel_->AddBank(BankItemText(bank));
    return;
  }
  if (!e.Ok() && e.block) panel_->SetLoginStatus(e.Text(), true);
  e.Free();
  AfterBanks();
}

// Without a bank there is neither an account nor a limit to ask for, so the posted event jumps to
// the last step of the login.
void TTradingEngine::AfterBanks() {
  if (panel_->BankCount() == 0) {
    PostSelf(36, 4);
    return;
  }
  panel_->SelectFirstBank();
  if (!AskNextBankAccount()) AskTransferLimit();
}

// Asks for one account at a time, for the first bank that has none; OnBankAccount calls it again
// for the next. False when nothing was asked: no such query, a refusal, or no bank left.
bool TTradingEngine::AskNextBankAccount() {
  if (!TradeGate.QueryBankAccount()) return false;
  for (int i = 0; i < arrays_.banks.GetSize(); ++i) {
    CNorvTransferBankField &bank = arrays_.banks.GetItems()[i];
    if (bank.bankAccount[0]) continue;
    const std::string id = FieldText(bank.bankId, sizeof bank.bankId);
    if (TradeGate.QueryBankAccount()(id.c_str()) != 0) return false;
    // The placeholder is not empty, so this bank is not asked a second time, and it marks the bank
    // if the answer never comes.
    std::snprintf(bank.bankAccount, sizeof bank.bankAccount, "%s", kAccountAsked);
    bankAccountAsked_ = true;
    panel_->SetLoginStatus("正在查询银行帐号...");
    return true;
  }
  return false;
}

// The limit is asked with the first bank alone. If it cannot be asked, the posted event leads to
// OnTransferLimit with a limit of 0.
void TTradingEngine::AskTransferLimit() {
  if (TradeGate.QueryFutureToBankLimit() && arrays_.banks.GetSize() > 0) {
    const CNorvTransferBankField &first = arrays_.banks.GetItems()[0];
    const std::string id = FieldText(first.bankId, sizeof first.bankId);
    if (TradeGate.QueryFutureToBankLimit()(id.c_str(), first.spare) == 0) {
      panel_->SetLoginStatus("正在查询转帐限额...");
      return;
    }
  }
  PostSelf(36, 4);
}

// A row puts the account into its bank, replacing the placeholder; the end of the answer asks for
// the next bank or, with none left, tidies up and goes on to the limit.
void TTradingEngine::OnBankAccount(Event &e) {
  if (e.Ok() && e.block) {
    CNorvTransferBankField answer;
    std::memcpy(&answer, e.block, sizeof answer);
    e.Free();
    const int i = FindBank(arrays_.banks, FieldText(answer.bankId, sizeof answer.bankId));
    if (i < 0) return;
    CNorvTransferBankField &bank = arrays_.banks.GetItems()[i];
    std::memcpy(bank.bankAccount, answer.bankAccount, sizeof bank.bankAccount);
    // The field may arrive filled to the brim, so its last byte is made a zero before it is used
    // as a text.
    bank.bankAccount[sizeof bank.bankAccount - 1] = 0;
    panel_->SetBank(i, BankItemText(bank));
    return;
  }
  e.Free();
  // The end of an answer moves the login chain on only while it waits for one.
  if (!bankAccountAsked_) return;
  bankAccountAsked_ = false;
  if (e.Ok() && AskNextBankAccount()) return;
  // A bank whose account never came (still the placeholder) cannot be used for a transfer:
  // it leaves the array and the combo box, also when the account query failed.
  for (int i = arrays_.banks.GetSize() - 1; i >= 0; --i) {
    // The loop runs from the end because removing an item moves those behind it. Array and combo
    // box lose the same index, which keeps item i and record i together.
    if (FieldText(arrays_.banks.GetItems()[i].bankAccount, sizeof(CNorvTransferBankField::bankAccount)) ==
        kAccountAsked) {
      arrays_.banks.RemoveAt(i);
      panel_->RemoveBank(i);
    }
  }
  if (panel_->BankCount() > 0) panel_->SelectFirstBank();
  AskTransferLimit();
}

// A notice with an account updates or adds the bank, one without an account removes it. Outside
// the login this is what keeps array and combo box current.
void TTradingEngine::OnBankChanged(Event &e) {
  if (!e.Ok() || !e.block) return;
  CNorvTransferBankField changed;
  std::memcpy(&changed, e.block, sizeof changed);
  e.Free();
  changed.bankAccount[sizeof changed.bankAccount - 1] = 0;
  const std::string id = FieldText(changed.bankId, sizeof changed.bankId);
  const bool hasAccount = changed.bankAccount[0] != 0;
  const int i = FindBank(arrays_.banks, id);
  if (i >= 0) {
    if (hasAccount) {
      CNorvTransferBankField &bank = arrays_.banks.GetItems()[i];
      std::memcpy(bank.bankAccount, changed.bankAccount, sizeof bank.bankAccount);
      panel_->SetBank(i, BankItemText(bank));
    } else {
      arrays_.banks.RemoveAt(i);
      panel_->RemoveBank(i);
    }
    return;
  }
  // A removal notice for a bank that is not listed has nothing to do.
  if (!hasAccount) return;
  // A new bank takes the name its id was stored under at the bank query.
  CNorvTransferBankField bank = changed;
  std::memset(bank.bankName, 0, sizeof bank.bankName);
  if (IsPlainFileName(id.c_str()) && !account_.empty()) {
    GetPrivateProfileString("Bank", ("B" + id).c_str(), "", bank.bankName, sizeof bank.bankName,
                            Ini("consign.ini").c_str());
  }
  if (arrays_.banks.Add(bank) < 0) return;
  panel_->AddBank(FieldText(bank.bankName, sizeof bank.bankName) + " " + MaskedAccount(bank));
}

// The last step of the login chain. A missing or failed answer leaves the limit at 0, which
// ShowTransferLimit shows as no text, and the login still finishes.
void TTradingEngine::OnTransferLimit(Event &e) {
  int32_t limit = 0;
  if (e.Ok() && e.block) std::memcpy(&limit, e.block, sizeof limit);
  e.Free();
  panel_->SetTransferLimit(limit);
  // A re-login arms at once, unless it brought back a condition order set aside by an
  // earlier session (its contract was missing from the table then): the trader has not
  // seen it since, and the check waits for his confirmation.
  const bool broughtBack = ext_->OrdersBroughtBack() > 0;
  if (ReloginInProgress && !broughtBack) {
    panel_->XPButton50Click();
    return;
  }
  if (ReloginInProgress) WriteTradeLog('c', "读入了此前因合约不在合约表中而搁置的条件单，请检查后确认。", 1);
  // Orders kept on this computer could act by themselves, so the trader sees them on page 9 first.
  // With none there is nothing to check and the step is confirmed at once.
  if (panel_->HasLocalOrders()) {
    panel_->FillLoginOrderCheck();
    panel_->SetPageId(9);
  } else {
    panel_->XPButton50Click();
  }
}

// ---- Order and trade returns ----

void TTradingEngine::RecordTrade(const Trade_Lite &in, bool fromReturn) {
  (void)fromReturn;
  Trade_Lite t = in;
  // A fill without units is dropped before it can clear the panel's figures or reach the list.
  if (t.volume < 1) return;
  // A fill changes the funds and the openable volume: the classic panel's figures go.
  if (!Params().SimpleUI) {
    panel_->SetText("XPEdit6", "", 0);
    panel_->SetText("XPEdit7", "", 0);
  }
  // The queries and the pushed returns can both bring a fill. Stopping here keeps it from
  // sounding, being listed and getting its stops twice.
  if (TradeKnown(t)) return;  // the same fill queried and pushed
  const TradeParams &p = Params();
  if (p.PlayDealSound && !p.DealSound.empty()) PlaySound(p.DealSound.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
  // Normalised after the check above, which does not look at this field, and before the fill is
  // stored, so the stored fills share one set of codes.
  NormaliseOpenClose(&t);
  const int index = arrays_.trades.Add(t);
  if (index < 0) {
    panel_->ShowPageStatus(1, "内存不足，部分成交未能保存，程序可能无法正常运行。", true);
    WriteTradeLog('c', "内存不足，部分成交未能保存。", 1);
    return;
  }
  // Placed by its time first: the trade list is refilled from the array as it then is, so
  // that no row's index names another trade.
  SortLastTrade(arrays_.trades);
  panel_->TradeAdded(index);
  if (!StopListsLoaded()) {
    // The position list is being rebuilt (its stops not read back yet): the rebuilt list
    // holds this fill, and its automatic stops wait for the lists, so that no save here
    // replaces a file whose entries are not in memory.
    if (t.openClose == '0') heldFills_.push_back(t);
    return;
  }
  FillContext context;
  context.investorFolder = InvestorFolder();
  context.tradingDay = static_cast<unsigned>(std::strtoul(tradeDate_.c_str(), nullptr, 10));
  context.stopExpiredDefault = Params().StopExpiredDefault;
  // A number from 0 up is the one record that changed, whose row is redrawn alone.
  // kFillListRebuilt means rows came or went, and any other result leaves the panel as it is.
  const int changed = AttachStopsOnTrade(PositionList(), arrays_.trades, t, context);
  if (changed == kFillListRebuilt) {
    // A record came or went: every row rebuilt, the order contract set again (its rows
    // moved) and the quotes subscribed again.
    panel_->RefillPositions();
    panel_->OrderContractAgain();
    if (MFrame) MFrame->UpdatePushSubscription(true);
    if (ActiveStopOrderDlg) ActiveStopOrderDlg->RefreshIfShowing(nullptr);
  } else if (changed >= 0) {
    panel_->PositionChanged(changed);
    if (ActiveStopOrderDlg) ActiveStopOrderDlg->RefreshIfShowing(&PositionList().GetItems()[changed]);
  }
  ShowStopSaveState();
}

// Acts once after a login: the flag is cleared before the test, so if the lists are not loaded at
// that moment the clean-up is dropped, not put off. Emptying files against an incomplete position
// list would wipe stops that are still wanted.
void TTradingEngine::ClearStaleStopFiles() {
  if (!staleStopFilesDue_) return;
  staleStopFilesDue_ = false;
  if (StopListsLoaded()) ClearOrphanStopFiles(PositionList(), InvestorFolder());
}

bool TTradingEngine::StopSaveFailed() const { return StopFilesFailing(); }

void TTradingEngine::RetryFailedSaves() {
  // Every five seconds while a store could not be written: a fired item must not stay in
  // a file that a next run reads. Each file is written as its latest save had it, also
  // after its session has ended.
  if (!TradingStoresFailing()) return;
  // Counts the calls: four return here and the fifth tries again and starts a new count.
  if (++retryCounter_ < 5) return;
  retryCounter_ = 0;
  RetryTradingStores();
  ShowStopSaveState();
}

// Writes on a change alone. Writing each time would cover other messages of the same status line;
// going back to good clears the line.
void TTradingEngine::ShowStopSaveState() {
  const bool failing = StopFilesFailing();
  if (failing == stopSaveShown_) return;
  stopSaveShown_ = failing;
  panel_->ShowPageStatus(2, failing ? kStopSaveFailedText : "", failing);
}

// Merges one pushed return into the order list. Returns can be late, repeated or out of order, so
// the stored figures decide what is believed. A total volume of 0 marks a trade return, whose fill
// is recorded first; the order's own fields follow below for both kinds.
void TTradingEngine::OnOrderReturn(Event &e) {
  if (!e.block) {
    panel_->ShowPageStatus(0, "内存不足，部分委托未能保存，程序可能无法正常运行。", true);
    WriteTradeLog('c', "内存不足，部分委托未能保存。", 1);
    return;
  }
  CNorvOrderField block;
  std::memcpy(&block, e.block, sizeof block);
  e.Free();
  char ref[14] = {};
  std::memcpy(ref, block.orderRef, 13);
  int index = FindOrderIndex(arrays_.orders, ref);

  if (block.volume == 0) {
    // A trade return: the trade record, then the order's fields.
    CNorvTradeField trade;
    std::memset(&trade, 0, sizeof trade);
    std::memcpy(trade.contract, block.contract, 7);
    std::memcpy(trade.orderRef, block.orderRef, 12);
    std::memcpy(trade.tradeNo, block.tradeNo, 20);
    std::memcpy(trade.systemOrderNo, block.systemOrderNo, 20);
    std::memcpy(trade.tradeTime, block.insertTime, 8);
    trade.direction = block.direction;
    trade.openClose = block.openClose;
    trade.hedge = block.hedge;
    trade.price = block.price;
    trade.volume = block.tradedVolume;
    if (index >= 0) {
      CNorvOrderField &stored = arrays_.orders.GetItems()[index];
      // R is what the stored order still has open, S what was open before this fill by the
      // return's own figures; comparing them shows whether the fill is already counted. In 64
      // bits, so the sum cannot overflow.
      const int64_t R = static_cast<int64_t>(stored.volume) - stored.tradedVolume;
      const int64_t S = static_cast<int64_t>(block.remainingVolume) + block.tradedVolume;
      // With volume 10 and 4 traded, R is 6. A fill of 2 with 4 left gives S = 6 and traded
      // becomes 6. A fill of 2 with 1 left gives S = 3, so fills were missed and traded becomes 10
      // - 1 = 9. A fill of 2 with 6 left gives S = 8: the stored order is already ahead and keeps
      // its figures.
      if (R < S) {
        MergeOrder(&block, stored);
      } else {
        stored.orderStatus = block.orderStatus;
        stored.submitStatus = block.submitStatus;
        std::memcpy(stored.statusText, block.statusText, sizeof stored.statusText);
        std::memcpy(stored.systemOrderNo, block.systemOrderNo, sizeof stored.systemOrderNo);
        if (R == S) stored.tradedVolume += block.tradedVolume;
        else stored.tradedVolume = stored.volume - block.remainingVolume;
        // The rest is a figure of the return; stored orders keep 0 here and are judged by volume
        // and traded volume.
        stored.remainingVolume = 0;
        MergeOrder(&block, stored);
      }
    }
    Trade_Lite lite;
    TradeToLite(trade, &lite);
    RecordTrade(lite, true);
    // Looked up again, as RecordTrade has run a good deal of other code, the panel's included,
    // since the index was found.
    index = FindOrderIndex(arrays_.orders, ref);
  } else if (index >= 0) {
    const CNorvOrderField &stored = arrays_.orders.GetItems()[index];
    const bool storedFinal = stored.orderStatus == '0' || stored.orderStatus == '5';
    const bool blockFinal = block.orderStatus == '0' || block.orderStatus == '5';
    // A late return must not take an order backwards: fewer units traded than stored, or an open
    // state after a final one ('0' or '5'), means the stored figures win.
    if (stored.tradedVolume > block.tradedVolume || (storedFinal && !blockFinal)) {
      // A cancel return reports the cancelled rest, not what traded: it keeps its final
      // state and takes the stored figures, so that a partly filled order still ends.
      const bool keepFinal = blockFinal && !storedFinal;
      // Saved before the merge, which overwrites them. With 3 units stored as traded and a final
      // return saying 0, the result keeps the 3 and still takes the final state.
      const char status = block.orderStatus, submit = block.submitStatus;
      char text[sizeof block.statusText];
      std::memcpy(text, block.statusText, sizeof text);
      MergeOrder(&block, stored);
      if (keepFinal) {
        block.orderStatus = status;
        block.submitStatus = submit;
        if (text[0]) std::memcpy(block.statusText, text, sizeof text);
      }
    }
  }

  FillInsertTime(&block, true);

  if (index >= 0) {
    CNorvOrderField &stored = arrays_.orders.GetItems()[index];
    MergeOrder(&stored, block);
    // The order has been answered, so the tick stamped when it was first seen is taken away.
    stored.hostValue = 0;
    // The merged order replaces the return, so the frozen volume at the end is worked out from the
    // complete figures.
    block = stored;
    OnScriptOrderReturn(&arrays_.orders.GetItems()[index]);
    panel_->OrderChanged(index);
  } else if (block.tradedVolume >= 0) {
    CNorvOrderField fresh;
    std::memset(&fresh, 0, sizeof fresh);
    MergeOrder(&fresh, block);
    if (fresh.orderStatus == '3' && fresh.submitStatus == '0') {
      // The tick is stamped on an order first seen with status '3' and submit status '0'. As 0
      // means no stamp, a tick of exactly 0 is stored as 1.
      const DWORD tick = GetTickCount();
      fresh.hostValue = static_cast<int32_t>(tick == 0 ? 1 : tick);
    }
    if (block.price == 0 && block.priceType == '2') {
      fresh.price = 0;
      fresh.priceType = '1';  // a market order reported at price 0
    }
    fresh.remainingVolume = 0;
    const int added = arrays_.orders.Add(fresh);
    // The scripts are told before the panel is touched, and get a null when the order could not be
    // stored.
    OnScriptOrderReturn(added >= 0 ? &arrays_.orders.GetItems()[added] : nullptr);
    if (added < 0) {
      panel_->ShowPageStatus(0, "内存不足，部分委托未能保存，程序可能无法正常运行。", true);
      WriteTradeLog('c', "内存不足，部分委托未能保存。", 1);
    } else if (HasPendingOrders(arrays_.orders)) {
      // With pending orders in the array the new one is not in its place at the end, so the list
      // is sorted and shown again; otherwise one new row is enough.
      SortOrders(arrays_.orders);
      panel_->OnOrderRadioClick();
    } else {
      panel_->OrderAdded(added);
    }
  }
  // A return for an unknown order with a negative traded volume was not stored, so it must not
  // touch the frozen volumes either.
  if (index >= 0 || block.tradedVolume >= 0) {
    if (RecalcFrozenVolume(PositionList(), arrays_.orders, block)) panel_->ShowAvailableVolumes();
  }
}

// ---- Errors, notices, seats ----

void TTradingEngine::OnInsertError(Event &e) {
  if (e.Ok()) return;
  if (!e.block) {
    MessageBox(Window(), "系统内存不足。", "错误", MB_ICONERROR | MB_TOPMOST);
  } else {
    std::string text = e.Text();
    e.Free();
    // What follows this marker is cut off, so neither the log nor the box shows it.
    const size_t cut = text.find("Server message:");
    if (cut != std::string::npos) text.resize(cut);
    WriteTradeLog('c', text.c_str(), 1);
    // The advice is added once, at the first phrase found; a text may contain several of them.
    for (const char *phrase : {"过平仓", "超过可平仓数量", "超过可平今数量", "大于可平仓数量", "超过可平数量"}) {
      if (text.find(phrase) != std::string::npos) {
        text += "\r\n\r\n\r\n解决方法：\r\n1. 如持仓数量显示不正确，请在持仓列表中点击鼠标右键，选择“刷新”；\r\n2. "
                "对于上海期货交易所合约，今仓请使用“平今”，昨仓请使用“平仓”；\r\n3. "
                "登录交易时，电信用户请选择电信站点，网通用户请选择网通站点。";
        break;
      }
    }
    MessageBox(Window(), text.c_str(), "错误", MB_ICONWARNING | MB_TOPMOST);
  }
  if (panel_->Visible()) panel_->FocusClick();
}

// Success needs no action here, since the order's state is taken from its own return. On failure
// the block holds the order reference in its first 13 bytes and the message behind it.
void TTradingEngine::OnCancelResult(Event &e) {
  if (e.Ok()) return;
  std::string ref, text = "撤单出错，系统内存不足。";
  if (e.block) {
    const char *p = static_cast<const char *>(e.block);
    ref = std::string(p, strnlen(p, 13));
    text = BlockText(e.block, 13);
  }
  e.Free();
  panel_->ShowPageStatus(0, text, true);
  // A cancel sent by a script is answered to the script, which says so by returning true; the box
  // is for the trader's own cancels.
  if (!OnScriptCancelError(ref.c_str(), text.c_str())) {
    MessageBox(Window(), text.c_str(), "错误", MB_ICONERROR | MB_TOPMOST);
    panel_->FocusClick();
  }
}

void TTradingEngine::OnSystemMessage(Event &e) {
  if (!e.block) return;
  const std::string text = e.Text();
  // Given back before the box opens, whose message loop may run for a long time and bring in
  // further events.
  e.Free();
  MessageBox(Window(), text.c_str(), "交易系统提示", MB_ICONINFORMATION | MB_TOPMOST);
}

// A value of 0 announces a new trading day. Otherwise the low word 1 says that a seat has opened
// and the high word says which.
void TTradingEngine::OnSeatState(LPARAM value) {
  if (value == 0) {
    // Up to page 11 no session is in use yet, and the login under way brings the new date itself.
    if (panel_->PageId() <= 11) return;
    NewTradingDay();
    return;
  }
  if (LOWORD(value) != 1 || !TradeGate.GetExchangeID()) return;
  char exchange[16] = {};
  TradeGate.GetExchangeID()(HIWORD(value), exchange);
  exchange[sizeof exchange - 1] = 0;
  char line[96];
  std::snprintf(line, sizeof line, "席位 %s 开盘，预埋单已%s。", exchange, AutoOrdersEnabled == 1 ? "启用" : "禁用");
  WriteTradeLog('c', line, 1);
  // Called with automatic orders off as well; the flag passed on tells FirePendingOrders which
  // case it is.
  FirePendingOrders(arrays_.orders, exchange, AutoOrdersEnabled == 1, Pending(), [this] { panel_->OnOrderRadioClick(); });
}

// The re-login closes the session, empties the condition orders and presets and rebuilds the
// contract table and every list: under a box or dialog of the program it would pull them
// from under the handler that waits there. It runs once the last modal loop has ended and
// its handler has returned, and once no order-script step is out (the session's set-up
// would drop a sent step that waits for its fill or its time-out, and with it the order's
// re-entry); notices that come meanwhile give that one re-login, and a session that ended
// meanwhile (closed by the trader, left on a failure) is not logged in again. The line of
// the connection's state says that the login waits.
void TTradingEngine::NewTradingDay() {
  // The first notice fixes the moment of the change. A repeated one for the same account must not
  // move it, or entries made between the two would count as the old day's.
  if (!(dayCarry_.fromDay != 0 && dayCarryAccount_ == account_)) {
    // What is made "today" from now on belongs to the new day, whose date the next login
    // brings.
    dayCarry_.fromDay = static_cast<int32_t>(std::strtol(tradeDate_.c_str(), nullptr, 10));
    SYSTEMTIME now;
    GetLocalTime(&now);
    PackDateTime32(now, dayCarry_.since);
    dayCarryAccount_ = account_;
    // Written to the ini at once, so the change of day is still known if the program ends before
    // the next login.
    SaveDayCarry();
  }
  if (reloginWaiting_) return;
  reloginWaiting_ = true;
  reloginAfterQueue_ = false;
  // The serial is compared before the re-login runs; TradeFinalize raises it, so a session that
  // ended in between is recognised.
  reloginSession_ = sessionSerial_;
  WriteTradeLog('c', "收到新交易日通知，对话框关闭、交易任务结束后将重新登录。", 1);
  panel_->ShowSessionNotice(kNewDayWaitText);
  ScheduleRelogin();
}

// The callback may run after the engine is gone. It tests the weak pointer before it uses this,
// and the destructor lets go of alive_ first.
void TTradingEngine::ScheduleRelogin() {
  const std::weak_ptr<int> alive = alive_;
  Application->RunWhenNoModal([this, alive] {
    if (alive.expired()) return;
    RunRelogin();
  });
}

void TTradingEngine::RunRelogin() {
  if (!reloginWaiting_) return;
  // The session has ended or has gone back to a login page, so there is nothing left to renew; the
  // wait ends without a login.
  if (reloginSession_ != sessionSerial_ || panel_->PageId() <= 11) {
    EndReloginWait();
    return;
  }
  // A script step is still out, so the wait stays on, with reloginAfterQueue_ saying that the
  // script queue is what holds it up.
  if (arrays_.scripts.GetSize() > 0) {
    reloginAfterQueue_ = true;
    return;
  }
  // Ended before the login, so that the notice goes and WriteDailyKey stops listing keys for the
  // new day.
  EndReloginWait();
  LogInAgain();
}

void TTradingEngine::EndReloginWait() {
  reloginWaiting_ = false;
  reloginAfterQueue_ = false;
  panel_->ShowSessionNotice("");
}

// Reads account and password before the session is closed, then goes through the same panel steps
// as a login by hand.
void TTradingEngine::LogInAgain() {
  // The password goes from the plug-in into the login page's password field only.
  char account[16] = {}, password[41] = {};
  TradeGate.GetInvestor()(nullptr, account, password);
  ReloginInProgress = true;
  panel_->OnTradeCloseClick();
  TradeFinalize();
  panel_->SetupTradeSession(0);
  panel_->FillLogin(FieldText(account, sizeof account).c_str(), password);
  // Cleared through a volatile pointer, so that the writes are not optimised away although the
  // array is not read again.
  volatile char *wipe = password;
  for (size_t i = 0; i < sizeof password; ++i) wipe[i] = 0;
  panel_->ShowPanel();
  // Set once more right before the login click, after the closing and set-up steps that run in
  // between.
  ReloginInProgress = true;
  panel_->XPButton5Click();
}

// A carry belongs to one account. After a login with another one this gives an empty carry, so the
// entries of that account keep their own days.
DayCarry TTradingEngine::CarriedDay() const {
  return dayCarryAccount_ == account_ && !account_.empty() ? dayCarry_ : DayCarry{};
}

// Without a carry the two keys are deleted, which a null value does; an old carry left there would
// be picked up by the next login.
void TTradingEngine::SaveDayCarry() {
  const DayCarry carry = CarriedDay();
  const std::string ini = InvestorIni();
  if (ini.empty()) return;
  if (carry.fromDay == 0) {
    WritePrivateProfileString("Config", "NewDayFrom", nullptr, ini.c_str());
    WritePrivateProfileString("Config", "NewDaySince", nullptr, ini.c_str());
    return;
  }
  char value[16];
  std::snprintf(value, sizeof value, "%i", carry.fromDay);
  WritePrivateProfileString("Config", "NewDayFrom", value, ini.c_str());
  std::snprintf(value, sizeof value, "%u", carry.since);
  WritePrivateProfileString("Config", "NewDaySince", value, ini.c_str());
}

// A carry already in memory for this account wins over the file. Anything unreadable leaves the
// state as it is, so a broken ini gives no carry instead of a wrong one.
void TTradingEngine::ReadDayCarry() {
  if (account_.empty() || (dayCarryAccount_ == account_ && dayCarry_.fromDay != 0)) return;
  const std::string ini = InvestorIni();
  char from[16] = {}, since[16] = {};
  GetPrivateProfileString("Config", "NewDayFrom", "", from, sizeof from, ini.c_str());
  GetPrivateProfileString("Config", "NewDaySince", "", since, sizeof since, ini.c_str());
  char *end = nullptr;
  const long day = std::strtol(from, &end, 10);
  // The day must be a whole number in the eight-digit form, with nothing behind it, and the stamp
  // must be there; one key without the other is not used.
  if (end == from || *end != 0 || day < 19000101 || day > 99991231 || !since[0]) return;
  const unsigned long stamp = std::strtoul(since, &end, 10);
  // unsigned long can be wider than the stamp's 32 bits, so a number that would be cut off is
  // refused.
  if (*end != 0 || stamp > 0xFFFFFFFFul) return;
  dayCarry_.fromDay = static_cast<int32_t>(day);
  dayCarry_.since = static_cast<uint32_t>(stamp);
  dayCarryAccount_ = account_;
}

// ---- Account, reports and bank services ----

bool TTradingEngine::InInvestorFolder(const std::string &file) const {
  // True for a file directly in the folder: the prefix is compared without regard to case, and the
  // rest must be a plain name. An empty folder would be a prefix of everything, so it is refused
  // first.
  const std::string folder = InvestorFolder();
  return !folder.empty() && file.size() > folder.size() &&
         strncasecmp(file.c_str(), folder.c_str(), folder.size()) == 0 && IsPlainFileName(file.c_str() + folder.size());
}

void TTradingEngine::ShowTransferLimit(bool) {
  const int limit = panel_->TransferLimit();
  if (limit != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "交易期间，出金下限为%i元。", limit);
    panel_->SetText("LabelBankNotice", text, 0);
  } else {
    panel_->SetText("LabelBankNotice", "", 0);
  }
}

// Shows a report with the funds that come along with it. The handler also fills the funds on the
// order panel and on the bank page, since OnMaxVolume and the bank page ask for it too.
void TTradingEngine::OnReport(Event &e) {
  if (!e.Ok() || !e.block) {
    const std::string text = e.Text();
    e.Free();
    panel_->SetText("Label22", text, 2);
    // The bank page asks for the futures funds too: a refusal (another query still
    // running) or a failure is said there, where "正在查询期货资金..." would stay otherwise.
    if (panel_->PageId() == 17)
      panel_->SetText("LabelBankNotice", text.empty() ? std::string("查期货资金失败，系统内存不足。") : text, 2);
    return;
  }
  const std::string file = e.Text();
  double funds = 0, bankFunds = 0;
  // The two amounts follow the closing zero of the file name, so their place depends on its
  // length. They are read only if all 16 bytes lie in the block, and copied because the place need
  // not be aligned; otherwise both stay 0.
  const size_t at = file.size() + 1;
  if (at + 16 <= kBlockSize) {
    std::memcpy(&funds, static_cast<const char *>(e.block) + at, 8);
    std::memcpy(&bankFunds, static_cast<const char *>(e.block) + at + 8, 8);
  }
  e.Free();
  std::string text;
  if (InInvestorFolder(file) && ReadWholeFile(file, &text)) DeleteFile(file.c_str());
  panel_->SetText("XPMemo3", text, 0);
  // 0 means no figure came, and the comparison with itself is false only for a value that is not a
  // number.
  if (funds != 0 && funds == funds) {
    char value[64];
    if (!Params().SimpleUI) {
      std::snprintf(value, sizeof value, "%.2f", funds);
      panel_->SetText("XPEdit6", value, 0);
    } else {
      std::string label = panel_->Text("Label1005");
      std::snprintf(value, sizeof value, "资金: %.2f", funds);
      // The label is shared with the openable volume. "可开: 5  资金: 100.00" and new funds of 200
      // give "可开: 5  资金: 200.00": the old funds are cut off first, so they do not pile up.
      if (label.rfind("可开: ", 0) == 0) {
        const size_t old = label.find("  资金: ");
        if (old != std::string::npos) label.resize(old);
        panel_->SetText("Label1005", label + "  " + value, 0);
      } else {
        panel_->SetText("Label1005", value, 0);
      }
    }
  }
  ShowTransferLimit(false);
  char bank[64];
  std::snprintf(bank, sizeof bank, "%.2f", bankFunds);
  panel_->SetText("PanelBank2", bank, 0);
  panel_->SetText("Label22", "日期格式为YYYYMMDD，如20070801。", 1);
}

// On success the event carries a number that tells which password was changed, 0 for the trading
// one; on failure it carries a text.
void TTradingEngine::OnPasswordChanged(Event &e) {
  if (e.Ok()) {
    MessageBox(Window(), e.lParam == 0 ? "修改交易密码成功，下次登录请使用新密码。  " : "修改资金密码成功，下次请使用新密码。",
               "修改密码成功", MB_ICONINFORMATION | MB_TOPMOST);
  } else {
    const std::string text = e.block ? e.Text() : std::string("系统内存不足。  ");
    e.Free();
    MessageBox(Window(), text.c_str(), "修改密码失败", MB_ICONERROR | MB_TOPMOST);
  }
  panel_->FocusClick();
}

// Shows the largest volume for the contract on the panel and then asks for the funds, whose answer
// comes back through OnReport.
void TTradingEngine::OnMaxVolume(Event &e) {
  const bool simple = Params().SimpleUI != 0;
  if (!e.Ok() || !e.block) {
    const std::string text = e.block ? e.Text() : std::string();
    e.Free();
    if (!simple) {
      MessageBox(Window(), text.empty() ? "查询可开数量失败，系统内存不足。  " : text.c_str(), "提示",
                 MB_ICONWARNING | MB_TOPMOST);
      panel_->FocusClick();
    } else {
      panel_->SetText("Label1005", text.empty() ? "查询可开平数量失败，系统内存不足。" : text, 2);
    }
    return;
  }
  MaxVolumeBlock b;
  std::memcpy(&b, e.block, sizeof b);
  e.Free();
  const std::string contract = FieldText(b.contract, sizeof b.contract);
  char volume[64];
  if (!simple) {
    const char hedge = panel_->Checked("CheckBox4") ? '3' : '1';
    // The trader may have chosen something else since the question was asked, so an answer for
    // another contract, hedge or direction is not shown.
    if (strcasecmp(contract.c_str(), panel_->Text("ComboBox1").c_str()) == 0 && b.openClose == '0' && b.hedge == hedge) {
      std::snprintf(volume, sizeof volume, "%i", b.maxVolume);
      panel_->SetText("XPEdit7", volume, 0);
    }
  } else {
    // The items of the box are not in the order of the codes: 0 is opening, 1 closes today's part,
    // 2 closes. With another selection the code is 0 and matches no answer.
    const int item = panel_->ItemIndex("ComboBox1002");
    const char openClose = item == 0 ? '0' : (item == 2 ? '1' : (item == 1 ? '3' : 0));
    const char hedge = panel_->Checked("CheckBox1004") ? '3' : '1';
    if (strcasecmp(contract.c_str(), panel_->Text("ComboBox1001").c_str()) == 0 && b.openClose == openClose &&
        b.hedge == hedge) {
      std::snprintf(volume, sizeof volume, openClose == '0' ? "可开: %i" : (openClose == '3' ? "可平今: %i" : "可平: %i"),
                    b.maxVolume);
      panel_->SetText("Label1005", volume, 1);
    }
  }
  const int r = TradeGate.QueryTradingAccount()(tradeDate_.c_str(), 1);
  if (r != 0 && !simple) {
    char text[64];
    std::snprintf(text, sizeof text, "查可用资金失败 (%i) ", r);
    MessageBox(Window(), text, "提示", MB_ICONWARNING | MB_TOPMOST);
    panel_->FocusClick();
  }
}

// A row without volume is ignored, as is a failure: the position then stays as it is shown, and
// the caller gives the block back.
void TTradingEngine::OnSinglePosition(Event &e) {
  if (e.Ok() && e.block) {
    CNorvPositionField row;
    std::memcpy(&row, e.block, sizeof row);
    e.Free();
    if (row.volume > 0) panel_->RebuildPositionRow(row);
  }
}

void TTradingEngine::OnBankBalance(Event &e) {
  if (e.Ok() && e.block) {
    BankBalanceBlock b;
    std::memcpy(&b, e.block, sizeof b);
    e.Free();
    ShowTransferLimit(false);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", b.balance);
    panel_->SetText("PanelBank3", text, 0);
    return;
  }
  const std::string text = e.block ? e.Text() : std::string("查银行资金失败，系统内存不足。");
  // The block is still held here, as OnTradeEvent gives it back after the handler; the text has
  // been copied.
  panel_->SetText("LabelBankNotice", text, 2);
  panel_->BankRequestRefused(text);
}

void TTradingEngine::OnTransferRecord(Event &e) {
  if (e.Ok() && e.block) {
    const std::string file = e.Text();
    e.Free();
    std::string text;
    if (InInvestorFolder(file) && ReadWholeFile(file, &text)) DeleteFile(file.c_str());
    panel_->SetText("XPMemoBank", text, 0);
    // The newest transfers are at the end of the record.
    panel_->ScrollToEnd("XPMemoBank");
    return;
  }
  panel_->SetText("XPMemoBank", e.block ? e.Text() : std::string("查转帐记录失败，系统内存不足。"), 0);
}

// After a success the amount is cleared and both balances are set to "待查", because the figures
// shown are from before the transfer. After a failure the amount stays for another try.
void TTradingEngine::OnTransfer(Event &e) {
  const bool toBank = e.code == 27;
  if (e.Ok()) {
    const std::string text = e.block ? e.Text() : std::string(toBank ? "转帐（期货转银行）成功。" : "转帐（银行转期货）成功。");
    e.Free();
    panel_->SetText("XPPriceEditBank2", "", 0);
    panel_->SetText("LabelBankNotice", text, 1);
    panel_->SetText("PanelBank2", "待查", 0);
    panel_->SetText("PanelBank3", "待查", 0);
    return;
  }
  const std::string text =
      e.block ? e.Text() : std::string(toBank ? "转帐（期货转银行）失败，系统内存不足。" : "转帐（银行转期货）失败，系统内存不足。");
  panel_->SetText("LabelBankNotice", text, 2);
  panel_->BankRequestRefused(text);
}

namespace {

// Works byte by byte on the text as it is: letters, digits and "-_.~" stay, and the rest become a
// percent sign and two hex digits, so "&" gives %26. The unsigned loop variable keeps the shift
// between 0 and 15 for bytes above 127.
std::string UrlEncode(const std::string &text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
        c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

void TTradingEngine::OnMarginCentre(Event &e) {
  // Noted before anything else is done, so that a failure is reported only if the trader is still
  // on the tab that asked.
  const bool shown = panel_->PageId() == 16 && panel_->QueriesTab() == 1;
  if (!e.Ok() || !e.block) {
    const std::string text = e.block ? e.Text() : std::string("系统内存不足。");
    e.Free();
    if (shown) panel_->SetText("Label22", text, 2);
    return;
  }
  // The block has a fixed layout: 11 bytes of company, 13 of user, a 4-byte key at offset 24, and
  // the password from 28 to the end.
  const char *b = static_cast<const char *>(e.block);
  const std::string company = FieldText(b, 11), user = FieldText(b + 11, 13);
  int32_t key = 0;
  std::memcpy(&key, b + 24, 4);
  std::string password = FieldText(b + 28, kBlockSize - 28);
  e.Free();
  // The centre's address is a setting; the password goes only into the address given to
  // the browser opener, never into a log.
  char base[260];
  GetPrivateProfileString("CFMMC", "Address", "https://investorservice.cfmmc.com", base, sizeof base,
                          "..\\CFG\\Consign.ini");
  char keyText[16];
  std::snprintf(keyText, sizeof keyText, "%i", key);
  std::string url = std::string(base) + "/loginByKey.do?companyID=" + UrlEncode(company) +
                    "&userid=" + UrlEncode(user) + "&keyid=" + keyText + "&passwd=" + UrlEncode(password);
  volatile char *wipe = password.data();
  for (size_t i = 0; i < password.size(); ++i) wipe[i] = 0;
  const FrameServices &services = GetFrameServices();
  const bool opened = IsWebAddress(url.c_str()) && services.openUrl && services.openUrl(url);
  volatile char *wipeUrl = url.data();
  for (size_t i = 0; i < url.size(); ++i) wipeUrl[i] = 0;
  if (!opened && shown) MessageBox(Window(), "无法启动浏览器。  ", "错误", MB_ICONERROR | MB_TOPMOST);
}
