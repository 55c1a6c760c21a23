// The login-time check list: filling and painting it with 1,000 stop entries, against a
// plain list view filled with the same texts and painted by the list itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/TradePanelBenchSupport.h"
#include "forms/Forms.h"
#include "platform/Message.h"
#include "trading/StopLists.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TTradePanel.h"

namespace {

// Times filling and painting the panel's check list against a plain list view given the same
// number of rows. Setup runs once and creates 1,000 positions with one stop entry each in the
// global position list, which FillLoginOrderCheck then turns into rows. Both loops force the paint
// inside the timed part, so the figures cover text and drawing together. main frees the stop
// entries and positions after the panel is gone.
constexpr int kItems = 1000;

TForm *g_form = nullptr;
TTradePanel *g_panel = nullptr;
TListView *g_plain = nullptr;

void Setup() {
  // A second call must not add the positions again, as the item counts assume 1,000.
  if (g_form) return;
  TPanel *panel7 = MakeTradePanelBenchHost(&g_form);
  TradePanelHost host;
  host.form = g_form;
  host.panel7 = panel7;
  host.userFolder = ".\\";
  TradeGate.Clear();
  g_panel = new TTradePanel(host);
  g_panel->Panel11->SetTag(9);
  panel7->SetVisible(true);
  g_form->Show();
  // One position record per entry.
  for (int i = 0; i < kItems; ++i) {
    InvestorPosition_Lite p;
    std::memset(static_cast<void *>(&p), 0, sizeof p);
    std::snprintf(p.contract, sizeof p.contract, "c%05d", i);
    p.direction = '2';
    p.hedge = '1';
    p.volume = 10;
    p.market = 255;
    PositionList().Add(p);
    // i serves as the record index of the position just added, which holds only if the list was
    // empty before the loop. The prices must stay in step with the plain rows below: entry 7 has
    // 3007 and 3507 in both.
    AddStopOrder(PositionList(), i, 1, 3000 + i, 0, 3500 + i, 0, 0, 0, 20260105);
  }
  g_panel->Panel7Resize(nullptr);
  g_plain = new TListView(g_form);
  g_plain->SetParent(g_form);
  g_plain->SetViewStyle(vsReport);
  g_plain->SetBounds(0, 0, 584, 320);
  for (const char *c : {"类型", "合约", "数量", "触发条件", "操作"}) g_plain->Columns()->Add()->SetCaption(c);
  platform::PumpUntilIdle();
}

void BM_CheckListFillAndPaint(benchmark::State &state) {
  Setup();
  for (auto _ : state) {
    g_panel->FillLoginOrderCheck();
    // InvalidateRect only marks the window as dirty; UpdateWindow then sends WM_PAINT at once
    // instead of leaving it in the queue, which brings the painting into the measured time.
    InvalidateRect(g_panel->XPListView5->Handle(), nullptr, TRUE);
    UpdateWindow(g_panel->XPListView5->Handle());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_PlainListFillAndPaint(benchmark::State &state) {
  Setup();
  // The same texts, made once as the check list makes them.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kItems; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "c%05d", i);
    // The first text becomes the caption and the other four the sub-items, matching the five
    // columns.
    rows.push_back({"止损止盈", code, "1", tradepanel::StopConditionText(3000 + i, 0, 3500 + i), "-"});
  }
  for (auto _ : state) {
    g_plain->Items()->BeginUpdate();
    g_plain->Items()->Clear();
    for (const auto &r : rows) {
      TListItem *item = g_plain->Items()->Add();
      item->SetCaption(r[0]);
      for (size_t c = 1; c < r.size(); ++c) item->SubItems()->Add(r[c]);
    }
    g_plain->Items()->EndUpdate();
    InvalidateRect(g_plain->Handle(), nullptr, TRUE);
    UpdateWindow(g_plain->Handle());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_CheckListFillAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListFillAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_CheckListFillAndPaint", "BM_PlainListFillAndPaint", "check list of 1,000 stop entries vs plain list fill"}});
  delete g_panel;
  // Takes the position list to find the stop entries, so it has to run before RemoveAll drops the
  // records.
  FreeStopLists(PositionList());
  PositionList().RemoveAll();
  delete g_form;
  platform::PumpUntilIdle();
  return r;
}
