// The value range of a pane (what its formulas draw over the visible bars, made a usable
// scale) and the value axis (labels beside the pane, dotted grid lines across it).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chartdraw/DibBitmap.h"
#include "formula/CNrIndex.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrPanePaint.h"
#include "formula/NrTowerRecord.h"

namespace {

constexpr double kMinSpan = 0.0001;
constexpr int kLabelSpacing = 40;  // pixels between two step labels at least
constexpr int kEdgeRoom = 20;      // step labels keep this far from the pane's ends
constexpr int kMaxDoublings = 200;
constexpr int kMaxLabels = 4096;

// A growing [lo, hi].
struct Range {
  bool any = false;
  double lo = 0, hi = 0;
  void Add(double v) {
    if (!any) {
      lo = hi = v;
      any = true;
      return;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

bool IsRelativeOverlay(const CNrIndex &f) { return (f.flags & kNrPaneKindMask) == 1 && (f.flags & kNrRelativeOverlay); }

// What the formula's own outputs and drawing calls contribute over the visible bars.
Range OwnRange(const CNrIndex &f, const NrPaneView &view) {
  Range range;
  const uint32_t n = f.barCount;
  const uint32_t end = view.End();
  const uint32_t divisor = NrPriceDivisor(f);
  for (const CNrIndexVariable *v = f.variables; v; v = v->next) {
    if (!(v->flags & kNrVarDrawn)) continue;
    switch (v->style) {
      case kNrStyleKStick:
      case kNrStyleBarStick: {
        const BarRecord *copies = NrOutputValues<BarRecord>(*v, n);
        for (uint32_t p = view.first; copies && p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0) continue;
          range.Add(nreval::PriceValue(copies[b].low, divisor));
          range.Add(nreval::PriceValue(copies[b].high, divisor));
        }
        break;
      }
      case kNrStyleTowerStick: {
        const TowerRecord *towers = NrOutputValues<TowerRecord>(*v, n);
        bool seen = false;
        int32_t lowest = 0, highest = 0;
        for (uint32_t p = view.first; towers && p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0) continue;
          const TowerRecord &t = towers[b];
          const int32_t high = (t.state < 4 || t.state == 6) ? std::max(t.upTop, t.upBottom) : std::max(t.downA, t.downB);
          const int32_t low = t.state < 3 ? std::min(t.upTop, t.upBottom) : std::min(t.downA, t.downB);
          if (!seen || high > highest) highest = high;
          if (!seen || low < lowest) lowest = low;
          seen = true;
        }
        if (seen) {
          range.Add(nreval::PriceValue(static_cast<uint32_t>(lowest), divisor));
          range.Add(nreval::PriceValue(static_cast<uint32_t>(highest), divisor));
        }
        break;
      }
      case kNrStylePointFigure: break;
      default: {
        if (v->style > kNrStyleSslNorvInternal) break;
        const bool stick =
            v->style == kNrStyleColorStick || v->style == kNrStyleVolStick || v->style == kNrStyleStick;
        if (!stick && v->lineThick == 0) break;
        const double *values = NrOutputValues<double>(*v, n);
        for (uint32_t p = view.first; values && p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0) continue;
          // Sticks stand on 0: the first value of the range brings 0 with it.
          if (stick && !range.any) range.Add(0.0);
          range.Add(values[b]);
        }
        break;
      }
    }
  }
  for (const CNrIndexDraw *d = f.drawings; d; d = d->next) {
    switch (d->kind) {
      case kNrDrawText:
      case kNrDrawIcon:
      case kNrDrawBmp:
      case kNrDrawNumber:
      case kNrPartLine:
      case kNrPolyLine:
      case kNrDrawSl:
      case kNrFillRgn:
      case kNrStickLine: {
        const bool two = d->kind == kNrFillRgn || d->kind == kNrStickLine;
        if (!NrDrawingHolds(*d, true, two ? kNrBuf1 | kNrBuf2 : kNrBuf1, n)) break;
        for (uint32_t p = view.first; p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0 || !NrMaskBit(d->mask, static_cast<uint32_t>(b))) continue;
          range.Add(d->buf1[b]);
          if (two) range.Add(d->buf2[b]);
        }
        break;
      }
      case kNrDrawKLine:
      case kNrDrawBarLine:
        if (!NrDrawingHolds(*d, false, kNrBuf1 | kNrBuf3, n)) break;
        for (uint32_t p = view.first; p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0) continue;
          range.Add(d->buf1[b]);
          range.Add(d->buf3[b]);
        }
        break;
      case kNrDrawLine: {
        if (!NrDrawingHolds(*d, true, kNrBuf1 | kNrBuf3, n)) break;
        // Marked positions alternate start, end from position 0 on; only those in view
        // count.
        bool start = true;
        for (uint32_t p = 0; p < end; ++p) {
          const int b = NrBarOf(f, view, p);
          if (b < 0 || !NrMaskBit(d->mask, static_cast<uint32_t>(b))) continue;
          if (p >= view.first) range.Add(start ? d->buf1[b] : d->buf3[b]);
          start = !start;
        }
        break;
      }
      default: break;  // DRAWBKBMP, DRAWGBK, VERTLINE
    }
  }
  return range;
}

