// The class library against baselines in the same run:
//  - repainting a dialog of 100 standard controls (buttons, edits, check boxes, static
//    texts), against filling the same 100 rectangles with FillRect;
//  - a mouse move sent to a panel and routed through the object chain to a windowless
//    child's OnMouseMove, against a plain window procedure that handles the same move.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <vector>

#include "forms/Forms.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

volatile int g_moves = 0;
TForm *g_dialog = nullptr;
TForm *g_chain = nullptr;

// The dialog of 100 controls, made once.
TForm *Dialog() {
  static TForm *form = g_dialog = [] {
    Application->Initialize();
    TForm *f = NewForm<TForm>(Application);
    f->SetBorderStyle(bsDialog);
    f->SetCaption("基准测试");
    f->SetBounds(0, 0, 820, 560);
    for (int i = 0; i < 100; ++i) {
      const int x = 10 + (i % 5) * 160, y = 10 + (i / 5) * 26;
      TWinControl *c = nullptr;
      switch (i % 4) {
        case 0: {
          auto *b = new TButton(f);
          c = b;
          break;
        }
        case 1: c = new TEdit(f); break;
        case 2: c = new TCheckBox(f); break;
        default: c = new TStaticText(f); break;
      }
      c->SetParent(f);
      c->SetBounds(x, y, 150, 22);
      c->SetCaption("控件" + std::to_string(i));
    }
    f->Show();
    platform::PumpUntilIdle();
    return f;
  }();
  return form;
}

void BM_RepaintDialog(benchmark::State &state) {
  TForm *f = Dialog();
  for (auto _ : state) {
    RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    platform::PumpUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_FillRectsBaseline(benchmark::State &state) {
  TForm *f = Dialog();
  std::vector<RECT> rects;
  for (int i = 0; i < f->ControlCount(); ++i) rects.push_back(f->Controls(i)->BoundsRect());
  HDC dc = GetDC(f->Handle());
  HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
  for (auto _ : state)
    for (const RECT &r : rects) FillRect(dc, &r, brush);
  ReleaseDC(f->Handle(), dc);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rects.size()));
}

// A panel with a windowless child that counts its mouse moves.
HWND ChainPanel() {
  static HWND panel = [] {
    TForm *f = g_chain = NewForm<TForm>(Application);
    f->SetBounds(0, 0, 300, 200);
    auto *p = new TPanel(f);
    p->SetParent(f);
    p->SetBounds(0, 0, 300, 200);
    auto *box = new TPaintBox(f);
    box->SetParent(p);
    box->SetBounds(50, 50, 100, 100);
    box->OnMouseMove = [](TObject *, TShiftState, int, int) { g_moves = g_moves + 1; };
    f->Show();
    platform::PumpUntilIdle();
    return p->Handle();
  }();
  return panel;
}

LRESULT PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOUSEMOVE) {
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    if (x >= 50 && x < 150 && y >= 50 && y < 150) g_moves = g_moves + 1;
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

HWND PlainWindow() {
  static HWND h = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "BenchFormsPlain";
    RegisterClass(&wc);
    return CreateWindowEx(0, "BenchFormsPlain", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  }();
  return h;
}

void BM_MouseMoveThroughObjects(benchmark::State &state) {
  HWND h = ChainPanel();
  int i = 0;
  for (auto _ : state) SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(60 + (++i & 31), 70));
  state.SetItemsProcessed(state.iterations());
}

void BM_MouseMovePlainProc(benchmark::State &state) {
  HWND h = PlainWindow();
  int i = 0;
  for (auto _ : state) SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(60 + (++i & 31), 70));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RepaintDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRectsBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MouseMoveThroughObjects);
BENCHMARK(BM_MouseMovePlainProc);

}  // namespace

int main(int argc, char **argv) {
  const int r = RunBenchmarksWithRatios(argc, argv, {
      {"BM_RepaintDialog", "BM_FillRectsBaseline", "repaint a dialog of 100 standard controls vs FillRect x 100"},
      {"BM_MouseMoveThroughObjects", "BM_MouseMovePlainProc", "mouse move through the object chain vs plain proc"},
  });
  delete g_dialog;
  delete g_chain;
  if (IsWindow(PlainWindow())) DestroyWindow(PlainWindow());
  platform::PumpUntilIdle();
  return r;
}
