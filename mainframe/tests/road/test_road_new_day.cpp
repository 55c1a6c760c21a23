// The broker's new trading day as a trader meets it: the broker peer opens the night
// session of the next day and announces it (BeginNextTradingDay) while a dialog or a box of
// the program is up. Until the session has logged in again, the day stops and day
// condition orders of the old day act no more while the others and those made after the
// announcement act as before; the line over the trading panel says that the login waits; a
// stop's order sent meanwhile is watched to its end (its time-out, its re-entry, its fill)
// before the re-login; a condition order sent meanwhile and filled after the re-login gets
// its own stops; the day carry-over is kept through a failed re-login and a restart; a
// re-login that brings back a condition order set aside by an earlier login stops on the
// login-time order check. A new name table of the trading market moves its instruments:
// stops and condition orders follow their own contracts.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datacore/TRequestOperations.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"

namespace {

constexpr const char *kOldDay = "20240507";
constexpr const char *kNewDay = "20240508";  // the Wednesday after the world's Tuesday

class RoadNewDay : public RoadTradingViews {
 protected:
  // Contracts without a position, an order or a trade.
  std::vector<std::string> FreshContracts() const {
    std::vector<std::string> codes;
    for (const auto &c : account.contracts) {
      bool used = false;
      for (const auto &p : account.positions) used |= p.contract == c.code;
      for (const auto &o : account.orders) used |= o.contract == c.code;
      for (const auto &t : account.trades) used |= t.contract == c.code;
      if (!used) codes.push_back(c.code);
    }
    return codes;
  }
  double Price(const std::string &code) const { return Contract(code)->price; }
  double Tick(const std::string &code) const { return Contract(code)->tick; }

