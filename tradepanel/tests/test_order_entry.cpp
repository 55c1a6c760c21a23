// The classic order entry and manual orders: the price and volume rules, and orders sent
// from the panel's buttons through the real plug-in to the broker peer, read back from the
// peer's request log.
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "platform/ListControls.h"
#include "trading/PendingOrders.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/tests/EntryTestSupport.h"

using namespace paneltest;
using namespace orderentry;

namespace {

TEST(OrderEntryRules, PriceTextsAndTicks) {
  // Texts that are no finite number never become a price.
  struct PriceCase {
    const char *text;
    double value;
  };
  for (const PriceCase &c : {PriceCase{"3002", 3002}, PriceCase{"当前价", 0}, PriceCase{"", 0},
                             PriceCase{"1e400", 0}, PriceCase{"inf", 0}, PriceCase{"nan", 0}, PriceCase{"-inf", 0}})
    EXPECT_EQ(PriceValue(c.text), c.value) << c.text;

  struct TickCase {
    double price, tick;
    bool on;
  };
  for (const TickCase &c : {TickCase{3001, 2, false}, TickCase{3002, 2, true}, TickCase{3002.00005, 2, true},
                            TickCase{3002.001, 2, false}, TickCase{61000.2, 0.2, true}, TickCase{0.3, 0.1, true}})
    EXPECT_EQ(OnTick(c.price, c.tick), c.on) << c.price << " " << c.tick;
}

TEST(OrderEntryRules, PriceStep) {
  struct Case {
    double p, tick;
    int direction;
    double bid, ask;
    bool stepped;
    double out;
  };
  const Case cases[] = {
      {0, 2, +1, 3000, 3004, true, 3004},      // up from "当前价": the ask
      {0, 2, -1, 3000, 3004, true, 3000},      // down: the bid
      {0, 2, +1, 3000, 0, true, 3000},         // no ask: the bid
      {0, 2, -1, 0, 3004, true, 3004},         // no bid: the ask
      {0, 5, +1, 3001, 3003, true, 3000},      // the ask snapped down to a tick multiple
      {0, 2, +1, 0, 0, false, 0},              // no quote: nothing
      {3001, 2, +1, 0, 0, true, 3002},         // a typed price snaps on the way
      {3002, 2, -1, 0, 0, true, 3000},
      {2, 2, -1, 0, 0, true, 2},               // never below one tick
      {0.5, 0.2, -1, 0, 0, true, 0.2},
  };
  for (const Case &c : cases) {
    double out = 0;
    EXPECT_EQ(StepPrice(c.p, c.tick, c.direction, c.bid, c.ask, &out), c.stepped) << c.p << " " << c.direction;
    if (c.stepped) {
      EXPECT_NEAR(out, c.out, 1e-9) << c.p << " " << c.direction;
    }
  }
}

class OrderEntryTest : public EntryTest {
 protected:
  // Counts the engine's report events that reach the host form while it lives.
  struct ReportCount {
    explicit ReportCount(HostForm *host) : form(host) {
      form->onTradeEvent = [this](WPARAM w) {
        if (LOWORD(w) == tradegate::kEventReport) ++n;
      };
    }
    ~ReportCount() { form->onTradeEvent = nullptr; }
    ReportCount(const ReportCount &) = delete;
    ReportCount &operator=(const ReportCount &) = delete;
    HostForm *form;
    int n = 0;
  };
};

constexpr const char *kEntryVolumeRange = "数量应为 1 到 32767 之间的整数。  ";

TEST_F(OrderEntryTest, ManualOrdersReachThePeer) {
  struct Case {
    const char *name;
    TXPButton *TOrderEntry::*button;
    int priceType;
    const char *price, *volume;
    int offset;
    double bid, ask;
    bool oneClick;
    const char *message;  // the box shown instead of sending, or null
    const char *direction = nullptr, *openClose = nullptr, *sentVolume = nullptr, *sentPrice = nullptr;
  };
  const Case cases[] = {
      {"off tick", &TOrderEntry::XPButton32, 0, "3001", "1", 0, 3000, 3004, true, "下单价格应为 2.00 的倍数。  "},
      {"on tick", &TOrderEntry::XPButton32, 0, "3002", "1", 0, 3000, 3004, true, nullptr, "0", "0", "1", "3002.00"},
      {"near tick", &TOrderEntry::XPButton33, 0, "3002.00005", "2", 0, 3000, 3004, true, nullptr, "1", "0", "2",
       "3002.00"},
      {"no ask", &TOrderEntry::XPButton32, 0, "当前价", "1", 0, 3000, 0, true, "卖一价为 0 ，请手工设定下单价格。"},
      {"bid sell", &TOrderEntry::XPButton33, 0, "当前价", "1", 0, 3000, 0, true, nullptr, "1", "0", "1", "3000.00"},
      {"bad price", &TOrderEntry::XPButton32, 0, "abc", "1", 0, 3000, 3004, true, "请填入正确的下单价格。  "},
      {"inf price", &TOrderEntry::XPButton32, 0, "inf", "1", 0, 3000, 3004, true, "请填入正确的下单价格。  "},
      {"offset buy", &TOrderEntry::XPButton32, 0, "当前价", "1", 2, 3000, 3005, true, nullptr, "0", "0", "1",
       "3015.00"},
      {"offset sell", &TOrderEntry::XPButton33, 0, "当前价", "1", 2, 3000, 3005, true, nullptr, "1", "0", "1",
       "2990.00"},
      // A volume outside 1..32767 is refused, never sent as 1 or 32767.
      {"volume 0", &TOrderEntry::XPButton32, 0, "3002", "0", 0, 3000, 3004, true, kEntryVolumeRange},
      {"volume empty", &TOrderEntry::XPButton32, 0, "3002", "", 0, 3000, 3004, true, kEntryVolumeRange},
      {"volume 40000", &TOrderEntry::XPButton32, 0, "3002", "40000", 0, 3000, 3004, true, kEntryVolumeRange},
      {"market", &TOrderEntry::XPButton32, 1, "", "1", 0, 3000, 3004, true, nullptr, "0", "0", "1", "0.00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    peer_.ClearRequestLog();
    platform::MessageBoxScript::Clear();
    Params().ManualOffset = c.offset;
    info_->priceTick = c.offset ? 5 : 2;
    quote_ = {c.bid, c.ask, 2};
    // The focus waits on the button block, as with keyboard ordering: leaving the price edit
    // would turn a bad price into "当前价" before the order.
    entry_->XPButton39->SetFocus();
    driver_.Pump();
    entry_->ComboBox5->SetItemIndex(c.priceType);
    entry_->ComboBox5Change(nullptr);
    SetOneClick(c.oneClick);
    if (c.priceType == 0) entry_->XPEdit2->SetText(c.price);
    entry_->XPEdit1->SetText(c.volume);
    driver_.Click(entry_->*(c.button));
    driver_.Pump();
    auto boxes = platform::MessageBoxScript::Records();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, c.message == kEntryVolumeRange ? "提示" : "下单出错");
      // The field at fault has the keys, its text selected for the next digits.
      TCustomEdit *atFault = c.message == kEntryVolumeRange ? static_cast<TCustomEdit *>(entry_->XPEdit1) : entry_->XPEdit2;
      EXPECT_EQ(GetFocus(), atFault->Handle());
      EXPECT_EQ(atFault->SelLength(), static_cast<int>(atFault->Text().size()));
      EXPECT_TRUE(peer_.RequestsOf("6021").empty());
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    auto f = LastOrder();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], c.direction);
    EXPECT_EQ(f[1], c.openClose);
    EXPECT_EQ(f[3], c.sentVolume);
    EXPECT_EQ(f[4], c.sentPrice);
  }
  Params().ManualOffset = 0;
}

