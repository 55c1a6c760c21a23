// TInplaceEdit, TCustomGrid, TDrawGrid.
#include "forms/TCustomGrid.h"

#include <algorithm>

#include "forms/TScreen.h"
#include "platform/ScrollBar.h"

namespace {

bool SameCell(const TGridCoord &a, const TGridCoord &b) { return a.X == b.X && a.Y == b.Y; }

// Right and bottom edges are exclusive, so rectangles that only touch do not intersect: one ending
// at 10 and one starting at 10 give false.
bool Intersects(const RECT &a, const RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The grid's font on the canvas in a colour; the platform font is made again only when
// more than the colour differs.
void UseFont(TCanvas *canvas, TFont *font, TColor color) {
  TFont *f = canvas->Font();
  if (f->Name() != font->Name() || f->Height() != font->Height() || f->Style() != font->Style() ||
      f->Charset() != font->Charset() || f->Pitch() != font->Pitch())
    f->Assign(font);
  f->SetColor(color);
}

// The new place of an index when the item at from moves to to.
int MovedIndex(int i, int from, int to) {
  // The items between the two places close the gap by one step. Moving 1 to 3 turns 1 into 3, 2
  // into 1 and 3 into 2; moving 3 to 1 turns 1 into 2 and 2 into 3.
  if (i == from) return to;
  if (from < to && i > from && i <= to) return i - 1;
  if (from > to && i >= to && i < from) return i + 1;
  return i;
}

}  // namespace

// ---- TInplaceEdit ----

TInplaceEdit::TInplaceEdit(TCustomGrid *grid) : TCustomEdit(grid), grid_(grid) {
  // Starts hidden; UpdateEditor shows it once it has been placed over a cell.
  SetVisible(false);
  SetTabStop(false);
  SetBorderStyle(ebsNone);
  SetParentColor(true);
}

void TInplaceEdit::CreateParams(TCreateParams &params) {
  TCustomEdit::CreateParams(params);
  // Cleared after the base call, so the window gets no tab stop whatever the base put into Style.
  params.Style &= ~WS_TABSTOP;
}

// Decides which keys belong to the grid rather than to the text. The base runs first and can
// consume a key by zeroing it; what is left and qualifies goes to EditorKey, which zeroes it in
// turn.
void TInplaceEdit::KeyDown(WORD &key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  if (!key) return;
  bool forward = false;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
    case VK_RETURN:
      forward = true;
      break;
    case VK_TAB:
      forward = (grid_->Options() & goTabs) != 0;
      break;
    case VK_LEFT:
      // Left and Right leave the cell only when nothing is selected and the caret is already at
      // that end of the text. With the caret after the "a" of "abc", both keys stay in the editor.
      forward = SelLength() == 0 && SelStart() == 0;
      break;
    case VK_RIGHT:
      forward = SelLength() == 0 && SelStart() >= static_cast<int>(Text().size());
      break;
    default:
      break;
  }
  if (forward) grid_->EditorKey(key, shift);
}

// ---- TCustomGrid: geometry ----

struct TCustomGrid::Axis {
  // Space kept after each cell for its line; 0 when both the fixed and the scrolling line options
  // of this axis are off.
  int lineWidth = 0;
  int fixedCount = 0;
  int fixedBoundary = 0;  // where the scrolling cells begin
  int first = 0;          // the first scrolling cell shown
  int count = 0;
  int extent = 0;          // the client width or height
  int lastVisible = -1;    // the last cell shown, whole or in part
  int lastFullVisible = -1;  // the last scrolling cell shown whole (first - 1: none)
  int gridBoundary = 0;    // where the last cell shown ends, with its line
};

TCustomGrid::TCustomGrid(TComponent *AOwner) : TCustomControl(AOwner) {
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
  SetTabStop(true);
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
}

TCustomGrid::~TCustomGrid() { BeginDestroy(); }

// Pixels a cell takes along an axis, its line included: a width of 64 with a line of 1 gives 65. A
// negative size hides the cell together with its line, while size 0 still takes the line. The
// index is not checked, so callers must keep it below the count.
int TCustomGrid::CellExtent(bool horizontal, int index) const {
  const int size = horizontal ? colWidths_[static_cast<size_t>(index)] : rowHeights_[static_cast<size_t>(index)];
  if (size < 0) return 0;
  // One of the two options is enough to reserve the space for every cell of the axis. DrawCells
  // fills the space with the cell's background where that cell's own line option is off.
  const TGridOptions lines = horizontal ? (goFixedVertLine | goVertLine) : (goFixedHorzLine | goHorzLine);
  return size + ((options_ & lines) ? gridLineWidth_ : 0);
}

// Takes a snapshot of one axis by walking the fixed cells and then the cells from the scroll
// position on. With cells of 65 pixels, one fixed, first 3 and a client width of 200, the cells
// end at 65, 130, 195 and 260: lastFullVisible is 4, lastVisible 5 and gridBoundary 260. The
// snapshot is stale as soon as topLeft_, a size or the client area changes.
TCustomGrid::Axis TCustomGrid::CalcAxis(bool horizontal) {
  Axis a;
  const TGridOptions lines = horizontal ? (goFixedVertLine | goVertLine) : (goFixedHorzLine | goHorzLine);
  a.lineWidth = (options_ & lines) ? gridLineWidth_ : 0;
  a.count = horizontal ? ColCount() : RowCount();
  a.fixedCount = horizontal ? fixedCols_ : fixedRows_;
  a.first = horizontal ? topLeft_.X : topLeft_.Y;
  const RECT client = ClientRect();
  a.extent = horizontal ? client.right : client.bottom;
  int pos = 0;
  for (int i = 0; i < a.fixedCount; ++i) pos += CellExtent(horizontal, i);
  a.fixedBoundary = pos;
  // Without room for a scrolling cell this stays on the last fixed one, so loops from first to
  // lastVisible do not run at all.
  a.lastVisible = std::min(a.fixedCount, a.count) - 1;
  a.lastFullVisible = a.first - 1;
  for (int i = a.first; i < a.count && pos < a.extent; ++i) {
    pos += CellExtent(horizontal, i);
    a.lastVisible = i;
    if (pos <= a.extent) a.lastFullVisible = i;
  }
  a.gridBoundary = pos;
  return a;
}

// Finds the furthest useful scroll position by adding cells backwards from the last one while they
// fit beside the fixed cells. With 10 rows of 25 pixels, one of them fixed, and a height of 120,
// 95 pixels remain: rows 9, 8 and 7 take 75, row 6 would make 100, so the result is 7. The last
// cell is the answer even when it does not fit by itself.
int TCustomGrid::MaxTop(bool horizontal) {
  const Axis a = CalcAxis(horizontal);
  int i = a.count - 1;
  if (i < a.fixedCount) return a.fixedCount;
  const int avail = a.extent - a.fixedBoundary;
  int used = CellExtent(horizontal, i);
  while (i - 1 >= a.fixedCount && used + CellExtent(horizontal, i - 1) <= avail) {
    --i;
    used += CellExtent(horizontal, i);
  }
  return i;
}

int TCustomGrid::GridWidth() {
  int w = 0;
  for (int i = 0; i < ColCount(); ++i) w += CellExtent(true, i);
  return w;
}

int TCustomGrid::GridHeight() {
  int h = 0;
  for (int i = 0; i < RowCount(); ++i) h += CellExtent(false, i);
  return h;
}

