// The drawing-function painter and the background pass: every kind of call at its
// positions, placement of texts, numbers, icons and pictures, the picture files named by
// formula text (only bare names in the picture folder), malformed pictures, and values
// that would divide by zero or overflow.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "formula/tests/DrawTestUtil.h"
#include "platform/Paths.h"
#include "platform/tests/ScratchFolder.h"
#include "sim/BmpFixture.h"

using namespace draw_test;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr uint32_t kRedPixel = 0xFF0000, kBluePixel = 0x0000FF, kMagentaPixel = 0xFF00FF;

// Runs each test in bin/ of a scratch folder whose cfg\Icon and cfg\Bmp hold pictures:
// Icon1 (red) and Icon14 (blue), 4 x 4 with a magenta top-left pixel; logo.bmp (red 8 x 6)
// and logo.BMP.bmp (blue), a truncated trunc.bmp.
class DrawingCallTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ASSERT_TRUE(scratch_.Make("formula-draw"));
    for (const char *dir : {"/bin", "/cfg", "/cfg/Icon", "/cfg/Bmp"})
      ASSERT_EQ(mkdir((scratch_.root + dir).c_str(), 0755), 0);
    ASSERT_TRUE(SetCurrentDirectory((scratch_.root + "/bin").c_str()));
    const std::string icons = scratch_.root + "/cfg/Icon/", bmp = scratch_.root + "/cfg/Bmp/";
    ASSERT_TRUE(sim::WriteBmpFile(icons + "Icon1.bmp", sim::CornerMarked(4, 4, kRedPixel, kMagentaPixel, kRedPixel,
                                                                         kRedPixel, kRedPixel)));
    ASSERT_TRUE(sim::WriteBmpFile(icons + "Icon14.bmp", sim::CornerMarked(4, 4, kBluePixel, kMagentaPixel,
                                                                          kBluePixel, kBluePixel, kBluePixel)));
    platform::Surface red, blue;
    red.Resize(8, 6, kRedPixel);
    blue.Resize(8, 6, kBluePixel);
    ASSERT_TRUE(sim::WriteBmpFile(bmp + "logo.bmp", red));
    ASSERT_TRUE(sim::WriteBmpFile(bmp + "logo.BMP.bmp", blue));
    ASSERT_TRUE(sim::WriteBmpFile(scratch_.root + "/cfg/outside.bmp", red));
    const std::vector<uint8_t> whole = sim::MakeBmp(red);
    std::ofstream(bmp + "trunc.bmp", std::ios::binary).write(reinterpret_cast<const char *>(whole.data()), 60);
  }
  void TearDown() override {
    scratch_.Remove();
    DrawTest::TearDown();
  }

  ScratchFolder scratch_;
};

TEST_F(DrawingCallTest, StickLineWidthsInQuartersOfTheBar) {
  struct Case {
    const char *source;
    int left, right;  // first and last column set on row 60
    bool hollow;
  } cases[] = {
      {"STICKLINE(C>45,60,40,4,0),COLORWHITE;", 7, 11, false},  // the whole body
      {"STICKLINE(C>45,60,40,2,0),COLORWHITE;", 8, 9, false},   // half of it, centred
      {"STICKLINE(C>45,60,40,0,0),COLORWHITE;", 9, 9, false},   // a line at the centre
      {"STICKLINE(C>45,60,40,4,1),COLORWHITE;", 7, 11, true},   // framed
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart(c.source, Closes({40, 50}));
    chart.Draw(dib);
    EXPECT_EQ(At(c.left, 60), kWhite) << c.source;
    EXPECT_EQ(At(c.right, 60), kWhite) << c.source;
    EXPECT_EQ(At(c.left - 1, 60), kBackground) << c.source;
    EXPECT_EQ(At(c.right + 1, 60), kBackground) << c.source;
    EXPECT_EQ(At(c.left, 57), kWhite) << c.source;  // from y(60)
    EXPECT_EQ(At(c.left, 77), kWhite) << c.source;  // to y(40), both included
    EXPECT_EQ(At(c.left, 78), kBackground) << c.source;
    if (c.hollow) {
      EXPECT_EQ(At(9, 60), kBackground);
    }
  }
  // Equal prices: one row, or one pixel when the width is 0 too.
  MakeBuffer(200, 140);
  Chart flat("STICKLINE(C>45,50,50,4,0),COLORWHITE;STICKLINE(C>45,30,30,0,0),COLORWHITE;", Closes({40, 50}));
  flat.Draw(dib);
  EXPECT_EQ(Count(kWhite, 0, 67, 200, 68), 5);
  EXPECT_EQ(Count(kWhite, 0, 87, 200, 88), 1);
  EXPECT_EQ(At(9, 87), kWhite);
}