TEST_F(OrderEntryTest, ConfirmationCloseTodayAndRefusals) {
  entry_->XPEdit2->SetText("3002");
  entry_->XPEdit1->SetText("3");
  SetOneClick(false);

  // No: nothing is sent.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(entry_->XPButton32);
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "确认");
  EXPECT_EQ(boxes[0].text, contract_ + " 买入 开仓 3手 价格: 3002.00，投机，确认吗？  ");
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());

  // 买平今: a close-today where the exchange needs it, else a plain close; Yes sends it.
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(entry_->XPButton34);
  boxes = platform::MessageBoxScript::Records();
  ASSERT_GE(boxes.size(), 1u);
  const std::string exchange(info_->exchange, strnlen(info_->exchange, 8));
  const bool closeToday = IsCloseTodayExchange(exchange.c_str()) != 0;
  EXPECT_EQ(boxes[0].text,
            contract_ + (closeToday ? " 买入 平今" : " 买入 平仓") + " 3手 价格: 3002.00，投机，确认吗？  ");
  auto f = LastOrder();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[1], closeToday ? "2" : "1");

  // After a sent order with ResetToNow the price goes back to "当前价"; a refused one keeps it.
  Params().ResetToNow = 1;
  SetOneClick(true);
  entry_->XPEdit2->SetText("3002");
  driver_.Click(entry_->XPButton32);
  EXPECT_EQ(entry_->XPEdit2->Text(), "当前价");
  entry_->XPEdit2->SetText("3001");
  platform::MessageBoxScript::Clear();
  driver_.Click(entry_->XPButton32);
  EXPECT_EQ(entry_->XPEdit2->Text(), "3001");
  Params().ResetToNow = 0;
  entry_->XPEdit2->SetText("3002");

  // A refused close: the broker's text without the server part, with the help text.
  platform::MessageBoxScript::Clear();
  peer_.ClearRequestLog();
  SetOneClick(true);
  peer_.RefuseNext("6021", 2004, "超过可平仓数量 Server message: 详情");
  driver_.Click(entry_->XPButton35);
  boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].text.rfind("超过可平仓数量 \r\n\r\n\r\n解决方法：", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("Server message:"), std::string::npos);
}

