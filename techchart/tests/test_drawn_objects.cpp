// Drawn objects: the factory, the mapping between slots and pixels, placing and moving,
// hit testing, colours, and drawing in exclusive-or.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "techchart/DrawnObjects.h"
#include "techchart/tests/DrawnTestSupport.h"

using namespace drawn_test;

namespace {

using LinePtr = std::unique_ptr<TLine>;

// Each id in the first list must give a null pointer, and each case pins how many anchors and work
// points a new object starts with. The ids have gaps (18, 19 and 28 make nothing), so a loop over
// a range of ids has to test for null before it uses the result.
TEST(DrawingToolFactory, MakesTheToolsOfThePaletteAndNothingForCommands) {
  for (int id : {-1, 0, 18, 19, 28, 30, 31, 255}) EXPECT_EQ(CreateDrawingTool(id), nullptr) << id;
  // The work points of the level and fan tools are pairs of line ends, so the count is twice the
  // number of lines: tool 6 has five lines and 10 points, tool 29 eleven lines and 22 points.
  struct Case {
    int id, anchors, work;
  } cases[] = {{1, 2, 3},  {2, 2, 3},  {3, 2, 6},  {4, 2, 0},  {5, 2, 14}, {6, 2, 10}, {7, 2, 0},
               {8, 2, 4},  {9, 2, 18}, {10, 1, 0}, {11, 2, 0}, {12, 2, 6}, {13, 2, 6}, {14, 2, 9},
               {15, 1, 0}, {16, 1, 0}, {17, 1, 0}, {20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 0},
               {24, 1, 0}, {25, 1, 0}, {26, 1, 0}, {27, 1, 0}, {29, 2, 22}};
  for (const Case &c : cases) {
    LinePtr line(CreateDrawingTool(c.id));
    // An assertion that stops the test, because the checks below dereference the pointer.
    ASSERT_NE(line, nullptr) << c.id;
    EXPECT_EQ(line->toolId, c.id);
    EXPECT_EQ(line->anchorCount, c.anchors) << c.id;
    EXPECT_EQ(line->workCount, c.work) << c.id;
    EXPECT_EQ(line->state, 0);
    EXPECT_STREQ(line->fontFace, "Tahoma");
    EXPECT_EQ(line->fontHeight, 15);
  }
  LinePtr segment(CreateDrawingTool(2));
  // (-1, -1) is also the pair that TimeValueToPoint leaves in a point when the context has no
  // data.
  EXPECT_EQ(segment->workPoints[2].x, -1);
  EXPECT_EQ(segment->workPoints[2].y, -1);
  EXPECT_STREQ(DrawingToolName(8), "股票箱");
  EXPECT_STREQ(DrawingToolName(24), "横线");
  EXPECT_STREQ(DrawingToolName(18), "");
  EXPECT_STREQ(DrawingToolName(29), "");
  EXPECT_STREQ(DrawingToolHint(29), "复杂百分比");
}

TEST(DrawnObjectColour, DefaultAndContrastWithTheBackground) {
  Pane pane;
  LinePtr line(CreateDrawingTool(1));
  EXPECT_EQ(line->lineColor, (RGB(255, 255, 0) ^ kBackground) & 0xFFFFFF);
  // The field plain is the colour expected on the screen; the exclusive-or form is derived from it
  // in the loop.
  struct Case {
    COLORREF background, colour, plain;
  } cases[] = {
      {RGB(0, 0, 0), RGB(20, 20, 20), RGB(255, 255, 255)},        // too dark on black: white
      {RGB(255, 255, 255), RGB(240, 240, 240), RGB(0, 0, 0)},     // too light on white: black
      {RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)},             // far enough: its own
      {RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 0, 255)},
  };
  for (const Case &c : cases) {
    ColorTable[0] = c.background;
    line->lineColor = c.colour;
    EXPECT_EQ(ContrastColor(line.get(), false), c.plain);
    // With true the result is already combined with the background, so that drawing it in
    // exclusive-or over that background shows the plain colour. Blue on white: (0,0,255) ^
    // (255,255,255) = (255,255,0), and that over white gives (0,0,255) again.
    EXPECT_EQ(ContrastColor(line.get(), true), c.plain ^ c.background);
  }
  // ColorTable is global and outlives the test, so entry 0 must not keep the last case's white.
  ColorTable[0] = kBackground;
}

