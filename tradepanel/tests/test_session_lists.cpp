// What the trading engine fills on the panel through the panel's own handlers, after real
// logins against the broker peer: the tradable contracts in every contract box, the order
// list after pending orders leave the order array, the lists' refreshes in the login chain
// and after a broken link, the banks with their accounts and the broker's notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "platform/RichEdit.h"
#include "trading/PendingOrders.h"
#include "tradepanel/BankTransfer.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/tests/ListsTestSupport.h"

using namespace paneltest;

namespace {

class SessionListsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ShowPanel();
  }
  // The drop button of a combo box pressed: its list's window, shown.
  HWND DropDown(TXPComboBox *box) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info))) return nullptr;
    driver_.Click(box, POINT{(info.rcButton.left + info.rcButton.right) / 2, box->Height() / 2});
    return box->DroppedDown() ? info.hwndList : nullptr;
  }
  // A click on a row of a dropped-down list.
  void PickRow(HWND list, int row) {
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    POINT at{item.left + 10, (item.top + item.bottom) / 2};
    ClientToScreen(list, &at);
    driver_.MouseAt(WM_MOUSEMOVE, at);
    driver_.MouseAt(WM_LBUTTONDOWN, at);
    driver_.MouseAt(WM_LBUTTONUP, at);
  }
  // The middle of a list view's row.
  static POINT RowCentre(TXPListView *list, int row) {
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    return POINT{r.left + 20, (r.top + r.bottom) / 2};
  }
  static std::string Cell(TXPListView *list, int row, int column) {
    TListItem *item = list->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  std::string EntryContract() { return panel_->OrderEntry()->Shown().contract->Text(); }
  std::string EntryVolume() { return panel_->OrderEntry()->Shown().volume->Text(); }
  std::string InvestorFolder() const { return "..\\user\\" + account_.account + "\\"; }
};

// ---- The contract boxes ----

// The condition form's contract box lists the session's tradable contracts like the
// entries' boxes, a contract picked from it is the form's, and it is emptied with them when
// the session closes, so that the next session lists each contract once.
TEST_F(SessionListsTest, TheConditionFormListsTheContractsOfEachSession) {
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    if (session > 0) ShowPanel();
    ASSERT_TRUE(LogInToTrading());
    const int count = TradableContracts().count;
    ASSERT_GT(count, 1);
    Navigate(4);
    ASSERT_EQ(panel_->PageId(), 22);
    TXPComboBox *box = panel_->ConditionPage()->XPComboBox6;
    ASSERT_TRUE(box->Visible());
    EXPECT_EQ(box->Items()->Count(), count);
    const HWND list = DropDown(box);
    ASSERT_NE(list, nullptr);
    const auto texts = platform::DrawnTexts(list);
    const int shown = std::min(count, 12);
    for (int i = 0; i < shown; ++i) {
      const std::string code(TradableContracts().items[i].contract);
      EXPECT_NE(platform::FindDrawnText(texts, code.c_str()), nullptr) << code;
    }
    if (session == 0) platform::SaveWindowPng(list, Png("tradepanel_condition_contracts.png").c_str());
    PickRow(list, 1);
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_EQ(box->Text(), std::string(TradableContracts().items[1].contract));
    CloseSession();
    EXPECT_EQ(box->Items()->Count(), 0);
  }
}

// ---- Pending orders leaving the order array ----