TEST_F(OrderEntryTest, QuoteDisplayAndPriceStepOnThePanel) {
  quote_ = {3000, 3004, 2};
  entry_->XPEdit2->SetText("");
  entry_->UpdateOrderPanelQuote();
  EXPECT_EQ(entry_->XPEdit2->Text(), "当前价");
  EXPECT_EQ(entry_->Label20->Caption(), "3000.00");
  EXPECT_EQ(entry_->Label36->Caption(), "3004.00");

  bool allow = true;
  entry_->XPUpDown3ChangingEx(entry_->XPUpDown3, allow, 1, updUp);
  EXPECT_FALSE(allow);
  EXPECT_EQ(entry_->XPEdit2->Text(), "3004.00");
  entry_->XPUpDown3ChangingEx(entry_->XPUpDown3, allow, -1, updDown);
  EXPECT_EQ(entry_->XPEdit2->Text(), "3002.00");

  // Leaving the price edit with no usable price gives "当前价" (empty without a contract).
  for (const char *text : {"0", "", "1e400", "nan", "inf"}) {
    entry_->XPEdit2->SetText(text);
    entry_->XPEdit2Exit(entry_->XPEdit2);
    EXPECT_EQ(entry_->XPEdit2->Text(), "当前价") << text;
  }

  // Both sides 0: "当前价" stays.
  quote_ = {0, 0, 2};
  entry_->XPEdit2->SetText("当前价");
  entry_->XPUpDown3ChangingEx(entry_->XPUpDown3, allow, 1, updUp);
  EXPECT_EQ(entry_->XPEdit2->Text(), "当前价");

  // The market type disables the price edit and shows "市价".
  entry_->ComboBox5->SetItemIndex(1);
  entry_->ComboBox5Change(nullptr);
  EXPECT_EQ(entry_->XPEdit2->Text(), "市价");
  EXPECT_FALSE(entry_->XPEdit2->Enabled());
  entry_->ComboBox5->SetItemIndex(0);
  entry_->ComboBox5Change(nullptr);

  // An unknown contract is refused when the box is left, and the entry cleared.
  entry_->ComboBox1->SetText("zz9999");
  entry_->ComboBox1Exit(entry_->ComboBox1);
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "指定的合约不存在或不可交易。  ");
  EXPECT_EQ(entry_->OrderInstrument().market, 255);
  EXPECT_EQ(entry_->XPEdit2->Text(), "");

  // Back to the contract: the default volume, clamped.
  info_->defaultVolume = 40000;
  entry_->ComboBox1->SetText(contract_);
  entry_->ComboBox1Exit(entry_->ComboBox1);
  EXPECT_EQ(entry_->XPEdit1->Text(), "32767");
  quote_ = {3000, 3004, 2};
  entry_->UpdateOrderPanelQuote();
  driver_.Pump();
  ASSERT_TRUE(panel_->Panel12->Visible());
  driver_.SavePng(panel_->Panel12, Png("tradepanel_order_entry.png"));
  EXPECT_TRUE(driver_.FindText(panel_->Panel12, "卖开仓").has_value());
  EXPECT_TRUE(driver_.FindText(panel_->Panel12, "一键下单").has_value());
}