// The pane holds 100 times, of which slots 0 to 39 are visible, 8 pixels apart; value 10 lies at y
// = 280 and one unit is 26 pixels. Going from time to pixel is not limited to the visible slots,
// so a point may land far right of the area, while going back from pixel to time is limited to
// them.
TEST(DrawnObjectMapping, TimesOutsideTheAxisAndValuesToPixels) {
  Pane pane;
  LinePtr line(CreateDrawingTool(24));
  pane.Attach(line.get(), 0, 40);
  LinePoint p{0, 0, pane.times[7], 15.0f, 0};
  ASSERT_TRUE(TimeValueToPoint(&p, line->context));
  EXPECT_EQ(p.x, Centre(7));
  EXPECT_EQ(p.y, 150);  // 280 - trunc(26 x 5 + 0.5)
  p.time = pane.times.back() + 1;  // after every time: the last slot
  TimeValueToPoint(&p, line->context);
  EXPECT_EQ(p.x, Centre(99));
  p.time = pane.times.front() - 1;  // before the first: one slot left of slot 0
  TimeValueToPoint(&p, line->context);
  EXPECT_EQ(p.x, kArea.left - 2);    // trunc(-8 + 5.5) + left
  p.time = pane.times[10] + 1;  // between two slots: the earlier
  TimeValueToPoint(&p, line->context);
  EXPECT_EQ(p.x, Centre(10));

  // Back from pixels, clamped to the visible slots.
  LinePoint q{Centre(3) + 2, 150, 0, 0, 0};
  // Two pixels off the centre still belong to slot 3, and y = 150 gives 10 + (280 - 150) / 26 =
  // 15.
  ASSERT_TRUE(PointToTimeValue(&q, line->context, false));
  EXPECT_EQ(q.time, pane.times[3]);
  EXPECT_FLOAT_EQ(q.value, 15.0f);
  q.x = 2000;
  // The last argument chooses between refusing an x outside the slots and clamping it. Clamping
  // stops at slot 39, the last visible one, not at slot 99 where the data ends.
  EXPECT_FALSE(PointToTimeValue(&q, line->context, false));
  ASSERT_TRUE(PointToTimeValue(&q, line->context, true));
  EXPECT_EQ(q.time, pane.times[39]);
  q.x = -50;
  ASSERT_TRUE(PointToTimeValue(&q, line->context, true));
  EXPECT_EQ(q.time, pane.times[0]);

  // No data, or a flat range.
  CLineContext empty;
  LinePoint r{5, 5, 0, 1.0f, 0};
  EXPECT_FALSE(TimeValueToPoint(&r, empty));
  EXPECT_EQ(r.x, -1);
  EXPECT_EQ(r.y, -1);
  // A copy, so that flattening the range leaves the line's own context as it was.
  CLineContext flat = line->context;
  flat.maxValue = flat.minValue;
  LinePoint s{Centre(2), 100, 0, 3.0f, 0};
  ASSERT_TRUE(PointToTimeValue(&s, flat, true));
  // With a range of zero height no value can be derived from y, and the result is 0 rather than
  // the common minimum and maximum; the 3.0 put in before is overwritten.
  EXPECT_EQ(s.value, 0.0f);
  TimeValueToPoint(&s, flat);  // no overflow from the division by zero
}

