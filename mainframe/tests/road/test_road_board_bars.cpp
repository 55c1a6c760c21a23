// The quote board's scroll bars follow what changes the size of its rows and columns: the
// frame's 放大 and 缩小 (the board's font step), a display style with other board fonts
// (显示风格) and a column dragged to another place by its title.
#include <algorithm>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/Profile.h"

namespace {

class RoadBoardBars : public RoadTradingViews {
 protected:
  // True when the board's rows need more height than the grid has below its title row.
  static bool RowsOverflow(TReport *board) {
    TMsgDrawGrid *grid = board->DrawGrid1;
    return (grid->RowCount() - 1) * grid->DefaultRowHeight() > grid->ClientHeight() - grid->RowHeights(0);
  }
  // The vertical bar as the board sets it: shown exactly when the rows overflow, its range
  // and page those of the rows the grid holds now.
  static void ExpectVerticalBarFitsTheRows(TReport *board) {
    TMsgDrawGrid *grid = board->DrawGrid1;
    const bool overflow = RowsOverflow(board);
    EXPECT_EQ(board->Panel2->Visible(), overflow);
    if (!overflow) return;
    const int rh = grid->DefaultRowHeight();
    const int a = grid->ClientHeight() - grid->RowHeights(0), b = (grid->RowCount() - 1) * rh;
    EXPECT_EQ(board->ScrollBar2->Max(), a - rh * (a / rh) + b - 1);
    EXPECT_EQ(board->ScrollBar2->PageSize(), a);
  }
  // The horizontal bar's range for these widths of the non-fixed columns in this order.
  static int HorizontalRange(TReport *board, const std::vector<int> &widths) {
    TMsgDrawGrid *grid = board->DrawGrid1;
    int fixed = 0;
    for (int c = 0; c < grid->FixedCols(); ++c) fixed += grid->ColWidths(c);
    const int a = grid->ClientWidth() - fixed;
    int total = 0;
    for (int w : widths) total += w;
    int s = widths.back();  // the last columns that fit into a
    for (size_t c = widths.size() - 1; c-- > 0 && s + widths[c] <= a;) s += widths[c];
    return (a - s) + total - 1;
  }
  static std::vector<int> Widths(TReport *board) {
    std::vector<int> out;
    for (int c = board->DrawGrid1->FixedCols(); c < board->DrawGrid1->ColCount(); ++c)
      out.push_back(board->DrawGrid1->ColWidths(c));
    return out;
  }
  // Grows or shrinks the frame until the board's rows just fit below its title row.
  void FitTheFrameToTheRows(TReport *board) {
    for (int i = 0; i < 3; ++i) {
      TMsgDrawGrid *grid = board->DrawGrid1;
      const int need = (grid->RowCount() - 1) * grid->DefaultRowHeight() + 2;
      const int spare = grid->ClientHeight() - grid->RowHeights(0) - need;
      if (spare == 0) break;
      frame->SetBounds(frame->Left(), frame->Top(), frame->Width(), frame->Height() - spare);
      Run(1000);
    }
  }
};

TEST_F(RoadBoardBars, RoadTheBarsFollowTheFontStepTheDisplayStyleAndAMovedColumn) {
  ASSERT_TRUE(StartShown());
  frame->SetBounds(0, 0, 1024, 700);
  Run(1000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_GE(board->RowCount(), 5);
  FitTheFrameToTheRows(board);
  ASSERT_FALSE(RowsOverflow(board)) << "the rows do not fit to begin with";
  ASSERT_FALSE(board->Panel2->Visible());

  // 放大: the rows grow past the board's height and the vertical bar comes; 缩小 takes both
  // back.
  TControl *larger = driver.FindByCaption("放大", frame), *smaller = driver.FindByCaption("缩小", frame);
  ASSERT_NE(larger, nullptr);
  ASSERT_NE(smaller, nullptr);
  driver.Click(larger);
  driver.Pump();
  ASSERT_EQ(board->attributes.fontStep, 2);
  EXPECT_TRUE(RowsOverflow(board));
  EXPECT_TRUE(board->Panel2->Visible()) << "放大: the rows overflow with no bar";
  ExpectVerticalBarFitsTheRows(board);
  Run(1000);
  Shot(board, "quote_board_larger_with_its_bar");
  driver.Click(smaller);
  driver.Pump();
  ASSERT_EQ(board->attributes.fontStep, 1);
  EXPECT_FALSE(board->Panel2->Visible()) << "缩小: the rows fit and the bar stayed";
  ExpectVerticalBarFitsTheRows(board);

  // The next display style has bigger board fonts (as the style editor writes them): 显示风格
  // brings the bar, the style after it takes it away.
  const int style = CurrentTheme;
  const std::string section = "Font" + std::to_string(style + 1);
  for (const char *key : {"FONT13", "FONT14", "FONT15"})
    ASSERT_TRUE(WritePrivateProfileString(section.c_str(), key, "0,24,宋体", UserSettingFile()));
  TControl *styles = driver.FindByCaption("显示风格", frame);
  ASSERT_NE(styles, nullptr);
  driver.Click(styles);
  Run(1000);
  ASSERT_EQ(CurrentTheme, style + 1);
  EXPECT_TRUE(RowsOverflow(board));
  EXPECT_TRUE(board->Panel2->Visible()) << "显示风格: the rows overflow with no bar";
  ExpectVerticalBarFitsTheRows(board);
  driver.Click(styles);
  Run(1000);
  EXPECT_FALSE(board->Panel2->Visible()) << "显示风格: the rows fit and the bar stayed";
  ExpectVerticalBarFitsTheRows(board);

  // A column dragged by its title to the end: the horizontal bar's range follows the new
  // order of the widths.
  frame->SetBounds(0, 0, 520, frame->Height());
  Run(1000);
  TMsgDrawGrid *grid = board->DrawGrid1;
  ASSERT_TRUE(board->Panel1->Visible()) << "the columns must overflow the board";
  // A left column and two shown columns, one dragged onto the other's place, whose move
  // changes the range (it moves a column into or out of the last columns that fit).
  const std::vector<int> widths = Widths(board);
  const int before = HorizontalRange(board, widths);
  ASSERT_EQ(board->ScrollBar1->Max(), before);
  const int fixed = grid->FixedCols();
  int moved = -1, last = -1;
  for (int left = fixed; left < grid->ColCount() && moved < 0; ++left) {
    grid->SetLeftCol(left);
    driver.Pump();
    const int shown = left + grid->VisibleColCount() - 1;
    for (int c = left; c < shown && moved < 0; ++c) {
      std::vector<int> after = widths;
      after.erase(after.begin() + (c - fixed));
      after.insert(after.begin() + (shown - fixed), widths[c - fixed]);
      if (HorizontalRange(board, after) != before) moved = c, last = shown;
    }
  }
  ASSERT_GE(moved, 0) << "no shown column changes the range";
  ASSERT_EQ(board->ScrollBar1->Max(), before);
  const RECT from = grid->CellRect(moved, 0), to = grid->CellRect(last, 0);
  // The title pressed, moved and released over the other (no drag and drop: the grid moves
  // the column).
  driver.Drag(grid, POINT{(from.left + from.right) / 2, (from.top + from.bottom) / 2}, grid,
              POINT{(to.left + to.right) / 2, (to.top + to.bottom) / 2});
  driver.Pump();
  ASSERT_NE(Widths(board), widths) << "the drag moved no column";
  EXPECT_EQ(board->ScrollBar1->Max(), HorizontalRange(board, Widths(board)));
  EXPECT_NE(board->ScrollBar1->Max(), before);
}

}  // namespace
