// The drawing tools: the factory, the tool names and each tool's work points, drawing and
// body hit test. All pixel arithmetic works on the anchors after they were snapped to
// slot centres; reals become pixels by truncation toward zero, saturated (ToPixel), so
// anchors far outside the pane never overflow.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chartdraw/ChartNumeric.h"
#include "datacore/ChartSearch.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "techchart/DrawnObjects.h"

namespace {

// One row per tool id. anchors is how many points the user places, and zero marks an id that
// CreateDrawingTool refuses to build; work is the size of the work point array that
// ComputeWorkPoints fills.
struct ToolInfo {
  int id;
  const char *hint;
  const char *name;
  uint16_t anchors;
  uint16_t work;
};

// The row for id n must stand at index n - 1, because Info indexes by id; the assertion below
// checks the count but not the order. Tools made of separate lines need two work points a line, so
// the seven golden lines take 14 and the eleven lines of tool 29 take 22. Tool 14 has three lines
// plus three extension ends, which makes 9.
constexpr ToolInfo kTools[] = {
    {1, "两点直线", "两点直线", 2, 3},       {2, "两点线段", "两点线段", 2, 3},
    {3, "平行线", "平行线", 2, 6},           {4, "正弦线", "正弦线", 2, 0},
    {5, "黄金分割线", "黄金分割线", 2, 14},  {6, "百分比线", "百分比线", 2, 10},
    {7, "圆弧", "圆弧", 2, 0},               {8, "矩形", "股票箱", 2, 4},
    {9, "甘氏线", "甘氏线", 2, 18},          {10, "费波拉契周期", "费波拉契周期线", 1, 0},
    {11, "周期线", "周期线", 2, 0},          {12, "速阻线", "速阻线", 2, 6},
    {13, "线形回归带", "线性回归带", 2, 6},  {14, "回归通道", "线性回归通道", 2, 9},
    {15, "文字", "文字", 1, 0},              {16, "上箭头", "上箭头", 1, 0},
    {17, "下箭头", "下箭头", 1, 0},          {18, "删除画线", "", 0, 0},
    {19, "全部删除", "", 0, 0},              {20, "右下箭头", "右下箭头", 1, 0},
    {21, "左下箭头", "左下箭头", 1, 0},      {22, "右上箭头", "右上箭头", 1, 0},
    {23, "左上箭头", "左上箭头", 1, 0},      {24, "水平线", "横线", 1, 0},
    {25, "垂直线", "竖线", 1, 0},            {26, "上45度", "上45度", 1, 0},
    {27, "下45度", "下45度", 1, 0},          {28, "螺历", "", 0, 0},
    {29, "复杂百分比", "", 2, 22},
};
static_assert(sizeof kTools / sizeof kTools[0] == kToolCount);

// Null for an id outside 1..kToolCount, so callers that pass unchecked ids must test the result.
const ToolInfo *Info(int id) { return id >= 1 && id <= kToolCount ? &kTools[id - 1] : nullptr; }

// Builds a whole point with the other fields zero, so assigning it over a work point also wipes
// that point's value.
LinePoint At(int x, int y) { return LinePoint{x, y, 0, 0.0f, 0}; }
POINT Pt(const LinePoint &p) { return POINT{p.x, p.y}; }
bool Near(POINT p, const LinePoint &a, const LinePoint &b) { return PointNearSegment(p, Pt(a), Pt(b)); }
int Trunc(double v) { return ToPixel(v); }

// The line through a and b cut at the area's sides (the ends on L and R, moved onto T or
// B when they fall outside).
void ExtendLine(const LinePoint &a, const LinePoint &b, const RECT &r, LinePoint &w0, LinePoint &w1) {
  // Doubles keep the products below from overflowing int. Equal y is handled first, so two
  // coinciding anchors give a horizontal line; equal x follows, and after both returns neither
  // divisor below can be zero.
  const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  if (a.y == b.y) {
    w0.x = r.left, w0.y = a.y, w1.x = r.right, w1.y = a.y;
    return;
  }
  if (a.x == b.x) {
    w0.x = a.x, w0.y = r.top, w1.x = a.x, w1.y = r.bottom;
    return;
  }
  // Takes y on the side edge and, if that lies above or below the area, goes back along the line
  // to the top or bottom. With the area 0..100 by 0..50 and a line through (10,10) and (20,20),
  // the right end first gets y = 100, then becomes (50,50). For a line that misses the area, x may
  // end up outside the sides.
  auto end = [&](LinePoint &w, double edge) {
    w.x = static_cast<int>(edge);
    w.y = Trunc(y2 - (y2 - y1) * (x2 - edge) / (x2 - x1));
    if (w.y > r.bottom || w.y < r.top) {
      w.y = w.y > r.bottom ? r.bottom : r.top;
      w.x = Trunc(x2 - (x2 - x1) * (y2 - w.y) / (y2 - y1));
    }
  };
  end(w0, r.left);
  end(w1, r.right);
}

// Both far edges count as inside here, unlike the half-open tests used for arrows and boxes.
bool InBox(const LinePoint &p, const RECT &r) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

constexpr float kGoldRatios[7] = {0.0f, 1.0f, 0.382f, 0.5f, 0.618f, 1.618f, 2.618f};
constexpr const char *kGoldLabels[7] = {"", "", "38.2% ", "50%   ", "61.8% ", "161.8%", "261.8%"};
constexpr const char *kPercentLabels[5] = {"", "25%", "50%", "75%", ""};
// Entries 0 to 8 are the eighths and 9 and 10 the thirds, in the order ComputeWorkPoints lays the
// lines out.
constexpr const char *kComplexLabels[11] = {"",      "12.5%", "25%  ", "37.5%", "50%  ", "62.5%",
                                            "75%  ", "87.5%", "",      "33.3%", "66.7%"};

// The outline is given as offsets from the anchor and repeats its first point, since Polyline does
// not close a figure. The box decides whether the arrow fits into the area.
struct Arrow {
  int id;
  POINT line[8];
  int l, r, t, b;  // box: [l, r) x [t, b)
};
// DrawBody uses the row it looks up without a null test, so each arrow id in its case list needs a
// row here.
constexpr Arrow kArrows[] = {
    {16, {{0, -9}, {-4, -5}, {-2, -5}, {-2, 3}, {2, 3}, {2, -5}, {4, -5}, {0, -9}}, -4, 4, -9, 3},
    {17, {{0, 9}, {-4, 5}, {-2, 5}, {-2, -3}, {2, -3}, {2, 5}, {4, 5}, {0, 9}}, -4, 4, -3, 9},
    {20, {{4, 4}, {4, -3}, {2, -1}, {-5, -8}, {-8, -5}, {-1, 2}, {-3, 4}, {4, 4}}, -6, 4, -6, 4},
    {21, {{-4, 4}, {-4, -3}, {-2, -1}, {5, -8}, {8, -5}, {1, 2}, {3, 4}, {-4, 4}}, -4, 6, -6, 4},
    {22, {{4, -4}, {4, 3}, {2, 1}, {-5, 8}, {-8, 5}, {-1, -2}, {-3, -4}, {4, -4}}, -6, 4, -4, 6},
    {23, {{-4, -4}, {-4, 3}, {-2, 1}, {5, 8}, {8, 5}, {1, -2}, {3, -4}, {-4, -4}}, -4, 6, -4, 6},
};

// The n-th offset of the Fibonacci cycle lines: 0, 1, 2, 3, 5, 8, 13 ... (1 once); past
// any chart width from n = 64 on.
int64_t FibonacciOffset(int n) {
  // For n = 4 the loop runs three times and b goes 1, 2, 3, 5, so the result is 5. Starting from
  // the second 1 of the series is what makes 1 appear once.
  if (n <= 0) return 0;
  int64_t a = 1, b = 1;  // F(1), F(2)
  // The limit of 64 keeps the sum well inside 64 bits however large n is.
  for (int i = 1; i < n && i < 64; ++i) {
    const int64_t c = a + b;
    a = b;
    b = c;
  }
  return b;
}

// Null when the id is not an arrow.
const Arrow *ArrowOf(int id) {
  for (const Arrow &a : kArrows)
    if (a.id == id) return &a;
  return nullptr;
}

// A quarter period lies between the anchors: the curve crosses a's height at a.x and peaks near
// b's height at b.x. The anchors must differ in x, or this divides by zero; both callers treat
// that case beforehand.
double Sine(const LinePoint &a, const LinePoint &b, int x) {
  return a.y + Trunc(std::sin(3.14159 * (static_cast<double>(x) - a.x) / (2.0 * (static_cast<double>(b.x) - a.x))) *
                     (static_cast<double>(b.y) - a.y));
}

// A horizontal work line's value from its y (golden section, percent lines).
float ValueAtY(const CLineContext &c, double y) {
  // The top of the area is maxValue and the bottom minValue, linear in between. With the area
  // 0..200 and values 10..20, y = 50 gives 20 - 50 * 10 / 200 = 17.5. An area without height gives
  // 0 instead of dividing by zero.
  const RECT &r = c.area;
  if (r.bottom == r.top) return 0.0f;
  return static_cast<float>(c.maxValue - (y - r.top) * (c.maxValue - c.minValue) / (r.bottom - r.top));
}

}  // namespace

