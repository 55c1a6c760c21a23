// Lines drawn by LineTo and Polyline against a plain rasteriser kept here as the reference:
// a division per step for the minor coordinate and the dash pattern looked up per step.
// Every octant, lines crossing the clip box and far outside it, zero-length lines, pens
// of each width and cosmetic style, opaque and transparent gaps, copy and XOR drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Gdi.h"

namespace {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kPaper = 0xF0F0F0;

struct Box {
  int64_t left, top, right, bottom;
};

struct PenSpec {
  int style, width;
};

// The reference: device-space line, end point drawn only when includeLast (always for
// wide pens), dash phase advanced by the line's length in steps.
struct Reference {
  std::vector<uint32_t> px = std::vector<uint32_t>(kW * kH, kPaper);
  int64_t phase = 0;

  static const std::vector<int> &Pattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, solid{};
    switch (style) {
      case PS_DASH: return dash;
      case PS_DOT: return dot;
      case PS_DASHDOT: return dashDot;
      case PS_DASHDOTDOT: return dashDotDot;
      default: return solid;
    }
  }
  static bool On(const std::vector<int> &pattern, int64_t p) {
    if (pattern.empty()) return true;
    int total = 0;
    for (int v : pattern) total += v;
    p %= total;
    if (p < 0) p += total;
    for (size_t k = 0; k < pattern.size(); ++k) {
      if (p < pattern[k]) return k % 2 == 0;
      p -= pattern[k];
    }
    return true;
  }
  static int64_t FloorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return static_cast<int64_t>(q);
  }
  void Put(const Box &box, int64_t x, int64_t y, uint32_t c, bool xorPen) {
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
    uint32_t &p = px[static_cast<size_t>(y * kW + x)];
    p = xorPen ? (p ^ c) : c;
  }

  void Line(const Box &box, PenSpec pen, uint32_t rgb, uint32_t bk, bool opaque, bool xorPen, int64_t x0, int64_t y0,
            int64_t x1, int64_t y1, bool includeLast) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t n = std::max(adx, ady);
    const bool xMajor = adx >= ady;
    const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    const int64_t ms = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t dMinor = xMajor ? dy : dx;
    const int width = pen.width;
    const int64_t last = (includeLast || width > 1) ? n : n - 1;
    const int64_t phaseStart = phase;
    phase += n;
    if (last < 0) return;
    auto minorAt = [&](int64_t i) -> int64_t {
      if (n == 0) return n0;
      return n0 + FloorDiv(static_cast<__int128>(2) * i * dMinor + n, static_cast<__int128>(2) * n);
    };
    if (width <= 1) {
      const auto &pattern = Pattern(pen.style);
      for (int64_t i = 0; i <= last; ++i) {
        const int64_t mn = minorAt(i), mj = m0 + ms * i;
        const int64_t x = xMajor ? mj : mn, y = xMajor ? mn : mj;
        if (On(pattern, phaseStart + i))
          Put(box, x, y, rgb, xorPen);
        else if (!pattern.empty() && opaque)
          Put(box, x, y, bk, xorPen);
      }
      return;
    }
    // Wide pens: a disk of the pen's width at every step, each covered pixel drawn once.
    const double c = (width % 2 == 0) ? -0.5 : 0.0;
    const double r2 = (width / 2.0) * (width / 2.0) + 1e-9;
    std::vector<std::pair<int64_t, int64_t>> rows(kH, {INT64_MAX, INT64_MIN});
    for (int64_t i = 0; i <= last; ++i) {
      const int64_t mn = minorAt(i), mj = m0 + ms * i;
      const int64_t cx = xMajor ? mj : mn, cy = xMajor ? mn : mj;
      for (int oy = -(width / 2); oy <= (width - 1) / 2; ++oy) {
        for (int ox = -(width / 2); ox <= (width - 1) / 2; ++ox) {
          const double ddx = ox - c, ddy = oy - c;
          if (ddx * ddx + ddy * ddy > r2) continue;
          const int64_t y = cy + oy;
          if (y < 0 || y >= kH) continue;
          rows[static_cast<size_t>(y)].first = std::min(rows[static_cast<size_t>(y)].first, cx + ox);
          rows[static_cast<size_t>(y)].second = std::max(rows[static_cast<size_t>(y)].second, cx + ox);
        }
      }
    }
    for (int64_t y = 0; y < kH; ++y)
      for (int64_t x = rows[static_cast<size_t>(y)].first; x <= rows[static_cast<size_t>(y)].second; ++x)
        if (x >= box.left && x < box.right) Put(box, x, y, rgb, xorPen);
  }
};

struct Canvas {
  platform::Surface s;
  HDC dc;
  Canvas() {
    s.Resize(kW, kH, kPaper);
    dc = platform::CreateSurfaceDC(&s);
  }
  ~Canvas() { platform::DeleteSurfaceDC(dc); }
};

