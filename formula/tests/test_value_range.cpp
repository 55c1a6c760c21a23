// The value range of a pane and its value axis: what each output style and drawing call
// contributes, sticks that bring 0 with them, the chain, relative overlays and their
// margins, reference lines, zero-height ranges; the axis modes with their grid lines and
// label texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "formula/NrPanePaint.h"
#include "formula/tests/DrawTestUtil.h"

using namespace draw_test;

namespace {

class ValueRangeTest : public DrawTest {};

TEST_F(ValueRangeTest, RangesOfOutputsAndDrawingCalls) {
  struct Case {
    const char *source;
    std::vector<BarRecord> bars;
    double lo, hi;
  } cases[] = {
      // No height: one unit, or the power of ten of the value's trailing zeros.
      {"X:3.5;", Closes({1, 2}), 3.5, 4.5},
      {"X:1200;", Closes({1, 2}), 1200, 1300},
      {"X:0;", Closes({1, 2}), 0, 1},
      // A stick that gives the first value brings 0; after a line it does not.
      {"V:C,VOLSTICK;", Closes({500, 900, 700}), 0, 900},
      {"L:600+(C-500)/4;V:C,VOLSTICK;", Closes({500, 900, 700}), 500, 900},
      {"X:C-40,COLORSTICK;", Closes({10, 30}), -30, 0},
      // Candles by their lows and highs; lines of thickness 0 count nothing.
      {"K:C,KSTICK;", {PriceBar(0, 40, 60, 30, 50), PriceBar(1, 45, 55, 35, 45)}, 30, 60},
      {"X:C,LINETHICK0;Y:C*2;", Closes({10, 20}), 20, 40},
      {"X:C,POINTFIGURE;Y:C;", Closes({10, 20}), 10, 20},
      // Reference lines widen the range.
      {"REFLINE:20,80;X:C;", Closes({30, 60}), 20, 80},
      // Drawing calls: marked bars only; FILLRGN and STICKLINE both prices; DRAWKLINE its
      // highs and lows; VERTLINE nothing.
      {"DRAWTEXT(C>15,C*2,'A');", Closes({10, 20, 30}), 40, 60},
      {"STICKLINE(C>15,C,C-12,1,0);", Closes({10, 20, 30}), 8, 30},
      {"DRAWKLINE(C+1,C,C-2,C);", Closes({10, 20}), 8, 21},
      {"VERTLINE(1);X:C;", Closes({10, 20}), 10, 20},
      // DRAWLINE: starts give their first price, ends their second.
      {"DRAWLINE(C<15,C,C>25,C*10,0);", Closes({10, 20, 30}), 10, 300},
      // Styles 4, 5 and 6 by integer prices over the divisor.
      {"T:C,TOWERSTICK;", Closes({10, 20, 15}), 10, 20},
  };
  for (const Case &c : cases) {
    Chart chart(c.source, c.bars);
    double lo = -1, hi = -1;
    ASSERT_TRUE(chart.Range(&lo, &hi)) << c.source;
    EXPECT_NEAR(lo, c.lo, 1e-9) << c.source;
    EXPECT_NEAR(hi, c.hi, 1e-9) << c.source;
  }
}

TEST_F(ValueRangeTest, NothingInViewGivesNoRangeOrThatOfTheChain) {
  double lo = -1, hi = -1;
  // Only drawing calls that contribute nothing.
  Chart none("VERTLINE(1);", Closes({10, 20}));
  EXPECT_FALSE(none.Range(&lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  // The view lies after the formula's bars: the chain's range is the answer.
  Chart late("X:C*100;", Closes({10, 20}));
  late.f->next = eval_test::Compile("Y:C;").release();
  late.f->next->Calculate(nullptr, nullptr, 7, 1, &late.name, late.bars.data(), 2, false, false);
  late.f->barCount = 1;                      // the head was calculated on the first bar only
  late.times = {late.bars[1].time};          // and the view shows the second
  ASSERT_TRUE(late.Range(&lo, &hi));
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 30);  // 20 has a trailing zero: ten above
  EXPECT_FALSE(late.Range(&lo, &hi, 0));
}

TEST_F(ValueRangeTest, ChainContributesButPassesOverRelativeOverlays) {
  Chart head("X:C;", Closes({10, 20}));
  Chart overlay("Y:C*100;", Closes({10, 20}));
  overlay.f->flags |= 1 | kNrRelativeOverlay;
  Chart tail("Z:C*2;", Closes({10, 20}));
  overlay.f->next = tail.f.release();
  head.f->next = overlay.f.release();
  double lo = 0, hi = 0;
  ASSERT_TRUE(head.Range(&lo, &hi));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 40);  // the overlay's 2000 is not in the pane's range
  ASSERT_TRUE(head.Range(&lo, &hi, 0));
  EXPECT_EQ(hi, 20);
}

TEST_F(ValueRangeTest, RelativeOverlayMarginsInPixels) {
  struct Case {
    int paneHeight;
    BYTE reverse;
    double lo, hi;
  } cases[] = {
      // 100 pixels: 2 % and 3 % would be 2 and 3 pixels, so 7 above and 14 below.
      {100, 0, 10 - 0.14 * 10 / 0.79, 20 + 0.07 * 10 / 0.79},
      {100, 1, 10 - 0.07 * 10 / 0.79, 20 + 0.14 * 10 / 0.79},
      // 1000 pixels: 20 and 30 pixels are enough.
      {1000, 0, 10 - 0.03 * 10 / 0.95, 20 + 0.02 * 10 / 0.95},
      // 15 pixels: the margins would take the whole pane, so none.
      {15, 0, 10, 20},
  };
  for (const Case &c : cases) {
    Chart chart("X:C;", Closes({10, 20}));
    chart.f->flags |= 1 | kNrRelativeOverlay;
    chart.pane.bottom = chart.pane.top + c.paneHeight;
    chart.reverse = c.reverse;
    double lo = 0, hi = 0;
    ASSERT_TRUE(chart.Range(&lo, &hi)) << c.paneHeight;
    EXPECT_NEAR(lo, c.lo, 1e-9) << c.paneHeight << " " << int(c.reverse);
    EXPECT_NEAR(hi, c.hi, 1e-9) << c.paneHeight << " " << int(c.reverse);
  }
  // A plain overlay keeps a zero-height range.
  Chart plain("X:5;", Closes({10, 20}));
  plain.f->flags |= 1;
  double lo = 0, hi = 0;
  ASSERT_TRUE(plain.Range(&lo, &hi));
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 5);
}