// The caller owns the returned tool. Null comes back for an unknown id and for the ids without
// anchors.
TLine *CreateDrawingTool(int toolId) {
  const ToolInfo *info = Info(toolId);
  if (info == nullptr || info->anchors == 0) return nullptr;
  TLine *line = new TLine(static_cast<uint16_t>(toolId), info->anchors, info->work);
  // The rest of the code indexes anchors and work points by the table's counts, so an object whose
  // counts differ from them is discarded.
  if (line->anchorCount != info->anchors || line->workCount != info->work) {
    delete line;
    return nullptr;
  }
  // The third point of the straight lines is not written by ComputeWorkPoints, so it gets its
  // starting value of -1 here.
  if ((toolId == 1 || toolId == 2) && line->workCount >= 3) line->workPoints[2].x = line->workPoints[2].y = -1;
  return line;
}

// The upper limit lies inside Info's range, so the result of Info needs no test. Other ids give an
// empty string, not null.
const char *DrawingToolName(int toolId) {
  return toolId >= 1 && toolId <= 27 ? Info(toolId)->name : "";
}

const char *DrawingToolHint(int toolId) {
  const ToolInfo *info = Info(toolId);
  return info ? info->hint : "";
}

// ---------------------------------------------------------------------------------------
// Work points.

bool TLine::ClipSegmentEnd(LinePoint &p) const {
  // Moves p onto the area's edge along the line through the two anchors, and returns false when
  // that line cannot reach the edge in question. The slope comes from the anchors, not from p, so
  // p should be a point of that line.
  const RECT &r = context.area;
  const LinePoint &a = anchors[0];
  const LinePoint &b = anchors[1];
  const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  const bool horizontal = a.y == b.y, vertical = a.x == b.x;
  // A vertical line cannot be moved to another x and fails. For anchors (0,0) and (10,20), the
  // edge x = 5 gives y = 20 - 20 * 5 / 10 = 10.
  auto atX = [&](int edge) {
    if (horizontal) {
      p.x = edge;
      return true;
    }
    if (vertical) return false;
    p.x = edge;
    p.y = Trunc(y2 - (y2 - y1) * (x2 - edge) / (x2 - x1));
    return true;
  };
  // The counterpart for the top and bottom: a horizontal line fails, and a vertical one keeps its
  // x.
  auto atY = [&](int edge) {
    if (horizontal) return false;
    p.y = edge;
    if (!vertical) p.x = Trunc(x2 - (x2 - x1) * (y2 - edge) / (y2 - y1));
    return true;
  };
  // Sides come first, because moving to a side changes y and may push p above or below the area,
  // which the last two tests then correct.
  if (p.x < r.left && !atX(r.left)) return false;
  if (p.x > r.right && !atX(r.right)) return false;
  if (p.y < r.top && !atY(r.top)) return false;
  if (p.y > r.bottom && !atY(r.bottom)) return false;
  return true;
}

