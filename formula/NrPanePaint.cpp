/*
 * Supplies the geometry, data checks and small GDI marks for drawing formula results in a chart
 * pane. NrMakeScale fills the scale whose methods turn positions and values into pixels, so it has
 * to succeed before they are used. NrBarOf turns a time-axis position into a bar index, and that
 * index may be used on an array only after NrOutputValues or NrDrawingHolds has found the array
 * long enough.
 */
#include "formula/NrPanePaint.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/ChartSearch.h"
#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "formula/NrTowerRecord.h"

namespace {

constexpr int kFontLabel = 5;  // FONT06
constexpr int kMaxFormatDecimals = 10;

int SafeCount(uint32_t n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(n); }

}  // namespace

bool NrMakeScale(const RECT &pane, uint32_t first, double width, double gap, double min, double max, bool reverse,
                 NrPaneScale *scale) {
  // A pane from 0 to 217 leaves 200 rows. With a range of 10 to 20, k is 20, and the value 15
  // lands 100 rows above the bottom, at y = 117.
  const int64_t h = static_cast<int64_t>(pane.bottom) - pane.top - kNrLegendHeight;
  const double span = max - min;
  if (h <= 0 || !std::isfinite(span) || !(span > 0.0)) return false;
  scale->pane = pane;
  scale->first = first;
  scale->width = std::isfinite(width) ? width : 0.0;
  scale->gap = std::isfinite(gap) ? gap : 0.0;
  scale->min = min;
  scale->max = max;
  scale->reverse = reverse;
  scale->H = static_cast<int>(h);
  scale->k = static_cast<double>(h) / span;
  // A tiny positive span can still overflow the division (200 / 1e-310 is infinite), so k is
  // tested as well. The scale has been written by then and must not be used after false.
  return std::isfinite(scale->k);
}

bool NrFormulaInView(const CNrIndex &formula, const NrPaneView &view) {
  if (!formula.barCount || !view.barCount || !view.timesCount || !view.count || !view.times || !view.bars) return false;
  if (view.first >= view.timesCount) return false;
  const uint32_t lastBar = (formula.barCount < view.barCount ? formula.barCount : view.barCount) - 1;
  if (view.bars[lastBar].time < view.times[view.first]) return false;
  // End() - 1 is a valid index because count is not 0 and first is below timesCount.
  return view.times[view.End() - 1] >= view.bars[0].time;
}

int NrBarOf(const CNrIndex &formula, const NrPaneView &view, uint32_t position) {
  if (position >= view.timesCount) return -1;
  const int bar = FindBarByTime(view.bars, SafeCount(view.barCount), view.times[position]);
  // The series may hold more bars than the formula was calculated on; a bar past the calculated
  // ones counts as no data.
  return bar >= 0 && static_cast<uint32_t>(bar) < formula.barCount ? bar : -1;
}

template <typename T>
const T *NrOutputValues(const CNrIndexVariable &v, uint32_t bars) {
  if (!v.values || EMemSize(v.values) / sizeof(T) < bars) return nullptr;
  return static_cast<const T *>(v.values);
}
// The template body is in this .cpp, so each further record type needs its own instantiation line
// here.
template const double *NrOutputValues<double>(const CNrIndexVariable &, uint32_t);
template const BarRecord *NrOutputValues<BarRecord>(const CNrIndexVariable &, uint32_t);
template const TowerRecord *NrOutputValues<TowerRecord>(const CNrIndexVariable &, uint32_t);

COLORREF NrOutputColour(const CNrIndexVariable &v) {
  return (v.flags & kNrVarColourTable) ? NrTableColour(static_cast<int>(v.colour)) : (v.colour & 0xFFFFFFu);
}

bool NrDrawingHolds(const CNrIndexDraw &d, bool needMask, int buffers, uint32_t bars) {
  // The mask has one bit per bar: 100 bars need 13 bytes, since 12 hold only 96 bits.
  if (needMask && (!d.mask || EMemSize(d.mask) * 8 < bars)) return false;
  const double *const bufs[4] = {d.buf1, d.buf2, d.buf3, d.buf4};
  for (int i = 0; i < 4; ++i) {
    if (!(buffers & (1 << i))) continue;
    if (!bufs[i] || EMemSize(bufs[i]) / sizeof(double) < bars) return false;
  }
  return true;
}

uint32_t NrPriceDivisor(const CNrIndex &formula) { return formula.instrument ? formula.instrument->priceDivisor : 1; }

int NrPriceDecimals(const CNrIndex &formula) { return formula.instrument ? formula.instrument->decimals : 0; }

COLORREF NrTableColour(int index) {
  if (index < 0 || index >= kColorCount) return 0;
  return ColorTable[index] & 0xFFFFFFu;
}

HFONT NrCreateLabelFont() {
  const FONTITEM &f = FontTable[kFontLabel];
  // The table's face name may fill its field without a terminating zero, so the copy has one byte
  // more. The caller owns the returned font and deletes it.
  char face[sizeof(f.face) + 1];
  std::memcpy(face, f.face, sizeof(f.face));
  face[sizeof(f.face)] = 0;
  return CreateFont(f.size, 0, 0, 0, f.bold == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

void NrFormatNumber(char *out, size_t size, double value, int decimals, const char *suffix) {
  if (!out || size == 0) return;
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxFormatDecimals) decimals = kMaxFormatDecimals;
  std::snprintf(out, size, "%.*f%s", decimals, std::isfinite(value) ? value : 0.0, suffix ? suffix : "");
}

void NrFormatAxisValue(char *out, size_t size, double value, int decimals) {
  const int32_t needed = DecimalsNeeded(value);
  // The stricter test comes first, because a result below -7 is also below -3. In the second
  // branch 1,250,000 with two decimals reads "125.00万".
  if (needed < -7) {
    NrFormatNumber(out, size, value / 100000000.0, decimals, "亿");
  } else if (needed < -3) {
    NrFormatNumber(out, size, value / 10000.0, decimals, "万");
  } else {
    NrFormatNumber(out, size, value, decimals, "");
  }
}

// LineTo leaves out its end point, so each side is three pixels long and the corners of the 5 x 5
// box stay empty.
void NrDrawRing(HDC dc, int x, int y) {
  NrLine(dc, x - 1, y - 2, x + 2, y - 2);
  NrLine(dc, x - 1, y + 2, x + 2, y + 2);
  NrLine(dc, x - 2, y - 1, x - 2, y + 2);
  NrLine(dc, x + 2, y - 1, x + 2, y + 2);
}

void NrDrawCross(HDC dc, int x, int y) {
  NrLine(dc, x - 2, y - 2, x + 3, y + 3);
  NrLine(dc, x - 2, y + 2, x + 3, y - 3);
}

void NrDrawSquare(HDC dc, int x, int y, int n) {
  if (n <= 0) return;
  if (n > 64) n = 64;  // a point, not a fill of the pane
  // For x = 10, n = 3 covers columns 9 to 11 and n = 4 covers 8 to 11; an even size reaches one
  // pixel further left and up.
  const int left = x - n / 2;
  for (int row = y - n / 2, i = 0; i < n; ++i, ++row) NrLine(dc, left, row, left + n, row);
}

void NrFillAnchor(HDC dc, int x, int y, COLORREF c) {
  const RECT r{x - 1, y - 1, x + 2, y + 2};
  const COLORREF old = SetBkColor(dc, c);
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  SetBkColor(dc, old);
}
