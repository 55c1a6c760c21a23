// The drawn-object base: coordinate mapping, handles, segments, the placing and moving
// state machine, hit testing and the text object. The tools' own geometry is in
// DrawTools.cpp.
#include "techchart/DrawnObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chartdraw/ChartNumeric.h"
#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "platform/Gdi.h"
#include "techchart/ChartGeometry.h"

namespace {

// While this is null a tool 15 object cannot be completed: OnClick counts a missing dialog as a
// refusal.
TextLineDialogFn textLineDialog = nullptr;

COLORREF Background() { return ColorTable[0] & 0xFFFFFF; }

// The weights add up to 1000, so the result runs from 0 for black to 255000 for white and needs no
// floating point.
int Luminance(COLORREF c) {
  return static_cast<int>(GetRValue(c)) * 299 + static_cast<int>(GetGValue(c)) * 587 +
         static_cast<int>(GetBValue(c)) * 114;
}

// The pixel of a slot index (its centre) in a context.
int SlotCentreOf(const CLineContext &c, double index) {
  // With barWidth 6, barGap 2 and firstVisible 100, slot 103 gives 8 * 3 + (3 + 2) = 29 pixels
  // from the pane's left edge. Slots before firstVisible come out left of the pane.
  const double x = (c.barWidth + c.barGap) * (index - c.firstVisible) + (c.barWidth * 0.5 + c.barGap);
  return ClampPixel(static_cast<int64_t>(ToPixel(x)) + c.area.left);
}

// The slot index the pointer's x falls on, -1 when there is none.
int32_t SlotUnder(const CLineContext &c, int x, bool clamp) {
  if (c.timeCount <= 0) return -1;
  const double step = c.barWidth + c.barGap;
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(step > 0)) return -1;
  const int k = ToPixel((static_cast<double>(x) - c.area.left) / step);
  int32_t index;
  if (k >= 0 && k <= c.visibleCount - 1) {
    index = c.firstVisible + k;
  } else if (!clamp) {
    return -1;
  } else {
    index = k < 0 ? c.firstVisible : c.firstVisible + c.visibleCount - 1;
  }
  // The visible window may reach past the data, so even a clamped index can fail: with
  // firstVisible 0, visibleCount 100 and 40 times, a pointer beyond the right edge gives 99 and so
  // -1.
  if (index < 0 || index >= c.timeCount) return -1;
  return index;
}

// A pane 300 pixels high showing 10 to 40 gives 10 pixels per unit.
double PixelsPerValue(const CLineContext &c) {
  return (c.area.bottom - c.area.top) / (c.maxValue - c.minValue);
}

// Pixels per value unit for the way back from pixels: 0 (every value 0) when the pane's
// range is empty or reversed.
double PixelsPerValueBack(const CLineContext &c) {
  return c.maxValue > c.minValue ? PixelsPerValue(c) : 0.0;
}

}  // namespace

void SetTextLineDialog(TextLineDialogFn dialog) { textLineDialog = dialog; }

// ---------------------------------------------------------------------------------------
// Mapping.

bool TimeValueToPoint(LinePoint *point, const CLineContext &c) {
  // Without times the point is parked at -1, -1; its time and value are kept.
  if (c.timeCount <= 0 || c.times == nullptr) {
    point->x = point->y = -1;
    return false;
  }
  // The first slot not earlier than the time: equal gives it, later gives the one before
  // (-1 before the first), none gives the last.
  const uint32_t n = static_cast<uint32_t>(c.timeCount);
  // The times must ascend. With 10, 20, 30: time 20 gives slot 1, 25 also slot 1, 5 gives -1 and
  // 40 gives slot 2. Slot -1 is still mapped, one step to the left of slot 0.
  const uint32_t i = LowerBoundTime(c.times, n, point->time);
  int32_t index;
  if (i >= n) index = c.timeCount - 1;
  else if (c.times[i] == point->time) index = static_cast<int32_t>(i);
  else index = static_cast<int32_t>(i) - 1;
  point->x = SlotCentreOf(c, index);
  // Values grow upwards from the pane's bottom while pixels grow downwards, hence the subtraction
  // on the next line. At 10 pixels per unit and minValue 10, value 25 lies about 150 pixels above
  // the bottom.
  const double dy = PixelsPerValue(c) * (static_cast<double>(point->value) - c.minValue) + 0.5;
  point->y = ClampPixel(static_cast<int64_t>(c.area.bottom) - ToPixel(dy));
  return true;
}

