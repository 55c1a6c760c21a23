// The simple order entry panel and the quick-deal bar, logged in at the broker peer through
// the real plug-in: the open/close modes with their colours and closable volumes, 复位, the
// buttons' price hints and faces, orders from both (read back from the peer), one-click
// ordering kept equal in all three boxes, the bar's copies and its order with the panel
// hidden, and the contract and price handed over by other views.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Profile.h"
#include "trading/TradeGateEntries.h"
#include "tradepanel/tests/EntryTestSupport.h"

using namespace paneltest;

namespace {

class SimpleEntryTest : public EntryTest {
 protected:
  bool Simple() const override { return true; }

  // The first tradable contract whose exchange needs close-today orders (or does not).
  const CContractInfo *ContractWithCloseToday(bool closeToday) const {
    TradableContractTable &t = TradableContracts();
    for (int i = 0; i < t.count; ++i) {
      const std::string exchange(t.items[i].exchange, strnlen(t.items[i].exchange, 8));
      if ((IsCloseTodayExchange(exchange.c_str()) != 0) == closeToday) return &t.items[i];
    }
    return nullptr;
  }

  void SelectContract(const CContractInfo &c) {
    entry_->ComboBox1001->SetText(std::string(c.contract, strnlen(c.contract, 8)));
    entry_->ComboBox1001Exit(nullptr);
  }

  void SetMode(int mode) {
    entry_->ComboBox1002->SetItemIndex(mode);
    entry_->ComboBox1002Change(entry_->ComboBox1002);
    driver_.Pump();
  }

  std::string Info() const { return entry_->Label1005->Caption(); }

