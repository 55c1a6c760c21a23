// What the panel does with what it refuses, logged in at the broker peer through the real
// plug-in: a number outside its up-down's range is refused with the range named, nothing is
// sent or armed, and the keys wait in the field with its text selected, so that the next
// digits replace it (the entries' 数量 in every layout, the condition form's numbers); the
// condition form's price arrow on an empty price starts from the last price; a click on a
// label of the classic entry gives the keys back as a click on the panel does; the floating
// quick-deal bar shows what the panel holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"
#include "tradepanel/TradePanelLayout.h"
#include "tradepanel/tests/EntryTestSupport.h"

using namespace paneltest;

namespace {

constexpr const char *kVolumeRange = "数量应为 1 到 32767 之间的整数。  ";

// The keys are in the field, its whole text selected.
::testing::AssertionResult KeysInWithTextSelected(TCustomEdit *field) {
  if (GetFocus() != field->Handle()) return ::testing::AssertionFailure() << "the keys are not in " << field->Name();
  if (field->SelStart() != 0 || field->SelLength() != static_cast<int>(field->Text().size()))
    return ::testing::AssertionFailure() << field->Name() << " selects " << field->SelStart() << "+"
                                         << field->SelLength() << " of \"" << field->Text() << "\"";
  return ::testing::AssertionSuccess();
}

class VolumeRefusalTest : public EntryTest {
 protected:
  bool Simple() const override { return true; }
};

TEST_F(VolumeRefusalTest, AVolumeOutsideItsRangeIsRefusedInEveryLayoutAndNothingIsSent) {
  quote_ = {3000, 3004, 2};
  SetOneClick(true);
  Params().QuickDeal = 1;
  Params().ResetToOpen = 0;
  struct Layout {
    const char *name;
    int simple;
    bool floating, folded;
    TXPEdit *TOrderEntry::*volume;  // the field the trader typed into
    TXPButton *TOrderEntry::*send;
  };
  const Layout layouts[] = {
      {"classic", 0, false, false, &TOrderEntry::XPEdit1, &TOrderEntry::XPButton32},
      {"simple", 1, false, false, &TOrderEntry::XPEdit1001, &TOrderEntry::XPButton1032},
      {"quick-deal bar, folded away", 0, true, true, &TOrderEntry::XPEdit12, &TOrderEntry::XPButton42},
  };
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    Params().SimpleUI = l.simple;
    panel_->SetPageId(tradepanel::kPageTrading);
    if (panel_->Docked() == l.floating) driver_.Click(panel_->SpeedButton3);
    if ((panel_->XPButton48->Tag() != 0) != l.folded) driver_.Click(panel_->XPButton48);
    driver_.Pump();
    ASSERT_EQ(entry_->PanelQuickDeal->Visible(), l.floating);
    // Another contract first, so that the shown layout takes the contract afresh.
    ASSERT_TRUE(panel_->SetOrderContract(TradableContracts().items[1].stk));
    ASSERT_TRUE(panel_->SetOrderContract(info_->stk));
    TXPEdit *field = entry_->*(l.volume);
    for (const char *typed : {"99999", "0", ""}) {
      SCOPED_TRACE(std::string("typed \"") + typed + "\"");
      field->SetText(typed);
      peer_.ClearRequestLog();
      platform::MessageBoxScript::Clear();
      driver_.Click(entry_->*(l.send));
      platform::PumpUntilIdle();
      const auto boxes = platform::MessageBoxScript::Records();
      ASSERT_EQ(boxes.size(), 1u) << "sent " << peer_.RequestsOf("6021").size() << " shown volume \""
                                  << entry_->Shown().volume->Text() << "\" contract \"" << entry_->Shown().contract->Text()
                                  << "\" bar " << entry_->XPButton42->Visible() << entry_->XPButton42->Enabled();
      EXPECT_EQ(boxes[0].text, kVolumeRange);
      EXPECT_EQ(boxes[0].caption, "提示");
      EXPECT_TRUE(peer_.RequestsOf("6021").empty());
      EXPECT_EQ(field->Text(), typed);  // kept as typed, never clamped
      EXPECT_TRUE(KeysInWithTextSelected(field));
    }
    // The digits typed next replace the refused number, and that order goes.
    field->SetText("40000");
    platform::MessageBoxScript::Clear();
    driver_.Click(entry_->*(l.send));
    ASSERT_TRUE(KeysInWithTextSelected(field));
    driver_.TypeText("7");
    EXPECT_EQ(field->Text(), "7");
    platform::MessageBoxScript::Clear();
    peer_.ClearRequestLog();
    driver_.Click(entry_->*(l.send));
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    const auto sent = LastOrder();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3], "7");
  }
}

