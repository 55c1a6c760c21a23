// The arrows beside the number fields of the trading panel, clicked as a trader clicks
// them, logged in at the broker peer through the real plug-in: 数量 of the simple and the
// classic entry and of the quick-deal bar (floating, and folded away) steps within 1..32767,
// the other volume edits follow and the order sent carries the number; the condition
// form's quantity, 连续 N 笔, 调整 N 价位 and N 秒 step within their ranges, the order placed
// holds them and, fired at once, reaches the peer with its quantity; the condition form
// opens on the program-wide validity when the investor has none of his own.
#include <cstring>
#include <string>

#include "platform/Profile.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"
#include "tradepanel/TradePanelLayout.h"
#include "tradepanel/tests/EntryTestSupport.h"

using namespace paneltest;

namespace {

// A click on the upper (▲) or the lower (▼) half of an up-down.
void ClickArrow(forms::FormsDriver &driver, TXPUpDown *arrows, bool up, int times = 1) {
  const POINT p{arrows->Width() / 2, up ? 3 : arrows->Height() - 4};
  for (int i = 0; i < times; ++i) driver.Click(arrows, p);
}

class VolumeStepTest : public EntryTest {
 protected:
  bool Simple() const override { return true; }
};

TEST_F(VolumeStepTest, TheVolumeArrowsStepEveryLayoutAndTheOrderSentCarriesTheNumber) {
  quote_ = {3000, 3004, 2};
  SetOneClick(true);
  Params().QuickDeal = 1;
  Params().ResetToOpen = 0;
  struct Case {
    const char *name;
    int simple;
    bool floating, folded;
    TXPUpDown *TOrderEntry::*arrows;  // the arrows clicked
    int ups, downs;
    const char *volume;
    TXPButton *TOrderEntry::*send;
    const char *openClose;  // the broker's code of the order sent
  };
  const Case cases[] = {
      {"simple", 1, false, false, &TOrderEntry::UpDown1001, 4, 1, "4", &TOrderEntry::XPButton1032, "0"},
      {"classic", 0, false, false, &TOrderEntry::UpDown1, 2, 0, "3", &TOrderEntry::XPButton32, "0"},
      {"floating with the bar", 1, true, false, &TOrderEntry::XPUpDown1, 6, 0, "7", &TOrderEntry::XPButton1032, "0"},
      {"folded with the bar", 0, true, true, &TOrderEntry::XPUpDown1, 3, 1, "3", &TOrderEntry::XPButton42, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().SimpleUI = c.simple;
    panel_->SetPageId(tradepanel::kPageTrading);
    if (panel_->Docked() == c.floating) driver_.Click(panel_->SpeedButton3);
    if ((panel_->XPButton48->Tag() != 0) != c.folded) driver_.Click(panel_->XPButton48);
    driver_.Pump();
    ASSERT_EQ(entry_->PanelQuickDeal->Visible(), c.floating);
    ASSERT_TRUE(panel_->SetOrderContract(TradableContracts().items[1].stk));
    ASSERT_TRUE(panel_->SetOrderContract(info_->stk));
    TXPEdit *volume = entry_->Shown().volume;
    volume->SetText("1");
    ASSERT_EQ(entry_->XPEdit12->Text(), "1");
    TXPUpDown *arrows = entry_->*(c.arrows);
    ASSERT_TRUE(arrows->Visible());
    ClickArrow(driver_, arrows, true, c.ups);
    ClickArrow(driver_, arrows, false, c.downs);
    // The field beside the arrows, the shown layout's and the bar's all hold the number.
    auto *beside = dynamic_cast<TXPEdit *>(arrows->Associate());
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->Text(), c.volume);
    EXPECT_EQ(volume->Text(), c.volume);
    EXPECT_EQ(entry_->XPEdit12->Text(), c.volume);
    if (std::string(c.name) == "simple") driver_.SavePng(panel_->Panel1012, Png("tradepanel_volume_arrows.png"));
    peer_.ClearRequestLog();
    driver_.Click(entry_->*(c.send));
    const auto sent = LastOrder();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1], c.openClose);
    EXPECT_EQ(sent[3], c.volume);
  }
  // The ends of the range hold: no step past 32767 or below 1, and no wrap.
  TXPUpDown *arrows = entry_->XPUpDown1;
  struct End {
    const char *from;
    bool up;
    const char *to;
  };
  for (const End &e : {End{"32767", true, "32767"}, End{"1", false, "1"}, End{"32766", true, "32767"}}) {
    entry_->XPEdit12->SetText(e.from);
    ClickArrow(driver_, arrows, e.up);
    EXPECT_EQ(entry_->XPEdit12->Text(), e.to) << e.from;
    EXPECT_EQ(entry_->Shown().volume->Text(), e.to) << e.from;
  }
  driver_.SavePng(form_, Png("tradepanel_volume_arrows_bar.png"));
}

// The condition-order page after a real login: its entry form reached through the
// navigation tree.
class ConditionFormTest : public PanelTest {
 protected:
  void ShowForm() {
    const RECT r = panel_->XPTreeView1->Items()->Item(4)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
    ASSERT_EQ(panel_->PageId(), tradepanel::kPageConditions);
    page_ = panel_->ConditionPage();
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(page_->Panel18->Visible());
  }
  int Orders() const { return engine_->Arrays().conditionOrders.GetSize(); }
  ConditionOrder_Save_14 Last() const {
    return SavedOrder(engine_->Arrays().conditionOrders.GetItems()[Orders() - 1]);
  }
  TConditionOrderPage *page_ = nullptr;
};

