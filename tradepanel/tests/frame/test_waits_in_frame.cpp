// What the trading panel's boxes and dialogs hold while they wait, in the real frame on the
// quote peer with the real engine, panel and plug-in against the broker peer. The broker's
// new trading day arriving under a box or dialog waits until it has closed and then logs
// in again (to another contract list where the case needs one): what the trader did there
// lands on its own contract, no preset is lost, and a day stop made meanwhile belongs to
// the new day. A firing under a question leaves the trader's choice to act on, and a stop
// firing under "中止"'s question keeps its step.
#include <cstdio>
#include <cstring>
#include <functional>

#include "elib/PackTime.h"
#include "formulaui/TInputTextDlg.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "platform/Menu.h"
#include "platform/ScreenBackend.h"
#include "sim/BrokerContractMarket.h"
#include "trading/ConditionOrders.h"
#include "trading/tests/ConditionTestSupport.h"
#include "trading/tests/ContractDealSupport.h"
#include "tradepanel/TOptionDlg.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/tests/frame/PanelFrameSupport.h"

namespace {

// A screen that wants pictures, as a real one does: popup menus are drawn windows with a
// loop of their own.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override {}
};

class WaitsInFrameTest : public paneltest::PanelQuotesFrameTest {
 protected:
  // The frame up, the panel shown by its button and logged in to the trading page.
  bool Up() {
    Start();
    Show();
    if (!Panel()) return false;
    driver.Click(frame->ToolButton17);
    return LogIn();
  }
  // A navigation entry clicked ("持仓" 3, "条件单" 4, "参数设置" 7).
  void Navigate(int entry) {
    TTradePanel *panel = Panel();
    const RECT r = panel->XPTreeView1->Items()->Item(entry)->DisplayRect(true);
    driver.Click(panel->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver.Pump();
  }
  double Price(const std::string &contract) const {
    for (const auto &c : account_.contracts)
      if (c.code == contract) return c.price;
    return 0;
  }
  double Tick(const std::string &contract) const { return quotes->Tick(contract); }
  static std::string Text(double v, int decimals = 2) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }
  // A contract of the account with no position and no order, and the contract listed
  // after it: a new contract list without the first moves the second up one place.
  void DroppedAndKept(std::string *dropped, std::string *kept) const {
    for (size_t i = 0; i + 1 < account_.contracts.size(); ++i) {
      const std::string &code = account_.contracts[i].code;
      bool used = false;
      for (const auto &p : account_.positions) used |= p.contract == code;
      for (const auto &o : account_.orders) used |= o.contract == code;
      if (used) continue;
      *dropped = code;
      *kept = account_.contracts[i + 1].code;
      return;
    }
  }
  static std::function<void(sim::BrokerAccount &)> Without(const std::string &contract) {
    return [contract](sim::BrokerAccount &a) {
      std::vector<sim::BrokerContract> left;
      for (const auto &c : a.contracts)
        if (c.code != contract) left.push_back(c);
      a.contracts = left;
    };
  }
  // The broker announces a new trading day while a box or dialog of the program is up:
  // the event is handled there and the re-login waits; the session goes on meanwhile.
  void NewDayArrives(const std::string &day, const std::function<void(sim::BrokerAccount &)> &change = {}) {
    peer_.Edit([&](sim::BrokerAccount &a) {
      a.tradingDate = day;
      if (change) change(a);
    });
    const int page = Panel()->PageId();
    const std::string before = Engine()->TradeDate();
    const int contracts = TradableContracts().count;
    peer_.PushNewTradingDay(day);
    // Handled: the old day is what day entries made from now on are carried from.
    ASSERT_TRUE(platform::PumpUntil([&] { return Engine()->CarriedDay().fromDay == std::stoi(before); }, 20000));
    platform::PumpUntilIdle();
    EXPECT_GE(Application->ModalLevel(), 1);
    EXPECT_EQ(Panel()->PageId(), page);
    EXPECT_EQ(Engine()->TradeDate(), before);
    EXPECT_EQ(TradableContracts().count, contracts);
  }
  // The re-login ran once the box closed and came back to the trading pages on the day.
  bool LoggedInAgain(const std::string &day) {
    const bool done = platform::PumpUntil(
        [&] {
          return Engine()->TradeDate() == day && Panel()->PageId() >= 12 && Engine()->AutoOrdersEnabled == 1;
        },
        30000);
    platform::PumpUntilIdle();
    if (!done) ADD_FAILURE() << "no re-login: page " << Panel()->PageId() << " day " << Engine()->TradeDate();
    return done;
  }
  std::string InvestorFile(const char *name) {
    return tgtest::ReadFileBytes(platform::LexicalNativePath(Engine()->InvestorFolder() + name));
  }
  static std::string LogText(char category) {
    return tgtest::ReadFileBytes(platform::LexicalNativePath(TradeLogFile(category, ".txt")));
  }
  static size_t Occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
  // The contracts of the orders the broker was sent since its log was cleared.
  std::vector<std::string> SentContracts() const {
    std::vector<std::string> sent;
    const auto orders = peer_.Account().orders;
    for (size_t i = orders.size() - std::min(orders.size(), peer_.RequestsOf("6021").size()); i < orders.size(); ++i)
      sent.push_back(orders[i].contract);
    return sent;
  }
  // A condition order buying the contract at or above the trigger, placed in the list and
  // its store as the entry form places one.
  void PlaceCondition(const std::string &contract, double trigger) {
    ConditionOrder_Save_14 o = BuyAtOrAbove(contract, trigger);
    GetLocalTime(&o.placed);
    ConditionOrder element{};
    SetSavedOrder(element, o);
    const CContractInfo *info = FindTradableContract(contract.c_str());
    ASSERT_NE(info, nullptr) << contract;
    element.stk = info->stk;
    ASSERT_GE(Engine()->Arrays().conditionOrders.Add(element), 0);
    Engine()->Conditions().Changed();
    Engine()->Conditions().Save();
  }
  std::vector<std::string> ConditionContracts() const {
    std::vector<std::string> codes;
    const EArray<ConditionOrder> &orders = const_cast<WaitsInFrameTest *>(this)->Engine()->Arrays().conditionOrders;
    for (int i = 0; i < orders.GetSize(); ++i) codes.push_back(ConditionContract(SavedOrder(orders.GetItems()[i])));
    return codes;
  }
  static int Record(const std::string &contract, char direction) {
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (contract == std::string(p.contract, strnlen(p.contract, sizeof p.contract)) && p.direction == direction &&
          p.volume > 0)
        return i;
    }
    return -1;
  }
  std::vector<std::string> LongContracts() const {
    std::vector<std::string> codes;
    for (const auto &p : account_.positions)
      if (p.longVolume > 0 && Record(p.contract, '2') >= 0) codes.push_back(p.contract);
    return codes;
  }
};

