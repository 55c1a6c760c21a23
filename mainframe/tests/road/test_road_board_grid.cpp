// The frame's "报价网格" item and a quote board already open on the page: the board draws its
// grid lines (a one-pixel line along the bottom and right edges of each cell) from the
// click on, and drops them at the next click, without being made anew.
#include <algorithm>
#include <string>

#include "datacore/TUtilData.h"
#include "frame/FrameMenus.h"
#include "mainframe/tests/MenuBarSupport.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/Surface.h"
#include "quoteviews/TReport.h"

namespace {

class RoadBoardGrid : public RoadTest {
 protected:
  // The cells of the first shown rows (the selected row left out) whose bottom and right
  // edges are each one line of the grid colour, as the board's window shows them; *cells
  // counts the cells looked at.
  int LinedCells(TReport *board, int *cells) {
    TDrawGrid *grid = board->DrawGrid1;
    const TColor line = static_cast<TColor>(ColorTable[25]);
    int lined = 0;
    *cells = 0;
    const int lastRow = std::min(grid->TopRow() + 4, grid->RowCount() - 1);
    for (int row = grid->TopRow(); row <= lastRow; ++row) {
      if (row == grid->Row()) continue;
      for (int col = 0; col < std::min(grid->ColCount(), 5); ++col) {
        const RECT r = grid->CellRect(col, row);
        if (r.right - r.left < 3 || r.bottom - r.top < 3) continue;
        ++*cells;
        bool all = true;
        for (int x = r.left; x < r.right && all; ++x) all = driver.PixelAt(grid, POINT{x, r.bottom - 1}) == line;
        for (int y = r.top; y < r.bottom && all; ++y) all = driver.PixelAt(grid, POINT{r.right - 1, y}) == line;
        lined += all;
      }
    }
    return lined;
  }
  // The pixels in which the board's picture differs from the one a repaint of the whole
  // board and its children paints.
  int DifferFromFullRepaint(TReport *board) {
    const HWND hwnd = board->Handle();
    platform::Surface before, after;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (!platform::ComposeWindow(hwnd, &before)) return -1;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!platform::ComposeWindow(hwnd, &after) || after.width != before.width || after.height != before.height)
      return -1;
    int differ = 0;
    for (int y = 0; y < before.height; ++y)
      for (int x = 0; x < before.width; ++x) differ += (before.Pixel(x, y) & 0xFFFFFF) != (after.Pixel(x, y) & 0xFFFFFF);
    return differ;
  }
};

TEST_F(RoadBoardGrid, RoadTheGridItemTurnsTheLinesOfAnOpenBoardOnAndOff) {
  ASSERT_TRUE(StartShown());
  auto *board = dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT)));
  ASSERT_NE(board, nullptr);
  ASSERT_GT(board->RowCount(), 2);
  ASSERT_FALSE(frame->Menus()->Checked(FrameMenuFlag::ReportGridding));
  // The lines must stand out from the cells' ground.
  ASSERT_NE(ColorTable[25], ColorTable[16]);
  int cells = 0;
  EXPECT_EQ(LinedCells(board, &cells), 0);
  ASSERT_GT(cells, 4);

  const struct {
    bool on;
    const char *shot;
  } steps[] = {{true, "quote_board_with_grid_lines"}, {false, "quote_board_without_grid_lines"}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.on);
    OpenBarMenu(driver, frame, "工具", "报价网格(&G)");
    driver.Pump();
    EXPECT_EQ(frame->Menus()->Checked(FrameMenuFlag::ReportGridding), s.on);
    EXPECT_EQ(LinedCells(board, &cells), s.on ? cells : 0);
    Shot(board, s.shot);
    EXPECT_EQ(DifferFromFullRepaint(board), 0);
    EXPECT_EQ(LinedCells(board, &cells), s.on ? cells : 0);
  }
}

}  // namespace