  // Logs in to quotes and trading; every contract of `codes` has had a deal at its price;
  // one deal (last price) reaches a stop, and one deal reaches a condition order.
  TTradePanel *Start(const std::vector<std::string> &codes) {
    if (!StartShown()) return nullptr;
    TTradePanel *panel = Panel();
    if (!panel || !LogInToTrading(panel)) return nullptr;
    for (const std::string &code : codes)
      if (!Deal(code, Price(code))) return nullptr;
    Params().StopTrigger = 1;
    Params().StopTriggerMethodL = 0;
    return panel;
  }
  // 添加 in the stop dialog: a stop-loss, the lots and the validity.
  void AddStop(TSetStopOrderDlg *dialog, const std::string &code, double stop, int lots, bool day) {
    dialog->XPPriceEdit1->SetText(PriceText(code, stop));
    dialog->XPEdit1->SetText(std::to_string(lots));
    dialog->XPComboBox1->SetItemIndex(day ? 1 : 0);
    driver.Click(dialog->XPButton3);
  }
  // A condition order placed from the "条件单" page: buy to open at the market once one deal
  // is at or above the trigger (not met yet), valid for the day or until cancelled; with a
  // stop-loss to attach when one is given; "如 ... 秒未成交" off.
  void PlaceCondition(TTradePanel *panel, const std::string &code, double trigger, bool day, double stop = 0) {
    ASSERT_TRUE(Navigate(panel, "条件单"));
    TConditionOrderPage *page = panel->ConditionPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(FillBuyAbove(page, code, PriceText(code, trigger)));
    page->XPEdit15->SetText("1");
    page->XPComboBox7->SetItemIndex(day ? 1 : 0);
    if (stop > 0) page->XPPriceEdit3->SetText(PriceText(code, stop));
    if (page->XPCheckBox8->Checked()) driver.Click(page->XPCheckBox8);
    ASSERT_FALSE(page->XPCheckBox8->Checked());
    const int before = Engine()->Arrays().conditionOrders.GetSize();
    platform::MessageBoxScript::Clear();
    driver.Click(page->XPButton28);
    driver.Pump();
    for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
    ASSERT_EQ(Engine()->Arrays().conditionOrders.GetSize(), before + 1);
  }
  // The broker opens the next day's night session and announces it; the terminal has had
  // the announcement when the old day is what its day entries are carried from.
  void NewDayAnnounced() {
    ASSERT_EQ(broker->BeginNextTradingDay(), kNewDay);
    // (With nothing to wait for, the re-login may already have run.)
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return Engine()->CarriedDay().fromDay == std::stoi(kOldDay) || Engine()->TradeDate() == kNewDay;
    })) << "no new-day announcement";
    platform::PumpUntilIdle();
  }
  // The session has logged in to the new day and is back on the trading pages, armed. The
  // clock runs meanwhile (the plug-in looks for the broker's pushes as time passes).
  bool LoggedInToTheNewDay(TTradePanel *panel) {
    const bool done = Until([&] {
      driver.Advance(250);
      driver.Pump();
      return Engine()->TradeDate() == kNewDay && panel->PageId() >= 12 && Engine()->AutoOrdersEnabled == 1;
    });
    Run(1000);
    if (!done)
      ADD_FAILURE() << "no re-login: page " << panel->PageId() << ", day " << Engine()->TradeDate() << ", "
                    << panel->Label10->Caption();
    return done;
  }
  // The contracts of the orders the broker has taken since it began the new day.
  std::vector<std::string> SentSinceTheNewDay() const {
    std::vector<std::string> sent;
    for (const auto &o : broker->Account().orders) sent.push_back(o.contract);
    return sent;
  }
  // The expiry days of the stop entries of the contract's long position.
  static std::vector<int32_t> StopDays(const std::string &code) {
    std::vector<int32_t> days;
    const int r = Position(code, '2');
    const StopList *list = r >= 0 ? PositionList().GetItems()[r].stopList : nullptr;
    for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next) days.push_back(e->expiry);
    return days;
  }
  std::vector<std::string> ConditionContracts() {
    std::vector<std::string> codes;
    const EArray<ConditionOrder> &orders = Engine()->Arrays().conditionOrders;
    for (int i = 0; i < orders.GetSize(); ++i) codes.push_back(ConditionContract(SavedOrder(orders.GetItems()[i])));
    return codes;
  }
  std::string LogOf(const char *day, char category) {
    return ReadText(platform::LexicalNativePath(Engine()->InvestorFolder() + "tradelog\\" + day + "tradere" +
                                                category + ".txt"));
  }
  // The system message box of the broker ("交易系统提示") comes up; `underTheBox` runs while
  // it is up, then it is answered.
  void UnderTheBrokersBox(const std::function<void()> &underTheBox) {
    bool shown = false;
    platform::MessageBoxScript::Clear();
    driver.AnswerNextMessageBox(IDOK, [&] {
      shown = true;
      underTheBox();
    });
    broker->PushSystemMessage("今晚夜盘交易时间调整，请留意交易所通知。");
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return shown && Application->ModalLevel() == 0;
    }));
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().caption, "交易系统提示");
  }
  // A deal of the instrument at an index of the trading market's table (the record named
  // by its code), its last price (and both sides) `scaled` in integer units; the broker's
  // book of `code` at `price`.
  void DealAt(int index, const std::string &code, uint32_t scaled, double price) {
    sim::quote::WirePushQuote q = quotes->Record(code, price, 0, 0, 1e6f + static_cast<float>(++deals_));
    q.index = static_cast<uint16_t>(index);
    const std::string shown = CodeOf(STKPTR(sim::kBrokerContractMarket, 0, static_cast<WORD>(index)));
    std::memset(q.code, 0, sizeof q.code);
    std::memcpy(q.code, shown.data(), std::min(shown.size(), sizeof q.code));
    q.reference = q.open = q.high = q.low = q.last = q.bids[0].price = q.asks[0].price = scaled;
    std::vector<uint8_t> bytes(sizeof q);
    std::memcpy(bytes.data(), &q, sizeof q);
    ASSERT_GT(peer.PushRecords(bytes), 0);
    const double tick = Tick(code);
    broker->SetBook(code, sim::BrokerBook{price, price - tick, price + tick, 5, 5});
    TMarketData *m = TDataIO::Market(sim::kBrokerContractMarket);
    ASSERT_TRUE(Until([&] { return m->quotes && index < m->count && m->quotes[index].volume == q.volume; }));
    platform::PumpUntilIdle();
    driver.Pump();
  }
  int deals_ = 0;
};

