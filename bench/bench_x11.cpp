// The X11 screen under a virtual display: presenting a full 1280 x 1024 window (compose and
// put, the picture changed all over) and answering its expose (from the kept picture),
// each against XPutImage of the same bytes on the same connection. Skipped without Xvfb.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "bench/BenchRatio.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "platform/X11Screen.h"
#include "platform/tests/VirtualDisplay.h"

namespace {

// Also the BGRX row count and stride below: 1280 pixels of 4 bytes make rows of 5120 bytes.
constexpr int kWidth = 1280, kHeight = 1024;

// Filled in by main before any benchmark runs. The screen pointer is borrowed: the installed
// backend owns the object, so it is valid only until main resets the backend.
struct Stage {
  platform::X11Screen *screen = nullptr;
  HWND hwnd = nullptr;
  Display *other = nullptr;  // another client, whose XClearArea exposes the window
};
Stage g_stage;

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

// Fills the window's back bitmap with a colour that changes every call, so that the whole
// picture differs from the one presented before.
void Repaint(HWND hwnd) {
  // Static, so the colour goes on changing from one benchmark run to the next.
  static int n = 0;
  HDC dc = GetDC(hwnd);
  RECT r{0, 0, kWidth, kHeight};
  // Red steps by 1 and green by 7, both modulo 256: call 37 gives green 259 & 255 = 3.
  // Neighbouring frames therefore differ in every pixel, and the sequence repeats after 256 calls.
  HBRUSH b = CreateSolidBrush(RGB(n & 0xFF, (n * 7) & 0xFF, 128));
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(hwnd, dc);
  ++n;
}

void BM_PutImageBaseline(benchmark::State &state) {
  Display *dpy = g_stage.screen->Connection();
  const unsigned long xid = g_stage.screen->XWindowOf(g_stage.hwnd);
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  GC gc = XCreateGC(dpy, xid, 0, nullptr);
  // The image does not copy the pixels but points into the vector, so each refill below is what
  // the next put sends.
  XImage *img = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 24, ZPixmap, 0,
                             reinterpret_cast<char *>(pixels.data()), kWidth, kHeight, 32, kWidth * 4);
  uint32_t colour = 0;
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), colour += 0x010203);
    XPutImage(dpy, xid, gc, img, 0, 0, 0, 0, kWidth, kHeight);
    // Waits until the server has handled the put; without it the loop would time little more than
    // queueing requests.
    XSync(dpy, False);
  }
  // XDestroyImage frees the data pointer as well, but the vector owns this memory, so it is
  // detached first.
  img->data = nullptr;
  XDestroyImage(img);
  XFreeGC(dpy, gc);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time, because the server's share of the work passes while this process waits and would be
// missing from its CPU time.
BENCHMARK(BM_PutImageBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresentFullWindow(benchmark::State &state) {
  platform::Surface picture;
  for (auto _ : state) {
    Repaint(g_stage.hwnd);
    platform::ComposeWindow(g_stage.hwnd, &picture);
    g_stage.screen->Present(g_stage.hwnd, picture);
    g_stage.screen->Sync();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFullWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnswerExpose(benchmark::State &state) {
  const unsigned long xid = g_stage.screen->XWindowOf(g_stage.hwnd);
  for (auto _ : state) {
    // Read before the clear is sent, so the repaint it causes cannot be counted already and leave
    // the loop below waiting.
    const uint64_t before = g_stage.screen->ExposeRepaintCount();
    // Zero width and height reach to the window's far edges, and True asks for the Expose event.
    XClearArea(g_stage.other, xid, 0, 0, 0, 0, True);
    // The loop below serves only the screen's own connection, so a request left in this client's
    // buffer would never go out and the wait would not end.
    XFlush(g_stage.other);
    while (g_stage.screen->ExposeRepaintCount() == before) g_stage.screen->ProcessEvents();
    g_stage.screen->Sync();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnswerExpose)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  VirtualDisplay display;
  std::string why;
  if (!display.Start(&why)) {
    std::printf("bench_x11 skipped: %s\n", why.c_str());
    // A missing display counts as a skip, not a failure, hence exit code 0.
    return 0;
  }
  std::unique_ptr<platform::X11Screen> screen = platform::X11Screen::Open(display.Name().c_str(), &why);
  if (!screen) {
    std::printf("bench_x11 skipped: %s\n", why.c_str());
    return 0;
  }
  // Taken before the move below, which leaves the local unique_ptr empty.
  g_stage.screen = screen.get();
  platform::SetScreenBackend(std::move(screen));
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "BenchX11";
  RegisterClass(&wc);
  g_stage.hwnd = CreateWindowEx(0, "BenchX11", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                nullptr, nullptr);
  g_stage.other = XOpenDisplay(display.Name().c_str());
  // Shown and mapped before measuring.
  platform::PumpUntil([] {
    XWindowAttributes a;
    // Besides being viewable, the window must have been presented once, so that a kept picture
    // exists for the expose benchmark.
    return XGetWindowAttributes(g_stage.other, g_stage.screen->XWindowOf(g_stage.hwnd), &a) &&
           a.map_state == IsViewable && g_stage.screen->PresentCount() > 0;
  }, 5000);
  const int rc = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_PresentFullWindow", "BM_PutImageBaseline", "present a full window (compose and put) / XPutImage"},
       {"BM_AnswerExpose", "BM_PutImageBaseline", "answer its expose from the kept picture / XPutImage"}});
  // The window goes while its backend is still installed, and both connections' users finish
  // before the display stops.
  DestroyWindow(g_stage.hwnd);
  XCloseDisplay(g_stage.other);
  platform::SetScreenBackend(nullptr);
  display.Stop();
  return rc;
}
