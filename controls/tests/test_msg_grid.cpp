// TMsgDrawGrid: key and button messages seen first with a handled flag that starts true; a
// handler that keeps it takes the message from the grid, one that clears it lets the grid
// handle it, and no handler leaves it to the grid.
#include "controls/TMsgDrawGrid.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using MsgDrawGrid = ControlsTest;

TEST_F(MsgDrawGrid, AKeyHandlerThatClearsTheFlagForArrowsOnly) {
  auto *g = Put<TMsgDrawGrid>(10, 10, 300, 200);
  g->SetColCount(6);
  g->SetRowCount(30);
  std::vector<WPARAM> downs, ups;
  g->OnKeyDown2 = [&](TObject *sender, WPARAM key, bool *handled) {
    EXPECT_EQ(sender, g);
    EXPECT_TRUE(*handled);  // starts true
    downs.push_back(key);
    if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) *handled = false;
  };
  g->OnKeyUp2 = [&](TObject *, WPARAM key, bool *) { ups.push_back(key); };
  int stockKeys = 0;
  g->OnKeyDown = [&](TObject *, WORD &, TShiftState) { ++stockKeys; };
  Show();
  g->SetFocus();
  driver_.Pump();
  ASSERT_EQ(g->Row(), 1);
  driver_.PressKey("Down");
  driver_.PressKey("Right");
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Col(), 2);
  driver_.PressKey("PgDn");
  driver_.PressKey("End");
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_DOWN, VK_RIGHT, VK_NEXT, VK_END}));
  EXPECT_EQ(ups.size(), 4u);
  EXPECT_EQ(stockKeys, 2);  // the grid's own handling ran for the arrows only
  // A key sent to the window goes the same way.
  SendMessage(g->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(g->Row(), 3);
  SendMessage(g->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(g->Row(), 3);
}

TEST_F(MsgDrawGrid, ButtonHandlersTakeThePressOrPassIt) {
  auto *g = Put<TMsgDrawGrid>(10, 10, 300, 200);
  g->SetColCount(6);
  g->SetRowCount(30);
  std::vector<std::pair<int, int>> presses;
  bool take = true;
  g->OnLButtonDown = [&](TObject *, int x, int y, bool *handled) {
    presses.push_back({x, y});
    *handled = take;
  };
  int rightUps = 0, stockDowns = 0;
  g->OnRButtonUp = [&](TObject *, int, int, bool *) { ++rightUps; };
  g->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { ++stockDowns; };
  Show();
  const RECT cell = g->CellRect(3, 4);
  const POINT p{cell.left + 5, cell.top + 5};
  driver_.Click(g, p);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], std::make_pair(static_cast<int>(p.x), static_cast<int>(p.y)));
  EXPECT_EQ(g->Row(), 1);  // taken: the grid did not move
  EXPECT_EQ(stockDowns, 0);
  take = false;
  driver_.Click(g, p);
  EXPECT_EQ(g->Row(), 4);
  EXPECT_EQ(g->Col(), 3);
  EXPECT_EQ(stockDowns, 1);
  driver_.RightClick(g, p);
  EXPECT_EQ(rightUps, 1);
  // The point is the unsigned words of lParam.
  SendMessage(g->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(-5, 7));
  EXPECT_EQ(presses.back(), std::make_pair(65531, 7));
}

}  // namespace
