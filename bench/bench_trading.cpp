// The trading event handler: 2,000 order and trade returns through OnTradeEvent with 2,000
// stored orders, against the same events whose blocks are given back unread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchRatio.h"
#include "platform/Message.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"

namespace {

constexpr int kOrders = 2000;
constexpr int kEvents = 2000;

int GateVersion() { return 16; }
int GateFree(void *block) {
  benchmark::DoNotOptimize(block);
  return 0;
}
int GateCloseToday(const char *) { return 0; }

void BindStandIn() {
  TradeGate.Clear();
  TradeGate.slot[0] = reinterpret_cast<FARPROC>(&GateVersion);
  TradeGate.slot[7] = reinterpret_cast<FARPROC>(&GateFree);
  TradeGate.slot[25] = reinterpret_cast<FARPROC>(&GateCloseToday);
}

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
    CNorvOrderField o = Order((i * 7919) % kOrders);
    if (i % 2) {
      o.volume = 0;
      o.tradedVolume = 1;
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
    TTradingEngine engine(nullptr);
    PlainTradePanel panel;
    panel.page = 12;
    engine.SetPanel(&panel);
    for (int i = 0; i < kOrders; ++i) AddOrder(engine.Arrays().orders, Order(i));
    std::vector<CNorvOrderField> blocks = events;
    state.ResumeTiming();
    for (CNorvOrderField &b : blocks) engine.OnTradeEvent(MAKEWPARAM(21, 0), reinterpret_cast<LPARAM>(&b));
    state.PauseTiming();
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

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_ReturnsThroughHandler", "BM_ReturnsGivenBackUnread",
        "2,000 returns through OnTradeEvent (2,000 orders) / given back unread"}});
}
