// Pixels, lines, shapes, fills and blits. Everything is clipped to the target and the
// clip rectangle before it is rasterised, so far-away coordinates cost nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Gdi.h"
#include "platform/GdiInternal.h"

using namespace platform::gdi;

namespace {

using i128 = __int128;

// C++ division truncates towards zero, so a negative quotient with a remainder is lowered by one:
// -7 / 2 gives -3, and this returns -4. Pixel positions left of or above zero then round the same
// way as positive ones.
int64_t FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return static_cast<int64_t>(q);
}

// Dash patterns of the cosmetic pen styles, in pixels: on, off, on, off ...
const std::vector<int> &StylePattern(int style) {
  // An empty pattern means a solid line, and callers test for that before indexing. Each dash
  // pattern has an even number of entries, so wrapping from the last to the first always goes from
  // a gap to a dash; DrawLineDevice relies on this when it takes even entries as drawn.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
      solid{};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
  }
}

// The clip test is made in 64 bits before the coordinates are narrowed to int, so a far-away point
// cannot wrap round into the box.
void Plot(const Target &t, const RECT &box, int64_t x, int64_t y, uint32_t rgb, int rop2) {
  if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
  const int xi = static_cast<int>(x), yi = static_cast<int>(y);
  t.Put(xi, yi, rop2 == R2_COPYPEN ? rgb : Rop2Apply(rop2, rgb, t.Get(xi, yi)));
}

// Row coverage of a convex figure, filled once per pixel at the end.
struct RowCover {
  int top = 0;
  std::vector<int64_t> lo, hi;
  // A row starts with lo above hi, which marks it as empty until the first Add. A bottom at or
  // above top gives no rows at all.
  RowCover(int top_, int bottom) : top(top_) {
    const size_t n = static_cast<size_t>(std::max(0, bottom - top_));
    lo.assign(n, INT64_MAX);
    hi.assign(n, INT64_MIN);
  }
  // Widens the row's single span to take in x0..x1, both ends included. Anything between two added
  // spans counts as covered: 3..5 and then 9..11 give 3..11. That is right only for convex
  // figures. Rows outside the range are dropped.
  void Add(int64_t y, int64_t x0, int64_t x1) {
    if (y < top || y >= top + static_cast<int64_t>(lo.size())) return;
    const size_t i = static_cast<size_t>(y - top);
    lo[i] = std::min(lo[i], x0);
    hi[i] = std::max(hi[i], x1);
  }
};

