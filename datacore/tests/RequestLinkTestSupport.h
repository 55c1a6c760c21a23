// A live request link against the quote-server peer on loopback, for tests that run whole
// roads through it: the link logged in and switched to its asynchronous mode, the market
// store built through it, and the three seams a frame installs around it (the request
// operations as the store's IRequestOps, the reply dispatcher, the program-wide request
// ring sending through the link), a private temporary folder and the test clock at
// Tuesday 7 May 2024, 10:00 at the day-only exchange (02:00 UTC).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "datacore/CacheFreshness.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TTradeTime.h"
#include "datacore/TempFolder.h"
#include "datacore/tests/QuoteLinkTestSupport.h"
#include "platform/Clock.h"
#include "sim/MarketFixtures.h"

class RequestLinkTest : public QuoteLinkTest {
 protected:
  static constexpr PACKTIME kNow = PackTime(2024, 5, 7, 2, 0);  // Tuesday, 10:00 at the exchange (+8)
  static constexpr uint64_t kStartTick = 5'000'000;

  void SetUp() override {
    QuoteLinkTest::SetUp();
    ProgramIni("NOJH", "1");
    ProgramIni("Address", kInfoHost);
    peer.EditData([this](sim::quote::GeneratedQuoteData &d) {
      d.SetServerTime(kNow);
      std::memset(d.record.marketRights, 0xFF, sizeof d.record.marketRights);
      ShapeWorld(d);
    });
    ProgramClock = kNow;
    link = new TNormalClnt;
    ASSERT_EQ(link->Connect(nullptr, 0), kConnectOk) << link->MessageText();
    SetRequestLink(link);
    ASSERT_EQ(link->UpdateConfigFiles(), 0);
    SetRequestOps(&RequestOperations());
    store = std::make_unique<TDataIO>();
    ASSERT_EQ(TDataIO::status, 0);
    SetReplyDispatcher(&ReplyDispatch());
    RequestRing().ResetRequestRing();
    ResetStaleBarCuts();
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.Reserve(64);
    tempFolder = root + "/tmp";
    ::mkdir(tempFolder.c_str(), 0700);
    SetTempFolder(sim::WinPath(tempFolder, true).c_str());
    ASSERT_EQ(link->StartAsync(), 1);
    platform::UseTestClock(kStartTick, platform::MakeSystemTime(2024, 5, 7, 10), 480);
    RecordedMessages().clear();
  }

  void TearDown() override {
    SetReplyDispatcher(nullptr);
    SetRequestOps(nullptr);
    RequestRing().ResetRequestRing();
    SetRequestLink(nullptr);
    delete link;
    link = nullptr;
    store.reset();
    TTradeTime::Clear();
    SetTempFolder("");
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.dirty = 0;  // nothing of the test's news is saved at exit
    ResetStaleBarCuts();
    platform::UseRealClock();
    QuoteLinkTest::TearDown();
  }

  // Changes the peer's world before the link logs in and builds the market store from it.
  virtual void ShapeWorld(sim::quote::GeneratedQuoteData & /*world*/) {}

  // Pumps the loop until done holds (at most 20 s of real time: replies come over loopback).
  static bool Pump(const std::function<bool()> &done) { return platform::PumpUntil(done, 20000); }
  // Requests of a frame type the peer received.
  size_t Asked(BYTE type) const { return peer.FramesOf(type).size(); }

  TNormalClnt *link = nullptr;
  std::unique_ptr<TDataIO> store;
  std::string tempFolder;
};