  // Positions at the peer that any close of the first contract can take.
  void HoldPositions() {
    const std::string exchange(info_->exchange, strnlen(info_->exchange, 8));
    peer_.Edit([&](sim::BrokerAccount &a) {
      for (char hedge : {'0', '1', '3'}) {
        sim::BrokerPosition p;
        p.exchange = exchange;
        p.contract = contract_;
        p.hedge = hedge;
        p.longVolume = p.longToday = p.shortVolume = p.shortToday = 20;
        a.positions.push_back(p);
      }
    });
  }
};

InvestorPosition_Lite Row(const std::string &contract, char direction, char hedge, int part, int volume, int frozen) {
  InvestorPosition_Lite p{};
  std::strncpy(p.contract, contract.c_str(), 7);
  p.direction = direction;
  p.hedge = hedge;
  p.part = static_cast<uint8_t>(part);
  p.volume = volume;
  p.frozenVolume = frozen;
  p.market = 255;
  return p;
}

TEST_F(SimpleEntryTest, ModesColoursAndClosableVolumes) {
  struct Case {
    bool closeToday;
    int mode;
    bool hedge;
    const char *text;
  };
  // Short 5 (1 frozen) today and 3 before, long 7 before, all speculation; long 2 hedged today.
  const Case cases[] = {
      {true, 1, false, "可买平今: 4  可卖平今: 0"}, {true, 2, false, "可买平: 3  可卖平: 7"},
      {true, 1, true, "可买平今: 0  可卖平今: 2"},  {false, 1, false, "可买平: 7  可卖平: 7"},
      {false, 2, false, "可买平: 3  可卖平: 7"},    {false, 1, true, "可买平: 0  可卖平: 2"},
  };
  for (const Case &c : cases) {
    const CContractInfo *info = ContractWithCloseToday(c.closeToday);
    if (!info) continue;
    const std::string code(info->contract, strnlen(info->contract, 8));
    SCOPED_TRACE(code + " " + std::to_string(c.mode) + (c.hedge ? " hedge" : ""));
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    for (const InvestorPosition_Lite &p : {Row(code, '3', '1', 2, 5, 1), Row(code, '3', '1', 1, 3, 0),
                                           Row(code, '2', '1', 1, 7, 0), Row(code, '2', '3', 2, 2, 0),
                                           Row("zz", '2', '1', 1, 50, 0)})
      PositionList().Add(p);
    SelectContract(*info);
    entry_->CheckBox1004->SetChecked(c.hedge);
    EXPECT_EQ(entry_->CheckBox4->Checked(), c.hedge);  // the classic box follows
    SetMode(c.mode);
    EXPECT_EQ(Info(), c.text);
    EXPECT_EQ(entry_->Label1005->Font()->Color(), clBlue);
    EXPECT_FALSE(entry_->XPButton1026->Visible());
    EXPECT_EQ(driver_.PixelAt(entry_->Panel1012, POINT{280, 200}), c.mode == 1 ? 0xFCECDF : 0xD8E9EC);
    entry_->CheckBox1004->SetChecked(false);
    SetMode(0);
  }
  // The open mode: white, the information line cleared, 查可开数量 shown.
  SetMode(2);
  SetMode(0);
  EXPECT_EQ(Info(), "");
  EXPECT_TRUE(entry_->XPButton1026->Visible());
  EXPECT_EQ(driver_.PixelAt(entry_->Panel1012, POINT{280, 200}), clWhite);
  // Each mode's item is drawn in its colour.
  struct Item {
    int mode;
    const char *text;
    TColor colour;
  };
  entry_->XPButton1032->SetFocus();
  for (const Item &i : {Item{1, "2.平今", 0xFF0000}, Item{2, "3.平仓", 0xD200D2}, Item{0, "1.开仓", 0x000000}}) {
    SetMode(i.mode);
    const auto item = driver_.FindText(entry_->ComboBox1002, i.text);
    ASSERT_TRUE(item.has_value()) << i.text;
    EXPECT_EQ(item->color, i.colour) << i.text;
  }
}

TEST_F(SimpleEntryTest, ResetHintsAndFaces) {
  quote_ = {3000, 3004, 2};
  info_->defaultVolume = 40000;
  // 复位: the default volume clamped, the open mode, the price type and "当前价".
  SetMode(2);
  entry_->ComboBox1005->SetItemIndex(1);
  entry_->ComboBox1005Change(nullptr);
  entry_->XPEdit1001->SetText("9");
  driver_.Click(entry_->XPButton1002);
  EXPECT_EQ(entry_->XPEdit1001->Text(), "32767");
  EXPECT_EQ(entry_->ComboBox1002->ItemIndex(), 0);
  EXPECT_EQ(entry_->ComboBox1005->ItemIndex(), 0);
  EXPECT_TRUE(entry_->XPEdit1002->Enabled());
  EXPECT_EQ(entry_->XPEdit1002->Text(), "当前价");
  info_->defaultVolume = 0;
  driver_.Click(entry_->XPButton1002);
  EXPECT_EQ(entry_->XPEdit1001->Text(), "1");

  struct Case {
    const char *price;
    const char *buy, *sell;
  };
  for (const Case &c : {Case{"当前价", "^3004.00", "^3000.00"}, Case{"3000", "^3000.00", "^3000.00"},
                        Case{"abc", "", ""}, Case{"inf", "", ""}}) {
    entry_->XPEdit1002->SetText(c.price);
    EXPECT_EQ(entry_->XPButton1032->Hint(), c.buy) << c.price;
    EXPECT_EQ(entry_->XPButton1033->Hint(), c.sell) << c.price;
    EXPECT_EQ(entry_->XPPriceEdit2->Text(), c.price);  // copied to the bar
  }
  entry_->XPEdit1002->SetText("3000");
  driver_.Pump();
  // The face: the price in the top part, the line under it, the caption below.
  for (TXPButton *b : {entry_->XPButton1032, entry_->XPButton1033}) {
    SCOPED_TRACE(b->Name());
    const auto price = driver_.FindText(b, "3000.00");
    const auto caption = driver_.FindText(b, b->Caption());
    ASSERT_TRUE(price.has_value());
    ASSERT_TRUE(caption.has_value());
    const int top = b->Height() * 5 / 14;
    EXPECT_LE(price->rect.bottom, top);
    EXPECT_EQ(caption->rect.top, top + 7);
    EXPECT_EQ(price->color, caption->color);
    EXPECT_EQ(driver_.PixelAt(b, POINT{b->Width() / 2 - 20, top + 2}), static_cast<TColor>(0x99A8AC));
    const int centre = (price->rect.left + price->rect.right) / 2;
    EXPECT_NEAR(centre, b->Width() / 2, 2);
  }
  EXPECT_EQ(driver_.FindText(entry_->XPButton1032, "买入")->color, static_cast<TColor>(clRed));
  driver_.SavePng(entry_->Panel1012, Png("tradepanel_simple_entry.png"));
  SetMode(2);
  driver_.SavePng(entry_->Panel1012, Png("tradepanel_simple_entry_close.png"));
  SetMode(0);
}

// A quote of the order contract changes only the prices above the order buttons' rules:
// only those rows are repainted, and they show what a whole repaint shows, including the
// rule going and coming back with the price.
TEST_F(SimpleEntryTest, ANewQuoteRepaintsOnlyThePriceRowsOfTheOrderButtons) {
  quote_ = {3000, 3004, 2};
  entry_->XPEdit1002->SetText("当前价");
  driver_.Pump();
  TXPButton *const buttons[] = {entry_->XPButton1032, entry_->XPButton1033};
  const COLORREF kScribble = RGB(255, 0, 255);
  struct Step {
    EntryQuote quote;
    int priceType;  // 0 a price, 1 market (no price, no rule)
    const char *buy, *sell;
  };
  const Step steps[] = {{{3010, 3014, 2}, 0, "3014.00", "3010.00"},
                        {{3010, 3014, 2}, 1, nullptr, nullptr},
                        {{2990, 2992, 2}, 0, "2992.00", "2990.00"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.quote.ask);
    for (TXPButton *b : buttons) driver_.PaintOver(b, kScribble);
    quote_ = step.quote;
    if (entry_->ComboBox1005->ItemIndex() != step.priceType) {
      entry_->ComboBox1005->SetItemIndex(step.priceType);
      entry_->ComboBox1005Change(nullptr);
    }
    panel_->UpdateOrderPanelQuote(nullptr);
    driver_.Pump();
    std::vector<platform::Surface> pushed;
    for (TXPButton *b : buttons) pushed.push_back(*platform::WindowSurface(b->Handle()));
    for (TXPButton *b : buttons) b->Invalidate();
    driver_.Pump();
    for (int i = 0; i < 2; ++i) {
      TXPButton *b = buttons[i];
      SCOPED_TRACE(b->Name());
      const platform::Surface &whole = *platform::WindowSurface(b->Handle());
      const int rowBottom = b->Height() * 5 / 14 + 3;
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
          const uint32_t want = y < rowBottom ? whole.Pixel(x, y) : platform::PixelFromColor(kScribble);
          ASSERT_EQ(pushed[i].Pixel(x, y) & 0xFFFFFFu, want & 0xFFFFFFu) << x << "," << y;
        }
      const char *price = i == 0 ? step.buy : step.sell;
      if (price) EXPECT_TRUE(driver_.FindText(b, price).has_value()) << price;
    }
  }
  // As a trader sees the buttons after a quote repainted their price rows.
  quote_ = {2995, 2998, 2};
  panel_->UpdateOrderPanelQuote(nullptr);
  driver_.Pump();
  driver_.SavePng(entry_->Panel1012, Png("tradepanel_simple_entry_quote.png"));
}

