// What the quote board's cells show: texts, number formats and colours of each field group,
// the change highlight and the painting of title, data and empty cells into a device context.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ReportTestSupport.h"
#include "pages/ViewRoutines.h"
#include "datacore/TTradeTime.h"
#include "platform/DrawnTexts.h"
#include "platform/Surface.h"
#include "quoteviews/ReportCells.h"

namespace {

class ReportCellTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    futures = Stk(0, "cu2405");  // kind 2
    // Field 8 depends on the kind: an amount for this kind-1 market, open interest for the kind-2
    // futures. Both instruments are needed to cover it.
    index = Stk(3, 0);           // kind 1
    SetQuote(futures);
    SetQuote(index);
  }

 public:
  // Builds the content of one cell without any window or device context. By default nothing is
  // marked as changed, so a test that passes no mask sees the plain colours.
  CellContent Cell(const STKPTR &s, int field, DWORD mask = 0, bool invert = false, int row = 1) {
    CellContent c;
    CellMarks marks;
    marks.mask = mask;
    marks.invertDisplay = invert;
    ReportCellContent(s, field, row, marks, &c);
    return c;
  }
  // Public because the case lambdas reach them through a ReportCellTest reference; protected
  // access from the derived test class would not allow that.
  STKPTR futures, index;
};

TEST_F(ReportCellTest, TextsAndColoursByFieldGroup) {
  struct Case {
    const char *what;
    bool onIndex;  // the kind-1 market instead of the futures market
    int field;
    // Alters the fresh quote or name before the cell is read; nullptr makes an empty function,
    // which tests false and is skipped.
    std::function<void(ReportCellTest &)> change;
    const char *text;
    int color;
  };
  // A zero divisor or price gives "---" instead of a division or a false 0.00, while a change that
  // really is zero still shows as 0.00. A volume unit of 0 counts as 1, so 1200 stays 1200, and an
  // oversized decimals value is cut to a limit.
  const Case cases[] = {
      {"row number", false, 0, nullptr, "7", 17},
      {"reference", false, 2, nullptr, "5000.00", 19},
      {"reference 0", false, 2, [](ReportCellTest &t) { t.Quote(t.futures).reference = 0; }, "---", 19},
      {"divisor 0", false, 2, [](ReportCellTest &t) { t.Name(t.futures).priceDivisor = 0; }, "---", 19},
      {"divisor 0 last", false, 6, [](ReportCellTest &t) { t.Name(t.futures).priceDivisor = 0; }, "---", 19},
      {"last above", false, 6, nullptr, "5050.00", 20},
      {"low below", false, 5, nullptr, "4950.00", 18},
      {"one decimal", false, 6, [](ReportCellTest &t) { t.Name(t.futures).decimals = 1; }, "5050.0", 20},
      {"decimals from outside", false, 6, [](ReportCellTest &t) { t.Name(t.futures).decimals = 200; },
       "5050.0000000000", 20},
      {"open 0", false, 3, [](ReportCellTest &t) { t.Quote(t.futures).open = 0; }, "---", 19},
      {"change", false, 10, nullptr, "50.00", 20},
      {"change 0 shows 0", false, 10, [](ReportCellTest &t) { t.Quote(t.futures).last = 500000; }, "0.00", 19},
      {"change% two decimals", false, 11, [](ReportCellTest &t) { t.Name(t.futures).decimals = 0; }, "1.00", 20},
      {"change% 0 shows 0.00", false, 11, [](ReportCellTest &t) { t.Quote(t.futures).last = 500000; }, "0.00", 19},
      {"change% without a last price", false, 11, [](ReportCellTest &t) { t.Quote(t.futures).last = 0; }, "---", 19},
      {"volume", false, 7, nullptr, "1200", 47},
      {"volume unit 10", false, 7, [](ReportCellTest &t) { t.Name(t.futures).volumeUnit = 10; }, "120", 47},
      {"volume unit 0", false, 7, [](ReportCellTest &t) { t.Name(t.futures).volumeUnit = 0; }, "1200", 47},
      {"last volume", false, 24, nullptr, "3", 49},
      {"open interest by unit", false, 8, [](ReportCellTest &t) { t.Name(t.futures).volumeUnit = 4; }, "8250", 48},
      {"amount 亿", true, 8, [](ReportCellTest &t) { t.Quote(t.index).amount = 123456789; }, "1.23亿", 48},
      {"amount plain", true, 8, [](ReportCellTest &t) { t.Quote(t.index).amount = 9999; }, "9999.00", 48},
      {"amount 万", true, 8, [](ReportCellTest &t) { t.Quote(t.index).amount = 56789; }, "5.68万", 48},
      {"amount 万亿", true, 8, [](ReportCellTest &t) { t.Quote(t.index).amount = 2.5e12f; }, "2.50万亿", 48},
      {"code", false, 9, nullptr, "cu2405", 46},
      {"change% -0.004", false, 21, [](ReportCellTest &t) { t.Quote(t.futures).quickChange = -0.004f; }, "-0.00", 18},
      {"change% +0.004", false, 21, [](ReportCellTest &t) { t.Quote(t.futures).quickChange = 0.004f; }, "+0.00", 19},
      {"change% +0.5", false, 21, [](ReportCellTest &t) { t.Quote(t.futures).quickChange = 0.5f; }, "+0.50", 20},
      {"deal 1", false, 34, [](ReportCellTest &t) { t.M(0)->histories[t.futures.index].last[0] = 499000; }, "4990.00",
       18},
      {"deal none", false, 35, [](ReportCellTest &t) { t.M(0)->histories[t.futures.index].last[1] = 0; }, "---", 19},
      {"unknown field", false, 40, nullptr, "---", 19},
      {"id -1", false, -1, nullptr, "---", 19},
      {"id 99", false, 99, nullptr, "---", 19},
  };
  for (const Case &c : cases) {
    // Both quotes are set again before each case, as changes would otherwise carry over: "last
    // above" expects 5050.00 straight after two cases that set the divisor to 0.
    SetQuote(futures);
    SetQuote(index);
    if (c.change) c.change(*this);
    // Row 7 matters only to the row number case, whose text is the row itself.
    const CellContent cell = Cell(c.onIndex ? index : futures, c.field, 0, false, 7);
    EXPECT_STREQ(cell.text, c.text) << c.what;
    EXPECT_EQ(cell.color, c.color) << c.what;
    EXPECT_FALSE(cell.inverted) << c.what;
  }
}

