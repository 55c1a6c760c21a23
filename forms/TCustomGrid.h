// Grids: TCustomGrid (the rows, columns and cursor of a grid of cells), TDrawGrid (cells
// painted by OnDrawCell) and the in-place editor TInplaceEdit. The string grid is in
// forms/TStringGrid.h.
//
// Geometry. Columns and rows have their own widths and heights (DefaultColWidth and
// DefaultRowHeight until set; setting a default resets them all). The first FixedCols
// columns and FixedRows rows stay in place; the others scroll: LeftCol and TopRow are the
// first scrolling column and row shown. After each cell comes a grid line GridLineWidth
// wide (none when no line option is on), which belongs to the cell before it for
// MouseToCell. CellRect of a cell that is not shown is empty. VisibleColCount and
// VisibleRowCount count the scrolling cells shown whole.
//
// The cursor. Col and Row are the current cell, Selection the selected range (the current
// cell, a range with goRangeSelect, whole rows with goRowSelect). Moving the current cell
// by the program (Col, Row), the keys or the mouse asks OnSelectCell, scrolls the cell into
// view and raises OnClick; scrolling raises OnTopLeftChanged. Keys: the arrows; Page Up and
// Page Down move the cursor and the top row by VisibleRowCount; Home and End go to the
// first and last column (the first and last row with goRowSelect), with Ctrl to the first
// and last cell; Ctrl+Up and Ctrl+Down scroll; Shift extends the selection with
// goRangeSelect; Tab moves along the row with goTabs; the mouse wheel moves the current
// row. A key event of the control (OnKeyDown) runs first and may take the key.
//
// The mouse. A press on a cell makes it current (dragging extends the selection with
// goRangeSelect); a press on the line after a column in the fixed rows sizes the column
// with goColSizing (a row's in the fixed columns with goRowSizing); a press on a fixed-row
// cell of a scrolling column moves the column with goColMoving, to where it is released
// (OnColumnMoved(from, to); rows likewise with goRowMoving, OnRowMoved).
//
// Painting. Only the cells that are shown and inside the part being painted are drawn.
// With DefaultDrawing a cell is first filled (FixedColor for fixed cells, clHighlight for
// selected ones, Color otherwise), then DrawCell runs (OnDrawCell; the string grid draws
// its text first), then fixed cells get a raised edge and the current cell a focus frame
// while the grid has the focus. Without DefaultDrawing only DrawCell paints a cell. Grid
// lines are drawn in the line space after the cells.
//
// Editing (goEditing, not goRowSelect): F2, Enter, a double click or a typed character
// opens the in-place editor over the current cell with GetEditText (a typed character
// replaces the text); Enter or leaving the cell stores the text with SetEditText, Esc
// puts the old text back. The arrows, Page keys and Tab (at the ends of the text for
// Left and Right) leave the editor and move the cursor. goAlwaysShowEditor keeps it open.
//
// Scroll bars (ScrollBars) are the window's own; their positions count scrolling cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/TCustomControl.h"
#include "forms/TEdit.h"
#include "forms/TForm.h"

enum TGridOption : uint32_t {
  goFixedVertLine = 0x1,
  goFixedHorzLine = 0x2,
  goVertLine = 0x4,
  goHorzLine = 0x8,
  goRangeSelect = 0x10,
  goDrawFocusSelected = 0x20,
  goRowSizing = 0x40,
  goColSizing = 0x80,
  goRowMoving = 0x100,
  goColMoving = 0x200,
  goEditing = 0x400,
  goTabs = 0x800,
  goRowSelect = 0x1000,
  goAlwaysShowEditor = 0x2000,
  goThumbTracking = 0x4000,
};
using TGridOptions = uint32_t;

enum TGridDrawStateFlag : uint32_t { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
using TGridDrawState = uint32_t;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
  int X = 0;
  int Y = 0;
};

// Columns Left..Right and rows Top..Bottom, inclusive.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

using TDrawCellEvent =
    std::function<void(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject *Sender, int ACol, int ARow, bool &CanSelect)>;
using TMovedEvent = std::function<void(TObject *Sender, int FromIndex, int ToIndex)>;
using TGetEditEvent = std::function<void(TObject *Sender, int ACol, int ARow, std::string &Value)>;
using TSetEditEvent = std::function<void(TObject *Sender, int ACol, int ARow, const std::string &Value)>;

class TCustomGrid;

// The edit that a grid shows over its current cell while editing.
class TInplaceEdit : public TCustomEdit {
 public:
  explicit TInplaceEdit(TCustomGrid *grid);
  TCustomGrid *Grid() const { return grid_; }

 protected:
  void CreateParams(TCreateParams &params) override;
  void KeyDown(WORD &key, TShiftState shift) override;

