// The output painter: CNrIndex::Draw paints a calculated formula's outputs (lines,
// sticks, dots, candles, bars, tower blocks, volume-by-price bands) and its drawing calls
// into one pane of the chart's back buffer, for the visible bars, and then the formulas
// chained behind it.
//
// Only visible positions are visited (DRAWLINE's pairs and POLYLINE's start search look
// further left); each visit finds its bar by binary search. One-pixel shapes and the
// label arrows are written straight into the pixel block, and equal consecutive line
// points are not drawn again. Every GDI object is made and released within the call.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chartdraw/ChartFlags.h"
#include "chartdraw/DibBitmap.h"
#include "formula/CNrIndex.h"
#include "formula/NrPaneHelpers.h"
#include "formula/NrPanePaint.h"
#include "formula/NrTowerRecord.h"

namespace {

constexpr int32_t kNoPoint = INT32_MAX;
constexpr int kMarkSpacing = 70;  // pixels between two selection marks of an output
constexpr int kBandPitch = 15;    // rows per volume-by-price band
constexpr int kMaxBands = 128;
constexpr BYTE kBandAlpha = 72;

// The points where a selected output shows its marks: the first one and then each point
// at least 70 pixels right of the previous mark.
class MarkTrail {
 public:
  void Offer(int x, int y) {
    if (!points_.empty() && x - points_.back().x < kMarkSpacing) return;
    points_.push_back(POINT{x, y});
  }
  // Five horizontal lines from x - 2 to x + 3 on rows y - 2 to y + 2 with a white pen in
  // XOR mode, so the pixels beneath are inverted.
  void Draw(HDC dc) const {
    if (points_.empty()) return;
    NrPenScope pen(dc, 1, RGB(255, 255, 255));
    const int oldRop = SetROP2(dc, R2_XORPEN);
    for (const POINT &p : points_) {
      for (int row = p.y - 2; row <= p.y + 2; ++row) NrLine(dc, p.x - 2, row, p.x + 3, row);
    }
    SetROP2(dc, oldRop);
  }

 private:
  std::vector<POINT> points_;
};

// Pens and brushes of one output in the rising, falling and flat colours.
struct PriceObjects {
  COLORREF up, down, flat;
  HPEN penUp, penDown, penFlat;
  HBRUSH brushUp = nullptr, brushDown = nullptr;
  HGDIOBJ oldPen;
  HDC dc;

  PriceObjects(HDC d, bool own, COLORREF colour, bool brushes) : dc(d) {
    up = own ? colour : NrTableColour(kNrColourRising);
    down = own ? colour : NrTableColour(kNrColourFalling);
    flat = own ? colour : (NrTableColour(kNrColourBackground) ^ 0xFFFFFFu);
    penUp = CreatePen(PS_SOLID, 1, up);
    penDown = CreatePen(PS_SOLID, 1, down);
    penFlat = CreatePen(PS_SOLID, 1, flat);
    if (brushes) {
      brushUp = CreateSolidBrush(up);
      brushDown = CreateSolidBrush(down);
    }
    oldPen = SelectObject(dc, penUp);
  }
  ~PriceObjects() {
    SelectObject(dc, oldPen);
    DeleteObject(penUp);
    DeleteObject(penDown);
    DeleteObject(penFlat);
    if (brushUp) DeleteObject(brushUp);
    if (brushDown) DeleteObject(brushDown);
  }
  PriceObjects(const PriceObjects &) = delete;
  PriceObjects &operator=(const PriceObjects &) = delete;

  // Selects the pen of a bar by its open against its close.
  void SelectFor(uint32_t open, uint32_t close) const {
    SelectObject(dc, open > close ? penDown : (open == close ? penFlat : penUp));
  }
};

class Painter {
 public:
  Painter(CNrIndex &f, EDibBitmap &dib, const NrPaneView &view, const NrPaneScale &scale, bool antialias)
      : f_(f), dib_(dib), dc_(dib.dc), view_(view), s_(scale), antialias_(antialias), divisor_(NrPriceDivisor(f)) {}

