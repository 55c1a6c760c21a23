// The frame of the status-bar, strip, routing and command tests: a HandlerFrame (traced
// menu handlers) on the recording fakes with a CommandPageHost, started offline and shown.
// A test fixture changes the services in Customise (called before the frame is made).
#pragma once

#include <memory>

#include "mainframe/tests/CommandFakes.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "mainframe/tests/TradingKeysSupport.h"

class CommandFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    FrameServices s = CommandFrameServices();
    Customise(s);
    SetFrameServices(s);
    Start<HandlerFrame>();
    frame->Show();
    driver.Pump();
    host = CommandHost();
    ASSERT_NE(host, nullptr);
    FrameTrace().clear();
  }
  virtual void Customise(FrameServices &) {}
  // The trading panel: a KeyTradingPanel on the frame's Panel7 (in `trading`).
  void UseKeyTradingPanel(FrameServices &s) {
    s.tradingPanel = [this](IMainFrame &f) -> std::unique_ptr<ITradingPanel> {
      auto p = std::make_unique<KeyTradingPanel>(static_cast<TMFrame *>(f.Form())->Panel7);
      trading = p.get();
      Fakes().panel = p.get();
      return p;
    };
  }

  CommandPageHost *host = nullptr;
  KeyTradingPanel *trading = nullptr;
};