// The time comes from the slot under x and the value from y alone. The pixels are not changed, and
// on failure neither are the time and value.
bool PointToTimeValue(LinePoint *point, const CLineContext &c, bool clamp) {
  const int32_t index = SlotUnder(c, point->x, clamp);
  if (index < 0) return false;
  point->time = c.times[index];
  const double s = PixelsPerValueBack(c);
  point->value = s > 0 ? static_cast<float>((c.area.bottom - static_cast<double>(point->y)) / s + c.minValue) : 0.0f;
  return true;
}

// Snapping x to a slot centre would tilt a line the user has aimed, so the value is read where the
// line from other through the pointer crosses that centre. With other at 0, 0, the pointer at 10,
// 20 and the centre at 12, y becomes 20 / 10 * 12 = 24.
bool PointToTimeValueOnLine(LinePoint *point, const CLineContext &c, const LinePoint &other) {
  const int32_t index = SlotUnder(c, point->x, true);
  if (index < 0) return false;
  point->time = c.times[index];
  const int cx = SlotCentreOf(c, index);
  double y = point->y;
  // A vertical line has no slope to follow and would divide by zero, so the pointer's own y is
  // kept.
  if (point->x != other.x) {
    y = other.y + (static_cast<double>(point->y) - other.y) / (static_cast<double>(point->x) - other.x) *
                      (static_cast<double>(cx) - other.x);
  }
  const double s = PixelsPerValueBack(c);
  point->value = s > 0 ? static_cast<float>(c.minValue + (c.area.bottom - y) / s) : 0.0f;
  return true;
}

// The times are held by pointer, so the array must outlive every use of this context. Setting a
// context does not move the anchors' pixels; Recalculate does that.
void SetLineContext(TLine *line, uint32_t pane, const STKPTR &instrument, const uint32_t *times,
                    int32_t timeCount, const BarRecord *bars, int32_t barCount, int32_t firstVisible,
                    int32_t visibleCount, const RECT &area, double minValue, double maxValue,
                    double barWidth, double barGap, const STKNAME *instrumentName) {
  CLineContext &c = line->context;
  c.pane = pane;
  c.instrument = instrument;
  c.times = times;
  c.timeCount = timeCount;
  c.bars = bars;
  c.barCount = barCount;
  c.firstVisible = firstVisible;
  c.visibleCount = visibleCount;
  c.area = area;
  c.minValue = minValue;
  c.maxValue = maxValue;
  c.barWidth = barWidth;
  c.barGap = barGap;
  c.instrumentName = instrumentName;
}

COLORREF ContrastColor(const TLine *line, bool xorWithBackground) {
  const COLORREF b = Background();
  COLORREF c = line->lineColor & 0xFFFFFF;
  // A colour too close to the background is replaced by black or white. On black, 0x202020 has
  // luminance 32000 and is kept, while 0x101010 has 16000 and becomes white.
  if (std::abs(Luminance(c) - Luminance(b)) < 24000) c = Luminance(b) > 127999 ? 0 : 0xFFFFFF;
  // Under R2_XORPEN the screen shows pen ^ background, so a pen of c ^ b appears as c on plain
  // background.
  return xorWithBackground ? (c ^ b) : c;
}

// ---------------------------------------------------------------------------------------
// The object.

TLine::TLine(uint16_t tool, uint16_t anchors_, uint16_t work) : toolId(tool), anchorCount(anchors_), workCount(work) {
  lineColor = (ColorTable[34] ^ ColorTable[0]) & 0xFFFFFF;
  anchors = static_cast<LinePoint *>(EMemAlloc(sizeof(LinePoint) * (anchorCount ? anchorCount : 1)));
  if (workCount != 0) workPoints = static_cast<LinePoint *>(EMemAlloc(sizeof(LinePoint) * workCount));
  // A failed allocation shows up as a count of 0, which the loops and the early returns in Draw,
  // OnClick and HitTest rely on instead of testing the pointer.
  if (anchors == nullptr) anchorCount = 0;
  if (workPoints == nullptr) workCount = 0;
}

