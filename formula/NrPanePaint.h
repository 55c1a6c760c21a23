// What the painters of formula output share: the pane geometry (positions to x, values to
// y), the tests that a formula has data in view, the bar of a position, colours and the
// label font of the program tables, and small GDI helpers.
//
// Pane geometry: plot height H = pane.bottom - pane.top - 17 (the top 17 rows are the
// legend), k = H / (max - min), y(v) = pane.bottom - trunc((v - min) k) (reversed:
// pane.top + 17 + trunc((v - min) k)); left(p) = pane.left + trunc((width + gap)(p - first)
// + gap), right(p) = left(p) + trunc(width), centre(p) = pane.left + trunc((width + gap)
// (p - first) + gap + width / 2). Every real becomes a pixel through ToPixel, which
// saturates, so values of any size give safe coordinates.
#pragma once

#include <cstdint>

#include "chartdraw/ChartNumeric.h"
#include "datacore/StockTypes.h"
#include "formula/CNrIndex.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// Height of the legend row at the top of a pane.
constexpr int kNrLegendHeight = 17;

// What the chart passes for one pane: the pane, the visible positions of its time axis
// and the bar series the formulas were calculated on.
struct NrPaneView {
  RECT pane;
  uint32_t first;
  uint32_t count;
  const uint32_t *times;
  uint32_t timesCount;
  const BarRecord *bars;
  uint32_t barCount;

  // One past the last visible position: min(timesCount, first + count).
  uint32_t End() const {
    const uint64_t end = static_cast<uint64_t>(first) + count;
    return end < timesCount ? static_cast<uint32_t>(end) : timesCount;
  }
};

// The scale of a pane.
struct NrPaneScale {
  RECT pane{};
  uint32_t first = 0;
  double width = 0, gap = 0;
  double min = 0, max = 0;
  double k = 0;
  bool reverse = false;
  int H = 0;

  int PlotTop() const { return pane.top + kNrLegendHeight; }
  int Y(double v) const {
    const int d = ToPixel((v - min) * k);
    return reverse ? ClampPixel(static_cast<int64_t>(PlotTop()) + d) : ClampPixel(static_cast<int64_t>(pane.bottom) - d);
  }
  // x of a bar's edge, p - first bars from the first visible one, plus `offset` pixels.
  int X(int64_t p, double offset) const {
    return ClampPixel(pane.left + static_cast<int64_t>(ToPixel((width + gap) * static_cast<double>(p - first) + offset)));
  }
  int Left(int64_t p) const { return X(p, gap); }
  int Right(int64_t p) const { return ClampPixel(static_cast<int64_t>(Left(p)) + ToPixel(width)); }
  int Centre(int64_t p) const { return X(p, gap + width * 0.5); }
  // The value the sticks stand on: min when the range is above 0, max when below, else 0.
  double Base() const { return min > 0 ? min : (max < 0 ? max : 0.0); }
  bool InPane(int x, int y) const { return x >= pane.left && x <= pane.right && y >= pane.top && y <= pane.bottom; }
};

// The scale for a range; false (nothing can be drawn) when H <= 0 or the range is not a
// positive finite span.
bool NrMakeScale(const RECT &pane, uint32_t first, double width, double gap, double min, double max, bool reverse,
                 NrPaneScale *scale);

// The formula has bars that overlap the visible range in time: its bar count, the
// chart's bar count, the time axis and the visible count are not 0, the last calculated
// bar is not earlier than the first visible time and the last visible time not earlier
// than the first bar.
bool NrFormulaInView(const CNrIndex &formula, const NrPaneView &view);

// The formula's bar of a visible (or earlier) position, or -1 without data there.
int NrBarOf(const CNrIndex &formula, const NrPaneView &view, uint32_t position);

inline bool NrMaskBit(const BYTE *mask, uint32_t bar) { return (mask[bar >> 3] >> (bar & 7)) & 1; }

// A drawing call has the buffers its kind needs (kNrBuf1 | ...), each holding at least
// `bars` entries, and with needMask its mask.
enum : int { kNrBuf1 = 1, kNrBuf2 = 2, kNrBuf3 = 4, kNrBuf4 = 8 };
bool NrDrawingHolds(const CNrIndexDraw &d, bool needMask, int buffers, uint32_t bars);

// The per-bar values of an output as records of T, or null when the block is missing or
// holds fewer than `bars` of them.
template <typename T>
const T *NrOutputValues(const CNrIndexVariable &v, uint32_t bars);

// Outputs: drawn (flag 0x1) and not coloured with the table reference to COLOR01, which is
// never drawn nor hit; with a colour of its own (0x2); the colour value, read through the
// table when it is a reference (styles 0, 3, 8, 9, 10 and 11 always hold one).
inline bool NrOutputShown(const CNrIndexVariable &v) {
  return (v.flags & kNrVarDrawn) && !((v.flags & kNrVarColourTable) && v.colour == 0);
}
inline bool NrOutputOwnColour(const CNrIndexVariable &v) { return (v.flags & kNrVarHasColour) != 0; }
COLORREF NrOutputColour(const CNrIndexVariable &v);

// The price divisor and decimals of the formula's instrument (1 and 0 without one).
uint32_t NrPriceDivisor(const CNrIndex &formula);
int NrPriceDecimals(const CNrIndex &formula);

// Entry i (0-based: COLOR01 is 0) of the program colour table, masked to 24 bits; 0 for an
// index outside the table.
COLORREF NrTableColour(int index);
enum : int {
  kNrColourBackground = 0,  // COLOR01
  kNrColourFalling = 1,     // COLOR02
  kNrColourRising = 2,      // COLOR03
  kNrColourBands = 4,       // COLOR05
  kNrColourGrid = 11,       // COLOR12
  kNrColourLabel = 12,      // COLOR13
  kNrColourZeroLine = 28,   // COLOR29
  kNrColourExtreme = 42,    // COLOR43
};

// The label font of the charts: entry FONT06 of the program font table.
HFONT NrCreateLabelFont();

// A text made by a format with a run-time number of decimals (limited to 0..10), written
// bounded into out (cut at its size). suffix follows the number ("%%" for a percent).
void NrFormatNumber(char *out, size_t size, double value, int decimals, const char *suffix);

// The step-value label of the value axis: the number with `decimals` decimals, with "万"
// (and the value divided by 10,000) when DecimalsNeeded(value) is below -3, "亿" (by
// 100,000,000) when below -7.
void NrFormatAxisValue(char *out, size_t size, double value, int decimals);

// A line from (x0, y0) to (x1, y1) with the selected pen, end point left out.
inline void NrLine(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A solid pen selected for a scope; the previous pen comes back and the pen is deleted.
class NrPenScope {
 public:
  NrPenScope(HDC dc, int width, COLORREF colour)
      : dc_(dc), pen_(CreatePen(PS_SOLID, width, colour)), old_(SelectObject(dc, pen_)) {}
  ~NrPenScope() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  NrPenScope(const NrPenScope &) = delete;
  NrPenScope &operator=(const NrPenScope &) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

// The point marks of outputs and PARTLINE with the selected pen: a ring (style 3), a
// diagonal cross (10) and a filled square of side n (9; nothing when n is 0).
void NrDrawRing(HDC dc, int x, int y);
void NrDrawCross(HDC dc, int x, int y);
void NrDrawSquare(HDC dc, int x, int y, int n);

// A 3 x 3 square of colour c centred on (x, y), by an opaque text-background fill.
void NrFillAnchor(HDC dc, int x, int y, COLORREF c);