TEST_F(OrderEntryTest, OpenableVolumeQueryAndItsInterval) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 15;
  t.wHour = 10;
  platform::UseTestClock(5000, t);
  const std::string exchange(info_->exchange, strnlen(info_->exchange, 8));
  auto queries = [&] {
    platform::PumpUntilIdle();
    return peer_.RequestsOf("6044");
  };
  // Each query's answer arrives as the engine's event and is written into XPEdit7; the
  // engine then asks for the funds (a report event). A query is refused while the plug-in's
  // worker is still busy, so the next press waits for that report too, as a person would.
  ReportCount reports(form_);
  int answers = 0;
  auto answered = [&] {
    ++answers;
    return PumpUntil([&] { return !entry_->XPEdit7->Text().empty() && reports.n >= answers; });
  };
  auto press = [&](const char *price) {
    platform::MessageBoxScript::Clear();
    entry_->XPEdit7->SetText("");
    entry_->XPEdit2->SetText(price);
    driver_.Click(entry_->XPButton39);
  };

  press("3002");
  ASSERT_TRUE(answered());
  ASSERT_EQ(queries().size(), 1u);
  EXPECT_NE(queries()[0].find(contract_ + "|" + exchange + "|3002.00|"), std::string::npos) << queries()[0];

  // Again within the interval for the same contract: the message, nothing sent.
  platform::AdvanceTestClock(9999);
  press("3002");
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "为减轻对交易服务器的压力，两次查询之间应间隔 10 秒。  ");
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_EQ(queries().size(), 1u);

  // Once it has passed: "当前价" asks at the best ask; a bad price is refused (and counted).
  platform::AdvanceTestClock(1);
  quote_ = {3000, 3004, 2};
  press("当前价");
  ASSERT_TRUE(answered());
  ASSERT_EQ(queries().size(), 2u);
  EXPECT_NE(queries()[1].find("|3004.00|"), std::string::npos) << queries()[1];
  platform::AdvanceTestClock(10000);
  press("abc");
  boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "请填入正确的价格。  ");
  press("3002");
  EXPECT_EQ(platform::MessageBoxScript::Records().at(0).text, "为减轻对交易服务器的压力，两次查询之间应间隔 10 秒。  ");

  // The market type asks at price 0, and run by the panel itself there is no interval.
  entry_->ComboBox5->SetItemIndex(1);
  entry_->ComboBox5Change(nullptr);
  platform::MessageBoxScript::Clear();
  entry_->XPEdit7->SetText("");
  entry_->XPButton39Click(nullptr);
  ASSERT_TRUE(answered());
  ASSERT_EQ(queries().size(), 3u);
  EXPECT_NE(queries()[2].find("|0.00|"), std::string::npos) << queries()[2];
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  platform::UseRealClock();
}

// A fill makes the classic panel's funds and openable volume stale: both fields go blank,
// on the screen too.
TEST_F(OrderEntryTest, FillClearsFundsAndOpenableVolume) {
  ReportCount reports(form_);
  // 查可开: the openable volume, then the funds the engine asks for after it.
  entry_->XPEdit2->SetText("3004");
  driver_.Click(entry_->XPButton39);
  ASSERT_TRUE(PumpUntil([&] {
    return !entry_->XPEdit7->Text().empty() && reports.n >= 1 && !entry_->XPEdit6->Text().empty();
  }));
  driver_.Pump();
  const std::string funds = entry_->XPEdit6->Text(), openable = entry_->XPEdit7->Text();
  ASSERT_TRUE(driver_.FindText(entry_->XPEdit6, funds).has_value());
  ASSERT_TRUE(driver_.FindText(entry_->XPEdit7, openable).has_value());
  // 买开仓 at the ask, filled at once by the market.
  peer_.SetBook(contract_, sim::BrokerBook{3002, 3000, 3004, 100, 100});
  SetOneClick(true);
  const int trades = engine_->Arrays().trades.GetSize();
  driver_.Click(entry_->XPButton32);
  ASSERT_TRUE(PumpUntil([&] { return engine_->Arrays().trades.GetSize() == trades + 1; }));
  driver_.Pump();
  EXPECT_EQ(entry_->XPEdit6->Text(), "");
  EXPECT_EQ(entry_->XPEdit7->Text(), "");
  EXPECT_FALSE(driver_.FindText(entry_->XPEdit6, funds).has_value());
  EXPECT_FALSE(driver_.FindText(entry_->XPEdit7, openable).has_value());
  driver_.SavePng(panel_->Panel12, Png("tradepanel_order_entry_after_fill.png"));
}