// The device-space line from (x0, y0) to (x1, y1) in the DC's pen; the end point is drawn
// only when includeLast. Advances the DC's dash phase by the line's length in steps.
void DrawLineDevice(DC *dc, const Target &t, const RECT &box, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                    bool includeLast) {
  // The line is walked in n steps along its longer axis, the major one, with the minor coordinate
  // rounded at each step. Clipping cuts the range of step numbers rather than the end points, so
  // the visible pixels are the same ones the unclipped line would have. A missing or null pen
  // returns before the dash phase is touched.
  const Pen *pen = dc->st.pen;
  if (!pen || pen->style == PS_NULL) return;
  const uint32_t rgb = PenPixel(dc);
  const int rop2 = dc->st.rop2;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t n = std::max(adx, ady);
  const bool xMajor = adx >= ady;
  const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int64_t ms = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t dMinor = xMajor ? dy : dx;
  const int width = pen->width;
  {
    const int64_t reach = std::max(width, 1) + 1;
    NoteTouched(dc, box, std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
                std::max(y0, y1) + reach + 1);
  }
  // Wide lines have round ends and include their end point.
  const int64_t last = (includeLast || width > 1) ? n : n - 1;
  const int64_t phaseStart = dc->stylePhase;
  // Advanced by the full length before any clipping return, so the dashes of a following segment
  // fall in the same places even when this one is out of sight.
  dc->stylePhase += n;
  if (last < 0) return;
  // The centre of a wide pen may lie outside the box while its edge still reaches in, so the step
  // range is widened by the pen width.
  const int grow = width > 1 ? width : 0;
  const int64_t majLo = (xMajor ? box.left : box.top) - grow, majHi = (xMajor ? box.right : box.bottom) - 1 + grow;
  int64_t iLo, iHi;
  // Turns the box limits on the major axis into step numbers. With a box from 100 to 200, a line
  // going right from 0 keeps steps 100..199, and one going left from 250 keeps steps 51..150. The
  // loops therefore depend on the size of the box, not on the length of the line.
  if (ms > 0) {
    iLo = majLo - m0;
    iHi = majHi - m0;
  } else {
    iLo = m0 - majHi;
    iHi = m0 - majLo;
  }
  iLo = std::max<int64_t>(iLo, 0);
  iHi = std::min<int64_t>(iHi, last);
  if (iLo > iHi) return;
  const int64_t minLo = (xMajor ? box.top : box.left) - grow, minHi = (xMajor ? box.bottom : box.right) - 1 + grow;
  // The minor coordinate of step i is n0 + floor((2 i dMinor + n) / 2n): one division for
  // the first step, then a running remainder (|2 dMinor| <= 2n, so one carry per step).
  struct MinorWalk {
    // q is the minor offset of the current step and r the remainder, kept in 0..den - 1. The
    // fields are 128 bits wide because the product of a step number and a minor length can outgrow
    // 64 bits.
    i128 den = 0, stepNum = 0, r = 0;
    int64_t q = 0;
    // Can start at any step, so the part clipped off in front costs nothing. With n = 0 the offset
    // stays 0, which is right for the single step such a line has.
    void Start(int64_t i, int64_t n, int64_t dMinor) {
      if (n == 0) return;
      den = static_cast<i128>(2) * n;
      stepNum = static_cast<i128>(2) * dMinor;
      const i128 num = static_cast<i128>(2) * i * dMinor + n;
      q = FloorDiv(num, den);
      r = num - static_cast<i128>(q) * den;
    }
    // For n = 10 and dMinor = 4, den is 20, r starts at 10 and grows by 8 a step. It passes 20 at
    // steps 2 and 4, so q runs 0, 0, 1, 1, 2. Callers read q first and then call this.
    void Next() {
      r += stepNum;
      if (r >= den) {
        r -= den;
        ++q;
      } else if (r < 0) {
        r += den;
        --q;
      }
    }
  };
  MinorWalk walk;

  if (width <= 1) {
    // Major and minor coordinates are kept inside the box above, so every pixel drawn
    // lies inside it.
    const auto &pattern = StylePattern(pen->style);
    const bool opaqueGaps = !pattern.empty() && dc->st.bkMode == OPAQUE;
    const uint32_t bk = Px(dc->st.bkColor);
    auto put = [&](int64_t x, int64_t y, uint32_t c) {
      const int xi = static_cast<int>(x), yi = static_cast<int>(y);
      t.Put(xi, yi, rop2 == R2_COPYPEN ? c : Rop2Apply(rop2, c, t.Get(xi, yi)));
    };
    if (pattern.empty() && dMinor == 0) {  // horizontal or vertical: one span
      if (n0 < minLo || n0 > minHi) return;
      // Puts the ends in ascending order whichever way the line runs, so that the fills below can
      // go upwards from a.
      const int64_t a = ms > 0 ? m0 + iLo : m0 - iHi, b = ms > 0 ? m0 + iHi : m0 - iLo;
      if (xMajor && rop2 == R2_COPYPEN && t.bpp == 4) {
        auto *row = reinterpret_cast<uint32_t *>(t.At(static_cast<int>(a), static_cast<int>(n0)));
        std::fill(row, row + (b - a + 1), rgb & 0xFFFFFFu);
        return;
      }
      if (xMajor && rop2 == R2_COPYPEN) {  // three bytes a pixel
        uint8_t *p = t.At(static_cast<int>(a), static_cast<int>(n0));
        for (int64_t mj = a; mj <= b; ++mj, p += 3) {
          p[0] = static_cast<uint8_t>(rgb);
          p[1] = static_cast<uint8_t>(rgb >> 8);
          p[2] = static_cast<uint8_t>(rgb >> 16);
        }
        return;
      }
      for (int64_t mj = a; mj <= b; ++mj) put(xMajor ? mj : n0, xMajor ? n0 : mj, rgb);
      return;
    }
    walk.Start(iLo, n, dMinor);
    // The place in the dash pattern of step iLo: its entry and the pixels left in it.
    size_t entry = 0;
    int64_t left = 0;
    if (!pattern.empty()) {
      // Finds where in the pattern the first visible step falls. For PS_DASH the total is 24; at
      // phase 20 the 18 dash pixels are taken off, leaving 2 pixels into the gap, so entry is 1
      // and left is 4.
      int total = 0;
      for (int v : pattern) total += v;
      int64_t p = (phaseStart + iLo) % total;
      if (p < 0) p += total;
      while (p >= pattern[entry]) p -= pattern[entry++];
      left = pattern[entry] - p;
    }
    for (int64_t i = iLo; i <= iHi; ++i) {
      const int64_t mn = n0 + walk.q;
      // The walk and the dash counter move on before the minor clip test. If the test came first,
      // a skipped pixel would leave both behind and shift the rest of the line.
      walk.Next();
      const bool on = pattern.empty() || (entry % 2) == 0;
      if (!pattern.empty() && --left == 0) {
        entry = (entry + 1) % pattern.size();
        left = pattern[entry];
      }
      if (mn < minLo || mn > minHi) continue;
      const int64_t mj = m0 + ms * i;
      const int64_t x = xMajor ? mj : mn, y = xMajor ? mn : mj;
      if (on)
        put(x, y, rgb);
      else if (opaqueGaps)
        put(x, y, bk);
    }
    return;
  }

  // Wide pens: solid, round ends, the end point included; a line is convex, so each row
  // of its cover is one span and every pixel is drawn once (XOR stays exact).
  const double c = (width % 2 == 0) ? -0.5 : 0.0;
  const double r2 = (width / 2.0) * (width / 2.0) + 1e-9;
  const int oyHi = (width - 1) / 2;
  std::vector<std::pair<int, int>> disk;
  for (int oy = -(width / 2); oy <= oyHi; ++oy) {
    int a = INT32_MAX, b = INT32_MIN;
    for (int ox = -(width / 2); ox <= (width - 1) / 2; ++ox) {
      const double ddx = ox - c, ddy = oy - c;
      if (ddx * ddx + ddy * ddy <= r2) {
        a = std::min(a, ox);
        b = std::max(b, ox);
      }
    }
    disk.emplace_back(a, b);
  }
  // The disk is stamped into the cover at each step, not onto the target. Neighbouring stamps
  // overlap heavily, and painting them directly would apply operations such as XOR several times
  // to the same pixel.
  RowCover cover(box.top, box.bottom);
  walk.Start(iLo, n, dMinor);
  for (int64_t i = iLo; i <= iHi; ++i) {
    const int64_t mn = n0 + walk.q;
    walk.Next();
    if (mn < minLo || mn > minHi) continue;
    const int64_t mj = m0 + ms * i;
    const int64_t cx = xMajor ? mj : mn, cy = xMajor ? mn : mj;
    for (size_t k = 0; k < disk.size(); ++k) {
      if (disk[k].first > disk[k].second) continue;
      cover.Add(cy - (width / 2) + static_cast<int64_t>(k), cx + disk[k].first, cx + disk[k].second);
    }
  }
  for (size_t k = 0; k < cover.lo.size(); ++k) {
    if (cover.lo[k] > cover.hi[k]) continue;
    const int y = cover.top + static_cast<int>(k);
    // The cover knows only the rows of the box, so the columns are clipped here, and before the
    // narrowing to int.
    const int a = static_cast<int>(std::max<int64_t>(cover.lo[k], box.left));
    const int b = static_cast<int>(std::min<int64_t>(cover.hi[k], box.right - 1));
    for (int x = a; x <= b; ++x) t.Put(x, y, rop2 == R2_COPYPEN ? rgb : Rop2Apply(rop2, rgb, t.Get(x, y)));
  }
}