// The orders list is refilled whenever pending orders leave the order array on the
// login-time check: one deleted by its link, all deleted, or sent by the confirm. The
// pending order sorts below the day's orders, so every row above it would otherwise name
// the order after its own. On the trading page (cancellable orders), a double click on the
// working sell-open 1002 cancels 1002 at the broker and no other order.
TEST_F(SessionListsTest, EveryOrderRowActsOnItsOwnOrderAfterPendingOrdersLeave) {
  peer_.Edit(FilledOpeningOrder);
  const sim::BrokerAccount a = peer_.Account();
  const sim::BrokerContract &c = a.contracts[1];
  CContractInfo contract{};
  std::strncpy(contract.contract, c.code.c_str(), 7);
  std::strncpy(contract.exchange, c.exchange.c_str(), 7);
  contract.priceTick = c.tick;
  CreateDirectory(InvestorFolder().c_str(), nullptr);
  enum How { kLink, kDeleteAll, kConfirm };
  for (How how : {kLink, kDeleteAll, kConfirm}) {
    SCOPED_TRACE(how);
    // A pending order kept from an earlier session, numbered below the day's orders.
    EArray<CNorvOrderField> stored(4);
    stored.Add(MakePendingOrder(contract, 901, '0', '0', '1', c.price, 2));
    ASSERT_EQ(SavePendingOrders(stored, PendingStore{InvestorFolder()}), 1);
    if (!panel_->PanelVisible()) ShowPanel();
    ASSERT_TRUE(LogInToTrading(true));
    ASSERT_EQ(panel_->PageId(), 9);
    ASSERT_EQ(panel_->XPListView5->Items()->Item(0)->Caption(), "预埋");
    const int orders = engine_->Arrays().orders.GetSize();
    if (how == kLink) {
      const RECT r = panel_->XPListView5->Items()->Item(0)->DisplayRect(drBounds);
      int left = r.left;
      for (int column = 0; column < 4; ++column) left += panel_->XPListView5->Columns()->Items(column)->Width();
      driver_.Click(panel_->XPListView5, POINT{left + 10, (r.top + r.bottom) / 2});
      ASSERT_EQ(engine_->Arrays().orders.GetSize(), orders - 1);
    } else if (how == kDeleteAll) {
      driver_.Click(panel_->XPButton51);
      ASSERT_EQ(engine_->Arrays().orders.GetSize(), orders - 1);
    }
    const size_t sent = peer_.RequestsOf("6021").size();
    platform::MessageBoxScript::Clear();
    driver_.Click(panel_->XPButton50);
    ASSERT_EQ(panel_->PageId(), 12);
    if (how == kConfirm) {
      // Sent, and the broker's order in its place.
      ASSERT_EQ(peer_.RequestsOf("6021").size(), sent + 1);
      ASSERT_TRUE(PumpUntil([&] { return engine_->Arrays().orders.GetSize() == orders; }));
    }
    platform::PumpUntilIdle();
    TXPListView *list = panel_->XPListView1;
    int row = -1;
    for (int i = 0; i < list->Items()->Count(); ++i) {
      std::string number = Cell(list, i, tradepanel::kOrderNumber);
      number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
      if (number == "1002") row = i;
    }
    ASSERT_GE(row, 0);
    const std::vector<sim::BrokerOrder> before = peer_.Account().orders;
    driver_.DoubleClick(list, RowCentre(list, row));
    ASSERT_TRUE(PumpUntil([&] { return peer_.Account().orders[1].letter == 'd'; }, 5000));
    const std::vector<sim::BrokerOrder> after = peer_.Account().orders;
    for (size_t i = 0; i < before.size(); ++i) {
      if (i != 1) EXPECT_EQ(after[i].letter, before[i].letter) << before[i].ref;
    }
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
    if (how == kLink) driver_.SavePng(panel_->Panel7, Png("tradepanel_orders_after_check.png"));
    // The broker's order back for the next round.
    peer_.Edit([&](sim::BrokerAccount &account) { account.orders = before; });
    CloseSession();
  }
}

// ---- The lists' refreshes in the login chain and after a break ----

namespace {
int g_refusal = 0;
std::vector<int> g_waits;
int RefusedOrders(int wait) {
  g_waits.push_back(wait);
  return g_refusal;
}
int RefusedTrades(const char *, const char *, int wait) {
  g_waits.push_back(wait);
  return g_refusal;
}
}  // namespace

