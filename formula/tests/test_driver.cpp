// The calculation driver: full and incremental calculation, buffers, the flags that force
// full recalculation, out of memory, default colours, and the drawing calls' per-bar data.
#include <gtest/gtest.h>

#include "elib/EMem.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrCalcReport.h"
#include "formula/NrPaneHelpers.h"
#include "formula/tests/EvalTestUtil.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

using namespace eval_test;

namespace {

class DriverTest : public EvalTest {
 protected:
  STKNAME name = Name();
};

// Incremental calculations recompute from two bars before the previous bar count: bars
// changed before that keep their old values, bars from there on follow the new data.
TEST_F(DriverTest, IncrementalRecomputesFromTwoBarsBeforeThePreviousCount) {
  struct Case {
    size_t before, after;
    size_t firstRecomputed;
  } cases[] = {{100, 101, 98}, {100, 100, 98}, {2, 3, 0}, {1, 5, 0}, {3, 4, 1}};
  for (const Case &c : cases) {
    std::vector<BarRecord> bars = RandomWalk(c.after, 5);
    auto f = Compile("X:C;");
    ASSERT_TRUE(Calc(*f, bars, c.before, false, &name));
    for (auto &b : bars) b.close += 100;  // every bar moves by 1.00
    ASSERT_TRUE(Calc(*f, bars, c.after, true, &name));
    ASSERT_EQ(f->barCount, c.after);
    std::vector<double> v = Values(*f);
    for (size_t i = 0; i < c.after; ++i) {
      double expected = bars[i].close / 100.0 - (i < c.firstRecomputed ? 1.0 : 0.0);
      EXPECT_DOUBLE_EQ(v[i], expected) << c.before << "->" << c.after << " bar " << i;
    }
  }
}

TEST_F(DriverTest, GrowingPastTheBufferStepKeepsTheValuesHeld) {
  std::vector<BarRecord> bars = RandomWalk(2049, 8);
  auto f = Compile("X:C;DRAWNUMBER(C>O,H,C,2);");
  ASSERT_TRUE(Calc(*f, bars, 2048, false, &name));
  EXPECT_EQ(EMemSize(f->variables->values), 2048 * sizeof(double));
  std::vector<double> before = Values(*f);
  std::vector<double> drawnBefore(f->drawings->buf2, f->drawings->buf2 + 2048);
  ASSERT_TRUE(Calc(*f, bars, 2049, true, &name));
  EXPECT_EQ(EMemSize(f->variables->values), 4096 * sizeof(double));
  EXPECT_EQ(EMemSize(f->drawings->mask), 512u);
  std::vector<double> after = Values(*f);
  for (size_t i = 0; i < 2049; ++i) EXPECT_DOUBLE_EQ(after[i], bars[i].close / 100.0) << i;
  for (size_t i = 0; i <= 2046; ++i) {
    ASSERT_EQ(before[i], after[i]) << i;
    ASSERT_EQ(drawnBefore[i], f->drawings->buf2[i]) << i;
  }
}

TEST_F(DriverTest, FormulasNeedingFullRecalculationAreSkippedByIncrementalCalculations) {
  std::vector<BarRecord> bars = RandomWalk(60, 9);
  auto f = Compile("A:C;B:REFX(C,1);");
  ASSERT_TRUE(f->flags & kNrNeedsFullRecalc);
  f->next = Compile("Y:C*2;").release();
  ASSERT_TRUE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 50, true, false));
  std::vector<double> a = Values(*f, 0);
  ASSERT_TRUE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 60, true, true));
  EXPECT_EQ(f->barCount, 50u);
  EXPECT_EQ(Values(*f, 0), a);
  EXPECT_EQ(f->next->barCount, 60u);  // the chain is still followed
  EXPECT_DOUBLE_EQ(f->next->variables->ValueAt(59), bars[59].close / 50.0);
}

