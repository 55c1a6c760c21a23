// Draw and string grids: where cells are (MouseToCell, CellRect), the keys and the top row
// they scroll to (Page Down, Ctrl+End) with OnTopLeftChanged, OnSelectCell refusing a
// cell, columns moved and sized with the mouse (OnColumnMoved), painting only the cells
// shown, the window's scroll bars, and the string grid's cells, lines and in-place editor.
#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "forms/tests/FormsTestSupport.h"

namespace {

using Grids = FormsTest;

TForm *GridHostForm(int w = 360, int h = 260) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(30, 30, w, h);
  f->SetColor(clWhite);
  return f;
}

// A grid with 51-pixel columns and 21-pixel rows (cells of 50 x 20 and a 1-pixel line),
// no border and no scroll bars, so the client area is its size.
template <class Grid>
Grid *PlainGrid(TForm *f, int cols, int rows, int w, int h) {
  auto *g = new Grid(f);
  g->SetParent(f);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetBounds(0, 0, w, h);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(50);
  g->SetDefaultRowHeight(20);
  return g;
}

TEST_F(Grids, MouseToCellAndCellRectFollowTheScrolledGrid) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 5, 30, 260, 200);
  f->Show();
  driver_.Pump();
  struct Case {
    int x, y, col, row;
  } cases[] = {
      {0, 0, 0, 0},     {49, 19, 0, 0},   {50, 20, 0, 0},  // the line after a cell belongs to it
      {51, 21, 1, 1},   {254, 199, 4, 9}, {255, 5, -1, 0},  // beyond the last column
      {-1, 5, -1, 0},   {5, 200, 0, -1},
  };
  for (const Case &c : cases) {
    int col = -2, row = -2;
    g->MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(c.col, c.row)) << c.x << "," << c.y;
  }
  EXPECT_EQ(g->VisibleRowCount(), 8);  // (200 - 21) / 21 whole rows below the fixed one
  EXPECT_EQ(g->VisibleColCount(), 4);
  // Scrolled: the fixed row stays, row 10 follows it.
  g->SetTopRow(10);
  int col = 0, row = 0;
  g->MouseToCell(60, 25, col, row);
  EXPECT_EQ(row, 10);
  g->MouseToCell(60, 5, col, row);
  EXPECT_EQ(row, 0);
  const RECT r = g->CellRect(2, 10);
  EXPECT_EQ(r.left, 102);
  EXPECT_EQ(r.top, 21);
  EXPECT_EQ(r.right, 152);
  EXPECT_EQ(r.bottom, 41);
  const RECT hidden = g->CellRect(2, 5);  // scrolled away
  EXPECT_TRUE(hidden.right <= hidden.left);
  const RECT below = g->CellRect(2, 25);  // below the client area
  EXPECT_TRUE(below.right <= below.left);
  // A wider column moves the ones after it; without grid lines there is no line space.
  g->SetColWidths(1, 80);
  g->MouseToCell(131, 25, col, row);
  EXPECT_EQ(col, 1);
  g->MouseToCell(132, 25, col, row);
  EXPECT_EQ(col, 2);
  g->SetOptions(g->Options() & ~(goFixedVertLine | goVertLine | goFixedHorzLine | goHorzLine));
  EXPECT_EQ(g->CellRect(2, 10).left, 130);
  EXPECT_EQ(g->CellRect(2, 10).top, 20);
  delete f;
}

