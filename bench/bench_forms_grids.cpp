// The draw grid against a baseline in the same run: a 1,000-row owner-drawn grid (eight
// columns, a fixed title row, OnDrawCell filling each cell) scrolled page by page with
// Page Down, each page painted, against plain fills of the same row rectangles on the same
// window surface. At the end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <vector>

#include "forms/Forms.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 8;

TDrawGrid *Grid() {
  static TDrawGrid *grid = [] {
    Application->Initialize();
    TForm *f = NewForm<TForm>(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 660, 520);
    auto *g = new TDrawGrid(f);
    g->SetParent(f);
    g->SetAlign(alClient);
    g->SetColCount(kCols);
    g->SetRowCount(kRows + 1);
    g->SetFixedCols(0);
    g->SetDefaultColWidth(80);
    g->SetDefaultRowHeight(20);
    g->SetScrollBars(ssNone);
    g->SetDefaultDrawing(false);
    g->OnDrawCell = [g](TObject *, int, int row, const RECT &rect, TGridDrawState state) {
      TCanvas *c = g->Canvas();
      c->Brush()->SetColor((state & gdFixed) ? clBtnFace : (row % 2 ? clWhite : clCream));
      c->FillRect(rect);
    };
    f->Show();
    g->SetFocus();
    platform::PumpUntilIdle();
    return g;
  }();
  return grid;
}

// The rectangles of the rows a page shows (the title row and the scrolling rows).
std::vector<RECT> PageRows(TDrawGrid *g) {
  std::vector<RECT> rows;
  const RECT first = g->CellRect(0, 0), last = g->CellRect(kCols - 1, 0);
  rows.push_back(RECT{first.left, first.top, last.right, last.bottom});
  for (int r = g->TopRow(); r < g->TopRow() + g->VisibleRowCount() + 1 && r < g->RowCount(); ++r) {
    const RECT a = g->CellRect(0, r), b = g->CellRect(kCols - 1, r);
    if (a.bottom > a.top) rows.push_back(RECT{a.left, a.top, b.right, b.bottom});
  }
  return rows;
}

void BM_DrawGridPageDown(benchmark::State &state) {
  TDrawGrid *g = Grid();
  int64_t rows = 0;
  for (auto _ : state) {
    if (g->TopRow() + g->VisibleRowCount() >= g->RowCount()) {
      g->SetRow(1);  // back to the first page
      g->SetTopRow(1);
    } else {
      g->Perform(WM_KEYDOWN, VK_NEXT, 0);
    }
    platform::PumpUntilIdle();
    rows += g->VisibleRowCount() + 2;
  }
  state.SetItemsProcessed(rows);
}

void BM_FillRowsBaseline(benchmark::State &state) {
  TDrawGrid *g = Grid();
  g->SetTopRow(1);
  platform::PumpUntilIdle();
  const std::vector<RECT> rows = PageRows(g);
  HDC dc = GetDC(g->Handle());
  HBRUSH brushes[2] = {CreateSolidBrush(ColorToRGB(clWhite)), CreateSolidBrush(ColorToRGB(clCream))};
  int64_t n = 0, page = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < rows.size(); ++i) FillRect(dc, &rows[i], brushes[(i + page) % 2]);
    ++page;
    n += static_cast<int64_t>(rows.size());
  }
  DeleteObject(brushes[0]);
  DeleteObject(brushes[1]);
  ReleaseDC(g->Handle(), dc);
  state.SetItemsProcessed(n);
}

BENCHMARK(BM_DrawGridPageDown);
BENCHMARK(BM_FillRowsBaseline);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_DrawGridPageDown", "BM_FillRowsBaseline",
        "1,000-row owner-drawn draw grid, page by page / fills of its rows"}});
}
