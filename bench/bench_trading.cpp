// The trading event handler: 2,000 order and trade returns through OnTradeEvent with 2,000
// stored orders, against the same events whose blocks are given back unread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "bench/BenchRatio.h"
#include "sim/DataFixtures.h"
#include "trading/TradeLog.h"
#include "platform/Message.h"
#include "trading/ConditionOrders.h"
#include "trading/TradeEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeGateEntries.h"

namespace {

// Measures the trading engine on order and trade returns, on quotes checked against stop entries
// and condition orders, and on a trailing stop that moves with every quote. The gate's slots are
// filled with local functions, so no trading library is called. Positions, the contract table and
// the gate are global, so each benchmark that fills them also empties them, or the next one would
// start with its leftovers. The quote benchmarks are set against a bare record update with the
// same number of quotes, and main prints the pairs.
constexpr int kOrders = 2000;
constexpr int kEvents = 2000;

int GateVersion() { return 16; }
// Releases nothing: the blocks passed in are elements of a vector, which frees them itself.
// DoNotOptimize keeps the compiler from dropping the argument.
int GateFree(void *block) {
  benchmark::DoNotOptimize(block);
  return 0;
}
int GateCloseToday(const char *) { return 0; }

// Clears the whole table first, so only these three slots are bound. The casts to FARPROC lose the
// signature, so each function must match the type its slot is called with.
void BindStandIn() {
  TradeGate.Clear();
  TradeGate.slot[0] = reinterpret_cast<FARPROC>(&GateVersion);
  TradeGate.slot[7] = reinterpret_cast<FARPROC>(&GateFree);
  TradeGate.slot[25] = reinterpret_cast<FARPROC>(&GateCloseToday);
}

// Stored orders and events both come from here, so an event for ref 5 carries the same reference,
// "100005", as the stored order 5.
CNorvOrderField Order(int ref) {
  CNorvOrderField o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.exchange, "DCE");
  std::strcpy(o.contract, "m2605");
  std::snprintf(o.orderRef, sizeof o.orderRef, "%d", 100000 + ref);
  o.direction = '0';
  o.openClose = '0';
  o.hedge = '1';
  o.orderStatus = '3';
  o.submitStatus = '3';
  o.priceType = '2';
  o.price = 3000;
  o.volume = 1000;
  std::strcpy(o.insertTime, "09:00:00");
  return o;
}

// Alternating order returns and trade returns (each with its own trade number).
std::vector<CNorvOrderField> Events() {
  std::vector<CNorvOrderField> events;
  for (int i = 0; i < kEvents; ++i) {
    // 7919 shares no factor with 2,000, so the 2,000 events reach each order exactly once in
    // scattered order: 0, 1919, 1838 and so on. Neighbouring events therefore don't hit
    // neighbouring orders.
    CNorvOrderField o = Order((i * 7919) % kOrders);
    if (i % 2) {
      o.volume = 0;
      o.tradedVolume = 1;
      // With as many events as orders, i / kOrders is 0, so 999 of the 1,000 lots remain after the
      // one traded.
      o.remainingVolume = 999 - i / kOrders;
      o.orderStatus = '1';
      std::snprintf(o.tradeNo, sizeof o.tradeNo, "%d", i);
    } else {
      o.tradedVolume = 0;
    }
    events.push_back(o);
  }
  return events;
}

void BM_ReturnsThroughHandler(benchmark::State &state) {
  BindStandIn();
  const std::vector<CNorvOrderField> events = Events();
  for (auto _ : state) {
    state.PauseTiming();
    // A new engine for each iteration gives the handler the same 2,000 untouched orders every
    // time; filling it is kept out of the timing.
    TTradingEngine engine(nullptr);
    PlainTradePanel panel;
    panel.page = 12;
    engine.SetPanel(&panel);
    for (int i = 0; i < kOrders; ++i) AddOrder(engine.Arrays().orders, Order(i));
    // The handler receives writable pointers, so it works on a copy and the prepared events stay
    // as they were.
    std::vector<CNorvOrderField> blocks = events;
    state.ResumeTiming();
    for (CNorvOrderField &b : blocks) engine.OnTradeEvent(MAKEWPARAM(21, 0), reinterpret_cast<LPARAM>(&b));
    state.PauseTiming();
    // The position list lives outside the engine and would otherwise carry over into the next
    // iteration.
    PositionList().RemoveAll();
    state.ResumeTiming();
  }
  TradeGate.Clear();
}
BENCHMARK(BM_ReturnsThroughHandler)->Unit(benchmark::kMillisecond);

