// The engine against the broker peer through the real plug-in loaded by name: a sandbox
// folder tree, a host window that hands the trading events to the engine, a test panel
// that records what the engine writes and confirms the post-login pages as the trading
// panel does, and a counting TraderDllFree in slot 8.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "tradegate/tests/TradeGateTestSupport.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"

namespace enginetest {

// Most overrides only store what they are given, so a test can read it afterwards. The button
// handlers act: they send queries through TradeGate and read the engine's arrays, so engine must
// be set before any of them runs.
class TestPanel : public ITradePanel {
 public:
  TTradingEngine *engine = nullptr;
  int page = 0;
  int connection = 0;
  int refreshMark = 0;
  int statusDigits = -1;
  int transferLimit = -1;
  std::string loginStatus, title, confirmText, loginAccount;
  bool passwordFilled = false;
  std::vector<int> pages;  // every page id written, in order
  std::vector<std::string> combos, banks;
  std::map<int, std::string> pageStatus;
  int closes = 0, setups = 0, armed = 0, logins = 0;

  int PageId() const override { return page; }
  // Appends even when the id is the same as before, so pages.size() marks each visit to a page;
  // LoggedIn relies on that to press once per visit.
  void SetPageId(int id) override {
    page = id;
    pages.push_back(id);
  }
  bool loginStatusRed = false;
  void SetLoginStatus(const std::string &text, bool red = false) override {
    loginStatus = text;
    loginStatusRed = red;
  }
  void SetConnectionState(int state) override { connection = state; }
  int ConnectionState() const override { return connection; }
  int RefreshMark() const override { return refreshMark; }
  void SetRefreshMark(int mark) override { refreshMark = mark; }
  void SelectServer(int) override {}
  void LoadConfirmText(const std::string &text, bool) override { confirmText = text; }
  int notices = 0;
  void LoadNotice(const std::string &text) override {
    confirmText = text;
    ++notices;
  }
  void SetStatusDigits(int tag) override { statusDigits = tag; }
  void SetTitle(const std::string &t) override { title = t; }
  void ClearContractCombos() override { combos.clear(); }
  void AddContractToCombos(const char *contract) override { combos.push_back(contract); }
  void OnTradeCloseClick() override { ++closes; }
  void SetupTradeSession(int stage) override {
    ++setups;
    // Written straight to the field, so this reset leaves no entry in pages.
    if (stage == 0) page = 0;
  }
  // The confirmation pages answered as the user's "确认" (or the automatic one) does.
  void XPButton19Click() override {
    switch (page) {
      case 2:
        SetPageId(0);
        TradeGate.QueryBrokerNotice()();
        break;
      case 8:
        SetPageId(0);
        TradeGate.QuerySettlementInfo()(engine->TradeDate().c_str(), 0, 0);
        break;
      case 1:
        // Pages 2 and 8 move to page 0 themselves, but page 1 stays up until something else writes
        // a page. A repeated press here would confirm twice.
        TradeGate.SettlementInfoConfirm()();
        break;
      case 20:
        // The page is left only when no order script is waiting. It then returns to page 12 or 15
        // if that was remembered, otherwise to 12: a remembered 15 gives 15, a remembered 0 gives
        // 12.
        if (engine->Arrays().scripts.GetSize() == 0) {
          ClearPane();
          SetProgressButton("确认");
          SetPageId(rememberedPage == 12 || rememberedPage == 15 ? rememberedPage : 12);
        }
        break;
      default:
        break;
    }
  }
  void FillLogin(const char *account, const char *password) override {
    loginAccount = account;
    // Only whether a password came is kept; null and empty both count as none.
    passwordFilled = password && *password;
  }
  void ShowPanel() override {}
  std::function<void()> onLoginButton;
  void XPButton5Click() override {
    ++logins;
    if (onLoginButton) onLoginButton();
  }
  bool localOrders = false;  // what the login-time order check would find
  bool HasLocalOrders() override { return localOrders; }
  void FillLoginOrderCheck() override {}
  // Stale stop files are cleared before automatic orders are enabled. The final write of page 12
  // is what ends the wait in LoggedIn.
  void XPButton50Click() override {
    ++armed;
    engine->ClearStaleStopFiles();
    engine->AutoOrdersEnabled = 1;
    engine->ReloginInProgress = false;
    SetPageId(12);
  }
  void OnOrderRadioClick() override {}
  void OnTradeRadioClick() override {}
  int refills = 0;
  std::vector<int> positionRows;
  void RefillPositions() override { ++refills; }
  // The lists' refreshes as the panel runs them with no sender: the array emptied, the
  // query sent (waiting while the page is below 11), a refusal in the login chain leaving
  // the session, otherwise said on the page with the refresh mark cleared.
  void XPButton4Click() override {
    engine->Arrays().orders.RemoveAll();
    Sent(TradeGate.QueryOrder()(page < 11 ? 1 : 0), 3, 0, "查询当日委托失败 (%i) ", "正在查询当日委托...");
  }
  void XPButton20Click() override {
    engine->Arrays().trades.RemoveAll();
    Sent(TradeGate.QueryTrade()(nullptr, nullptr, page < 11 ? 1 : 0), 4, 1, "查询当日成交失败 (%i) ",
         "正在查询当日成交...");
  }
  void OnPositionRefreshClick() override {
    EmptyPositions();
    Sent(TradeGate.QueryInvestorPosition()(page < 11 ? 1 : 0), 5, 2, "查询持仓失败 (%i) ", "正在查询持仓...");
  }
  int reconnectionRefreshes = 0;
  // Empties trades and positions but sends only the order query. The mark is set first because
  // Sent puts it back to 0 on a refusal outside page 3; set afterwards, it would hide that
  // refusal.
  void RefreshAfterReconnection() override {
    ++reconnectionRefreshes;
    refreshMark = 1;
    engine->Arrays().trades.RemoveAll();
    EmptyPositions();
    XPButton4Click();
  }
  // The stop lists hang on the position records, so they are freed while the records still exist.
  // The generation rises with each emptying, even when the list was already empty.
  static void EmptyPositions() {
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    ++PositionListGeneration();
  }
  // A result of 0 means the query went out. loginPage is the page on which this query belongs to
  // the login chain: there the text goes to the login status and a failure leaves the session.
  // failFormat must take exactly one int.
  void Sent(int result, int loginPage, int status, const char *failFormat, const char *sending) {
    if (result == 0) {
      if (page == loginPage) SetLoginStatus(sending);
      else ShowPageStatus(status, sending, false);
      return;
    }
    // The longest failure text has eight Chinese characters, 24 bytes in UTF-8; with spaces,
    // brackets and an 11-character int it needs 39 bytes plus the terminator.
    char text[96];
    std::snprintf(text, sizeof text, failFormat, result);
    if (page == loginPage) return engine->LeaveSession(text);
    ShowPageStatus(status, text, true);
    refreshMark = 0;
  }
  int contractAgain = 0;
  void OrderContractAgain() override { ++contractAgain; }
  void PositionChanged(int index) override { positionRows.push_back(index); }
  int orderPanelFocus = 0;
  void FocusOrderPanel() override { ++orderPanelFocus; }
  std::map<int, bool> pageStatusRed;
  void ShowPageStatus(int p, const std::string &text, bool red) override {
    pageStatus[p] = text;
    pageStatusRed[p] = red;
  }
  void ClearBanks() override { banks.clear(); }
  void AddBank(const std::string &text) override { banks.push_back(text); }
  int BankCount() const override { return static_cast<int>(banks.size()); }
  int selectedBank = -1;
  // -1 stands for no selection, which is also the result when the bank list is empty.
  void SelectFirstBank() override { selectedBank = banks.empty() ? -1 : 0; }
  void SetBank(int index, const std::string &text) override { banks.at(static_cast<size_t>(index)) = text; }
  // Unlike SetBank, whose at() throws on a bad index, erase needs an index from 0 to BankCount() -
  // 1.
  void RemoveBank(int index) override { banks.erase(banks.begin() + index); }
  void SetTransferLimit(int limit) override { transferLimit = limit; }
  void OrderChanged(int) override {}
  void OrderAdded(int) override {}
  void TradeAdded(int) override {}
  std::map<std::string, std::string> texts;
  std::map<std::string, int> colours;
  std::map<std::string, bool> checks;
  std::map<std::string, int> items;
  int queriesTab = 0, focusClicks = 0;
  std::vector<CNorvPositionField> rebuilt;
  void SetText(const char *control, const std::string &text, int colour) override {
    texts[control] = text;
    colours[control] = colour;
  }
  std::string Text(const char *control) const override {
    auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }
  void ScrollToEnd(const char *) override {}
  // No method here fills checks or items; a test sets them to play the user's choices. An unset
  // control reads as unchecked, and as index -1 in ItemIndex.
  bool Checked(const char *control) const override {
    auto it = checks.find(control);
    return it != checks.end() && it->second;
  }
  int ItemIndex(const char *control) const override {
    auto it = items.find(control);
    return it == items.end() ? -1 : it->second;
  }
  int TransferLimit() const override { return transferLimit; }
  void XPRadioButton6Click() override {}
  int QueriesTab() const override { return queriesTab; }
  void RebuildPositionRow(const CNorvPositionField &row) override { rebuilt.push_back(row); }
  std::vector<std::string> pane, paneHistory;
  std::string progressButton;
  int rememberedPage = 0;
  void AppendPane(const std::string &line) override {
    pane.push_back(line);
    paneHistory.push_back(line);
  }
  void ClearPane() override { pane.clear(); }
  void SetProgressButton(const std::string &caption) override { progressButton = caption; }
  void RememberPage(int p) override { rememberedPage = p; }
  // Searches paneHistory, which ClearPane leaves alone, so a line is still found after the pane
  // was emptied.
  bool PaneHas(const std::string &text) const {
    for (const std::string &l : paneHistory)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void FocusClick() override { ++focusClicks; }
  bool Visible() const override { return true; }
};

// Counts the blocks given back through slot 8 and checks each event's block goes back once.
struct BlockCounter {
  // The plug-in's own free function, saved before the slot is overwritten. While it is null, a
  // block is recorded but not released.
  static inline TraderDllFreeFn real = nullptr;
  static inline std::vector<void *> freed;
  static int Free(void *block) {
    freed.push_back(block);
    return real ? real(block) : 0;
  }
};

// Clears the program-wide trading state (the plug-in's entries, the contract table, the
// position list with its stops, the log place) as a program that ends leaves it.
inline void ClearProgramTradingState() {
  TradeGate.Clear();
  TradableContracts().Free();
  FreeStopLists(PositionList());
  PositionList().RemoveAll();
  ClearStopSaveFailures();
  SetTradeLogPlace("", "");
}

// The window procedure is a plain function without access to the fixture, so it reaches the engine
// through this pointer. It is set at the end of SetUp and null again from TearDown.
inline TTradingEngine *g_engine = nullptr;
inline int g_eventsWithBlocks = 0;
inline int g_blockFaults = 0;

inline LRESULT EngineHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTradeEventMessage) {
    if (!g_engine) return 0;
    // The low word carries the event code and the high word its status: 0x0001000E is code 14 with
    // status 1.
    const uint16_t code = LOWORD(wParam), status = HIWORD(wParam);
    // For these events lParam is not counted as a block. Code 14 is plain only with status 0, so
    // the example with status 1 is checked.
    const bool plain = code == 2 || code == 3 || code == 30 || (code == 14 && status == 0);
    // An allocator may hand out the same address again for a later event, so only frees made
    // during this call are counted.
    const size_t before = BlockCounter::freed.size();
    g_engine->OnTradeEvent(wParam, lParam);
    if (!plain && lParam) {
      ++g_eventsWithBlocks;
      const size_t times = static_cast<size_t>(
          std::count(BlockCounter::freed.begin() + static_cast<long>(before), BlockCounter::freed.end(),
                     reinterpret_cast<void *>(lParam)));
      // Zero means the engine returned without giving the block back, two or more that it gave it
      // back repeatedly; both count as faults.
      if (times != 1) ++g_blockFaults;
    }
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class EngineTest : public tgtest::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(peer_.Start(0));
    // A copy taken at start. Changes the broker makes later, such as new trades, show only through
    // peer_.Account().
    account_ = peer_.Account();
    // A window class stays registered for the life of the process, and registering the same name
    // again fails, so only the first test does it.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = EngineHostProc;
      wc.lpszClassName = "TradingEngineTestHost";
      RegisterClass(&wc);
      registered = true;
    }
    window_ = CreateWindowEx(0, "TradingEngineTestHost", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    std::string ini = "[jsd]\r\nBroker=" + account_.brokerId + "\r\ns1=电信一\r\ns1a=127.0.0.1\r\ns1p=" +
                      std::to_string(peer_.Port()) + "\r\n";
    WriteNative("CFG/Consign.ini", ini);
    // The file has just been rewritten with this test's port, so cached profile values are dropped
    // before the plug-in is bound.
    platform::FlushProfileCache();
    ASSERT_EQ(BindTradePlugin(window_), 1);
    BlockCounter::real = TradeGate.TraderDllFree();
    BlockCounter::freed.clear();
    // Binding fills the table, so the swap comes after it and after the real entry is saved. Index
    // 7 is slot 8 counted from one.
    TradeGate.slot[7] = reinterpret_cast<FARPROC>(&BlockCounter::Free);
    engine_ = std::make_unique<TTradingEngine>(window_);
    engine_->SetUserFolder("..\\user\\");
    engine_->SetPanel(&panel_);
    // Resolves a contract to its position in the account's contract list, under market 3. An
    // unknown code, or tradable_ set to false, returns false and leaves both outputs untouched.
    engine_->SetInstrumentLookup([this](const char *contract, STKPTR *stk, std::string *code) {
      if (!tradable_) return false;
      for (size_t i = 0; i < account_.contracts.size(); ++i) {
        if (account_.contracts[i].code == contract) {
          stk->market = 3;
          stk->category = 0;
          stk->index = static_cast<WORD>(i);
          *code = contract;
          return true;
        }
      }
      return false;
    });
    panel_.engine = engine_.get();
    panel_.onLoginButton = [this] { Login(); };
    g_engine = engine_.get();
    g_eventsWithBlocks = 0;
    g_blockFaults = 0;
  }