int TCustomGrid::VisibleColCount() {
  const Axis a = CalcAxis(true);
  // lastFullVisible starts at first - 1, so the result is 0 when not even the first scrolling
  // column fits whole. With first 3 and lastFullVisible 4 it is 2.
  return std::max(0, a.lastFullVisible - a.first + 1);
}

int TCustomGrid::VisibleRowCount() {
  const Axis a = CalcAxis(false);
  return std::max(0, a.lastFullVisible - a.first + 1);
}

namespace {

// The cell of an axis at a coordinate, -1 beyond the cells.
template <class Extent>
int CoordAt(int p, int fixedCount, int first, int count, int extent, Extent cellExtent) {
  // The coordinate must lie inside the client area; after this check the fixed cells need no test
  // against extent.
  if (p < 0 || p >= extent) return -1;
  int pos = 0;
  for (int i = 0; i < fixedCount && i < count; ++i) {
    pos += cellExtent(i);
    if (p < pos) return i;
  }
  // Scrolling cells follow directly on the fixed ones, whatever has been scrolled away between
  // them. With a fixed cell of 65 pixels and first 3, coordinate 70 is in cell 3. A hidden cell
  // adds nothing to pos and so can never be the answer.
  for (int i = first; i < count && pos < extent; ++i) {
    pos += cellExtent(i);
    if (p < pos) return i;
  }
  return -1;
}

// Where a cell of an axis starts; false when it is not shown.
template <class Extent>
bool CellStart(int index, int fixedCount, int first, int count, int extent, Extent cellExtent, int *start) {
  if (index < 0 || index >= count) return false;
  int pos = 0;
  if (index < fixedCount) {
    for (int i = 0; i < index; ++i) pos += cellExtent(i);
  } else {
    // Neither fixed nor reached by the scroll position: the cell is scrolled away before the first
    // one shown.
    if (index < first) return false;
    for (int i = 0; i < fixedCount; ++i) pos += cellExtent(i);
    for (int i = first; i < index; ++i) {
      pos += cellExtent(i);
      if (pos >= extent) return false;
    }
  }
  // Only the start has to lie inside the client area, so a cell cut off at the far edge still
  // counts as shown.
  if (pos >= extent) return false;
  *start = pos;
  return true;
}

}  // namespace

// The axes are resolved separately, so one part can be -1 while the other is a valid index.
// Callers have to test both.
TGridCoord TCustomGrid::MouseCoord(int x, int y) {
  const RECT client = ClientRect();
  TGridCoord c;
  c.X = CoordAt(x, fixedCols_, topLeft_.X, ColCount(), client.right, [this](int i) { return CellExtent(true, i); });
  c.Y = CoordAt(y, fixedRows_, topLeft_.Y, RowCount(), client.bottom, [this](int i) { return CellExtent(false, i); });
  return c;
}

void TCustomGrid::MouseToCell(int x, int y, int &col, int &row) {
  const TGridCoord c = MouseCoord(x, y);
  col = c.X;
  row = c.Y;
}

// Gives an empty rectangle at the origin when the column or the row is not shown. UpdateEditor and
// DrawCells rely on that to recognise a cell that is out of view.
RECT TCustomGrid::CellRect(int col, int row) {
  RECT r{0, 0, 0, 0};
  const RECT client = ClientRect();
  int x = 0, y = 0;
  if (!CellStart(col, fixedCols_, topLeft_.X, ColCount(), client.right, [this](int i) { return CellExtent(true, i); },
                 &x) ||
      !CellStart(row, fixedRows_, topLeft_.Y, RowCount(), client.bottom,
                 [this](int i) { return CellExtent(false, i); }, &y))
    return r;
  // Uses the stored sizes and not CellExtent, so the line after the cell is left out. A hidden
  // column or row gives a side of zero length.
  r = RECT{x, y, x + std::max(0, ColWidths(col)), y + std::max(0, RowHeights(row))};
  return r;
}

// ---- Size ----

void TCustomGrid::SetColCount(int value) {
  value = std::max(1, value);
  if (value == ColCount()) return;
  // HideEditor stores the text under current_, so it must run before the cursor is clamped to the
  // new count.
  HideEditor(true);
  const int oldCount = ColCount();
  colWidths_.resize(static_cast<size_t>(value), defaultColWidth_);
  // At least one column keeps scrolling. It also keeps the lower bound of the std::clamp calls
  // below from exceeding the upper one, which would be undefined behaviour.
  if (fixedCols_ > value - 1) fixedCols_ = value - 1;
  const int last = value - 1;
  current_.X = std::clamp(current_.X, fixedCols_, last);
  anchor_.X = std::clamp(anchor_.X, fixedCols_, last);
  topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, last));
  // Called when the sizes, cursor and scroll position already agree with the new count; it gets
  // the old counts.
  SizeChanged(oldCount, RowCount());
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetRowCount(int value) {
  value = std::max(1, value);
  if (value == RowCount()) return;
  HideEditor(true);
  const int oldCount = RowCount();
  // Rows that stay keep their heights; added ones get the default height.
  rowHeights_.resize(static_cast<size_t>(value), defaultRowHeight_);
  if (fixedRows_ > value - 1) fixedRows_ = value - 1;
  const int last = value - 1;
  current_.Y = std::clamp(current_.Y, fixedRows_, last);
  anchor_.Y = std::clamp(anchor_.Y, fixedRows_, last);
  const int oldTop = topLeft_.Y;
  topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, last));
  SizeChanged(ColCount(), oldCount);
  UpdateScrollRange();
  Invalidate();
  // topLeft_ was assigned directly here and not through MoveTopLeft, so the notification has to be
  // sent separately.
  if (oldTop != topLeft_.Y) TopLeftChanged();
}

void TCustomGrid::SetFixedCols(int value) {
  // The upper limit leaves at least one column that scrolls, where the cursor can stand.
  value = std::clamp(value, 0, ColCount() - 1);
  if (value == fixedCols_) return;
  HideEditor(true);
  fixedCols_ = value;
  // Cursor, anchor and scroll position all return to the first scrolling column, since none of
  // them may lie among the fixed ones.
  current_.X = anchor_.X = topLeft_.X = value;
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int value) {
  value = std::clamp(value, 0, RowCount() - 1);
  if (value == fixedRows_) return;
  HideEditor(true);
  fixedRows_ = value;
  current_.Y = anchor_.Y = topLeft_.Y = value;
  UpdateScrollRange();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int value) {
  defaultColWidth_ = value;
  // Overwrites widths that were set for single columns, too.
  std::fill(colWidths_.begin(), colWidths_.end(), value);
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  defaultRowHeight_ = value;
  std::fill(rowHeights_.begin(), rowHeights_.end(), value);
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
}

int TCustomGrid::ColWidths(int index) const {
  // An index outside the grid gives the default width instead of reading past the vector.
  return index >= 0 && index < ColCount() ? colWidths_[static_cast<size_t>(index)] : defaultColWidth_;
}

int TCustomGrid::RowHeights(int index) const {
  return index >= 0 && index < RowCount() ? rowHeights_[static_cast<size_t>(index)] : defaultRowHeight_;
}

void TCustomGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= ColCount() || colWidths_[static_cast<size_t>(index)] == value) return;
  colWidths_[static_cast<size_t>(index)] = value;
  UpdateScrollRange();
  // An open editor has to follow its cell, which moves or changes size with any column at or
  // before it.
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= RowCount() || rowHeights_[static_cast<size_t>(index)] == value) return;
  rowHeights_[static_cast<size_t>(index)] = value;
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value) {
  value = std::max(0, value);
  if (value == gridLineWidth_) return;
  gridLineWidth_ = value;
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
}