TEST_F(DrawingCallTest, TextsPlacedByAlignAndValignWithTheAnchorSquare) {
  MakeBuffer(200, 140);
  Chart chart("DRAWTEXT(C>45,50,'AB'),ALIGN0,VALIGN0,COLORWHITE;", Closes({40, 50}));
  chart.Draw(dib);
  // Anchor (9, 67): a 3 x 3 square on it, the text 3 right of and 3 below it.
  EXPECT_EQ(Count(kWhite, 8, 66, 11, 69), 9);
  EXPECT_GT(Count(kWhite, 12, 70, 40, 90), 0);
  EXPECT_EQ(CountNot(kBackground, 0, 69, 12, 117), 0);
  EXPECT_EQ(CountNot(kBackground, 0, 17, 200, 66), 0);
  SavePng("formula_draw_text");
  // VALIGN3 near the bottom: centred between the anchor (row 107) and the plot's top.
  MakeBuffer(200, 140);
  Chart low("DRAWTEXT(C>45,10,'AB'),ALIGN0,VALIGN3,COLORWHITE;", Closes({40, 50}));
  low.Draw(dib);
  EXPECT_GT(CountNot(kBackground, 12, 52, 40, 72), 0);
  EXPECT_EQ(CountNot(kBackground, 12, 75, 40, 105), 0);
  // Texts are cut at the pane: one anchored at the right edge shows only its start.
  MakeBuffer(260, 140);
  Chart cut("DRAWTEXT(1,50,'ABCDEFGH'),ALIGN0,VALIGN0,COLORWHITE;", Closes({40, 50}));
  cut.pane.right = 20;
  cut.Draw(dib);
  EXPECT_GT(CountNot(kBackground, 12, 70, 20, 90), 0);
  EXPECT_EQ(CountNot(kBackground, 20, 0, 260, 140), 0);
}

TEST_F(DrawingCallTest, IconsByNumberWithMagentaTransparent) {
  struct Case {
    int32_t number;
    COLORREF colour;
  } cases[] = {{0, RGB(255, 0, 0)}, {1, RGB(255, 0, 0)}, {14, RGB(0, 0, 255)}, {20, RGB(0, 0, 255)}};
  for (const Case &c : cases) {
    MakeBuffer(200, 140, RGB(0, 60, 0));
    Chart chart("DRAWICON(C>45,50,1);", Closes({40, 50}));
    chart.f->drawings->SetIconNumber(c.number);
    chart.Draw(dib);
    // Centred on (9, 67): columns 7 .. 10, rows 65 .. 68; the magenta corner shows the
    // background.
    EXPECT_EQ(At(7, 65), RGB(0, 60, 0)) << c.number;
    EXPECT_EQ(At(8, 65), c.colour) << c.number;
    EXPECT_EQ(At(10, 68), c.colour) << c.number;
    EXPECT_EQ(At(11, 68), RGB(0, 60, 0)) << c.number;
  }
}

TEST_F(DrawingCallTest, PicturesAtAPriceUnderTheOutputs) {
  MakeBuffer(200, 140);
  Chart chart("X:C*0+50,COLORWHITE;DRAWBMP(C>45,50,'logo');", Closes({40, 50}));
  chart.Draw(dib);
  // 8 x 6 centred on (9, 67): columns 5 .. 12, rows 64 .. 69.
  ExpectPixels({
      {5, 64, RGB(255, 0, 0)},
      {12, 69, RGB(255, 0, 0)},
      {13, 64, kBackground},
      {6, 67, kWhite},  // the line lies over the picture
  });
  HBITMAP picture = chart.f->drawings->picture;
  ASSERT_NE(picture, nullptr);
  // Loaded once: a second paint uses the same picture.
  chart.Draw(dib);
  EXPECT_EQ(chart.f->drawings->picture, picture);
  // The picture goes with the record.
  chart.f.reset();
  EXPECT_EQ(GetObjectType(picture), 0u);
}