TEST_F(SimpleEntryTest, OrdersResetToOpenAndOneClick) {
  quote_ = {3000, 3004, 2};
  Params().ResetToOpen = 1;
  info_->defaultVolume = 3;
  HoldPositions();
  SetOneClick(true);
  EXPECT_EQ(Info(), "");
  // A close-today order from 卖出: sent as the exchange needs it, the box back at "1.开仓".
  SetMode(1);
  entry_->XPEdit1001->SetText("2");
  entry_->XPEdit1002->SetText("3002");
  driver_.Click(entry_->XPButton1033);
  const std::string exchange(info_->exchange, strnlen(info_->exchange, 8));
  auto f = LastOrder();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[1], IsCloseTodayExchange(exchange.c_str()) ? "2" : "1");
  EXPECT_EQ(f[3], "2");
  EXPECT_EQ(entry_->ComboBox1002->ItemIndex(), 0);
  EXPECT_EQ(entry_->XPEdit1001->Text(), "3");
  // 买入 in the open mode.
  peer_.ClearRequestLog();
  driver_.Click(entry_->XPButton1032);
  f = LastOrder();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], "0");
  EXPECT_EQ(f[1], "0");

  // One-click from the simple box: the warning, No leaves all three boxes unchecked; Yes
  // checks them, stores the setting and shows the warning line.
  SetOneClick(false);
  struct Case {
    int answer;
    bool on;
  };
  for (const Case &c : {Case{IDNO, false}, Case{IDYES, true}}) {
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(c.answer);
    driver_.Click(entry_->CheckBox1001);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "警告");
    EXPECT_EQ(boxes[0].text.rfind("启用“一键下单”后", 0), 0u);
    for (TXPCheckBox *box : {entry_->CheckBox1, entry_->CheckBox1001, entry_->XPCheckBox2})
      EXPECT_EQ(box->Checked(), c.on) << box->Name();
    EXPECT_EQ(Info(), c.on ? "警告: 按下买入或卖出将直接下单" : "");
  }
  char investor[17] = {};
  TradeGate.GetInvestor()(nullptr, investor, nullptr);
  platform::FlushProfileCache();
  char value[8] = {};
  GetPrivateProfileString("Config", "ExpressOrder", "", value, sizeof value,
                          (std::string("..\\user\\") + investor + "\\Consign.ini").c_str());
  EXPECT_STREQ(value, "1");
  SetOneClick(false);
}