void BM_ReturnsGivenBackUnread(benchmark::State &state) {
  BindStandIn();
  const std::vector<CNorvOrderField> events = Events();
  for (auto _ : state) {
    std::vector<CNorvOrderField> blocks = events;
    for (CNorvOrderField &b : blocks) TradeGate.TraderDllFree()(&b);
  }
  TradeGate.Clear();
}
BENCHMARK(BM_ReturnsGivenBackUnread)->Unit(benchmark::kMillisecond);

// Positions of `instruments` instruments from `first` on, `entries` stop entries each, the
// stops far below the quotes (nothing triggers).
void FillStops(int first, int instruments, int entries) {
  for (int k = 0; k < instruments; ++k) {
    InvestorPosition_Lite p{};
    std::snprintf(p.contract, sizeof p.contract, "c%d", first + k);
    p.direction = '2';
    p.hedge = '1';
    p.volume = entries;
    p.market = 3;
    // Must equal the index in the quotes for the entries to be found; the highest value used is
    // 1999, well within 16 bits.
    p.index = static_cast<uint16_t>(first + k);
    const int record = PositionList().Add(p);
    // The stops lie at 10 to 19 for ten entries, while the quotes stand at 5000.
    for (int e = 0; e < entries; ++e) AddStopOrder(PositionList(), record, 1, 10 + e, 0, 0, 0, 0, 0, 0);
  }
  // The records were added directly, so the generation is raised to show that the list has
  // changed.
  ++PositionListGeneration();
}

// otherInstruments adds positions that are never quoted: 1,000 of them bring 10,000 further
// entries. Comparing the two variants shows whether the cost of a quote depends on entries
// elsewhere.
void QuotesThroughStops(benchmark::State &state, int otherInstruments) {
  BindStandIn();
  auto *table = new CContractInfo[100]{};
  for (int k = 0; k < 100; ++k) {
    std::snprintf(table[k].contract, sizeof table[k].contract, "c%d", k);
    table[k].priceTick = 1;
    table[k].multiplier = 10;
    table[k].stk.market = 3;
    table[k].stk.index = static_cast<uint16_t>(k);
  }
  TradableContracts().Take(table, 100);
  FillStops(0, 100, 10);                          // 1,000 live entries on 100 instruments
  FillStops(1000, otherInstruments, 10);          // and more on other instruments
  TTradingEngine engine(nullptr);
  PlainTradePanel panel;
  panel.page = 12;
  engine.SetPanel(&panel);
  engine.AutoOrdersEnabled = 1;
  StopQuote q;
  q.last = 5000;
  q.bid = 4999;
  q.ask = 5001;
  // The earlier prices are level with the current ones, so no step in the history can set off a
  // stop.
  for (int i = 0; i < 5; ++i) q.prevLast[i] = q.prevBid[i] = q.prevAsk[i] = 5000;
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      STKPTR stk;
      stk.market = 3;
      // Cycles through the 100 instruments in the contract table, giving each 1,000 quotes per
      // iteration.
      stk.index = static_cast<uint16_t>(i % 100);
      engine.CheckStops(stk, q);
    }
  }
  FreeStopLists(PositionList());
  PositionList().RemoveAll();
  TradableContracts().Free();
  TradeGate.Clear();
}

void BM_QuotesThroughStopPasses(benchmark::State &state) { QuotesThroughStops(state, 0); }
BENCHMARK(BM_QuotesThroughStopPasses)->Unit(benchmark::kMillisecond);