// Horizontal extent of row y (pixel centres) of a rectangle [l, r) x [t, b) with
// elliptic corners of radii rx, ry; false when the row misses it.
bool RowSpan(double l, double tp, double r, double b, double rx, double ry, int64_t y, int64_t *x0, int64_t *x1) {
  // A pixel belongs to the figure when its centre does. The results are the first and last column,
  // both included, and they are not yet clipped.
  if (r <= l || b <= tp) return false;
  const double py = static_cast<double>(y) + 0.5;
  if (py < tp || py > b) return false;
  // Radii larger than half the side are cut back, so opposite corners meet instead of overlapping.
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - tp) / 2);
  double inset = 0;
  if (rx > 0 && ry > 0) {
    double d = 0;
    if (py < tp + ry)
      d = tp + ry - py;
    else if (py > b - ry)
      d = py - (b - ry);
    if (d > 0) {
      // Solves the ellipse equation for this row. In a 10 x 10 circle, row 0 has its centre 4.5
      // above the middle, q = 1 - 0.81 = 0.19, the inset is about 2.82, and columns 3..6 are
      // covered.
      const double q = 1 - (d / ry) * (d / ry);
      if (q < 0) return false;
      inset = rx - rx * std::sqrt(q);
    }
  }
  const double a = std::ceil(l + inset - 0.5), e = std::floor(r - inset - 0.5);
  if (e < a) return false;
  *x0 = static_cast<int64_t>(a);
  *x1 = static_cast<int64_t>(e);
  return true;
}

