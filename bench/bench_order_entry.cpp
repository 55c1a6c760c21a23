// Quote pushes of the order instrument through the order entry: 1,000 pushes with the entry
// panel (classic or simple) and the quick-deal bar shown and painted, against the same
// pushes with the trading panel hidden. The best prices change on every tenth push, as a
// busy contract's do; controls are written only when their text changes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/BenchRatio.h"
#include "forms/Forms.h"
#include "platform/Message.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

namespace {

constexpr int kPushes = 1000;

TForm *g_form = nullptr;
TPanel *g_panel7 = nullptr;
TTradePanel *g_panel = nullptr;
int g_tick = 0;

void Setup() {
  if (g_form) return;
  Application->Initialize();
  TradeGate.Clear();
  g_form = NewForm<TForm>(Application);
  g_form->SetBounds(0, 0, 1000, 700);
  g_panel7 = new TPanel(g_form);
  g_panel7->SetParent(g_form);
  g_panel7->SetName("Panel7");
  g_panel7->SetAlign(alBottom);
  g_panel7->SetHeight(260);
  TradePanelHost host;
  host.form = g_form;
  host.panel7 = g_panel7;
  host.userFolder = ".\\";
  g_panel = new TTradePanel(host);
  auto *block = new CContractInfo[1]();
  std::strcpy(block[0].contract, "cu1105");
  std::strcpy(block[0].exchange, "SHFE");
  block[0].defaultVolume = 1;
  block[0].priceTick = 10;
  block[0].stk.market = 3;
  block[0].stk.index = 0;
  TradableContracts().Take(block, 1);
  g_panel->ClearContractCombos();
  g_panel->AddContractToCombos("cu1105");
  g_panel->OrderEntry()->SetQuoteSource([](const CContractInfo &) {
    const double step = (g_tick / 10 % 7) * 10.0;
    return EntryQuote{70000 + step, 70010 + step, 2};
  });
  g_panel->PanelQuickDeal->SetVisible(true);
  g_panel7->SetVisible(true);
  g_panel->SetPageId(tradepanel::kPageTrading);
  g_form->Show();
  platform::PumpUntilIdle();
}

// Shows the layout (or hides the trading panel) and gives it the contract.
void Prepare(bool shown, bool simple) {
  Setup();
  Params().SimpleUI = simple ? 1 : 0;
  g_panel7->SetVisible(shown);
  g_panel->Panel7Resize(nullptr);
  g_panel->SetOrderContract(STKPTR{});
  STKPTR stk;
  stk.market = 3;
  stk.index = 0;
  g_panel->SetOrderContract(stk);
  platform::PumpUntilIdle();
}

void Pushes(benchmark::State &state) {
  for (auto _ : state) {
    for (int i = 0; i < kPushes; ++i) {
      ++g_tick;
      g_panel->UpdateOrderPanelQuote(nullptr);
      platform::PumpUntilIdle();
    }
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}

void BM_QuotePushesShown(benchmark::State &state) {
  Prepare(true, state.range(0) != 0);
  Pushes(state);
}

void BM_QuotePushesHidden(benchmark::State &state) {
  Prepare(false, state.range(0) != 0);
  Pushes(state);
}

BENCHMARK(BM_QuotePushesShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotePushesHidden)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_QuotePushesShown/0", "BM_QuotePushesHidden/0", "1,000 quote pushes, classic entry and bar shown vs hidden"},
       {"BM_QuotePushesShown/1", "BM_QuotePushesHidden/1", "1,000 quote pushes, simple entry and bar shown vs hidden"}});
  delete g_panel;
  TradableContracts().Free();
  Params() = TradeParams{};
  delete g_form;
  platform::PumpUntilIdle();
  return r;
}