TEST_F(Grids, PageDownScrollsByTheVisibleRowsAndTellsTheTopLeftChange) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 3, 1000, 200, 200);
  std::vector<std::pair<int, int>> topLefts;
  g->OnTopLeftChanged = [&](TObject *) { topLefts.push_back({g->LeftCol(), g->TopRow()}); };
  int clicks = 0;
  g->OnClick = [&](TObject *) { ++clicks; };
  f->Show();
  g->SetFocus();
  driver_.Pump();
  const int visible = g->VisibleRowCount();
  ASSERT_EQ(visible, 8);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_EQ(g->Row(), 1);
  driver_.PressKey(VK_NEXT);
  EXPECT_EQ(g->TopRow(), 1 + visible);
  EXPECT_EQ(g->Row(), 1 + visible);
  EXPECT_EQ(topLefts, (std::vector<std::pair<int, int>>{{1, 9}}));
  EXPECT_EQ(clicks, 1);
  driver_.PressKey(VK_DOWN);  // inside the page: no scrolling
  EXPECT_EQ(g->Row(), 10);
  EXPECT_EQ(topLefts.size(), 1u);
  driver_.PressKey(VK_PRIOR);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_EQ(g->Row(), 2);
  // To the last cell: the last row stands at the bottom.
  driver_.PressKey(VK_END, ssCtrl);
  EXPECT_EQ(g->Row(), 999);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->TopRow(), 999 - visible + 1);
  driver_.PressKey(VK_NEXT);  // nothing further
  EXPECT_EQ(g->TopRow(), 999 - visible + 1);
  driver_.PressKey(VK_HOME, ssCtrl);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(1, 1));
  // Home and End go along the row; Ctrl+Down scrolls without moving the cursor.
  driver_.PressKey(VK_END);
  EXPECT_EQ(g->Col(), 2);
  driver_.PressKey(VK_HOME);
  EXPECT_EQ(g->Col(), 1);
  driver_.PressKey(VK_DOWN, ssCtrl);
  EXPECT_EQ(g->TopRow(), 2);
  EXPECT_EQ(g->Row(), 1);
  // The wheel moves the current row.
  driver_.Wheel(g, -2 * WHEEL_DELTA);
  EXPECT_EQ(g->Row(), 3);
  delete f;
}

TEST_F(Grids, KeysTakenByOnKeyDownAndCellsRefusedByOnSelectCellLeaveTheCursor) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 4, 10, 260, 200);
  g->OnSelectCell = [](TObject *, int col, int row, bool &can) { can = !(row == 3 && col == 1); };
  g->OnKeyDown = [](TObject *, WORD &key, TShiftState) {
    if (key == VK_RIGHT) key = 0;
  };
  f->Show();
  g->SetFocus();
  driver_.Pump();
  driver_.PressKey(VK_DOWN);
  EXPECT_EQ(g->Row(), 2);
  driver_.PressKey(VK_DOWN);  // row 3 is refused in column 1
  EXPECT_EQ(g->Row(), 2);
  driver_.PressKey(VK_RIGHT);  // taken by the handler
  EXPECT_EQ(g->Col(), 1);
  g->SetCol(2);
  driver_.PressKey(VK_DOWN);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 3));
  // The mouse is refused the same way.
  const RECT r = g->CellRect(1, 3);
  driver_.Click(g, POINT{r.left + 5, r.top + 5});
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 3));
  delete f;
}

TEST_F(Grids, RangeSelectionByShiftAndByDragging) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 5, 10, 260, 200);
  f->Show();
  g->SetFocus();
  driver_.Pump();
  driver_.KeyDown(VK_SHIFT);
  driver_.PressKey(VK_DOWN);
  driver_.PressKey(VK_RIGHT);
  driver_.KeyUp(VK_SHIFT);
  driver_.Pump();
  TGridRect s = g->Selection();
  EXPECT_EQ(std::vector<int>({s.Left, s.Top, s.Right, s.Bottom}), std::vector<int>({1, 1, 2, 2}));
  const RECT a = g->CellRect(3, 2), b = g->CellRect(4, 5);
  driver_.MouseDown(g, POINT{a.left + 3, a.top + 3});
  driver_.MouseMove(g, POINT{b.left + 3, b.top + 3});
  driver_.MouseUp(g, POINT{b.left + 3, b.top + 3});
  s = g->Selection();
  EXPECT_EQ(std::vector<int>({s.Left, s.Top, s.Right, s.Bottom}), std::vector<int>({3, 2, 4, 5}));
  // Row select spans the scrolling columns.
  g->SetOptions(g->Options() | goRowSelect);
  driver_.Click(g, POINT{a.left + 3, a.top + 3});
  s = g->Selection();
  EXPECT_EQ(std::vector<int>({s.Left, s.Top, s.Right, s.Bottom}), std::vector<int>({1, 2, 4, 2}));
  delete f;
}

