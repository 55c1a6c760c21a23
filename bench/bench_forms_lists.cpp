// The list view against a baseline in the same run: a 1,000-row list view whose rows are
// owner-drawn (OnCustomDrawItem fills each row and leaves no default drawing) scrolled page
// by page from the top to the bottom, against filling the same row rectangles page by page
// on the same window with FillRect. At the end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <vector>

#include "forms/Forms.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

constexpr int kRows = 1000;
TForm *g_form = nullptr;
TListView *g_list = nullptr;
HBRUSH g_even = nullptr;
HBRUSH g_odd = nullptr;

TListView *List() {
  if (g_list) return g_list;
  Application->Initialize();
  g_even = CreateSolidBrush(RGB(255, 255, 255));
  g_odd = CreateSolidBrush(RGB(0xF5, 0xF5, 0xF5));
  g_form = NewForm<TForm>(Application);
  g_form->SetBorderStyle(bsNone);
  g_form->SetBounds(0, 0, 500, 400);
  g_list = new TListView(g_form);
  g_list->SetParent(g_form);
  g_list->SetBounds(0, 0, 500, 400);
  for (const char *caption : {"委托时间", "合约", "买卖", "委托价格", "委手", "状态"}) {
    TListColumn *c = g_list->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(80);
  }
  for (int i = 0; i < kRows; ++i) {
    TListItem *it = g_list->Items()->Add();
    it->SetCaption("09:30:00");
    for (const char *s : {"IF2406", "买入", "3500.00", "1", "已成交"}) it->SubItems()->Add(s);
  }
  g_list->OnCustomDrawItem = [](TCustomListView *lv, TListItem *item, TCustomDrawState, bool &defaultDraw) {
    const RECT r = item->DisplayRect(drBounds);
    FillRect(lv->Canvas()->Handle(), &r, item->Index() % 2 ? g_odd : g_even);
    defaultDraw = false;
  };
  g_form->Show();
  platform::PumpUntilIdle();
  return g_list;
}

void BM_ListViewPageByPage(benchmark::State &state) {
  TListView *lv = List();
  HWND h = lv->Handle();
  int64_t rows = 0;
  const int page = lv->VisibleRowCount();
  for (auto _ : state) {
    SendMessage(h, WM_VSCROLL, SB_TOP, 0);
    UpdateWindow(h);
    for (int top = 0; top + page < kRows; top += page) {
      SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
      UpdateWindow(h);
      rows += page;
    }
  }
  state.SetItemsProcessed(rows);
}

// The same rows' rectangles filled page by page on the list view's window.
void BM_FillRowsBaseline(benchmark::State &state) {
  TListView *lv = List();
  HWND h = lv->Handle();
  SendMessage(h, WM_VSCROLL, SB_TOP, 0);
  UpdateWindow(h);
  const int page = lv->VisibleRowCount();
  std::vector<RECT> rects;
  for (int i = 0; i <= page && i < kRows; ++i) rects.push_back(lv->Items()->Item(i)->DisplayRect(drBounds));
  HDC dc = GetDC(h);
  int64_t rows = 0;
  for (auto _ : state) {
    for (int top = 0; top + page < kRows; top += page) {
      for (size_t k = 0; k < rects.size(); ++k) FillRect(dc, &rects[k], (top + static_cast<int>(k)) % 2 ? g_odd : g_even);
      rows += page;
    }
  }
  ReleaseDC(h, dc);
  state.SetItemsProcessed(rows);
}

BENCHMARK(BM_ListViewPageByPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRowsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_ListViewPageByPage", "BM_FillRowsBaseline",
        "1,000-row owner-drawn list view page by page vs FillRect of its rows"}});
  delete g_form;
  if (g_even) DeleteObject(g_even);
  if (g_odd) DeleteObject(g_odd);
  platform::PumpUntilIdle();
  return r;
}
