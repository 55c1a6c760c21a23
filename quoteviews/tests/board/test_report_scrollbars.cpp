// The board's two pixel scroll bars: shown only when the rows or the columns do not all
// fit, their ranges and positions, what each scroll code does, and the refits after a
// resize.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardTestSupport.h"

namespace {

class ReportScrollTest : public BoardTest {
 protected:
  // A board on market 0's block whose rows are `rowHeight` pixels high.
  TReport *TallRows(int rowHeight) {
    TReport *board = OpenBoard({0}, 0);
    if (board == nullptr) return nullptr;
    board->DrawGrid1->SetDefaultRowHeight(rowHeight);
    board->FormResize(board);
    driver_.Pump();
    return board;
  }
  static int Scroll(TReport *board, bool vertical, TScrollCode code, int pos = 0) {
    if (vertical) {
      board->ScrollBar2Scroll(board->ScrollBar2, code, pos);
    } else {
      board->ScrollBar1Scroll(board->ScrollBar1, code, pos);
    }
    return pos;
  }
};

TEST_F(ReportScrollTest, VerticalBarRangeAndCodes) {
  TReport *board = TallRows(100);
  ASSERT_NE(board, nullptr);
  TMsgDrawGrid *grid = board->DrawGrid1;
  const int gridRows = grid->RowCount();
  const int visible = board->VisibleRows();
  ASSERT_LT(visible, gridRows - 2);
  EXPECT_TRUE(board->Panel2->Visible());
  // a: the height below the title; b: the rows; c: the whole rows that fit into a.
  const int a = grid->ClientHeight() - grid->RowHeights(0);
  const int b = (gridRows - 1) * 100;
  const int c = 100 * (a / 100);
  EXPECT_EQ(board->ScrollBar2->Min(), 0);
  EXPECT_EQ(board->ScrollBar2->Max(), (a - c) + b - 1);
  EXPECT_EQ(board->ScrollBar2->PageSize(), a);
  EXPECT_EQ(board->ScrollBar2->Position(), 0);

  const int lastTop = gridRows - visible;
  const struct {
    TScrollCode code;
    int pos;
    int fromTop;
    int top;
  } cases[] = {
      {scLineDown, 0, 1, 2},
      {scLineUp, 0, 2, 1},
      {scLineUp, 0, 1, 1},
      {scPageDown, 0, 1, std::min(1 + visible, lastTop)},
      {scPageDown, 0, lastTop, lastTop},
      {scPageUp, 0, lastTop, std::max(1, lastTop - visible)},
      {scPageUp, 0, 2, 1},
      {scPosition, 249, 1, 3},  // (249 + 50) / 100 + 1
      {scPosition, 250, 1, 4},
      {scTrack, 150, 1, 3},
      {scEndScroll, 900, 2, 2},
      {scBottom, 900, 2, 2},
  };
  for (const auto &k : cases) {
    grid->SetTopRow(k.fromTop);
    const int pos = Scroll(board, true, k.code, k.pos);
    EXPECT_EQ(grid->TopRow(), k.top) << k.code << " " << k.pos;
    // Every code but tracking (and the ignored ones) sets the bar back to the grid.
    if (k.code != scTrack && k.code != scEndScroll && k.code != scBottom) {
      EXPECT_EQ(pos, (k.top - 1) * 100) << k.code;
    } else {
      EXPECT_EQ(pos, k.pos) << k.code;
    }
  }
  // The grid's own scrolling sets the bar.
  grid->SetTopRow(3);
  EXPECT_EQ(board->ScrollBar2->Position(), 200);

  // Rows that all fit: no bar.
  board->DrawGrid1->SetDefaultRowHeight(20);
  board->FormResize(board);
  EXPECT_FALSE(board->Panel2->Visible());
}

TEST_F(ReportScrollTest, ResizeMovesTheTopRowUpToFillTheHeight) {
  TReport *board = TallRows(100);
  ASSERT_NE(board, nullptr);
  TMsgDrawGrid *grid = board->DrawGrid1;
  const int gridRows = grid->RowCount();
  grid->SetTopRow(gridRows - 1);  // only the last row shown
  const int a = grid->ClientHeight() - grid->RowHeights(0);
  board->FormResize(board);
  EXPECT_EQ(grid->TopRow(), std::max(1, gridRows - 1 - (a - 100) / 100));
  EXPECT_EQ(board->ScrollBar2->Position(), (grid->TopRow() - 1) * 100);
}

TEST_F(ReportScrollTest, HorizontalBarMovesByColumns) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  TMsgDrawGrid *grid = board->DrawGrid1;
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetColWidths(c, 150);
  board->FormResize(board);
  driver_.Pump();
  ASSERT_TRUE(board->Panel1->Visible());
  const int fixed = grid->FixedCols();
  const int a = grid->ClientWidth() - 150 * fixed;
  const int total = 150 * (grid->ColCount() - fixed);
  const int fit = std::max(1, a / 150);  // the last columns that fit
  EXPECT_EQ(board->ScrollBar1->Max(), (a - 150 * fit) + total - 1);
  EXPECT_EQ(board->ScrollBar1->PageSize(), a);
  const int lastLeft = grid->ColCount() - fit;

  grid->SetLeftCol(fixed);
  EXPECT_EQ(Scroll(board, false, scLineDown), 150);
  EXPECT_EQ(grid->LeftCol(), fixed + 1);
  Scroll(board, false, scPageUp);
  EXPECT_EQ(grid->LeftCol(), fixed);
  Scroll(board, false, scLineUp);
  EXPECT_EQ(grid->LeftCol(), fixed);
  // By position: the first column whose middle is at or beyond it.
  Scroll(board, false, scPosition, 75);
  EXPECT_EQ(grid->LeftCol(), fixed);
  Scroll(board, false, scPosition, 76);
  EXPECT_EQ(grid->LeftCol(), fixed + 1);
  Scroll(board, false, scPosition, 100000);
  EXPECT_EQ(grid->LeftCol(), lastLeft);
  // Nothing past the last column.
  Scroll(board, false, scPageDown);
  EXPECT_EQ(grid->LeftCol(), lastLeft);
  // The left column back to the first: the grid's scrolling set the bar.
  grid->SetLeftCol(fixed + 1);
  EXPECT_EQ(board->ScrollBar1->Position(), 150);

  board->DrawGrid1->SetDefaultRowHeight(100);
  board->FormResize(board);
  driver_.Pump();
  SavePng(board, "quoteviews_report_scrollbars.png");

  // Narrower columns: the left column comes back while the hidden columns fit.
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetColWidths(c, 40);
  board->FormResize(board);
  EXPECT_EQ(grid->LeftCol(), fixed);
  EXPECT_FALSE(board->Panel1->Visible());
}

}  // namespace