TEST(AxisLabelText, StepValuesWithTenThousandsAndHundredMillions) {
  struct Case {
    double value;
    int decimals;
    const char *text;
  } cases[] = {
      {40000, 0, "4万"},     {35000, 0, "35000"}, {200000000, 0, "2亿"}, {120000, 1, "12.0万"},
      {12.5, 2, "12.50"},     {-40000, 0, "-4万"},  {0.5, 255, "0.5000000000"}, {7.25, -3, "7"},
  };
  for (const Case &c : cases) {
    char out[64];
    NrFormatAxisValue(out, sizeof(out), c.value, c.decimals);
    EXPECT_STREQ(out, c.text) << c.value;
  }
  char small[8];
  NrFormatNumber(small, sizeof(small), 1e300, 10, "");
  EXPECT_EQ(std::strlen(small), 7u);  // cut to the buffer
}

// Rows of the pane that carry a dotted grid line of the colour.
std::set<int> GridRows(const EDibBitmap &dib, COLORREF colour) {
  std::set<int> rows;
  for (int y = 0; y < dib.height; ++y) {
    if (DibPixel(dib, 101, y) == colour && DibPixel(dib, 103, y) == colour && DibPixel(dib, 102, y) != colour)
      rows.insert(y);
  }
  return rows;
}

TEST_F(ValueRangeTest, AxisModesAndTheirGridLines) {
  struct Case {
    const char *what;
    const char *source;
    double min, max, base;
    int percentMode;
    std::set<int> zeroRows, gridRows;
  } cases[] = {
      // -50..150 (k = 0.5): the zero line; steps of 30 doubled to 120 (60 pixels).
      {"across zero", "X:C;", -50, 150, 0, 0, {92}, {32}},
      // 0..900: steps of 100 grown to 400; 0 at the bottom edge is left out.
      {"one side", "X:C;", 0, 900, 0, 0, {}, {29, 73}},
      // Below zero the walk goes up from the lowest multiple.
      {"below zero", "X:C;", -900, 0, 0, 0, {}, {62, 106}},
      // Reference lines alone, in the zero-line colour.
      {"reference lines", "REFLINE:20,80;X:C;", 0, 100, 0, 0, {37, 97}, {}},
      // Percent of 100 over 80..130: 0 % at 100, +20 % at 120.
      {"percent", "X:C;", 80, 130, 100, 1, {77}, {37}},
      // No positive base: plain labels.
      {"percent without base", "X:C;", 80, 130, 0, 1, {}, {37, 77}},
      {"no labels", "X:C;", 80, 130, 0, 2, {}, {}},
  };
  for (const Case &c : cases) {
    MakeBuffer(260, 130);
    Chart chart(c.source, Closes({30, 60}));
    const RECT axis{200, 0, 260, 117};
    chart.f->DrawValueAxis(dib, chart.pane, axis, c.min, c.max, c.base, c.percentMode, 0, 0);
    EXPECT_EQ(GridRows(dib, kZeroLine), c.zeroRows) << c.what;
    EXPECT_EQ(GridRows(dib, kGrid), c.gridRows) << c.what;
    // Labels only in the axis column.
    const bool labelled = !c.zeroRows.empty() || !c.gridRows.empty();
    EXPECT_EQ(Count(kLabel, 200, 0, 260, 130) > 0, labelled) << c.what;
    EXPECT_EQ(Count(kLabel, 0, 0, 204, 130), 0) << c.what;
    if (std::string(c.what) == "percent") SavePng("formula_draw_axis_percent");
  }
}