// Rectangle, rounded rectangle and ellipse: outline with the pen, inside with the brush.
void DrawShape(DC *dc, int64_t l, int64_t tp, int64_t r, int64_t b, bool ellipse, double ew, double eh) {
  // Works with two nested figures, the outer edge of the pen and the inner one. In each row the
  // brush gets the inner span and the pen what is left of the outer span, so no pixel is painted
  // twice and operations that read the target stay exact.
  Target t;
  RECT box;
  if (!TargetOf(dc, &t) || !ClipBox(dc, t, &box)) return;
  if (l > r) std::swap(l, r);
  if (tp > b) std::swap(tp, b);
  const Pen *pen = dc->st.pen;
  const bool noPen = !pen || pen->style == PS_NULL;
  const int w = noPen ? 0 : pen->width;
  double ol, ot, orr, ob;
  if (noPen) {  // a figure without outline is one pixel smaller, as on Windows
    ol = l;
    ot = tp;
    orr = r - 1;
    ob = b - 1;
  } else {
    // Spreads the pen over both sides of the boundary: width 3 moves the outer edge out by 1.
    // PS_INSIDEFRAME does not move it, so the whole pen width lies within the given rectangle.
    const int inf = (pen->style == PS_INSIDEFRAME) ? 0 : (w - 1) / 2;
    ol = l - inf;
    ot = tp - inf;
    orr = r + inf;
    ob = b + inf;
  }
  const double orx = ellipse ? (orr - ol) / 2 : ew / 2, ory = ellipse ? (ob - ot) / 2 : eh / 2;
  // The inner figure is the outer one less the pen width on each side. A rectangle from 0 to 10
  // with a pen of width 1 has an inner part from 1 to 9, leaving columns 0 and 9 for the pen.
  const double il = ol + w, it = ot + w, ir = orr - w, ib = ob - w;
  // The corner radii shrink by the pen width as well, which keeps the outline even around the
  // bend. Once the pen is wider than the radius, the inner corners are square.
  const double irx = ellipse ? (ir - il) / 2 : std::max(0.0, orx - w), iry = ellipse ? (ib - it) / 2 : std::max(0.0, ory - w);
  const uint32_t penRgb = PenPixel(dc);
  const int rop2 = dc->st.rop2;
  const int64_t y0 = std::max<int64_t>(box.top, static_cast<int64_t>(std::floor(ot)));
  const int64_t y1 = std::min<int64_t>(box.bottom - 1, static_cast<int64_t>(std::ceil(ob)));
  for (int64_t y = y0; y <= y1; ++y) {
    int64_t a0, a1, b0 = 0, b1 = -1;
    if (!RowSpan(ol, ot, orr, ob, orx, ory, y, &a0, &a1)) continue;
    const bool inner = RowSpan(il, it, ir, ib, irx, iry, y, &b0, &b1);
    const int yi = static_cast<int>(y);
    // RowSpan includes the last column while FillSpan takes an exclusive end, hence the + 1.
    if (inner) FillSpan(dc, t, box, dc->st.brush, yi, b0, b1 + 1, rop2);
    if (noPen) continue;
    auto outline = [&](int64_t s, int64_t e) {
      const int64_t a = std::max<int64_t>(s, box.left), z = std::min<int64_t>(e, box.right - 1);
      for (int64_t x = a; x <= z; ++x) {
        const int xi = static_cast<int>(x);
        t.Put(xi, yi, rop2 == R2_COPYPEN ? penRgb : Rop2Apply(rop2, penRgb, t.Get(xi, yi)));
      }
    };
    // Rows within the pen's thickness at the top and bottom have no inner part, so the pen takes
    // the whole width. Elsewhere it takes the pieces to the left and right of the inner span.
    if (!inner) {
      outline(a0, a1);
    } else {
      outline(a0, b0 - 1);
      outline(b1 + 1, a1);
    }
  }
  const Brush *brush = dc->st.brush;
  if (RecordingTexts() && !ellipse && ew <= 0 && eh <= 0 && rop2 == R2_COPYPEN && brush && brush->style == BS_SOLID)
    NotePaint(dc, box, l, tp, r, b);
}

// Makes the next dash pattern begin at its first pixel. MoveToEx calls it and LineTo does not, so
// the dashes run on through a chain of LineTo calls.
void StartLine(DC *dc) { dc->stylePhase = 0; }

// The drawing target and the device position of the logical point x, y when the point lies
// inside the DC's clip box; false otherwise. Called with the GDI lock held.
bool PixelAt(DC *dc, int x, int y, Target *t, int *dx, int *dy) {
  // Accepts a null DC, so callers can hand over the result of AsDC unchecked. The device position
  // is written only on success.
  RECT box;
  if (!dc || !TargetOfPart(dc, t) || !ClipBox(dc, *t, &box)) return false;
  const int64_t px = DevX(dc, x), py = DevY(dc, y);
  if (px < box.left || px >= box.right || py < box.top || py >= box.bottom) return false;
  *dx = static_cast<int>(px);
  *dy = static_cast<int>(py);
  return true;
}

// Rectangle, Ellipse and RoundRect: the outline with the pen and the inside with the brush.
BOOL Shape(HDC hdc, int left, int top, int right, int bottom, bool ellipse, int ew, int eh) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  DrawShape(dc, DevX(dc, left), DevY(dc, top), DevX(dc, right), DevY(dc, bottom), ellipse, ew, eh);
  return TRUE;
}

}  // namespace

// ---- Pixels ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  GDI_LOCK;
  Target t;
  int dx, dy;
  DC *dc = AsDC(hdc);
  // A pixel outside the clip box is an error result here, not a silent success as with the shapes
  // and fills.
  if (!PixelAt(dc, x, y, &t, &dx, &dy)) return CLR_INVALID;
  NoteTouched(dc, RECT{dx, dy, dx + 1, dy + 1}, dx, dy, dx + 1, dy + 1);
  t.Put(dx, dy, Px(color));
  // This is the colour that was asked for, not one read back. With the top byte cleared it can
  // never equal CLR_INVALID, which SetPixelV depends on.
  return color & 0xFFFFFFu;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  GDI_LOCK;
  Target t;
  int dx, dy;
  if (!PixelAt(AsDC(hdc), x, y, &t, &dx, &dy)) return CLR_INVALID;
  return platform::ColorFromPixel(t.Get(dx, dy));
}

// ---- Lines ----

BOOL MoveToEx(HDC hdc, int x, int y, POINT *previous) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  // The position is kept in logical coordinates and converted when a line is drawn, so a change of
  // mapping between the two calls affects the starting point.
  if (previous) *previous = dc->st.pos;
  dc->st.pos = POINT{x, y};
  StartLine(dc);
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT *position) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !position) return FALSE;
  *position = dc->st.pos;
  return TRUE;
}