// The new trading day announced twice while "关闭交易系统？" is up: "否" keeps the session,
// which then logs in once to the new day; "是" ends it, and the re-login that waited does
// nothing (no login, the login page stays).
TEST_F(WaitsInFrameTest, TheNewDayWaitingUnderTheCloseQuestionLogsInOnceOrNotAtAll) {
  ASSERT_TRUE(Up());
  struct Case {
    int answer;
    const char *day;
    size_t logins;
    int page;
  };
  for (const Case &c : {Case{IDNO, "20110308", 1, 12}, Case{IDYES, "20110309", 0, 0}}) {
    SCOPED_TRACE(c.answer == IDYES ? "是" : "否");
    const size_t opens = peer_.Opens().size();
    platform::MessageBoxScript::Clear();
    driver.AnswerNextMessageBox(c.answer, [&] {
      NewDayArrives(c.day);
      // The same notice once more, as the plug-in posts it.
      PostMessage(frame->Handle(), WM_FRAME_TRADEEVENT, MAKEWPARAM(30, 0), 0);
      platform::PumpUntilIdle();
      EXPECT_EQ(Panel()->PageId(), 12);
    });
    driver.Click(Panel()->SpeedButton1);
    EXPECT_EQ(platform::MessageBoxScript::Records().front().text, "关闭交易系统？  ");
    if (c.answer == IDNO) {
      ASSERT_TRUE(LoggedInAgain(c.day));
    } else {
      // Long enough for a login that would run (the close and the pumping around it).
      platform::PumpUntil([&] { return peer_.Opens().size() > opens; }, 1500);
      platform::PumpUntilIdle();
      EXPECT_FALSE(Panel()->PanelVisible());
    }
    EXPECT_EQ(peer_.Opens().size() - opens, c.logins);
    EXPECT_EQ(Panel()->PageId(), c.page);
  }
}