TEST(DrawnObjectPlacing, SecondClickFarRightSnapsToTheLastSlotOnTheDrawnLine) {
  Pane pane;
  LinePtr line(CreateDrawingTool(1));
  pane.Attach(line.get());
  // The first click fixes anchor 0 and makes anchor 1 the active one; the click that fixes the
  // last anchor sets state to 1 and returns activePoint to 0.
  EXPECT_TRUE(line->OnClick(Centre(5), 200, pane.dc));
  EXPECT_EQ(line->activePoint, 1u);
  line->OnMouseMove(300, 120, pane.dc);  // rubber band
  EXPECT_TRUE(line->OnClick(1000, 100, pane.dc));
  EXPECT_EQ(line->state, 1);
  EXPECT_EQ(line->activePoint, 0u);
  const LinePoint &b = line->anchors[1];
  EXPECT_EQ(b.time, pane.times[39]);
  EXPECT_EQ(b.x, Centre(39));
  // On the line from (85, 200) through (1000, 100) at x = 357.
  const double y = 200 + (100.0 - 200) / (1000 - Centre(5)) * (Centre(39) - Centre(5));
  // y is 200 - 100 x 272 / 915 = 170.27, which gives 14.2203. The tolerance is tight enough to
  // tell this from the value of the rounded pixel 170, which would be 14.2308, so the value must
  // be taken before y is cut to a whole number.
  EXPECT_NEAR(b.value, 10 + (280 - y) / 26.0, 1e-4);
  EXPECT_EQ(b.y, 170);
  EXPECT_EQ(b.mark, 1);

  // The same click with both points in one column keeps the pointer's y.
  LinePtr upright(CreateDrawingTool(2));
  pane.Attach(upright.get());
  upright->OnClick(Centre(39), 200, pane.dc);
  upright->OnClick(Centre(39), 120, pane.dc);
  // Both clicks share one x, so there is no slope along which to carry the point back; the value
  // is 10 + 160 / 26 = 16.154, straight from the pointer.
  EXPECT_NEAR(upright->anchors[1].value, 10 + (280 - 120) / 26.0, 1e-4);
}

TEST(DrawnObjectPlacing, GoldenSectionSwapsItsAnchorsAndTextNeedsTheDialog) {
  Pane pane;
  LinePtr gold(CreateDrawingTool(5));
  pane.Attach(gold.get());
  gold->OnClick(Centre(5), 250, pane.dc);  // the low
  gold->OnClick(Centre(20), 60, pane.dc);  // the high
  EXPECT_EQ(gold->anchors[0].x, Centre(20));
  // Pixel y grows downward, so the high has the smaller number. The anchors are read after the
  // second click because the swap puts the high first, although it was clicked last.
  const int high = gold->anchors[0].y, low = gold->anchors[1].y;
  EXPECT_LT(high, low);
  EXPECT_EQ(gold->workPoints[0].y, high);       // 0 at the high
  EXPECT_EQ(gold->workPoints[2].y, low);        // 100 % at the low
  EXPECT_GT(gold->workPoints[10].y, low);       // 161.8 % beyond the low
  EXPECT_GT(gold->workPoints[12].y, gold->workPoints[10].y);
  // The one pixel of tolerance allows for cutting the half level to a whole pixel.
  EXPECT_NEAR(gold->workPoints[6].y, high + (low - high) * 0.5, 1);

  // Without a dialog (or when it is cancelled) the text object is refused.
  LinePtr text(CreateDrawingTool(15));
  pane.Attach(text.get());
  // The dialog is a hook shared by all text objects, so the test sets it explicitly for each half
  // and clears it at the end; otherwise the function below would answer for text objects placed
  // later.
  SetTextLineDialog(nullptr);
  EXPECT_FALSE(text->OnClick(100, 100, pane.dc));
  SetTextLineDialog([](TLine &l) {
    std::snprintf(l.lineText, sizeof l.lineText, "%s", "支撑");
    return true;
  });
  LinePtr text2(CreateDrawingTool(15));
  pane.Attach(text2.get());
  EXPECT_TRUE(text2->OnClick(100, 100, pane.dc));
  EXPECT_EQ(text2->state, 1);
  SetTextLineDialog(nullptr);
}