void TLine::ComputeWorkPoints() {
  // Tools with one anchor have no work points; DrawBody and HitBody work on their anchor directly.
  if (anchorCount < 2 || workPoints == nullptr) return;
  const RECT &r = context.area;
  const LinePoint &A = anchors[0], &B = anchors[1];
  const int x1 = A.x, y1 = A.y, x2 = B.x, y2 = B.y;
  LinePoint *W = workPoints;
  switch (toolId) {
    case 1:
      ExtendLine(A, B, r, W[0], W[1]);
      break;
    // The segment is copied unclipped, and the hidden flag is reset so that DrawBody shows it
    // again.
    case 2:
      W[0] = A;
      W[1] = B;
      segmentHidden_ = false;
      break;
    case 3: {
      // The middle line passes through the anchors and its two parallels lie d above and below it.
      // With y1 = 100 and y2 = 130 the three lines cross x1 at 70, 100 and 130. The sums are made
      // in 64 bits and clamped, since anchors may lie far outside the pane.
      const int d = ClampPixel(static_cast<int64_t>(y2) - y1);
      ExtendLine(A, B, r, W[4], W[5]);
      ExtendLine(At(x1, ClampPixel(static_cast<int64_t>(y1) - d)), At(x2, y1), r, W[0], W[1]);
      ExtendLine(At(x1, y2), At(x2, ClampPixel(static_cast<int64_t>(y2) + d)), r, W[2], W[3]);
      break;
    }
    case 5:
    case 6:
    case 29: {
      // Horizontal lines across the area: line k at y (its value from y), the second
      // anchor on the line that marks 100 %.
      auto level = [&](int k, double y) {
        // The value must be set after the assignment, which replaces the whole point. It is taken
        // from y before truncation, and only the left end carries it; DrawBody reads it there.
        W[2 * k] = At(r.left, Trunc(y));
        W[2 * k].value = ValueAtY(context, y);
        W[2 * k + 1] = At(r.right, Trunc(y));
      };
      const double d = static_cast<double>(y2) - y1;
      if (toolId == 5) {
        // With y1 = 100 and y2 = 200 the 38.2 % line comes to y = 138 and the 261.8 % line to y =
        // 361.
        for (int k = 0; k < 7; ++k) level(k, static_cast<float>(y1 + static_cast<float>(y2 - y1) * kGoldRatios[k]));
      } else if (toolId == 6) {
        // The distance is truncated before it is added, so it rounds toward the first anchor: y1 =
        // 100 and y2 = 90 put the 25 % line at 98, from -2.5 cut to -2.
        for (int k = 0; k < 5; ++k) level(k, ClampPixel(y1 + static_cast<int64_t>(Trunc(d * k / 4))));
      } else {
        // With y1 = 100 and y2 = 340, j = 4 gives 220, j = 8 the second anchor's 340, and the
        // thirds j = 9 and 10 give 180 and 260.
        for (int j = 0; j < 11; ++j)
          level(j, ClampPixel(y1 + static_cast<int64_t>(Trunc(j <= 8 ? d * j / 8 : d * (j - 8) / 3))));
      }
      anchors[0].y = W[0].y;
      anchors[1].y = W[toolId == 5 ? 2 : (toolId == 6 ? 8 : 16)].y;
      break;
    }
    // The corners go round the box in order, so neighbouring indices share a side and 0 with 3
    // closes it.
    case 8:
      W[0] = A;
      W[1] = At(x2, y1);
      W[2] = B;
      W[3] = At(x1, y2);
      break;
    case 9: {
      // With the second anchor to the left the points keep their former contents; DrawBody and
      // HitBody make the same test and do not read them.
      if (x2 < x1) break;
      // Nine rays leave the first anchor. Rays 0 to 3 aim at fifths of the width at the height y2,
      // ray 4 at the second anchor, and rays 5 to 8 at fifths of the height at x2.
      const int e = (x2 - x1) / 5, f = (y2 - y1) / 5;
      const double T = r.top, Bm = r.bottom, R = r.right;
      for (int j = 0; j < 9; ++j) {
        W[2 * j] = A;
        LinePoint &end = W[2 * j + 1];
        end = At(0, 0);
        if (j <= 4) {
          // Ray 4 uses the full width because e is truncated: a width of 53 gives e = 10, and five
          // of those would miss the anchor by 3 pixels.
          const double o = j == 4 ? static_cast<double>(x2) - x1 : static_cast<double>(j + 1) * e;
          if (y2 < y1) {
            // The ray is first run to the top and, if that lands beyond the right side, cut there
            // instead. From (0,100) through (100,50) with the top at 0 and the right side at 150,
            // x would be 200, so the end becomes (150,25).
            end.x = Trunc(x1 + o * (y1 - T) / (static_cast<double>(y1) - y2));
            end.y = r.top;
            // A line of no width stays on the edge it reached.
            if (end.x > r.right && o != 0) {
              end.x = r.right;
              end.y = ClampPixel(y1 - static_cast<int64_t>(Trunc((static_cast<double>(y1) - y2) * (R - x1) / o)));
            }
          } else if (y2 == y1) {
            // Without a height difference rays 0 to 4 coincide on the horizontal through the first
            // anchor.
            end.x = r.right;
            end.y = y1;
          } else {
            end.x = Trunc(o * (Bm - y1) / (static_cast<double>(y2) - y1) + x1);
            end.y = r.bottom;
            if (end.x > r.right && o != 0) {
              end.x = r.right;
              end.y = Trunc((static_cast<double>(y2) - y1) * (R - x1) / o + y1);
            }
          }
        } else {
          // f carries the sign of the height difference, so one formula serves rays going up and
          // down.
          const double o = static_cast<double>(j - 4) * f;
          if (x1 == x2) {
            end.x = x1;
            end.y = y2 < y1 ? r.top : r.bottom;
          } else {
            end.x = r.right;
            end.y = ClampPixel(y1 + static_cast<int64_t>(Trunc(o * (R - x1) / (static_cast<double>(x2) - x1))));
            // These rays start from the right side, so only the edge in their own direction can
            // cut them.
            const bool beyond = (y2 < y1 && end.y < r.top) || (y2 > y1 && end.y > r.bottom);
            if (beyond) {
              const double edge = y2 < y1 ? T : Bm;
              if (o != 0) end.x = Trunc(x1 + (static_cast<double>(x2) - x1) * (edge - y1) / o);
              end.y = static_cast<int>(edge);
            }
          }
        }
      }
      break;
    }
    case 12: {
      if (x2 < x1) break;
      const double T = r.top, Bm = r.bottom, R = r.right, dx = static_cast<double>(x2) - x1;
      for (int m = 1; m <= 3; ++m) {
        W[2 * (m - 1)] = A;
        LinePoint &end = W[2 * (m - 1) + 1];
        // The three lines rise by one third, two thirds and the whole height at x2. The last one
        // takes the height itself, so it passes through the second anchor without a rounding
        // error. For y1 = 100 and y2 = 40 the rises are -20, -40 and -60.
        const double rise = m == 3 ? static_cast<double>(y2) - y1 : m * (static_cast<double>(y2) - y1) * (1.0 / 3.0);
        if (y2 < y1) {
          const double g = -rise;
          // As with the rays of tool 9, the top or bottom is tried first and the right side
          // replaces it when the line gets there sooner.
          end = At(Trunc(x1 + dx * (y1 - T) / g), r.top);
          if (end.x > r.right && dx != 0) end = At(r.right, ClampPixel(y1 - static_cast<int64_t>(Trunc(g * (R - x1) / dx))));
        } else if (y2 == y1) {
          end = At(r.right, y1);
        } else {
          const double g = rise;
          end = At(Trunc(dx * (Bm - y1) / g + x1), r.bottom);
          if (end.x > r.right && dx != 0) end = At(r.right, ClampPixel(y1 + static_cast<int64_t>(Trunc(g * (R - x1) / dx))));
        }
      }
      break;
    }
    case 13:
    case 14:
      ComputeRegression();
      break;
    default:
      break;
  }
}

