// The order and trade lists of the trading panel: refilling the order list from 2,000
// orders and the trade list from 10,000 trades in each trade mode (single trades, merged by
// order, merged by contract), against a plain list view filled with the same rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/TradePanelBenchSupport.h"
#include "forms/Forms.h"
#include "platform/Message.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

namespace {

// Times the panel's own refill of its order and trade lists and sets each against the same rows
// put into a plain list view. Every benchmark first calls Setup, which builds one form, engine,
// panel and plain list for the whole run and writes the records straight into the engine's arrays.
// The panel side calls the radio button handlers. The plain side makes its rows from the same
// arrays before the loop, so only the list view calls are timed there. main pairs the results by
// name and then takes the shared objects down.
constexpr int kOrders = 2000;
constexpr int kTrades = 10000;
// Both loops in Setup derive the contract from the order number modulo 40, so each contract gets
// 50 orders and 250 trades.
constexpr int kContracts = 40;

TForm *g_form = nullptr;
std::unique_ptr<TTradingEngine> g_engine;
TTradePanel *g_panel = nullptr;
TListView *g_plain = nullptr;

void Setup() {
  // The form pointer doubles as the "already built" mark. Google Benchmark may call a benchmark
  // function several times while it settles on an iteration count, and without this test each call
  // would add another 2,000 orders and 10,000 trades.
  if (g_form) return;
  TPanel *panel7 = MakeTradePanelBenchHost(&g_form);
  g_form->Show();
  TradeGate.Clear();
  g_engine = std::make_unique<TTradingEngine>(g_form->Handle());
  TradePanelHost host;
  host.form = g_form;
  host.panel7 = panel7;
  host.window = g_form->Handle();
  host.engine = g_engine.get();
  host.userFolder = ".\\";
  g_panel = new TTradePanel(host);
  g_panel->Panel11->SetTag(tradepanel::kPageTodayOrders);
  panel7->SetVisible(true);
  g_panel->Panel7Resize(nullptr);

  TradingArrays &a = g_engine->Arrays();
  for (int i = 0; i < kOrders; ++i) {
    CNorvOrderField o;
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    std::snprintf(o.contract, sizeof o.contract, "c%04d", i % kContracts);
    std::snprintf(o.orderRef, sizeof o.orderRef, "%d", 100000 + i);
    std::snprintf(o.systemOrderNo, sizeof o.systemOrderNo, "%08d", 300000 + i);
    std::snprintf(o.insertTime, sizeof o.insertTime, "%02d:%02d:%02d", 9 + i / 3600 % 6, i / 60 % 60, i % 60);
    o.direction = i % 2 ? '1' : '0';
    o.openClose = i % 3 ? '0' : '1';
    o.hedge = '1';
    // Indexes the string literal, so the status cycles '0', '1', '3', '5' with the order number.
    o.orderStatus = "0135"[i % 4];
    o.submitStatus = '3';
    o.priceType = '2';
    o.price = 3000 + i % 100;
    o.volume = 1 + i % 9;
    // Only status '0' carries a traded volume: order 4 has volume 5 and traded 5, order 5 has
    // volume 6 and traded 0.
    o.tradedVolume = o.orderStatus == '0' ? o.volume : 0;
    a.orders.Add(o);
  }
  for (int i = 0; i < kTrades; ++i) {
    Trade_Lite t;
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    // Five trades share each order: trades 0, 2000, 4000, 6000 and 8000 all carry reference
    // 100000. Contract, direction and open/close come from the order number, not from i, so a
    // trade agrees with its order, and merging has real groups to work on.
    const int order = i % kOrders;
    std::snprintf(t.contract, sizeof t.contract, "c%04d", order % kContracts);
    std::snprintf(t.orderRef, sizeof t.orderRef, "%d", 100000 + order);
    std::snprintf(t.tradeNo, sizeof t.tradeNo, "%d", 700000 + i);
    std::snprintf(t.tradeTime, sizeof t.tradeTime, "%02d:%02d:%02d", 9 + i / 3600 % 6, i / 60 % 60, i % 60);
    t.direction = order % 2 ? '1' : '0';
    t.openClose = order % 3 ? '0' : '1';
    t.hedge = '1';
    t.price = 3000 + i % 50;
    t.volume = 1 + i % 3;
    a.trades.Add(t);
  }
  g_plain = new TListView(g_form);
  g_plain->SetParent(g_form);
  g_plain->SetViewStyle(vsReport);
  g_plain->SetBounds(0, 0, 600, 300);
  // The plain list keeps the order columns for the trade rows too.
  for (int c = 0; c < tradepanel::kOrderColumnCount; ++c) g_plain->Columns()->Add()->SetCaption(tradepanel::kOrderColumns[c].caption);
  // Handles the window messages left over from building the form, so they don't fall into the
  // first timed loop.
  platform::PumpUntilIdle();
}

// The plain list's fill of rows made beforehand: the same item, sub-item and Data calls.
void PlainFill(const std::vector<tradepanel::ListRow> &rows) {
  g_plain->Items()->BeginUpdate();
  g_plain->Items()->Clear();
  for (const tradepanel::ListRow &r : rows) {
    TListItem *item = g_plain->Items()->Add();
    item->SetCaption(r.cells[0]);
    for (size_t c = 1; c < r.cells.size(); ++c) item->SubItems()->Add(r.cells[c]);
    // Data holds the row's index as a pointer-sized integer; it is not an address and must not be
    // dereferenced.
    item->SetData(reinterpret_cast<void *>(static_cast<intptr_t>(r.index)));
  }
  g_plain->Items()->EndUpdate();
}

void BM_OrderListRefill(benchmark::State &state) {
  Setup();
  for (auto _ : state) g_panel->Lists()->OnOrderRadioClick(nullptr);
  state.SetItemsProcessed(state.iterations() * kOrders);
}

void BM_PlainOrderFill(benchmark::State &state) {
  Setup();
  const EArray<CNorvOrderField> &orders = g_engine->Arrays().orders;
  const std::vector<tradepanel::ListRow> rows = tradepanel::OrderRows(orders.GetItems(), orders.GetSize(), false);
  for (auto _ : state) PlainFill(rows);
  state.SetItemsProcessed(state.iterations() * kOrders);
}

// Any mode other than by contract or by order falls through to XPRadioButton3.
TXPRadioButton *ModeButton(int mode) {
  TOrderTradeLists *l = g_panel->Lists();
  return mode == tradepanel::kTradeByContract ? l->XPRadioButton5
         : mode == tradepanel::kTradeByOrder  ? l->XPRadioButton4
                                              : l->XPRadioButton3;
}

void BM_TradeListRefill(benchmark::State &state) {
  Setup();
  // The handler is called with a null sender and no mode, so the button has to be checked before
  // the loop starts.
  ModeButton(static_cast<int>(state.range(0)))->SetChecked(true);
  for (auto _ : state) g_panel->Lists()->OnTradeRadioClick(nullptr);
  state.SetItemsProcessed(state.iterations() * kTrades);
}

void BM_PlainTradeFill(benchmark::State &state) {
  Setup();
  const EArray<Trade_Lite> &trades = g_engine->Arrays().trades;
  const std::vector<tradepanel::ListRow> rows =
      tradepanel::TradeRows(trades.GetItems(), trades.GetSize(), static_cast<int>(state.range(0)));
  for (auto _ : state) PlainFill(rows);
  // Counts the trades that went in, as the panel's benchmark does, even when merging leaves fewer
  // rows to fill.
  state.SetItemsProcessed(state.iterations() * kTrades);
}

BENCHMARK(BM_OrderListRefill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOrderFill)->Unit(benchmark::kMillisecond);
// DenseRange(0, 2) runs the modes 0, 1 and 2 and appends "/0" to "/2" to the name; main's pairs
// rely on those names.
BENCHMARK(BM_TradeListRefill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTradeFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_OrderListRefill", "BM_PlainOrderFill", "order list of 2,000 orders vs plain fill"},
       {"BM_TradeListRefill/0", "BM_PlainTradeFill/0", "trade list of 10,000 trades, single trades vs plain fill"},
       {"BM_TradeListRefill/1", "BM_PlainTradeFill/1", "trade list merged by order vs plain fill of the merged rows"},
       {"BM_TradeListRefill/2", "BM_PlainTradeFill/2",
        "trade list merged by contract vs plain fill of the merged rows"}});
  // The panel was given raw pointers to the engine and the form, so it goes first. If no benchmark
  // ran, all three are null and these lines do nothing.
  delete g_panel;
  g_engine.reset();
  delete g_form;
  platform::PumpUntilIdle();
  return r;
}