// HitTest returns a part that the caller stores in activePoint, and the next OnClick grabs that
// part: 256 is the body, a small number the anchor of that index. The object stays in state 2
// while it follows the pointer, and a second OnClick drops it and returns it to state 1.
TEST(DrawnObjectMoving, DragAnAnchorAndTheWholeObject) {
  Pane pane;
  LinePtr line(pane.Placed(2, Centre(5), 200, Centre(15), 100));
  line->Recalculate(pane.dc, false);
  // Grab the body and drop it two slots right, 26 pixels up.
  const POINT mid{(Centre(5) + Centre(15)) / 2, 150};
  ASSERT_EQ(line->HitTest(mid), 256);
  line->activePoint = 256;
  line->OnClick(mid.x, mid.y, pane.dc);
  EXPECT_EQ(line->state, 2);
  EXPECT_EQ(line->dragMode, 2);
  line->OnMouseMove(mid.x + 8, mid.y - 13, pane.dc);
  line->OnClick(mid.x + 16, mid.y - 26, pane.dc);
  EXPECT_EQ(line->state, 1);
  // The drop is 16 pixels right of the grab point, two slots of 8, so slots 5 and 15 become 7 and
  // 17. The move halfway there adds nothing to the total. Upward, 26 pixels turn y = 200 into 174.
  EXPECT_EQ(line->anchors[0].time, pane.times[7]);
  EXPECT_EQ(line->anchors[1].time, pane.times[17]);
  EXPECT_NEAR(line->anchors[0].value, 10 + (280 - 174) / 26.0, 0.05);

  // Grab the second anchor and drop it at slot 30.
  line->activePoint = 1;
  line->OnClick(line->anchors[1].x, line->anchors[1].y, pane.dc);
  EXPECT_EQ(line->dragMode, 1);
  line->OnMouseMove(Centre(30), 90, pane.dc);
  EXPECT_EQ(line->anchors[1].mark, 2);
  line->OnClick(Centre(30), 90, pane.dc);
  EXPECT_EQ(line->anchors[1].time, pane.times[30]);
  // Dragging one anchor must leave the other at its slot.
  EXPECT_EQ(line->anchors[0].time, pane.times[7]);

  // A text object hit at its anchor moves with the pointer.
  LinePtr arrow(pane.Placed(16, Centre(10), 150));
  arrow->activePoint = 0;
  arrow->OnClick(Centre(10), 150, pane.dc);
  arrow->OnMouseMove(Centre(10) + 16, 150, pane.dc);
  arrow->OnClick(Centre(10) + 24, 150, pane.dc);
  // 24 pixels are three slots, from 10 to 13.
  EXPECT_EQ(arrow->anchors[0].time, pane.times[13]);
}

