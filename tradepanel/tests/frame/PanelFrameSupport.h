// The trading panel made by the real frame through its factory, with the real engine, and
// the broker peer reached through the real plug-in from the installation's program folder.
#pragma once

#include <gtest/gtest.h>

#include "datacore/TUtilData.h"
#include "frame/FrameServices.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "platform/Clock.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerPeer.h"
#include "tradegate/tests/TradeGateTestSupport.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "trading/tests/ContractDealSupport.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/tests/PanelLoginSupport.h"

namespace paneltest {

// The fixture on a frame test base (FrameTest, or ConnectedFrameTest for a frame on the
// quote peer).
template <class Base>
class PanelFrameTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    // The plug-in's network waits run in real time.
    platform::UseRealClock();
    ASSERT_TRUE(peer_.Start(0));
    account_ = peer_.Account();
    const std::string ini = "[jsd]\r\nBroker=" + account_.brokerId + "\r\ns1=电信一\r\ns1a=127.0.0.1\r\ns1p=" +
                            std::to_string(peer_.Port()) + "\r\n";
    sim::WriteBytes(this->tree.cfg + "/Consign.ini", ini.data(), ini.size());
    platform::FlushProfileCache();
    // The plug-in and the broker's client library in the installation's program folder.
    for (const char *name : {"libTradeGate.so", "KSInterB2C.so", "libiphlpapi.so"}) {
      ASSERT_TRUE(LinkStandIn(this->tree.bin, name)) << name;
    }
    // The trader closed the terminal last with the trading panel hidden: the tests show it
    // by the 交易 button as a trader does. (A first start shows it at once.)
    ASSERT_TRUE(WriteUserString("Parameter", "Directbysell", "0"));
    platform::FlushProfileCache();
    Params() = TradeParams{};
    FrameServices s = RecordingFrameServices();
    s.tradingEngine = MakeTradingEngine;
    s.tradingPanel = MakeTradingPanel;
    SetFrameServices(s);
  }
  void TearDown() override {
    // The session ends before the frame goes, as the frame's closing does.
    if (this->frame && Engine()) Engine()->TradeFinalize();
    platform::PumpUntilIdle();
    this->DeleteFrame();
    TradeGate.Clear();
    TradableContracts().Free();
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    SetTradeLogPlace("", "");
    Params() = TradeParams{};
    peer_.Stop();
    Base::TearDown();
  }

  TTradePanel *Panel() { return dynamic_cast<TTradePanel *>(this->frame->TradingPanel()); }
  TTradingEngine *Engine() { return dynamic_cast<TTradingEngine *>(this->frame->TradingEngine()); }

  bool LogIn() {
    TTradePanel *p = Panel();
    p->XPEdit4->SetText(account_.account);
    p->XPEdit5->SetText(account_.password);
    this->driver.Click(p->XPButton5);
    return paneltest::ConfirmUntilTrading(*p);
  }
  // The frame shown, the panel by the 交易 button, the login, then the classic entry shown
  // with keyboard ordering as given; the entry, or null when the login failed.
  TOrderEntry *ShowClassicEntry(int keyboardOp) {
    this->Start();
    this->Show();
    TTradePanel *panel = Panel();
    if (!panel) return nullptr;
    Engine()->SetInstrumentLookup(paneltest::BrokerContractLookup(account_));
    this->driver.Click(this->frame->ToolButton17);
    if (!LogIn()) return nullptr;
    Params().SimpleUI = 0;
    Params().KeyboardOp = keyboardOp;
    panel->Panel7Resize(nullptr);
    this->driver.Pump();
    return panel->OrderEntry();
  }

  sim::BrokerPeer peer_;
  sim::BrokerAccount account_;
};

using PanelFrameTest = PanelFrameTestOn<FrameTest>;

// The panel in a frame connected to the quote peer, whose market 3 lists the broker's
// contracts; only the deals a test pushes move their quotes.
class PanelQuotesFrameTest : public PanelFrameTestOn<ConnectedFrameTest> {
 protected:
  void SetUp() override {
    PanelFrameTestOn::SetUp();
    if (HasFatalFailure()) return;
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) { sim::ListBrokerContracts(d, account_); });
    peer.SetPushOnSubscribe(false);
    quotes = std::make_unique<sim::ContractQuotes>(peer, account_);
  }
  // One deal of the contract, waited for until the frame has handled it.
  bool Deal(const std::string &contract, double price) { return PushDealAndWait(*quotes, contract, price); }
  // The contract of the broker's order at that place, made to hold no position there (so
  // that the order's fill makes a new position record).
  std::string WithoutPositionsOfOrder(size_t order) {
    std::string contract;
    peer_.Edit([&](sim::BrokerAccount &a) {
      contract = a.orders.at(order).contract;
      std::vector<sim::BrokerPosition> kept;
      for (const sim::BrokerPosition &p : a.positions)
        if (p.contract != contract) kept.push_back(p);
      a.positions = kept;
    });
    return contract;
  }

  std::unique_ptr<sim::ContractQuotes> quotes;
};

}  // namespace paneltest