TEST_F(OrderEntryTest, ClosedSeatKeepsPendingOrders) {
  const char *closed = "交易所未处于开盘状态";
  const char *question = "\r\n\r\n是否将该委托存为预埋单，待开盘后自动发出？";
  auto pendings = [&] {
    std::vector<CNorvOrderField> out;
    const auto &orders = engine_->Arrays().orders;
    for (int i = 0; i < orders.GetSize(); ++i)
      if (orders.GetItems()[i].orderStatus == 'p') out.push_back(orders.GetItems()[i]);
    return out;
  };
  struct Case {
    const char *name;
    int keepMode;
    int refusals;   // refused sends in a row
    int answer;     // to the question (0: none asked)
    size_t sends;   // requests that reach the peer
    bool kept;
    const char *errorBox;  // text of the "错误" box, or null
  };
  const Case cases[] = {
      {"always", 1, 1, 0, 1, true, nullptr},
      {"never", 2, 1, 0, 1, false, closed},
      {"ask, no", 0, 1, IDNO, 1, false, nullptr},
      {"ask, yes, closed again", 0, 2, IDYES, 2, true, nullptr},
      {"ask, yes, sent", 0, 1, IDYES, 2, false, nullptr},
  };
  SetOneClick(true);
  entry_->ComboBox5->SetItemIndex(1);  // a market order
  entry_->ComboBox5Change(nullptr);
  entry_->XPEdit1->SetText("2");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().Autopending1 = c.keepMode;
    const size_t before = pendings().size();
    peer_.ClearRequestLog();
    platform::MessageBoxScript::Clear();
    peer_.RefuseNext("6021", 2005, closed, c.refusals);
    if (c.answer) platform::MessageBoxScript::QueueAnswer(c.answer);
    driver_.Click(entry_->XPButton33);
    EXPECT_EQ(peer_.RequestsOf("6021").size(), c.sends);
    auto boxes = platform::MessageBoxScript::Records();
    size_t next = 0;
    if (c.answer) {
      ASSERT_GT(boxes.size(), next);
      EXPECT_EQ(boxes[next].caption, "下单出错");
      EXPECT_EQ(boxes[next].text, std::string(closed) + question);
      ++next;
    }
    if (c.errorBox) {
      ASSERT_GT(boxes.size(), next);
      EXPECT_EQ(boxes[next].caption, "错误");
      EXPECT_EQ(boxes[next].text, c.errorBox);
      ++next;
    }
    EXPECT_EQ(boxes.size(), next);
    ASSERT_EQ(pendings().size(), before + (c.kept ? 1 : 0));
    if (c.kept) {
      CNorvOrderField kept{};
      for (const CNorvOrderField &o : pendings())
        if (std::strtoul(o.orderRef, nullptr, 10) > std::strtoul(kept.orderRef, nullptr, 10)) kept = o;
      EXPECT_STREQ(kept.contract, contract_.c_str());
      EXPECT_EQ(kept.direction, '1');
      EXPECT_EQ(kept.openClose, '0');
      EXPECT_EQ(kept.hedge, '1');
      EXPECT_EQ(kept.priceType, '1');  // listed as "市价"
      EXPECT_EQ(kept.price, -1.0);
      EXPECT_EQ(kept.volume, 2);
      EXPECT_STREQ(kept.statusText, "开盘后自动申报");
    }
  }
  // Both kept orders are in Pending.dat.
  EArray<CNorvOrderField> stored(16);
  LoadPendingOrders(stored, engine_->Pending());
  EXPECT_EQ(stored.GetSize(), 2);
  Params().Autopending1 = 0;
}

