// Whether a point of the chart lies on one of a formula's drawn outputs, and the
// background pass that paints the formulas' DRAWBKBMP pictures and DRAWGBK gradients
// under everything else of a pane.
#include <algorithm>
#include <cstdlib>

#include "formula/CNrIndex.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrPanePaint.h"
#include "formula/NrTowerRecord.h"

namespace {

// Within [x0, x1] x [y0 - 1, y1 + 1] with the two rows in either order.
bool InBox(POINT pt, int x0, int x1, int ya, int yb) {
  // With ya = 120 and yb = 100 the box runs from row 99 to row 121, so callers need not sort the
  // rows. Two equal rows still give a target three pixels high.
  const int top = std::min(ya, yb) - 1, bottom = std::max(ya, yb) + 1;
  return pt.x >= x0 && pt.x <= x1 && pt.y >= top && pt.y <= bottom;
}

bool NearPoint(POINT pt, int x, int y) {
  // The difference is taken in 64 bits because a point scaled far outside the pane could overflow
  // an int. The strict comparison gives a 7 by 7 square: 3 pixels away hits, 4 misses.
  return std::llabs(static_cast<int64_t>(pt.x) - x) < 4 && std::llabs(static_cast<int64_t>(pt.y) - y) < 4;
}

// Holds references to the formula, view and scale, so it must not outlive them; HitTest builds it
// on the stack beside them. The price divisor is fetched once, as it is the same for all outputs
// of a formula.
class HitTester {
 public:
  HitTester(const CNrIndex &f, const NrPaneView &view, const NrPaneScale &s, POINT pt)
      : f_(f), view_(view), s_(s), pt_(pt), divisor_(NrPriceDivisor(f)) {}

  bool Output(const CNrIndexVariable &v) const;

 private:
  // Stick and tower records hold raw prices, which must be divided before they are scaled. Outputs
  // stored as doubles go to the scale directly.
  int YPrice(int64_t raw) const { return s_.Y(nreval::PriceValue(static_cast<uint32_t>(raw), divisor_)); }
  bool Line(const double *values) const;

  const CNrIndex &f_;
  const NrPaneView &view_;
  const NrPaneScale &s_;
  POINT pt_;
  uint32_t divisor_;
};

// The style decides how the output's memory is read: bar records, tower records or doubles. The
// record styles therefore return inside the first switch and must never reach the code below it,
// which reads doubles.
bool HitTester::Output(const CNrIndexVariable &v) const {
  const uint32_t n = f_.barCount;
  const uint32_t end = view_.End();
  switch (v.style) {
    case kNrStyleKStick:
    case kNrStyleBarStick: {
      const BarRecord *copies = NrOutputValues<BarRecord>(v, n);
      for (uint32_t p = view_.first; copies && p < end; ++p) {
        const int b = NrBarOf(f_, view_, p);
        // Records are indexed by bar, not by chart position, and a negative b means the position
        // has no bar of this formula. The box is widened by one pixel on each side.
        if (b >= 0 && InBox(pt_, s_.Left(p) - 1, s_.Right(p) + 1, YPrice(copies[b].high), YPrice(copies[b].low)))
          return true;
      }
      return false;
    }
    case kNrStyleTowerStick: {
      const TowerRecord *towers = NrOutputValues<TowerRecord>(v, n);
      for (uint32_t p = view_.first; towers && p < end; ++p) {
        const int b = NrBarOf(f_, view_, p);
        if (b < 0) continue;
        const TowerRecord &t = towers[b];
        const int x0 = s_.Left(p) - 1, x1 = s_.Right(p) + 1;
        // A tower can have an up part, a down part or both. State 1 tests only the up box, state 4
        // only the down box, and states 3 and 6 test both.
        if ((t.state < 4 || t.state == 6) && InBox(pt_, x0, x1, YPrice(t.upTop), YPrice(t.upBottom))) return true;
        if (t.state > 2 && InBox(pt_, x0, x1, YPrice(t.downA), YPrice(t.downB))) return true;
      }
      return false;
    }
    case kNrStylePointFigure: return false;
    default: break;
  }
  // This compares style numbers, so the place of a new style in the numbering decides whether its
  // values are read as doubles here or it can never be hit.
  if (v.style > kNrStyleSslNorvInternal) return false;
  const double *values = NrOutputValues<double>(v, n);
  if (!values) return false;
  if (v.style == kNrStyleLine || v.style == kNrStyleSslNorvInternal) return v.lineThick != 0 && Line(values);
  // Sticks stand between this row and the row of their value. Values below the base need no
  // special case, since InBox orders the rows.
  const int yBase = s_.Y(s_.Base());
  for (uint32_t p = view_.first; p < end; ++p) {
    const int b = NrBarOf(f_, view_, p);
    if (b < 0) continue;
    const int y = s_.Y(values[b]);
    switch (v.style) {
      case kNrStyleColorStick:
      case kNrStyleStick:
        if (InBox(pt_, s_.Centre(p) - 1, s_.Centre(p) + 1, yBase, y)) return true;
        break;
      case kNrStyleVolStick: {
        const int l = s_.Left(p);
        // The right edge is the left edge plus the stick width, summed in 64 bits and clamped
        // before it becomes an int.
        if (InBox(pt_, l - 1, ClampPixel(static_cast<int64_t>(l) + ToPixel(s_.width) + 1), yBase, y)) return true;
        break;
      }
      default:  // CIRCLEDOT, POINTDOT, CROSSDOT
        if (NearPoint(pt_, s_.Centre(p), y)) return true;
        break;
    }
  }
  return false;
}

// A point line: the first point of each run by its box, every later distinct point by the
// segment from the one before.
bool HitTester::Line(const double *values) const {
  // A position without a bar ends the run, so no segment is tested across a gap. Points that fall
  // on the same pixel as the one before are skipped, as they add no segment.
  bool inRun = false;
  POINT last{0, 0};
  for (uint32_t p = view_.first; p < view_.End(); ++p) {
    const int b = NrBarOf(f_, view_, p);
    if (b < 0) {
      inRun = false;
      continue;
    }
    const POINT at{s_.Centre(p), s_.Y(values[b])};
    if (!inRun) {
      if (NearPoint(pt_, at.x, at.y)) return true;
      inRun = true;
    } else if (at.x != last.x || at.y != last.y) {
      if (PointNearSegment(pt_, last, at)) return true;
    }
    last = at;
  }
  return false;
}

}  // namespace

