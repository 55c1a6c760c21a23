// What the technical chart reads of the market store and the shared price series, behind
// one interface so that the chart's model can be tested on prepared series. The program's
// implementation (MarketChartData) goes to TDataIO, CDataAgent and the request link.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "datacore/TMarketData.h"
#include "platform/WinTypes.h"

// The running totals of a trade-detail agent (kind 3).
struct TradeDetailTotals {
  float outer = 0, inner = 0, turnover = 0, volume = 0;
};

class IChartData {
 public:
  virtual ~IChartData() = default;

  // ---- Market store ----
  // The name entry of an instrument, or null.
  virtual const STKNAME *NameEntry(const STKPTR &stk) = 0;
  // Its trade code (7 bytes, not always NUL-terminated), or null.
  virtual const char *TradeCode(const STKPTR &stk) = 0;
  // The kind byte of a market, -1 when there is no such market.
  virtual int MarketKind(int market) = 0;
  // The weight file and the information-mine index of an instrument; false when the
  // instrument has no plain path.
  virtual bool WeightsPath(const STKPTR &stk, char *out, size_t size) = 0;
  virtual bool InfoMinePath(const STKPTR &stk, char *out, size_t size) = 0;
  // Fresh copies of both files from the quote server (nothing without a request link).
  virtual void RequestWeights(const STKPTR &stk, DWORD requestTag) = 0;
  virtual void RequestBaseIndex(const STKPTR &stk, DWORD requestTag) = 0;
  virtual bool HasMarketRight(int market, int category) = 0;

  // ---- Shared price series (CDataAgent) ----
  virtual int Attach(const STKPTR &stk, int kind, int period, HWND window) = 0;
  virtual void Detach(int agent, HWND window) = 0;
  // The bars of a bar agent in place and their count; null and 0 for none.
  virtual const BarRecord *Bars(int agent, int *count) = 0;
  // Leading bars that a live notice (2559 with wParam 0) leaves as they are: the bars the
  // series read from its files, less the last, which a live day may still merge into.
  virtual int StableBars(int agent) = 0;
  virtual void Reload(int agent) = 0;
  virtual void RequestMore(int agent) = 0;
  // The instrument an agent serves (the empty handle for none).
  virtual STKPTR AgentInstrument(int agent) = 0;

  // ---- Painting and refresh (plain defaults: no quote, no date, no paths) ----
  // The live quote record of an instrument, or null.
  virtual const STKREAL *Quote(const STKPTR & /*stk*/) { return nullptr; }
  // The date (time bits clear) of a market's clock; 0 when unknown.
  virtual PACKTIME MarketDate(int /*market*/) { return 0; }
  // The path of one of the instrument's cache files, built only from plain names (the
  // market's folder and the instrument's code); false when there is none.
  virtual bool CacheFilePath(const STKPTR & /*stk*/, MarketFile /*file*/, char * /*out*/, size_t /*size*/) {
    return false;
  }
  // The quote client that serves information data is connected (bit 1 of the frame's
  // connection state).
  virtual bool InfoClientConnected() { return false; }

  // ---- Quote panel ----
  // The instrument's category is an index category (first byte of its category record).
  virtual bool IndexCategory(const STKPTR & /*stk*/) { return false; }
  // The running totals of a trade-detail agent; false when it has none.
  virtual bool TradeTotals(int /*agent*/, TradeDetailTotals * /*out*/) { return false; }

  // ---- Tick-detail list ----
  // The deals of a tick agent (kinds 1 and 2) in place and their count; null and 0 for none.
  virtual const TickRecord *Ticks(int /*agent*/, int *count) {
    *count = 0;
    return nullptr;
  }
  // The instrument's day record and its extra record (the broker queue), or null.
  virtual const STKDAY *DayRecord(const STKPTR & /*stk*/) { return nullptr; }
  virtual const STKEXT *ExtraRecord(const STKPTR & /*stk*/) { return nullptr; }
  // The instrument's category number (-1 for none) and the category's name (GBK, "" when
  // there is none).
  virtual int Category(const STKPTR & /*stk*/) { return -1; }
  virtual void CategoryName(const STKPTR & /*stk*/, char *out, size_t size) {
    if (size > 0) out[0] = 0;
  }
  // Asks the quote server for the instrument's extra record; nothing without a request link.
  virtual void RequestStockExtra(const STKPTR & /*stk*/) {}
};

// The program's implementation over TDataIO and CDataAgent.
IChartData &MarketChartData();
// The data the chart views read: MarketChartData() unless a test installed its own.
IChartData &ViewChartData();
void SetViewChartData(IChartData *data);