TEST_F(DrawingCallTest, PictureNamesMustBeBareNamesInThePictureFolder) {
  struct Case {
    const char *text;
    bool painted;
  } cases[] = {
      {"LOGO", true},
      {"LOGO.BMP", true},
      {"..\\OUTSIDE", false},
      {"..\\cfg\\Bmp\\LOGO", false},
      {"SUB/LOGO", false},
      {"C:LOGO", false},
      {"..", false},
      {"", false},
      {"MISSING", false},
      {"TRUNC", false},  // a truncated file loads as nothing
  };
  for (const Case &c : cases) {
    for (const char *source : {"DRAWBMP(C>45,50,'X');", "DRAWBKBMP(1,'X');"}) {
      MakeBuffer(200, 140);
      Chart chart(source, Closes({40, 50}));
      std::memset(chart.f->drawings->text, 0, sizeof(chart.f->drawings->text));
      std::strcpy(chart.f->drawings->text, c.text);
      chart.Draw(dib);
      chart.Background(dib.dc);
      EXPECT_EQ(Count(RGB(255, 0, 0), 0, 0, 200, 140) > 0, c.painted) << source << " " << c.text;
      EXPECT_EQ(chart.f->drawings->picture != nullptr, c.painted) << source << " " << c.text;
    }
  }
}

TEST_F(DrawingCallTest, BackgroundPicturesNameTheirFileWithOrWithoutBmp) {
  // 'logo' is "..\cfg\Bmp\logo.bmp" (red); 'logo.BMP' ends in .bmp and names that same file,
  // not "logo.BMP.bmp" (blue).
  for (const char *source : {"DRAWBKBMP(1,'logo');", "DRAWBKBMP(1,'logo.BMP');"}) {
    MakeBuffer(200, 140);
    Chart chart(source, Closes({40, 50}));
    chart.Background(dib.dc);
    // Placed at (pane.left + 1, pane.top + 17), copied one column narrower.
    EXPECT_EQ(At(1, 17), RGB(255, 0, 0)) << source;
    EXPECT_EQ(At(7, 22), RGB(255, 0, 0)) << source;
    EXPECT_EQ(At(8, 17), kBackground) << source;
    EXPECT_EQ(At(1, 23), kBackground) << source;
    EXPECT_EQ(At(0, 17), kBackground) << source;
    EXPECT_EQ(Count(RGB(0, 0, 255), 0, 0, 200, 140), 0) << source;
  }
}

TEST_F(DrawingCallTest, GradientBackgroundsLeftToRightOrTopToBottom) {
  struct Case {
    int direction;
    int x, y;
    COLORREF colour;
  } cases[] = {
      {0, 1, 17, RGB(255, 0, 0)},    // pure red at the left edge
      {0, 1, 116, RGB(255, 0, 0)},
      {0, 100, 60, RGB(128, 0, 126)},  // about halfway: f = 99 / 199
      {0, 198, 60, RGB(2, 0, 252)},
      {0, 199, 60, kBackground},       // the last column stays
      {0, 0, 60, kBackground},
      {0, 100, 117, kBackground},
      {1, 100, 17, RGB(255, 0, 0)},
      {1, 198, 116, RGB(2, 0, 252)},  // f = 99 / 100
      {1, 199, 60, kBackground},
      {2, 100, 60, kBackground},  // any other direction: nothing
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart("DRAWGBK(1,COLORRGB(255,0,0),COLORRGB(0,0,255)," + std::to_string(c.direction) + ");",
                Closes({40, 50}));
    chart.Background(dib.dc);
    EXPECT_EQ(At(c.x, c.y), c.colour) << c.direction << " at " << c.x << "," << c.y;
    if (c.direction == 0 && c.x == 100) SavePng("formula_draw_gradient");
  }
}

TEST_F(DrawingCallTest, BackgroundDecidedAtTheLastVisibleBar) {
  for (uint32_t count : {1u, 2u, 3u}) {
    MakeBuffer(200, 140);
    Chart chart("DRAWGBK(C>45,COLORRGB(255,0,0),COLORRGB(255,0,0),0);", Closes({40, 50, 40}));
    chart.count = count;
    chart.Background(dib.dc);
    // Position 0 alone is not later than the first bar; position 2's close is 40.
    EXPECT_EQ(At(50, 50) == RGB(255, 0, 0), count == 2) << count;
  }
}

