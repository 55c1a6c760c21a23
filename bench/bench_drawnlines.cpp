// Drawn objects of the technical chart: recalculating and drawing 128 objects on a long time
// axis against 128 plain line draws, and saving a chart's objects into a large
// "linerec.dat" against copying the same file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "elib/FileReplace.h"
#include "elib/PackTime.h"
#include "platform/Gdi.h"
#include "techchart/DrawnObjects.h"
#include "techchart/LineFiles.h"

namespace {

// The length of the time axis; the objects sit in its last 90 slots, so any cost that grows with
// the slots before them shows in the ratio.
constexpr int kAxis = 100000;
constexpr RECT kArea{40, 20, 760, 560};

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  // The members are initialised in declaration order, so dc must stay ahead of bitmap and old.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 600);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected into a DC, so the first one goes back
    // before the deletes.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Ascending packed dates, one per slot.
std::vector<uint32_t> Axis() {
  std::vector<uint32_t> times(kAxis);
  // A made-up year has 12 months of 20 days, 240 slots, so each date is valid and later than the
  // one before. Slot 99,999 gives year 2316, month 8, day 20.
  for (int i = 0; i < kAxis; ++i) times[i] = PackTime(1900 + i / 240, 1 + (i / 20) % 12, 1 + i % 20);
  return times;
}

// 128 lines of the common tools across the last visible slots of the axis.
void FillLines(DrawnLineList &list, const std::vector<uint32_t> &times) {
  const int tools[] = {1, 2, 3, 8, 9, 12, 24, 25};
  for (int i = 0; i < kMaxDrawnLines; ++i) {
    TLine *line = CreateDrawingTool(tools[i % 8]);
    SetLineContext(line, 0, STKPTR(), times.data(), kAxis, nullptr, 0, kAxis - 90, 90, kArea, 10.0, 20.0, 5.0, 3.0);
    for (int a = 0; a < line->anchorCount; ++a) {
      // Anchors start 10 slots into the 90-slot window and stand 30 slots apart. With i = 39 the
      // first is at kAxis - 41 and the second at kAxis - 11.
      line->anchors[a].time = times[kAxis - 80 + (i % 40) + a * 30];
      // Values run from 11 to 18, inside the 10 to 20 passed above; i = 5, a = 1 gives 11 + 38 % 8
      // = 17.
      line->anchors[a].value = 11.0f + static_cast<float>((i * 7 + a * 3) % 8);
      line->anchors[a].mark = 1;
    }
    line->state = 1;
    list.Add(line);
  }
}

void BM_RecalculateDrawnLines(benchmark::State &state) {
  Canvas canvas;
  const std::vector<uint32_t> times = Axis();
  DrawnLineList list;
  FillLines(list, times);
  for (auto _ : state) {
    // Only painting is timed; the axis and the objects are built once, before the loop.
    list.Paint(canvas.dc);
    benchmark::DoNotOptimize(list.Lines[0]->anchors[0].x);
  }
}
BENCHMARK(BM_RecalculateDrawnLines)->Unit(benchmark::kMicrosecond);

// Baseline: 128 exclusive-or line draws of the same length.
void BM_PlainLines(benchmark::State &state) {
  Canvas canvas;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  HGDIOBJ old = SelectObject(canvas.dc, pen);
  // With exclusive-or, a second pass over the same lines restores the pixels, so passes alternate
  // between drawing and erasing.
  SetROP2(canvas.dc, R2_XORPEN);
  for (auto _ : state) {
    for (int i = 0; i < kMaxDrawnLines; ++i) {
      MoveToEx(canvas.dc, kArea.left, 100 + i * 3, nullptr);
      LineTo(canvas.dc, kArea.right, 400 - i * 2);
    }
  }
  // The pen must leave the DC before it is deleted, and canvas still needs its DC until the
  // function ends.
  SelectObject(canvas.dc, old);
  DeleteObject(pen);
}
BENCHMARK(BM_PlainLines)->Unit(benchmark::kMicrosecond);

struct SaveBench {
  std::string folder, native, copy, winNative, winCopy;
  std::vector<char> bytes;
  DrawnLineList lines;
  std::vector<uint32_t> times = Axis();

  SaveBench() {
    char pattern[] = "/tmp/bench-linerec-XXXXXX";
    // mkdtemp writes the unique name into pattern itself, so it has to be a writable array.
    folder = mkdtemp(pattern);
    native = folder + "/linerec.dat";
    copy = folder + "/copy.dat";
    winNative = "Z:" + native;
    winCopy = "Z:" + copy;
    const uint32_t count = 10000;
    // Layout: a 4-byte tag, a 4-byte record count, then the records back to back from offset 8.
    bytes.assign(8 + static_cast<size_t>(count) * sizeof(DrawnLineRecord), 0);
    std::memcpy(bytes.data(), "NSL6", 4);
    std::memcpy(bytes.data() + 4, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
      DrawnLineRecord r{};
      std::strcpy(r.paneFormula, "K");
      r.period = 8;
      std::strcpy(r.market, "SHFE");
      // 10,000 records share 500 codes, 20 each: c00007 is in records 7, 507 and so on up to
      // 9,507.
      std::snprintf(r.code, sizeof r.code, "c%05u", i % 500);
      r.tool = 1;
      std::memcpy(bytes.data() + 8 + i * sizeof r, &r, sizeof r);
    }
    FillLines(lines, times);
  }
  ~SaveBench() {
    std::remove(native.c_str());
    std::remove(copy.c_str());
    // rmdir removes only an empty folder, so both files go first; removing a copy that was never
    // made does no harm.
    rmdir(folder.c_str());
  }
  void Reset() const {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

void BM_SaveDrawnLines(benchmark::State &state) {
  SaveBench b;
  b.Reset();
  // Market, code and period equal those of the 20 prepared c00007 records, so the key is one the
  // file already holds.
  const LineFileKey key = MakeLineFileKey("SHFE", "c00007", 8);
  HeldLineRecords held;  // each save replaces what the one before wrote
  for (auto _ : state) {
    benchmark::DoNotOptimize(SaveDrawnLines(b.winNative.c_str(), key, b.lines, PaneFormulaNames{1, {"K"}}, held));
  }
}
BENCHMARK(BM_SaveDrawnLines)->Unit(benchmark::kMicrosecond);

// Baseline: reading the same file and replacing a copy of it the same safe way.
void BM_CopyLineFile(benchmark::State &state) {
  SaveBench b;
  b.Reset();
  for (auto _ : state) {
    // Opening at the end makes tellg return the file size; the seek back to 0 must then come
    // before the read.
    std::ifstream in(b.native, std::ios::binary | std::ios::ate);
    std::vector<char> all(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(all.data(), static_cast<std::streamsize>(all.size()));
    benchmark::DoNotOptimize(ReplaceFileWith(b.winCopy.c_str(), all.data(), all.size()));
  }
}
BENCHMARK(BM_CopyLineFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_RecalculateDrawnLines", "BM_PlainLines", "128 drawn objects on a 100,000-slot axis / 128 plain lines"},
       {"BM_SaveDrawnLines", "BM_CopyLineFile", "save into a 10,000-record linerec.dat / copying it"}});
}