TEST_F(DriverTest, WithoutNameRecordNothingIsCalculatedNotEvenTheChain) {
  std::vector<BarRecord> bars = RandomWalk(10, 1);
  auto f = Compile("X:C;");
  f->next = Compile("Y:C;").release();
  ASSERT_TRUE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 10, true, false));
  ASSERT_TRUE(f->Calculate(nullptr, nullptr, 7, 1, nullptr, bars.data(), 10, true, false));
  EXPECT_EQ(f->barCount, 0u);
  EXPECT_EQ(f->instrument, nullptr);
  EXPECT_EQ(f->next->barCount, 10u);  // untouched from before
}

TEST_F(DriverTest, AssignColorsContinuesTheSequenceAndSkipsOwnColours) {
  SetFormulaColourTable([](int i) -> COLORREF { return 0x100 + i; });
  auto f = Compile("A:C;B:O;X:=H;D:L,COLORRED;E:V,VOLSTICK;F:C,CIRCLEDOT;G:C;");
  EXPECT_EQ(f->AssignColors(9), 5);
  auto colour = [&](int i) { return f->VariableAt(i)->colour; };
  EXPECT_EQ(colour(0), 0x109u);
  EXPECT_EQ(colour(1), 0x10Au);
  EXPECT_EQ(colour(2), 0u);        // not drawn
  EXPECT_EQ(colour(3), 0x0000FFu);  // its own
  EXPECT_EQ(colour(4), 0u);        // a stick style of its own colours
  EXPECT_EQ(colour(5), 0x103u);    // after 10 comes 3
  EXPECT_EQ(colour(6), 0x104u);
  SetFormulaColourTable(nullptr);
}

