// A pane for the drawn-object tests: a memory bitmap on a dark background, a time axis of
// day slots and a context of 40 visible slots 8 pixels apart (slot i centred at
// x = 8 i + 45), values 10 at the area's bottom to 20 at its top.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "platform/Gdi.h"
#include "platform/Surface.h"
#include "techchart/DrawnObjects.h"

namespace drawn_test {

constexpr int kWidth = 400, kHeight = 300;
constexpr RECT kArea{40, 20, 360, 280};
constexpr COLORREF kBackground = RGB(0, 0, 0);

inline int Centre(int slot) { return 8 * slot + 45; }

struct Pane {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::vector<uint32_t> times;
  std::vector<BarRecord> bars;
  STKNAME name{};

  explicit Pane(int slots = 100) {
    ColorTable[0] = kBackground;         // COLOR01
    ColorTable[1] = RGB(0, 255, 255);    // COLOR02 falling
    ColorTable[2] = RGB(255, 60, 60);    // COLOR03 rising
    ColorTable[12] = RGB(160, 0, 0);     // COLOR13
    ColorTable[29] = RGB(220, 220, 220); // COLOR30
    ColorTable[34] = RGB(255, 255, 0);   // COLOR35
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    old = SelectObject(dc, bitmap);
    Clear();
    PACKTIME t = PackTime(2008, 1, 1);
    for (int i = 0; i < slots; ++i, PackedDateNextDay(t)) {
      times.push_back(t);
      BarRecord b{};
      b.time = t;
      b.close = static_cast<DWORD>(1500 + (i % 10) * 20);
      b.high = b.close + 30;
      b.low = b.close - 30;
      b.open = b.close;
      bars.push_back(b);
    }
    name.priceDivisor = 100;
    name.decimals = 2;
  }
  ~Pane() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Pane(const Pane &) = delete;
  Pane &operator=(const Pane &) = delete;

  void Clear() {
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH b = CreateSolidBrush(kBackground);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }

  void Attach(TLine *line, int firstVisible = 0, int visible = 40) {
    SetLineContext(line, 0, STKPTR(), times.data(), static_cast<int32_t>(times.size()), bars.data(),
                   static_cast<int32_t>(bars.size()), firstVisible, visible, kArea, 10.0, 20.0, 5.0, 3.0, &name);
  }

  // A placed object of `tool` with anchors at the given pixels (snapped to slots).
  TLine *Placed(int tool, int x1, int y1, int x2 = 0, int y2 = 0) {
    TLine *line = CreateDrawingTool(tool);
    Attach(line);
    const int xs[2] = {x1, x2}, ys[2] = {y1, y2};
    for (int i = 0; i < line->anchorCount; ++i) {
      line->anchors[i].x = xs[i];
      line->anchors[i].y = ys[i];
      PointToTimeValue(&line->anchors[i], line->context, true);
      TimeValueToPoint(&line->anchors[i], line->context);
      line->anchors[i].mark = 1;
    }
    line->state = 1;
    return line;
  }

  platform::Surface Snapshot() const {
    platform::Surface s;
    platform::BitmapToSurface(bitmap, &s);
    return s;
  }
  bool Drawn(int x, int y) const { return (GetPixel(dc, x, y) & 0xFFFFFF) != kBackground; }
};

}  // namespace drawn_test