void TLine::ComputeRegression() {
  // Fits a least-squares line to the closes between the anchors and lays two parallels, through
  // the highest high and the lowest low. Heights are pixels upward from the bottom of the area
  // until the line helper turns them into screen y. An early return leaves the work points and
  // anchors as they were.
  const CLineContext &c = context;
  if (c.timeCount <= 0 || c.times == nullptr) return;
  const RECT &r = c.area;
  const int o1 = VisibleOffset(anchors[0].x), o2 = VisibleOffset(anchors[1].x);
  // Offsets count from the first visible slot; adding firstVisible makes them indices into times.
  int64_t k1 = static_cast<int64_t>(o1) + c.firstVisible, k2 = static_cast<int64_t>(o2) + c.firstVisible;
  const int64_t last = static_cast<int64_t>(c.firstVisible) + c.visibleCount - 1;
  // The right end is held back to the last visible slot and the last time present. Together with
  // k1 >= 0 this keeps each index into times within bounds.
  if (k2 > last) k2 = last;
  if (k2 >= c.timeCount) k2 = c.timeCount - 1;
  if (k1 < 0 || !(k1 < k2)) return;
  // Pixels per unit of price. A flat value range gives 0 instead of a division by zero.
  const double s = c.maxValue != c.minValue ? (r.bottom - r.top) / (c.maxValue - c.minValue) : 0.0;
  // Bar prices are divided by this to reach the scale of minValue and maxValue; a missing name or
  // a zero divisor counts as 1.
  double divisor = c.instrumentName != nullptr && c.instrumentName->priceDivisor != 0 ? c.instrumentName->priceDivisor : 1.0;
  const int64_t n = k2 - k1;
  double su = 0, su2 = 0, sy = 0, suy = 0;
  int64_t ih = -1, il = -1;
  DWORD high = 0, low = 0;
  // u runs from 1 to n, so slot k1 is the origin u = 0 of the fit and its own bar is not summed.
  for (int64_t i = k1 + 1; i <= k2; ++i) {
    const double u = static_cast<double>(i - k1);
    const int b = FindBarByTime(c.bars, c.barCount, c.times[i]);
    // A time without a bar enters the sums with height 0 and leaves the high and low alone.
    double y = 0;
    if (b >= 0 && b < c.barCount) {
      const BarRecord &bar = c.bars[b];
      y = (bar.close / divisor - c.minValue) * s;
      // The first bar found sets the high and the low; the strict comparison keeps the earliest of
      // equal ones.
      if (ih < 0 || bar.high > high) ih = i, high = bar.high;
      if (il < 0 || bar.low < low) il = i, low = bar.low;
    }
    su += u;
    su2 += u * u;
    // Heights are cut to whole pixels and the product sum is cut again at each step. The slope
    // depends on this rounding, so summing exact values would shift the lines.
    sy += std::trunc(y);
    suy = std::trunc(suy + u * y);
  }
  const double nn = static_cast<double>(n);
  // A single bar has n = 1 and both sides equal to 1, which would divide by zero below; a line
  // needs at least two slots.
  if (nn * su2 == su * su) return;
  // Heights 12, 14 and 16 at u = 1, 2, 3 give sums 6, 14, 42 and 88, a slope of (264 - 252) / (42
  // - 36) = 2 and an intercept of (42 - 12) / 3 = 10.
  const double slope = (nn * suy - su * sy) / (nn * su2 - su * su);
  const double cr = (sy - su * slope) / nn;
  // If no bar was found, the parallels start from the area's top and bottom.
  double cu = r.bottom - r.top, cl = 0;
  // Taking off the slope's share up to the extreme bar gives the intercept at u = 0 of a parallel
  // through that bar's high or low.
  if (ih >= 0) cu = (high / divisor - c.minValue) * s - static_cast<double>(ih - k1) * slope;
  if (il >= 0) cl = (low / divisor - c.minValue) * s - static_cast<double>(il - k1) * slope;
  LinePoint *W = workPoints;
  const int xl = SlotCentre(static_cast<int32_t>(k1)), xr = SlotCentre(static_cast<int32_t>(k2));
  // Turns heights at u = 0 and u = n into screen points. With the bottom at 400, intercept 10,
  // slope 2 and n = 3, the ends lie at y = 390 and 384.
  auto line = [&](LinePoint &a, LinePoint &b, double intercept) {
    a = At(xl, ClampPixel(r.bottom - static_cast<int64_t>(Trunc(intercept))));
    b = At(xr, ClampPixel(r.bottom - static_cast<int64_t>(Trunc(nn * slope + intercept))));
  };
  line(W[4], W[5], cr);
  line(W[0], W[1], cu);
  line(W[2], W[3], cl);
  // The channel's extensions to the right edge, taken before the lines are clipped.
  auto extension = [&](const LinePoint &a, const LinePoint &b, LinePoint &e) {
    // Continues the line through a and b to the right side, or to the top or bottom if it leaves
    // the area there. The starting value keeps a's height when both points share one x.
    e = At(r.right, a.y);
    if (a.x != b.x) e.y = Trunc(a.y + (static_cast<double>(b.y) - a.y) * (static_cast<double>(r.right) - a.x) / (b.x - a.x));
    if (e.y < r.top || e.y > r.bottom) {
      const int edge = e.y < r.top ? r.top : r.bottom;
      e.x = b.y != a.y ? Trunc(a.x + (static_cast<double>(b.x) - a.x) * (static_cast<double>(edge) - a.y) / (b.y - a.y)) : a.x;
      e.y = edge;
    }
  };
  if (toolId == 14 && workCount >= 9) {
    // Point 7 extends the fitted line, 6 the upper and 8 the lower one; DrawBody and HitBody rely
    // on this pairing.
    extension(W[4], W[5], W[7]);
    extension(W[0], W[1], W[6]);
    extension(W[2], W[3], W[8]);
  }
  auto clip = [&](LinePoint &a, LinePoint &b) {
    auto moveTo = [&](LinePoint &p, const LinePoint &q, int edge) {
      // Slides the point along the line to the edge: (10,-20) toward (30,20) with the edge at 0
      // gives x = 10 + 20 * 20 / 40 = 20. A level line keeps its x.
      if (q.y != p.y) p.x = Trunc(p.x + (static_cast<double>(q.x) - p.x) * (static_cast<double>(edge) - p.y) / (q.y - p.y));
      p.y = edge;
    };
    if (a.y < r.top) moveTo(a, b, r.top);
    else if (b.y < r.top) moveTo(b, a, r.top);
    // The bottom row itself counts as outside, so the end is put one pixel above it.
    if (a.y >= r.bottom) moveTo(a, b, r.bottom - 1);
    else if (b.y >= r.bottom) moveTo(b, a, r.bottom - 1);
  };
  clip(W[4], W[5]);
  // Only y is written back, after clipping. The anchors keep their x, from which the next
  // computation takes its range.
  anchors[0].y = W[4].y;
  anchors[1].y = W[5].y;
  clip(W[0], W[1]);
  clip(W[2], W[3]);
}