// Out of memory inside a calculation: the calculation ends cleanly and says so; the box
// comes only once the message loop runs again, one box for several failures.
TEST_F(DriverTest, OutOfMemoryIsReportedAfterTheCalculationReturns) {
  platform::MessageBoxScript::Clear();
  // The main frame's window owns the box.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "DriverTestFrame";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "DriverTestFrame", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  FormulaStore.SetFrameWindow(frame);
  std::vector<BarRecord> bars = RandomWalk(3000, 4);
  auto f = Compile("X:C;Y:O;");
  f->next = Compile("Z:C;").release();
  elib::EMemFailAfterForTests(1);  // the first variable's block, then the second fails
  EXPECT_FALSE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 3000, true, false));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(f->barCount, 0u);
  EXPECT_EQ(f->next->barCount, 0u);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_TRUE(CalcOutOfMemoryReportPending());

  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 5000, false, false));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);

  platform::PumpUntilIdle();
  auto records = platform::MessageBoxScript::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, kNrCalcOutOfMemoryText);
  EXPECT_EQ(records[0].caption, kNrCalcOutOfMemoryCaption);
  EXPECT_EQ(records[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
  EXPECT_EQ(records[0].owner, frame);
  EXPECT_FALSE(CalcOutOfMemoryReportPending());
  FormulaStore.SetFrameWindow(nullptr);
  DestroyWindow(frame);

  // Memory back: the same formulas calculate.
  EXPECT_TRUE(f->Calculate(nullptr, nullptr, 7, 1, &name, bars.data(), 3000, true, false));
  EXPECT_EQ(f->next->barCount, 3000u);
  platform::MessageBoxScript::Clear();
}

// ---------------------------------------------------------------------------------------
// Drawing calls.

bool MaskBit(const CNrIndexDraw *d, uint32_t i) { return (d->mask[i >> 3] >> (i & 7)) & 1; }

std::string Mask(const CNrIndexDraw *d, uint32_t count) {
  std::string s;
  for (uint32_t i = 0; i < count; ++i) s += d->mask && MaskBit(d, i) ? '1' : '0';
  return s;
}

// Bars 0..5 alternate rising (even) and falling (odd); closes 11, 9, 13, 11, 15, 13.
std::vector<BarRecord> Alternating() {
  return {Bar(0, 1000, 1200, 900, 1100), Bar(1, 1100, 1150, 850, 900),  Bar(2, 900, 1400, 880, 1300),
          Bar(3, 1300, 1350, 1050, 1100), Bar(4, 1100, 1600, 1090, 1500), Bar(5, 1500, 1550, 1250, 1300)};
}

struct DrawCase {
  const char *source;
  unsigned buffers;  // 1 mask, 2 buf1, 4 buf2, 8 buf3, 16 buf4
  const char *mask;  // expected mask bits, or null
  int checkedBuffer;  // 1..4: its values at the bars below, 0 none
  std::vector<double> values;
};

TEST_F(DriverTest, DrawingCallsKeepTheMaskAndBuffersOfTheirKind) {
  std::vector<BarRecord> bars = Alternating();
  const DrawCase cases[] = {
      {"DRAWTEXT(C>O,L,'UP');", 1 | 2, "101010", 1, {9, 0, 8.8, 0, 10.9, 0}},
      {"DRAWICON(C>O,L,3);", 1 | 2, "101010", 1, {9, 0, 8.8, 0, 10.9, 0}},
      {"DRAWBMP(C<O,H,'PIC');", 1 | 2, "010101", 1, {0, 11.5, 0, 13.5, 0, 15.5}},
      {"POLYLINE(C<O,C);", 1 | 2, "010101", 1, {0, 9, 0, 11, 0, 13}},
      {"PARTLINE(C>O,C);", 1 | 2, "101010", 1, {11, 9, 13, 11, 15, 13}},
      {"DRAWNUMBER(C>O,H,C*2,1);", 1 | 2 | 4 | 8, "101010", 2, {22, 0, 26, 0, 30, 0}},
      {"FILLRGN(C>O,H,L);", 1 | 2 | 4, "101010", 2, {9, 8.5, 8.8, 10.5, 10.9, 12.5}},
      {"STICKLINE(C>O,C,O,4,0);", 1 | 2 | 4 | 8 | 16, "101010", 3, {4, 0, 4, 0, 4, 0}},
      {"DRAWSL(C<O,H,1,2,BARPOS);", 1 | 2 | 4 | 8 | 16, "010101", 4, {0, 2, 0, 4, 0, 6}},
      {"DRAWKLINE(H,O,L,C);", 2 | 4 | 8 | 16, nullptr, 4, {11, 9, 13, 11, 15, 13}},
      {"DRAWBARLINE(H,O,L,C);", 2 | 4 | 8 | 16, nullptr, 2, {10, 11, 9, 13, 11, 15}},
      {"VERTLINE(BARPOS>4);", 1, "000011", 0, {}},
      {"DRAWBKBMP(1,'LOGO');", 0, nullptr, 0, {}},
      {"DRAWGBK(1,COLORRGB(255,0,0),COLORRGB(0,0,255),0);", 0, nullptr, 0, {}},
  };
  STKNAME n = Name();
  for (const DrawCase &c : cases) {
    auto f = Compile(c.source);
    ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &n)) << c.source;
    const CNrIndexDraw *d = f->drawings;
    ASSERT_NE(d, nullptr) << c.source;
    unsigned held = (d->mask ? 1 : 0) | (d->buf1 ? 2 : 0) | (d->buf2 ? 4 : 0) | (d->buf3 ? 8 : 0) | (d->buf4 ? 16 : 0);
    EXPECT_EQ(held, c.buffers) << c.source;
    if (c.mask) {
      EXPECT_EQ(Mask(d, 6), c.mask) << c.source;
    }
    if (c.checkedBuffer) {
      const double *buf[] = {d->buf1, d->buf2, d->buf3, d->buf4};
      const double *b = buf[c.checkedBuffer - 1];
      ASSERT_NE(b, nullptr) << c.source;
      for (size_t i = 0; i < c.values.size(); ++i) EXPECT_DOUBLE_EQ(b[i], c.values[i]) << c.source << " bar " << i;
    }
  }
}

