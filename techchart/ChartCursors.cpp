/*
 * Draws five 32 by 32 pointer pictures in code and registers them by name. A picture starts out
 * transparent; Line lays down Ink pixels, and these get a white rim so that the shape shows on
 * dark and light ground. Register then passes the pixels, the opacity map and the hot spot to the
 * platform. Repeated calls of RegisterChartCursors do nothing.
 */
#include "techchart/ChartCursors.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Cursor.h"

namespace {

constexpr int kSize = 32;

struct Picture {
  platform::Surface surface;
  std::vector<uint8_t> opaque;
  Picture() {
    surface.Resize(kSize, kSize, 0xFFFFFF);
    opaque.assign(kSize * kSize, 0);
  }
  // A black pixel with a white rim on its four sides.
  void Ink(int x, int y) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    surface.SetPixel(x, y, 0x000000);
    opaque[static_cast<size_t>(y) * kSize + x] = 1;
    for (int d : {-1, 1}) {
      Rim(x + d, y);
      Rim(x, y + d);
    }
  }
  void Rim(int x, int y) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    uint8_t &o = opaque[static_cast<size_t>(y) * kSize + x];
    // Fills transparent pixels only, so black ink already drawn survives where strokes meet.
    if (o == 0) {
      surface.SetPixel(x, y, 0xFFFFFF);
      o = 1;
    }
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // Steps along the longer side, which leaves no gaps: (0,0) to (4,2) takes y = 0, 0, 1, 1, 2.
    // The inner max avoids dividing by zero for a single point.
    for (int i = 0; i <= n; ++i) Ink(x0 + (x1 - x0) * i / std::max(n, 1), y0 + (y1 - y0) * i / std::max(n, 1));
  }
};

void Register(const char *name, Picture &p, int hx, int hy) {
  platform::RegisterNamedCursor(name, p.surface, p.opaque, POINT{hx, hy});
}

// An open hand: four fingers over a palm; the closed hand has short fingers.
void Hand(Picture &p, int fingerLength) {
  for (int f = 0; f < 4; ++f) {
    const int x = 9 + f * 3;
    // Length 8 puts the fingertips in row 6 and length 3 in row 11, the rows of the two hands' hot
    // spots.
    p.Line(x, 14 - fingerLength, x, 16);
    p.Line(x + 2, 14 - fingerLength, x + 2, 16);
    p.Line(x, 14 - fingerLength, x + 2, 14 - fingerLength);
  }
  p.Line(6, 14, 8, 17);
  p.Line(8, 17, 9, 24);
  p.Line(9, 24, 20, 24);
  p.Line(20, 24, 22, 16);
  p.Line(22, 16, 22, 14);
}

}  // namespace

void RegisterChartCursors() {
  static bool done = false;
  if (done) return;
  done = true;
  {
    Picture p;  // a thin cross
    p.Line(15, 4, 15, 26);
    p.Line(4, 15, 26, 15);
    Register("IDC_CROSS", p, 15, 15);
  }
  {
    Picture p;
    Hand(p, 8);
    Register("IDC_HAND", p, 12, 6);
  }
  {
    Picture p;
    Hand(p, 3);
    Register("IDC_HAND2", p, 12, 11);
  }
  {
    Picture p;  // a cross with a small dotted square: rubber-band selection
    p.Line(4, 0, 4, 8);
    p.Line(0, 4, 8, 4);
    for (int i = 10; i <= 24; i += 2) {
      p.Ink(i, 10);
      p.Ink(i, 24);
      p.Ink(10, i);
      p.Ink(24, i);
    }
    Register("IDC_RUBBER", p, 4, 4);
  }
  {
    Picture p;  // four arrows: dragging the chart
    p.Line(15, 3, 15, 27);
    p.Line(3, 15, 27, 15);
    for (int i = 1; i <= 4; ++i) {
      p.Line(15 - i, 3 + i, 15 + i, 3 + i);
      p.Line(15 - i, 27 - i, 15 + i, 27 - i);
      p.Line(3 + i, 15 - i, 3 + i, 15 + i);
      p.Line(27 - i, 15 - i, 27 - i, 15 + i);
    }
    Register("IDC_DRAG", p, 15, 15);
  }
}