  void Run();

 private:
  double Price(uint32_t raw) const { return divisor_ ? static_cast<double>(raw) / divisor_ : 0.0; }
  int YPrice(uint32_t raw) const { return s_.Y(Price(raw)); }
  int BarOf(uint32_t p) const { return NrBarOf(f_, view_, p); }

  void FindExtremes();
  void DrawOutput(const CNrIndexVariable &v);
  // Rows of a bar's prices.
  struct BarRows {
    int open, high, low, close;
  };
  void DrawPriceBars(const CNrIndexVariable &v, const BarRecord *copies, MarkTrail &marks);
  void DrawCandle(const PriceObjects &objects, const BarRecord &r, const BarRows &rows, int l, int right, bool own,
                  COLORREF colour);
  void DrawBar(const BarRecord &r, const BarRows &rows, int l, int right, bool own, COLORREF colour);
  void DrawTowers(const CNrIndexVariable &v, const TowerRecord *towers, MarkTrail &marks);
  void DrawVolumeSticks(const CNrIndexVariable &v, const double *values, MarkTrail &marks);
  void DrawSticks(const CNrIndexVariable &v, const double *values, MarkTrail &marks);
  void DrawPoints(const CNrIndexVariable &v, const double *values, MarkTrail &marks);
  void DrawLine(const CNrIndexVariable &v, const double *values, MarkTrail &marks);
  void DrawBands(const double *values);
  void PriceLabel(int xm, int y, uint32_t price, bool highest);
  void SinglePixel(int x, int y, bool own, COLORREF colour, uint32_t open, uint32_t close);
  void DrawBlock(const PriceObjects &objects, bool rising, int l, int r, int y0, int y1, bool hollow);
  void DrawCalls(bool pictures);
  void Hand(CNrIndexDraw &d, uint32_t p, int bar, int32_t previous, int previousBar);