// In a close mode the closable volumes follow every order return, not only the trader's
// own touches: a working close takes its volume off the side it closes, its cancel gives
// it back.
TEST_F(SimpleEntryTest, ClosableVolumesFollowOrderReturns) {
  quote_ = {3000, 3004, 2};
  Params().ResetToOpen = 0;
  SetOneClick(true);
  // A speculative long position of 5 bought today, the only one of the contract.
  const std::string exchange(info_->exchange, strnlen(info_->exchange, 8));
  peer_.Edit([&](sim::BrokerAccount &a) {
    std::vector<sim::BrokerPosition> kept;
    for (const sim::BrokerPosition &p : a.positions)
      if (p.contract != contract_) kept.push_back(p);
    sim::BrokerPosition p;
    p.exchange = exchange;
    p.contract = contract_;
    p.hedge = '0';
    p.longVolume = p.longToday = 5;
    p.openAverage = p.positionAverage = 3000;
    kept.push_back(p);
    a.positions = kept;
  });
  // The positions read again from the list's menu.
  driver_.AnswerPopupMenu("刷新(&R)");
  driver_.RightClick(panel_->XPListView3, POINT{20, 30});
  ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0 && PositionList().GetSize() > 0; }));
  // The contract handed over again (the refilled lists may have put another one in the box).
  ASSERT_TRUE(panel_->SetOrderContract(TradableContracts().items[1].stk));
  ASSERT_TRUE(panel_->SetOrderContract(info_->stk));
  SetMode(1);
  const std::string before = Info();
  // The number after the last blank: what selling closes.
  auto sellable = [](const std::string &line) { return std::atoi(line.substr(line.rfind(' ') + 1).c_str()); };
  const int free = sellable(before);
  ASSERT_GE(free, 2) << before;
  const std::string held = before.substr(0, before.rfind(' ') + 1) + std::to_string(free - 2);
  // 卖出 of 2 that the market leaves working.
  peer_.SetMatchMode(sim::MatchMode::Hold);
  entry_->XPEdit1001->SetText("2");
  entry_->XPEdit1002->SetText("3100");
  driver_.Click(entry_->XPButton1033);
  ASSERT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(entry_->ComboBox1002->ItemIndex(), 1);
  ASSERT_TRUE(PumpUntil([&] { return Info() == held; })) << Info();
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(entry_->Panel1012, held).has_value());
  driver_.SavePng(entry_->Panel1012, Png("tradepanel_simple_closable_after_return.png"));
  // Its cancel: the volume is closable again.
  ASSERT_TRUE(peer_.CancelOrder(peer_.Account().orders.back().ref));
  ASSERT_TRUE(PumpUntil([&] { return Info() == before; })) << Info();
}