TEST_F(ReportCellTest, TimeShiftedToTheUsersZone) {
  int hour = 10;
  // The expected hour goes through the same shift as the cell, so the test holds whatever zone
  // applies; minutes and seconds stay 15:30.
  TTradeTime::ShiftHour(futures.market, futures.category, hour);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d:15:30", hour);
  EXPECT_STREQ(Cell(futures, 31).text, expected);
  EXPECT_EQ(Cell(futures, 31).color, 17);
}

TEST_F(ReportCellTest, DayLevelsColouredByTheirRawPriceAgainstTheReference) {
  // Divisor 100: trunc(value x 1,000) would be 10 times the raw price and always "above".
  STKDAY &d = Day(futures);
  // 500000 equals the reference, 499000 lies below it and 501000 above, so one record yields all
  // three colours.
  d = STKDAY{1, 0, 500000, 499000, 501000, 0, 0, 0};
  EXPECT_EQ(Cell(futures, 15).color, 19);  // balance equal to the reference
  EXPECT_STREQ(Cell(futures, 15).text, "5000.00");
  EXPECT_EQ(Cell(futures, 16).color, 20);  // long profit above
  EXPECT_EQ(Cell(futures, 17).color, 18);  // long stop below
  EXPECT_STREQ(Cell(futures, 18).text, "---");  // short side not shown
}

// A pair cell carries two texts and two colours, and each half is highlighted by its own mark.
// Colour 37 marks a changed price and 38 a changed volume.
TEST_F(ReportCellTest, PairsAndTheirChangedHalves) {
  CellContent c = Cell(futures, 32);
  EXPECT_TRUE(c.pair);
  EXPECT_STREQ(c.text, "5049.00");
  EXPECT_STREQ(c.text2, "5051.00");
  EXPECT_EQ(c.color, 20);
  EXPECT_EQ(c.color2, 20);
  c = Cell(futures, 32, MARK_ASK, true);  // a half is never inverted
  EXPECT_FALSE(c.inverted);
  EXPECT_EQ(c.color, 20);
  EXPECT_EQ(c.color2, 37);
  // A missing half is a single "-", not the "---" of a whole empty cell.
  Quote(futures).bid[0].price = 0;
  c = Cell(futures, 32);
  EXPECT_STREQ(c.text, "-");
  c = Cell(futures, 33, MARK_BIDVOLUME);
  EXPECT_STREQ(c.text, "10");
  EXPECT_STREQ(c.text2, "30");
  EXPECT_EQ(c.color, 38);
  EXPECT_EQ(c.color2, 47);
}