  CNrIndex &f_;
  EDibBitmap &dib_;
  HDC dc_;
  NrPaneView view_;
  NrPaneScale s_;
  bool antialias_;
  uint32_t divisor_;
  bool haveExtremes_ = false;
  uint32_t highest_ = 0, lowest_ = 0;
};

void Painter::Run() {
  FindExtremes();
  HFONT font = NrCreateLabelFont();
  HGDIOBJ oldFont = SelectObject(dc_, font);
  const COLORREF oldText = SetTextColor(dc_, NrTableColour(kNrColourLabel));
  const int oldMode = SetBkMode(dc_, TRANSPARENT);
  DrawCalls(true);
  for (CNrIndexVariable *v = f_.variables; v; v = v->next) DrawOutput(*v);
  DrawCalls(false);
  SetBkMode(dc_, oldMode);
  SetTextColor(dc_, oldText);
  SelectObject(dc_, oldFont);
  DeleteObject(font);
}

// The highest high and lowest low of the first shown candle or bar output, for the
// price labels.
void Painter::FindExtremes() {
  for (const CNrIndexVariable *v = f_.variables; v; v = v->next) {
    if (!NrOutputShown(*v) || (v->style != kNrStyleKStick && v->style != kNrStyleBarStick)) continue;
    const BarRecord *copies = NrOutputValues<BarRecord>(*v, f_.barCount);
    if (!copies) return;
    for (uint32_t p = view_.first; p < view_.End(); ++p) {
      const int b = BarOf(p);
      if (b < 0) continue;
      const BarRecord &r = copies[b];
      if (!haveExtremes_ || r.high > highest_) highest_ = r.high;
      if (!haveExtremes_ || r.low < lowest_) lowest_ = r.low;
      haveExtremes_ = true;
    }
    return;
  }
}

void Painter::DrawOutput(const CNrIndexVariable &v) {
  if (!NrOutputShown(v)) return;
  MarkTrail marks;
  const uint32_t n = f_.barCount;
  switch (v.style) {
    case kNrStyleKStick:
    case kNrStyleBarStick: {
      const BarRecord *copies = NrOutputValues<BarRecord>(v, n);
      if (!copies) return;
      DrawPriceBars(v, copies, marks);
      break;
    }
    case kNrStyleTowerStick: {
      const TowerRecord *towers = NrOutputValues<TowerRecord>(v, n);
      if (!towers) return;
      DrawTowers(v, towers, marks);
      break;
    }
    case kNrStylePointFigure: return;
    default: {
      if (v.style > kNrStyleSslNorvInternal) return;
      const double *values = NrOutputValues<double>(v, n);
      if (!values) return;
      switch (v.style) {
        case kNrStyleVolStick: DrawVolumeSticks(v, values, marks); break;
        case kNrStyleColorStick:
        case kNrStyleStick: DrawSticks(v, values, marks); break;
        case kNrStyleCircleDot:
        case kNrStylePointDot:
        case kNrStyleCrossDot: DrawPoints(v, values, marks); break;
        case kNrStyleSslNorvInternal:
          DrawBands(values);
          DrawLine(v, values, marks);
          break;
        default: DrawLine(v, values, marks); break;
      }
      break;
    }
  }
  if (f_.selected) marks.Draw(dc_);
}

// One pixel of a candle or bar too narrow for a line: the output's colour, else the
// falling colour for a falling bar and the rising colour for any other.
void Painter::SinglePixel(int x, int y, bool own, COLORREF colour, uint32_t open, uint32_t close) {
  const COLORREF c =
      own ? colour : NrTableColour(close < open ? kNrColourFalling : kNrColourRising);
  DibSetPixel(dib_, x, y, c);
}

// Candles (style 4) and open-high-low-close bars (style 5) from the bar copies, with the
// labels of the highest and lowest price for an output without its own colour.
void Painter::DrawPriceBars(const CNrIndexVariable &v, const BarRecord *copies, MarkTrail &marks) {
  const bool candles = v.style == kNrStyleKStick;
  const bool own = NrOutputOwnColour(v);
  const COLORREF colour = NrOutputColour(v);
  PriceObjects objects(dc_, own, colour, candles);
  bool highDone = false, lowDone = false;
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const BarRecord &r = copies[b];
    const BarRows rows{YPrice(r.open), YPrice(r.high), YPrice(r.low), YPrice(r.close)};
    const int l = s_.Left(p), right = s_.Right(p);
    objects.SelectFor(r.open, r.close);
    if (candles) {
      DrawCandle(objects, r, rows, l, right, own, colour);
    } else {
      DrawBar(r, rows, l, right, own, colour);
    }
    marks.Offer(s_.Centre(p), rows.close);
    if (own || !haveExtremes_) continue;
    const int xm = (l + right) >> 1;
    if (!highDone && r.high == highest_) {
      highDone = true;
      PriceLabel(xm, rows.high, r.high, true);
    }
    if (!lowDone && r.low == lowest_) {
      lowDone = true;
      PriceLabel(xm, rows.low, r.low, false);
    }
  }
}

// One candle: the body between open and close (a line when it is one row, a pixel when it
// has no width either), filled when falling, framed or filled by KLineMode otherwise, and
// the wicks up to the high and down to the low.
void Painter::DrawCandle(const PriceObjects &objects, const BarRecord &r, const BarRows &rows, int l, int right,
                         bool own, COLORREF colour) {
  int top = std::min(rows.open, rows.close), bottom = std::max(rows.open, rows.close) + 1;
  if (s_.reverse) {
    --top;
    --bottom;
  }
  const int edge = s_.reverse ? bottom : top;
  if (top + 1 == bottom) {
    if (l == right) {
      SinglePixel(l, edge, own, colour, r.open, r.close);
    } else {
      NrLine(dc_, l, edge, right, edge);
    }
  } else if (l == right) {
    NrLine(dc_, l, edge, l, s_.reverse ? top : bottom);
  } else {
    const RECT body{l, top, right, bottom};
    if (r.open > r.close) {
      FillRectNormalized(dc_, body, objects.brushDown);
    } else if (KLineMode) {
      FrameRectNormalized(dc_, body, objects.brushUp);
    } else {
      FillRectNormalized(dc_, body, objects.brushUp);
    }
  }
  const int xm = (l + right) >> 1;
  if (!s_.reverse) {
    --bottom;
    if (rows.high != top) NrLine(dc_, xm, rows.high, xm, top + 1);
    if (rows.low != bottom) NrLine(dc_, xm, rows.low, xm, bottom);
  } else {
    ++top;
    if (rows.high != bottom) NrLine(dc_, xm, rows.high, xm, bottom - 1);
    if (rows.low != top) NrLine(dc_, xm, rows.low, xm, top);
  }
}