// The endpoints of the table: a fan around a centre through every octant and the axes,
// lines leaving the canvas and the clip box, far coordinates and single points.
std::vector<std::pair<POINT, POINT>> Lines() {
  std::vector<std::pair<POINT, POINT>> out;
  const POINT c{31, 23};
  for (int dx = -29; dx <= 29; dx += 29) {
    for (int dy = -21; dy <= 21; dy += 7) out.push_back({c, POINT{c.x + dx, c.y + dy}});
  }
  for (int dy = -21; dy <= 21; dy += 21) {
    for (int dx = -28; dx <= 28; dx += 4) out.push_back({c, POINT{c.x + dx, c.y + dy}});
  }
  const POINT extra[][2] = {
      {{-40, -30}, {100, 70}},  {{100, -5}, {-20, 60}},    {{5, 200}, {60, -150}}, {{-100000, 7}, {100000, 9}},
      {{13, -90000}, {17, 90000}}, {{-70000, -50000}, {70000, 50003}}, {{10, 10}, {10, 10}}, {{3, 40}, {4, 41}},
      {{62, 1}, {1, 46}},       {{0, 0}, {63, 47}},        {{63, 0}, {0, 47}},    {{20, 47}, {20, 0}},
  };
  for (const auto &e : extra) out.push_back({e[0], e[1]});
  return out;
}

struct DrawSetup {
  PenSpec pen;
  bool opaque;
  bool xorPen;
  bool clip;  // a clip box inside the canvas
  POINT viewport;
};

TEST(GdiLines, LineToAndPolylineDrawTheReferencePixels) {
  const DrawSetup setups[] = {
      {{PS_SOLID, 0}, true, false, false, {0, 0}},      {{PS_SOLID, 1}, true, false, true, {0, 0}},
      {{PS_SOLID, 1}, true, true, false, {3, -2}},      {{PS_DASH, 1}, true, false, false, {0, 0}},
      {{PS_DOT, 1}, false, false, true, {0, 0}},        {{PS_DASHDOT, 1}, true, true, false, {0, 0}},
      {{PS_DASHDOTDOT, 1}, true, false, true, {-5, 4}}, {{PS_DOT, 1}, true, false, false, {0, 0}},
      {{PS_SOLID, 2}, true, false, false, {0, 0}},      {{PS_SOLID, 3}, true, true, true, {0, 0}},
      {{PS_SOLID, 4}, true, false, true, {2, 1}},       {{PS_SOLID, 5}, true, false, false, {0, 0}},
      {{PS_DASH, 3}, true, false, false, {0, 0}},
  };
  const uint32_t rgb = 0x208020, bk = 0x501050;
  const auto lines = Lines();
  for (size_t si = 0; si < std::size(setups); ++si) {
    const DrawSetup &st = setups[si];
    const Box box = st.clip ? Box{8, 6, 56, 40} : Box{0, 0, kW, kH};
    // The canvas's DC set up for the case, and its pen put back and deleted.
    auto setUp = [&](Canvas &c) {
      HPEN pen = CreatePen(st.pen.style, st.pen.width, RGB(0x20, 0x80, 0x20));
      HGDIOBJ old = SelectObject(c.dc, pen);
      SetBkColor(c.dc, RGB(0x50, 0x10, 0x50));
      SetBkMode(c.dc, st.opaque ? OPAQUE : TRANSPARENT);
      if (st.xorPen) SetROP2(c.dc, R2_XORPEN);
      SetViewportOrgEx(c.dc, st.viewport.x, st.viewport.y, nullptr);
      if (st.clip) IntersectClipRect(c.dc, box.left - st.viewport.x, box.top - st.viewport.y, box.right - st.viewport.x,
                                     box.bottom - st.viewport.y);
      return std::pair<HPEN, HGDIOBJ>(pen, old);
    };
    auto tearDown = [](Canvas &c, std::pair<HPEN, HGDIOBJ> pen) {
      SelectObject(c.dc, pen.second);
      DeleteObject(pen.first);
    };
    // Each line alone with LineTo.
    for (size_t li = 0; li < lines.size(); ++li) {
      Canvas c;
      const auto pen = setUp(c);
      const auto [a, b] = lines[li];
      MoveToEx(c.dc, a.x, a.y, nullptr);
      LineTo(c.dc, b.x, b.y);
      Reference ref;
      ref.Line(box, st.pen, rgb, bk, st.opaque, st.xorPen, a.x + st.viewport.x, a.y + st.viewport.y,
               b.x + st.viewport.x, b.y + st.viewport.y, false);
      tearDown(c, pen);
      ASSERT_EQ(c.s.pixels, ref.px) << "setup " << si << " line " << li << " (" << a.x << "," << a.y << ")-("
                                    << b.x << "," << b.y << ")";
    }
    // The whole table as one polyline: the dash phase runs on from line to line, and XOR
    // drawing meets earlier lines.
    Canvas c;
    const auto pen = setUp(c);
    std::vector<POINT> pts;
    for (const auto &l : lines) pts.push_back(l.second);
    Polyline(c.dc, pts.data(), static_cast<int>(pts.size()));
    Reference ref;
    for (size_t i = 1; i < pts.size(); ++i)
      ref.Line(box, st.pen, rgb, bk, st.opaque, st.xorPen, pts[i - 1].x + st.viewport.x, pts[i - 1].y + st.viewport.y,
               pts[i].x + st.viewport.x, pts[i].y + st.viewport.y, false);
    tearDown(c, pen);
    EXPECT_EQ(c.s.pixels, ref.px) << "setup " << si << " polyline";
  }
}

}  // namespace