TLine::~TLine() {
  EMemFree(anchors);
  EMemFree(workPoints);
}

int TLine::SlotCentre(int32_t index) const { return SlotCentreOf(context, index); }

// Unlike SlotUnder this does no range check: the result counts from the first visible slot and can
// be negative or past the last one. -1 also stands for a step that is not positive.
int TLine::VisibleOffset(int x) const {
  const double step = context.barWidth + context.barGap;
  if (!(step > 0)) return -1;
  const double k = (static_cast<double>(x) - context.area.left) / step;
  return ToPixel(k);
}

void TLine::DrawHandle(const LinePoint *p, HDC dc, const RECT *clip) {
  const RECT &c = *clip;
  const int64_t l = static_cast<int64_t>(p->x) - 3, r = static_cast<int64_t>(p->x) + 3;
  const int64_t t = static_cast<int64_t>(p->y) - 3, b = static_cast<int64_t>(p->y) + 3;
  // r and b are the square's last pixels, whereas the clip's right and bottom are one past its
  // last, so the two sides compare differently.
  if (r < c.left || b < c.top || l >= c.right || t >= c.bottom) return;
  HPEN pen = CreatePen(PS_SOLID, 1, ContrastColor(this, true));
  HGDIOBJ old = SelectObject(dc, pen);
  const int rop = SetROP2(dc, R2_XORPEN);
  // Each side is a half-open run, so every pixel of the square is drawn once.
  auto column = [&](int64_t x, int64_t from, int64_t to) {
    from = from < c.top ? c.top : from;
    to = to > c.bottom ? c.bottom : to;
    if (from >= to) return;
    MoveToEx(dc, static_cast<int>(x), static_cast<int>(from), nullptr);
    LineTo(dc, static_cast<int>(x), static_cast<int>(to));
  };
  auto row = [&](int64_t y, int64_t from, int64_t to) {
    from = from < c.left ? c.left : from;
    to = to > c.right ? c.right : to;
    if (from >= to) return;
    MoveToEx(dc, static_cast<int>(from), static_cast<int>(y), nullptr);
    LineTo(dc, static_cast<int>(to), static_cast<int>(y));
  };
  // The four runs go round the square and each takes one corner. For a point at 10, 10 the left
  // column covers y 7 to 12, the bottom row x 7 to 12, the right column y 8 to 13 and the top row
  // x 8 to 13. A corner drawn twice would cancel itself under XOR.
  if (l >= c.left) column(l, t, b);
  if (b < c.bottom) row(b, l, r);
  if (r < c.right) column(r, t + 1, b + 1);
  if (t >= c.top) row(t, l + 1, r + 1);
  SetROP2(dc, rop);
  // GDI cannot delete a pen that is still selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TLine::DrawHandleAt(LinePoint point, HDC dc, RECT clip) { DrawHandle(&point, dc, &clip); }

namespace {
// A dotted pen leaves its gaps alone (transparent), so a dotted line shows as dots.
void Segment(HDC dc, COLORREF colour, int style, const LinePoint &p, const LinePoint &q) {
  // The raster mode is not set here; the segment is drawn in whatever mode the caller selected,
  // which is XOR when the call comes through Draw.
  HPEN pen = CreatePen(style, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int mode = style == PS_SOLID ? 0 : SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, p.x, p.y, nullptr);
  LineTo(dc, q.x, q.y);
  if (style != PS_SOLID) SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(pen);
}
}  // namespace

void TLine::DrawSegment(const LinePoint *p, const LinePoint *q, HDC dc, bool withHandles) {
  Segment(dc, ContrastColor(this, true), PS_SOLID, *p, *q);
  if (withHandles) {
    DrawHandle(p, dc, &context.area);
    DrawHandle(q, dc, &context.area);
  }
}

void TLine::DrawSegmentAt(LinePoint p, LinePoint q, HDC dc, bool withHandles) {
  Segment(dc, ContrastColor(this, true), PS_SOLID, p, q);
  if (withHandles) {
    DrawHandleAt(p, dc, context.area);
    DrawHandleAt(q, dc, context.area);
  }
}

void TLine::DrawDottedSegment(const LinePoint *p, const LinePoint *q, HDC dc, bool withHandles) {
  Segment(dc, ContrastColor(this, true), PS_DOT, *p, *q);
  if (withHandles) {
    DrawHandle(p, dc, &context.area);
    DrawHandle(q, dc, &context.area);
  }
}

void TLine::DrawDottedSegmentAt(LinePoint p, LinePoint q, HDC dc, bool withHandles) {
  Segment(dc, ContrastColor(this, true), PS_DOT, p, q);
  if (withHandles) {
    DrawHandleAt(p, dc, context.area);
    DrawHandleAt(q, dc, context.area);
  }
}

// State 0 is being placed, 1 is at rest and 2 is being moved. For shapes drawn with the XOR pen, a
// second Draw with the same points and handles takes the first one off the screen.
void TLine::Draw(HDC dc, bool withHandles) {
  if (anchorCount == 0) return;
  const int rop = SetROP2(dc, R2_XORPEN);
  if (state == 0) {
    // The rubber band, once the pointer has moved after the first click.
    if (anchorCount > 1 && anchors[1].mark == 2) DrawSegmentAt(anchors[0], anchors[1], dc, withHandles);
  } else {
    DrawBody(dc, withHandles);
  }
  SetROP2(dc, rop);
}

// Rebuilds the pixels from each anchor's time and value after a scroll, zoom or resize. It does
// not erase, so the old image must already be gone.
void TLine::Recalculate(HDC dc, bool withHandles) {
  if (context.timeCount <= 0) return;
  for (int i = 0; i < anchorCount; ++i) TimeValueToPoint(&anchors[i], context);
  ComputeWorkPoints();
  // Clipping works on the fresh work points, so it has to follow ComputeWorkPoints. If the first
  // end fails, the second is not tried.
  if (toolId == 2 && workCount >= 2) {
    segmentHidden_ = !ClipSegmentEnd(workPoints[0]) || !ClipSegmentEnd(workPoints[1]);
  }
  Draw(dc, withHandles);
}

// Call it before changing any point, and with the same withHandles as the last Draw; otherwise XOR
// leaves the old image and adds a new one.
void TLine::Erase(HDC dc, bool withHandles) { Draw(dc, withHandles); }

bool TLine::ResetPending() {
  if (state == 0) {
    // With the mark cleared, the next OnMouseMove does not try to erase a rubber band that is no
    // longer shown.
    if (activePoint < anchorCount) anchors[activePoint].mark = 0;
  } else if (state == 2 && dragMode == 1 && activePoint < anchorCount) {
    // Dragging changes only pixels, so the anchor's time and value still hold the place it was
    // taken from.
    TimeValueToPoint(&anchors[activePoint], context);
  }
  return true;
}

// Time and value of an anchor from its pixels, then back, so it sits on a slot centre.
void TLine::ConvertAnchor(LinePoint &point, const LinePoint *other) {
  // The result is not checked: if no slot is found the old time and value stay, and the next step
  // puts a dragged anchor back where it was.
  if (other != nullptr) PointToTimeValueOnLine(&point, context, *other);
  else PointToTimeValue(&point, context, true);
  TimeValueToPoint(&point, context);
  point.mark = 1;
}

// One click places an anchor in state 0, picks the object up in state 1 and drops it in state 2.
// False is returned only when the text dialog is missing or refuses.
bool TLine::OnClick(int x, int y, HDC dc) {
  if (context.timeCount <= 0 || anchorCount == 0) return true;
  switch (state) {
    case 0: {
      // After a refused dialog activePoint equals anchorCount, so another click sets the last
      // anchor again.
      if (activePoint >= anchorCount) activePoint = anchorCount - 1;
      // The band must come off before the anchor's pixels change. If the pointer has not moved
      // since the last click, Draw finds no mark 2 and draws nothing.
      if (activePoint > 0) Erase(dc, false);
      LinePoint &p = anchors[activePoint];
      p.x = x;
      p.y = y;
      const bool onLine = activePoint == anchorCount - 1u && activePoint > 0 && AnchorsOnLine(toolId);
      ConvertAnchor(p, onLine ? &anchors[activePoint - 1] : nullptr);
      ++activePoint;
      if (activePoint < anchorCount) return true;
      // Tool 5 keeps its anchors in reverse order of clicking: the second click becomes
      // anchors[0].
      if (toolId == 5 && anchorCount == 2) {
        const LinePoint t = anchors[0];
        anchors[0] = anchors[1];
        anchors[1] = t;
      }
      if (toolId == 15) {
        const bool ok = textLineDialog != nullptr && textLineDialog(*this);
        if (!ok) return false;
      }
      Finish(dc);
      activePoint = 0;
      return true;
    }
    case 1: {
      // 256 is HitTest's answer for the body and starts a whole move; a smaller valid index drags
      // that anchor. Any other value leaves the object at rest.
      if (activePoint == 256) {
        lastX = x;
        lastY = y;
        dragMode = 2;
      } else if (activePoint < anchorCount) {
        // Such a tool moves as a whole even when held by an anchor, so MoveBy needs a starting
        // position here too.
        if (MovesWhole(toolId)) {
          lastX = x;
          lastY = y;
        }
        anchors[activePoint].mark = 2;
        dragMode = 1;
      } else {
        return true;
      }
      state = 2;
      // Finish drew handles if the object was hovered, so they are erased the same way. The redraw
      // leaves them out because OnMouseMove erases without handles.
      Erase(dc, hovered != 0);
      Draw(dc, false);
      return true;
    }
    default: {
      Erase(dc, false);
      if (dragMode == 2 || MovesWhole(toolId)) {
        MoveBy(x, y);
        // The whole move shifted pixels only; now each anchor snaps to its own slot and gets its
        // new time and value.
        for (int i = 0; i < anchorCount; ++i) ConvertAnchor(anchors[i], nullptr);
      } else if (dragMode == 1 && activePoint < anchorCount) {
        LinePoint &p = anchors[activePoint];
        p.x = x;
        p.y = y;
        // With two anchors, 1 - activePoint is the one that stayed put, and the line is measured
        // from it.
        const LinePoint *other = anchorCount == 2 && AnchorsOnLine(toolId) ? &anchors[1 - activePoint] : nullptr;
        ConvertAnchor(p, other);
      }
      Finish(dc);
      activePoint = 0;
      dragMode = 0;
      return true;
    }
  }
}

void TLine::Finish(HDC dc) {
  // The work points must follow the converted anchors before the redraw, since they still belong
  // to the last pointer position.
  ComputeWorkPoints();
  state = 1;
  Draw(dc, hovered != 0);
}

// Moves pixels only; times and values wait for the click. The order is erase, change, recompute,
// draw, so that each erase meets exactly what was drawn before.
void TLine::OnMouseMove(int x, int y, HDC dc) {
  if (state == 2 && dragMode == 2) {
    Erase(dc, false);
    MoveBy(x, y);
  } else if ((state == 0 || (state == 2 && dragMode == 1)) && activePoint < anchorCount) {
    if (state == 2 && MovesWhole(toolId)) {
      Erase(dc, false);
      MoveBy(x, y);
    } else {
      LinePoint &p = anchors[activePoint];
      // Mark 2 means the anchor already follows the pointer. On the first move while placing there
      // is no band yet, and an erase would have nothing to cancel.
      if (p.mark == 2) Erase(dc, false);
      p.mark = 2;
      p.x = x;
      p.y = y;
    }
  } else {
    return;
  }
  switch (toolId) {
    case 1: case 2: case 8: case 9: case 12:
      ComputeWorkPoints();
      break;
    // dragMode is 0 while placing, so these tools recompute only during a drag; until the last
    // click they show just the rubber band.
    case 3: case 13: case 14:
      if (dragMode != 0) ComputeWorkPoints();
      break;
    default:
      break;
  }
  Draw(dc, false);
}

void TLine::MoveBy(int x, int y) {
  // The shift is taken from the previous pointer position, not from the start of the drag: from
  // lastX 100 to x 104 moves each anchor by 4. The 64-bit difference cannot overflow before
  // clamping.
  const int64_t dx = static_cast<int64_t>(x) - lastX, dy = static_cast<int64_t>(y) - lastY;
  for (int i = 0; i < anchorCount; ++i) {
    anchors[i].x = ClampPixel(anchors[i].x + dx);
    anchors[i].y = ClampPixel(anchors[i].y + dy);
  }
  lastX = x;
  lastY = y;
}

bool TLine::ClampToArea(LinePoint *p, bool apply) const {
  const RECT &a = context.area;
  // The right limit is the centre of the last visible slot, not the pane's edge: barWidth 6,
  // barGap 2 and 50 slots give 8 * 49 + 5 = 397 pixels from the left.
  const int limit = ClampPixel(static_cast<int64_t>(ToPixel((context.barWidth + context.barGap) * (context.visibleCount - 1) +
                                                           (context.barGap + context.barWidth * 0.5))) +
                               a.left);
  // The answer is the same whether or not apply is set; without it the point is only tested.
  bool outside = false;
  if (p->y > a.bottom) {
    outside = true;
    if (apply) p->y = a.bottom;
  }
  if (p->y < a.top) {
    outside = true;
    if (apply) p->y = a.top;
  }
  if (p->x > limit) {
    outside = true;
    if (apply) p->x = limit;
  }
  // Tested after the right limit so that the left edge wins when the limit lies before it, as it
  // does with no visible slots.
  if (p->x < a.left) {
    outside = true;
    if (apply) p->x = a.left;
  }
  return outside;
}

// Returns -1 for a miss, an anchor's index, or 256 for the body. An object still being placed
// cannot be hit.
int32_t TLine::HitTest(POINT p) {
  if (state == 0 || anchorCount == 0) return -1;
  const int64_t x0 = anchors[0].x, y0 = anchors[0].y;
  // The box is given as offsets from the first anchor, with right and bottom excluded: tool 16
  // takes x from -4 to 3 and y from -9 to 2. A hit counts as anchor 0.
  auto in = [&](int64_t l, int64_t r, int64_t t, int64_t b) {
    return p.x >= x0 + l && p.x < x0 + r && p.y >= y0 + t && p.y < y0 + b ? 0 : -1;
  };
  switch (toolId) {
    case 16: return in(-4, 4, -9, 3);
    case 17: return in(-4, 4, -3, 9);
    case 15: return in(0, textExtent.cx, 0, textExtent.cy);
    case 20: return in(-6, 4, -6, 4);
    case 21: return in(-4, 6, -6, 4);
    case 22: return in(-6, 4, -4, 6);
    case 23: return in(-4, 6, -4, 6);
    default: break;
  }
  // Anchors are tried before the body, so a click on a line's end takes that end and not the whole
  // line. Where anchors overlap, the lowest index wins.
  for (int i = 0; i < anchorCount; ++i) {
    if (NearPoint(p.x, p.y, anchors[i].x, anchors[i].y)) return i;
  }
  return HitBody(p) ? 256 : -1;
}

// ---------------------------------------------------------------------------------------
// Text.

namespace {
// Style bits are 1 bold, 2 italic, 4 underline and 8 strikeout. The caller must delete the font.
HFONT TextFont(const TLine &line) {
  return CreateFont(line.fontHeight, 0, 0, 0, (line.fontStyle & 1) ? FW_BOLD : FW_NORMAL, (line.fontStyle & 2) ? 1 : 0,
                    (line.fontStyle & 4) ? 1 : 0, (line.fontStyle & 8) ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0,
                    FF_SWISS, line.fontFace);
}
}  // namespace

SIZE MeasureLineText(const char *text, int32_t height, uint32_t style, const char *face) {
  // The probe only carries the font settings into TextFont, so measuring and drawing build the
  // same font.
  TLine probe(15, 1, 0);
  probe.fontHeight = height;
  probe.fontStyle = style;
  std::strncpy(probe.fontFace, face, sizeof probe.fontFace - 1);
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = TextFont(probe);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32(dc, text, static_cast<int>(strnlen(text, 255)), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  // Slanted letters can lean past the measured width, so italics get half the height extra: height
  // -16 adds 8 pixels.
  if (style & 2) size.cx += std::abs(height) / 2;
  return size;
}

void TLine::DrawTextObject(HDC dc) {
  if (anchorCount == 0) return;
  const SIZE extent = MeasureLineText(lineText, fontHeight, fontStyle, fontFace);
  const int64_t x = anchors[0].x, y = anchors[0].y;
  const RECT &a = context.area;
  RECT d;
  d.left = static_cast<LONG>(x > a.left ? x : a.left);
  d.top = static_cast<LONG>(y > a.top ? y : a.top);
  d.right = static_cast<LONG>(x + extent.cx < a.right ? x + extent.cx : a.right);
  d.bottom = static_cast<LONG>(y + extent.cy < a.bottom ? y + extent.cy : a.bottom);
  // Nothing of the text lies inside the pane, and a bitmap of no size must not be created.
  if (d.right <= d.left || d.bottom <= d.top) return;
  const int w = d.right - d.left, h = d.bottom - d.top;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  // The screen is copied first so that the text lands on the chart behind it and goes back in one
  // step.
  BitBlt(mem, 0, 0, w, h, dc, d.left, d.top, SRCCOPY);
  HFONT font = TextFont(*this);
  HGDIOBJ oldFont = SelectObject(mem, font);
  SetBkMode(mem, TRANSPARENT);
  // The plain colour is used because the result is copied, not XORed; drawing the text again does
  // not remove it.
  SetTextColor(mem, ContrastColor(this, false));
  // The offset is negative when the pane cuts the text off: an anchor at x 90 with the pane
  // starting at 100 draws from -10.
  TextOut(mem, static_cast<int>(x - d.left), static_cast<int>(y - d.top), lineText,
          static_cast<int>(strnlen(lineText, 255)));
  BitBlt(dc, d.left, d.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldFont);
  DeleteObject(font);
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

// ---------------------------------------------------------------------------------------
// The list.

void DrawnLineList::Clear() {
  for (uint32_t i = 0; i < LineCount; ++i) {
    delete Lines[i];
    Lines[i] = nullptr;
  }
  LineCount = 0;
  EditLine = 0;
}

// Takes ownership even when it fails: a full list deletes the object, so the caller must not use
// it after false.
bool DrawnLineList::Add(TLine *line) {
  if (line == nullptr) return false;
  if (LineCount >= kMaxDrawnLines) {
    delete line;
    return false;
  }
  Lines[LineCount++] = line;
  return true;
}

void DrawnLineList::RemoveAt(uint32_t i) { delete Take(i); }

// Hands ownership to the caller and keeps the order of the rest.
TLine *DrawnLineList::Take(uint32_t i) {
  if (i >= LineCount) return nullptr;
  TLine *taken = Lines[i];
  for (uint32_t j = i + 1; j < LineCount; ++j) Lines[j - 1] = Lines[j];
  Lines[--LineCount] = nullptr;
  // EditLine ends one past the last object, so it names none. Taking index 1 of 4 moves the last
  // two down and leaves both LineCount and EditLine at 3.
  EditLine = LineCount;
  return taken;
}

void DrawnLineList::RemovePaneLines(uint32_t pane) {
  for (uint32_t i = 0; i < LineCount;) {
    // After a removal the next object has moved into index i, so i must not advance.
    if (Lines[i]->context.pane == pane) RemoveAt(i);
    else ++i;
  }
}

// The earliest added object wins where several overlap. On a miss part is left unchanged.
int DrawnLineList::HitTest(POINT p, int32_t *part) const {
  for (uint32_t i = 0; i < LineCount; ++i) {
    const int32_t hit = Lines[i]->HitTest(p);
    if (hit != -1) {
      if (part) *part = hit;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void DrawnLineList::Paint(HDC dc, bool handles) {
  for (uint32_t i = 0; i < LineCount; ++i) {
    TLine *line = Lines[i];
    // Only objects at rest are rebuilt from time and value; for one being placed or moved that
    // would overwrite the pixels following the pointer.
    if (line->state == 1) line->Recalculate(dc, handles && line->hovered != 0);
    else line->Draw(dc, false);
  }
}

void DrawnLineList::ClearHover() {
  // Only the flags change and nothing is redrawn, so handles already on screen stay until the view
  // is repainted.
  for (uint32_t i = 0; i < LineCount; ++i) Lines[i]->hovered = 0;
}