// The login chain asks for the lists through their own refreshes, which wait for a running
// query (the page is below 11) and say what runs on the login page; a refused query ends
// the session there with its text.
TEST_F(SessionListsTest, TheLoginChainQueriesTheListsThroughTheirRefreshes) {
  // The positions' answer held: the login page says what it waits for.
  peer_.HoldReplies("6014");
  Login();
  ASSERT_TRUE(PumpUntil([&] {
    const int p = panel_->PageId();
    if (p == 1 || p == 2 || p == 8) panel_->XPButton19Click(panel_->XPButton19);
    return peer_.HeldReplies() == 1;
  }));
  ASSERT_EQ(panel_->PageId(), 5);
  driver_.Pump();
  EXPECT_EQ(panel_->Label10->Caption(), "正在查询持仓...");
  EXPECT_TRUE(driver_.FindText(panel_->Panel11, "正在查询持仓...").has_value());
  peer_.ReleaseReplies();
  ASSERT_TRUE(ConfirmUntilTrading(*panel_));
  CloseSession();

  struct Case {
    const char *name;
    int slot;
    FARPROC stub;
    const char *status;
  };
  const Case cases[] = {
      {"orders", 22, reinterpret_cast<FARPROC>(&RefusedOrders), "查询当日委托失败 (7) "},
      {"trades", 21, reinterpret_cast<FARPROC>(&RefusedTrades), "查询当日成交失败 (7) "},
      {"positions", 19, reinterpret_cast<FARPROC>(&RefusedOrders), "查询持仓失败 (7) "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShowPanel();
    // The plug-in refuses this list's query (the next set-up binds the real one again).
    const FARPROC kept = TradeGate.slot[c.slot];
    TradeGate.slot[c.slot] = c.stub;
    g_refusal = 7;
    g_waits.clear();
    Login();
    const bool ended = PumpUntil([&] {
      const int p = panel_->PageId();
      if (p == 1 || p == 2 || p == 8) panel_->XPButton19Click(panel_->XPButton19);
      return p == 12 || (p == 0 && panel_->Label10->Caption() == c.status);
    });
    TradeGate.slot[c.slot] = kept;
    ASSERT_TRUE(ended) << panel_->PageId() << " " << panel_->Label10->Caption();
    EXPECT_EQ(g_waits, std::vector<int>{1});
    driver_.Pump();
    EXPECT_TRUE(driver_.FindText(panel_->Panel11, c.status).has_value());
    EXPECT_EQ(Application->Title(), "澜川50-启衡版");  // the session is closed
  }
}

// The trading link broken and restored by the broker: the reconnection refreshes the three
// lists through the orders page's full refresh, which empties each list with its array.
// A double click on a position row while the positions come back one by one acts on that
// position or on nothing; once they are back it acts on its own position.
TEST_F(SessionListsTest, APositionRowWhileTheListsRefillActsOnItsPositionOrNothing) {
  ASSERT_TRUE(LogInToTrading());
  TXPListView *rows = panel_->XPListView3;
  ASSERT_GE(rows->Items()->Count(), 2);
  // The position of the first row is closed at the broker during the break.
  const std::string closed = rows->Items()->Item(0)->Caption();
  peer_.Edit([&](sim::BrokerAccount &a) {
    std::vector<sim::BrokerPosition> kept;
    for (const sim::BrokerPosition &p : a.positions)
      if (p.contract != closed) kept.push_back(p);
    a.positions = kept;
  });
  ASSERT_FALSE(peer_.Account().positions.empty());
  std::atomic<uint64_t> peerClock{1000};
  peer_.SetTimeSource([&] { return peerClock.load(); });
  peer_.HoldReplies("6014");
  platform::MessageBoxScript::Clear();
  // The reconnection waits until the break has been seen (it may otherwise be taken inside
  // the break's warning box).
  peer_.SetReconnects(false);
  peer_.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return panel_->ConnectionState() < 0; }));
  peer_.SetReconnects(true);
  ASSERT_TRUE(PumpUntil([&] { return panel_->ConnectionState() > 0 && peer_.HeldReplies() == 1; }));
  EXPECT_EQ(panel_->RefreshMark(), 1);
  // The positions come one row fetch at a time: the first one only.
  peer_.SetReplyDelay("0", 1000);
  const size_t fetches = peer_.RequestsOf("0").size();
  peer_.ReleaseReplies();
  ASSERT_TRUE(PumpUntil([&] { return peer_.RequestsOf("0").size() > fetches && peer_.HeldReplies() == 1; }));
  peerClock += 1000;
  ASSERT_TRUE(PumpUntil([&] { return PositionList().GetSize() >= 1; }));
  ASSERT_EQ(panel_->RefreshMark(), 1);  // the rest of the positions still to come
  const std::string before = EntryContract();
  if (rows->Items()->Count() > 0) {
    const std::string shown = rows->Items()->Item(0)->Caption();
    driver_.DoubleClick(rows, RowCentre(rows, 0));
    EXPECT_TRUE(EntryContract() == before || EntryContract() == shown) << shown << " acted on " << EntryContract();
  } else {
    // No row is left to act on: a double click where the first row was does nothing.
    driver_.DoubleClick(rows, POINT{20, 28});
    EXPECT_EQ(EntryContract(), before);
  }
  // The rest of the positions; then a row acts on its own position again.
  peer_.SetReplyDelay("0", 0);
  peerClock += 1000;
  ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0; }));
  platform::PumpUntilIdle();
  ASSERT_EQ(rows->Items()->Count(), PositionList().GetSize());
  ASSERT_GT(rows->Items()->Count(), 0);
  int row = 0;
  while (row < rows->Items()->Count() &&
         PositionList().GetItems()[row].volume - PositionList().GetItems()[row].frozenVolume <= 0)
    ++row;
  ASSERT_LT(row, rows->Items()->Count());
  const std::string shown = rows->Items()->Item(row)->Caption();
  EXPECT_NE(shown, closed);
  driver_.DoubleClick(rows, RowCentre(rows, row));
  EXPECT_EQ(EntryContract(), shown);
}