// An order from the quick-deal bar refused by the broker while another page is in front:
// after the error box the focus goes back to the panel's page tabs (floating), not to
// nowhere.
TEST_F(SimpleEntryTest, BarOrderRefusedOnAnotherPageReturnsTheFocus) {
  quote_ = {3000, 3004, 2};
  SetOneClick(true);
  // The contract handed over by another view, as the bar shows it.
  ASSERT_TRUE(panel_->SetOrderContract(TradableContracts().items[1].stk));
  ASSERT_TRUE(panel_->SetOrderContract(info_->stk));
  ASSERT_EQ(entry_->XPComboBox8->Text(), contract_);
  Params().QuickDeal = 1;
  Params().FloatUI = 0;
  driver_.Click(panel_->SpeedButton3);
  ASSERT_FALSE(panel_->Docked());
  ASSERT_TRUE(panel_->PanelQuickDeal->Visible());
  // The queries page from the tab strip ("F6 查询").
  const RECT tab = panel_->XPTabControl1->TabRect(5);
  driver_.Click(panel_->XPTabControl1, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  ASSERT_EQ(panel_->PageId(), tradepanel::kPageQueries);
  entry_->XPPriceEdit2->SetText("3002");
  peer_.RefuseNext("6021", 1901, "资金不足");
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(entry_->XPButton42);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_NE(boxes[0].text.find("资金不足"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(panel_->XPTabControl1->Focused());
  EXPECT_EQ(panel_->PageId(), tradepanel::kPageQueries);
}

TEST_F(SimpleEntryTest, ContractBoxMessagesInTheInformationLine) {
  // A new contract left by the user: back to the open mode and the openable volume asked.
  SetMode(2);
  const CContractInfo &other = TradableContracts().items[1];
  entry_->ComboBox1001->SetText(std::string(other.contract, strnlen(other.contract, 8)));
  entry_->ComboBox1001Exit(entry_->ComboBox1001);
  EXPECT_EQ(entry_->ComboBox1002->ItemIndex(), 0);
  EXPECT_TRUE(entry_->OrderInstrument() == other.stk);
  EXPECT_TRUE(PumpUntil([&] { return !peer_.RequestsOf("6044").empty(); }));
  EXPECT_EQ(Info().rfind("正在查询可开数量", 0) == 0 || Info().rfind("可开", 0) == 0, true) << Info();
  // At once again: the interval, in the line and in red.
  entry_->XPButton1026Click(entry_->XPButton1026);
  EXPECT_EQ(Info(), "两次查询之间应间隔 10 秒。");
  EXPECT_EQ(entry_->Label1005->Font()->Color(), clRed);
  // An unknown contract: no box, the line in red.
  entry_->ComboBox1001->SetText("zz9999");
  entry_->ComboBox1001Exit(entry_->ComboBox1001);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_EQ(Info(), "指定的合约不存在或不可交易。");
  EXPECT_EQ(entry_->OrderInstrument().market, 255);
}

TEST_F(SimpleEntryTest, QuickDealOrderWithThePanelHidden) {
  quote_ = {3000, 3004, 2};
  SetOneClick(true);
  HoldPositions();
  panel_->PanelQuickDeal->SetVisible(true);
  form_->ToolButton17->SetDown(false);
  panel_->FollowTradeButton();
  ASSERT_FALSE(panel_->PanelVisible());
  driver_.Pump();
  // The bar's faces: the side's character in red or green, the kind in its colour.
  struct Face {
    TXPButton *TOrderEntry::*button;
    const char *side, *kind;
    TColor sideColour, kindColour;
  };
  for (const Face &f : {Face{&TOrderEntry::XPButton42, "买", "开仓", 0x0000FF, 0x0000FF},
                        Face{&TOrderEntry::XPButton45, "卖", "平今", 0x008000, 0xFF0000},
                        Face{&TOrderEntry::XPButton47, "卖", "平仓", 0x008000, 0x008000},
                        Face{&TOrderEntry::XPButton44, "买", "平今", 0x0000FF, 0xFF0000}}) {
    TXPButton *b = entry_->*(f.button);
    const auto side = driver_.FindText(b, f.side), kind = driver_.FindText(b, f.kind);
    ASSERT_TRUE(side.has_value()) << b->Name();
    ASSERT_TRUE(kind.has_value()) << b->Name();
    EXPECT_EQ(side->color, f.sideColour) << b->Name();
    EXPECT_EQ(kind->color, f.kindColour) << b->Name();
    EXPECT_EQ(side->face, "宋体");
    EXPECT_EQ(side->rect.right, kind->rect.left);
  }
  // Left to right as the keys expect them.
  EXPECT_LT(entry_->XPButton42->Left(), entry_->XPButton45->Left());
  EXPECT_LT(entry_->XPButton45->Left(), entry_->XPButton47->Left());
  EXPECT_LT(entry_->XPButton47->Left(), entry_->XPButton43->Left());
  EXPECT_LT(entry_->XPButton43->Left(), entry_->XPButton44->Left());
  EXPECT_LT(entry_->XPButton44->Left(), entry_->XPButton46->Left());
  driver_.SavePng(panel_->PanelQuickDeal, Png("tradepanel_quick_deal.png"));

  // The contract typed into the bar and left: the layout takes it and gives back its volume.
  info_->defaultVolume = 6;
  entry_->ComboBox1001->SetText("");
  entry_->ComboBox1001Exit(nullptr);
  entry_->XPComboBox8->SetText(contract_);
  entry_->XPComboBox8Change(entry_->XPComboBox8);
  entry_->XPComboBox8Exit(entry_->XPComboBox8);
  EXPECT_EQ(entry_->ComboBox1001->Text(), contract_);
  EXPECT_EQ(entry_->XPEdit12->Text(), "6");
  EXPECT_EQ(entry_->XPPriceEdit2->Text(), "当前价");
  entry_->XPEdit12->SetText("4");
  EXPECT_EQ(entry_->XPEdit1001->Text(), "4");  // the volume goes to the layout
  entry_->XPPriceEdit2->SetText("3002");
  EXPECT_EQ(entry_->XPEdit1002->Text(), "3002");
  driver_.Click(entry_->XPButton47);
  auto f = LastOrder();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[1], "1");
  EXPECT_EQ(f[3], "4");
  EXPECT_EQ(f[4], "3002.00");
  EXPECT_TRUE(panel_->PanelVisible());

  // One-click from the bar asks the layout's warning; No leaves all three unchecked.
  SetOneClick(false);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(entry_->XPCheckBox2);
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  for (TXPCheckBox *box : {entry_->CheckBox1, entry_->CheckBox1001, entry_->XPCheckBox2})
    EXPECT_FALSE(box->Checked()) << box->Name();
}

TEST_F(SimpleEntryTest, ContractAndPriceFromOtherViews) {
  quote_ = {3000, 3004, 2};
  const CContractInfo &other = TradableContracts().items[1];
  const std::string code(other.contract, strnlen(other.contract, 8));
  // A tradable instrument: the contract, the price and the pointer on the button.
  struct Case {
    bool simple, buy;
    TXPButton *TOrderEntry::*button;
    TXPPriceEdit *TOrderEntry::*price;
  };
  for (const Case &c : {Case{true, true, &TOrderEntry::XPButton1032, &TOrderEntry::XPEdit1002},
                        Case{true, false, &TOrderEntry::XPButton1033, &TOrderEntry::XPEdit1002},
                        Case{false, true, &TOrderEntry::XPButton32, &TOrderEntry::XPEdit2},
                        Case{false, false, &TOrderEntry::XPButton33, &TOrderEntry::XPEdit2}}) {
    SCOPED_TRACE(std::string(c.simple ? "simple " : "classic ") + (c.buy ? "buy" : "sell"));
    Params().SimpleUI = c.simple ? 1 : 0;
    panel_->Panel7Resize(nullptr);
    driver_.Pump();
    ASSERT_TRUE(panel_->SetOrderPriceFromChart(TradableContracts().items[0].stk, 3000, true));
    ASSERT_TRUE(panel_->SetOrderPriceFromChart(other.stk, 3006, c.buy));
    EXPECT_TRUE(entry_->OrderInstrument() == other.stk);
    EXPECT_EQ(entry_->Shown().contract->Text(), code);
    EXPECT_EQ((entry_->*(c.price))->Text(), "3006.00");
    EXPECT_EQ(entry_->XPComboBox8->Text(), code);
    EXPECT_EQ(entry_->XPPriceEdit2->Text(), "3006.00");
    TXPButton *b = entry_->*(c.button);
    POINT centre{b->Width() / 2, b->Height() / 2}, cursor{};
    ClientToScreen(b->Handle(), &centre);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, centre.x);
    EXPECT_EQ(cursor.y, centre.y);
  }
  // Folded away with the quick-deal bar shown (floating): the pointer on the bar's button.
  Params().QuickDeal = 1;
  Params().FloatUI = 0;
  driver_.Click(panel_->SpeedButton3);
  driver_.Click(panel_->XPButton48);
  ASSERT_TRUE(panel_->PanelQuickDeal->Visible());
  ASSERT_EQ(panel_->XPButton48->Tag(), 1);
  for (const bool buy : {true, false}) {
    SCOPED_TRACE(buy ? "folded, buy" : "folded, sell");
    ASSERT_TRUE(panel_->SetOrderPriceFromChart(TradableContracts().items[0].stk, 3000, true));
    ASSERT_TRUE(panel_->SetOrderPriceFromChart(other.stk, 3008, buy));
    EXPECT_EQ(entry_->XPComboBox8->Text(), code);
    EXPECT_EQ(entry_->XPPriceEdit2->Text(), "3008.00");
    TXPButton *b = buy ? entry_->XPButton42 : entry_->XPButton43;
    POINT centre{b->Width() / 2, b->Height() / 2}, cursor{};
    ClientToScreen(b->Handle(), &centre);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, centre.x);
    EXPECT_EQ(cursor.y, centre.y);
  }
  // An instrument that is not tradable clears the entry and the bar.
  STKPTR untradable;
  untradable.market = 7;
  untradable.index = 1;
  EXPECT_FALSE(panel_->SetOrderContract(untradable));
  EXPECT_EQ(entry_->OrderInstrument().market, 255);
  EXPECT_EQ(entry_->ComboBox1->Text(), "");
  EXPECT_EQ(entry_->ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(entry_->XPEdit1->Text(), "1");
  EXPECT_EQ(entry_->XPComboBox8->Text(), "");
  EXPECT_EQ(entry_->XPEdit2->Text(), "");
  EXPECT_FALSE(panel_->SetOrderPriceFromChart(untradable, 3000, true));
  // Without a contract table nothing changes.
  Params().SimpleUI = 1;
}

}  // namespace