// ---- Look ----

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == options_) return;
  // The editor closes under the same two conditions that make CanEditShow refuse it: row selection
  // switched on, or editing switched off.
  if ((value & goRowSelect) || !(value & goEditing)) HideEditor(true);
  options_ = value;
  // With row selection the range runs from the anchor's row to the cursor's, so equal rows leave
  // one row selected.
  if (value & goRowSelect) anchor_.Y = current_.Y;
  if ((value & goAlwaysShowEditor) && IsActive()) ShowEditor(true, nullptr);
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  // The bars are window styles that CreateParams sets, so the change needs a new window.
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
  if (value == defaultDrawing_) return;
  defaultDrawing_ = value;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor value) {
  if (value == fixedColor_) return;
  fixedColor_ = value;
  Invalidate();
}

void TCustomGrid::CreateParams(TCreateParams &p) {
  TCustomControl::CreateParams(p);
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) p.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) p.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomGrid::CreateWindowDone() {
  TCustomControl::CreateWindowDone();
  // UpdateScrollRange does nothing without a window, so counts and sizes set earlier reach the
  // scroll bars here.
  UpdateScrollRange();
}

void TCustomGrid::Resize() {
  UpdateScrollRange();
  // A grid grown past its last rows (columns) shows as many of them as fit: the top row
  // (left column) comes back so that no empty space stands after the last one while rows
  // before the top are hidden.
  const int top = std::min(topLeft_.Y, std::max(fixedRows_, MaxTop(false)));
  const int left = std::min(topLeft_.X, std::max(fixedCols_, MaxTop(true)));
  // The std::min above lets a resize scroll back only, never forward. In a grid of 10 rows of 25
  // pixels, one fixed, that grows from 120 to 170 pixels, MaxTop falls from 7 to 5, and a top row
  // of 7 becomes 5 while a top row of 3 stays.
  if (top != topLeft_.Y || left != topLeft_.X) MoveTopLeft(left, top);
  UpdateEditor();
  TCustomControl::Resize();
}

// ---- Cursor and scrolling ----