TEST_F(Grids, ColumnsAreMovedAndSizedByDraggingInTheFixedRow) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TStringGrid>(f, 5, 6, 300, 200);
  g->SetOptions(g->Options() | goColMoving | goColSizing);
  for (int c = 0; c < 5; ++c) g->SetCells(c, 0, "列" + std::to_string(c));
  g->SetCells(1, 2, "甲");
  std::vector<std::pair<int, int>> moves;
  g->OnColumnMoved = [&](TObject *, int from, int to) { moves.push_back({from, to}); };
  f->Show();
  driver_.Pump();
  // Column 1's title dragged onto column 3.
  driver_.MouseDown(g, POINT{51 + 20, 10});
  EXPECT_EQ(g->GridState(), gsColMoving);
  driver_.MouseMove(g, POINT{153 + 20, 10});
  driver_.MouseUp(g, POINT{153 + 20, 10});
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(g->Cells(3, 0), "列1");
  EXPECT_EQ(g->Cells(1, 0), "列2");
  EXPECT_EQ(g->Cells(3, 2), "甲");
  // A press and release on the same title moves nothing.
  driver_.Click(g, POINT{51 + 20, 10});
  EXPECT_EQ(moves.size(), 1u);
  // The line after column 2 sized 30 pixels wider; its width goes with it when moved.
  driver_.MouseDown(g, POINT{152, 10});
  EXPECT_EQ(g->GridState(), gsColSizing);
  driver_.MouseMove(g, POINT{182, 10});
  driver_.MouseUp(g, POINT{182, 10});
  EXPECT_EQ(g->ColWidths(2), 80);
  EXPECT_EQ(g->ColWidths(1), 50);
  EXPECT_EQ(moves.size(), 1u);
  // Without the options the same presses select nothing and move nothing.
  g->SetOptions(g->Options() & ~(goColMoving | goColSizing));
  driver_.MouseDown(g, POINT{51 + 20, 10});
  EXPECT_EQ(g->GridState(), gsNormal);
  driver_.MouseUp(g, POINT{51 + 20, 10});
  delete f;
}

TEST_F(Grids, OnlyTheCellsShownArePainted) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 4, 1000, 230, 200);
  g->SetDefaultDrawing(false);
  std::set<std::pair<int, int>> drawn;
  int calls = 0;
  g->OnDrawCell = [&](TObject *, int col, int row, const RECT &rect, TGridDrawState state) {
    ++calls;
    drawn.insert({col, row});
    TCanvas *c = g->Canvas();
    c->Brush()->SetColor((state & gdFixed) ? clGray : (row % 2 ? clYellow : clAqua));
    c->FillRect(rect);
  };
  f->Show();
  driver_.Pump();
  // Ten rows (one fixed, eight whole, one cut) of four columns.
  EXPECT_EQ(calls, 40);
  EXPECT_EQ(drawn.count({3, 9}), 1u);
  EXPECT_EQ(drawn.count({0, 10}), 0u);
  drawn.clear();
  calls = 0;
  g->SetFocus();
  driver_.Pump();
  calls = 0;
  for (int i = 0; i < 50; ++i) driver_.PressKey(VK_NEXT);
  EXPECT_EQ(g->TopRow(), 1 + 50 * 8);
  // Each page paints its own rows only.
  EXPECT_LE(calls, 50 * 40);
  EXPECT_EQ(driver_.PixelAt(g, POINT{60, 30}), (g->TopRow() % 2) ? clYellow : clAqua);
  EXPECT_EQ(driver_.PixelAt(g, POINT{60, 5}), clGray);
  // Repainting one cell draws just that cell.
  calls = 0;
  drawn.clear();
  const RECT r = g->CellRect(2, g->TopRow() + 3);
  InvalidateRect(g->Handle(), &r, FALSE);
  driver_.Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(drawn.count({2, g->TopRow() + 3}), 1u);
  delete f;
}