// A click on any label of the classic entry hands the keys where a click on the panel does:
// to the window the panel's Tag names, else to the contract box. The quote captions are not
// the entry's labels.
TEST_F(EntryTest, TheClassicEntrysLabelsGiveTheKeysAsThePanelDoes) {
  TWinControl *panel = entry_->Classic().panel;
  ASSERT_NE(panel, nullptr);
  for (const char *caption : {"合约:", "数量:", "报价:", "价格:", "资金:", "可开:"}) {
    SCOPED_TRACE(caption);
    auto *label = dynamic_cast<TLabel *>(driver_.FindByCaption(caption, panel));
    ASSERT_NE(label, nullptr);
    entry_->XPButton39->SetFocus();
    driver_.Click(label);
    // The contract box (its edit window holds the keys).
    EXPECT_TRUE(GetFocus() == entry_->ComboBox1->Handle() || IsChild(entry_->ComboBox1->Handle(), GetFocus()));
    // With the price edit's handle in the Tag, the keys go there and the Tag is cleared.
    entry_->XPButton39->SetFocus();
    panel->SetTag(reinterpret_cast<intptr_t>(entry_->XPEdit2->Handle()));
    driver_.Click(label);
    EXPECT_EQ(GetFocus(), entry_->XPEdit2->Handle());
    EXPECT_EQ(panel->Tag(), 0);
  }
  auto *bid = dynamic_cast<TLabel *>(driver_.FindByCaption("买价:", panel));
  ASSERT_NE(bid, nullptr);
  entry_->XPButton39->SetFocus();
  driver_.Click(bid);
  EXPECT_EQ(GetFocus(), entry_->XPButton39->Handle());
}

// Floated with its quick-deal bar, the panel's bar shows the contract, volume and price the
// shown entry holds, also when they were chosen while the bar was hidden.
TEST_F(EntryTest, TheFloatingBarShowsThePanelsContract) {
  Params().QuickDeal = 1;
  Params().FloatUI = 0;
  panel_->SetPageId(tradepanel::kPageTrading);
  driver_.Pump();
  ASSERT_TRUE(panel_->Docked());
  ASSERT_FALSE(entry_->PanelQuickDeal->Visible());
  // Chosen in the docked panel: another contract, then a volume typed by hand.
  const CContractInfo &other = TradableContracts().items[1];
  const std::string code(other.contract, strnlen(other.contract, 8));
  ASSERT_TRUE(panel_->SetOrderContract(other.stk));
  entry_->XPEdit1->SetText("4");
  entry_->XPEdit2->SetText("3002");
  driver_.Click(panel_->SpeedButton3);  // float
  driver_.Pump();
  ASSERT_FALSE(panel_->Docked());
  ASSERT_TRUE(entry_->PanelQuickDeal->Visible());
  EXPECT_EQ(entry_->XPComboBox8->Text(), code);
  EXPECT_EQ(entry_->XPEdit12->Text(), "4");
  EXPECT_EQ(entry_->XPPriceEdit2->Text(), "3002");
  EXPECT_TRUE(driver_.FindText(entry_->PanelQuickDeal, code).has_value());
  driver_.SavePng(entry_->PanelQuickDeal, Png("tradepanel_quickdeal_contract.png"));
  driver_.Click(panel_->SpeedButton3);  // docked again
  driver_.Pump();
}

// The condition-order page after a real login, its entry form reached through the tree.
class ConditionRefusalTest : public PanelTest {
 protected:
  void ShowForm() {
    const RECT r = panel_->XPTreeView1->Items()->Item(4)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
    ASSERT_EQ(panel_->PageId(), tradepanel::kPageConditions);
    page_ = panel_->ConditionPage();
    ASSERT_NE(page_, nullptr);
  }
  int Orders() const { return engine_->Arrays().conditionOrders.GetSize(); }
  ConditionOrder_Save_14 Last() const {
    return SavedOrder(engine_->Arrays().conditionOrders.GetItems()[Orders() - 1]);
  }
  TConditionOrderPage *page_ = nullptr;
};

