// Drawing formula output into the chart's 1600 x 900 back buffer over a 100,000-bar
// series: a main pane (candles with three moving averages chained) and a volume pane (volume
// sticks with two averages), each with its value range, value axis and outputs, at zoom
// level 16 (bar width 5, gap 1) and zoom level 0 (width 0.5, no gap), against a plain fill
// of the same buffer. Only the visible bars are visited, so the cost follows the bars in
// view, not the length of the series. And the software antialiased line against a plain
// one-pixel GDI line of the same length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatio.h"
#include "chartdraw/ChartFlags.h"
#include "chartdraw/DibBitmap.h"
#include "datacore/TUtilData.h"
#include "elib/EBufferPool.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/NrScratch.h"

namespace {

constexpr size_t kBars = 100000;
constexpr int kWidth = 1600, kHeight = 900, kAxisWidth = 60;

std::vector<BarRecord> RandomWalk(size_t count) {
  std::mt19937 rng(20100104);
  std::uniform_int_distribution<int> step(-300, 300);
  std::uniform_int_distribution<int> wick(0, 200);
  std::uniform_int_distribution<int> volume(100, 5000);
  std::vector<BarRecord> bars(count);
  int64_t close = 100000;
  PACKTIME t = PackTime(1990, 1, 2);
  for (size_t i = 0; i < count; ++i) {
    const int64_t open = close + step(rng) / 3;
    close = std::max<int64_t>(1000, close + step(rng));
    BarRecord &b = bars[i];
    b.time = t;
    PackedDateNextDay(t);
    b.open = static_cast<uint32_t>(open);
    b.close = static_cast<uint32_t>(close);
    b.high = static_cast<uint32_t>(std::max(open, close) + wick(rng));
    b.low = static_cast<uint32_t>(std::max<int64_t>(1, std::min(open, close) - wick(rng)));
    b.volume = static_cast<float>(volume(rng));
    b.amount = b.volume * 10;
    b.carried = b.close;
  }
  return bars;
}

// The chart: bars, time axis, the two panes' formula chains calculated, the back buffer.
struct Chart {
  std::vector<BarRecord> bars = RandomWalk(kBars);
  std::vector<uint32_t> times;
  STKNAME name{};
  std::unique_ptr<CNrIndex> main, volume;
  EDibBitmap dib;
  char record[8] = "CU1009";

  Chart() {
    InitSharedBufferPools();
    ColorTable[0] = RGB(0, 0, 0);
    ColorTable[1] = RGB(0, 200, 0);
    ColorTable[2] = RGB(255, 0, 0);
    ColorTable[11] = RGB(100, 100, 100);
    ColorTable[12] = RGB(200, 200, 200);
    ColorTable[28] = RGB(255, 255, 0);
    ColorTable[42] = RGB(255, 255, 255);
    FontTable[5].bold = 0;
    std::strcpy(FontTable[5].face, "宋体");
    FontTable[5].size = 12;
    AntiAlias = 1;
    for (const BarRecord &b : bars) times.push_back(b.time);
    name.priceDivisor = 100;
    name.decimals = 2;
    main = Make("KLINE:C,KSTICK;");
    main->next = Make("MA5:MA(C,5),COLORWHITE;MA10:MA(C,10),COLORYELLOW;MA20:MA(C,20),COLORMAGENTA;").release();
    volume = Make("VOLUME:VOL,VOLSTICK;MAVOL5:MA(VOL,5),COLORWHITE;MAVOL10:MA(VOL,10),COLORYELLOW;");
    main->Calculate(nullptr, record, 7, 1, &name, bars.data(), static_cast<uint32_t>(bars.size()), true, false);
    volume->Calculate(nullptr, record, 7, 1, &name, bars.data(), static_cast<uint32_t>(bars.size()), false, false);
    ResizeBackBuffer(dib, nullptr, kWidth, kHeight);
    dib.dc = CreateCompatibleDC(nullptr);
    SelectObject(dib.dc, dib.bitmap);
  }
  ~Chart() {
    main.reset();
    volume.reset();
    ReleaseFormulaScratch();
  }
  static std::unique_ptr<CNrIndex> Make(const char *source) {
    auto f = std::make_unique<CNrIndex>();
    f->Compile(source, true);
    return f;
  }