TEST_F(Grids, TheWindowsScrollBarsCountScrollingRows) {
  TForm *f = GridHostForm();
  auto *g = new TDrawGrid(f);
  g->SetParent(f);
  g->SetBounds(0, 0, 300, 220);
  g->SetColCount(3);
  g->SetRowCount(101);
  g->SetDefaultRowHeight(20);
  g->SetDefaultColWidth(60);
  int changes = 0;
  g->OnTopLeftChanged = [&](TObject *) { ++changes; };
  f->Show();
  driver_.Pump();
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  const int visible = g->VisibleRowCount();
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 99);  // the hundred scrolling rows
  EXPECT_EQ(static_cast<int>(si.nPage), visible);
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(GetWindowLongPtr(g->Handle(), GWL_STYLE) & WS_HSCROLL, 0);  // the columns fit: no bar
  SendMessage(g->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(g->TopRow(), 1 + visible);
  SendMessage(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(g->TopRow(), 2 + visible);
  EXPECT_EQ(GetScrollPos(g->Handle(), SB_VERT), 1 + visible);
  // The thumb: tracking moves the grid only with goThumbTracking.
  si.fMask = SIF_TRACKPOS;
  SendMessage(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
  EXPECT_EQ(g->TopRow(), 2 + visible);
  SendMessage(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(g->TopRow(), 101 - visible);
  EXPECT_EQ(changes, 3);
  delete f;
}

TEST_F(Grids, StringGridCellsLinesAndDefaultDrawing) {
  TForm *f = GridHostForm(420, 220);
  auto *g = PlainGrid<TStringGrid>(f, 4, 6, 420, 200);
  g->SetColWidths(1, 90);
  g->Rows(0)->SetCommaText("代码,名称,最新价,涨跌");
  g->Cols(1)->SetStrings(1, "螺纹钢");
  g->SetCells(2, 1, "3650");
  g->SetCells(3, 1, "+12");
  g->SetCells(1, 2, "沪铜");
  EXPECT_EQ(g->Cells(0, 0), "代码");
  EXPECT_EQ(g->Cols(3)->Strings(0), "涨跌");
  EXPECT_EQ(g->Rows(1)->Count(), 4);
  EXPECT_EQ(g->Cells(9, 9), "");  // outside: nothing, and setting it does nothing
  g->SetCells(9, 9, "x");
  EXPECT_EQ(g->Cells(9, 9), "");
  TObject tag;
  g->SetObjects(2, 2, &tag);
  EXPECT_EQ(g->Objects(2, 2), &tag);
  f->Show();
  driver_.Pump();
  const auto name = driver_.FindText(g, "螺纹钢");
  ASSERT_TRUE(name.has_value());
  const RECT cell = g->CellRect(1, 1);
  EXPECT_EQ(name->rect.left, cell.left + 2);
  EXPECT_EQ(name->rect.top, cell.top + 2);
  EXPECT_TRUE(driver_.FindText(g, "名称").has_value());
  // A selected cell is highlighted, the focused current cell is not (it has the focus
  // frame); the fixed row is in FixedColor.
  g->SetFocus();
  g->SetSelection(TGridRect{1, 1, 2, 2});
  driver_.Pump();
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 2));
  EXPECT_EQ(driver_.PixelAt(g, POINT{cell.right - 3, cell.bottom - 3}), ColorToRGB(clHighlight));
  const RECT current = g->CellRect(2, 2);
  EXPECT_EQ(driver_.PixelAt(g, POINT{current.right - 3, current.bottom - 4}), ColorToRGB(clWindow));
  EXPECT_EQ(driver_.PixelAt(g, POINT{cell.right - 3, 10}), ColorToRGB(clBtnFace));
  EXPECT_EQ(driver_.PixelAt(g, POINT{cell.right, cell.top + 5}), ColorToRGB(clSilver));  // the line
  driver_.SavePng(f, "forms_string_grid.png");
  // Fewer rows drop their cells: grown again they are empty.
  g->SetRowCount(2);
  g->SetRowCount(6);
  EXPECT_EQ(g->Cells(1, 2), "");
  EXPECT_EQ(g->Cells(1, 1), "螺纹钢");
  delete f;
}

TEST_F(Grids, StringGridInPlaceEditing) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TStringGrid>(f, 4, 8, 300, 200);
  g->SetOptions(g->Options() | goEditing);
  g->SetCells(1, 1, "旧值");
  std::vector<std::string> stored;
  g->OnSetEditText = [&](TObject *, int col, int row, const std::string &v) {
    stored.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + v);
  };
  f->Show();
  driver_.Pump();
  // Typing over a cell opens the editor with what was typed.
  driver_.Click(g, POINT{60, 25});
  ASSERT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(1, 1));
  driver_.TypeText("新值ab");
  ASSERT_TRUE(g->EditorMode());
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_EQ(g->InplaceEditor()->Text(), "新值ab");
  EXPECT_EQ(driver_.FocusedControl(), g->InplaceEditor());
  EXPECT_EQ(g->Cells(1, 1), "旧值");  // not stored yet
  driver_.PressKey("Enter");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), "新值ab");
  EXPECT_EQ(driver_.FocusedControl(), g);
  EXPECT_EQ(stored, (std::vector<std::string>{"1,1=新值ab"}));
  // F2 edits the text as it is; Esc puts it back.
  driver_.PressKey("F2");
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "新值ab");
  driver_.PressKey("Backspace");
  driver_.PressKey("Esc");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), "新值ab");
  // Leaving the cell with an arrow stores the text and moves on.
  driver_.PressKey("F2");
  driver_.PressKey("End");
  driver_.TypeText("c");
  driver_.PressKey("Down");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 1), "新值abc");
  EXPECT_EQ(g->Row(), 2);
  // Left at the start of the text leaves the editor too; a double click opens it.
  driver_.DoubleClick(g, POINT{110, 46});
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 2));
  driver_.PressKey("Home");
  driver_.PressKey("Left");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Col(), 1);
  // The editor scrolls with the grid and goes when the focus leaves the grid.
  auto *other = new TEdit(f);
  other->SetParent(f);
  other->SetBounds(0, 210, 100, 20);
  driver_.PressKey("F2");
  driver_.TypeText("走");
  other->SetFocus();
  driver_.Pump();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 2), "走");
  // A grid without goEditing types nothing.
  g->SetOptions(g->Options() & ~goEditing);
  g->SetFocus();
  driver_.TypeText("x");
  driver_.PressKey("F2");
  EXPECT_FALSE(g->EditorMode());
  delete f;
}