// 止损止盈设置 left open over the evening when the broker opens the next day's night session.
// Deals through yesterday's day stop and day condition order send nothing; a day stop added
// in the dialog after the announcement and a permanent condition order send their orders.
// Once the dialog closes, the session logs in to the new day: yesterday's day entries are
// gone, the day stop made after the announcement is the new day's.
TEST_F(RoadNewDay, RoadUnderADialogYesterdaysDayEntriesActNoMoreAndTodaysFire) {
  const std::vector<std::string> longs = HeldLongs(), fresh = FreshContracts();
  ASSERT_GE(longs.size(), 2u);
  ASSERT_GE(fresh.size(), 2u);
  const std::string yesterdays = longs[0], todays = longs[1], dayOrder = fresh[0], lasting = fresh[1];
  TTradePanel *panel = Start({yesterdays, todays, dayOrder, lasting});
  ASSERT_NE(panel, nullptr);
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, yesterdays, [&](TSetStopOrderDlg *dialog) {
    AddStop(dialog, yesterdays, Price(yesterdays) - 3 * Tick(yesterdays), 1, true);
  }));
  ASSERT_EQ(StopDays(yesterdays), std::vector<int32_t>{std::stoi(kOldDay)});
  ASSERT_NO_FATAL_FAILURE(PlaceCondition(panel, dayOrder, Price(dayOrder) + 5 * Tick(dayOrder), true));
  ASSERT_NO_FATAL_FAILURE(PlaceCondition(panel, lasting, Price(lasting) + 5 * Tick(lasting), false));

  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, todays, [&](TSetStopOrderDlg *dialog) {
    NewDayAnnounced();
    // The line over the panel says that the login waits.
    driver.Pump();
    auto notice = driver.FindText(frame, TTradingEngine::kNewDayWaitText);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->color, static_cast<COLORREF>(0xFF0000));
    Shot(frame, "new_day_waits_under_a_dialog");
    // Two day stops made after the announcement: one to fire, one far below.
    AddStop(dialog, todays, Price(todays) - 3 * Tick(todays), 1, true);
    AddStop(dialog, todays, Price(todays) - 30 * Tick(todays), 1, true);
    EXPECT_EQ(StopDays(todays), (std::vector<int32_t>{std::stoi(kOldDay), std::stoi(kOldDay)}));
    // Through yesterday's day entries: nothing is sent.
    ASSERT_TRUE(Deal(yesterdays, Price(yesterdays) - 4 * Tick(yesterdays)));
    ASSERT_TRUE(Deal(dayOrder, Price(dayOrder) + 6 * Tick(dayOrder)));
    Run(1000);
    EXPECT_TRUE(SentSinceTheNewDay().empty());
    EXPECT_EQ(StopDays(yesterdays), std::vector<int32_t>{std::stoi(kOldDay)});
    EXPECT_EQ(ConditionContracts(), (std::vector<std::string>{dayOrder, lasting}));
    // Through today's stop and the permanent condition order: both are sent.
    ASSERT_TRUE(Deal(todays, Price(todays) - 4 * Tick(todays)));
    ASSERT_TRUE(Deal(lasting, Price(lasting) + 6 * Tick(lasting)));
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      return SentSinceTheNewDay() == std::vector<std::string>{todays, lasting};
    })) << SentSinceTheNewDay().size();
    EXPECT_EQ(ConditionContracts(), std::vector<std::string>{dayOrder});
    // The session still runs on the old day.
    EXPECT_EQ(Engine()->TradeDate(), kOldDay);
  }));

  ASSERT_TRUE(LoggedInToTheNewDay(panel));
  EXPECT_EQ(panel->SessionNotice(), "");
  EXPECT_FALSE(driver.FindText(frame, TTradingEngine::kNewDayWaitText).has_value());
  EXPECT_EQ(StopDays(yesterdays), std::vector<int32_t>{});
  EXPECT_EQ(StopDays(todays), std::vector<int32_t>{std::stoi(kNewDay)});
  EXPECT_TRUE(ConditionContracts().empty());
  EXPECT_EQ(SentSinceTheNewDay(), (std::vector<std::string>{todays, lasting}));
}