bool CNrIndex::HitTest(POINT point, const RECT &pane, uint32_t first, uint32_t count, const uint32_t *times,
                       uint32_t timesCount, const BarRecord *bars, uint32_t barCount, double width, double gap,
                       double min, double max, BYTE reverse) const {
  if ((flags & kNrPaneKindMask) == 1 && (flags & kNrRelativeOverlay)) {
    // A relative overlay is hit where it is drawn: on its own range.
    if (!GetValueRange(pane, first, count, times, timesCount, bars, barCount, &min, &max, reverse, 0)) return false;
  }
  const NrPaneView view{pane, first, count, times, timesCount, bars, barCount};
  NrPaneScale scale;
  if (!NrFormulaInView(*this, view) || !NrMakeScale(pane, first, width, gap, min, max, reverse != 0, &scale))
    return false;
  const HitTester tester(*this, view, scale, point);
  // The first shown output that is hit ends the search; the caller learns that the formula was
  // hit, not which output.
  for (const CNrIndexVariable *v = variables; v; v = v->next) {
    if (NrOutputShown(*v) && tester.Output(*v)) return true;
  }
  return false;
}

void CNrIndex::DrawBackground(HDC dc, const void *seriesRecord, BYTE periodKind, int32_t periodMultiple,
                              const STKNAME *instrumentRecord, const RECT &pane, uint32_t first, uint32_t count,
                              const uint32_t *times, uint32_t timesCount, const BarRecord *bars, uint32_t barCount,
                              BYTE /*reverse*/, BYTE includeChain) {
  const NrPaneView view{pane, first, count, times, timesCount, bars, barCount};
  // With includeChain zero only this formula is painted. The price divisor is taken from each
  // formula of the chain in turn, while the view is shared.
  for (CNrIndex *f = this; f; f = includeChain ? f->next : nullptr) {
    // Without bars in view the chain is not painted either.
    if (!NrFormulaInView(*f, view)) return;
    for (CNrIndexDraw *d = f->drawings; d; d = d->next) {
      d->DrawBackground(dc, pane, f, seriesRecord, periodKind, periodMultiple, instrumentRecord, first, count, times,
                        timesCount, bars, barCount, NrPriceDivisor(*f));
    }
  }
}
