// The screen capture's rubber band against a repaint of the snapshot, in the same run:
//  - BM_RubberBandMove: one move of the band over a 1920 x 1080 window (the old outline
//    inverted away, the new one inverted in), as TCaptureDlg does while the mouse drags;
//  - BM_SnapshotCopy: one copy of the 1920 x 1080 snapshot to the window (what a move would
//    cost if the band were drawn by repainting).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "mainframe/TCaptureDlg.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Screen {
  HWND window = nullptr;
  HDC dc = nullptr;
  HDC memory = nullptr;
  HBITMAP snapshot = nullptr;
  HGDIOBJ old = nullptr;
  Screen() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchCapture";
    RegisterClass(&wc);
    window = CreateWindowEx(0, "BenchCapture", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    dc = GetDC(window);
    memory = CreateCompatibleDC(dc);
    snapshot = CreateCompatibleBitmap(dc, kWidth, kHeight);
    old = SelectObject(memory, snapshot);
    PatBlt(memory, 0, 0, kWidth, kHeight, WHITENESS);
  }
  ~Screen() {
    SelectObject(memory, old);
    DeleteObject(snapshot);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
};

void BM_RubberBandMove(benchmark::State &state) {
  Screen s;
  int x = 400, y = 300;
  TCaptureDlg::InvertOutline(s.dc, 200, 150, x, y);
  for (auto _ : state) {
    TCaptureDlg::InvertOutline(s.dc, 200, 150, x, y);
    x = x == 1500 ? 400 : x + 1;
    y = y == 900 ? 300 : y + 1;
    TCaptureDlg::InvertOutline(s.dc, 200, 150, x, y);
  }
}
BENCHMARK(BM_RubberBandMove);

void BM_SnapshotCopy(benchmark::State &state) {
  Screen s;
  for (auto _ : state) BitBlt(s.dc, 0, 0, kWidth, kHeight, s.memory, 0, 0, SRCCOPY);
}
BENCHMARK(BM_SnapshotCopy);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"BM_RubberBandMove", "BM_SnapshotCopy", "rubber-band move / one copy of the snapshot"}});
}