// "下条件单" with a stop off the tick: its box is up when the new trading day comes. The
// order is placed on its contract when the box is answered, and the re-login that follows
// (to a list without a contract listed before it) loads it on the same contract, its day
// validity carried to the new day; a deal of that contract fires it.
TEST_F(WaitsInFrameTest, ANewDayUnderPlacingsBoxWaitsAndTheOrderKeepsItsContract) {
  std::string dropped, contract;
  DroppedAndKept(&dropped, &contract);
  ASSERT_FALSE(contract.empty());
  ASSERT_TRUE(Up());
  ASSERT_NE(Engine()->TradeDate(), "20110308");
  Navigate(4);
  TConditionOrderPage *page = Panel()->ConditionPage();
  ASSERT_TRUE(page->Panel18->Visible());
  const double price = Price(contract), tick = Tick(contract);
  page->XPComboBox6->SetText(contract);
  page->XPEdit15->SetText("1");  // one deal at the trigger fires it
  page->XPPriceEdit1->SetText(Text(price + 10 * tick));
  page->XPPriceEdit3->SetText(Text(price - 3.5 * tick, 3));
  page->XPComboBox7->SetItemIndex(1);  // 当日
  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDOK, [&] { NewDayArrives("20110308", Without(dropped)); });
  driver.Click(page->XPButton28);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text.rfind("止损价不是 ", 0), 0u);
  ASSERT_TRUE(LoggedInAgain("20110308"));
  EXPECT_EQ(FindTradableContract(dropped.c_str()), nullptr);
  ASSERT_EQ(ConditionContracts(), std::vector<std::string>{contract});
  const ConditionOrder &loaded = Engine()->Arrays().conditionOrders.GetItems()[0];
  EXPECT_EQ(loaded.stk, FindTradableContract(contract.c_str())->stk);
  EXPECT_EQ(SavedOrder(loaded).validDay, 20110308);
  // The store holds it for the new day.
  const std::string store = InvestorFile("DEALLIST.SET");
  ASSERT_EQ(store.size(), 6u + kConditionRecordSize);
  ConditionOrder_Save_14 stored;
  std::memcpy(&stored, store.data() + 6, sizeof stored);
  EXPECT_EQ(ConditionContract(stored), contract);
  EXPECT_EQ(stored.validDay, 20110308);
  // It watches its own contract's quotes.
  peer_.ClearRequestLog();
  ASSERT_TRUE(Deal(contract, price + 10 * tick));
  ASSERT_TRUE(platform::PumpUntil([&] { return Engine()->Arrays().scripts.GetSize() == 0; }, 20000));
  EXPECT_TRUE(Engine()->Arrays().conditionOrders.GetSize() == 0);
  EXPECT_EQ(SentContracts(), std::vector<std::string>{contract});
}