// Last price and last volume invert on a change whatever the setting. Volume, bid and ask fields
// invert only with invertDisplay and otherwise just change colour, 37 for prices and 38 for
// volumes. A mark belonging to another field has no effect, and fields 8, 30 and 5 ignore even a
// full mask.
TEST_F(ReportCellTest, ChangeHighlightByField) {
  struct Case {
    int field;
    DWORD mask;
    bool invertDisplay;
    bool inverted;
    int color;
  };
  const Case cases[] = {
      {6, MARK_LAST, false, true, 41},         {24, MARK_LASTVOLUME, false, true, 41},
      {7, MARK_VOLUME, false, false, 38},      {7, MARK_VOLUME, true, true, 41},
      {25, MARK_BID, false, false, 37},        {26, MARK_ASK, true, true, 41},
      {28, MARK_BIDVOLUME, false, false, 38},  {29, MARK_ASKVOLUME, true, true, 41},
      {6, MARK_BID, false, false, 20},         {8, 0xFF, true, false, 48},
      {30, 0xFF, true, false, 48},             {5, 0xFF, true, false, 18},
  };
  for (const Case &c : cases) {
    const CellContent cell = Cell(futures, c.field, c.mask, c.invertDisplay);
    EXPECT_EQ(cell.inverted, c.inverted) << c.field;
    EXPECT_EQ(cell.color, c.color) << c.field;
  }
}

// The tick counter wraps at 65000, so a change at 64995 seen at tick 10 is 10 + 65000 - 64995 = 15
// ticks old and still recent; at tick 11 it is 16 and no longer so. Age 15 itself counts as
// recent.
TEST(ReportTickTest, RecentForFifteenTicksAcrossTheWrap) {
  EXPECT_TRUE(ChangeIsRecent(10, 64995));
  EXPECT_FALSE(ChangeIsRecent(11, 64995));
  EXPECT_TRUE(ChangeIsRecent(15, 0));
  EXPECT_FALSE(ChangeIsRecent(16, 0));
  EXPECT_EQ(ChangeAge(64999, 64990), 9);
}

// A surface with the cell painter's state.
struct Canvas {
  // The device context draws into this surface, so it must outlive dc. As a member it is destroyed
  // only after the destructor body has deleted the context.
  platform::Surface surface;
  HDC dc;
  ReportPaintState state;
  HFONT font;
  Canvas(int w, int h) {
    surface.Resize(w, h, 0);
    // A canvas may stand where an earlier one stood: it starts without its texts.
    platform::ForgetDrawnTexts(&surface);
    dc = platform::CreateSurfaceDC(&surface);
    font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "宋体");
    // One font fills all three slots, so the destructor deletes a single handle.
    state.fonts = {font, font, font};
  }
  // The context goes first, so the font is no longer in use by it when it is deleted. A copied
  // Canvas would release both handles twice.
  ~Canvas() {
    platform::DeleteSurfaceDC(dc);
    DeleteObject(font);
  }
  // Gives the pixel as a COLORREF so that ColorIndexOf can turn it back into the palette index the
  // tests compare.
  COLORREF At(int x, int y) const { return platform::ColorFromPixel(surface.Pixel(x, y)); }
};