TGridRect TCustomGrid::Selection() const {
  // The anchor and the cursor can be any two opposite corners. Anchor (4, 2) and cursor (1, 5)
  // give left 1, top 2, right 4 and bottom 5.
  TGridRect r;
  r.Left = std::min(anchor_.X, current_.X);
  r.Right = std::max(anchor_.X, current_.X);
  r.Top = std::min(anchor_.Y, current_.Y);
  r.Bottom = std::max(anchor_.Y, current_.Y);
  if (options_ & goRowSelect) {
    // Only the result is widened to all scrolling columns; the columns of the anchor and the
    // cursor stay as they are.
    r.Left = fixedCols_;
    r.Right = ColCount() - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect &value) {
  const TGridRect old = Selection();
  const TGridCoord oldCurrent = current_;
  // Left and top become the anchor, right and bottom the cursor. Unlike MoveCurrent, this neither
  // asks SelectCell nor scrolls the cell into view.
  anchor_ = TGridCoord{std::clamp(value.Left, fixedCols_, ColCount() - 1), std::clamp(value.Top, fixedRows_, RowCount() - 1)};
  current_ = TGridCoord{std::clamp(value.Right, fixedCols_, ColCount() - 1),
                        std::clamp(value.Bottom, fixedRows_, RowCount() - 1)};
  if (!SameCell(oldCurrent, current_)) HideEditor(true);
  // The old range was saved before the change, so cells that lose the highlight are repainted as
  // well as those that gain it.
  InvalidateGridRect(old);
  InvalidateGridRect(Selection());
}

void TCustomGrid::SetCol(int value) {
  // Goes the same way as a cursor key: SelectCell can refuse the column, the view follows, and the
  // anchor moves along.
  if (value != current_.X) FocusCell(value, current_.Y, true);
}

void TCustomGrid::SetRow(int value) {
  if (value != current_.Y) FocusCell(current_.X, value, true);
}

void TCustomGrid::SetTopRow(int value) {
  // The limit is the last row and not MaxTop, so a caller can put a row near the end at the top.
  // The scroll bars and keys stop at MaxTop.
  value = std::clamp(value, fixedRows_, std::max(fixedRows_, RowCount() - 1));
  MoveTopLeft(topLeft_.X, value);
}

void TCustomGrid::SetLeftCol(int value) {
  value = std::clamp(value, fixedCols_, std::max(fixedCols_, ColCount() - 1));
  MoveTopLeft(value, topLeft_.Y);
}

// The common way to scroll for keys, bars and ClampInView. It does not check the position, so
// callers clamp it first. An unchanged position returns early and raises no event.
void TCustomGrid::MoveTopLeft(int left, int top) {
  if (left == topLeft_.X && top == topLeft_.Y) return;
  topLeft_ = TGridCoord{left, top};
  UpdateScrollRange();
  UpdateEditor();
  Invalidate();
  // Comes last, so a handler sees the scroll bars and the editor already in their new places.
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() { Fire(OnTopLeftChanged, this); }

bool TCustomGrid::SelectCell(int col, int row) {
  // Starts as true, so a cell is refused only if the event changes it.
  bool can = true;
  Fire(OnSelectCell, this, col, row, can);
  return can;
}

// Every cursor move by key, mouse or property passes here. Cells that are fixed or outside the
// grid are ignored, and the order matters: ask SelectCell, close the editor, change current_,
// scroll, repaint, reopen the editor.
void TCustomGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
  if (col < fixedCols_ || row < fixedRows_ || col >= ColCount() || row >= RowCount()) return;
  TAliveGuard alive(this);
  // The event may destroy the grid, so the guard is asked before any member is touched again.
  if (!SelectCell(col, row) || !alive.Alive()) return;
  const TGridRect oldSel = Selection();
  const TGridCoord old = current_;
  if (editorMode_ && !SameCell(old, TGridCoord{col, row})) {
    // Must come before current_ changes, because HideEditor stores the text under the cell it
    // finds there.
    HideEditor(true);
    if (!alive.Alive()) return;
  }
  current_ = TGridCoord{col, row};
  // Without range selection the anchor always follows the cursor, whatever the caller asked for,
  // so the selection stays one cell or one row.
  if (moveAnchor || !(options_ & goRangeSelect)) anchor_ = current_;
  // Scrolls before the invalidations, which work out their pixels from the current scroll
  // position.
  if (show) ClampInView(col, row);
  InvalidateGridRect(oldSel);
  InvalidateGridRect(Selection());
  InvalidateCell(old.X, old.Y);
  InvalidateCell(col, row);
  // If the move closed the editor above, editorMode_ is false by now, and this opens it again on
  // the new cell.
  if ((options_ & goAlwaysShowEditor) && !editorMode_ && IsActive()) ShowEditor(true, nullptr);
}

void TCustomGrid::FocusCell(int col, int row, bool moveAnchor) {
  TAliveGuard alive(this);
  MoveCurrent(col, row, moveAnchor, true);
  // MoveCurrent runs event handlers and returns nothing, so a destroyed grid shows only in the
  // guard.
  if (!alive.Alive()) return;
  UpdateEditor();
  Click();
}

// Scrolls just far enough to show a cell whole. A cell before the first one shown becomes the
// first; one beyond the far edge is brought to that edge; a fixed or wholly visible cell changes
// nothing.
void TCustomGrid::ClampInView(int col, int row) {
  const Axis h = CalcAxis(true), v = CalcAxis(false);
  int left = topLeft_.X, top = topLeft_.Y;
  auto clamp = [this](const Axis &a, bool horizontal, int index, int first) {
    if (index < a.fixedCount) return first;
    if (index < first) return index;
    if (index <= a.lastFullVisible) return first;
    // The cell goes to the far end: the first cell from which it fits.
    const int avail = a.extent - a.fixedBoundary;
    // Walks back from the cell while its predecessors still fit. With rows of 25 pixels, one fixed
    // and a height of 120, going to row 6 leaves 95 pixels: rows 6, 5 and 4 take 75, so row 4
    // becomes the top one.
    int t = index, used = CellExtent(horizontal, index);
    while (t - 1 >= a.fixedCount && used + CellExtent(horizontal, t - 1) <= avail) {
      --t;
      used += CellExtent(horizontal, t);
    }
    return std::max(t, first);
  };
  // With row selection the whole row is the cursor, so moving it does not scroll sideways.
  if (!(options_ & goRowSelect)) left = clamp(h, true, col, left);
  top = clamp(v, false, row, top);
  MoveTopLeft(left, top);
}

void TCustomGrid::InvalidateCell(int col, int row) {
  if (!HandleAllocated()) return;
  RECT r = CellRect(col, row);
  if (IsRectEmpty(&r) && (r.right <= r.left && r.bottom <= r.top)) return;
  // CellRect leaves out the lines, so the area is widened to repaint those after the cell too.
  r.right += gridLineWidth_;
  r.bottom += gridLineWidth_;
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomGrid::InvalidateRow(int row) {
  if (!HandleAllocated()) return;
  // Starts at column 0, so the fixed cells of the row are repainted as well.
  const TGridRect r{0, row, ColCount() - 1, row};
  InvalidateGridRect(r);
}

void TCustomGrid::InvalidateCol(int col) {
  if (!HandleAllocated()) return;
  const TGridRect r{col, 0, col, RowCount() - 1};
  InvalidateGridRect(r);
}

void TCustomGrid::InvalidateGridRect(const TGridRect &g) {
  if (!HandleAllocated()) return;
  const Axis h = CalcAxis(true), v = CalcAxis(false);
  // The part of a range that is shown, as pixels along one axis.
  auto span = [this](const Axis &a, bool horizontal, int lo, int hi, int *from, int *to) {
    // pos runs on from the fixed cells into the scrolling ones, so cells scrolled away take no
    // pixels. The span reaches from the start of the first shown cell in the range to the end of
    // the last, with its line.
    int start = -1, end = -1, pos = 0;
    auto take = [&](int i) {
      const int e = CellExtent(horizontal, i);
      if (i >= lo && i <= hi) {
        if (start < 0) start = pos;
        end = pos + e;
      }
      pos += e;
    };
    for (int i = 0; i < a.fixedCount && i < a.count; ++i) take(i);
    for (int i = a.first; i <= a.lastVisible; ++i) take(i);
    // No cell of the range is shown on this axis, so there is nothing to invalidate.
    if (start < 0) return false;
    *from = start;
    *to = end;
    return true;
  };
  int x0, x1, y0, y1;
  if (!span(h, true, g.Left, g.Right, &x0, &x1) || !span(v, false, g.Top, g.Bottom, &y0, &y1)) return;
  RECT r{x0, y0, x1, y1};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomGrid::UpdateScrollRange() {
  // Setting a scroll bar can change the client size and so lead through Resize back to here; the
  // flag ends such a nested call.
  if (!HandleAllocated() || updatingScroll_) return;
  updatingScroll_ = true;
  const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool horz = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  // A bar that comes or goes changes the client area, and with it the ranges.
  for (int pass = 0; pass < 3; ++pass) {
    const RECT before = ClientRect();
    auto apply = [this](int bar, bool horizontal) {
      const int fixed = horizontal ? fixedCols_ : fixedRows_;
      const int count = horizontal ? ColCount() : RowCount();
      const int maxTop = MaxTop(horizontal);
      // The page is the number of cells shown at the furthest position. Counting the cells visible
      // now would make the thumb change size while scrolling over cells of different heights.
      const int page = std::max(1, count - maxTop);
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      // Windows lets the thumb go no further than nMax - nPage + 1. With 10 rows, one fixed and
      // maxTop 7, the page is 3 and nMax is 6 + 3 - 1 = 8, so the last position is 6, which is row
      // 7. If nothing has to scroll, the page covers the whole range and the bar disappears.
      si.nMax = std::max(0, maxTop - fixed) + page - 1;
      si.nPage = static_cast<UINT>(page);
      // Positions count from the first scrolling cell, so ScrollMessage has to add the fixed count
      // again.
      si.nPos = (horizontal ? topLeft_.X : topLeft_.Y) - fixed;
      SetScrollInfo(Handle(), bar, &si, TRUE);
    };
    if (vert) apply(SB_VERT, false);
    if (horz) apply(SB_HORZ, true);
    const RECT after = ClientRect();
    // The client area did not change, so the ranges just set were worked out from the right size.
    // Otherwise another pass follows, three at most.
    if (EqualRect(&before, &after)) break;
  }
  updatingScroll_ = false;
}

void TCustomGrid::ScrollMessage(bool horizontal, int code) {
  const int fixed = horizontal ? fixedCols_ : fixedRows_;
  const int maxTop = MaxTop(horizontal);
  int top = horizontal ? topLeft_.X : topLeft_.Y;
  const int page = std::max(1, horizontal ? VisibleColCount() : VisibleRowCount());
  switch (code) {
    // The line, page and end codes have the same values for both bars, so one switch serves rows
    // and columns.
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = fixed; break;
    case SB_BOTTOM: top = maxTop; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // Without goThumbTracking the view waits for SB_THUMBPOSITION, which comes when the thumb is
      // let go.
      if (code == SB_THUMBTRACK && !(options_ & goThumbTracking)) return;
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_TRACKPOS;
      // Read from the bar because the message itself carries only 16 bits of the position, too few
      // for long grids.
      GetScrollInfo(Handle(), horizontal ? SB_HORZ : SB_VERT, &si);
      top = fixed + si.nTrackPos;
      break;
    }
    default:
      return;
  }
  // The cases above may step outside the range; this one clamp covers them all.
  top = std::clamp(top, fixed, std::max(fixed, maxTop));
  if (horizontal)
    MoveTopLeft(top, topLeft_.Y);
  else
    MoveTopLeft(topLeft_.X, top);
}

// ---- Columns and rows moved ----

void TCustomGrid::MoveColumn(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
  // Stores the edited text under its old column, before the cursor's index is changed below.
  HideEditor(true);
  const int w = colWidths_[static_cast<size_t>(from)];
  colWidths_.erase(colWidths_.begin() + from);
  // After the erase, "to" is the final index of the moved column. Moving 0 to 2 in widths 10, 20,
  // 30, 40 gives 20, 30, 10, 40.
  colWidths_.insert(colWidths_.begin() + to, w);
  // Cursor and anchor stay with their columns, not with their positions.
  current_.X = MovedIndex(current_.X, from, to);
  anchor_.X = MovedIndex(anchor_.X, from, to);
  Invalidate();
  ColumnMoved(from, to);
}

void TCustomGrid::MoveRow(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount()) return;
  HideEditor(true);
  const int h = rowHeights_[static_cast<size_t>(from)];
  rowHeights_.erase(rowHeights_.begin() + from);
  rowHeights_.insert(rowHeights_.begin() + to, h);
  current_.Y = MovedIndex(current_.Y, from, to);
  anchor_.Y = MovedIndex(anchor_.Y, from, to);
  Invalidate();
  // Only heights and indexes have moved in here; a descendant or handler that keeps contents by
  // row learns of the move through this call.
  RowMoved(from, to);
}

void TCustomGrid::ColumnMoved(int from, int to) { Fire(OnColumnMoved, this, from, to); }
void TCustomGrid::RowMoved(int from, int to) { Fire(OnRowMoved, this, from, to); }

// ---- Keys ----

void TCustomGrid::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  TCustomControl::KeyDown(key, shift);
  // The base call can run handlers that destroy the grid or consume the key by zeroing it.
  if (!alive.Alive() || key == 0) return;
  const bool rowSelect = (options_ & goRowSelect) != 0;
  // The switch only edits these two targets, the cursor and the scroll position, and may leave the
  // grid's range. Clamping and the actual moves follow once, at the end.
  TGridCoord cur = current_, tl = topLeft_;
  const int page = std::max(1, VisibleRowCount());
  if (shift & ssCtrl) {
    switch (key) {
      // Ctrl with an arrow scrolls the view and leaves the cursor where it is.
      case VK_UP: --tl.Y; break;
      case VK_DOWN: ++tl.Y; break;
      case VK_LEFT: --tl.X; break;
      case VK_RIGHT: ++tl.X; break;
      case VK_PRIOR: cur.Y = topLeft_.Y; break;
      // The last row shown whole: with top row 3 and a page of 3, row 5.
      case VK_NEXT: cur.Y = std::max(topLeft_.Y, topLeft_.Y + page - 1); break;
      case VK_HOME: cur = TGridCoord{fixedCols_, fixedRows_}; break;
      case VK_END: cur = TGridCoord{ColCount() - 1, RowCount() - 1}; break;
      default: return;
    }
  } else {
    switch (key) {
      case VK_UP: --cur.Y; break;
      case VK_DOWN: ++cur.Y; break;
      case VK_LEFT:
        // With row selection a column cursor would not show, so the sideways arrows scroll
        // instead.
        if (rowSelect) --tl.X; else --cur.X;
        break;
      case VK_RIGHT:
        if (rowSelect) ++tl.X; else ++cur.X;
        break;
      case VK_NEXT:
        // Cursor and view move by the same amount, so the cursor keeps its place on the screen.
        // With top row 1, cursor row 2 and a page of 3, they become 4 and 5.
        cur.Y += page;
        tl.Y += page;
        break;
      case VK_PRIOR:
        cur.Y -= page;
        tl.Y -= page;
        break;
      case VK_HOME:
        if (rowSelect) cur.Y = fixedRows_; else cur.X = fixedCols_;
        break;
      case VK_END:
        if (rowSelect) cur.Y = RowCount() - 1; else cur.X = ColCount() - 1;
        break;
      case VK_TAB:
        if (!(options_ & goTabs) || (shift & ssAlt)) return;
        // Tab runs through the scrolling cells row by row. After the last column it goes on in the
        // next row, and after the last cell at the first one; with Shift it takes the same way
        // back.
        if (shift & ssShift) {
          if (--cur.X < fixedCols_) {
            cur.X = ColCount() - 1;
            if (--cur.Y < fixedRows_) cur.Y = RowCount() - 1;
          }
        } else if (++cur.X >= ColCount()) {
          cur.X = fixedCols_;
          if (++cur.Y >= RowCount()) cur.Y = fixedRows_;
        }
        break;
      case VK_F2:
        SetEditorMode(true);
        return;
      case VK_RETURN:
        if (!(options_ & goEditing) || rowSelect) return;
        if (editorMode_)
          HideEditor(true);
        else
          ShowEditor(true, nullptr);
        // Marks the key as used; Return has just opened or closed the editor.
        key = 0;
        return;
      default:
        return;
    }
  }
  tl.X = std::clamp(tl.X, fixedCols_, std::max(fixedCols_, MaxTop(true)));
  tl.Y = std::clamp(tl.Y, fixedRows_, std::max(fixedRows_, MaxTop(false)));
  cur.X = std::clamp(cur.X, fixedCols_, ColCount() - 1);
  cur.Y = std::clamp(cur.Y, fixedRows_, RowCount() - 1);
  // Scrolls first, so that ClampInView, called through FocusCell, corrects the view only if the
  // cursor's cell is still not shown whole.
  if (!SameCell(tl, topLeft_)) MoveTopLeft(tl.X, tl.Y);
  if (!alive.Alive()) return;
  // Shift leaves the anchor in place and so extends the range, but only with goRangeSelect.
  if (!SameCell(cur, current_)) FocusCell(cur.X, cur.Y, !((shift & ssShift) && (options_ & goRangeSelect)));
}

