// The trading panel made by the real frame through its factory, with the real engine,
// logging in against the broker peer through the real plug-in: the frame's "交易" button,
// its trading events and focus checks reach the panel; closing and logging in again.
#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/TSysMsgDlg.h"
#include "tradepanel/tests/frame/PanelFrameSupport.h"

using paneltest::PanelFrameTest;

TEST_F(PanelFrameTest, LogsInClosesAndLogsInAgainInsideTheFrame) {
  Start();
  // The frame's start-up ran (the panel made no window of the frame's while it was built).
  EXPECT_TRUE(frame->Timer1->Enabled());
  Show();
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(Engine(), nullptr);
  // The fixture's markets have no futures of the broker: its contracts are matched by code.
  Engine()->SetInstrumentLookup(paneltest::BrokerContractLookup(account_));
  EXPECT_EQ(panel->Panel11->Parent(), frame->Panel7);
  EXPECT_EQ(panel->PageId(), 0);
  EXPECT_EQ(panel->XPListBox1->Items()->Count(), 1);
  EXPECT_FALSE(panel->PanelVisible());
  // The frame's "交易" button shows the panel above the status bar.
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(panel->PanelVisible());
  EXPECT_LE(frame->Panel7->Top() + frame->Panel7->Height(), frame->StatusBar->Top());
  // The keypad hides through the frame's focus check (2567).
  driver.Click(panel->XPEdit5);
  EXPECT_TRUE(panel->Keypad[0]->Visible());
  panel->XPButton5->SetFocus();
  driver.Pump();
  EXPECT_FALSE(panel->Keypad[0]->Visible());
  ASSERT_TRUE(LogIn());
  const int orders = Engine()->Arrays().orders.GetSize();
  const int positions = PositionList().GetSize();
  EXPECT_GT(orders, 0);
  driver.Pump();
  driver.SavePng(frame, std::string(NORVON_PNG_FOLDER) + "/tradepanel_frame_trading.png");
  // Floating over the frame and docked again by the close.
  panel->OnTradeFloatClick(panel->SpeedButton3);
  EXPECT_FALSE(panel->Docked());
  driver.Pump();
  driver.SavePng(frame, std::string(NORVON_PNG_FOLDER) + "/tradepanel_frame_floating.png");
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver.Click(panel->SpeedButton1);
  EXPECT_EQ(panel->PageId(), 0);
  EXPECT_TRUE(panel->Docked());
  EXPECT_FALSE(panel->PanelVisible());
  EXPECT_FALSE(frame->ToolButton17->Down());
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(Engine()->Arrays().orders.GetSize(), orders);
  EXPECT_EQ(PositionList().GetSize(), positions);
  EXPECT_LE(frame->Panel7->Top() + frame->Panel7->Height(), frame->StatusBar->Top());
}

// The frame's "交易" menu item and the trading hot key reach the panel: each use turns the
// tool-bar button over and the panel follows it.
TEST_F(PanelFrameTest, TheTradingMenuItemAndHotKeyShowAndHideThePanel) {
  FrameServices s = RecordingFrameServices();
  s.tradingEngine = MakeTradingEngine;
  s.tradingPanel = MakeTradingPanel;
  s.menus = MakeFrameMenus;
  SetFrameServices(s);
  Start();
  Show();
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_FALSE(panel->PanelVisible());
  TMenuItem *item = frame->MainMenu1->FindPath("交易/交易");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
  EXPECT_TRUE(panel->PanelVisible());
  EXPECT_TRUE(frame->ToolButton17->Down());
  ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
  EXPECT_FALSE(panel->PanelVisible());
  EXPECT_FALSE(frame->ToolButton17->Down());
  // The hot key's command (48) runs the same handler.
  ExecuteHotkeyCommand(*frame, 48);
  EXPECT_TRUE(panel->PanelVisible());
  EXPECT_TRUE(frame->ToolButton17->Down());
  ExecuteHotkeyCommand(*frame, 48);
  EXPECT_FALSE(panel->PanelVisible());
}

// With no trading notice of the broker's own, the login page's "免责条款" opens the main
// menu's disclaimer.
TEST_F(PanelFrameTest, TheDisclaimerLinkWithoutATradeNoticeOpensTheMenusDisclaimer) {
  FrameServices s = RecordingFrameServices();
  s.tradingEngine = MakeTradingEngine;
  s.tradingPanel = MakeTradingPanel;
  s.menus = MakeFrameMenus;
  AddMessageWindowServices(s);
  SetFrameServices(s);
  Start();
  Show();
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(panel->PanelVisible());
  EXPECT_EQ(panel->Label27->Caption(), "免责条款");
  ASSERT_EQ(SysMsgDlg, nullptr);
  driver.Click(panel->Label27);
  driver.Pump();
  ASSERT_NE(SysMsgDlg, nullptr);
  EXPECT_EQ(SysMsgDlg->Mode(), 'c');
  EXPECT_EQ(SysMsgDlg->Caption(), "免责公告");
  EXPECT_TRUE(SysMsgDlg->Visible());
}

// The frame's close disarms the automatic orders before the session ends.
TEST_F(PanelFrameTest, ClosingTheFrameDisarmsTheAutomaticOrders) {
  Start();
  Show();
  Engine()->SetInstrumentLookup(paneltest::BrokerContractLookup(account_));
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(LogIn());
  ASSERT_EQ(Engine()->AutoOrdersEnabled, 1);
  // The default page is not saved.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  EXPECT_EQ(Engine()->AutoOrdersEnabled, 0);
}