// ---------------------------------------------------------------------------------------
// Drawing.

void TLine::DrawLabel(HDC dc, int y, const char *label, double value) {
  const RECT &r = context.area;
  // The font lives for this call only, and it must be out of the device context before it is
  // deleted, hence the order at the end.
  HFONT font = CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, ContrastColor(this, false));
  if (label != nullptr && label[0] != 0) TextOut(dc, r.left + 4, y, label, static_cast<int>(std::strlen(label)));
  // False only for NaN, which then prints no price.
  if (value == value) {
    // The limit of 10 keeps the built format within its 16 bytes.
    int decimals = context.instrumentName != nullptr ? context.instrumentName->decimals : 0;
    if (decimals > 10) decimals = 10;
    char format[16], price[64];
    // Two steps: 2 decimals first give the format %-7.2f, which prints 12.5 as 12.50 padded on the
    // right to seven characters. The padding is measured too, so short prices stand a little off
    // the right side.
    std::snprintf(format, sizeof format, "%%-7.%df", decimals);
    std::snprintf(price, sizeof price, format, value);
    const int length = static_cast<int>(std::strlen(price));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, price, length, &size);
    TextOut(dc, r.right - size.cx, y, price, length);
  }
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(font);
}

void TLine::DrawBody(HDC dc, bool withHandles) {
  // Draws from the stored work points, so ComputeWorkPoints must have run for the current anchors
  // and area. Leaving a case early skips the body but not the handles, unless the case has cleared
  // the flag.
  const RECT &r = context.area;
  const int L = r.left, T = r.top, R = r.right, Bm = r.bottom;
  const LinePoint &A = anchors[0];
  LinePoint *W = workPoints;
  bool handles = withHandles;
  switch (toolId) {
    case 1:
      DrawSegment(&W[0], &W[1], dc, false);
      break;
    case 2:
      if (!segmentHidden_) DrawSegment(&W[0], &W[1], dc, false);
      break;
    case 3:
      DrawSegment(&W[4], &W[5], dc, false);
      DrawSegment(&W[0], &W[1], dc, false);
      DrawSegment(&W[2], &W[3], dc, false);
      break;
    case 4: {
      const LinePoint &B = anchors[1];
      const int64_t a = static_cast<int64_t>(B.y) - A.y;
      // Anchors of equal x have no period, so the swing becomes a vertical line: heights 100 and
      // 80 give one from 120 to 80.
      if (A.x == B.x) {
        DrawSegmentAt(At(A.x, ClampPixel(A.y + (a < 0 ? -a : a))), At(A.x, ClampPixel(A.y - (a < 0 ? -a : a))), dc, false);
        break;
      }
      auto inside = [&](int y) { return y >= T && y <= Bm; };
      // Leftward from A to L, then rightward to R - 1; columns outside the area are
      // walked past, not drawn.
      LinePoint prev = A;
      // An anchor far to the right is not walked column by column: with A.x = 500 and R = 300
      // drawing starts at 300, and prev is computed for 301 so that the first piece joins
      // correctly.
      const int leftStart = A.x - 1 > R ? R : A.x - 1;
      if (leftStart != A.x - 1) prev = At(leftStart + 1, Trunc(Sine(A, B, leftStart + 1)));
      for (int x = leftStart; x >= L; --x) {
        const LinePoint p = At(x, Trunc(Sine(A, B, x)));
        // A piece is drawn only when both ends are inside. prev moves on regardless, so the curve
        // resumes at the right place after leaving the area.
        if (inside(prev.y) && inside(p.y)) DrawSegmentAt(prev, p, dc, false);
        prev = p;
      }
      prev = A;
      // The same shortcut for an anchor left of the area.
      const int rightStart = A.x + 1 < L ? L : A.x + 1;
      if (rightStart != A.x + 1) prev = At(rightStart - 1, Trunc(Sine(A, B, rightStart - 1)));
      for (int x = rightStart; x <= R - 1; ++x) {
        const LinePoint p = At(x, Trunc(Sine(A, B, x)));
        if (inside(prev.y) && inside(p.y)) DrawSegmentAt(prev, p, dc, false);
        prev = p;
      }
      break;
    }
    case 5:
    case 6:
    case 29: {
      // These counts must be half the work points given in kTools.
      const int lines = toolId == 5 ? 7 : (toolId == 6 ? 5 : 11);
      for (int k = 0; k < lines; ++k) {
        const int y = W[2 * k].y;
        // Golden lines lying exactly on the top or bottom edge are drawn; those of the other two
        // tools are not.
        const bool visible = toolId == 5 ? (y >= T && y <= Bm) : (y > T && y < Bm);
        if (!visible) continue;
        // The 0 % and 100 % lines are solid and get no label or price.
        const bool solid = toolId == 5 ? k <= 1 : (toolId == 6 ? (k == 0 || k == 4) : (k == 0 || k == 8));
        if (solid) {
          DrawSegment(&W[2 * k], &W[2 * k + 1], dc, false);
        } else {
          DrawDottedSegment(&W[2 * k], &W[2 * k + 1], dc, false);
          const char *label = toolId == 5 ? kGoldLabels[k] : (toolId == 6 ? kPercentLabels[k] : kComplexLabels[k]);
          DrawLabel(dc, y, label, W[2 * k].value);
        }
      }
      break;
    }
    case 7: {
      // Half an ellipse starts or ends at the first anchor, with the second anchor at its bulge;
      // the position of one to the other picks the half. The root is kept from going negative by
      // rounding with fmax.
      const LinePoint &B = anchors[1];
      const double x1 = A.x, y1 = A.y, x2 = B.x, y2 = B.y;
      auto inside = [&](int y) { return y >= T && y <= Bm; };
      LinePoint prev = A;
      // Joins each new point to the previous one, and moves prev on even when nothing is drawn.
      auto step = [&](int x, int y) {
        const LinePoint p = At(x, y);
        if (inside(prev.y) && inside(p.y)) DrawSegmentAt(prev, p, dc, false);
        prev = p;
      };
      // Lower half, centred at (x2, y1). From (0,0) to (10,5), i = 4 gives a depth of sqrt(64 * 25
      // / 100) = 4 and i = 10 the full 5 at the second anchor.
      if (A.x < B.x && A.y < B.y) {
        const double a = x2 - x1, b = y2 - y1;
        for (int64_t i = 1; i <= 2 * static_cast<int64_t>(a); ++i) {
          const int64_t x = A.x + i;
          if (x > R) break;
          step(static_cast<int>(x), ClampPixel(A.y + static_cast<int64_t>(Trunc(std::sqrt(std::fmax(0.0, (a * a - (a - i) * (a - i)) * b * b / (a * a)))))));
        }
      } else if (A.x < B.x) {
        // Right half, walked upward row by row, as the curve is steep at its ends when seen by
        // columns.
        const double n = y1 - y2, a = x2 - x1;
        if (n == 0) break;
        for (int64_t i = 1; i <= 2 * static_cast<int64_t>(n); ++i) {
          const int64_t y = A.y - i;
          if (y < T) break;
          step(ClampPixel(A.x + static_cast<int64_t>(Trunc(std::sqrt(std::fmax(0.0, (n * n - (n - i) * (n - i)) * a * a / (n * n)))))), static_cast<int>(y));
        }
      } else if (A.y < B.y) {
        // Left half, walked downward from the first anchor. m may be 0 here, which yields a
        // straight vertical line.
        const double n = y2 - y1, m = x1 - x2;
        for (int64_t i = 1; i <= 2 * static_cast<int64_t>(n); ++i) {
          const int64_t y = A.y + i;
          if (y > Bm) break;
          step(ClampPixel(A.x - static_cast<int64_t>(Trunc(std::sqrt(std::fmax(0.0, (n * n - (n - i) * (n - i)) * m * m / (n * n)))))), static_cast<int>(y));
        }
      } else {
        // Upper half, walked from its far left end back to the first anchor. When that end lies
        // left of the area, i and prev jump to the column at L.
        const double m = x1 - x2, n = y1 - y2;
        if (m == 0) break;
        int64_t i = 0;
        if (x2 - m < L) {
          i = static_cast<int64_t>(L - (x2 - m));
          prev = At(L, ClampPixel(A.y - static_cast<int64_t>(Trunc(std::sqrt(std::fmax(0.0, (m * m - (x2 - L) * (x2 - L)) * n * n / (m * m)))))));
        } else {
          prev = At(Trunc(x2 - m), A.y);
        }
        for (++i; i <= 2 * static_cast<int64_t>(m); ++i) {
          const double x = x2 + i - m;
          if (x > R) break;
          step(Trunc(x), ClampPixel(A.y - static_cast<int64_t>(Trunc(std::sqrt(std::fmax(0.0, (m * m - (m - i) * (m - i)) * n * n / (m * m)))))));
        }
      }
      break;
    }
    case 8: {
      const LinePoint &B = anchors[1];
      if (L <= A.x && A.x < R && L <= B.x && B.x < R && T <= A.y && A.y < Bm) {
        DrawSegment(&W[0], &W[1], dc, false);
        DrawSegment(&W[1], &W[2], dc, false);
        DrawSegment(&W[2], &W[3], dc, false);
        DrawSegment(&W[0], &W[3], dc, false);
      }
      break;
    }
    case 9:
    case 12: {
      // ComputeWorkPoints does not fill the points in this case, so they must not be drawn.
      if (anchors[1].x < A.x) break;
      const int lines = toolId == 9 ? 9 : 3;
      // The solid line is the one through the second anchor.
      const int solid = toolId == 9 ? 4 : 2;
      for (int j = 0; j < lines; ++j) {
        // A line with an end outside the area is left out whole, not clipped.
        if (!InBox(W[2 * j], r) || !InBox(W[2 * j + 1], r)) continue;
        if (j == solid) DrawSegment(&W[2 * j], &W[2 * j + 1], dc, false);
        else DrawDottedSegment(&W[2 * j], &W[2 * j + 1], dc, false);
      }
      break;
    }
    case 10:
    case 11: {
      const double step = context.barWidth + context.barGap;
      const int k0 = VisibleOffset(A.x);
      if (k0 < 0 || k0 >= context.visibleCount) break;
      // The middle of slot k: with bars 6 wide and gaps of 2, slot 3 lies at 3 * 8 + 2 + 3 = 29
      // pixels from L. HitBody repeats this formula, and the two must agree.
      auto centre = [&](int64_t k) {
        return ClampPixel(static_cast<int64_t>(ToPixel(step * static_cast<double>(k) + context.barGap + context.barWidth * 0.5)) + L);
      };
      HFONT font = nullptr;
      HGDIOBJ oldFont = nullptr;
      int mode = 0;
      COLORREF oldColour = 0;
      if (toolId == 10) {
        font = CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
        oldFont = SelectObject(dc, font);
        mode = SetBkMode(dc, TRANSPARENT);
        oldColour = SetTextColor(dc, ContrastColor(this, false));
      }
      int64_t d = 0;
      if (toolId == 11) {
        const int k1 = VisibleOffset(anchors[1].x);
        // Leaving here skips the clean-up below, which is harmless because only tool 10 creates
        // the font.
        if (k1 < 0 || k1 >= context.visibleCount) break;
        // Negative when the second anchor lies to the left; the lines then march leftward until
        // they pass L.
        d = static_cast<int64_t>(k1) - k0;
      }
      for (int n = 0;; ++n) {
        const int64_t offset = toolId == 10 ? FibonacciOffset(n) : d * n;
        const int x = centre(k0 + offset);
        if (x < L || x >= R) break;
        const LinePoint p = At(x, T), q = At(x, Bm);
        if (n == 0) DrawSegment(&p, &q, dc, false);
        else DrawDottedSegment(&p, &q, dc, false);
        if (toolId == 10) {
          char text[24];
          const int len = std::snprintf(text, sizeof text, "%d", static_cast<int>(offset));
          TextOut(dc, x + 2, T, text, len);
        }
        // A zero period would draw the same line again and again.
        if (toolId == 11 && d == 0) break;
        if (n >= 64) break;  // offsets beyond any width
      }
      if (font != nullptr) {
        SetTextColor(dc, oldColour);
        SetBkMode(dc, mode);
        SelectObject(dc, oldFont);
        DeleteObject(font);
      }
      break;
    }
    case 13:
    case 14: {
      // The test is on slots, not pixels: ComputeRegression needs at least one slot between its
      // ends.
      if (!(VisibleOffset(A.x) < VisibleOffset(anchors[1].x))) break;
      if (toolId == 13) {
        DrawSegment(&W[4], &W[5], dc, false);
        DrawDottedSegment(&W[0], &W[1], dc, false);
        DrawDottedSegment(&W[2], &W[3], dc, false);
      } else {
        DrawSegment(&W[0], &W[1], dc, false);
        DrawSegment(&W[2], &W[3], dc, false);
        DrawSegment(&W[4], &W[5], dc, false);
        DrawDottedSegment(&W[1], &W[6], dc, false);
        DrawDottedSegment(&W[5], &W[7], dc, false);
        DrawDottedSegment(&W[3], &W[8], dc, false);
      }
      break;
    }
    case 15: {
      handles = false;
      // The text is painted with plain copying whatever raster operation the device context holds,
      // which is put back afterwards.
      const int rop = SetROP2(dc, R2_COPYPEN);
      DrawTextObject(dc);
      SetROP2(dc, rop);
      break;
    }
    case 16: case 17: case 20: case 21: case 22: case 23: {
      handles = false;
      const Arrow *arrow = ArrowOf(toolId);
      const int64_t bl = static_cast<int64_t>(A.x) + arrow->l, br = static_cast<int64_t>(A.x) + arrow->r;
      const int64_t bt = static_cast<int64_t>(A.y) + arrow->t, bb = static_cast<int64_t>(A.y) + arrow->b;
      // An arrow whose box does not lie wholly inside the area is not drawn at all. The box is
      // computed in 64 bits because anchors may be far away.
      if (!(bl >= L && br < R && bt >= T && bb < Bm)) break;
      // Arrows pointing up take one table colour and those pointing down another, instead of the
      // line's own colour.
      const bool rising = toolId == 16 || toolId == 22 || toolId == 23;
      POINT points[8];
      for (int i = 0; i < 8; ++i) points[i] = POINT{A.x + arrow->line[i].x, A.y + arrow->line[i].y};
      const int rop = SetROP2(dc, R2_COPYPEN);
      HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[rising ? 2 : 1] & 0xFFFFFF);
      HGDIOBJ old = SelectObject(dc, pen);
      Polyline(dc, points, 8);
      SelectObject(dc, old);
      DeleteObject(pen);
      SetROP2(dc, rop);
      break;
    }
    case 24:
      if (T <= A.y && A.y < Bm) DrawSegmentAt(At(L, A.y), At(R, A.y), dc, false);
      break;
    case 25:
      if (L <= A.x && A.x < R) DrawSegmentAt(At(A.x, T), At(A.x, Bm), dc, false);
      break;
    case 26:
    case 27: {
      if (!(L <= A.x && A.x < R && T <= A.y && A.y < Bm)) break;
      // The shorter of the two distances ends the diagonal at the first edge it meets. From
      // (100,80) with R = 300 and T = 0, tool 26 has 200 to the right and 80 upward, so it ends at
      // (180,0).
      const int right = R - A.x, room = toolId == 26 ? A.y - T : Bm - A.y;
      const int d = right < room ? right : room;
      DrawSegmentAt(A, At(A.x + d, toolId == 26 ? A.y - d : A.y + d), dc, false);
      break;
    }
    default:
      break;
  }
  if (handles) {
    for (int i = 0; i < anchorCount; ++i) DrawHandleAt(anchors[i], dc, context.area);
  }
}