void BM_QuotesThroughStopPassesMoreElsewhere(benchmark::State &state) { QuotesThroughStops(state, 1000); }
BENCHMARK(BM_QuotesThroughStopPassesMoreElsewhere)->Unit(benchmark::kMillisecond);

// 1,000 condition orders on 200 instruments (and `others` more on other instruments), their
// triggers far above the quotes: nothing fires.
void QuotesThroughConditions(benchmark::State &state, int others) {
  BindStandIn();
  // Five orders go on each instrument, so 10,000 others need 2,000 more instruments: 2,200 in all,
  // with 11,000 orders.
  const int instruments = 200 + others / 5;
  auto *table = new CContractInfo[static_cast<size_t>(instruments)]{};
  for (int k = 0; k < instruments; ++k) {
    std::snprintf(table[k].contract, sizeof table[k].contract, "c%d", k);
    table[k].priceTick = 1;
    table[k].multiplier = 10;
    table[k].stk.market = 3;
    table[k].stk.index = static_cast<uint16_t>(k);
  }
  TradableContracts().Take(table, instruments);
  TTradingEngine engine(nullptr);
  PlainTradePanel panel;
  panel.page = 12;
  engine.SetPanel(&panel);
  engine.AutoOrdersEnabled = 1;
  for (int k = 0; k < instruments; ++k) {
    for (int e = 0; e < 5; ++e) {
      ConditionOrder_Save_14 o{};
      std::snprintf(o.contract, sizeof o.contract, "c%d", k);
      o.direction = '0';
      o.offset = '0';
      o.hedge = '1';
      o.consecutive = 1;
      o.priceRule = 1;
      o.quantity = 1;
      // Far out of reach of quotes at 5000, so the orders stay in place and each iteration does
      // the same work.
      o.triggerPrice = 1e9;
      ConditionOrder element{};
      SetSavedOrder(element, o);
      element.stk = STKPTR(3, 0, static_cast<WORD>(k));
      engine.Arrays().conditionOrders.Add(element);
    }
  }
  // The orders went into the array directly, so the condition code has to be told before the first
  // quote.
  engine.Conditions().Changed();
  StopQuote q;
  q.last = 5000;
  q.bid = 4999;
  q.ask = 5001;
  for (int i = 0; i < 5; ++i) q.prevLast[i] = q.prevBid[i] = q.prevAsk[i] = 5000;
  engine.CheckStops(STKPTR(3, 0, 0), q);  // the index by instrument is made once, before the timing
  for (auto _ : state) {
    // Only the first 200 instruments are quoted, whatever number was set up.
    for (int i = 0; i < 100000; ++i) engine.CheckStops(STKPTR(3, 0, static_cast<WORD>(i % 200)), q);
  }
  TradableContracts().Free();
  TradeGate.Clear();
}

void BM_QuotesThroughConditions(benchmark::State &state) { QuotesThroughConditions(state, 0); }
BENCHMARK(BM_QuotesThroughConditions)->Unit(benchmark::kMillisecond);

void BM_QuotesThroughConditionsMoreElsewhere(benchmark::State &state) { QuotesThroughConditions(state, 10000); }
BENCHMARK(BM_QuotesThroughConditionsMoreElsewhere)->Unit(benchmark::kMillisecond);