  void TearDown() override {
    // The session ends while the window, the plug-in entries and the broker are all still there.
    // The events pumped afterwards find g_engine null and do not reach the engine.
    engine_->TradeFinalize();
    g_engine = nullptr;
    platform::PumpUntilIdle();
    ClearProgramTradingState();
    DestroyWindow(window_);
    peer_.Stop();
    SandboxTest::TearDown();
  }

  // The result tells only whether the login was accepted; its progress arrives as window messages,
  // so the caller must pump, as LoggedIn does.
  int Login() {
    return TradeGate.TradeInitialize()(window_, kTradeEventMessage, 0, account_.account.c_str(),
                                       account_.password.c_str(), "..\\user\\Consign.ini");
  }
  bool PumpUntil(const std::function<bool()> &done, DWORD realMs = 20000) { return platform::PumpUntil(done, realMs); }
  // Also returns true when the panel was closed and page 0 is showing, so a test that needs the
  // trading page must check for page 12 itself.
  bool LoggedIn() {
    // The user presses "确认" on the confirmation and statement pages.
    size_t clickedAt = static_cast<size_t>(-1);
    const bool done = PumpUntil([&] {
      // Once per visit of the page, as a user presses it.
      if ((panel_.page == 2 || panel_.page == 1) && clickedAt != panel_.pages.size()) {
        // Noted before the press, which may itself append a page. With pages {2} it becomes 1; the
        // press adds 0, page 1 then makes the size 3 and is pressed once, since 3 equals 3 on
        // later checks.
        clickedAt = panel_.pages.size();
        panel_.XPButton19Click();
      }
      return panel_.page == 12 || (panel_.closes > 0 && panel_.page == 0);
    });
    if (!done) {
      std::string pages;
      for (int p : panel_.pages) pages += std::to_string(p) + " ";
      ADD_FAILURE() << "pages " << pages << "status " << panel_.loginStatus << " closes " << panel_.closes;
    }
    return done;
  }

  int TodayTrades() const {
    int n = 0;
    // Asks the peer afresh, so fills made during the test are counted; only the trading date comes
    // from the copy.
    for (const auto &t : peer_.Account().trades) n += t.date == account_.tradingDate ? 1 : 0;
    return n;
  }

  sim::BrokerPeer peer_;
  sim::BrokerAccount account_;
  HWND window_ = nullptr;
  TestPanel panel_;
  // Declared after panel_, so it is destroyed first and the panel it points to outlives it.
  std::unique_ptr<TTradingEngine> engine_;
  bool tradable_ = true;
};

}  // namespace enginetest
