// A test installation with generated market data, a market store built from it, and a
// recording request link.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "datacore/RequestOps.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "platform/MessageBox.h"
#include "sim/MarketFixtures.h"

// Records every request; DownloadNameTable answers from a prepared name table per market
// (or -1 when `failDownload` names the market).
class RecordingOps : public IRequestOps {
 public:
  struct Call {
    std::string op;
    int market;
    int index;
    int a;   // period, value
    int b;   // minutes
    int c;   // extend
    DWORD owner;
    PACKTIME day;
  };

  int DownloadNameTable(int market) override {
    calls.push_back({"DownloadNameTable", market, -1, 0, 0, 0, 0, 0});
    if (market == failDownload) return -1;
    TMarketData *m = TDataIO::markets[market];
    if (m == nullptr || market >= static_cast<int>(tables.size())) return -1;
    const std::vector<STKNAME> &t = tables[market];
    const int n = std::min<int>(static_cast<int>(t.size()), m->capacity);
    std::memcpy(m->names, t.data(), static_cast<size_t>(n) * sizeof(STKNAME));
    return n;
  }
  void DropLink() override { calls.push_back({"DropLink", -1, -1, 0, 0, 0, 0, 0}); }
  void RequestBars(int market, int index, int period, int minutes, int extend, DWORD owner) override {
    calls.push_back({"RequestBars", market, index, period, minutes, extend, owner, 0});
  }
  void RequestTicks(int market, int index, DWORD owner) override {
    calls.push_back({"RequestTicks", market, index, 0, 0, 0, owner, 0});
  }
  void RequestTrades(int market, int index, DWORD owner) override {
    calls.push_back({"RequestTrades", market, index, 0, 0, 0, owner, 0});
  }
  void RequestNnt(int market, int index, int value, DWORD owner) override {
    calls.push_back({"RequestNnt", market, index, value, 0, 0, owner, 0});
  }
  void RequestTrend(int market, int index, PACKTIME day, DWORD owner) override {
    calls.push_back({"RequestTrend", market, index, 0, 0, 0, owner, day});
  }

  std::vector<Call> calls;
  std::vector<std::vector<STKNAME>> tables;
  int failDownload = -1;
};

class MarketTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Init();
    platform::MessageBoxScript::Clear();
    // Tuesday 7 May 2024, 02:00 UTC: 10:00 at the clock of the day-only markets (+8),
    // 13:00 at the futures clock (+11).
    SetProgramClock(PackTime(2024, 5, 7, 2, 0));
  }
  void TearDown() override {
    store.reset();
    SetRequestOps(nullptr);
    TTradeTime::Clear();
    platform::MessageBoxScript::Clear();
    DataTest::TearDown();
  }

  static void SetProgramClock(PACKTIME t) { ProgramClock = t; }

  // Writes the fixture markets (or `records`) with n instruments each.
  void Install(int instruments = 40, std::vector<MKINFO> records = {}) {
    if (records.empty()) records = sim::FixtureMarketRecords(4000);
    install = sim::WriteMarketInstall(tree, records, instruments);
  }
  // Builds the store; true when its status is 0.
  bool Build(HWND progress = nullptr) {
    store.reset();
    store = std::make_unique<TDataIO>(progress);
    return TDataIO::status == 0;
  }
  TMarketData *M(int market) { return TDataIO::markets[market]; }
  const MKINFO &Record(int market) const { return install.records[market]; }
  std::string Code(int market, int index) const {
    const STKNAME &e = install.names[market][index];
    return std::string(e.code, strnlen(e.code, sizeof e.code));
  }
  std::string FilePath(int market, MarketFile file, const std::string &code = std::string(), PACKTIME day = 0) const {
    return sim::MarketFilePath(tree, install.records[market], file, code, day);
  }
  static DWORD Packed(int market, int index) {
    return static_cast<DWORD>(market) | (static_cast<DWORD>(index) << 16);
  }
  // The market's name table replaced as a new name table from the server replaces it (in
  // one step, TMarketData::ReplaceNameTable): `fresh` new contracts ("zz0000", ...) first,
  // then the old ones (in reverse order when `reversed`) without the one of code `dropped`.
  // Each entry gets its own index.
  void ReplaceNameTable(int market, int fresh, const char *dropped = "", bool reversed = false) {
    TMarketData *m = M(market);
    std::vector<STKNAME> table(m->names, m->names + m->count);
    if (reversed) std::reverse(table.begin(), table.end());
    table.erase(std::remove_if(table.begin(), table.end(),
                               [&](const STKNAME &e) { return std::strncmp(e.code, dropped, sizeof e.code) == 0; }),
                table.end());
    for (int i = 0; i < fresh && !table.empty(); ++i) {
      STKNAME e = table[0];
      std::snprintf(e.code, sizeof e.code, "zz%04d", i);
      table.insert(table.begin(), e);
    }
    m->ReplaceNameTable(table.data(), static_cast<int>(table.size()));
  }

  sim::MarketInstall install;
  std::unique_ptr<TDataIO> store;
};