TEST(DrawnObjectHitTest, AnchorsWithinThreePixelsInBothDirections) {
  Pane pane;
  // The expected value is 0 for the anchor, 256 for the body and -1 for a miss. The anchor takes 3
  // pixels each way, but the body of the horizontal line only 2, so (4, 3) beside tool 24 misses
  // both. For tool 2 the line runs 40 left and 100 down, and the point 4 pixels left of the anchor
  // is about 3.7 pixels from it, also a miss.
  struct Case {
    int tool, dx, dy, expected;
  } cases[] = {
      {24, 3, 3, 0},   {24, -3, -3, 0}, {24, 4, 3, -1},  {24, 3, 4, -1},
      {2, 3, -3, 0},   {2, -4, 0, -1},  {25, 3, -3, 0},  {25, 0, 4, 256},  // 4 px down a vertical line: its body
      {24, 30, 2, 256}, {24, 30, 3, -1}, {24, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The second position matters for tool 2; tools 24 and 25 have a single anchor.
    LinePtr line(pane.Placed(c.tool, Centre(10), 150, Centre(5), 250));
    line->Recalculate(pane.dc, false);
    EXPECT_EQ(line->HitTest(POINT{line->anchors[0].x + c.dx, line->anchors[0].y + c.dy}), c.expected)
        << c.tool << " " << c.dx << "," << c.dy;
  }
  // An object being placed is never hit.
  LinePtr placing(CreateDrawingTool(24));
  pane.Attach(placing.get());
  EXPECT_EQ(placing->HitTest(POINT{100, 100}), -1);
}

TEST(DrawnObjectHitTest, GlyphBoxes) {
  Pane pane;
  // Offsets from the anchor, with the right and bottom edges exclusive: l = -4 and r = 4 cover the
  // eight columns -4 to 3.
  struct Case {
    int tool, l, r, t, b;
  } cases[] = {{16, -4, 4, -9, 3}, {17, -4, 4, -3, 9}, {20, -6, 4, -6, 4},
               {21, -4, 6, -6, 4}, {22, -6, 4, -4, 6}, {23, -4, 6, -4, 6}};
  for (const Case &c : cases) {
    LinePtr line(pane.Placed(c.tool, Centre(10), 150));
    const int x0 = line->anchors[0].x, y0 = line->anchors[0].y;
    // The starting extremes lie beyond the scan of 15 pixels each way, so the first hit replaces
    // them.
    int hits = 0, minX = 99, maxX = -99, minY = 99, maxY = -99;
    for (int dy = -15; dy <= 15; ++dy)
      for (int dx = -15; dx <= 15; ++dx)
        if (line->HitTest(POINT{x0 + dx, y0 + dy}) == 0) {
          ++hits;
          minX = std::min(minX, dx), maxX = std::max(maxX, dx), minY = std::min(minY, dy), maxY = std::max(maxY, dy);
        }
    // The number of hits together with the extremes proves a full rectangle without holes: tool 16
    // must give 8 x 12 = 96.
    EXPECT_EQ(hits, (c.r - c.l) * (c.b - c.t)) << c.tool;
    EXPECT_EQ(minX, c.l) << c.tool;
    EXPECT_EQ(maxX, c.r - 1) << c.tool;
    EXPECT_EQ(minY, c.t) << c.tool;
    EXPECT_EQ(maxY, c.b - 1) << c.tool;
  }
  // The down arrow: 8 wide and 12 high, from 3 above to 8 below the anchor.
  LinePtr down(pane.Placed(17, Centre(10), 150));
  EXPECT_EQ(down->HitTest(POINT{down->anchors[0].x, down->anchors[0].y - 3}), 0);
  EXPECT_EQ(down->HitTest(POINT{down->anchors[0].x, down->anchors[0].y + 8}), 0);
  EXPECT_EQ(down->HitTest(POINT{down->anchors[0].x, down->anchors[0].y + 9}), -1);
  // The text's box is its extent.
  LinePtr text(pane.Placed(15, Centre(10), 150));
  // The extent is set by hand to known numbers. The box starts at the anchor and runs right and
  // down, so column 29 is inside and column 30 is not.
  text->textExtent = SIZE{30, 12};
  EXPECT_EQ(text->HitTest(POINT{text->anchors[0].x + 29, text->anchors[0].y + 11}), 0);
  EXPECT_EQ(text->HitTest(POINT{text->anchors[0].x + 30, text->anchors[0].y}), -1);
}

// Drawing in exclusive-or twice gives back the old pixels, provided that the second pass repeats
// exactly the strokes of the first. That is why Erase gets the same handles flag as Recalculate,
// and why a pixel touched an odd number of times in one pass only would stay behind.
TEST(DrawnObjectDrawing, DrawThenEraseRestoresTheBufferForEveryToolWithoutLabels) {
  Pane pane;
  for (int tool : {1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 24, 25, 26, 27}) {
    for (bool handles : {false, true}) {
      for (int variant = 0; variant < 2; ++variant) {
        pane.Clear();
        const platform::Surface before = pane.Snapshot();
        // Rising and falling placements.
        LinePtr line(variant == 0 ? pane.Placed(tool, Centre(6), 200, Centre(18), 120)
                                  : pane.Placed(tool, Centre(6), 90, Centre(18), 210));
        line->Recalculate(pane.dc, handles);
        // Without this check a tool that draws nothing would pass the comparison after Erase.
        EXPECT_NE(pane.Snapshot().pixels, before.pixels) << "tool " << tool << " drew nothing";
        line->Erase(pane.dc, handles);
        EXPECT_EQ(pane.Snapshot().pixels, before.pixels) << "tool " << tool << " handles " << handles;
      }
    }
  }
}

// A handle is the outline of a square reaching 3 pixels from its point. Each side is clipped by
// itself, so a handle on the edge of the area loses the side that lies outside and keeps the rest:
// at left + 1 the left side would fall on left - 2, the right side on left + 4.
TEST(DrawnObjectDrawing, HandlesAreClippedSideBySide) {
  Pane pane;
  LinePtr line(pane.Placed(24, Centre(10), 150));
  LinePoint p{kArea.left + 1, 150, 0, 0, 0};  // the left side would lie outside
  line->DrawHandle(&p, pane.dc, &kArea);
  EXPECT_FALSE(pane.Drawn(kArea.left - 2, 150));
  EXPECT_TRUE(pane.Drawn(kArea.left + 4, 150));       // right side
  EXPECT_TRUE(pane.Drawn(kArea.left + 1, 147));       // top side
  EXPECT_TRUE(pane.Drawn(kArea.left, 153));           // bottom side, cut at the clip
  LinePoint far{-500, 150, 0, 0, 0};
  // Removes the first handle, so that the comparison and the later count start from an empty pane.
  pane.Clear();
  const platform::Surface before = pane.Snapshot();
  line->DrawHandle(&far, pane.dc, &kArea);
  EXPECT_EQ(pane.Snapshot().pixels, before.pixels);
  // Every pixel of a whole square once: 24 pixels.
  LinePoint inside{200, 150, 0, 0, 0};
  line->DrawHandle(&inside, pane.dc, &kArea);
  int drawn = 0;
  for (int y = 140; y < 160; ++y)
    for (int x = 190; x < 210; ++x) drawn += pane.Drawn(x, y);
  // A 7 x 7 outline has 4 x 7 - 4 = 24 pixels. Sides that overlapped at the corners would cancel
  // there in exclusive-or and leave 20.
  EXPECT_EQ(drawn, 24);
}

// The usable area ends at the centre of the last visible slot, x = 357, and not at the right edge,
// so 359 counts as outside. On the left it begins at the edge itself, and the bottom row 280 still
// belongs to it.
TEST(DrawnObjectArea, ClampToTheUsableArea) {
  Pane pane;
  LinePtr line(CreateDrawingTool(1));
  pane.Attach(line.get());
  struct Case {
    int x, y;
    bool outside;
    int cx, cy;
  } cases[] = {{100, 100, false, 100, 100},        {100, 300, true, 100, 280},
               {100, 0, true, 100, 20},            {359, 100, true, Centre(39), 100},
               {10, 10, true, kArea.left, 20},     {Centre(39), 280, false, Centre(39), 280}};
  for (const Case &c : cases) {
    LinePoint p{c.x, c.y, 0, 0, 0};
    EXPECT_EQ(line->ClampToArea(&p, false), c.outside);
    // With false the method reports the position but leaves the point alone, so the same point can
    // serve for the clamping call.
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(line->ClampToArea(&p, true), c.outside);
    EXPECT_EQ(p.x, c.cx);
    EXPECT_EQ(p.y, c.cy);
  }
}

TEST(DrawnLineList, HitTestPaintAndPaneRemoval) {
  Pane pane;
  DrawnLineList list;
  list.Add(pane.Placed(24, Centre(3), 100));
  list.Add(pane.Placed(25, Centre(20), 200));
  // The second line moves to pane 2 so that RemovePaneLines has one line to take out between two
  // that stay.
  list.Lines[1]->context.pane = 2;
  list.Add(pane.Placed(24, Centre(5), 250));
  int32_t part = -2;
  EXPECT_EQ(list.HitTest(POINT{Centre(30), 101}, &part), 0);  // before painting: its pixels from placing
  list.Paint(pane.dc);
  EXPECT_TRUE(pane.Drawn(Centre(30), 100));
  EXPECT_TRUE(pane.Drawn(Centre(20), 60));
  // The result is the line's index in the list, and part receives what that line's own HitTest
  // found, here its body one pixel below the line.
  EXPECT_EQ(list.HitTest(POINT{Centre(30), 251}, &part), 2);
  EXPECT_EQ(part, 256);
  EXPECT_EQ(list.HitTest(POINT{Centre(30), 180}, &part), -1);
  list.RemovePaneLines(2);
  EXPECT_EQ(list.LineCount, 2u);
  // EditLine equals the new count, one past the last index, so it names none of the lines still
  // held.
  EXPECT_EQ(list.EditLine, 2u);
  // The lines behind a removed one move up: the line at y = 250 was at index 2 and is now at 1.
  EXPECT_EQ(list.Lines[1]->anchors[0].y, 250);
  for (int i = 0; i < kMaxDrawnLines; ++i) list.Add(CreateDrawingTool(24));
  // Two lines are already held, so the last two calls of the loop meet a full list, and the count
  // must stop at the limit.
  EXPECT_EQ(list.LineCount, static_cast<uint32_t>(kMaxDrawnLines));
}

}  // namespace
