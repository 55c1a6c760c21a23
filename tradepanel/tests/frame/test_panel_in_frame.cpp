// The trading panel made by the real frame through its factory, with the real engine,
// logging in against the broker peer through the real plug-in: the frame's "交易" button,
// its trading events and focus checks reach the panel; closing and logging in again.
#include <gtest/gtest.h>

#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameServices.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "platform/Clock.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "sim/broker/BrokerPeer.h"
#include "tradegate/tests/TradeGateTestSupport.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/tests/PanelLoginSupport.h"

namespace {

class PanelFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The plug-in's network waits run in real time.
    platform::UseRealClock();
    ASSERT_TRUE(peer_.Start(0));
    account_ = peer_.Account();
    const std::string ini = "[jsd]\r\nBroker=" + account_.brokerId + "\r\ns1=电信一\r\ns1a=127.0.0.1\r\ns1p=" +
                            std::to_string(peer_.Port()) + "\r\n";
    sim::WriteBytes(tree.cfg + "/Consign.ini", ini.data(), ini.size());
    platform::FlushProfileCache();
    // The plug-in and the broker's client library in the installation's program folder.
    for (const char *name : {"libTradeGate.so", "KSInterB2C.so", "libiphlpapi.so"}) {
      ASSERT_TRUE(LinkStandIn(tree.bin, name)) << name;
    }
    Params() = TradeParams{};
    FrameServices s = RecordingFrameServices();
    s.tradingEngine = MakeTradingEngine;
    s.tradingPanel = MakeTradingPanel;
    SetFrameServices(s);
  }
  void TearDown() override {
    // The session ends before the frame goes, as the frame's closing does.
    if (frame && Engine()) Engine()->TradeFinalize();
    platform::PumpUntilIdle();
    DeleteFrame();
    TradeGate.Clear();
    TradableContracts().Free();
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    SetTradeLogPlace("", "");
    Params() = TradeParams{};
    peer_.Stop();
    FrameTest::TearDown();
  }

  TTradePanel *Panel() { return dynamic_cast<TTradePanel *>(frame->TradingPanel()); }
  TTradingEngine *Engine() { return dynamic_cast<TTradingEngine *>(frame->TradingEngine()); }

  bool LogIn() {
    TTradePanel *p = Panel();
    p->XPEdit4->SetText(account_.account);
    p->XPEdit5->SetText(account_.password);
    driver.Click(p->XPButton5);
    return paneltest::ConfirmUntilTrading(*p);
  }

  sim::BrokerPeer peer_;
  sim::BrokerAccount account_;
};

}  // namespace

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