TEST_F(DrawingCallTest, PolylineEntersAtTheLeftEdge) {
  MakeBuffer(200, 140);
  Chart chart("POLYLINE(C>20,C),COLORWHITE;", Closes({10, 10, 10, 60, 10, 10, 10, 30, 10, 10}));
  chart.first = 5;
  chart.count = 5;
  chart.Draw(dib);
  // The point of position 3 (left of the view) is moved along the segment to column 0:
  // (0, 67) to (15, 87).
  EXPECT_EQ(At(0, 67), kWhite);
  EXPECT_EQ(At(14, 86), kWhite);
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 66), 0);
}

TEST_F(DrawingCallTest, DrawLineBetweenSignalsExtendedToTheRightEdge) {
  for (int extend : {0, 1}) {
    MakeBuffer(200, 140);
    Chart chart("DRAWLINE(C<15,C,C>35,C," + std::to_string(extend) + "),COLORWHITE;",
                Closes({10, 20, 30, 40, 50, 60}));
    chart.Draw(dib);
    // From (3, 107) to (21, 77); extended it runs on to row 17 at column 57.
    EXPECT_EQ(Count(kWhite, 2, 106, 5, 109), 9) << extend;  // the squares at both ends
    EXPECT_EQ(Count(kWhite, 20, 76, 23, 79), 9) << extend;
    EXPECT_EQ(At(12, 92), kWhite) << extend;
    EXPECT_EQ(Count(kWhite, 39, 44, 40, 51) > 0, extend == 1) << extend;
  }
  // Start and end in one pixel column (half a pixel per bar): drawn as it is, no
  // extension and no division by zero.
  MakeBuffer(200, 140);
  Chart narrow("DRAWLINE(C<15,C,C>15,C,1),COLORWHITE;", Closes({10, 20}));
  narrow.width = 0.5;
  narrow.gap = 0;
  narrow.Draw(dib);
  EXPECT_EQ(At(0, 100), kWhite);
  EXPECT_EQ(Count(kWhite, 3, 0, 200, 140), 0);
}

TEST_F(DrawingCallTest, SlopedLinesToTheirLengthOrTheEdgeOfTheBars) {
  struct Case {
    const char *source;
    int x, y;
    bool set;
    int startY = 67;  // the row of the start square
  } cases[] = {
      // Length 0: to the last visible bar (position 9, centre 57).
      {"DRAWSL(C>45,50,0,0,0),COLORWHITE;", 56, 67, true},
      {"DRAWSL(C>45,50,0,0,0),COLORWHITE;", 57, 67, false},
      {"DRAWSL(C>45,50,0,0,0),COLORWHITE;", 12, 67, false},
      // Length 3: to position 5.
      {"DRAWSL(C>45,50,0,3,0),COLORWHITE;", 32, 67, true},
      {"DRAWSL(C>45,50,0,3,0),COLORWHITE;", 34, 67, false},
      // Leftward and both ways.
      {"DRAWSL(C>45,50,0,0,1),COLORWHITE;", 4, 67, true},
      {"DRAWSL(C>45,50,0,0,1),COLORWHITE;", 20, 67, false},
      {"DRAWSL(C>45,50,0,0,2),COLORWHITE;", 4, 67, true},
      {"DRAWSL(C>45,50,0,0,2),COLORWHITE;", 50, 67, true},
      // Rising 10 a bar from 50: cut where it leaves the range at 100 (position 7).
      {"DRAWSL(C>45,50,10,0,0),COLORWHITE;", 30, 42, true},
      {"DRAWSL(C>45,50,10,0,0),COLORWHITE;", 50, 12, false},
      // A flat line outside the range has no slope to cut by: it runs to the edge.
      {"DRAWSL(C>45,105,0,0,0),COLORWHITE;", 50, 12, true, 12},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart(c.source, Closes({40, 40, 50, 40, 40, 40, 40, 40, 40, 40}));
    chart.Draw(dib);
    EXPECT_EQ(At(c.x, c.y) == kWhite, c.set) << c.source << " at " << c.x << "," << c.y;
    EXPECT_EQ(Count(kWhite, 14, c.startY - 1, 17, c.startY + 2), 9) << c.source;  // the square at the start
  }
}