TEST_F(OrderEntryTest, TypingAContractAndClickingAPrice) {
  ShortContractName cut{};
  std::memcpy(cut.shortCode, "cu5", 3);
  std::memcpy(cut.contract, contract_.data(), contract_.size());
  ShortCuts().Add(cut);
  struct Case {
    const char *typed;
    int keyboardOp;
    const char *shown;
    bool toVolume;  // the focus moved to XPEdit1
    bool cleared;   // no order instrument after leaving the box
  };
  const Case cases[] = {
      {"CU5", 0, contract_.c_str(), true, false},
      {"cu5", 1, contract_.c_str(), false, false},
      {"zz", 0, "zz", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    Params().KeyboardOp = c.keyboardOp;
    entry_->ComboBox1->SetText(contract_);
    entry_->ComboBox1Exit(nullptr);
    entry_->XPEdit1->SetText("7");
    entry_->ComboBox1->SetText("");
    entry_->ComboBox1->SetFocus();
    driver_.Pump();
    driver_.TypeText(c.typed);
    driver_.Pump();
    EXPECT_EQ(entry_->ComboBox1->Text(), c.shown);
    const HWND focus = GetFocus();
    EXPECT_EQ(focus == entry_->XPEdit1->Handle(), c.toVolume);
    if (!c.toVolume && !c.cleared) {
      // The caret at the end of the replaced text.
      const DWORD sel = static_cast<DWORD>(SendMessage(entry_->ComboBox1->Handle(), CB_GETEDITSEL, 0, 0));
      EXPECT_EQ(LOWORD(sel), contract_.size());
      EXPECT_EQ(entry_->ComboBox1->ItemIndex(), 0);
    }
    // The partial texts on the way named no contract: the instrument was cleared, the
    // volume back at 1; leaving the box takes the replaced contract.
    EXPECT_EQ(entry_->XPEdit1->Text(), "1");
    entry_->ComboBox1Exit(nullptr);
    EXPECT_EQ(entry_->OrderInstrument().market == 255, c.cleared);
  }
  Params().KeyboardOp = 0;
  ShortCuts().RemoveAll();

  // A click on the bid or ask price makes it the order price; an empty one does nothing.
  entry_->ComboBox1->SetText(contract_);
  entry_->ComboBox1Exit(nullptr);
  entry_->XPEdit2->SetText("3002");
  entry_->Label36->SetCaption("  3004.00");
  driver_.Click(entry_->Label36);
  EXPECT_EQ(entry_->XPEdit2->Text(), "3004.00");
  entry_->Label20->SetCaption("");
  driver_.Click(entry_->Label20);
  EXPECT_EQ(entry_->XPEdit2->Text(), "3004.00");
}

// The investor's default volumes as the session reads them: a contract picked in the entry
// takes its [DefVol], held to the volume's range 1..32767.
TEST_F(PanelTest, ADefaultVolumeBeyondTheRangeShowsItsEnd) {
  ASSERT_GE(account_.contracts.size(), 3u);
  struct Case {
    std::string contract;
    const char *stored, *shown;
  };
  const Case cases[] = {
      {account_.contracts[0].code, "40000", "32767"},
      {account_.contracts[1].code, "0", "1"},
      {account_.contracts[2].code, "7", "7"},
  };
  std::string ini = "[Script]\r\nSimpleUI=0\r\n[DefVol]\r\n";
  for (const Case &c : cases) ini += c.contract + "=" + c.stored + "\r\n";
  MakeDir("user/" + account_.account);
  WriteNative("user/" + account_.account + "/Consign.ini", ini);
  platform::FlushProfileCache();
  ASSERT_TRUE(ShowAndLogIn());
  platform::PumpUntilIdle();
  TOrderEntry *entry = panel_->OrderEntry();
  ASSERT_TRUE(entry->ComboBox1->Visible());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.contract);
    // Typed into the contract box, the contract is taken when the keys go on to the volume.
    entry->ComboBox1->SetText("");
    entry->XPEdit7->SetText("");
    const size_t boxes = platform::MessageBoxScript::Count();
    driver_.Click(entry->ComboBox1);
    driver_.TypeText(c.contract);
    EXPECT_EQ(entry->XPEdit1->Text(), c.shown);
    // Leaving the box asks for the openable volume: its answer (or refusal) is awaited
    // before the next contract is typed.
    EXPECT_TRUE(PumpUntil([&] { return !entry->XPEdit7->Text().empty() || platform::MessageBoxScript::Count() > boxes; }));
    platform::PumpUntilIdle();
  }
  driver_.SavePng(panel_->Panel12, Png("tradepanel_default_volume_top.png"));
}

}  // namespace