// The presets' "新建" name dialog and "删除"'s question, each up when a new trading day
// comes: the re-login waits for them, and the store keeps every preset but the one deleted,
// with the new one added.
TEST_F(WaitsInFrameTest, ANewDayUnderThePresetsDialogsKeepsEveryPreset) {
  ASSERT_TRUE(Up());
  Navigate(4);
  TConditionOrderPage *page = Panel()->ConditionPage();
  const std::string contract = account_.contracts[0].code;
  EArray<ConditionOrderPreset> &presets = Engine()->Arrays().presets;
  for (const char *name : {"甲", "乙", "丙"}) {
    ConditionPresetRecord r{};
    const ConditionOrder_Save_14 o = BuyAtOrAbove(contract, Price(contract) + 5 * Tick(contract));
    std::memcpy(r.order, &o, sizeof r.order);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ConditionOrderPreset p;
    std::memcpy(p.bytes, &r, sizeof r);
    presets.Add(p);
  }
  ASSERT_EQ(Engine()->Conditions().SavePresets(), 1);
  auto names = [](const std::string &bytes) {
    std::vector<std::string> n;
    for (size_t at = 6; at + kPresetRecordSize <= bytes.size(); at += kPresetRecordSize) {
      ConditionPresetRecord r;
      std::memcpy(&r, bytes.data() + at, sizeof r);
      n.push_back(std::string(r.name, strnlen(r.name, sizeof r.name)));
    }
    return n;
  };
  struct Case {
    const char *what;
    const char *day;
    std::function<void()> act;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"新建: the new day under the name dialog", "20110308",
       [&] {
         page->XPComboBox6->SetText(contract);
         page->XPPriceEdit1->SetText(Text(Price(contract) + 5 * Tick(contract)));
         driver.AnswerNextModal([&] {
           auto *dialog = dynamic_cast<TInputTextDlg *>(driver.ActiveForm());
           ASSERT_NE(dialog, nullptr);
           NewDayArrives("20110308");
           dialog->Edit1->SetText("丁");
           driver.Click(dialog->Button1);
         });
         platform::PopupMenuScript::ChooseCommand(1999);
         driver.Click(page->XPButton49);
       },
       {"甲", "乙", "丙", "丁"}},
      {"删除: the new day under the question", "20110309",
       [&] {
         driver.AnswerNextMessageBox(IDYES, [&] { NewDayArrives("20110309"); });
         platform::PopupMenuScript::ChooseCommand(2002);
         driver.Click(page->XPButton49);
         EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除“乙”？  ");
       },
       {"甲", "丙", "丁"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    platform::PopupMenuScript::Clear();
    c.act();
    ASSERT_TRUE(LoggedInAgain(c.day));
    EXPECT_EQ(names(InvestorFile("pcorder.dat")), c.left);
    std::vector<std::string> inMemory;
    for (int i = 0; i < presets.GetSize(); ++i) {
      const auto *r = reinterpret_cast<const ConditionPresetRecord *>(presets.GetItems()[i].bytes);
      inMemory.push_back(std::string(r->name, strnlen(r->name, sizeof r->name)));
    }
    EXPECT_EQ(inMemory, c.left);
    Navigate(4);
  }
}

// "止损止盈设置" open when a new trading day comes: a day stop added there is saved at once,
// and once the dialog has closed and the session has logged in to the new day the stop
// belongs to that day and is still there after "刷新".
TEST_F(WaitsInFrameTest, ADayStopAddedWhileTheNewDayWaitsBelongsToTheNewDay) {
  ASSERT_TRUE(Up());
  const std::vector<std::string> longs = LongContracts();
  ASSERT_FALSE(longs.empty());
  const std::string contract = longs[0];
  const double price = Price(contract), tick = Tick(contract);
  ASSERT_TRUE(Deal(contract, price));
  Navigate(3);
  TTradePanel *panel = Panel();
  const int row = Record(contract, '2');
  ASSERT_GE(row, 0);
  panel->XPListView3->ClearSelection();
  panel->XPListView3->Items()->Item(row)->SetSelected(true);
  const std::string stop = Text(price - 5 * tick, 3);
  bool shown = false;
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TSetStopOrderDlg *>(ActiveStopOrderDlg);
    ASSERT_NE(dialog, nullptr);
    shown = true;
    NewDayArrives("20110308");
    dialog->XPPriceEdit1->SetText(stop);
    dialog->XPEdit1->SetText("1");
    dialog->XPComboBox1->SetItemIndex(1);  // 当日有效
    driver.Click(dialog->XPButton3);
    EXPECT_GT(dialog->XPListView1->Items()->Count(), 0);
    driver.Click(dialog->XPButton2);
  });
  driver.Click(panel->Positions()->XPButton31);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(LoggedInAgain("20110308"));
  auto dayStops = [&] {
    std::vector<int32_t> days;
    const int r = Record(contract, '2');
    const StopList *list = r >= 0 ? PositionList().GetItems()[r].stopList : nullptr;
    for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next)
      if (e->expiry != 0) days.push_back(e->expiry);
    return days;
  };
  EXPECT_EQ(dayStops(), std::vector<int32_t>{20110308});
  // "刷新" reads the stop files again for the new day.
  Navigate(3);
  driver.Click(panel->Positions()->XPButton21);
  ASSERT_TRUE(platform::PumpUntil([&] { return panel->RefreshMark() == 0 && StopListsLoaded(); }, 20000));
  platform::PumpUntilIdle();
  EXPECT_EQ(dayStops(), std::vector<int32_t>{20110308});
}