// One bar: the high-low line with a tick left at the open and one right at the close.
void Painter::DrawBar(const BarRecord &r, const BarRows &rows, int l, int right, bool own, COLORREF colour) {
  const int lowEnd = s_.reverse ? rows.low - 1 : rows.low + 1;
  const int xm = (l + right) >> 1;
  if (rows.high == rows.low) {
    if (l == right) {
      SinglePixel(l, rows.high, own, colour, r.open, r.close);
    } else {
      NrLine(dc_, l, rows.high, right, rows.high);
    }
  } else if (l == right) {
    NrLine(dc_, l, rows.high, l, lowEnd);
  } else {
    NrLine(dc_, xm, rows.high, xm, lowEnd);
    const int t = ((xm - l) * 3) / 5;
    NrLine(dc_, xm - t, rows.open, xm + 1, rows.open);
    NrLine(dc_, xm, rows.close, (xm + 1 >= right && t != 0) ? right + 1 : right, rows.close);
  }
}

// The label of the highest or lowest price with an arrow of COLOR13 pixels pointing at
// the bar: left of it when there is room before the pane's left edge, else right.
void Painter::PriceLabel(int xm, int y, uint32_t price, bool highest) {
  char text[64];
  NrFormatNumber(text, sizeof(text), Price(price), NrPriceDecimals(f_), "");
  const int length = static_cast<int>(std::strlen(text));
  SIZE size{0, 0};
  GetTextExtentPoint32(dc_, text, length, &size);
  const COLORREF arrow = NrTableColour(kNrColourLabel);
  const int dir = s_.pane.left < xm - size.cx - 15 ? -1 : 1;
  DibSetPixel(dib_, xm + dir, y, arrow);
  for (int d = -1; d <= 1; ++d) DibSetPixel(dib_, xm + 2 * dir, y + d, arrow);
  for (int d = -2; d <= 2; ++d) DibSetPixel(dib_, xm + 3 * dir, y + d, arrow);
  for (int i = 4; i <= 11; ++i) DibSetPixel(dib_, xm + i * dir, y, arrow);
  const int x = dir < 0 ? xm - 13 - size.cx : xm + 13;
  const int top = highest ? std::max(y - size.cy / 2, s_.PlotTop())
                          : std::min(y - size.cy / 2, s_.pane.bottom + 4 - size.cy);
  SetTextColor(dc_, NrTableColour(kNrColourExtreme));
  TextOut(dc_, x, top, text, length);
  SetTextColor(dc_, arrow);
}

// A tower block between rows y0 and y1 (corners in any order): a line when it has no
// height (a pixel when it has no width either), a vertical line when it has no width,
// else filled, or framed when hollow.
void Painter::DrawBlock(const PriceObjects &objects, bool rising, int l, int r, int y0, int y1, bool hollow) {
  SelectObject(dc_, rising ? objects.penUp : objects.penDown);
  if (y0 == y1) {
    if (l == r) {
      DibSetPixel(dib_, l, y0, rising ? objects.up : objects.down);
    } else {
      NrLine(dc_, l, y0, r, y0);
    }
  } else if (l == r) {
    NrLine(dc_, l, y0, l, y1);
  } else {
    const RECT block{l, y0, r, y1};
    HBRUSH brush = rising ? objects.brushUp : objects.brushDown;
    if (hollow) {
      FrameRectNormalized(dc_, block, brush);
    } else {
      FillRectNormalized(dc_, block, brush);
    }
  }
}

