// Order entry keys through the real frame's key routing, logged in at the broker peer: Enter
// moves from the contract box to the volume, Right steps the price one tick up, a digit with
// keyboard ordering presses the order button of that Tag (the order reaches the peer), and
// "3" on the simple panel's mode box selects "3.平仓"; other views hand a contract over
// through the frame's trading panel; a click on a label of the classic entry, then digits,
// types into the contract box.
#include <cstring>

#include "tradepanel/OrderEntry.h"
#include "tradepanel/tests/frame/PanelFrameSupport.h"

using paneltest::PanelFrameTest;

TEST_F(PanelFrameTest, OrderEntryKeysThroughTheFrame) {
  TOrderEntry *entry = ShowClassicEntry(0);
  ASSERT_NE(entry, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_GT(TradableContracts().count, 0);
  CContractInfo &info = TradableContracts().items[0];
  info.priceTick = 2;
  const std::string contract(info.contract, strnlen(info.contract, 8));
  entry->SetQuoteSource([](const CContractInfo &) { return EntryQuote{3000, 3004, 2}; });
  // Another view hands the contract over through the frame.
  ASSERT_TRUE(frame->TradingPanel()->SetOrderContract(info.stk));
  EXPECT_EQ(entry->ComboBox1->Text(), contract);

  // Enter in the contract box: the volume.
  entry->ComboBox1->SetFocus();
  driver.PressKey("Enter");
  EXPECT_TRUE(entry->XPEdit1->Focused());
  // Right on the price: one tick up.
  entry->XPEdit2->SetText("3002");
  entry->XPEdit2->SetFocus();
  driver.PressKey("Right");
  EXPECT_EQ(entry->XPEdit2->Text(), "3004.00");
  // "1" on the button block with keyboard ordering: 买开仓 (Tag 1) goes to the peer.
  Params().KeyboardOp = 1;
  for (TXPCheckBox *box : {entry->CheckBox1, entry->CheckBox1001, entry->XPCheckBox2}) {
    box->SetClicksDisabled(true);
    box->SetChecked(true);
    box->SetClicksDisabled(false);
  }
  peer_.ClearRequestLog();
  entry->XPButton39->SetFocus();
  driver.PressKey("1");
  const auto orders = peer_.RequestsOf("6021");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].find("|" + contract + "|0|0|"), std::string::npos) << orders[0];
  // The classic buttons show their key numbers in the corner, the caption after them.
  for (TXPButton *b : {entry->XPButton32, entry->XPButton2, entry->XPButton35, entry->XPButton33, entry->XPButton34,
                       entry->XPButton37, entry->XPButton38, entry->XPButton39})
    b->Invalidate();
  driver.Pump();
  const auto key = driver.FindText(entry->XPButton32, "1");
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(key->underline);
  EXPECT_EQ(key->rect.left, 3);
  const auto caption = driver.FindText(entry->XPButton32, "买开仓");
  ASSERT_TRUE(caption.has_value());
  EXPECT_EQ(caption->rect.left, 12);
  ASSERT_TRUE(driver.FindText(entry->XPButton39, ".").has_value());
  driver.SavePng(panel->Panel12, std::string(NORVON_PNG_FOLDER) + "/tradepanel_order_entry_keys.png");

  // "3" on the simple panel's mode box: "3.平仓".
  Params().SimpleUI = 1;
  panel->Panel7Resize(nullptr);
  driver.Pump();
  entry->ComboBox1002->SetFocus();
  driver.PressKey("3");
  EXPECT_EQ(entry->ComboBox1002->ItemIndex(), 2);
  // An untradable instrument handed over clears the entry.
  STKPTR none;
  none.market = 9;
  EXPECT_FALSE(frame->TradingPanel()->SetOrderContract(none));
  EXPECT_EQ(entry->ComboBox1001->Text(), "");
  EXPECT_EQ(entry->OrderInstrument().market, 255);
}

// A box answered in the classic layout returns the focus to the button block, so that a
// keyboard-ordering key acts at once, without a click: "关闭交易" answered No, then "1".
TEST_F(PanelFrameTest, KeyboardOrderingKeyAfterABoxWithoutAClick) {
  TOrderEntry *entry = ShowClassicEntry(1);
  ASSERT_NE(entry, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_GT(TradableContracts().count, 0);
  CContractInfo &info = TradableContracts().items[0];
  info.priceTick = 2;
  const std::string contract(info.contract, strnlen(info.contract, 8));
  entry->SetQuoteSource([](const CContractInfo &) { return EntryQuote{3000, 3004, 2}; });
  ASSERT_TRUE(frame->TradingPanel()->SetOrderContract(info.stk));
  for (TXPCheckBox *box : {entry->CheckBox1, entry->CheckBox1001, entry->XPCheckBox2}) {
    box->SetClicksDisabled(true);
    box->SetChecked(true);
    box->SetClicksDisabled(false);
  }
  // The focus elsewhere in the panel: the contract box.
  entry->ComboBox1->SetFocus();
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver.Click(panel->SpeedButton1);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "关闭交易系统？  ");
  EXPECT_EQ(panel->PageId(), tradepanel::kPageTrading);
  peer_.ClearRequestLog();
  driver.PressKey("1");
  const auto orders = peer_.RequestsOf("6021");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(orders[0].find("|" + contract + "|0|0|"), std::string::npos) << orders[0];
}

// Every label of the classic entry, 可开: among them, hands the keys to the contract box as a
// click on the panel does, wherever they were (the button block, the read-only 可开 field,
// the position list): the digits typed next show there.
TEST_F(PanelFrameTest, AClickOnAClassicEntryLabelThenTypedDigitsLandInTheContractBox) {
  TOrderEntry *entry = ShowClassicEntry(0);
  ASSERT_NE(entry, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_GT(TradableContracts().count, 0);
  const CContractInfo &info = TradableContracts().items[0];
  const std::string contract(info.contract, strnlen(info.contract, 8));
  TWinControl *classic = entry->Classic().panel;
  ASSERT_TRUE(classic->Visible());
  TWinControl *const starts[] = {entry->XPButton39, entry->XPEdit7, panel->XPListView3};
  for (const char *caption : {"合约:", "数量:", "报价:", "价格:", "资金:", "可开:"}) {
    auto *label = dynamic_cast<TLabel *>(driver.FindByCaption(caption, classic));
    ASSERT_NE(label, nullptr) << caption;
    for (TWinControl *start : starts) {
      SCOPED_TRACE(std::string(caption) + " after " + start->Name());
      ASSERT_TRUE(frame->TradingPanel()->SetOrderContract(info.stk));
      EXPECT_EQ(entry->ComboBox1->Text(), contract);
      start->SetFocus();
      driver.Pump();
      driver.Click(label);
      driver.TypeText("12");
      driver.Pump();
      EXPECT_EQ(entry->ComboBox1->Text(), "12");
      EXPECT_TRUE(driver.FindText(entry->ComboBox1, "12").has_value()) << "the contract box does not show them";
      if (label->Caption() == "可开:" && start == entry->XPEdit7)
        driver.SavePng(classic, std::string(NORVON_PNG_FOLDER) + "/tradepanel_label_click_typed.png");
    }
  }
}