// "参数设置" open when a new trading day comes, with a contract list that drops a contract
// listed before the one whose automatic stops are changed: "确定" writes them to the
// contract shown, and the new list's entry of that contract has them, the one now in its
// old place not.
TEST_F(WaitsInFrameTest, AutomaticStopsChangedWhileTheNewDayWaitsGoToTheContractShown) {
  std::string dropped, contract;
  DroppedAndKept(&dropped, &contract);
  ASSERT_FALSE(contract.empty());
  ASSERT_TRUE(Up());
  int index = -1;
  for (int i = 0; i < TradableContracts().count; ++i)
    if (contract == TradableContracts().items[i].contract) index = i;
  ASSERT_GE(index, 1);
  const std::string before = TradableContracts().items[index - 1].contract;
  ASSERT_EQ(before, dropped);
  bool shown = false;
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TOptionDlg *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    NewDayArrives("20110308", Without(dropped));
    const RECT tab = dialog->XPTabControl1->TabRect(4);
    driver.Click(dialog->XPTabControl1, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    TXPListBox *list = dialog->XPListBox2;
    const RECT r = list->ItemRect(2 * index);
    driver.Click(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_TRUE(dialog->Panel20->Visible());
    EXPECT_EQ(list->ItemIndex(), 2 * index) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(dialog->Label52->Caption(), contract);
    EXPECT_EQ(dialog->Label53->Caption(), "买");
    dialog->XPEdit20->SetText("4");
    dialog->XPEdit22->SetText("6");
    dialog->XPEdit23->SetText("2");
    driver.Click(dialog->XPButton1);
  });
  Navigate(7);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(LoggedInAgain("20110308"));
  char value[64] = {};
  platform::FlushProfileCache();
  GetPrivateProfileString("AutoBuyStop", contract.c_str(), "", value, sizeof value, Engine()->InvestorIni().c_str());
  EXPECT_STREQ(value, "4,6,2");
  const CContractInfo *shownContract = FindTradableContract(contract.c_str());
  ASSERT_NE(shownContract, nullptr);
  EXPECT_EQ(shownContract->buyStopLoss, 4u);
  EXPECT_EQ(shownContract->buyTakeProfit, 6u);
  EXPECT_EQ(shownContract->buyTrailing, 2u);
  ASSERT_LT(index, TradableContracts().count);
  const CContractInfo &inItsPlace = TradableContracts().items[index];
  EXPECT_NE(std::string(inItsPlace.contract), contract);
  EXPECT_EQ(inItsPlace.buyStopLoss + inItsPlace.buyTakeProfit + inItsPlace.buyTrailing, 0u);
}