 private:
  TCustomGrid *grid_;
};

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent *AOwner);
  ~TCustomGrid() override;

  // ---- Size ----
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  void SetColCount(int value);
  int RowCount() const { return static_cast<int>(rowHeights_.size()); }
  void SetRowCount(int value);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int value);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int value);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int value);
  // A negative width or height hides the column or row with its line.
  int ColWidths(int index) const;
  void SetColWidths(int index, int value);
  int RowHeights(int index) const;
  void SetRowHeights(int index, int value);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int value);
  // The width and height of all cells with their lines.
  int GridWidth();
  int GridHeight();

  // ---- Look and behaviour ----
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor value);

  // ---- Cursor and scrolling ----
  int Col() const { return current_.X; }
  void SetCol(int value);
  int Row() const { return current_.Y; }
  void SetRow(int value);
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int value);
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int value);
  TGridRect Selection() const;
  void SetSelection(const TGridRect &value);
  int VisibleColCount();
  int VisibleRowCount();

  // ---- Places ----
  // The cell at a client point; -1 for a coordinate beyond the cells.
  void MouseToCell(int x, int y, int &col, int &row);
  TGridCoord MouseCoord(int x, int y);
  // A cell's rectangle in client coordinates; empty when it is not shown.
  RECT CellRect(int col, int row);

  // ---- Editing ----
  bool EditorMode() const { return editorMode_; }
  void SetEditorMode(bool value);
  TInplaceEdit *InplaceEditor() const { return inplaceEdit_; }

  TGridState GridState() const { return gridState_; }

  void Dispatch(TMessage &message) override;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

 protected:
  // Paints one cell (DefaultDrawing has filled it); the draw grid raises OnDrawCell here.
  virtual void DrawCell(int /*col*/, int /*row*/, const RECT & /*rect*/, TGridDrawState /*state*/) {}
  // OnSelectCell: false keeps the cursor where it is.
  virtual bool SelectCell(int col, int row);
  virtual void TopLeftChanged();
  // A column or row was moved by the user or by MoveColumn/MoveRow (the string grid moves
  // its cells here before the event).
  virtual void ColumnMoved(int from, int to);
  virtual void RowMoved(int from, int to);
  // The text the editor shows and the text it stores.
  virtual std::string GetEditText(int col, int row);
  virtual void SetEditText(int col, int row, const std::string &value);
  // Whether the editor may open on the current cell.
  virtual bool CanEditShow();
  // ColCount or RowCount changed (the string grid drops the cells that went).
  virtual void SizeChanged(int /*oldColCount*/, int /*oldRowCount*/) {}

  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);
  // Repaints one cell (its part that is shown).
  void InvalidateCell(int col, int row);
  void InvalidateRow(int row);
  void InvalidateCol(int col);
  void InvalidateGrid() { Invalidate(); }

  void Paint() override;
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void Resize() override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void KeyPress(char &key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  friend class TInplaceEdit;
  struct Axis;
  Axis CalcAxis(bool horizontal);
  int CellExtent(bool horizontal, int index) const;
  int MaxTop(bool horizontal);
  void MoveTopLeft(int left, int top);
  void MoveCurrent(int col, int row, bool moveAnchor, bool show);
  void FocusCell(int col, int row, bool moveAnchor);
  void ClampInView(int col, int row);
  void InvalidateGridRect(const TGridRect &r);
  void UpdateScrollRange();
  void ScrollMessage(bool horizontal, int code);
  bool SizingAt(int x, int y, bool *horizontal, int *index);
  void ShowEditor(bool selectAll, const std::string *replaceWith);
  void HideEditor(bool store);
  void UpdateEditor();
  void EditorKey(WORD &key, TShiftState shift);
  bool IsActive() const;
  void DrawCells(TCanvas *canvas);

  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  TScrollStyle scrollBars_ = ssBoth;
  TFormBorderStyle borderStyle_ = bsSingle;
  bool defaultDrawing_ = true;
  TColor fixedColor_ = clBtnFace;
  TGridCoord current_{1, 1};
  TGridCoord anchor_{1, 1};
  TGridCoord topLeft_{1, 1};
  TGridState gridState_ = gsNormal;
  int moveIndex_ = -1;  // the column or row being moved
  int movePos_ = -1;    // where it would go
  int sizingIndex_ = -1;
  int sizingStart_ = 0;  // the mouse coordinate where sizing began
  int sizingOrig_ = 0;   // the size then
  bool updatingScroll_ = false;
  bool editorMode_ = false;
  TInplaceEdit *inplaceEdit_ = nullptr;
  std::string editOriginal_;
};

class TDrawGrid : public TCustomGrid {
 public:
  explicit TDrawGrid(TComponent *AOwner) : TCustomGrid(AOwner) {}

  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;

 protected:
  void DrawCell(int col, int row, const RECT &rect, TGridDrawState state) override;
  std::string GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const std::string &value) override;
};
