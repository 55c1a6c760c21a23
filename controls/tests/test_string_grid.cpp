// TXPStringGrid: its own painting (the fill, the fixed colour, 0xC0C0C0 lines, cell texts at
// x + 3, the current cell or row highlighted with white text), the fixed row followed
// directly by the rows from TopRow, and the flat frame; the stock grid's cursor still works.
#include "controls/TXPStringGrid.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using ctltest::ExpectFramed;
using XPStringGrid = ControlsTest;

TXPStringGrid *Fill(TXPStringGrid *g) {
  g->SetColCount(4);
  g->SetRowCount(20);
  g->SetDefaultRowHeight(18);
  g->SetDefaultColWidth(64);
  for (int c = 0; c < 4; ++c) g->SetCells(c, 0, c == 0 ? "行" : "列" + std::to_string(c));
  for (int r = 1; r < 20; ++r) {
    g->SetCells(0, r, std::to_string(r));
    for (int c = 1; c < 4; ++c)
      if (!(r == 7 && c == 2)) g->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
  }
  return g;
}

TEST_F(XPStringGrid, TheFixedRowThenTheRowsFromTopRow) {
  auto *g = Fill(Put<TXPStringGrid>(10, 10, 300, 160));
  g->SetScrollBars(ssNone);
  Show();
  ExpectFramed(Whole(g), "grid");
  g->SetTopRow(5);
  g->SetRow(6);
  g->SetCol(2);
  EXPECT_EQ(g->TopRow(), 5);
  driver_.Pump();
  // Rows 1 to 4 are scrolled away; row 5 stands right under the fixed row.
  for (int r = 1; r < 5; ++r) EXPECT_FALSE(driver_.FindText(g, "r" + std::to_string(r) + "c1").has_value()) << r;
  const auto head = driver_.FindText(g, "列1");
  const auto five = driver_.FindText(g, "r5c1");
  const auto six = driver_.FindText(g, "r6c1");
  ASSERT_TRUE(head && five && six);
  EXPECT_EQ(head->rect.left, 64 + 3);
  EXPECT_EQ(five->rect.left, 64 + 3);
  EXPECT_GE(five->visible.top, 18);
  EXPECT_LT(five->visible.bottom, 18 + 19);
  EXPECT_GE(six->visible.top, 18 + 19);
  // Fixed row and column in FixedColor, the cells in Color, lines in 0xC0C0C0 under the
  // fixed row (y = 18) and under row 5 (y = 18 + 18 + 1), after the fixed column (x = 64).
  EXPECT_EQ(Client(g, 100, 2), ColorToRGB(clBtnFace));
  EXPECT_EQ(Client(g, 2, 40), ColorToRGB(clBtnFace));
  EXPECT_EQ(Client(g, 250, 25), ColorToRGB(clWindow));
  EXPECT_EQ(Client(g, 100, 18), 0xC0C0C0u);
  EXPECT_EQ(Client(g, 100, 37), 0xC0C0C0u);
  EXPECT_EQ(Client(g, 64, 30), 0xC0C0C0u);
  EXPECT_EQ(Client(g, 129, 30), 0xC0C0C0u);
  // The current cell (2, 6): filled in the highlight from y + 1, its text white, the others
  // in the font colour.
  const auto current = driver_.FindText(g, "r6c2");
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->color, 0xFFFFFFu);
  EXPECT_EQ(six->color, ColorToRGB(g->Font()->Color()));
  EXPECT_EQ(Client(g, 129 + 2, 37 + 3), ColorToRGB(clHighlight));
  // An empty cell shows only its background and lines.
  g->SetRow(9);
  driver_.Pump();
  EXPECT_EQ(Client(g, 129 + 2, 18 + 2 * 19 + 3), ColorToRGB(clWindow));  // (2, 7), empty
  // Whole rows with goRowSelect.
  g->SetOptions(g->Options() | goRowSelect);
  driver_.Pump();
  const int y9 = 18 + 4 * 19;
  EXPECT_EQ(Client(g, 64 + 5, y9 + 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Client(g, 194 + 5, y9 + 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Client(g, 10, y9 + 5), ColorToRGB(clBtnFace));  // the fixed column stays
  EXPECT_EQ(driver_.FindText(g, "r9c3")->color, 0xFFFFFFu);
}

TEST_F(XPStringGrid, TheStockCursorAndScrollingStillWork) {
  auto *g = Fill(Put<TXPStringGrid>(10, 10, 300, 120));
  Show();
  g->SetFocus();
  driver_.Click(g, POINT{64 + 20, 18 + 19 + 5});
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Col(), 1);
  for (int i = 0; i < 8; ++i) driver_.PressKey("Down");
  EXPECT_EQ(g->Row(), 10);
  EXPECT_GT(g->TopRow(), 1);
  EXPECT_TRUE(driver_.FindText(g, "r10c1").has_value());
  EXPECT_FALSE(driver_.FindText(g, "r1c1").has_value());
  EXPECT_EQ(SendMessage(g->Handle(), WM_ERASEBKGND, 0, 0), 1);
}

}  // namespace