// Margins of a relative overlay: 2 % above and 3 % below (swapped when reversed), at least
// 7 and 14 pixels of the pane.
void AddOverlayMargins(Range &range, const RECT &pane, bool reverse) {
  double a = reverse ? 0.03 : 0.02, b = reverse ? 0.02 : 0.03;
  const double height = static_cast<double>(pane.bottom) - pane.top;
  if (height > 0) {
    const double roomAbove = reverse ? 14 : 7, roomBelow = reverse ? 7 : 14;
    if (a * height < roomAbove) a = roomAbove / height;
    if (b * height < roomBelow) b = roomBelow / height;
  }
  if (a + b >= 1) a = b = 0;
  const double span = (range.hi - range.lo) / (1 - a - b);
  range.hi += a * span;
  range.lo -= b * span;
}

}  // namespace

bool CNrIndex::GetValueRange(const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times,
                             uint32_t timesCount, const BarRecord *bars, uint32_t barCount, double *minOut,
                             double *maxOut, BYTE reverse, BYTE includeChain) const {
  double scratchMin = 0, scratchMax = 0;
  if (!minOut) minOut = &scratchMin;
  if (!maxOut) maxOut = &scratchMax;
  *minOut = *maxOut = 0;
  // The chain first: the first formula behind that is not a relative overlay answers for
  // the rest of it.
  Range chain;
  if (!IsRelativeOverlay(*this) && includeChain) {
    const CNrIndex *g = next;
    while (g && (g->flags & kNrRelativeOverlay)) g = g->next;
    double lo = 0, hi = 0;
    if (g && g->GetValueRange(pane, first, count, times, timesCount, bars, barCount, &lo, &hi, reverse, 1)) {
      chain.Add(lo);
      chain.Add(hi);
    }
  }
  const NrPaneView view{pane, first, count, times, timesCount, bars, barCount};
  Range own = NrFormulaInView(*this, view) ? OwnRange(*this, view) : Range{};
  if (own.any) {
    if (IsRelativeOverlay(*this)) AddOverlayMargins(own, pane, reverse != 0);
    for (uint32_t i = 0; i < refLineCount && i < 16; ++i) own.Add(refLines[i].value);
    const bool plainOverlay = (flags & kNrPaneKindMask) == 1 && !(flags & kNrRelativeOverlay);
    if (!plainOverlay && own.hi < own.lo + kMinSpan) {
      // No height: one unit above, or the power of ten of a value's trailing zeros.
      const int32_t needed = DecimalsNeeded(own.lo);
      own.hi = own.lo + (needed < 0 ? std::pow(10.0, -needed) : 1.0);
    }
    if (chain.any) {
      own.Add(chain.lo);
      own.Add(chain.hi);
    }
  } else {
    own = chain;
  }
  // A span that is not finite is no range at all: no scale could be made of it.
  if (!own.any || !std::isfinite(own.hi - own.lo)) return false;
  *minOut = own.lo;
  *maxOut = own.hi;
  return true;
}