TEST_F(DrawingCallTest, VerticalLinesSpanThePlot) {
  MakeBuffer(200, 140);
  Chart chart("VERTLINE(C>45),COLORWHITE;", Closes({40, 50}));
  chart.Draw(dib);
  ExpectPixels({
      {9, 17, kWhite},
      {9, 116, kWhite},
      {9, 117, kBackground},
      {9, 16, kBackground},
  });
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 140), 100);
}

TEST_F(DrawingCallTest, FillBetweenTwoLines) {
  MakeBuffer(200, 140);
  Chart chart("FILLRGN(C>0,C+10,C-10),COLORWHITE;", Closes({50, 50, 50}));
  chart.first = 0;
  chart.Draw(dib);
  // Columns 3 .. 15 (centres of positions 0 and 2), rows 57 .. 77 both included.
  ExpectPixels({
      {3, 57, kWhite},
      {15, 77, kWhite},
      {9, 67, kWhite},
      {2, 67, kBackground},
      {16, 67, kBackground},
      {9, 78, kBackground},
  });
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 140), 13 * 21);
  // Wider than a bar pitch of the chart: still filled.
  MakeBuffer(400, 140);
  chart.pane.right = 400;
  chart.width = 150;
  chart.gap = 10;
  chart.Draw(dib);
  EXPECT_EQ(At(200, 67), kWhite);
}

TEST_F(DrawingCallTest, CandleAndBarCallsWithTheirDefaultColours) {
  MakeBuffer(200, 140);
  // Rising (O 40, C 50), falling (O 50, C 40).
  Chart chart("DRAWKLINE(C+10,IF(C>45,40,50),C-30,IF(C>45,50,40));", Closes({50, 40}));
  chart.Draw(dib);
  ExpectPixels({
      {3, 70, kRising},
      {3, 60, kRising},  // upper wick
      {3, 90, kRising},  // lower wick
      {9, 70, kFalling},
  });
  KLineMode = 1;
  MakeBuffer(200, 140);
  chart.Draw(dib);
  ExpectPixels({
      {3, 72, kBackground},  // hollow rising body
      {1, 72, kRising},
      {9, 70, kFalling},
  });
  MakeBuffer(200, 140);
  Chart bar("DRAWBARLINE(C+10,C-10,C-20,C),COLORWHITE;", Closes({50}));
  bar.Draw(dib);
  // mid 3, tick 1: open tick 2 on row 77, close tick 3..5 on row 67, high-low 57..87.
  ExpectPixels({
      {2, 77, kWhite},
      {1, 77, kBackground},
      {5, 67, kWhite},
      {3, 57, kWhite},
      {3, 87, kWhite},
  });
}

TEST_F(DrawingCallTest, PartLinesAndTheirPointMarks) {
  MakeBuffer(200, 140);
  Chart chart("PARTLINE(C>45,C),COLORWHITE;", Closes({40, 50, 60, 40}));
  chart.Draw(dib);
  // A segment ends at each marked bar and starts at the bar before: (3, 77) to (9, 67) and
  // (9, 67) to (15, 57); nothing after the last marked bar.
  EXPECT_EQ(At(9, 67), kWhite);
  EXPECT_EQ(At(12, 62), kWhite);
  EXPECT_EQ(Count(kWhite, 16, 0, 200, 140), 0);
  MakeBuffer(200, 140);
  Chart dots("PARTLINE(C>45,C),COLORWHITE,CIRCLEDOT;", Closes({40, 50, 60, 40}));
  dots.Draw(dib);
  EXPECT_EQ(At(8, 65), kWhite);  // the ring around (9, 67)
  EXPECT_EQ(At(9, 67), kBackground);
}