// ---- Banks ----

namespace {
HWND g_bankWindow = nullptr;
std::map<std::string, std::string> g_bankAccounts;  // id -> the account the stand-in answers
std::vector<std::string> g_accountQueries;
CNorvTransferBankField g_bankBlocks[8];
int g_bankBlockCount = 0;

void PostBank(int code, const std::string &id, const std::string &account) {
  CNorvTransferBankField &b = g_bankBlocks[g_bankBlockCount++ % 8];
  std::memset(&b, 0, sizeof b);
  std::strncpy(b.bankId, id.c_str(), sizeof b.bankId - 1);
  std::strncpy(b.bankAccount, account.c_str(), sizeof b.bankAccount - 1);
  PostMessage(g_bankWindow, WM_FRAME_TRADEEVENT, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(&b));
}

// The plug-in's bank-account query: the account of a bank it knows as one row, then the
// end of the answer (code 37 with a null block).
int StandInQueryBankAccount(const char *bankId) {
  g_accountQueries.push_back(bankId);
  const auto it = g_bankAccounts.find(bankId);
  if (it != g_bankAccounts.end()) PostBank(37, bankId, it->second);
  PostMessage(g_bankWindow, WM_FRAME_TRADEEVENT, MAKEWPARAM(37, 0), 0);
  return 0;
}
}  // namespace

// With a plug-in that offers the bank-account query, banks listed without an account are
// asked for it one by one: an answered account is listed masked, a bank whose account never
// came leaves the list; the broker's changes of banks (code 38) rewrite, remove or add
// their items. The bank page's box shows them.
TEST_F(SessionListsTest, BankAccountsAskedOneByOneAndChangedBanks) {
  peer_.Edit([](sim::BrokerAccount &a) {
    a.banks[0].account = "";
    a.banks[1].account = "";
  });
  const std::string id1 = peer_.Account().banks[0].id, id2 = peer_.Account().banks[1].id;
  g_bankWindow = form_->Handle();
  g_bankAccounts = {{id1, "6222000011112222"}};
  g_accountQueries.clear();
  TradeGate.slot[30] = reinterpret_cast<FARPROC>(&StandInQueryBankAccount);
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(g_accountQueries, (std::vector<std::string>{id1, id2}));
  TBankPage *bank = panel_->Bank();
  ASSERT_EQ(engine_->Arrays().banks.GetSize(), 1);
  ASSERT_EQ(bank->BankCount(), 1);
  EXPECT_EQ(std::string(engine_->Arrays().banks.GetItems()[0].bankAccount), "6222000011112222");
  // An end of an answer nobody waits for asks nothing more.
  const size_t requests = peer_.RequestLog().size();
  PostMessage(g_bankWindow, WM_FRAME_TRADEEVENT, MAKEWPARAM(37, 0), 0);
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestLog().size(), requests);
  EXPECT_EQ(panel_->PageId(), 12);
  EXPECT_EQ(bank->BankCount(), 1);
  Navigate(9);
  ASSERT_EQ(panel_->PageId(), 17);
  HWND list = DropDown(bank->XPComboBoxBank);
  ASSERT_NE(list, nullptr);
  auto texts = platform::DrawnTexts(list);
  const std::string shown = bank->XPComboBoxBank->Items()->Strings(0);
  EXPECT_NE(shown.find("************2222"), std::string::npos) << shown;
  EXPECT_NE(platform::FindDrawnText(texts, shown.c_str()), nullptr);
  platform::SaveWindowPng(list, Png("tradepanel_bank_accounts.png").c_str());
  PickRow(list, 0);

  // The broker's changes: the known bank's new account, the second bank back under the
  // name stored at the bank query, then the first bank gone.
  PostBank(38, id1, "6222000099998888");
  PostBank(38, id2, "12345678");
  driver_.Pump();
  ASSERT_EQ(bank->BankCount(), 2);
  EXPECT_NE(bank->XPComboBoxBank->Items()->Strings(0).find("8888"), std::string::npos);
  EXPECT_EQ(bank->XPComboBoxBank->Items()->Strings(1), peer_.Account().banks[1].name + " ****5678");
  PostBank(38, id1, "");
  driver_.Pump();
  ASSERT_EQ(bank->BankCount(), 1);
  ASSERT_EQ(engine_->Arrays().banks.GetSize(), 1);
  EXPECT_EQ(std::string(engine_->Arrays().banks.GetItems()[0].bankId), id2);
  EXPECT_EQ(bank->XPComboBoxBank->ItemIndex(), 0);
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(bank->XPComboBoxBank, peer_.Account().banks[1].name + " ****5678").has_value());
}