namespace {

// Writes the labels and grid lines of one value axis.
class AxisPainter {
 public:
  AxisPainter(EDibBitmap &dib, const NrPaneScale &s, const RECT &axisRect, bool alignRight)
      : dib_(dib), dc_(dib.dc), s_(s), axis_(axisRect), alignRight_(alignRight) {}

  // A label at the row of v with a grid line across the pane.
  void Label(double v, const char *text, int colourIndex) {
    const int y = s_.Y(v);
    DibDottedLine(dib_, s_.pane.left + 1, s_.pane.right, y, NrTableColour(colourIndex));
    const int length = static_cast<int>(std::strlen(text));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc_, text, length, &size);
    int top = y - size.cy / 2;
    if (top + size.cy >= axis_.bottom) top = axis_.bottom - size.cy - 1;
    const int x = alignRight_ ? axis_.right - 4 - size.cx : axis_.left + 4;
    TextOut(dc_, x, top, text, length);
  }
  // A step value: labelled only when it keeps 20 pixels from the end of the pane it walks
  // toward (upward walks toward the top).
  void StepLabel(double v, const char *text, bool upward) {
    const int y = s_.Y(v);
    const bool towardTop = upward != s_.reverse;
    if (towardTop ? !(y - kEdgeRoom > s_.pane.top) : !(y + kEdgeRoom < s_.pane.bottom)) return;
    Label(v, text, kNrColourGrid);
  }
  // The step doubled until it is at least 40 pixels tall (value units times `unit`).
  double Widen(double step, double unit) const {
    for (int i = 0; i < kMaxDoublings && ToPixel(step * unit * s_.k) < kLabelSpacing; ++i) step *= 2;
    return step;
  }

  void AcrossZero();
  void OneSide();
  void RefLines(const CNrIndex &f);
  void Percent(double base);

 private:
  EDibBitmap &dib_;
  HDC dc_;
  const NrPaneScale &s_;
  RECT axis_;
  bool alignRight_;
};

// The larger of two steps with its decimals (the first on a tie).
void LargerStep(double a, double b, double *step, int32_t *decimals) {
  double sa = 1, sb = 1;
  int32_t da = 0, db = 0;
  AxisStep(a, &sa, &da);
  AxisStep(b, &sb, &db);
  *step = sa >= sb ? sa : sb;
  *decimals = sa >= sb ? da : db;
}

void AxisPainter::AcrossZero() {
  Label(0.0, "0", kNrColourZeroLine);
  double step = 1;
  int32_t decimals = 0;
  LargerStep(std::max(s_.max, kMinSpan), std::max(-s_.min, kMinSpan), &step, &decimals);
  if ((s_.max - s_.min) / step >= 10) step *= 2;
  step = Widen(step, 1.0);
  if (ToPixel(step * s_.k) < kLabelSpacing) return;
  char text[64];
  for (int j = 1; j <= kMaxLabels && j * step <= s_.max; ++j) {
    NrFormatAxisValue(text, sizeof(text), j * step, decimals);
    StepLabel(j * step, text, true);
  }
  for (int j = 1; j <= kMaxLabels && -j * step >= s_.min; ++j) {
    NrFormatAxisValue(text, sizeof(text), -j * step, decimals);
    StepLabel(-j * step, text, false);
  }
}