// One long position whose trailing stop moves one step on each of 1,000 quotes of a
// rising trend: its file saved and the stop snapshot written every time.
void BM_TrailingStopTrend(benchmark::State &state) {
  const std::string root = sim::MakeTempFolder("bench-trailing");
  // mkdir makes one level at a time, so the parent has to come first.
  mkdir((root + "/8001").c_str(), 0777);
  mkdir((root + "/8001/tradelog").c_str(), 0777);
  const std::string folder = sim::WinPath(root + "/8001", true);
  SetTradeLogPlace(folder, "20261215");
  auto *table = new CContractInfo[1]{};
  std::snprintf(table[0].contract, sizeof table[0].contract, "c0");
  table[0].priceTick = 1;
  table[0].multiplier = 10;
  table[0].stk = STKPTR(3, 0, 0);
  TradableContracts().Take(table, 1);
  // Local arrays, unlike the global position list used above, so the pass runs on this one
  // position alone.
  EArray<InvestorPosition_Lite> positions{16};
  EArray<OrderScript> scripts{32};
  InvestorPosition_Lite p{};
  std::snprintf(p.contract, sizeof p.contract, "c0");
  p.direction = '2';
  p.hedge = '1';
  p.volume = 1;
  p.market = 3;
  p.index = 0;
  positions.Add(p);
  AddStopOrder(positions, 0, 1, 90, 1, 0, 100, 0, 100, 0);
  StopSettings settings;
  PositionIndex index;
  StopQuote q;
  // Kept outside the timing loop so the trend goes on from one iteration to the next: the first
  // ends at 1100 and the second starts at 1101. Starting again from 100 would leave the stop
  // behind its earlier level with nothing to move.
  double price = 100;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      q.last = price += 1;
      StopPassResult result;
      RunStopPasses(positions, scripts, STKPTR(3, 0, 0), q, settings, false, folder, &result, &index);
    }
  }
  FreeStopLists(positions);
  TradableContracts().Free();
  // Resets the log place before its folder is removed.
  SetTradeLogPlace("", "");
  sim::RemoveTree(root);
}
BENCHMARK(BM_TrailingStopTrend)->Unit(benchmark::kMillisecond);

// The bare quote update of the real-time link: the record replaced and the deal history moved.
void BareQuoteUpdates(benchmark::State &state, int count) {
  std::vector<STKREAL> quotes(100);
  std::vector<STKHIST> histories(100);
  STKREAL incoming{};
  incoming.last = 5000;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const int k = i % 100;
      // Pushes the old prices first, because the assignment below overwrites them.
      histories[k].Push(quotes[k].last, quotes[k].bid[0].price, quotes[k].ask[0].price);
      // Varies the price from 5000 to 5007, so the stored records are not all alike.
      incoming.last = 5000 + static_cast<DWORD>(i & 7);
      quotes[k] = incoming;
      benchmark::DoNotOptimize(quotes[k]);
    }
  }
}
void BM_BareQuoteUpdate(benchmark::State &state) { BareQuoteUpdates(state, 100000); }
BENCHMARK(BM_BareQuoteUpdate)->Unit(benchmark::kMillisecond);
// Uses 1,000 updates to match the quotes in one iteration of the trailing stop benchmark; the
// 100,000 above match the other quote benchmarks.
void BM_BareQuoteUpdateThousand(benchmark::State &state) { BareQuoteUpdates(state, 1000); }
BENCHMARK(BM_BareQuoteUpdateThousand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  // Pairs are given by registered name, so renaming a benchmark means changing it here too.
  // BM_BareQuoteUpdate is the baseline of four of them.
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_ReturnsThroughHandler", "BM_ReturnsGivenBackUnread",
        "2,000 returns through OnTradeEvent (2,000 orders) / given back unread"},
       {"BM_QuotesThroughStopPasses", "BM_BareQuoteUpdate",
        "100,000 quotes through the stop passes (1,000 entries) / bare update"},
       {"BM_QuotesThroughStopPassesMoreElsewhere", "BM_BareQuoteUpdate",
        "the same with 10,000 more entries on other instruments / bare update"},
       {"BM_TrailingStopTrend", "BM_BareQuoteUpdateThousand",
        "1,000 quotes each moving a trailing stop (save and snapshot) / bare update"},
       {"BM_QuotesThroughConditions", "BM_BareQuoteUpdate",
        "100,000 quotes through the condition orders (1,000 on 200 instruments) / bare update"},
       {"BM_QuotesThroughConditionsMoreElsewhere", "BM_BareQuoteUpdate",
        "the same with 10,000 more condition orders on other instruments / bare update"}});
}