  // One pane as the chart paints it: range with the chain, axis, outputs.
  void Pane(CNrIndex &f, const RECT &pane, uint32_t first, uint32_t count, double width, double gap) {
    double lo = 0, hi = 0;
    const uint32_t n = static_cast<uint32_t>(bars.size());
    if (!f.GetValueRange(pane, first, count, times.data(), n, bars.data(), n, &lo, &hi, 0, 1)) return;
    const RECT axis{pane.right, pane.top, pane.right + kAxisWidth, pane.bottom};
    f.DrawValueAxis(dib, pane, axis, lo, hi, 0, 0, 0, 0);
    f.Draw(dib, pane, first, count, times.data(), n, bars.data(), n, width, gap, lo, hi, 0, 1, 1);
  }
  void Fill() {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dib.dc, &all, black);
    DeleteObject(black);
  }
};

Chart &TheChart() {
  static Chart chart;
  return chart;
}

struct Zoom {
  double width, gap;
};
constexpr Zoom kZooms[] = {{5.0, 1.0}, {0.5, 0.0}};  // levels 16 and 0

void BM_PaintPanes(benchmark::State &state) {
  Chart &chart = TheChart();
  const Zoom zoom = kZooms[state.range(0)];
  const uint32_t visible = static_cast<uint32_t>((kWidth - kAxisWidth) / (zoom.width + zoom.gap));
  const uint32_t first = static_cast<uint32_t>(kBars) - visible;
  const RECT mainPane{0, 18, kWidth - kAxisWidth, 620}, volumePane{0, 620, kWidth - kAxisWidth, kHeight - 16};
  state.SetLabel(state.range(0) == 0 ? "zoom 16" : "zoom 0");
  for (auto _ : state) {
    chart.Pane(*chart.main, mainPane, first, visible, zoom.width, zoom.gap);
    chart.Pane(*chart.volume, volumePane, first, visible, zoom.width, zoom.gap);
    benchmark::DoNotOptimize(chart.dib.bits);
  }
  state.counters["bars_in_view"] = visible;
}

void BM_FillBuffer(benchmark::State &state) {
  Chart &chart = TheChart();
  for (auto _ : state) {
    chart.Fill();
    benchmark::DoNotOptimize(chart.dib.bits);
  }
}

// A fan of 64 lines from the left edge across the buffer.
template <typename DrawOne>
void Fan(DrawOne draw) {
  for (int i = 0; i < 64; ++i) draw(0, kHeight / 2, kWidth - 1, i * (kHeight - 1) / 63);
}

void BM_LineAntialiased(benchmark::State &state) {
  Chart &chart = TheChart();
  for (auto _ : state) {
    Fan([&](int x0, int y0, int x1, int y1) { DibDrawLineAA(chart.dib, x0, y0, x1, y1, RGB(255, 255, 255)); });
    benchmark::DoNotOptimize(chart.dib.bits);
  }
}

void BM_LinePlain(benchmark::State &state) {
  Chart &chart = TheChart();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(chart.dib.dc, pen);
  for (auto _ : state) {
    Fan([&](int x0, int y0, int x1, int y1) {
      MoveToEx(chart.dib.dc, x0, y0, nullptr);
      LineTo(chart.dib.dc, x1, y1);
    });
    benchmark::DoNotOptimize(chart.dib.bits);
  }
  SelectObject(chart.dib.dc, old);
  DeleteObject(pen);
}

BENCHMARK(BM_PaintPanes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineAntialiased)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePlain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, {
      {"BM_PaintPanes/0", "BM_FillBuffer", "main and volume pane, zoom 16 (256 bars) vs filling the buffer"},
      {"BM_PaintPanes/1", "BM_FillBuffer", "main and volume pane, zoom 0 (3,080 bars) vs filling the buffer"},
      {"BM_LineAntialiased", "BM_LinePlain", "DibDrawLineAA vs a one-pixel GDI line, 64 lines of 1,600 px"},
  });
}
