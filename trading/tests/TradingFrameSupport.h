// The terminal's whole trading path on loopback, for end-to-end and road tests:
//
//   quote peer --push--> real-time link --> TMFrame --CheckStopsOnQuote--> TTradingEngine
//   broker peer <--KSInterB2C stand-in-- TradeGate plug-in --WM_FRAME_TRADEEVENT--> TMFrame
//
// The real frame logs in to the quote peer (ConnectedFrameTest: scripted login, the market
// store built from the peer, the real-time link connected); the frame's trading engine is
// the real one (MakeTradingEngine); the real plug-in "TradeGate.dll" is bound to the frame's
// window and logs in to the broker peer as the trading panel does; the other parts of the
// frame are the recording fakes. The quote peer's market 3 lists the broker account's
// contracts (sim/BrokerContractMarket.h), so every tradable contract has its instrument and
// `quotes` pushes deals of a contract at chosen prices. The panel the engine writes to is
// enginetest::TestPanel (it records the pages, status lines and pane, and presses "确认"
// on the confirmation pages), until the real trading panel takes its place.
//
// Usage:
//   class MyTest : public TradingFrameTest {};
//   TEST_F(MyTest, X) {
//     ASSERT_TRUE(StartTrading());          // frame up, broker session on page 12, armed
//     const int r = Position("cu1105", '2');
//     quotes->Deal("cu1105", 69000);         // one deal; waits with DealSeen()
//     ...
//     ASSERT_TRUE(Restart());                // session and frame end, both start again
//   }
// Settings the login reads (the investor's Consign.ini) are written with InvestorIni()
// before StartTrading; the trading parameters (Params()) are set after it.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "frame/FrameMessages.h"
#include "frame/FrameServices.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "sim/BrokerContractMarket.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/tests/ContractDealSupport.h"
#include "trading/tests/EngineTestSupport.h"

class TradingFrameTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(broker.Start(0));
    account = broker.Account();
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) { sim::ListBrokerContracts(d, account); });
    // Only the deals a test pushes move the contracts' quotes.
    peer.SetPushOnSubscribe(false);
    quotes = std::make_unique<sim::ContractQuotes>(peer, account, &broker);
    // The plug-in's broker servers: "..\CFG\Consign.ini" from the program folder.
    const std::string ini = "[jsd]\r\nBroker=" + account.brokerId + "\r\ns1=电信一\r\ns1a=127.0.0.1\r\ns1p=" +
                            std::to_string(broker.Port()) + "\r\n";
    ASSERT_TRUE(sim::WriteBytes(tree.cfg + "/Consign.ini", ini.data(), ini.size()));
    platform::FlushProfileCache();
    FrameServices services = RecordingFrameServices();
    services.tradingEngine = MakeTradingEngine;
    SetFrameServices(std::move(services));
    savedParams_ = Params();
  }

  void TearDown() override {
    StopTrading();
    Params() = savedParams_;
    broker.Stop();
    ConnectedFrameTest::TearDown();
  }

  // Starts the frame (when it is not running), binds the plug-in to its window and logs in
  // to the broker through the confirmation pages; true once the trading page (12) is up
  // with the automatic orders armed.
  bool StartTrading() {
    if (!frame) Start();
    engine = frame ? dynamic_cast<TTradingEngine *>(frame->TradingEngine()) : nullptr;
    if (!engine) {
      ADD_FAILURE() << "the frame's trading engine is not the real one";
      return false;
    }
    panel = std::make_unique<enginetest::TestPanel>();
    panel->engine = engine;
    panel->onLoginButton = [this] { Login(); };
    engine->SetPanel(panel.get());
    if (BindTradePlugin(frame->Handle()) != 1) {
      ADD_FAILURE() << "the plug-in was not bound";
      return false;
    }
    if (Login() != tradegate::kResultOk) {
      ADD_FAILURE() << "the broker login was refused";
      return false;
    }
    size_t pressedAt = static_cast<size_t>(-1);
    const bool up = platform::PumpUntil(
        [&] {
          if ((panel->page == 2 || panel->page == 1) && pressedAt != panel->pages.size()) {
            pressedAt = panel->pages.size();
            panel->XPButton19Click();
          }
          return panel->page == 12 || (panel->closes > 0 && panel->page == 0);
        },
        20000);
    if (!up || panel->page != 12) {
      ADD_FAILURE() << "no trading page; login status: " << panel->loginStatus;
      return false;
    }
    platform::PumpUntilIdle();
    return engine->AutoOrdersEnabled == 1;
  }

  // Ends the broker session (the plug-in's worker before the frame's window), deletes the
  // frame and clears the program-wide trading state, as a program that ends does.
  void StopTrading() {
    if (engine) {
      engine->TradeFinalize();
      engine->SetPanel(nullptr);
    }
    platform::PumpUntilIdle();
    engine = nullptr;
    DeleteFrame();
    enginetest::ClearProgramTradingState();
    panel.reset();
  }

  // The session and the frame end; a new frame logs in to both peers again.
  bool Restart() {
    StopTrading();
    return StartTrading();
  }

  int Login() {
    const std::string consign = std::string(UserPath) + "Consign.ini";
    return TradeGate.TradeInitialize()(frame->Handle(), WM_FRAME_TRADEEVENT, 0, account.account.c_str(),
                                       account.password.c_str(), consign.c_str());
  }

  // The investor's folder and its settings file (Windows spelling); the folder is made, so
  // a test can write settings before the first login (the plug-in's first-login copy keeps
  // an existing file).
  std::string InvestorFolder() const { return std::string(UserPath) + account.account + "\\"; }
  std::string InvestorIni() const {
    CreateDirectory(InvestorFolder().c_str(), nullptr);
    return InvestorFolder() + "Consign.ini";
  }
  static std::string Native(const std::string &winPath) { return platform::LexicalNativePath(winPath); }
  static std::string FileBytes(const std::string &winPath) { return tgtest::ReadFileBytes(Native(winPath)); }
  // The plain event log of a category today.
  static std::string LogText(char category) { return FileBytes(TradeLogFile(category, ".txt")); }

  // The record of the position list holding the contract on that side ('2' long, '3'
  // short), or -1.
  static int Position(const std::string &contract, char direction) {
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (contract == std::string(p.contract, strnlen(p.contract, sizeof p.contract)) && p.direction == direction)
        return i;
    }
    return -1;
  }
  // A contract with an open long position of at least `volume` free units (empty: none).
  static std::string LongContract(int volume = 1) {
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (p.direction == '2' && p.market == sim::kBrokerContractMarket && p.volume - p.frozenVolume >= volume)
        return std::string(p.contract, strnlen(p.contract, sizeof p.contract));
    }
    return std::string();
  }
  std::string StopFile(int record) const {
    return StopFilePath(engine->InvestorFolder(), PositionList().GetItems()[record]);
  }

  // Pushes one deal of the contract and waits until the frame has handled it; false when
  // it never came.
  bool Deal(const std::string &contract, double price) { return PushDealAndWait(*quotes, contract, price); }
  // Waits until the order-script queue is empty and every request the broker got is
  // answered (real time, at most 10 s).
  bool ScriptsDone() {
    const bool done = Until([&] { return engine->Arrays().scripts.GetSize() == 0; });
    platform::PumpUntilIdle();
    return done;
  }
  size_t OrderRequests() const { return broker.RequestsOf("6021").size(); }

  sim::BrokerPeer broker;
  sim::BrokerAccount account;
  std::unique_ptr<sim::ContractQuotes> quotes;
  std::unique_ptr<enginetest::TestPanel> panel;
  TTradingEngine *engine = nullptr;

 private:
  TradeParams savedParams_;
};
