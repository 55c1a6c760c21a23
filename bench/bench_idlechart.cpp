// What an idle terminal spends while quotes push, with a K-line chart open against with
// the quote board open, on a screen that shows pictures (each changed top-level window is
// composed and compared with what the screen shows, as the X11 screen does).
//
// One cycle is 40 pushes, one for each of the board's 40 visible instruments, the chart's
// instrument among them:
//   - BM_IdleChartPushes: the chart (1600 x 900, main pane K with MA, VOL and MACD, the
//     information panel hidden) gets the notices of its instrument's push (the minute and
//     deal series' 2559, the bar series' live 2559); the other 39 pushes are not its own.
//   - BM_BoardPushes: the board repaints the pushed row's 16 cells on its window, 40 times.
// After each push the message loop runs until idle, which presents what changed. The time
// is the thread's processor time; the ratio chart / board is printed at the end.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/ChartBenchSupport.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/ReportCells.h"
#include "quoteviews/ReportRows.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "techchart/TechChart.h"

namespace {

constexpr int kColumns = 16;
constexpr int kVisible = 40;
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 60;
constexpr int kChartBars = 10000;

double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A screen that keeps each window's last picture and finds the rows that changed, as the
// X11 screen does before it puts them on the window.
class KeepingScreen : public platform::HeadlessScreen {
 public:
  KeepingScreen() : HeadlessScreen(1920, 1080) {}
  bool WantsFrames() const override { return true; }
  void Present(HWND hwnd, const platform::Surface &picture) override {
    PresentPart(hwnd, picture, RECT{0, 0, picture.width, picture.height});
  }
  // As the X11 screen does, only the part that can have changed is compared.
  void PresentPart(HWND hwnd, const platform::Surface &picture, const RECT &part) override {
    platform::Surface &kept = kept_[hwnd];
    if (kept.width != picture.width || kept.height != picture.height) {
      kept = picture;
      return;
    }
    const int x0 = std::max(0, static_cast<int>(part.left)), x1 = std::min(picture.width, static_cast<int>(part.right));
    const int y0 = std::max(0, static_cast<int>(part.top)), y1 = std::min(picture.height, static_cast<int>(part.bottom));
    if (x0 >= x1 || y0 >= y1) return;
    const size_t row = static_cast<size_t>(picture.width), n = static_cast<size_t>(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y) {
      const uint32_t *a = picture.pixels.data() + row * static_cast<size_t>(y) + x0;
      uint32_t *b = kept.pixels.data() + row * static_cast<size_t>(y) + x0;
      if (std::memcmp(a, b, n) != 0) std::memcpy(b, a, n);
    }
  }

 private:
  std::map<HWND, platform::Surface> kept_;
};

std::string g_root;
std::unique_ptr<TDataIO> g_store;

// The screen and one market of 7,168 instruments with quotes, once.
bool Prepare() {
  if (g_store != nullptr) return true;
  platform::SetScreenBackend(std::make_unique<KeepingScreen>());
  g_root = sim::MakeTempFolder("bench-idlechart");
  setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
  const sim::InstallTree tree = sim::MakeInstallTree(g_root);
  sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{});
  std::vector<MKINFO> records = sim::FixtureMarketRecords(kMaxReportRows);
  records.resize(1);
  sim::WriteMarketInstall(tree, records, kMaxReportRows);
  platform::FlushProfileCache();
  InitUtilData(tree.bin.c_str());
  g_store = std::make_unique<TDataIO>();
  if (TDataIO::status != 0 || TDataIO::Market(0) == nullptr || TDataIO::Market(0)->count < kMaxReportRows) return false;
  LoadColumnSchemes(nullptr);
  return true;
}

// The board: its window, the cell painter's state and the rows of a block of 1,000.
struct BoardWindow {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  std::vector<ReportRow> rows;
  ReportPaintState state;
  int fields[kColumns];
  ReportRowIndex index;

  BoardWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchIdleBoard";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "BenchIdleBoard", "board", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kColumnWidth,
                          (kVisible + 1) * kRowHeight, nullptr, nullptr, nullptr, nullptr);
    font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    rows.resize(1000);
    for (int i = 0; i < 1000; ++i) rows[static_cast<size_t>(i)].stk = STKPTR(0, 0, static_cast<WORD>(i));
    state.fonts = {font, font, font};
    state.rows = rows.data();
    state.rowCount = 1000;
    state.currentRow = 1;
    state.block = TBlockGroup::GetBlock(0);
    for (int c = 0; c < kColumns; ++c) fields[c] = ColumnSchemes[0].ids[c];
    index.Rebuild(rows.data(), 1000);
  }
  ~BoardWindow() {
    DestroyWindow(hwnd);
    DeleteObject(font);
  }
  // A push of the instrument of visible row n (0..39): its row marked and repainted.
  void Push(int n) {
    const int r = index.Find(rows[static_cast<size_t>(n)].stk);
    rows[static_cast<size_t>(r)].changeMask = MARK_LAST;
    rows[static_cast<size_t>(r)].changeTick = 0;
    HDC dc = GetDC(hwnd);
    for (int c = 0; c < kColumns; ++c) {
      const RECT cell{c * kColumnWidth, (r + 1) * kRowHeight, (c + 1) * kColumnWidth - 1, (r + 2) * kRowHeight};
      PaintReportCell(dc, state, fields[c], c, r + 1, cell);
    }
    ReleaseDC(hwnd, dc);
  }
};

void BM_BoardPushes(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  BoardWindow board;
  platform::PumpUntilIdle();
  for (auto _ : state) {
    const double t0 = CpuNow();
    for (int n = 0; n < kVisible; ++n) {
      board.Push(n);
      platform::PumpUntilIdle();
    }
    state.SetIterationTime(CpuNow() - t0);
  }
}
BENCHMARK(BM_BoardPushes)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleChartPushes(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  chart_bench::ChartWindow chart(kChartBars);
  TTechForm *form = chart.form;
  platform::PumpUntilIdle();
  int tick = 0;
  for (auto _ : state) {
    const double t0 = CpuNow();
    chart.Tick(++tick);
    const HWND w = form->Handle();
    SendMessage(w, WM_TECH_SERIES_DATA, kAgentNotifyLive, form->TradeAgent);
    SendMessage(w, WM_TECH_SERIES_DATA, kAgentNotifyLive, form->chart.MainAgent);
    SendMessage(w, WM_TECH_SERIES_DATA, kAgentNotifyLive, form->NntAgent);
    platform::PumpUntilIdle();
    state.SetIterationTime(CpuNow() - t0);
  }
}
BENCHMARK(BM_IdleChartPushes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv, {{"BM_IdleChartPushes/manual_time", "BM_BoardPushes/manual_time", "idle chart / board, 40 pushes"}});
  g_store.reset();
  FreeColumnSchemes();
  platform::SetScreenBackend(nullptr);
  if (!g_root.empty()) sim::RemoveTree(g_root);
  return result;
}