// A refused bank query says so in red on the login page, and the login goes on.
TEST_F(SessionListsTest, ARefusedBankQueryIsRedOnTheLoginPage) {
  peer_.RefuseNext("6042", 88, "银行服务暂停");
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(engine_->Arrays().banks.GetSize(), 0);
  EXPECT_EQ(panel_->Label10->Caption(), "银行服务暂停");
  EXPECT_EQ(panel_->Label10->Font()->Color(), clRed);
  // The next status is blue again.
  CloseSession();
  EXPECT_EQ(panel_->Label10->Font()->Color(), clBlue);
}

// ---- The broker's notice ----

namespace {
HWND g_noticeWindow = nullptr;
int NoticeAnswered() {
  PostMessage(g_noticeWindow, WM_FRAME_TRADEEVENT, MAKEWPARAM(28, 0), 0);
  return 0;
}
}  // namespace

// The trading system's notice fills the confirmation page with its words wrapped and its
// lines centred, and its web address opens on a click.
TEST_F(SessionListsTest, TheNoticeIsWrappedCentredAndItsLinksOpen) {
  OpenedUrls opened;
  std::string text = "交易系统通知";
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "请注意交易风险。";
  text += "\r\n" + wide + "\r\n详见 http://www.example.com/notice.htm";
  WriteNative("prog/BrokerNote.txt", text);
  g_noticeWindow = form_->Handle();
  Login();
  ASSERT_TRUE(PumpUntil([&] { return panel_->PageId() == 2; }));
  TradeGate.slot[27] = reinterpret_cast<FARPROC>(&NoticeAnswered);
  driver_.Click(panel_->XPButton19);
  ASSERT_TRUE(PumpUntil([&] { return panel_->PageId() == 8; }));
  driver_.Pump();
  TXPRichEdit *box = panel_->XPRichEdit1;
  const auto title = driver_.FindText(box, "交易系统通知");
  ASSERT_TRUE(title.has_value());
  // Centred: as much room on its left as on its right.
  const int left = title->rect.left, right = box->ClientWidth() - title->rect.right;
  EXPECT_LE(std::abs(left - right), 16) << left << " " << right;
  // Wrapped: the wide line takes several rows inside the box, none past its right edge.
  int wideRows = 0;
  for (const platform::DrawnText &t : driver_.DrawnTexts(box)) {
    if (t.text.find("请注意交易风险") == std::string::npos) continue;
    ++wideRows;
    EXPECT_LE(t.rect.right, box->ClientWidth());
  }
  EXPECT_GE(wideRows, 2);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_notice.png"));
  // The address is a link: a click opens it.
  const auto link = driver_.FindText(box, "http://www.example.com/notice.htm");
  ASSERT_TRUE(link.has_value());
  driver_.Click(box, POINT{(link->rect.left + link->rect.right) / 2, (link->rect.top + link->rect.bottom) / 2});
  EXPECT_EQ(opened.urls, std::vector<std::string>{"http://www.example.com/notice.htm"});
}

}  // namespace

// ---- A broken link ----

