// The frame's factory: the panel finds the frame's Panel7, Splitter2 and "交易" button by
// name, becomes its engine's panel and answers the frame's interface.
#include <gtest/gtest.h>

#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

class HostFrame : public IMainFrame {
 public:
  HostFrame(HostForm *form, TTradingEngine *engine) : form_(form), engine_(engine) {}
  TCustomForm *Form() override { return form_; }
  HWND FrameWindow() override { return form_->Handle(); }
  void NotifyViews(int, const STKPTR &, DWORD, DWORD) override {}
  void UpdatePushSubscription(bool) override {}
  int ConnectionState() override { return 0; }
  bool HasMarketRight(int, int) override { return true; }
  bool HasServiceRight(int) override { return true; }
  int ConnectInfoClient(HWND, int, int, int) override { return 0; }
  void StartRealData(HWND, int) override {}
  bool ModalDialogOpen() const override { return false; }
  void SetModalDialogOpen(bool) override {}
  IPageHost *PageHost() override { return nullptr; }
  ITradingPanel *TradingPanel() override { return nullptr; }
  ITradingEngine *TradingEngine() override { return engine_; }
  IQuoteStrip *QuoteStrip() override { return nullptr; }
  IFrameMenus *Menus() override { return nullptr; }
  FrameStatus &Status() override { return status_; }

 private:
  HostForm *form_;
  TTradingEngine *engine_;
  FrameStatus status_;
};

}  // namespace

TEST_F(PanelTest, FactoryBuildsThePanelUnderTheFramesPanel7) {
  // The fixture's own panel goes first: one panel per Panel7.
  form_->panel = nullptr;
  panel_.reset();
  HostFrame frame(form_, engine_.get());
  std::unique_ptr<ITradingPanel> made = MakeTradingPanel(frame);
  ASSERT_NE(made, nullptr);
  auto *panel = dynamic_cast<TTradePanel *>(made.get());
  ASSERT_NE(panel, nullptr);
  form_->panel = panel;
  EXPECT_EQ(panel->Panel11->Parent(), form_->Panel7);
  EXPECT_EQ(panel->PanelQuickDeal->Parent(), form_);
  EXPECT_EQ(driver_.Find("MFrame.Panel7.Panel11.XPButton5"), panel->XPButton5);
  made->ReplaceWindowProcs();
  made->SetupTradeSession(0);
  EXPECT_EQ(made->ShownPageId(), 0);
  // The tool-bar button shows it; the frame's state reads come from the panel.
  driver_.Click(form_->ToolButton17);
  EXPECT_TRUE(made->TradeButtonDown());
  EXPECT_TRUE(made->PanelVisible());
  EXPECT_TRUE(made->Docked());
  EXPECT_EQ(made->PanelHeight(), 214);
  EXPECT_EQ(made->OrderTag(), 10);
  EXPECT_EQ(made->PositionPercent(), 500000);
  // The engine talks to this panel: its login page shows the engine's texts.
  engine_->LeaveSession("测试");
  EXPECT_EQ(panel->Label10->Caption(), "测试");
  form_->panel = nullptr;
  made.reset();
  // Without the frame's Panel7 there is no panel.
  HostForm *bare = NewForm<HostForm>(Application);
  delete bare->Panel7;
  HostFrame bareFrame(bare, nullptr);
  EXPECT_EQ(MakeTradingPanel(bareFrame), nullptr);
  delete bare;
}