// A stop fires under the broker's box after the announcement; its order works on at the
// broker. The box closes: the re-login waits while the step is out (the line over the
// panel says so), the step's time-out cancels the order and enters it again, the new order
// fills, and only then does the session log in to the new day. The old day's log has the
// step's lines.
TEST_F(RoadNewDay, RoadAStopFiredUnderABoxIsReenteredBeforeTheReLogin) {
  const std::vector<std::string> longs = HeldLongs();
  ASSERT_FALSE(longs.empty());
  const std::string code = longs[0];
  TTradePanel *panel = Start({code});
  ASSERT_NE(panel, nullptr);
  Params().TimeOutS = 3;
  Params().ReInputOrderS = 1;
  const double stop = Price(code) - 3 * Tick(code);
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, code, [&](TSetStopOrderDlg *dialog) {
    AddStop(dialog, code, stop, 1, false);
  }));
  broker->SetMatchMode(sim::MatchMode::Hold);

  ASSERT_NO_FATAL_FAILURE(UnderTheBrokersBox([&] {
    NewDayAnnounced();
    ASSERT_TRUE(Deal(code, stop - Tick(code)));
    EXPECT_TRUE(Until([&] { return SentSinceTheNewDay().size() == 1; }));
  }));
  ASSERT_EQ(SentSinceTheNewDay(), std::vector<std::string>{code});
  EXPECT_EQ(panel->PageId(), 20);
  Run(1000);
  // The box has gone; the step's order is still out: the login waits and says so.
  EXPECT_EQ(Engine()->TradeDate(), kOldDay);
  EXPECT_EQ(Engine()->Arrays().scripts.GetSize(), 1);
  EXPECT_EQ(panel->SessionNotice(), TTradingEngine::kNewDayWaitText);
  EXPECT_TRUE(driver.FindText(frame, TTradingEngine::kNewDayWaitText).has_value());
  Shot(frame, "new_day_waits_for_a_step");
  // The time-out: cancelled and entered again.
  ASSERT_TRUE(Until([&] {
    Run(1000);
    return SentSinceTheNewDay().size() == 2;
  }));
  EXPECT_EQ(SentSinceTheNewDay(), (std::vector<std::string>{code, code}));
  EXPECT_EQ(Engine()->TradeDate(), kOldDay);
  const sim::BrokerOrder again = broker->Account().orders.back();
  ASSERT_TRUE(broker->FillOrder(again.ref, again.volume));
  ASSERT_TRUE(LoggedInToTheNewDay(panel));
  EXPECT_TRUE(Engine()->Arrays().scripts.GetSize() == 0);
  const std::string old = LogOf(kOldDay, '1');
  const size_t cancelled = old.find("撤单成功。"), filled = old.find("委托已全部成交。");
  EXPECT_NE(cancelled, std::string::npos) << old;
  EXPECT_NE(filled, std::string::npos) << old;
  EXPECT_LT(cancelled, filled);
  EXPECT_NE(LogOf(kNewDay, 'c').find("登录成功"), std::string::npos);
  EXPECT_EQ(SentSinceTheNewDay(), (std::vector<std::string>{code, code}));
}