namespace {

// The session set-up for a new investor puts every entry control back to its default and
// takes one-click and hedging from the investor's settings.
TEST_F(SimpleEntryTest, SessionSetUpResetsTheEntry) {
  quote_ = {3000, 3004, 2};
  entry_->XPEdit1002->SetText("3000");
  entry_->XPEdit1001->SetText("7");
  entry_->XPEdit7->SetText("12");
  SetMode(2);
  entry_->ComboBox1005->SetItemIndex(1);
  entry_->ComboBox1005Change(nullptr);
  char investor[17] = {};
  TradeGate.GetInvestor()(nullptr, investor, nullptr);
  const std::string ini = std::string("..\\user\\") + investor + "\\Consign.ini";
  struct Case {
    const char *express, *venture;
    bool oneClick, hedge;
  };
  for (const Case &c : {Case{"1", "0", true, true}, Case{"0", "1", false, false}}) {
    SCOPED_TRACE(c.express);
    WritePrivateProfileString("Config", "ExpressOrder", c.express, ini.c_str());
    WritePrivateProfileString("Config", "Venture", c.venture, ini.c_str());
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    panel_->SetupTradeSession(1);
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty());  // no warning asked
    for (TXPCheckBox *box : {entry_->CheckBox1, entry_->CheckBox1001, entry_->XPCheckBox2})
      EXPECT_EQ(box->Checked(), c.oneClick) << box->Name();
    EXPECT_EQ(Info(), c.oneClick ? "警告: 按下买入或卖出将直接下单" : "");
    EXPECT_EQ(entry_->CheckBox4->Checked(), c.hedge);
    EXPECT_EQ(entry_->CheckBox1004->Checked(), c.hedge);
    for (TXPEdit *e : {entry_->XPEdit1, entry_->XPEdit1001, entry_->XPEdit12}) EXPECT_EQ(e->Text(), "1") << e->Name();
    for (TXPPriceEdit *e : {entry_->XPEdit2, entry_->XPEdit1002, entry_->XPPriceEdit2}) {
      EXPECT_EQ(e->Text(), "") << e->Name();
      EXPECT_TRUE(e->Enabled()) << e->Name();
    }
    EXPECT_EQ(entry_->ComboBox1002->ItemIndex(), 0);
    EXPECT_EQ(entry_->ComboBox1005->ItemIndex(), 0);
    EXPECT_EQ(entry_->XPButton1032->Hint(), "");
    EXPECT_EQ(entry_->XPEdit7->Text(), "");
    EXPECT_EQ(entry_->ComboBox1001->Items()->Count(), 0);
    EXPECT_EQ(entry_->OrderInstrument().market, 255);
  }
}

}  // namespace