void Painter::DrawTowers(const CNrIndexVariable &v, const TowerRecord *towers, MarkTrail &marks) {
  PriceObjects objects(dc_, NrOutputOwnColour(v), NrOutputColour(v), true);
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const TowerRecord &t = towers[b];
    const int l = s_.Left(p), r = s_.Right(p);
    auto y = [this](int32_t price) { return YPrice(static_cast<uint32_t>(price)); };
    if (t.state < 4 || t.state == 6) DrawBlock(objects, true, l, r, y(t.upTop), y(t.upBottom), KLineMode != 0);
    if (t.state > 2) DrawBlock(objects, false, l, r, y(t.downA), y(t.downB) + (s_.reverse ? -1 : 1), false);
    marks.Offer(s_.Centre(p), (t.state <= 2 || t.state == 6) ? y(t.upTop) : y(t.downA));
  }
}

void Painter::DrawVolumeSticks(const CNrIndexVariable &v, const double *values, MarkTrail &marks) {
  PriceObjects objects(dc_, NrOutputOwnColour(v), NrOutputColour(v), true);
  const int y0 = s_.Y(s_.Base());
  const int w = ToPixel(s_.width);
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const int y1 = s_.Y(values[b]);
    const int top = std::max(std::min(y0, y1), s_.PlotTop());
    const int bottom = std::min(std::max(y0, y1), s_.pane.bottom + 1);
    const int l = s_.Left(p), r = ClampPixel(static_cast<int64_t>(l) + w);
    const bool falling = view_.bars[b].close < view_.bars[b].open;
    SelectObject(dc_, falling ? objects.penDown : objects.penUp);
    if (bottom > top + 1) {
      if (w == 0) {
        NrLine(dc_, l, top, l, bottom);
      } else {
        const RECT block{l, top, r, bottom};
        if (falling) {
          FillRectNormalized(dc_, block, objects.brushDown);
        } else if (KLineMode) {
          FrameRectNormalized(dc_, block, objects.brushUp);
        } else {
          FillRectNormalized(dc_, block, objects.brushUp);
        }
      }
    } else {
      const int row = std::max(bottom - 1, s_.PlotTop());
      if (w == 0) {
        DibSetPixel(dib_, l, row, falling ? objects.down : objects.up);
      } else {
        NrLine(dc_, l, row, r, row);
      }
    }
    marks.Offer(s_.Centre(p), s_.max <= 0 ? bottom : top);
  }
}

void Painter::DrawSticks(const CNrIndexVariable &v, const double *values, MarkTrail &marks) {
  const bool ownColour = v.style == kNrStyleStick || NrOutputOwnColour(v);
  const COLORREF colour = NrOutputColour(v);
  const COLORREF up = ownColour ? colour : NrTableColour(kNrColourRising);
  const COLORREF down = ownColour ? colour : NrTableColour(kNrColourFalling);
  HPEN penUp = CreatePen(PS_SOLID, 1, up), penDown = CreatePen(PS_SOLID, 1, down);
  HGDIOBJ old = SelectObject(dc_, penUp);
  const int yBase = s_.Y(s_.Base());
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const double value = values[b];
    const int x = s_.Centre(p), y = s_.Y(value);
    SelectObject(dc_, value >= 0 ? penUp : penDown);
    if (y == yBase) {
      DibSetPixel(dib_, x, y, value >= 0 ? up : down);
    } else {
      NrLine(dc_, x, yBase, x, y);
    }
    marks.Offer(x, y);
  }
  SelectObject(dc_, old);
  DeleteObject(penUp);
  DeleteObject(penDown);
}

void Painter::DrawPoints(const CNrIndexVariable &v, const double *values, MarkTrail &marks) {
  if (v.style == kNrStylePointDot && v.lineThick == 0) return;
  NrPenScope pen(dc_, 1, NrOutputColour(v));
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const int x = s_.Centre(p), y = s_.Y(values[b]);
    if (v.style == kNrStyleCircleDot) {
      NrDrawRing(dc_, x, y);
    } else if (v.style == kNrStyleCrossDot) {
      NrDrawCross(dc_, x, y);
    } else {
      NrDrawSquare(dc_, x, y, v.lineThick);
    }
    marks.Offer(x, y);
  }
}