// A condition order with its own stop-loss fires under the broker's box after the
// announcement; its order works on at the broker through the re-login and fills on the
// new day: the position gets the order's own stop, not the automatic ones.
TEST_F(RoadNewDay, RoadAConditionOrderSentInTheWaitGetsItsOwnStopsWhenItFillsAfterTheReLogin) {
  const std::vector<std::string> fresh = FreshContracts();
  ASSERT_FALSE(fresh.empty());
  const std::string code = fresh[0];
  TTradePanel *panel = Start({code});
  ASSERT_NE(panel, nullptr);
  const double trigger = Price(code) + 5 * Tick(code), ownStop = Price(code) - 10 * Tick(code);
  ASSERT_NO_FATAL_FAILURE(PlaceCondition(panel, code, trigger, false, ownStop));
  broker->SetMatchMode(sim::MatchMode::Hold);

  ASSERT_NO_FATAL_FAILURE(UnderTheBrokersBox([&] {
    NewDayAnnounced();
    ASSERT_TRUE(Deal(code, trigger + Tick(code)));
    EXPECT_TRUE(Until([&] { return SentSinceTheNewDay().size() == 1; }));
  }));
  ASSERT_EQ(SentSinceTheNewDay(), std::vector<std::string>{code});
  ASSERT_TRUE(LoggedInToTheNewDay(panel));
  const sim::BrokerOrder order = broker->Account().orders.back();
  // The day's reset kept the keys the firing and the order's return wrote.
  platform::FlushProfileCache();
  for (const auto &[file, section] : {std::pair<const char *, const char *>{"scriptorder.ini", "Order"},
                                      std::pair<const char *, const char *>{"ordrtime.ini", "Insert"}}) {
    char value[64] = {};
    const std::string daily = Engine()->InvestorFolder() + file;
    GetPrivateProfileString(section, order.ref.c_str(), "", value, sizeof value, daily.c_str());
    EXPECT_STRNE(value, "") << file;
    GetPrivateProfileString("General", "Date", "", value, sizeof value, daily.c_str());
    EXPECT_STREQ(value, kNewDay) << file;
  }

  ASSERT_TRUE(broker->FillOrder(order.ref, order.volume));
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return !StopDays(code).empty();
  }));
  const StopEntry *entry = PositionList().GetItems()[Position(code, '2')].stopList->first;
  EXPECT_NEAR(entry->stopLoss, ownStop, 1e-6);
  EXPECT_NE(LogOf(kNewDay, '1').find("收到成交回报，根据条件单参数设置止损止盈。"), std::string::npos);
}

// A day stop added under 止损止盈设置 after the announcement; the re-login that follows is
// refused, and the program ends. The next start's login on the new day keeps the stop as
// that day's.
TEST_F(RoadNewDay, RoadADayStopOfTheWaitOutlivesAFailedReLoginAndARestart) {
  const std::vector<std::string> longs = HeldLongs();
  ASSERT_FALSE(longs.empty());
  const std::string code = longs[0];
  TTradePanel *panel = Start({code});
  ASSERT_NE(panel, nullptr);
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, code, [&](TSetStopOrderDlg *dialog) {
    NewDayAnnounced();
    AddStop(dialog, code, Price(code) - 30 * Tick(code), 1, true);
    broker->RefuseNext("6011", sim::kErrAccountUnknown, "登录暂不可用");
  }));
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return panel->PageId() == 0 && !Engine()->ReloginInProgress;
  }));
  Run(1000);
  EXPECT_EQ(Engine()->TradeDate(), kOldDay);

  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page's changes not kept
  ASSERT_TRUE(Close());
  EndTrading();
  ASSERT_TRUE(StartShown());
  panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  EXPECT_EQ(Engine()->TradeDate(), kNewDay);
  EXPECT_EQ(StopDays(code), std::vector<int32_t>{std::stoi(kNewDay)});
}