TEST_F(DrawingCallTest, NumbersWithBoundedDecimalsAndTexts) {
  struct Case {
    double decimals;
    double value;
    const char *text;  // null: only the length is checked
    size_t length;
  } cases[] = {
      {2, 12.5, "12.50", 5},  {-3, 12.25, "12", 2},       {0, 13.75, "14", 2},
      {255, 1.5, "1.5000000000", 12}, {1e300, 2, "2.0000000000", 12}, {2, 1e300, nullptr, 259},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart("DRAWNUMBER(C>45,50,C,2),COLORWHITE;", Closes({40, 50}));
    chart.f->drawings->buf2[1] = c.value;
    chart.f->drawings->buf3[1] = c.decimals;
    chart.Draw(dib);
    if (c.text) {
      EXPECT_STREQ(chart.f->drawings->text, c.text) << c.decimals;
    }
    EXPECT_EQ(std::strlen(chart.f->drawings->text), c.length) << c.decimals;
    EXPECT_GT(CountNot(kBackground, 0, 0, 200, 140), 0) << c.decimals;
  }
}

TEST_F(DrawingCallTest, CallsWithoutTheirBuffersOrBeyondThemPaintNothing) {
  MakeBuffer(200, 140);
  Chart chart("STICKLINE(1,60,40,4,0),COLORWHITE;DRAWLINE(C<45,C,C>45,C,1),COLORWHITE;", Closes({40, 50}));
  for (CNrIndexDraw *d = chart.f->drawings; d; d = d->next) {
    // A bar past the buffers is refused.
    d->DrawAt(dib, chart.gap, chart.width, 1, -1, 0, 2, 5000, -1, 1.0, 0, 100, chart.pane, 0);
  }
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 140), 0);
  EDibBitmap none;
  chart.Draw(none);  // no back buffer: nothing, and no fault
}

// Texts of DRAWTEXT and DRAWNUMBER with their places: ALIGN 0/1/2 put the text's left edge
// 3 right of the anchor, centred on it, or its right edge 2 left of it; VALIGN 0/1/2 its top
// 3 below, centred, or its bottom 2 above; VALIGN 3 centres it between the anchor and the
// farther end of the plot. FONTSIZE makes a font of that many points.
TEST_F(DrawingCallTest, TextPlacesByAlignAndValign) {
  struct Case {
    const char *source;
    const char *text;
    int align, valign;
    int price;
    int fontHeight;
  } cases[] = {
      {"DRAWTEXT(C>45,50,'AB'),ALIGN0,VALIGN0,COLORWHITE;", "AB", 0, 0, 50, 12},
      {"DRAWTEXT(C>45,50,'AB'),ALIGN1,VALIGN1,COLORWHITE;", "AB", 1, 1, 50, 12},
      {"DRAWTEXT(C>45,50,'买入'),ALIGN2,VALIGN2,COLORWHITE;", "买入", 2, 2, 50, 12},
      {"DRAWTEXT(C>45,10,'AB'),ALIGN0,VALIGN3,COLORWHITE;", "AB", 0, 3, 10, 12},  // near the bottom
      {"DRAWTEXT(C>45,90,'AB'),ALIGN0,VALIGN3,COLORWHITE;", "AB", 0, 3, 90, 12},  // near the top
      {"DRAWTEXT(C>45,50,'AB'),ALIGN0,VALIGN0,COLORWHITE,FONTSIZE12;", "AB", 0, 0, 50, -16},
      {"DRAWNUMBER(C>45,50,C,2),ALIGN0,VALIGN0,COLORWHITE;", "50.00", 0, 0, 50, 12},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart(c.source, Closes({40, 50}));
    chart.Draw(dib);
    const std::vector<platform::DrawnText> texts = TextsInWindow();
    ASSERT_EQ(texts.size(), 1u) << c.source;
    const platform::DrawnText &t = texts[0];
    EXPECT_EQ(t.text, c.text) << c.source;
    EXPECT_EQ(t.height, c.fontHeight) << c.source;
    EXPECT_EQ(t.color, kWhite) << c.source;
    const int x = 9, y = chart.Y(c.price), cx = t.rect.right - t.rect.left, cy = t.rect.bottom - t.rect.top;
    const int left[] = {x + 3, x - (cx >> 1), x - cx - 2};
    int top = 0;
    switch (c.valign) {
      case 0: top = y + 3; break;
      case 1: top = y - cy / 2; break;
      case 2: top = y - cy - 2; break;
      default: top = ((y + (117 - y < y - 17 ? 17 : 117)) >> 1) - (cy >> 1); break;
    }
    EXPECT_EQ(t.rect.left, left[c.align]) << c.source;
    EXPECT_EQ(t.rect.top, top) << c.source;
  }
}

}  // namespace