// A grid that lets its owner see presses and keys first, with a flag that decides whether
// the grid's own handling still runs, as the program's message grid does: presses in its
// window procedure, keys where they reach the grid first (KeyDown, ahead of OnKeyDown).
class TFirstLookGrid : public TDrawGrid {
 public:
  explicit TFirstLookGrid(TComponent *owner) : TDrawGrid(owner) {}
  std::function<void(int x, int y, bool &handled)> OnLButtonDown2;
  std::function<void(WORD key, bool &handled)> OnKeyDown2;
  void WndProc(TMessage &m) override {
    if (m.Msg == WM_LBUTTONDOWN && OnLButtonDown2) {
      bool handled = true;
      OnLButtonDown2(m.LParamLo(), m.LParamHi(), handled);
      if (handled) {
        m.Result = 0;
        return;
      }
    }
    TDrawGrid::WndProc(m);
  }

 protected:
  void KeyDown(WORD &key, TShiftState shift) override {
    if (OnKeyDown2) {
      bool handled = true;
      OnKeyDown2(key, handled);
      if (handled) return;
    }
    TDrawGrid::KeyDown(key, shift);
  }
};

TEST_F(Grids, ASubclassSeesPressesAndKeysFirst) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TFirstLookGrid>(f, 4, 20, 260, 200);
  std::vector<std::pair<int, int>> presses;
  g->OnLButtonDown2 = [&](int x, int y, bool &handled) {
    presses.push_back({x, y});
    handled = y >= 100;  // the grid handles presses in the upper half itself
  };
  int keyEvents = 0;
  g->OnKeyDown = [&](TObject *, WORD &, TShiftState) { ++keyEvents; };
  g->OnKeyDown2 = [](WORD key, bool &handled) { handled = !(key == VK_UP || key == VK_DOWN); };
  f->Show();
  driver_.Pump();
  const RECT upper = g->CellRect(2, 3), lower = g->CellRect(3, 6);
  driver_.Click(g, POINT{upper.left + 5, upper.top + 5});
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 3));
  driver_.Click(g, POINT{lower.left + 5, lower.top + 5});
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 3));  // taken by the handler
  EXPECT_EQ(presses.size(), 2u);
  // The arrows up and down pass to the grid, the others are taken first.
  driver_.PressKey(VK_DOWN);
  EXPECT_EQ(g->Row(), 4);
  driver_.PressKey(VK_RIGHT);
  driver_.PressKey(VK_NEXT);
  EXPECT_EQ(std::make_pair(g->Col(), g->Row()), std::make_pair(2, 4));
  EXPECT_EQ(keyEvents, 1);  // OnKeyDown ran for the key that passed only
  // A key posted to the grid goes the same way.
  PostMessage(g->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  driver_.Pump();
  EXPECT_EQ(g->Row(), 5);
  delete f;
}