// A condition order of a contract the broker stops listing for a while: the next login sets
// it aside (neither the check nor the list shows it). The broker lists the contract again
// with the new day: the re-login loads the order and stops on the login-time order check,
// unarmed, until the trader confirms.
TEST_F(RoadNewDay, RoadAReLoginThatBringsBackASetAsideOrderWaitsOnTheOrderCheck) {
  const std::vector<std::string> fresh = FreshContracts();
  ASSERT_FALSE(fresh.empty());
  const std::string code = fresh[0];
  TTradePanel *panel = Start({code});
  ASSERT_NE(panel, nullptr);
  const double trigger = Price(code) + 5 * Tick(code);
  ASSERT_NO_FATAL_FAILURE(PlaceCondition(panel, code, trigger, false));
  // The broker stops listing the contract; the trader logs in again.
  sim::BrokerContract listed;
  broker->Edit([&](sim::BrokerAccount &a) {
    for (auto it = a.contracts.begin(); it != a.contracts.end(); ++it) {
      if (it->code != code) continue;
      listed = *it;
      a.contracts.erase(it);
      break;
    }
  });
  ASSERT_EQ(listed.code, code);
  ASSERT_TRUE(LogInToTradingAgain(panel));
  EXPECT_TRUE(ConditionContracts().empty());

  // The new day lists it again.
  broker->Edit([&](sim::BrokerAccount &a) { a.contracts.push_back(listed); });
  NewDayAnnounced();
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return Engine()->TradeDate() == kNewDay && panel->PageId() == 9;
  })) << "page " << panel->PageId();
  Run(1000);
  EXPECT_EQ(Engine()->AutoOrdersEnabled, 0);
  EXPECT_EQ(ConditionContracts(), std::vector<std::string>{code});
  driver.Pump();
  EXPECT_TRUE(DrawnStartingWith(panel->Panel21, code));
  Shot(panel->Panel21, "new_day_check_of_an_order_brought_back");
  ASSERT_TRUE(Deal(code, trigger + Tick(code)));
  Run(1000);
  EXPECT_TRUE(SentSinceTheNewDay().empty());
  driver.Click(panel->XPButton50);
  ASSERT_EQ(panel->PageId(), 12);
  EXPECT_EQ(Engine()->AutoOrdersEnabled, 1);
  ASSERT_TRUE(Deal(code, trigger + Tick(code)));
  EXPECT_TRUE(Until([&] { return SentSinceTheNewDay() == std::vector<std::string>{code}; }));
}

// A new name table of the trading market lists a contract ahead of the others, so that
// every contract's instrument index moves by one. A deal of the instrument now at a held
// contract's old index, far below its stop, and one far above a condition order's trigger
// at that order's old index send nothing; deals of their own contracts at their new
// indexes send both.
TEST_F(RoadNewDay, RoadStopsAndConditionOrdersFollowTheirContractsIntoANewNameTable) {
  const std::vector<std::string> longs = HeldLongs(), fresh = FreshContracts();
  ASSERT_FALSE(longs.empty());
  ASSERT_FALSE(fresh.empty());
  const std::string held = longs[0], ordered = fresh[0];
  TTradePanel *panel = Start({held, ordered});
  ASSERT_NE(panel, nullptr);
  const double stop = Price(held) - 3 * Tick(held), trigger = Price(ordered) + 5 * Tick(ordered);
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, held, [&](TSetStopOrderDlg *dialog) {
    AddStop(dialog, held, stop, 1, false);
  }));
  ASSERT_NO_FATAL_FAILURE(PlaceCondition(panel, ordered, trigger, false));
  broker->ClearRequestLog();

  const std::string added = NextTable(sim::kBrokerContractMarket);
  RequestOperations().RequestNameTable(sim::kBrokerContractMarket);
  ASSERT_TRUE(Took(sim::kBrokerContractMarket, added));
  const int heldAt = quotes->Index(held), orderedAt = quotes->Index(ordered);
  // At the old indexes, other contracts now: one unit, below every stop, and the most a
  // price holds, above every trigger.
  ASSERT_NO_FATAL_FAILURE(DealAt(heldAt, held, 1, Price(held)));
  ASSERT_NO_FATAL_FAILURE(DealAt(orderedAt, ordered, 0x7FFFFFFF, Price(ordered)));
  Run(1000);
  EXPECT_TRUE(broker->RequestsOf("6021").empty());
  // Their own contracts at the new indexes.
  ASSERT_NO_FATAL_FAILURE(DealAt(heldAt + 1, held, quotes->Scaled(held, stop - Tick(held)), stop - Tick(held)));
  ASSERT_NO_FATAL_FAILURE(
      DealAt(orderedAt + 1, ordered, quotes->Scaled(ordered, trigger + Tick(ordered)), trigger + Tick(ordered)));
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    return broker->RequestsOf("6021").size() == 2;
  }));
  std::vector<std::string> sent;
  for (const std::string &request : broker->RequestsOf("6021"))
    for (const std::string &code : {held, ordered})
      if (request.find("|" + code + "|") != std::string::npos) sent.push_back(code);
  EXPECT_EQ(sent, (std::vector<std::string>{held, ordered}));
}

}  // namespace