void AxisPainter::OneSide() {
  double s0 = 1;
  int32_t decimals = 0;
  AxisStep(s_.max - s_.min, &s0, &decimals);
  double step = s0;
  for (int i = 0; i < kMaxDoublings && ToPixel(step * s_.k) < kLabelSpacing && ToPixel((step + s0) * s_.k) < s_.H; ++i)
    step += s0;
  char text[64];
  if (s_.max > 0) {
    // Downward from the highest multiple of the step.
    const double top = static_cast<double>(nreval::TruncToInt64(s_.max / step)) * step;
    for (int j = 0; j < kMaxLabels && top - j * step >= s_.min; ++j) {
      const double v = top - j * step;
      NrFormatAxisValue(text, sizeof(text), v, decimals);
      StepLabel(v, text, false);
    }
  } else {
    const double bottom = static_cast<double>(nreval::TruncToInt64(s_.min / step)) * step;
    for (int j = 0; j < kMaxLabels && bottom + j * step <= s_.max; ++j) {
      const double v = bottom + j * step;
      NrFormatAxisValue(text, sizeof(text), v, decimals);
      StepLabel(v, text, true);
    }
  }
}

void AxisPainter::RefLines(const CNrIndex &f) {
  char text[64];
  for (uint32_t i = 0; i < f.refLineCount && i < 16; ++i) {
    NrFormatAxisValue(text, sizeof(text), f.refLines[i].value, f.refLines[i].decimals);
    Label(f.refLines[i].value, text, kNrColourZeroLine);
  }
}

void AxisPainter::Percent(double base) {
  Label(base, "0%", kNrColourZeroLine);
  const double up = std::max((s_.max - base) / base, kMinSpan);
  const double down = std::max((base - s_.min) / base, kMinSpan);
  double step = 1;
  int32_t decimals = 0;
  LargerStep(up, down, &step, &decimals);
  if ((up + down) / step >= 10) step *= 2;
  step = Widen(step, base);
  if (ToPixel(step * base * s_.k) < kLabelSpacing) return;
  const int shown = decimals > 2 ? decimals - 2 : 0;
  char text[64];
  for (int j = 1; j <= kMaxLabels && base + j * step * base <= s_.max; ++j) {
    NrFormatNumber(text, sizeof(text), j * step * 100, shown, "%");
    StepLabel(base + j * step * base, text, true);
  }
  for (int j = 1; j <= kMaxLabels && base - j * step * base >= s_.min; ++j) {
    NrFormatNumber(text, sizeof(text), -j * step * 100, shown, "%");
    StepLabel(base - j * step * base, text, false);
  }
}

}  // namespace

void CNrIndex::DrawValueAxis(EDibBitmap &dib, const RECT &pane, const RECT &axisRect, double min, double max,
                             double percentBase, int32_t percentMode, BYTE alignRight, BYTE reverse) const {
  NrPaneScale scale;
  if (!dib.bitmap || !dib.dc || !NrMakeScale(pane, 0, 0, 0, min, max, reverse != 0, &scale)) return;
  HFONT font = NrCreateLabelFont();
  HGDIOBJ oldFont = SelectObject(dib.dc, font);
  const COLORREF oldText = SetTextColor(dib.dc, NrTableColour(kNrColourLabel));
  const int oldMode = SetBkMode(dib.dc, TRANSPARENT);
  AxisPainter axis(dib, scale, axisRect, alignRight != 0);
  // Percentages need a positive base; without one the plain labels are shown.
  const bool percent = percentMode == 1 && percentBase > 0 && std::isfinite(percentBase);
  const bool plain = percentMode == 0 || (percentMode == 1 && !percent);
  if (percent) {
    axis.Percent(percentBase);
  } else if (plain && percentMode == 0 && refLineCount > 0) {
    axis.RefLines(*this);
  } else if (plain && max > 0 && min < 0) {
    axis.AcrossZero();
  } else if (plain) {
    axis.OneSide();
  }
  SetBkMode(dib.dc, oldMode);
  SetTextColor(dib.dc, oldText);
  SelectObject(dib.dc, oldFont);
  DeleteObject(font);
}