// "删除" and "立即下单" on two chosen condition orders, while a third fires under the
// question (the list is filled again there): the two chosen are deleted, or sent, and the
// log says so once.
TEST_F(WaitsInFrameTest, AFiringUnderTheListsQuestionLeavesTheChosenOrders) {
  ASSERT_TRUE(Up());
  ASSERT_GE(account_.contracts.size(), 3u);
  const std::string fires = account_.contracts[0].code, b = account_.contracts[1].code, c = account_.contracts[2].code;
  struct Case {
    const char *what;
    TXPButton *TConditionOrderPage::*button;
    const char *question;
    bool sent;
  };
  const Case cases[] = {
      {"删除", &TConditionOrderPage::Button5, "删除选中的条件单？  ", false},
      {"立即下单", &TConditionOrderPage::XPButton29,
       "立即触发选中的条件单，根据其设定的参数（买卖、开平、投保、数量、价格）下单？  ", true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Every contract with a quote (its order is priced from the book).
    const double trigger = Price(fires) + 2 * Tick(fires);
    for (const std::string &contract : {fires, b, c}) ASSERT_TRUE(Deal(contract, Price(contract)));
    PlaceCondition(fires, trigger);
    PlaceCondition(b, Price(b) * 3);
    PlaceCondition(c, Price(c) * 3);
    Navigate(4);
    TConditionOrderPage *page = Panel()->ConditionPage();
    const RECT tab = page->XPTabControl4->TabRect(1);
    driver.Click(page->XPTabControl4, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    ASSERT_EQ(page->XPListView4->Items()->Count(), 3);
    // Newest first: c, b, then the one that fires.
    page->XPListView4->ClearSelection();
    page->XPListView4->Items()->Item(0)->SetSelected(true);
    page->XPListView4->Items()->Item(1)->SetSelected(true);
    const std::string logS = LogText('s'), logC = LogText('c');
    peer_.ClearRequestLog();
    platform::MessageBoxScript::Clear();
    driver.AnswerNextMessageBox(IDYES, [&] {
      ASSERT_TRUE(Deal(fires, trigger));
      EXPECT_EQ(ConditionContracts(), (std::vector<std::string>{b, c}));
      EXPECT_EQ(page->XPListView4->SelCount(), 0);
    });
    driver.Click(page->*(k.button));
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, k.question);
    EXPECT_TRUE(ConditionContracts().empty());
    EXPECT_EQ(InvestorFile("DEALLIST.SET"), "NRDL14");
    ASSERT_TRUE(platform::PumpUntil([&] { return Engine()->Arrays().scripts.GetSize() == 0; }, 20000));
    platform::PumpUntilIdle();
    const std::vector<std::string> sent = SentContracts();
    EXPECT_EQ(sent, k.sent ? (std::vector<std::string>{fires, c, b}) : std::vector<std::string>{fires});
    const std::string newS = LogText('s').substr(logS.size()), newC = LogText('c').substr(logC.size());
    EXPECT_EQ(Occurrences(newS, "删除条件单。"), k.sent ? 0u : 1u);
    EXPECT_EQ(Occurrences(newC, "用户点击“立即下单”，手工触发条件单。"), k.sent ? 1u : 0u);
    // The progress page of the firing back to the trading page.
    if (Panel()->PageId() == 20) driver.Click(Panel()->XPButton19);
  }
}

// "中止" asked while one stop's order is out and watched; a second stop fires while the
// question is up. "是" drops the first step only: the second step's order has gone out and
// it stays on the progress page (emptied, its button still "中止"), watched until its
// time-out.
TEST_F(WaitsInFrameTest, AStopFiringUnderTheAbortQuestionKeepsItsStep) {
  ASSERT_TRUE(Up());
  Params().StopTrigger = 1;
  Params().StopTriggerMethodL = 0;
  Params().TimeOutS = 600;
  peer_.SetMatchMode(sim::MatchMode::Hold);
  const std::vector<std::string> longs = LongContracts();
  ASSERT_GE(longs.size(), 2u);
  const std::string first = longs[0], second = longs[1];
  const unsigned day = static_cast<unsigned>(std::stoul(Engine()->TradeDate()));
  for (const std::string &contract : {first, second}) {
    const double price = Price(contract);
    ASSERT_TRUE(Deal(contract, price));
    const int record = Record(contract, '2');
    ASSERT_EQ(AddStopOrder(PositionList(), record, 1, price - 10 * Tick(contract), 0, 0, price, 0, price, day), 1);
    ASSERT_EQ(SaveStopOrders(PositionList(), record, false, Engine()->InvestorFolder()), 0);
  }
  peer_.ClearRequestLog();
  ASSERT_TRUE(Deal(first, Price(first) - 11 * Tick(first)));
  TTradePanel *panel = Panel();
  ASSERT_EQ(panel->PageId(), 20);
  ASSERT_EQ(Engine()->Arrays().scripts.GetSize(), 1);
  EXPECT_EQ(panel->XPButton19->Caption(), "中止");
  const std::string logC = LogText('c');
  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDYES, [&] {
    ASSERT_TRUE(Deal(second, Price(second) - 11 * Tick(second)));
    EXPECT_EQ(Engine()->Arrays().scripts.GetSize(), 2);
  });
  driver.Click(panel->XPButton19);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "中止所有的任务吗？  ");
  ASSERT_EQ(Engine()->Arrays().scripts.GetSize(), 1);
  const OrderScript &left = Engine()->Arrays().scripts.GetItems()[0];
  EXPECT_EQ(std::string(left.contract), second);
  EXPECT_NE(left.orderRef[0], 0);  // sent, and watched
  EXPECT_EQ(SentContracts(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(Occurrences(LogText('c').substr(logC.size()), "用户中止了所有的任务。"), 1u);
  EXPECT_EQ(panel->PageId(), 20);
  EXPECT_EQ(panel->XPButton19->Caption(), "中止");
  EXPECT_EQ(panel->XPRichEdit1->Text(), "");  // emptied for what the step left reports
  driver.Pump();
  driver.SavePng(frame, std::string(NORVON_PNG_FOLDER) + "/tradepanel_frame_abort_keeps_a_later_step.png");
}

// The positions' context menu opened on a chosen position; a fill that makes a new record
// rebuilds the list while the menu is up. "快捷平仓" closes the position it was chosen for.
TEST_F(WaitsInFrameTest, APositionMenusCommandActsOnThePositionItWasOpenedOn) {
  // The working sell-open 1002's contract holds no position: its fill makes a record.
  const std::string filled = WithoutPositionsOfOrder(1);
  ASSERT_TRUE(Up());
  std::string chosen;
  for (const std::string &c : LongContracts())
    if (c != filled && chosen.empty()) chosen = c;
  ASSERT_FALSE(chosen.empty());
  ASSERT_TRUE(Deal(chosen, Price(chosen)));
  Navigate(3);
  TXPListView *rows = Panel()->XPListView3;
  const int count = rows->Items()->Count();
  const int row = Record(chosen, '2');
  rows->ClearSelection();
  rows->Items()->Item(row)->MakeVisible(false);
  rows->Items()->Item(row)->SetSelected(true);
  const RECT r = rows->Items()->Item(row)->DisplayRect(drBounds);
  platform::SetScreenBackend(std::make_unique<PicturesScreen>());
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDOK);  // a box the command would show, if any
  peer_.ClearRequestLog();
  bool inMenu = false;
  driver.AnswerNextModal([&] {
    inMenu = Application->ModalLevel() > 0;
    ASSERT_TRUE(peer_.FillOrder("1002", 1));
    ASSERT_TRUE(platform::PumpUntil([&] { return rows->Items()->Count() == count + 1; }, 20000));
    platform::PumpUntilIdle();
    EXPECT_EQ(rows->SelCount(), 0);  // the rows were made anew
    driver.PressKey("C");            // 快捷平仓(&C)
  });
  driver.RightClick(rows, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  platform::SetScreenBackend(nullptr);
  EXPECT_TRUE(inMenu);
  ASSERT_TRUE(platform::PumpUntil([&] { return Engine()->Arrays().scripts.GetSize() == 0; }, 20000));
  platform::PumpUntilIdle();
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  const std::vector<std::string> sent = SentContracts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], chosen);
  EXPECT_EQ(peer_.Account().orders.back().direction, '1');
  EXPECT_NE(peer_.Account().orders.back().openClose, '0');
}

}  // namespace