TEST_F(ReportCellTest, PaintedCellsShowTheirTextsColoursAndBackgrounds) {
  // Must be on before the first cell is painted, since the checks below look up texts recorded
  // while drawing.
  if (!platform::RecordingDrawnTexts()) platform::RecordDrawnTexts(true);
  ReportRow rows[2] = {};
  rows[0].stk = futures;
  rows[1].stk = index;
  // Changed at tick 5 and painted at tick 10, the price is 5 ticks old, within the 15 that count
  // as recent, so the highlight shows.
  rows[0].changeMask = MARK_LAST;
  rows[0].changeTick = 5;
  Canvas canvas(400, 100);
  canvas.state.rows = rows;
  canvas.state.rowCount = 2;
  // Painted rows count from 1 because row 0 is the title: row 2 shows rows[1], the index.
  canvas.state.currentRow = 2;
  canvas.state.tick = 10;
  // Sorting by field 6 in ascending order is what puts the "↑" after that column's title.
  canvas.state.sortField = 6;
  canvas.state.descending = false;
  canvas.state.block = TBlockGroup::GetBlock(0);
  canvas.state.gridLines = true;

  const RECT title{0, 0, 80, 20}, last{0, 20, 80, 40}, current{80, 40, 160, 60}, pair{160, 20, 300, 40};
  const RECT amountTitle{160, 0, 300, 20}, narrow{300, 20, 310, 40};
  // The numbers after the state are field, column and row. The rectangles do not overlap, so each
  // pixel checked later belongs to one cell.
  PaintReportCell(canvas.dc, canvas.state, 6, 0, 0, title);
  PaintReportCell(canvas.dc, canvas.state, 8, 2, 0, amountTitle);
  PaintReportCell(canvas.dc, canvas.state, 6, 0, 1, last);
  PaintReportCell(canvas.dc, canvas.state, 9, 1, 2, current);
  PaintReportCell(canvas.dc, canvas.state, 32, 2, 1, pair);
  PaintReportCell(canvas.dc, canvas.state, 6, 3, 1, narrow);

  const auto texts = platform::DrawnTexts(canvas.dc);
  const platform::DrawnText *t = platform::FindDrawnText(texts, "最新↑");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ColorIndexOf(t->color), 22);
  // Right-aligned text ends 3 pixels inside the cell's right edge.
  EXPECT_EQ(t->rect.right, 80 - 3);
  ASSERT_NE(platform::FindDrawnText(texts, "持仓量"), nullptr);  // market 0 is of kind 2
  EXPECT_EQ(ColorIndexOf(platform::FindDrawnText(texts, "持仓量")->color), 21);

  // The changed last price: inverted on colour 24 in colour 41.
  t = platform::FindDrawnText(texts, "5050.00");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ColorIndexOf(t->color), 41);
  // Sampled near the top left corner, away from the right-aligned digits and the grid lines.
  EXPECT_EQ(ColorIndexOf(canvas.At(2, 22)), 24);
  // Grid lines along the bottom and right edge in colour 25.
  EXPECT_EQ(ColorIndexOf(canvas.At(40, 39)), 25);
  // The cell spans x 0 to 79 and y 20 to 39, so its grid lines lie on the last column and last row
  // inside it.
  EXPECT_EQ(ColorIndexOf(canvas.At(79, 30)), 25);
  // The current row in a non-fixed column, and the title row.
  EXPECT_EQ(ColorIndexOf(canvas.At(82, 42)), 63);
  EXPECT_EQ(ColorIndexOf(canvas.At(2, 2)), 33);
  // The pair: both halves and the separator in colour 46.
  const platform::DrawnText *sep = platform::FindDrawnText(texts, " / ");
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(ColorIndexOf(sep->color), 46);
  EXPECT_EQ(platform::FindDrawnText(texts, "5051.00")->rect.right, 300 - 3);
  // A column too narrow for its text.
  t = platform::FindDrawnText(texts, "***");
  ASSERT_NE(t, nullptr);
  // The cell is only 10 pixels wide. The stars replace the price, so no cut-off number can be
  // misread, and start 2 pixels in from x = 300.
  EXPECT_EQ(t->rect.left, 302);
}

TEST_F(ReportCellTest, RowBackgroundsAndTheEmptyRow) {
  ReportRow rows[3] = {};
  // The same instrument fills all three rows, so any difference in background comes from the row's
  // position alone.
  rows[0].stk = rows[1].stk = rows[2].stk = futures;
  Canvas canvas(100, 80);
  canvas.state.rows = rows;
  canvas.state.rowCount = 3;
  canvas.state.currentRow = 3;
  // Column 0 is fixed: there the current row 3 keeps the odd-row colour 16, while column 1 shows
  // the current-row colour 63.
  canvas.state.fixedColumns = 1;
  PaintReportCell(canvas.dc, canvas.state, 0, 0, 1, RECT{0, 0, 50, 20});   // odd
  PaintReportCell(canvas.dc, canvas.state, 0, 0, 2, RECT{0, 20, 50, 40});  // even
  PaintReportCell(canvas.dc, canvas.state, 0, 0, 3, RECT{0, 40, 50, 60});  // current, fixed column
  PaintReportCell(canvas.dc, canvas.state, 0, 1, 3, RECT{50, 40, 99, 60});  // current
  EXPECT_EQ(ColorIndexOf(canvas.At(1, 1)), 16);
  EXPECT_EQ(ColorIndexOf(canvas.At(1, 21)), 62);
  EXPECT_EQ(ColorIndexOf(canvas.At(1, 41)), 16);
  EXPECT_EQ(ColorIndexOf(canvas.At(51, 41)), 63);
  // The cell fill reaches one pixel past the right edge.
  EXPECT_EQ(ColorIndexOf(canvas.At(50, 1)), 16);

  // No rows at all: blanks and the row background, no values.
  if (!platform::RecordingDrawnTexts()) platform::RecordDrawnTexts(true);
  Canvas empty(100, 40);
  // With a row count of 0 the rows pointer is left unset, so painting row 1 must not read any row.
  empty.state.rowCount = 0;
  PaintReportCell(empty.dc, empty.state, 6, 0, 1, RECT{0, 0, 80, 20});
  const auto texts = platform::DrawnTexts(empty.dc);
  // Exactly one text is expected: the blanks are drawn in place of a value, with no "---" and no
  // number.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "   ");
  EXPECT_EQ(ColorIndexOf(empty.At(5, 5)), 16);
}

}  // namespace