TEST_F(ConditionFormTest, TheArrowsStepQuantityCountTicksAndSecondsAndTheFiredOrderCarriesTheQuantity) {
  ASSERT_TRUE(ShowAndLogIn());
  ASSERT_NO_FATAL_FAILURE(ShowForm());
  const CContractInfo &info = TradableContracts().items[0];
  const std::string contract(info.contract, strnlen(info.contract, 8));
  // The market the fired order is priced at.
  engine_->SetQuotePrices([](const CContractInfo &, double *bid, double *ask) {
    *bid = 3000;
    *ask = 3002;
  });
  page_->XPComboBox6->SetText(contract);
  struct Step {
    TXPUpDown *TConditionOrderPage::*arrows;
    TXPEdit *TConditionOrderPage::*field;
    const char *before;
    int ups, downs;
    const char *after;
  };
  // Quantity from 1, 连续 from 2 to its top of 6, 调整 from 0, the seconds from 5 down.
  const Step steps[] = {
      {&TConditionOrderPage::UpDown7, &TConditionOrderPage::Edit13, "1", 3, 1, "3"},
      {&TConditionOrderPage::XPUpDown7, &TConditionOrderPage::XPEdit15, "2", 7, 0, "6"},
      {&TConditionOrderPage::XPUpDown5, &TConditionOrderPage::XPEdit13, "0", 2, 3, "0"},
      {&TConditionOrderPage::XPUpDown5, &TConditionOrderPage::XPEdit13, "0", 2, 0, "2"},
      {&TConditionOrderPage::XPUpDown6, &TConditionOrderPage::XPEdit14, "5", 0, 2, "3"},
  };
  for (const Step &s : steps) {
    TXPEdit *field = page_->*(s.field);
    SCOPED_TRACE(field->Name());
    EXPECT_EQ(field->Text(), s.before);
    ClickArrow(driver_, page_->*(s.arrows), true, s.ups);
    ClickArrow(driver_, page_->*(s.arrows), false, s.downs);
    EXPECT_EQ(field->Text(), s.after);
  }
  driver_.SavePng(page_->Panel18, Png("tradepanel_condition_arrows.png"));
  // A price arrow still steps its price by one tick from the last price.
  page_->XPPriceEdit1->SetText("3000");
  ClickArrow(driver_, page_->XPUpDown4, true);
  const std::string stepped = page_->XPPriceEdit1->Text();
  EXPECT_NE(stepped, "3000");
  EXPECT_EQ(page_->XPUpDown4->Position(), 0);

  // Placed: the order holds the numbers.
  platform::MessageBoxScript::Clear();
  page_->XPPriceEdit1->SetText("1");
  page_->XPComboBox4->SetItemIndex(1);  // " <=": far below the market, it waits
  driver_.Click(page_->XPButton28);
  ASSERT_EQ(Orders(), 1);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(Last().quantity, 3);
  EXPECT_EQ(Last().consecutive, 6);
  EXPECT_EQ(Last().tickOffset, 2);
  EXPECT_EQ(Last().timeout, 3);
  // Fired at once from the list: the order at the peer carries the quantity.
  ASSERT_EQ(page_->XPListView4->Items()->Count(), 1);
  page_->XPListView4->Items()->Item(0)->SetSelected(true);
  peer_.ClearRequestLog();
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(page_->XPButton29);
  ASSERT_TRUE(PumpUntil([&] { return !peer_.RequestsOf("6021").empty(); }));
  const std::string request = peer_.RequestsOf("6021").front();
  EXPECT_NE(request.find("|" + contract + "|"), std::string::npos) << request;
  EXPECT_NE(request.find("|3|"), std::string::npos) << request;
}

// The validity a new condition order starts on: the investor's own, else the program-wide
// one of "..\cfg\Consign.ini", else 永久; an order placed with 当日 holds the trading day.
TEST_F(ConditionFormTest, TheValidityIsTheInvestorsElseTheProgramWideOne) {
  WritePrivateProfileString("Script", "COExpiredDefault", "1", "..\\cfg\\Consign.ini");
  platform::FlushProfileCache();
  ASSERT_TRUE(ShowAndLogIn());
  ASSERT_NO_FATAL_FAILURE(ShowForm());
  const std::string investorIni = panel_->InvestorFile("Consign.ini");
  ASSERT_FALSE(investorIni.empty());
  EXPECT_EQ(page_->XPComboBox7->ItemIndex(), 1);
  EXPECT_TRUE(driver_.FindText(page_->XPComboBox7, "当日").has_value());
  // Placed with the program-wide 当日: valid for the trading day.
  const CContractInfo &info = TradableContracts().items[0];
  page_->XPComboBox6->SetText(std::string(info.contract, strnlen(info.contract, 8)));
  page_->XPPriceEdit1->SetText("1");
  page_->XPComboBox4->SetItemIndex(1);
  platform::MessageBoxScript::Clear();
  driver_.Click(page_->XPButton28);
  ASSERT_EQ(Orders(), 1);
  char day[16] = {};
  TradeGate.GetTradeDate()(day);
  EXPECT_EQ(Last().validDay, std::atoi(day));

  struct Case {
    const char *shared, *own;
    int shown;
  };
  for (const Case &c : {Case{"1", "0", 0}, Case{"1", nullptr, 1}, Case{"0", nullptr, 0}, Case{nullptr, nullptr, 0}}) {
    SCOPED_TRACE(std::string(c.shared ? c.shared : "-") + "/" + (c.own ? c.own : "-"));
    WritePrivateProfileString("Script", "COExpiredDefault", c.shared, "..\\cfg\\Consign.ini");
    WritePrivateProfileString("Script", "COExpiredDefault", c.own, investorIni.c_str());
    platform::FlushProfileCache();
    panel_->SetupTradeSession(1);
    EXPECT_EQ(page_->XPComboBox7->ItemIndex(), c.shown);
  }
}

}  // namespace