void Painter::DrawLine(const CNrIndexVariable &v, const double *values, MarkTrail &marks) {
  if (v.lineThick == 0) return;
  const COLORREF colour = NrOutputColour(v);
  const bool smooth = antialias_ && v.lineThick == 1;
  NrPenScope pen(dc_, v.lineThick, colour);
  bool inRun = false;
  int lastX = 0, lastY = 0;
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) {
      inRun = false;  // a position without data breaks the line
      continue;
    }
    const int x = s_.Centre(p), y = s_.Y(values[b]);
    if (!inRun) {
      MoveToEx(dc_, x, y, nullptr);
      DibSetPixel(dib_, x, y, colour);
      inRun = true;
    } else if (x != lastX || y != lastY) {
      if (smooth) {
        DibDrawLineAA(dib_, lastX, lastY, x, y, colour);
      } else {
        LineTo(dc_, x, y);
      }
    } else {
      continue;
    }
    lastX = x;
    lastY = y;
    marks.Offer(x, y);
  }
}

// Volume-by-price bands behind a style 11 line: the volume of the visible bars summed by
// the band their value falls in, each band a bar growing leftward from the pane's right
// edge, blended in COLOR05 with a constant alpha.
void Painter::DrawBands(const double *values) {
  const int n = std::clamp(s_.H / kBandPitch, 1, kMaxBands);
  const double step = (s_.max - s_.min) / n;
  if (!(step > 0) || !std::isfinite(step)) return;
  float sums[kMaxBands] = {};
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = BarOf(p);
    if (b < 0) continue;
    const double at = std::floor((values[b] - s_.min) / step);
    if (!(at >= 0 && at < n)) continue;
    sums[static_cast<int>(at)] += view_.bars[b].volume;
  }
  float largest = 0;
  for (int j = 0; j < n; ++j) largest = std::max(largest, sums[j]);
  if (!(largest > 0.01f) || !std::isfinite(largest)) return;
  const RECT &pane = s_.pane;
  const int bandWidth = pane.right - pane.left - 1;
  // At least one band's height, also when the pane is lower than one band pitch.
  const int bandHeight = std::max(s_.H / n + 2, 10);
  if (bandWidth < 1) return;
  HDC mem = CreateCompatibleDC(dc_);
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, bandWidth, bandHeight);
  if (mem && bitmap) {
    HGDIOBJ old = SelectObject(mem, bitmap);
    HBRUSH fill = CreateSolidBrush(NrTableColour(kNrColourBands));
    const RECT all{0, 0, bandWidth, bandHeight};
    FillRect(mem, &all, fill);
    DeleteObject(fill);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, kBandAlpha, 0};
    for (int j = 0; j < n; ++j) {
      const int m = n - 1 - j;
      const int top = s_.reverse ? pane.bottom - 16 - kBandPitch * m : s_.PlotTop() + kBandPitch * m + 6;
      const int x0 = ToPixel((pane.right - 1) - (pane.right - pane.left - 2) / static_cast<double>(largest) * sums[j]);
      const int width = pane.right - 1 - x0;
      if (width > 0 && width <= bandWidth) AlphaBlend(dc_, x0, top, width, 10, mem, 0, 0, width, 10, blend);
    }
    SelectObject(mem, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (mem) DeleteDC(mem);
}

void Painter::Hand(CNrIndexDraw &d, uint32_t p, int bar, int32_t previous, int previousBar) {
  d.DrawAt(dib_, s_.gap, s_.width, static_cast<int32_t>(p), previous, view_.first, view_.count, bar, previousBar,
           s_.k, s_.min, s_.max, s_.pane, s_.reverse);
}