TEST_F(ConditionRefusalTest, ANumberOutsideItsRangeIsRefusedAndNothingIsArmed) {
  ASSERT_TRUE(ShowAndLogIn());
  ASSERT_NO_FATAL_FAILURE(ShowForm());
  const CContractInfo &info = TradableContracts().items[0];
  const std::string contract(info.contract, strnlen(info.contract, 8));
  struct Case {
    TXPEdit *TConditionOrderPage::*field;
    const char *typed, *text;
  };
  const Case cases[] = {
      {&TConditionOrderPage::Edit13, "99999", "数量应为 1 到 32767 之间的整数。  "},
      {&TConditionOrderPage::Edit13, "0", "数量应为 1 到 32767 之间的整数。  "},
      {&TConditionOrderPage::Edit13, "", "数量应为 1 到 32767 之间的整数。  "},
      {&TConditionOrderPage::XPEdit15, "9", "连续笔数应为 1 到 6 之间的整数。  "},
      {&TConditionOrderPage::XPEdit13, "40000", "调整价位应为 0 到 32767 之间的整数。  "},
      {&TConditionOrderPage::XPEdit14, "0", "撤单秒数应为 1 到 32767 之间的整数。  "},
  };
  for (const Case &c : cases) {
    TXPEdit *field = page_->*(c.field);
    SCOPED_TRACE(field->Name() + " \"" + c.typed + "\"");
    page_->ResetForm();
    page_->XPComboBox6->SetText(contract);
    page_->XPPriceEdit1->SetText("1");
    page_->XPComboBox4->SetItemIndex(1);  // " <=": far below the market, it would wait
    field->SetText(c.typed);
    platform::MessageBoxScript::Clear();
    driver_.Click(page_->XPButton28);
    platform::PumpUntilIdle();
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(Orders(), 0);  // nothing armed
    EXPECT_EQ(field->Text(), c.typed);
    EXPECT_TRUE(KeysInWithTextSelected(field));
  }
  // The digits typed next replace the refused quantity; the order holds them.
  page_->ResetForm();
  page_->XPComboBox6->SetText(contract);
  page_->XPPriceEdit1->SetText("1");
  page_->XPComboBox4->SetItemIndex(1);
  page_->Edit13->SetText("99999");
  platform::MessageBoxScript::Clear();
  driver_.Click(page_->XPButton28);
  ASSERT_TRUE(KeysInWithTextSelected(page_->Edit13));
  driver_.TypeText("12");
  platform::MessageBoxScript::Clear();
  driver_.Click(page_->XPButton28);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  ASSERT_EQ(Orders(), 1);
  EXPECT_EQ(Last().quantity, 12);
  driver_.SavePng(page_->Panel18, Png("tradepanel_condition_refused_quantity.png"));
}

// The trigger price's arrows on an empty price step one tick from the last price: up one
// tick above it, down one tick below it, snapped to the tick. Before the first quote they
// step from 0: up to one tick, and down no lower than one tick.
TEST_F(ConditionRefusalTest, TheTriggerArrowOnAnEmptyPriceStepsOneTickFromTheLastPrice) {
  ASSERT_TRUE(ShowAndLogIn());
  ASSERT_NO_FATAL_FAILURE(ShowForm());
  CContractInfo &info = TradableContracts().items[0];
  info.priceTick = 2;
  // The market of the trading contracts, no quote of the contract yet.
  MKINFO record = sim::FixtureMarketRecords(64)[sim::kFixtureCzce];
  const int32_t keptCount = TDataIO::marketCount;
  TDataIO::marketCount = 4;
  auto market = std::make_unique<TMarketData>(3, record);
  ASSERT_GT(market->capacity, static_cast<int>(info.stk.index));
  market->FinishNameTable(info.stk.index + 1);
  market->names[info.stk.index].priceDivisor = 100;
  market->names[info.stk.index].decimals = 2;
  market->quotes[info.stk.index].last = 0;
  TDataIO::markets[3] = market.get();
  page_->XPComboBox6->SetText(std::string(info.contract, strnlen(info.contract, 8)));
  struct Case {
    DWORD last;  // in hundredths; 0 before the first quote
    bool up;
    const char *shown;
  };
  const Case cases[] = {
      {0, true, "2.00"},          // from 0: one tick
      {0, false, "2.00"},         // never below one tick
      {350000, true, "3502.00"},  // one tick above the last price
      {350000, false, "3498.00"}, // one tick below it
      {350100, true, "3502.00"},  // off the tick: the next tick up
      {350100, false, "3498.00"}, // and the tick below the one under it
  };
  TXPUpDown *arrows = page_->XPUpDown4;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + (c.up ? " up" : " down"));
    market->quotes[info.stk.index].last = c.last;
    page_->XPPriceEdit1->SetText("");
    driver_.Click(arrows, POINT{arrows->Width() / 2, c.up ? 3 : arrows->Height() - 4});
    EXPECT_EQ(page_->XPPriceEdit1->Text(), c.shown);
    EXPECT_EQ(GetFocus(), page_->XPPriceEdit1->Handle());
    EXPECT_EQ(arrows->Position(), 0);
  }
  // From the shown price the next step moves one tick on.
  driver_.Click(arrows, POINT{arrows->Width() / 2, 3});
  EXPECT_EQ(page_->XPPriceEdit1->Text(), "3500.00");
  TDataIO::markets[3] = nullptr;
  TDataIO::marketCount = keptCount;
}

}  // namespace