// The end point is left out: from (0, 0) to (10, 0) columns 0..9 are drawn. The next LineTo begins
// with the missing pixel, so joints are painted once with a thin pen. The position moves even when
// nothing can be drawn.
BOOL LineTo(HDC hdc, int x, int y) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  Target t;
  RECT box;
  if (TargetOfPart(dc, &t) && ClipBox(dc, t, &box))
    DrawLineDevice(dc, t, box, DevX(dc, dc->st.pos.x), DevY(dc, dc->st.pos.y), DevX(dc, x), DevY(dc, y), false);
  dc->st.pos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT *points, int count) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  Target t;
  RECT box;
  if (!TargetOfPart(dc, &t) || !ClipBox(dc, t, &box)) return TRUE;
  // The figure starts its own dash pattern, which runs on round its corners. The saved phase is
  // put back afterwards because the current position is not used or moved, and a chain of LineTo
  // calls must carry on undisturbed.
  const int64_t savedPhase = dc->stylePhase;
  StartLine(dc);
  for (int i = 1; i < count; ++i)
    DrawLineDevice(dc, t, box, DevX(dc, points[i - 1].x), DevY(dc, points[i - 1].y), DevX(dc, points[i].x),
                   DevY(dc, points[i].y), false);
  dc->stylePhase = savedPhase;
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT *points, DWORD count) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !points) return FALSE;
  // LineTo takes the GDI lock again while it is held here, so the lock has to be re-entrant. Going
  // through LineTo also carries the current position and the dash phase along.
  for (DWORD i = 0; i < count; ++i) LineTo(hdc, points[i].x, points[i].y);
  return TRUE;
}

// ---- Shapes ----

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return Shape(hdc, left, top, right, bottom, false, 0, 0);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return Shape(hdc, left, top, right, bottom, true, 0, 0);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ew, int eh) {
  // ew and eh are the full width and height of the corner ellipse; DrawShape halves them, so ew =
  // 10 rounds with a radius of 5. Their sign is ignored.
  return Shape(hdc, left, top, right, bottom, false, std::abs(ew), std::abs(eh));
}

// Fills first and draws the outline on top. Each row collects its crossings with the edges, sorts
// them from left to right and fills between neighbours. Two points are accepted: they enclose
// nothing, and the outline runs there and back.
BOOL Polygon(HDC hdc, const POINT *points, int count) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  Target t;
  RECT box;
  if (!TargetOf(dc, &t) || !ClipBox(dc, t, &box)) return TRUE;
  std::vector<std::pair<int64_t, int64_t>> pts;
  pts.reserve(static_cast<size_t>(count));
  int64_t minY = INT64_MAX, maxY = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    pts.emplace_back(DevX(dc, points[i].x), DevY(dc, points[i].y));
    minY = std::min(minY, pts.back().second);
    maxY = std::max(maxY, pts.back().second);
  }
  // Inside: scan rows at integer y; a pixel is inside when its x lies in [left, right).
  const int64_t y0 = std::max<int64_t>(minY, box.top), y1 = std::min<int64_t>(maxY - 1, box.bottom - 1);
  std::vector<std::pair<double, int>> xs;
  for (int64_t y = y0; y <= y1; ++y) {
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto &a = pts[i];
      const auto &b = pts[(i + 1) % pts.size()];
      if (a.second == b.second) continue;
      const bool down = a.second < b.second;
      const auto &lo = down ? a : b;
      const auto &hi = down ? b : a;
      // An edge owns its upper end row but not its lower one. Where one edge covers rows 0..5 and
      // the next 5..9, row 5 belongs to the second alone, so a shared vertex is not counted twice.
      // Horizontal edges own no row and are skipped above.
      if (y < lo.second || y >= hi.second) continue;
      const double x = static_cast<double>(lo.first) + static_cast<double>(y - lo.second) *
                                                           static_cast<double>(hi.first - lo.first) /
                                                           static_cast<double>(hi.second - lo.second);
      xs.emplace_back(x, down ? 1 : -1);
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
      wind += xs[k].second;
      // ALTERNATE fills after every other crossing; otherwise the sum of the edge directions must
      // differ from zero. For two nested squares drawn in the same direction the sums are 1, 2, 1,
      // 0: the inner square is filled by winding and left as a hole by ALTERNATE.
      const bool inside = dc->st.polyFillMode == ALTERNATE ? (k % 2) == 0 : wind != 0;
      if (inside && k + 1 < xs.size()) {
        // Rounding both ends up gives a half-open span: crossings at 2.3 and 5.0 fill columns 3
        // and 4. Figures that share an edge thus neither overlap nor leave a gap along it.
        const double xa = std::ceil(xs[k].first), xb = std::ceil(xs[k + 1].first);
        FillSpan(dc, t, box, dc->st.brush, static_cast<int>(y), static_cast<int64_t>(xa), static_cast<int64_t>(xb),
                 dc->st.rop2);
      }
    }
  }
  const int64_t savedPhase = dc->stylePhase;
  StartLine(dc);
  for (int i = 0; i < count; ++i) {
    const auto &a = pts[static_cast<size_t>(i)];
    // The modulo joins the last point back to the first, so the caller need not repeat the
    // starting point.
    const auto &b = pts[static_cast<size_t>((i + 1) % count)];
    DrawLineDevice(dc, t, box, a.first, a.second, b.first, b.second, false);
  }
  dc->stylePhase = savedPhase;
  return TRUE;
}