// The drawing calls: the DRAWBMP pictures first (under the outputs), the others after.
void Painter::DrawCalls(bool pictures) {
  const uint32_t n = f_.barCount;
  const uint32_t end = view_.End();
  for (CNrIndexDraw *d = f_.drawings; d; d = d->next) {
    if ((d->kind == kNrDrawBmp) != pictures) continue;
    d->lastX = kNoPoint;
    d->lastY = kNoPoint;
    auto marked = [&](uint32_t p, int *bar) {
      *bar = BarOf(p);
      return *bar >= 0 && NrMaskBit(d->mask, static_cast<uint32_t>(*bar));
    };
    int bar = -1;
    switch (d->kind) {
      case kNrDrawBmp:
      case kNrDrawText:
      case kNrDrawIcon:
      case kNrDrawNumber:
      case kNrStickLine:
      case kNrDrawSl:
      case kNrVertLine:
        if (!NrDrawingHolds(*d, true, 0, n)) break;
        for (uint32_t p = view_.first; p < end; ++p) {
          if (marked(p, &bar)) Hand(*d, p, bar, -1, -1);
        }
        break;
      case kNrFillRgn:
      case kNrPartLine: {
        if (!NrDrawingHolds(*d, true, 0, n)) break;
        int previousBar = BarOf(view_.first);
        for (uint32_t p = view_.first + 1; p < end; ++p) {
          const bool hand = marked(p, &bar) && previousBar >= 0;
          if (hand) Hand(*d, p, bar, static_cast<int32_t>(p - 1), previousBar);
          previousBar = bar;
        }
        break;
      }
      case kNrPolyLine: {
        if (!NrDrawingHolds(*d, true, 0, n)) break;
        // Start at the last marked position at or before the first visible one, so the
        // line enters the view from the left.
        uint32_t start = view_.first;
        for (uint32_t p = view_.first + 1; p-- > 0;) {
          if (marked(p, &bar)) {
            start = p;
            break;
          }
        }
        if (start < view_.first && marked(start, &bar)) Hand(*d, start, bar, -1, -1);
        for (uint32_t p = view_.first; p < end; ++p) {
          if (marked(p, &bar)) Hand(*d, p, bar, -1, -1);
        }
        break;
      }
      case kNrDrawLine:
        if (!NrDrawingHolds(*d, true, kNrBuf1 | kNrBuf3, n)) break;
        // From position 0, so that pairs begun before the view stay in step.
        for (uint32_t p = 0; p < end; ++p) {
          if (marked(p, &bar)) Hand(*d, p, bar, -1, -1);
        }
        break;
      case kNrDrawKLine:
      case kNrDrawBarLine:
        for (uint32_t p = view_.first; p < end; ++p) {
          bar = BarOf(p);
          if (bar >= 0) Hand(*d, p, bar, -1, -1);
        }
        break;
      default: break;  // DRAWBKBMP and DRAWGBK are painted before the grid
    }
  }
}

}  // namespace

void CNrIndex::Draw(EDibBitmap &dib, const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times,
                    uint32_t timesCount, const BarRecord *bars, uint32_t barCount, double width, double gap,
                    double min, double max, BYTE reverse, BYTE drawChain, BYTE antialiasAllowed) {
  if (!dib.bitmap || !dib.dc) return;
  const NrPaneView view{pane, first, count, times, timesCount, bars, barCount};
  // An early end also leaves out the formulas chained behind.
  for (CNrIndex *f = this; f; f = drawChain ? f->next : nullptr) {
    double lo = min, hi = max;
    if ((f->flags & kNrPaneKindMask) == 1 && (f->flags & kNrRelativeOverlay)) {
      if (!f->GetValueRange(pane, first, count, times, timesCount, bars, barCount, &lo, &hi, reverse, 0)) return;
    }
    NrPaneScale scale;
    if (!NrFormulaInView(*f, view) || !NrMakeScale(pane, first, width, gap, lo, hi, reverse != 0, &scale)) return;
    Painter(*f, dib, view, scale, AntiAlias && antialiasAllowed).Run();
  }
}
