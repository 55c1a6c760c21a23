// The quote board's scroll bars follow what changes the size of its rows and columns: the
// frame's 放大 and 缩小 (the board's font step), a display style with other board fonts
// (显示风格) and a column dragged to another place by its title. On a split page the board
// whose columns do not fit shows its horizontal bar, which brings the cut-off columns in;
// a click below its last row makes it the active view.
#include <algorithm>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"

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
  // The width of the non-fixed columns left of the grid's left column (the bar's position).
  static int ColumnsLeftOf(TReport *board) {
    int w = 0;
    for (int c = board->DrawGrid1->FixedCols(); c < board->DrawGrid1->LeftCol(); ++c) w += board->DrawGrid1->ColWidths(c);
    return w;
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

// The page split side by side (页面 → 竖切): the board keeps half the width, its columns no
// longer fit, and the horizontal bar is there beside the tabs; a click on its right arrow
// brings in the columns cut off on the right (昨结算 among them). With the own instruments
// shown (F6, a block of few rows), a click below the last row makes the board the active
// view again.
TEST_F(RoadBoardBars, RoadASplitPageShowsTheHorizontalBarAndAClickBelowTheRowsActivatesTheBoard) {
  ASSERT_NE(ShowTradingMarket(false), nullptr);
  frame->SetBounds(0, 0, 1024, 700);
  Run(1000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(frame->PageHost()->ActiveView(), FindView(VIEW_REPORT));
  ASSERT_TRUE(ChooseFromMenuBar("页面", "竖切(&V)"));
  Run(1000);
  ASSERT_EQ(frame->PageHost()->ViewCount(), 2);
  TMsgDrawGrid *grid = board->DrawGrid1;
  int fixed = 0;
  for (int c = 0; c < grid->FixedCols(); ++c) fixed += grid->ColWidths(c);
  int total = 0;
  for (int c = grid->FixedCols(); c < grid->ColCount(); ++c) total += grid->ColWidths(c);
  ASSERT_GT(total, grid->ClientWidth() - fixed) << "the columns fit the half page";

  // The bar: shown, with a size, at the right of the tab strip.
  ASSERT_TRUE(board->Panel1->Visible());
  ASSERT_TRUE(board->ScrollBar1->Visible()) << "the columns do not fit and no horizontal bar shows";
  ASSERT_TRUE(IsWindowVisible(board->ScrollBar1->Handle()));
  RECT bar{};
  GetWindowRect(board->ScrollBar1->Handle(), &bar);
  EXPECT_GT(bar.right - bar.left, 30);
  EXPECT_GT(bar.bottom - bar.top, 10);
  RECT boardRect{};
  GetWindowRect(board->Handle(), &boardRect);
  EXPECT_LE(bar.right, boardRect.right);
  EXPECT_GE(bar.top, boardRect.top);
  Shot(board, "quote_board_split_with_its_horizontal_bar");

  // The columns right of what fits, by their titles: 昨结算 is one of them.
  auto titleShown = [&](const std::string &title) {
    for (const auto &t : driver.DrawnTexts(grid))
      if (t.text.find(title) != std::string::npos && t.visible.right > t.visible.left) return true;
    return false;
  };
  const int firstLeft = grid->LeftCol();
  bool seen = titleShown("昨结算");
  // Clicks of the real mouse on the bar's right arrow, one column at a time.
  const POINT arrow{bar.right - 4, (bar.top + bar.bottom) / 2};
  for (int i = 0; i < grid->ColCount() && !seen; ++i) {
    platform::ForgetLastClick();
    driver.MouseAt(WM_MOUSEMOVE, arrow);
    driver.MouseAt(WM_LBUTTONDOWN, arrow);
    driver.MouseAt(WM_LBUTTONUP, arrow);
    driver.Pump();
    seen = titleShown("昨结算");
  }
  EXPECT_GT(grid->LeftCol(), firstLeft) << "the bar scrolled nothing";
  EXPECT_TRUE(seen) << "昨结算 never came in";
  EXPECT_EQ(board->ScrollBar1->Position(), ColumnsLeftOf(board));
  EXPECT_TRUE(grid->Focused());
  Shot(board, "quote_board_split_scrolled_right");

  // The own instruments (F6): a block with few rows, below which the board is empty.
  driver.PressKey("F6");
  Run(1000);
  ASSERT_EQ(Board(), board);
  ASSERT_LE(grid->RowCount(), 3);
  // The other view made active by a click, then a click below the board's last row.
  IView *other = nullptr;
  for (int i = 0; i < frame->PageHost()->ViewCount(); ++i)
    if (frame->PageHost()->ViewAt(i) != FindView(VIEW_REPORT)) other = frame->PageHost()->ViewAt(i);
  ASSERT_NE(other, nullptr);
  TWinControl *otherView = ViewControl(other);
  driver.Click(otherView, POINT{otherView->ClientWidth() / 2, otherView->ClientHeight() / 2});
  driver.Pump();
  ASSERT_EQ(frame->PageHost()->ActiveView(), other);
  const int rows = grid->RowCount();
  grid->SetTopRow(1);
  driver.Pump();
  const RECT last = grid->CellRect(grid->LeftCol(), rows - 1);
  ASSERT_GT(last.bottom, 0) << "the last row is not shown";
  ASSERT_LT(last.bottom + 10, grid->ClientHeight()) << "the rows fill the board";
  driver.Click(grid, POINT{(last.left + last.right) / 2, last.bottom + 10});
  driver.Pump();
  EXPECT_EQ(frame->PageHost()->ActiveView(), FindView(VIEW_REPORT)) << "a click below the rows left the other view active";
  EXPECT_TRUE(grid->Focused());
}

}  // namespace