namespace {
HBRUSH BrushArg(HBRUSH brush) {
  // FillRect and FrameRect take a system colour index + 1 in place of a brush.
  const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // COLOR_WINDOW is 5, so a caller passing COLOR_WINDOW + 1 arrives here with 6 and gets the brush
  // for index 5. The offset keeps index 0 apart from a null handle.
  if (v >= 1 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
  return brush;
}
}  // namespace

int FillRect(HDC hdc, const RECT *rect, HBRUSH brush) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  Brush *b = AsBrush(BrushArg(brush));
  if (!dc || !rect || !b) return 0;
  Target t;
  RECT box;
  // A figure that is wholly clipped away still counts as success; 0 is kept for bad arguments.
  if (!TargetOfPart(dc, &t) || !ClipBox(dc, t, &box)) return 1;
  NoteTouched(dc, box, DevX(dc, rect->left), DevY(dc, rect->top), DevX(dc, rect->right), DevY(dc, rect->bottom));
  FillRectDevice(dc, t, box, b, DevX(dc, rect->left), DevY(dc, rect->top), DevX(dc, rect->right),
                 DevY(dc, rect->bottom), -1);
  if (RecordingTexts() && b->style != BS_NULL)
    NotePaint(dc, box, DevX(dc, rect->left), DevY(dc, rect->top), DevX(dc, rect->right), DevY(dc, rect->bottom));
  return 1;
}

int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  Brush *b = AsBrush(BrushArg(brush));
  if (!dc || !rect || !b) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  Target t;
  RECT box;
  if (!TargetOf(dc, &t) || !ClipBox(dc, t, &box)) return 1;
  const int64_t l = DevX(dc, rect->left), tp = DevY(dc, rect->top), r = DevX(dc, rect->right),
                bt = DevY(dc, rect->bottom);
  // The top and bottom rows take the full width and the sides only the rows between them, so
  // corners are not filled twice. A rectangle one pixel high or wide has its two opposite edges in
  // the same place, and the second one is skipped.
  FillRectDevice(dc, t, box, b, l, tp, r, tp + 1, -1);
  if (bt - 1 > tp) FillRectDevice(dc, t, box, b, l, bt - 1, r, bt, -1);
  FillRectDevice(dc, t, box, b, l, tp + 1, l + 1, bt - 1, -1);
  if (r - 1 > l) FillRectDevice(dc, t, box, b, r - 1, tp + 1, r, bt - 1, -1);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT *rect) {
  if (!rect) return FALSE;
  // DSTINVERT needs neither source nor brush, and applying it twice brings the old pixels back.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT *rect) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !rect) return FALSE;
  Target t;
  RECT box;
  if (!TargetOf(dc, &t) || !ClipBox(dc, t, &box)) return TRUE;
  const int64_t l = DevX(dc, rect->left), tp = DevY(dc, rect->top), r = DevX(dc, rect->right) - 1,
                b = DevY(dc, rect->bottom) - 1;
  if (r < l || b < tp) return TRUE;
  // Every other pixel of the frame is inverted; each pixel once.
  auto inv = [&](int64_t x, int64_t y) {
    // The dots follow device coordinates, not the corner of the rectangle. Because they are XORed,
    // drawing the same frame again removes it.
    if (((x + y) & 1) == 0) Plot(t, box, x, y, 0xFFFFFFu, R2_XORPEN);
  };
  // Cutting the loop to just beyond the box bounds the work for huge rectangles; Plot then makes
  // the exact test. The extra pixel on each side is harmless.
  const int64_t xa = std::max<int64_t>(l, box.left - 1), xb = std::min<int64_t>(r, box.right);
  for (int64_t x = xa; x <= xb; ++x) {
    inv(x, tp);
    if (b != tp) inv(x, b);
  }
  // The corners were handled with the horizontal edges. Visiting them again would XOR them back to
  // their old colour.
  const int64_t ya = std::max<int64_t>(tp + 1, box.top - 1), yb = std::min<int64_t>(b - 1, box.bottom);
  for (int64_t y = ya; y <= yb; ++y) {
    inv(l, y);
    if (r != l) inv(r, y);
  }
  return TRUE;
}

// ---- Blits ----

