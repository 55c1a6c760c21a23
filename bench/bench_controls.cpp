// The control pack against baselines in the same run:
//  - painting 1,000 push buttons of 75 x 23 in each of the five faces (rings, rows,
//    gradients, caption, corner pixels), against FillRect of the same 1,000 rectangles;
//  - painting 1,000 check-box marks (image and tick) and 1,000 radio marks (antialiased
//    outline, disc and dot), against FillRect of the same 1,000 mark rectangles;
//  - a 20-column, 200-row TXPStringGrid scrolled down a row and painted 100 times, against
//    filling the same cells (each cell and its lines) with FillRect 100 times.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include "controls/ButtonFaces.h"
#include "controls/CheckMarks.h"
#include "controls/TXPButton.h"
#include "controls/TXPStringGrid.h"
#include "forms/Forms.h"
#include "platform/Gdi.h"
#include "platform/Message.h"

namespace {

constexpr int kCount = 1000;
constexpr int kW = 75, kH = 23;

TForm *g_form = nullptr;
TXPButton *g_button = nullptr;
TForm *g_gridForm = nullptr;

// A form with one button whose window gives the parent's background and the caption font.
TXPButton *Button() {
  static TXPButton *b = [] {
    Application->Initialize();
    g_form = NewForm<TForm>(Application);
    g_form->SetBounds(0, 0, 200, 100);
    g_form->SetColor(clWhite);
    g_button = new TXPButton(g_form);
    g_button->SetParent(g_form);
    g_button->SetBounds(10, 10, kW, kH);
    g_button->SetCaption("买入");
    g_form->Show();
    platform::PumpUntilIdle();
    return g_button;
  }();
  return b;
}

// A memory DC with a bitmap the size of one button or mark, released at the end of a run.
struct Canvas {
  explicit Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Runs draw kCount times per iteration.
template <class F>
void Repeat(benchmark::State &state, F draw) {
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) draw();
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ButtonFaces(benchmark::State &state) {
  TXPButton *b = Button();
  const auto face = static_cast<flatlook::Face>(state.range(0));
  Canvas c(kW, kH);
  // The plain caption, as TXPButton paints a button without a caption handler.
  Repeat(state, [&] { buttonfaces::PaintPlainFace(b, c.dc, face); });
}

void BM_ButtonFillBaseline(benchmark::State &state) {
  Canvas c(kW, kH);
  const RECT r{0, 0, kW, kH};
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  Repeat(state, [&] { FillRect(c.dc, &r, brush); });
}

void BM_CheckMarks(benchmark::State &state) {
  Canvas c(15, 13);
  Repeat(state, [&] {
    checkmarks::DrawCheckBoxImage(c.dc, flatlook::Face::Normal, 0);
    checkmarks::DrawTick(c.dc, 13, true);
  });
}

void BM_RadioMarks(benchmark::State &state) {
  Canvas c(15, 13);
  const RECT r{0, 0, 15, 13};
  Repeat(state, [&] {
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    checkmarks::DrawRoundOutline(c.dc, 7, 6, 6, flatlook::kMarkBorder);
    checkmarks::DrawRadioImage(c.dc, flatlook::Face::Normal, 0);
    checkmarks::DrawDot(c.dc, 13, true);
  });
}

void BM_MarkFillBaseline(benchmark::State &state) {
  Canvas c(15, 13);
  const RECT r{1, 0, 14, 13};
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  Repeat(state, [&] { FillRect(c.dc, &r, brush); });
}

// A 20 x 200 grid of texts, made once.
TXPStringGrid *Grid() {
  static TXPStringGrid *grid = [] {
    Button();
    g_gridForm = NewForm<TForm>(Application);
    g_gridForm->SetBounds(0, 0, 820, 420);
    auto *g = new TXPStringGrid(g_gridForm);
    g->SetParent(g_gridForm);
    g->SetBounds(0, 0, 800, 400);
    g->SetColCount(20);
    g->SetRowCount(200);
    g->SetDefaultColWidth(60);
    g->SetDefaultRowHeight(18);
    for (int r = 0; r < 200; ++r)
      for (int c = 0; c < 20; ++c) g->SetCells(c, r, std::to_string(3850 + r) + "." + std::to_string(c));
    g_gridForm->Show();
    platform::PumpUntilIdle();
    return g;
  }();
  return grid;
}

void BM_StringGridScroll(benchmark::State &state) {
  TXPStringGrid *g = Grid();
  for (auto _ : state)
    for (int i = 0; i < 100; ++i) {
      g->SetTopRow(1 + (g->TopRow() % 150));
      UpdateWindow(g->Handle());
    }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_GridFillBaseline(benchmark::State &state) {
  TXPStringGrid *g = Grid();
  HDC dc = GetDC(g->Handle());
  HBRUSH cell = GetSysColorBrush(COLOR_WINDOW), line = GetSysColorBrush(COLOR_BTNSHADOW);
  const int rows = g->ClientHeight() / 19 + 1, cols = g->ClientWidth() / 61 + 1;
  for (auto _ : state)
    for (int i = 0; i < 100; ++i)
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const RECT body{c * 61, r * 19, c * 61 + 60, r * 19 + 18};
          const RECT under{c * 61, r * 19 + 18, c * 61 + 61, r * 19 + 19};
          const RECT after{c * 61 + 60, r * 19, c * 61 + 61, r * 19 + 18};
          FillRect(dc, &body, cell);
          FillRect(dc, &under, line);
          FillRect(dc, &after, line);
        }
  ReleaseDC(g->Handle(), dc);
  state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK(BM_ButtonFaces)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonFillBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadioMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkFillBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringGridScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFillBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(argc, argv, {
      {"BM_ButtonFaces/0", "BM_ButtonFillBaseline", "1,000 buttons 75 x 23, normal face vs FillRect"},
      {"BM_ButtonFaces/1", "BM_ButtonFillBaseline", "1,000 buttons 75 x 23, default face vs FillRect"},
      {"BM_ButtonFaces/2", "BM_ButtonFillBaseline", "1,000 buttons 75 x 23, hot face vs FillRect"},
      {"BM_ButtonFaces/3", "BM_ButtonFillBaseline", "1,000 buttons 75 x 23, pressed face vs FillRect"},
      {"BM_ButtonFaces/4", "BM_ButtonFillBaseline", "1,000 buttons 75 x 23, disabled face vs FillRect"},
      {"BM_CheckMarks", "BM_MarkFillBaseline", "1,000 check-box marks with tick vs FillRect"},
      {"BM_RadioMarks", "BM_MarkFillBaseline", "1,000 radio marks with dot vs FillRect"},
      {"BM_StringGridScroll", "BM_GridFillBaseline", "20 x 200 string grid scrolled 100 times vs plain fills"},
  });
  delete g_gridForm;
  delete g_form;
  platform::PumpUntilIdle();
  return r;
}
