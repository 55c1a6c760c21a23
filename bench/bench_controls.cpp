// The control pack against baselines in the same run:
//  - painting 1,000 push buttons of 75 x 23 in each of the five faces (rings, rows,
//    gradients, caption, corner pixels), against FillRect of the same 1,000 rectangles;
//  - painting 1,000 check-box marks (image and tick) and 1,000 radio marks (antialiased
//    outline, disc and dot), against FillRect of the same 1,000 mark rectangles.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include "controls/ButtonFaces.h"
#include "controls/CheckMarks.h"
#include "controls/TXPButton.h"
#include "forms/Forms.h"
#include "platform/Gdi.h"
#include "platform/Message.h"

namespace {

constexpr int kCount = 1000;
constexpr int kW = 75, kH = 23;

TForm *g_form = nullptr;
TXPButton *g_button = nullptr;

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
  const buttonfaces::CaptionPainter caption = [b](HDC dc) { buttonfaces::DrawPushCaption(b, dc, nullptr); };
  Repeat(state, [&] { buttonfaces::PaintFace(b->Handle(), c.dc, face, kW, kH, caption); });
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

BENCHMARK(BM_ButtonFaces)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonFillBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadioMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkFillBaseline)->Unit(benchmark::kMicrosecond);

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
  });
  delete g_form;
  platform::PumpUntilIdle();
  return r;
}