namespace {

// The third byte of the code is a truth table of eight results, indexed by pattern (4), source (2)
// and destination (1). The source matters if entries that differ only in that bit have different
// results. SRCCOPY, 0xCC, compares 0x33 with 0x00 and uses it; PATCOPY, 0xF0, compares 0x30 with
// 0x30 and does not.
bool UsesSource(DWORD rop) {
  const int r = static_cast<int>((rop >> 16) & 0xFF);
  return ((r >> 2) & 0x33) != (r & 0x33);
}
// The same test on the pattern bit, which separates the two halves of the table: 0xF0 compares 0xF
// with 0x0, 0xCC compares 0xC with 0xC.
bool UsesPattern(DWORD rop) {
  const int r = static_cast<int>((rop >> 16) & 0xFF);
  return ((r >> 4) & 0x0F) != (r & 0x0F);
}

struct SourceView {
  Target t;
  std::vector<uint32_t> copy;  // when source and destination share memory
  int width = 0, height = 0;
  // Returns false outside the source, and Blit then leaves the destination pixel alone. A filled
  // copy takes precedence over the live target.
  bool Get(int64_t x, int64_t y, uint32_t *rgb) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    if (!copy.empty())
      *rgb = copy[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    else
      *rgb = t.Get(static_cast<int>(x), static_cast<int>(y));
    return true;
  }
};

// Shared body of BitBlt, StretchBlt and PatBlt in device coordinates.
BOOL Blit(DC *dst, int64_t x, int64_t y, int64_t w, int64_t h, DC *src, int64_t sx, int64_t sy, int64_t sw,
          int64_t sh, DWORD rop) {
  Target t;
  RECT box;
  if (!TargetOfPart(dst, &t) || !ClipBox(dst, t, &box)) return TRUE;
  const int r3 = static_cast<int>((rop >> 16) & 0xFF);
  const bool needSrc = UsesSource(rop);
  SourceView sv;
  if (needSrc) {
    if (!src) return FALSE;
    if (!TargetOfPart(src, &sv.t)) return FALSE;
    sv.width = sv.t.width;
    sv.height = sv.t.height;
    // A window scrolled within itself would otherwise read pixels already overwritten. The
    // snapshot is taken before the first write and covers the whole source.
    if (sv.t.base == t.base) {
      sv.copy.resize(static_cast<size_t>(sv.width) * static_cast<size_t>(sv.height));
      for (int yy = 0; yy < sv.height; ++yy)
        for (int xx = 0; xx < sv.width; ++xx)
          sv.copy[static_cast<size_t>(yy) * static_cast<size_t>(sv.width) + static_cast<size_t>(xx)] = sv.t.Get(xx, yy);
    }
  }
  // Negative sizes mirror (StretchBlt); normalise the destination to a positive box.
  bool mirrorX = false, mirrorY = false;
  // The starting pixel stays part of the box: position 20 with size -10 becomes position 11 with
  // size 10, which covers 11..20. The flag is toggled, not set, so a negative size on both source
  // and destination cancels out.
  auto normalise = [](int64_t &at, int64_t &size, bool &mirror) {
    if (size >= 0) return;
    at += size + 1;
    size = -size;
    mirror = !mirror;
  };
  normalise(x, w, mirrorX);
  normalise(y, h, mirrorY);
  normalise(sx, sw, mirrorX);
  normalise(sy, sh, mirrorY);
  if (w == 0 || h == 0) return TRUE;
  if (RecordingTexts()) {
    const int r2 = static_cast<int>((rop >> 16) & 0xFF);
    const bool usesDest = ((r2 >> 1) & 0x55) != (r2 & 0x55);
    NoteBlit(dst, box, x, y, w, h, !usesDest, needSrc ? src : nullptr, sx, sy, sw, sh, mirrorX, mirrorY);
  }
  const int64_t x0 = std::max<int64_t>(x, box.left), x1 = std::min<int64_t>(x + w, box.right);
  const int64_t y0 = std::max<int64_t>(y, box.top), y1 = std::min<int64_t>(y + h, box.bottom);
  if (x0 >= x1 || y0 >= y1) return TRUE;
  NoteTouched(dst, box, x0, y0, x1, y1);
  const bool needPat = UsesPattern(rop);
  const Brush *brush = dst->st.brush;
  const bool stretch = sw != w || sh != h;
  // A snapshot rules out the row copy because its pixels are not in the source target's memory. It
  // also means that memcpy below does not work within one shared target.
  const bool plainCopy = r3 == 0xCC && !stretch && !mirrorX && !mirrorY && sv.copy.empty();
  for (int64_t yy = y0; yy < y1; ++yy) {
    int64_t syy = 0;
    if (needSrc) {
      int64_t rel = yy - y;
      if (mirrorY) rel = h - 1 - rel;
      // Samples at the centre of the destination pixel. Shrinking 4 rows to 2 reads rows 1 and 3;
      // enlarging 2 rows to 4 reads 0, 0, 1, 1. The offset is worked out in 128 bits.
      syy = sy + (stretch ? FloorDiv(static_cast<i128>(2 * rel + 1) * sh, static_cast<i128>(2) * h) : rel);
    }
    // A row outside the source falls through to the loop below, where each source read fails and
    // the destination stays as it is.
    if (plainCopy && syy >= 0 && syy < sv.height) {
      // Trims the row to the columns the source has. With x = 10, sx = -3, a source 5 wide and
      // columns 10..19 visible, a moves to 13, sa to 0 and b to 18.
      int64_t sa = sx + (x0 - x), a = x0, b = x1;
      if (sa < 0) {
        a -= sa;
        sa = 0;
      }
      if (sa + (b - a) > sv.width) b = a + (sv.width - sa);
      if (a < b) {
        const int si = static_cast<int>(sa), ai = static_cast<int>(a), yi = static_cast<int>(yy);
        const int n = static_cast<int>(b - a);
        if (t.bpp == sv.t.bpp) {  // same layout: the row's bytes as they are
          std::memcpy(t.At(ai, yi), sv.t.At(si, static_cast<int>(syy)), static_cast<size_t>(n) * t.bpp);
        } else {
          for (int k = 0; k < n; ++k) t.Put(ai + k, yi, sv.t.Get(si + k, static_cast<int>(syy)));
        }
      }
      continue;
    }
    for (int64_t xx = x0; xx < x1; ++xx) {
      const int xi = static_cast<int>(xx), yi = static_cast<int>(yy);
      uint32_t s = 0, p = 0;
      if (needSrc) {
        int64_t rel = xx - x;
        if (mirrorX) rel = w - 1 - rel;
        const int64_t sxx = sx + (stretch ? FloorDiv(static_cast<i128>(2 * rel + 1) * sw, static_cast<i128>(2) * w) : rel);
        if (!sv.Get(sxx, syy, &s)) continue;  // outside the source: left alone
      }
      if (needPat && !BrushPixel(dst, brush, xi, yi, &p)) {
        // Without a brush, or with a null one, there is no pattern to combine, so the pixel is
        // left alone.
        if (!brush || brush->style == BS_NULL) continue;
      }
      const uint32_t d = t.Get(xi, yi);
      t.Put(xi, yi, r3 == 0xCC ? s : Rop3Apply(r3, p, s, d));
    }
  }
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, DWORD rop) {
  GDI_LOCK;
  DC *dst = AsDC(hdst);
  if (!dst) return FALSE;
  DC *src = AsDC(hsrc);
  if (UsesSource(rop) && !src) return FALSE;
  // The same width and height serve for both sides, so negative values flip source and destination
  // alike and the picture is not mirrored.
  return Blit(dst, DevX(dst, x), DevY(dst, y), width, height, src, src ? DevX(src, srcX) : 0,
              src ? DevY(src, srcY) : 0, width, height, rop);
}

BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  GDI_LOCK;
  DC *dst = AsDC(hdst);
  if (!dst) return FALSE;
  DC *src = AsDC(hsrc);
  // The source DC and its size are checked only if the raster operation reads the source, so a
  // fill through StretchBlt may pass a null DC.
  if (UsesSource(rop) && (!src || srcWidth == 0 || srcHeight == 0)) return FALSE;
  return Blit(dst, DevX(dst, x), DevY(dst, y), width, height, src, src ? DevX(src, srcX) : 0,
              src ? DevY(src, srcY) : 0, srcWidth, srcHeight, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  // Operations that read a source are refused, since this call has none to offer.
  if (!dc || UsesSource(rop)) return FALSE;
  return Blit(dc, DevX(dc, x), DevY(dc, y), width, height, nullptr, 0, 0, width, height, rop);
}

// ---- 3D edges ----

BOOL DrawEdge(HDC hdc, RECT *rect, UINT edge, UINT flags) {
  // Draws up to two rings of one pixel, each taking its sides off r, so the inner ring and the
  // middle fit inside what was drawn before. Painting goes through FillRect, which takes the lock
  // on each call.
  if (!rect) return FALSE;
  RECT r = *rect;
  auto line = [hdc](int l, int t, int rr, int b, int sysColor) {
    if (rr <= l || b <= t) return;
    RECT x{l, t, rr, b};
    FillRect(hdc, &x, GetSysColorBrush(sysColor));
  };
  // One ring of the edge: top-left and bottom-right colours.
  auto ring = [&](int topLeft, int bottomRight) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (flags & BF_MONO) topLeft = bottomRight = COLOR_WINDOWFRAME;
    // Tested after BF_MONO, so the flat colour wins when both flags are set.
    if (flags & BF_FLAT) topLeft = bottomRight = COLOR_3DSHADOW;
    if (flags & BF_TOP) line(r.left, r.top, r.right, r.top + 1, topLeft);
    if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom, topLeft);
    // Drawn after the top and left sides, so the corner pixels they share end up in the
    // bottom-right colour.
    if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, bottomRight);
    // Only the sides that were drawn move inwards; a side without its flag stays put for the next
    // ring and the middle.
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
  };
  const bool soft = (flags & BF_SOFT) != 0;
  // The outer ring must come first because it shrinks r. If a raised and a sunken bit are both set
  // for a ring, raised wins.
  if (edge & BDR_RAISEDOUTER)
    ring(soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  else if (edge & BDR_SUNKENOUTER)
    ring(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT);
  if (edge & BDR_RAISEDINNER)
    ring(soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW);
  else if (edge & BDR_SUNKENINNER)
    ring(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    FillRect(hdc, &r, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
  // Hands back the area inside the edges: a 10 x 10 rectangle with two full rings comes back as
  // 2..8 in both directions.
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}