TEST_F(ValueRangeTest, AxisLabelsAlignInTheirColumnAndStepsStayFortyPixelsApart) {
  MakeBuffer(260, 330);
  Chart chart("X:C;", Closes({30, 60}));
  chart.pane.bottom = 317;  // H = 300
  const RECT axis{200, 0, 260, 317};
  chart.f->DrawValueAxis(dib, chart.pane, axis, -50, 150, 0, 0, 1, 0);
  std::set<int> rows = GridRows(dib, kGrid);
  rows.insert(*GridRows(dib, kZeroLine).begin());
  ASSERT_GE(rows.size(), 4u);
  for (auto it = std::next(rows.begin()); it != rows.end(); ++it) EXPECT_GE(*it - *std::prev(it), 40);
  // Aligned right: the labels end 4 pixels before the column's right edge.
  EXPECT_GT(Count(kLabel, 230, 0, 256, 330), 0);
  EXPECT_EQ(Count(kLabel, 256, 0, 260, 330), 0);
  // A reversed axis puts the larger values lower.
  MakeBuffer(260, 130);
  chart.pane.bottom = 117;
  chart.f->DrawValueAxis(dib, chart.pane, RECT{200, 0, 260, 117}, 0, 900, 0, 0, 0, 1);
  EXPECT_EQ(GridRows(dib, kGrid), (std::set<int>{105, 61}));
}

// Label texts with their places: left-aligned labels start 4 pixels into the axis column,
// right-aligned ones end 4 pixels before its edge; a label is centred on its row unless it
// would reach the column's bottom.
TEST_F(ValueRangeTest, AxisLabelTextsAndTheirPlaces) {
  struct Label {
    const char *text;
    int row;  // y of the value
  };
  struct Case {
    const char *what;
    const char *source;
    int paneBottom;
    double min, max, base;
    int percentMode;
    BYTE alignRight;
    std::vector<Label> labels;
  } cases[] = {
      {"ten thousands", "REFLINE:20000,35000,40000;X:C;", 217, 0, 50000, 0, 0, 0,
       {{"2万", 137}, {"35000", 77}, {"4万", 57}}},
      {"hundred millions", "REFLINE:200000000;X:C;", 117, 0, 300000000, 0, 0, 1, {{"2亿", 51}}},
      {"across zero", "X:C;", 117, -50, 150, 0, 0, 0, {{"0", 92}, {"120", 32}}},
      {"percent", "X:C;", 117, 80, 130, 100, 1, 1, {{"0%", 77}, {"20%", 37}}},
      {"at the bottom edge", "REFLINE:0;X:C;", 117, 0, 100, 0, 0, 0, {{"0", 117}}},
  };
  for (const Case &c : cases) {
    MakeBuffer(260, c.paneBottom + 13);
    Chart chart(c.source, Closes({30, 60}));
    chart.pane.bottom = c.paneBottom;
    const RECT axis{200, 0, 260, c.paneBottom};
    chart.f->DrawValueAxis(dib, chart.pane, axis, c.min, c.max, c.base, c.percentMode, c.alignRight, 0);
    const std::vector<platform::DrawnText> texts = TextsInWindow();
    std::string expected;
    for (const Label &l : c.labels) expected += (expected.empty() ? "" : "|") + std::string(l.text);
    EXPECT_EQ(Joined(texts), expected) << c.what;
    for (const Label &l : c.labels) {
      const platform::DrawnText *t = platform::FindDrawnText(texts, l.text);
      ASSERT_NE(t, nullptr) << c.what << " " << l.text;
      const int height = t->rect.bottom - t->rect.top;
      int top = l.row - height / 2;
      if (top + height >= axis.bottom) top = axis.bottom - height - 1;
      EXPECT_EQ(t->rect.top, top) << c.what << " " << l.text;
      if (c.alignRight) {
        EXPECT_EQ(t->rect.right, axis.right - 4) << c.what << " " << l.text;
      } else {
        EXPECT_EQ(t->rect.left, axis.left + 4) << c.what << " " << l.text;
      }
      EXPECT_EQ(t->color, kLabel) << c.what;
      EXPECT_EQ(t->face, "宋体") << c.what;
      EXPECT_EQ(t->height, 12) << c.what;
    }
  }
}

}  // namespace