// A broken link on the trading page: the splitter above the panel grows to 22 pixels while
// the link is down and back to 10 once it is up again; the first break of a day warns once
// with its title, text and icon and writes the day under lndw, a second break that day
// warns no more, and a break on a later day (lndw older than today) warns again.
TEST_F(SessionListsTest, ABreakWarnsOnceADayAndTheSplitterShowsTheState) {
  ASSERT_TRUE(LogInToTrading());
  const std::string ini = InvestorFolder() + "Consign.ini";
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char today[16];
  std::snprintf(today, sizeof today, "%u%02u%02u", now.wYear, now.wMonth, now.wDay);
  auto lndw = [&] {
    char value[32] = {};
    GetPrivateProfileString("Config", "lndw", "", value, sizeof value, ini.c_str());
    return std::string(value);
  };
  ASSERT_EQ(lndw(), "");
  // The box is answered while the link is still down: the splitter then shows the break.
  int heightDuringBox = 0;
  auto answerWatchingTheSplitter = [&] {
    platform::MessageBoxScript::Answer answer;
    answer.result = IDOK;
    answer.onShow = [&] { heightDuringBox = form_->Splitter2->Height(); };
    platform::MessageBoxScript::Queue(answer);
  };
  // The broker takes the plug-in back only once the break has been seen: its reconnection
  // comes 100 ms after the break and may otherwise be taken inside the warning box.
  auto breakAndReconnect = [&] {
    peer_.SetReconnects(false);
    peer_.DropConnections();
    ASSERT_TRUE(PumpUntil([&] { return panel_->ConnectionState() < 0; }));
    EXPECT_EQ(form_->Splitter2->Height(), 22);
    peer_.SetReconnects(true);
    ASSERT_TRUE(PumpUntil([&] { return panel_->ConnectionState() > 0 && panel_->RefreshMark() == 0; }));
    platform::PumpUntilIdle();
    EXPECT_EQ(form_->Splitter2->Height(), 10);
  };
  platform::MessageBoxScript::Clear();
  answerWatchingTheSplitter();
  breakAndReconnect();
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  const auto box = platform::MessageBoxScript::Records()[0];
  EXPECT_EQ(box.caption, "警告");
  EXPECT_EQ(box.text, "与交易服务器的网络连接已断开，正在重新连接。网络断开期间，止损止盈、条件单等功能将不可用。  ");
  EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(heightDuringBox, 22);
  EXPECT_EQ(lndw(), today);

  breakAndReconnect();
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);

  // The day written by an earlier day's break.
  WritePrivateProfileString("Config", "lndw", "20000101", ini.c_str());
  heightDuringBox = 0;
  answerWatchingTheSplitter();
  breakAndReconnect();
  EXPECT_EQ(platform::MessageBoxScript::Count(), 2u);
  EXPECT_EQ(heightDuringBox, 22);
  EXPECT_EQ(lndw(), today);
}

// The broker takes the plug-in back while the break's warning box is still up (the box's
// own message loop runs the reconnection): the box showed the break; once it is answered
// the link stays up, the splitter shows it, the lists are queried again and filled, and no
// second box comes.
TEST_F(SessionListsTest, AReconnectionTakenInsideTheBreaksWarningBoxLeavesTheLinkUp) {
  ASSERT_TRUE(LogInToTrading());
  const int orders = engine_->Arrays().orders.GetSize();
  const int rows = panel_->XPListView1->Items()->Count();
  ASSERT_GT(rows, 0);
  int heightDuringBox = 0;
  bool upInsideTheBox = false;
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::Answer answer;
  answer.result = IDOK;
  answer.onShow = [&] {
    heightDuringBox = form_->Splitter2->Height();
    upInsideTheBox = PumpUntil([&] { return panel_->ConnectionState() > 0 && panel_->RefreshMark() == 0; });
  };
  platform::MessageBoxScript::Queue(answer);
  peer_.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return platform::MessageBoxScript::Count() == 1u && panel_->ConnectionState() > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0 && engine_->Arrays().orders.GetSize() == orders; }));
  platform::PumpUntilIdle();
  EXPECT_TRUE(upInsideTheBox);
  EXPECT_EQ(heightDuringBox, 22);
  EXPECT_GT(panel_->ConnectionState(), 0);
  EXPECT_EQ(form_->Splitter2->Height(), 10);
  EXPECT_EQ(panel_->XPListView1->Items()->Count(), rows);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
}