// Mirrors the two early exits of the arc in DrawBody for a zero height or width, and must change
// with them. Other tools report false.
bool TLine::DrawsNothing() const {
  if (toolId != 7 || anchorCount < 2) return false;
  const LinePoint &A = anchors[0], &B = anchors[1];
  // The right half of no height and the upper half of no width are not drawn.
  return (A.x < B.x && A.y == B.y) || (A.x == B.x && A.y >= B.y);
}

// ---------------------------------------------------------------------------------------
// Hit tests of the bodies.

bool TLine::HitBody(POINT p) const {
  // Tools with stored lines are tested against the work points; the sine, the arc and the cycle
  // lines are calculated again as in DrawBody, so a change there belongs here too.
  const RECT &r = context.area;
  const LinePoint &A = anchors[0];
  const LinePoint *W = workPoints;
  switch (toolId) {
    case 1:
    case 2:
      return Near(p, W[0], W[1]);
    case 3:
      return Near(p, W[4], W[5]) || Near(p, W[0], W[1]) || Near(p, W[2], W[3]);
    case 4: {
      const LinePoint &B = anchors[1];
      const int64_t a = std::llabs(static_cast<int64_t>(B.y) - A.y);
      // Nothing of the curve lies farther from the axis than its amplitude.
      if (std::llabs(static_cast<int64_t>(p.y) - A.y) > a) return false;
      if (A.x == B.x) return Near(p, At(A.x, ClampPixel(A.y + a)), At(A.x, ClampPixel(A.y - a)));
      // The neighbouring columns are joined into short pieces, since on a steep flank the curve
      // jumps many pixels from one column to the next.
      const LinePoint here = At(p.x, Trunc(Sine(A, B, p.x)));
      const LinePoint right = At(p.x + 1, Trunc(Sine(A, B, p.x + 1)));
      const LinePoint left = At(p.x - 1, Trunc(Sine(A, B, p.x - 1)));
      return Near(p, right, left) || NearPoint(p.x, p.y, here.x, here.y) || Near(p, here, left) || Near(p, here, right);
    }
    case 5:
    case 6:
    case 29: {
      const int lines = toolId == 5 ? 7 : (toolId == 6 ? 5 : 11);
      for (int k = 0; k < lines; ++k)
        if (Near(p, W[2 * k], W[2 * k + 1])) return true;
      return false;
    }
    case 7: {
      const LinePoint &B = anchors[1];
      const double x1 = A.x, y1 = A.y, x2 = B.x, y2 = B.y, px = p.x, py = p.y;
      // Centre, semi-axes (h across x, v across y) and whether the half runs along x.
      double cx, cy, h, v;
      int half;  // 0 lower, 1 right, 2 left, 3 upper
      // The same four cases as in DrawBody, with the centre that belongs to each.
      if (x1 < x2 && y1 < y2) cx = x2, cy = y1, h = x2 - x1, v = y2 - y1, half = 0;
      else if (x1 < x2) cx = x1, cy = y2, h = x2 - x1, v = y1 - y2, half = 1;
      else if (y1 < y2) cx = x1, cy = y2, h = x1 - x2, v = y2 - y1, half = 2;
      else cx = x2, cy = y1, h = x1 - x2, v = y1 - y2, half = 3;
      // Both semi-axes are divisors below.
      if (h <= 0 || v <= 0) return false;
      if (std::fabs(px - cx) > h || std::fabs(py - cy) > v) return false;
      // How far the ellipse reaches sideways from its centre at the height of p; the next line
      // gives its vertical reach at the column of p.
      const double alongX = std::sqrt(std::fmax(0.0, (v * v - (py - cy) * (py - cy)) * h * h / (v * v)));
      const double alongY = std::sqrt(std::fmax(0.0, (h * h - (px - cx) * (px - cx)) * v * v / (h * h)));
      if (half == 0 || half == 3) {
        const double y = half == 0 ? cy + alongY : cy - alongY;
        // Near the ends the curve is so steep that the vertical distance grows fast, so the
        // distance across x counts as well.
        return std::fabs(py - y) < 4 || std::fabs(px - (cx - alongX)) < 4 || std::fabs(px - (cx + alongX)) < 4;
      }
      const double x = half == 1 ? cx + alongX : cx - alongX;
      return std::fabs(px - x) < 4 || std::fabs(py - (cy - alongY)) < 4 || std::fabs(py - (cy + alongY)) < 4;
    }
    case 8:
      return Near(p, W[0], W[1]) || Near(p, W[1], W[2]) || Near(p, W[2], W[3]) || Near(p, W[0], W[3]);
    case 9:
    case 12: {
      if (anchors[1].x < A.x) return false;
      // The even points are copies of the first anchor, so running through all of them from W[0]
      // covers each ray.
      for (int k = 1; k < workCount; ++k)
        if (Near(p, W[0], W[k])) return true;
      return false;
    }
    case 10:
    case 11: {
      const double step = context.barWidth + context.barGap;
      const int k0 = VisibleOffset(A.x);
      if (k0 < 0 || k0 >= context.visibleCount) return false;
      int64_t d = 0;
      if (toolId == 11) {
        const int k1 = VisibleOffset(anchors[1].x);
        if (k1 < 0 || k1 >= context.visibleCount) return false;
        d = static_cast<int64_t>(k1) - k0;
      }
      // Runs through the same offsets as the drawing loop and stops at the same edges.
      for (int n = 0; n <= 64; ++n) {
        const int64_t offset = toolId == 10 ? FibonacciOffset(n) : d * n;
        const int x = ClampPixel(static_cast<int64_t>(ToPixel(step * static_cast<double>(k0 + offset) + context.barGap +
                                                             context.barWidth * 0.5)) + r.left);
        if (x < r.left || x >= r.right) break;
        if (Near(p, At(x, r.top), At(x, r.bottom))) return true;
        if (toolId == 11 && d == 0) break;
      }
      return false;
    }
    case 13:
      if (anchors[1].x < A.x) return false;
      return Near(p, W[4], W[5]) || Near(p, W[0], W[1]) || Near(p, W[2], W[3]);
    case 14:
      if (anchors[1].x < A.x) return false;
      // Each line is tested together with its dotted extension, from its left end to the
      // extension's end.
      return Near(p, W[4], W[7]) || Near(p, W[0], W[6]) || Near(p, W[2], W[8]);
    case 24:
      // The anchor's own column is left out, so a point straight above or below the anchor is no
      // hit on the body.
      return std::llabs(static_cast<int64_t>(p.y) - A.y) <= 2 && p.x != A.x && r.left <= p.x && p.x <= r.right;
    case 25:
      return std::llabs(static_cast<int64_t>(p.x) - A.x) <= 2 && p.y != A.y && r.top <= p.y && p.y <= r.bottom;
    case 26:
      // A long diagonal stands in for the drawn one, which spares working out the edge it ends on.
      return Near(p, A, At(ClampPixel(A.x + 10000LL), ClampPixel(A.y - 10000LL)));
    case 27:
      return Near(p, A, At(ClampPixel(A.x + 10000LL), ClampPixel(A.y + 10000LL)));
    default:
      return false;
  }
}