// A press of any mouse button on a grid takes the focus from another control; only the
// left button moves the current cell.
TEST_F(Grids, APressOfAnyButtonFocusesTheGrid) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TDrawGrid>(f, 4, 20, 260, 180);
  auto *other = new TEdit(f);
  other->SetParent(f);
  other->SetBounds(0, 200, 100, 20);
  f->Show();
  driver_.Pump();
  const RECT cell = g->CellRect(2, 3);
  for (TMouseButton button : {mbLeft, mbRight, mbMiddle}) {
    SCOPED_TRACE(static_cast<int>(button));
    g->SetCol(1);
    g->SetRow(1);
    other->SetFocus();
    driver_.Pump();
    ASSERT_EQ(driver_.FocusedControl(), other);
    driver_.Click(g, POINT{cell.left + 5, cell.top + 5}, button);
    driver_.Pump();
    EXPECT_EQ(driver_.FocusedControl(), g);
    const int row = button == mbLeft ? 3 : 1;
    EXPECT_EQ(g->Row(), row);
    // The keys are the grid's now.
    driver_.PressKey(VK_DOWN);
    EXPECT_EQ(g->Row(), row + 1);
  }
  delete f;
}

TEST_F(Grids, AnEditorThatStaysOpen) {
  TForm *f = GridHostForm();
  auto *g = PlainGrid<TStringGrid>(f, 3, 8, 300, 200);
  g->SetOptions(g->Options() | goEditing | goAlwaysShowEditor);
  g->SetCells(1, 1, "一");
  g->SetCells(1, 2, "二");
  f->Show();
  g->SetFocus();
  driver_.Pump();
  ASSERT_TRUE(g->EditorMode());  // open as soon as the grid has the focus
  EXPECT_EQ(g->InplaceEditor()->Text(), "一");
  driver_.TypeText("甲");  // replaces the selected text
  driver_.PressKey("Down");
  EXPECT_EQ(g->Cells(1, 1), "甲");
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->InplaceEditor()->Text(), "二");
  const RECT cell = g->CellRect(1, 2);
  EXPECT_EQ(g->InplaceEditor()->Top(), cell.top);
  driver_.TypeText("乙");
  driver_.PressKey("Esc");  // the old text back, still open
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "二");
  driver_.TypeText("丙");
  driver_.PressKey("Enter");
  EXPECT_EQ(g->Cells(1, 2), "丙");
  EXPECT_TRUE(g->EditorMode());
  delete f;
}

TEST_F(Grids, ChineseGridPicture) {
  TForm *f = GridHostForm(420, 230);
  auto *g = new TStringGrid(f);
  g->SetParent(f);
  g->SetBounds(5, 5, 410, 220);
  g->SetColCount(5);
  g->SetRowCount(30);
  g->SetDefaultRowHeight(18);
  g->SetColWidths(0, 40);
  g->SetColWidths(1, 90);
  g->Rows(0)->SetCommaText("序号,名称,最新,涨跌,成交量");
  const char *names[] = {"螺纹钢", "沪铜", "黄金", "白糖", "豆粕", "棉花", "橡胶", "铁矿石"};
  for (int r = 1; r < 30; ++r) {
    g->SetCells(0, r, std::to_string(r));
    g->SetCells(1, r, names[r % 8]);
    g->SetCells(2, r, std::to_string(3000 + r * 7));
    g->SetCells(3, r, r % 3 ? "+5" : "-3");
    g->SetCells(4, r, std::to_string(r * 1234));
  }
  g->SetOptions(g->Options() | goRowSelect);
  f->Show();
  g->SetFocus();
  driver_.Pump();
  driver_.PressKey(VK_DOWN);
  driver_.PressKey(VK_DOWN);
  EXPECT_TRUE(driver_.FindText(g, "铁矿石").has_value());
  EXPECT_TRUE(driver_.FindText(g, "成交量").has_value());
  driver_.SavePng(f, "forms_grid_rows.png");
  delete f;
}

}  // namespace