void TCustomGrid::KeyPress(char &key) {
  TAliveGuard alive(this);
  TCustomControl::KeyPress(key);
  if (!alive.Alive() || key == 0 || editorMode_) return;
  // char may be signed; without the cast, bytes from 128 up could count as less than 32 and be
  // taken for control characters.
  const unsigned char ch = static_cast<unsigned char>(key);
  if (ch < 32 || ch == 127 || !(options_ & goEditing) || !CanEditShow()) return;
  // The typed character (both bytes of a double-byte one) goes on into the new editor.
  const std::string empty;
  // Opens the editor with its text cleared. The character is not inserted here: Dispatch sees
  // editorMode_ set after this call and passes the same WM_CHAR on to the editor.
  ShowEditor(false, &empty);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // Counts whole notches of 120: a delta of 240 moves the cursor up two rows, and one of 60 gives
  // 0 and is reported as not handled.
  const int steps = wheelDelta / WHEEL_DELTA;
  if (steps == 0) return false;
  const int row = std::clamp(current_.Y - steps, fixedRows_, RowCount() - 1);
  if (row != current_.Y) FocusCell(current_.X, row, true);
  return true;
}

// ---- Mouse ----

bool TCustomGrid::SizingAt(int x, int y, bool *horizontal, int *index) {
  const Axis h = CalcAxis(true), v = CalcAxis(false);
  // The line after a cell, and 2 pixels on each side of it.
  auto boundary = [this](const Axis &a, bool horz, int p) {
    int pos = 0;
    auto hit = [&](int i) {
      pos += CellExtent(horz, i);
      const int size = horz ? colWidths_[static_cast<size_t>(i)] : rowHeights_[static_cast<size_t>(i)];
      // With a cell that ends at 65, its line of 1 pixel included, coordinates 62 to 66 hit. A
      // hidden cell offers nothing to drag.
      return size >= 0 && p >= pos - a.lineWidth - 2 && p < pos + 2;
    };
    for (int i = 0; i < a.fixedCount && i < a.count; ++i)
      if (hit(i)) return i;
    for (int i = a.first; i <= a.lastVisible; ++i)
      if (hit(i)) return i;
    return -1;
  };
  // Columns are sized only in the band of the fixed rows, and rows only in that of the fixed
  // columns, so a grid without fixed cells on the other axis offers no sizing.
  if ((options_ & goColSizing) && y >= 0 && y < v.fixedBoundary) {
    const int i = boundary(h, true, x);
    if (i >= 0) {
      *horizontal = true;
      *index = i;
      return true;
    }
  }
  if ((options_ & goRowSizing) && x >= 0 && x < h.fixedBoundary) {
    const int i = boundary(v, false, y);
    if (i >= 0) {
      *horizontal = false;
      *index = i;
      return true;
    }
  }
  return false;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  // A press of any button takes the focus, so that the keys follow the grid the user
  // pointed at (also after a dialog opened from its context menu).
  if (!IsActive() && CanFocus()) {
    SetFocus();
    // Taking the focus runs handlers that may destroy the grid.
    if (!alive.Alive()) return;
  }
  if (button == mbLeft) {
    bool horz = false;
    int index = -1;
    const TGridCoord cell = MouseCoord(x, y);
    // Tested before moving and selecting, because the sizing zone overlaps the edges of the cells
    // on both sides.
    if (SizingAt(x, y, &horz, &index)) {
      HideEditor(true);
      gridState_ = horz ? gsColSizing : gsRowSizing;
      sizingIndex_ = index;
      // The starting point and size are kept, and MouseMove works out each new size from them, so
      // no rounding or clamping adds up during the drag.
      sizingStart_ = horz ? x : y;
      sizingOrig_ = horz ? ColWidths(index) : RowHeights(index);
    } else if (cell.X >= 0 && cell.Y >= 0) {
      if (cell.Y < fixedRows_ && cell.X >= fixedCols_ && (options_ & goColMoving)) {
        HideEditor(true);
        gridState_ = gsColMoving;
        // moveIndex_ is the column picked up and movePos_ the one it would land on. While they are
        // equal, no mark is drawn and nothing moves on release.
        moveIndex_ = movePos_ = cell.X;
      } else if (cell.X < fixedCols_ && cell.Y >= fixedRows_ && (options_ & goRowMoving)) {
        HideEditor(true);
        gridState_ = gsRowMoving;
        moveIndex_ = movePos_ = cell.Y;
      } else if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
        const bool same = SameCell(cell, current_);
        // A double click opens the editor only on the cell that is already current, which the
        // first click of the pair normally made it.
        if ((shift & ssDouble) && same && (options_ & goEditing)) {
          ShowEditor(true, nullptr);
        } else {
          MoveCurrent(cell.X, cell.Y, !((shift & ssShift) && (options_ & goRangeSelect)), true);
          if (!alive.Alive()) return;
          gridState_ = gsSelecting;
        }
      }
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (gridState_) {
    case gsSelecting:
      if (options_ & goRangeSelect) {
        const RECT client = ClientRect();
        // Clamped to the client area, so a drag beyond the window goes on with the cell at the
        // edge instead of getting -1.
        const TGridCoord cell = MouseCoord(std::clamp(x, 0, std::max(0, static_cast<int>(client.right) - 1)),
                                           std::clamp(y, 0, std::max(0, static_cast<int>(client.bottom) - 1)));
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && !SameCell(cell, current_))
          MoveCurrent(cell.X, cell.Y, false, true);
      }
      break;
    case gsColSizing:
      // With an original width of 64, a drag from 70 to 90 gives 84. The floor of 0 matters, since
      // a negative width would mean a hidden column.
      SetColWidths(sizingIndex_, std::max(0, sizingOrig_ + x - sizingStart_));
      break;
    case gsRowSizing:
      SetRowHeights(sizingIndex_, std::max(0, sizingOrig_ + y - sizingStart_));
      break;
    case gsColMoving:
    case gsRowMoving: {
      const bool cols = gridState_ == gsColMoving;
      const RECT client = ClientRect();
      const TGridCoord cell = MouseCoord(std::clamp(x, 0, std::max(0, static_cast<int>(client.right) - 1)),
                                         std::clamp(y, 0, std::max(0, static_cast<int>(client.bottom) - 1)));
      const int at = cols ? cell.X : cell.Y;
      if (at >= (cols ? fixedCols_ : fixedRows_) && at != movePos_) {
        // Only the target is noted here and its mark repainted; the column or row itself moves in
        // MouseUp.
        movePos_ = at;
        Invalidate();
      }
      break;
    }
    default:
      break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  const TGridState state = gridState_;
  // Reset before the calls below, which run handlers, so that these find the grid out of its drag.
  // The saved copy decides what the release means.
  if (button == mbLeft) gridState_ = gsNormal;
  if (button == mbLeft) {
    switch (state) {
      case gsSelecting:
        UpdateEditor();
        Click();
        break;
      case gsColMoving:
        if (movePos_ != moveIndex_) MoveColumn(moveIndex_, movePos_);
        Invalidate();
        break;
      case gsRowMoving:
        if (movePos_ != moveIndex_) MoveRow(moveIndex_, movePos_);
        Invalidate();
        break;
      default:
        break;
    }
    if (!alive.Alive()) return;
    // Back to no index, but only after the move above has used them.
    moveIndex_ = movePos_ = sizingIndex_ = -1;
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

// ---- Focus ----

bool TCustomGrid::IsActive() const {
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  auto *self = const_cast<TCustomGrid *>(this);
  if (focus == self->Handle()) return true;
  // Focus in the editor counts as focus in the grid, so the grid keeps its active look while a
  // cell is edited.
  return inplaceEdit_ && inplaceEdit_->HandleAllocated() && focus == inplaceEdit_->Handle();
}

void TCustomGrid::DoEnter() {
  // The focus mark and the highlight depend on the focus, so the selection is repainted on
  // entering, and again in DoExit.
  InvalidateGridRect(Selection());
  InvalidateCell(current_.X, current_.Y);
  if ((options_ & goAlwaysShowEditor) && !editorMode_) ShowEditor(true, nullptr);
  TCustomControl::DoEnter();
}

void TCustomGrid::DoExit() {
  TAliveGuard alive(this);
  if (editorMode_ && inplaceEdit_) {
    if (options_ & goAlwaysShowEditor) {
      const std::string text = inplaceEdit_->Text();
      if (text != editOriginal_) {
        // Updated before the store, so a later HideEditor finds no difference and does not store
        // the same text twice.
        editOriginal_ = text;
        SetEditText(current_.X, current_.Y, text);
      }
    } else {
      // Without goAlwaysShowEditor, leaving the grid ends the editing and keeps the text.
      HideEditor(true);
    }
    if (!alive.Alive()) return;
  }
  InvalidateGridRect(Selection());
  InvalidateCell(current_.X, current_.Y);
  TCustomControl::DoExit();
}

// ---- Editing ----

std::string TCustomGrid::GetEditText(int, int) { return std::string(); }
// The grid keeps no texts. Descendants such as TDrawGrid override this pair to supply and take
// them.
void TCustomGrid::SetEditText(int, int, const std::string &) {}

bool TCustomGrid::CanEditShow() {
  return (options_ & goEditing) && !(options_ & goRowSelect) && current_.X >= fixedCols_ && current_.Y >= fixedRows_ &&
         HandleAllocated();
}

void TCustomGrid::SetEditorMode(bool value) {
  if (value)
    ShowEditor(true, nullptr);
  else
    HideEditor(true);
}

// Opens the editor on the current cell, with the cell's text or with replaceWith in its place. The
// editor is created on first use and then only hidden and shown again.
void TCustomGrid::ShowEditor(bool selectAll, const std::string *replaceWith) {
  if (!CanEditShow()) return;
  TAliveGuard alive(this);
  // The cell has to be in view first, as UpdateEditor hides the editor of a cell that is not
  // shown.
  ClampInView(current_.X, current_.Y);
  if (!inplaceEdit_) {
    inplaceEdit_ = new TInplaceEdit(this);
    inplaceEdit_->SetParent(this);
  }
  // The cell's own text is kept even when replaceWith is given, so Escape can bring it back and
  // HideEditor can tell whether anything changed.
  editOriginal_ = GetEditText(current_.X, current_.Y);
  if (!alive.Alive()) return;
  inplaceEdit_->SetText(replaceWith ? *replaceWith : editOriginal_);
  // UpdateEditor returns at once unless this is set, and it has to make the editor visible before
  // the editor is asked to take the focus.
  editorMode_ = true;
  UpdateEditor();
  inplaceEdit_->SetFocus();
  if (!alive.Alive() || !inplaceEdit_) return;
  if (selectAll)
    inplaceEdit_->SelectAll();
  else
    inplaceEdit_->SetSelStart(static_cast<int>(inplaceEdit_->Text().size()));
}

void TCustomGrid::HideEditor(bool store) {
  if (!editorMode_) return;
  // Cleared first, so a nested call caused by the focus change or a handler returns at the check
  // above.
  editorMode_ = false;
  if (!inplaceEdit_) return;
  TAliveGuard alive(this);
  const std::string text = inplaceEdit_->Text();
  const bool hadFocus = inplaceEdit_->Focused();
  if (hadFocus && CanFocus()) SetFocus();  // before the editor goes, so the focus stays here
  if (!alive.Alive()) return;
  inplaceEdit_->SetVisible(false);
  // Text is reported only if it differs from what the cell supplied; Escape passes false for store
  // and drops it.
  if (store && text != editOriginal_) SetEditText(current_.X, current_.Y, text);
  if (alive.Alive()) InvalidateCell(current_.X, current_.Y);
}

void TCustomGrid::UpdateEditor() {
  if (!editorMode_ || !inplaceEdit_) return;
  const RECT r = CellRect(current_.X, current_.Y);
  if (r.right <= r.left || r.bottom <= r.top) {
    // Hidden while its cell is scrolled away, but editorMode_ stays set, so the editor returns
    // with its text when the cell does.
    inplaceEdit_->SetVisible(false);
    return;
  }
  inplaceEdit_->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  inplaceEdit_->SetVisible(true);
}

void TCustomGrid::EditorKey(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  switch (key) {
    case VK_ESCAPE:
      // Puts the original text back, so a later comparison finds nothing to store.
      if (inplaceEdit_) inplaceEdit_->SetText(editOriginal_);
      if (options_ & goAlwaysShowEditor) {
        if (inplaceEdit_) inplaceEdit_->SelectAll();
      } else {
        HideEditor(false);
      }
      key = 0;
      return;
    case VK_RETURN:
      if (options_ & goAlwaysShowEditor) {
        const std::string text = inplaceEdit_ ? inplaceEdit_->Text() : std::string();
        // The editor stays open here, so the text is stored by hand; otherwise HideEditor does it.
        if (text != editOriginal_) {
          editOriginal_ = text;
          SetEditText(current_.X, current_.Y, text);
        }
        if (alive.Alive() && inplaceEdit_) inplaceEdit_->SelectAll();
      } else {
        HideEditor(true);
      }
      key = 0;
      return;
    default:
      break;
  }
  // Movement: the grid's own keys, which store the text as the cursor leaves the cell.
  WORD k = key;
  if (editorMode_ && (options_ & goAlwaysShowEditor) && inplaceEdit_) {
    const std::string text = inplaceEdit_->Text();
    if (text != editOriginal_) {
      // Becomes the new reference before the cursor moves, so that HideEditor, called from
      // MoveCurrent, does not store the text a second time.
      editOriginal_ = text;
      SetEditText(current_.X, current_.Y, text);
      if (!alive.Alive()) return;
    }
  }
  // Works on a copy; the caller's key is zeroed afterwards whether or not KeyDown used it, so the
  // editor does not act on it as well.
  KeyDown(k, shift);
  key = 0;
}

// ---- Messages ----

void TCustomGrid::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 1;  // the cells and what lies beyond them cover the whole client area
      return;
    case WM_GETDLGCODE:
      // In a dialog, these keys would otherwise move between the controls. Tab is claimed only
      // with goTabs, so without it Tab still leaves the grid.
      m.Result = DLGC_WANTARROWS;
      if (options_ & goTabs) m.Result |= DLGC_WANTTAB;
      if (options_ & goEditing) m.Result |= DLGC_WANTCHARS;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // LParam is 0 for the window's own bars; a scroll bar control sends its handle there and is
      // left to the base.
      if (m.LParam == 0) {
        ScrollMessage(m.Msg == WM_HSCROLL, LOWORD(m.WParam));
        m.Result = 0;
        return;
      }
      break;
    case WM_CHAR:
      // Characters typed while the editor opens belong to it.
      if (editorMode_ && inplaceEdit_ && inplaceEdit_->HandleAllocated()) {
        m.Result = SendMessage(inplaceEdit_->Handle(), WM_CHAR, m.WParam, m.LParam);
        return;
      }
      {
        TAliveGuard alive(this);
        // The base leads to KeyPress, which may open the editor. If it is open afterwards, the
        // character that opened it is sent on, so the first letter typed is not lost.
        TCustomControl::Dispatch(m);
        if (alive.Alive() && editorMode_ && inplaceEdit_ && inplaceEdit_->HandleAllocated())
          SendMessage(inplaceEdit_->Handle(), WM_CHAR, m.WParam, m.LParam);
      }
      return;
    case WM_SETCURSOR:
      // Only over the grid's own client area; over the editor, WParam names the editor's window
      // and the base decides.
      if (LOWORD(static_cast<uintptr_t>(m.LParam)) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == Handle()) {
        bool horz = gridState_ == gsColSizing;
        bool sizing = gridState_ == gsColSizing || gridState_ == gsRowSizing;
        if (!sizing && gridState_ == gsNormal) {
          // The message carries no position, so the pointer is read and converted for the same
          // test that MouseDown uses.
          POINT p;
          GetCursorPos(&p);
          p = ScreenToClient(p);
          int index = -1;
          sizing = SizingAt(p.x, p.y, &horz, &index);
        }
        if (sizing) {
          ::SetCursor(Screen->Cursors(horz ? crHSplit : crVSplit));
          m.Result = TRUE;
          return;
        }
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---- Painting ----

void TCustomGrid::Paint() {
  TCanvas *canvas = Canvas();
  // Drawing a cell may have changed the canvas font, so every paint starts from the grid's own.
  UseFont(canvas, Font(), Font()->Color());
  DrawCells(canvas);
}

// Paints every cell that touches the clip, then its lines, then the rest of the client area. Since
// WM_ERASEBKGND clears nothing, any pixel skipped here would keep its old contents.
void TCustomGrid::DrawCells(TCanvas *canvas) {
  HDC dc = canvas->Handle();
  const RECT clip = canvas->ClipRect();
  const RECT client = ClientRect();
  const Axis h = CalcAxis(true), v = CalcAxis(false);
  const TGridRect sel = Selection();
  const bool active = IsActive();
  const bool rowSelect = (options_ & goRowSelect) != 0;
  // Plain fills of lines and of what lies beyond the cells, with brushes of their own so
  // the canvas's tools and colours stay as the cells left them.
  HBRUSH backBrush = CreateSolidBrush(ColorToRGB(Color()));
  HBRUSH fixedBrush = CreateSolidBrush(ColorToRGB(fixedColor_));
  HBRUSH fixedLineBrush = CreateSolidBrush(ColorToRGB(clBlack));
  HBRUSH lineBrush = CreateSolidBrush(ColorToRGB(clSilver));
  auto fill = [dc](const RECT &r, HBRUSH brush) { FillRect(dc, &r, brush); };

  // The columns shown, with where each starts.
  struct Shown {
    int index;
    int pos;
  };
  std::vector<Shown> cols, rows;
  auto collect = [this](const Axis &a, bool horizontal, std::vector<Shown> &out) {
    int pos = 0;
    for (int i = 0; i < a.fixedCount && i < a.count && pos < a.extent; ++i) {
      out.push_back(Shown{i, pos});
      pos += CellExtent(horizontal, i);
    }
    // The loop above stops at the client's edge, so pos may fall short of the real end of the
    // fixed cells.
    pos = a.fixedBoundary;
    for (int i = a.first; i <= a.lastVisible; ++i) {
      out.push_back(Shown{i, pos});
      pos += CellExtent(horizontal, i);
    }
    return pos;
  };
  const int gridRight = collect(h, true, cols);
  const int gridBottom = collect(v, false, rows);

  for (const Shown &r : rows) {
    const int rh = std::max(0, rowHeights_[static_cast<size_t>(r.index)]);
    if (rowHeights_[static_cast<size_t>(r.index)] < 0) continue;
    // The line below the row counts too, or a clip that covers only the line would leave it
    // unpainted.
    if (r.pos >= clip.bottom || r.pos + rh + v.lineWidth <= clip.top) continue;
    const bool fixedRow = r.index < fixedRows_;
    for (const Shown &c : cols) {
      const int cw = colWidths_[static_cast<size_t>(c.index)];
      if (cw < 0) continue;
      if (c.pos >= clip.right || c.pos + cw + h.lineWidth <= clip.left) continue;
      const RECT rect{c.pos, r.pos, c.pos + cw, r.pos + rh};
      const bool fixed = fixedRow || c.index < fixedCols_;
      // Fixed cells never get the selected or focused state.
      TGridDrawState state = fixed ? static_cast<TGridDrawState>(gdFixed) : 0u;
      if (!fixed) {
        if (c.index >= sel.Left && c.index <= sel.Right && r.index >= sel.Top && r.index <= sel.Bottom)
          state |= gdSelected;
        if (active && c.index == current_.X && r.index == current_.Y) state |= gdFocused;
      }
      if (Intersects(rect, clip)) {
        if (defaultDrawing_) {
          // The focused cell of a selection keeps the plain colours unless goDrawFocusSelected or
          // row selection is on, so that it stands out in a range.
          const bool highlight = (state & gdSelected) &&
                                 (!(state & gdFocused) || (options_ & (goDrawFocusSelected | goRowSelect)));
          UseFont(canvas, Font(), highlight ? clHighlightText : Font()->Color());
          // Set again for each cell, because DrawCell may have changed the brush for the one
          // before.
          canvas->Brush()->SetStyle(bsSolid);
          canvas->Brush()->SetColor(fixed ? fixedColor_ : highlight ? clHighlight : Color());
          canvas->FillRect(rect);
        }
        DrawCell(c.index, r.index, rect, state);
        // Drawn after DrawCell, so the cell's contents cannot cover the raised edge.
        if (defaultDrawing_ && fixed) {
          RECT edge = rect;
          DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        }
        if (defaultDrawing_ && (state & gdFocused) && !rowSelect && !editorMode_) {
          RECT f = rect;
          DrawFocusRect(dc, &f);
        }
      }
      // The line space after and below the cell.
      const bool lineV = (options_ & (fixed ? goFixedVertLine : goVertLine)) != 0;
      const bool lineH = (options_ & (fixed ? goFixedHorzLine : goHorzLine)) != 0;
      HBRUSH lineColor = fixed ? fixedLineBrush : lineBrush;
      // With its line option off, the space still has to be painted, and the cell's own background
      // makes it look like part of the cell.
      HBRUSH cellBack = fixed ? fixedBrush : backBrush;
      // This strip includes the corner below the cell; the horizontal one stops at rect.right. For
      // a cell of 64 by 24 with lines of 1, it covers x 64 and y 0 to 24, the other x 0 to 63 and
      // y 24.
      if (h.lineWidth > 0) fill(RECT{rect.right, rect.top, rect.right + h.lineWidth, rect.bottom + v.lineWidth},
                                lineV ? lineColor : cellBack);
      if (v.lineWidth > 0) fill(RECT{rect.left, rect.bottom, rect.right, rect.bottom + v.lineWidth},
                                lineH ? lineColor : cellBack);
    }
    // The focus frame of a selected row.
    if (defaultDrawing_ && rowSelect && active && r.index == current_.Y && !cols.empty()) {
      // One frame for the whole row, from the fixed columns to the last cell or the client's edge,
      // in place of a frame for each cell.
      RECT f{h.fixedBoundary, r.pos, std::min(gridRight, static_cast<int>(client.right)), r.pos + rh};
      if (f.right > f.left) DrawFocusRect(dc, &f);
    }
  }
  // What lies beyond the cells.
  if (gridRight < client.right)
    fill(RECT{gridRight, 0, client.right, std::min(gridBottom, static_cast<int>(client.bottom))}, backBrush);
  // Takes the full width, while the strip to the right ends at gridBottom, so the two do not
  // overlap.
  if (gridBottom < client.bottom) fill(RECT{0, gridBottom, client.right, client.bottom}, backBrush);

  // Where a moved column or row would go.
  if ((gridState_ == gsColMoving || gridState_ == gsRowMoving) && movePos_ != moveIndex_ && movePos_ >= 0) {
    const bool colsMoving = gridState_ == gsColMoving;
    RECT target = colsMoving ? CellRect(movePos_, 0) : CellRect(0, movePos_);
    if (target.right > target.left || target.bottom > target.top) {
      RECT mark;
      if (colsMoving) {
        // Moving forward, the column lands after the target, so the mark goes on its far side;
        // moving back, on its near side. The mark is 3 pixels wide: a target that ends at 130
        // gives 129 to 131.
        const int x = movePos_ > moveIndex_ ? target.right : target.left - 1;
        mark = RECT{x - 1, 0, x + 2, std::min(gridBottom, static_cast<int>(client.bottom))};
      } else {
        const int y = movePos_ > moveIndex_ ? target.bottom : target.top - 1;
        mark = RECT{0, y - 1, std::min(gridRight, static_cast<int>(client.right)), y + 2};
      }
      // A system brush, which must not be deleted, unlike the four created above.
      fill(mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  DeleteObject(backBrush);
  DeleteObject(fixedBrush);
  DeleteObject(fixedLineBrush);
  DeleteObject(lineBrush);
}

// ---- TDrawGrid ----

void TDrawGrid::DrawCell(int col, int row, const RECT &rect, TGridDrawState state) {
  // With default drawing on, the background is already filled and the font colour set, so a
  // handler needs to add only the contents.
  Fire(OnDrawCell, this, col, row, rect, state);
}

std::string TDrawGrid::GetEditText(int col, int row) {
  // Stays empty if the event does not set it, so the editor then opens without text.
  std::string value;
  Fire(OnGetEditText, this, col, row, value);
  return value;
}

// Reached when changed text is stored: by HideEditor, by DoExit, or by EditorKey while the editor
// stays open.
void TDrawGrid::SetEditText(int col, int row, const std::string &value) { Fire(OnSetEditText, this, col, row, value); }