// DRAWLINE: a start, then its end on a later bar; starts while a line is pending are
// ignored, so the bits alternate start, end, start, end.
TEST_F(DriverTest, DrawLineAlternatesStartAndEnd) {
  // Rising, rising, falling, rising, falling, rising, rising, falling.
  std::vector<BarRecord> bars = {Bar(0, 100, 150, 90, 120), Bar(1, 120, 160, 110, 140), Bar(2, 140, 145, 100, 110),
                                 Bar(3, 110, 170, 105, 160), Bar(4, 160, 165, 120, 130), Bar(5, 130, 180, 125, 170),
                                 Bar(6, 170, 190, 160, 185), Bar(7, 185, 186, 150, 155)};
  auto f = Compile("DRAWLINE(C>O,L,C<O,H,BARPOS);");
  ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name));
  const CNrIndexDraw *d = f->drawings;
  EXPECT_TRUE(d->flags & kNrNeedsFullRecalc);
  EXPECT_EQ(Mask(d, 8), "10111101");
  EXPECT_DOUBLE_EQ(d->buf1[0], 0.9);   // start: arg2 (L)
  EXPECT_DOUBLE_EQ(d->buf3[2], 1.45);  // end: arg4 (H)
  EXPECT_DOUBLE_EQ(d->buf4[2], 3);     // end: arg5
  EXPECT_DOUBLE_EQ(d->buf1[3], 1.05);
  EXPECT_DOUBLE_EQ(d->buf4[4], 5);
  EXPECT_DOUBLE_EQ(d->buf1[5], 1.25);
  EXPECT_DOUBLE_EQ(d->buf1[6], 0.0);  // a start while one is pending: ignored
  EXPECT_DOUBLE_EQ(d->buf4[7], 8);
  // Starts, ends: 0/2, 3/4, 5/7.
  EXPECT_DOUBLE_EQ(d->buf3[5], 0.0);
}

// A recomputed range starts empty: masks and buffers of an incremental calculation are
// cleared from the first recomputed bar.
TEST_F(DriverTest, IncrementalDrawingClearsTheRecomputedRange) {
  std::vector<BarRecord> bars = Alternating();
  auto f = Compile("STICKLINE(C>O,C,O,4,0);");
  ASSERT_TRUE(Calc(*f, bars, 6, false, &name));
  EXPECT_EQ(Mask(f->drawings, 6), "101010");
  for (auto &b : bars) std::swap(b.open, b.close);  // every bar turns
  ASSERT_TRUE(Calc(*f, bars, 6, true, &name));
  EXPECT_EQ(Mask(f->drawings, 6), "101001");
  EXPECT_DOUBLE_EQ(f->drawings->buf1[4], 0.0);
  EXPECT_DOUBLE_EQ(f->drawings->buf1[5], 15.0);
}

// The painters' shared helpers: rectangles from two corners in any order.
TEST(PaneHelpers, TextLineAndNormalizedRectangles) {
  RECT pane{10, 100, 300, 250};
  EXPECT_EQ(PaneTextY(true, pane, 3), 120);
  EXPECT_EQ(PaneTextY(false, pane, 3), 247);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(20, 20, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 20, 20};
  FillRect(dc, &all, white);
  // Corners (10, 12) and (2, 4): columns 2..9, rows 5..12.
  EXPECT_NE(FillRectNormalized(dc, RECT{10, 12, 2, 4}, red), 0);
  struct Pixel {
    int x, y;
    bool filled;
  } pixels[] = {{2, 5, true}, {9, 12, true}, {2, 4, false}, {10, 12, false}, {9, 13, false}, {1, 8, false}};
  for (const Pixel &p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y) == RGB(255, 0, 0), p.filled) << p.x << "," << p.y;
  FillRect(dc, &all, white);
  EXPECT_NE(FrameRectNormalized(dc, RECT{2, 4, 10, 12}, red), 0);  // already in order
  EXPECT_EQ(GetPixel(dc, 2, 4), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 11), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 7), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(white);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
